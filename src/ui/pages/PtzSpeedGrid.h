// The PTZ page's speed selector: three cells (tortoise, walking figure, hare), the PTZ state's
// speed level highlighted. It redraws whenever the PTZ state tells of a change.
#pragma once

#include "ui/controls/ButtonGrid.h"

#include <array>

class CPtzSpeedGrid : public CButtonGrid {
public:
    static constexpr int kLevels = 3;
    // Tortoise, walking figure and hare: slow, medium and fast.
    static constexpr std::array<int, kLevels> kIcons{43, 44, 45};
    // The numbers this window receives its notifications under.
    enum Message : UINT {
        kPtzStateChanged = WM_USER + 0x65,  // CPtzState::Notice
    };

    explicit CPtzSpeedGrid(QWidget* parent);
    ~CPtzSpeedGrid() override;
    CPtzSpeedGrid(const CPtzSpeedGrid&) = delete;
    CPtzSpeedGrid& operator=(const CPtzSpeedGrid&) = delete;

    CString GetSpokenName(int index) override;

protected:
    void OnItemClicked(int index) override;
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnPtzStateChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CPtzSpeedGrid> kMessageMap[];
};
