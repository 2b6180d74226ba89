/*
 * Exercises CArchiveTimeline through its public calls: which view a requested range turns into,
 * how index samples are spread over buckets, and how times and points map to the host area. The
 * fixture gives each test a switched-on timeline showing one fixed day, with a listener window as
 * its notification target. A test changes the view, reads the state back through getters, and uses
 * Posts() to count the range notifications caused since the previous count. That count is running
 * state, so the places where Posts() is called matter as much as its results.
 */
#include "archive/ArchiveTimeline.h"

#include "archive/TimeFormat.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Timeline and probe both post this number to the same listener, so their messages can be told
// apart only by order and count.
constexpr UINT kRangeMsg = WM_USER + 0x65;
constexpr int kBuckets = 228;
// FILETIME is used here as a signed 64-bit integer in ticks of 100 ns: 24 * 3600 s * 10,000,000 =
// 864,000,000,000.
constexpr FILETIME kDay = 864'000'000'000;
// 100 ms is 1,000,000 ticks of 100 ns, the shortest span a range is widened to.
constexpr FILETIME kMs100 = 1'000'000;
// Midnight of 9 March 2024.
constexpr FILETIME kMidnight = 133'544'160'000'000'000;

// Checks every range message as it arrives and leaves the counting to Received(), which the
// fixture compares between calls. Both parameters have to be zero, so a notification says that the
// range changed but not what it became.
class CRangeListener : public CPostedMessages<> {
public:
    CRangeListener() {
        OnEveryMessage([](const PostedMessage& posted) {
            EXPECT_EQ(posted.message, kRangeMsg);
            EXPECT_EQ(posted.wParam, 0u);
            EXPECT_EQ(posted.lParam, 0);
        });
    }
    int Count() const { return static_cast<int>(Received().size()); }
};

// Holds the listener and the timeline under test, plus the number of messages already accounted
// for.
class ArchiveTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timeline.SetBucketCount(kBuckets);
        m_timeline.SetNotifyTarget(m_listener.GetSafeHwnd(), kRangeMsg, 7);
        // The timeline has to be on before SetRange, because ranges are ignored while it is off.
        // Switching on shows today, so the fixed day set next is what makes the expected times
        // independent of the clock.
        m_timeline.SetActive(true);
        m_timeline.SetRange(kMidnight, kMidnight + CArchiveTimeline::kDaySpan);
        Posts();  // start counting from here
    }

    // Range notifications delivered since the last call. A second timeline's notification,
    // posted last, shows that everything before it has arrived.
    int Posts() {
        // The probe shares the listener, so its own message is in the total and has to be taken
        // off again. With 3 messages seen so far, one SetRange brings the total to 4 and the probe
        // to 5: 5 - 1 - 3 = 1, and m_seen becomes 5.
        CArchiveTimeline probe;
        probe.SetNotifyTarget(m_listener.GetSafeHwnd(), kRangeMsg, 0);
        // Read before the probe is switched on, so that before + 1 needs at least one new message.
        // That one may still be an earlier notification of m_timeline, which is why posted
        // messages are pumped once more before counting.
        const std::size_t before = m_listener.Received().size();
        probe.SetActive(true);
        EXPECT_TRUE(m_listener.WaitForCount(before + 1));
        PumpPosted();
        const int count = m_listener.Count() - 1 - m_seen;
        m_seen = m_listener.Count();
        return count;
    }

    // Spreads the samples over exactly the current view, so call it after any SetRange the test
    // needs. An empty array leaves that layer without samples.
    void ApplySamples(const CDwordArray& green, const CDwordArray& red, const CDwordArray& yellow,
                      const std::vector<FILETIME>& markers = {}) {
        m_timeline.ApplyIndex(m_timeline.GetViewStart(), m_timeline.GetViewEnd(), green, red,
                              yellow, markers);
    }

    // Declared before m_timeline so that it is destroyed after it: the target window then exists
    // for the timeline's whole life.
    CRangeListener m_listener;
    // Total received at the end of the last Posts(), probe messages included.
    int m_seen = 0;
    CArchiveTimeline m_timeline;
};

