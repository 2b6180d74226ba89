#include "ui/pages/GridPage.h"

#include "ui/pages/AlarmInputGrid.h"
#include "ui/pages/CameraGrid.h"
#include "ui/pages/RelayOutputGrid.h"

void CGridPage::SetList(std::unique_ptr<CButtonGrid> list) {
    m_list = std::move(list);
    m_list->SetGrid(kRows, kColumns);
    m_list->MoveWindow(GetClientRect(), true);
}

void CGridPage::OnWindowPosChanged() {
    if (m_list != nullptr) {
        m_list->MoveWindow(GetClientRect(), true);
    }
}

CCameraPage::CCameraPage(QWidget* parent) : CGridPage(parent) {
    SetList(std::make_unique<CCameraGrid>(this));
}

CRelayOutputPage::CRelayOutputPage(QWidget* parent) : CGridPage(parent) {
    SetList(std::make_unique<CRelayOutputGrid>(this));
}

CAlarmInputPage::CAlarmInputPage(QWidget* parent) : CGridPage(parent) {
    SetList(std::make_unique<CAlarmInputGrid>(this));
}
