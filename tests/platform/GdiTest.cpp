/*
 * Pins down the drawing rules of CDC by painting small memory surfaces and reading the pixels
 * back. The first tests fill a surface with one known colour, make a call, and compare the pixels
 * or the bounds of the ink with a rule worked out beside it. The DIB tests colour a picture's
 * pixels by position, so that a shifted, mirrored or wrongly turned copy shows. The later tests
 * draw through contexts over scaled images, where a layout pixel stands for a block of device
 * pixels. Pens, brushes and modes stay selected between calls, so loops that change them refill
 * the surface and select again.
 */
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

constexpr COLORREF kBackground = RGB(0x4A, 0x4F, 0x55);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Red is 0 and green and blue are 0x80. Number() writes 7 into every blue byte, so a source it
// filled holds this colour only where a test sets it.
constexpr COLORREF kKey = 0x808000;

// A small surface of one known colour, so that every changed pixel shows.
class GdiTest : public ::testing::Test {
protected:
    static constexpr int kSide = 24;
    CDC dc{kSide, kSide};

    // Runs once before each test, and loops call it again between cases. It only repaints: the
    // pen, brush and mix mode of the case before stay selected.
    void SetUp() override { dc.FillRect({0, 0, kSide, kSide}, kBackground); }

    // Every pixel of the surface is expected(x, y).
    void ExpectPixels(const std::function<COLORREF(int, int)>& expected) const {
        // The loop stops at the first wrong pixel, because a failed ASSERT returns from this
        // function. It does not return from the test that called it, so later cases still run.
        for (int y = 0; y < dc.GetHeight(); ++y) {
            for (int x = 0; x < dc.GetWidth(); ++x) {
                ASSERT_EQ(dc.GetPixel(x, y), expected(x, y)) << "at " << x << "," << y;
            }
        }
    }
};

// The rectangle is half-open: left and top belong to it, right and bottom do not. {5, 5, 6, 6}
// therefore holds the single pixel (5, 5), and {5, 5, 5, 9} holds none.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST(Colour, PacksBlueGreenRedFromTheTop) {
    // Red sits in the lowest byte, the reverse of the order in Qt's QRgb and in the DIB pixels
    // below, so colours have to be repacked between them.
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x00332211u);
    EXPECT_EQ(GetRValue(0x00332211), 0x11);
    EXPECT_EQ(GetGValue(0x00332211), 0x22);
    EXPECT_EQ(GetBValue(0x00332211), 0x33);
}

TEST_F(GdiTest, FillRectLeavesRightAndBottomEdgesOut) {
    // On the 24-pixel surface the second case leaves columns 0 to 2 of rows 0 and 1, and the third
    // leaves the 4 x 4 pixels from (20, 20) to (23, 23).
    const std::array<RECT, 4> cases{{
        {2, 3, 9, 7},      // inside
        {-5, -5, 3, 2},    // clipped at the top-left
        {20, 20, 40, 40},  // clipped at the bottom-right
        {5, 5, 6, 6},      // one pixel
    }};
    for (const RECT& r : cases) {
        SetUp();
        dc.FillRect(r, kRed);
        ExpectPixels([&](int x, int y) { return Inside(r, x, y) ? kRed : kBackground; });
    }
    SetUp();
    dc.FillRect({5, 5, 5, 9}, kRed);  // empty: nothing at all
    ExpectPixels([](int, int) { return kBackground; });
}

TEST_F(GdiTest, RectangleOutlinesWithThePenInsideAndFillsWithTheBrush) {
    struct Case {
        CPen pen;
        CBrush brush;
        int frame{};  // expected outline thickness
    };
    const std::array<Case, 4> cases{{
        {CPen(kRed, 1), CBrush(kBlue), 1},
        {CPen(kRed, 2), CBrush(kBlue), 2},
        {CPen(kRed, 1), CBrush(), 1},
        {CPen(), CBrush(kBlue), 0},
    }};
    const RECT r{3, 4, 13, 11};
    for (const Case& c : cases) {
        SetUp();
        dc.SelectPen(c.pen);
        dc.SelectBrush(c.brush);
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
        // The outline grows inwards from the rectangle. A frame of 2 turns {3, 4, 13, 11} into an
        // inner {5, 6, 11, 9}, while the null pen's frame of 0 makes inner equal to r, so the
        // brush reaches the edge.
        const RECT inner{r.left + c.frame, r.top + c.frame, r.right - c.frame, r.bottom - c.frame};
        ExpectPixels([&](int x, int y) {
            if (!Inside(r, x, y)) {
                return kBackground;
            }
            if (!Inside(inner, x, y)) {
                return kRed;
            }
            // A null brush must leave the inside as it was, not paint it in some default colour.
            return c.brush.IsNull() ? kBackground : kBlue;
        });
    }
}

