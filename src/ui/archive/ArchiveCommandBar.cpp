/*
 * Turns clicks on a row of icon buttons into timeline changes and playback commands. One table
 * drives it: the button index the grid passes in picks the entry that holds the icon, the play
 * states and the action. The play state itself lives in the app's archive state, which the archive
 * panel's Enter key changes too. A notice from there makes the bar redraw, so the highlight
 * follows changes made outside the bar as well.
 */
#include "ui/archive/ArchiveCommandBar.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "settings/Translation.h"
#include "ui/archive/CalendarDlg.h"

namespace {

using State = CArchiveState::PlayState;

constexpr int kRows = 1;
constexpr std::uint32_t kPlayAmount = CArchiveCommandBar::kPlayAmount;
constexpr std::uint32_t kStepAmount = CArchiveCommandBar::kStepAmount;

int Camera() {
    return theApp.m_cameraList.GetCurrentCamera();
}

// Read anew for each command, so playback starts from where the cursor stands at the click, not
// from a remembered time.
FILETIME Cursor() {
    return theApp.m_archiveTimeline.GetCursor();
}

// The actions share this signature so that the button table can hold pointers to them; none of
// them uses the bar.
void ShiftEarlier(CArchiveCommandBar& /*bar*/) {
    theApp.m_archiveTimeline.ShiftEarlier();
}
void ShiftLater(CArchiveCommandBar& /*bar*/) {
    theApp.m_archiveTimeline.ShiftLater();
}
void ZoomOut(CArchiveCommandBar& /*bar*/) {
    theApp.m_archiveTimeline.ZoomOut();
}
void PickDays(CArchiveCommandBar& /*bar*/) {
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    CCalendarDlg dialog(timeline.GetViewStart(), timeline.GetViewEnd(), nullptr);
    // The calendar opens with the range now in view; leaving it any other way than by IDOK keeps
    // that range.
    if (dialog.DoModal() == IDOK) {
        timeline.SetRange(dialog.GetStart(), dialog.GetEnd());
    }
}
void SwitchLayout(CArchiveCommandBar& /*bar*/) {
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    timeline.SetAllCameras(!timeline.GetAllCameras());
}
void PlayBackward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.PlayBackward(Camera(), kPlayAmount, Cursor());
}
void Stop(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.PlayStop();
}
void PlayForward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.PlayForward(Camera(), kPlayAmount, Cursor());
}
// A step is the play command with an amount of one picture instead of four.
void StepBackward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.PlayBackward(Camera(), kStepAmount, Cursor());
}
void StepForward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.PlayForward(Camera(), kStepAmount, Cursor());
}
void JumpForward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.JumpForward(Camera(), Cursor());
}
void JumpBackward(CArchiveCommandBar& /*bar*/) {
    theApp.m_commandSender.JumpBackward(Camera(), Cursor());
}

}  // namespace

using Bar = CArchiveCommandBar;

// Left to right. The pause button shows a single picture (positioned) as well: it ends it.
constexpr std::array<Bar::Entry, Bar::kButtonCount> Bar::kButtons{{
    {1, kNever, kKeepState, &ShiftEarlier, "Earlier"},
    {3, kNever, kKeepState, &ShiftLater, "Later"},
    {4, kNever, kKeepState, &ZoomOut, "Zoom out"},
    {2, kNever, kKeepState, &PickDays, "Pick days"},
    {42, kNever, kKeepState, &SwitchLayout, "All cameras"},
    {28, State::kPlayingBackward, State::kPlayingBackward, &PlayBackward, "Play backward"},
    {30, State::kPositioned, State::kStopped, &Stop, "Stop"},
    {29, State::kPlayingForward, State::kPlayingForward, &PlayForward, "Play forward"},
    {31, State::kSteppingBackward, State::kSteppingBackward, &StepBackward, "Step backward"},
    {32, State::kSteppingForward, State::kSteppingForward, &StepForward, "Step forward"},
    {6, State::kJumpingForward, State::kJumpingForward, &JumpForward, "Jump forward"},
    {7, State::kJumpingBackward, State::kJumpingBackward, &JumpBackward, "Jump backward"},
}};

// The static_assert in OnPostedMessage stops the build if two entries here fail the check for
// distinct message numbers.
constexpr CMessageEntry<Bar> Bar::kMessageMap[] = {
    {kStateChanged, &Bar::OnStateChanged},
};

CArchiveCommandBar::CArchiveCommandBar(QWidget* parent) : CButtonGrid(parent) {
    SetListName("Playback");
    SetGrid(kRows, kButtonCount);
    theApp.m_archiveState.SetBarTarget(GetSafeHwnd(), kStateChanged);
}

CArchiveCommandBar::~CArchiveCommandBar() {
    // The archive state belongs to the app and outlives the bar, so it must not keep this window
    // as its target.
    theApp.m_archiveState.SetBarTarget(nullptr, 0);
}

CString CArchiveCommandBar::GetSpokenName(int index) {
    return index >= 0 && index < kButtonCount
               ? Translate(kButtons[static_cast<std::size_t>(index)].spoken)
               : CString();
}

bool CArchiveCommandBar::IsHighlighted(int index) const {
    if (index < 0 || index >= kButtonCount) {
        return false;
    }
    // While the state is kPlayingForward, only index 7 matches. The stop button is the one entry
    // whose two states differ: it lights up in kPositioned but sets kStopped, which no entry
    // lists, so nothing is highlighted after a stop.
    return kButtons[static_cast<std::size_t>(index)].highlightedIn ==
           theApp.m_archiveState.GetPlayState();
}

void CArchiveCommandBar::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    // The outputs are set before the range check, so an index outside the table still gives
    // defined values: no text, icon 0, shown.
    text->clear();
    *icon = 0;
    *flags = kShown;
    if (index < 0 || index >= kButtonCount) {
        return;
    }
    *icon = kButtons[static_cast<std::size_t>(index)].icon;
    if (IsHighlighted(index)) {
        *flags |= kHighlighted;
    }
}

void CArchiveCommandBar::OnItemClicked(int index) {
    if (index < 0 || index >= kButtonCount) {
        CButtonGrid::OnItemClicked(index);
        return;
    }
    CArchiveState& state = theApp.m_archiveState;
    // Outside archive mode a click changes nothing and gives no beep.
    if (!state.IsArchiveMode()) {
        return;
    }
    const Entry& entry = kButtons[static_cast<std::size_t>(index)];
    // The first five buttons only move or reshape the timeline, so they leave the play state as it
    // is. Play forward, for example, sets kPlayingForward here, and its action then asks for four
    // pictures from the cursor on.
    if (entry.newState != kKeepState) {
        state.SetPlayState(entry.newState);
    }
    entry.action(*this);
    MessageBeep(MB_OK);
}

void CArchiveCommandBar::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CArchiveCommandBar>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CArchiveCommandBar::OnStateChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // The notice's arguments are not needed, because drawing asks GetItem, which reads the current
    // play state.
    Invalidate();
    return 0;
}
