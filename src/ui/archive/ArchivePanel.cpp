/*
 * Lays out the archive header, the timeline and the command bar, and turns mouse and Enter into
 * range changes, camera choices and playback. The timeline and the archive state belong to the
 * app; the panel registers its window with both and learns of changes through posted messages.
 * Press, move and release keep their drag in the timeline's selection, where a zero end means that
 * none is running. Tapping the mode button only sends a request, and the label follows when the
 * state's notice arrives.
 */
#include "ui/archive/ArchivePanel.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "platform/WindowSurface.h"
#include "settings/Translation.h"
#include "ui/controls/SkinColours.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kModeIcon = 5;
constexpr int kInset = 1;             // the panel's edge that nothing covers
constexpr int kHeaderHeight = 16;     // the mode button and its label
constexpr int kModeButtonWidth = 19;  // the label starts one pixel to its right
constexpr int kHeaderGap = 2;         // between the header and the timeline
constexpr int kBarHeight = 19;        // the command bar, one pixel under the timeline
constexpr int kBarGap = 1;

}  // namespace

constexpr CMessageEntry<CArchivePanel> CArchivePanel::kMessageMap[] = {
    {kModeTapped, &CArchivePanel::OnModeTapped},
    {kRangeChanged, &CArchivePanel::OnRangeChanged},
    {kModeChanged, &CArchivePanel::OnModeChanged},
};

CArchivePanel::CArchivePanel(QWidget* parent) : CSkinPanel(parent) {
    // The timeline draws into the panel from whichever thread changes it.
    EnableSurface();
    m_modeButton = std::make_unique<CSkinButton>(this, kModeTapped, false, kModeIcon);
    m_modeButton->SetSpokenName("Archive mode");
    m_label = std::make_unique<CSkinButton>(this, 0, true, 0);
    m_label->SetText(CString());
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    // The initial area serves until OnSize works out the real one.
    timeline.SetHost(GetSafeHwnd(), kInitialArea);
    timeline.SetNotifyTarget(GetSafeHwnd(), kRangeChanged, 0);
    timeline.SetBucketCount(kBucketCount);
    m_commandBar = std::make_unique<CArchiveCommandBar>(this);
    theApp.m_archiveState.SetPanelTarget(GetSafeHwnd(), kModeChanged);
    // Notices report only later changes, so the mode in force now has to be shown here.
    ShowMode();
}

// The timeline and the archive state outlive the panel; without these calls they would go on
// drawing into and notifying a destroyed window.
CArchivePanel::~CArchivePanel() {
    theApp.m_archiveTimeline.SetHost(nullptr, RECT{});
    theApp.m_archiveTimeline.SetNotifyTarget(nullptr, 0, 0);
    theApp.m_archiveState.SetPanelTarget(nullptr, 0);
}

// A client area of 240 by 120 gives r = 1, 1, 239, 119. The header then ends at 17, with the
// button from 1 to 20 and the label from 21 on. The timeline takes 19 to 99 and the command bar
// 100 to 119.
void CArchivePanel::OnSize(int /*width*/, int /*height*/) {
    const RECT client = GetClientRect();
    const RECT r{client.left + kInset, client.top + kInset, client.right - kInset,
                 client.bottom - kInset};
    const int headerBottom = r.top + kHeaderHeight;
    const int buttonRight = r.left + kModeButtonWidth;
    m_modeButton->MoveWindow(RECT{r.left, r.top, buttonRight, headerBottom}, true);
    m_label->MoveWindow(RECT{buttonRight + 1, r.top, r.right, headerBottom}, true);
    const int areaTop = headerBottom + kHeaderGap;
    // Too short a panel leaves the timeline empty rather than upside down.
    const int areaBottom = std::max(areaTop, r.bottom - kBarHeight - kBarGap);
    m_area = RECT{r.left, areaTop, r.right, areaBottom};
    // The timeline needs its new area before Repaint, which makes it draw there.
    theApp.m_archiveTimeline.SetHost(GetSafeHwnd(), m_area);
    m_commandBar->MoveWindow(RECT{r.left, m_area.bottom + kBarGap, r.right, r.bottom}, true);
    Repaint();
}

void CArchivePanel::Repaint() {
    {
        // The fill covers the whole client area, so it has to come before the timeline is rendered
        // or it would wipe it out. The inner block releases the device context before Render
        // draws.
        const CClientDC dc(GetSafeHwnd());
        if (dc.Get() != nullptr) {
            dc.Get()->FillRect(GetClientRect(), skin::kBackground);
        }
    }
    theApp.m_archiveTimeline.Render();
}

