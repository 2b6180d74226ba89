// The row of twelve icon buttons under the timeline: move, widen or pick the range shown,
// switch the layout, and start, stop or step playback. Only archive mode gives them a meaning.
#pragma once

#include "platform/Messages.h"
#include "ui/controls/ButtonGrid.h"

#include <array>
#include <cstdint>

class CArchiveCommandBar : public CButtonGrid {
public:
    enum Button {
        kShiftEarlier,
        kShiftLater,
        kZoomOut,
        kCalendar,
        kLayout,
        kPlayBackward,
        kStop,
        kPlayForward,
        kStepBackward,
        kStepForward,
        kJumpForward,
        kJumpBackward,
        kButtonCount
    };
    // The archive state's bar target (CArchiveState::Notice): the play state or the mode changed.
    enum Message : UINT { kStateChanged = WM_USER + 0x64 };
    static constexpr int kNever = -1;      // a button no play state highlights
    static constexpr int kKeepState = -1;  // a button that leaves the play state alone
    // Pictures per request: playing on, and a single step.
    static constexpr std::uint32_t kPlayAmount = 4;
    static constexpr std::uint32_t kStepAmount = 1;

    // A button: its picture, the play state that highlights it, the play state it sets first
    // and what it does then (before the bar beeps).
    struct Entry {
        int icon;
        int highlightedIn;
        int newState;
        void (*action)(CArchiveCommandBar& bar);
        const char* spoken;  // what it does, to assistive technology
    };
    static const std::array<Entry, kButtonCount> kButtons;

    explicit CArchiveCommandBar(QWidget* parent);
    ~CArchiveCommandBar() override;
    CArchiveCommandBar(const CArchiveCommandBar&) = delete;
    CArchiveCommandBar& operator=(const CArchiveCommandBar&) = delete;

    CString GetSpokenName(int index) override;

    // Whether the button is drawn highlighted now.
    bool IsHighlighted(int index) const;

protected:
    void OnItemClicked(int index) override;
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnStateChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CArchiveCommandBar> kMessageMap[];
};
