/*
 * Draws its cells from the application's output table and turns taps into commands to the server.
 * The tap handler does not write the table; when the table posts a notice, the output number
 * unpacked from it goes to OnCellNotice.
 */
#include "ui/pages/RelayOutputGrid.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"

constexpr CMessageEntry<CRelayOutputGrid> CRelayOutputGrid::kMessageMap[] = {
    {kOutputChanged, &CRelayOutputGrid::OnOutputChanged},
};

CRelayOutputGrid::CRelayOutputGrid(QWidget* parent) : CModelGrid(parent) {
    SetListName("Outputs");
    theApp.m_relayOutputs.SetListTarget(GetSafeHwnd(), kOutputChanged);
}

CRelayOutputGrid::~CRelayOutputGrid() {
    theApp.m_relayOutputs.SetListTarget(nullptr, 0);
}

void CRelayOutputGrid::GetItem(int index, CString* text, int* icon, unsigned* flags) {
    const CRelayOutputTable& outputs = theApp.m_relayOutputs;
    text->clear();
    *icon = 0;
    *flags = 0;
    // An absent output keeps the blank values set above, without kShown.
    if (outputs.IsPresent(index) == 0) {
        return;
    }
    const CString name = outputs.GetName(index);
    *text = name.isEmpty() ? UnnamedText(index) : name;
    *icon = outputs.GetState(index) != 0 ? kIconOn : kIconOff;
    *flags = kShown;
}

void CRelayOutputGrid::OnItemClicked(int index) {
    // A negative index names no output and is left to the base class.
    if (index < 0) {
        CModelGrid::OnItemClicked(index);
        return;
    }
    // The request is the opposite of the table's state: 0 sends true, anything else false. A
    // second tap before the table changes therefore repeats the same request.
    const CRelayOutputTable& outputs = theApp.m_relayOutputs;
    if (outputs.IsPresent(index) == 0) {
        return;
    }
    // The cell stays as it is until the server reports the output's new state.
    theApp.m_commandSender.SetOutput(index, outputs.GetState(index) == 0);
    MessageBeep(MB_OK);
}

void CRelayOutputGrid::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CRelayOutputGrid>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CRelayOutputGrid::OnOutputChanged(WPARAM wParam, LPARAM lParam) {
    OnCellNotice(CRelayOutputTable::Notice::Unpack(wParam, lParam).output);
    return 0;
}
