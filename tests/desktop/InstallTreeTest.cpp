/*
 * Installs this build into a temporary prefix and tests what lands there: programs, language file,
 * manual pages, desktop file, icons and metainfo. The fixture runs the installation once and keeps
 * the prefix and the result in static members, and SetUp fails each test if that run went wrong.
 * RunProgram starts the installed programs as well as the outside tools that check the files, and
 * reports through ProgramRun. The paths are built from the prefix, so they hold only between the
 * suite's set-up and tear-down.
 */
#include "Artwork.h"
#include "settings/Translation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

constexpr int kProgramTimeoutMs = 60'000;
// The names serve as file names in bin/, as manual page names and as the text that --version
// prints. The first is the one the desktop file and the metainfo have to name.
const char* const kPrograms[] = {"PocketKestro-C", "kestro-probe", "kestro-demo-server"};

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString output;  // standard output, and error unless only the output was asked for
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      QProcess::ProcessChannelMode channels = QProcess::MergedChannels) {
    // The local object kills its program when it goes out of scope, so one that outlasts the
    // timeout does not stay behind.
    QProcess process;
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(kProgramTimeoutMs);
    // A crash becomes -1. A program that never started still reports a normal exit with code 0
    // here, so callers must look at finished before exitCode.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// A file that cannot be opened reads as empty, which the checks on the text then turn into
// failures.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of a key of the [Desktop Entry] group.
QString DesktopValue(const QString& text, const QString& key) {
    // The key is escaped because names such as GenericName[de] hold brackets, which would
    // otherwise form a character class. With the multiline option ^ and $ match at each line, so
    // the key has to start its line and the value runs to the line's end.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    // A key that is not there gives an empty string.
    return line.match(text).captured(1);
}

// One installation for the whole suite: `cmake --install` of this build into a temporary
// prefix, as a packager or a user with a prefix of their own would run it.
class InstallTree : public ::testing::Test {
protected:
    // A failed ASSERT only leaves this function. If no folder could be made, s_install keeps
    // finished = false, which SetUp rejects.
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_prefix->isValid());
        s_install = RunProgram(QStringLiteral(KESTRO_CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(KESTRO_BINARY_DIR),
                                QStringLiteral("--prefix"), s_prefix->path()});
    }
    // Destroying the QTemporaryDir deletes the installed tree, and Installed() may not be called
    // after it.
    static void TearDownTestSuite() { s_prefix.reset(); }

    // A fatal failure here keeps the test's body from running against an incomplete prefix.
    void SetUp() override {
        ASSERT_TRUE(s_install.finished);
        ASSERT_EQ(s_install.exitCode, 0) << s_install.output.toStdString();
    }

    static QString Installed(const QString& path) { return QDir(s_prefix->path()).filePath(path); }
    static QString DesktopFile() {
        return Installed(QStringLiteral("share/applications/" KESTRO_DESKTOP_ID ".desktop"));
    }
    static QString MetainfoFile() {
        return Installed(QStringLiteral("share/metainfo/" KESTRO_DESKTOP_ID ".metainfo.xml"));
    }

    static std::unique_ptr<QTemporaryDir> s_prefix;
    static ProgramRun s_install;
};

std::unique_ptr<QTemporaryDir> InstallTree::s_prefix;
ProgramRun InstallTree::s_install;

