/*
 * Compresses pixels in memory with TurboJPEG and copies the result into a vector.
 */
#include "support/TestJpeg.h"

#include <turbojpeg.h>

JpegBytes EncodeTestJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                         int pixelFormat, int subsampling, int quality) {
    const tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Rows are width * 3 bytes apart, without padding. The null buffer makes the library allocate
    // one, hence tjFree.
    const int result = tjCompress2(encoder, pixels.data(), width, width * 3, height, pixelFormat,
                                   &jpeg, &size, subsampling, quality, 0);
    JpegBytes out;
    if (result == 0) {
        out.assign(jpeg, jpeg + size);
    }
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}
