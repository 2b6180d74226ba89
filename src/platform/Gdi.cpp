#include "platform/Gdi.h"

#include "platform/TextLines.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kColourBits = 0x00FFFFFF;
constexpr std::uint32_t kFocusXor = 0x00FFFFFF;
constexpr int kDibBytesPerPixel = 3;

std::uint32_t ToRgb(COLORREF c) {
    return kOpaque | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF FromRgb(std::uint32_t p) {
    return RGB(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p));
}

QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

bool IsSupportedFormat(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

std::uint32_t* Row(QImage* image, int y) {
    return reinterpret_cast<std::uint32_t*>(image->scanLine(y));
}
const std::uint32_t* Row(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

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

// Nearest sample of output pixel i of n taken from a span of m: the source pixel under the
// output pixel's centre, so that both ends of the span map symmetrically.
int Sample(int i, int n, int m) {
    return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * m /
                            (2 * static_cast<std::int64_t>(n)));
}

QPainter::CompositionMode ToComposition(int rop) {
    return rop == R2_XORPEN ? QPainter::RasterOp_SourceXorDestination
                            : QPainter::CompositionMode_SourceOver;
}

// Shortens a span of n pixels copied from s to d so that both ends lie inside their images.
void ClipSpan(int& d, int& s, int& n, int destLimit, int sourceLimit) {
    if (s < 0) {
        d -= s;
        n += s;
        s = 0;
    }
    if (d < 0) {
        s -= d;
        n += d;
        d = 0;
    }
    n = std::min({n, destLimit - d, sourceLimit - s});
}

// The layout side of an image side: the largest whose device pixels fit.
int LayoutSide(int device, double scale) {
    int side = static_cast<int>(std::ceil(device / scale)) + 1;
    while (side > 0 && ToDevicePixels(side, scale) > device) {
        --side;
    }
    return side;
}

}  // namespace

int ToDevicePixels(int layout, double scale) {
    return static_cast<int>(std::floor(layout * scale + 0.5));
}

RECT ToDevicePixels(const RECT& layout, double scale) {
    return {ToDevicePixels(layout.left, scale), ToDevicePixels(layout.top, scale),
            ToDevicePixels(layout.right, scale), ToDevicePixels(layout.bottom, scale)};
}

CDC::CDC(QImage* target) : m_image(target) {
    if (target == nullptr || target->isNull() || !IsSupportedFormat(target->format())) {
        throw std::invalid_argument("CDC: needs a 32-bit RGB image");
    }
    m_scale = target->devicePixelRatio();
    if (!(m_scale > 0)) {
        throw std::invalid_argument("CDC: a device pixel ratio of 0");
    }
    m_unit = m_scale == 1.0;
    m_width = m_unit ? target->width() : LayoutSide(target->width(), m_scale);
    m_height = m_unit ? target->height() : LayoutSide(target->height(), m_scale);
}

CDC::CDC(int width, int height)
    : m_ownImage(std::make_unique<QImage>(width, height, QImage::Format_RGB32)),
      m_image(m_ownImage.get()) {
    if (width < 1 || height < 1 || m_image->isNull()) {
        throw std::invalid_argument("CDC: a side below 1 pixel");
    }
    m_width = width;
    m_height = height;
    m_image->fill(ToRgb(0));
}

CDC::CDC(int width, int height, double scale)
    : m_ownImage(std::make_unique<QImage>()), m_image(m_ownImage.get()) {
    if (!(scale > 0) || width < 1 || height < 1) {
        throw std::invalid_argument("CDC: a side below 1 pixel or a scale of 0");
    }
    *m_image =
        QImage(ToDevicePixels(width, scale), ToDevicePixels(height, scale), QImage::Format_RGB32);
    if (m_image->isNull()) {
        throw std::invalid_argument("CDC: no bitmap of that size");
    }
    m_image->setDevicePixelRatio(scale);
    m_scale = scale;
    m_unit = scale == 1.0;
    m_width = width;
    m_height = height;
    m_image->fill(ToRgb(0));
}

