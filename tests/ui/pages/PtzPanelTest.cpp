// Page 4, the PTZ page, in the real main window with a live session to the demo recorder in this
// process: taps on the page's own buttons and key presses into the window, and what the demo's
// dome camera does about them. The same cases run on a portrait and on a landscape screen.
#include "MainDialogLive.h"
#include "PtzDome.h"
#include "platform/Keys.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "settings/Translation.h"
#include "ui/pages/PtzPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

using Button = CPtzPanel::Button;
using demo::CPtzDome;

constexpr int kDomeCamera = 2;  // "Lobby PTZ" of the demo recorder
constexpr int kFastDoneMs = 20;
constexpr int kSlowDoneMs = 2000;  // long enough to tap everything while the gate is shut

// Ticks of the clock the buttons' half-second guard reads: the real clock, plus a jump before
// every tap so that no tap of a test is taken for a bounce of the one before. The connection
// threads read the clock too.
std::atomic<std::uint32_t> g_tickJump{0};
std::uint32_t Ticks() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<std::uint32_t>(clock.elapsed()) + g_tickJump;
}

// Records the beeps of the window's thread and, at each, which of the page's buttons were
// latched. The control connection's thread beeps too, for the alarms the demo raises at its own
// pace: those are not the page's, and its buttons are not that thread's to look at.
class CBeepWatch : public CRecordingFeedback {
public:
    std::function<std::vector<int>()> latched;
    std::vector<std::vector<int>> latchedAtBeep;

    void Beep(UINT type) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            return;
        }
        latchedAtBeep.push_back(latched ? latched() : std::vector<int>{});
        CRecordingFeedback::Beep(type);
    }
    void Forget() {
        Clear();
        latchedAtBeep.clear();
    }
};

// Where the dome looks and how close, read from the part of the panorama it shows.
struct Aim {
    double x = 0;
    double y = 0;
    double zoom = 0;
};

// The speeds of the one move that took the dome from a to b (its step rule, undone).
struct Speeds {
    double pan = 0;
    double tilt = 0;
    double zoom = 0;
};

Speeds MoveBetween(const Aim& a, const Aim& b) {
    const double share = CPtzDome::kStep / a.zoom;
    return {-(b.x - a.x) / share, (b.y - a.y) / share,
            -std::log2(b.zoom / a.zoom) / CPtzDome::kStep};
}

class PtzPanelTest : public MainDialogLiveTest {
protected:
    void SetUp() override {
        MainDialogLiveTest::SetUp();
        m_previousSink = SetFeedbackSink(&m_beeps);
        SetTickSource(&Ticks);
        theApp.m_autoFollow = 0;
    }
    void TearDown() override {
        MainDialogLiveTest::TearDown();
        SetFeedbackSink(m_previousSink);
        SetTickSource(nullptr);
        theApp.m_autoFollow = 0;
    }

    // A demo recorder whose domes report each command done after this long.
    void StartDemo(int ptzDoneMs) {
        m_demo.reset();
        demo::CDemoOptions options;
        options.port = 0;
        options.ptzDelayMs = ptzDoneMs;
        m_demo = std::make_unique<demo::CDemoServer>(options);
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }

