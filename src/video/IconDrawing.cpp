#include "video/IconDrawing.h"

#include "platform/Feedback.h"
#include "platform/Gdi.h"
#include "res/Resources.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {

constexpr int kBigIcon = 32;

// The data connection's thread draws the overlay too, so the first load is serialised.
std::mutex g_iconSheetMutex;
// Null until the first load succeeds; kept for the whole run.
QImage g_iconSheet;

QString IconSheetPath() {
    return ShippedBitmapPath(kIconSheetBitmap);
}

void DrawIcon(int icon, int x, int y, int size, CDC* dc) {
    if (dc == nullptr || icon < 1) {
        return;
    }
    const QImage sheet = GetIconSheet();
    if (sheet.isNull()) {
        return;
    }
    const CDC source(sheet);
    const POINT cell = IconCellOrigin(icon);
    dc->TransparentImage(x, y, size, size, source, cell.x, cell.y, kIconCell, kIconCell,
                         kIconTransparent);
}

}  // namespace

QImage GetIconSheet() {
    {
        const std::lock_guard lock(g_iconSheetMutex);
        if (g_iconSheet.isNull()) {
            g_iconSheet = QImage(IconSheetPath()).convertToFormat(QImage::Format_RGB32);
        }
        if (!g_iconSheet.isNull()) {
            return g_iconSheet;
        }
    }
    // Only the user-interface thread tells the user: a drawing thread holds the video display's
    // lock, and waiting there for the box could stop the very thread that must show it.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        AfxMessageBox(QStringLiteral("Cannot load the icon sheet %1.").arg(IconSheetPath()));
    }
    return QImage();
}

QString ShippedBitmapPath(int bitmap) {
    return QStringLiteral(":/bitmaps/%1").arg(bitmap);
}

POINT IconCellOrigin(int icon) {
    return POINT{(icon - 1) % kIconsPerRow * kIconCell, (icon - 1) / kIconsPerRow * kIconCell};
}

void DrawIcon16(int icon, int x, int y, CDC* dc) {
    DrawIcon(icon, x, y, kIconCell, dc);
}

void DrawIcon32(int icon, int x, int y, CDC* dc) {
    DrawIcon(icon, x, y, kBigIcon, dc);
}
