// The timeline's painting, read back from a real window surface: bucket colours, the rows,
// the time scale and caption, the selection band, markers and the cursor with its saved strip.
#include "archive/ArchiveTimeline.h"

#include "archive/TimeFormat.h"
#include "platform/Gdi.h"
#include "platform/WindowSurface.h"
#include "settings/Translation.h"
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// With 228 buckets on a 230 pixel area, a stripe is one or two pixels wide.
constexpr int kBuckets = 228;
// FILETIME counts units of 100 nanoseconds and is a plain integer here, so times can be added and
// scaled directly.
constexpr FILETIME kSecond = 10'000'000;
constexpr FILETIME kMinute = 60 * kSecond;
constexpr FILETIME kHour = 60 * kMinute;
// Midnight of 9 March 2024.
constexpr FILETIME kMidnight = 133'544'160'000'000'000;
constexpr FILETIME kDayEnd = kMidnight + CArchiveTimeline::kDaySpan;

constexpr int kSurfaceWidth = 260;
constexpr int kSurfaceHeight = 110;
// The archive page's area, 230 x 77, with room around it that the timeline must not touch.
constexpr RECT kArea{5, 10, 235, 87};
// Must differ from every colour the timeline draws, or a stray pixel outside the area would go
// unnoticed.
constexpr QRgb kUntouched = qRgb(10, 200, 30);

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kUnknown = qRgb(16, 16, 96);
constexpr QRgb kRed = qRgb(255, 64, 64);
constexpr QRgb kYellow = qRgb(255, 255, 128);
constexpr QRgb kGreen = qRgb(64, 196, 64);
constexpr QRgb kCovered = qRgb(32, 32, 128);
constexpr QRgb kMarkerOutline = qRgb(223, 96, 96);
// XORed onto the picture, not painted over it: green (64, 196, 64) becomes (132, 0, 64), and black
// becomes the band colour itself.
constexpr QRgb kBand = qRgb(196, 196, 0);

// Rows from the top of the area in the single-bar layout: the bar takes 0 to 29, the tick labels
// 32 to 44, the caption starts at 45 and the cursor's text line at 57.
constexpr int kBarHeight = 30;
constexpr int kLabelTop = 32;
constexpr int kLabelBottom = 45;
constexpr int kCaptionTop = 45;
constexpr int kCursorTextTop = 57;

// Works on the three channels and lets qRgb set alpha to 255. A plain a ^ b of two opaque colours
// has alpha 0 and would match no opaque pixel.
QRgb Xor(QRgb a, QRgb b) {
    return qRgb(qRed(a) ^ qRed(b), qGreen(a) ^ qGreen(b), qBlue(a) ^ qBlue(b));
}

std::string Describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

// Lets the timeline paint on a surface registered for m_host and reads the pixels back. The usual
// order is UseSurface (done once by SetUp), Start, Apply or ApplyUniform, then the checks. Checks
// take coordinates relative to m_area, which Start sets, so a test that moves the area itself must
// update m_area too.
class ArchiveTimelineDrawTest : public ::testing::Test {
protected:
    void SetUp() override { UseSurface(1.0); }
    void TearDown() override {
        m_timeline.SetHost(nullptr, RECT{});
        RegisterWindowSurface(m_host.GetSafeHwnd(), nullptr);
    }

    // A fresh surface of the scale, filled with kUntouched.
    void UseSurface(double scale) {
        m_surface = std::make_shared<CWindowSurface>(kSurfaceWidth, kSurfaceHeight, scale);
        RegisterWindowSurface(m_host.GetSafeHwnd(), m_surface);
        CSurfaceDC dc(*m_surface);
        dc->FillRect(RECT{0, 0, kSurfaceWidth, kSurfaceHeight},
                     RGB(qRed(kUntouched), qGreen(kUntouched), qBlue(kUntouched)));
    }

    // An active one-day timeline of camera 0 on the area.
    void Start(const RECT& area = kArea, std::uint32_t mask = 1) {
        m_area = area;
        m_timeline.SetBucketCount(kBuckets);
        m_timeline.SetHost(m_host.GetSafeHwnd(), area);
        m_timeline.SetActive(true);
        m_timeline.SetCameraMask(mask);
        // Last, because SetActive makes the view show today; the tests need the fixed day.
        m_timeline.SetRange(kMidnight, kDayEnd);
    }

