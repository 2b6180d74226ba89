// Desktop notifications: raised through one replaceable sink, so that the program reaches the
// desktop and the tests record what the user would have been told.
#pragma once

#include "platform/Messages.h"
#include "platform/Text.h"

class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    // Runs on the user-interface thread. A click on the notification posts clickMessage to
    // target, with wParam and lParam 0.
    virtual void ShowNotification(const CString& title, const CString& text, HWND target,
                                  UINT clickMessage) = 0;
};

// Installs a sink in front of the default one and returns the sink it replaces; nullptr
// restores the default.
INotificationSink* SetNotificationSink(INotificationSink* sink);
// The desktop's notification service, tried before the default: installed by the program. What
// the service cannot show it hands on to ShowDefaultNotification.
INotificationSink* SetServiceNotificationSink(INotificationSink* sink);
// The default: installed by whoever owns the tray icon; without one nothing is shown.
INotificationSink* SetDefaultNotificationSink(INotificationSink* sink);

// To the installed sink, else the desktop's service, else the default.
void ShowNotification(const CString& title, const CString& text, HWND target, UINT clickMessage);
// To the default sink alone, or nowhere.
void ShowDefaultNotification(const CString& title, const CString& text, HWND target,
                             UINT clickMessage);
