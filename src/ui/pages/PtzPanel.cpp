#include "ui/pages/PtzPanel.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "ui/controls/SkinColours.h"

#include <algorithm>

namespace {

constexpr RECT Place(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}

// The buttons, in the order of CPtzPanel::Button. A move is given in steps of the current
// speed for pan and tilt (pan + turns towards the picture's left, tilt - towards its top) and
// as a plain speed for zoom, which does not follow the speed level (- zooms in).
struct ButtonEntry {
    UINT message{};
    int icon{};
    RECT rect;
    double panSteps{};
    double tiltSteps{};
    double zoom{};
    const char* spoken{};  // what it does, to assistive technology
};

constexpr double kZoomSpeed = 1.0;
constexpr int kIconArrowDown = 12;
constexpr int kIconArrowLeft = 13;
constexpr int kIconArrowRight = 14;
constexpr int kIconArrowUp = 15;
constexpr int kIconZoomIn = 16;
constexpr int kIconZoomOut = 17;
constexpr int kIconEmpty = 47;

constexpr std::array<ButtonEntry, CPtzPanel::kButtonCount> kButtons{{
    {CPtzPanel::kUpTapped, kIconArrowUp, Place(35, 3, 25, 25), 0, -1, 0, "Turn up"},
    {CPtzPanel::kDownTapped, kIconArrowDown, Place(35, 53, 25, 25), 0, +1, 0, "Turn down"},
    {CPtzPanel::kLeftTapped, kIconArrowLeft, Place(10, 28, 25, 25), +1, 0, 0, "Turn left"},
    {CPtzPanel::kRightTapped, kIconArrowRight, Place(60, 28, 25, 25), -1, 0, 0, "Turn right"},
    {CPtzPanel::kZoomInTapped, kIconZoomIn, Place(65, 68, 25, 25), 0, 0, -kZoomSpeed, "Zoom in"},
    {CPtzPanel::kZoomOutTapped, kIconZoomOut, Place(5, 68, 25, 25), 0, 0, +kZoomSpeed, "Zoom out"},
    // A label the colour of the field behind the cross: a spot nobody sees.
    {CPtzPanel::kFollowTapped, kIconEmpty, Place(2, 2, 12, 12), 0, 0, 0, "Auto follow"},
}};

// The button an arrow key acts as: with the picture upright, with it turned a quarter (the
// screen's sides are then the picture's: left is its bottom), and in zoom mode.
struct KeyEntry {
    unsigned key;
    CPtzPanel::Button upright;
    CPtzPanel::Button rotated;
    CPtzPanel::Button zoom;
};
constexpr std::array kKeys{
    KeyEntry{VK_LEFT, CPtzPanel::kLeft, CPtzPanel::kDown, CPtzPanel::kZoomOut},
    KeyEntry{VK_UP, CPtzPanel::kUp, CPtzPanel::kLeft, CPtzPanel::kZoomIn},
    KeyEntry{VK_RIGHT, CPtzPanel::kRight, CPtzPanel::kUp, CPtzPanel::kZoomIn},
    KeyEntry{VK_DOWN, CPtzPanel::kDown, CPtzPanel::kRight, CPtzPanel::kZoomOut},
};

// The title bar's caption tells of dome mode and auto follow; it redraws on these notices.
void ShowCaptionAgain() {
    theApp.m_cameraList.NotifyCurrentTargets();
}

}  // namespace

constexpr CMessageEntry<CPtzPanel> CPtzPanel::kMessageMap[] = {
    {kUpTapped, &CPtzPanel::OnUp},
    {kDownTapped, &CPtzPanel::OnDown},
    {kLeftTapped, &CPtzPanel::OnLeft},
    {kRightTapped, &CPtzPanel::OnRight},
    {kZoomInTapped, &CPtzPanel::OnZoomIn},
    {kZoomOutTapped, &CPtzPanel::OnZoomOut},
    {kPresetChosen, &CPtzPanel::OnPresetChosen},
    {kFollowTapped, &CPtzPanel::OnFollowTapped},
};

CPtzPanel::CPtzPanel(QWidget* parent) : CSkinPanel(parent) {
    for (std::size_t i = 0; i < kMoveButtons; ++i) {
        m_buttons[i] =
            std::make_unique<CSkinButton>(this, kButtons[i].message, false, kButtons[i].icon);
        m_buttons[i]->MoveWindow(kButtons[i].rect, true);
        m_buttons[i]->SetSpokenName(kButtons[i].spoken);
    }
    m_presets = std::make_unique<CPresetGrid>(this, GetSafeHwnd(), kPresetChosen);
    m_presets->SetGrid(CPresetGrid::kRows, CPresetGrid::kColumns);
    m_speed = std::make_unique<CPtzSpeedGrid>(this);
    m_speed->SetGrid(1, CPtzSpeedGrid::kLevels);
    m_speed->MoveWindow(kSpeedRect, true);
    const ButtonEntry& spot = kButtons[kFollowSpot];
    m_buttons[kFollowSpot] = std::make_unique<CSkinButton>(this, spot.message, true, spot.icon);
    m_buttons[kFollowSpot]->MoveWindow(spot.rect, true);
    m_buttons[kFollowSpot]->SetSpokenName(spot.spoken);
    theApp.m_domeMode = 1;
    ShowCaptionAgain();
}

