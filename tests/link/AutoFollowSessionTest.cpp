// Auto follow against a scripted server that acknowledges each PTZ command 200 ms after it
// arrived, as a slow dome does: the moves that reach the server, byte for byte.
#include "app/ClientApp.h"
#include "session/CommandValues.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/ScriptedServer.h"
#include "support/TestJpeg.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

using Connection = CScriptedServer::Connection;

constexpr int kBlock = 8;
constexpr int kWidth = 320;  // 40 x 30 blocks
constexpr int kHeight = 240;
constexpr int kColumns = kWidth / kBlock;
constexpr int kAckDelayMs = 200;
constexpr int kUpdateEveryMs = 20;
constexpr int kUpdates = 60;
constexpr double kZoomIn = -1.0;  // a negative zoom speed zooms in

Bytes Jpeg(int width, int height, std::uint8_t shade) {
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, shade);
    return EncodeTestJpeg(pixels, width, height, TJPF_RGB, TJSAMP_444, 90);
}

// A block update changing the given blocks: the mask's size in bits, the mask, their picture.
Bytes BlockUpdate(const std::vector<int>& blocks) {
    const int bits = kColumns * (kHeight / kBlock);
    Bytes out{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)};
    out.resize(2 + static_cast<std::size_t>(bits / 8 + 1), 0);
    for (const int bit : blocks) {
        out[2 + static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1 << (bit % 8));
    }
    const Bytes picture = Jpeg(kBlock * static_cast<int>(blocks.size()), kBlock, 0x80);
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

Bytes Move(double pan, double tilt, double zoom) {
    const auto bytes = command::PtzMoveOf(command::BuildPtzMoveRecord(0, pan, tilt, zoom)).Build();
    return {bytes.begin(), bytes.end()};
}

TEST(AutoFollowSessionTest, ADiagonalObjectIsFollowedByMovesCarryingPanTiltAndZoom) {
    CScopedFeedback feedback;
    CClientApp app;  // models of its own
    CScriptedServer server;
    app.m_commandSender.StartSession({QStringLiteral("test"), QStringLiteral("admin"),
                                      QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                                      QString::number(server.GetDataPort())});
    ASSERT_TRUE(server.WaitForMessages(Connection::kData, 1));
    ASSERT_TRUE(server.WaitForMessages(Connection::kControl, 1));
    server.Send(Connection::kData, wire::kDataLoginReply,
                CScriptedServer::DataLoginReply(0x1, 0x1, 0, 0, "Recorder"));
    server.Send(Connection::kControl, wire::kControlLoginReply,
                CScriptedServer::ControlLoginReply());
    ASSERT_TRUE(PumpUntil([&] { return app.m_session.IsConnected(); }));
    app.m_autoFollow = 1;

    // Ten blocks of row 3 from column 2: the change's centre is left of and above the middle.
    std::vector<int> object;
    for (int column = 2; column < 12; ++column) {
        object.push_back(3 * kColumns + column);
    }
    const Bytes base = Jpeg(kWidth, kHeight, 0x20);
    const Bytes update = BlockUpdate(object);
    app.m_frameRouter.HandleFrame(0, base.data(), static_cast<int>(base.size()), 0, 0,
                                  wire::kFrameJpeg);

    // The data connection's part, frame after frame, while the server acknowledges late.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> acksDue;
    std::size_t movesSeen = 0;
    int acksSent = 0;
    const auto answerMoves = [&] {
        const std::vector<WireMessage> received = server.Received(Connection::kControl);
        const auto moves = static_cast<std::size_t>(
            std::count_if(received.begin(), received.end(),
                          [](const WireMessage& m) { return m.code == wire::kPtzMove; }));
        for (; movesSeen < moves; ++movesSeen) {
            acksDue.push_back(clock.elapsed() + kAckDelayMs);
        }
        while (!acksDue.empty() && acksDue.front() <= clock.elapsed()) {
            server.Send(Connection::kControl, wire::kPtzDone, {0});
            acksDue.erase(acksDue.begin());
            ++acksSent;
        }
        return false;
    };
    for (int i = 0; i < kUpdates; ++i) {
        app.m_frameRouter.HandleFrame(0, update.data(), static_cast<int>(update.size()), 0, 0,
                                      wire::kFrameBlocks);
        PumpUntil(answerMoves, kUpdateEveryMs);
    }
    PumpUntil([&] { return answerMoves() || acksDue.empty(); }, 2 * kAckDelayMs);
    PumpUntil([&] { return !app.m_ptzState.IsBusy(); });

    const double speed = app.m_ptzState.GetSpeed();
    ASSERT_GT(speed, 0);
    const Bytes steer = Move(speed, -speed, 0);
    const Bytes steerAndZoomIn = Move(speed, -speed, kZoomIn);
    int moves = 0;
    int zoomIns = 0;
    for (const WireMessage& message : server.Received(Connection::kControl)) {
        if (message.code != wire::kPtzMove) {
            continue;
        }
        ++moves;
        zoomIns += message.payload == steerAndZoomIn ? 1 : 0;
        EXPECT_TRUE(message.payload == steer || message.payload == steerAndZoomIn)
            << "move " << moves << " lost its tilt or carries another zoom";
    }
    // One command in flight: a move only after the previous one was acknowledged.
    EXPECT_GE(moves, 3);
    EXPECT_LE(moves, acksSent + 1);
    // Eleven steering evaluations make the first zoom step; it counts only once it went out.
    EXPECT_GE(zoomIns, 1);
    EXPECT_EQ(app.m_videoDisplay.GetZoomSteps(), zoomIns);
    app.m_commandSender.StopSession();
}

}  // namespace
