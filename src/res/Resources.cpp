/*
 * Formats resource paths from the given numbers, without checking that a picture exists.
 */
#include "res/Resources.h"

QString BitmapResourcePath(int bitmap) {
    return QStringLiteral(":/bitmaps/%1").arg(bitmap);
}

QString IconResourcePath(int group, int size) {
    return QStringLiteral(":/icons/%1/%2").arg(group).arg(size);
}
