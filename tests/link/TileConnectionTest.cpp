// A montage tile's own data connection against a scripted recorder: what it sends is what one
// camera's pictures need and nothing that changes the server's state, and only its camera's
// pictures reach its display.
#include "app/MontageTiles.h"
#include "link/ErrorText.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TestJpeg.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <set>

namespace {

using Connection = CScriptedServer::Connection;
// Not zero, so that this camera can be told from camera 0, whose picture the display test sends as
// a foreign one.
constexpr int kCamera = 3;
// Twice the 156 by 88 rectangle that OpenAndLogIn passes to Open, so the size found in the sent
// message can only be the requested one and not the rectangle's.
constexpr SIZE kSize{312, 176};

CAddressItem Server(std::uint16_t port) {
    return {QStringLiteral("test"), QStringLiteral("admin"), QStringLiteral("secret"),
            QStringLiteral("127.0.0.1"), QString::number(port)};
}

// Only the red channel is filled: camera 0 gives 40, camera 3 gives 190. The formula fits a byte
// up to camera 4, which gives 240; camera 5 would wrap to 34.
JpegBytes Jpeg(int camera, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3), 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = static_cast<std::uint8_t>(40 + 50 * camera);  // a colour per camera
    }
    return EncodeTestJpeg(pixels, width, height, TJPF_RGB, TJSAMP_420, 90);
}

void SendFrame(CScriptedServer& server, int camera, const JpegBytes& jpeg) {
    server.Send(Connection::kData,
                wire::VideoFrame{.header = {.camera = static_cast<std::uint8_t>(camera),
                                            .flags = wire::kFrameJpeg},
                                 .picture = jpeg});
}

// TearDown closes the slot while every member still exists. The members are destroyed in reverse
// order, so the slot also goes before the server it was connected to.
class TileConnectionTest : public ::testing::Test {
protected:
    void TearDown() override { m_slot.Close(); }

    // Opens the tile and answers its login as a recorder would, descriptions and all.
    void OpenAndLogIn() {
        m_slot.Open(
            Server(m_server.GetDataPort()),
            TileRequest{.camera = kCamera, .size = kSize, .qualityLevel = 2, .rateCode = 20},
            nullptr, RECT{0, 0, 156, 88});
        // The reply may only follow the login, so the script waits for that first message. A
        // failed ASSERT leaves just this helper, not the calling test, which then meets its own
        // wait for six messages.
        ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
        m_server.Send(Connection::kData, wire::kDataLoginReply,
                      CScriptedServer::DataLoginReply(0xFF, 0xFF, 0x3, 0x1, "Recorder"));
        // The descriptions from here on are bait as much as setup: a recorder sends them after a
        // login, and the tile must not answer them. The exact count of seven messages in the first
        // test would show such an answer.
        m_server.Send(
            Connection::kData,
            wire::CameraInfo{.camera = kCamera, .ptz = 1, .name = QStringLiteral("Dome")});
        m_server.Send(Connection::kData,
                      wire::TableStates{.inputStates = 0x1, .outputStates = 0x1});
        m_server.Send(Connection::kData,
                      wire::AlarmInputText{.index = 0, .text = QStringLiteral("Door")});
    }

    CScopedFeedback m_feedback;
    CScriptedServer m_server;
    CTileSlot m_slot;
};

