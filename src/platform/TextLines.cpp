#include "platform/TextLines.h"

#include <QGlyphRun>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Shaped lines a font drew lately, for the labels and captions drawn again and again.
constexpr std::size_t kKeptLines = 32;
// Pairs a font keeps; past this it learns them afresh rather than grow for ever.
constexpr std::size_t kKeptPairs = 4096;
constexpr std::size_t kKeptFonts = 8;
// Characters and pairs a line may have shaped for learning them: a new screen of text is then
// learnt over a few draws rather than all at its first, which a line shaped whole draws.
constexpr int kLearnedPerLine = 8;
// A pair not shaped yet.
constexpr float kUnknownPair = std::numeric_limits<float>::infinity();

QFont ToQFont(const CFont& font) {
    QFont f;
    if (!font.face.isEmpty()) {
        f.setFamily(font.face);
    }
    f.setPixelSize(font.height > 0 ? font.height : kDefaultFontHeight);
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    return f;
}

// Characters whose shaping a line of them reproduces from single characters and pairs:
// left-to-right Latin or common characters without marks, controls or format characters.
bool IsSimpleCharacter(QChar c) {
    if (c.isSurrogate() ||
        (c.script() != QChar::Script_Common && c.script() != QChar::Script_Latin)) {
        return false;
    }
    switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
    }
    // Weak and neutral characters keep the order written only beside left-to-right text.
    switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
            return true;
        default:
            return false;
    }
}

std::shared_ptr<QTextLayout> LayOutLine(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Kept after the layout, or drawing would shape the line again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

// The glyphs of a few characters shaped as a line of their own, when they all come from raw.
std::optional<QGlyphRun> ShapedRun(const QString& text, const QFont& font, const QRawFont& raw,
                                   qreal* advance) {
    const auto layout = LayOutLine(text, font);
    const QList<QGlyphRun> runs = layout->glyphRuns();
    if (runs.size() != 1 || runs.front().rawFont() != raw) {
        return std::nullopt;
    }
    *advance = layout->lineAt(0).horizontalAdvance();
    return runs.front();
}

}  // namespace

void CTextLine::Draw(QPainter& painter, int x, int baseline) const {
    if (layout != nullptr) {
        // The line's own ascent taken off again: the baseline stays on the whole pixel.
        layout->draw(&painter, QPointF(x, baseline - layout->lineAt(0).ascent()));
        return;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setRawData(glyphs.data(), positions.data(), static_cast<int>(glyphs.size()));
    painter.drawGlyphRun(QPointF(x, baseline), run);
}

CTextFont::CTextFont(const CFont& selected)
    : m_key(selected),
      m_font(ToQFont(selected)),
      m_height(QFontMetrics(m_font).height()),
      m_ascent(QFontMetrics(m_font).ascent()),
      m_raw(QRawFont::fromFont(m_font)) {}

std::vector<CTextLine> CTextFont::LayOutText(const CString& text, unsigned format, int width) {
    std::vector<CTextLine> lines;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    if ((format & DT_SINGLELINE) != 0) {
        plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.push_back(ShapeLine(plain));
        return lines;
    }
    if ((format & DT_WORDBREAK) == 0 && !plain.contains(QLatin1Char('\n'))) {
        lines.push_back(ShapeLine(plain));
        return lines;
    }
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        if ((format & DT_WORDBREAK) == 0 || paragraph.isEmpty()) {
            lines.push_back(ShapeLine(paragraph));
            continue;
        }
        QTextLayout layout(paragraph, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) {
                part.chop(1);
            }
            // Shaped on its own, as a line of its own draws.
            lines.push_back(ShapeLine(part));
        }
    }
    return lines;
}

CTextLine CTextFont::ShapeLine(const QString& text) {
    CTextLine shaped{text, nullptr, {}, {}, {}, 0};
    // Cheaper than looking it up: a line of simple characters is put together each time.
    if (PutTogether(text, &shaped)) {
        return shaped;
    }
    const auto found = std::find_if(m_lines.begin(), m_lines.end(),
                                    [&](const CTextLine& line) { return line.text == text; });
    if (found != m_lines.end()) {
        std::rotate(m_lines.begin(), found, found + 1);
        return m_lines.front();
    }
    shaped.glyphs.clear();
    shaped.positions.clear();
    auto layout = LayOutLine(text, m_font);
    const QTextLine line = layout->lineAt(0);
    shaped.width = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
    shaped.layout = std::move(layout);
    if (m_lines.size() == kKeptLines) {
        m_lines.pop_back();
    }
    m_lines.insert(m_lines.begin(), shaped);
    return shaped;
}

