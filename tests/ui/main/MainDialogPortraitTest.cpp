// The main window on a portrait screen of 240 x 320 pixels (the test's screen is set by its
// environment).
#include "MainDialogFixture.h"

#include "addressbook/dialogs/SelectAdressDlg.h"
#include "net/ErrorText.h"
#include "platform/Keys.h"
#include "platform/Time.h"
#include "session/CommandSender.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

constexpr int W = 240;
constexpr int H = 320;

RECT GeometryOf(const QWidget* widget) {
    const QRect g = widget->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

TEST_F(MainDialogTest, TheScreenOfThisTestIsPortrait) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(W, H));
}

TEST_F(MainDialogTest, LayoutFollowsTheTabBarMode) {
    struct Case {
        int mode{};
        RECT title;
        RECT tabs;
        RECT video;
        int displayMode{};
    };
    const Case cases[] = {
        {CPageTabBar::kCollapsed,
         {0, 0, W, 17},
         {0, H - 20, 239, H - 1},
         {0, 17, W - 1, H - 20},
         2},
        {0, {0, 0, W, 17}, {0, H - 140, W - 1, H - 1}, {0, 17, W - 1, H - 141}, 1},
        {4, {0, 0, W, 17}, {0, H - 140, W - 1, H - 1}, {0, 17, W - 1, H - 141}, 1},
        {CPageTabBar::kHidden, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, W - 1, H}, 2},
        {CPageTabBar::kCollapsed,
         {0, 0, W, 17},
         {0, H - 20, 239, H - 1},
         {0, 17, W - 1, H - 20},
         2},
    };
    Run([&](CTestMainDialog& dialog) {
        EXPECT_EQ(GeometryOf(&dialog), (RECT{0, 0, W, H}));
        for (const Case& c : cases) {
            dialog.GetTabBar()->SelectPage(c.mode);
            PumpPosted();
            EXPECT_EQ(GeometryOf(dialog.GetTitleBar()), c.title) << c.mode;
            EXPECT_EQ(GeometryOf(dialog.GetTabBar()), c.tabs) << c.mode;
            EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), c.video) << c.mode;
            EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), c.displayMode) << c.mode;
        }
    });
}

TEST_F(MainDialogTest, EnterAndEscapeNeverCloseOnlyTheCloseButtonDoes) {
    const int result = Run([&](CTestMainDialog& dialog) {
        // Enter while not connected asks for a server; nothing closes.
        int selections = 0;
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            WhenRunning<CSelectAdressDlg>(
                &dialog,
                [&](CSelectAdressDlg& selection) {
                    ++selections;
                    selection.EndDialog(IDCANCEL);
                },
                1000);
            QTest::keyClick(&dialog, key);
            PumpPosted();
        }
        EXPECT_EQ(selections, 2);
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
        EXPECT_TRUE(dialog.IsRunning());
        m_feedback->Clear();
        dialog.OnPostedMessage(CMainDialog::kTitleBarButton, CTitleBar::kClose, 0);
        EXPECT_FALSE(dialog.IsRunning());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
}

TEST_F(MainDialogTest, ABrokenConnectionShowsOneBoxWithTheErrorTextAndStopsTheSession) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x1);
        m_feedback->Clear();
        dialog.OnPostedMessage(CMainDialog::kSessionChanged, 0, 10061);
        const std::vector<RecordedBox> boxes = m_feedback->Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].text,
                  Translate("Connection broken") + QStringLiteral(" \r\n") + GetErrorText(10061));
        EXPECT_EQ(boxes[0].type, MB_OK);
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
        EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
        // The idle notification that follows brings the title bar back.
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kIdle; }));
        EXPECT_TRUE(dialog.GetTabBar()->HasAttention(0));
    });
}

TEST_F(MainDialogTest, ConnectingAndConnectedShowInTheBarsAndTheVideoSizesGoOut) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1011);  // cameras 0, 1 and 3
        EXPECT_EQ(dialog.GetTitleBar()->GetState(), CTitleBar::kConnected);
        EXPECT_TRUE(dialog.GetTabBar()->HasAttention(0));
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 0);
        ASSERT_TRUE(PumpUntil([&] { return DataMessages(wire::kVideoSize).size() >= 3; }));
        const std::vector<WireMessage> sizes = DataMessages(wire::kVideoSize);
        // Camera, width, height of the rotated picture's rectangle, for every present camera.
        const std::vector<std::uint32_t> cameras = {
            GetU32(sizes[0].payload, 0), GetU32(sizes[1].payload, 0), GetU32(sizes[2].payload, 0)};
        EXPECT_EQ(cameras, (std::vector<std::uint32_t>{0, 1, 3}));
        EXPECT_EQ(GetU32(sizes[0].payload, 4), static_cast<std::uint32_t>(W - 1));
        EXPECT_EQ(GetU32(sizes[0].payload, 8), static_cast<std::uint32_t>(H - 20 - 17));
    });
}