    // A tap of the pen at a point of the window: on whichever child is there, as the platform
    // hands it on.
    static void TapAt(QWidget* window, QPoint at) {
        g_tickJump += 1000;
        QWidget* target = window->childAt(at);
        if (target == nullptr) {
            target = window;
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
        PumpPosted();
    }
    // A tap in the middle of one of the page's children, or at a point of the page.
    void TapOn(const QWidget* child) { TapAt(m_dialog, CentreInWindow(child)); }
    void TapOnPage(QPoint at) { TapAt(m_dialog, Panel()->mapTo(m_dialog, at)); }
    void TapCell(CButtonGrid* grid, int cell) {
        const RECT r = grid->GetItemRect(cell);
        TapAt(m_dialog,
              grid->mapTo(m_dialog, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    }
    QPoint CentreInWindow(const QWidget* child) const {
        return child->mapTo(m_dialog, child->rect().center());
    }
    void Key(Qt::Key key) {
        QTest::keyClick(m_dialog, key);
        PumpPosted();
    }

    CPtzPanel* Panel() const { return dynamic_cast<CPtzPanel*>(m_dialog->GetTabBar()->GetPage()); }
    // Opens page 4 by its tab.
    void OpenPage() {
        CPageTabBar* tabs = m_dialog->GetTabBar();
        TapAt(m_dialog,
              tabs->mapTo(m_dialog, Centre(tabs->GetTabRect(static_cast<int>(Page::kPtz)))));
        ASSERT_EQ(tabs->GetMode(), Page::kPtz);
        ASSERT_NE(Panel(), nullptr);
        m_beeps.latched = [this] {
            std::vector<int> latched;
            if (CPtzPanel* page = Panel()) {
                for (int b = 0; b < CPtzPanel::kButtonCount; ++b) {
                    if (page->GetButton(static_cast<Button>(b))->IsLatched()) {
                        latched.push_back(b);
                    }
                }
            }
            return latched;
        };
    }
    // Connected, page 4 open and the dome camera shown: the camera key '3', as a user picks it.
    void WatchTheDome() {
        ConnectToDemo();
        OpenPage();
        Key(Qt::Key_3);
        ASSERT_EQ(theApp.m_cameraList.GetCurrentCamera(), kDomeCamera);
        ASSERT_EQ(theApp.m_ptzController.GetCamera(), kDomeCamera);
        ASSERT_GE(WaitForPicture(), 0);
        m_beeps.Forget();
    }

    Aim DomeAim() const {
        const QRectF view = m_demo->GetDevices().GetView(kDomeCamera).rect;
        return {view.center().x(), view.center().y(), 1.0 / view.width()};
    }
    // The dome's answer, however late a loaded machine delivers it: the bound only ends a
    // test that would otherwise hang.
    static bool WaitUntilDone() {
        return PumpUntil([] { return !theApp.m_ptzState.IsBusy(); }, kSlowDoneMs * 10);
    }

    // Mean brightness difference of two pictures over a rectangle of the window.
    static double Difference(const QImage& a, const QImage& b, const RECT& r) {
        double sum = 0;
        int count = 0;
        for (int y = r.top + 2; y < r.bottom - 2; y += 2) {
            for (int x = r.left + 2; x < r.right - 2; x += 2) {
                sum += std::abs(qGray(PixelAt(a, x, y)) - qGray(PixelAt(b, x, y)));
                ++count;
            }
        }
        return count > 0 ? sum / count : 0;
    }

    CBeepWatch m_beeps;
    IFeedbackSink* m_previousSink = nullptr;
};

struct ChildPlace {
    Button button;
    QRect rect;
};

TEST_F(PtzPanelTest, EveryControlSitsWhereDesignedAndWithinThePage) {
    Run([&](CTestMainDialog& dialog) {
        OpenPage();
        CPtzPanel* page = Panel();
        const ChildPlace places[] = {
            {CPtzPanel::kUp, {35, 3, 25, 25}},        {CPtzPanel::kDown, {35, 53, 25, 25}},
            {CPtzPanel::kLeft, {10, 28, 25, 25}},     {CPtzPanel::kRight, {60, 28, 25, 25}},
            {CPtzPanel::kZoomIn, {65, 68, 25, 25}},   {CPtzPanel::kZoomOut, {5, 68, 25, 25}},
            {CPtzPanel::kFollowSpot, {2, 2, 12, 12}},
        };
        for (const ChildPlace& place : places) {
            SCOPED_TRACE(static_cast<int>(place.button));
            EXPECT_EQ(page->GetButton(place.button)->geometry(), place.rect);
        }
        const int w = page->width();
        const int h = page->height();
        EXPECT_EQ(page->GetPresetGrid()->geometry(), QRect(94, 1, w - 95, h - 1));
        // The selector is 25 pixels high where the page has room; here it ends with the page.
        ASSERT_LT(h, 97 + 25) << "the page grew: the selector would keep its full height";
        EXPECT_EQ(page->GetSpeedGrid()->geometry(), QRect(10, 97, 75, h - 97));
        // Every control, every cell included, lies whole inside the page, and the page inside
        // the window: nothing is cut off or out of reach.
        const QRect window = dialog.rect();
        const QRect pageInWindow(page->mapTo(&dialog, QPoint()), page->size());
        EXPECT_TRUE(window.contains(pageInWindow));
        for (const QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(page->rect().contains(child->geometry()))
                << "a child at " << child->geometry().x() << "," << child->geometry().y();
        }
        for (CButtonGrid* grid : {static_cast<CButtonGrid*>(page->GetPresetGrid()),
                                  static_cast<CButtonGrid*>(page->GetSpeedGrid())}) {
            for (int cell = 0; cell < grid->GetCount(); ++cell) {
                const RECT r = grid->GetItemRect(cell);
                EXPECT_TRUE(
                    grid->rect().contains(QRect(r.left, r.top, r.Width() + 1, r.Height() + 1)))
                    << "cell " << cell << " of a grid " << grid->height() << " high";
                EXPECT_GE(r.Height(), 14) << "cell " << cell << " is too low to hit";
            }
        }
        EXPECT_EQ(page->GetPresetGrid()->GetCount(), 14);
        EXPECT_EQ(page->GetSpeedGrid()->GetCount(), 3);
        // The follow spot cannot be seen: it has the colour of the field behind the cross.
        const QImage shot = page->grab().toImage();
        const QRgb field = ToQColor(skin::kFill).rgb();
        for (const QPoint p : {QPoint(2, 2), QPoint(8, 8), QPoint(13, 13), QPoint(20, 20)}) {
            EXPECT_EQ(shot.pixel(p), field) << p.x() << "," << p.y();
        }
        EXPECT_EQ(shot.pixel(1, 1), ToQColor(skin::kBackground).rgb());
        EXPECT_EQ(shot.pixel(92, 95), field);
    });
}

// The width of a text in the cells' font.
int TextWidth(const CString& text, const CFont& font = {}) {
    QImage image(1, 1, QImage::Format_RGB32);
    CDC dc(&image);
    dc.SelectFont(font);
    RECT measured{0, 0, 0, 0};
    dc.DrawText(text, &measured, DT_CALCRECT);
    return measured.Width();
}

TEST_F(PtzPanelTest, InEveryShippedLanguageEveryPresetLabelShowsItsWholeNumber) {
    struct Language {
        int number;
        const char* name;
    };
    Run([&](CTestMainDialog& dialog) {
        for (const Language language : {Language{0, "en"}, Language{1, "pl"}, Language{2, "de"}}) {
            SCOPED_TRACE(language.name);
            ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                         language.number));
            OpenPage();
            CPresetGrid* presets = Panel()->GetPresetGrid();
            presets->grab();  // the cells are drawn, and their labels fitted
            std::set<QString> labels;
            for (int cell = 0; cell < CPresetGrid::kPresets; ++cell) {
                const QString label = presets->GetLabel(cell);
                const RECT r = presets->GetItemRect(cell);
                EXPECT_LE(TextWidth(label, presets->GetLabelFont()),
                          r.Width() - 2 * CButtonGrid::kTextInset)
                    << label.toStdString();
                EXPECT_TRUE(label.endsWith(QString::number(cell + 1))) << label.toStdString();
                labels.insert(label);
            }
            EXPECT_EQ(labels.size(), std::size_t{CPresetGrid::kPresets});
            // In every shipped language the word fits whole: none is cut mid-word.
            const QString pattern = Translate(" Preset %2d");
            for (int cell = 0; cell < CPresetGrid::kPresets; ++cell) {
                EXPECT_EQ(presets->GetLabel(cell).toStdString(),
                          FormatText(pattern, cell + 1).toStdString());
            }
            // A page made afresh, in the next language.
            TapAt(&dialog, dialog.GetTabBar()->mapTo(&dialog, Centre(dialog.GetTabBar()->GetTabRect(
                                                                  static_cast<int>(Page::kPtz)))));
        }
        LoadLanguageFile(QString(), 0);
    });
}

TEST_F(PtzPanelTest, AButtonSendsOneMoveWhileTheDomeIsBusyAndTheViewMoves) {
    StartDemo(kSlowDoneMs);
    Run([&](CTestMainDialog& /*dialog*/) {
        WatchTheDome();
        CPtzPanel* page = Panel();
        const Aim home = DomeAim();
        TapOn(page->GetButton(CPtzPanel::kUp));
        EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
        // Latched while the move went out, released after.
        EXPECT_EQ(m_beeps.latchedAtBeep, std::vector<std::vector<int>>{{CPtzPanel::kUp}});
        EXPECT_FALSE(page->GetButton(CPtzPanel::kUp)->IsLatched());
        EXPECT_TRUE(theApp.m_ptzState.IsBusy());
        ASSERT_TRUE(PumpUntil([&] { return DomeAim().y != home.y; }));
        const Aim up = DomeAim();
        EXPECT_NEAR(MoveBetween(home, up).tilt, -0.2, 1e-9);

        // The dome has not answered yet: every other command only gets the refusing beep.
        m_beeps.Forget();
        TapOn(page->GetButton(CPtzPanel::kDown));
        TapOn(page->GetButton(CPtzPanel::kZoomIn));
        TapCell(page->GetPresetGrid(), 3);
        Key(Qt::Key_Left);
        EXPECT_EQ(m_beeps.Beeps(), (std::vector<UINT>{MB_OK, MB_OK, MB_OK, MB_OK}));
        EXPECT_EQ(m_beeps.latchedAtBeep, std::vector<std::vector<int>>(4));
        EXPECT_TRUE(theApp.m_ptzState.IsBusy());

        // Once it has, the next tap goes out. It arrives after anything the refused taps could
        // have sent on the same connection, so the dome's aim shows that none of them did.
        ASSERT_TRUE(WaitUntilDone());
        m_beeps.Forget();
        TapOn(page->GetButton(CPtzPanel::kDown));
        EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
        EXPECT_EQ(m_beeps.latchedAtBeep, std::vector<std::vector<int>>{{CPtzPanel::kDown}});
        ASSERT_TRUE(PumpUntil([&] { return DomeAim().y != up.y; }));
        ASSERT_TRUE(WaitUntilDone());
        EXPECT_NEAR(DomeAim().y, home.y, 1e-9);
        EXPECT_EQ(DomeAim().x, home.x);
        EXPECT_EQ(DomeAim().zoom, home.zoom);
    });
}

TEST_F(PtzPanelTest, WithoutASessionNothingGoesOut) {
    Run([&](CTestMainDialog& /*dialog*/) {
        OpenPage();
        CPtzPanel* page = Panel();
        m_beeps.Forget();
        TapOn(page->GetButton(CPtzPanel::kLeft));
        Key(Qt::Key_Up);
        EXPECT_EQ(m_beeps.Beeps(), (std::vector<UINT>{MB_OK, MB_OK}));
        EXPECT_FALSE(theApp.m_ptzState.IsBusy());
        // The preset list offers nothing without a session: not even a beep.
        m_beeps.Forget();
        TapCell(page->GetPresetGrid(), 0);
        EXPECT_TRUE(m_beeps.Beeps().empty());
        EXPECT_FALSE(theApp.m_ptzState.IsBusy());
    });
}

struct SpeedRow {
    int level;
    Button button;
    Speeds sent;
};

// Pan and tilt follow the speed level (0.2, 0.4, 0.7); zoom is always 1.0. Each level's rows
// bring the dome back to where they began.
const SpeedRow kSpeedRows[] = {
    {0, CPtzPanel::kUp, {0, -0.2, 0}},     {0, CPtzPanel::kDown, {0, 0.2, 0}},
    {0, CPtzPanel::kLeft, {0.2, 0, 0}},    {0, CPtzPanel::kRight, {-0.2, 0, 0}},
    {0, CPtzPanel::kZoomIn, {0, 0, -1.0}}, {0, CPtzPanel::kZoomOut, {0, 0, 1.0}},
    {1, CPtzPanel::kUp, {0, -0.4, 0}},     {1, CPtzPanel::kDown, {0, 0.4, 0}},
    {1, CPtzPanel::kLeft, {0.4, 0, 0}},    {1, CPtzPanel::kRight, {-0.4, 0, 0}},
    {1, CPtzPanel::kZoomIn, {0, 0, -1.0}}, {1, CPtzPanel::kZoomOut, {0, 0, 1.0}},
    {2, CPtzPanel::kUp, {0, -0.7, 0}},     {2, CPtzPanel::kDown, {0, 0.7, 0}},
    {2, CPtzPanel::kLeft, {0.7, 0, 0}},    {2, CPtzPanel::kRight, {-0.7, 0, 0}},
    {2, CPtzPanel::kZoomIn, {0, 0, -1.0}}, {2, CPtzPanel::kZoomOut, {0, 0, 1.0}},
};

TEST_F(PtzPanelTest, TheSpeedCellsSetHowFarEachButtonMovesTheDome) {
    StartDemo(kFastDoneMs);
    Run([&](CTestMainDialog& /*dialog*/) {
        WatchTheDome();
        CPtzPanel* page = Panel();
        CPtzSpeedGrid* speed = page->GetSpeedGrid();
        const QRgb white = qRgb(255, 255, 255);
        const auto cellPixel = [&](int cell) {
            const RECT r = speed->GetItemRect(cell);
            return speed->grab().toImage().pixel(r.right - 2, r.bottom - 2);
        };
        // The selected cell only beeps.
        TapCell(speed, 0);
        EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_OK});
        EXPECT_EQ(theApp.m_ptzState.GetSpeedLevel(), 0);
        int level = 0;
        for (const SpeedRow& row : kSpeedRows) {
            SCOPED_TRACE(testing::Message() << "level " << row.level << " button " << row.button);
            if (row.level != level) {
                m_beeps.Forget();
                TapCell(speed, row.level);
                level = row.level;
                EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
                EXPECT_EQ(theApp.m_ptzState.GetSpeedLevel(), level);
                // The state's notice redraws the selector: the new cell is the white one.
                ASSERT_TRUE(PumpUntil([&] { return cellPixel(level) == white; }));
                for (int cell = 0; cell < CPtzSpeedGrid::kLevels; ++cell) {
                    EXPECT_EQ(cellPixel(cell) == white, cell == level) << "cell " << cell;
                }
            }
            const Aim before = DomeAim();
            m_beeps.Forget();
            TapOn(page->GetButton(row.button));
            EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
            ASSERT_TRUE(PumpUntil([&] {
                const Aim now = DomeAim();
                return now.x != before.x || now.y != before.y || now.zoom != before.zoom;
            }));
            const Speeds sent = MoveBetween(before, DomeAim());
            EXPECT_NEAR(sent.pan, row.sent.pan, 1e-9);
            EXPECT_NEAR(sent.tilt, row.sent.tilt, 1e-9);
            EXPECT_NEAR(sent.zoom, row.sent.zoom, 1e-9);
            ASSERT_TRUE(WaitUntilDone());
        }
    });
}

