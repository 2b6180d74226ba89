/*
 * Turns a received bitmap into a PNG file in the user's pictures folder. SaveSnapshot drives the
 * chain: it copies the pixels into an image, makes sure the folder exists, builds a name from the
 * cleaned camera name and the time, and looks for a free path before writing. Nothing is kept
 * between calls, and each failure comes back as an empty path.
 */
#include "ui/main/Snapshot.h"

#include "platform/Gdi.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>

namespace {

constexpr const char* kFolderName = "PocketKestro-C";
constexpr const char* kExtension = ".png";
constexpr const char* kFormat = "PNG";
constexpr const char* kUnfitCharacters = "/\\:*?\"<>|";
constexpr char16_t kFirstNonAscii = 0x80;
// Gives up after this many taken names rather than looping over a folder it cannot read.
constexpr int kMaxCopies = 1000;

// The range test must come before strchr: toLatin1 gives 0 for characters beyond Latin-1, and
// strchr would find that 0 at the list's end and mark them unfit. "Gate 1/2" becomes "Gate 1_2".
CString FitForFileName(const CString& text) {
    CString fitted;
    for (const QChar c : text) {
        const bool unfit =
            c.unicode() < QChar::Space || (c.unicode() < kFirstNonAscii &&
                                           std::strchr(kUnfitCharacters, c.toLatin1()) != nullptr);
        fitted += unfit ? QChar(u'_') : c;
    }
    // Trimming makes a name of blanks alone empty, so SnapshotFileName falls back to the camera's
    // number.
    return fitted.trimmed();
}

}  // namespace

CString SnapshotFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QLatin1String(kFolderName));
}

CString SnapshotFileName(const CString& cameraName, int camera, const SYSTEMTIME& time) {
    CString name = FitForFileName(cameraName);
    if (name.isEmpty()) {
        name = FormatText(QStringLiteral("Camera %d"), camera + 1);
    }
    return name +
           FormatText(QStringLiteral(" %04d-%02d-%02d %02d-%02d-%02d"),
                      static_cast<int>(time.wYear), static_cast<int>(time.wMonth),
                      static_cast<int>(time.wDay), static_cast<int>(time.wHour),
                      static_cast<int>(time.wMinute), static_cast<int>(time.wSecond)) +
           QLatin1String(kExtension);
}

QImage ImageOfDib(const CDib& dib) {
    if (dib.IsEmpty()) {
        return {};
    }
    // The conversion copies: the image owns its pixels once the picture changes.
    return QImage(dib.GetPixels(), dib.GetWidth(), dib.GetHeight(), dib.GetStride(),
                  QImage::Format_RGB32)
        .convertToFormat(QImage::Format_RGB888);
}

CString SaveSnapshot(const CDib& dib, const CString& cameraName, int camera,
                     const SYSTEMTIME& time) {
    const QImage image = ImageOfDib(dib);
    const QDir folder(SnapshotFolder());
    if (image.isNull() || !folder.mkpath(QStringLiteral("."))) {
        return {};
    }
    const CString name = SnapshotFileName(cameraName, camera, time);
    // The stem lets the copy number go before the extension, as in "Gate 2024-05-01 10-20-30
    // (2).png".
    const CString stem = name.chopped(static_cast<qsizetype>(std::strlen(kExtension)));
    CString path = folder.filePath(name);
    // Names are only exact to the second, so two pictures of one camera can collide. The last name
    // tried ends in " (1000)".
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        if (copy > kMaxCopies) {
            return {};
        }
        path = folder.filePath(stem + FormatText(QStringLiteral(" (%d)"), copy) +
                               QLatin1String(kExtension));
    }
    // Through a temporary file renamed at the end: a kill, a full disk or an error leaves no
    // partial picture under the name.
    QSaveFile file(path);
    // Evaluation stops at the first failure, so commit is reached only after the whole image was
    // encoded. Without it the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, kFormat) || !file.commit()) {
        return {};
    }
    return path;
}
