// The client's session against a scripted server on loopback: the bytes it sends, and how it
// reacts to what the server sends.
#include "app/ClientApp.h"
#include "link/ControlConnection.h"
#include "link/DataConnection.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TestJpeg.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Connection = CScriptedServer::Connection;
constexpr UINT kStateMessage = WM_USER + 0x68;
// Data messages of a fresh session: the login, then the after-login batch.
constexpr std::size_t kLoginBatch = 12;

using CStateListener = CPostedMessages<>;

Bytes Text(std::size_t size, std::initializer_list<std::pair<std::size_t, const char*>> fields) {
    Bytes bytes(size, 0);
    for (const auto& [offset, text] : fields) {
        std::memcpy(bytes.data() + offset, text, std::strlen(text));
    }
    return bytes;
}

class SessionTest : public ::testing::Test {
protected:
    // Models of its own for every case: nothing carries over from the one before.
    CClientApp m_app;

    void SetUp() override {
        m_app.m_session.SetFirstTarget(m_listener.GetSafeHwnd(), kStateMessage);
    }
    void TearDown() override {
        m_app.m_commandSender.StopSession();
        m_app.m_session.SetFirstTarget(nullptr, 0);
    }

    static CAddressItem Server(std::uint16_t port, const char* host = "127.0.0.1") {
        return {QStringLiteral("test"), QStringLiteral("admin"), QStringLiteral("secret"),
                QString::fromLatin1(host), QString::number(port)};
    }

    // Starts a session and logs both connections in.
    void Connect(std::uint32_t live = 0x5, std::uint32_t inputs = 0x3,
                 std::uint32_t outputs = 0x1) {
        m_app.m_commandSender.StartSession(Server(m_server.GetDataPort()));
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, 1));
        m_server.Send(Connection::kData, wire::kDataLoginReply,
                      CScriptedServer::DataLoginReply(live, 0x7, inputs, outputs, "Recorder"));
        m_server.Send(Connection::kControl, wire::kControlLoginReply,
                      CScriptedServer::ControlLoginReply());
        ASSERT_TRUE(WaitForPost(CSessionState::kConnected));
    }

    bool WaitForPost(WPARAM state, LPARAM error = 0) {
        return m_listener.WaitFor({kStateMessage, state, error});
    }

    // The error of the first break posted, or -2 when none came in time.
    int WaitForBreak() {
        const auto broken = m_listener.WaitFor(kStateMessage, [](const PostedMessage& posted) {
            return CSessionState::Notice::Unpack(posted.wParam, posted.lParam).state ==
                   CSessionState::Notice::kBroken;
        });
        return broken ? CSessionState::Notice::Unpack(broken->wParam, broken->lParam).error : -2;
    }

    CStateListener m_listener;
    CScopedFeedback m_feedback;
    CScriptedServer m_server;
};

TEST_F(SessionTest, LogsInOnBothConnectionsWithTheirOwnBytes) {
    m_app.m_commandSender.StartSession(Server(m_server.GetDataPort()));
    ASSERT_TRUE(WaitForPost(CSessionState::kConnecting));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, 1));

    Bytes dataLogin = Text(61, {{0, "admin"}, {30, "secret"}});
    dataLogin[60] = 0x41;
    const auto data = m_server.Received(Connection::kData);
    EXPECT_EQ(data[0].code, wire::kDataLogin);
    EXPECT_EQ(data[0].payload, dataLogin);
    const auto control = m_server.Received(Connection::kControl);
    EXPECT_EQ(control[0].code, wire::kControlLogin);
    EXPECT_EQ(control[0].payload, Text(60, {{0, "admin"}, {30, "secret"}}));

    // Connected only when both replies are in.
    m_server.Send(Connection::kData, wire::kDataLoginReply,
                  CScriptedServer::DataLoginReply(0x5, 0x7, 0x3, 0x1, "Recorder"));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 2));
    PumpPosted();
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kConnecting);
    m_server.Send(Connection::kControl, wire::kControlLoginReply,
                  CScriptedServer::ControlLoginReply());
    ASSERT_TRUE(WaitForPost(CSessionState::kConnected));
    EXPECT_EQ(m_app.m_session.GetServerName(), QStringLiteral("Recorder"));
}

