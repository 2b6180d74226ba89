// The cost of one 640 x 480 JPEG frame from a complete message in the data connection's receive
// queue to the picture on the window surface, upright and turned, and the user-interface thread's
// cost to show what was drawn, against a bare decode of the same JPEG into a buffer.
#include "BenchJpeg.h"
#include "app/ClientApp.h"
#include "net/DataConnection.h"
#include "net/wire/WireMessages.h"
#include "platform/WindowSurface.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using bench::Bytes;

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kCameraZero = 1;

class CBenchConnection : public CDataConnection {
public:
    using CDataConnection::CDataConnection;
    using CDataConnection::ProcessReceived;
};

class CBenchWindow : public CMessageWindow {
protected:
    void OnPostedMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) override {}
};

Bytes MakeJpeg() {
    return bench::EncodeScene(kPictureWidth, kPictureHeight, TJSAMP_420);
}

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

Bytes VideoFrame(const Bytes& jpeg) {
    // Request 0, the current one, of camera 0.
    const auto header =
        wire::VideoFrameHeader{.flags = wire::kFrameJpeg,
                               .pictureLength = static_cast<std::uint32_t>(jpeg.size())}
            .Build();
    Bytes payload(header.begin(), header.end());
    payload.insert(payload.end(), jpeg.begin(), jpeg.end());
    return Message(wire::kVideoFrame, payload);
}

void FrameToSurface(benchmark::State& state, int mode, const RECT& video) {
    const Bytes frame = VideoFrame(MakeJpeg());
    const Bytes login = LoginReply();
    CBenchWindow window;
    const auto surface = std::make_shared<CWindowSurface>(video.right, video.bottom);
    RegisterWindowSurface(window.GetSafeHwnd(), surface);
    theApp.m_videoDisplay.Reset();
    theApp.m_videoDisplay.SetHost(window.GetSafeHwnd(), video, mode);

    CBenchConnection connection{CAddressItem(), theApp.GetModels(), theApp.GetPicturePath()};
    if (!connection.ProcessReceived(login.data(), static_cast<int>(login.size()))) {
        state.SkipWithError("the login reply was refused");
        return;
    }
    const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            connection.ProcessReceived(frame.data(), static_cast<int>(frame.size())));
        // What the window would copy to the screen.
        benchmark::DoNotOptimize(surface->TakeDirty());
    }
    if (theApp.m_videoDisplay.GetPictureSerial() == before || theApp.m_videoDisplay.IsLogoShown()) {
        state.SkipWithError("the frame never reached the screen");
    }
    theApp.m_videoDisplay.SetHost(nullptr, RECT{}, mode);
    RegisterWindowSurface(window.GetSafeHwnd(), nullptr);
}

// The main window's video area below the title bar: 240 wide upright, 240 x 320 turned.
void BM_FrameToSurfaceUpright(benchmark::State& state) {
    FrameToSurface(state, CVideoDisplay::kUpright, RECT{0, 17, 240, 197});
}
BENCHMARK(BM_FrameToSurfaceUpright)->Unit(benchmark::kMicrosecond);

void BM_FrameToSurfaceTurned(benchmark::State& state) {
    FrameToSurface(state, CVideoDisplay::kRotated, RECT{0, 17, 240, 337});
}
BENCHMARK(BM_FrameToSurfaceTurned)->Unit(benchmark::kMicrosecond);

void BM_BareDecode(benchmark::State& state) {
    bench::BareDecode(state, MakeJpeg(), kPictureWidth, kPictureHeight);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);

// The user-interface thread's part of a frame: the drawing thread's post, then the window's paint
// of the changed video area from its surface, as QWidget::repaint does it.
void ShowFrame(benchmark::State& state, int mode, const RECT& video) {
    const Bytes frame = VideoFrame(MakeJpeg());
    const Bytes login = LoginReply();
    CWnd window;
    window.resize(video.right, video.bottom);
    window.EnableSurface();
    window.show();
    theApp.m_videoDisplay.Reset();
    theApp.m_videoDisplay.SetHost(window.GetSafeHwnd(), video, mode);
    CBenchConnection connection{CAddressItem(), theApp.GetModels(), theApp.GetPicturePath()};
    if (!connection.ProcessReceived(login.data(), static_cast<int>(login.size())) ||
        !connection.ProcessReceived(frame.data(), static_cast<int>(frame.size()))) {
        state.SkipWithError("the frame was refused");
        return;
    }
    for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed());
         ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        state.SkipWithError("the window was never shown");
        return;
    }
    QCoreApplication::sendPostedEvents();
    const QRect area(video.left, video.top, video.Width(), video.Height());
    const HWND hwnd = window.GetSafeHwnd();
    for (auto _ : state) {
        // What one drawn frame leaves for this thread: a post for the changed area (here one
        // pixel drawn again), then the paint of the whole video area.
        CDC* dc = ::GetDC(hwnd);
        dc->SetPixel(video.left, video.top, dc->GetPixel(video.left, video.top));
        ::ReleaseDC(hwnd, dc);
        QCoreApplication::sendPostedEvents(&window);
        window.repaint(area);
    }
    theApp.m_videoDisplay.SetHost(nullptr, RECT{}, mode);
}

void BM_ShowFrameUpright(benchmark::State& state) {
    ShowFrame(state, CVideoDisplay::kUpright, RECT{0, 17, 240, 197});
}
BENCHMARK(BM_ShowFrameUpright)->Unit(benchmark::kMicrosecond);

void BM_ShowFrameTurned(benchmark::State& state) {
    ShowFrame(state, CVideoDisplay::kRotated, RECT{0, 17, 240, 337});
}
BENCHMARK(BM_ShowFrameTurned)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Windows need a platform; without a display the offscreen one paints into memory.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
