/*
 * Shows the camera list as cells and turns its two kinds of notice into redraws: one names a
 * camera or all of them, the other is a bit mask of the cameras whose activity changed. The
 * notices say only which cells to draw; GetItem reads names, lamps and the highlight from the
 * list. A tap goes to the camera navigator, and the highlight follows the list's current camera,
 * not the tap itself.
 */
#include "ui/pages/CameraGrid.h"

#include "app/ClientApp.h"
#include "devices/UnnamedText.h"

constexpr CMessageEntry<CCameraGrid> CCameraGrid::kMessageMap[] = {
    {kCameraChanged, &CCameraGrid::OnCameraChanged},
    {kActivityChanged, &CCameraGrid::OnActivityChanged},
};

CCameraGrid::CCameraGrid(QWidget* parent) : CModelGrid(parent) {
    SetListName("Cameras");
    CCameraList& cameras = theApp.m_cameraList;
    cameras.SetCameraTarget(GetSafeHwnd(), kCameraChanged);
    cameras.SetActivityTarget(GetSafeHwnd(), kActivityChanged);
    // Asked for last, when both targets are set, so that the first activity report already has a
    // window to go to; the destructor stops the reports before it clears the targets.
    theApp.m_commandSender.WatchActivity(true);
}

CCameraGrid::~CCameraGrid() {
    theApp.m_commandSender.WatchActivity(false);
    theApp.m_cameraList.SetCameraTarget(nullptr, 0);
    theApp.m_cameraList.SetActivityTarget(nullptr, 0);
}

// Bit n of the active mask stands for camera n: with a mask of 5, cameras 0 and 2 get kIconActive
// and camera 1 kIconQuiet.
void CCameraGrid::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    const CCameraList& cameras = theApp.m_cameraList;
    text->clear();
    *icon = 0;
    *flags = 0;
    if (!cameras.IsPresent(index)) {
        return;
    }
    *text = cameras.GetCameraName(index);
    *icon = (cameras.GetActiveMask() & (1U << index)) != 0 ? kIconActive : kIconQuiet;
    *flags = kShown | (index == cameras.GetCurrentCamera() ? kHighlighted : 0);
}

CString CCameraGrid::GetSpokenName(int index) {
    // An unnamed camera's cell shows only its icon: it is read as the design's default name.
    const CString shown = GetCell(index).text;
    return theApp.m_cameraList.IsPresent(index) ? ShownName(shown, index) : shown;
}

void CCameraGrid::OnItemClicked(int index) {
    if (index < 0) {
        CModelGrid::OnItemClicked(index);
        return;
    }
    theApp.m_cameraNavigator.SelectCameraAt(index, 0);
}

void CCameraGrid::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CCameraGrid>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CCameraGrid::OnCameraChanged(WPARAM wParam, LPARAM lParam) {
    const int camera = CCameraList::CameraNotice::Unpack(wParam, lParam).camera;
    if (camera == CCameraList::kAllCameras) {
        // The current camera may have changed: its cell comes into sight.
        EnsureVisible(theApp.m_cameraList.GetCurrentCamera());
    }
    OnCellNotice(camera);
    return 0;
}

LRESULT CCameraGrid::OnActivityChanged(WPARAM wParam, LPARAM lParam) {
    const std::uint32_t changed = CCameraList::ActivityNotice::Unpack(wParam, lParam).changed;
    // A mask of 6 redraws cameras 1 and 2. RedrawItem passes over those on the other page.
    for (int camera = 0; camera < CCameraList::kCameras; ++camera) {
        if ((changed & (1U << camera)) != 0) {
            RedrawItem(camera);
        }
    }
    return 0;
}
