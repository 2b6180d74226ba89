// What the video display adds to the decoder: SetFrame of a 640 x 480 JPEG against a bare
// tjDecompress2 of the same JPEG into a reused buffer, and one block update of 100 blocks.
#include "app/ClientApp.h"
#include "video/VideoDisplay.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBlock = 8;
constexpr int kCameraQuality = 75;

// A camera-like scene: smooth gradients with sensor noise, so the entropy coder has real work.
Bytes Encode(int width, int height, int subsampling) {
    Bytes pixels(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const int n = static_cast<int>((noise >> 16) % 24);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>((x * 255 / width + n) % 256);
            p[1] = static_cast<std::uint8_t>((y * 255 / height + n) % 256);
            p[2] = static_cast<std::uint8_t>(((x + y) * 127 / (width + height) + 64 + n) % 256);
        }
    }
    const tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, pixels.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size,
                    subsampling, kCameraQuality, 0) != 0) {
        std::abort();
    }
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

const Bytes& Frame() {
    static const Bytes frame = Encode(kWidth, kHeight, TJSAMP_420);
    return frame;
}

void BM_SetFrameJpeg(benchmark::State& state) {
    theApp.m_autoFollow = 0;
    CVideoDisplay display;  // no host: decoded and stored, not drawn
    const Bytes& frame = Frame();
    for (auto _ : state) {
        display.SetFrame(0, false, frame.data(), static_cast<int>(frame.size()), 0, true);
    }
    if (display.GetPictureWidth() != kWidth) {
        state.SkipWithError("the frame did not decode");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_SetFrameJpeg)->Unit(benchmark::kMicrosecond);

void BM_BareDecode(benchmark::State& state) {
    const Bytes& frame = Frame();
    const tjhandle decoder = tjInitDecompress();
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * kHeight);
    for (auto _ : state) {
        if (tjDecompress2(decoder, frame.data(), frame.size(), pixels.data(), kWidth, stride,
                          kHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            state.SkipWithError("the frame did not decode");
            break;
        }
        benchmark::ClobberMemory();
    }
    tjDestroy(decoder);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);

// 100 changed blocks, five rows of twenty, spread over the picture.
void BM_BlockUpdate(benchmark::State& state) {
    theApp.m_autoFollow = 0;
    CVideoDisplay display;
    const Bytes& frame = Frame();
    display.SetFrame(0, false, frame.data(), static_cast<int>(frame.size()), 0, true);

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
    const Bytes blocks = Encode(20 * kBlock, 5 * kBlock, TJSAMP_420);
    update.insert(update.end(), blocks.begin(), blocks.end());

    for (auto _ : state) {
        display.SetFrame(0, false, update.data(), static_cast<int>(update.size()), 1, true);
    }
    if (display.GetChangedBlockCount() != 100) {
        state.SkipWithError("the update did not apply");
    }
}
BENCHMARK(BM_BlockUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
