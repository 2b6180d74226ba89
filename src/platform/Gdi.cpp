/*
 * Draws fills and text into a 32-bit QImage, owned or borrowed, and records which area was
 * touched. The constructors settle the scale and the layout size; after that callers use layout
 * pixels, and DeviceRect turns an area into device pixels before FillDevice writes them through
 * raw row pointers. Touch gathers the changed area, in layout pixels, for the owner's repaint. The
 * selected font, colours and modes stay in force until replaced, so what a call draws depends on
 * the calls before it.
 */
#include "platform/Gdi.h"

#include "platform/GdiPixels.h"
#include "platform/TextLines.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using gdi::kColourBits;
using gdi::ToQRect;
using gdi::ToRgb;

bool IsSupportedFormat(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// The layout side of an image side: the largest whose device pixels fit.
int LayoutSide(int device, double scale) {
    // Starts just above the quotient and steps down until the rounded size fits: for 100 device
    // pixels at scale 1.5, 68 needs 102, 67 needs 101, and 66 needs 99 and is returned.
    int side = static_cast<int>(std::ceil(device / scale)) + 1;
    while (side > 0 && ToDevicePixels(side, scale) > device) {
        --side;
    }
    return side;
}

}  // namespace

// Rounds halves up, below zero too, so a shared edge gets the same number from both sides. At
// scale 1.5 layout pixel 0 covers device pixels 0 and 1, layout pixel 1 only device pixel 2.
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
    // Written as a negation so that NaN is refused as well.
    if (!(m_scale > 0)) {
        throw std::invalid_argument("CDC: a device pixel ratio of 0");
    }
    m_unit = m_scale == 1.0;
    m_width = m_unit ? target->width() : LayoutSide(target->width(), m_scale);
    m_height = m_unit ? target->height() : LayoutSide(target->height(), m_scale);
}

// Relies on m_ownImage being declared before m_image: members are built in that order, and the
// second takes its pointer from the first.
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
    // A small scale can round a side to 0: 1 layout pixel at 0.4 gives floor(0.9), and the image
    // is null.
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
    // QRect::right() is the last column inside, RECT's right the first one outside, hence left
    // plus width.
    return {m_drawn.left(), m_drawn.top(), m_drawn.left() + m_drawn.width(),
            m_drawn.top() + m_drawn.height()};
}

void CDC::Touch(const QRect& area) {
    // Clipped first, so that drawing past the edge does not widen the bounds beyond the context;
    // an area wholly outside adds nothing.
    const QRect clipped = area & LayoutRect();
    m_drawn |= clipped;
    m_drawnRegion += clipped;
}

QRect CDC::DeviceRect(const QRect& layout) const {
    if (m_unit) {
        return layout;
    }
    // Converts both edges and subtracts; scaling the width by itself could leave gaps or overlaps
    // between neighbours.
    const int left = Device(layout.left());
    const int top = Device(layout.top());
    return QRect(left, top, Device(layout.left() + layout.width()) - left,
                 Device(layout.top() + layout.height()) - top);
}

CPixelRows<std::uint32_t> PixelRows(QImage& image) {
    // The pitch counts pixels, so a row of 400 bytes gives 100. The pointer goes stale if the
    // image is later detached or replaced.
    return {reinterpret_cast<std::uint32_t*>(image.bits()),
            image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

CPixelRows<const std::uint32_t> PixelRows(const QImage& image) {
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()),
            image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

CPixelRows<std::uint32_t> DibRows(CDib& dib) {
    // Using the width as pitch relies on rows stored top first with no padding between them.
    return {dib.Row(0), dib.GetWidth()};
}

CPixelRows<const std::uint32_t> DibRows(const CDib& dib) {
    return {dib.Row(0), dib.GetWidth()};
}

CDC::CRows CDC::Rows() const {
    return PixelRows(*m_image);
}

void CDC::FillDevice(const QRect& layout, std::uint32_t rgb, bool mix) {
    // This clip keeps the raw writes below inside the image. Touch is not called here, so
    // recording the area is left to the caller.
    const QRect area = DeviceRect(layout) & m_image->rect();
    if (area.isEmpty()) {
        return;
    }
    const CRows rows = Rows();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint32_t* row = rows[y];
        if (mix) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Flips only the bits in kColourBits, so a second pass with the same colour
                // restores the pixel.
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
            // With top 10, bottom 40 and a line height of 12 this gives 10 + (30 - 12) / 2 = 19.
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
        // This path hands over image pixels without a painter to scale them, so it is taken only
        // at scale 1, where they equal layout pixels.
        const CTextLine& line = lines.front();
        const QRect cell(lineLeft(line), y, line.width, lineHeight);
        Touch(textFont.DrawOpaqueLine(m_image, line, cell, y + textFont.GetAscent(),
                                      clip ? box : m_image->rect(), m_textColour, m_bkColour));
        return textHeight;
    }
    // The painter applies the image's device pixel ratio itself, so layout coordinates go in
    // unscaled.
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
        // Glyphs can reach past their line's width, so the recorded area is widened on both sides;
        // otherwise a repaint could cut them off.
        const QRect inked = cell.adjusted(-kInkOverhang, 0, kInkOverhang, 0);
        Touch(clip ? inked & box : inked);
        y += lineHeight;
    }
    return textHeight;
}
