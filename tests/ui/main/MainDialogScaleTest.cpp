// The main window's layout scale on a desktop screen of 1920 x 1080 pixels: the controls grow
// with the window, the picture keeps the screen's device pixels, the user's choice is kept, and
// taps land on the controls where they are drawn.
#include "MainDialogFixture.h"

#include "settings/Translation.h"
#include "support/Tap.h"
#include "ui/main/WindowChoice.h"
#include "ui/pages/StatusPanel.h"

#include <QAccessible>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

namespace {

constexpr QSize kScreen(1920, 1080);

RECT GeometryOf(const QWidget* widget) {
    const QRect g = widget->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// What a window of one size shows, in Qt's pixels of the window: the title bar, the tab bar
// collapsed and with the status page open, the status page inside the bar, and the picture asked
// for.
struct ScaledLayout {
    QSize window;
    bool fullScreen;
    double scale;
    RECT title;
    RECT collapsedTabs;
    RECT openTabs;
    RECT statusPage;  // in the open bar
    SIZE picture;
};

// Worked out by hand from the handheld layout: a title bar 17 high, a bar 239 wide, 20 high
// collapsed and 140 open, the page inset by 2, 2, 4 and 21, the picture from below the title to
// above the strip, less a column; layout pixel x covering [x·s + ½] up to [(x + 1)·s + ½].
const ScaledLayout kLayouts[] = {
    // 480 x 300 layout pixels.
    {{960, 600},
     false,
     2.0,
     {0, 0, 960, 34},
     {0, 560, 478, 598},
     {0, 320, 478, 598},
     {4, 4, 470, 236},
     {958, 526}},
    // 512 x 320.
    {{1280, 800},
     false,
     2.5,
     {0, 0, 1280, 43},
     {0, 750, 598, 798},
     {0, 450, 598, 798},
     {5, 5, 588, 295},
     {1278, 707}},
    // 640 x 360: automatic stops at 3.
    {{1920, 1080},
     true,
     3.0,
     {0, 0, 1920, 51},
     {0, 1020, 717, 1077},
     {0, 660, 717, 1077},
     {6, 6, 705, 354},
     {1917, 969}},
    // Handheld sizes keep the handheld's layout, pixel for pixel.
    {{320, 240},
     false,
     1.0,
     {0, 0, 320, 17},
     {0, 220, 239, 239},
     {0, 100, 239, 239},
     {2, 2, 235, 118},
     {319, 203}},
    {{640, 480},
     false,
     1.0,
     {0, 0, 640, 17},
     {0, 460, 239, 479},
     {0, 340, 239, 479},
     {2, 2, 235, 118},
     {639, 443}},
};

class MainDialogScaleTest : public MainDialogTest {
protected:
    // As the window manager would leave it: a window of that client size, or full screen.
    static void Show(CTestMainDialog& dialog, QSize size, bool fullScreen) {
        dialog.SetWindowed(!fullScreen);
        PumpPosted();
        if (!fullScreen) {
            dialog.setGeometry(QRect(QPoint(0, 0), size));
        }
        ASSERT_TRUE(PumpUntil([&] { return dialog.size() == size; }));
        PumpPosted();
    }

    static void Type(CTestMainDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(&dialog, key, modifiers);
        PumpPosted();
    }

    // The menu's entry that reads text, as the menu shows it.
    static QAction* MenuEntry(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST_F(MainDialogScaleTest, TheScreenOfThisTestIsALargeDesktops) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), kScreen);
}

TEST_F(MainDialogScaleTest, TheControlsGrowWithTheWindowAndThePictureKeepsDevicePixels) {
    Run([&](CTestMainDialog& dialog) {
        for (const ScaledLayout& expected : kLayouts) {
            SCOPED_TRACE(testing::Message()
                         << expected.window.width() << " x " << expected.window.height());
            Show(dialog, expected.window, expected.fullScreen);
            EXPECT_EQ(dialog.GetLayoutScale(), expected.scale);
            CPageTabBar* tabs = dialog.GetTabBar();
            tabs->SelectPage(Page::kCollapsed);
            PumpPosted();
            EXPECT_EQ(GeometryOf(dialog.GetTitleBar()), expected.title);
            EXPECT_EQ(GeometryOf(tabs), expected.collapsedTabs);
            EXPECT_EQ(theApp.m_videoDisplay.GetPictureSize(), expected.picture);
            tabs->SelectPage(Page::kStatus);
            PumpPosted();
            EXPECT_EQ(GeometryOf(tabs), expected.openTabs);
            ASSERT_NE(tabs->GetPage(), nullptr);
            EXPECT_EQ(GeometryOf(tabs->GetPage()), expected.statusPage);
            // Over the picture, which keeps its size.
            EXPECT_EQ(theApp.m_videoDisplay.GetPictureSize(), expected.picture);
        }
    });
}

TEST_F(MainDialogScaleTest, AResizeChangesTheScaleAndEveryControlFollows) {
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(960, 600), false);
        dialog.GetTabBar()->SelectPage(Page::kStatus);
        PumpPosted();
        auto* status = dynamic_cast<CStatusPanel*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(status, nullptr);
        // The quality's plus button, 23 x 19 at (213, 75) of the page.
        EXPECT_EQ(GeometryOf(status->GetChild(CStatusPanel::kQualityUp)),
                  (RECT{426, 150, 472, 188}));
        dialog.setGeometry(QRect(0, 0, 1600, 1000));  // 3.33 each way: the automatic largest
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetLayoutScale() == 3.0; }));
        PumpPosted();
        EXPECT_EQ(dialog.GetTabBar()->GetPage(), status) << "the page stays open";
        EXPECT_EQ(GeometryOf(status->GetChild(CStatusPanel::kQualityUp)),
                  (RECT{639, 225, 708, 282}));
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, 582, 717, 999}));
        // 533 x 333 layout pixels, the last column and row partly outside.
        EXPECT_EQ(dialog.width(), 534);
        EXPECT_EQ(dialog.height(), 334);
        dialog.setGeometry(QRect(0, 0, 320, 240));
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetLayoutScale() == 1.0; }));
        PumpPosted();
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, 100, 239, 239}));
        EXPECT_EQ(GeometryOf(status->GetChild(CStatusPanel::kQualityUp)), (RECT{213, 75, 236, 94}));
    });
}

