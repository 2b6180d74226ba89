// The client program itself, started with the options every Qt program knows.
#include "support/Pump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr int kRunTimeoutMs = 20'000;

struct Result {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

Result RunClient(const QStringList& arguments) {
    QProcess program;
    program.start(QStringLiteral(KESTRO_CLIENT_PROGRAM), arguments);
    Result r;
    // A program that ignored the option would open its window and wait for the user.
    r.finished = program.waitForFinished(kRunTimeoutMs);
    if (!r.finished) {
        program.kill();
        program.waitForFinished();
    }
    r.exitCode = program.exitCode();
    r.out = program.readAllStandardOutput().toStdString();
    r.err = program.readAllStandardError().toStdString();
    return r;
}

TEST(MainTest, VersionAndHelpAnswerAndEnd) {
    const std::string version = "PocketKestro-C " KESTRO_VERSION "\n";
    for (const char* option : {"--version", "-v"}) {
        const Result r = RunClient({QString::fromLatin1(option)});
        ASSERT_TRUE(r.finished) << option;
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out, version) << option;
    }
    struct Case {
        const char* option;
        std::vector<const char*> texts;
    };
    const Case helps[] = {
        {"--help", {"Usage: ", "-h, --help", "-v, --version", "address book"}},
        {"-h", {"Usage: ", "-h, --help", "-v, --version"}},
        {"--help-all", {"-v, --version", "--platform"}},  // Qt's own options too
    };
    for (const Case& c : helps) {
        const Result r = RunClient({QString::fromLatin1(c.option)});
        ASSERT_TRUE(r.finished) << c.option;
        EXPECT_EQ(r.exitCode, 0) << c.option;
        for (const char* text : c.texts) {
            EXPECT_NE(r.out.find(text), std::string::npos) << c.option << ": " << text;
        }
    }
}

TEST(MainTest, UnknownOptionsAndArgumentsEndWithAnError) {
    struct Case {
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"--bogus", "Unknown option 'bogus'"},
        {"server.example", "unexpected argument server.example"},
    };
    for (const Case& c : cases) {
        const Result r = RunClient({QString::fromLatin1(c.argument)});
        ASSERT_TRUE(r.finished) << c.argument;
        EXPECT_NE(r.exitCode, 0) << c.argument;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.argument << ": " << r.err;
    }
}

// The running client may not leave a core file, which could hold a server's password: it marks
// itself not dumpable, and the system then gives its /proc entries to root. Seen from a user
// other than root (the test's, or when the test runs as root, the client dropped to nobody's),
// the entries of a process of that user owned by root tell the flag.
TEST(MainTest, TheRunningClientCannotBeDumped) {
    constexpr uid_t kNobody = 65534;
    const bool asRoot = geteuid() == 0;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    if (asRoot) {
        ASSERT_EQ(chown(QFile::encodeName(home.path()).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(),
                        kNobody, kNobody),
                  0);
    }
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    if (asRoot) {
        client.setChildProcessModifier([] {
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                _exit(127);
            }
        });
    }
    client.start(QStringLiteral(KESTRO_CLIENT_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted());
    const QByteArray status =
        QFile::encodeName(QStringLiteral("/proc/%1/status").arg(client.processId()));
    const uid_t user = asRoot ? kNobody : geteuid();
    // Once the program has started, its real user is checked, then the owner of its entries.
    const auto runsAs = [&] {
        QFile file(QString::fromLocal8Bit(status));
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QRegularExpression uid(QStringLiteral("^Uid:\\s+(\\d+)"),
                                     QRegularExpression::MultilineOption);
        return uid.match(QString::fromLatin1(file.readAll())).captured(1).toUInt() == user;
    };
    const auto ownedByRoot = [&] {
        struct stat info {};
        return stat(status.constData(), &info) == 0 && info.st_uid == 0;
    };
    EXPECT_TRUE(PumpUntil(runsAs, kRunTimeoutMs));
    EXPECT_TRUE(PumpUntil(ownedByRoot, kRunTimeoutMs)) << "the client can still be dumped";
    EXPECT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    client.kill();
    client.waitForFinished();
}

}  // namespace
