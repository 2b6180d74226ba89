/*
 * Runs the main window from set-up to teardown: it lays out the two bars and the video rectangle,
 * paints what they leave uncovered and reacts to the models. OnInitDialog registers the window as
 * the models' target and OnDestroy takes that back; in between, their notices reach
 * OnPostedMessage, which finds the handler in kMessageMap. HideAndPause and ShowAndResume switch
 * the stream, the montage and m_paused together, and the tray icon, a waking tap, activation and
 * an alarm's notification all resume through the latter. Code here that selects a page itself
 * calls RecalcLayout afterwards.
 */
#include "ui/main/MainDialog.h"

#include "app/ClientApp.h"
#include "link/NetworkRoute.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "platform/Notification.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/WindowSurface.h"
#include "res/DialogTemplates.h"
#include "res/Resources.h"
#include "settings/Translation.h"
#include "ui/addressbook/SelectAdressDlg.h"
#include "ui/controls/SkinColours.h"
#include "ui/controls/SkinPanel.h"
#include "ui/main/BarsAccessible.h"
#include "ui/main/MontageView.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"
#include "ui/main/WindowChoice.h"
#include "ui/pages/ModelGrid.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <cstring>

namespace {

constexpr int kTitleHeight = CTitleBar::kHeight;
constexpr int kStripHeight = CPageTabBar::kStripHeight;
constexpr int kPageHeight = CPageTabBar::kOpenHeight;
constexpr int kTabBarRight = 239;  // the bar is laid out for a screen 240 pixels wide
constexpr COLORREF kStripBlack = 0x000000;
constexpr int kConnectingTitle = CTitleBar::kConnecting;

// The parts of whole around inner: above, below, left and right of it.
std::array<RECT, 4> Around(const RECT& whole, const RECT& inner) {
    // The upper and lower parts take the full width, so the four do not overlap. For a whole of
    // {0,0,240,320} and an inner of {0,26,239,294}, the left part is empty and the right one is
    // the single column 239. An empty inner at the origin makes the lower part the whole.
    return {{
        {whole.left, whole.top, whole.right, inner.top},
        {whole.left, inner.bottom, whole.right, whole.bottom},
        {whole.left, inner.top, inner.left, inner.bottom},
        {inner.right, inner.top, whole.right, inner.bottom},
    }};
}

// Qt delivers the second press of a quick pair as a double click in place of a press, so both
// types have to count as the pen going down.
bool IsPenDown(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

QIcon LoadIconGroup(int group) {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(IconResourcePath(group, size), QSize(size, size));
    }
    return icon;
}

}  // namespace

// A new message needs its number in Message and a row here. The assertion in OnPostedMessage stops
// the build if two rows share a number.
constexpr CMessageEntry<CMainDialog> CMainDialog::kMessageMap[] = {
    {kEnterFullScreen, &CMainDialog::OnEnterFullScreen},
    {kTrayIcon, &CMainDialog::OnTrayIcon},
    {kTitleBarButton, &CMainDialog::OnTitleBarButton},
    {kSessionChanged, &CMainDialog::OnSessionChanged},
    {kRequestEnded, &CMainDialog::OnRequestEnded},
    {kInputChanged, &CMainDialog::OnInputChanged},
    {kOutputChanged, &CMainDialog::OnOutputChanged},
    {kArchiveChanged, &CMainDialog::OnNothingToDo},
    {kCameraChanged, &CMainDialog::OnNothingToDo},
    {kTabBarChanged, &CMainDialog::OnTabBarChanged},
    {kAlarmClicked, &CMainDialog::OnAlarmClicked},
};

// The stored choices are read before the window first shows, because EnterFullScreen, reached from
// OnInitDialog through ShowAndResume, already branches on m_windowed.
CMainDialog::CMainDialog(CWnd* parent)
    : CDialog(IDD_MAIN, parent),
      m_bigIcon(LoadIconGroup(kBigIconGroup)),
      m_trayIconPicture(LoadIconGroup(kTrayIconGroup)),
      m_windowed(ReadWindowChoice()),
      m_scaleChoice(ReadScaleChoice()) {
    SetFullScreen(true);
    InstallBarsAccessibility();
    // The same colour that PaintClient fills with, so the background Qt paints and the one drawn
    // here match.
    QPalette background = palette();
    background.setColor(QPalette::Window, ToQColor(skin::kBackground));
    setPalette(background);
    EnableSurface();
}

