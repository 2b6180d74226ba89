// The cells of the shared icon sheet, drawn onto a device context by every window of the
// program and by the video display's overlay.
#pragma once

#include "platform/Geometry.h"

#include <QImage>
#include <QString>

class CDC;

inline constexpr int kIconCell = 16;
inline constexpr int kIconsPerRow = 4;
// Pixels of this colour in the sheet leave the destination as it is.
inline constexpr std::uint32_t kIconTransparent = 0x808000;

// Where a shipped bitmap lies among the compiled-in pictures. The models link the pictures but
// not the resource library's code, which their boundary check would not find.
QString ShippedBitmapPath(int bitmap);

// The icon sheet as a 32-bit image, loaded on first use and kept for the whole run; a null image
// when it cannot be loaded (the next call tries again, and the user-interface thread says so).
QImage GetIconSheet();

// Top-left of icon's cell in the sheet; icons are numbered from 1.
POINT IconCellOrigin(int icon);

// Nothing is drawn when the sheet cannot be loaded or dc is null.
void DrawIcon16(int icon, int x, int y, CDC* dc);
void DrawIcon32(int icon, int x, int y, CDC* dc);
