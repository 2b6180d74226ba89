// Pictures per second the client takes in from the demo server with the server's pacing lifted
// and "Max" frames per second, against a bare decode of a whole picture of the same size in the
// same run. Most live pictures are block updates, so the client can beat the bare decode rate.
#include "BuildSettings.h"
#include "DemoServer.h"
#include "app/ClientApp.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPicturesPerIteration = 50;

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ClientFromDemoServer(benchmark::State& state) {
    demo::CDemoOptions options;
    options.port = 0;
    options.pacing = false;
    demo::CDemoServer server(options);
    server.SetLogSink([](const QString&) {});
    if (!server.Listen()) {
        state.SkipWithError("the demo server cannot listen");
        return;
    }
    CClientApp& app = theApp;
    app.m_videoDisplay.SetHost(nullptr, RECT{0, 0, kWidth, kHeight}, CVideoDisplay::kUpright);
    app.m_commandSender.StartSession(
        CAddressItem(QStringLiteral("bench"), QString::fromUtf8(build_settings::kDemoLogin),
                     QString::fromUtf8(build_settings::kDemoPassword), QStringLiteral("127.0.0.1"),
                     QString::number(server.GetDataPort())));
    QElapsedTimer wait;
    wait.start();
    while (!app.m_session.IsConnected() && wait.elapsed() < 5000) {
        Pump();
    }
    app.m_commandSender.SendVideoSizes();
    app.m_commandSender.SetMaxFps(5);
    while (app.m_videoDisplay.GetPictureWidth() != kWidth && wait.elapsed() < 10000) {
        Pump();
    }
    if (app.m_videoDisplay.GetPictureWidth() != kWidth) {
        state.SkipWithError("no pictures from the demo server");
        app.m_commandSender.StopSession();
        return;
    }
    for (auto _ : state) {
        const std::uint64_t target = app.m_videoDisplay.GetPictureSerial() + kPicturesPerIteration;
        while (app.m_videoDisplay.GetPictureSerial() < target) {
            Pump();
        }
    }
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPicturesPerIteration,
                           benchmark::Counter::kIsRate);
    app.m_commandSender.StopSession();
}
BENCHMARK(BM_ClientFromDemoServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole 640x480 picture of a similar scene at the default quality (level 2: 40).
std::vector<unsigned char> EncodeScene() {
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(QColor(60, 90, 60));
    QPainter painter(&image);
    painter.fillRect(0, 0, kWidth, kHeight / 3, QColor(170, 160, 120));
    for (int i = 0; i < 6; ++i) {
        painter.fillRect(40 + i * 95, 120 + (i * 37) % 200, 80, 40,
                         QColor::fromHsv(i * 60, 200, 230));
    }
    painter.end();
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, image.constBits(), kWidth, static_cast<int>(image.bytesPerLine()), kHeight,
                TJPF_RGB, &jpeg, &size, TJSAMP_420, 40, 0);
    std::vector<unsigned char> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return bytes;
}

void BM_BareDecodeOfAWholePicture(benchmark::State& state) {
    const std::vector<unsigned char> jpeg = EncodeScene();
    tjhandle decoder = tjInitDecompress();
    const int pitch = (kWidth * 3 + 3) / 4 * 4;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(pitch) * kHeight);
    for (auto _ : state) {
        tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), kWidth, pitch, kHeight,
                      TJPF_BGR, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(decoder);
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecodeOfAWholePicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
