// kestro-artwork OUTDIR: draws the program's pictures and writes them as PNG files.
#include "Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    // Drawing needs no screen; this way it runs in the build and in the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        err << "usage: kestro-artwork OUTDIR\n";
        return 2;
    }
    const QDir folder(arguments[1]);
    if (!QDir().mkpath(folder.absolutePath())) {
        err << "kestro-artwork: cannot create " << folder.absolutePath() << Qt::endl;
        return 1;
    }
    for (const artwork::ArtworkFile& file : artwork::DrawAllArtwork()) {
        const QString path = folder.absoluteFilePath(file.fileName);
        if (!file.image.save(path, "PNG")) {
            err << "kestro-artwork: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    return 0;
}
