// The probe program itself, run as a user runs it: its options, where it takes the password
// from, and how long --seconds lasts, against a demo server in this process.
#include "DemoServer.h"
#include "support/Pump.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 20'000;

class ProbeMainTest : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override {
        demo::CDemoOptions options;
        options.port = 0;
        options.accounts = {{QStringLiteral("watcher"), QStringLiteral("s3cret")}};
        m_server = std::make_unique<demo::CDemoServer>(options);
        m_server->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Starts the probe; envPassword null leaves KESTRO_PASSWORD unset.
    static std::unique_ptr<QProcess> Start(const QStringList& arguments,
                                           const char* envPassword = nullptr) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KESTRO_PASSWORD"));
        if (envPassword != nullptr) {
            environment.insert(QStringLiteral("KESTRO_PASSWORD"), QString::fromUtf8(envPassword));
        }
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(KESTRO_PROBE_PROGRAM), arguments);
        return process;
    }
    static Result Finish(QProcess& process) {
        EXPECT_TRUE(
            PumpUntil([&] { return process.state() == QProcess::NotRunning; }, kRunTimeoutMs));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    static Result Run(const QStringList& arguments) {
        auto process = Start(arguments);
        return Finish(*process);
    }
    // A session as the account "watcher" that lasts the given seconds.
    QStringList Session(int seconds) const {
        return {QStringLiteral("--port"),    QString::number(m_server->GetDataPort()),
                QStringLiteral("--login"),   QStringLiteral("watcher"),
                QStringLiteral("--seconds"), QString::number(seconds),
                QStringLiteral("127.0.0.1")};
    }
    QString WriteFile(const char* name, const char* text) const {
        QString path = m_folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    std::unique_ptr<demo::CDemoServer> m_server;
    QTemporaryDir m_folder;
};

TEST_F(ProbeMainTest, HelpAndVersionBehaveAsInEveryQtTool) {
    const QString version = QStringLiteral("kestro-probe " KESTRO_VERSION "\n");
    for (const char* option : {"--version", "-v"}) {
        const Result r = Run({QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out.toStdString(), version.toStdString()) << option;
    }
    for (const char* option : {"--help", "-h"}) {
        const Result r = Run({QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0) << option;
        for (const char* text : {"Usage:", "HOST", "-v, --version", "--password-file <FILE>",
                                 "KESTRO_PASSWORD", "--seconds <S>"}) {
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(text))) << option << ": " << text;
        }
    }
}

TEST_F(ProbeMainTest, BadArgumentsAreNamedAndEndWithCodeTwo) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const QString h = QStringLiteral("127.0.0.1");
    const QString missing = m_folder.filePath(QStringLiteral("missing"));
    const Case cases[] = {
        {{}, "no HOST given"},
        {{h, h}, "only one HOST may be given"},
        {{QStringLiteral("--bogus"), h}, "Unknown option 'bogus'"},
        {{QStringLiteral("--seconds"), QStringLiteral("0"), h}, "bad value for --seconds: 0"},
        {{QStringLiteral("--port"), QStringLiteral("65535"), h}, "bad value for --port: 65535"},
        {{QStringLiteral("--camera"), QStringLiteral("32"), h}, "bad value for --camera: 32"},
        {{QStringLiteral("--archive"), QStringLiteral("2024-13-01"), h},
         "bad value for --archive: 2024-13-01"},
        {{QStringLiteral("--password"), QStringLiteral("a"), QStringLiteral("--password-file"),
          missing, h},
         "give either --password or --password-file"},
        {{QStringLiteral("--password-file"), missing, h}, "cannot read the password file"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message)))
            << c.message << " in " << r.err.toStdString();
    }
}

TEST_F(ProbeMainTest, ThePasswordComesFromTheFileTheVariableOrTheCommandLine) {
    const QString file = QStringLiteral("--password-file");
    const QString right = WriteFile("right", "s3cret\n");
    const QString crlf = WriteFile("crlf", "s3cret\r\nnot this line\n");
    const QString wrong = WriteFile("wrong", "guess\n");
    struct Case {
        const char* what;
        QStringList arguments;
        const char* envPassword;
        bool accepted;
    };
    const Case cases[] = {
        {"--password-file", {file, right}, nullptr, true},
        {"--password-file with a CRLF line", {file, crlf}, nullptr, true},
        {"KESTRO_PASSWORD", {}, "s3cret", true},
        {"--password", {QStringLiteral("--password"), QStringLiteral("s3cret")}, nullptr, true},
        {"the file before the variable", {file, right}, "guess", true},
        {"a wrong file before a right variable", {file, wrong}, "s3cret", false},
        {"a wrong variable", {}, "guess", false},
        {"neither: the demo account's password", {}, nullptr, false},
    };
    // The sessions run side by side.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Case& c : cases) {
        processes.push_back(Start(c.arguments + Session(1), c.envPassword));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Result r = Finish(*processes[i]);
        if (c.accepted) {
            EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("connected to \"Kestro demo\""))) << c.what;
        } else {
            EXPECT_EQ(r.exitCode, 3) << c.what;
            EXPECT_TRUE(r.err.contains(QStringLiteral("Connection broken"))) << c.what;
        }
    }
}

TEST_F(ProbeMainTest, SecondsEndsTheProgramOnTime) {
    // Two runs N seconds apart in length: what they differ by is the probe's own timing, without
    // the start and exit of a process (slow under the sanitizers on a busy machine).
    constexpr int kShort = 1;
    constexpr int kLong = 3;
    constexpr int kLateMs = 100;
    constexpr int kProcessMs = 400;  // the start and exit of a process, generously
    const auto run = [&](int seconds) {
        QElapsedTimer elapsed;
        elapsed.start();
        auto process = Start(QStringList{QStringLiteral("--password"), QStringLiteral("s3cret")} +
                             Session(seconds));
        const Result r = Finish(*process);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return elapsed.elapsed();
    };
    const qint64 shortMs = run(kShort);
    const qint64 longMs = run(kLong);
    EXPECT_GE(shortMs, kShort * 1000);
    EXPECT_GE(longMs, kLong * 1000);
    EXPECT_LE(shortMs, kShort * 1000 + kProcessMs);
    EXPECT_LE(longMs, kLong * 1000 + kProcessMs);
    EXPECT_LE(longMs - shortMs, (kLong - kShort) * 1000 + kLateMs);
    EXPECT_GE(longMs - shortMs, (kLong - kShort) * 1000 - kLateMs);
}

}  // namespace
