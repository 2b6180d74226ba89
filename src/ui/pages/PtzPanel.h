// The PTZ page (page 4): a small remote control for the current dome camera. Four arrows as a
// cross, zoom in and out under it, the speed selector and the preset list; each tap sends one
// move or preset call while the PTZ gate is open, and the arrow keys drive the same buttons.
// While the page exists the main window's arrow keys steer the dome too (dome mode).
#pragma once

#include "platform/Messages.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinPanel.h"
#include "ui/pages/PresetGrid.h"
#include "ui/pages/PtzSpeedGrid.h"

#include <array>
#include <memory>

class CPtzPanel : public CSkinPanel {
public:
    // The numbers this window receives its notifications under: its buttons' taps
    // (CSkinButton::Notice) and the preset list's choice (CPresetGrid::Notice).
    enum Message : UINT {
        kUpTapped = WM_USER + 0x65,
        kDownTapped = WM_USER + 0x66,
        kLeftTapped = WM_USER + 0x67,
        kRightTapped = WM_USER + 0x68,
        kZoomInTapped = WM_USER + 0x69,
        kZoomOutTapped = WM_USER + 0x6A,
        kPresetChosen = WM_USER + 0x6B,
        kFollowTapped = WM_USER + 0x6C,
    };

    // The six move buttons, then the invisible spot that toggles auto follow.
    enum Button { kUp, kDown, kLeft, kRight, kZoomIn, kZoomOut, kFollowSpot, kButtonCount };
    static constexpr int kMoveButtons = kFollowSpot;

    // Where the children sit in the page; the preset list takes the rest of its width.
    static constexpr RECT kSpeedRect{10, 97, 85, 122};
    static constexpr RECT kCrossField{2, 1, 93, 96};  // drawn behind the cross
    static constexpr int kPresetLeft = 94;
    static constexpr int kPresetTop = 1;
    static constexpr int kPresetRightMargin = 1;

    explicit CPtzPanel(QWidget* parent);
    ~CPtzPanel() override;
    CPtzPanel(const CPtzPanel&) = delete;
    CPtzPanel& operator=(const CPtzPanel&) = delete;

    CSkinButton* GetButton(Button button) const;
    CPtzSpeedGrid* GetSpeedGrid() const { return m_speed.get(); }
    CPresetGrid* GetPresetGrid() const { return m_presets.get(); }

    void OnKey(unsigned virtualKey) override;

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint(CDC& dc) override;
    void OnSize(int width, int height) override;

private:
    LRESULT OnUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnRight(WPARAM wParam, LPARAM lParam);
    LRESULT OnZoomIn(WPARAM wParam, LPARAM lParam);
    LRESULT OnZoomOut(WPARAM wParam, LPARAM lParam);
    LRESULT OnPresetChosen(WPARAM wParam, LPARAM lParam);
    LRESULT OnFollowTapped(WPARAM wParam, LPARAM lParam);
    // A move button's action: one move at the current speed while connected and the gate is
    // open, the button latched while it goes out; otherwise only a refusing beep.
    void Press(Button button);
    // Whether a PTZ command may go out now; beeps the refusal when not.
    static bool MayCommand();

    static const CMessageEntry<CPtzPanel> kMessageMap[];

    std::array<std::unique_ptr<CSkinButton>, kButtonCount> m_buttons;
    std::unique_ptr<CPresetGrid> m_presets;
    std::unique_ptr<CPtzSpeedGrid> m_speed;
};
