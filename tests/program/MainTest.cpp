// The client program itself, started with the options every Qt program knows.
#include <gtest/gtest.h>
#include <QProcess>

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

}  // namespace