TEST_F(PtzPanelTest, APresetCellSendsTheDomeToThatStoredAim) {
    StartDemo(kFastDoneMs);
    Run([&](CTestMainDialog& /*dialog*/) {
        WatchTheDome();
        CPresetGrid* presets = Panel()->GetPresetGrid();
        // The cells labelled 13, 1 and 8: the preset sent is one less than the label.
        for (const int cell : {12, 0, 7}) {
            SCOPED_TRACE(cell);
            m_beeps.Forget();
            TapCell(presets, cell);
            EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
            const CPtzDome::Aim stored = CPtzDome::GetPresetAim(cell);
            EXPECT_TRUE(PumpUntil([&] {
                const Aim now = DomeAim();
                return std::abs(now.x - stored.x) < 1e-9 && std::abs(now.y - stored.y) < 1e-9 &&
                       std::abs(now.zoom - stored.zoom) < 1e-9;
            }));
            ASSERT_TRUE(WaitUntilDone());
        }
    });
}

struct KeyRow {
    bool rotated;
    bool zoomMode;
    Qt::Key key;
    Speeds sent;  // at speed level 0
};

// Upright each arrow is its own button; on the turned picture the screen's left is the
// picture's bottom; in zoom mode left and down zoom out, up and right zoom in. Each group brings
// the dome back to where it began.
const KeyRow kKeyRows[] = {
    {false, false, Qt::Key_Left, {0.2, 0, 0}},   {false, false, Qt::Key_Up, {0, -0.2, 0}},
    {false, false, Qt::Key_Right, {-0.2, 0, 0}}, {false, false, Qt::Key_Down, {0, 0.2, 0}},
    {true, false, Qt::Key_Left, {0, 0.2, 0}},    {true, false, Qt::Key_Up, {0.2, 0, 0}},
    {true, false, Qt::Key_Right, {0, -0.2, 0}},  {true, false, Qt::Key_Down, {-0.2, 0, 0}},
    {false, true, Qt::Key_Up, {0, 0, -1.0}},     {false, true, Qt::Key_Left, {0, 0, 1.0}},
    {false, true, Qt::Key_Right, {0, 0, -1.0}},  {false, true, Qt::Key_Down, {0, 0, 1.0}},
    {true, true, Qt::Key_Up, {0, 0, -1.0}},      {true, true, Qt::Key_Left, {0, 0, 1.0}},
    {true, true, Qt::Key_Right, {0, 0, -1.0}},   {true, true, Qt::Key_Down, {0, 0, 1.0}},
};