// Each row gives a requested range and the view it has to become. Times that are not positive
// start at tick 1, reversed ends are swapped, and spans under 100 ms grow at the end. Anything
// above 178 days, even by one tick, becomes 356 days from the same start.
TEST_F(ArchiveTimelineTest, RangesObeyTheSpanRules) {
    struct Case {
        const char* name;
        FILETIME start;
        FILETIME end;
        FILETIME viewStart;
        FILETIME viewEnd;
    };
    const FILETIME s = kMidnight;
    const Case cases[] = {
        {"no times", 0, 0, 1, 1 + kMs100},
        {"negative times", -50, -7, 1, 1 + kMs100},
        {"reversed", s + kDay, s, s, s + kDay},
        {"below 100 ms", s, s + kMs100 - 1, s, s + kMs100},
        {"exactly 100 ms", s, s + kMs100, s, s + kMs100},
        {"exactly 178 days", s, s + 178 * kDay, s, s + 178 * kDay},
        {"178 days and a tick", s, s + 178 * kDay + 1, s, s + 356 * kDay},
        {"179 days", s, s + 179 * kDay, s, s + 356 * kDay},
        {"200 days", s, s + 200 * kDay, s, s + 356 * kDay},
        {"beyond the last time", std::numeric_limits<FILETIME>::max() - 5,
         std::numeric_limits<FILETIME>::max(), std::numeric_limits<FILETIME>::max() - 5,
         std::numeric_limits<FILETIME>::max()},
    };
    // In the last row the start is 5 ticks below the largest value, so adding the minimum of
    // 1,000,000 ticks would overflow. The end stays at the maximum, and the view is shorter than
    // 100 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_timeline.SetRange(c.start, c.end);
        EXPECT_EQ(m_timeline.GetViewStart(), c.viewStart);
        EXPECT_EQ(m_timeline.GetViewEnd(), c.viewEnd);
    }
}

TEST_F(ArchiveTimelineTest, OnlyARealChangeClearsTheIndexAndNotifies) {
    const FILETIME start = kMidnight + kDay;
    m_timeline.SetSelection(start + 10, start + 20);
    ApplySamples(CDwordArray(kBuckets, 1), {}, {}, {start + 5});
    m_timeline.SetRange(start, start + kDay);
    EXPECT_EQ(m_timeline.GetSelStart(), 0);
    EXPECT_EQ(m_timeline.GetSelEnd(), 0);
    EXPECT_EQ(m_timeline.GetGreenBuckets(), CDwordArray(kBuckets, 0));
    EXPECT_EQ(m_timeline.GetCoveredBuckets(), CDwordArray(kBuckets, 0));
    EXPECT_TRUE(m_timeline.GetMarkers().empty());
    // Only SetRange accounts for this one; setting a selection and applying an index post nothing.
    EXPECT_EQ(Posts(), 1);

    // The same range again keeps the index but still drops the selection.
    m_timeline.SetSelection(start + 10, start + 20);
    ApplySamples(CDwordArray(kBuckets, 1), {}, {}, {start + 5});
    const CDwordArray index = m_timeline.GetGreenBuckets();
    m_timeline.SetRange(start, start + kDay);
    EXPECT_EQ(m_timeline.GetSelStart(), 0);
    EXPECT_EQ(m_timeline.GetSelEnd(), 0);
    EXPECT_EQ(m_timeline.GetGreenBuckets(), index);
    EXPECT_EQ(m_timeline.GetMarkers().size(), 1u);
    EXPECT_EQ(Posts(), 0);
}

TEST_F(ArchiveTimelineTest, ShiftsAndZoomMoveByPartsOfTheSpan) {
    const FILETIME s = kMidnight;
    // 12,000,000,000 ticks are 20 minutes, so a shift moves by 4,000,000,000 and a zoom adds
    // 3,000,000,000 at each end, without remainders.
    const FILETIME span = 12 * kMs100 * 1000;  // divisible by 3 and 4
    m_timeline.SetRange(s, s + span);
    m_timeline.ShiftEarlier();
    EXPECT_EQ(m_timeline.GetViewStart(), s - span / 3);
    EXPECT_EQ(m_timeline.GetViewEnd(), s + span - span / 3);
    // The first call undoes the shift to the earlier side and the second goes a third beyond the
    // start, which checks both directions with one end position.
    m_timeline.ShiftLater();
    m_timeline.ShiftLater();
    EXPECT_EQ(m_timeline.GetViewStart(), s + span / 3);
    EXPECT_EQ(m_timeline.GetViewEnd(), s + span + span / 3);
    m_timeline.ZoomOut();
    EXPECT_EQ(m_timeline.GetViewStart(), s + span / 3 - span / 4);
    EXPECT_EQ(m_timeline.GetViewEnd(), s + span + span / 3 + span / 4);
    // One for SetRange, three for the shifts and one for the zoom.
    EXPECT_EQ(Posts(), 5);
}

