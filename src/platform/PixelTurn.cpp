#include "platform/PixelTurn.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

// A tile of 32 x 32 pixels reads 32 source lines and writes 32 target lines of two cache lines
// each: 8 KB, well within the first-level cache on both sides.
constexpr int kTile = 32;
constexpr int kQuad = 4;

struct CBlock {
    const std::uint32_t* from;
    std::ptrdiff_t fromPitch;
    std::uint32_t* to;
    std::ptrdiff_t toPitch;
    int height;

    // Where source (x, y) goes.
    std::uint32_t* Target(int x, int y) const { return to + x * toPitch + (height - 1 - y); }
    const std::uint32_t* Source(int x, int y) const { return from + y * fromPitch + x; }
};

void TurnPixels(const CBlock& block, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            *block.Target(x, y) = *block.Source(x, y);
        }
    }
}

#if defined(__SSE2__) || defined(__ARM_NEON)
// NOLINTBEGIN(portability-simd-intrinsics): TurnPixels is the portable path.
// Source rows y .. y + 3 at x .. x + 3: target row x + k takes column k of those rows, the
// lowest row last, in one store.
void TurnQuad(const CBlock& block, int x, int y) {
    std::uint32_t* const to = block.Target(x, y + kQuad - 1);
#if defined(__SSE2__)
    const auto load = [&block, x](int row) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.Source(x, row)));
    };
    const __m128i c0 = load(y + 3);
    const __m128i c1 = load(y + 2);
    const __m128i c2 = load(y + 1);
    const __m128i c3 = load(y);
    const __m128i lo01 = _mm_unpacklo_epi32(c0, c1);
    const __m128i hi01 = _mm_unpackhi_epi32(c0, c1);
    const __m128i lo23 = _mm_unpacklo_epi32(c2, c3);
    const __m128i hi23 = _mm_unpackhi_epi32(c2, c3);
    const auto store = [&block, to](int k, __m128i pixels) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k * block.toPitch), pixels);
    };
    store(0, _mm_unpacklo_epi64(lo01, lo23));
    store(1, _mm_unpackhi_epi64(lo01, lo23));
    store(2, _mm_unpacklo_epi64(hi01, hi23));
    store(3, _mm_unpackhi_epi64(hi01, hi23));
#else
    const uint32x4_t c0 = vld1q_u32(block.Source(x, y + 3));
    const uint32x4_t c1 = vld1q_u32(block.Source(x, y + 2));
    const uint32x4_t c2 = vld1q_u32(block.Source(x, y + 1));
    const uint32x4_t c3 = vld1q_u32(block.Source(x, y));
    const uint32x4x2_t t01 = vtrnq_u32(c0, c1);
    const uint32x4x2_t t23 = vtrnq_u32(c2, c3);
    vst1q_u32(to, vcombine_u32(vget_low_u32(t01.val[0]), vget_low_u32(t23.val[0])));
    vst1q_u32(to + block.toPitch, vcombine_u32(vget_low_u32(t01.val[1]), vget_low_u32(t23.val[1])));
    vst1q_u32(to + 2 * block.toPitch,
              vcombine_u32(vget_high_u32(t01.val[0]), vget_high_u32(t23.val[0])));
    vst1q_u32(to + 3 * block.toPitch,
              vcombine_u32(vget_high_u32(t01.val[1]), vget_high_u32(t23.val[1])));
#endif
}
// NOLINTEND(portability-simd-intrinsics)

void TurnTile(const CBlock& block, int x0, int x1, int y0, int y1) {
    const int quadX = x0 + (x1 - x0) / kQuad * kQuad;
    const int quadY = y0 + (y1 - y0) / kQuad * kQuad;
    // Down the source quads of a column, so that the stores run along four target rows.
    for (int x = x0; x < quadX; x += kQuad) {
        for (int y = y0; y < quadY; y += kQuad) {
            TurnQuad(block, x, y);
        }
    }
    TurnPixels(block, quadX, x1, y0, quadY);
    TurnPixels(block, x0, x1, quadY, y1);
}
#else
void TurnTile(const CBlock& block, int x0, int x1, int y0, int y1) {
    TurnPixels(block, x0, x1, y0, y1);
}
#endif

}  // namespace

// NOLINTBEGIN(readability-non-const-parameter): to is written through the block's record
void TurnClockwise(const std::uint32_t* from, std::ptrdiff_t fromPitch, int width, int height,
                   std::uint32_t* to, std::ptrdiff_t toPitch) {
    // NOLINTEND(readability-non-const-parameter)
    const CBlock block{from, fromPitch, to, toPitch, height};
    for (int y = 0; y < height; y += kTile) {
        const int endY = std::min(y + kTile, height);
        for (int x = 0; x < width; x += kTile) {
            TurnTile(block, x, std::min(x + kTile, width), y, endY);
        }
    }
}

void CopyPixels(const std::uint32_t* from, std::uint32_t* to, int count) {
    int i = 0;
#if defined(__SSE2__) || defined(__ARM_NEON)
    // NOLINTBEGIN(portability-simd-intrinsics): the loop below is the portable path.
    for (; i + kQuad <= count; i += kQuad) {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#else
        vst1q_u32(to + i, vld1q_u32(from + i));
#endif
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; i < count; ++i) {
        to[i] = from[i];
    }
}
