// The archive page in the main window against the demo recorder, both in this process, as a
// user sees it: the tab, the mode button, the timeline's pixels, the command bar and Enter.
#include "../../ui/main/MainDialogLive.h"
#include "ArchiveUiFixture.h"
#include "platform/Screen.h"

#include <QDir>

#include <bit>

namespace {

using archive_test::FixedNow;
using Bar = CArchiveCommandBar;
using State = CArchiveState::PlayState;
using Kind = demo::CArchiveHistory::Kind;

// The timeline's bucket colours (0x00BBGGRR), as the user sees them.
constexpr COLORREF kUnknown = 0x601010;
constexpr COLORREF kRed = 0x4040FF;
constexpr COLORREF kYellow = 0x80FFFF;
constexpr COLORREF kGreen = 0x40C440;
constexpr COLORREF kCovered = 0x802020;
constexpr int kBuckets = CArchivePanel::kBucketCount;

QRgb Rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class ArchiveLiveTest : public MainDialogLiveTest {
protected:
    void SetUp() override {
        MainDialogLiveTest::SetUp();
        SetSystemTimeSource(&FixedNow);
        // The recorder's "now" is the client's, so that today's index is the same every run.
        m_demo.reset();
        demo::CDemoOptions options;
        options.port = 0;
        m_demo = std::make_unique<demo::CDemoServer>(options, [] { return FixedNow(); });
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }
    void TearDown() override {
        MainDialogLiveTest::TearDown();
        SetSystemTimeSource(nullptr);
    }

    static const char* Orientation() {
        return GetScreenOrientation() == ::Orientation::kLandscape ? "landscape" : "portrait";
    }
    static void Save(const QImage& image, const char* name) {
        const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/archive");
        QDir().mkpath(folder);
#ifdef KESTRO_SCREENSHOT_SUFFIX
        const QString suffix = QStringLiteral(KESTRO_SCREENSHOT_SUFFIX);
#else
        const QString suffix;
#endif
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(Orientation()) +
                               QLatin1Char('-') + QString::fromLatin1(name) + suffix +
                               QStringLiteral(".png")));
    }

    // Opens the archive page by its tab and switches archive mode on by its button; returns
    // once the day's index is in.
    CArchivePanel* OpenArchive(CTestMainDialog& dialog) {
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kArchive))));
        auto* page = dynamic_cast<CArchivePanel*>(tabs->GetPage());
        if (page == nullptr) {
            ADD_FAILURE() << "no archive page";
            return nullptr;
        }
        Tap(page->GetModeButton(), QPoint(5, 5));
        EXPECT_TRUE(theApp.m_archiveState.IsArchiveMode());
        EXPECT_TRUE(PumpUntil([] {
            const CDwordArray covered = theApp.m_archiveTimeline.GetCoveredBuckets();
            return std::count(covered.begin(), covered.end(), 65535U) > kBuckets / 2;
        })) << "no index arrived";
        PumpPosted();
        return page;
    }

    // What the recorder says about sample i of a reply for the view, for a camera and kind.
    bool Sample(int camera, Kind kind, int i) const {
        const CArchiveTimeline& timeline = theApp.m_archiveTimeline;
        const FILETIME start = timeline.GetViewStart();
        const FILETIME span = timeline.GetViewEnd() - start;
        const FILETIME from = start + static_cast<FILETIME>(i) * span / kBuckets;
        const FILETIME to = i + 1 < kBuckets
                                ? start + static_cast<FILETIME>(i + 1) * span / kBuckets
                                : timeline.GetViewEnd() + 1;
        return !m_demo->GetHistory().Intervals(camera, kind, from, std::max(to, from + 1)).empty();
    }
    // The colour bucket j of the one-day view must have: sample j + 1 lands in it (the
    // truncating divisions put samples 0 and 1 both into bucket 0); the last bucket gets none.
    COLORREF ExpectedColour(int camera, int j) const {
        if (j + 1 >= kBuckets) {
            return kUnknown;
        }
        const int i = j + 1;
        if (Sample(camera, Kind::kAlarm, i)) {
            return kRed;
        }
        if (Sample(camera, Kind::kMotion, i)) {
            return kYellow;
        }
        return Sample(camera, Kind::kRecording, i) ? kGreen : kCovered;
    }

    // The point of the dialog at a point of the page.
    static QPoint InDialog(CTestMainDialog& dialog, CArchivePanel* page, QPoint at) {
        return page->mapTo(&dialog, at);
    }
    // The middle of bucket j on the page, on the single layout's bar.
    static QPoint BucketPoint(CArchivePanel* page, int j) {
        const RECT a = page->GetTimelineArea();
        return {a.left + (2 * j + 1) * a.Width() / (2 * kBuckets), a.top + 15};
    }

    // Pumps until the request counter has moved on by count, recording the cursor at each new
    // request; false when the state left `state` or the time ran out.
    static bool FollowRequests(int state, std::uint32_t count, std::vector<FILETIME>* cursors) {
        const std::uint32_t first = theApp.m_commandSender.GetRequestCounter();
        std::uint32_t seen = first;
        cursors->push_back(theApp.m_archiveTimeline.GetCursor());
        return PumpUntil(
                   [&] {
                       const std::uint32_t now = theApp.m_commandSender.GetRequestCounter();
                       if (now != seen) {
                           seen = now;
                           cursors->push_back(theApp.m_archiveTimeline.GetCursor());
                       }
                       return now >= first + count || theApp.m_archiveState.GetPlayState() != state;
                   },
                   15000) &&
               theApp.m_archiveState.GetPlayState() == state;
    }

    void TapBarButton(CArchivePanel* page, int button) {
        Tap(page->GetCommandBar(), Centre(page->GetCommandBar()->GetItemRect(button)));
    }
};

