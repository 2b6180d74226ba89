/*
 * Shows notifications through the desktop's D-Bus service and turns a click on one into a window
 * message. ShowNotification sends the request without waiting; the reply brings the id under which
 * m_open keeps the target window and message. The signal slots work by that id: the default action
 * posts the message, and closing drops the entry. Without a connection, or on an error reply, the
 * default notification is shown instead.
 */
#include "notify/DBusNotificationSink.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
constexpr const char* kActionLabel = "Show";
// An alarm stays until the user has seen it.
constexpr unsigned char kUrgencyCritical = 2;
constexpr int kNeverExpires = 0;

QString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

CDBusNotificationSink::CDBusNotificationSink(const QDBusConnection& bus, const CString& desktopId,
                                             ActionText actionText)
    : m_bus(bus), m_desktopId(desktopId), m_actionText(actionText) {
    // The empty service name lets the signal in from any sender, so the slots check ids against
    // m_open. The SLOT text must match the declared signature, as it is looked up at run time.
    m_bus.connect(QString(), Latin1(kPath), Latin1(kInterface), QStringLiteral("ActionInvoked"),
                  this, SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(QString(), Latin1(kPath), Latin1(kInterface), QStringLiteral("ActivationToken"),
                  this, SLOT(OnActivationToken(uint, QString)));
    m_bus.connect(QString(), Latin1(kPath), Latin1(kInterface),
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

CDBusNotificationSink::~CDBusNotificationSink() = default;

void CDBusNotificationSink::ShowNotification(const CString& title, const CString& text, HWND target,
                                             UINT clickMessage) {
    if (!m_bus.isConnected()) {
        ShowDefaultNotification(title, text, target, clickMessage);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        Latin1(kService), Latin1(kPath), Latin1(kInterface), QStringLiteral("Notify"));
    const CString label =
        m_actionText != nullptr ? m_actionText(kActionLabel) : Latin1(kActionLabel);
    QVariantMap hints;
    // This hint has to travel as a D-Bus byte, hence the unsigned char constant; an int would go
    // out as a 32-bit number.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
    hints.insert(QStringLiteral("desktop-entry"), m_desktopId);
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    // The 0 asks for a new notification instead of replacing an earlier one. Actions are a flat
    // list of key and label pairs, and the key comes back in OnActionInvoked.
    call << m_desktopId << uint{0} << m_desktopId << title << text
         << QStringList{Latin1(kDefaultAction), label} << hints << kNeverExpires;
    // The watcher is a child of this sink, so the callback, which writes to m_open, cannot run
    // once the sink is gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, title, text, target, clickMessage](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<uint> reply = *done;
                         done->deleteLater();
                         if (reply.isError()) {
                             // No service on the bus: the tray, if there is one.
                             ShowDefaultNotification(title, text, target, clickMessage);
                             return;
                         }
                         m_open[reply.value()] = Click{target, clickMessage};
                     });
}

void CDBusNotificationSink::OnActionInvoked(uint id, const QString& action) {
    const auto found = m_open.find(id);
    if (found == m_open.end() || action != Latin1(kDefaultAction)) {
        return;
    }
    // The entry outlives the click; OnNotificationClosed removes it.
    PostMessage(found->second.target, found->second.message, 0, 0);
}

void CDBusNotificationSink::OnActivationToken(uint id, const QString& token) {
    // Sent just before the action: a compositor lets the window that shows it take the focus.
    if (m_open.contains(id)) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
}

void CDBusNotificationSink::OnNotificationClosed(uint id, uint /*reason*/) {
    // Erasing an unknown id does nothing, so closings of other notifications need no test.
    m_open.erase(id);
}
