// One decoded picture (a 24-bit bottom-up bitmap) or the text of a text frame.
#pragma once

#include "platform/JpegDecoder.h"
#include "platform/Text.h"

struct FrameImage {
    CDib bitmap;
    CString text;

    bool IsPicture() const;
    bool IsText() const { return !text.isEmpty(); }
    void Free();
};
