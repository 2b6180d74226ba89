// The handheld shell's entries: its start-up call, the input panel, and the web browser. The
// desktop has no shell start-up and no input panel, so those do nothing here; web addresses go
// to the desktop's browser through one replaceable opener, so that tests see what would open.
#pragma once

#include "platform/Messages.h"
#include "platform/Text.h"

inline void ShellStartup() {}
inline void ShellShowInputPanel(HWND /*window*/, int /*state*/) {}

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // True when the browser took the address.
    virtual bool OpenUrl(const CString& url) = 0;
};

// Installs an opener and returns the one it replaces; nullptr restores the desktop's browser.
IUrlOpener* SetUrlOpener(IUrlOpener* opener);

// Opens a full address (with its scheme) in the browser; does not wait for it.
bool ShellOpenUrl(const CString& url);