TEST_F(PtzPanelTest, ArrowKeysActAsTheButtonsTurnedWithThePictureOrZooming) {
    StartDemo(kFastDoneMs);
    Run([&](CTestMainDialog& dialog) {
        WatchTheDome();
        CVideoDisplay& video = theApp.m_videoDisplay;
        ASSERT_EQ(video.GetDisplayMode(), CVideoDisplay::kUpright) << "a page is open";
        for (const KeyRow& row : kKeyRows) {
            SCOPED_TRACE(testing::Message() << (row.rotated ? "rotated " : "upright ")
                                            << (row.zoomMode ? "zoom " : "") << "key " << row.key);
            // No layout turns the picture while a page is open; it is turned here, as the
            // display would be, to reach the page's keys for a turned picture.
            const int mode = row.rotated ? CVideoDisplay::kRotated : CVideoDisplay::kUpright;
            if (video.GetDisplayMode() != mode) {
                video.SetHost(dialog.GetSafeHwnd(), video.GetVideoRect(), mode);
            }
            if (theApp.m_ptzState.GetZoomMode() != row.zoomMode) {
                m_beeps.Forget();
                Key(Qt::Key_Return);
                EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
                ASSERT_EQ(theApp.m_ptzState.GetZoomMode(), row.zoomMode);
            }
            const Aim before = DomeAim();
            m_beeps.Forget();
            Key(row.key);
            EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
            ASSERT_EQ(m_beeps.latchedAtBeep.size(), 1U);
            EXPECT_EQ(m_beeps.latchedAtBeep.front().size(), 1U) << "no button latched";
            ASSERT_TRUE(PumpUntil([&] {
                const Aim now = DomeAim();
                return now.x != before.x || now.y != before.y || now.zoom != before.zoom;
            }));
            const Speeds sent = MoveBetween(before, DomeAim());
            EXPECT_NEAR(sent.pan, row.sent.pan, 1e-9);
            EXPECT_NEAR(sent.tilt, row.sent.tilt, 1e-9);
            EXPECT_NEAR(sent.zoom, row.sent.zoom, 1e-9);
            EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), kDomeCamera) << "a camera switched";
            ASSERT_TRUE(WaitUntilDone());
        }
        // Keys the page has no use for do nothing: no beep, and the gate stays open, which a
        // command would have shut at once.
        m_beeps.Forget();
        Key(Qt::Key_Home);
        EXPECT_TRUE(m_beeps.Beeps().empty());
        EXPECT_FALSE(theApp.m_ptzState.IsBusy());
        dialog.RecalcLayout();
    });
}