CDC::CDC(const QImage& image)
    : m_ownImage(std::make_unique<QImage>(image.convertToFormat(QImage::Format_RGB32))),
      m_image(m_ownImage.get()) {
    if (m_image->isNull()) {
        throw std::invalid_argument("CDC: an empty image");
    }
    // Pictures loaded for copying are taken pixel for pixel, whatever ratio they were saved at.
    if (m_image->devicePixelRatio() != 1.0) {
        m_image->setDevicePixelRatio(1.0);
    }
    m_width = m_image->width();
    m_height = m_image->height();
}

CDC::~CDC() = default;

RECT CDC::GetDrawnBounds() const {
    if (m_drawn.isEmpty()) {
        return {};
    }
    return {m_drawn.left(), m_drawn.top(), m_drawn.left() + m_drawn.width(),
            m_drawn.top() + m_drawn.height()};
}

void CDC::Touch(const QRect& area) {
    const QRect clipped = area & LayoutRect();
    m_drawn |= clipped;
    m_drawnRegion += clipped;
}

QRect CDC::DeviceRect(const QRect& layout) const {
    if (m_unit) {
        return layout;
    }
    const int left = Device(layout.left());
    const int top = Device(layout.top());
    return QRect(left, top, Device(layout.left() + layout.width()) - left,
                 Device(layout.top() + layout.height()) - top);
}