TEST_F(InstallTree, TheProgramsRunFromBinAndFindTheLanguageFileInTheDataFolder) {
    for (const char* name : kPrograms) {
        SCOPED_TRACE(name);
        const QFileInfo program(Installed(QStringLiteral("bin/") + QLatin1String(name)));
        ASSERT_TRUE(program.isExecutable());
        // Installed without the build tree's run path, the program still starts.
        const ProgramRun help = RunProgram(program.filePath(), {QStringLiteral("--help")});
        ASSERT_TRUE(help.finished);
        EXPECT_EQ(help.exitCode, 0) << help.output.toStdString();
        EXPECT_TRUE(help.output.contains(QLatin1String("--help"))) << help.output.toStdString();
    }
    // Nothing but the programs in bin/: the language file is where the lookup falls back to.
    EXPECT_FALSE(QFile::exists(Installed(QStringLiteral("bin/Language.txt"))));
    // The lookup is given the installed bin folder, not the test program's own, so it has to find
    // the file from there.
    const QString languageFile = FindLanguageFile(Installed(QStringLiteral("bin")));
    EXPECT_EQ(languageFile.toStdString(),
              Installed(QStringLiteral(KESTRO_INSTALL_DATA_DIR "/Language.txt")).toStdString());
    QFile installed(languageFile);
    QFile shipped(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a changed encoding or line end would show.
    EXPECT_EQ(installed.readAll(), shipped.readAll());
    // And the dictionary loads from it.
    ASSERT_TRUE(LoadLanguageFile(languageFile, kLanguageGerman));
    // The expected text differs from the key, so handing the key back untranslated would fail.
    EXPECT_EQ(Translate("English"), QStringLiteral("Deutsch"));
    // The loaded language outlives this test, so English is put back for those that follow in the
    // same process.
    LoadLanguageFile(QString(), kLanguageEnglish);
}

TEST_F(InstallTree, EveryProgramTellsItsVersion) {
    for (const char* name : kPrograms) {
        for (const char* option : {"--version", "-v"}) {
            SCOPED_TRACE(std::string(name) + " " + option);
            // The error channel is passed on to the test's own, so run.output holds standard
            // output alone and can be compared exactly.
            const ProgramRun run =
                RunProgram(Installed(QStringLiteral("bin/") + QLatin1String(name)),
                           {QLatin1String(option)}, QProcess::ForwardedErrorChannel);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            // The whole output has to be one line: the program's name, a blank, the version and a
            // line end.
            EXPECT_EQ(run.output.toStdString(), std::string(name) + " " KESTRO_VERSION "\n");
        }
    }
}

// Each program's manual page, as man finds it under the prefix and as it reads: every option
// that the program's --help lists is in it.
TEST_F(InstallTree, EveryProgramHasAManualPageThatManRenders) {
    // What counts is that man could be started and came to an end, not its exit code. Without it
    // only the page's source is checked.
    const bool haveMan = RunProgram(QStringLiteral("man"), {QStringLiteral("--version")}).finished;
    // Takes the option's name alone: "--port=N" would give "--port", because = is not in the set.
    static const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]*"));
    for (const char* name : kPrograms) {
        SCOPED_TRACE(name);
        const QString page =
            Installed(QStringLiteral("share/man/man1/%1.1").arg(QLatin1String(name)));
        const QString source = ReadText(page);
        ASSERT_FALSE(source.isEmpty()) << page.toStdString();
        EXPECT_TRUE(source.startsWith(QStringLiteral(".TH "))) << source.toStdString();
        if (!haveMan) {
            continue;
        }
        // Run without RunProgram, because man needs an environment of its own and its two output
        // channels are checked apart.
        QProcess man;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // cat ends by itself where a pager could wait for a key. The fixed width and locale keep
        // line breaks and section titles from depending on the user's terminal and language.
        environment.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        man.setProcessEnvironment(environment);
        // -l takes the page by its path, so a page of the same name elsewhere on the system is not
        // shown instead.
        man.start(QStringLiteral("man"),
                  {QStringLiteral("--warnings"), QStringLiteral("-l"), page});
        ASSERT_TRUE(man.waitForFinished(kProgramTimeoutMs));
        EXPECT_EQ(man.exitCode(), 0);
        const QString shown = QString::fromUtf8(man.readAllStandardOutput());
        EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()).toStdString(), "")
            << "the page reads without warnings";
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"}) {
            EXPECT_TRUE(shown.contains(QLatin1String(section))) << section;
        }
        EXPECT_TRUE(shown.contains(QLatin1String(name) + QStringLiteral(" - ")))
            << shown.toStdString();
        const ProgramRun help = RunProgram(Installed(QStringLiteral("bin/") + QLatin1String(name)),
                                           {QStringLiteral("--help")});
        ASSERT_TRUE(help.finished);
        // A new option in a program's help text therefore needs its entry in the manual page too.
        for (auto match = longOption.globalMatch(help.output); match.hasNext();) {
            const QString option = match.next().captured();
            EXPECT_TRUE(shown.contains(option))
                << option.toStdString() << " in " << shown.toStdString();
        }
    }
}

