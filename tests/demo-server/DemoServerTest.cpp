#include "DemoServer.h"

#include "archive/IndexReply.h"
#include "core/LittleEndian.h"
#include "net/wire/WireProtocol.h"
#include "platform/Text.h"
#include "session/CommandPayloads.h"
#include "support/Pump.h"

#include <gtest/gtest.h>
#include <QTcpSocket>

#include <deque>
#include <memory>

namespace {

constexpr FILETIME kNow = 133'545'168'000'000'000;  // 2024-03-10 12:00:00
constexpr FILETIME kHour = 3600 * kTicksPerSecond;

struct Message {
    std::uint32_t code;
    std::vector<std::uint8_t> payload;
};

// A bare client: raw bytes out, framed messages in.
class TestClient {
public:
    explicit TestClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    template <class Payload>
    void Send(std::uint32_t code, const Payload& p) {
        SendRaw(code, p.data(), static_cast<int>(p.size()));
    }
    void SendRaw(std::uint32_t code, const void* data, int length) {
        std::uint8_t header[8];
        WriteU32(header, code);
        WriteI32(header + 4, length);
        m_socket.write(reinterpret_cast<const char*>(header), 8);
        m_socket.write(static_cast<const char*>(data), length);
    }
    void SendBytes(const QByteArray& bytes) { m_socket.write(bytes); }
    void Login(bool data, const char* login, const char* password) {
        std::vector<std::uint8_t> p(data ? wire::kDataLoginSize : wire::kControlLoginSize, 0);
        WriteTextField({p.data(), 30}, QString::fromLatin1(login));
        WriteTextField({p.data() + 30, 30}, QString::fromLatin1(password));
        if (data) {
            p[60] = 0x41;
        }
        Send(data ? wire::kDataLogin : wire::kControlLogin, p);
    }
    // Waits for the first message with this code (and matching the filter).
    template <class Filter>
    const Message* WaitFor(std::uint32_t code, Filter filter, int timeoutMs = 5000) {
        const Message* found = nullptr;
        PumpUntil(
            [&] {
                Read();
                for (std::size_t i = m_seen; i < m_messages.size(); ++i) {
                    if (m_messages[i].code == code && filter(m_messages[i])) {
                        found = &m_messages[i];
                        m_seen = i + 1;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    const Message* WaitFor(std::uint32_t code) {
        return WaitFor(code, [](const Message&) { return true; });
    }
    bool WaitClosed() {
        return PumpUntil([&] {
            Read();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        });
    }

private:
    void Read() {
        m_buffer += m_socket.readAll();
        while (m_buffer.size() >= 8) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(m_buffer.constData());
            const int length = ReadI32(b + 4);
            if (m_buffer.size() < 8 + length) {
                break;
            }
            m_messages.push_back({ReadU32(b), std::vector<std::uint8_t>(b + 8, b + 8 + length)});
            m_buffer.remove(0, 8 + length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    std::deque<Message> m_messages;
    std::size_t m_seen = 0;
};

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::CDemoOptions options;
        options.port = 0;
        options.accounts = {{QStringLiteral("demo"), QStringLiteral("demo")}};
        m_server = std::make_unique<demo::CDemoServer>(options, [] { return kNow; });
        m_server->SetLogSink([this](const QString& line) { m_log.push_back(line); });
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
        ASSERT_EQ(m_server->GetControlPort(), m_server->GetDataPort() + 1);
    }
    // A logged-in data client streaming camera 0.
    std::unique_ptr<TestClient> Streaming() {
        auto c = std::make_unique<TestClient>(m_server->GetDataPort());
        c->Login(true, "demo", "demo");
        c->Send(wire::kSetMaxFps, payload::BuildSetMaxFps(0));
        c->Send(wire::kSelectCameras, payload::BuildSelectCameras(0));
        c->Send(wire::kStreamEnable, payload::BuildStreamEnable(true));
        return c;
    }
    static bool IsLiveFrame(const Message& m) {
        return (ReadU16(m.payload.data() + 15) & 0x20) == 0;
    }
    int LogLinesWith(const char* text) const {
        int n = 0;
        for (const QString& line : m_log) {
            n += line.contains(QLatin1String(text)) ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<demo::CDemoServer> m_server;
    QStringList m_log;
};

TEST_F(DemoServerTest, LoginsOnBothPorts) {
    struct Case {
        bool data;
        const char* login;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {{true, "demo", "demo", true},   {true, "demo", "wrong", false},
                          {true, "other", "demo", false}, {false, "demo", "demo", true},
                          {false, "demo", "", false},     {false, "", "", false}};
    for (const Case& c : cases) {
        TestClient client(c.data ? m_server->GetDataPort() : m_server->GetControlPort());
        client.Login(c.data, c.login, c.password);
        const Message* reply =
            client.WaitFor(c.data ? wire::kDataLoginReply : wire::kControlLoginReply);
        ASSERT_NE(reply, nullptr);
        ASSERT_EQ(reply->payload.size(), static_cast<std::size_t>(wire::kLoginReplySize));
        EXPECT_EQ(ReadU32(reply->payload.data() + 4), 5u);
        if (c.data) {
            EXPECT_EQ(ReadU32(reply->payload.data() + 28) == 0, c.accepted)
                << c.login << c.password;
        } else {
            EXPECT_EQ(ReadU32(reply->payload.data()) != 0, c.accepted) << c.login << c.password;
        }
        if (!c.accepted) {
            EXPECT_TRUE(client.WaitClosed());
        } else if (c.data) {
            EXPECT_NE(client.WaitFor(wire::kTableStates), nullptr);
        }
    }
}

TEST_F(DemoServerTest, MalformedStreamsAreDroppedWhileOthersKeepBeingServed) {
    auto healthy = Streaming();
    ASSERT_NE(healthy->WaitFor(wire::kVideoFrame), nullptr);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::uint8_t header[8];
    auto headerOf = [&](std::uint32_t code, std::int32_t length) {
        WriteU32(header, code);
        WriteI32(header + 4, length);
        return QByteArray(reinterpret_cast<const char*>(header), 8);
    };
    const Case cases[] = {
        {"garbage", QByteArray("\xde\xad\xbe\xef\xff\xff\xff\xff garbage")},
        {"wrong size", headerOf(wire::kStreamEnable, 3) + QByteArray(3, '\1')},
        {"huge length", headerOf(wire::kDataLogin, 200'001)},
        {"unknown code", headerOf(99, 4) + QByteArray(4, '\0')},
    };
    for (const Case& c : cases) {
        TestClient bad(m_server->GetDataPort());
        bad.Login(true, "demo", "demo");
        bad.SendBytes(c.bytes);
        EXPECT_TRUE(bad.WaitClosed()) << c.what;
        // The healthy client still gets new pictures after each drop.
        EXPECT_NE(healthy->WaitFor(wire::kVideoFrame), nullptr) << c.what;
    }
    EXPECT_EQ(LogLinesWith("disconnected: bad"), 4);

    // The control port drops its own malformed client the same way.
    TestClient badControl(m_server->GetControlPort());
    badControl.SendBytes(headerOf(wire::kSetOutput, 5) + QByteArray(5, '\0'));
    EXPECT_TRUE(badControl.WaitClosed());
}

TEST_F(DemoServerTest, IndexReplyAnswersExactlyTheRequest) {
    TestClient client(m_server->GetDataPort());
    client.Login(true, "demo", "demo");
    client.Send(wire::kSetArchiveMode, payload::BuildSetArchiveMode(true));
    const FILETIME start = kNow - 24 * kHour;
    client.Send(wire::kIndexRequest, payload::BuildIndexRequest(228, start, kNow - 1));
    const Message* m = client.WaitFor(wire::kIndexReply);
    ASSERT_NE(m, nullptr);
    CIndexReply reply;
    ASSERT_TRUE(ParseIndexReply(m->payload.data(), static_cast<int>(m->payload.size()), &reply));
    EXPECT_EQ(reply.requestedStart, start);
    EXPECT_EQ(reply.requestedEnd, kNow - 1);
    CDwordArray samples;
    ASSERT_TRUE(DecodeRleDwords(reply.first, &samples));
    EXPECT_EQ(samples.size(), 228u);
    EXPECT_EQ(m->payload, m_server->GetHistory().BuildIndexReply(start, kNow - 1, 228));
}

TEST_F(DemoServerTest, PlaybackSendsTheRequestedPicturesAndMarksTheLast) {
    TestClient client(m_server->GetDataPort());
    client.Login(true, "demo", "demo");
    client.Send(wire::kSetArchiveMode, payload::BuildSetArchiveMode(true));
    const FILETIME from = m_server->GetHistory().PictureAtOrAfter(0, kNow - 5 * kHour);
    client.Send(wire::kPlayback, payload::BuildPlayback(3, 7, payload::CameraMask(0), 4, from));
    FILETIME previous = from;
    for (int i = 0; i < 4; ++i) {
        const Message* m = client.WaitFor(wire::kVideoFrame);
        ASSERT_NE(m, nullptr);
        const std::uint8_t* p = m->payload.data();
        const FILETIME t = ReadI64(p);
        EXPECT_GT(t, previous);
        EXPECT_TRUE(m_server->GetHistory().Has(0, demo::CArchiveHistory::Kind::kRecording, t));
        EXPECT_EQ(ReadU32(p + 10), 7u);
        const std::uint16_t flags = ReadU16(p + 15);
        EXPECT_NE(flags & wire::kFrameArchive, 0);
        EXPECT_EQ((flags & wire::kFrameLast) != 0, i == 3);
        previous = t;
    }
}

TEST_F(DemoServerTest, ControlAnswersAlarmListsOutputsAndPtz) {
    TestClient client(m_server->GetControlPort());
    client.Login(false, "demo", "demo");
    ASSERT_NE(client.WaitFor(wire::kControlLoginReply), nullptr);
    client.Send(wire::kAlarmListRequest, payload::BuildAlarmListRequest(3));
    const Message* list = client.WaitFor(wire::kAlarmList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->payload[0], 3);
    for (int k = 1; k < 10; ++k) {
        EXPECT_LT(ReadI64(list->payload.data() + 5 + 8 * k),
                  ReadI64(list->payload.data() + 5 + 8 * (k - 1)));
    }
    client.Send(wire::kSetOutput, payload::BuildSetOutput(2, true));
    const Message* event = client.WaitFor(
        wire::kEvent, [](const Message& m) { return ReadU32(m.payload.data()) == 10; });
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ReadU32(event->payload.data() + 4), 2u);
    const QRectF before = m_server->GetDevices().GetView(2).rect;
    client.Send(wire::kPtzMove, payload::BuildPtzMove(payload::BuildPtzMoveRecord(2, 0.7, 0, 0)));
    EXPECT_NE(client.WaitFor(wire::kPtzDone), nullptr);
    EXPECT_LT(m_server->GetDevices().GetView(2).rect.left(), before.left());
}

}  // namespace