TEST_F(ArchiveLiveTest, ArchiveModeDrawsTheDayAndPlaysItBackAsTheUserAsks) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        CArchivePanel* page = OpenArchive(dialog);
        ASSERT_NE(page, nullptr);
        CArchiveTimeline& timeline = theApp.m_archiveTimeline;
        const int camera = theApp.m_cameraList.GetCurrentCamera();
        ASSERT_GE(camera, 0);
        EXPECT_EQ(timeline.GetViewStart(), archive_test::Midnight(FixedNow()));
        EXPECT_EQ(page->GetLabel()->GetText(), u"Archives on");

        // The index as the model holds it and as the bar shows it: green where the demo
        // recorded, the covered colour where it did not, red and yellow for its episodes.
        const CDwordArray green = timeline.GetGreenBuckets();
        // The alarm markers of every camera lie over the bar, three pixels wide.
        std::vector<int> markerXs;
        for (const FILETIME m : timeline.GetMarkers()) {
            markerXs.push_back(timeline.TimeToX(m));
        }
        const auto nearMarker = [&](int x) {
            return std::any_of(markerXs.begin(), markerXs.end(),
                               [x](int m) { return std::abs(m - x) <= 2; });
        };
        QImage shot = dialog.grab().toImage();
        int recorded = 0;
        int covered = 0;
        int checked = 0;
        for (int j = 0; j < kBuckets; ++j) {
            const COLORREF expected = ExpectedColour(camera, j);
            const bool hasGreen = (green[static_cast<std::size_t>(j)] & (1U << camera)) != 0;
            EXPECT_EQ(hasGreen, j + 1 < kBuckets && Sample(camera, Kind::kRecording, j + 1))
                << "bucket " << j;
            recorded += expected == kGreen ? 1 : 0;
            covered += expected == kCovered ? 1 : 0;
            // A stripe a pixel wide may fall either way: only buckets inside a run of one
            // colour are looked at.
            if (j > 0 && j + 1 < kBuckets && ExpectedColour(camera, j - 1) == expected &&
                ExpectedColour(camera, j + 1) == expected &&
                !nearMarker(BucketPoint(page, j).x())) {
                const QPoint p = InDialog(dialog, page, BucketPoint(page, j));
                EXPECT_EQ(PixelAt(shot, p.x(), p.y()), Rgb(expected)) << "bucket " << j;
                ++checked;
            }
        }
        EXPECT_GT(recorded, 20);
        EXPECT_GT(covered, 20);  // the evening after 15:30, and the gaps
        EXPECT_GT(checked, kBuckets / 4);
        Save(shot, "single-index");

        // A tap on a recorded stretch shows the picture of that time.
        int j = kBuckets / 4;
        while (j < kBuckets && ExpectedColour(camera, j) != kGreen) {
            ++j;
        }
        ASSERT_LT(j, kBuckets);
        const QPoint at = BucketPoint(page, j);
        const FILETIME tapped = timeline.XToTime(at.x());
        const FILETIME picture = m_demo->GetHistory().PictureAtOrAfter(camera, tapped);
        ASSERT_NE(picture, 0);
        const std::uint64_t serial = theApp.m_videoDisplay.GetPictureSerial();
        Tap(page, at);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPositioned);
        ASSERT_TRUE(PumpUntil([&] { return timeline.GetCursor() == picture; }))
            << "the cursor is not at the picture of the tapped time";
        EXPECT_TRUE(PumpUntil([&] { return theApp.m_videoDisplay.GetPictureSerial() > serial; }));
        // A single picture: the request ends, the state returns to stopped.
        ASSERT_TRUE(
            PumpUntil([] { return theApp.m_archiveState.GetPlayState() == State::kStopped; }));
        PumpPosted();
        shot = dialog.grab().toImage();
        Save(shot, "single-positioned");
        // The cursor is drawn where the picture's time is: white, with its black outline.
        const QPoint cursor = InDialog(
            dialog, page, QPoint(timeline.TimeToX(picture), page->GetTimelineArea().top + 15));
        EXPECT_EQ(PixelAt(shot, cursor.x(), cursor.y()), qRgb(255, 255, 255));

        // Forward play runs request after request, the cursor moving right.
        std::vector<FILETIME> cursors;
        TapBarButton(page, Bar::kPlayForward);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPlayingForward);
        ASSERT_TRUE(FollowRequests(State::kPlayingForward, 3, &cursors));
        ASSERT_GE(cursors.size(), 4U);
        for (std::size_t i = 1; i < cursors.size(); ++i) {
            EXPECT_GT(cursors[i], cursors[i - 1]) << "request " << i;
        }
        Save(dialog.grab().toImage(), "single-playing");
        // The rows layout while it plays: a row per camera.
        TapBarButton(page, Bar::kLayout);
        EXPECT_TRUE(timeline.GetAllCameras());
        ASSERT_GE(WaitForPicture(), 0);
        Save(dialog.grab().toImage(), "rows-playing");

        // Backward play moves it left.
        cursors.clear();
        TapBarButton(page, Bar::kPlayBackward);
        ASSERT_TRUE(FollowRequests(State::kPlayingBackward, 2, &cursors));
        ASSERT_GE(cursors.size(), 3U);
        for (std::size_t i = 2; i < cursors.size(); ++i) {
            EXPECT_LT(cursors[i], cursors[i - 1]) << "request " << i;
        }

        // Stop ends it: no new request, the cursor stays.
        TapBarButton(page, Bar::kStop);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);
        const std::uint32_t stopped = theApp.m_commandSender.GetRequestCounter();
        QTest::qWait(700);
        const FILETIME still = timeline.GetCursor();
        QTest::qWait(400);
        EXPECT_EQ(timeline.GetCursor(), still);
        EXPECT_EQ(theApp.m_commandSender.GetRequestCounter(), stopped);
        Save(dialog.grab().toImage(), "rows-stopped");
        TapBarButton(page, Bar::kLayout);

        // A step runs one request and ends with its beep.
        m_feedback->Clear();
        TapBarButton(page, Bar::kStepForward);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kSteppingForward);
        ASSERT_TRUE(
            PumpUntil([] { return theApp.m_archiveState.GetPlayState() == State::kStopped; }));
        EXPECT_GT(timeline.GetCursor(), still);
        QTest::qWait(300);
        EXPECT_EQ(theApp.m_commandSender.GetRequestCounter(), stopped + 1);
        EXPECT_EQ(m_feedback->Beeps(), (std::vector<UINT>{MB_OK, MB_ICONHAND}));

        // Enter on the real window plays from the cursor and stops again.
        const std::uint32_t before = theApp.m_commandSender.GetRequestCounter();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPlayingForward);
        EXPECT_EQ(theApp.m_commandSender.GetRequestCounter(), before + 1);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);

        // Archive mode off: live pictures again.
        Tap(page->GetModeButton(), QPoint(5, 5));
        EXPECT_FALSE(theApp.m_archiveState.IsArchiveMode());
        EXPECT_FALSE(theApp.m_cameraList.IsArchiveMode());
        EXPECT_GE(WaitForPicture(), 0) << "no live picture after archive mode";
        EXPECT_GE(WaitForPicture(), 0);
        PumpPosted();
        EXPECT_EQ(page->GetLabel()->GetText(), u"Archives off");
    });
}

