// The 17-pixel strip at the top of the main window: what is being watched, the connecting
// animation, close and minimise, the traffic and network indicators.
#pragma once

#include "widgets/Window.h"

#include <array>
#include <cstdint>
#include <utility>

class CTitleBar : public CWnd {
public:
    static constexpr int kHeight = 17;
    static constexpr std::uintptr_t kTimer = 101;
    static constexpr unsigned kTimerMs = 1000;
    static constexpr std::uintptr_t kNoticeTimer = 102;
    static constexpr unsigned kNoticeMs = 2000;
    enum State { kIdle = 0, kConnecting = 1, kConnected = 2 };
    enum Button { kClose = 0, kMinimise = 1, kTraffic = 2, kNetwork = 3 };
    // The numbers this window receives its notifications under.
    enum Message : UINT {
        kCurrentCameraChanged = WM_USER + 0x65,  // the camera list's second current target
    };

    // Posted to the parent, with the message it chose, on pen-up over a button: wParam the
    // Button, lParam 0.
    struct Notice {
        int button = kClose;

        static Notice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<int>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(button), 0}; }
    };

    CTitleBar(CWnd* parent, UINT notifyMessage);
    ~CTitleBar() override;

    void SetState(int state);
    int GetState() const { return m_state; }
    bool IsTimerRunning() const { return m_timerRunning; }
    // Shows text in place of the caption for kNoticeMs.
    void ShowNotice(const CString& text);
    bool IsNoticeShown() const { return !m_notice.isEmpty(); }
    // While a reconnection waits, the caption says so (empty: it does not).
    void SetRetryText(const CString& text);
    // While the window is paused in sight, the caption says so (empty: it does not).
    void SetPausedText(const CString& text);
    // What the video area shows instead of one camera, in place of its name (empty: nothing).
    void SetModeText(const CString& text) { m_modeText = text; }
    // The caption the bar shows now, and as it was last drawn: cut with an ellipsis before the
    // icons where it is longer than the room there.
    CString BuildCaption() const;
    CString GetShownCaption() const { return m_shownCaption; }
    RECT GetButtonRect(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    // Draws the whole bar into its surface.
    void Paint();

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(std::uintptr_t id) override;
    void OnSize(int width, int height) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;

private:
    LRESULT OnCurrentCameraChanged(WPARAM wParam, LPARAM lParam);
    void LayOutButtons();
    void DrawButton(CDC& dc, int index, bool pressed);
    void Tick(CDC& dc);

    UINT m_notifyMessage;
    int m_state = kIdle;
    int m_pressed = -1;
    std::array<RECT, 4> m_buttons{};
    bool m_timerRunning = false;
    std::uint32_t m_ticks = 0;
    CString m_retryText;
    CString m_pausedText;
    CString m_modeText;
    CWnd* m_parent;
    CString m_notice;
    CString m_shownCaption;

    static const CMessageEntry<CTitleBar> kMessageMap[];
};
