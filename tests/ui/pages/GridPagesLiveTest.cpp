// Pages 1, 2 and 3 inside the main window with a live session to the demo recorder, whose clock
// the test moves: taps on the grids' cells as a person gives them, the window's own pixels.
#include "BuildSettings.h"
#include "DemoServer.h"
#include "archive/TimeFormat.h"
#include "platform/Messages.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "ui/alarms/AlarmListDlg.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/MainDialogFixture.h"
#include "ui/pages/AlarmInputGrid.h"
#include "ui/pages/CameraGrid.h"
#include "ui/pages/GridPage.h"
#include "ui/pages/RelayOutputGrid.h"
#include "widgets/ListCtrl.h"

#include <QDir>
#include <QPaintEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr FILETIME kStart = 133'545'168'000'000'000;  // 2024-03-10 04:00:00
constexpr int kCameras = 24;                          // two pages of cells
constexpr int kAlarmInput = 3;                        // quiet when the session begins
constexpr int kWatchedInput = 0;                      // its camera's lamp follows it
constexpr int kOutput = 1;

std::atomic<FILETIME> g_now{kStart};

QPoint Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// What a window paints while it handles the posted notices about one item, by area: the paints
// that happen at once, before the handler returns. Notices about other items or all of them
// (names that come late on a loaded machine) are delivered and paint as they do, unrecorded.
class CNoticePaints : public QObject {
public:
    CNoticePaints(QWidget* widget, int item) : m_widget(widget), m_item(item) {
        widget->installEventFilter(this);
    }
    ~CNoticePaints() override { m_widget->removeEventFilter(this); }
    CNoticePaints(const CNoticePaints&) = delete;
    CNoticePaints& operator=(const CNoticePaints&) = delete;

    int notices = 0;
    std::vector<QRect> areas;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_widget) {
            return false;
        }
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        if (TakePostedMessage(event, &message, &wParam, &lParam) &&
            wParam == static_cast<WPARAM>(m_item)) {
            // Delivered from here, so that what it paints on the way is seen as its own.
            ++notices;
            m_inside = true;
            static_cast<QObject*>(m_widget)->event(event);
            m_inside = false;
            return true;
        }
        if (event->type() == QEvent::Paint && m_inside) {
            areas.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }

private:
    QWidget* m_widget;
    int m_item;
    bool m_inside = false;
};

class GridPagesLiveTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        demo::CDemoOptions options;
        options.port = 0;
        options.cameras = kCameras;
        m_demo = std::make_unique<demo::CDemoServer>(options, [] { return g_now.load(); });
        m_demo->SetLogSink([](const QString&) {});
        g_now = FindSecond(kAlarmInput, false, kStart);
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        m_demo.reset();
    }

    // The first whole second from `from` on where the input is raised or not, as asked, and the
    // camera that sees it shows no motion of its own.
    FILETIME FindSecond(int input, bool raised, FILETIME from) const {
        const int camera = demo::CDeviceState::InputCamera(input);
        for (FILETIME t = from; t < from + kTicksPerDay; t += kTicksPerSecond) {
            if (demo::CDeviceState::IsInputRaised(input, t) == raised &&
                !m_demo->GetHistory().Has(camera, demo::CArchiveHistory::Kind::kMotion, t - 1)) {
                return t;
            }
        }
        ADD_FAILURE() << "no such second";
        return from;
    }
    // Moves the recorder's clock to where the input is raised or not; waits until the client's
    // table agrees.
    void MoveInput(int input, bool raised) {
        g_now = FindSecond(input, raised, g_now.load());
        ASSERT_TRUE(PumpUntil([&] {
            return (theApp.m_alarmInputs.GetState(input) != 0) == raised;
        })) << "input "
            << input;
        PumpPosted();
    }

    // Connects as the demo items do; returns once every name has arrived.
    void ConnectToDemo() {
        theApp.m_commandSender.StartSession(
            CAddressItem(QStringLiteral("demo"), QString::fromUtf8(build_settings::kDemoLogin),
                         QString::fromUtf8(build_settings::kDemoPassword),
                         QStringLiteral("127.0.0.1"), QString::number(m_demo->GetDataPort())));
        ASSERT_TRUE(PumpUntil([this] {
            CClientApp& app = theApp;
            return app.m_session.IsConnected() && m_dialog != nullptr &&
                   m_dialog->GetTitleBar()->GetState() == CTitleBar::kConnected &&
                   !app.m_cameraList.GetCameraName(kCameras - 1).isEmpty() &&
                   !app.m_alarmInputs.GetName(demo::CDeviceState::kInputs - 1).isEmpty() &&
                   !app.m_relayOutputs.GetName(demo::CDeviceState::kOutputs - 1).isEmpty();
        }));
        PumpPosted();
    }
    // Opens a page by its tab; its grid.
    static CButtonGrid* OpenPage(CTestMainDialog& dialog, Page page) {
        CPageTabBar* tabs = dialog.GetTabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          Centre(tabs->GetTabRect(static_cast<int>(page))));
        PumpPosted();
        EXPECT_EQ(tabs->GetMode(), page);
        auto* grid = dynamic_cast<CGridPage*>(tabs->GetPage());
        return grid != nullptr ? grid->GetList() : nullptr;
    }
    static void TapCell(CButtonGrid* grid, int index) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(grid->GetItemRect(index)));
    }

    // The icon a cell shows at its corner, as the grid is on the screen: the first of the icons
    // whose opaque pixels are all there; 0 for none.
    static int IconIn(CButtonGrid* grid, int index, std::initializer_list<int> icons) {
        const QImage shot = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage sheet = CClientApp::GetIconStrip().convertToFormat(QImage::Format_RGB32);
        const RECT cell = grid->GetItemRect(index);
        constexpr int kSide = 16;
        constexpr int kPerRow = 4;
        const QRgb transparent = ToQColor(0x808000).rgb();
        for (const int icon : icons) {
            const int sx = (icon - 1) % kPerRow * kSide;
            const int sy = (icon - 1) / kPerRow * kSide;
            bool all = true;
            // A cell lower than the icon shows its top rows only.
            for (int y = 0; y < std::min(kSide, cell.Height()) && all; ++y) {
                for (int x = 0; x < std::min(kSide, cell.Width()) && all; ++x) {
                    const QRgb p = sheet.pixel(sx + x, sy + y);
                    all = p == transparent || shot.pixel(cell.left + x, cell.top + y) == p;
                }
            }
            if (all) {
                return icon;
            }
        }
        return 0;
    }
    // The fill of a cell, from its right end (no icon, no text there).
    static QRgb FillOf(CButtonGrid* grid, int index) {
        const RECT cell = grid->GetItemRect(index);
        return grid->grab().toImage().pixel(cell.right - 2, cell.bottom - 2);
    }

    // Milliseconds until the window shows a new picture, or -1.
    static bool WaitForPicture() {
        const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
        const bool shown =
            PumpUntil([&] { return theApp.m_videoDisplay.GetPictureSerial() > before; });
        PumpPosted();
        return shown;
    }
    static void SaveScreenshot(const QImage& image, const QString& name) {
        const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/pages");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QLatin1Char('-') +
                               QLatin1String(KESTRO_PAGES_SHAPE) + QStringLiteral(".png")));
    }

    std::unique_ptr<demo::CDemoServer> m_demo;
};

const QRgb kNormalFill = ToQColor(skin::kFill).rgb();
const QRgb kHighlightFill = ToQColor(skin::kWhite).rgb();

TEST_F(GridPagesLiveTest, AnOutputTappedOnPage2TurnsItsIconWhenTheServersEventArrives) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CButtonGrid* grid = OpenPage(dialog, Page::kOutputs);
        ASSERT_NE(grid, nullptr);
        const auto icon = [&] {
            return IconIn(grid, kOutput, {CRelayOutputGrid::kIconOn, CRelayOutputGrid::kIconOff});
        };
        ASSERT_EQ(icon(), CRelayOutputGrid::kIconOff);
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "on" : "off");
            m_feedback->Clear();
            CNoticePaints paints(grid, kOutput);
            TapCell(grid, kOutput);  // the recorder, in this thread, has not read it yet
            EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
            EXPECT_EQ(icon(), on ? CRelayOutputGrid::kIconOff : CRelayOutputGrid::kIconOn)
                << "the icon turned before the server said so";
            const std::uint32_t bit = 1U << kOutput;
            ASSERT_TRUE(PumpUntil(
                [&] { return ((m_demo->GetDevices().GetOutputStates() & bit) != 0) == on; }));
            // The server's event reaches the table; its notice draws the cell at once, alone.
            ASSERT_TRUE(PumpUntil([&] {
                return paints.notices > 0 && (theApp.m_relayOutputs.GetState(kOutput) != 0) == on;
            }));
            const RECT cell = grid->GetItemRect(kOutput);
            EXPECT_EQ(paints.areas,
                      std::vector<QRect>{QRect(cell.left, cell.top, cell.Width(), cell.Height())});
            EXPECT_EQ(icon(), on ? CRelayOutputGrid::kIconOn : CRelayOutputGrid::kIconOff);
        }
    });
}

