/*
 * Turns the command line into CDemoOptions, or into a text and a result that tell the caller what
 * to do instead. The options are declared first with their defaults as strings, so a value left
 * out passes through the same checks as one that was typed. After parsing, help and version are
 * answered before any value is looked at; then come the port, the address, the table of bounded
 * numbers, the account pairs and the plain switches. The first problem ends the work.
 */
#include "DemoOptions.h"

#include <QCommandLineParser>

namespace demo {

// Use *options only after kRun: fields are written one by one, so an error in --bind leaves the
// new port already stored. *message is set for every other result, including help and version, and
// is left alone on kRun. Nothing is printed here.
ParseResult ParseDemoOptions(const QStringList& arguments, CDemoOptions* options,
                             QString* message) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated video recorder for the PocketKestro-C client and its tests: live pictures "
        "of synthetic scenes, alarm inputs, relay outputs, PTZ cameras and a 30-day archive."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    // As in the other programs, which take Qt's own.
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    // The help text spells its default out in digits while the value comes from the constant, so a
    // change to the constant needs the text changed too. The same holds for the other numeric
    // options.
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Data port N (default 9000); control listens on N + 1. 0 picks two free "
                       "neighbouring ports; the first output line names them."),
        QStringLiteral("N"), QString::number(CDemoOptions::kDefaultPort));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Listen on ADDRESS (default 127.0.0.1)."),
                                  QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    // Has no default value, unlike the port, so that an absent login can be told from a given one;
    // the accounts already in *options then stay in force.
    const QCommandLineOption login(
        QStringLiteral("login"),
        QStringLiteral("Accepted login (default: the demo account of the build). Repeat with "
                       "--password for more "
                       "accounts; the n-th login goes with the n-th password."),
        QStringLiteral("NAME"));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral("Password of the login (default: the demo account's)."),
        QStringLiteral("TEXT"));
    const QCommandLineOption cameras(
        QStringLiteral("cameras"),
        QStringLiteral("Number of cameras, 1..32 (default 8). Cameras 2 and 5 are PTZ cameras, "
                       "camera 7 has no signal."),
        QStringLiteral("N"), QString::number(CDemoOptions::kDefaultCameras));
    const QCommandLineOption noPacing(
        QStringLiteral("no-pacing"),
        QStringLiteral("Ignore the client's frame rate limit and send pictures as fast as they "
                       "are made (for benchmarks)."));
    const QCommandLineOption wholeFrames(
        QStringLiteral("whole-frames"),
        QStringLiteral("Send every picture whole, never as a block update (for measuring the "
                       "client's whole-picture path)."));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("Server name sent at login (at most 28 bytes)."),
                                  QStringLiteral("TEXT"), QStringLiteral("Kestro demo"));
    const QCommandLineOption loginTimeout(
        QStringLiteral("login-timeout"),
        QStringLiteral("Drop a connection that has not logged in after MS milliseconds "
                       "(default 5000)."),
        QStringLiteral("MS"), QString::number(CDemoOptions::kDefaultLoginTimeoutMs));
    const QCommandLineOption messageTimeout(
        QStringLiteral("message-timeout"),
        QStringLiteral("Drop a connection whose message is still incomplete MS milliseconds after "
                       "its first byte (default 5000)."),
        QStringLiteral("MS"), QString::number(CDemoOptions::kDefaultMessageTimeoutMs));
    const QCommandLineOption maxWaiting(
        QStringLiteral("max-waiting"),
        QStringLiteral("Accept no new connection while N connections wait for their login "
                       "(default 16); new ones wait until a place is free."),
        QStringLiteral("N"), QString::number(CDemoOptions::kDefaultMaxWaiting));
    const QCommandLineOption singleLogin(
        QStringLiteral("single-login"),
        QStringLiteral("Refuse a data connection's login while another one is logged in, as a "
                       "recorder licensed for one viewer does."));
    const QCommandLineOption stats(
        QStringLiteral("stats"),
        QStringLiteral("Log the number of video frames sent so far every MS milliseconds."),
        QStringLiteral("MS"), QStringLiteral("0"));
    // The parser knows just the options in this list, so a new option has to be added here as well
    // as declared above.
    parser.addOptions({help, version, port, bind, login, password, cameras, noPacing, wholeFrames,
                       name, loginTimeout, messageTimeout, maxWaiting, singleLogin, stats});

    // parse() reports problems through its result, whereas process() would print and end the
    // program itself. That keeps this function usable from a test.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return ParseResult::kError;
    }
    // Comes before the value checks, so --help together with a bad --port still shows the help. An
    // unknown option is reported first, by the parse above.
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return ParseResult::kHelp;
    }
    if (parser.isSet(version)) {
        *message = QStringLiteral("kestro-demo-server %1\n")
                       .arg(QString::fromUtf8(build_settings::kVersion));
        return ParseResult::kVersion;
    }
    // No plain arguments are taken, so a stray word, such as a number typed without --port, is an
    // error and not silently dropped.
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return ParseResult::kError;
    }
    bool ok = false;
    const uint portValue = parser.value(port).toUInt(&ok);
    // The limit is 65534 because control listens on the next port, and 65534 + 1 is the highest
    // port there is. toUInt already fails for negative numbers and for text.
    if (!ok || portValue > 65534) {
        *message = QStringLiteral("--port needs a number 0..65534");
        return ParseResult::kError;
    }
    options->port = static_cast<quint16>(portValue);
    // Accepts a literal address only; a host name such as localhost is not looked up and ends in
    // the error.
    if (!options->bind.setAddress(parser.value(bind))) {
        *message = QStringLiteral("--bind needs an IP address");
        return ParseResult::kError;
    }
    // Ties an option to the field it fills and to its limits, both of which are allowed values. It
    // holds a reference and a pointer, which is fine for a table that lives no longer than this
    // call.
    struct Bounded {
        const QCommandLineOption& option;
        int* value;
        int min;
        int max;
    };
    // A new whole-number option needs just a row here for its check, message and storage. The
    // lower limit is 1 except for stats, whose default of 0 must pass.
    const Bounded numbers[] = {
        {cameras, &options->cameras, 1, CDemoOptions::kMaxCameras},
        {loginTimeout, &options->loginTimeoutMs, 1, CDemoOptions::kMaxTimeoutMs},
        {messageTimeout, &options->messageTimeoutMs, 1, CDemoOptions::kMaxTimeoutMs},
        {maxWaiting, &options->maxWaiting, 1, CDemoOptions::kMaxWaitingLimit},
        {stats, &options->statsMs, 0, CDemoOptions::kMaxTimeoutMs},
    };
    for (const Bounded& number : numbers) {
        const int value = parser.value(number.option).toInt(&ok);
        // The message is built from the row: --cameras 0 is answered with the option's name and
        // its range starting at 1. The field keeps its earlier value in that case.
        if (!ok || value < number.min || value > number.max) {
            *message = QStringLiteral("--%1 needs a number %2..%3")
                           .arg(number.option.names().constFirst())
                           .arg(number.min)
                           .arg(number.max);
            return ParseResult::kError;
        }
        *number.value = value;
    }
    // The parser collects the values of each option in the order given, so logins and passwords
    // may be mixed freely: logins a, b and passwords x, y give the pairs a with x and b with y.
    const QStringList logins = parser.values(login);
    const QStringList passwords = parser.values(password);
    if (!logins.isEmpty() || !passwords.isEmpty()) {
        // The loop below indexes both lists with one counter, so they must be equally long. This
        // also catches a login without a password and the reverse.
        if (logins.size() != passwords.size()) {
            *message = QStringLiteral("give as many --password options as --login options");
            return ParseResult::kError;
        }
        // Accounts from the command line replace those already in *options and are not added to
        // them.
        options->accounts.clear();
        for (qsizetype i = 0; i < logins.size(); ++i) {
            options->accounts.emplace_back(logins[i], passwords[i]);
        }
    }
    // The switch is worded in the negative, so the field is its opposite: pacing stays on unless
    // --no-pacing is given.
    options->pacing = !parser.isSet(noPacing);
    options->wholeFrames = parser.isSet(wholeFrames);
    options->singleLogin = parser.isSet(singleLogin);
    options->serverName = parser.value(name);
    return ParseResult::kRun;
}

}  // namespace demo
