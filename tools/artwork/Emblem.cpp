// The camera-and-lens emblem in the panel colours: the logo shown while no picture is on the
// screen, and the window and tray icons.
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace artwork {
namespace {

const QColor kPanel = QColor::fromRgb(74, 79, 85);    // COLORREF 0x554F4A
const QColor kField = QColor::fromRgb(59, 63, 68);    // COLORREF 0x443F3B
const QColor kFill = QColor::fromRgb(111, 118, 127);  // COLORREF 0x7F766F
const QColor kLight = QColor::fromRgb(204, 204, 204);

// The emblem is laid out on a 100 x 100 grid and scaled to the picture's size.
constexpr qreal kGrid = 100.0;

// Small icons lose the thin parts, which would only blur at 16 pixels.
enum class Detail { Full, Bold };

void DrawLens(QPainter& painter, const QPointF& centre, qreal radius, Detail detail) {
    const qreal ring = detail == Detail::Full ? 4.0 : 9.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(kField);
    painter.drawEllipse(centre, radius - ring, radius - ring);
    if (detail == Detail::Full) {
        painter.setBrush(kFill);
        painter.drawEllipse(centre, radius - ring - 4.0, radius - ring - 4.0);
        painter.setBrush(kField);
        painter.drawEllipse(centre, radius * 0.4, radius * 0.4);
    }
    const qreal glint = detail == Detail::Full ? radius * 0.15 : radius * 0.22;
    painter.setBrush(kLight);
    painter.drawEllipse(centre + QPointF(-radius * 0.3, -radius * 0.3), glint, glint);
}

void DrawCamera(QPainter& painter, Detail detail) {
    const qreal frame = detail == Detail::Full ? 3.0 : 6.0;
    QPainterPath body;
    body.addRoundedRect(QRectF(12, 30, 76, 50), 8, 8);
    QPainterPath finder;
    finder.addRoundedRect(QRectF(22, 20, 26, 16), 4, 4);
    painter.setPen(QPen(kLight, frame, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kFill);
    painter.drawPath(body.united(finder));
    if (detail == Detail::Full) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLight);
        painter.drawRoundedRect(QRectF(70, 37, 10, 6), 2, 2);
    }
    DrawLens(painter, QPointF(50, 56), detail == Detail::Full ? 21.0 : 24.0, detail);
}

QImage BlankIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void ScaleToGrid(QPainter& painter, int size) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / kGrid, size / kGrid);
}

}  // namespace

QImage DrawLogo() {
    // Copied as it is onto a black screen, so the picture is opaque.
    QImage logo(kLogoSize, kLogoSize, QImage::Format_RGB32);
    logo.fill(kPanel);
    QPainter painter(&logo);
    ScaleToGrid(painter, kLogoSize);
    DrawCamera(painter, Detail::Full);
    return logo;
}

QImage DrawApplicationIcon(int size) {
    QImage icon = BlankIcon(size);
    QPainter painter(&icon);
    ScaleToGrid(painter, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanel);
    painter.drawRoundedRect(QRectF(0, 0, kGrid, kGrid), 18, 18);
    DrawCamera(painter, size >= 32 ? Detail::Full : Detail::Bold);
    return icon;
}

QImage DrawTrayIcon(int size) {
    // The tray is crowded and small: the lens alone.
    QImage icon = BlankIcon(size);
    QPainter painter(&icon);
    ScaleToGrid(painter, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanel);
    painter.drawEllipse(QRectF(0, 0, kGrid, kGrid));
    DrawLens(painter, QPointF(kGrid / 2, kGrid / 2), 42.0,
             size >= 32 ? Detail::Full : Detail::Bold);
    return icon;
}

std::vector<ArtworkFile> DrawAllArtwork() {
    std::vector<ArtworkFile> files;
    files.push_back({QStringLiteral("icon_sheet_191.png"), DrawIconSheet()});
    files.push_back({QStringLiteral("logo_156.png"), DrawLogo()});
    for (const int size : kIconGroupSizes) {
        files.push_back({QStringLiteral("icon_%1_%2.png").arg(kApplicationIconGroup).arg(size),
                         DrawApplicationIcon(size)});
        files.push_back(
            {QStringLiteral("icon_%1_%2.png").arg(kTrayIconGroup).arg(size), DrawTrayIcon(size)});
    }
    return files;
}

std::vector<ArtworkFile> DrawDesktopIcons(const QString& name) {
    std::vector<ArtworkFile> files;
    files.reserve(kDesktopIconSizes.size());
    for (const int size : kDesktopIconSizes) {
        files.push_back({QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name),
                         DrawApplicationIcon(size)});
    }
    return files;
}

}  // namespace artwork