TEST_F(SessionTest, SendsTheAfterLoginBatchInItsOrder) {
    Connect(/*live=*/0x5, /*inputs=*/0x3, /*outputs=*/0x1);
    const int quality = m_app.m_settings.GetStoredQuality();
    const int maxFps = m_app.m_settings.GetStoredMaxFps();
    const Bytes qualityBytes = [&] {
        Bytes b(8, 0);
        PutU32(b, 0, static_cast<std::uint32_t>(10 + 15 * quality));
        PutU32(b, 4, static_cast<std::uint32_t>(10 + 15 * quality));
        return b;
    }();
    const std::vector<WireMessage> expected{
        {wire::kSubscribe, {1, 0}},
        {wire::kSubscribe, {1, 2}},
        {wire::kSubscribe, {4, 0}},
        {wire::kSubscribe, {3, 0}},
        {wire::kSubscribe, {2, 0}},
        {wire::kSubscribe, {2, 1}},
        {wire::kSetQuality, qualityBytes},
        {wire::kSetMaxFps,
         {static_cast<std::uint8_t>(CSessionState::GetMaxFpsRateCode(maxFps)), 0, 0, 0, 0}},
        {wire::kSelectCameras, {1, 0, 0, 0}},
        {wire::kClientMode, {2, 0, 0, 0, 0}},
        {wire::kStreamEnable, {1, 0, 0, 0}},
    };
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1 + expected.size()));
    const auto received = m_server.Received(Connection::kData);
    ASSERT_EQ(received.size(), 1 + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i + 1].code, expected[i].code) << "message " << i;
        EXPECT_EQ(received[i + 1].payload, expected[i].payload) << "message " << i;
    }
    EXPECT_TRUE(m_app.m_session.IsStreamEnabled());
    EXPECT_EQ(m_app.m_session.GetQualityLevel(), quality);
    EXPECT_EQ(m_app.m_cameraList.GetPresentMask(), 0x5u);
    EXPECT_NE(m_app.m_alarmInputs.IsPresent(1), 0u);
    EXPECT_EQ(m_app.m_relayOutputs.IsPresent(1), 0u);
}

