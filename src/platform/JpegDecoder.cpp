#include "platform/JpegDecoder.h"

#include <turbojpeg.h>

#include <stdexcept>
#include <utility>

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kRowAlignment = 4;

// A handle keeps its decoder's tables between pictures; one per thread, because a handle must
// not be used by two threads at once.
class CDecompressor {
public:
    CDecompressor() = default;
    ~CDecompressor() { Discard(); }
    CDecompressor(const CDecompressor&) = delete;
    CDecompressor& operator=(const CDecompressor&) = delete;

    // Null when the library could not make one; tried again on the next picture.
    tjhandle Get() {
        if (m_handle == nullptr) {
            m_handle = tjInitDecompress();
        }
        return m_handle;
    }

    // After some failed header reads (a frame with a zero side, for one) this library version
    // leaves the handle mid-header and fails the next picture too; a handle that failed is
    // therefore replaced rather than reused.
    void Discard() {
        if (m_handle != nullptr) {
            tjDestroy(m_handle);
            m_handle = nullptr;
        }
    }

private:
    tjhandle m_handle = nullptr;
};

CDecompressor& ThreadDecompressor() {
    thread_local CDecompressor decompressor;
    return decompressor;
}

// -1 with a warning is still a decoded picture. Warnings are what the decoder recovers from:
// data cut short (the rest of the picture is filled in), stray bytes before a marker, which
// some cameras always send. A picture with a damaged bottom stays on screen only until the next
// frame, while refusing it would flash the logo and drop the block updates that follow. The
// library also reports a fatal error that follows a warning as a warning; rows the decoder never
// reached are black in a new bitmap and keep the last picture's pixels in a reused one.
bool Succeeded(tjhandle handle, int result) {
    return result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

bool IsAcceptedDimension(int size) {
    return size >= 1 && size <= kMaxDecodeDimension;
}

}  // namespace

CDib::CDib(int width, int height) : m_width(width), m_height(height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("CDib: a side below 1 pixel");
    }
    m_stride = StrideFor(width);
    m_pixels = std::make_unique<std::uint8_t[]>(GetSize());
}

CDib::CDib(CDib&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_stride(std::exchange(other.m_stride, 0)),
      m_pixels(std::move(other.m_pixels)) {}

CDib& CDib::operator=(CDib&& other) noexcept {
    if (this != &other) {
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_pixels = std::move(other.m_pixels);
    }
    return *this;
}

int CDib::StrideFor(int width) {
    return (width * kBytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

std::size_t CDib::GetSize() const {
    return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height);
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t length, CDib* out) {
    // Emptied on every way out but success; a bitmap of the picture's size is decoded into as
    // it is, without a new allocation and its zero fill for every frame of a stream.
    CDib reused = std::move(*out);
    if (data == nullptr || length == 0) {
        return false;
    }
    CDecompressor& decompressor = ThreadDecompressor();
    const tjhandle handle = decompressor.Get();
    if (handle == nullptr) {
        return false;
    }

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    const int header =
        tjDecompressHeader3(handle, data, length, &width, &height, &subsampling, &colourSpace);
    if (!Succeeded(handle, header)) {
        decompressor.Discard();
        return false;
    }
    // A header read cut short by a warning may leave the sizes untouched (still 0).
    if (!IsAcceptedDimension(width) || !IsAcceptedDimension(height)) {
        decompressor.Discard();
        return false;
    }

    CDib picture = reused.GetWidth() == width && reused.GetHeight() == height ? std::move(reused)
                                                                              : CDib(width, height);
    const int result = tjDecompress2(handle, data, length, picture.GetPixels(), width,
                                     picture.GetStride(), height, TJPF_BGR, TJFLAG_BOTTOMUP);
    if (!Succeeded(handle, result)) {
        decompressor.Discard();
        return false;
    }
    *out = std::move(picture);
    return true;
}
