// The status page, the first page a user sees: whether and to which server the program is
// connected, the connect button, steppers for the picture quality and the maximum frame rate,
// and the live frame rate or byte rate of the stream.
#pragma once

#include "platform/Messages.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinPanel.h"

#include <array>
#include <cstdint>
#include <memory>

class CAddressItem;

class CStatusPanel : public CSkinPanel {
public:
    static constexpr std::uintptr_t kTimer = 102;
    static constexpr unsigned kTimerMs = 1000;
    // The numbers this window receives its notifications under: its children's taps
    // (CSkinButton::Notice) and the session model's second target (CSessionState::Notice).
    enum Message : UINT {
        kConnectTapped = WM_USER + 0x65,
        kSessionChanged = WM_USER + 0x66,
        kRateTapped = WM_USER + 0x67,
        kQualityDownTapped = WM_USER + 0x68,
        kQualityUpTapped = WM_USER + 0x69,
        kMaxFpsUpTapped = WM_USER + 0x6A,
        kMaxFpsDownTapped = WM_USER + 0x6B,
    };

    enum Child {
        kConnectButton,
        kStateLabel,
        kRateLabel,
        kServerLabel,
        kQualityCaption,
        kQualityDown,
        kQualityValue,
        kQualityUp,
        kMaxFpsCaption,
        kMaxFpsDown,
        kMaxFpsValue,
        kMaxFpsUp,
        kChildCount
    };
    enum RateMode { kFramesPerSecond = 0, kKilobytesPerSecond = 1 };

    explicit CStatusPanel(QWidget* parent);
    ~CStatusPanel() override;
    CStatusPanel(const CStatusPanel&) = delete;
    CStatusPanel& operator=(const CStatusPanel&) = delete;

    CSkinButton* GetChild(Child child) const;
    int GetRateMode() const { return m_rateMode; }
    std::uint32_t GetTicks() const { return m_ticks; }
    bool IsTimerRunning() const { return m_timerRunning; }

    // Shows the session's state, server and levels; runs on every notification of the session.
    void RefreshState();

protected:
    // Runs the connect dialog modally; true, with the chosen server in item, when it ended
    // with OK.
    virtual bool RunConnectDialog(CAddressItem* item);

    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(std::uintptr_t id) override;

private:
    LRESULT OnConnectButton(WPARAM wParam, LPARAM lParam);
    // After the user disconnected while the program reconnects by itself: whether to stop that.
    void OfferToStopRetrying();
    LRESULT OnSessionChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRateTapped(WPARAM wParam, LPARAM lParam);
    LRESULT OnQualityDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnQualityUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMaxFpsDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMaxFpsUp(WPARAM wParam, LPARAM lParam);
    // Moves a level by step when connected and the result stays a level; beeps either way.
    void Step(int level, int step, void (*apply)(int level));
    void ShowState(const CString& state, const CString& server, bool latched);
    void RunTimer(bool run);

    static const CMessageEntry<CStatusPanel> kMessageMap[];

    std::array<std::unique_ptr<CSkinButton>, kChildCount> m_children;
    std::uint32_t m_ticks = 0;
    int m_rateMode = kFramesPerSecond;
    bool m_timerRunning = false;
};
