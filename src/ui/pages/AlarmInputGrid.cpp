/*
 * Draws the alarm input cells straight from theApp.m_alarmInputs and keeps no copy of the table. A
 * change notice carries only the input's number; OnInputChanged hands it to OnCellNotice, and the
 * redraw reads the input's present state through GetItem. A tap goes the other way, through the
 * alarm list to Acknowledge.
 */
#include "ui/pages/AlarmInputGrid.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "ui/alarms/AlarmListDlg.h"

constexpr CMessageEntry<CAlarmInputGrid> CAlarmInputGrid::kMessageMap[] = {
    {kInputChanged, &CAlarmInputGrid::OnInputChanged},
};

CAlarmInputGrid::CAlarmInputGrid(QWidget* parent) : CModelGrid(parent) {
    SetListName("Inputs");
    theApp.m_alarmInputs.SetListTarget(GetSafeHwnd(), kInputChanged);
}

CAlarmInputGrid::~CAlarmInputGrid() {
    // Takes this window's handle back out of the table, which would otherwise go on notifying a
    // destroyed window.
    theApp.m_alarmInputs.SetListTarget(nullptr, 0);
}

void CAlarmInputGrid::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    const CAlarmInputTable& inputs = theApp.m_alarmInputs;
    text->clear();
    *icon = 0;
    *flags = 0;
    if (inputs.IsPresent(index) == 0) {
        return;
    }
    const CString name = inputs.GetName(index);
    *text = name.isEmpty() ? UnnamedText(index) : name;
    // The state outranks the acknowledgement: an input that is both on and unacknowledged shows
    // kIconAlarm.
    if (inputs.GetState(index) != 0) {
        *icon = kIconAlarm;
    } else {
        *icon = inputs.IsUnacknowledged(index) != 0 ? kIconUnacknowledged : kIconQuiet;
    }
    *flags = kShown;
}

void CAlarmInputGrid::OnItemClicked(int index) {
    if (index < 0) {
        CModelGrid::OnItemClicked(index);
        return;
    }
    // An absent input's cell is blank, so a tap on it does nothing.
    if (theApp.m_alarmInputs.IsPresent(index) == 0) {
        return;
    }
    CAlarmListDlg dialog(index);
    dialog.DoModal();
    theApp.m_alarmInputs.Acknowledge(index);
    MessageBeep(MB_OK);
}

void CAlarmInputGrid::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CAlarmInputGrid>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CAlarmInputGrid::OnInputChanged(WPARAM wParam, LPARAM lParam) {
    OnCellNotice(CAlarmInputTable::Notice::Unpack(wParam, lParam).input);
    return 0;
}