TEST_F(MainDialogScaleTest, TapsLandOnTheScaledControls) {
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(960, 600), false);
        ASSERT_EQ(dialog.GetLayoutScale(), 2.0);
        CPageTabBar* tabs = dialog.GetTabBar();
        ASSERT_EQ(tabs->GetMode(), Page::kCollapsed);
        // Each tab is 54 pixels wide now; a tap in the middle of each opens its page, beyond the
        // handheld's 27 pixels for every tab but the first.
        for (int i = 0; i < CPageTabBar::kPages; ++i) {
            TapAt(&dialog, QPoint(54 * i + 27, 590));
            PumpPosted();
            EXPECT_EQ(tabs->GetMode(), CPageTabBar::PageAt(i)) << "tab " << i;
        }
        TapAt(&dialog, QPoint(54 * 0 + 27, 590));
        PumpPosted();
        ASSERT_EQ(tabs->GetMode(), Page::kStatus);
        // The quality's plus on the open page, which steps while connected: (226, 246) of the
        // layout's 480 x 300.
        Connect(0b1);
        const int before = theApp.m_session.GetQualityLevel();
        ASSERT_LT(before, CSettings::kLevelCount - 1);
        TapAt(&dialog, QPoint(453, 493));
        PumpPosted();
        EXPECT_EQ(theApp.m_session.GetQualityLevel(), before + 1);
        EXPECT_EQ(theApp.m_settings.GetStoredQuality(), before + 1);
        // The field that hides the bars, at the bar's right end: 13 layout pixels from 226.
        TapAt(&dialog, QPoint(465, 590));
        PumpPosted();
        EXPECT_EQ(tabs->GetMode(), Page::kHidden);
    });
}

TEST_F(MainDialogScaleTest, ThePensStrokesAreMeasuredInLayoutPixels) {
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(960, 600), false);
        Connect(0b101);  // cameras 0 and 2
        ASSERT_EQ(theApp.m_cameraList.GetCurrentCamera(), 0);
        // Through the window, in its own pixels: 30 layout pixels switch, 15 are too short.
        const auto swipe = [&](int dx) {
            const QPoint from(480, 300);
            constexpr int kMoves = 30;
            QTest::mousePress(&dialog, Qt::LeftButton, {}, from);
            for (int i = 1; i <= kMoves; ++i) {
                QTest::mouseMove(&dialog, from + QPoint(dx * i / kMoves, i % 7));
            }
            QTest::mouseRelease(&dialog, Qt::LeftButton, {}, from + QPoint(dx, 0));
            PumpPosted();
            return theApp.m_cameraList.GetCurrentCamera();
        };
        EXPECT_EQ(swipe(-30), 0) << "15 layout pixels";
        EXPECT_EQ(swipe(-60), 2);
        EXPECT_EQ(swipe(60), 0);
    });
}