TEST_F(PtzPanelTest, BehindHiddenBarsThePageKeepsTheArrowKeysOnTheDome) {
    StartDemo(kFastDoneMs);
    Run([&](CTestMainDialog& dialog) {
        WatchTheDome();
        CPageTabBar* tabs = dialog.GetTabBar();
        TapAt(&dialog, tabs->mapTo(&dialog, Centre(tabs->GetTabRect(CPageTabBar::kPages))));
        ASSERT_EQ(tabs->GetMode(), Page::kHidden);
        ASSERT_NE(Panel(), nullptr) << "hiding the bars keeps the page";
        EXPECT_EQ(theApp.m_domeMode, 1);
        // The window turns the keys to the picture: on the turned picture of a portrait screen
        // as the page does, on an upright one a quarter the other way.
        const bool rotated = theApp.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kRotated;
        ASSERT_EQ(rotated, GetScreenOrientation() == Orientation::kPortrait);
        struct Row {
            Qt::Key key;
            Speeds rotated;
            Speeds upright;
        };
        const Row rows[] = {
            {Qt::Key_Left, {0, 0.2, 0}, {0, -0.2, 0}},
            {Qt::Key_Up, {0.2, 0, 0}, {-0.2, 0, 0}},
            {Qt::Key_Right, {0, -0.2, 0}, {0, 0.2, 0}},
            {Qt::Key_Down, {-0.2, 0, 0}, {0.2, 0, 0}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            const Aim before = DomeAim();
            m_beeps.Forget();
            Key(row.key);
            EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_ICONHAND});
            ASSERT_TRUE(PumpUntil([&] {
                const Aim now = DomeAim();
                return now.x != before.x || now.y != before.y;
            }));
            const Speeds sent = MoveBetween(before, DomeAim());
            const Speeds& expected = rotated ? row.rotated : row.upright;
            EXPECT_NEAR(sent.pan, expected.pan, 1e-9);
            EXPECT_NEAR(sent.tilt, expected.tilt, 1e-9);
            EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), kDomeCamera);
            ASSERT_TRUE(WaitUntilDone());
        }
    });
}