TEST_F(MainDialogTest, TheLastFrameOfAPlaybackRequestStopsASingleStepAndIgnoresOldRequests) {
    Run([&](CTestMainDialog& dialog) {
        CClientApp& app = theApp;
        app.m_commandSender.PlayGoTo(0, 1);  // takes a new request number
        const std::uint32_t current = app.m_frameRouter.GetCurrentRequest();
        app.m_archiveState.SetPlayState(CArchiveState::kPositioned);
        m_feedback->Clear();
        dialog.OnPostedMessage(CMainDialog::kRequestEnded, current - 1, 0);
        EXPECT_EQ(app.m_archiveState.GetPlayState(), CArchiveState::kPositioned);
        EXPECT_TRUE(m_feedback->Beeps().empty());
        dialog.OnPostedMessage(CMainDialog::kRequestEnded, current, 0);
        EXPECT_EQ(app.m_archiveState.GetPlayState(), CArchiveState::kStopped);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
    });
}

TEST_F(MainDialogTest, PlayingOnSendsTheNextRequestWhenTheLastFrameArrives) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x1);
        CClientApp& app = theApp;
        app.m_commandSender.PlayGoTo(0, 1);
        for (const int state : {CArchiveState::kPlayingForward, CArchiveState::kPlayingBackward}) {
            app.m_archiveState.SetPlayState(state);
            const std::uint32_t before = app.m_frameRouter.GetCurrentRequest();
            dialog.OnPostedMessage(CMainDialog::kRequestEnded, before, 0);
            EXPECT_NE(app.m_frameRouter.GetCurrentRequest(), before) << state;
            EXPECT_EQ(app.m_frameRouter.GetCurrentRequest(),
                      app.m_commandSender.GetRequestCounter());
            EXPECT_EQ(app.m_archiveState.GetPlayState(), state);
        }
        // Two go-to requests and the two continuations reached the server.
        EXPECT_TRUE(PumpUntil([&] { return DataMessages(wire::kPlayback).size() >= 3; }));
    });
}

TEST_F(MainDialogTest, TheAlarmAndRelayTablesMarkTheirTabsOnlyForAChangedState) {
    Run([&](CTestMainDialog& dialog) {
        CPageTabBar* tabs = dialog.GetTabBar();
        dialog.OnPostedMessage(CMainDialog::kInputChanged, 5, 0);
        dialog.OnPostedMessage(CMainDialog::kOutputChanged, 5, 0);
        EXPECT_FALSE(tabs->HasAttention(3));
        EXPECT_FALSE(tabs->HasAttention(2));
        dialog.OnPostedMessage(CMainDialog::kInputChanged, 5, 1);
        dialog.OnPostedMessage(CMainDialog::kOutputChanged, static_cast<WPARAM>(-1), 1);
        EXPECT_TRUE(tabs->HasAttention(3));
        EXPECT_TRUE(tabs->HasAttention(2));
    });
}

TEST_F(MainDialogTest, HidingStopsTheStreamAndTheTrayIconBringsItBack) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x1);
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsStreamEnabled(); }));
        ASSERT_TRUE(PumpUntil([&] { return !DataMessages(wire::kStreamEnable).empty(); }));
        const std::size_t before = DataMessages(wire::kStreamEnable).size();
        dialog.OnPostedMessage(CMainDialog::kTitleBarButton, CTitleBar::kMinimise, 0);
        EXPECT_TRUE(dialog.IsPaused());
        EXPECT_FALSE(theApp.m_session.IsStreamEnabled());
        dialog.OnPostedMessage(CMainDialog::kTrayIcon, 0, 0);
        EXPECT_FALSE(dialog.IsPaused());
        EXPECT_TRUE(theApp.m_session.IsStreamEnabled());
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(
            PumpUntil([&] { return DataMessages(wire::kStreamEnable).size() >= before + 2; }));
        const std::vector<WireMessage> stream = DataMessages(wire::kStreamEnable);
        EXPECT_EQ(GetU32(stream[before].payload, 0), 0U);
        EXPECT_EQ(GetU32(stream[before + 1].payload, 0), 1U);
        // The tray icon again: hidden again.
        dialog.OnPostedMessage(CMainDialog::kTrayIcon, 0, 0);
        EXPECT_TRUE(dialog.IsPaused());
    });
}

}  // namespace
