// The platform's picture decoder: a baseline JPEG payload into a 32-bit top-down bitmap in the
// window surface's pixel format, the layout the drawing code copies from and the block updates
// patch in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Gives a bitmap's pixels back; their alignment goes with them.
struct CDibPixelsRelease {
    std::size_t alignment = 0;
    void operator()(std::uint32_t* pixels) const;
};

// A 32-bit top-down bitmap, pixels 0xFFRRGGBB (the window surface's and QImage::Format_RGB32's
// layout), the picture's top row first, rows of exactly width pixels.
class CDib {
public:
    static constexpr int kBytesPerPixel = 4;

    CDib() = default;
    // Opaque black; throws std::invalid_argument unless both sides are at least 1.
    CDib(int width, int height);
    CDib(CDib&& other) noexcept;
    CDib& operator=(CDib&& other) noexcept;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;
    ~CDib() = default;

    // Row length in bytes for a width.
    static int StrideFor(int width);

    bool IsEmpty() const { return m_pixels == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStride() const { return m_stride; }
    std::uint8_t* GetPixels() { return reinterpret_cast<std::uint8_t*>(m_pixels.get()); }
    const std::uint8_t* GetPixels() const {
        return reinterpret_cast<const std::uint8_t*>(m_pixels.get());
    }
    // Row y from the top.
    std::uint32_t* Row(int y) { return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const {
        return m_pixels.get() + static_cast<std::ptrdiff_t>(y) * m_width;
    }
    std::size_t GetSize() const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::unique_ptr<std::uint32_t[], CDibPixelsRelease> m_pixels;
};

// Largest width and largest height accepted; a header claiming more is refused unread.
inline constexpr int kMaxDecodeDimension = 10000;
// Most pixels accepted in any case: more than a picture shown on any screen needs. A header
// claiming more is refused unread, so a few bytes cannot cost the memory and time of a huge
// picture.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{4096} * 4096;

// Most pixels accepted when pictures of askedWidth x askedHeight were asked for (the video
// rectangle in device pixels, never larger than the screen): four times that area, for a server
// that sends the nearest size it has, and never more than kMaxPicturePixels. Nothing asked (a
// side of 0) leaves kMaxPicturePixels.
std::int64_t PicturePixelLimit(int askedWidth, int askedHeight);

// Decodes a JPEG into out, into its pixel memory when it already has the picture's size. A header
// that claims more than maxPixels is a bad picture like an undecodable one, refused before any
// pixel is decoded. On failure returns false and leaves out empty. Safe to call from several
// threads at once.
bool DecodeJpeg(const std::uint8_t* data, std::size_t length, CDib* out,
                std::int64_t maxPixels = kMaxPicturePixels);

// Told of each band of rows as soon as the decoder wrote it, while it is still in the cache:
// picture rows [top, bottom), top row 0. The bands come top to bottom and cover the picture; on
// a failure they stop, and the picture is then no longer there.
class CDecodedRows {
public:
    virtual ~CDecodedRows() = default;
    virtual void OnRows(const CDib& picture, int top, int bottom) = 0;
};

// The same, telling rows of each band as it is done.
bool DecodeJpeg(const std::uint8_t* data, std::size_t length, CDib* out, CDecodedRows& rows,
                std::int64_t maxPixels = kMaxPicturePixels);

// What the decoder did since the program started, in every thread.
struct JpegCounts {
    std::uint64_t decoded = 0;  // pictures whose pixels it began to decode
    std::uint64_t bad = 0;      // calls that left no picture, the refused ones included
    std::uint64_t refused = 0;  // of those, headers claiming more pixels than allowed
};
JpegCounts GetJpegCounts();
