// Pictures far larger than the client asked for, sent over a real data connection: refused
// before any pixel is decoded, and counted as bad pictures.
#include "app/ClientApp.h"
#include "platform/JpegDecoder.h"
#include "support/Pump.h"
#include "support/ScriptedServer.h"
#include "support/TestJpeg.h"
#include "video/VideoDisplay.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Connection = CScriptedServer::Connection;

// A small picture whose header claims width x height: its few bytes cost nothing to send.
Bytes Claiming(int width, int height) {
    // Real pixels are 16 x 8 in one grey, three bytes each; only the size in the header is altered
    // below.
    std::vector<std::uint8_t> pixels(16 * 8 * 3, 0x80);
    JpegBytes jpeg = EncodeTestJpeg(pixels, 16, 8, TJPF_RGB, TJSAMP_420, 75);
    // The bound keeps at + 8, the farthest byte written, inside the picture. Adding to the index
    // instead of subtracting from the unsigned size avoids wrapping round on a short picture.
    for (std::size_t at = 0; at + 8 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {  // start of frame: length, precision
            // After the two marker bytes come two of length and one of precision, so the height
            // starts at offset 5 and the width at 7, high byte first. A height of 4097 is written
            // as 0x10, 0x01.
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width & 0xFF);
            break;
        }
    }
    // The length is the true byte count, so the message itself is well formed and only the claimed
    // picture size can cause a refusal.
    const auto header =
        wire::VideoFrameHeader{.request = 0,
                               .camera = 0,
                               .flags = wire::kFrameJpeg,
                               .pictureLength = static_cast<std::uint32_t>(jpeg.size())}
            .Build();
    Bytes frame(header.size() + jpeg.size());
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(jpeg.begin(), jpeg.end(), frame.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return frame;
}

struct SizeCase {
    const char* name;
    int askedWidth;  // 0: the client has asked for nothing
    int askedHeight;
    int width;
    int height;
    // True when the picture must be decoded and displayed, false when it must be refused.
    bool shown;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureSizeTest : public ::testing::TestWithParam<SizeCase> {
protected:
    CClientApp m_app;
    CScriptedServer m_server;

    // Runs even when an ASSERT has ended the test early, so the session stops while both the
    // server and the client still exist.
    void TearDown() override { m_app.m_commandSender.StopSession(); }
};

TEST_P(PictureSizeTest, APictureFarLargerThanAskedIsRefusedUnread) {
    const SizeCase& c = GetParam();
    // The video rectangle the client asks pictures for, as the main window lays it out.
    m_app.m_videoDisplay.SetHost(nullptr, RECT{0, 0, c.askedWidth, c.askedHeight},
                                 CVideoDisplay::kUpright);
    m_app.m_commandSender.StartSession(
        CAddressItem(QStringLiteral("test"), QStringLiteral("admin"), QStringLiteral("secret"),
                     QStringLiteral("127.0.0.1"), QString::number(m_server.GetDataPort())));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kData, 1));
    ASSERT_TRUE(m_server.WaitForMessages(Connection::kControl, 1));
    m_server.Send(Connection::kData, wire::kDataLoginReply,
                  CScriptedServer::DataLoginReply(0x1, 0, 0, 0, "Recorder"));
    m_server.Send(Connection::kControl, wire::kControlLoginReply,
                  CScriptedServer::ControlLoginReply());
    ASSERT_TRUE(PumpUntil([&] { return m_app.m_session.IsConnected(); }));
    if (c.askedWidth > 0) {
        // What the main window sends on connecting: the size it shows pictures at.
        m_app.m_commandSender.SendVideoSizes();
        std::vector<WireMessage> sent;
        const auto isSize = [](const WireMessage& m) { return m.code == wire::kVideoSize; };
        // Other messages follow the login on this connection, so the size message is searched for
        // by its code and not expected at a fixed place.
        ASSERT_TRUE(PumpUntil([&] {
            sent = m_server.Received(Connection::kData);
            return std::any_of(sent.begin(), sent.end(), isSize);
        }));
        // The search cannot come up empty: the wait above ended only because this same vector held
        // such a message.
        const auto size =
            wire::VideoSize::Parse(std::find_if(sent.begin(), sent.end(), isSize)->payload);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, static_cast<std::uint32_t>(c.askedWidth));
        EXPECT_EQ(size->height, static_cast<std::uint32_t>(c.askedHeight));
    }

    // Serial and counters are read just before the frame goes out, so the checks below compare
    // differences and do not depend on earlier pictures.
    const std::uint64_t serial = m_app.m_videoDisplay.GetPictureSerial();
    const JpegCounts before = GetJpegCounts();
    const Bytes frame = Claiming(c.width, c.height);
    m_server.Send(Connection::kData, wire::kVideoFrame, frame);
    // The serial must rise for a refused picture too, which lets one wait serve both outcomes.
    ASSERT_TRUE(PumpUntil([&] { return m_app.m_videoDisplay.GetPictureSerial() > serial; }));
    const JpegCounts after = GetJpegCounts();

    // A refused picture leaves the display with a size of 0 x 0, not with the size its header
    // claimed.
    EXPECT_EQ(m_app.m_videoDisplay.GetPictureWidth(), c.shown ? c.width : 0);
    EXPECT_EQ(m_app.m_videoDisplay.GetPictureHeight(), c.shown ? c.height : 0);
    // Refused before decoding: no pixel decoded, one bad picture, and the session goes on.
    EXPECT_EQ(after.decoded - before.decoded, c.shown ? 1U : 0U);
    // One refusal raises two counters, refused and bad, while decoded stays as it was.
    EXPECT_EQ(after.refused - before.refused, c.shown ? 0U : 1U);
    EXPECT_EQ(after.bad - before.bad, c.shown ? 0U : 1U);
    EXPECT_TRUE(m_app.m_session.IsConnected());
}

// The limit is on area, not on sides. Asking for 320 x 240 gives 76,800 pixels and allows four
// times that, 307,200: 640 x 480 and 1280 x 240 both hit it exactly and pass, while 640 x 481
// makes 307,840 and fails. With nothing asked, 4096 x 4096 still passes and one more row does not.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureSizeTest,
    testing::Values(SizeCase{"AtFourTimesTheAreaAsked", 320, 240, 640, 480, true},
                    SizeCase{"ARowPastFourTimesTheAreaAsked", 320, 240, 640, 481, false},
                    SizeCase{"WideButWithinTheArea", 320, 240, 1280, 240, true},
                    SizeCase{"FarPastTheAreaAsked", 320, 240, 9999, 9999, false},
                    SizeCase{"NothingAskedAtTheMost", 0, 0, 4096, 4096, true},
                    SizeCase{"NothingAskedARowPastTheMost", 0, 0, 4096, 4097, false},
                    SizeCase{"NothingAskedWithinTheSides", 0, 0, 8728, 8193, false}),
    [](const testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