// Defined here because the header only forward-declares the classes its unique_ptr members own,
// and deleting them needs the full types.
CMainDialog::~CMainDialog() = default;

bool CMainDialog::OnInitDialog() {
    setWindowIcon(m_bigIcon);
    const HWND self = GetSafeHwnd();
    // Each target set here has its counterpart in OnDestroy; a model added to one list belongs in
    // the other as well.
    CClientApp& app = theApp;
    app.m_session.SetFirstTarget(self, kSessionChanged);
    app.m_frameRouter.SetTarget(self, kRequestEnded);
    app.m_alarmInputs.SetMainTarget(self, kInputChanged);
    app.m_relayOutputs.SetMainTarget(self, kOutputChanged);
    app.m_cameraList.SetFirstCurrentTarget(self, kCameraChanged);
    app.m_archiveState.SetMainTarget(self, kArchiveChanged);

    m_titleBar = std::make_unique<CTitleBar>(this, kTitleBarButton);
    m_tabBar = std::make_unique<CPageTabBar>(this);
    m_tabBar->SetNotifyTarget(self, kTabBarChanged);
    // The bars and the montage exist before ShowAndResume runs below, which clears the paused text
    // and resumes the montage only where they are present.
    m_montage = std::make_unique<CMontageView>(*this);

    setWindowTitle(QString::fromLatin1(kProgramCaption));
    CreateTrayMenu();
    WatchForTray();
    ShowAndResume();
    for (std::atomic<std::uint8_t>& zoomed : app.m_zoomedCameras) {
        zoomed = 0;
    }
    // The window may have had its size before the bars existed.
    OnSize(width(), height());
    return true;
}

void CMainDialog::OnDestroy() {
    // Comes first, while the window still has its place on the screen.
    RememberWindowGeometry();
    m_montage.reset();  // its tiles end before the session they belong to
    CClientApp& app = theApp;
    // The models live in theApp and outlast this window, so they must let go of its handle. This
    // happens before StopSession, so that the end of the session is no longer reported to a window
    // being torn down.
    app.m_session.SetFirstTarget(nullptr, 0);
    app.m_frameRouter.SetTarget(nullptr, 0);
    app.m_alarmInputs.SetMainTarget(nullptr, 0);
    app.m_relayOutputs.SetMainTarget(nullptr, 0);
    app.m_cameraList.SetFirstCurrentTarget(nullptr, 0);
    app.m_archiveState.SetMainTarget(nullptr, 0);
    app.m_commandSender.StopSession();
    app.m_downloadProgress.SetHost(nullptr, RECT{});
    // The display draws into this window from the decoding thread; without a host it has nothing
    // left to draw into.
    app.m_videoDisplay.SetHost(nullptr, RECT{}, CVideoDisplay::kUpright);
    // The look-out for a tray stops before the tray icon goes, so that no late tick sets one up
    // again.
    m_trayLook.reset();
    if (m_trayNotifier != nullptr) {
        // The default sink is unset before its object is deleted, and the notifier goes before the
        // tray icon it shows on.
        SetDefaultNotificationSink(nullptr);
        m_trayNotifier.reset();
    }
    m_tray.reset();
    KillTimer(kHoldRepeatTimer);
    KillTimer(kFullScreenButtonsTimer);
    KillTimer(kRetryTimer);
    app.m_retry.Cancel();
}

void CMainDialog::OnClose() {
    // The window manager's close is the close button.
    MessageBeep(MB_ICONHAND);
    EndDialog(IDOK);
}

// Also runs when nothing was paused, on each activation for instance, so every step must bear
// repeating. The stream command goes out only if the stream is off.
void CMainDialog::ShowAndResume() {
    m_paused = false;
    if (m_titleBar != nullptr) {
        m_titleBar->SetPausedText(CString());
    }
    ShowWindow(SW_RESTORE);  // a window minimised for want of a tray comes back as well
    // Posted rather than called, so that EnterFullScreen runs from the message queue after the
    // event now being handled, which may be the activation itself.
    PostMessage(GetSafeHwnd(), kEnterFullScreen, 0, 0);
    if (!theApp.m_session.IsStreamEnabled()) {
        theApp.m_commandSender.SetStreamEnabled(true);
    }
    if (m_montage != nullptr) {
        m_montage->SetPaused(false);
    }
}