TEST_F(SessionTest, CommandsGoOnTheirConnections) {
    Connect();
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 12));
    const std::size_t dataBefore = m_server.Received(Connection::kData).size();
    const std::size_t controlBefore = m_server.Received(Connection::kControl).size();

    CCommandSender& sender = m_app.m_commandSender;
    sender.SelectCamera(2);
    sender.SetOutput(0, true);
    m_app.m_ptzController.Move(0.4, 0, 0);
    m_app.m_ptzController.Move(0, 0.4, 0);  // dropped: the first is not acknowledged yet
    sender.RequestAlarmList(1);
    sender.PlayStop();

    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, dataBefore + 2));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, controlBefore + 3));
    const auto data = m_server.Received(Connection::kData);
    const auto control = m_server.Received(Connection::kControl);
    ASSERT_EQ(data.size(), dataBefore + 2);
    EXPECT_EQ(data[dataBefore].code, wire::kSelectCameras);
    EXPECT_EQ(data[dataBefore].payload, (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(data[dataBefore + 1].code, wire::kPlayback);
    EXPECT_EQ(data[dataBefore + 1].payload,
              (Bytes{6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(control.size(), controlBefore + 3);
    EXPECT_EQ(control[controlBefore].code, wire::kSetOutput);
    EXPECT_EQ(control[controlBefore].payload, (Bytes{0, 1}));
    EXPECT_EQ(control[controlBefore + 1].code, wire::kPtzMove);
    // Pan 0.4 as a little-endian double in the first two words; camera 2, kind 2.
    Bytes move(52, 0);
    PutU16(move, 0, 2);
    PutU16(move, 2, 2);
    const double pan = 0.4;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &pan, sizeof bits);
    PutI64(move, 4, static_cast<std::int64_t>(bits));
    EXPECT_EQ(control[controlBefore + 1].payload, move);
    EXPECT_EQ(control[controlBefore + 2].code, wire::kAlarmListRequest);
    EXPECT_EQ(control[controlBefore + 2].payload, (Bytes{1, 0, 0, 0, 0}));

    // The acknowledgement opens the gate again.
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());
    m_server.Send(Connection::kControl, wire::kPtzDone, {0});
    ASSERT_TRUE(PumpUntil([this] { return !m_app.m_ptzState.IsBusy(); }));
}

TEST_F(SessionTest, ServerMessagesUpdateTheModels) {
    Connect(/*live=*/0x5, /*inputs=*/0xF, /*outputs=*/0x3);
    Bytes camera(40, 0);
    camera[0] = 2;
    PutU32(camera, 1, 1);
    std::memcpy(camera.data() + 5, "Gate", 4);
    m_server.Send(Connection::kData, wire::kCameraInfo, camera);
    m_server.Send(Connection::kData, wire::kAlarmInputText, Text(31, {{1, "Door"}}));
    m_server.Send(Connection::kData, wire::kOutputText, Text(31, {{0, "\x01Siren"}}));
    Bytes states(8, 0);
    PutU32(states, 0, 0x2);  // input 1 raised
    PutU32(states, 4, 0x1);  // output 0 on
    m_server.Send(Connection::kData, wire::kTableStates, states);
    // The outputs are set before the inputs, and each input is acknowledged after its state.
    ASSERT_TRUE(PumpUntil([this] {
        return m_app.m_relayOutputs.GetState(0) != 0 && m_app.m_alarmInputs.GetState(1) != 0 &&
               m_app.m_alarmInputs.IsUnacknowledged(1) == 0;
    }));
    EXPECT_EQ(m_app.m_cameraList.GetCameraName(2), QStringLiteral("Gate"));
    EXPECT_EQ(m_app.m_cameraList.GetPtzFlag(2), 1u);
    EXPECT_EQ(m_app.m_alarmInputs.GetName(0), QStringLiteral("Door"));
    EXPECT_EQ(m_app.m_relayOutputs.GetName(1), QStringLiteral("Siren"));
    EXPECT_NE(m_app.m_alarmInputs.GetState(1), 0);
    EXPECT_EQ(m_app.m_alarmInputs.IsUnacknowledged(1), 0);  // states arrive acknowledged

    struct EventCase {
        std::uint32_t kind;
        std::uint32_t value;
    };
    const EventCase events[] = {{12, 3}, {11, 0}, {13, 1}, {16, 0xFFFF'FFFF}, {99, 0}};
    m_feedback->Clear();
    for (const EventCase& e : events) {
        Bytes event(8, 0);
        PutU32(event, 0, e.kind);
        PutU32(event, 4, e.value);
        m_server.Send(Connection::kControl, wire::kEvent, event);
    }
    ASSERT_TRUE(PumpUntil([this] { return m_app.m_cameraList.GetActiveMask() != 0; }));
    EXPECT_NE(m_app.m_alarmInputs.GetState(3), 0);
    EXPECT_EQ(m_app.m_alarmInputs.IsUnacknowledged(3), 1);
    EXPECT_EQ(m_app.m_relayOutputs.GetState(0), 0);
    EXPECT_EQ(m_app.m_alarmInputs.GetState(1), 0);
    EXPECT_EQ(m_app.m_cameraList.GetActiveMask(), 0x5u);  // only live cameras
    // Raised inputs and switched outputs beep; a cleared input does not.
    EXPECT_EQ(m_feedback->Beeps(), (std::vector<UINT>{MB_ICONHAND, MB_ICONHAND}));

    Bytes alarms(85, 0);
    alarms[0] = 31;
    PutI64(alarms, 5, 132'000'000'000'000'000);
    PutI64(alarms, 5 + 72, 7);
    m_server.Send(Connection::kControl, wire::kAlarmList, alarms);
    ASSERT_TRUE(PumpUntil([this] { return m_app.m_alarmInputs.GetAlarmTime(31, 9) == 7; }));
    EXPECT_EQ(m_app.m_alarmInputs.GetAlarmTime(31, 0), 132'000'000'000'000'000);
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kConnected);
}

struct BreakCase {
    const char* name;
    Connection connection;
    std::uint32_t code;
    Bytes payload;  // sent after both logins; empty code 0 means: instead of the login reply
    int error;
    const char* box;  // expected message box, or null
};

class SessionBreakTest : public SessionTest, public ::testing::WithParamInterface<int> {};

Bytes Payload(std::size_t size, std::size_t at = 0, std::uint8_t value = 0) {
    Bytes bytes(size, 0);
    if (size > 0) {
        bytes[at] = value;
    }
    return bytes;
}

const BreakCase kBreaks[] = {
    {"unknown data code", Connection::kData, 99, Payload(3), 22, "Bad command 99 sie 3 \r\n"},
    {"wrong event size", Connection::kControl, wire::kEvent, Payload(7), 22,
     "Bad command 10 sie 7 \r\n"},
    {"empty camera info", Connection::kData, wire::kCameraInfo, Payload(0), 22,
     "Bad command 6 sie 0 \r\n"},
    {"camera index 32", Connection::kData, wire::kCameraInfo, Payload(35, 0, 32), 22, nullptr},
    {"alarm list index 32", Connection::kControl, wire::kAlarmList, Payload(85, 0, 32), 22,
     nullptr},
    {"output text index 40", Connection::kData, wire::kOutputText, Payload(31, 0, 40), 22, nullptr},
    // An index reply whose first array would reach past the payload.
    {"index counts past the payload", Connection::kData, wire::kIndexReply, Payload(56, 32, 100),
     22, nullptr},
};

TEST_P(SessionBreakTest, BreaksTheSessionWithItsError) {
    const BreakCase& c = kBreaks[GetParam()];
    Connect();
    m_feedback->Clear();
    m_server.Send(c.connection, c.code, c.payload);
    EXPECT_EQ(WaitForBreak(), c.error) << c.name;
    const auto boxes = m_feedback->Boxes();
    if (c.box != nullptr) {
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
        // Shown by the user-interface thread while the connection's thread waits for it.
        EXPECT_EQ(boxes[0].thread, QCoreApplication::instance()->thread());
    } else {
        EXPECT_TRUE(boxes.empty()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, SessionBreakTest,
                         ::testing::Range(0, static_cast<int>(std::size(kBreaks))));

TEST_F(SessionTest, AnOverlongLengthEndsTheConnectionWithoutABox) {
    Connect();
    m_feedback->Clear();
    Bytes header(8, 0);
    PutU32(header, 0, wire::kVideoFrame);
    PutU32(header, 4, 200'001);
    m_server.SendRaw(Connection::kData, header);
    EXPECT_EQ(WaitForBreak(), 22);
    EXPECT_TRUE(m_feedback->Boxes().empty());
}

TEST_F(SessionTest, RefusedLoginsAndWrongVersions) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes control;
        int error;
        const char* box;
    };
    const Case cases[] = {
        {"data refused",
         CScriptedServer::DataLoginReply(1, 0, 0, 0, "R", /*result=*/1),
         {},
         5,
         nullptr},
        {"data version 4",
         CScriptedServer::DataLoginReply(1, 0, 0, 0, "R", 0, /*version=*/4),
         {},
         1421,
         nullptr},
        {"control refused", {}, CScriptedServer::ControlLoginReply(0), 5, nullptr},
        {"control version 4",
         {},
         CScriptedServer::ControlLoginReply(1, 4),
         1421,
         "Nieprawid\u0142owa wersja protoko\u0142u 4 "},
    };
    for (const Case& c : cases) {
        CScriptedServer server;
        m_listener.Clear();
        m_feedback->Clear();
        m_app.m_commandSender.StartSession(Server(server.GetDataPort()));
        ASSERT_TRUE(server.WaitForMessages(Connection::kData, 1)) << c.name;
        ASSERT_TRUE(server.WaitForMessages(Connection::kControl, 1)) << c.name;
        if (!c.data.empty()) {
            server.Send(Connection::kData, wire::kDataLoginReply, c.data);
        }
        if (!c.control.empty()) {
            server.Send(Connection::kControl, wire::kControlLoginReply, c.control);
        }
        EXPECT_EQ(WaitForBreak(), c.error) << c.name;
        const auto boxes = m_feedback->Boxes();
        EXPECT_EQ(boxes.size(), c.box != nullptr ? 1u : 0u) << c.name;
        if (c.box != nullptr && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box)) << c.name;
        }
        m_app.m_commandSender.StopSession();
        EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kIdle);
    }
}

TEST_F(SessionTest, ConnectionFailuresReportTheirCause) {
    // A server that closes at once: error 0. Only the first failure of a session counts.
    m_server.SetCloseOnAccept(Connection::kData, true);
    m_server.SetCloseOnAccept(Connection::kControl, true);
    m_app.m_commandSender.StartSession(Server(m_server.GetDataPort()));
    EXPECT_EQ(WaitForBreak(), 0);
    PumpPosted();
    int breaks = 0;
    for (const PostedMessage& post : m_listener.Of(kStateMessage)) {
        breaks += post.wParam == 0 ? 1 : 0;
    }
    EXPECT_EQ(breaks, 1);
    m_app.m_commandSender.StopSession();

    // A port nobody listens on: refused, with the real cause.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);  // bound once, now free: nothing listens there
    m_listener.Clear();
    m_app.m_commandSender.StartSession(Server(ntohs(address.sin_port)));
    EXPECT_EQ(WaitForBreak(), 10061);
    m_app.m_commandSender.StopSession();

    m_listener.Clear();
    m_app.m_commandSender.StartSession(Server(9000, "no-such-host.invalid"));
    const int error = WaitForBreak();
    EXPECT_GE(error, 11001);
    EXPECT_LE(error, 11004);
}

TEST_F(SessionTest, APortThatWouldWrapRoundIsRefusedNotTakenForAnother) {
    // An entry that never passed the dialogs: the scripted server's port plus 65536, which as
    // 16 bits is the server's own port.
    CAddressItem item = Server(m_server.GetDataPort());
    item.m_port = QString::number(m_server.GetDataPort() + 65536);
    m_app.m_commandSender.StartSession(item);
    EXPECT_EQ(WaitForBreak(), 10049);
    EXPECT_FALSE(m_server.WaitConnected(Connection::kData, 200));
}

TEST_F(SessionTest, ReachesAServerOnIPv6Loopback) {
    CScriptedServer server(AF_INET6);
    m_app.m_commandSender.StartSession(Server(server.GetDataPort(), "::1"));
    ASSERT_TRUE(server.WaitForMessages(Connection::kData, 1));
    ASSERT_TRUE(server.WaitForMessages(Connection::kControl, 1));
    EXPECT_EQ(server.Received(Connection::kData)[0].code, wire::kDataLogin);
    server.Send(Connection::kData, wire::kDataLoginReply,
                CScriptedServer::DataLoginReply(0x1, 0, 0, 0, "Six"));
    server.Send(Connection::kControl, wire::kControlLoginReply,
                CScriptedServer::ControlLoginReply());
    ASSERT_TRUE(WaitForPost(CSessionState::kConnected));
    EXPECT_EQ(m_app.m_session.GetServerName(), QStringLiteral("Six"));
}

TEST_F(SessionTest, QueuedCommandsGoOutPromptlyWhileTheServerFloods) {
    Connect();
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, kLoginBatch));
    // Frames of a camera picture, sent far faster than the client decodes them.
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 3));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>((i * 7919) >> 3);  // detail, so a large JPEG
    }
    const JpegBytes jpeg = EncodeTestJpeg(pixels, kWidth, kHeight, TJPF_RGB, TJSAMP_420, 90);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_LE(jpeg.size() + wire::VideoFrameHeader::kSize, std::size_t{wire::kMaxPayload});
    Bytes frame(wire::VideoFrameHeader::kSize, 0);
    PutU16(frame, 15, wire::kFrameJpeg);
    PutU32(frame, 17, static_cast<std::uint32_t>(jpeg.size()));
    frame.insert(frame.end(), jpeg.begin(), jpeg.end());
    // The flood ends only when the test stops it: a command or a stop that waited for its end
    // would wait for ever, however slow the machine, and fail at the patience below.
    constexpr int kPatienceMs = 60'000;
    m_server.Flood(Connection::kData, wire::kVideoFrame, frame, CScriptedServer::kUntilStopped);
    ASSERT_TRUE(PumpUntil([this] { return m_app.m_videoDisplay.GetPictureSerial() > 0; }));

    // From queuing a command on this thread to the server having all of it, while the flood
    // goes on. Before, nothing went out until the flood ended.
    constexpr int kCommands = 21;
    std::vector<double> delays;
    for (int i = 0; i < kCommands; ++i) {
        const std::size_t before = m_server.Received(Connection::kData).size();
        QElapsedTimer timer;
        timer.start();
        m_app.m_commandSender.SetQuality(i % CSettings::kLevelCount);
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, before + 1, kPatienceMs)) << i;
        delays.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        ASSERT_TRUE(m_server.IsFlooding(Connection::kData)) << "command " << i << " waited";
    }
    EXPECT_GT(m_server.GetFloodStalls(Connection::kData), 0);  // the client was behind
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    std::printf("commands under a flood: median %.2f ms, slowest %.2f ms\n", median, delays.back());
    RecordProperty("median_command_us", static_cast<int>(median * 1000));
    RecordProperty("slowest_command_us", static_cast<int>(delays.back() * 1000));

    // And the stop, while the flood goes on: it returns and closes the connection although
    // the flood has no end.
    ASSERT_TRUE(m_server.IsFlooding(Connection::kData));
    m_app.m_commandSender.StopSession();
    EXPECT_TRUE(m_server.WaitClosedByClient(Connection::kData, kPatienceMs))
        << "the stop left the connection open";
    m_server.StopFlood(Connection::kData);
}

