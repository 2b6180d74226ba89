/*
 * Copies rectangles of pixels from one device context's image to another's, or within one image.
 * Equal sizes go from StretchBlt to BitBlt, which copies whole rows when both contexts have m_unit
 * set and otherwise hands over to SampledCopy. Unequal sizes are filtered by the painter in
 * HALFTONE mode, or reach SampledCopy through TransparentImage. CLR_INVALID as the key means that
 * no colour is left out. The paths that write pixels finish by passing the destination area to
 * Touch.
 */
#include "platform/Gdi.h"

#include "platform/GdiPixels.h"

#include <QPainter>
#include <algorithm>
#include <stdexcept>

namespace {

using gdi::kColourBits;
using gdi::kOpaque;
using gdi::Row;
using gdi::Sample;
using gdi::ToRgb;

// Shortens a span of n pixels copied from s to d so that both ends lie inside their images.
void ClipSpan(int& d, int& s, int& n, int destLimit, int sourceLimit) {
    // Both starts move together so that pixels stay paired: d = 5, s = -3, n = 10 becomes d = 8, s
    // = 0, n = 7.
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
    // Without any overlap n ends up zero or negative, so callers must test it before copying.
    n = std::min({n, destLimit - d, sourceLimit - s});
}

}  // namespace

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
    // A request clipped away entirely still succeeds, whereas a size that was empty from the start
    // returned false above.
    if (width <= 0 || height <= 0) {
        return true;
    }
    const QRect dest(x, y, width, height);
    const QRect from(sourceX, sourceY, width, height);
    // A copy within one image may overlap itself.
    const QImage detached = &source == this ? m_image->copy(from) : QImage();
    const QImage& pixels = &source == this ? detached : *source.m_image;
    // The detached copy holds only the source area, so its rows and columns count from 0.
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
        // The destination stays in layout units, but the source rectangle selects pixels of the
        // image and is converted to device pixels first.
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
    // Copying within one image reads from a snapshot, or rows already written would be sampled
    // again.
    const QImage pixels = &source == this ? m_image->copy() : *source.m_image;
    // CLR_INVALID matches no pixel: a plain nearest-sample copy.
    const bool keyed = key != CLR_INVALID;
    const std::uint32_t keyRgb = ToRgb(key) & kColourBits;
    const QRect target = DeviceRect(QRect(x, y, width, height));
    const QRect from = source.DeviceRect(QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    // Only the loops are clipped. Sampling still uses the full target size, so a partly hidden
    // stretch keeps the same mapping.
    const QRect visible = target & m_image->rect();
    if (visible.isEmpty() || from.isEmpty()) {
        return;
    }
    // The column mapping is the same for each row, so it is worked out once. Two source pixels
    // stretched over four give offsets 0, 0, 1, 1.
    std::vector<int> columns(static_cast<std::size_t>(visible.width()));
    for (int i = 0; i < visible.width(); ++i) {
        columns[static_cast<std::size_t>(i)] =
            from.left() + Sample(visible.left() - target.left() + i, target.width(), from.width());
    }
    const CRows rows = Rows();
    for (int dy = visible.top(); dy <= visible.bottom(); ++dy) {
        const int sy = from.top() + Sample(dy - target.top(), target.height(), from.height());
        // The source area is not clipped, so samples outside the image are skipped and leave the
        // destination as it was.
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
            // The top byte is masked off on both sides, so only the colour decides a match.
            if (!keyed || (p & kColourBits) != keyRgb) {
                to[i] = kOpaque | p;
            }
        }
    }
    Touch(QRect(x, y, width, height));
}
