/*
 * Starts a private session bus and, when asked, a virtual X server with a notification daemon on
 * both, and lets tests query and steer that daemon through its control program. Start runs the
 * steps in the order of their needs: the bus yields m_address, the display m_displayName, and the
 * daemon gets both in its environment. Each step answers with an empty string or an error text,
 * and the first error ends the sequence. What was started by then stays up until the destructor
 * stops it.
 */
#include "PrivateDesktop.h"

#include "support/Pump.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// Generous: the programs start on a loaded machine too.
constexpr int kStartMs = 30'000;
constexpr int kControlMs = 30'000;

constexpr const char* kDisplayProgram = "Xvfb";
constexpr const char* kBusProgram = "dbus-daemon";
constexpr const char* kDaemonProgram = "dunst";
constexpr const char* kControlProgram = "dunstctl";
// The daemon counts as started once this name has an owner on the bus.
constexpr const char* kNotificationService = "org.freedesktop.Notifications";

// A session bus with no services to start on demand: only what the test runs answers.
constexpr const char* kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// The first line a program prints, without its end.
QString ReadFirstLine(QProcess& process) {
    QDeadlineTimer deadline(kStartMs);
    // Received lines are looked at before the program's state, so one that prints its line and
    // ends at once still gives it.
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            return {};
        }
        // The waits are short so that the deadline and a program that has ended are noticed.
        process.waitForReadyRead(100);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Accepts a part that was never started. A program that does not end within kStartMs of the
// request is killed and waited for once more.
void Stop(std::unique_ptr<QProcess>& process) {
    if (process != nullptr && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(kStartMs)) {
            process->kill();
            process->waitForFinished(kStartMs);
        }
    }
    process.reset();
}

}  // namespace

// Takes things down against the direction of use: the client's connection, then the daemon, then
// the bus and the display it relies on. m_folder is destroyed after this body, so the folder with
// the socket and the log is there while the processes end.
CPrivateDesktop::~CPrivateDesktop() {
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    Stop(m_daemon);
    Stop(m_bus);
    Stop(m_display);
}

QString CPrivateDesktop::MissingProgram(Daemon daemon) {
    QStringList needed{QString::fromLatin1(kBusProgram)};
    if (daemon == Daemon::kNotifications) {
        needed << QString::fromLatin1(kDisplayProgram) << QString::fromLatin1(kDaemonProgram)
               << QString::fromLatin1(kControlProgram);
    }
    // The order is bus, display, daemon, control program, and the first one not found is named.
    for (const QString& program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program;
        }
    }
    return {};
}

QString CPrivateDesktop::Start(Daemon daemon) {
    // The bus configuration, its socket and the daemon's log all go into this folder.
    if (!m_folder.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    QString error = StartBus();
    if (error.isEmpty() && daemon == Daemon::kNotifications) {
        error = StartDisplay();
        if (error.isEmpty()) {
            error = StartDaemon();
        }
    }
    return error;
}

QString CPrivateDesktop::StartDisplay() {
    // The server picks a free display and prints its number.
    m_display = std::make_unique<QProcess>();
    m_display->setProcessChannelMode(QProcess::SeparateChannels);
    m_display->setStandardErrorFile(QProcess::nullDevice());
    // Descriptor 1 is standard output, so the number arrives where ReadFirstLine reads it. Error
    // output is kept apart above, or a message could be taken for the number.
    m_display->start(QString::fromLatin1(kDisplayProgram),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("800x600x24")});
    const QString number = ReadFirstLine(*m_display);
    if (number.isEmpty()) {
        return QStringLiteral("the X server did not start");
    }
    // A printed 99 becomes ":99", the form DISPLAY takes.
    m_displayName = QLatin1Char(':') + number;
    return {};
}

QString CPrivateDesktop::StartBus() {
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QString::fromLatin1(kBusConfig).arg(m_folder.path()).toUtf8()) < 0) {
        return QStringLiteral("cannot write the bus configuration");
    }
    // Closing writes out what QFile still buffers, before the bus program reads the file.
    config.close();
    m_bus = std::make_unique<QProcess>();
    m_bus->setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the bus in the process that m_bus holds, so Stop reaches it. The bus chooses
    // the socket's name in the folder itself, so its address has to be read from its output.
    m_bus->start(QString::fromLatin1(kBusProgram),
                 {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                  QStringLiteral("--print-address")});
    m_address = ReadFirstLine(*m_bus);
    if (m_address.isEmpty()) {
        return QStringLiteral("the session bus did not start");
    }
    // Set before connecting, so the destructor also drops a connection that failed. The name is
    // fixed and Qt hands back an existing connection of the same name, so one process should have
    // only one such desktop started at a time.
    m_connectionName = QStringLiteral("kestro-private-desktop");
    if (!QDBusConnection::connectToBus(m_address, m_connectionName).isConnected()) {
        return QStringLiteral("cannot connect to the session bus at ") + m_address;
    }
    return {};
}

QString CPrivateDesktop::StartDaemon() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // Its shipped configuration, never the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // Kept in a file so that the daemon's own messages can be part of the error text below.
    m_daemon->setStandardOutputFile(m_folder.filePath(QStringLiteral("daemon.log")));
    m_daemon->start(QString::fromLatin1(kDaemonProgram), {});
    const QDBusConnection bus = Bus();
    // A running process is not enough: a notification sent before the name is registered would
    // find no service. The query goes through the connection that StartBus made, another reason
    // for the bus to come first.
    const bool registered = PumpUntil(
        [&] {
            return m_daemon->state() != QProcess::NotRunning &&
                   bus.interface()->isServiceRegistered(QString::fromLatin1(kNotificationService));
        },
        kStartMs);
    if (!registered) {
        QFile log(m_folder.filePath(QStringLiteral("daemon.log")));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("the notification daemon did not start: ") +
               QString::fromUtf8(log.readAll());
    }
    return {};
}

// Looks the connection up by name, so callers share the one that StartBus opened.
QDBusConnection CPrivateDesktop::Bus() const {
    return QDBusConnection(m_connectionName);
}

std::optional<QString> CPrivateDesktop::Control(const QStringList& arguments) const {
    QProcess control;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    control.setProcessEnvironment(environment);
    control.setStandardErrorFile(QProcess::nullDevice());
    control.start(QString::fromLatin1(kControlProgram), arguments);
    // The client's events go on meanwhile: the daemon may be waiting for its answers.
    const bool done = PumpUntil(
        [&] { return control.state() == QProcess::NotRunning || control.waitForFinished(10); },
        kControlMs);
    // A timeout, a crash and a non-zero exit code give no value, while a successful command that
    // prints nothing gives an empty string.
    if (!done || control.exitStatus() != QProcess::NormalExit || control.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(control.readAllStandardOutput());
}

int CPrivateDesktop::DisplayedCount() const {
    bool ok = false;
    const int count = Control({QStringLiteral("count"), QStringLiteral("displayed")})
                          .value_or(QString())
                          .trimmed()
                          .toInt(&ok);
    // -1 sets an answer that is not a number apart from a true count of 0.
    return ok ? count : -1;
}