TEST_F(ArchiveTimelineTest, ShowDayCoversTheCalendarDayOfATime) {
    // SYSTEMTIME puts the day of the week third and the day of the month fourth, so this is 10
    // March, 17:45:12.345.
    SYSTEMTIME evening{2024, 3, 6, 10, 17, 45, 12, 345};
    FILETIME time = 0;
    ASSERT_TRUE(SystemTimeToFileTime(evening, &time));
    m_timeline.ShowDay(time);
    EXPECT_EQ(m_timeline.GetViewStart(), kMidnight + kDay);
    // The end is the last tick of the day, not the next midnight, so neighbouring days share no
    // tick.
    EXPECT_EQ(m_timeline.GetViewEnd(), kMidnight + 2 * kDay - 1);
}

TEST_F(ArchiveTimelineTest, SwitchingOnShowsTodaySwitchingOffForgetsAllButTheSelection) {
    m_timeline.SetCameraMask(0xF);
    m_timeline.SelectCamera(3);
    m_timeline.SetAllCameras(true);
    // Noon lies inside the view, so the cursor does not recentre it and the count of 0 below still
    // holds.
    m_timeline.SetCursor(kMidnight + kDay / 2);
    m_timeline.SetSelection(kMidnight + 10, kMidnight + 20);
    ApplySamples(CDwordArray(kBuckets, 1), CDwordArray(kBuckets, 2), {}, {kMidnight + 5});
    m_timeline.SetActive(false);
    EXPECT_FALSE(m_timeline.IsActive());
    EXPECT_FALSE(m_timeline.GetAllCameras());
    EXPECT_EQ(m_timeline.GetSelectedCamera(), 0);
    EXPECT_EQ(m_timeline.GetViewStart(), 0);
    EXPECT_EQ(m_timeline.GetViewEnd(), 0);
    EXPECT_EQ(m_timeline.GetCursor(), 0);
    EXPECT_EQ(m_timeline.GetRedBuckets(), CDwordArray(kBuckets, 0));
    EXPECT_EQ(m_timeline.GetBucketCount(), kBuckets);
    EXPECT_TRUE(m_timeline.GetMarkers().empty());
    // The selection outlives switching off and is dropped by switching on again, as the check near
    // the end of the test shows.
    EXPECT_EQ(m_timeline.GetSelStart(), kMidnight + 10);
    EXPECT_EQ(Posts(), 0);

    // While off, nothing moves.
    m_timeline.SetRange(kMidnight, kMidnight + kDay);
    m_timeline.SelectCamera(2);
    ApplySamples(CDwordArray(kBuckets, 1), {}, {});
    EXPECT_EQ(m_timeline.GetViewEnd(), 0);
    EXPECT_EQ(m_timeline.GetSelectedCamera(), 0);
    EXPECT_EQ(m_timeline.GetGreenBuckets(), CDwordArray(kBuckets, 0));

    // The clock is read on both sides of the switch because midnight may pass in between; the view
    // then has to start on one of the two days.
    FILETIME today = GetNowTime();
    m_timeline.SetActive(true);
    FILETIME later = GetNowTime();
    TruncateTime(&today, time_unit::kDays);
    TruncateTime(&later, time_unit::kDays);
    const FILETIME start = m_timeline.GetViewStart();
    EXPECT_TRUE(start == today || start == later);
    EXPECT_EQ(m_timeline.GetViewEnd(), start + CArchiveTimeline::kDaySpan);
    EXPECT_EQ(m_timeline.GetSelStart(), 0);
    // Also covers the time spent off: the ignored SetRange posted nothing, and the notification
    // target survived the switch.
    EXPECT_EQ(Posts(), 1);
}