TEST_F(PtzPanelTest, DomeModeIsOnWhilePageFourIsOpenAndTheCaptionSaysSo) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CPageTabBar* tabs = dialog.GetTabBar();
        CTitleBar* title = dialog.GetTitleBar();
        const auto tapTab = [&](Page page) {
            TapAt(&dialog, tabs->mapTo(&dialog, Centre(tabs->GetTabRect(static_cast<int>(page)))));
        };
        const auto caption = [&] {
            return title->grab().toImage().copy(0, 0, 150, CTitleBar::kHeight);
        };
        OpenPage();
        Key(Qt::Key_3);
        ASSERT_EQ(theApp.m_cameraList.GetCurrentCamera(), kDomeCamera);
        PumpPosted();
        EXPECT_EQ(theApp.m_domeMode, 1);
        EXPECT_EQ(title->BuildCaption(), QStringLiteral("Lobby PTZ (dome:on)"));
        const QImage on = caption();
        for (const Page other : {Page::kStatus, Page::kCameras, Page::kOutputs, Page::kInputs,
                                 Page::kArchive, Page::kAbout}) {
            SCOPED_TRACE(static_cast<int>(other));
            tapTab(other);
            ASSERT_EQ(tabs->GetMode(), other);
            PumpPosted();
            EXPECT_EQ(theApp.m_domeMode, 0);
            EXPECT_EQ(title->BuildCaption(), QStringLiteral("Lobby PTZ (dome:off)"));
            EXPECT_NE(caption(), on) << "the caption was not drawn again";
            tapTab(Page::kPtz);
            ASSERT_EQ(tabs->GetMode(), Page::kPtz);
            PumpPosted();
            EXPECT_EQ(theApp.m_domeMode, 1);
            EXPECT_EQ(caption(), on);
        }
        // Its own tab again closes it: the strip alone, and dome mode is off.
        tapTab(Page::kPtz);
        ASSERT_EQ(tabs->GetMode(), Page::kCollapsed);
        PumpPosted();
        EXPECT_EQ(theApp.m_domeMode, 0);
        EXPECT_NE(caption(), on);
    });
}

