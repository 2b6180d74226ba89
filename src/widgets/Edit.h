// A one-line edit: digits only, masked, and limited in length as its style and LimitText ask;
// the text always scrolls to the caret. CSelectAllEdit selects everything when it gains the focus,
// so that a tap into it readies the text for overwriting.
#pragma once

#include "widgets/DialogControl.h"

#include <QLineEdit>

class CEdit : public QLineEdit, public CDlgControl {
public:
    CEdit(QWidget* parent, std::uint32_t style);

    // The user can type no more than maxChars characters (0: no limit); a longer text the
    // program puts in stays whole.
    void LimitText(int maxChars);
    int GetLimitText() const { return m_limit; }
    // Selects from start to end; an end past the text, or -1, selects to its end.
    void SetSel(int start, int end);
    bool IsDigitsOnly() const { return m_digitsOnly; }

    CString GetWindowText() const override { return text(); }
    void SetWindowText(const CString& value) override;

private:
    class CInputRule;

    bool m_digitsOnly = false;
    int m_limit = 0;
    qsizetype m_length = 0;
};

class CSelectAllEdit : public CEdit {
public:
    using CEdit::CEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SelectAll();

    // A tap gives the focus first and then places the caret: the press must not undo the
    // selection the focus made.
    bool m_selectAfterPress = false;
};
