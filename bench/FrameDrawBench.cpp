// The cost of one frame of the demo server's stream, at the sizes the client asks for, from a
// complete message in the data connection's receive queue until the window has painted it (the
// drawing thread's decode and draw, then the user-interface thread's post and paint), against a
// bare decode of the same JPEG into 24 bits, and against the floors of a decode straight into 32
// bits with and without one copy of the picture afterwards. Block updates of 1, 5 and 30 % of
// the blocks against the same picture sent whole.
#include "BenchFrames.h"
#include "BenchJpeg.h"
#include "FrameEncoder.h"
#include "app/ClientApp.h"
#include "link/DataConnection.h"
#include "platform/PixelTurn.h"
#include "platform/WindowSurface.h"
#include "widgets/Window.h"
#include "wire/WireMessages.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWindow>

#include "QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Bytes;

constexpr int kCameraZero = 1;
// The main window's title bar lies above the video area.
constexpr int kVideoTop = 17;
constexpr int kExposeTries = 100;
constexpr int kExposeWaitMs = 10;

class CBenchConnection : public CDataConnection {
public:
    using CDataConnection::CDataConnection;
    using CDataConnection::ProcessReceived;
};

// Counts the paints, so that a run that never reached the screen is not reported.
class CBenchWindow : public CWnd {
public:
    int GetPaints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override {
        ++m_paints;
        CWnd::paintEvent(event);
    }

private:
    int m_paints = 0;
};

Bytes Message(std::uint32_t code, const Bytes& payload) {
    const auto header =
        wire::Header{.code = code, .length = static_cast<std::int32_t>(payload.size())}.Build();
    Bytes message(header.begin(), header.end());
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

// Camera 0 present, protocol accepted: afterwards frames of request 0 for camera 0 are current.
Bytes LoginReply() {
    const auto payload = wire::DataLoginReply{.liveMask = kCameraZero}.Build();
    return Message(wire::kDataLoginReply, Bytes(payload.begin(), payload.end()));
}

Bytes VideoFrame(const Bytes& picture, std::uint16_t flags) {
    // Request 0, the current one, of camera 0.
    const auto header =
        wire::VideoFrameHeader{.flags = flags,
                               .pictureLength = static_cast<std::uint32_t>(picture.size())}
            .Build();
    Bytes payload(header.begin(), header.end());
    payload.insert(payload.end(), picture.begin(), picture.end());
    return Message(wire::kVideoFrame, payload);
}

// The main window's video area as the client lays it out for a picture of this size: the
// picture fills it 1:1, turned across it in the turned mode.
RECT VideoArea(const bench::Frame& frame, int mode) {
    const bool turned = mode == CVideoDisplay::kRotated;
    const int width = turned ? frame.height : frame.width;
    const int height = turned ? frame.width : frame.height;
    return RECT{0, kVideoTop, width, kVideoTop + height};
}

// A shown window with the video display hosted in it and a logged-in data connection.
class CScreen {
public:
    CScreen(const RECT& video, int mode) : m_mode(mode) {
        m_window.resize(video.right, video.bottom);
        m_window.EnableSurface();
        m_window.show();
        for (int i = 0; i < kExposeTries && !IsExposed(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kExposeWaitMs);
        }
        QCoreApplication::sendPostedEvents();
        theApp.m_autoFollow = 0;
        theApp.m_videoDisplay.Reset();
        theApp.m_videoDisplay.SetHost(m_window.GetSafeHwnd(), video, mode);
        const Bytes login = LoginReply();
        m_loggedIn = m_connection.ProcessReceived(login.data(), static_cast<int>(login.size()));
    }
    ~CScreen() { theApp.m_videoDisplay.SetHost(nullptr, RECT{}, m_mode); }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool IsReady() const { return m_loggedIn && IsExposed(); }

    // One message through the data connection, then the user-interface thread's share: the
    // surface's post and the paint it asks for.
    bool Show(const Bytes& message) {
        const bool taken =
            m_connection.ProcessReceived(message.data(), static_cast<int>(message.size()));
        // The post asks for an update, whose request is posted in turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        return taken;
    }

    int GetPaints() const { return m_window.GetPaints(); }

private:
    bool IsExposed() const {
        return m_window.windowHandle() != nullptr && m_window.windowHandle()->isExposed();
    }

    int m_mode;
    CBenchWindow m_window;
    CBenchConnection m_connection{CAddressItem(), theApp.GetModels(), theApp.GetPicturePath()};
    bool m_loggedIn = false;
};

// Whether the loop's frames reached the screen: each one painted, the picture not the logo.
void CheckShown(benchmark::State& state, const CScreen& screen, int paintsBefore) {
    if (screen.GetPaints() - paintsBefore < static_cast<int>(state.iterations()) ||
        theApp.m_videoDisplay.IsLogoShown()) {
        state.SkipWithError("the frames never reached the screen");
    }
}

void BM_FrameToScreen(benchmark::State& state, const bench::Frame& frame, int mode) {
    const Bytes message = VideoFrame(frame.jpeg, wire::kFrameJpeg);
    CScreen screen(VideoArea(frame, mode), mode);
    if (!screen.IsReady()) {
        state.SkipWithError("no window or no login");
        return;
    }
    screen.Show(message);  // the picture's buffer exists from here on, as in a running stream
    const int paints = screen.GetPaints();
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.Show(message));
    }
    CheckShown(state, screen, paints);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.jpeg.size()));
}

