/*
 * Shows and changes the PTZ state's speed level without keeping a copy of it: a tap writes the
 * level to the state, the state's notice arrives as a posted message, and the repaint it causes
 * reads the level back.
 */
#include "ui/pages/PtzSpeedGrid.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"

constexpr CMessageEntry<CPtzSpeedGrid> CPtzSpeedGrid::kMessageMap[] = {
    {kPtzStateChanged, &CPtzSpeedGrid::OnPtzStateChanged},
};

CPtzSpeedGrid::CPtzSpeedGrid(QWidget* parent) : CButtonGrid(parent) {
    SetListName("Speed");
    theApp.m_ptzState.SetTarget(GetSafeHwnd(), kPtzStateChanged);
}

CPtzSpeedGrid::~CPtzSpeedGrid() {
    // The state was given this window's handle in the constructor; clearing it here keeps later
    // notices from being addressed to a destroyed window.
    theApp.m_ptzState.SetTarget(nullptr, 0);
}

void CPtzSpeedGrid::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    text->clear();
    *icon = index >= 0 && index < kLevels ? kIcons[static_cast<std::size_t>(index)] : 0;
    *flags = kShown | (index == theApp.m_ptzState.GetSpeedLevel() ? kHighlighted : 0);
}

CString CPtzSpeedGrid::GetSpokenName(int index) {
    // In the order of the icons.
    static constexpr std::array<const char*, kLevels> kNames{"Slow", "Medium", "Fast"};
    return index >= 0 && index < kLevels ? Translate(kNames[static_cast<std::size_t>(index)])
                                         : CString();
}

void CPtzSpeedGrid::OnItemClicked(int index) {
    CPtzState& ptz = theApp.m_ptzState;
    // A tap on the level already set, such as cell 1 at level 1, gets the refusing beep, like an
    // index outside 0 to 2.
    if (index >= 0 && index < kLevels && index != ptz.GetSpeedLevel()) {
        ptz.SetSpeedLevel(index);  // its notice redraws the cells
        MessageBeep(MB_ICONHAND);
    } else {
        MessageBeep(MB_OK);
    }
}

void CPtzSpeedGrid::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CPtzSpeedGrid>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CPtzSpeedGrid::OnPtzStateChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Invalidate();
    UpdateWindow();
    return 0;
}
