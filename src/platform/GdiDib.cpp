#include "platform/Gdi.h"

#include "platform/GdiPixels.h"

#include <QPainter>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cstring>

namespace {

using gdi::kOpaque;
using gdi::Row;
using gdi::Sample;
using gdi::ToQRect;

constexpr int kDibBytesPerPixel = 3;

std::uint32_t DibPixel(const std::uint8_t* p) {
    return kOpaque | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// A row of bitmap pixels into 32-bit ones; on processors with byte shuffles sixteen at a time.
void ConvertDibRowPlain(const std::uint8_t* from, std::uint32_t* to, int count) {
    for (int i = 0; i < count; ++i) {
        to[i] = DibPixel(from + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * i);
    }
}

#if defined(__x86_64__)
constexpr int kShuffledPixels = 16;

// NOLINTBEGIN(portability-simd-intrinsics): the plain loop is the portable path.
// Sixteen pixels (48 bytes): each shuffle spreads four pixels' 12 bytes over 16, the alpha set.
[[gnu::target("ssse3")]] void ConvertSixteen(const std::uint8_t* p, std::uint32_t* to,
                                             __m128i spread, __m128i opaque) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    auto* out = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
    _mm_storeu_si128(out + 1,
                     _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
    _mm_storeu_si128(out + 2,
                     _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
    _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
}

[[gnu::target("ssse3")]] void ConvertDibRowShuffled(const std::uint8_t* from, std::uint32_t* to,
                                                    int count) {
    if (count < kShuffledPixels) {
        ConvertDibRowPlain(from, to, count);
        return;
    }
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    // The last step ends at the row's last pixel and converts again some that the step before
    // did, which costs less than a plain loop over the rest of an odd width.
    const int last = count - kShuffledPixels;
    for (int i = 0;; i = std::min(i + kShuffledPixels, last)) {
        ConvertSixteen(from + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * i, to + i, spread,
                       opaque);
        if (i == last) {
            break;
        }
    }
}
// NOLINTEND(portability-simd-intrinsics)

void ConvertDibRow(const std::uint8_t* from, std::uint32_t* to, int count) {
    static const bool shuffles = __builtin_cpu_supports("ssse3") != 0;
    if (shuffles) {
        ConvertDibRowShuffled(from, to, count);
    } else {
        ConvertDibRowPlain(from, to, count);
    }
}
#else
void ConvertDibRow(const std::uint8_t* from, std::uint32_t* to, int count) {
    ConvertDibRowPlain(from, to, count);
}
#endif

// Turned 1:1, shown pixels (the area shown) onto image at at: shown (x, y) is byte row x and
// column y of the bitmap. A column of the shown picture is a bitmap row, so square tiles keep
// both sides' lines in the cache.
constexpr int kTurnTile = 32;

// Where shown pixel (0, 0) lands, and the image's row length in pixels.
struct CTurnTarget {
    std::uint32_t* origin;
    std::ptrdiff_t pitch;

    std::uint32_t* At(int x, int y) const { return origin + y * pitch + x; }
};

CTurnTarget TurnTarget(QImage* image, const QPoint& at) {
    const CPixelRows<std::uint32_t> rows = PixelRows(*image);
    return {rows[at.y()] + at.x(), rows.pitch};
}

void TurnDibPixel(const std::uint8_t* bits, std::ptrdiff_t stride, const CTurnTarget& to, int x,
                  int y) {
    *to.At(x, y) = DibPixel(bits + x * stride + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * y);
}

void TurnDibPlain(const CDib& dib, QImage* image, const QRect& shown, const QPoint& at) {
    const CTurnTarget to = TurnTarget(image, at);
    const auto stride = static_cast<std::ptrdiff_t>(dib.GetStride());
    const std::uint8_t* bits = dib.GetPixels();
    for (int tileY = shown.top(); tileY <= shown.bottom(); tileY += kTurnTile) {
        const int endY = std::min(tileY + kTurnTile, shown.bottom() + 1);
        for (int tileX = shown.left(); tileX <= shown.right(); tileX += kTurnTile) {
            const int endX = std::min(tileX + kTurnTile, shown.right() + 1);
            for (int y = tileY; y < endY; ++y) {
                for (int x = tileX; x < endX; ++x) {
                    TurnDibPixel(bits, stride, to, x, y);
                }
            }
        }
    }
}

#if defined(__x86_64__)
constexpr int kQuad = 4;
constexpr int kLoadBytes = 16;

// NOLINTBEGIN(portability-simd-intrinsics): TurnDibPlain is the portable path.
// Four bitmap pixels from 16 bytes (the last 4 unused) as four 32-bit ones.
[[gnu::target("ssse3")]] __m128i SpreadQuad(const std::uint8_t* from, __m128i spread,
                                            __m128i opaque) {
    return _mm_or_si128(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), spread), opaque);
}

[[gnu::target("ssse3")]] void StoreQuad(const CTurnTarget& to, int x, int y, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to.At(x, y)), pixels);
}

