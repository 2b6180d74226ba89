// The real feedback sink: modal message boxes with the program's caption, and the system beep.
#pragma once

#include "platform/Feedback.h"

class QMessageBox;

class CMessageBoxSink : public IFeedbackSink {
public:
    // The words of every button, translated by the caller's table.
    using ButtonText = CString (*)(const char* english);

    explicit CMessageBoxSink(ButtonText buttonText = nullptr) : m_buttonText(buttonText) {}

    void Beep(UINT type) override;
    int ShowMessageBox(const CString& text, UINT type) override;

private:
    CString Label(const char* english) const;
    void NameForAssistiveTechnology(QMessageBox& box) const;

    ButtonText m_buttonText;
};
