/*
 * Lays out the three grid pages. The base page owns the grid and refits it whenever the page
 * moves, keeping a strip free at the bottom if a derived page asked for one. The camera page puts
 * two buttons in that strip and passes their taps on to theApp.m_montage as requests, holding no
 * montage state itself.
 */
#include "ui/pages/GridPage.h"

#include "app/ClientApp.h"
#include "settings/Translation.h"

#include "ui/pages/AlarmInputGrid.h"
#include "ui/pages/CameraGrid.h"
#include "ui/pages/RelayOutputGrid.h"

#include <algorithm>

// Places the grid at once, so SetBottomRoom must be called before this for the strip to be left
// free.
void CGridPage::SetList(std::unique_ptr<CButtonGrid> list) {
    m_list = std::move(list);
    m_list->SetGrid(kRows, kColumns);
    m_list->MoveWindow(GetListRect(), true);
}

RECT CGridPage::GetListRect() const {
    RECT list = GetClientRect();
    // A page from 0 to 200 with 20 pixels of bottom room gives a grid ending at 180; a page lower
    // than the room gives an empty grid, not one with its bottom above its top.
    list.bottom = std::max(list.top, list.bottom - m_bottomRoom);
    return list;
}

void CGridPage::OnWindowPosChanged() {
    // Until SetList has run there is no grid to move.
    if (m_list != nullptr) {
        m_list->MoveWindow(GetListRect(), true);
    }
}

CCameraPage::CCameraPage(QWidget* parent)
    : CGridPage(parent),
      m_montage(std::make_unique<CSkinButton>(this, kMontageTapped, false, 0)),
      m_grid(std::make_unique<CSkinButton>(this, kGridTapped, false, 0)) {
    m_montage->SetText(Translate("Montage"));
    m_grid->SetText(Translate("Grid"));
    SetBottomRoom(kButtonHeight);
    SetList(std::make_unique<CCameraGrid>(this));
    PlaceButtons();
}

CCameraPage::~CCameraPage() = default;

void CCameraPage::OnWindowPosChanged() {
    CGridPage::OnWindowPosChanged();
    PlaceButtons();
}

void CCameraPage::PlaceButtons() {
    const RECT client = GetClientRect();
    const RECT row{client.left, GetListRect().bottom, client.right, client.bottom};
    // The right button takes the odd pixel: a row 175 wide is split into 87 and 88.
    const int middle = row.left + row.Width() / 2;
    m_montage->MoveWindow(RECT{row.left, row.top, middle, row.bottom}, true);
    m_grid->MoveWindow(RECT{middle, row.top, row.right, row.bottom}, true);
}

void CCameraPage::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr CMessageEntry<CCameraPage> kMap[] = {
        {kMontageTapped, &CCameraPage::OnMontageTapped},
        {kGridTapped, &CCameraPage::OnGridTapped},
    };
    static_assert(HasDistinctMessages(kMap));
    DispatchMessage<CCameraPage>(kMap, *this, message, wParam, lParam);
}

LRESULT CCameraPage::OnMontageTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    theApp.m_montage.Ask(CMontageTiles::kToggle);
    return 0;
}

LRESULT CCameraPage::OnGridTapped(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    theApp.m_montage.Ask(CMontageTiles::kNextGrid);
    return 0;
}

CRelayOutputPage::CRelayOutputPage(QWidget* parent) : CGridPage(parent) {
    SetList(std::make_unique<CRelayOutputGrid>(this));
}

CAlarmInputPage::CAlarmInputPage(QWidget* parent) : CGridPage(parent) {
    SetList(std::make_unique<CAlarmInputGrid>(this));
}