// Four pixels of four bitmap rows at once: each row's four pixels are spread to 32 bits, then
// the 4 x 4 square is transposed, so that each shown row gets its four pixels in one store.
[[gnu::target("ssse3")]] void TurnDibShuffled(const CDib& dib, QImage* image, const QRect& shown,
                                              const QPoint& at) {
    const CTurnTarget to = TurnTarget(image, at);
    const auto stride = static_cast<std::ptrdiff_t>(dib.GetStride());
    const std::uint8_t* bits = dib.GetPixels();
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    // A load takes 16 bytes for 12: it must stay within the row (the last one ends the memory).
    const int lastLoadY = (dib.GetStride() - kLoadBytes) / kDibBytesPerPixel;
    for (int tileY = shown.top(); tileY <= shown.bottom(); tileY += kTurnTile) {
        const int endY = std::min(tileY + kTurnTile, shown.bottom() + 1);
        for (int tileX = shown.left(); tileX <= shown.right(); tileX += kTurnTile) {
            const int endX = std::min(tileX + kTurnTile, shown.right() + 1);
            int y = tileY;
            for (; y + kQuad <= endY && y <= lastLoadY; y += kQuad) {
                int x = tileX;
                for (; x + kQuad <= endX; x += kQuad) {
                    const std::uint8_t* from =
                        bits + x * stride + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * y;
                    const __m128i c0 = SpreadQuad(from, spread, opaque);
                    const __m128i c1 = SpreadQuad(from + stride, spread, opaque);
                    const __m128i c2 = SpreadQuad(from + 2 * stride, spread, opaque);
                    const __m128i c3 = SpreadQuad(from + 3 * stride, spread, opaque);
                    const __m128i lo01 = _mm_unpacklo_epi32(c0, c1);
                    const __m128i hi01 = _mm_unpackhi_epi32(c0, c1);
                    const __m128i lo23 = _mm_unpacklo_epi32(c2, c3);
                    const __m128i hi23 = _mm_unpackhi_epi32(c2, c3);
                    StoreQuad(to, x, y, _mm_unpacklo_epi64(lo01, lo23));
                    StoreQuad(to, x, y + 1, _mm_unpackhi_epi64(lo01, lo23));
                    StoreQuad(to, x, y + 2, _mm_unpacklo_epi64(hi01, hi23));
                    StoreQuad(to, x, y + 3, _mm_unpackhi_epi64(hi01, hi23));
                }
                for (; x < endX; ++x) {
                    for (int k = 0; k < kQuad; ++k) {
                        TurnDibPixel(bits, stride, to, x, y + k);
                    }
                }
            }
            for (; y < endY; ++y) {
                for (int x = tileX; x < endX; ++x) {
                    TurnDibPixel(bits, stride, to, x, y);
                }
            }
        }
    }
}
// NOLINTEND(portability-simd-intrinsics)

void TurnDib(const CDib& dib, QImage* image, const QRect& shown, const QPoint& at) {
    static const bool shuffles = __builtin_cpu_supports("ssse3") != 0;
    if (shuffles) {
        TurnDibShuffled(dib, image, shown, at);
    } else {
        TurnDibPlain(dib, image, shown, at);
    }
}
#else
void TurnDib(const CDib& dib, QImage* image, const QRect& shown, const QPoint& at) {
    TurnDibPlain(dib, image, shown, at);
}
#endif

}  // namespace

void CDC::StretchDib(const RECT& dest, const CDib& dib, EDibTurn turn) {
    if (dib.IsEmpty()) {
        return;
    }
    StretchDib(dest, dib, turn, RECT{0, 0, dib.GetWidth(), dib.GetHeight()});
}

void CDC::StretchDib(const RECT& dest, const CDib& dib, EDibTurn turn, const RECT& part) {
    if (IsRectEmpty(dest) || dib.IsEmpty()) {
        return;
    }
    const int dibWidth = dib.GetWidth();
    const int dibHeight = dib.GetHeight();
    const bool turned = turn == EDibTurn::Clockwise;
    // The shown picture: turned, shown (x, y) is the picture's (y, H - 1 - x), which is byte
    // row x (rows are stored bottom first) and column y of the bitmap.
    const int shownWidth = turned ? dibHeight : dibWidth;
    const int shownHeight = turned ? dibWidth : dibHeight;
    const QRect target = ToQRect(dest);
    const QRect device = DeviceRect(target);
    const QRect picture = ToQRect(part) & QRect(0, 0, dibWidth, dibHeight);
    if (picture.isEmpty()) {
        return;
    }
    const QRect shownPart = turned ? QRect(dibHeight - 1 - picture.bottom(), picture.left(),
                                           picture.height(), picture.width())
                                   : picture;
    const bool whole = picture == QRect(0, 0, dibWidth, dibHeight);

    if (device.size() == QSize(shownWidth, shownHeight)) {
        // 1:1 in either mode (filtering changes no pixel): whole rows, or tiles when turned.
        const QRect drawn = shownPart.translated(device.topLeft()) & m_image->rect();
        if (drawn.isEmpty()) {
            return;
        }
        CopyDibOneToOne(dib, turned, drawn.translated(-device.topLeft()), device.topLeft());
        Touch(whole ? target : LayoutCover(drawn));
        return;
    }
    if (m_stretchMode == HALFTONE) {
        StretchDibFiltered(target, dib, turned);  // the filter reads neighbours: all of it
        return;
    }
    StretchDibNearest(target, dib, turned, shownPart, whole);
}