// States that a later one in the same read replaces are passed over: an input raised by the
// first of three and cleared by the next changes nothing and tells nothing, and the last one
// is what the tables hold. A flood of states then costs one handling per read.
TEST_F(SessionTest, StatesThatTheNextOneReplacesArePassedOver) {
    constexpr UINT kInputMessage = WM_USER + 0x69;
    CPostedMessages<> inputs;
    m_app.m_alarmInputs.SetMainTarget(inputs.GetSafeHwnd(), kInputMessage);
    Connect(/*live=*/0x5, /*inputs=*/0xFF, /*outputs=*/0xFF);
    constexpr int kPassing = 5;  // raised by the first message only
    Bytes blob;
    const auto append = [&blob](std::uint32_t code, const Bytes& payload) {
        Bytes message(8);
        PutU32(message, 0, code);
        PutU32(message, 4, static_cast<std::uint32_t>(payload.size()));
        message.insert(message.end(), payload.begin(), payload.end());
        blob.insert(blob.end(), message.begin(), message.end());
    };
    for (const std::uint32_t mask : {1U << kPassing, 0U, 0x2U}) {
        Bytes states(8, 0);
        PutU32(states, 0, mask);
        PutU32(states, 4, mask);
        append(wire::kTableStates, states);
    }
    append(wire::kAlarmInputText, Text(31, {{1, "Done"}}));  // input 0, after the states
    inputs.Take();
    m_server.SendRaw(Connection::kData, blob);  // one write, so one read takes it all
    ASSERT_TRUE(
        PumpUntil([this] { return m_app.m_alarmInputs.GetName(0) == QStringLiteral("Done"); }));
    EXPECT_NE(m_app.m_alarmInputs.GetState(1), 0);
    EXPECT_NE(m_app.m_relayOutputs.GetState(1), 0);
    EXPECT_EQ(m_app.m_alarmInputs.GetState(kPassing), 0);
    EXPECT_EQ(m_app.m_relayOutputs.GetState(kPassing), 0);
    std::vector<PostedMessage> told;
    for (const PostedMessage& posted : inputs.Take()) {
        if (CAlarmInputTable::Notice::Unpack(posted.wParam, posted.lParam).input == kPassing) {
            told.push_back(posted);
        }
    }
    EXPECT_EQ(told, std::vector<PostedMessage>{}) << "the passing input was told about";
    m_app.m_alarmInputs.SetMainTarget(nullptr, 0);
}

