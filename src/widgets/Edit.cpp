#include "widgets/Edit.h"

#include <QFocusEvent>
#include <QValidator>

namespace {
constexpr int kSelectToEnd = 65535;
}

// Decides on each change the user makes; text the program sets is never checked.
class CEdit::CInputRule : public QValidator {
public:
    explicit CInputRule(CEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& /*pos*/) const override {
        if (m_edit->m_digitsOnly) {
            for (const QChar c : input) {
                if (!c.isDigit()) {
                    return Invalid;
                }
            }
        }
        // A text already over the limit may still shrink.
        const auto length = input.size();
        if (m_edit->m_limit > 0 && length > m_edit->m_limit && length > m_edit->m_length) {
            return Invalid;
        }
        return Acceptable;
    }

private:
    CEdit* m_edit;
};

CEdit::CEdit(QWidget* parent, std::uint32_t style)
    : QLineEdit(parent), m_digitsOnly((style & ES_NUMBER) != 0) {
    if ((style & ES_PASSWORD) != 0) {
        setEchoMode(QLineEdit::Password);
    }
    setFrame((style & WS_BORDER) != 0);
    setValidator(new CInputRule(this));
    // The rule sees the changed text only; this is the one before the change.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& value) { m_length = value.size(); });
}

void CEdit::SetWindowText(const CString& value) {
    m_length = value.size();  // the rule checks the program's text too, and must let it in
    setText(value);
}

void CEdit::LimitText(int maxChars) {
    m_limit = maxChars > 0 ? maxChars : 0;
}

void CEdit::SetSel(int start, int end) {
    const auto length = static_cast<int>(text().size());
    const int last = end < 0 || end > length ? length : end;
    setSelection(start, last - start);
}

void CSelectAllEdit::SelectAll() {
    SetSel(0, kSelectToEnd);  // the caret ends up at the end, scrolled into view
}

void CSelectAllEdit::focusInEvent(QFocusEvent* event) {
    CEdit::focusInEvent(event);
    SelectAll();
    m_selectAfterPress = event->reason() == Qt::MouseFocusReason;
}

void CSelectAllEdit::mousePressEvent(QMouseEvent* event) {
    CEdit::mousePressEvent(event);
    if (m_selectAfterPress) {
        m_selectAfterPress = false;
        SelectAll();
    }
}