TEST_F(GdiTest, LineToDrawsItsStartButNotItsEndPoint) {
    struct Case {
        POINT from;
        POINT to;
    };
    // The start is drawn and the end is not, so the pixel count is the longer distance with no one
    // added. The last case goes 18 across and 6 up and must give 18 pixels, in columns 2 to 19.
    const std::array<Case, 5> cases{{
        {{2, 5}, {12, 5}},    // right
        {{12, 5}, {2, 5}},    // left
        {{4, 2}, {4, 20}},    // down
        {{3, 3}, {13, 13}},   // diagonal
        {{2, 20}, {20, 14}},  // shallow, upwards
    }};
    for (const Case& c : cases) {
        SetUp();
        dc.SelectPen(CPen(kRed, 1));
        dc.MoveTo(c.from.x, c.from.y);
        dc.LineTo(c.to.x, c.to.y);
        EXPECT_EQ(dc.GetPixel(c.from.x, c.from.y), kRed);
        EXPECT_EQ(dc.GetPixel(c.to.x, c.to.y), kBackground);
        int drawn = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                drawn += dc.GetPixel(x, y) == kRed ? 1 : 0;
            }
        }
        // One pixel per step along the longer axis: no gaps and no doubled pixels.
        EXPECT_EQ(drawn, std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)));
    }
}

// A surface whose every pixel differs from its neighbours, so that any lost XOR shows.
void FillPattern(CDC& dc) {
    // Red and green step by 10, and the largest value on a 24-pixel side is 230, so nothing wraps
    // in the byte casts. A surface wider or taller than 26 would start to repeat values.
    for (int y = 0; y < dc.GetHeight(); ++y) {
        for (int x = 0; x < dc.GetWidth(); ++x) {
            dc.SetPixel(x, y,
                        RGB(static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10),
                            static_cast<std::uint8_t>(x ^ y)));
        }
    }
}

TEST_F(GdiTest, XorShapesDrawnTwiceRestoreThePixels) {
    // These shapes meet themselves at corners or have both an outline and a filling, which is
    // where a pixel could be mixed twice in one drawing. Such a pixel would cancel out and look
    // untouched.
    const std::array<std::function<void(CDC&)>, 4> shapes{{
        [](CDC& d) { d.Rectangle(2, 3, 17, 15); },
        [](CDC& d) {
            const std::array<POINT, 5> square{{{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 2}}};
            d.Polyline(square);
        },
        [](CDC& d) {
            d.MoveTo(1, 20);
            d.LineTo(20, 1);
        },
        [](CDC& d) {
            d.DrawFocusRect({3, 4, 19, 14});
        },
    }};
    for (const auto& draw : shapes) {
        FillPattern(dc);
        // A deep copy, so that the drawing below cannot change the reference picture.
        const QImage before = dc.GetImage().copy();
        dc.SelectPen(CPen(kRed, 1));
        dc.SelectBrush(CBrush(kBlue));
        dc.SetROP2(R2_XORPEN);
        draw(dc);
        // Without this check a shape that drew nothing at all would pass the comparison after the
        // second drawing.
        EXPECT_NE(dc.GetImage(), before);
        draw(dc);
        EXPECT_EQ(dc.GetImage(), before);
        // The mode stays selected in the context, so it is put back before the next shape's
        // pattern is written.
        dc.SetROP2(R2_COPYPEN);
    }
}

TEST_F(GdiTest, XorPolylineMixesEachCornerOnce) {
    // The last point repeats the first. Each of the four segments mixes its start and leaves out
    // its end, so (2, 2) is mixed by the first segment only. Were the fourth to mix it again, the
    // two would cancel and the background would return there.
    const std::array<POINT, 5> square{{{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2}}};
    dc.SelectPen(CPen(kWhite, 1));
    dc.SetROP2(R2_XORPEN);
    dc.Polyline(square);
    // XOR with white flips every bit of the three colour bytes: 0x4A, 0x4F, 0x55 become 0xB5,
    // 0xB0, 0xAA.
    const COLORREF inverted = kBackground ^ kWhite;
    for (const POINT& corner : square) {
        EXPECT_EQ(dc.GetPixel(corner.x, corner.y), inverted) << corner.x << "," << corner.y;
    }
}

TEST_F(GdiTest, FocusRectDotsOnlyItsBorder) {
    const RECT r{3, 4, 19, 14};
    dc.DrawFocusRect(r);
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    int dots = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool changed = dc.GetPixel(x, y) != kBackground;
            if (!Inside(r, x, y) || Inside(inner, x, y)) {
                EXPECT_FALSE(changed) << x << "," << y;
            }
            dots += changed ? 1 : 0;
        }
    }
    // The four corners are counted in both a row and a column, hence the minus 4. Here the sides
    // are 16 and 10, so the border has 2 * 26 - 4 = 48 pixels, and dotting every other one gives
    // 24.
    const int border = 2 * (r.Width() + r.Height()) - 4;
    EXPECT_EQ(dots, border / 2);
}

// The bounding box of pixels that differ from the background.
RECT InkBounds(const CDC& dc, COLORREF background) {
    // Starts inside out, so that the first ink pixel replaces all four edges. Right and bottom are
    // exclusive: a lone pixel at (5, 6) gives {5, 6, 6, 7}. With no ink the result keeps left
    // greater than right, which callers can test with IsRectEmpty.
    RECT ink{dc.GetWidth(), dc.GetHeight(), 0, 0};
    for (int y = 0; y < dc.GetHeight(); ++y) {
        for (int x = 0; x < dc.GetWidth(); ++x) {
            if (dc.GetPixel(x, y) != background) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
            }
        }
    }
    return ink;
}

