// Page 1's cells: the server's cameras, each with its activity lamp, the current one highlighted;
// a tap shows that camera. While the grid exists the server reports the cameras' activity.
#pragma once

#include "platform/Messages.h"
#include "ui/pages/ModelGrid.h"

class CCameraGrid : public CModelGrid {
public:
    static constexpr int kIconActive = 39;  // red lamp
    static constexpr int kIconQuiet = 38;   // grey lamp
    // The numbers the camera list's notices arrive under: CCameraList::CameraNotice and
    // CCameraList::ActivityNotice.
    enum Message : UINT {
        kCameraChanged = WM_USER + 0x65,
        kActivityChanged = WM_USER + 0x66,
    };

    explicit CCameraGrid(QWidget* parent);
    ~CCameraGrid() override;
    CCameraGrid(const CCameraGrid&) = delete;
    CCameraGrid& operator=(const CCameraGrid&) = delete;

    CString GetSpokenName(int index) override;

protected:
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;
    void OnItemClicked(int index) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCameraChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivityChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CCameraGrid> kMessageMap[];
};
