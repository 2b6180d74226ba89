// Drawing a decoded 640 x 480 picture per frame: upright onto 240 x 180 and turned onto
// 320 x 240, in both stretch modes, and 1:1 as the client draws the pictures it asks for,
// against converting the same bitmap with QImage alone; and one line of text as the timeline's
// cursor writes it.
#include "platform/Gdi.h"

#include "QtBenchMain.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr RECT kUpright{0, 0, 240, 180};
constexpr RECT kTurned{0, 0, 320, 240};
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 640;
constexpr RECT kUprightOneToOne{0, 0, kPictureWidth, kPictureHeight};
constexpr RECT kTurnedOneToOne{0, 0, kPictureHeight, kPictureWidth};

CDib MakePicture() {
    CDib dib(kPictureWidth, kPictureHeight);
    std::uint8_t* bits = dib.GetPixels();
    for (std::size_t i = 0; i < dib.GetSize(); ++i) {
        bits[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    }
    return dib;
}

void Draw(benchmark::State& state, const RECT& dest, EDibTurn turn) {
    const CDib dib = MakePicture();
    CDC screen(kScreenWidth, kScreenHeight);
    screen.SetStretchBltMode(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        screen.StretchDib(dest, dib, turn);
        benchmark::ClobberMemory();
    }
}

void BM_DibUpright(benchmark::State& state) {
    Draw(state, kUpright, EDibTurn::Upright);
}
void BM_DibTurned(benchmark::State& state) {
    Draw(state, kTurned, EDibTurn::Clockwise);
}

void BM_DibUprightOneToOne(benchmark::State& state) {
    Draw(state, kUprightOneToOne, EDibTurn::Upright);
}
void BM_DibTurnedOneToOne(benchmark::State& state) {
    Draw(state, kTurnedOneToOne, EDibTurn::Clockwise);
}

// What Qt alone does with the bitmap: a wrap of its rows, already in the painter's format, and
// one copy.
void BM_QImageConversion(benchmark::State& state) {
    const CDib dib = MakePicture();
    for (auto _ : state) {
        const QImage wrapped(dib.GetPixels(), kPictureWidth, kPictureHeight, dib.GetStride(),
                             QImage::Format_RGB32);
        QImage converted = wrapped.copy();
        benchmark::DoNotOptimize(converted.constBits());
    }
}

// The cursor's time line in the default font: 45 characters, centred, on an opaque background,
// the seconds changing from call to call as they do while the archive plays.
constexpr RECT kTextLine{3, 21, 233, 34};

void DrawTimeLines(benchmark::State& state, int bkMode) {
    CDC screen(kScreenWidth, kScreenHeight);
    screen.SetBkMode(bkMode);
    constexpr int kSecondsPerMinute = 60;
    int second = 0;
    for (auto _ : state) {
        const CString text = QStringLiteral("       Cursor at 10:30:%1 - 9 Mar 2024       ")
                                 .arg(second, 2, 10, QLatin1Char('0'));
        second = (second + 1) % kSecondsPerMinute;
        RECT line = kTextLine;
        benchmark::DoNotOptimize(screen.DrawText(text, &line, DT_CENTER | DT_SINGLELINE));
        benchmark::ClobberMemory();
    }
}

// Opaque, the line is drawn again over itself as the cursor's is.
void BM_DrawText(benchmark::State& state) {
    DrawTimeLines(state, OPAQUE);
}

// Transparent, every line is put together and drawn whole.
void BM_DrawTextTransparent(benchmark::State& state) {
    DrawTimeLines(state, TRANSPARENT);
}

// A label drawn again, one character or the whole line, each time through a context of its own
// over the window's image as every window's redraw opens one.
void BM_DrawTextNewContext(benchmark::State& state) {
    QImage window(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    window.fill(Qt::black);
    const CString text = state.range(0) == 0
                             ? QStringLiteral("M")
                             : QStringLiteral("       Cursor at 10:30:00 - 9 Mar 2024       ");
    for (auto _ : state) {
        CDC screen(&window);
        RECT line = kTextLine;
        benchmark::DoNotOptimize(screen.DrawText(text, &line, DT_CENTER | DT_SINGLELINE));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DibUpright)->Arg(COLORONCOLOR)->Arg(HALFTONE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DibTurned)->Arg(COLORONCOLOR)->Arg(HALFTONE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DibUprightOneToOne)->Arg(COLORONCOLOR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DibTurnedOneToOne)->Arg(COLORONCOLOR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QImageConversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextTransparent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextNewContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
