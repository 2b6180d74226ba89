#include "platform/TextLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Glyph inks and glyph pixels a font keeps; past this it makes them afresh rather than grow for
// ever.
constexpr std::size_t kKeptInks = 4096;
constexpr std::size_t kKeptGlyphPixels = 1024;
// Lines drawn in place a font remembers: a screen redraws a few of them.
constexpr std::size_t kKeptDrawn = 4;
// Room around a glyph's outline when its ink is measured; ink reaching the edge is not trusted.
constexpr int kInkMargin = 4;
// Pen positions are kept in sixty-fourths of a pixel.
constexpr int kFractions = 64;
constexpr int kFractionBits = 6;
constexpr QRgb kUninked = 0xFF000000;

// A pen position in the device's pixels: its whole pixel and the sixty-fourths past it, the
// fraction the glyph cache draws a glyph at.
struct CPenPosition {
    std::int64_t whole;
    int fraction;
};

CPenPosition SplitPosition(qreal x) {
    const auto fixed = static_cast<std::int64_t>(std::llround(x * kFractions));
    const std::int64_t whole = fixed >> kFractionBits;
    return {whole, static_cast<int>(fixed - whole * kFractions)};
}

bool SamePixels(const QImage& image, const QRect& area, const std::vector<std::uint32_t>& pixels) {
    const auto rowBytes = static_cast<std::size_t>(area.width()) * sizeof(std::uint32_t);
    const CPixelRows<const std::uint32_t> rows = PixelRows(image);
    for (int y = 0; y < area.height(); ++y) {
        if (std::memcmp(rows[area.top() + y] + area.left(),
                        pixels.data() + static_cast<std::size_t>(y) * area.width(),
                        rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// Copies part (within area) of image into pixels, which hold area row by row.
void KeepPixels(const QImage& image, const QRect& area, const QRect& part,
                std::vector<std::uint32_t>* pixels) {
    const auto rowBytes = static_cast<std::size_t>(part.width()) * sizeof(std::uint32_t);
    const CPixelRows<const std::uint32_t> rows = PixelRows(image);
    for (int y = part.top(); y <= part.bottom(); ++y) {
        std::memcpy(pixels->data() + static_cast<std::size_t>(y - area.top()) * area.width() +
                        (part.left() - area.left()),
                    rows[y] + part.left(), rowBytes);
    }
}

}  // namespace

// x on the device's pixel grid; the ink is given from the whole pixel left of x.
std::optional<QRect> CTextFont::GlyphInk(quint32 glyph, qreal x) {
    const auto [whole, fraction] = SplitPosition(x);
    const std::uint64_t key =
        (static_cast<std::uint64_t>(glyph) << kFractionBits) | static_cast<std::uint64_t>(fraction);
    auto found = m_inks.constFind(key);
    if (found == m_inks.constEnd()) {
        if (static_cast<std::size_t>(m_inks.size()) == kKeptInks) {
            m_inks.clear();
        }
        found = m_inks.insert(key, MeasureInk(glyph, fraction));
    }
    if (!*found) {
        return std::nullopt;
    }
    return (*found)->translated(static_cast<int>(whole), 0);
}

void CTextFont::DrawAlone(QImage* scratch, quint32 glyph, const QPointF& pen,
                          const QColor& ink) const {
    QPainter painter(scratch);
    painter.setPen(ink);
    const QPointF origin(0, 0);
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setRawData(&glyph, &origin, 1);
    painter.drawGlyphRun(pen, run);
}

// Draws the glyph alone, white on black, and takes the pixels it changed; relative to its pen
// position's whole pixel on the baseline.
std::optional<QRect> CTextFont::MeasureInk(quint32 glyph, int fraction) const {
    const QRectF outline = m_raw.boundingRect(glyph);
    const int left = static_cast<int>(std::floor(outline.left())) - kInkMargin;
    const int top = static_cast<int>(std::floor(outline.top())) - kInkMargin;
    const int right = static_cast<int>(std::ceil(outline.right())) + kInkMargin;
    const int bottom = static_cast<int>(std::ceil(outline.bottom())) + kInkMargin;
    QImage scratch(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    if (scratch.isNull()) {
        return std::nullopt;
    }
    scratch.fill(kUninked);
    DrawAlone(&scratch, glyph, QPointF(-left + static_cast<qreal>(fraction) / kFractions, -top),
              Qt::white);
    QRect ink;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] != kUninked) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    if (ink.isEmpty()) {
        return QRect();
    }
    if (ink.left() == 0 || ink.top() == 0 || ink.right() == scratch.width() - 1 ||
        ink.bottom() == scratch.height() - 1) {
        return std::nullopt;
    }
    return ink.translated(left, top);
}

QRect CTextFont::DrawOpaqueLine(QImage* image, const CTextLine& line, const QRect& cell,
                                int baseline, const QRect& clip, COLORREF ink, COLORREF back) {
    const QRect visible = clip & image->rect();
    const auto drawn = std::find_if(m_drawn.begin(), m_drawn.end(), [&](const CDrawnLine& d) {
        return d.cell == cell && d.visible == visible && d.ink == ink && d.back == back;
    });
    QRect changed;
    if (drawn != m_drawn.end() && RedrawChanged(image, line, cell, baseline, &*drawn, &changed)) {
        std::rotate(m_drawn.begin(), drawn, drawn + 1);
        return changed;
    }
    {
        QPainter painter(image);
        painter.setClipRect(clip);
        painter.setPen(ToQColor(ink));
        painter.fillRect(cell, ToQColor(back));
        line.Draw(painter, cell.x(), baseline);
    }
    Remember(*image, line, cell, baseline, visible, ink, back);
    return cell.adjusted(-kInkOverhang, 0, kInkOverhang, 0) & clip;
}

std::optional<QRect> CTextFont::PlacedInk(const CTextLine& line, std::size_t i, const QRect& cell,
                                          int baseline) {
    const std::optional<QRect> ink = GlyphInk(line.glyphs[i], cell.x() + line.positions[i].x());
    if (!ink) {
        return std::nullopt;
    }
    return ink->translated(0, baseline);
}

// Drawing the whole line again would leave every pixel outside the glyphs that differ as it is,
// provided the cell still shows the line drawn last and no glyph of the new line inks outside
// the cell (drawn again there, it would darken what it inked before). So only the inks of the
// differing glyphs are filled and drawn again, with every glyph that reaches into them.
bool CTextFont::RedrawChanged(QImage* image, const CTextLine& line, const QRect& cell, int baseline,
                              CDrawnLine* drawn, QRect* changed) {
    if (!drawn->inside) {
        return false;
    }
    const std::size_t count = line.glyphs.size();
    const std::size_t before = drawn->glyphs.size();
    m_newInks.assign(drawn->inks.begin(),
                     drawn->inks.begin() + static_cast<std::ptrdiff_t>(std::min(count, before)));
    m_newInks.resize(count);
    QRect area;
    for (std::size_t i = 0; i < std::max(count, before); ++i) {
        if (i < count && i < before && line.glyphs[i] == drawn->glyphs[i] &&
            line.positions[i].x() == drawn->positions[i].x()) {
            continue;
        }
        if (i < before) {
            area |= drawn->inks[i];
        }
        if (i < count) {
            const std::optional<QRect> ink = PlacedInk(line, i, cell, baseline);
            if (!ink) {
                return false;
            }
            const QRect shown = *ink & drawn->visible;
            if (!shown.isEmpty() && !cell.contains(shown)) {
                return false;
            }
            m_newInks[i] = *ink;
            area |= *ink;
        }
    }
    if (!SamePixels(*image, drawn->kept, drawn->pixels)) {
        return false;
    }
    area &= drawn->kept;
    if (!area.isEmpty()) {
        RepaintArea(image, line, cell, baseline, drawn, area);
    }
    drawn->glyphs = line.glyphs;
    drawn->positions = line.positions;
    drawn->inks.swap(m_newInks);
    *changed = area;
    return true;
}

// The area filled again and every glyph of the line whose ink (in m_newInks) reaches into it
// drawn again.
void CTextFont::RepaintArea(QImage* image, const CTextLine& line, const QRect& cell, int baseline,
                            CDrawnLine* drawn, const QRect& area) {
    m_reaching.raw = line.raw;
    m_reaching.glyphs.clear();
    m_reaching.positions.clear();
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        if (m_newInks[i].intersects(area)) {
            m_reaching.glyphs.push_back(line.glyphs[i]);
            m_reaching.positions.push_back(line.positions[i]);
        }
    }
    if (m_reaching.glyphs.size() <= 1) {
        // One glyph alone in the area: its pixels on this background, kept from before.
        PutGlyph(image, area, cell.x(), baseline, drawn->ink, drawn->back);
    } else {
        QPainter painter(image);
        painter.setClipRect(area);
        painter.setPen(ToQColor(drawn->ink));
        painter.fillRect(area, ToQColor(drawn->back));
        m_reaching.Draw(painter, cell.x(), baseline);
    }
    KeepPixels(*image, drawn->kept, area, &drawn->pixels);
}

void CTextFont::Remember(const QImage& image, const CTextLine& line, const QRect& cell,
                         int baseline, const QRect& visible, COLORREF ink, COLORREF back) {
    auto drawn = std::find_if(m_drawn.begin(), m_drawn.end(), [&](const CDrawnLine& d) {
        return d.cell == cell && d.visible == visible && d.ink == ink && d.back == back;
    });
    if (drawn == m_drawn.end()) {
        if (m_drawn.size() == kKeptDrawn) {
            m_drawn.pop_back();
        }
        drawn = m_drawn.insert(m_drawn.begin(), CDrawnLine{});
    } else {
        std::rotate(m_drawn.begin(), drawn, drawn + 1);
        drawn = m_drawn.begin();
    }
    drawn->cell = cell;
    drawn->visible = visible;
    drawn->kept = cell & visible;
    drawn->ink = ink;
    drawn->back = back;
    drawn->glyphs = line.glyphs;
    drawn->positions = line.positions;
    drawn->inks.resize(line.glyphs.size());
    drawn->inside = true;
    for (std::size_t i = 0; i < line.glyphs.size() && drawn->inside; ++i) {
        const std::optional<QRect> placed = PlacedInk(line, i, cell, baseline);
        const QRect shown = placed ? *placed & visible : QRect();
        drawn->inside = placed && (shown.isEmpty() || cell.contains(shown));
        drawn->inks[i] = placed.value_or(QRect());
    }
    drawn->pixels.resize(static_cast<std::size_t>(drawn->kept.width()) * drawn->kept.height());
    KeepPixels(image, drawn->kept, drawn->kept, &drawn->pixels);
}

// Fills area with back and draws the one glyph of m_reaching, if any, from its kept pixels.
void CTextFont::PutGlyph(QImage* image, const QRect& area, int x, int baseline, COLORREF ink,
                         COLORREF back) {
    const CPixelRows<std::uint32_t> rows = PixelRows(*image);
    const std::uint32_t fill = ToQColor(back).rgb();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::fill(rows[y] + area.left(), rows[y] + area.left() + area.width(), fill);
    }
    if (m_reaching.glyphs.empty()) {
        return;
    }
    const CPenPosition at = SplitPosition(x + m_reaching.positions.front().x());
    const CGlyphPixels& glyph = GlyphPixels(m_reaching.glyphs.front(), at.fraction, ink, back);
    const QRect placed = glyph.ink.translated(static_cast<int>(at.whole), baseline);
    const QRect shown = placed & area;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        std::memcpy(rows[y] + shown.left(),
                    glyph.pixels.data() +
                        static_cast<std::ptrdiff_t>(y - placed.top()) * placed.width() +
                        (shown.left() - placed.left()),
                    static_cast<std::size_t>(shown.width()) * sizeof(std::uint32_t));
    }
}

