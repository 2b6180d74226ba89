#include "platform/Gdi.h"

#include "platform/GdiPixels.h"
#include "platform/PixelTurn.h"

#include <QPainter>
#include <cmath>
#include <vector>

namespace {

using gdi::Row;
using gdi::Sample;
using gdi::ToQRect;

// Turned 1:1, shown pixels (the area shown) onto image at at. Shown (x, y) is the picture's
// (y, H - 1 - x): the shown area's columns are picture rows, bottom row first.
void TurnDib(const CDib& dib, QImage* image, const QRect& shown, const QPoint& at) {
    const CPixelRows<const std::uint32_t> from = DibRows(dib);
    const CPixelRows<std::uint32_t> to = PixelRows(*image);
    const int firstRow = dib.GetHeight() - 1 - shown.right();
    TurnClockwise(from[firstRow] + shown.top(), from.pitch, shown.height(), shown.width(),
                  to[at.y() + shown.top()] + at.x() + shown.left(), to.pitch);
}

// The bitmap as an image of the painter's format, sharing its pixels.
QImage ImageOfDib(const CDib& dib) {
    return QImage(dib.GetPixels(), dib.GetWidth(), dib.GetHeight(), dib.GetStride(),
                  QImage::Format_RGB32);
}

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
    // The shown picture: turned, shown (x, y) is the picture's (y, H - 1 - x).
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
    const CPixelRows<const std::uint32_t> rows = DibRows(dib);
    // Turned, shown x is picture row H - 1 - x and shown y its column.
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(static_cast<std::size_t>(visible.width()));
    int firstColumn = -1;
    for (int i = 0; i < visible.width(); ++i) {
        const int shownX = Sample(visible.left() - device.left() + i, device.width(), shownWidth);
        if (shownX < shownPart.left() || shownX > shownPart.right()) {
            continue;
        }
        firstColumn = firstColumn < 0 ? visible.left() + i : firstColumn;
        offsets.push_back(turned ? (dib.GetHeight() - 1 - shownX) * rows.pitch : shownX);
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
        const std::uint32_t* base = turned ? rows[0] + shownY : rows[shownY];
        std::uint32_t* to = Row(m_image, y) + firstColumn;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            to[i] = base[offsets[i]];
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
    // Upright the painter reads the bitmap as it is; turned, one turned copy first.
    QImage shown;
    if (turned) {
        shown = QImage(dibHeight, dibWidth, QImage::Format_RGB32);
        TurnDib(dib, &shown, QRect(0, 0, shown.width(), shown.height()), QPoint(0, 0));
    } else {
        shown = ImageOfDib(dib);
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
    const CPixelRows<const std::uint32_t> rows = DibRows(dib);
    const CRows to = Rows();
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        CopyPixels(rows[y] + shown.left(), to[at.y() + y] + at.x() + shown.left(), shown.width());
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