TEST_F(ArchiveLiveTest, BothLayoutsBeforePlayback) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        CArchivePanel* page = OpenArchive(dialog);
        ASSERT_NE(page, nullptr);
        Save(dialog.grab().toImage(), "single-stopped");
        TapBarButton(page, Bar::kLayout);
        PumpPosted();
        const QImage shot = dialog.grab().toImage();
        Save(shot, "rows-stopped-before");
        // Each of the demo's cameras has its row, with a black line between two rows.
        const RECT a = page->GetTimelineArea();
        const auto rows = static_cast<int>(std::bit_width(theApp.m_cameraList.GetPresentMask()));
        ASSERT_GT(rows, 1);
        const int h = a.Height() / rows - 1;
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            const int top = a.top + row * (h + 1);
            const QPoint inside = InDialog(dialog, page, QPoint(a.left + 1, top + h / 2));
            EXPECT_NE(PixelAt(shot, inside.x(), inside.y()), qRgb(0, 0, 0));
            const QPoint gap = InDialog(dialog, page, QPoint(a.left + 1, top + h));
            EXPECT_EQ(PixelAt(shot, gap.x(), gap.y()), qRgb(0, 0, 0));
        }
    });
}

// Enter reaches the page through the tab bar, and plays forward even from no cursor at all.
class ArchiveKeysTest : public MainDialogTest {};

