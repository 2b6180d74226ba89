// The program's only top-level window, run modally for the whole life of the program: the title
// bar along the top, the page tab bar along the bottom, and between them the video rectangle that
// the video display draws into from whichever thread decodes. It receives the models'
// notifications, owns the tray icon and turns pen strokes and keys into camera and PTZ commands.
#pragma once

#include "addressbook/AddressItem.h"
#include "devices/AlarmInputTable.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "ui/main/PenGesture.h"
#include "widgets/Dialog.h"

#include <QIcon>
#include <QRect>
#include <array>
#include <memory>
#include <optional>

class CTitleBar;
class CMontageView;
class CPageTabBar;
class QSystemTrayIcon;
class INotificationSink;
class QMenu;
class QTimer;
class QKeyEvent;

class CMainDialog : public CDialog {
public:
    // The numbers this window receives its notifications under, with the notice each carries.
    enum Message : UINT {
        kEnterFullScreen = WM_USER + 0x65,  // posted to itself by ShowAndResume
        kTrayIcon = WM_USER + 0x66,         // any mouse action on the tray icon
        kTitleBarButton = WM_USER + 0x67,   // CTitleBar::Notice
        kSessionChanged = WM_USER + 0x68,   // CSessionState::Notice
        kRequestEnded = WM_USER + 0x69,     // CFrameRouter::Notice
        kInputChanged = WM_USER + 0x6B,     // CAlarmInputTable::Notice
        kOutputChanged = WM_USER + 0x6C,    // CRelayOutputTable::Notice
        kArchiveChanged = WM_USER + 0x6D,   // CArchiveState::Notice
        kCameraChanged = WM_USER + 0x6E,    // CCameraList::CurrentNotice
        kTabBarChanged = WM_USER + 0x6F,    // CPageTabBar::Notice
        kAlarmClicked = WM_USER + 0x75,     // a click on an alarm's notification
    };

    static constexpr std::uintptr_t kRetryTimer = 997;
    static constexpr unsigned kRetryTimerMs = 250;
    static constexpr std::uintptr_t kHoldRepeatTimer = 998;
    static constexpr std::uintptr_t kFullScreenButtonsTimer = 999;
    static constexpr int kTrailPoints = 200;
    // How often a window without a tray icon looks again for a tray that has started since.
    static constexpr int kTrayLookMs = 3000;
    // Whether the desktop has a tray now; a test may stand in for the desktop.
    static bool (*s_isTrayAvailable)();

    explicit CMainDialog(CWnd* parent = nullptr);
    ~CMainDialog() override;

    void ShowAndResume();
    void HideAndPause();
    void EnterFullScreen();
    void RecalcLayout();

    CTitleBar* GetTitleBar() const { return m_titleBar.get(); }
    CPageTabBar* GetTabBar() const { return m_tabBar.get(); }
    CMontageView* GetMontage() const { return m_montage.get(); }
    bool HasTrayIcon() const { return m_tray != nullptr; }
    QSystemTrayIcon* GetTrayIcon() const { return m_tray.get(); }
    // Hidden (or minimised) with the stream off, until shown again; a window that stayed in
    // sight comes back with its next tap.
    bool IsPaused() const { return m_paused; }
    int GetTrailCount() const { return m_trailCount; }
    POINT GetTrailPoint(int index) const { return m_trail[static_cast<std::size_t>(index)]; }
    bool IsHoldRepeatRunning() const { return m_holdRepeat; }

    // Sends one PTZ move for the current camera by key, unless the PTZ gate is busy.
    void OnPtzKey(unsigned virtualKey);

