// Pages 1, 2 and 3: a panel whose only child is a grid of 32 cells on two pages of 16, kept
// filling the page. The three pages differ only in the grid they make.
#pragma once

#include "ui/controls/ButtonGrid.h"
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

private:
    std::unique_ptr<CButtonGrid> m_list;
};

// Page 1: the cameras.
class CCameraPage : public CGridPage {
public:
    explicit CCameraPage(QWidget* parent);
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