    // One sample per bucket: sample i lands in bucket i (the data starts half a bucket in).
    void Apply(const CDwordArray& green, const CDwordArray& red, const CDwordArray& yellow,
               const std::vector<FILETIME>& markers = {}) {
        const FILETIME start = m_timeline.GetViewStart();
        const FILETIME span = m_timeline.GetViewEnd() - start;
        // Sample i then begins at i + 0.5 buckets, far from either border, so rounding cannot move
        // it to a neighbour. Over a day a bucket is about 379 s and the shift about 189 s.
        const FILETIME dataStart = start + span / (2 * kBuckets);
        m_timeline.ApplyIndex(dataStart, dataStart + span, green, red, yellow, markers);
    }
    // Each value is a camera mask: bit n set in green, red or yellow means that colour for camera
    // n in the bucket.
    void ApplyUniform(std::uint32_t green, std::uint32_t red, std::uint32_t yellow) {
        Apply(CDwordArray(kBuckets, green), CDwordArray(kBuckets, red),
              CDwordArray(kBuckets, yellow));
    }

    QImage Screen() const { return m_surface->Snapshot(); }
    // A pixel of the area at scale 1, (x, y) relative to its corner.
    QRgb At(const QImage& screen, int x, int y) const {
        return screen.pixel(m_area.left + x, m_area.top + y);
    }

