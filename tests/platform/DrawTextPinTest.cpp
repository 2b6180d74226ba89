// DrawText against a plain drawing of the same text: every line measured with QFontMetrics and
// drawn with QPainter::drawText at its whole-pixel baseline. Every pixel, the returned height and
// the measured rectangle must agree, so that a faster text path changes nothing on the screen.
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// Paper, ink and back are three different colours, so an untouched pixel, a letter and an opaque
// background cannot pass for one another in a comparison.
constexpr COLORREF kPaper = RGB(0x4A, 0x4F, 0x55);
constexpr COLORREF kInk = RGB(0xF0, 0xE0, 0x20);
constexpr COLORREF kBack = RGB(0x10, 0x30, 0x90);
// Width and height are in logical units. The image behind a context has more pixels when scaled:
// 300 by 135 at 1.5, and 400 by 180 at 2.0.
constexpr int kWidth = 200;
constexpr int kHeight = 90;

// One drawing to compare: the same values go to CDC::DrawText and to DrawReference. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct CCase {
    const char* name;
    CString text;
    unsigned format;
    int bkMode;
    CFont font;
    RECT rect;
    double scale;
};

// GoogleTest finds this by argument lookup and prints the name for a failing case; without it the
// report would show the raw bytes of the struct.
void PrintTo(const CCase& c, std::ostream* out) {
    *out << c.name;
}

CFont Font(int height, bool bold = false, bool underline = false) {
    CFont font;
    font.height = height;
    font.bold = bold;
    font.underline = underline;
    return font;
}

QFont ReferenceFont(const CFont& font) {
    QFont f;
    if (!font.face.isEmpty()) {
        f.setFamily(font.face);
    }
    // A height of 0, which Font(0) and CFont() stand for in these tests, becomes the default
    // height. QFont accepts only pixel sizes above zero.
    f.setPixelSize(font.height > 0 ? font.height : kDefaultFontHeight);
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    return f;
}

// A COLORREF keeps red in its lowest byte while Qt's packed colour keeps blue there, so the value
// is taken apart and not cast.
QColor ReferenceColour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The lines as a plain drawing breaks them: paragraphs at newlines, words wrapped to the width,
// spaces at a wrapped line's end dropped.
std::vector<QString> ReferenceLines(const CString& text, const QFont& font, unsigned format,
                                    int width) {
    // Carriage returns go first, so "\r\n" counts as one break. On a single line
    // "one\ntwo\r\nthree" becomes "one two three", with one space at each join.
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    if ((format & DT_SINGLELINE) != 0) {
        return {plain.replace(QLatin1Char('\n'), QLatin1Char(' '))};
    }
    std::vector<QString> lines;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        // An empty paragraph stays as an empty line and keeps its height: "first
        // line\nsecond\n\nfourth" gives four lines, the third of them blank.
        if ((format & DT_WORDBREAK) == 0 || paragraph.isEmpty()) {
            lines.push_back(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // The width must be set before the next line is created, because it decides how many
        // characters this line takes. A rectangle without width still gives a line width of 1. A
        // word wider than the line is not split under WordWrap.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            QString part =
                paragraph.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
            // The layout counts the spaces at a break as part of the line. Left in, they would
            // widen the opaque background and shift centred or right-aligned text.
            while (!part.isEmpty() && part.back().isSpace()) {
                part.chop(1);
            }
            lines.push_back(part);
        }
    }
    return lines;
}