TEST_F(InstallTree, TheDesktopFileValidatesAndStartsTheInstalledProgramWithItsIcon) {
    const ProgramRun validate =
        RunProgram(QStringLiteral("desktop-file-validate"), {DesktopFile()});
    // Unlike man, this tool is required: where it cannot be run, the test fails.
    ASSERT_TRUE(validate.finished) << "desktop-file-validate (desktop-file-utils) is missing";
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    EXPECT_EQ(validate.output.toStdString(), "") << "hints and warnings count too";

    const QString entry = ReadText(DesktopFile());
    // The whole Exec value is used as a file name, so it must be the bare program name; an
    // argument after it would fail here.
    EXPECT_TRUE(
        QFileInfo(Installed(QStringLiteral("bin/") + DesktopValue(entry, QStringLiteral("Exec"))))
            .isExecutable());
    // This is a name and not a path: the icon test expects a file of the same name in each size's
    // folder.
    const QString icon = DesktopValue(entry, QStringLiteral("Icon"));
    EXPECT_EQ(icon.toStdString(), KESTRO_DESKTOP_ID);
    // The window's class, as Qt names it after the program.
    EXPECT_EQ(DesktopValue(entry, QStringLiteral("StartupWMClass")).toStdString(), kPrograms[0]);
    // The texts in both shipped languages besides English.
    for (const char* key : {"GenericName[de]", "GenericName[pl]", "Comment[de]", "Comment[pl]"}) {
        EXPECT_FALSE(DesktopValue(entry, QLatin1String(key)).isEmpty()) << key;
    }
}

TEST_F(InstallTree, TheIconIsInstalledAtEveryUsualSizeAsKestroArtworkDrawsIt) {
    for (const int size : artwork::kDesktopIconSizes) {
        SCOPED_TRACE(size);
        // %1 stands twice and takes the size in both places: 48 would give 48x48/apps.
        const QString path = Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png")
                                           .arg(size)
                                           .arg(QLatin1String(KESTRO_DESKTOP_ID)));
        const QImage icon(path);
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size));
        // QImage's comparison also looks at the pixel format, and a loaded PNG may have another
        // one than a drawn image, so both are converted first.
        EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
                  artwork::DrawApplicationIcon(size).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(InstallTree, TheMetainfoValidatesAndLaunchesTheDesktopFile) {
    // --no-net leaves out the checks that need a network, so the result does not depend on one.
    const ProgramRun validate = RunProgram(QStringLiteral("appstreamcli"),
                                           {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                            QStringLiteral("--pedantic"), MetainfoFile()});
    ASSERT_TRUE(validate.finished) << "appstreamcli (appstream) is missing";
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();

    const QString metainfo = ReadText(MetainfoFile());
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<id>" KESTRO_DESKTOP_ID "</id>")));
    const QRegularExpression launchable(
        QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>"));
    // Without a launchable element the id is empty, and the path built from it cannot equal the
    // desktop file's.
    const QString desktopId = launchable.match(metainfo).captured(1);
    EXPECT_EQ(Installed(QStringLiteral("share/applications/") + desktopId).toStdString(),
              DesktopFile().toStdString());
    EXPECT_TRUE(QFile::exists(DesktopFile()));
    EXPECT_TRUE(
        metainfo.contains(QStringLiteral("<binary>%1</binary>").arg(QLatin1String(kPrograms[0]))));
}

}  // namespace