TEST_F(PtzPanelTest, TheTopLeftSpotTogglesAutoFollow) {
    Run([&](CTestMainDialog& dialog) {
        WatchTheDome();
        CTitleBar* title = dialog.GetTitleBar();
        const auto caption = [&] {
            return title->grab().toImage().copy(0, 0, title->width() - 80, CTitleBar::kHeight);
        };
        const QImage before = caption();
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on);
            m_beeps.Forget();
            TapOnPage(QPoint(7, 7));
            EXPECT_EQ(theApp.m_autoFollow.load(), on ? 1 : 0);
            EXPECT_EQ(m_beeps.Beeps(), std::vector<UINT>{MB_OK});
            const QString expected = on ? QStringLiteral("Lobby PTZ (dome:on) auto follow")
                                        : QStringLiteral("Lobby PTZ (dome:on)");
            EXPECT_EQ(title->BuildCaption(), expected);
            // The bar has drawn it.
            EXPECT_TRUE(PumpUntil([&] { return (caption() != before) == on; }));
        }
        // Outside the 12 x 12 spot, on the bare field, a tap does nothing.
        m_beeps.Forget();
        TapOnPage(QPoint(20, 20));
        TapOnPage(QPoint(15, 15));
        EXPECT_EQ(theApp.m_autoFollow.load(), 0);
        EXPECT_TRUE(m_beeps.Beeps().empty());
    });
}

