// A month calendar to pick one day or a run of up to 31 days; the timeline then shows exactly
// those whole days.
#pragma once

#include "platform/Time.h"
#include "widgets/Dialog.h"

class CCalendarDlg : public CDialog {
public:
    static constexpr int kMaxDays = 31;

    // The range to preselect; after OK the chosen days, from midnight to their last tick.
    CCalendarDlg(FILETIME start, FILETIME end, CWnd* parent);

    FILETIME GetStart() const { return m_start; }
    FILETIME GetEnd() const { return m_end; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    FILETIME m_start;
    FILETIME m_end;
};
