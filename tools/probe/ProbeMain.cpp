// kestro-probe: the client's session without a window, run from the command line.
#include "BuildSettings.h"
#include "addressbook/ServerPort.h"
#include "platform/Process.h"
#include "probe/Probe.h"
#include "probe/ProbeDay.h"
#include "settings/Translation.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <limits>

namespace {

constexpr int kBadArguments = 2;
// CProbe keeps one bit per camera in 32-bit masks, so 31 is the highest number that has a bit.
constexpr int kMaxCamera = 31;
// The largest count whose milliseconds still fit an int: 2147483 seconds make 2147483000 ms, just
// under the limit of 2147483647.
constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
constexpr const char* kPasswordVariable = "KESTRO_PASSWORD";

// The file's first line, without its line end.
bool ReadPasswordFile(const QString& path, CString* password, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // An empty file gives an empty line, which is accepted as an empty password; only a failure to
    // open the file is reported.
    QByteArray line = file.readLine();
    // Takes off "\n" as well as "\r\n". Spaces stay, since they may belong to the password.
    while (line.endsWith('\n') || line.endsWith('\r')) {
        line.chop(1);
    }
    *password = QString::fromUtf8(line);
    return true;
}

// Reads the arguments into options; false with the reason in error. --help and --version print
// their text and end the program, as in every Qt tool.
bool ParseProbeOptions(const QStringList& arguments, ProbeOptions* options, QString* error,
                       QString* help) {
    // The values already in options serve as the parser's defaults, so parser.value() gives usable
    // text for an absent option too. Login and password have no default here: they are tested with
    // isSet() further down and otherwise keep what options holds.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens a session with the recorder at HOST, as the client does, and prints what it\n"
        "reports: the server name, the cameras, the alarm inputs and relay outputs, every event,\n"
        "and the frame and byte rates each second.\n"
        "\n"
        "The password comes from --password-file or --password when given, else from the\n"
        "environment variable KESTRO_PASSWORD, else it is the demo account's. Other users of\n"
        "this machine can read a command line: prefer the file or the variable.\n"
        "\n"
        "Exits 0 when it got what was asked; otherwise non-zero, with \"Connection broken\" and\n"
        "the reason when the session broke, and 2 for bad arguments."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Data port of the server (the control port is N + 1); default 9000."),
        QStringLiteral("N"), options->port);
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("Account login; default the demo account's."),
                                   QStringLiteral("L"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("Account password; visible to other users in the process list."),
        QStringLiteral("P"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Read the account password from the first line of FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Camera to watch, 0..31; default 0."),
                                    QStringLiteral("C"), QString::number(options->camera));
    const QCommandLineOption frames(
        QStringLiteral("frames"),
        QStringLiteral("Save the first N pictures of camera C as PNG files and end."),
        QStringLiteral("N"), QString::number(options->frames));
    const QCommandLineOption out(
        QStringLiteral("out"),
        QStringLiteral("Folder for the saved pictures; default the current folder."),
        QStringLiteral("DIR"), options->outFolder);
    const QCommandLineOption archive(
        QStringLiteral("archive"),
        QStringLiteral("Switch to archive mode and print each camera's recording coverage of "
                       "DAY (YYYY-MM-DD)."),
        QStringLiteral("DAY"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("End after S seconds; default 10."),
                                     QStringLiteral("S"), QString::number(options->seconds));
    parser.addOptions({port, login, password, passwordFile, camera, frames, out, archive, seconds});
    parser.addPositionalArgument(QStringLiteral("HOST"),
                                 QStringLiteral("Name or IPv4 address of the recorder."));
    *help = parser.helpText();

    // parse() hands an error back instead of ending the program, so main can print it with the
    // help text, which is why that text is built before this point. It also leaves --help and
    // --version to be handled here.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Comes before the HOST check, so that --help and --version work without a host.
    if (parser.isSet(helpOption)) {
        parser.showHelp(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }
    const QStringList hosts = parser.positionalArguments();
    if (hosts.size() != 1) {
        *error = hosts.isEmpty() ? QStringLiteral("no HOST given")
                                 : QStringLiteral("only one HOST may be given");
        return false;
    }
    options->host = hosts.constFirst();

    // Ties a numeric option to its target and its inclusive limits, so that one loop can check
    // them all.
    struct Bounded {
        const QCommandLineOption& option;
        int* value;
        int min;
        int max;
    };
    // Needs a variable of its own because ProbeOptions keeps the port as text.
    int portNumber = 0;
    const Bounded numbers[] = {
        {port, &portNumber, static_cast<int>(kMinServerPort), static_cast<int>(kMaxServerPort)},
        {camera, &options->camera, 0, kMaxCamera},
        {frames, &options->frames, 0, std::numeric_limits<int>::max()},
        {seconds, &options->seconds, 1, kMaxSeconds},
    };
    // Defaults pass through the same check as typed values. With --camera 32 the text converts,
    // but 32 is above 31, so the error reads "bad value for --camera: 32 (0..31)". Options earlier
    // in the table have been stored by then, so options must not be used after a false return.
    for (const Bounded& number : numbers) {
        bool ok = false;
        const QString text = parser.value(number.option);
        const int value = text.toInt(&ok);
        if (!ok || value < number.min || value > number.max) {
            *error = QStringLiteral("bad value for --%1: %2 (%3..%4)")
                         .arg(number.option.names().constFirst(), text)
                         .arg(number.min)
                         .arg(number.max);
            return false;
        }
        *number.value = value;
    }
    // Written from the checked number, not from the argument, so "09000" becomes "9000".
    options->port = QString::number(portNumber);
    // Without --archive the day stays 0, which ProbeOptions takes as no archive request.
    if (parser.isSet(archive) && !ParseProbeDay(parser.value(archive), &options->archiveDay)) {
        *error =
            QStringLiteral("bad value for --archive: %1 (YYYY-MM-DD)").arg(parser.value(archive));
        return false;
    }
    options->outFolder = parser.value(out);
    if (parser.isSet(login)) {
        options->login = parser.value(login);
    }

    if (parser.isSet(password) && parser.isSet(passwordFile)) {
        *error = QStringLiteral("give either --password or --password-file");
        return false;
    }
    // The file decides alone: its result is returned at once, so neither a failed read nor an
    // empty password falls back to the environment variable.
    if (parser.isSet(passwordFile)) {
        return ReadPasswordFile(parser.value(passwordFile), &options->password, error);
    }
    // Tests whether a password was given, not whether it has text: an empty --password still wins
    // over the variable, and a variable set to nothing still replaces the demo password.
    if (parser.isSet(password)) {
        options->password = parser.value(password);
    } else if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        options->password = qEnvironmentVariable(kPasswordVariable);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The time asked for with --seconds counts from here.
    QElapsedTimer launched;
    launched.start();
    // A command-line tool: it needs fonts and images, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to happen before QGuiApplication is constructed, because the constructor picks the
        // platform plugin. A platform already named in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build_settings::kVersion));
    // Declared ahead of the probe, which keeps references to both streams and so must not outlive
    // them.
    QTextStream out(stdout);
    QTextStream err(stderr);
    ProbeOptions options;
    QString error;
    QString help;
    if (!ParseProbeOptions(QCoreApplication::arguments(), &options, &error, &help)) {
        err << QCoreApplication::applicationName() << ": " << error << "\n\n" << help;
        return kBadArguments;
    }
    if (!AfxSocketInit()) {
        err << "kestro-probe: sockets cannot be used" << Qt::endl;
        return kBadArguments;
    }
    LoadLanguageSetting();
    int code = 0;
    {
        // The inner block destroys the probe, with its timers, as soon as the event loop ends,
        // while the application and the streams still exist.
        CProbe probe(options, out, err);
        // Start-up time is taken off the allowance: with --seconds 10 and 200 ms already spent,
        // the deadline is 9800 ms away. The arguments have been checked by now, so seconds is at
        // least 1.
        probe.Start(QDeadlineTimer(static_cast<qint64>(options.seconds) * 1000 - launched.elapsed(),
                                   Qt::PreciseTimer));
        // Start() only begins the session; its messages and timers are served in this loop, and
        // the loop's exit code becomes the program's.
        code = QCoreApplication::exec();
    }
    return code;
}