CPixelRows<std::uint32_t> PixelRows(QImage& image) {
    return {reinterpret_cast<std::uint32_t*>(image.bits()),
            image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

CPixelRows<const std::uint32_t> PixelRows(const QImage& image) {
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()),
            image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

CDC::CRows CDC::Rows() const {
    return PixelRows(*m_image);
}

void CDC::FillDevice(const QRect& layout, std::uint32_t rgb, bool mix) {
    const QRect area = DeviceRect(layout) & m_image->rect();
    if (area.isEmpty()) {
        return;
    }
    const CRows rows = Rows();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint32_t* row = rows[y];
        if (mix) {
            for (int x = area.left(); x <= area.right(); ++x) {
                row[x] ^= rgb & kColourBits;
            }
        } else {
            std::fill(row + area.left(), row + area.left() + area.width(), rgb);
        }
    }
}

CPen CDC::SelectPen(const CPen& pen) {
    return std::exchange(m_pen, pen);
}
CBrush CDC::SelectBrush(const CBrush& brush) {
    return std::exchange(m_brush, brush);
}
CFont CDC::SelectFont(const CFont& font) {
    return std::exchange(m_font, font);
}
COLORREF CDC::SetTextColor(COLORREF colour) {
    return std::exchange(m_textColour, colour);
}
COLORREF CDC::SetBkColor(COLORREF colour) {
    return std::exchange(m_bkColour, colour);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}
int CDC::SetROP2(int mode) {
    return std::exchange(m_rop, mode);
}
int CDC::SetStretchBltMode(int mode) {
    return std::exchange(m_stretchMode, mode);
}

void CDC::Plot(const CRows& rows, int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    if (!m_unit) {
        FillDevice(QRect(x, y, 1, 1), rgb, m_rop == R2_XORPEN);
        return;
    }
    std::uint32_t& p = rows[y][x];
    p = m_rop == R2_XORPEN ? (p ^ (rgb & kColourBits)) : rgb;
}

void CDC::HorizontalSpan(const CRows& rows, int x0, int x1, int y, std::uint32_t rgb) {
    if (y < 0 || y >= m_height) {
        return;
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    if (!m_unit) {
        if (x1 > x0) {
            FillDevice(QRect(x0, y, x1 - x0, 1), rgb, m_rop == R2_XORPEN);
        }
        return;
    }
    std::uint32_t* row = rows[y];
    if (m_rop == R2_XORPEN) {
        for (int x = x0; x < x1; ++x) {
            row[x] ^= rgb & kColourBits;
        }
    } else if (x1 > x0) {
        std::fill(row + x0, row + x1, rgb);
    }
}

void CDC::FillRect(const RECT& rect, COLORREF colour) {
    const QRect area = ToQRect(rect) & LayoutRect();
    if (area.isEmpty()) {
        return;
    }
    FillDevice(area, ToRgb(colour), false);
    Touch(area);
}

void CDC::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    // The pen's width lies inside the rectangle, so each pixel is mixed once (XOR-safe).
    const int pen = m_pen.IsNull() ? 0 : std::max(m_pen.GetWidth(), 1);
    const CRows rows = Rows();
    if (!m_brush.IsNull()) {
        const std::uint32_t fill = ToRgb(m_brush.GetColour());
        for (int y = top + pen; y < bottom - pen; ++y) {
            HorizontalSpan(rows, left + pen, right - pen, y, fill);
        }
    }
    if (pen > 0) {
        const std::uint32_t ink = ToRgb(m_pen.GetColour());
        const int topBand = std::min(top + pen, bottom);
        const int bottomBand = std::max(bottom - pen, topBand);
        const int leftBand = std::min(left + pen, right);
        const int rightBand = std::max(right - pen, leftBand);
        for (int y = top; y < bottom; ++y) {
            if (y < topBand || y >= bottomBand) {
                HorizontalSpan(rows, left, right, y, ink);
            } else {
                HorizontalSpan(rows, left, leftBand, y, ink);
                HorizontalSpan(rows, rightBand, right, y, ink);
            }
        }
    }
    Touch(QRect(left, top, right - left, bottom - top));
}

void CDC::ThinLine(int x0, int y0, int x1, int y1) {
    const std::uint32_t ink = ToRgb(m_pen.GetColour());
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    int x = x0;
    int y = y0;
    const CRows rows = Rows();
    while (x != x1 || y != y1) {
        Plot(rows, x, y, ink);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
    Touch(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                QPoint(std::max(x0, x1), std::max(y0, y1))));
}

void CDC::WideLine(int x0, int y0, int x1, int y1) {
    QPainter painter(m_image);
    painter.setCompositionMode(ToComposition(m_rop));
    const int width = m_pen.GetWidth();
    painter.setPen(QPen(ToQColor(m_pen.GetColour()), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(x0, y0, x1, y1);
    Touch(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                QPoint(std::max(x0, x1), std::max(y0, y1)))
              .adjusted(-width, -width, width, width));
}

void CDC::MoveTo(int x, int y) {
    m_position = {x, y};
}

void CDC::LineTo(int x, int y) {
    if (!m_pen.IsNull()) {
        if (m_pen.GetWidth() > 1) {
            WideLine(m_position.x, m_position.y, x, y);
        } else {
            ThinLine(m_position.x, m_position.y, x, y);
        }
    }
    m_position = {x, y};
}

void CDC::Polyline(std::span<const POINT> points) {
    if (points.empty()) {
        return;
    }
    const POINT saved = m_position;
    MoveTo(points[0].x, points[0].y);
    for (const POINT& p : points.subspan(1)) {
        LineTo(p.x, p.y);
    }
    m_position = saved;
}

void CDC::Polygon(std::span<const POINT> points) {
    if (points.size() < 2) {
        return;
    }
    QPolygon polygon;
    for (const POINT& p : points) {
        polygon << QPoint(p.x, p.y);
    }
    if (!m_brush.IsNull()) {
        QPainter painter(m_image);
        painter.setCompositionMode(ToComposition(m_rop));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(m_brush.GetColour()));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    if (!m_pen.IsNull()) {
        const POINT saved = m_position;
        MoveTo(points.back().x, points.back().y);
        for (const POINT& p : points) {
            LineTo(p.x, p.y);
        }
        m_position = saved;
    }
    Touch(polygon.boundingRect());
}

void CDC::SetPixel(int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    if (m_unit) {
        Row(m_image, y)[x] = ToRgb(colour);
    } else {
        FillDevice(QRect(x, y, 1, 1), ToRgb(colour), false);
    }
    Touch(QRect(x, y, 1, 1));
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return CLR_INVALID;
    }
    // A block's first device pixel stands for it.
    return FromRgb(Row(*m_image, Device(y))[Device(x)]);
}

void CDC::DrawFocusRect(const RECT& rect) {
    if (IsRectEmpty(rect)) {
        return;
    }
    const CRows rows = Rows();
    const auto flip = [this, &rows](int x, int y) {
        // Every other pixel, fixed to the image's grid, so that touching frames still dot.
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) {
            return;
        }
        if (m_unit) {
            rows[y][x] ^= kFocusXor;
        } else {
            FillDevice(QRect(x, y, 1, 1), kFocusXor, true);
        }
    };
    const int last = rect.bottom - 1;
    for (int x = rect.left; x < rect.right; ++x) {
        flip(x, rect.top);
        if (last > rect.top) {
            flip(x, last);
        }
    }
    for (int y = rect.top + 1; y < last; ++y) {
        flip(rect.left, y);
        if (rect.right - 1 > rect.left) {
            flip(rect.right - 1, y);
        }
    }
    Touch(ToQRect(rect));
}