TEST_F(MainDialogScaleTest, AssistiveTechnologyFindsTheTabsWhereTheyAreDrawn) {
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(960, 600), false);
        QAccessibleInterface* tabList = QAccessible::queryAccessibleInterface(dialog.GetTabBar());
        ASSERT_NE(tabList, nullptr);
        for (int i = 0; i < CPageTabBar::kPages; ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* tab = tabList->child(i);
            ASSERT_NE(tab, nullptr);
            // The collapsed bar's tab i spans layout rows -1 to 18 of the bar, which starts at
            // the window's row 280 of 300.
            EXPECT_EQ(tab->rect(), QRect(dialog.mapToGlobal(QPoint(54 * i, 558)), QSize(54, 38)));
        }
    });
}

TEST_F(MainDialogScaleTest, TheUsersChoiceIsStoredAndComesBackAtTheNextStart) {
    ASSERT_EQ(ReadScaleChoice(), kAutomaticScale);
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(1280, 800), false);
        ASSERT_EQ(dialog.GetLayoutScale(), 2.5);
        Type(dialog, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetLayoutScale(), 2.0);
        Type(dialog, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetLayoutScale(), 1.5);
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, 770, 359, 798}));
        EXPECT_EQ(ReadScaleChoice(), 150);
        // The window keeps the choice when it changes size.
        Show(dialog, QSize(960, 600), false);
        EXPECT_EQ(dialog.GetLayoutScale(), 1.5);
        Show(dialog, kScreen, true);
        EXPECT_EQ(dialog.GetLayoutScale(), 1.5);
    });
    Run([&](CTestMainDialog& dialog) {
        EXPECT_EQ(dialog.GetScaleChoice(), 150);
        EXPECT_EQ(dialog.GetLayoutScale(), 1.5) << "full screen, where automatic gives 3";
        // Up to the largest, then a beep; automatic again with Ctrl+0.
        for (const double step : {2.0, 2.5, 3.0}) {
            Type(dialog, Qt::Key_Equal, Qt::ControlModifier);
            EXPECT_EQ(dialog.GetLayoutScale(), step);
        }
        m_feedback->Clear();
        Type(dialog, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetLayoutScale(), 3.0);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
        EXPECT_EQ(ReadScaleChoice(), 300);
        Type(dialog, Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(ReadScaleChoice(), kAutomaticScale);
        EXPECT_EQ(dialog.GetLayoutScale(), 3.0);
    });
}

TEST_F(MainDialogScaleTest, TheMenuOffersTheSizesTheWindowAllows) {
    Run([&](CTestMainDialog& dialog) {
        Show(dialog, QSize(640, 480), false);  // room for twice a handheld's screen, no more
        QMenu* menu = dialog.GetTrayMenu();
        ASSERT_NE(menu, nullptr);
        Q_EMIT menu->aboutToShow();
        QAction* sizes = MenuEntry(menu, Translate("Size of the controls"));
        ASSERT_NE(sizes, nullptr);
        ASSERT_NE(sizes->menu(), nullptr);
        EXPECT_TRUE(sizes->isVisible());
        QMenu* choices = sizes->menu();
        QAction* automatic = MenuEntry(choices, Translate("Automatic"));
        ASSERT_NE(automatic, nullptr);
        EXPECT_TRUE(automatic->isChecked());
        const struct {
            const char* text;
            bool enabled;
        } kEntries[] = {
            {"100 %", true}, {"150 %", true}, {"200 %", true}, {"250 %", false}, {"300 %", false}};
        for (const auto& entry : kEntries) {
            QAction* action = MenuEntry(choices, QString::fromLatin1(entry.text));
            ASSERT_NE(action, nullptr) << entry.text;
            EXPECT_EQ(action->isEnabled(), entry.enabled) << entry.text;
        }
        MenuEntry(choices, QStringLiteral("200 %"))->trigger();
        PumpPosted();
        EXPECT_EQ(dialog.GetLayoutScale(), 2.0);
        EXPECT_EQ(ReadScaleChoice(), 200);
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, 440, 478, 478}));
        Q_EMIT menu->aboutToShow();
        EXPECT_TRUE(MenuEntry(choices, QStringLiteral("200 %"))->isChecked());
        EXPECT_FALSE(automatic->isChecked());
        // A window too small for the choice gets the largest that leaves a handheld's layout.
        Show(dialog, QSize(400, 300), false);
        EXPECT_EQ(dialog.GetLayoutScale(), 1.0);
        EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, 280, 239, 299}));
    });
}

}  // namespace
