// Pages 1, 2 and 3: a panel whose only child is a grid of 32 cells on two pages of 16, kept
// filling the page. The three pages differ only in the grid they make.
#pragma once

#include "ui/controls/ButtonGrid.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinPanel.h"

#include <memory>

class CGridPage : public CSkinPanel {
public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 4;

    CButtonGrid* GetList() const { return m_list.get(); }

protected:
    explicit CGridPage(QWidget* parent) : CSkinPanel(parent) {}
    // Takes the grid, made with this page as its parent.
    void SetList(std::unique_ptr<CButtonGrid> list);
    void OnWindowPosChanged() override;
    // Leaves this many pixels along the bottom to the page's own controls.
    void SetBottomRoom(int height) { m_bottomRoom = height; }
    // Where the grid goes: the page above the bottom room.
    RECT GetListRect() const;

private:
    std::unique_ptr<CButtonGrid> m_list;
    int m_bottomRoom = 0;
};

// Page 1: the cameras, and along the bottom the montage's buttons: on and off, and its grid.
class CCameraPage : public CGridPage {
public:
    static constexpr int kButtonHeight = 20;
    enum Message : UINT {
        kMontageTapped = WM_USER + 0x65,
        kGridTapped = WM_USER + 0x66,
    };

    explicit CCameraPage(QWidget* parent);
    ~CCameraPage() override;
    CCameraPage(const CCameraPage&) = delete;
    CCameraPage& operator=(const CCameraPage&) = delete;

    CSkinButton* GetMontageButton() const { return m_montage.get(); }
    CSkinButton* GetGridButton() const { return m_grid.get(); }

protected:
    void OnWindowPosChanged() override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnMontageTapped(WPARAM wParam, LPARAM lParam);
    LRESULT OnGridTapped(WPARAM wParam, LPARAM lParam);
    void PlaceButtons();

    std::unique_ptr<CSkinButton> m_montage;
    std::unique_ptr<CSkinButton> m_grid;
};

// Page 2: the relay outputs.
class CRelayOutputPage : public CGridPage {
public:
    explicit CRelayOutputPage(QWidget* parent);
};

// Page 3: the alarm inputs.
class CAlarmInputPage : public CGridPage {
public:
    explicit CAlarmInputPage(QWidget* parent);
};
