/*
 * Runs the demo server and talks to it over local TCP connections, as real clients would.
 * TestClient sends framed or deliberately broken bytes, collects the replies and hands them out in
 * order, while PumpUntil waits for a condition with a time limit. The fixtures differ in their
 * server: one has a frozen clock, one a clock that the test moves, one short limits on logins and
 * messages. The last test starts the server program as a process of its own, with few file
 * descriptors, and watches its output and its CPU time.
 */
#include "DemoServer.h"

#include "core/LittleEndian.h"
#include "platform/Text.h"
#include "session/CommandValues.h"
#include "support/Pump.h"
#include "support/Sanitizers.h"
#include "wire/RunLength.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>

namespace {

constexpr FILETIME kNow = 133'545'168'000'000'000;  // 2024-03-10 04:00:00
constexpr FILETIME kHour = 3600 * kTicksPerSecond;

// One received message; the payload is without the eight header bytes.
struct Message {
    std::uint32_t code;
    std::vector<std::uint8_t> payload;
};

// A bare client: raw bytes out, framed messages in.
class TestClient {
public:
    // Only starts to connect. QTcpSocket keeps what is written meanwhile and sends it once
    // connected, so a test may log in at once.
    explicit TestClient(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    // A message of the codec under its own code, as the client sends it.
    void Send(const wire::Outgoing& message) {
        SendRaw(message.GetCode(), message.GetPayload().data(), message.GetLength());
    }
    // Every message has a header of eight bytes: the code, then the length of the payload alone,
    // both little-endian. A payload of 4 bytes thus makes 12 bytes on the wire. The length is sent
    // as given.
    void SendRaw(std::uint32_t code, const void* data, int length) {
        std::uint8_t header[8];
        WriteU32(header, code);
        WriteI32(header + 4, length);
        m_socket.write(reinterpret_cast<const char*>(header), 8);
        m_socket.write(static_cast<const char*>(data), length);
    }
    // No header is added, so that a test can send half a message, a wrong length or plain garbage.
    void SendBytes(const QByteArray& bytes) { m_socket.write(bytes); }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void Login(bool data, const char* login, const char* password) {
        // Both logins begin with two text fields of 30 bytes, the password at offset 30, and the
        // rest stays zero. Only the data login is long enough for the byte at offset 60. The reply
        // is not awaited here.
        std::vector<std::uint8_t> p(data ? wire::DataLogin::kSize : wire::ControlLogin::kSize, 0);
        WriteTextField({p.data(), 30}, QString::fromLatin1(login));
        WriteTextField({p.data() + 30, 30}, QString::fromLatin1(password));
        if (data) {
            p[60] = 0x41;
        }
        SendRaw(data ? wire::kDataLogin : wire::kControlLogin, p.data(),
                static_cast<int>(p.size()));
    }
    // Waits for the first message with this code (and matching the filter).
    template <class Filter>
    const Message* WaitFor(std::uint32_t code, Filter filter, int timeoutMs = 5000) {
        // Null if the time runs out. A message found stays owned by m_messages, and the pointer
        // holds as long as the client does, since messages are only ever appended.
        const Message* found = nullptr;
        PumpUntil(
            [&] {
                Read();
                for (std::size_t i = m_seen; i < m_messages.size(); ++i) {
                    if (m_messages[i].code == code && filter(m_messages[i])) {
                        found = &m_messages[i];
                        // The next search starts behind the match, so messages passed over on the
                        // way cannot be found later. With codes 5, 7, 7, waiting for 7 gives the
                        // second message and then the third, but waiting for 5 after that finds
                        // nothing. A search without a match leaves m_seen alone.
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
    // Whether a message with this code came, without waiting for one.
    bool Got(std::uint32_t code) {
        Read();
        // Looks at all messages since the connection began, also those behind m_seen, and does not
        // move m_seen; WaitFor is not disturbed by it.
        return std::ranges::any_of(m_messages, [code](const Message& m) { return m.code == code; });
    }
    bool WaitClosed(int timeoutMs = 5000) {
        return PumpUntil(
            [&] {
                // Reading goes on while waiting, so that messages sent just before the close are
                // kept.
                Read();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
    }

private:
    // Moves the complete messages from the byte buffer to m_messages. TCP keeps no message
    // borders, so one read may bring half a message or several.
    void Read() {
        m_buffer += m_socket.readAll();
        while (m_buffer.size() >= 8) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(m_buffer.constData());
            const int length = ReadI32(b + 4);
            // The rest of this message has yet to come: with a length of 4 and only 10 bytes here,
            // 2 are missing. The bytes stay in the buffer for the next call.
            if (m_buffer.size() < 8 + length) {
                break;
            }
            // The payload is copied before the bytes are removed, because b points into m_buffer.
            // Each round takes the pointer anew for the same reason.
            m_messages.push_back({ReadU32(b), std::vector<std::uint8_t>(b + 8, b + 8 + length)});
            m_buffer.remove(0, 8 + length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    // A deque, because push_back on it leaves the pointers given out by WaitFor valid; a vector
    // could move its elements.
    std::deque<Message> m_messages;
    // Index of the first message that WaitFor has not yet passed.
    std::size_t m_seen = 0;
};

// A header on its own, so that the announced length need not match the bytes that follow it.
QByteArray HeaderOf(std::uint32_t code, std::int32_t length) {
    std::uint8_t header[8];
    WriteU32(header, code);
    WriteI32(header + 4, length);
    return {reinterpret_cast<const char*>(header), 8};
}

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(Options()); }
    static demo::CDemoOptions Options() {
        demo::CDemoOptions options;
        // Port 0 has the system choose a free port, so that tests do not collide with other
        // programs or with each other.
        options.port = 0;
        options.accounts = {{QStringLiteral("demo"), QStringLiteral("demo")}};
        return options;
    }
    void StartServer(const demo::CDemoOptions& options) {
        // May be called again to replace the running server. Clients must take the ports from
        // m_server afterwards, as they will normally have changed.
        m_server = std::make_unique<demo::CDemoServer>(options, [] { return kNow; });
        // Set before Listen, so that lines logged from there on are caught as well.
        m_server->SetLogSink([this](const QString& line) { m_log.push_back(line); });
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
        ASSERT_EQ(m_server->GetControlPort(), m_server->GetDataPort() + 1);
    }
    // A logged-in data client streaming camera 0.
    std::unique_ptr<TestClient> Streaming() {
        // Everything is sent without waiting for replies. TCP keeps the order, so the server sees
        // the login first and the camera chosen before the stream is turned on.
        auto c = std::make_unique<TestClient>(m_server->GetDataPort());
        c->Login(true, "demo", "demo");
        c->Send(wire::SetMaxFps{.rateCode = 0});
        c->Send(wire::SelectCameras{.mask = wire::CameraMask(0)});
        c->Send(wire::StreamEnable{.on = true});
        return c;
    }
    static bool IsLiveFrame(const Message& m) {
        // The flags are 16 bits at offset 15 of the payload, the same field that the playback test
        // reads.
        return (ReadU16(m.payload.data() + 15) & 0x20) == 0;
    }
    // Counts lines, not occurrences. The log is kept for the whole test, so a test with several
    // cases compares with the count before each one.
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
        ASSERT_EQ(reply->payload.size(), static_cast<std::size_t>(wire::DataLoginReply::kSize));
        // Both kinds of reply have the same size and carry this value at the same place, whether
        // or not the login is accepted.
        EXPECT_EQ(ReadU32(reply->payload.data() + 4), 5u);
        if (c.data) {
            // The two replies tell success in opposite ways: the data reply has zero at offset 28
            // when accepted, the control reply has a first word other than zero.
            EXPECT_EQ(ReadU32(reply->payload.data() + 28) == 0, c.accepted)
                << c.login << c.password;
        } else {
            EXPECT_EQ(ReadU32(reply->payload.data()) != 0, c.accepted) << c.login << c.password;
        }
        if (!c.accepted) {
            // A refused client first gets its reply and is then disconnected, so both must be
            // seen.
            EXPECT_TRUE(client.WaitClosed());
        } else if (c.data) {
            // An accepted data client is sent the table states without asking for them.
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
    // The garbage has -1 where the length belongs. "Wrong size" is a known code with a length that
    // does not suit it. "Huge length" sends no payload at all, so the server has to act on the
    // header alone instead of waiting for 200001 bytes.
    const Case cases[] = {
        {"garbage", QByteArray("\xde\xad\xbe\xef\xff\xff\xff\xff garbage")},
        {"wrong size", HeaderOf(wire::kStreamEnable, 3) + QByteArray(3, '\1')},
        {"huge length", HeaderOf(wire::kDataLogin, 200'001)},
        {"unknown code", HeaderOf(99, 4) + QByteArray(4, '\0')},
    };
    for (const Case& c : cases) {
        TestClient bad(m_server->GetDataPort());
        // The login is valid, so the connection can only be lost through the bytes after it.
        bad.Login(true, "demo", "demo");
        bad.SendBytes(c.bytes);
        EXPECT_TRUE(bad.WaitClosed()) << c.what;
        // The healthy client still gets new pictures after each drop.
        EXPECT_NE(healthy->WaitFor(wire::kVideoFrame), nullptr) << c.what;
    }
    // One line for each of the four cases above; the control client follows only after this count.
    EXPECT_EQ(LogLinesWith("disconnected: bad"), 4);

    // The control port drops its own malformed client the same way.
    TestClient badControl(m_server->GetControlPort());
    badControl.SendBytes(HeaderOf(wire::kSetOutput, 5) + QByteArray(5, '\0'));
    EXPECT_TRUE(badControl.WaitClosed());
}

TEST_F(DemoServerTest, IndexReplyAnswersExactlyTheRequest) {
    TestClient client(m_server->GetDataPort());
    client.Login(true, "demo", "demo");
    client.Send(wire::SetArchiveMode{.on = true});
    const FILETIME start = kNow - 24 * kHour;
    client.Send(wire::IndexRequest{.bucketCount = 228, .start = start, .end = kNow - 1});
    const Message* m = client.WaitFor(wire::kIndexReply);
    ASSERT_NE(m, nullptr);
    const auto reply = wire::IndexReply::Parse(m->payload);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->requestedStart, start);
    EXPECT_EQ(reply->requestedEnd, kNow - 1);
    wire::Samples samples;
    ASSERT_TRUE(wire::DecodeRleDwords(reply->green, &samples));
    EXPECT_EQ(samples.size(), 228u);
    wire::Bytes expected;
    // The server's own history runs on the same frozen clock, so the reply built here must match
    // the one received byte for byte.
    m_server->GetHistory().BuildIndexReply(start, kNow - 1, 228).Build(expected);
    EXPECT_EQ(m->payload, expected);
}

TEST_F(DemoServerTest, PlaybackSendsTheRequestedPicturesAndMarksTheLast) {
    TestClient client(m_server->GetDataPort());
    client.Login(true, "demo", "demo");
    client.Send(wire::SetArchiveMode{.on = true});
    // The start is set on a picture that exists. As each picture received must be later than the
    // one before, the first must already be later than this one.
    const FILETIME from = m_server->GetHistory().PictureAtOrAfter(0, kNow - 5 * kHour);
    client.Send(wire::Playback{
        .subCode = 3, .request = 7, .cameraMask = wire::CameraMask(0), .amount = 4, .time = from});
    FILETIME previous = from;
    for (int i = 0; i < 4; ++i) {
        const Message* m = client.WaitFor(wire::kVideoFrame);
        ASSERT_NE(m, nullptr);
        const std::uint8_t* p = m->payload.data();
        // Offsets in a frame's payload: the time at 0, the number of the request at 10, the flags
        // at 15.
        const FILETIME t = ReadI64(p);
        EXPECT_GT(t, previous);
        EXPECT_TRUE(m_server->GetHistory().Has(0, demo::CArchiveHistory::Kind::kRecording, t));
        EXPECT_EQ(ReadU32(p + 10), 7u);
        const std::uint16_t flags = ReadU16(p + 15);
        EXPECT_NE(flags & wire::kFrameArchive, 0);
        // Four pictures were asked for, so only the one with i == 3 may carry the mark of the
        // last.
        EXPECT_EQ((flags & wire::kFrameLast) != 0, i == 3);
        previous = t;
    }
}

// The live scene moves, so that after the first picture the stream sends block updates; with
// whole frames every picture is a JPEG of its own.
TEST_F(DemoServerTest, WholeFramesSendEveryLivePictureWhole) {
    constexpr int kFrames = 6;
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole frames" : "updates");
        demo::CDemoOptions options = Options();
        options.wholeFrames = whole;
        // Replaces the server that SetUp started; Streaming then connects to the new one.
        StartServer(options);
        auto client = Streaming();
        int updates = 0;
        for (int i = 0; i < kFrames; ++i) {
            const Message* m = client->WaitFor(wire::kVideoFrame, IsLiveFrame);
            ASSERT_NE(m, nullptr) << "frame " << i;
            const std::uint16_t flags = ReadU16(m->payload.data() + 15);
            // Each frame must be of one of the two kinds. Without this check a frame of neither
            // kind would count as no update and pass in the whole-frames run.
            EXPECT_NE(flags & (wire::kFrameJpeg | wire::kFrameBlocks), 0) << "frame " << i;
            updates += (flags & wire::kFrameBlocks) != 0 ? 1 : 0;
        }
        if (whole) {
            EXPECT_EQ(updates, 0);
        } else {
            // Not an exact count, since the first picture, and perhaps others, may come whole in
            // this mode too.
            EXPECT_GT(updates, 0);
        }
    }
}

TEST_F(DemoServerTest, ControlAnswersAlarmListsOutputsAndPtz) {
    TestClient client(m_server->GetControlPort());
    client.Login(false, "demo", "demo");
    ASSERT_NE(client.WaitFor(wire::kControlLoginReply), nullptr);
    client.Send(wire::AlarmListRequest{.input = 3});
    const Message* list = client.WaitFor(wire::kAlarmList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->payload[0], 3);
    for (int k = 1; k < 10; ++k) {
        // Ten times of eight bytes each start at offset 5, newest first: k = 1 compares offset 13
        // with offset 5.
        EXPECT_LT(ReadI64(list->payload.data() + 5 + 8 * k),
                  ReadI64(list->payload.data() + 5 + 8 * (k - 1)));
    }
    client.Send(wire::SetOutput{.index = 2, .on = true});
    const Message* event = client.WaitFor(
        wire::kEvent, [](const Message& m) { return ReadU32(m.payload.data()) == 10; });
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ReadU32(event->payload.data() + 4), 2u);
    // Taken before the command is sent, as the view is expected to move with it. The comparison
    // below waits for the answer that the move is done.
    const QRectF before = m_server->GetDevices().GetView(2).rect;
    client.Send(command::PtzMoveOf(command::BuildPtzMoveRecord(2, 0.7, 0, 0)));
    EXPECT_NE(client.WaitFor(wire::kPtzDone), nullptr);
    EXPECT_LT(m_server->GetDevices().GetView(2).rect.left(), before.left());
}

// A server whose clock the test moves: the schedule of inputs and activity runs on it.
class DemoServerClockTest : public DemoServerTest {
protected:
    void SetUp() override {
        // The clock variable is static and outlives a test, so it has to be set back before the
        // new server reads it.
        s_now = kNow;
        m_server = std::make_unique<demo::CDemoServer>(Options(), [] { return s_now.load(); });
        m_server->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
    }
    std::unique_ptr<TestClient> LoggedInControl() {
        auto c = std::make_unique<TestClient>(m_server->GetControlPort());
        c->Login(false, "demo", "demo");
        // Waiting for the reply makes sure that the client is logged in before the test moves the
        // clock, so that it does not miss an event.
        EXPECT_NE(c->WaitFor(wire::kControlLoginReply), nullptr);
        return c;
    }
    // The first whole second from kNow on (within a day) where the input is raised or not, as
    // asked, and its camera shows no motion.
    FILETIME FindSecond(int input, bool raised) const {
        const int camera = demo::CDeviceState::InputCamera(input);
        for (FILETIME t = kNow; t < kNow + kTicksPerDay; t += kTicksPerSecond) {
            // The schedule of the inputs is a function of input and time alone, so the test can
            // search ahead without moving the server's clock.
            if (demo::CDeviceState::IsInputRaised(input, t) == raised &&
                !m_server->GetHistory().Has(camera, demo::CArchiveHistory::Kind::kMotion, t - 1)) {
                return t;
            }
        }
        // ADD_FAILURE marks the test as failed but does not return, so the function can still give
        // back a valid time.
        ADD_FAILURE() << "no such second";
        return kNow;
    }
    static bool IsEvent(const Message& m, std::uint32_t kind, std::uint32_t value) {
        return ReadU32(m.payload.data()) == kind && ReadU32(m.payload.data() + 4) == value;
    }
    static bool IsActivity(const Message& m) {
        return ReadU32(m.payload.data()) == wire::kEventActiveCameras;
    }
    // Static, so that the clock function can read it without capturing anything.
    static inline std::atomic<FILETIME> s_now{kNow};
};

TEST_F(DemoServerClockTest, InputsRiseAndFallOnScheduleAndTheirListsHoldTheRaisingTimes) {
    constexpr int kInput = 2;
    auto client = LoggedInControl();
    const FILETIME quiet = FindSecond(kInput, false);
    s_now = quiet;
    // Ahead to the next raising: the event comes with the next tick of the server's clock.
    FILETIME raisedAt = quiet;
    // Goes forward in whole seconds, so raisedAt ends as the first raised second after the quiet
    // one. The same schedule gives the end of the raising below.
    while (!demo::CDeviceState::IsInputRaised(kInput, raisedAt)) {
        raisedAt += kTicksPerSecond;
    }
    s_now = raisedAt;
    ASSERT_NE(client->WaitFor(
                  wire::kEvent,
                  [](const Message& m) { return IsEvent(m, wire::kEventInputRaised, kInput); }),
              nullptr);
    FILETIME clearedAt = raisedAt;
    while (demo::CDeviceState::IsInputRaised(kInput, clearedAt)) {
        clearedAt += kTicksPerSecond;
    }
    // One second beyond the first cleared one; by now the input is quiet, so the list requested
    // below has to remember the raising.
    s_now = clearedAt + kTicksPerSecond;
    ASSERT_NE(client->WaitFor(
                  wire::kEvent,
                  [](const Message& m) { return IsEvent(m, wire::kEventInputCleared, kInput); }),
              nullptr);

    // The list is of the server's own clock: the newest entry is the raising just seen, the
    // others one period apart, all in the past.
    client->Send(wire::AlarmListRequest{.input = kInput});
    const Message* list = client->WaitFor(wire::kAlarmList);
    ASSERT_NE(list, nullptr);
    const auto parsed = wire::AlarmList::Parse(wire::ByteView(list->payload));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->input, kInput);
    EXPECT_EQ(parsed->times[0], raisedAt);
    // The period is not written down here but taken from the first two entries; the loop then
    // holds the others to it. It must be longer than the time the input stays raised, or there
    // would be no quiet phase.
    const FILETIME period = raisedAt - parsed->times[1];
    EXPECT_GT(period, clearedAt - raisedAt);
    for (std::size_t k = 1; k < parsed->times.size(); ++k) {
        EXPECT_EQ(parsed->times[k - 1] - parsed->times[k], period) << k;
        EXPECT_TRUE(demo::CDeviceState::IsInputRaised(kInput, parsed->times[k])) << k;
        // Quiet one second earlier: each entry is the start of a raising, not some moment within
        // it.
        EXPECT_FALSE(demo::CDeviceState::IsInputRaised(kInput, parsed->times[k] - kTicksPerSecond))
            << k;
    }
}

TEST_F(DemoServerClockTest, ActivityIsReportedWhileWatchedAndFollowsARaisedInput) {
    constexpr int kInput = 0;
    // The activity event carries a mask with one bit per camera, so the input has to be turned
    // into its camera first.
    const std::uint32_t bit = 1U << demo::CDeviceState::InputCamera(kInput);
    const FILETIME raised = FindSecond(kInput, true);
    // Both searches start from kNow, so the quiet second may lie before the raised one, and the
    // clock then steps back when it is set.
    const FILETIME quiet = FindSecond(kInput, false);
    auto client = LoggedInControl();
    // The activity reports read so far, the last mask among them.
    int reports = 0;
    std::uint32_t mask = 0;
    const auto read = [&] {
        // With no time to wait, this takes reports that are already there and ends at the first
        // null. Each match moves on in the message list, so other events passed on the way are
        // gone for later waits.
        while (const Message* m = client->WaitFor(wire::kEvent, IsActivity, 0)) {
            ++reports;
            mask = ReadU32(m->payload.data() + 4);
        }
    };
    const auto untilMask = [&](bool set) {
        return PumpUntil([&] {
            read();
            // The mask starts as zero, so without asking for a report the wait for a cleared bit
            // would succeed before the server had said anything.
            return reports > 0 && ((mask & bit) != 0) == set;
        });
    };
    // Everything sent before the answer to a later request is in once that answer is.
    const auto roundTrip = [&] {
        client->Send(wire::AlarmListRequest{.input = kInput});
        ASSERT_NE(client->WaitFor(wire::kAlarmList), nullptr);
    };

    client->Send(wire::WatchActivity{.on = true});
    s_now = raised;
    EXPECT_TRUE(untilMask(true)) << "the camera of the raised input reports no activity";
    s_now = quiet;
    EXPECT_TRUE(untilMask(false)) << "the camera stays active after its input went quiet";

    client->Send(wire::WatchActivity{.on = false});
    roundTrip();
    read();
    const int watched = reports;
    s_now = raised;
    // Events of the first raising lie before the alarm list that the round trip has already read,
    // so the one found here belongs to the second.
    ASSERT_NE(client->WaitFor(
                  wire::kEvent,
                  [](const Message& m) { return IsEvent(m, wire::kEventInputRaised, kInput); }),
              nullptr);
    roundTrip();
    read();
    EXPECT_EQ(reports, watched) << "activity reported while nobody watches";
}

// Short limits, so that the cases run in well under a second each.
class DemoServerLimitsTest : public DemoServerTest {
protected:
    static constexpr int kLoginTimeoutMs = 300;
    // Different from the login timeout on purpose of the checks: a message case must last at least
    // 500 - 50 = 450 ms, so a drop by the 300 ms login limit would be noticed.
    static constexpr int kMessageTimeoutMs = 500;
    static constexpr int kMaxWaiting = 2;
    // Qt's coarse timers may fire a little early.
    static constexpr int kEarlyMs = 50;
    // How much later than its limit a drop may come before the test gives up, as on a loaded
    // machine.
    static constexpr int kLateMs = 1500;

    void SetUp() override {
        demo::CDemoOptions options = Options();
        options.loginTimeoutMs = kLoginTimeoutMs;
        options.messageTimeoutMs = kMessageTimeoutMs;
        options.maxWaiting = kMaxWaiting;
        StartServer(options);
    }
    std::unique_ptr<TestClient> LoggedIn() {
        auto c = std::make_unique<TestClient>(m_server->GetControlPort());
        c->Login(false, "demo", "demo");
        // Only after the reply is the client surely past its login, so that the message timeout
        // and not the login timeout applies to it.
        EXPECT_NE(c->WaitFor(wire::kControlLoginReply), nullptr);
        return c;
    }
};

TEST_F(DemoServerLimitsTest, SilentAndUnfinishedClientsAreDroppedInTime) {
    struct Case {
        const char* what;
        bool login;
        QByteArray bytes;
        bool drip;  // then 10 more bytes every 100 ms, never enough
        int limitMs;
        const char* reason;
    };
    // A header for 1000 bytes with only 10 of them, so the message stays incomplete.
    const QByteArray announced = HeaderOf(wire::kSetOutput, 1000) + QByteArray(10, '\0');
    const Case cases[] = {
        {"connects and sends nothing", false, {}, false, kLoginTimeoutMs, "no login within"},
        {"sends half a header", false, HeaderOf(wire::kControlLogin, 60).left(4), false,
         kLoginTimeoutMs, "no login within"},
        {"announces 1000 bytes and sends 10", true, announced, false, kMessageTimeoutMs,
         "incomplete"},
        {"drips the announced bytes", true, announced, true, kMessageTimeoutMs, "incomplete"},
    };
    constexpr int kDripMs = 100;
    for (const Case& c : cases) {
        // The log goes on through all cases and some share a reason, so each case must add exactly
        // one line to the count found here.
        const int before = LogLinesWith(c.reason);
        QElapsedTimer elapsed;
        elapsed.start();
        std::unique_ptr<TestClient> client =
            c.login ? LoggedIn() : std::make_unique<TestClient>(m_server->GetControlPort());
        if (c.login) {
            // The login's own time must not count towards the message limit, or the check for an
            // early drop would be too lenient.
            elapsed.restart();
        }
        client->SendBytes(c.bytes);
        // Declared after the client, so it is destroyed first in each round, and its handler never
        // runs with the client gone.
        QTimer drip;
        if (c.drip) {
            QObject::connect(&drip, &QTimer::timeout,
                             [&] { client->SendBytes(QByteArray(10, 1)); });
            // Ten bytes every 100 ms for at most 500 + 1500 ms make about 200, far from the 1000
            // announced. The server must therefore measure from the start of the message; a limit
            // renewed with each byte would never end this one.
            drip.start(kDripMs);
        }
        EXPECT_TRUE(client->WaitClosed(c.limitMs + kLateMs)) << c.what;
        EXPECT_GE(elapsed.elapsed(), c.limitMs - kEarlyMs) << c.what;
        EXPECT_EQ(LogLinesWith(c.reason), before + 1) << c.what;
    }
    // Waits, because the client may see the close before the server has given up the session.
    EXPECT_TRUE(PumpUntil([&] { return m_server->GetSessionCount() == 0; }));
    EXPECT_EQ(m_server->GetWaitingCount(), 0);
}

TEST_F(DemoServerLimitsTest, ALoggedInClientOutlivesTheLoginTimeout) {
    auto loggedIn = LoggedIn();
    // Connects only after the other has logged in, so once this one is dropped, the other is older
    // than the login timeout too.
    TestClient silent(m_server->GetDataPort());
    ASSERT_TRUE(silent.WaitClosed(kLoginTimeoutMs + kLateMs));
    // The silent one has gone; the one that logged in as long ago is still served.
    ASSERT_TRUE(loggedIn->IsConnected());
    loggedIn->Send(wire::AlarmListRequest{.input = 1});
    EXPECT_NE(loggedIn->WaitFor(wire::kAlarmList), nullptr);
    EXPECT_EQ(LogLinesWith("no login within"), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_server->GetSessionCount() == 1; }));
    EXPECT_EQ(m_server->GetWaitingCount(), 0);
}

TEST_F(DemoServerLimitsTest, OnlySoManyConnectionsMayWaitForTheirLogin) {
    // The first two must still be waiting after the queued one's moment: a login time far
    // longer than that, so that a loaded machine does not run past it meanwhile.
    constexpr int kPatientLoginMs = 20'000;
    demo::CDemoOptions options = Options();
    options.loginTimeoutMs = kPatientLoginMs;
    options.maxWaiting = kMaxWaiting;
    m_server.reset();
    StartServer(options);
    // Both ports share the count.
    TestClient first(m_server->GetControlPort());
    TestClient second(m_server->GetDataPort());
    // Both must hold their places before the third connects; otherwise it could take one of them.
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetWaitingCount() == kMaxWaiting; }));
    // The next one is neither accepted nor closed: it waits in the backlog, its login sent.
    TestClient queued(m_server->GetControlPort());
    queued.Login(false, "demo", "demo");
    // The system completes a connection in the backlog by itself, so the client can connect and
    // send without the server having accepted it. No reply and no close is what shows that it
    // waits.
    EXPECT_FALSE(queued.WaitClosed(kLoginTimeoutMs - kEarlyMs));
    EXPECT_FALSE(queued.Got(wire::kControlLoginReply));
    EXPECT_EQ(m_server->GetSessionCount(), kMaxWaiting);
    EXPECT_EQ(m_server->GetWaitingCount(), kMaxWaiting);
    EXPECT_TRUE(first.IsConnected());
    EXPECT_TRUE(second.IsConnected());

    // A login frees a place at once, and the queued one is served.
    first.Login(false, "demo", "demo");
    // Only the login is needed to free the place: the first client stays connected, and the queued
    // one must still be served.
    ASSERT_NE(first.WaitFor(wire::kControlLoginReply), nullptr);
    EXPECT_NE(queued.WaitFor(wire::kControlLoginReply), nullptr);
    EXPECT_TRUE(queued.IsConnected());
}

// The real program with a low descriptor limit: clients beyond it wait in the backlog, and are
// served as soon as earlier ones leave.
TEST(DemoServerProgramTest, AcceptingResumesWhenDescriptorsAreFreeAgain) {
    if constexpr (kAddressSanitizer) {
        // The undefined-behaviour checks of this build open a pipe to check a call; a process
        // out of descriptors fails them all.
        GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
    }
    // Standard streams and listening sockets take some of these as well, so fewer than 32 of the
    // 48 clients can be connected at once.
    constexpr rlim_t kDescriptorLimit = 32;
    constexpr int kClients = 48;
    constexpr double kMaxBusyShare = 0.25;
    constexpr int kBusyWindowMs = 1000;

    QProcess server;
    // Runs in the child process between fork and exec, so the limit binds the server and not the
    // test. The hard limit is lowered too, so that the server cannot raise it again without
    // privileges.
    server.setChildProcessModifier([] {
        const rlimit limit{kDescriptorLimit, kDescriptorLimit};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    // Every client logs in at once; none is refused for waiting.
    server.start(QStringLiteral(KESTRO_DEMO_SERVER_PROGRAM),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--max-waiting"),
                  QString::number(kClients)});
    ASSERT_TRUE(server.waitForStarted());
    // A failing ASSERT_ returns from the test at once; the guard stops the server on that way out
    // as well.
    const auto stop = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished();
    });
    QByteArray out;
    QByteArray err;
    auto read = [&] {
        out += server.readAllStandardOutput();
        err += server.readAllStandardError();
    };
    ASSERT_TRUE(PumpUntil([&] {
        read();
        // A line break means that a whole line has come, so the port number in it is not cut off.
        return out.contains('\n');
    })) << err.toStdString();
    // The server was started with port 0, so its output is the only place to learn the port it
    // got.
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("control port (\\d+)")).match(QString::fromUtf8(out));
    ASSERT_TRUE(port.hasMatch()) << out.toStdString();
    const auto controlPort = static_cast<quint16>(port.captured(1).toUInt());

    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestClient>(controlPort));
        clients.back()->Login(false, "demo", "demo");
    }
    EXPECT_TRUE(PumpUntil([&] {
        read();
        // Shows that the limit was really reached; without it the rest of the test would prove
        // nothing.
        return err.contains("cannot accept");
    })) << err.toStdString();

    // Out of descriptors, the server waits instead of spinning.
    ASSERT_EQ(server.state(), QProcess::Running) << err.toStdString();
    auto cpuSeconds = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(server.processId()));
        EXPECT_TRUE(stat.open(QIODevice::ReadOnly));
        // The process name stands in brackets and may itself contain spaces or brackets, so the
        // line is split at ")" and only what follows the last one is counted. That part starts
        // with field 3, which puts field 14 at index 11.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        // utime and stime, fields 14 and 15 of the line, the 12th and 13th after the name.
        constexpr qsizetype kUserTime = 11;
        constexpr qsizetype kSystemTime = 12;
        if (fields.size() <= kSystemTime) {
            ADD_FAILURE() << "no CPU times of the server";
            return 0.0;
        }
        return static_cast<double>(fields.at(kUserTime).toLongLong() +
                                   fields.at(kSystemTime).toLongLong()) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    const double cpuBefore = cpuSeconds();
    QElapsedTimer window;
    window.start();
    // The condition is just the passing of time; events go on being handled meanwhile.
    PumpUntil([&] { return window.elapsed() >= kBusyWindowMs; }, 2 * kBusyWindowMs);
    // For a window of 1000 ms the server may use 0.25 s of CPU time. A loop that keeps trying to
    // accept would use nearly the whole second.
    EXPECT_LT(cpuSeconds() - cpuBefore,
              kMaxBusyShare * static_cast<double>(window.elapsed()) / 1000);

    std::vector<std::unique_ptr<TestClient>> waiting;
    for (auto& client : clients) {
        if (!client->Got(wire::kControlLoginReply)) {
            // Moving leaves a null pointer in clients, so its size stays 48 and the comparison
            // below shows that at least one client was served.
            waiting.push_back(std::move(client));
        }
    }
    ASSERT_FALSE(waiting.empty());
    ASSERT_LT(waiting.size(), clients.size());
    clients.clear();  // those that were served leave, and so does each one served later
    EXPECT_TRUE(PumpUntil(
        [&] {
            // Erasing a client closes its socket, which gives the server a descriptor for the next
            // one in the backlog. The queue thus empties step by step, without any client
            // connecting again.
            std::erase_if(waiting, [](auto& c) { return c->Got(wire::kControlLoginReply); });
            return waiting.empty();
        },
        10'000))
        << waiting.size() << " clients were never served";
    // A client that was never in the backlog must be served as well, so accepting has truly
    // resumed.
    TestClient fresh(controlPort);
    fresh.Login(false, "demo", "demo");
    EXPECT_NE(fresh.WaitFor(wire::kControlLoginReply), nullptr);
    read();
    EXPECT_TRUE(err.contains("accepting on port")) << err.toStdString();
}

}  // namespace