class DrawTextTest : public ::testing::Test {
protected:
    CDC dc{160, 80};
    void SetUp() override {
        // InkBounds counts any pixel that is not exactly white, faint edges of smoothed glyphs
        // included. The transparent mode set below keeps the text background from counting as ink.
        dc.FillRect({0, 0, 160, 80}, kWhite);
        dc.SetTextColor(kBlack);
        dc.SetBkMode(TRANSPARENT);
        dc.SelectFont(CFont{14, false, false, {}});
    }
};

TEST_F(DrawTextTest, CentredSingleLineHasItsInkAtTheRectangleCentre) {
    const std::array<RECT, 3> boxes{{{10, 10, 150, 70}, {0, 0, 160, 80}, {40, 30, 100, 60}}};
    for (const RECT& box : boxes) {
        SetUp();
        RECT r = box;
        // The word reads the same from both ends and has no descenders, so the middle of its ink
        // can stand for the middle of the text. The 2-pixel tolerance below takes up font metrics
        // and rounding.
        dc.DrawText(QStringLiteral("HMMH"), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        const RECT ink = InkBounds(dc, kWhite);
        ASSERT_FALSE(IsRectEmpty(ink));
        EXPECT_NEAR((ink.left + ink.right) / 2.0, (box.left + box.right) / 2.0, 2.0);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (box.top + box.bottom) / 2.0, 2.0);
    }
}

TEST_F(DrawTextTest, VerticalCentringNeedsSingleLine) {
    RECT r{10, 10, 150, 70};
    // Without DT_SINGLELINE the vertical centring flag has no effect and the text starts at the
    // top of the rectangle. Centred on y = 40, its ink would start well below row 20. With no
    // horizontal flag it also begins at the left edge.
    dc.DrawText(QStringLiteral("HMMH"), &r, DT_VCENTER);
    const RECT ink = InkBounds(dc, kWhite);
    EXPECT_LT(ink.top, 20);
    EXPECT_LE(std::abs(ink.left - 10), 2);
}

TEST_F(DrawTextTest, CalcRectGivesTheDrawnExtentAndDrawsNothing) {
    struct Case {
        CString text;
        unsigned format;
    };
    const std::array<Case, 2> cases{{
        {QStringLiteral("Camera 12"), DT_SINGLELINE},
        {QStringLiteral("a text long enough to wrap over several lines"), DT_WORDBREAK},
    }};
    for (const Case& c : cases) {
        SetUp();
        const QImage blank = dc.GetImage().copy();
        // The height is zero on purpose of measuring: DT_CALCRECT fills it in. The width of 80 is
        // an input, since it is the limit at which the DT_WORDBREAK case wraps.
        RECT measured{10, 5, 90, 5};
        const int height = dc.DrawText(c.text, &measured, c.format | DT_CALCRECT);
        EXPECT_EQ(dc.GetImage(), blank);
        EXPECT_EQ(measured.Height(), height);
        EXPECT_GT(measured.Width(), 0);
        EXPECT_LE(measured.right, 90);

        // Uses the measured height, so the drawing below is clipped to the very extent that was
        // reported. Drawing must also return the same height as measuring did.
        RECT drawn{10, 5, 90, 5 + height};
        EXPECT_EQ(dc.DrawText(c.text, &drawn, c.format), height);
        const RECT ink = InkBounds(dc, kWhite);
        // One pixel of slack on either side allows for glyph edges that reach slightly past the
        // measured width.
        EXPECT_GE(ink.left, measured.left - 1);
        EXPECT_LE(ink.right, measured.right + 1);
        EXPECT_GE(ink.top, measured.top);
        EXPECT_LE(ink.bottom, measured.bottom);
        // The extent is the ink's, not the rectangle it was given.
        EXPECT_LE(measured.Width() - (ink.right - ink.left), 4);
    }
}

TEST_F(DrawTextTest, WordBreakWrapsWithinTheWidth) {
    // Wide enough to hold the whole text, and measured as a single line, so the returned height is
    // that of one line.
    RECT single{0, 0, 1000, 0};
    const CString text = QStringLiteral("one two three four five six");
    const int lineHeight = dc.DrawText(text, &single, DT_SINGLELINE | DT_CALCRECT);
    RECT narrow{20, 0, 80, 80};
    // DT_NOCLIP lets a line that failed to wrap run past column 80, where the check on ink.right
    // finds it. With clipping on, such a line would be cut off and look correct.
    dc.DrawText(text, &narrow, DT_WORDBREAK | DT_NOCLIP);
    const RECT ink = InkBounds(dc, kWhite);
    EXPECT_GE(ink.left, 19);
    EXPECT_LE(ink.right, 81);
    // Ink below two line heights means that the text reached at least a third line.
    EXPECT_GT(ink.bottom, 2 * lineHeight);
}