TEST_F(SessionTest, TakesSplitHeadersAndSeveralMessagesPerRead) {
    Connect(0x5, 0x3, 0x1);
    Bytes camera(8 + 35, 0);
    PutU32(camera, 0, wire::kCameraInfo);
    PutU32(camera, 4, 35);
    camera[8] = 0;
    std::memcpy(camera.data() + 13, "Split", 5);
    // The header arrives in two pieces.
    m_server.SendRaw(Connection::kData, Bytes(camera.begin(), camera.begin() + 5));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 12));
    m_server.SendRaw(Connection::kData, Bytes(camera.begin() + 5, camera.end()));
    ASSERT_TRUE(PumpUntil(
        [this] { return m_app.m_cameraList.GetCameraName(0) == QStringLiteral("Split"); }));

    // Three messages in one piece.
    Bytes three;
    for (const char* name : {"One", "Two", "Six"}) {
        Bytes message(8 + 31, 0);
        PutU32(message, 0, wire::kAlarmInputText);
        PutU32(message, 4, 31);
        message[8] = static_cast<std::uint8_t>(three.size() / message.size());
        std::memcpy(message.data() + 9, name, 3);
        three.insert(three.end(), message.begin(), message.end());
    }
    m_server.SendRaw(Connection::kData, three);
    ASSERT_TRUE(
        PumpUntil([this] { return m_app.m_alarmInputs.GetName(2) == QStringLiteral("Six"); }));
    EXPECT_EQ(m_app.m_alarmInputs.GetName(0), QStringLiteral("One"));
    EXPECT_EQ(m_app.m_alarmInputs.GetName(1), QStringLiteral("Two"));
}

