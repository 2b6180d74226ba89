// The base of every model, and the (window, message) pairs through which models report changes.
#pragma once

#include "platform/Messages.h"

class CModelBase {
public:
    CModelBase() = default;
    virtual ~CModelBase() = default;
    CModelBase(const CModelBase&) = default;
    CModelBase& operator=(const CModelBase&) = default;
};

// Both 0 while nobody listens.
struct NotifyTarget {
    HWND window = nullptr;
    UINT message = 0;

    void Set(HWND newWindow, UINT newMessage) {
        window = newWindow;
        message = newMessage;
    }
    // Posts only when both are set; a window that is gone receives nothing.
    bool Post(WPARAM wParam, LPARAM lParam) const {
        return window != nullptr && message != 0 && PostMessage(window, message, wParam, lParam);
    }
};