TEST_F(DrawTextTest, OpaqueFillsBehindTheTextAndTransparentDoesNot) {
    for (const int mode : {TRANSPARENT, OPAQUE}) {
        dc.FillRect({0, 0, 160, 80}, kRed);
        dc.SetBkMode(mode);
        dc.SetBkColor(kBlue);
        RECT r{10, 10, 150, 70};
        dc.DrawText(QStringLiteral("Connecting .."), &r, DT_SINGLELINE | DT_VCENTER);
        int filled = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 160; ++x) {
                const COLORREF p = dc.GetPixel(x, y);
                // Only pure background colour is counted. Black glyphs smoothed over red never
                // give pure blue, so in transparent mode the count must be exactly 0.
                filled += p == kBlue ? 1 : 0;
                if (!Inside(r, x, y)) {
                    // The opaque filling must stay inside the rectangle as well as the glyphs.
                    ASSERT_EQ(p, kRed);
                }
            }
        }
        if (mode == OPAQUE) {
            EXPECT_GT(filled, 100);
        } else {
            EXPECT_EQ(filled, 0);
        }
    }
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
    // The rectangle is 20 pixels wide and ten capital letters need far more. Clipped, the ink ends
    // by column 30; unclipped, it must go past 40, so the two results cannot be confused.
    for (const unsigned clip : {0u, DT_NOCLIP}) {
        SetUp();
        RECT r{10, 10, 30, 40};
        dc.DrawText(QStringLiteral("MMMMMMMMMM"), &r, clip);
        const RECT ink = InkBounds(dc, kWhite);
        if (clip == 0) {
            EXPECT_LE(ink.right, 30);
        } else {
            EXPECT_GT(ink.right, 40);
        }
    }
}

// A source whose pixels all differ: colour (x, y, 7).
void Number(CDC& source) {
    // Steps of 20 keep the values distinct up to index 12 (240); beyond that the byte cast wraps.
    // The sources here are at most 6 x 5.
    for (int y = 0; y < source.GetHeight(); ++y) {
        for (int x = 0; x < source.GetWidth(); ++x) {
            source.SetPixel(
                x, y, RGB(static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 20), 7));
        }
    }
}

TEST_F(GdiTest, BitBltCopiesAndClipsAtEitherImage) {
    CDC source(6, 5);
    Number(source);
    // The copy hangs over the right and top edges. Columns 20 to 23 show source columns 0 to 3,
    // and rows 0 to 2 show source rows 2 to 4, so clipping must move the source origin too.
    dc.BitBlt(20, -2, 6, 5, source, 0, 0);
    ExpectPixels([&](int x, int y) {
        return x >= 20 && y < 3 ? source.GetPixel(x - 20, y + 2) : kBackground;
    });
}

TEST_F(GdiTest, TransparentImageSkipsExactlyTheKeyColour) {
    CDC source(4, 4);
    Number(source);
    source.SetPixel(0, 0, kKey);
    source.SetPixel(3, 1, kKey);
    source.SetPixel(2, 3, kKey);
    source.SetPixel(1, 2, kKey + 1);  // one step off the key: drawn
    for (const int scale : {1, 2}) {
        SetUp();
        // At scale 2 each source pixel becomes a 2 x 2 block. The colours must arrive unblended,
        // since a mixture with the key would match neither the source nor the background.
        dc.TransparentImage(5, 6, 4 * scale, 4 * scale, source, 0, 0, 4, 4, kKey);
        ExpectPixels([&](int x, int y) {
            if (x < 5 || y < 6 || x >= 5 + 4 * scale || y >= 6 + 4 * scale) {
                return kBackground;
            }
            const COLORREF s = source.GetPixel((x - 5) / scale, (y - 6) / scale);
            return s == kKey ? kBackground : s;
        });
    }
}

TEST_F(GdiTest, StretchBltKeepsTheCornerPixels) {
    // Solid quadrants, so that a filtering stretch must keep the corners too.
    CDC source(8, 6);
    source.FillRect({0, 0, 4, 3}, kRed);
    source.FillRect({4, 0, 8, 3}, kBlue);
    source.FillRect({0, 3, 4, 6}, kWhite);
    source.FillRect({4, 3, 8, 6}, RGB(0, 200, 0));
    struct Case {
        int mode;
        int width;
        int height;
    };
    // Covers doubling, shrinking and uneven factors in both directions. The picture is placed at
    // (1, 2), so the background just left of it, right of it and below it can be checked for stray
    // pixels.
    const std::array<Case, 5> cases{{
        {COLORONCOLOR, 16, 12},
        {COLORONCOLOR, 6, 4},
        {COLORONCOLOR, 23, 7},
        {HALFTONE, 16, 12},
        {HALFTONE, 20, 20},
    }};
    for (const Case& c : cases) {
        SetUp();
        dc.SetStretchBltMode(c.mode);
        dc.StretchBlt(1, 2, c.width, c.height, source, 0, 0, 8, 6);
        const int right = 1 + c.width - 1;
        const int bottom = 2 + c.height - 1;
        EXPECT_EQ(dc.GetPixel(1, 2), kRed);
        EXPECT_EQ(dc.GetPixel(right, 2), kBlue);
        EXPECT_EQ(dc.GetPixel(1, bottom), kWhite);
        EXPECT_EQ(dc.GetPixel(right, bottom), RGB(0, 200, 0));
        EXPECT_EQ(dc.GetPixel(0, 2), kBackground);
        // The 23-wide case ends in column 23, the last one, so the pixel after it is off the
        // surface and reads as CLR_INVALID. The narrower cases still have background there.
        EXPECT_EQ(dc.GetPixel(right + 1, bottom), c.width + 1 < kSide ? kBackground : CLR_INVALID);
        EXPECT_EQ(dc.GetPixel(right, bottom + 1), kBackground);
    }
}