// Draws c into image as the plain drawing does; returns the height, sets rect for DT_CALCRECT.
int DrawReference(QImage* image, const CCase& c, RECT* rect) {
    const QFont font = ReferenceFont(c.font);
    const QFontMetrics metrics(font);
    const std::vector<QString> lines = ReferenceLines(c.text, font, c.format, rect->Width());
    const int lineHeight = metrics.height();
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    // Measuring keeps the left and top edges and moves only right and bottom, so wrapped text
    // shrinks the rectangle to its widest line. It returns before a painter exists, which leaves
    // the image untouched.
    if ((c.format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    int y = rect->top;
    // Vertical alignment counts only together with DT_SINGLELINE; several lines start at the top
    // whatever the flags say.
    if ((c.format & DT_SINGLELINE) != 0) {
        if ((c.format & DT_VCENTER) != 0) {
            // A line taller than its rectangle starts above it, and integer division rounds
            // towards zero. With a rectangle from 10 to 22 and a line height of 19, (12 - 19) / 2
            // is -3, so y is 7. The drawing under test has to round the same way to agree on every
            // pixel.
            y = rect->top + (rect->Height() - lineHeight) / 2;
        } else if ((c.format & DT_BOTTOM) != 0) {
            y = rect->bottom - lineHeight;
        }
    }
    QPainter painter(image);
    painter.setFont(font);
    painter.setPen(ReferenceColour(kInk));
    // The clip holds for the opaque background as well as for the letters. It is built from width
    // and height because a RECT's right and bottom edges lie just outside it.
    if ((c.format & DT_NOCLIP) == 0) {
        painter.setClipRect(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
    }
    for (const QString& line : lines) {
        const int width = metrics.horizontalAdvance(line);
        int x = rect->left;
        if ((c.format & DT_CENTER) != 0) {
            // Text wider than the rectangle begins left of it: with a rectangle from 60 to 140 and
            // a text 201 wide, (80 - 201) / 2 is -60 and x is 0. The clip then cuts both ends.
            x = rect->left + (rect->Width() - width) / 2;
        } else if ((c.format & DT_RIGHT) != 0) {
            x = rect->right - width;
        }
        // The background covers the text's own advance width and line height, not the whole
        // rectangle, so an empty line fills nothing.
        if (c.bkMode == OPAQUE) {
            painter.fillRect(QRect(x, y, width, lineHeight), ReferenceColour(kBack));
        }
        // Drawing at a point places the baseline there, not the top of the line, hence the added
        // ascent.
        painter.drawText(QPoint(x, y + metrics.ascent()), line);
        y += lineHeight;
    }
    return textHeight;
}

// The spaces at both ends are part of the test: without DT_WORDBREAK they are kept, count towards
// the width and carry the opaque background beyond the words.
const CString kCursorLine = QStringLiteral("          Cursor at 10:30:00 - 9 Mar 2024          ");
const CString kWrapped = QStringLiteral("a text long enough to wrap over several lines, AV To");

// The array's size must match the entries. One entry too few would leave an empty case whose name
// is null, and the name function at the end builds a string from it. The DT_CALCRECT cases start
// with a rectangle of no height and 80 wide, so a measured height cannot come from the input, and
// the wrapped one has a width to break at.
const std::array<CCase, 24> kCases{{
    {"CursorLine", kCursorLine, DT_CENTER, OPAQUE, Font(0), {3, 20, 197, 33}, 1.0},
    {"SingleLeft",
     QStringLiteral("Camera 12"),
     DT_SINGLELINE,
     TRANSPARENT,
     Font(14),
     {5, 5, 150, 40},
     1.0},
    {"SingleCentredBoth",
     QStringLiteral("HMMH Wave"),
     DT_SINGLELINE | DT_CENTER | DT_VCENTER,
     OPAQUE,
     Font(14),
     {10, 10, 190, 80},
     1.0},
    {"SingleRightBottom",
     QStringLiteral("10:30"),
     DT_SINGLELINE | DT_RIGHT | DT_BOTTOM,
     OPAQUE,
     Font(11),
     {0, 0, 120, 60},
     1.0},
    {"SingleNewlinesJoined",
     QStringLiteral("one\ntwo\r\nthree"),
     DT_SINGLELINE,
     TRANSPARENT,
     Font(12),
     {2, 2, 198, 30},
     1.0},
    {"Paragraphs",
     QStringLiteral("first line\nsecond\n\nfourth"),
     DT_CENTER,
     OPAQUE,
     Font(12),
     {0, 0, 200, 90},
     1.0},
    {"WordBreak", kWrapped, DT_WORDBREAK, TRANSPARENT, Font(14), {20, 0, 110, 90}, 1.0},
    {"WordBreakCentredOpaque",
     kWrapped,
     DT_WORDBREAK | DT_CENTER,
     OPAQUE,
     Font(12, true),
     {10, 5, 120, 90},
     1.0},
    {"CalcRectSingle",
     kCursorLine,
     DT_SINGLELINE | DT_CALCRECT,
     OPAQUE,
     Font(0),
     {10, 5, 90, 5},
     1.0},
    {"CalcRectWordBreak",
     kWrapped,
     DT_WORDBREAK | DT_CALCRECT,
     TRANSPARENT,
     Font(14),
     {10, 5, 90, 5},
     1.0},
    {"Clipped",
     QStringLiteral("MMMMMMMMMM Clipped"),
     DT_VCENTER | DT_SINGLELINE,
     OPAQUE,
     Font(16),
     {10, 10, 60, 22},
     1.0},
    {"NoClip",
     QStringLiteral("MMMMMMMMMM NoClip"),
     DT_NOCLIP,
     OPAQUE,
     Font(16),
     {10, 10, 60, 22},
     1.0},
    {"Underline",
     QStringLiteral("Underlined gjpq"),
     DT_SINGLELINE | DT_CENTER,
     TRANSPARENT,
     Font(14, false, true),
     {0, 10, 200, 40},
     1.0},
    {"BoldUnderlineOpaque",
     QStringLiteral("Bold und fi ffl"),
     DT_SINGLELINE,
     OPAQUE,
     Font(15, true, true),
     {4, 4, 190, 40},
     1.0},
    {"ScaledCentred",
     kCursorLine,
     DT_CENTER | DT_SINGLELINE | DT_VCENTER,
     OPAQUE,
     Font(0),
     {3, 10, 197, 40},
     1.5},
    {"ScaledWordBreak",
     kWrapped,
     DT_WORDBREAK | DT_RIGHT,
     TRANSPARENT,
     Font(13, false, true),
     {10, 5, 100, 90},
     2.0},
    // Lines that a line put together from single characters and pairs would get wrong.
    {"KernedPairs",
     QStringLiteral("AVATAR To Wa Ty. LT P, F."),
     DT_SINGLELINE,
     OPAQUE,
     Font(16),
     {2, 10, 198, 40},
     1.0},
    {"Ligatures",
     QStringLiteral("fi fl ffi office waffle"),
     DT_SINGLELINE | DT_CENTER,
     TRANSPARENT,
     Font(15, true),
     {0, 10, 200, 40},
     1.0},
    {"GreekAndCyrillic",
     QStringLiteral("Ελληνικά Русский"),
     DT_SINGLELINE,
     OPAQUE,
     Font(14),
     {2, 10, 198, 40},
     1.0},
    {"RightToLeft",
     QStringLiteral("Kamera שלום 12 مرحبا 3"),
     DT_SINGLELINE | DT_CENTER,
     OPAQUE,
     Font(14),
     {0, 10, 200, 40},
     1.0},
    {"CombiningMarks",
     QStringLiteral("Cafe\u0301 a\u0308o\u0308 Zu\u0308rich"),
     DT_SINGLELINE,
     OPAQUE,
     Font(14),
     {2, 10, 198, 40},
     1.0},
    {"EastAsian",
     QStringLiteral("カメラ 1 - 録画 10:30"),
     DT_SINGLELINE,
     TRANSPARENT,
     Font(13),
     {2, 10, 198, 40},
     1.0},
    {"LatinAccentsAndSymbols",
     QStringLiteral("Łódź Ærø Ñandú ½ € © ° ± × ¿¡"),
     DT_SINGLELINE,
     OPAQUE,
     Font(13),
     {2, 10, 198, 40},
     1.0},
    {"ScaledPutTogether",
     QStringLiteral("AVATAR 10:30:07 - 9 Mar 2024"),
     DT_SINGLELINE | DT_CENTER,
     OPAQUE,
     Font(0),
     {3, 10, 197, 40},
     1.5},
}};

class DrawTextPinTest : public ::testing::TestWithParam<CCase> {};

// A line seen often enough is put together from the characters and pairs learnt from it; the
// checks then cover that way of drawing it too.
constexpr int kTimesToLearn = 20;

// The scratch context is gone before the test draws, so this helps only as far as what is learnt
// is kept outside a single CDC. The scratch picture itself is never looked at.
void Learn(const CString& text, const CFont& font, unsigned format, const RECT& rect) {
    CDC scratch(kWidth, kHeight);
    scratch.SelectFont(font);
    for (int i = 0; i < kTimesToLearn; ++i) {
        // Each pass starts from a fresh copy, because DT_CALCRECT writes into the rectangle and a
        // narrower one would change how the next pass wraps the text.
        RECT at = rect;
        scratch.DrawText(text, &at, format);
    }
}

TEST_P(DrawTextPinTest, DrawsAndMeasuresAsThePlainDrawing) {
    const CCase& c = GetParam();
    Learn(c.text, c.font, c.format, c.rect);
    CDC dc(kWidth, kHeight, c.scale);
    dc.FillRect({0, 0, kWidth, kHeight}, kPaper);
    // Deep copies, so later drawing into the context changes neither of them. blank stays as it
    // is, to tell at the end whether something was drawn at all.
    const QImage blank = dc.GetImage().copy();
    QImage expected = blank.copy();
    // DrawReference works in logical units and relies on the image's ratio to scale them. If the
    // copy had lost the ratio, the two drawings would differ for a reason that has nothing to do
    // with text.
    ASSERT_EQ(expected.devicePixelRatio(), c.scale);

    dc.SelectFont(c.font);
    dc.SetTextColor(kInk);
    dc.SetBkColor(kBack);
    dc.SetBkMode(c.bkMode);
    RECT drawn = c.rect;
    const int height = dc.DrawText(c.text, &drawn, c.format);
    RECT reference = c.rect;
    // This call does two things: it returns the height to compare and draws the reference into
    // expected, so it must come before the pixels are compared.
    EXPECT_EQ(height, DrawReference(&expected, c, &reference));
    EXPECT_EQ(drawn, reference);
    ASSERT_EQ(dc.GetImage().size(), expected.size());
    // Differences are counted and checked once, since a check for each pixel could report up to
    // 18,000 failures for one case at scale 1. The sizes were asserted equal first, so each x and
    // y is valid in both images.
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += dc.GetImage().pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Measuring draws nothing; drawing draws something, so that equal images say something.
    EXPECT_EQ(dc.GetImage() == blank, (c.format & DT_CALCRECT) != 0);
}

// One context drawing several fonts in turn keeps each its own.
TEST(DrawTextFontTest, ChangingTheFontBetweenCallsDrawsEachAsAlone) {
    // The first and last fonts share the height 11 and differ only in the underline, so a context
    // that told fonts apart by height alone would fail.
    const std::array<CFont, 3> fonts{Font(11), Font(16, true), Font(11, false, true)};
    CDC together(kWidth, kHeight);
    together.FillRect({0, 0, kWidth, kHeight}, kPaper);
    together.SetTextColor(kInk);
    together.SetBkMode(TRANSPARENT);
    QImage expected = together.GetImage().copy();
    int top = 0;
    for (const CFont& font : fonts) {
        together.SelectFont(font);
        // The rows start at 0, 25 and 50, so the last ends at 75, inside the height of 90. No row
        // overlaps another.
        RECT rect{0, top, kWidth, top + 25};
        together.DrawText(QStringLiteral("Font change"), &rect, DT_SINGLELINE);
        const CCase c{"", QStringLiteral("Font change"), DT_SINGLELINE, TRANSPARENT, font, rect,
                      1.0};
        RECT reference = rect;
        DrawReference(&expected, c, &reference);
        top += 25;
    }
    EXPECT_EQ(together.GetImage(), expected);
}

// The UI thread and the data thread draw text at once, each in other fonts: every line comes out
// as the same line drawn alone.
TEST(DrawTextFontTest, TwoThreadsDrawingOtherFontsAtOnceDrawAsAlone) {
    constexpr int kRounds = 200;
    // No font appears in both rows: each thread switches between two fonts that the other never
    // uses.
    const std::array<std::array<CFont, 2>, 2> fonts{
        {{Font(11), Font(16, true)}, {Font(13, false, true), Font(0)}}};
    // Each call makes its own context and returns a copy of its image, so what two threads can
    // share here lies behind CDC and not in the test.
    const auto draw = [](const CFont& font) {
        CDC dc(kWidth, kHeight);
        dc.FillRect({0, 0, kWidth, kHeight}, kPaper);
        dc.SelectFont(font);
        RECT rect{0, 0, kWidth, kHeight};
        dc.DrawText(kCursorLine, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        return dc.GetImage().copy();
    };
    std::array<std::array<QImage, 2>, 2> alone;
    // The pictures to compare with are drawn before the second thread starts, with nothing running
    // beside them.
    for (std::size_t t = 0; t < fonts.size(); ++t) {
        for (std::size_t f = 0; f < fonts[t].size(); ++f) {
            alone[t][f] = draw(fonts[t][f]);
        }
    }
    // Each thread adds only to its own element, so the counters need no lock, and the check is
    // made once, on the test's thread, after both have finished.
    std::array<int, 2> wrong{};
    const auto run = [&](std::size_t t) {
        for (int round = 0; round < kRounds; ++round) {
            const std::size_t f = static_cast<std::size_t>(round) % fonts[t].size();
            wrong[t] += draw(fonts[t][f]) == alone[t][f] ? 0 : 1;
        }
    };
    // run refers to local variables, so the thread must be joined before they are read or go out
    // of scope. run(0) works on this thread meanwhile, which makes the two overlap.
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(wrong, (std::array<int, 2>{}));
}

// Lines drawn one after the other in the same place, as the timeline's cursor redraws its time:
// each must leave what drawing it over the one before leaves, whatever part of it changed. A
// foreign pixel set between two draws stands for someone else drawing into the line.
struct CSequence {
    const char* name;
    std::vector<CString> texts;
    unsigned format;
    CFont font;
    RECT rect;
    double scale;
    int pokeBefore = -1;  // the index of the text before which the pixel is set
};

void PrintTo(const CSequence& c, std::ostream* out) {
    *out << c.name;
}

// The spacing is that of kCursorLine, and CursorAt("10:30:00") gives the same text. Both parts
// must be Latin-1, as QLatin1String reads them.
CString CursorAt(const char* time, const char* date = "9 Mar 2024") {
    return QStringLiteral("          Cursor at %1 - %2          ")
        .arg(QLatin1String(time), QLatin1String(date));
}

// The steps differ in how much of the line changes: one digit, two digits, nothing at all
// (10:30:11 comes twice), or nearly everything. A longer date moves the centred line as a whole,
// so characters that stay the same still have to be drawn in a new place.
const CSequence kSequences[] = {
    {"SecondsTick",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:02"), CursorAt("10:30:19"),
      CursorAt("10:30:11"), CursorAt("10:30:11"), CursorAt("10:30:59"), CursorAt("10:31:00"),
      CursorAt("10:59:59"), CursorAt("11:00:00")},
     DT_CENTER,
     Font(0),
     {3, 20, 197, 35},
     1.0},
    {"DateAndWidthChange",
     {CursorAt("23:59:59", "9 Mar 2024"), CursorAt("00:00:00", "10 Mar 2024"),
      CursorAt("00:00:01", "10 Mar 2024"), CursorAt("1:00:01 AM", "3/10/24"),
      CursorAt("1:00:02 AM", "3/10/24")},
     DT_CENTER,
     Font(0),
     {3, 20, 197, 35},
     1.0},
    {"KerningChangesAlongTheLine",
     {QStringLiteral("AVA To 1"), QStringLiteral("AWA To 1"), QStringLiteral("AWA Tu 1"),
      QStringLiteral("AWA Tu 7"), QStringLiteral("AVA Yo 7")},
     DT_SINGLELINE | DT_CENTER | DT_VCENTER,
     Font(18),
     {10, 10, 190, 50},
     1.0},
    {"ClippedWiderThanTheRectangle",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:12"), CursorAt("10:31:12")},
     DT_CENTER | DT_SINGLELINE,
     Font(0),
     {60, 20, 140, 35},
     1.0},
    {"ClippedVertically",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:08")},
     DT_CENTER,
     Font(16),
     {3, 20, 197, 29},
     1.0},
    {"NoClipOutsideTheImage",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:04")},
     DT_NOCLIP,
     Font(0),
     {-40, 80, 150, 95},
     1.0},
    {"DescendersAndAccents",
     {QStringLiteral("jgpq ÅÉÎ 10"), QStringLiteral("jgpq ÅÉÎ 11"), QStringLiteral("jgpy ÅÉÎ 11")},
     DT_SINGLELINE | DT_CENTER,
     Font(14, true),
     {0, 20, 200, 36},
     1.0},
    {"SomeoneDrewInBetween",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:02")},
     DT_CENTER,
     Font(0),
     {3, 20, 197, 35},
     1.0,
     2},
    {"FromPutTogetherToShapedAndBack",
     {CursorAt("10:30:00"), QStringLiteral("          Cursor at 10:30:01 - ffi          "),
      CursorAt("10:30:02"), CursorAt("10:30:03")},
     DT_CENTER,
     Font(0),
     {3, 20, 197, 35},
     1.0},
    {"Scaled",
     {CursorAt("10:30:00"), CursorAt("10:30:01"), CursorAt("10:30:12")},
     DT_CENTER,
     Font(0),
     {3, 20, 197, 35},
     1.5},
};

// Inside the cursor line's cell, away from its seconds.
constexpr POINT kPoke{30, 26};
constexpr COLORREF kPokeColour = RGB(0xFF, 0x00, 0xFF);

class DrawTextSequenceTest : public ::testing::TestWithParam<CSequence> {};

TEST_P(DrawTextSequenceTest, EachLineLeavesWhatDrawingItPlainlyLeaves) {
    const CSequence& c = GetParam();
    // Every text is learnt before the first one is drawn, so that learning never falls between two
    // draws of the sequence.
    for (const CString& text : c.texts) {
        Learn(text, c.font, c.format, c.rect);
    }
    CDC dc(kWidth, kHeight, c.scale);
    dc.FillRect({0, 0, kWidth, kHeight}, kPaper);
    // This image is carried through the whole loop and never cleared. What a wider earlier line
    // leaves beside a narrower one is therefore expected to remain.
    QImage expected = dc.GetImage().copy();
    dc.SelectFont(c.font);
    dc.SetTextColor(kInk);
    dc.SetBkColor(kBack);
    dc.SetBkMode(OPAQUE);
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        // The pixel goes into both images. The reference then paints its whole line over it, so a
        // redraw that touched only the changed seconds would leave it standing and be caught.
        if (static_cast<int>(i) == c.pokeBefore) {
            dc.SetPixel(kPoke.x, kPoke.y, kPokeColour);
            // The block ends this painter before DrawReference opens its own; an image can have
            // only one active painter at a time.
            QPainter painter(&expected);
            painter.fillRect(QRect(kPoke.x, kPoke.y, 1, 1), ReferenceColour(kPokeColour));
        }
        RECT drawn = c.rect;
        dc.DrawText(c.texts[i], &drawn, c.format);
        const CCase plain{c.name, c.texts[i], c.format, OPAQUE, c.font, c.rect, c.scale};
        RECT reference = c.rect;
        DrawReference(&expected, plain, &reference);
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                differing += dc.GetImage().pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "after text " << i << ": " << c.texts[i].toStdString();
    }
}

// A line drawn again over itself reports every pixel it changed, so that the window repaints it.
TEST(DrawTextRedrawTest, ReportsEveryPixelItChanged) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(ReferenceColour(kPaper));
    RECT rect{3, 20, 197, 35};
    // A new context is made for each line on the same image, so the returned region belongs to
    // that one line and not to those before it.
    const auto draw = [&](const CString& text) {
        CDC dc(&image);
        dc.SetBkMode(OPAQUE);
        dc.SetTextColor(kInk);
        dc.SetBkColor(kBack);
        dc.DrawText(text, &rect, DT_CENTER);
        return dc.GetDrawnRegion();
    };
    // The first time comes twice, so its second drawing should change no pixel. The later steps
    // change both digits of the seconds, then both of the minutes.
    const std::array times{"10:30:01", "10:30:01", "10:30:17", "10:41:17"};
    for (const char* time : times) {
        Learn(CursorAt(time), CFont(), DT_CENTER, rect);
    }
    draw(CursorAt("10:30:00"));
    for (const char* time : times) {
        const QImage before = image.copy();
        const QRegion reported = draw(CursorAt(time));
        QRegion changed;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != before.pixel(x, y)) {
                    changed += QRect(x, y, 1, 1);
                }
            }
        }
        // The check goes one way only: each changed pixel must lie in the reported region, but a
        // region larger than the change passes too.
        EXPECT_TRUE((changed - reported).isEmpty()) << time;
    }
}

