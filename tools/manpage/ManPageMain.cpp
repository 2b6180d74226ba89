// kestro-manpage: writes a program's manual page from its own --help and --version, so that the
// page says what the program says and no tool beyond the build is needed.
//   kestro-manpage PROGRAM SUMMARY OUTPUT
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kRunTimeoutMs = 60'000;
constexpr int kBadArguments = 2;

QString RunForText(const QString& program, const QString& option, QString* error) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The client needs a platform to start, never a screen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, {option});
    if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3").arg(program, option, process.errorString());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Text as roff reads it: backslashes and minus signs escaped, no line taken for a request.
QString Escaped(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    escaped.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\''))) {
        escaped.prepend(QStringLiteral("\\&"));
    }
    return escaped;
}

struct Entry {
    QString names;  // "-p, --port <N>" or "HOST"
    QString text;
};

// The two-column lists of Qt's help ("Options:", "Arguments:"): a name, two spaces or more,
// its text; further lines of the text are indented.
QList<Entry> ReadEntries(const QStringList& lines) {
    static const QRegularExpression first(QStringLiteral("^  (\\S.*?)(?: {2,}(.*))?$"));
    QList<Entry> entries;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QRegularExpressionMatch match = first.match(line);
        if (match.hasMatch()) {
            entries.append({match.captured(1), match.captured(2)});
        } else if (!entries.isEmpty()) {
            entries.last().text += QLatin1Char(' ') + line.trimmed();
        }
    }
    return entries;
}

QString ManPage(const QString& name, const QString& summary, const QString& help,
                const QString& version) {
    QStringList lines = help.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    QString page;
    QTextStream out(&page);
    // No date: the same build writes the same page.
    out << ".TH " << Escaped(name.toUpper()) << R"( 1 "" ")" << Escaped(version.trimmed())
        << R"(" "User Commands")"
        << "\n";
    out << ".SH NAME\n" << Escaped(name) << " \\- " << Escaped(summary) << "\n";
    QString section;
    QStringList sectionLines;
    const auto flush = [&] {
        if (section == QLatin1String("DESCRIPTION")) {
            bool paragraph = false;
            for (const QString& line : sectionLines) {
                if (line.trimmed().isEmpty()) {
                    paragraph = true;
                    continue;
                }
                out << (paragraph ? ".PP\n" : "") << Escaped(line.trimmed()) << "\n";
                paragraph = false;
            }
        } else if (!section.isEmpty()) {
            for (const Entry& entry : ReadEntries(sectionLines)) {
                out << ".TP\n\\fB" << Escaped(entry.names) << "\\fR\n"
                    << Escaped(entry.text) << "\n";
            }
        }
        sectionLines.clear();
    };
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Usage: "))) {
            // The path the program was run by stands for its name.
            const QStringList words = line.mid(7).split(QLatin1Char(' '));
            out << ".SH SYNOPSIS\n.B " << Escaped(name) << "\n"
                << Escaped(words.mid(1).join(QLatin1Char(' '))) << "\n";
            section = QStringLiteral("DESCRIPTION");
            out << ".SH DESCRIPTION\n";
        } else if (line == QLatin1String("Options:") || line == QLatin1String("Arguments:")) {
            flush();
            section = line.chopped(1).toUpper();
            out << ".SH " << section << "\n";
        } else {
            sectionLines.append(line);
        }
    }
    flush();
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: kestro-manpage PROGRAM SUMMARY OUTPUT\n");
        return kBadArguments;
    }
    const QString& program = arguments[1];
    QString error;
    const QString help = RunForText(program, QStringLiteral("--help"), &error);
    const QString version =
        help.isEmpty() ? QString() : RunForText(program, QStringLiteral("--version"), &error);
    if (version.isEmpty()) {
        std::fprintf(stderr, "kestro-manpage: %s\n", qPrintable(error));
        return 1;
    }
    QSaveFile file(arguments[3]);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(ManPage(QFileInfo(program).fileName(), arguments[2], help, version).toUtf8()) <
            0 ||
        !file.commit()) {
        std::fprintf(stderr, "kestro-manpage: cannot write %s: %s\n", qPrintable(arguments[3]),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