const CTextFont::CGlyphPixels& CTextFont::GlyphPixels(quint32 glyph, int fraction, COLORREF ink,
                                                      COLORREF back) {
    const CGlyphKey key{
        (static_cast<std::uint64_t>(glyph) << kFractionBits) | static_cast<std::uint64_t>(fraction),
        (static_cast<std::uint64_t>(ink) << 32) | back};
    if (const auto found = m_glyphPixels.constFind(key); found != m_glyphPixels.constEnd()) {
        return *found;
    }
    if (static_cast<std::size_t>(m_glyphPixels.size()) == kKeptGlyphPixels) {
        m_glyphPixels.clear();
    }
    // Only asked for glyphs whose ink is known.
    const QRect inked = MeasureInk(glyph, fraction).value_or(QRect());
    CGlyphPixels drawn{inked, {}};
    if (!inked.isEmpty()) {
        QImage scratch(inked.size(), QImage::Format_RGB32);
        scratch.fill(ToQColor(back));
        DrawAlone(&scratch, glyph,
                  QPointF(-inked.left() + static_cast<qreal>(fraction) / kFractions, -inked.top()),
                  ToQColor(ink));
        drawn.pixels.resize(static_cast<std::size_t>(inked.width()) * inked.height());
        KeepPixels(scratch, scratch.rect(), scratch.rect(), &drawn.pixels);
    }
    return *m_glyphPixels.insert(key, drawn);
}
