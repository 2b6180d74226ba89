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

namespace {

constexpr int kProgramTimeoutMs = 60'000;
const char* const kPrograms[] = {"PocketKestro-C", "kestro-probe", "kestro-demo-server"};

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString output;  // standard output and error
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(kProgramTimeoutMs);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of a key of the [Desktop Entry] group.
QString DesktopValue(const QString& text, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

// One installation for the whole suite: `cmake --install` of this build into a temporary
// prefix, as a packager or a user with a prefix of their own would run it.
class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_prefix->isValid());
        s_install = RunProgram(QStringLiteral(KESTRO_CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(KESTRO_BINARY_DIR),
                                QStringLiteral("--prefix"), s_prefix->path()});
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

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
    const QString languageFile = FindLanguageFile(Installed(QStringLiteral("bin")));
    EXPECT_EQ(languageFile.toStdString(),
              Installed(QStringLiteral(KESTRO_INSTALL_DATA_DIR "/Language.txt")).toStdString());
    QFile installed(languageFile);
    QFile shipped(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), shipped.readAll());
    // And the dictionary loads from it.
    ASSERT_TRUE(LoadLanguageFile(languageFile, kLanguageGerman));
    EXPECT_EQ(Translate("English"), QStringLiteral("Deutsch"));
    LoadLanguageFile(QString(), kLanguageEnglish);
}

TEST_F(InstallTree, TheDesktopFileValidatesAndStartsTheInstalledProgramWithItsIcon) {
    const ProgramRun validate =
        RunProgram(QStringLiteral("desktop-file-validate"), {DesktopFile()});
    ASSERT_TRUE(validate.finished) << "desktop-file-validate (desktop-file-utils) is missing";
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    EXPECT_EQ(validate.output.toStdString(), "") << "hints and warnings count too";

    const QString entry = ReadText(DesktopFile());
    EXPECT_TRUE(
        QFileInfo(Installed(QStringLiteral("bin/") + DesktopValue(entry, QStringLiteral("Exec"))))
            .isExecutable());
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
        const QString path = Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png")
                                           .arg(size)
                                           .arg(QLatin1String(KESTRO_DESKTOP_ID)));
        const QImage icon(path);
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
                  artwork::DrawApplicationIcon(size).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(InstallTree, TheMetainfoValidatesAndLaunchesTheDesktopFile) {
    const ProgramRun validate = RunProgram(QStringLiteral("appstreamcli"),
                                           {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                            QStringLiteral("--pedantic"), MetainfoFile()});
    ASSERT_TRUE(validate.finished) << "appstreamcli (appstream) is missing";
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();

    const QString metainfo = ReadText(MetainfoFile());
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<id>" KESTRO_DESKTOP_ID "</id>")));
    const QRegularExpression launchable(
        QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>"));
    const QString desktopId = launchable.match(metainfo).captured(1);
    EXPECT_EQ(Installed(QStringLiteral("share/applications/") + desktopId).toStdString(),
              DesktopFile().toStdString());
    EXPECT_TRUE(QFile::exists(DesktopFile()));
    EXPECT_TRUE(
        metainfo.contains(QStringLiteral("<binary>%1</binary>").arg(QLatin1String(kPrograms[0]))));
}

}  // namespace
