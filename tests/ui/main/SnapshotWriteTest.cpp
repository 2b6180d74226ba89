// A snapshot cut short, by a kill at its first write or by a full disk, leaves what was in the
// folder before and nothing under the name it would have had.
#include "support/TempConfig.h"
#include "ui/main/Snapshot.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>

namespace {

// Noise does not compress: its PNG is about as large as its pixels.
constexpr int kNoiseSide = 300;
const QString kCamera = QStringLiteral("Gate");
constexpr SYSTEMTIME kTime{.wYear = 2026, .wMonth = 12, .wDay = 18, .wHour = 10};
constexpr rlim_t kFullDiskBytes = 64 * 1024;

CDib Noise() {
    CDib dib(kNoiseSide, kNoiseSide);
    QRandomGenerator random(1);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            dib.Row(y)[x] = 0xFF000000U | (random.generate() & 0x00FFFFFFU);
        }
    }
    return dib;
}

class SnapshotWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pictures.isValid());
        QFile dirs(QDir(m_config.Folder()).filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + m_pictures.path().toUtf8() + "\"\n");
        dirs.close();
        ASSERT_TRUE(SnapshotFolder().startsWith(m_pictures.path()));
        ASSERT_TRUE(QDir().mkpath(SnapshotFolder()));
        // An earlier snapshot under the name the next one would take first.
        m_earlier = QDir(SnapshotFolder()).filePath(SnapshotFileName(kCamera, 0, kTime));
        ASSERT_TRUE(QImage(QSize(4, 4), QImage::Format_RGB888).save(m_earlier));
        QFile earlier(m_earlier);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        m_earlierBytes = earlier.readAll();
    }

    // Saves in a child process with the limits given; its wait status.
    static int SaveInChild(rlim_t fileSizeLimit, bool ignoreTooLarge) {
        const CDib dib = Noise();
        const pid_t child = fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            const rlimit fileSize{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_CORE, &noCore);
            setrlimit(RLIMIT_FSIZE, &fileSize);
            // SIGXFSZ kills at the write that passes the limit; ignored, the write fails
            // with EFBIG as on a full disk.
            std::signal(SIGXFSZ, ignoreTooLarge ? SIG_IGN : SIG_DFL);
            const CString path = SaveSnapshot(dib, kCamera, 0, kTime);
            _exit(path.isEmpty() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // Only the earlier snapshot, whole: no partial picture, under any name a picture has.
    void ExpectOnlyTheEarlierSnapshot() const {
        const QStringList files =
            QDir(SnapshotFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
        EXPECT_EQ(files.join(QStringLiteral(", ")).toStdString(),
                  QFileInfo(m_earlier).fileName().toStdString());
        QFile earlier(m_earlier);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), m_earlierBytes);
    }

    CTempConfig m_config;
    QTemporaryDir m_pictures;
    QString m_earlier;
    QByteArray m_earlierBytes;
};

TEST_F(SnapshotWriteTest, AKillAtTheFirstWriteLeavesNoPartialPicture) {
    const int status = SaveInChild(0, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to be killed at its first write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    ExpectOnlyTheEarlierSnapshot();
}

TEST_F(SnapshotWriteTest, AFullDiskLeavesNoPartialPictureAndIsReported) {
    // A small tmpfs as the folder where this test may mount one; else a file size limit, which
    // fails the writes as a full disk does.
    const QByteArray folder = QFile::encodeName(SnapshotFolder());
    const QByteArray options = "size=" + QByteArray::number(kFullDiskBytes);
    const bool mounted = mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) == 0;
    if (mounted) {
        ASSERT_TRUE(QImage(QSize(4, 4), QImage::Format_RGB888).save(m_earlier));
        QFile earlier(m_earlier);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        m_earlierBytes = earlier.readAll();
    }
    RecordProperty("full_disk", mounted ? "tmpfs" : "RLIMIT_FSIZE");
    const int status = SaveInChild(mounted ? RLIM_INFINITY : kFullDiskBytes, true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save was to report that it failed";
    ExpectOnlyTheEarlierSnapshot();
    if (mounted) {
        EXPECT_EQ(umount(folder.constData()), 0);
    }
}

}  // namespace