// Both the sample time and its bucket are truncated, which can push a sample one bucket down. With
// a span of 1000 ticks, sample 1 falls at 1000 / 228 = 4 and goes to 4 * 228 / 1000 = bucket 0;
// sample 2 falls at 8 and goes to bucket 1.
TEST_F(ArchiveTimelineTest, SamplesOfADayFallIntoTruncatedBuckets) {
    CDwordArray green(kBuckets);
    CDwordArray red(kBuckets);
    CDwordArray yellow(kBuckets);
    // The three layers use separate value ranges, so a sample written to the wrong layer or bucket
    // shows up in the comparison.
    for (int i = 0; i < kBuckets; ++i) {
        green[i] = 0x100u + i;
        red[i] = 0x200u + i;
        yellow[i] = 0x300u + i;
    }
    ApplySamples(green, red, yellow);
    // Sample i lands in bucket i - 1, except that samples 0 and 1 share bucket 0 (1 wins) and
    // bucket 227 stays empty.
    CDwordArray expectGreen(kBuckets, 0);
    CDwordArray expectRed(kBuckets, 0);
    CDwordArray expectYellow(kBuckets, 0);
    CDwordArray expectCovered(kBuckets, 0);
    for (int j = 0; j < kBuckets - 1; ++j) {
        expectGreen[j] = 0x100u + j + 1;
        expectRed[j] = 0x200u + j + 1;
        expectYellow[j] = 0x300u + j + 1;
        // Coverage is marked wherever a sample landed, whatever its value, so the last bucket
        // stays 0 here.
        expectCovered[j] = 65535;
    }
    EXPECT_EQ(m_timeline.GetGreenBuckets(), expectGreen);
    EXPECT_EQ(m_timeline.GetRedBuckets(), expectRed);
    EXPECT_EQ(m_timeline.GetYellowBuckets(), expectYellow);
    EXPECT_EQ(m_timeline.GetCoveredBuckets(), expectCovered);
}

TEST_F(ArchiveTimelineTest, SamplesOutsideTheViewAndMissingLayersAreLeftOut) {
    // Four samples from the middle of the view on, half a view apart: the last two red samples
    // and all yellow ones are missing.
    const FILETIME half = CArchiveTimeline::kDaySpan / 2;
    m_timeline.ApplyIndex(kMidnight + half, kMidnight + 3 * half, {1, 2, 3, 4}, {5, 6}, {},
                          {kMidnight, kMidnight + 3 * half});
    // t = dataStart + i * (2 half) / 4, j = (t - viewStart) * 228 / span, worked out by hand:
    // sample 0 at half (j 113), 1 at 1.5 half (j 170), 2 one tick before the end (j 227),
    // 3 beyond the view.
    CDwordArray green(kBuckets, 0);
    CDwordArray red(kBuckets, 0);
    CDwordArray covered(kBuckets, 0);
    green[113] = 1;
    green[170] = 2;
    green[227] = 3;
    red[113] = 5;
    red[170] = 6;
    // Buckets 170 and 227 are covered by samples of one or two layers only: coverage follows the
    // sample positions, not the presence of every layer.
    covered[113] = covered[170] = covered[227] = 65535;
    EXPECT_EQ(m_timeline.GetGreenBuckets(), green);
    EXPECT_EQ(m_timeline.GetRedBuckets(), red);
    EXPECT_EQ(m_timeline.GetYellowBuckets(), CDwordArray(kBuckets, 0));
    EXPECT_EQ(m_timeline.GetCoveredBuckets(), covered);

    // Markers of later replies of the same range add to the list.
    m_timeline.ApplyIndex(kMidnight, kMidnight + half, {}, {}, {}, {kMidnight + 1});
    // The second marker lies beyond the end of the view and is still kept: markers, unlike
    // samples, are not filtered by the view. They stay in order of arrival, not of time.
    EXPECT_EQ(m_timeline.GetMarkers(),
              (std::vector<FILETIME>{kMidnight, kMidnight + 3 * half, kMidnight + 1}));
    EXPECT_EQ(m_timeline.GetGreenBuckets(), green);

    // Sample times far outside any view land in no bucket.
    m_timeline.ApplyIndex(std::numeric_limits<FILETIME>::min(),
                          std::numeric_limits<FILETIME>::max(), {9, 9, 9}, {}, {}, {});
    // The distance from the smallest to the largest value does not fit a signed 64-bit integer, so
    // plain subtraction would overflow. The three samples fall near -9.2e18, -3.1e18 and 3.1e18,
    // all far from a view near 1.3e17.
    EXPECT_EQ(m_timeline.GetGreenBuckets(), green);
}