int CDC::DrawText(const CString& text, RECT* rect, unsigned format) {
    if (rect == nullptr) {
        throw std::invalid_argument("DrawText: no rectangle");
    }
    CTextFont& textFont = TextFont(m_font);
    const std::vector<CTextLine> lines = textFont.LayOutText(text, format, rect->Width());
    const int lineHeight = textFont.GetLineHeight();
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const CTextLine& line : lines) {
            widest = std::max(widest, line.width);
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int y = rect->top;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_VCENTER) != 0) {
            y = rect->top + (rect->Height() - lineHeight) / 2;
        } else if ((format & DT_BOTTOM) != 0) {
            y = rect->bottom - lineHeight;
        }
    }
    const QRect box = ToQRect(*rect);
    const bool clip = (format & DT_NOCLIP) == 0;
    const auto lineLeft = [&](const CTextLine& line) {
        if ((format & DT_CENTER) != 0) {
            return rect->left + (rect->Width() - line.width) / 2;
        }
        return (format & DT_RIGHT) != 0 ? rect->right - line.width : rect->left;
    };
    // A line drawn again in its place, the cursor's time line with every archive picture.
    if (lines.size() == 1 && lines.front().layout == nullptr && m_bkMode == OPAQUE && m_unit) {
        const CTextLine& line = lines.front();
        const QRect cell(lineLeft(line), y, line.width, lineHeight);
        Touch(textFont.DrawOpaqueLine(m_image, line, cell, y + textFont.GetAscent(),
                                      clip ? box : m_image->rect(), m_textColour, m_bkColour));
        return textHeight;
    }
    QPainter painter(m_image);
    painter.setPen(ToQColor(m_textColour));
    if (clip) {
        painter.setClipRect(box);
    }
    for (const CTextLine& line : lines) {
        const int x = lineLeft(line);
        const QRect cell(x, y, line.width, lineHeight);
        if (m_bkMode == OPAQUE) {
            painter.fillRect(cell, ToQColor(m_bkColour));
        }
        line.Draw(painter, x, y + textFont.GetAscent());
        const QRect inked = cell.adjusted(-kInkOverhang, 0, kInkOverhang, 0);
        Touch(clip ? inked & box : inked);
        y += lineHeight;
    }
    return textHeight;
}

bool CDC::BitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY,
                 std::uint32_t rop) {
    if (rop != SRCCOPY) {
        throw std::invalid_argument("BitBlt: only SRCCOPY");
    }
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (!m_unit || !source.m_unit) {
        SampledCopy(x, y, width, height, source, sourceX, sourceY, width, height, CLR_INVALID);
        return true;
    }
    ClipSpan(x, sourceX, width, m_image->width(), source.m_image->width());
    ClipSpan(y, sourceY, height, m_image->height(), source.m_image->height());
    if (width <= 0 || height <= 0) {
        return true;
    }
    const QRect dest(x, y, width, height);
    const QRect from(sourceX, sourceY, width, height);
    // A copy within one image may overlap itself.
    const QImage detached = &source == this ? m_image->copy(from) : QImage();
    const QImage& pixels = &source == this ? detached : *source.m_image;
    const QPoint origin = &source == this ? QPoint(0, 0) : from.topLeft();
    const std::size_t rowBytes = static_cast<std::size_t>(dest.width()) * sizeof(std::uint32_t);
    const CRows rows = Rows();
    const CPixelRows<const std::uint32_t> sourceRows = PixelRows(pixels);
    for (int row = 0; row < dest.height(); ++row) {
        std::memcpy(rows[dest.top() + row] + dest.left(), sourceRows[origin.y() + row] + origin.x(),
                    rowBytes);
    }
    Touch(dest);
    return true;
}