// The reverse of ShowAndResume: it stops the stream and the montage but leaves the session
// connected.
void CMainDialog::HideAndPause() {
    m_paused = true;
    // Without a tray icon a hidden window could never come back: it goes to the task bar. Where
    // nothing minimises it either, it stays in sight, and its next tap resumes (eventFilter).
    ShowWindow(m_tray != nullptr ? SW_HIDE : SW_MINIMIZE);
    if (theApp.m_session.IsStreamEnabled()) {
        theApp.m_commandSender.SetStreamEnabled(false);
    }
    if (m_montage != nullptr) {
        m_montage->SetPaused(true);
    }
    // A still picture with no sign would look frozen: the title bar, brought back if the bars
    // were hidden, says what happened and how to go on.
    if (m_tray == nullptr && m_titleBar != nullptr && m_tabBar != nullptr) {
        if (m_tabBar->GetMode() == Page::kHidden) {
            // In hidden mode the title bar has an empty rectangle; the layout that follows gives
            // it room again before the text is set.
            m_tabBar->SelectPage(Page::kCollapsed);
            RecalcLayout();
        }
        m_titleBar->SetPausedText(Translate("Paused: tap to resume"));
    }
}

void CMainDialog::EnterFullScreen() {
    if (m_windowed) {
        ShowAsWindow();
        return;
    }
    ShellShowInputPanel(GetSafeHwnd(), 0);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Without usable screen metrics the window keeps its size instead of shrinking to nothing.
    if (screenWidth > 0 && screenHeight > 0) {
        MoveWindow(RECT{0, 0, screenWidth, screenHeight}, true);
    }
    // What the desktop allows of hiding the task bar.
    if (!isFullScreen()) {
        showFullScreen();
    }
    // Activation leads through changeEvent to ShowAndResume, which posts this step again. By then
    // the window is active, so the check ends the round instead of letting the two call each other
    // for ever.
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
    setWindowTitle(QString::fromLatin1(kProgramCaption));
}

bool CMainDialog::IsPortrait() const {
    return GetLayoutOrientation() == Orientation::kPortrait;
}

void CMainDialog::RecalcLayout() {
    // A size can arrive before OnInitDialog has made the bars; it calls OnSize again once they
    // exist.
    if (m_titleBar == nullptr || m_tabBar == nullptr) {
        return;
    }
    const int w = width();
    const int h = height();
    const Page mode = m_tabBar->GetMode();
    RECT title{0, 0, w, kTitleHeight};
    // The values for landscape, which the branches below change for the other cases. In landscape
    // the video rectangle is the same whether a page is open or collapsed.
    RECT tabs{0, h - m_tabBar->GetHeight(), kTabBarRight, h - 1};
    RECT video{0, kTitleHeight, w - 1, h - kStripHeight};
    int displayMode = CVideoDisplay::kUpright;
    if (mode == Page::kHidden) {
        // In every orientation: the bars go and the picture takes their room.
        title = RECT{};
        tabs = RECT{};
        video = RECT{0, 0, w - 1, h};
        // In portrait the picture is turned as long as no page is open, that is when the bars are
        // hidden or collapsed, and stands upright above an open page.
        displayMode = IsPortrait() ? CVideoDisplay::kRotated : CVideoDisplay::kUpright;
    } else if (IsPortrait()) {
        if (mode == Page::kCollapsed) {
            displayMode = CVideoDisplay::kRotated;
        } else {
            // On a 240 by 320 window the open page starts at row 320 - kPageHeight and spans the
            // width up to 239, while the picture's rectangle ends at 319 - kPageHeight, just above
            // it.
            tabs = RECT{0, h - kPageHeight, w - 1, h - 1};
            video = RECT{0, kTitleHeight, w - 1, h - kPageHeight - 1};
        }
    }
    m_titleBar->MoveWindow(title, true);
    m_tabBar->MoveWindow(tabs, true);
    CClientApp& app = theApp;
    // A box of 60 by 10, centred on a width of 240. With a height of 320 it is {90,160,150,170},
    // just below the middle.
    app.m_downloadProgress.SetHost(GetSafeHwnd(), RECT{90, h - 160, 150, h - 150});
    // The montage's tiles draw the video area themselves; the main picture waits off screen.
    const bool montage = m_montage != nullptr && m_montage->IsShown();
    // Must come before PaintClient, which asks the display for its rectangle to know what to leave
    // out of the background.
    app.m_videoDisplay.SetHost(GetSafeHwnd(), montage ? RECT{} : video, displayMode);
    PaintClient();
    if (!montage) {
        app.m_commandSender.SendVideoSizes();
    }
    if (m_montage != nullptr) {
        // Passed on even while the montage is not shown, so that it knows its area when it is.
        m_montage->SetArea(video);
    }
}