    // An ordinary window instead of full screen, on a screen larger than a handheld's only; the
    // choice is stored for the next start.
    void SetWindowed(bool windowed);
    bool IsWindowed() const { return m_windowed; }
    // Saves the picture shown, as received, and says where in the title bar; with none, a beep
    // of refusal and the title bar says so. The path written, or empty.
    CString SaveShownPicture();
    // The tray icon's menu (also where there is no tray, so that it can be reached).
    QMenu* GetTrayMenu() const { return m_trayMenu.get(); }
    // How large the controls are on a desktop's screen: a scale in percent, or kAutomaticScale
    // for one that follows the window's size. Stored for the next start; the layout follows at
    // once.
    void SetScaleChoice(int percent);
    int GetScaleChoice() const { return m_scaleChoice; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Enter and Escape never end the program.
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(int width, int height) override;
    bool OnKeyDown(unsigned virtualKey) override;
    void OnTimer(std::uintptr_t id) override;
    void OnLButtonDown(POINT point) override;
    void OnMouseMove(POINT point) override;
    void OnLButtonUp(POINT point) override;
    bool PreTranslateMessage(UINT message, unsigned virtualKey) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The message map's handlers, in the order of Message.
    LRESULT OnEnterFullScreen(WPARAM wParam, LPARAM lParam);
    LRESULT OnTrayIcon(WPARAM wParam, LPARAM lParam);
    LRESULT OnTitleBarButton(WPARAM wParam, LPARAM lParam);
    LRESULT OnSessionChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRequestEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnInputChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnOutputChanged(WPARAM wParam, LPARAM lParam);
    // The archive state and the current camera: registered, but nothing here depends on them.
    LRESULT OnNothingToDo(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabBarChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnAlarmClicked(WPARAM wParam, LPARAM lParam);
    // Alarms the user cannot see where they are: a notification for each input that rose since
    // it was last quiet, once.
    void NotifyRisenInputs(const CAlarmInputTable::Notice& notice);
    bool IsInputsPageInSight() const;
    // The dialog's own drawing (the band along the bottom, then the video): after every layout,
    // since a resized surface starts black.
    void PaintClient();
    bool IsPortrait() const;
    // The current camera when its zoom window is narrowed, else -1.
    int ZoomedCurrentCamera() const;
    void PressHotSpot(HotSpot spot, POINT point);
    void DrawRubberBand(POINT point);
    void RemoveRubberBand();
    void CarryOut(const StrokeResult& stroke);
    void ZoomTo(const RECT& selection, const RECT& view);
    void HandleArrowKey(unsigned virtualKey);
    // The server selection dialog, modally.
    void RunServerSelection();
    // F11, Escape, Ctrl+Q and Ctrl+S; whether the key was used.
    bool OnDesktopKey(const QKeyEvent& key);
    void ShowAsWindow();
    // Keeps where the window is, while it is one, for the next time it is shown as one.
    void RememberWindowGeometry();
    // The layout scale for the window's size and the user's choice.
    void UpdateLayoutScale();
    // The next scale offered up (1) or down (-1) from the one shown that the window allows;
    // a beep when there is none.
    void StepScale(int direction);
    void AddScaleMenu();
    void CreateTrayMenu();
    // The tray icon now if there is a tray, else as soon as one appears.
    void WatchForTray();
    void CreateTrayIcon();
    // The screen's in full screen, the client area's in a window.
    Orientation GetLayoutOrientation() const;
    // A broken session: the box with OK, Retry and Always retry, or, when the user chose to
    // always retry, the next pause before connecting again by itself.
    void OnSessionBroken(int error);
    void ScheduleRetry(const CAddressItem& server);
    // Counts the pause down in the title bar and connects when it is over.
    void OnRetryTimer();

    static const CMessageEntry<CMainDialog> kMessageMap[];

    QIcon m_bigIcon;
    QIcon m_trayIconPicture;
    std::unique_ptr<CTitleBar> m_titleBar;
    std::unique_ptr<CPageTabBar> m_tabBar;
    std::unique_ptr<CMontageView> m_montage;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<INotificationSink> m_trayNotifier;  // goes before the tray it shows on
    std::uint32_t m_raisedInputs = 0;  // inputs raised and already told of (or seen), by bit
    bool m_paused = false;
    bool m_wakingTap = false;  // the pen that woke the window is still down; its lift is not used

    std::array<POINT, kTrailPoints> m_trail{};
    int m_trailCount = 0;
    POINT m_bandCorner{};
    RECT m_strokeVideoRect{};
    int m_strokeDisplayMode = 1;
    std::optional<FILETIME> m_lastTap;  // none before the first pen-up
    bool m_holdRepeat = false;
    POINT m_holdPoint{};

    bool m_windowed;
    int m_scaleChoice;
    QRect m_windowGeometry;  // where the window was last shown as a window
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QTimer> m_trayLook;  // while there is no tray
};

// Runs the main dialog until it closes: the program's start-up hands this to the application
// object.
void RunMainDialog();
