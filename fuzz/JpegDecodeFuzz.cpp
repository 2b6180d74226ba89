// A JPEG payload from the server, decoded as the display decodes a picture it shows: band by
// band, each band told while it is fresh. The bands come in order and cover the picture once,
// and the picture is the same as a decode that tells nobody; a failure leaves no picture.
#include "platform/JpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxPayload = 200'000;
// What a handheld's video rectangle asks for: a header claiming more is refused unread, as the
// display refuses it, so that a few bytes never cost the time of a huge picture.
const std::int64_t kMaxPixels = PicturePixelLimit(640, 480);

class CBandChecker final : public CDecodedRows {
public:
    void OnRows(const CDib& picture, int top, int bottom) override {
        if (top != m_next || bottom <= top || bottom > picture.GetHeight() ||
            (m_width != 0 && picture.GetWidth() != m_width)) {
            std::abort();
        }
        m_width = picture.GetWidth();
        m_next = bottom;
    }

    int GetNext() const { return m_next; }

private:
    int m_next = 0;
    int m_width = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxPayload) {
        return -1;
    }
    // The thread's decoder keeps the tables of the last picture for one that lacks them, so the
    // two decodes compared start after a first one of the same payload.
    CDib warm;
    DecodeJpeg(data, size, &warm, kMaxPixels);
    CDib banded;
    CBandChecker bands;
    const bool decoded = DecodeJpeg(data, size, &banded, bands, kMaxPixels);
    if (!decoded) {
        if (!banded.IsEmpty()) {
            std::abort();
        }
        return 0;
    }
    if (banded.IsEmpty() || bands.GetNext() != banded.GetHeight()) {
        std::abort();
    }
    // A bitmap of the right size is decoded into as it is: it must come out the same.
    CDib plain(banded.GetWidth(), banded.GetHeight());
    if (!DecodeJpeg(data, size, &plain, kMaxPixels) || plain.GetSize() != banded.GetSize() ||
        std::memcmp(plain.GetPixels(), banded.GetPixels(), plain.GetSize()) != 0) {
        std::abort();
    }
    return 0;
}