void CMainDialog::PaintClient() {
    const int w = width();
    const int h = height();
    // Read before the context is out: the display locks itself first and the surface second.
    const RECT video = theApp.m_videoDisplay.GetVideoRect();
    // With no context to be had, the background is skipped and the picture is still redrawn below.
    if (const CClientDC dc(GetSafeHwnd()); dc.Get() != nullptr) {
        // What neither a bar nor the picture covers shows the dialog's background, as an erased
        // window does: no row or column keeps what an earlier layout left there. The video's
        // own rectangle is the display's, so that the picture does not flicker.
        for (const RECT& part : Around(RECT{0, 0, w, h}, video)) {
            dc.Get()->FillRect(part, skin::kBackground);
        }
        // The strip goes with the bars, lest a stub of it stay beside the picture.
        if (m_tabBar == nullptr || m_tabBar->GetMode() != Page::kHidden) {
            const RECT strip{0, h - kStripHeight, w, h};
            // Black first, then the fill one row in from the top and two from the bottom, which
            // leaves black edges. With a height of 320 the lower edge is rows 318 and 319.
            dc.Get()->FillRect(strip, kStripBlack);
            dc.Get()->FillRect(RECT{strip.left, strip.top + 1, strip.right, strip.bottom - 2},
                               skin::kFill);
        }
    }
    // The context went out of scope with the if above. Redrawing while it was held would take the
    // surface before the display, against the display's own order, and could deadlock with a
    // decoding thread.
    if (m_montage != nullptr && m_montage->IsShown()) {
        m_montage->Paint();
    } else {
        theApp.m_videoDisplay.Redraw(true);
    }
}

void CMainDialog::OnSize(int /*width*/, int /*height*/) {
    // The scale depends on the window's size, so it is settled before the rectangles are worked
    // out. The arguments are not used, as RecalcLayout reads the current size itself.
    UpdateLayoutScale();
    RecalcLayout();
    // Both templates are empty: only the dialog's frame follows the turn.
    RelayoutDialog(GetScreenOrientation() == Orientation::kLandscape ? IDD_MAIN_LANDSCAPE
                                                                     : IDD_MAIN);
    if (m_tabBar != nullptr) {
        m_tabBar->SetCollapsible(true);
    }
    if (m_montage == nullptr || !m_montage->IsShown()) {
        theApp.m_commandSender.SendVideoSizes();
    }
}

bool CMainDialog::OnKeyDown(unsigned virtualKey) {
    // Space works in landscape only and does not remember the page: from kInputs it goes to
    // kCollapsed, and the next press opens kStatus. From hidden bars it brings back the collapsed
    // ones.
    if (virtualKey == VK_SPACE && !IsPortrait() && m_tabBar != nullptr) {
        m_tabBar->SelectPage(m_tabBar->GetMode() != Page::kCollapsed ? Page::kCollapsed
                                                                     : Page::kStatus);
        RecalcLayout();
    }
    return false;
}

void CMainDialog::changeEvent(QEvent* event) {
    CDialog::changeEvent(event);
    // Coming back to the front resumes a window that HideAndPause had minimised. The loss of
    // activation, which hiding also causes, passes through here without effect.
    if (event->type() != QEvent::ActivationChange || !IsRunning()) {
        return;
    }
    // Deactivation would give the shell its bars back: the desktop keeps its own.
    if (isActiveWindow() && !isHidden()) {
        ShowAndResume();
    }
}