TEST_F(TileConnectionTest, SendsOnlyWhatOneCamerasPicturesNeed) {
    OpenAndLogIn();
    // Six messages are the login and the five that follow it, ending with the stream switched on.
    // Waiting for them before SetStreaming(false) fixes the order, so the seventh is the switch
    // turned off.
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 6));
    m_slot.SetStreaming(false);
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 7));
    const std::vector<WireMessage> sent = m_server.Received(Connection::kData);
    // Login, size, quality, rate, camera and the stream switch: nothing that acknowledges,
    // subscribes, moves, switches or plays.
    const std::set<std::uint32_t> allowed{wire::kDataLogin,     wire::kVideoSize,
                                          wire::kSetQuality,    wire::kSetMaxFps,
                                          wire::kSelectCameras, wire::kStreamEnable};
    for (const WireMessage& message : sent) {
        EXPECT_TRUE(allowed.contains(message.code)) << "code " << message.code;
    }
    // The loop above names an unexpected code before this count stops the test. The count must be
    // an ASSERT, because the checks below index up to sent[6].
    ASSERT_EQ(sent.size(), 7U);
    EXPECT_EQ(sent[0].code, wire::kDataLogin);
    const auto size = wire::VideoSize::Parse(sent[1].payload);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->camera, static_cast<std::uint32_t>(kCamera));
    EXPECT_EQ(size->width, static_cast<std::uint32_t>(kSize.cx));
    EXPECT_EQ(size->height, static_cast<std::uint32_t>(kSize.cy));
    const auto rate = wire::SetMaxFps::Parse(sent[3].payload);
    ASSERT_TRUE(rate.has_value());
    EXPECT_EQ(rate->rateCode, 20);
    const auto select = wire::SelectCameras::Parse(sent[4].payload);
    ASSERT_TRUE(select.has_value());
    // Equality with the whole mask, 1 << 3 = 8, proves that camera 3 is selected and that no other
    // camera is.
    EXPECT_EQ(select->mask, 1U << kCamera);
    const auto on = wire::StreamEnable::Parse(sent[5].payload);
    const auto off = wire::StreamEnable::Parse(sent[6].payload);
    ASSERT_TRUE(on.has_value() && off.has_value());
    EXPECT_TRUE(on->on);
    EXPECT_FALSE(off->on);
    // The tile never opens the control connection.
    EXPECT_TRUE(m_server.Received(Connection::kControl).empty());
}

TEST_F(TileConnectionTest, OnlyItsCamerasPicturesReachItsDisplay) {
    OpenAndLogIn();
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 6));
    // A server still streaming its first camera before the selection: not this tile's.
    const JpegBytes foreign = Jpeg(0, 64, 48);
    const JpegBytes own = Jpeg(kCamera, kSize.cx, kSize.cy);
    // The foreign picture goes first on the same connection, so it has been handled by the time
    // the tile's own arrives. Had it been shown, the serial would reach 1 with camera 0 and a
    // width of 64, or go on to 2; the checks below fail either way.
    SendFrame(m_server, 0, foreign);
    SendFrame(m_server, kCamera, own);
    CVideoDisplay& display = m_slot.GetDisplay();
    ASSERT_TRUE(PumpUntil([&] { return display.GetPictureSerial() > 0; }));
    EXPECT_EQ(display.GetPictureSerial(), 1U);
    EXPECT_EQ(display.GetFrameCamera(), kCamera);
    EXPECT_EQ(display.GetPictureWidth(), kSize.cx);
    // Dropping a foreign picture is normal and must not leave an error in the tile's state.
    EXPECT_EQ(m_slot.GetState().GetError(), CSessionState::kNoError);
    EXPECT_GT(m_slot.GetState().GetBytesIn(), 0U);
}

TEST_F(TileConnectionTest, ARefusedLoginIsTheTilesOwnError) {
    m_slot.Open(Server(m_server.GetDataPort()), TileRequest{.camera = 1, .size = kSize}, nullptr,
                RECT{});
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
    // This reply differs from the one in OpenAndLogIn by its last argument, 1, which the tile has
    // to take as a refusal.
    m_server.Send(Connection::kData, wire::kDataLoginReply,
                  CScriptedServer::DataLoginReply(0xFF, 0, 0, 0, "Recorder", 1));
    // The wait ends at whatever error comes first, and the next line checks which one it was. The
    // single message counted afterwards is the login itself.
    ASSERT_TRUE(PumpUntil([&] { return m_slot.GetState().GetError() != CSessionState::kNoError; }));
    EXPECT_EQ(m_slot.GetState().GetError(), kErrorLoginRefused);
    EXPECT_EQ(m_server.Received(Connection::kData).size(), 1U) << "nothing after a refusal";
}

}  // namespace