// A line of simple characters placed as shaping it whole would place it; false for any other.
bool CTextFont::PutTogether(const QString& text, CTextLine* line) {
    // Underlines are drawn by the layout along the whole line.
    if (text.isEmpty() || m_key.underline || !m_raw.isValid()) {
        return false;
    }
    m_learning = kLearnedPerLine;
    line->glyphs.reserve(static_cast<std::size_t>(text.size()));
    line->positions.reserve(static_cast<std::size_t>(text.size()));
    // Copies: learning a character may move the ones learnt before.
    CCharGlyph previous;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<CCharGlyph> glyph = LearnCharacter(text[i]);
        if (!glyph || !glyph->simple) {
            return false;
        }
        if (i > 0) {
            const std::optional<qreal> offset = LearnPair(text[i - 1], text[i], previous, *glyph);
            if (!offset || std::isnan(*offset)) {
                return false;
            }
            x += *offset;
        }
        line->glyphs.push_back(glyph->index);
        line->positions.emplace_back(x, 0);
        previous = *glyph;
    }
    line->raw = m_raw;
    line->width = qRound(x + previous.advance);
    return true;
}

bool CTextFont::MayShape() {
    if (m_learning == 0) {
        return false;
    }
    --m_learning;
    return true;
}

std::optional<CTextFont::CCharGlyph> CTextFont::LearnCharacter(QChar c) {
    const bool direct = c.unicode() < kDirectEnd;
    if (direct && m_directChars[c.unicode()]) {
        return m_directChars[c.unicode()];
    }
    if (const auto found = m_chars.constFind(c.unicode()); found != m_chars.constEnd()) {
        return *found;
    }
    CCharGlyph glyph;
    if (IsSimpleCharacter(c)) {
        if (!MayShape()) {
            return std::nullopt;
        }
        qreal advance = 0;
        const std::optional<QGlyphRun> run = ShapedRun(QString(c), m_font, m_raw, &advance);
        if (run && run->glyphIndexes().size() == 1 && run->positions().front().x() == 0) {
            glyph = {run->glyphIndexes().front(), advance, true};
        }
    }
    if (direct) {
        m_directChars[c.unicode()] = glyph;
    } else {
        m_chars.insert(c.unicode(), glyph);
    }
    return glyph;
}

std::optional<qreal> CTextFont::LearnPair(QChar first, QChar second, const CCharGlyph& a,
                                          const CCharGlyph& b) {
    if (first.unicode() < kDirectEnd && second.unicode() < kDirectEnd) {
        if (m_directPairs.empty()) {
            m_directPairs.assign(static_cast<std::size_t>(kDirectEnd) * kDirectEnd, kUnknownPair);
        }
        float& offset = m_directPairs[static_cast<std::size_t>(first.unicode()) * kDirectEnd +
                                      second.unicode()];
        if (std::isinf(offset)) {
            if (!MayShape()) {
                return std::nullopt;
            }
            offset = static_cast<float>(ShapePair(first, second, a, b));
        }
        return offset;
    }
    const std::uint32_t key =
        (static_cast<std::uint32_t>(first.unicode()) << 16) | second.unicode();
    if (const auto found = m_pairs.constFind(key); found != m_pairs.constEnd()) {
        return *found;
    }
    if (!MayShape()) {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(m_pairs.size()) == kKeptPairs) {
        m_pairs.clear();
    }
    const qreal offset = ShapePair(first, second, a, b);
    m_pairs.insert(key, offset);
    return offset;
}

qreal CTextFont::ShapePair(QChar first, QChar second, const CCharGlyph& a,
                           const CCharGlyph& b) const {
    const std::array<QChar, 2> pair{first, second};
    qreal advance = 0;
    const std::optional<QGlyphRun> run =
        ShapedRun(QString(pair.data(), pair.size()), m_font, m_raw, &advance);
    if (run && run->glyphIndexes() == QList<quint32>{a.index, b.index}) {
        const QList<QPointF> positions = run->positions();
        if (positions[0].x() == 0 && positions[0].y() == positions[1].y()) {
            return positions[1].x();
        }
    }
    return std::numeric_limits<qreal>::quiet_NaN();
}
CTextFont& TextFont(const CFont& selected) {
    thread_local std::vector<std::unique_ptr<CTextFont>> kept;
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [&](const auto& font) { return font->GetKey() == selected; });
    if (found != kept.end()) {
        // Most recent first, so that the usual lookup ends at the first entry.
        std::rotate(kept.begin(), found, found + 1);
        return *kept.front();
    }
    if (kept.size() == kKeptFonts) {
        kept.pop_back();
    }
    kept.insert(kept.begin(), std::make_unique<CTextFont>(selected));
    return *kept.front();
}