TEST_F(PtzPanelTest, SavesThePageWithTheLiveDomePicture) {
    StartDemo(kFastDoneMs);
    Run([&](CTestMainDialog& dialog) {
        WatchTheDome();
        const bool portrait = GetScreenOrientation() == Orientation::kPortrait;
        const QString name =
            portrait ? QStringLiteral("ptz-portrait") : QStringLiteral("ptz-landscape");
        ASSERT_GE(WaitForPicture(), 0);
        const QImage home = dialog.grab().toImage();
        // The cell labelled 6: closer on the houses, which the picture shows a moment later.
        TapCell(Panel()->GetPresetGrid(), 5);
        ASSERT_TRUE(WaitUntilDone());
        ASSERT_GE(WaitForPicture(), 0);
        ASSERT_GE(WaitForPicture(), 0);
        const QImage shot = dialog.grab().toImage();
        const RECT video = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GT(Difference(home, shot, video), 10.0) << "the picture did not follow the dome";
        const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/pages");
        QDir().mkpath(folder);
        EXPECT_TRUE(home.save(folder + QLatin1Char('/') + name + QStringLiteral("-home.png")));
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        // The page below the picture is the page's own drawing.
        CPtzPanel* page = Panel();
        const QPoint at = page->mapTo(&dialog, QPoint());
        const QImage seen =
            shot.copy(QRect(at * shot.devicePixelRatio(), page->size() * shot.devicePixelRatio()))
                .convertToFormat(QImage::Format_RGB32);
        const QImage own = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(seen.size(), own.size());
        EXPECT_EQ(seen, own) << "the page is not in sight as drawn";
    });
}

}  // namespace
