// What the video display adds to the decoder: SetFrame of a 640 x 480 JPEG against a bare
// tjDecompress2 of the same JPEG into a reused buffer, and one block update of 100 blocks.
#include "app/ClientApp.h"
#include "video/VideoDisplay.h"

#include "BenchJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using bench::Bytes;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBlock = 8;

const Bytes& Frame() {
    static const Bytes frame = bench::EncodeScene(kWidth, kHeight, TJSAMP_420);
    return frame;
}

void BM_SetFrameJpeg(benchmark::State& state) {
    theApp.m_autoFollow = 0;
    CVideoDisplay display;  // no host: decoded and stored, not drawn
    const Bytes& frame = Frame();
    for (auto _ : state) {
        display.SetFrame(0, false, frame.data(), static_cast<int>(frame.size()),
                         FramePayload::kJpeg, true);
    }
    if (display.GetPictureWidth() != kWidth) {
        state.SkipWithError("the frame did not decode");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_SetFrameJpeg)->Unit(benchmark::kMicrosecond);

void BM_BareDecode(benchmark::State& state) {
    bench::BareDecode(state, Frame(), kWidth, kHeight);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);

// 100 changed blocks, five rows of twenty, spread over the picture.
void BM_BlockUpdate(benchmark::State& state) {
    theApp.m_autoFollow = 0;
    CVideoDisplay display;
    const Bytes& frame = Frame();
    display.SetFrame(0, false, frame.data(), static_cast<int>(frame.size()), FramePayload::kJpeg,
                     true);

    constexpr int kColumns = kWidth / kBlock;
    constexpr int kBlocks = kColumns * (kHeight / kBlock);
    constexpr int kMaskBytes = (kBlocks >> 3) + 1;
    Bytes update{static_cast<std::uint8_t>(kBlocks & 0xFF),
                 static_cast<std::uint8_t>(kBlocks >> 8)};
    update.resize(2 + kMaskBytes, 0);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 20; ++column) {
            const int k = (10 + row * 9) * kColumns + 7 + column * 3;
            update[2 + k / 8] |= static_cast<std::uint8_t>(1 << (k % 8));
        }
    }
    const Bytes blocks = bench::EncodeScene(20 * kBlock, 5 * kBlock, TJSAMP_420);
    update.insert(update.end(), blocks.begin(), blocks.end());

    for (auto _ : state) {
        display.SetFrame(0, false, update.data(), static_cast<int>(update.size()),
                         FramePayload::kBlockUpdate, true);
    }
    if (display.GetChangedBlockCount() != 100) {
        state.SkipWithError("the update did not apply");
    }
}
BENCHMARK(BM_BlockUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
