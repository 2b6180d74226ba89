// The program's pictures: the icon sheet (bitmap 191), the logo (bitmap 156) and the window
// and tray icons (groups 137 and 128). Every picture is drawn here, so that a change to the
// artwork is a change to this code followed by kestro_artwork_regenerate.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <vector>

namespace artwork {

inline constexpr int kIconSize = 16;
inline constexpr int kIconsPerRow = 4;
inline constexpr int kIconCount = 54;
inline constexpr int kSheetWidth = kIconsPerRow * kIconSize;  // 64
inline constexpr int kSheetHeight = 231;
// Pixels of this colour are not drawn when a cell is copied (COLORREF 0x808000).
inline constexpr QRgb kTransparent = 0xFF008080;

inline constexpr int kLogoSize = 100;
inline constexpr int kApplicationIconGroup = 137;
inline constexpr int kTrayIconGroup = 128;
inline constexpr std::array<int, 3> kIconGroupSizes = {16, 32, 48};
// The sizes a desktop's icon theme looks for first.
inline constexpr std::array<int, 8> kDesktopIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// Top-left corner of icon k (1-based) in the sheet.
QPoint IconCellOrigin(int icon);

// One 16 x 16 cell on the given background; a cell without a picture is all background.
QImage DrawIconCell(int icon, QRgb background);
QImage DrawIconSheet();
QImage DrawLogo();
QImage DrawApplicationIcon(int size);
QImage DrawTrayIcon(int size);

struct ArtworkFile {
    QString fileName;
    QImage image;
};
// Everything the program ships, under the file names of src/res.
std::vector<ArtworkFile> DrawAllArtwork();
// The application icon for a desktop's icon theme: hicolor/SIZExSIZE/apps/NAME.png.
std::vector<ArtworkFile> DrawDesktopIcons(const QString& name);

}  // namespace artwork
