// The benchmarks' camera picture and the bare library decode every ratio is measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kCameraQuality = 75;

// A camera-like scene: smooth gradients with sensor noise, so the entropy coder has real work.
inline Bytes EncodeScene(int width, int height, int subsampling) {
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

// tjDecompress2 of the JPEG into a reused bottom-up BGR buffer with 4-byte rows, as the client
// stores its pictures.
inline void BareDecode(benchmark::State& state, const Bytes& jpeg, int width, int height) {
    const tjhandle decoder = tjInitDecompress();
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
    for (auto _ : state) {
        if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, stride, height,
                          TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            state.SkipWithError("the frame did not decode");
            break;
        }
        benchmark::ClobberMemory();
    }
    tjDestroy(decoder);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(jpeg.size()));
}

}  // namespace bench