TEST_F(ArchiveKeysTest, EnterPlaysForwardFromTheCursorEvenAtZeroAndStopsAgain) {
    SetSystemTimeSource(&FixedNow);
    Run([&](CTestMainDialog& dialog) {
        Connect(0x3);
        CPageTabBar* tabs = dialog.GetTabBar();
        tabs->SelectPage(Page::kArchive);
        PumpPosted();
        auto* page = dynamic_cast<CArchivePanel*>(tabs->GetPage());
        ASSERT_NE(page, nullptr);
        // Outside archive mode Enter is not the page's.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);
        QTest::mouseClick(page->GetModeButton(), Qt::LeftButton, {}, QPoint(5, 5));
        PumpPosted();
        ASSERT_TRUE(theApp.m_archiveState.IsArchiveMode());
        ASSERT_EQ(theApp.m_archiveTimeline.GetCursor(), 0);
        m_feedback->Clear();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPlayingForward);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);
        EXPECT_EQ(m_feedback->Beeps(), (std::vector<UINT>{MB_ICONHAND, MB_ICONHAND}));
        ASSERT_TRUE(PumpUntil([&] { return DataMessages(wire::kPlayback).size() >= 2; }));
        const std::vector<WireMessage> sent = DataMessages(wire::kPlayback);
        ASSERT_EQ(sent.size(), 2U);
        const auto forward = wire::Playback::Parse(sent[0].payload);
        ASSERT_TRUE(forward.has_value());
        EXPECT_EQ(forward->subCode, wire::kPlayForward);
        EXPECT_EQ(forward->amount, 4U);
        EXPECT_EQ(forward->time, 0);
        EXPECT_EQ(forward->cameraMask, 1U << theApp.m_cameraList.GetCurrentCamera());
        const auto stop = wire::Playback::Parse(sent[1].payload);
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->subCode, wire::kPlayStop);
    });
    SetSystemTimeSource(nullptr);
}

}  // namespace
