// The main window on a portrait screen of 240 x 320 pixels (the test's screen is set by its
// environment).
#include "MainDialogFixture.h"

#include "link/ErrorText.h"
#include "platform/Keys.h"
#include "platform/Time.h"
#include "session/CommandSender.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "ui/addressbook/SelectAdressDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// The expected rectangles below are worked out from these two numbers, so they hold only while the
// screen really has this size. The first test asserts that; the environment and the constants have
// to change together.
constexpr int W = 240;
constexpr int H = 320;

// Right and bottom are exclusive, as in a Windows RECT, so they are built from width and height;
// QRect::right() would give one less. A widget at (0, 300) of 239 x 19 becomes {0, 300, 239, 319}.
RECT GeometryOf(const QWidget* widget) {
    const QRect g = widget->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

TEST_F(MainDialogTest, TheScreenOfThisTestIsPortrait) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(W, H));
}

TEST_F(MainDialogTest, LayoutFollowsTheTabBarMode) {
    struct Case {
        Page mode;
        RECT title;
        RECT tabs;
        RECT video;
        int displayMode{};
    };
    // With H = 320 the collapsed bar spans rows 300 to 319 and the video ends at 300; an open page
    // moves the bar's top to 180 and the video's bottom to 179. The hidden mode empties both bars'
    // rectangles, so kCollapsed is repeated at the end to show that they come back from it.
    const Case cases[] = {
        {Page::kCollapsed, {0, 0, W, 17}, {0, H - 20, 239, H - 1}, {0, 17, W - 1, H - 20}, 2},
        {Page::kStatus, {0, 0, W, 17}, {0, H - 140, W - 1, H - 1}, {0, 17, W - 1, H - 141}, 1},
        {Page::kPtz, {0, 0, W, 17}, {0, H - 140, W - 1, H - 1}, {0, 17, W - 1, H - 141}, 1},
        {Page::kHidden, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, W - 1, H}, 2},
        {Page::kCollapsed, {0, 0, W, 17}, {0, H - 20, 239, H - 1}, {0, 17, W - 1, H - 20}, 2},
    };
    Run([&](CTestMainDialog& dialog) {
        EXPECT_EQ(GeometryOf(&dialog), (RECT{0, 0, W, H}));
        for (const Case& c : cases) {
            dialog.GetTabBar()->SelectPage(c.mode);
            // Posted messages are handled before the geometry is read, so that a layout step that
            // waits in the queue cannot leave the previous mode's rectangles in place.
            PumpPosted();
            SCOPED_TRACE(static_cast<int>(c.mode));
            EXPECT_EQ(GeometryOf(dialog.GetTitleBar()), c.title);
            EXPECT_EQ(GeometryOf(dialog.GetTabBar()), c.tabs);
            EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), c.video);
            EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), c.displayMode);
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
            // The handler for the selection dialog is set up before the key is sent, because the
            // dialog opens as a result of that key.
            QTest::keyClick(&dialog, key);
            PumpPosted();
        }
        // Three keys, two dialogs: Return and Enter each open the selection, Escape does not. Each
        // selection is cancelled, which is why there is still no session afterwards.
        EXPECT_EQ(selections, 2);
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
        EXPECT_TRUE(dialog.IsRunning());
        m_feedback->Clear();
        // The handler is called directly and not through the queue, so its effect on IsRunning()
        // can be checked on the next line. The beeps were cleared just before, so the one compared
        // after Run belongs to closing.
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
        // The last argument is the socket error, 10061 for a refused connection, and the box must
        // end with the text for that same number.
        dialog.OnPostedMessage(CMainDialog::kSessionChanged, 0, 10061);
        const std::vector<RecordedBox> boxes = m_feedback->Boxes();
        // An ASSERT returns from the lambda only, not from the test. Here it keeps boxes[0] from
        // being read when no box was recorded.
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].text,
                  Translate("Connection broken") + QStringLiteral(" \r\n") + GetErrorText(10061));
        EXPECT_EQ(boxes[0].type, MB_OK);
        // The session is gone and the state idle as soon as the handler returns. The title bar
        // follows through a later notification, so it needs pumping first.
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
        EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
        // The idle notification that follows brings the title bar back.
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kIdle; }));
        EXPECT_TRUE(dialog.GetTabBar()->HasAttention(Page::kStatus));
    });
}