// Two lines in other colours, each redrawn in its place in turn, as two windows' clocks would.
TEST(DrawTextRedrawTest, LinesInOtherColoursKeepTheirOwnColours) {
    struct CLine {
        RECT rect;
        COLORREF ink;
        COLORREF back;
    };
    // Both rectangles have the same size and horizontal position and get the same text, so only
    // the row and the colours tell the two lines apart.
    const std::array<CLine, 2> lines{
        {{{3, 10, 197, 25}, kInk, kBack}, {{3, 50, 197, 65}, RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0)}}};
    CDC dc(kWidth, kHeight);
    dc.FillRect({0, 0, kWidth, kHeight}, kPaper);
    QImage expected = dc.GetImage().copy();
    dc.SetBkMode(OPAQUE);
    const std::array times{"10:30:00", "10:30:01", "10:30:02", "10:30:12", "10:30:13"};
    for (const char* time : times) {
        Learn(CursorAt(time), CFont(), DT_CENTER, lines[0].rect);
    }
    for (const char* time : times) {
        // The lines alternate, so each is redrawn just after the other was drawn in other colours.
        // A redraw that reused the last line's colours, or took the other line for its own
        // predecessor, would show in the comparison.
        for (const CLine& line : lines) {
            dc.SetTextColor(line.ink);
            dc.SetBkColor(line.back);
            RECT rect = line.rect;
            dc.DrawText(CursorAt(time), &rect, DT_CENTER);
            // Drawn here by hand because DrawReference takes its colours from kInk and kBack. The
            // centring, clip, background and baseline follow the same steps as there.
            QPainter painter(&expected);
            painter.setFont(ReferenceFont(Font(0)));
            const QFontMetrics metrics(painter.font());
            const CString text = CursorAt(time);
            const int width = metrics.horizontalAdvance(text);
            const int x = line.rect.left + (line.rect.right - line.rect.left - width) / 2;
            painter.setClipRect(QRect(line.rect.left, line.rect.top,
                                      line.rect.right - line.rect.left,
                                      line.rect.bottom - line.rect.top));
            painter.fillRect(QRect(x, line.rect.top, width, metrics.height()),
                             ReferenceColour(line.back));
            painter.setPen(ReferenceColour(line.ink));
            painter.drawText(QPoint(x, line.rect.top + metrics.ascent()), text);
        }
        EXPECT_EQ(dc.GetImage(), expected) << time;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, DrawTextSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<CSequence>& test) {
                             return std::string(test.param.name);
                         });

// The returned name ends the full test name, as in
// Cases/DrawTextPinTest.DrawsAndMeasuresAsThePlainDrawing/CursorLine, so a single case can be
// chosen with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, DrawTextPinTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