// A bitmap pixel of a colour, written by hand as the layout says: 0xFFRRGGBB.
std::uint32_t DibPixel(COLORREF colour) {
    // Red and blue change places: RGB(255, 0, 0) is 0x000000FF as a COLORREF and becomes
    // 0xFFFF0000 here.
    return 0xFF000000U | (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// A DIB whose picture pixel (x, y), counted from the top-left, is (x, y, 99).
CDib NumberedDib(int width, int height) {
    CDib dib(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = dib.Row(y);
        for (int x = 0; x < width; ++x) {
            row[x] = DibPixel(
                RGB(static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 99));
        }
    }
    return dib;
}

COLORREF Picture(int x, int y) {
    // Must stay the same formula as in NumberedDib, because it is the expected value for the
    // pictures built there.
    return RGB(static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 99);
}

TEST_F(GdiTest, DibIsDrawnUprightWithItsFirstStoredRowAtTheTop) {
    const CDib dib = NumberedDib(5, 3);
    // The target is 5 x 3 like the picture, so there is nothing to filter and both modes must give
    // the same exact pixels.
    for (const int mode : {COLORONCOLOR, HALFTONE}) {
        SetUp();
        dc.SetStretchBltMode(mode);
        dc.StretchDib({2, 4, 7, 7}, dib);
        ExpectPixels([&](int x, int y) {
            return x >= 2 && x < 7 && y >= 4 && y < 7 ? Picture(x - 2, y - 4) : kBackground;
        });
    }
    SetUp();
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDib({0, 0, 10, 6}, dib);  // doubled
    ExpectPixels(
        [&](int x, int y) { return x < 10 && y < 6 ? Picture(x / 2, y / 2) : kBackground; });
}

TEST_F(GdiTest, TurnedDibTakesEachPixelFromTheRotationRule) {
    constexpr int kW = 5;
    constexpr int kH = 3;
    const CDib dib = NumberedDib(kW, kH);
    for (const int mode : {COLORONCOLOR, HALFTONE}) {
        SetUp();
        dc.SetStretchBltMode(mode);
        // A quarter turn swaps the sides: the 5 x 3 picture fills a target 3 wide and 5 high.
        dc.StretchDib({1, 1, 1 + kH, 1 + kW}, dib, EDibTurn::Clockwise);
        // The corners: top-right is the picture's top-left, and so on round.
        EXPECT_EQ(dc.GetPixel(kH, 1), Picture(0, 0));
        EXPECT_EQ(dc.GetPixel(kH, kW), Picture(kW - 1, 0));
        EXPECT_EQ(dc.GetPixel(1, kW), Picture(kW - 1, kH - 1));
        EXPECT_EQ(dc.GetPixel(1, 1), Picture(0, kH - 1));
        ExpectPixels([&](int x, int y) {
            if (x < 1 || y < 1 || x >= 1 + kH || y >= 1 + kW) {
                return kBackground;
            }
            // Going down the target walks along a picture row, and going right walks up the
            // picture's rows. Target (3, 1) gives Picture(0, 3 - 1 - 2), its top-left pixel;
            // target (1, 1) gives Picture(0, 2), its bottom-left.
            return Picture(y - 1, kH - 1 - (x - 1));
        });
    }
}

// A colour of its own for every pixel of a picture of up to 256 x 256.
COLORREF Distinct(int x, int y) {
    // Red and green alone carry the position, which makes the colour unique as long as both
    // coordinates fit in a byte.
    return RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(x * 7 + y * 3));
}

struct OneToOneCase {
    // Becomes the last part of the test's name, so it must be unique in the list and use only
    // letters, digits and underscores.
    const char* name;
    EDibTurn turn;
    RECT part;  // picture pixels; the whole picture when it covers it
};

class DibOneToOneTest : public ::testing::TestWithParam<OneToOneCase> {};

// Wide and tall enough for the row and tile loops and their remainders; rows padded.
TEST_P(DibOneToOneTest, EveryPixelFollowsTheRuleAndOnlyThePartIsDrawnAndReported) {
    constexpr int kW = 53;
    constexpr int kH = 37;
    constexpr int kAt = 3;
    const OneToOneCase& c = GetParam();
    CDib dib(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            dib.Row(y)[x] = DibPixel(Distinct(x, y));
        }
    }
    const bool turned = c.turn == EDibTurn::Clockwise;
    const int shownW = turned ? kH : kW;
    const int shownH = turned ? kW : kH;
    // Square on the longer side, so both orientations fit, with at least 3 pixels of margin all
    // round to catch writes outside the target.
    CDC screen(kW + 2 * kAt, kW + 2 * kAt);
    // The target is that of the whole picture even when only a part is drawn. The part selects
    // which picture pixels appear; it neither moves nor stretches them.
    screen.StretchDib({kAt, kAt, kAt + shownW, kAt + shownH}, dib, c.turn, c.part);
    QRect drawn;
    for (int y = 0; y < screen.GetHeight(); ++y) {
        for (int x = 0; x < screen.GetWidth(); ++x) {
            const int sx = x - kAt;
            const int sy = y - kAt;
            // Turned, shown (x, y) is the picture's (y, H - 1 - x).
            const int px = turned ? sy : sx;
            const int py = turned ? kH - 1 - sx : sy;
            // The part is given in picture pixels, so it is tested after undoing the turn. For
            // turnedPart, picture rows 16 to 23 land in columns 23 down to 16 and picture columns
            // 8 to 47 in rows 11 to 50, giving bounds of {16, 11, 24, 51}.
            const bool inPart = sx >= 0 && sy >= 0 && sx < shownW && sy < shownH &&
                                px >= c.part.left && px < c.part.right && py >= c.part.top &&
                                py < c.part.bottom;
            // A new context is black, so that is what must remain outside the part.
            ASSERT_EQ(screen.GetPixel(x, y), inPart ? Distinct(px, py) : RGB(0, 0, 0))
                << x << ", " << y;
            if (inPart) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    // QRect's right() and bottom() name the last pixel inside, while RECT's edges lie one past it,
    // hence the added ones.
    EXPECT_EQ(screen.GetDrawnBounds(),
              (RECT{drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1}));
}

// The upright parts include widths of 15, 16 and 17 pixels, just below, at and just above sixteen.
// The 17-wide one also ends at the picture's right edge, where reading too far would leave the
// row.
INSTANTIATE_TEST_SUITE_P(
    Parts, DibOneToOneTest,
    ::testing::Values(OneToOneCase{"uprightWhole", EDibTurn::Upright, RECT{0, 0, 53, 37}},
                      OneToOneCase{"uprightPart", EDibTurn::Upright, RECT{8, 16, 48, 24}},
                      OneToOneCase{"uprightSixteenWide", EDibTurn::Upright, RECT{5, 0, 21, 37}},
                      OneToOneCase{"uprightSeventeenWide", EDibTurn::Upright, RECT{36, 3, 53, 9}},
                      OneToOneCase{"uprightNarrow", EDibTurn::Upright, RECT{1, 2, 16, 30}},
                      OneToOneCase{"turnedWhole", EDibTurn::Clockwise, RECT{0, 0, 53, 37}},
                      OneToOneCase{"turnedPart", EDibTurn::Clockwise, RECT{8, 16, 48, 24}}),
    [](const ::testing::TestParamInfo<OneToOneCase>& test) { return test.param.name; });

TEST_F(GdiTest, TurnedDibStretchedKeepsItsCorners) {
    const CDib dib = NumberedDib(8, 6);
    // Turned, the 8 x 6 picture is 6 x 8, so this target enlarges it three times. Only the corners
    // are compared, in the same order round as in the unstretched case.
    dc.StretchDib({0, 0, 18, 24}, dib, EDibTurn::Clockwise);
    EXPECT_EQ(dc.GetPixel(17, 0), Picture(0, 0));
    EXPECT_EQ(dc.GetPixel(17, 23), Picture(7, 0));
    EXPECT_EQ(dc.GetPixel(0, 23), Picture(7, 5));
    EXPECT_EQ(dc.GetPixel(0, 0), Picture(0, 5));
}

TEST_F(GdiTest, DrawnBoundsCoverWhatChanged) {
    EXPECT_EQ(CDC(4, 4).GetDrawnBounds(), RECT{});
    SetUp();
    // A new context is needed because SetUp has already painted the whole of dc, and that counts
    // as drawn.
    CDC fresh(kSide, kSide);
    fresh.FillRect({3, 4, 6, 8}, kRed);
    fresh.SetPixel(10, 12, kRed);
    fresh.FillRect({30, 30, 40, 40}, kRed);  // off the image: adds nothing
    // The bounds are one rectangle round everything drawn: {3, 4, 6, 8} joined with the pixel (10,
    // 12) gives {3, 4, 11, 13}, including the untouched space between them.
    EXPECT_EQ(fresh.GetDrawnBounds(), (RECT{3, 4, 11, 13}));
}

// --- layout pixels over device pixels ---

QImage DeviceImage(int side, double scale) {
    // The side is given in layout pixels. The image gets the device pixel count, and the ratio set
    // below records the scale: 24 at scale 2 makes 48 x 48 pixels.
    QImage image(ToDevicePixels(side, scale), ToDevicePixels(side, scale), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    return image;
}

// The same calls on a context over twice the pixels and on a plain one: whatever a call does to
// a layout pixel, it must do to the whole 2 x 2 block of device pixels.
class ScaledDcTest : public ::testing::Test {
protected:
    static constexpr int kSide = 24;
    static constexpr int kScale = 2;
    // Must be declared before the context that points to it: members are built in this order and
    // destroyed in reverse, so the image outlives its context.
    QImage device = DeviceImage(kSide, kScale);
    CDC scaled{&device};
    CDC plain{kSide, kSide};

    void SetUp() override { Clear(); }
    // Besides repainting, this puts the copy mode back, since the xor rectangle case leaves
    // R2_XORPEN selected.
    void Clear() {
        for (CDC* dc : {&scaled, &plain}) {
            dc->FillRect({0, 0, kSide, kSide}, kBackground);
            dc->SetROP2(R2_COPYPEN);
        }
    }
    // Repacks a COLORREF in Qt's order with full alpha, so it can be compared directly with
    // device.pixel().
    static QRgb Shown(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
};

TEST_F(ScaledDcTest, IsLaidOutInLayoutPixels) {
    EXPECT_EQ(scaled.GetWidth(), kSide);
    EXPECT_EQ(scaled.GetHeight(), kSide);
    EXPECT_EQ(scaled.GetScale(), kScale);
    EXPECT_EQ(plain.GetScale(), 1.0);
    // Coordinates are layout pixels: column 24 is already outside, although the image has 48
    // device columns.
    EXPECT_EQ(scaled.GetPixel(kSide, 0), CLR_INVALID);
}

TEST_F(ScaledDcTest, EveryLayoutPixelCallCoversItsWholeBlock) {
    CDC numbered(6, 5);
    Number(numbered);
    CDC keyed(4, 4);
    Number(keyed);
    keyed.SetPixel(0, 0, kKey);
    keyed.SetPixel(3, 1, kKey);
    struct Case {
        const char* name;
        bool pattern;  // drawn over a pattern rather than the plain background
        std::function<void(CDC&)> draw;
    };
    // Every call runs unchanged on both contexts. The "copy within" case has overlapping source
    // and target, so it goes wrong if pixels are overwritten before they have been read.
    const std::vector<Case> cases{
        {"fill", false,
         [](CDC& d) {
             d.FillRect({2, 3, 9, 7}, kRed);
         }},
        {"clipped fill", false,
         [](CDC& d) {
             d.FillRect({-5, -5, 3, 2}, kRed);
         }},
        {"pixel", false, [](CDC& d) { d.SetPixel(23, 0, kRed); }},
        {"rectangle", false,
         [](CDC& d) {
             d.SelectPen(CPen(kRed, 1));
             d.SelectBrush(CBrush(kBlue));
             d.Rectangle(3, 4, 13, 11);
         }},
        {"lines", false,
         [](CDC& d) {
             d.SelectPen(CPen(kRed, 1));
             d.MoveTo(3, 3);
             d.LineTo(13, 13);
             d.MoveTo(2, 20);
             d.LineTo(20, 14);
         }},
        {"xor rectangle", true,
         [](CDC& d) {
             d.SelectPen(CPen(kRed, 1));
             d.SelectBrush(CBrush(kBlue));
             d.SetROP2(R2_XORPEN);
             d.Rectangle(2, 3, 17, 15);
         }},
        {"focus rectangle", true,
         [](CDC& d) {
             d.DrawFocusRect({3, 4, 19, 14});
         }},
        {"copy", false, [&](CDC& d) { d.BitBlt(20, -2, 6, 5, numbered, 0, 0); }},
        {"copy within", true, [](CDC& d) { d.BitBlt(3, 2, 10, 9, d, 0, 0); }},
        {"keyed stretch", false,
         [&](CDC& d) { d.TransparentImage(5, 6, 8, 8, keyed, 0, 0, 4, 4, kKey); }},
        {"doubled", false, [&](CDC& d) { d.StretchBlt(1, 2, 12, 10, numbered, 0, 0, 6, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.pattern) {
            FillPattern(scaled);
            FillPattern(plain);
        }
        c.draw(scaled);
        c.draw(plain);
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                // Whole-number division finds the layout pixel that owns a device pixel: (7, 4)
                // belongs to (3, 2).
                ASSERT_EQ(device.pixel(x, y), Shown(plain.GetPixel(x / kScale, y / kScale)))
                    << "device pixel " << x << "," << y;
            }
        }
        // What the owner repaints is in layout pixels too.
        EXPECT_EQ(scaled.GetDrawnBounds(), plain.GetDrawnBounds());
    }
}

TEST_F(ScaledDcTest, APictureOfTheDevicePixelsIsDrawnOneToOne) {
    // 10 x 6 device pixels are 5 x 3 layout pixels at (1, 2).
    const CDib upright = NumberedDib(10, 6);
    CDC fresh(&device);  // whose bounds hold only the picture
    // At scale 2 this target is {2, 4, 12, 10} in device pixels, exactly the picture's 10 x 6.
    // Each picture pixel must therefore land on one device pixel, not be reduced to layout size
    // and enlarged again.
    fresh.StretchDib({1, 2, 6, 5}, upright);
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            const bool inside = x >= 2 && x < 12 && y >= 4 && y < 10;
            ASSERT_EQ(device.pixel(x, y), Shown(inside ? Picture(x - 2, y - 4) : kBackground))
                << x << "," << y;
        }
    }
    EXPECT_EQ(fresh.GetDrawnBounds(), (RECT{1, 2, 6, 5}));

    Clear();
    constexpr int kH = 6;  // turned: 6 device pixels across, 10 down
    const CDib turned = NumberedDib(10, kH);
    scaled.StretchDib({1, 1, 4, 6}, turned, EDibTurn::Clockwise);
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            const bool inside = x >= 2 && x < 2 + kH && y >= 2 && y < 12;
            // The same turning rule as for the unscaled context, but counted in device pixels:
            // device (7, 2) gives Picture(0, 6 - 1 - 5), the top-left pixel.
            const COLORREF expected = inside ? Picture(y - 2, kH - 1 - (x - 2)) : kBackground;
            ASSERT_EQ(device.pixel(x, y), Shown(expected)) << x << "," << y;
        }
    }
}

