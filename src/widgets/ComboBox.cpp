/*
 * Wraps a Qt combo box so that list and selection changes made through its own methods stay
 * silent: they raise m_quiet around the Qt call, and the currentIndexChanged handler, which runs
 * before that call returns, notifies the dialog only while the flag is down.
 */
#include "widgets/ComboBox.h"

#include <QAbstractItemView>
#include <algorithm>

CComboBox::CComboBox(QWidget* parent, std::uint32_t style) : QComboBox(parent) {
    setEditable((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_quiet) {
            Notify(CBN_SELCHANGE);
        }
    });
}

void CComboBox::SelectQuietly(int index) {
    m_quiet = true;
    setCurrentIndex(index);
    m_quiet = false;
}

void CComboBox::ResetContent() {
    m_quiet = true;
    clear();
    m_quiet = false;
}

int CComboBox::AddString(const CString& text) {
    const int selected = GetCurSel();
    m_quiet = true;
    addItem(text);
    m_quiet = false;
    SelectQuietly(selected);  // the first string added must not select itself
    return count() - 1;
}

int CComboBox::GetCurSel() const {
    return currentIndex() >= 0 ? currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    if (index < 0 || index >= count()) {
        SelectQuietly(-1);
        return CB_ERR;
    }
    SelectQuietly(index);
    return index;
}

void CComboBox::MoveTo(const RECT& rect) {
    const int field = std::min(rect.Height(), sizeHint().height());
    setGeometry(rect.left, rect.top, rect.Width(), field);
    // sizeHintForRow gives -1 for an empty list, so the lower bound keeps the divisor positive.
    // With a height of 100, a field of 20 and rows of 16, up to five rows show.
    const int row = std::max(1, view()->sizeHintForRow(0));
    setMaxVisibleItems(std::max(1, (rect.Height() - field) / row));
}