TEST_F(MainDialogTest, ConnectingAndConnectedShowInTheBarsAndTheVideoSizesGoOut) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1011);  // cameras 0, 1 and 3
        EXPECT_EQ(dialog.GetTitleBar()->GetState(), CTitleBar::kConnected);
        EXPECT_TRUE(dialog.GetTabBar()->HasAttention(Page::kStatus));
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 0);
        // The sizes travel over a socket to the scripted server, so the test waits for three of
        // them before it indexes the list.
        ASSERT_TRUE(PumpUntil([&] { return DataMessages(wire::kVideoSize).size() >= 3; }));
        const std::vector<WireMessage> sizes = DataMessages(wire::kVideoSize);
        // Camera, width, height for every present camera: the rotated picture's rectangle
        // turned, since the picture is drawn across it.
        const std::vector<std::uint32_t> cameras = {
            GetU32(sizes[0].payload, 0), GetU32(sizes[1].payload, 0), GetU32(sizes[2].payload, 0)};
        // Camera 2 is skipped because its bit in 0b1011 is clear; the others are sent in ascending
        // order.
        EXPECT_EQ(cameras, (std::vector<std::uint32_t>{0, 1, 3}));
        // The collapsed video rectangle {0, 17, 239, 300} is 239 wide and 283 high. The width
        // field at offset 4 therefore carries 283 and the height field at offset 8 carries 239.
        EXPECT_EQ(GetU32(sizes[0].payload, 4), static_cast<std::uint32_t>(H - 20 - 17));
        EXPECT_EQ(GetU32(sizes[0].payload, 8), static_cast<std::uint32_t>(W - 1));
    });
}

TEST_F(MainDialogTest, TheLastFrameOfAPlaybackRequestStopsASingleStepAndIgnoresOldRequests) {
    Run([&](CTestMainDialog& dialog) {
        CClientApp& app = theApp;
        app.m_commandSender.PlayGoTo(0, 1);  // takes a new request number
        const std::uint32_t current = app.m_frameRouter.GetCurrentRequest();
        app.m_archiveState.SetPlayState(CArchiveState::kPositioned);
        m_feedback->Clear();
        // A number one below the current request stands for an answer that a newer request has
        // overtaken: the play state must stay kPositioned and nothing may beep. Only the current
        // number stops the step.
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
            // Read again in each round, since every continuation takes a new request number and
            // the handler ignores an end that carries an old one.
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
        EXPECT_FALSE(tabs->HasAttention(Page::kInputs));
        EXPECT_FALSE(tabs->HasAttention(Page::kOutputs));
        // The last argument decides: 0 left both tabs unmarked, 1 marks them, even for an output
        // index of -1 cast to WPARAM. The unmarked case has to come first, as nothing in this test
        // clears a mark.
        dialog.OnPostedMessage(CMainDialog::kInputChanged, 5, 1);
        dialog.OnPostedMessage(CMainDialog::kOutputChanged, static_cast<WPARAM>(-1), 1);
        EXPECT_TRUE(tabs->HasAttention(Page::kInputs));
        EXPECT_TRUE(tabs->HasAttention(Page::kOutputs));
    });
}

TEST_F(MainDialogTest, HidingStopsTheStreamAndTheTrayIconBringsItBack) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x1);
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsStreamEnabled(); }));
        ASSERT_TRUE(PumpUntil([&] { return !DataMessages(wire::kStreamEnable).empty(); }));
        // Connecting has already sent at least one of these messages, so the count is taken after
        // the first has arrived. If it is 1, the hiding's 0 is expected at index 1 and the
        // return's 1 at index 2.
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

TEST_F(MainDialogTest, DigitAndLetterKeysShowTheirCamerasWhileAPageIsOpen) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0xFFFF);  // cameras 0 to 15
        dialog.GetTabBar()->SelectPage(Page::kStatus);
        PumpPosted();
        // Keys 1 to 9 give cameras 0 to 8, 0 gives 9, and Q to Y continue with 10 to 15. Each row
        // expects a different camera from the row before, so a key that did nothing would fail;
        // Key_1 comes last because camera 0 could already be the current one at the start.
        const struct {
            Qt::Key key;
            int camera;
        } cases[] = {
            {Qt::Key_3, 2},  {Qt::Key_9, 8},  {Qt::Key_0, 9},  {Qt::Key_Q, 10}, {Qt::Key_W, 11},
            {Qt::Key_E, 12}, {Qt::Key_R, 13}, {Qt::Key_T, 14}, {Qt::Key_Y, 15}, {Qt::Key_1, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.camera);
            QTest::keyClick(&dialog, c.key);
            EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), c.camera);
        }
    });
}

TEST_F(MainDialogTest, AServerThatClosesTheConnectionIsExplainedInEveryShippedLanguage) {
    struct Case {
        int language;
        const char* box;
    };
    const Case cases[] = {
        {0, "Connection broken \r\nThe server closed the connection."},
        {1, "Po\u0142\u0105czenie przerwane \r\nSerwer zamkn\u0105\u0142 po\u0142\u0105czenie."},
        {2, "Verbindung unterbrochen \r\nDer Server hat die Verbindung beendet."},
    };
    Run([&](CTestMainDialog& /*dialog*/) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.language);
            ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                         c.language));
            Connect(0x1);
            m_feedback->Clear();
            // The break comes from the socket here, not from a message the test posts, so the
            // error that reaches the box is the one the session itself found.
            m_server->Close(CScriptedServer::kData);
            ASSERT_TRUE(PumpUntil([&] { return !m_feedback->Boxes().empty(); }));
            EXPECT_EQ(m_feedback->Boxes()[0].text.toStdString(), c.box);
            // The old session must be gone before the next round loads another language and
            // connects again.
            ASSERT_TRUE(PumpUntil([] { return !theApp.m_commandSender.HasSession(); }));
        }
    });
    LoadLanguageFile(QString(), 0);
}

}  // namespace