TEST_F(ArchiveTimelineTest, AReplyIsAppliedOnlyToTheRangeItAnswers) {
    const FILETIME day = CArchiveTimeline::kDaySpan;
    const FILETIME earlier = kMidnight;
    // The user moved on to the next day while the reply for the first was on its way.
    m_timeline.SetRange(earlier + day, earlier + 2 * day);
    EXPECT_FALSE(m_timeline.ApplyIndexOfRange(earlier, earlier + day, earlier, earlier + day,
                                              {7, 7, 7, 7}, {}, {}, {earlier + 1}));
    EXPECT_EQ(m_timeline.GetGreenBuckets(), CDwordArray(kBuckets, 0));
    // This is the check that tells a refused reply from an applied one. Samples of the earlier day
    // would miss the view anyway, but ApplyIndex would have kept the marker.
    EXPECT_TRUE(m_timeline.GetMarkers().empty());

    EXPECT_TRUE(m_timeline.ApplyIndexOfRange(earlier + day, earlier + 2 * day, earlier + day,
                                             earlier + 2 * day, {7}, {}, {}, {}));
    // A single sample sits at the very start of its data range, hence bucket 0.
    EXPECT_EQ(m_timeline.GetGreenBuckets()[0], 7U);
}

// The view stays put while the cursor is strictly inside it. On reaching either edge it moves so
// that the cursor is in the middle, with one notification for each move.
TEST_F(ArchiveTimelineTest, TheCursorRecentresTheViewAtOrBeyondItsEdges) {
    const FILETIME start = kMidnight;
    const FILETIME end = kMidnight + CArchiveTimeline::kDaySpan;
    const FILETIME half = CArchiveTimeline::kDaySpan / 2;
    m_timeline.SetCursor(start + 1);
    m_timeline.SetCursor(end - 1);
    EXPECT_EQ(m_timeline.GetViewStart(), start);
    EXPECT_EQ(Posts(), 0);

    m_timeline.SetCursor(end);
    EXPECT_EQ(m_timeline.GetCursor(), end);
    EXPECT_EQ(m_timeline.GetViewStart(), end - half);
    EXPECT_EQ(m_timeline.GetViewEnd(), end + half);
    EXPECT_EQ(Posts(), 1);

    const FILETIME viewStart = m_timeline.GetViewStart();
    m_timeline.SetCursor(viewStart);
    EXPECT_EQ(m_timeline.GetViewStart(), viewStart - half);
    EXPECT_EQ(m_timeline.GetViewEnd(), viewStart + half);
    m_timeline.SetCursor(viewStart);  // unchanged: stays where it is
    EXPECT_EQ(m_timeline.GetViewStart(), viewStart - half);
    EXPECT_EQ(Posts(), 1);

    // Zero clears the cursor instead of naming a time; taken as a time it would lie far before the
    // view and recentre it.
    m_timeline.SetCursor(0);
    EXPECT_EQ(m_timeline.GetCursor(), 0);
    EXPECT_EQ(m_timeline.GetViewStart(), viewStart - half);
    EXPECT_EQ(Posts(), 0);
}

TEST_F(ArchiveTimelineTest, TimesAndXTruncateTowardZero) {
    // The area is 238 - 10 = 228 pixels wide, so one pixel stands for span / 228 ticks.
    m_timeline.SetHost(m_listener.GetSafeHwnd(), RECT{10, 5, 238, 77});
    const FILETIME s = m_timeline.GetViewStart();
    const FILETIME e = m_timeline.GetViewEnd();
    const FILETIME span = e - s;
    EXPECT_EQ(m_timeline.TimeToX(s), 10);
    EXPECT_EQ(m_timeline.TimeToX(e), 238);
    EXPECT_EQ(m_timeline.TimeToX(s + span / 2), 10 + 113);  // just short of the middle
    EXPECT_EQ(m_timeline.TimeToX(s - 1), 10);               // -228 / span truncates to 0
    EXPECT_EQ(m_timeline.TimeToX(s - span), 10 - 228);
    EXPECT_EQ(m_timeline.XToTime(10), s);
    EXPECT_EQ(m_timeline.XToTime(238), e);
    EXPECT_EQ(m_timeline.XToTime(11), s + span / 228);
    EXPECT_EQ(m_timeline.XToTime(9), s - span / 228);
    // Times the server may send anywhere stay on their side of the area.
    EXPECT_GT(m_timeline.TimeToX(std::numeric_limits<FILETIME>::max()), 238);
    // Multiplying such distances by the width of 228 exceeds 64 bits, and a wrapped product could
    // put the time on the wrong side.
    EXPECT_LT(m_timeline.TimeToX(std::numeric_limits<FILETIME>::min()), 10);

    // An area without width would make XToTime divide by zero; it answers 0 instead. The empty
    // view below is the same case for TimeToX.
    m_timeline.SetHost(nullptr, RECT{20, 0, 20, 50});
    EXPECT_EQ(m_timeline.XToTime(20), 0);
    m_timeline.SetActive(false);  // view (0, 0)
    EXPECT_EQ(m_timeline.TimeToX(kMidnight), 0);
}

