// The demo server's picture production: render a scene and encode it for one connection, in
// pictures per second, at the sizes the client asks for most and the largest it may ask for.
#include "DeviceState.h"
#include "FrameEncoder.h"
#include "SceneRenderer.h"

#include "QtBenchMain.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>

namespace {

constexpr int kQuality = 70;  // the client's middle quality level

void BM_RenderAndEncode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const demo::CArchiveHistory history(0xFF);
    const demo::CDeviceState devices(8, history);
    const demo::CSceneRenderer renderer;
    demo::CFrameEncoder encoder;
    QImage image(width, height, QImage::Format_RGB32);
    FILETIME time = GetSystemTimeAsFileTime();
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.Render(0, devices.GetCamera(0).name, time, devices.GetView(0), true, false,
                        &image);
        demo::CEncodedPicture out;
        encoder.Encode(image, kQuality, &out);
        bytes += out.data.size();
        time += 40 * kTicksPerMillisecond;  // the next picture at 25 a second
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_picture"] =
        static_cast<double>(bytes) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_RenderAndEncode)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