void BM_BareDecode(benchmark::State& state, const bench::Frame& frame) {
    bench::BareDecode(state, frame.jpeg, frame.width, frame.height);
}

// The floors of a frame shown through a window's surface, with the picture stored in the
// surface's format: the decode straight into a warm 32-bit picture, and the same plus one copy
// of it into a warm image of the surface's format (a band's copy into the surface, or the
// paint's copy out of it), by the same copy the display uses.
void DecodeInto32(benchmark::State& state, const bench::Frame& frame, bool copy) {
    const tjhandle decoder = tjInitDecompress();
    QImage picture(frame.width, frame.height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QImage surface(frame.width, frame.height, QImage::Format_RGB32);
    surface.fill(Qt::black);
    for (auto _ : state) {
        if (tjDecompress2(decoder, frame.jpeg.data(), frame.jpeg.size(), picture.bits(),
                          frame.width, static_cast<int>(picture.bytesPerLine()), frame.height,
                          TJPF_BGRX, 0) != 0) {
            state.SkipWithError("the frame did not decode");
            break;
        }
        if (copy) {
            for (int y = 0; y < frame.height; ++y) {
                CopyPixels(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)),
                           reinterpret_cast<std::uint32_t*>(surface.scanLine(y)), frame.width);
            }
        }
        benchmark::ClobberMemory();
    }
    tjDestroy(decoder);
}

void BM_DecodeInto32(benchmark::State& state, const bench::Frame& frame) {
    DecodeInto32(state, frame, false);
}

void BM_DecodeInto32AndCopy(benchmark::State& state, const bench::Frame& frame) {
    DecodeInto32(state, frame, true);
}

// A block update of the stream's picture in which the given share of the blocks changed, made
// by the demo server's encoder, and the changed picture sent whole by the same encoder.
struct CBlockCase {
    Bytes base;     // the whole picture before
    Bytes update;   // the block update onto it
    Bytes changed;  // the picture after, whole
    int blocks = 0;
};

// The changed blocks lie in four square patches, as moving objects would.
QImage ChangeBlocks(const QImage& picture, int percent, int* count) {
    constexpr int kBlock = demo::CFrameEncoder::kBlock;
    constexpr int kPatches = 4;
    constexpr int kHundred = 100;
    const int columns = picture.width() / kBlock;
    const int rows = picture.height() / kBlock;
    const int wanted = columns * rows * percent / kHundred;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(wanted) / kPatches)));
    const std::array<QPoint, kPatches> centres{{{columns / 4, rows / 4},
                                                {3 * columns / 4, rows / 4},
                                                {columns / 4, 3 * rows / 4},
                                                {3 * columns / 4, 3 * rows / 4}}};
    QImage changed = picture.copy();
    *count = 0;
    for (int patch = 0; patch < kPatches; ++patch) {
        const int share = wanted * (patch + 1) / kPatches - wanted * patch / kPatches;
        const QPoint corner = centres[static_cast<std::size_t>(patch)] - QPoint(side / 2, side / 2);
        for (int i = 0; i < share; ++i) {
            const int bx = corner.x() + i % side;
            const int by = corner.y() + i / side;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                auto* row = reinterpret_cast<QRgb*>(changed.scanLine(y));
                for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
                    row[x] = ~row[x] | 0xFF000000;  // far past the encoder's threshold
                }
            }
            ++*count;
        }
    }
    return changed;
}

