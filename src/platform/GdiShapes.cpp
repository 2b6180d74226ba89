/*
 * Draws fills, outlines, lines, polygons, single pixels and focus frames into the context's image.
 * Coordinates are layout units: with m_unit set, pixels are written straight into the rows,
 * otherwise through FillDevice, while wide lines and polygon fills use a painter. Plot and
 * HorizontalSpan clip but do not call Touch, so the shapes built on them must do so after drawing.
 * Polyline and Polygon draw through MoveTo and LineTo, which share m_position, and put the old
 * position back.
 */
#include "platform/Gdi.h"

#include "platform/GdiPixels.h"
#include "platform/TextLines.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using gdi::FromRgb;
using gdi::kColourBits;
using gdi::Row;
using gdi::ToQRect;
using gdi::ToRgb;

// Flips the colour bits and leaves the top byte alone, so drawing the same frame twice restores
// the pixels.
constexpr std::uint32_t kFocusXor = 0x00FFFFFF;

QPainter::CompositionMode ToComposition(int rop) {
    return rop == R2_XORPEN ? QPainter::RasterOp_SourceXorDestination
                            : QPainter::CompositionMode_SourceOver;
}

}  // namespace

void CDC::Plot(const CRows& rows, int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    if (!m_unit) {
        FillDevice(QRect(x, y, 1, 1), rgb, m_rop == R2_XORPEN);
        return;
    }
    std::uint32_t& p = rows[y][x];
    // The mask keeps XOR away from the top byte, which would otherwise lose its opaque value.
    p = m_rop == R2_XORPEN ? (p ^ (rgb & kColourBits)) : rgb;
}

// Covers x0 up to but not including x1.
void CDC::HorizontalSpan(const CRows& rows, int x0, int x1, int y, std::uint32_t rgb) {
    if (y < 0 || y >= m_height) {
        return;
    }
    // Clamping can reverse a span that lies outside: -5 to -2 becomes 0 to -2. Hence the x1 > x0
    // tests before FillDevice and std::fill.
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
    // Fills overwrite whatever m_rop says, unlike the pen and brush shapes.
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
        // The clamps keep the bands apart when the pen is thicker than half the rectangle. With
        // top 0, bottom 4 and pen 3 both band edges are 3, so rows 0 to 2 and row 3 are each drawn
        // once.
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

// Steps along the line with an integer error term and leaves out the end pixel. From (0, 0) to (4,
// 2) it plots (0, 0), (1, 1), (2, 1) and (3, 2). Joined segments thus plot their shared corner
// once, which matters under XOR.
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
        // Both tests must use the error from before this step, as the first one changes it.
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
    // The stroke reaches beyond the end points' box, so the area grows by a full pen width on each
    // side.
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
    // The position moves even when a null pen draws nothing.
    m_position = {x, y};
}

void CDC::Polyline(std::span<const POINT> points) {
    if (points.empty()) {
        return;
    }
    // LineTo moves the position, so it is saved here and restored after the last segment.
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
        // With the odd-even rule, areas that the outline encloses twice stay unfilled.
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    if (!m_pen.IsNull()) {
        const POINT saved = m_position;
        // Starting at the last point makes the first LineTo the closing edge, and each corner is
        // then drawn as the start of the next edge.
        MoveTo(points.back().x, points.back().y);
        for (const POINT& p : points) {
            LineTo(p.x, p.y);
        }
        m_position = saved;
    }
    // This covers the fill; the outline's lines have already reported their own areas, including
    // the pen's width.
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

// Outside the image the result is CLR_INVALID; inside, the pixel's top byte is dropped.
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
        // In a frame one row high, a second flip of the same pixel would undo the first.
        if (last > rect.top) {
            flip(x, last);
        }
    }
    // The corners belong to the horizontal edges, so the sides run from top + 1 to last - 1. The
    // test inside does the same for a frame one column wide.
    for (int y = rect.top + 1; y < last; ++y) {
        flip(rect.left, y);
        if (rect.right - 1 > rect.left) {
            flip(rect.right - 1, y);
        }
    }
    Touch(ToQRect(rect));
}