TEST_F(SessionTest, AMessageQueuedBeforeTheConnectionIsUpIsSentOnConnecting) {
    m_app.m_commandSender.StartSession(Server(m_server.GetDataPort()));
    m_app.m_commandSender.SetQuality(3);  // queued while connecting
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 2));
    const auto data = m_server.Received(Connection::kData);
    // Which of the two the connection thread queues first depends on when it connects: the
    // login it writes itself or the quality queued meanwhile. Both go out, the quality intact.
    const auto& quality = data[0].code == wire::kSetQuality ? data[0] : data[1];
    const auto& login = data[0].code == wire::kSetQuality ? data[1] : data[0];
    EXPECT_EQ(quality.code, wire::kSetQuality);
    EXPECT_EQ(quality.payload, (Bytes{55, 0, 0, 0, 55, 0, 0, 0}));
    EXPECT_EQ(login.code, wire::kDataLogin);
}

TEST_F(SessionTest, StoppingWhileConnectingDoesNotWaitForTheConnection) {
    // A listener whose accept queue is full leaves new connections half-open.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // Non-blocking: the connection stays in progress, which is the point.
        static_cast<void>(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address));
        fillers.push_back(filler);
    }
    m_app.m_commandSender.StartSession(Server(ntohs(address.sin_port)));
    // The kernel retries such a connection for about two minutes: a stop that waited for it
    // would take that long, however fast the machine; one that does not, a loaded one's moment.
    constexpr int kFarBelowTheKernelsRetriesMs = 20'000;
    QElapsedTimer timer;
    timer.start();
    m_app.m_commandSender.StopSession();
    EXPECT_LT(timer.elapsed(), kFarBelowTheKernelsRetriesMs);
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kIdle);
    for (const int filler : fillers) {
        close(filler);
    }
    close(listener);
}

// How many threads of this process go by the name, as the system's thread lists show them.
int ThreadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            ++count;
        }
    }
    return count;
}

TEST_F(SessionTest, EachConnectionThreadGoesByItsNameWhileTheSessionRuns) {
    Connect();
    EXPECT_EQ(ThreadsNamed(CDataConnection::kThreadName), 1);
    EXPECT_EQ(ThreadsNamed(CControlConnection::kThreadName), 1);
    m_app.m_commandSender.StopSession();
    // Joined by then; the system drops a thread from its list a moment after the join returns.
    EXPECT_TRUE(PumpUntil([] {
        return ThreadsNamed(CDataConnection::kThreadName) == 0 &&
               ThreadsNamed(CControlConnection::kThreadName) == 0;
    }));
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(SessionTest, AnIdleConnectedSessionUsesAlmostNoProcessorTime) {
    Connect();
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 12));
    // Both connection threads wait in poll with nothing to send or read.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = ProcessCpuSeconds() - before;
    RecordProperty("idle_cpu_ms", static_cast<int>(used * 1000));
    std::printf("idle session: %.1f ms of processor time in 2 s\n", used * 1000);
    EXPECT_LT(used, 0.05);
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kConnected);
}

}  // namespace