TEST_F(GridPagesLiveTest, AnAlarmTurnsItsCellRedThenOrangeThenGreyAfterItsAlarmList) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CButtonGrid* grid = OpenPage(dialog, Page::kInputs);
        ASSERT_NE(grid, nullptr);
        const auto icon = [&] {
            return IconIn(grid, kAlarmInput,
                          {CAlarmInputGrid::kIconAlarm, CAlarmInputGrid::kIconUnacknowledged,
                           CAlarmInputGrid::kIconQuiet});
        };
        ASSERT_EQ(icon(), CAlarmInputGrid::kIconQuiet);
        MoveInput(kAlarmInput, true);
        EXPECT_EQ(icon(), CAlarmInputGrid::kIconAlarm);
        MoveInput(kAlarmInput, false);
        EXPECT_EQ(icon(), CAlarmInputGrid::kIconUnacknowledged);

        std::vector<CString> rows;
        WhenRunning<CAlarmListDlg>(&dialog, [&](CAlarmListDlg& list) {
            ASSERT_TRUE(PumpUntil([&] { return list.GetList()->GetItemCount() > 0; }));
            for (int n = 0; n < list.GetList()->GetItemCount(); ++n) {
                rows.push_back(list.GetList()->GetItemText(n, 0));
            }
            EXPECT_EQ(
                list.GetList()->headerItem()->text(0),
                m_demo->GetDevices().GetInputName(kAlarmInput) + Translate(": Last 10 alarms "));
            EXPECT_EQ(icon(), CAlarmInputGrid::kIconUnacknowledged) << "acknowledged too soon";
            // A window that held on to the pen would get every tap meant for the dialog.
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the grid holds the pen";
            EXPECT_TRUE(list.rect().contains(list.GetList()->geometry()))
                << "the list leaves its dialog";
            EXPECT_EQ(list.GetLayoutTemplateId(),
                      TemplateForOrientation(GetScreenOrientation(), IDD_ALARM_LIST,
                                             IDD_ALARM_LIST_LANDSCAPE, IDD_ALARM_LIST_SQUARE));
            SaveScreenshot(list.grab().toImage(), QStringLiteral("alarm-list"));
            QTest::keyClick(&list, Qt::Key_Escape);
        });
        m_feedback->Clear();
        TapCell(grid, kAlarmInput);  // returns when the dialog has closed
        PumpPosted();
        std::vector<CString> expected;
        for (const FILETIME t : demo::CDeviceState::GetAlarmTimes(kAlarmInput, g_now.load())) {
            expected.push_back(FormatTime(t) + QStringLiteral(" - ") + FormatDate(t));
        }
        EXPECT_EQ(rows, expected) << "the list is not the recorder's, in its order";
        EXPECT_EQ(theApp.m_alarmInputs.IsUnacknowledged(kAlarmInput), 0);
        EXPECT_EQ(icon(), CAlarmInputGrid::kIconQuiet);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
        EXPECT_EQ(FillOf(grid, kAlarmInput), kNormalFill) << "the cell stays pressed";
    });
}

TEST_F(GridPagesLiveTest, ACameraCellTapShowsThatCameraAndItsLampFollowsTheActivity) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CButtonGrid* grid = OpenPage(dialog, Page::kCameras);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(theApp.m_cameraList.GetCurrentCamera(), 0);
        constexpr int kTapped = 3;
        TapCell(grid, kTapped);
        PumpPosted();
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), kTapped);
        EXPECT_EQ(FillOf(grid, kTapped), kHighlightFill);
        EXPECT_EQ(FillOf(grid, 0), kNormalFill);
        // The current camera again, and the empty field of a camera the recorder does not have:
        // nothing happens, not even a beep.
        TapCell(grid, CButtonGrid::kPageOn);
        PumpPosted();
        m_feedback->Clear();
        for (const int cell : {kCameras, kCameras + 1}) {
            TapCell(grid, cell);
        }
        TapCell(grid, CButtonGrid::kPageBack);
        TapCell(grid, kTapped);
        PumpPosted();
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), kTapped);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND}) << "only the page's own";

        const int camera = demo::CDeviceState::InputCamera(kWatchedInput);
        const auto lamp = [&] {
            return IconIn(grid, camera, {CCameraGrid::kIconActive, CCameraGrid::kIconQuiet});
        };
        const std::uint32_t bit = 1U << camera;
        for (const bool active : {true, false, true}) {
            SCOPED_TRACE(active ? "active" : "quiet");
            g_now = FindSecond(kWatchedInput, active, g_now.load());
            ASSERT_TRUE(PumpUntil(
                [&] { return ((theApp.m_cameraList.GetActiveMask() & bit) != 0) == active; }));
            PumpPosted();
            EXPECT_EQ(lamp(), active ? CCameraGrid::kIconActive : CCameraGrid::kIconQuiet);
        }
    });
}

