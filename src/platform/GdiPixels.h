// What the device context's files share: the 32-bit pixel values of colours, rows of images
// and the nearest-sample rule of the stretches. Only for the platform's drawing code.
#pragma once

#include "platform/Gdi.h"

#include <QImage>
#include <QRect>
#include <cstdint>

namespace gdi {

inline constexpr std::uint32_t kOpaque = 0xFF000000;
inline constexpr std::uint32_t kColourBits = 0x00FFFFFF;

inline std::uint32_t ToRgb(COLORREF c) {
    return kOpaque | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

inline COLORREF FromRgb(std::uint32_t p) {
    return RGB(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p));
}

inline QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline std::uint32_t* Row(QImage* image, int y) {
    return reinterpret_cast<std::uint32_t*>(image->scanLine(y));
}
inline const std::uint32_t* Row(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// Nearest sample of output pixel i of n taken from a span of m: the source pixel under the
// output pixel's centre, so that both ends of the span map symmetrically.
inline int Sample(int i, int n, int m) {
    return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * m /
                            (2 * static_cast<std::int64_t>(n)));
}

}  // namespace gdi
