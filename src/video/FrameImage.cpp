/*
 * Tests for a stored picture, and empties bitmap and text together.
 */
#include "video/FrameImage.h"

bool FrameImage::IsPicture() const {
    return !bitmap.IsEmpty() && bitmap.GetWidth() >= 1 && bitmap.GetHeight() >= 1;
}

void FrameImage::Free() {
    bitmap = CDib();
    text.clear();
}
