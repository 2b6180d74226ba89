// A block update from the server patches the stored picture in place. Whatever it holds, the
// stored picture keeps its size, and only blocks of that picture can count as changed.
#include "app/ClientApp.h"
#include "video/VideoDisplay.h"

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxPayload = 200'000;
constexpr int kBlock = 8;

struct Stored {
    int width;
    int height;
    Bytes jpeg;
};

Bytes Encode(int width, int height) {
    Bytes pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    const tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, pixels.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size,
                    TJSAMP_444, 90, 0) != 0) {
        std::abort();
    }
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

// Rows of 192 bytes, and rows of 126 bytes padded to 128 with blocks that do not fill them.
const Stored& StoredPicture(std::uint8_t selector) {
    static const Stored pictures[] = {{64, 48, Encode(64, 48)}, {42, 26, Encode(42, 26)}};
    return pictures[selector & 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxPayload + 1) {
        return -1;
    }
    static CVideoDisplay display{&theApp.GetModels()};
    static CVideoDisplay empty;  // never holds a picture
    // Pictures asked for at the stored picture's size: a block picture claiming far more is
    // refused unread.
    for (CVideoDisplay* shown : {&display, &empty}) {
        shown->SetHost(nullptr, RECT{0, 0, 64, 48}, CVideoDisplay::kUpright);
    }
    theApp.m_autoFollow = static_cast<std::uint8_t>(data[0] >> 7);
    theApp.m_ptzState.Reset();

    const Stored& stored = StoredPicture(data[0]);
    display.SetFrame(0, false, stored.jpeg.data(), static_cast<int>(stored.jpeg.size()),
                     FramePayload::kJpeg, true);
    const Bytes payload(data + 1, data + size);  // exactly as long as the payload
    const int length = static_cast<int>(payload.size());
    display.SetFrame(0, false, payload.data(), length, FramePayload::kBlockUpdate, true);

    const int columns = stored.width / kBlock;
    const int rows = stored.height / kBlock;
    if (display.GetPictureWidth() != stored.width || display.GetPictureHeight() != stored.height) {
        std::abort();
    }
    if (length == 0) {
        return 0;  // ignored: the counts are still those of the last update
    }
    const int changed = display.GetChangedBlockCount();
    const POINT centre = display.GetChangeCentre();
    if (changed < 0 || changed > columns * rows) {
        std::abort();
    }
    if (changed > 0 && (centre.x < -columns / 2 || centre.x >= columns - columns / 2 ||
                        centre.y < -rows / 2 || centre.y >= rows - rows / 2)) {
        std::abort();
    }

    empty.SetFrame(0, false, payload.data(), length, FramePayload::kBlockUpdate, true);
    if (empty.GetPictureWidth() != 0 || empty.GetChangedBlockCount() != 0) {
        std::abort();
    }
    return 0;
}