void CMainDialog::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CMainDialog>(kMessageMap, *this, message, wParam, lParam);
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Limited to widgets of this window: a dialog opened on top is a window of its own, so it
    // keeps its Escape and other keys. Returning true ends the event here, and the focused control
    // does not see the key.
    if (auto* widget = qobject_cast<QWidget*>(watched);
        type == QEvent::KeyPress && widget != nullptr && widget->window() == this &&
        OnDesktopKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    const bool pen = IsPenDown(type) || type == QEvent::MouseButtonRelease;
    if (auto* widget = qobject_cast<QWidget*>(watched);
        pen && widget != nullptr && widget->window() == this) {
        // A window still in sight although it was to be hidden (nothing could minimise it) would
        // otherwise stay frozen: the tap wakes it and means nothing else.
        if (IsPenDown(type) && m_paused) {
            // ShowAndResume clears m_paused, so this flag is what remembers that the coming lift
            // belongs to the tap already used up.
            m_wakingTap = true;
            ShowAndResume();
            return true;
        }
        // Swallowed once; otherwise the control under the pen would get a release without the
        // press that goes with it.
        if (type == QEvent::MouseButtonRelease && m_wakingTap) {
            m_wakingTap = false;
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

LRESULT CMainDialog::OnEnterFullScreen(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    EnterFullScreen();
    return 0;
}

LRESULT CMainDialog::OnTrayIcon(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // Goes by m_paused and not by visibility, so a window that stayed in sight while paused is
    // resumed rather than paused again.
    if (!m_paused) {
        HideAndPause();
    } else {
        ShowAndResume();
    }
    return 0;
}

LRESULT CMainDialog::OnInputChanged(WPARAM wParam, LPARAM lParam) {
    // The tab is marked only if a state changed, but each notice goes on to NotifyRisenInputs,
    // which reads presence and state from the table itself.
    if (CAlarmInputTable::Notice::Unpack(wParam, lParam).stateChanged && m_tabBar != nullptr) {
        m_tabBar->MarkAttention(Page::kInputs);
    }
    NotifyRisenInputs(CAlarmInputTable::Notice::Unpack(wParam, lParam));
    return 0;
}

bool CMainDialog::IsInputsPageInSight() const {
    // The page must be open in the active window. A window visible behind another one counts as
    // out of sight, so its alarms are still notified.
    return !m_paused && !isHidden() && !isMinimized() && isActiveWindow() && m_tabBar != nullptr &&
           m_tabBar->GetMode() == Page::kInputs;
}

void CMainDialog::NotifyRisenInputs(const CAlarmInputTable::Notice& notice) {
    constexpr int kInputs = CAlarmInputTable::kInputs;
    const bool all = notice.input == CAlarmInputTable::kAllInputs;
    // An index out of range would read past the table and shift by a wrong amount. The mask has 32
    // bits, so kInputs must not exceed that.
    if (!all && (notice.input < 0 || notice.input >= kInputs)) {
        return;
    }
    const CAlarmInputTable& inputs = theApp.m_alarmInputs;
    const CSessionState& session = theApp.m_session;
    const int first = all ? 0 : notice.input;
    const int last = all ? kInputs - 1 : notice.input;
    for (int input = first; input <= last; ++input) {
        // Input 3 has bit 8. Its first raised state sets the bit and notifies; further notices
        // while it stays raised find the bit and stop. Once the input is quiet or no longer
        // present the bit is cleared, and the next rise is told again.
        const std::uint32_t bit = 1U << static_cast<unsigned>(input);
        if (inputs.IsPresent(input) == 0 || inputs.GetState(input) == 0) {
            m_raisedInputs &= ~bit;
            continue;
        }
        if ((m_raisedInputs & bit) != 0) {
            continue;
        }
        // An alarm that rose in sight has been seen: it is not told of later either.
        m_raisedInputs |= bit;
        if (IsInputsPageInSight()) {
            continue;
        }
        const CString name = inputs.GetName(input);
        // Falls back on the title of the server's entry while the session has no server name.
        const CString server = session.GetServerName().isEmpty() ? session.GetServer().m_title
                                                                 : session.GetServerName();
        ShowNotification(
            FormatText(Translate("Alarm: %s"),
                       (name.isEmpty() ? UnnamedText(input) : name).toUtf8().constData()),
            FormatText(Translate("Server: %s"), server.toUtf8().constData()), GetSafeHwnd(),
            kAlarmClicked);
    }
}

LRESULT CMainDialog::OnAlarmClicked(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // Resumes first, since the click may come while the window is hidden or minimised.
    ShowAndResume();
    if (m_tabBar != nullptr) {
        m_tabBar->SelectPage(Page::kInputs);
        // OnTabBarChanged does not lay out again for a change from hidden bars to an open page, so
        // it has to be done here.
        RecalcLayout();
    }
    return 0;
}

LRESULT CMainDialog::OnOutputChanged(WPARAM wParam, LPARAM lParam) {
    if (CRelayOutputTable::Notice::Unpack(wParam, lParam).stateChanged && m_tabBar != nullptr) {
        m_tabBar->MarkAttention(Page::kOutputs);
    }
    return 0;
}

LRESULT CMainDialog::OnNothingToDo(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

LRESULT CMainDialog::OnTitleBarButton(WPARAM wParam, LPARAM lParam) {
    // A button without a case of its own does nothing here.
    switch (CTitleBar::Notice::Unpack(wParam, lParam).button) {
        case CTitleBar::kClose:
            MessageBeep(MB_ICONHAND);
            EndDialog(IDOK);
            break;
        case CTitleBar::kMinimise:
            HideAndPause();
            break;
        case CTitleBar::kNetwork:
            if (theApp.m_route != nullptr) {
                ReleaseRoute(&theApp.m_route);
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CMainDialog::OnSessionChanged(WPARAM wParam, LPARAM lParam) {
    const CSessionState::Notice notice = CSessionState::Notice::Unpack(wParam, lParam);
    CClientApp& app = theApp;
    switch (notice.state) {
        case CSessionState::kIdle:
            m_titleBar->SetState(CTitleBar::kIdle);
            m_titleBar->Paint();
            // The old marks go before the new one is set, so that after a session ends only the
            // status tab calls for attention.
            m_tabBar->ClearAttention();
            m_tabBar->MarkAttention(Page::kStatus);
            m_tabBar->Invalidate();
            break;
        case CSessionState::kConnecting:
            m_titleBar->SetState(kConnectingTitle);
            m_titleBar->Paint();
            m_tabBar->Invalidate();
            // A session the user started replaces the one waiting to be tried again.
            app.m_retry.Cancel();
            break;
        case CSessionState::kConnected:
            m_titleBar->SetState(CTitleBar::kConnected);
            m_titleBar->Paint();
            m_tabBar->MarkAttention(Page::kStatus);
            m_tabBar->Invalidate();
            // Layouts done before the connection have already sent their sizes, so they are sent
            // again for the new session.
            app.m_commandSender.SendVideoSizes();
            MessageBeep(MB_ICONHAND);
            app.m_cameraNavigator.SelectFirstCamera();
            // Only a session that got through resets the retry; kConnecting merely cancels an
            // attempt still waiting.
            app.m_retry.Reset();
            break;
        default:  // broken, or no state at all
            // An unknown state is treated as a broken session rather than ignored.
            OnSessionBroken(notice.error);
            break;
    }
    if (m_montage != nullptr) {
        m_montage->OnSessionChanged();
    }
    return 0;
}

LRESULT CMainDialog::OnRequestEnded(WPARAM wParam, LPARAM lParam) {
    CClientApp& app = theApp;
    // The notice is posted, so a newer request may have started meanwhile. Acting on the end of an
    // older one would ask for the same stretch again on top of the current request.
    if (CFrameRouter::Notice::Unpack(wParam, lParam).request !=
        app.m_frameRouter.GetCurrentRequest()) {
        return 0;
    }
    const int camera = app.m_cameraList.GetCurrentCamera();
    // Playback goes on piece by piece: when a request ends, the next one starts from the
    // timeline's cursor in the same direction, until the play state is kStopped.
    switch (app.m_archiveState.GetPlayState()) {
        case CArchiveState::kPlayingForward:
            app.m_commandSender.PlayForward(camera, 4, app.m_archiveTimeline.GetCursor());
            break;
        case CArchiveState::kPlayingBackward:
            app.m_commandSender.PlayBackward(camera, 4, app.m_archiveTimeline.GetCursor());
            break;
        case CArchiveState::kStopped:
            break;
        default:
            // Any other state is brought back to kStopped, with a beep, so that the archive does
            // not stay in a state nothing here continues.
            app.m_archiveState.SetPlayState(CArchiveState::kStopped);
            MessageBeep(MB_ICONHAND);
            break;
    }
    return 0;
}

LRESULT CMainDialog::OnTabBarChanged(WPARAM wParam, LPARAM lParam) {
    const auto [mode, previous] = CPageTabBar::Notice::Unpack(wParam, lParam);
    const Page now = static_cast<Page>(mode);
    const Page before = static_cast<Page>(previous);
    // Going from kStatus to kInputs leaves the rectangles as they are; from kCollapsed to kInputs,
    // or back, they change. Hidden bars are laid out whatever came before.
    if ((now != before && (now == Page::kCollapsed || before == Page::kCollapsed)) ||
        now == Page::kHidden) {
        RecalcLayout();
    }
    return 0;
}

void CMainDialog::RunServerSelection() {
    CSelectAdressDlg dialog(this);
    dialog.DoModal();  // connects by itself
}

void RunMainDialog() {
    // Lives on the stack for the whole modal run; DoModal comes back once OnClose or the close
    // button has called EndDialog.
    CMainDialog dialog;
    dialog.DoModal();
}
