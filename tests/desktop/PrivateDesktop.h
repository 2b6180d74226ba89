// A desktop of the test's own: an X server nobody sees, a private session bus, and a real
// notification daemon on both, so that what the client posts arrives where a user's would.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class CPrivateDesktop {
public:
    // Without a notification daemon the bus alone: no service answers there.
    enum class Daemon { kNone, kNotifications };

    CPrivateDesktop() = default;
    ~CPrivateDesktop();
    CPrivateDesktop(const CPrivateDesktop&) = delete;
    CPrivateDesktop& operator=(const CPrivateDesktop&) = delete;

    // The first of the programs needed that is not installed, or empty.
    static QString MissingProgram(Daemon daemon);
    // Starts the bus (and the display and the daemon); an empty string, or what went wrong.
    QString Start(Daemon daemon);

    // The client's own connection to the private bus.
    QDBusConnection Bus() const;
    // Runs the daemon's control program on the bus: its standard output, or none if it failed.
    std::optional<QString> Control(const QStringList& arguments) const;
    // The notifications the daemon shows now, by its own count.
    int DisplayedCount() const;

private:
    QString StartDisplay();
    QString StartBus();
    QString StartDaemon();

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_display;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_daemon;
    QString m_displayName;
    QString m_address;
    QString m_connectionName;
};
