// The real feedback sink: modal message boxes with the program's caption, and the system beep.
#pragma once

#include "platform/Feedback.h"

class CMessageBoxSink : public IFeedbackSink {
public:
    void Beep(UINT type) override;
    int ShowMessageBox(const CString& text, UINT type) override;
};