// Each destination device pixel reads its bitmap pixel directly, no intermediate image; a part
// draws only the destination pixels whose samples fall in it.
void CDC::StretchDibNearest(const QRect& target, const CDib& dib, bool turned,
                            const QRect& shownPart, bool whole) {
    const int shownWidth = turned ? dib.GetHeight() : dib.GetWidth();
    const int shownHeight = turned ? dib.GetWidth() : dib.GetHeight();
    const QRect device = DeviceRect(target);
    const QRect visible = device & m_image->rect();
    if (visible.isEmpty()) {
        return;
    }
    const int stride = dib.GetStride();
    const std::uint8_t* bits = dib.GetPixels();
    const CPixelRows<const std::uint8_t> rows = DibRows(dib);
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(static_cast<std::size_t>(visible.width()));
    int firstColumn = -1;
    for (int i = 0; i < visible.width(); ++i) {
        const int shownX = Sample(visible.left() - device.left() + i, device.width(), shownWidth);
        if (shownX < shownPart.left() || shownX > shownPart.right()) {
            continue;
        }
        firstColumn = firstColumn < 0 ? visible.left() + i : firstColumn;
        offsets.push_back(turned ? static_cast<std::ptrdiff_t>(shownX) * stride
                                 : static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * shownX);
    }
    if (offsets.empty()) {
        return;
    }
    int firstRow = -1;
    int lastRow = -1;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const int shownY = Sample(y - device.top(), device.height(), shownHeight);
        if (shownY < shownPart.top() || shownY > shownPart.bottom()) {
            continue;
        }
        firstRow = firstRow < 0 ? y : firstRow;
        lastRow = y;
        const std::uint8_t* base =
            turned ? bits + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * shownY : rows[shownY];
        std::uint32_t* to = Row(m_image, y) + firstColumn;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            to[i] = DibPixel(base + offsets[i]);
        }
    }
    if (whole) {
        Touch(target);
    } else if (firstRow >= 0) {
        Touch(LayoutCover(QRect(firstColumn, firstRow, static_cast<int>(offsets.size()),
                                lastRow - firstRow + 1)));
    }
}

void CDC::StretchDibFiltered(const QRect& target, const CDib& dib, bool turned) {
    const int dibWidth = dib.GetWidth();
    const int dibHeight = dib.GetHeight();
    // One conversion pass into the painter's own format, then its filtered scaling.
    QImage shown(turned ? dibHeight : dibWidth, turned ? dibWidth : dibHeight,
                 QImage::Format_RGB32);
    if (turned) {
        TurnDib(dib, &shown, QRect(0, 0, shown.width(), shown.height()), QPoint(0, 0));
    } else {
        const CPixelRows<const std::uint8_t> rows = DibRows(dib);
        for (int y = 0; y < dibHeight; ++y) {
            ConvertDibRow(rows[y], Row(&shown, y), dibWidth);
        }
    }
    QPainter painter(m_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, shown);
    Touch(target);
}

void CDC::CopyDibOneToOne(const CDib& dib, bool turned, const QRect& shown, const QPoint& at) {
    if (turned) {
        TurnDib(dib, m_image, shown, at);
        return;
    }
    const CPixelRows<const std::uint8_t> rows = DibRows(dib);
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        ConvertDibRow(rows[y] + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * shown.left(),
                      Row(m_image, at.y() + y) + at.x() + shown.left(), shown.width());
    }
}

QRect CDC::LayoutCover(const QRect& deviceArea) const {
    if (m_unit) {
        return deviceArea;
    }
    const int left = static_cast<int>(std::floor(deviceArea.left() / m_scale));
    const int top = static_cast<int>(std::floor(deviceArea.top() / m_scale));
    const int right =
        static_cast<int>(std::ceil((deviceArea.left() + deviceArea.width()) / m_scale));
    const int bottom =
        static_cast<int>(std::ceil((deviceArea.top() + deviceArea.height()) / m_scale));
    return QRect(left, top, right - left, bottom - top);
}