CPtzPanel::~CPtzPanel() {
    m_speed.reset();
    m_presets.reset();
    for (std::unique_ptr<CSkinButton>& button : m_buttons) {
        button.reset();
    }
    theApp.m_domeMode = 0;
    ShowCaptionAgain();
}

CSkinButton* CPtzPanel::GetButton(Button button) const {
    return m_buttons[static_cast<std::size_t>(button)].get();
}

void CPtzPanel::OnSize(int width, int height) {
    if (m_presets == nullptr || m_speed == nullptr) {
        return;  // sized while the children are being made
    }
    m_presets->MoveWindow(RECT{kPresetLeft, kPresetTop, width - kPresetRightMargin, height}, true);
    // The main window's page area is lower than the selector reaches: it gives up height, so
    // that its cells keep their bottom edges in sight.
    RECT speed = kSpeedRect;
    speed.bottom = std::max(speed.top, std::min<int>(speed.bottom, height));
    m_speed->MoveWindow(speed, true);
}

void CPtzPanel::OnPaint(CDC& dc) {
    CSkinPanel::OnPaint(dc);
    dc.FillRect(kCrossField, skin::kFill);
}

void CPtzPanel::OnKey(unsigned virtualKey) {
    CClientApp& app = theApp;
    if (virtualKey == VK_RETURN) {
        app.m_ptzState.SetZoomMode(!app.m_ptzState.GetZoomMode());
        MessageBeep(MB_ICONHAND);
        return;
    }
    const auto* const entry = std::find_if(kKeys.begin(), kKeys.end(),
                                           [&](const KeyEntry& k) { return k.key == virtualKey; });
    if (entry == kKeys.end()) {
        return;
    }
    if (app.m_ptzState.GetZoomMode()) {
        Press(entry->zoom);
        return;
    }
    switch (app.m_videoDisplay.GetDisplayMode()) {
        case CVideoDisplay::kUpright:
            Press(entry->upright);
            break;
        case CVideoDisplay::kRotated:
            Press(entry->rotated);
            break;
        default:
            break;
    }
}

bool CPtzPanel::MayCommand() {
    if (!theApp.m_session.IsConnected() || theApp.m_ptzState.IsBusy()) {
        MessageBeep(MB_OK);
        return false;
    }
    return true;
}

void CPtzPanel::Press(Button button) {
    if (!MayCommand()) {
        return;
    }
    CSkinButton* pressed = GetButton(button);
    pressed->SetLatched(true);
    const ButtonEntry& entry = kButtons[static_cast<std::size_t>(button)];
    const double step = theApp.m_ptzState.GetSpeed();
    theApp.m_ptzController.Move(entry.panSteps * step, entry.tiltSteps * step, entry.zoom);
    MessageBeep(MB_ICONHAND);
    pressed->SetLatched(false);
}

void CPtzPanel::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CPtzPanel>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CPtzPanel::OnUp(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kUp);
    return 0;
}

LRESULT CPtzPanel::OnDown(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kDown);
    return 0;
}

LRESULT CPtzPanel::OnLeft(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kLeft);
    return 0;
}

LRESULT CPtzPanel::OnRight(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kRight);
    return 0;
}

LRESULT CPtzPanel::OnZoomIn(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kZoomIn);
    return 0;
}

LRESULT CPtzPanel::OnZoomOut(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Press(kZoomOut);
    return 0;
}

LRESULT CPtzPanel::OnPresetChosen(WPARAM wParam, LPARAM lParam) {
    if (!MayCommand()) {
        return 0;
    }
    // The preset number sent is the cell's index: 0 for the cell labelled 1.
    theApp.m_ptzController.GotoPreset(CPresetGrid::Notice::Unpack(wParam, lParam).cell);
    MessageBeep(MB_ICONHAND);
    return 0;
}

LRESULT CPtzPanel::OnFollowTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    MessageBeep(MB_OK);
    theApp.m_autoFollow = theApp.m_autoFollow != 0 ? 0 : 1;
    ShowCaptionAgain();  // the caption says " auto follow" while it is on
    return 0;
}
