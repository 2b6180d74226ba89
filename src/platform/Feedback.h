// User feedback: beeps and message boxes. Both go through one replaceable sink, so that the
// program shows real boxes and the tests record what would have been shown.
#pragma once

#include "platform/Text.h"

#include <cstdint>

class CEvent;

using UINT = std::uint32_t;

inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_YESNO = 0x04;
// OK, Retry and Always retry: the box that reports a broken session.
inline constexpr UINT MB_OKRETRYALWAYS = 0x07;
inline constexpr UINT MB_TYPEMASK = 0x0F;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDALWAYSRETRY = 12;

// The program's caption, shown on every message box.
inline constexpr const char* kProgramCaption = "Pocket Kestro-C";

class IFeedbackSink {
public:
    virtual ~IFeedbackSink() = default;
    virtual void Beep(UINT type) = 0;
    // Runs on the user-interface thread; returns the ID of the button chosen.
    virtual int ShowMessageBox(const CString& text, UINT type) = 0;
};

// Installs a sink and returns the one it replaces; nullptr restores the default, which writes
// boxes to standard error and answers with their first button.
IFeedbackSink* SetFeedbackSink(IFeedbackSink* sink);

bool MessageBeep(UINT type);

// Shows a message box and waits for its answer. From another thread than the user-interface
// thread, the box is shown by that thread while the caller waits; when cancel is given and
// becomes set first, the wait ends with IDCANCEL.
int AfxMessageBox(const CString& text, UINT type = MB_OK, const CEvent* cancel = nullptr);

// The first button of a box of this type: the answer of a box nobody can see.
int DefaultAnswer(UINT type);
