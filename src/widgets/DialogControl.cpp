/*
 * Turns a template's control kind into a widget and carries that widget's events back to the
 * dialog. CreateDlgControl looks the kind up in a table of factories; Attach then supplies the id
 * and callback that Notify uses.
 */
#include "widgets/DialogControl.h"

#include "widgets/ComboBox.h"
#include "widgets/Edit.h"
#include "widgets/ListCtrl.h"
#include "widgets/MonthCalCtrl.h"

#include <utility>

namespace {

struct KindFactory {
    ControlKind kind;
    ControlFactory make;
};

constexpr KindFactory kFactories[] = {
    {ControlKind::kButton, &MakeDlgControl<CButton>},
    {ControlKind::kStatic, &MakeDlgControl<CStatic>},
    {ControlKind::kEdit, &MakeDlgControl<CEdit>},
    {ControlKind::kComboBox, &MakeDlgControl<CComboBox>},
    {ControlKind::kListView, &MakeDlgControl<CListCtrl>},
    {ControlKind::kMonthCalendar, &MakeDlgControl<CMonthCalCtrl>},
};

}  // namespace

void CDlgControl::Attach(int id, ControlNotify notify) {
    m_id = id;
    m_notify = std::move(notify);
}

// A cross-cast between sibling bases: MoveTo relies on the control's class deriving from QWidget
// as well.
QWidget* CDlgControl::GetWidget() {
    return dynamic_cast<QWidget*>(this);
}

void CDlgControl::MoveTo(const RECT& rect) {
    GetWidget()->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

// Before Attach the callback is empty, and an event counts as not handled.
bool CDlgControl::Notify(int code, unsigned detail) const {
    return m_notify && m_notify(m_id, code, detail);
}

CButton::CButton(QWidget* parent, std::uint32_t /*style*/) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { Notify(BN_CLICKED); });
}

CStatic::CStatic(QWidget* parent, std::uint32_t /*style*/) : QLabel(parent) {}

CDlgControl* CreateDlgControl(ControlKind kind, QWidget* parent, std::uint32_t style) {
    for (const KindFactory& factory : kFactories) {
        if (factory.kind == kind) {
            return factory.make(parent, style);
        }
    }
    // A kind missing from the table yields null.
    return nullptr;
}
