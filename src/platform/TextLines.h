// DrawText's lines in one font: shaped once, or put together from what the shaper made of each
// character and each pair of them, and the lines last drawn on an opaque background with the
// pixels they left, so that a line drawn again in its place repaints only the glyphs that changed
// (the archive cursor's time line, once a second).
#pragma once

#include "platform/Gdi.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Glyphs may overhang their advance box by a little; repaint reports include it.
inline constexpr int kInkOverhang = 2;

// One line, shaped once: its width is measured and its glyphs drawn from the same shaping.
struct CTextLine {
    QString text;
    std::shared_ptr<const QTextLayout> layout;  // null when put together from glyphs
    QRawFont raw;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;  // pen positions from the line's start, on its baseline
    int width = 0;

    // With its baseline starting at (x, baseline).
    void Draw(QPainter& painter, int x, int baseline) const;
};

class CTextFont {
public:
    explicit CTextFont(const CFont& selected);

    const CFont& GetKey() const { return m_key; }
    // The height of a line and the distance from its top to its baseline.
    int GetLineHeight() const { return m_height; }
    int GetAscent() const { return m_ascent; }

    // The lines as DrawText breaks them for the format and the rectangle's width.
    std::vector<CTextLine> LayOutText(const CString& text, unsigned format, int width);

    // A line put together from glyphs, drawn into image (one device pixel a layout pixel) with
    // its cell filled in back and its glyphs in ink, within clip. When the cell still holds the
    // pixels of the line drawn there last in these colours, only the glyphs that differ are
    // drawn again. Gives the area whose pixels may have changed.
    QRect DrawOpaqueLine(QImage* image, const CTextLine& line, const QRect& cell, int baseline,
                         const QRect& clip, COLORREF ink, COLORREF back);

private:
    // What the shaper makes of a character alone.
    struct CCharGlyph {
        quint32 index = 0;
        qreal advance = 0;  // alone, which is also its advance at the end of a line
        bool simple = false;
    };
    // A line as last drawn on an opaque background, and the pixels of its cell afterwards.
    struct CDrawnLine {
        QRect cell;
        QRect visible;  // the clip within the image
        QRect kept;     // the cell within that: the pixels below
        COLORREF ink = 0;
        COLORREF back = 0;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;  // from the cell's left edge
        std::vector<QRect> inks;         // what each glyph's drawing may change
        bool inside = false;             // every ink known and within the cell where visible
        std::vector<std::uint32_t> pixels;
    };

    CTextLine ShapeLine(const QString& text);
    bool PutTogether(const QString& text, CTextLine* line);
    // Whether this line may still shape something to learn it.
    bool MayShape();
    // None while not learnt yet and the line may shape no more.
    std::optional<CCharGlyph> LearnCharacter(QChar c);
    std::optional<qreal> LearnPair(QChar first, QChar second, const CCharGlyph& a,
                                   const CCharGlyph& b);
    qreal ShapePair(QChar first, QChar second, const CCharGlyph& a, const CCharGlyph& b) const;
    std::optional<QRect> GlyphInk(quint32 glyph, qreal x);
    std::optional<QRect> MeasureInk(quint32 glyph, int fraction) const;
    void DrawAlone(QImage* scratch, quint32 glyph, const QPointF& pen, const QColor& ink) const;
    // A glyph drawn alone in ink on back: its ink's rectangle (as GlyphInk gives it) and the
    // pixels there, as drawing it leaves them.
    struct CGlyphPixels {
        QRect ink;
        std::vector<std::uint32_t> pixels;
    };
    const CGlyphPixels& GlyphPixels(quint32 glyph, int fraction, COLORREF ink, COLORREF back);
    void PutGlyph(QImage* image, const QRect& area, int x, int baseline, COLORREF ink,
                  COLORREF back);
    std::optional<QRect> PlacedInk(const CTextLine& line, std::size_t i, const QRect& cell,
                                   int baseline);
    bool RedrawChanged(QImage* image, const CTextLine& line, const QRect& cell, int baseline,
                       CDrawnLine* drawn, QRect* changed);
    void RepaintArea(QImage* image, const CTextLine& line, const QRect& cell, int baseline,
                     CDrawnLine* drawn, const QRect& area);
    void Remember(const QImage& image, const CTextLine& line, const QRect& cell, int baseline,
                  const QRect& visible, COLORREF ink, COLORREF back);

    CFont m_key;
    QFont m_font;
    int m_height;
    int m_ascent;
    std::vector<CTextLine> m_lines;  // most recent first
    int m_learning = 0;              // what the line being put together may still shape
    QRawFont m_raw;                  // the font engine that simple characters come from
    // ASCII, which most lines are, looked up directly: a line takes a lookup for every
    // character and every pair.
    static constexpr char16_t kDirectEnd = 128;
    std::array<std::optional<CCharGlyph>, kDirectEnd> m_directChars;
    std::vector<float> m_directPairs;  // by first and second character, once a pair is used
    QHash<char16_t, CCharGlyph> m_chars;
    // Where the shaper puts a pair's second glyph from its first (kerning included); NaN when
    // the pair comes out otherwise (a ligature, another font).
    QHash<std::uint32_t, qreal> m_pairs;
    // The pixels a glyph's drawing may change, by glyph and sixty-fourth of a pixel; none when
    // they could not be told.
    QHash<std::uint64_t, std::optional<QRect>> m_inks;
    // By glyph and fraction, and by ink and back colour.
    using CGlyphKey = std::pair<std::uint64_t, std::uint64_t>;
    QHash<CGlyphKey, CGlyphPixels> m_glyphPixels;
    std::vector<CDrawnLine> m_drawn;  // most recent first
    // Kept between lines so that redrawing one allocates nothing.
    std::vector<QRect> m_newInks;
    CTextLine m_reaching;
};

// The fonts this thread draws with, each resolved once. Per thread, as the text engine keeps
// its fonts: the data thread and the user-interface thread draw text at once.
CTextFont& TextFont(const CFont& selected);