TEST_F(GridPagesLiveTest, Camera20TurnsTheCameraGridToItsSecondPage) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CButtonGrid* grid = OpenPage(dialog, Page::kCameras);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetPage(), 0);
        // Camera 19 from the grid's second page, then back to the first page by "<<".
        TapCell(grid, CButtonGrid::kPageOn);
        ASSERT_EQ(grid->GetPage(), 1);
        TapCell(grid, 19);
        PumpPosted();
        ASSERT_EQ(grid->GetPage(), 1);
        TapCell(grid, CButtonGrid::kPageBack);
        PumpPosted();
        ASSERT_EQ(theApp.m_cameraList.GetCurrentCamera(), 19);
        ASSERT_EQ(grid->GetPage(), 0);
        const struct Case {
            Qt::Key key;
            int camera;
            int page;
        } cases[] = {{Qt::Key_Right, 20, 1}, {Qt::Key_3, 2, 0}, {Qt::Key_Left, 1, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.camera);
            QTest::keyClick(&dialog, c.key);
            ASSERT_TRUE(PumpUntil([&] { return grid->GetPage() == c.page; }, 1000));
            PumpPosted();
            EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), c.camera);
            EXPECT_EQ(FillOf(grid, c.camera), kHighlightFill);
        }
    });
}

TEST_F(GridPagesLiveTest, TheActivityWatchEndsWithPage1) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        const int camera = demo::CDeviceState::InputCamera(kWatchedInput);
        const std::uint32_t bit = 1U << camera;
        // Waits until the client has all the recorder sent for the raising of the input: the
        // answer to a later request comes after it.
        const auto raiseAndSettle = [&] {
            MoveInput(kWatchedInput, false);
            MoveInput(kWatchedInput, true);
            theApp.m_alarmInputs.ClearAlarmTimes(kWatchedInput);
            theApp.m_commandSender.RequestAlarmList(kWatchedInput);
            ASSERT_TRUE(PumpUntil(
                [&] { return theApp.m_alarmInputs.GetAlarmTime(kWatchedInput, 0) != 0; }));
            PumpPosted();
        };
        ASSERT_NE(OpenPage(dialog, Page::kCameras), nullptr);
        raiseAndSettle();
        EXPECT_NE(theApp.m_cameraList.GetActiveMask() & bit, 0u) << "no activity while watched";

        ASSERT_EQ(OpenPage(dialog, Page::kOutputs) != nullptr, true);
        EXPECT_EQ(theApp.m_cameraList.GetActiveMask(), 0u);
        raiseAndSettle();
        EXPECT_EQ(theApp.m_cameraList.GetActiveMask(), 0u) << "activity reported after page 1";
    });
}

TEST_F(GridPagesLiveTest, ScreenshotsOfThePagesWithLiveData) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        // An alarm that went, one that is on, an output switched on.
        MoveInput(kAlarmInput, true);
        MoveInput(kAlarmInput, false);
        CButtonGrid* outputs = OpenPage(dialog, Page::kOutputs);
        ASSERT_NE(outputs, nullptr);
        TapCell(outputs, 0);
        ASSERT_TRUE(PumpUntil([] { return theApp.m_relayOutputs.GetState(0) != 0; }));
        for (const Page page : {Page::kCameras, Page::kOutputs, Page::kInputs}) {
            CButtonGrid* grid = OpenPage(dialog, page);
            ASSERT_NE(grid, nullptr);
            if (page == Page::kCameras) {
                g_now = FindSecond(kWatchedInput, true, g_now.load());
                ASSERT_TRUE(PumpUntil([] { return theApp.m_cameraList.GetActiveMask() != 0; }));
            }
            ASSERT_TRUE(WaitForPicture());
            // The grid covers its page; the cameras' keeps a row for the montage's buttons.
            const QWidget* panel = dialog.GetTabBar()->GetPage();
            const int buttons = page == Page::kCameras ? CCameraPage::kButtonHeight : 0;
            EXPECT_EQ(grid->geometry(), QRect(0, 0, panel->width(), panel->height() - buttons));
            if (page == Page::kCameras) {
                const auto* cameras = static_cast<const CCameraPage*>(panel);
                EXPECT_EQ(cameras->GetMontageButton()->geometry().top(),
                          grid->geometry().bottom() + 1);
                EXPECT_EQ(cameras->GetGridButton()->geometry().right(), panel->width() - 1);
            }
            SaveScreenshot(dialog.grab().toImage(),
                           QStringLiteral("page%1").arg(static_cast<int>(page)));
        }
    });
}

}  // namespace
