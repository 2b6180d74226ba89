// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), with or without a tray. Their default action is the click; what the service
// cannot show (no bus, no service) goes to the default sink, the tray's, instead.
#pragma once

#include "platform/Notification.h"

#include <QDBusConnection>
#include <QObject>
#include <map>

class CDBusNotificationSink : public QObject, public INotificationSink {
    Q_OBJECT

public:
    // The words of the default action, translated by the caller's table.
    using ActionText = CString (*)(const char* english);

    // desktopId names the program's .desktop file, whose icon and name the service may show.
    CDBusNotificationSink(const QDBusConnection& bus, const CString& desktopId,
                          ActionText actionText = nullptr);
    ~CDBusNotificationSink() override;
    CDBusNotificationSink(const CDBusNotificationSink&) = delete;
    CDBusNotificationSink& operator=(const CDBusNotificationSink&) = delete;

    void ShowNotification(const CString& title, const CString& text, HWND target,
                          UINT clickMessage) override;

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& action);
    void OnActivationToken(uint id, const QString& token);
    void OnNotificationClosed(uint id, uint reason);

private:  // NOLINT(readability-redundant-access-specifiers): the tool reads Q_SLOTS as nothing
    struct Click {
        HWND target = nullptr;
        UINT message = 0;
    };

    QDBusConnection m_bus;
    CString m_desktopId;
    ActionText m_actionText;
    // The service's numbers of the notifications still open, with where their click goes.
    std::map<uint, Click> m_open;
};
