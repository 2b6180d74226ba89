// kestro-artwork OUTDIR: draws the program's pictures and writes them as PNG files.
// kestro-artwork --desktop-icons NAME OUTDIR: writes the application icon named NAME for a
// desktop's icon theme, in the theme's folders under OUTDIR.
#include "Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

constexpr const char* kDesktopIconsOption = "--desktop-icons";

int WriteAll(const QDir& folder, const std::vector<artwork::ArtworkFile>& files, QTextStream& err) {
    for (const artwork::ArtworkFile& file : files) {
        const QString path = folder.absoluteFilePath(file.fileName);
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            err << "kestro-artwork: cannot create " << QFileInfo(path).absolutePath() << Qt::endl;
            return 1;
        }
        if (!file.image.save(path, "PNG")) {
            err << "kestro-artwork: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen; this way it runs in the build and in the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String(kDesktopIconsOption)) {
        return WriteAll(QDir(arguments[3]), artwork::DrawDesktopIcons(arguments[2]), err);
    }
    if (arguments.size() != 2) {
        err << "usage: kestro-artwork OUTDIR\n"
               "       kestro-artwork --desktop-icons NAME OUTDIR\n";
        return 2;
    }
    return WriteAll(QDir(arguments[1]), artwork::DrawAllArtwork(), err);
}