    // Whether every pixel of r (relative to the area) is colour.
    ::testing::AssertionResult AreaIs(const RECT& r, QRgb colour) const {
        // The rectangle is half-open: its right column and bottom row are not looked at. An empty
        // one succeeds without a pixel being compared.
        const QImage screen = Screen();
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (At(screen, x, y) != colour) {
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") of the area is "
                           << Describe(At(screen, x, y)) << ", not " << Describe(colour);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Whether some pixel of r (relative to the area) is not black: text was drawn there.
    bool HasInk(const QImage& screen, const RECT& r) const {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (At(screen, x, y) != kBlack) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether everything of the surface outside the area still has its first colour.
    ::testing::AssertionResult OutsideUntouched() const {
        const QImage screen = Screen();
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                // Maps a device pixel back to layout units. At scale 2, x = 469 gives 234, the
                // last column of kArea, and 470 gives 235, the first one outside.
                const QPoint layout(static_cast<int>(x / screen.devicePixelRatio()),
                                    static_cast<int>(y / screen.devicePixelRatio()));
                const bool inside = layout.x() >= m_area.left && layout.x() < m_area.right &&
                                    layout.y() >= m_area.top && layout.y() < m_area.bottom;
                if (!inside && screen.pixel(x, y) != kUntouched) {
                    return ::testing::AssertionFailure()
                           << "device pixel (" << x << ", " << y << ") outside the area is "
                           << Describe(screen.pixel(x, y));
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The cursor's columns at x of the area: outline, fill, outline, h rows high.
    ::testing::AssertionResult CursorAt(int x, int h) const {
        const QImage screen = Screen();
        for (int y = 0; y < h; ++y) {
            // The outline closes the cursor at its top and bottom row, so white shows only in the
            // middle column of the rows between. x is the left outline column, normally one to the
            // left of the cursor's time.
            const bool edge = y == 0 || y == h - 1;
            const QRgb expected[] = {kBlack, edge ? kBlack : kWhite, kBlack};
            for (int i = 0; i < 3; ++i) {
                if (At(screen, x + i, y) != expected[i]) {
                    return ::testing::AssertionFailure()
                           << "cursor column " << x + i << " row " << y << " is "
                           << Describe(At(screen, x + i, y));
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Declared before m_timeline, so the window is destroyed after the timeline that draws on it.
    CHostWindow m_host;
    std::shared_ptr<CWindowSurface> m_surface;
    RECT m_area = kArea;
    CArchiveTimeline m_timeline;
};

// --- the camera bar ---

struct ColourCase {
    const char* name;
    std::uint32_t mask;
    bool rows;  // the rows layout, where camera 0 is the selected, highlighted row
    bool reply;
    std::uint32_t green;
    std::uint32_t red;
    std::uint32_t yellow;
    QRgb expected;
};

// From the top the layers are red, yellow, green, covered, unknown; a camera missing from the mask
// stays unknown whatever its bits say. The selected row in the rows layout gets 64 added to each
// channel, at most 255: green (64, 196, 64) would reach 260 in the middle and becomes (128, 255,
// 128).
TEST_F(ArchiveTimelineDrawTest, BucketColoursFollowTheLayerPriority) {
    const ColourCase cases[] = {
        {"camera absent", 0b10, false, true, 1, 1, 1, kUnknown},
        {"nothing known", 1, false, false, 0, 0, 0, kUnknown},
        {"covered only", 1, false, true, 0, 0, 0, kCovered},
        {"another camera's bits", 0b11, false, true, 0b10, 0b10, 0b10, kCovered},
        {"green", 1, false, true, 1, 0, 0, kGreen},
        {"yellow over green", 1, false, true, 1, 0, 1, kYellow},
        {"red over green", 1, false, true, 1, 1, 0, kRed},
        {"red over all", 1, false, true, 1, 1, 1, kRed},
        {"highlighted green, capped", 1, true, true, 1, 0, 0, qRgb(128, 255, 128)},
        {"highlighted red, capped", 1, true, true, 0, 1, 0, qRgb(255, 128, 128)},
        {"highlighted yellow", 1, true, true, 0, 0, 1, qRgb(255, 255, 192)},
        {"highlighted covered", 1, true, true, 0, 0, 0, qRgb(96, 96, 192)},
        {"highlighted unknown", 1, true, false, 0, 0, 0, qRgb(80, 80, 160)},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's samples; otherwise a case without a reply would show them.
        m_timeline.Reset();
        Start(kArea, c.mask);
        m_timeline.SetAllCameras(c.rows);
        if (c.reply) {
            ApplyUniform(c.green, c.red, c.yellow);
        }
        // One row of 77 - 1 pixels in the rows layout, then the black gap.
        const int height = c.rows ? kArea.Height() - 1 : kBarHeight;
        EXPECT_TRUE(AreaIs(RECT{0, 0, kArea.Width(), height}, c.expected));
        if (c.rows) {
            EXPECT_TRUE(AreaIs(RECT{0, height, kArea.Width(), kArea.Height()}, kBlack));
        }
        EXPECT_TRUE(OutsideUntouched());
    }
}

TEST_F(ArchiveTimelineDrawTest, EachBucketIsOneStripeOfTheBar) {
    Start();
    CDwordArray green(kBuckets, 1);
    CDwordArray red(kBuckets, 0);
    // Red on every odd bucket over green everywhere makes neighbours differ, so each change of
    // colour along the top row is a bucket border.
    for (std::size_t i = 1; i < red.size(); i += 2) {
        red[i] = 1;
    }
    Apply(green, red, CDwordArray(kBuckets, 0));
    const QImage screen = Screen();
    std::vector<QRgb> stripes;
    std::vector<int> widths;
    for (int x = 0; x < kArea.Width(); ++x) {
        if (stripes.empty() || At(screen, x, 0) != stripes.back()) {
            stripes.push_back(At(screen, x, 0));
            widths.push_back(0);
        }
        ++widths.back();
        for (int y = 1; y < kBarHeight; ++y) {
            ASSERT_EQ(At(screen, x, y), At(screen, x, 0)) << "column " << x << " row " << y;
        }
    }
    // Every stripe has 1 or 2 pixels and 228 of them fill 230, so two are double and the rest
    // single.
    ASSERT_EQ(stripes.size(), static_cast<std::size_t>(kBuckets));
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        EXPECT_EQ(stripes[i], i % 2 == 0 ? kGreen : kRed) << "stripe " << i;
        EXPECT_TRUE(widths[i] == 1 || widths[i] == 2) << "stripe " << i << ": " << widths[i];
    }
}

struct RowsCase {
    const char* name;
    std::uint32_t mask;
    int areaHeight;
    int rowHeight;
};

// A row's height is the area's height divided by the number of rows, less one for the gap: 72 / 32
// = 2 leaves 1, 77 / 8 = 9 leaves 8, 77 / 6 = 12 leaves 11. What the division leaves over stays
// black at the bottom.
TEST_F(ArchiveTimelineDrawTest, RowsSplitTheAreaWithOnePixelGaps) {
    constexpr int kSelected = 5;
    const RowsCase cases[] = {
        {"32 cameras in 72 pixels", 0xFFFFFFFF, 72, 1},
        {"8 cameras in 77 pixels", 0xFF, 77, 8},
        {"cameras 0 and 5 only: 6 rows", 0b100001, 77, 11},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_timeline.Reset();
        UseSurface(1.0);
        Start(RECT{kArea.left, kArea.top, kArea.right, kArea.top + c.areaHeight}, c.mask);
        m_timeline.SelectCamera(kSelected);
        m_timeline.SetAllCameras(true);
        // Green for even cameras, red for odd ones.
        ApplyUniform(0x55555555, 0xAAAAAAAA, 0);
        // The highest camera number plus one, not the count of cameras: 0b100001 has 26 leading
        // zeros, so 6 rows, and cameras 1 to 4 get rows of the unknown colour.
        const int rows = 32 - std::countl_zero(c.mask);
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const bool present = ((c.mask >> row) & 1U) != 0;
            QRgb colour = !present ? kUnknown : row % 2 == 0 ? kGreen : kRed;
            if (row == kSelected) {
                colour = qRgb(std::min(qRed(colour) + 64, 255), std::min(qGreen(colour) + 64, 255),
                              std::min(qBlue(colour) + 64, 255));
            }
            const int top = row * (c.rowHeight + 1);
            EXPECT_TRUE(AreaIs(RECT{0, top, kArea.Width(), top + c.rowHeight}, colour));
            EXPECT_TRUE(
                AreaIs(RECT{0, top + c.rowHeight, kArea.Width(), top + c.rowHeight + 1}, kBlack));
        }
        EXPECT_TRUE(AreaIs(RECT{0, rows * (c.rowHeight + 1), kArea.Width(), c.areaHeight}, kBlack));
        EXPECT_TRUE(OutsideUntouched());
    }
}

// --- the time scale ---

struct ScaleCase {
    const char* name;
    int width;
    FILETIME viewStart;
    FILETIME viewEnd;
    FILETIME step;
    int unit;
    std::vector<int> labelXs;
    std::vector<int> leftOutXs;  // ticks too near an edge
    // 0 when no tick has room for a label.
    FILETIME firstLabel;
};

// A 5 s view on an area 250 wide: one second is 50 pixels; the view starts so that the second
// after the minute lies at x.
constexpr int kWideArea = 250;
constexpr FILETIME kPixel = 5 * kSecond / kWideArea;
// One pixel is 200'000 units, or 20 ms. For x = 14 the view starts 280 ms before second 1, so the
// ticks fall at 14, 64, 114 and so on.
constexpr FILETIME FiveSecondsWithTickAt(int x) {
    return kMidnight + kSecond - x * kPixel;
}

// Positions are cut to whole pixels: 6 of 24 hours on 230 pixels is 57.5 and gives 57. A label
// needs at least 15 pixels to both edges, so on 250 pixels 15 and 235 are drawn, 14 and 236 are
// not. A width of 29 has no such place, since it would need x >= 15 and x <= 14.
TEST_F(ArchiveTimelineDrawTest, TicksAndCaptionFollowTheSpan) {
    const ScaleCase cases[] = {
        {"one day: 6 hours from midnight",
         230,
         kMidnight,
         kDayEnd,
         6 * kHour,
         time_unit::kHours,
         {57, 115, 172},
         {0},
         kMidnight + 6 * kHour},
        {"100 ms: 25 ms from the second",
         230,
         kMidnight + 300 * 10'000,
         kMidnight + 400 * 10'000,
         250'000,
         time_unit::kMilliseconds,
         {57, 115, 172},
         {0, 230},
         kMidnight + 325 * 10'000},
        {"a tick at 14 is left out",
         kWideArea,
         FiveSecondsWithTickAt(14),
         FiveSecondsWithTickAt(14) + 5 * kSecond,
         kSecond,
         time_unit::kSeconds,
         {64, 114, 164, 214},
         {14},
         kMidnight + 2 * kSecond},
        {"a tick at 15 is drawn",
         kWideArea,
         FiveSecondsWithTickAt(15),
         FiveSecondsWithTickAt(15) + 5 * kSecond,
         kSecond,
         time_unit::kSeconds,
         {15, 65, 115, 165, 215},
         {},
         kMidnight + kSecond},
        {"a tick at width - 15 is drawn",
         kWideArea,
         FiveSecondsWithTickAt(35),
         FiveSecondsWithTickAt(35) + 5 * kSecond,
         kSecond,
         time_unit::kSeconds,
         {35, 85, 135, 185, 235},
         {},
         kMidnight + kSecond},
        {"a tick at width - 14 is left out",
         kWideArea,
         FiveSecondsWithTickAt(36),
         FiveSecondsWithTickAt(36) + 5 * kSecond,
         kSecond,
         time_unit::kSeconds,
         {36, 86, 136, 186},
         {236},
         kMidnight + kSecond},
        {"no room for a label: the caption names time 0",
         29,
         kMidnight,
         kDayEnd,
         6 * kHour,
         time_unit::kHours,
         {},
         {0, 7, 14, 21},
         0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_timeline.Reset();
        UseSurface(1.0);
        Start(RECT{kArea.left, kArea.top, kArea.left + c.width, kArea.bottom});
        m_timeline.SetRange(c.viewStart, c.viewEnd);
        // SetRange must have taken the view unchanged; the expected tick positions are worked out
        // for exactly these ends.
        ASSERT_EQ(m_timeline.GetViewStart(), c.viewStart);
        ASSERT_EQ(m_timeline.GetViewEnd(), c.viewEnd);

        // Checks the layout's numbers first, the pixels afterwards: the label positions of the
        // same view must carry ink on the screen.
        const CTimeScale scale = CArchiveTimeline::LayOutTimeScale(c.viewStart, c.viewEnd, c.width);
        EXPECT_EQ(scale.step, c.step);
        EXPECT_EQ(scale.unit, c.unit);
        std::vector<int> xs;
        for (const CTimeScale::Label& label : scale.labels) {
            xs.push_back(label.x);
        }
        EXPECT_EQ(xs, c.labelXs);
        EXPECT_EQ(scale.firstLabel, c.firstLabel);

        // Drawn labels have ink around their x; left-out ones at the edges have none.
        const QImage screen = Screen();
        for (const int x : c.labelXs) {
            EXPECT_TRUE(HasInk(screen, RECT{x - 2, kLabelTop, x + 3, kLabelBottom})) << x;
        }
        // The looked-at columns are cut to the area: a tick at 0 covers columns 0 to 2, one at 230
        // only 228 and 229.
        for (const int x : c.leftOutXs) {
            EXPECT_FALSE(HasInk(screen, RECT{std::max(x - 2, 0), kLabelTop,
                                             std::min(x + 3, c.width), kLabelBottom}))
                << x;
        }

        // The caption, as the same text drawn alone would look.
        CDC expected(c.width, kArea.Height());
        expected.SetBkMode(TRANSPARENT);
        expected.SetTextColor(RGB(196, 196, 196));
        RECT box{0, kCaptionTop, c.width, kArea.Height()};
        expected.DrawText(
            QStringLiteral("%1 - %2 (%3)")
                .arg(FormatTime(c.firstLabel), FormatDate(c.firstLabel), UnitName(c.unit)),
            &box, DT_CENTER | DT_NOCLIP);
        for (int y = kCaptionTop; y < kArea.Height(); ++y) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(At(screen, x, y), expected.GetImage().pixel(x, y))
                    << "caption pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_TRUE(OutsideUntouched());
    }
}

// --- selection, markers, cursor ---

TEST_F(ArchiveTimelineDrawTest, TheBandIsDrawnOnceAndGoesWithTheNextRepaint) {
    Start();
    ApplyUniform(1, 0, 0);
    const FILETIME span = kDayEnd - kMidnight;
    const FILETIME from = kMidnight + span / 4;
    const FILETIME to = kMidnight + span / 2;
    const int x1 = m_timeline.TimeToX(from) - kArea.left;
    const int x2 = m_timeline.TimeToX(to) - kArea.left;
    const auto bandShown = [&] {
        // A second XOR would cancel the first and show plain green, so these pixels tell one band
        // from two. The row under the bar is black and takes the band colour as it is.
        EXPECT_TRUE(AreaIs(RECT{x1, 0, x2, kBarHeight}, Xor(kGreen, kBand)));
        EXPECT_TRUE(AreaIs(RECT{x1, kBarHeight, x2, kBarHeight + 1}, kBand));
        EXPECT_TRUE(AreaIs(RECT{0, 0, x1, kBarHeight}, kGreen));
        EXPECT_TRUE(AreaIs(RECT{x2, 0, kArea.Width(), kBarHeight}, kGreen));
    };
    m_timeline.SetSelection(from, to);
    bandShown();
    m_timeline.Render();  // the page's own paint: still one band, not two
    bandShown();
    // Dragged to the left: the same band.
    m_timeline.SetSelection(to, from);
    bandShown();
    m_timeline.SetSelection(0, 0);
    EXPECT_TRUE(AreaIs(RECT{0, 0, kArea.Width(), kBarHeight}, kGreen));
    EXPECT_TRUE(AreaIs(RECT{0, kBarHeight, kArea.Width(), kBarHeight + 1}, kBlack));
    EXPECT_TRUE(OutsideUntouched());
}

TEST_F(ArchiveTimelineDrawTest, MarkersAreWhiteWithAnOutline) {
    Start();
    const FILETIME span = kDayEnd - kMidnight;
    const FILETIME marker = kMidnight + span / 3;
    // The two markers on the view's ends must leave no pixel: the last two checks below want green
    // right up to both edges.
    Apply(CDwordArray(kBuckets, 1), CDwordArray(kBuckets, 0), CDwordArray(kBuckets, 0),
          {marker, kMidnight, kDayEnd});  // the last two lie on the edges: not drawn
    const int x = m_timeline.TimeToX(marker) - kArea.left;
    EXPECT_TRUE(AreaIs(RECT{x - 1, 0, x + 2, 1}, kMarkerOutline));
    EXPECT_TRUE(AreaIs(RECT{x - 1, kBarHeight - 1, x + 2, kBarHeight}, kMarkerOutline));
    EXPECT_TRUE(AreaIs(RECT{x - 1, 1, x, kBarHeight - 1}, kMarkerOutline));
    EXPECT_TRUE(AreaIs(RECT{x, 1, x + 1, kBarHeight - 1}, kWhite));
    EXPECT_TRUE(AreaIs(RECT{x + 1, 1, x + 2, kBarHeight - 1}, kMarkerOutline));
    EXPECT_TRUE(AreaIs(RECT{0, 0, x - 1, kBarHeight}, kGreen));
    EXPECT_TRUE(AreaIs(RECT{x + 2, 0, kArea.Width(), kBarHeight}, kGreen));
}

TEST_F(ArchiveTimelineDrawTest, TheCursorLeavesNoTraceAcrossTenMoves) {
    Start();
    CDwordArray green(kBuckets, 1);
    CDwordArray red(kBuckets, 0);
    // Red on every third bucket gives the bar a fine pattern, so a strip put back even one pixel
    // off would show. The marker at 5 hours lies under one of the moves.
    for (std::size_t i = 0; i < red.size(); i += 3) {
        red[i] = 1;
    }
    Apply(green, red, CDwordArray(kBuckets, 0), {kMidnight + 5 * kHour});
    const QImage before = Screen();
    const FILETIME span = kDayEnd - kMidnight;
    const CString cursorKey = Translate("          Cursor at ");
    // The edges too: there the strip is moved into the area.
    const FILETIME moves[] = {
        kMidnight + 1,     kMidnight + span / 10, kMidnight + 5 * kHour, kMidnight + span / 2,
        kDayEnd - 1,       kMidnight + 2 * kHour, kMidnight + 7 * kHour, kMidnight + span * 9 / 10,
        kMidnight + kHour, kMidnight + 12 * kHour};
    for (const FILETIME t : moves) {
        SCOPED_TRACE("cursor at " + std::to_string(t - kMidnight));
        m_timeline.SetCursor(t);
        ASSERT_EQ(m_timeline.GetViewStart(), kMidnight);  // no move recentred the view
        // The cursor starts one column left of its time and is pushed inside at the edges: for
        // kMidnight + 1 it starts at 0, for kDayEnd - 1 at 226 and covers 226 to 228, so column
        // 229 must still be the bar's.
        const int x = std::clamp(m_timeline.TimeToX(t) - kArea.left - 1, 0, kArea.Width() - 4);
        EXPECT_TRUE(CursorAt(x, kBarHeight));
        const QImage now = Screen();
        // Compares with the picture taken before any cursor, so a trace of an earlier position
        // fails as well. The rows from kCursorTextTop down are left out because the text changes
        // with the cursor's time.
        for (int y = 0; y < kCursorTextTop; ++y) {
            for (int column = 0; column < kArea.Width(); ++column) {
                if (column >= x && column < x + 3 && y < kBarHeight) {
                    continue;
                }
                ASSERT_EQ(At(now, column, y), At(before, column, y))
                    << "pixel (" << column << ", " << y << ")";
            }
        }
        EXPECT_TRUE(HasInk(now, RECT{0, kCursorTextTop, kArea.Width(), kArea.Height()}));
        EXPECT_TRUE(OutsideUntouched());
    }
    // No cursor: the strip goes back, the text line stays as last drawn.
    m_timeline.SetCursor(0);
    const QImage after = Screen();
    for (int y = 0; y < kCursorTextTop; ++y) {
        for (int x = 0; x < kArea.Width(); ++x) {
            ASSERT_EQ(At(after, x, y), At(before, x, y)) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_FALSE(cursorKey.isEmpty());
}

TEST_F(ArchiveTimelineDrawTest, TheCursorStaysInsideAreasOfAnyHeight) {
    // The text line needs 72 pixels and the bar 30: smaller areas cut them at their bottom.
    for (const int height : {77, 64, 50, 20}) {
        SCOPED_TRACE("height " + std::to_string(height));
        // Also has to undo SetAllCameras from the round before, since the first checks expect the
        // single bar.
        m_timeline.Reset();
        UseSurface(1.0);
        Start(RECT{kArea.left, kArea.top, kArea.right, kArea.top + height});
        ApplyUniform(1, 0, 0);
        for (const FILETIME t : {kMidnight + 1, kDayEnd - 1, kMidnight + 9 * kHour}) {
            m_timeline.SetCursor(t);
            EXPECT_TRUE(OutsideUntouched());
        }
        // The cursor is as high as the bar, or as the area if that is less: 20 rows at height 20,
        // with its lower outline on row 19. The loop's last time is the one still shown. In the
        // rows layout, checked next, it spans the whole area.
        EXPECT_TRUE(CursorAt(m_timeline.TimeToX(kMidnight + 9 * kHour) - kArea.left - 1,
                             std::min(height, kBarHeight)));
        m_timeline.SetAllCameras(true);
        m_timeline.SetCursor(kMidnight + 10 * kHour);
        EXPECT_TRUE(CursorAt(m_timeline.TimeToX(kMidnight + 10 * kHour) - kArea.left - 1, height));
        EXPECT_TRUE(OutsideUntouched());
    }
}

// Start is not used, because the cursor has to be set before SetActive and no range may follow.
TEST_F(ArchiveTimelineDrawTest, ACursorOutsideTheViewIsNotDrawn) {
    // Set while archive mode was off, then the mode shows today: the cursor lies before it.
    m_timeline.SetBucketCount(kBuckets);
    m_timeline.SetHost(m_host.GetSafeHwnd(), kArea);
    m_timeline.SetCursor(kMidnight - kHour);
    EXPECT_TRUE(OutsideUntouched());
    m_timeline.SetActive(true);
    m_timeline.SetCameraMask(1);
    // With no index applied the whole bar is the unknown colour, so a cursor column would stand
    // out.
    EXPECT_TRUE(AreaIs(RECT{0, 0, kArea.Width(), kBarHeight}, kUnknown));
    EXPECT_TRUE(OutsideUntouched());
}

TEST_F(ArchiveTimelineDrawTest, AMovedAreaDoesNotGetTheOldStripBack) {
    Start();
    ApplyUniform(1, 0, 0);
    // At 20 hours the cursor is near column 191 of 230, beyond the 100 columns the area has later.
    m_timeline.SetCursor(kMidnight + 20 * kHour);
    // The page got smaller: the old strip lay where the area no longer reaches.
    const RECT smaller{kArea.left, kArea.top, kArea.left + 100, kArea.bottom};
    {
        CSurfaceDC dc(*m_surface);
        dc->FillRect(RECT{0, 0, kSurfaceWidth, kSurfaceHeight},
                     RGB(qRed(kUntouched), qGreen(kUntouched), qBlue(kUntouched)));
    }
    m_area = smaller;
    m_timeline.SetHost(m_host.GetSafeHwnd(), smaller);
    // This move is what would put the saved strip back: it must be dropped, since its old place is
    // now outside the area.
    m_timeline.SetCursor(kMidnight + 21 * kHour);
    EXPECT_TRUE(OutsideUntouched());
}

struct NowhereCase {
    const char* name;
    bool host;
    RECT area;
};

// Goes through selection, index with a marker, cursor, rows layout and a full repaint, and each
// must leave the surface alone. Each case has a timeline of its own, so nothing carries over.
TEST_F(ArchiveTimelineDrawTest, NothingIsDrawnWithoutAHostOrAnArea) {
    const NowhereCase cases[] = {
        {"no host", false, kArea},
        {"empty area", true, RECT{kArea.left, kArea.top, kArea.left, kArea.bottom}},
        {"area of no height", true, RECT{kArea.left, kArea.top, kArea.right, kArea.top}},
    };
    for (const NowhereCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseSurface(1.0);
        const QImage before = Screen();
        CArchiveTimeline timeline;
        timeline.SetBucketCount(kBuckets);
        timeline.SetHost(c.host ? m_host.GetSafeHwnd() : nullptr, c.area);
        timeline.SetActive(true);
        timeline.SetCameraMask(1);
        timeline.SetSelection(timeline.GetViewStart() + kHour, timeline.GetViewStart() + kMinute);
        timeline.ApplyIndex(timeline.GetViewStart(), timeline.GetViewEnd(),
                            CDwordArray(kBuckets, 1), {}, {}, {timeline.GetViewStart() + kHour});
        timeline.SetCursor(timeline.GetViewStart() + kHour);
        timeline.SetAllCameras(true);
        timeline.Render();
        EXPECT_EQ(Screen(), before);
        timeline.SetHost(nullptr, RECT{});
    }
}

// One thread moves the cursor while this one repaints and switches the selection, all on one
// surface. A lost or doubled restore of the cursor's strip would stay on the screen and differ
// from the full repaint at the end.
TEST_F(ArchiveTimelineDrawTest, ACursorMovedFromAnotherThreadWhileRepaintingEndsRight) {
    Start();
    CDwordArray red(kBuckets, 0);
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 1;
    }
    Apply(CDwordArray(kBuckets, 1), red, CDwordArray(kBuckets, 0));
    constexpr int kMoves = 400;
    std::atomic<bool> done{false};
    // Whole seconds of one hour: every text line has the same width.
    std::thread data([&] {
        for (int i = 0; i < kMoves; ++i) {
            // The times run from 37 s to 60 * 37 = 2220 s after three o'clock and then start over.
            // A pixel is about 376 s, so several moves share a column and the cursor crosses only
            // a few.
            m_timeline.SetCursor(kMidnight + 3 * kHour + (i % 60 + 1) * kSecond * 37);
        }
        done = true;
    });
    int repaints = 0;
    // The second condition guarantees a repaint even if the thread has finished before the loop
    // begins.
    while (!done || repaints == 0) {
        m_timeline.Render();
        m_timeline.SetSelection(kMidnight + kHour, kMidnight + 2 * kHour);
        m_timeline.SetSelection(0, 0);
        ++repaints;
    }
    // From here on only this thread touches the timeline, so the two pictures can be compared.
    data.join();
    const QImage moved = Screen();
    m_timeline.Render();
    EXPECT_EQ(moved, Screen()) << "after " << repaints << " repaints";
    // The last i is 399, and 399 % 60 + 1 = 40, so the cursor ends 1480 s after three o'clock.
    const FILETIME last = kMidnight + 3 * kHour + ((kMoves - 1) % 60 + 1) * kSecond * 37;
    EXPECT_EQ(m_timeline.GetCursor(), last);
    EXPECT_TRUE(CursorAt(m_timeline.TimeToX(last) - kArea.left - 1, kBarHeight));
    EXPECT_TRUE(OutsideUntouched());
}

// --- device pixels ---

TEST_F(ArchiveTimelineDrawTest, AtScaleTwoTheTextKeepsItsDevicePixels) {
    constexpr double kScale = 2.0;
    UseSurface(kScale);
    Start();
    ApplyUniform(1, 0, 0);
    const QImage plain = Screen();
    ASSERT_EQ(plain.width(), kSurfaceWidth * 2);
    // The bar fills its device pixels.
    for (int y = kArea.top * 2; y < (kArea.top + kBarHeight) * 2; ++y) {
        for (int x = kArea.left * 2; x < kArea.right * 2; ++x) {
            ASSERT_EQ(plain.pixel(x, y), kGreen) << x << ", " << y;
        }
    }
    // Text drawn at device pixels has blocks of 2 x 2 that are not of one colour.
    int mixedBlocks = 0;
    // Steps by two from even offsets, so each block is one layout pixel. Text drawn at scale 1 and
    // enlarged by doubling its pixels would leave every block in a single colour.
    for (int y = (kArea.top + kCaptionTop) * 2; y < kArea.bottom * 2; y += 2) {
        for (int x = kArea.left * 2; x < kArea.right * 2; x += 2) {
            const QRgb p = plain.pixel(x, y);
            if (plain.pixel(x + 1, y) != p || plain.pixel(x, y + 1) != p ||
                plain.pixel(x + 1, y + 1) != p) {
                ++mixedBlocks;
            }
        }
    }
    EXPECT_GT(mixedBlocks, 0);
    EXPECT_TRUE(OutsideUntouched());

    // The cursor's strip is kept at device pixels too: moving it away leaves the bar as it was.
    m_timeline.SetCursor(kMidnight + 4 * kHour);
    m_timeline.SetCursor(kMidnight + 16 * kHour);
    m_timeline.SetCursor(0);
    const QImage after = Screen();
    // Stops above the cursor's text line, which stays as last drawn when the cursor is cleared.
    for (int y = kArea.top * 2; y < (kArea.top + kCursorTextTop) * 2; ++y) {
        for (int x = kArea.left * 2; x < kArea.right * 2; ++x) {
            ASSERT_EQ(after.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
        }
    }
    EXPECT_TRUE(OutsideUntouched());
}

// --- pictures to look at ---

TEST_F(ArchiveTimelineDrawTest, SavesScreenshots) {
    const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/timeline");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const char* name) {
        // Snapshots are in device pixels, so the corner and size are multiplied by the scale: at 2
        // the cut starts at (10, 20) and is 460 x 154. The cast needs whole-number scales.
        const QImage area = Screen().copy(
            QRect(QPoint(kArea.left, kArea.top) * static_cast<int>(m_surface->GetScale()),
                  QSize(kArea.Width(), kArea.Height()) * static_cast<int>(m_surface->GetScale())));
        EXPECT_TRUE(area.save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    // A day of camera 0: recordings, motion and alarms here and there, markers, a cursor.
    const auto fill = [&] {
        CDwordArray green(kBuckets, 0);
        CDwordArray red(kBuckets, 0);
        CDwordArray yellow(kBuckets, 0);
        for (std::size_t i = 0; i < kBuckets; ++i) {
            // Green comes in runs of 40 buckets with gaps of 20, yellow on 5 of every 37 and red
            // on 3 of every 53, so the layers overlap in varying ways. The masks give yellow to
            // the even cameras and red to the first four of each eight, which makes the rows
            // differ.
            green[i] = (i / 20) % 3 != 2 ? 0xFFFFFFFF : 0;
            yellow[i] = (i % 37) < 5 ? 0x55555555 : 0;
            red[i] = (i % 53) < 3 ? 0x0F0F0F0F : 0;
        }
        Apply(green, red, yellow, {kMidnight + 8 * kHour, kMidnight + 15 * kHour});
    };
    Start(kArea, 0xFF);
    fill();
    m_timeline.SetCursor(kMidnight + 10 * kHour + 30 * kMinute);
    save("single.png");
    m_timeline.SetSelection(kMidnight + 13 * kHour, kMidnight + 17 * kHour);
    save("single-selection.png");
    m_timeline.SetSelection(0, 0);
    m_timeline.SelectCamera(2);
    m_timeline.SetAllCameras(true);
    fill();
    m_timeline.SetCursor(kMidnight + 11 * kHour);
    save("rows.png");

    // Begins again on a surface of twice the resolution with the same day and cursor time as
    // single.png, so the two pictures can be laid side by side.
    m_timeline.Reset();
    UseSurface(2.0);
    Start(kArea, 0xFF);
    fill();
    m_timeline.SetCursor(kMidnight + 10 * kHour + 30 * kMinute);
    save("single-scale2.png");
}

}  // namespace