bool CDC::StretchBlt(int x, int y, int width, int height, const CDC& source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight, std::uint32_t rop) {
    if (rop != SRCCOPY) {
        throw std::invalid_argument("StretchBlt: only SRCCOPY");
    }
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return false;
    }
    if (width == sourceWidth && height == sourceHeight) {
        return BitBlt(x, y, width, height, source, sourceX, sourceY, rop);
    }
    const QRect dest(x, y, width, height);
    if (m_stretchMode == HALFTONE) {
        const QImage pixels = &source == this ? m_image->copy() : *source.m_image;
        QPainter painter(m_image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(dest, pixels,
                          source.DeviceRect(QRect(sourceX, sourceY, sourceWidth, sourceHeight)));
        Touch(dest);
        return true;
    }
    return TransparentImage(x, y, width, height, source, sourceX, sourceY, sourceWidth,
                            sourceHeight, CLR_INVALID);
}

bool CDC::TransparentImage(int x, int y, int width, int height, const CDC& source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, COLORREF key) {
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return false;
    }
    SampledCopy(x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, key);
    return true;
}

void CDC::SampledCopy(int x, int y, int width, int height, const CDC& source, int sourceX,
                      int sourceY, int sourceWidth, int sourceHeight, COLORREF key) {
    const QImage pixels = &source == this ? m_image->copy() : *source.m_image;
    // CLR_INVALID matches no pixel: a plain nearest-sample copy.
    const bool keyed = key != CLR_INVALID;
    const std::uint32_t keyRgb = ToRgb(key) & kColourBits;
    const QRect target = DeviceRect(QRect(x, y, width, height));
    const QRect from = source.DeviceRect(QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    const QRect visible = target & m_image->rect();
    if (visible.isEmpty() || from.isEmpty()) {
        return;
    }
    std::vector<int> columns(static_cast<std::size_t>(visible.width()));
    for (int i = 0; i < visible.width(); ++i) {
        columns[static_cast<std::size_t>(i)] =
            from.left() + Sample(visible.left() - target.left() + i, target.width(), from.width());
    }
    const CRows rows = Rows();
    for (int dy = visible.top(); dy <= visible.bottom(); ++dy) {
        const int sy = from.top() + Sample(dy - target.top(), target.height(), from.height());
        if (sy < 0 || sy >= pixels.height()) {
            continue;
        }
        const std::uint32_t* row = Row(pixels, sy);
        std::uint32_t* to = rows[dy] + visible.left();
        for (int i = 0; i < visible.width(); ++i) {
            const int sx = columns[static_cast<std::size_t>(i)];
            if (sx < 0 || sx >= pixels.width()) {
                continue;
            }
            const std::uint32_t p = row[sx];
            if (!keyed || (p & kColourBits) != keyRgb) {
                to[i] = kOpaque | p;
            }
        }
    }
    Touch(QRect(x, y, width, height));
}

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

    // Nearest: each destination device pixel reads its bitmap pixel directly, no intermediate
    // image; a part draws only the destination pixels whose samples fall in it.
    const QRect visible = device & m_image->rect();
    if (visible.isEmpty()) {
        return;
    }
    const int stride = dib.GetStride();
    const std::uint8_t* bits = dib.GetPixels();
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
            turned ? bits + static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * shownY
                   : bits + static_cast<std::ptrdiff_t>(dibHeight - 1 - shownY) * stride;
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
    const int stride = dib.GetStride();
    const std::uint8_t* bits = dib.GetPixels();
    // One conversion pass into the painter's own format, then its filtered scaling.
    QImage shown(turned ? dibHeight : dibWidth, turned ? dibWidth : dibHeight,
                 QImage::Format_RGB32);
    if (turned) {
        TurnDib(dib, &shown, QRect(0, 0, shown.width(), shown.height()), QPoint(0, 0));
    } else {
        for (int y = 0; y < dibHeight; ++y) {
            ConvertDibRow(bits + static_cast<std::ptrdiff_t>(dibHeight - 1 - y) * stride,
                          Row(&shown, y), dibWidth);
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
    const int stride = dib.GetStride();
    const std::uint8_t* bits = dib.GetPixels();
    const int last = dib.GetHeight() - 1;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        ConvertDibRow(bits + static_cast<std::ptrdiff_t>(last - y) * stride +
                          static_cast<std::ptrdiff_t>(kDibBytesPerPixel) * shown.left(),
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
