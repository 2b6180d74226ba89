// Where the shipped pictures live in the Qt resource system (src/res/resources.qrc).
#pragma once

#include <QString>

inline constexpr int kIconSheetBitmap = 191;
inline constexpr int kLogoBitmap = 156;
inline constexpr int kBigIconGroup = 137;
inline constexpr int kTrayIconGroup = 128;

// ":/bitmaps/191" for bitmap 191.
QString BitmapResourcePath(int bitmap);
// ":/icons/137/32" for the 32 pixel picture of icon group 137.
QString IconResourcePath(int group, int size);
