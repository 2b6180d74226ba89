// The archive timeline's drawing on a window surface: a full repaint of the single-camera and the
// rows layout against one plain QPainter::drawImage of the area's size, the cursor-only path,
// and one frame of the demo server's picture at the client's size, decoded and drawn, that
// every archive frame's cursor move comes on top of.
#include "FrameEncoder.h"
#include "SceneRenderer.h"
#include "app/ClientApp.h"
#include "archive/ArchiveTimeline.h"
#include "link/DataConnection.h"
#include "platform/WindowSurface.h"
#include "wire/WireMessages.h"

#include "QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kBuckets = 228;
// The archive page's area within its panel.
constexpr RECT kArea{3, 21, 233, 98};
constexpr int kPanelWidth = 240;
constexpr int kPanelHeight = 120;
constexpr int kRowsCameras = 8;
constexpr FILETIME kHour = 36'000'000'000;
// Midnight of 9 March 2024.
constexpr FILETIME kMidnight = 133'544'160'000'000'000;
constexpr FILETIME kMillisecond = 10'000;

// The main window's video area on a 240 x 320 screen while a page (the archive page) is open,
// which the client asks the server's pictures for; and the quality it asks for.
constexpr RECT kVideo{0, 17, 239, 179};
constexpr int kQuality = 70;

class CBenchWindow : public CMessageWindow {
protected:
    void OnPostedMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) override {}
};

// A timeline on a panel's surface, showing a day with a varied index and a few markers.
class CTimelineScene {
public:
    CTimelineScene(bool rows, std::uint32_t mask)
        : m_surface(std::make_shared<CWindowSurface>(kPanelWidth, kPanelHeight)) {
        RegisterWindowSurface(m_window.GetSafeHwnd(), m_surface);
        m_timeline.SetBucketCount(kBuckets);
        m_timeline.SetHost(m_window.GetSafeHwnd(), kArea);
        m_timeline.SetActive(true);
        m_timeline.SetCameraMask(mask);
        m_timeline.SetAllCameras(rows);
        m_timeline.SetRange(kMidnight, kMidnight + CArchiveTimeline::kDaySpan);
        CDwordArray green(kBuckets);
        CDwordArray red(kBuckets);
        CDwordArray yellow(kBuckets);
        for (std::size_t i = 0; i < kBuckets; ++i) {
            green[i] = (i / 20) % 3 != 2 ? mask : 0;
            yellow[i] = (i % 37) < 5 ? mask & 0x55555555 : 0;
            red[i] = (i % 53) < 3 ? mask & 0x0F0F0F0F : 0;
        }
        m_timeline.ApplyIndex(kMidnight, kMidnight + CArchiveTimeline::kDaySpan, green, red, yellow,
                              {kMidnight + 8 * kHour, kMidnight + 15 * kHour});
        m_timeline.SetCursor(kMidnight + 10 * kHour);
    }
    ~CTimelineScene() {
        m_timeline.SetHost(nullptr, RECT{});
        RegisterWindowSurface(m_window.GetSafeHwnd(), nullptr);
    }
    CTimelineScene(const CTimelineScene&) = delete;
    CTimelineScene& operator=(const CTimelineScene&) = delete;

    CArchiveTimeline& Timeline() { return m_timeline; }
    CWindowSurface& Surface() { return *m_surface; }

private:
    CBenchWindow m_window;
    std::shared_ptr<CWindowSurface> m_surface;
    CArchiveTimeline m_timeline;
};

void BM_RenderSingle(benchmark::State& state) {
    CTimelineScene scene(false, 1);
    for (auto _ : state) {
        scene.Timeline().Render();
        benchmark::DoNotOptimize(scene.Surface().TakeDirty());
    }
}
BENCHMARK(BM_RenderSingle)->Unit(benchmark::kMicrosecond);

void BM_RenderRows(benchmark::State& state) {
    CTimelineScene scene(true, (1U << kRowsCameras) - 1);
    for (auto _ : state) {
        scene.Timeline().Render();
        benchmark::DoNotOptimize(scene.Surface().TakeDirty());
    }
}
BENCHMARK(BM_RenderRows)->Unit(benchmark::kMicrosecond);