// With all cameras shown, the area is split into equal rows, one for each number up to the highest
// camera in the mask. Mask 0xF gives 72 / 4 = 18 pixels a row, so y 117 is still row 0 and y 118
// is row 1. Mask 0x4 gives three rows of 24. Mask 0x80000000 needs 32 rows in 20 pixels, which
// leaves no height, so nothing is hit.
TEST_F(ArchiveTimelineTest, HitTestFindsTheCameraUnderThePoint) {
    struct Case {
        const char* name{};
        bool rows{};
        std::uint32_t mask{};
        RECT area;
        int y{};
        int camera{};
    };
    const RECT area{0, 100, 228, 172};  // 72 high
    const Case cases[] = {
        {"single, top", false, 0xF, area, 100, 2},
        {"single, bottom of the bar", false, 0xF, area, 130, 2},
        {"single, below the bar", false, 0xF, area, 131, -1},
        {"rows, first row", true, 0xF, area, 100, 0},
        {"rows, last line of the first row", true, 0xF, area, 117, 0},
        {"rows, second row", true, 0xF, area, 118, 1},
        {"rows, last line", true, 0xF, area, 171, 3},
        {"rows, below the area", true, 0xF, area, 172, -1},
        {"rows, above the area", true, 0xF, area, 99, -1},
        {"rows from the highest camera", true, 0x4, area, 171, 2},
        {"rows, no camera", true, 0, area, 120, -1},
        {"rows thinner than a pixel", true, 0x80000000, RECT{0, 100, 228, 120}, 110, -1},
        {"empty area", false, 0xF, RECT{0, 100, 0, 172}, 110, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_timeline.SetCameraMask(c.mask);
        m_timeline.SelectCamera(2);
        m_timeline.SetAllCameras(c.rows);
        m_timeline.SetHost(m_listener.GetSafeHwnd(), c.area);
        EXPECT_EQ(m_timeline.HitTest(10, c.y), c.camera);
        // Switching off resets the selected camera and the all-cameras flag, and the timeline has
        // to be on again for the next hit test to find anything.
        m_timeline.SetActive(false);  // the next case starts afresh
        m_timeline.SetActive(true);
    }
    m_timeline.SetActive(false);
    m_timeline.SetHost(m_listener.GetSafeHwnd(), area);
    EXPECT_EQ(m_timeline.HitTest(10, 110), -1);
}

// Setting the current count again changes nothing and posts nothing. A different count resizes all
// four layers, zeroes them and posts once, since samples sorted into 228 buckets do not fit 100.
TEST_F(ArchiveTimelineTest, ANewBucketCountStartsAnEmptyIndex) {
    ApplySamples(CDwordArray(kBuckets, 3), {}, {});
    const CDwordArray index = m_timeline.GetGreenBuckets();
    m_timeline.SetBucketCount(kBuckets);
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(m_timeline.GetGreenBuckets(), index);
    m_timeline.SetBucketCount(100);
    EXPECT_EQ(m_timeline.GetBucketCount(), 100);
    for (const CDwordArray& layer :
         {m_timeline.GetGreenBuckets(), m_timeline.GetRedBuckets(), m_timeline.GetYellowBuckets(),
          m_timeline.GetCoveredBuckets()}) {
        EXPECT_EQ(layer, CDwordArray(100, 0));
    }
    EXPECT_EQ(Posts(), 1);
}

}  // namespace
