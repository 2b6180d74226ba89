/*
 * Shows notifications through the tray icon and turns a click on one into a message posted to the
 * window given with the latest.
 */
#include "widgets/TrayNotificationSink.h"

#include <QSystemTrayIcon>

CTrayNotificationSink::CTrayNotificationSink(QSystemTrayIcon& tray) : m_tray(tray) {
    m_clicked = QObject::connect(&m_tray, &QSystemTrayIcon::messageClicked, [this] {
        if (m_target != nullptr) {
            PostMessage(m_target, m_clickMessage, 0, 0);
        }
    });
}

CTrayNotificationSink::~CTrayNotificationSink() {
    // The connected lambda holds this object's pointer, and the tray may outlive it.
    QObject::disconnect(m_clicked);
}

void CTrayNotificationSink::ShowNotification(const CString& title, const CString& text, HWND target,
                                             UINT clickMessage) {
    m_target = target;
    m_clickMessage = clickMessage;
    m_tray.showMessage(title, text, QSystemTrayIcon::Warning);
}