CBlockCase MakeBlockCase(const bench::Frame& frame, int percent) {
    constexpr int kClientQuality = 40;
    const QImage picture = bench::DecodeToImage(frame.jpeg);
    CBlockCase result;
    int count = 0;
    const QImage changed = ChangeBlocks(picture, percent, &count);
    demo::CFrameEncoder stream;
    demo::CEncodedPicture encoded;
    if (!stream.Encode(picture, kClientQuality, &encoded) || encoded.flags != wire::kFrameJpeg) {
        return result;
    }
    result.base = encoded.data;
    if (!stream.Encode(changed, kClientQuality, &encoded) || encoded.flags != wire::kFrameBlocks) {
        return result;
    }
    result.update = encoded.data;
    result.blocks = encoded.changedBlocks;
    demo::CFrameEncoder whole;
    if (whole.Encode(changed, kClientQuality, &encoded)) {
        result.changed = encoded.data;
    }
    return result;
}

// The update applied again and again onto the stored picture: the same work each time.
void BM_BlockUpdateToScreen(benchmark::State& state, const bench::Frame& frame, int percent) {
    const CBlockCase blocks = MakeBlockCase(frame, percent);
    if (blocks.update.empty()) {
        state.SkipWithError("the encoder made no block update");
        return;
    }
    CScreen screen(VideoArea(frame, CVideoDisplay::kUpright), CVideoDisplay::kUpright);
    if (!screen.IsReady()) {
        state.SkipWithError("no window or no login");
        return;
    }
    screen.Show(VideoFrame(blocks.base, wire::kFrameJpeg));
    const Bytes message = VideoFrame(blocks.update, wire::kFrameBlocks);
    const int paints = screen.GetPaints();
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.Show(message));
    }
    CheckShown(state, screen, paints);
    if (theApp.m_videoDisplay.GetChangedBlockCount() != blocks.blocks) {
        state.SkipWithError("the update did not apply");
    }
    state.counters["blocks"] = blocks.blocks;
    state.counters["bytes"] = static_cast<double>(blocks.update.size());
}

// The same changed picture as a whole frame: what the update is measured against.
void BM_BlockUpdateAsWholeFrame(benchmark::State& state, const bench::Frame& frame, int percent) {
    const CBlockCase blocks = MakeBlockCase(frame, percent);
    if (blocks.changed.empty()) {
        state.SkipWithError("the encoder made no picture");
        return;
    }
    CScreen screen(VideoArea(frame, CVideoDisplay::kUpright), CVideoDisplay::kUpright);
    if (!screen.IsReady()) {
        state.SkipWithError("no window or no login");
        return;
    }
    const Bytes message = VideoFrame(blocks.changed, wire::kFrameJpeg);
    screen.Show(message);
    const int paints = screen.GetPaints();
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.Show(message));
    }
    CheckShown(state, screen, paints);
    state.counters["bytes"] = static_cast<double>(blocks.changed.size());
}

constexpr std::array kBlockPercents{1, 5, 30};
constexpr std::array kBlockSizes{"640x480", "1920x1080"};

void RegisterAll() {
    struct Mode {
        const char* name;
        int mode;
    };
    constexpr std::array<Mode, 2> kModes{
        {{"upright", CVideoDisplay::kUpright}, {"turned", CVideoDisplay::kRotated}}};
    for (const bench::Frame& frame : bench::StreamFrames()) {
        for (const Mode& mode : kModes) {
            benchmark::RegisterBenchmark(
                ("BM_FrameToScreen/" + frame.name + "/" + mode.name).c_str(),
                [&frame, mode](benchmark::State& state) {
                    BM_FrameToScreen(state, frame, mode.mode);
                })
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(
            ("BM_BareDecode/" + frame.name).c_str(),
            [&frame](benchmark::State& state) { BM_BareDecode(state, frame); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("BM_DecodeInto32/" + frame.name).c_str(),
            [&frame](benchmark::State& state) { BM_DecodeInto32(state, frame); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("BM_DecodeInto32AndCopy/" + frame.name).c_str(),
            [&frame](benchmark::State& state) { BM_DecodeInto32AndCopy(state, frame); })
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* size : kBlockSizes) {
        const bench::Frame& frame = bench::StreamFrame(size);
        for (int percent : kBlockPercents) {
            const std::string suffix = frame.name + "/" + std::to_string(percent) + "%";
            benchmark::RegisterBenchmark(("BM_BlockUpdateToScreen/" + suffix).c_str(),
                                         [&frame, percent](benchmark::State& state) {
                                             BM_BlockUpdateToScreen(state, frame, percent);
                                         })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_BlockUpdateAsWholeFrame/" + suffix).c_str(),
                                         [&frame, percent](benchmark::State& state) {
                                             BM_BlockUpdateAsWholeFrame(state, frame, percent);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks<QApplication>(argc, argv, RegisterAll);
}