// What each archive frame adds: the cursor one picture on, its strip and, when the shown time
// changed, its text line. Argument: the time between two pictures in milliseconds (the demo
// server records one a second, every move then writes a new text line).
void BM_CursorMove(benchmark::State& state) {
    CTimelineScene scene(false, 1);
    const FILETIME step = state.range(0) * kMillisecond;
    const FILETIME from = kMidnight + 10 * kHour;
    FILETIME cursor = from;
    for (auto _ : state) {
        // Back and forth within an hour, so that the view never moves.
        cursor = cursor + step < from + kHour ? cursor + step : from;
        scene.Timeline().SetCursor(cursor);
        benchmark::DoNotOptimize(scene.Surface().TakeDirty());
    }
    if (scene.Timeline().GetViewStart() != kMidnight) {
        state.SkipWithError("the cursor left the view");
    }
}
BENCHMARK(BM_CursorMove)->Arg(1000)->Arg(40)->Unit(benchmark::kMicrosecond);

// The yardstick: one plain copy of an image of the area's size onto a panel-sized image.
void BM_QPainterDrawImage(benchmark::State& state) {
    QImage panel(kPanelWidth, kPanelHeight, QImage::Format_RGB32);
    panel.fill(Qt::black);
    QImage area(kArea.Width(), kArea.Height(), QImage::Format_RGB32);
    area.fill(Qt::darkGreen);
    QPainter painter(&panel);
    for (auto _ : state) {
        painter.drawImage(QPoint(kArea.left, kArea.top), area);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QPainterDrawImage)->Unit(benchmark::kMicrosecond);

class CBenchConnection : public CDataConnection {
public:
    using CDataConnection::CDataConnection;
    using CDataConnection::ProcessReceived;
};

Bytes Message(std::uint32_t code, const Bytes& payload) {
    const auto header =
        wire::Header{.code = code, .length = static_cast<std::int32_t>(payload.size())}.Build();
    Bytes message(header.size() + payload.size());
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(payload.begin(), payload.end(), message.begin() + std::ssize(header));
    return message;
}

// Camera 0 present, protocol accepted: afterwards frames of request 0 for camera 0 are current.
Bytes LoginReply() {
    const auto payload = wire::DataLoginReply{.liveMask = 1}.Build();
    return Message(wire::kDataLoginReply, Bytes(payload.begin(), payload.end()));
}

// The demo server's archive picture of camera 0 at the size the client asks for.
Bytes DemoPicture() {
    const demo::CSceneRenderer renderer;
    QImage image(kVideo.Width(), kVideo.Height(), QImage::Format_RGB32);
    renderer.Render(0, QStringLiteral("Camera 1"), kMidnight + 10 * kHour, demo::CSceneView{},
                    false, true, &image);
    demo::CFrameEncoder encoder;
    Bytes jpeg;
    if (!encoder.CompressJpeg(image.constBits(), image.width(), image.height(),
                              static_cast<int>(image.bytesPerLine()), kQuality, &jpeg)) {
        return {};
    }
    const auto header =
        wire::VideoFrameHeader{.flags = wire::kFrameJpeg,
                               .pictureLength = static_cast<std::uint32_t>(jpeg.size())}
            .Build();
    Bytes payload(header.begin(), header.end());
    payload.insert(payload.end(), jpeg.begin(), jpeg.end());
    return Message(wire::kVideoFrame, payload);
}

// One frame from the receive queue to the window surface, as the frame drawing bench has it.
void BM_FrameDecodeAndDraw(benchmark::State& state) {
    const Bytes frame = DemoPicture();
    const Bytes loginReply = LoginReply();
    CBenchWindow window;
    const auto surface = std::make_shared<CWindowSurface>(kVideo.right, kVideo.bottom);
    RegisterWindowSurface(window.GetSafeHwnd(), surface);
    theApp.m_videoDisplay.Reset();
    theApp.m_videoDisplay.SetHost(window.GetSafeHwnd(), kVideo, CVideoDisplay::kUpright);
    CBenchConnection connection{CAddressItem(), theApp.GetModels(), theApp.GetPicturePath()};
    if (frame.empty() ||
        !connection.ProcessReceived(loginReply.data(), static_cast<int>(loginReply.size()))) {
        state.SkipWithError("no picture, or the login reply was refused");
        return;
    }
    const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            connection.ProcessReceived(frame.data(), static_cast<int>(frame.size())));
        benchmark::DoNotOptimize(surface->TakeDirty());
    }
    if (theApp.m_videoDisplay.GetPictureSerial() == before || theApp.m_videoDisplay.IsLogoShown()) {
        state.SkipWithError("the frame never reached the screen");
    }
    theApp.m_videoDisplay.SetHost(nullptr, RECT{}, CVideoDisplay::kUpright);
    RegisterWindowSurface(window.GetSafeHwnd(), nullptr);
}
BENCHMARK(BM_FrameDecodeAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
