// The real notification sink: the tray icon's balloon, whose click is posted to the window that
// raised it.
#pragma once

#include "platform/Notification.h"

#include <QMetaObject>

class QSystemTrayIcon;

class CTrayNotificationSink : public INotificationSink {
public:
    explicit CTrayNotificationSink(QSystemTrayIcon& tray);
    ~CTrayNotificationSink() override;
    CTrayNotificationSink(const CTrayNotificationSink&) = delete;
    CTrayNotificationSink& operator=(const CTrayNotificationSink&) = delete;

    void ShowNotification(const CString& title, const CString& text, HWND target,
                          UINT clickMessage) override;

private:
    QSystemTrayIcon& m_tray;
    QMetaObject::Connection m_clicked;
    // The tray shows one balloon at a time: a click belongs to the last one.
    HWND m_target = nullptr;
    UINT m_clickMessage = 0;
};