void CArchivePanel::ShowMode() {
    const bool on = theApp.m_archiveState.IsArchiveMode();
    m_label->SetText(Translate(on ? "Archives on" : "Archives off"));
    m_modeButton->SetLatched(on);
}

void CArchivePanel::OnKey(unsigned virtualKey) {
    CClientApp& app = theApp;
    CArchiveState& state = app.m_archiveState;
    if (virtualKey != VK_RETURN || !state.IsArchiveMode()) {
        CSkinPanel::OnKey(virtualKey);
        return;
    }
    // Enter stops playback from every state but kStopped, a single positioned picture included,
    // and starts it only from kStopped.
    if (state.GetPlayState() != CArchiveState::kStopped) {
        state.SetPlayState(CArchiveState::kStopped);
        app.m_commandSender.PlayStop();
    } else {
        state.SetPlayState(CArchiveState::kPlayingForward);
        app.m_commandSender.PlayForward(app.m_cameraList.GetCurrentCamera(),
                                        CArchiveCommandBar::kPlayAmount,
                                        app.m_archiveTimeline.GetCursor());
    }
    MessageBeep(MB_ICONHAND);
}

void CArchivePanel::OnLButtonDown(POINT point) {
    m_pressPoint = point;
    // With the mouse captured, the release reaches this panel even when it happens outside, so a
    // drag cannot be left open.
    SetCapture();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    // A press off the camera rows starts no selection, and the move and release that follow find
    // zero ends and do nothing.
    if (timeline.HitTest(point.x, point.y) == -1) {
        return;
    }
    const FILETIME t = timeline.XToTime(point.x);
    // Both ends start at the pressed time; being nonzero, they mark the drag as running for
    // OnMouseMove.
    timeline.SetSelection(t, t);
}

void CArchivePanel::OnMouseMove(POINT point) {
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME start = timeline.GetSelStart();
    if (start == 0 || timeline.GetSelEnd() == 0) {
        return;
    }
    timeline.SetSelection(start, timeline.XToTime(point.x));
}

void CArchivePanel::OnLButtonUp(POINT point) {
    m_releasePoint = point;
    // Comes before the early return, because OnLButtonDown captures the mouse even when it starts
    // no selection.
    ReleaseCapture();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME start = timeline.GetSelStart();
    const FILETIME end = timeline.GetSelEnd();
    if (start == 0 || end == 0) {
        return;
    }
    // Only the horizontal distance decides. From kZoomWidth on, the selected span becomes the new
    // range; below kTapWidth it is a tap that picks the camera under the release point at the
    // selection's start time. Anything between is dropped, so an unsteady tap does not zoom.
    const int dx = std::abs(m_releasePoint.x - m_pressPoint.x);
    if (dx >= kZoomWidth) {
        timeline.SetRange(start, end);
    } else if (dx < kTapWidth) {
        const int camera = timeline.HitTest(m_releasePoint.x, m_releasePoint.y);
        if (camera != -1) {
            theApp.m_cameraNavigator.SelectCameraAt(camera, start);
        }
    }
    // Ends the drag; otherwise later mouse moves would go on stretching the selection.
    timeline.SetSelection(0, 0);
}

void CArchivePanel::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CArchivePanel>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CArchivePanel::OnModeTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CClientApp& app = theApp;
    // The mode is changed by a command to the server, so without a connection a tap does nothing
    // and gives no beep.
    if (!app.m_session.IsConnected()) {
        return 0;
    }
    app.m_commandSender.SetArchiveMode(!app.m_archiveState.IsArchiveMode());
    MessageBeep(MB_ICONHAND);
    return 0;
}

LRESULT CArchivePanel::OnRangeChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    // A notice that arrives after archive mode went off names no range.
    if (!timeline.IsActive()) {
        return 0;
    }
    // The range is read when the notice is handled, not when it was posted, so a late notice still
    // asks for the view as it is now. The bucket count is the one the constructor gave the
    // timeline; the two must stay equal for the index to fit.
    theApp.m_commandSender.RequestIndex(timeline.GetViewStart(), timeline.GetViewEnd(),
                                        kBucketCount);
    return 0;
}

LRESULT CArchivePanel::OnModeChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    ShowMode();
    return 0;
}