TEST_F(ScaledDcTest, TextAndWideLinesStayInsideTheirReportedArea) {
    const std::vector<std::function<void(CDC&)>> draws{
        [](CDC& d) {
            RECT box{2, 2, 22, 20};
            d.SetTextColor(kWhite);
            d.DrawText(QStringLiteral("Hg"), &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        },
        [](CDC& d) {
            d.SelectPen(CPen(kWhite, 3));
            d.MoveTo(4, 18);
            d.LineTo(18, 6);
        },
    };
    for (const auto& draw : draws) {
        Clear();
        draw(scaled);
        const RECT reported = scaled.GetDrawnBounds();
        ASSERT_FALSE(IsRectEmpty(reported));
        const RECT area = ToDevicePixels(reported, kScale);
        int ink = 0;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                if (device.pixel(x, y) != Shown(kBackground)) {
                    ++ink;
                    ASSERT_TRUE(Inside(area, x, y))
                        << "ink outside the report at " << x << "," << y;
                }
            }
        }
        // A drawing that left no ink would pass the loop above without testing anything.
        EXPECT_GT(ink, 0);
    }
}

TEST(ScaledDc, BlocksOfAFractionalScaleTileWithoutGapsOrOverlaps) {
    constexpr int kSide = 11;
    constexpr double kScale = 1.5;
    QImage device = DeviceImage(kSide, kScale);
    CDC dc(&device);
    ASSERT_EQ(dc.GetWidth(), kSide);
    for (int x = 0; x < kSide; ++x) {
        // Neighbouring columns have different colours, so a gap or an overlap between blocks shows
        // as a wrong colour.
        dc.FillRect({x, 0, x + 1, kSide}, x % 2 == 0 ? kRed : kBlue);
    }
    int covered = 0;
    for (int x = 0; x < kSide; ++x) {
        // A column ends where the next one starts, as both edges come from the same conversion. At
        // scale 1.5 the blocks cannot all be equally wide, but none may be empty.
        const int from = ToDevicePixels(x, kScale);
        const int to = ToDevicePixels(x + 1, kScale);
        EXPECT_GE(to - from, 1) << "layout column " << x << " has no device pixel";
        const QRgb colour = x % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        for (int dx = from; dx < to; ++dx) {
            EXPECT_EQ(device.pixel(dx, device.height() - 1), colour) << dx;
            ++covered;
        }
        EXPECT_EQ(dc.GetPixel(x, kSide - 1), x % 2 == 0 ? kRed : kBlue);
    }
    // Because the blocks join up, their widths must add up to the full width of the image.
    EXPECT_EQ(covered, device.width());
    // An XOR mix of every block twice gives back every device pixel.
    const QImage before = device.copy();
    dc.SelectPen(CPen(kWhite, 1));
    dc.SetROP2(R2_XORPEN);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < kSide; ++y) {
            dc.MoveTo(0, y);
            // The end point is left out, so the line has to run to kSide to include the last
            // column, kSide - 1.
            dc.LineTo(kSide, y);
        }
        // The first pass must change the image and the second must restore it, so equality is
        // expected only when pass is 1.
        EXPECT_EQ(device == before, pass == 1) << "after pass " << pass;
    }
}

TEST(Dc, RefusesImagesItCannotDrawInto) {
    // An indexed image stores palette positions instead of colours, so the context must refuse it
    // when it is constructed.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    EXPECT_THROW(CDC{&indexed}, std::invalid_argument);
    EXPECT_THROW(CDC(0, 3), std::invalid_argument);
    CDC dc(4, 4);
    const CDC other(2, 2);
    // The other copies leave out the last argument; an explicit 0 there must be refused with an
    // exception.
    EXPECT_THROW(dc.BitBlt(0, 0, 2, 2, other, 0, 0, 0), std::invalid_argument);
}

}  // namespace
