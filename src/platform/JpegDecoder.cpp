#include "platform/JpegDecoder.h"

// The library's header uses FILE and size_t without including their headers.
#include <cstdio>

#include <jpeglib.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
// Pixels start on a cache line, so that the drawing code's vector loads of a row never split
// one at the row's start.
constexpr std::size_t kLineAlignment = 64;
// A picture of at least a huge page lies on huge pages where the system gives them: a 1080p
// picture is 8 MB, and in 4 KB pages each row the transpose walks down lies on a page of its own.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t AlignmentFor(std::size_t bytes) {
    return bytes >= kHugePage ? kHugePage : kLineAlignment;
}

std::uint32_t* AllocatePixels(std::size_t bytes) {
    const std::size_t alignment = AlignmentFor(bytes);
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* memory = ::operator new (rounded, std::align_val_t{alignment});
    if (alignment == kHugePage) {
        ::madvise(memory, rounded, MADV_HUGEPAGE);  // advice only: small pages work as well
    }
    return static_cast<std::uint32_t*>(memory);
}

// Rows decoded before they are told: a band of the widest picture asked for still fits in a
// core's cache together with what the listener draws from it.
constexpr int kBandRows = 32;

// The library reports a fatal error through a callback that must not return: it jumps back into
// the step that called the library. Each step is therefore one plain function with nothing alive
// across the jump that has a destructor; what outlives a jump lives in these records.
struct CJpegErrors {
    jpeg_error_mgr manager;  // first: the library's pointer to it points to the whole record
    std::jmp_buf jump;
    // Warnings are what the decoder recovers from: data cut short (the rest of the picture is
    // filled in), stray bytes before a marker, which some cameras always send.
    bool warned;
};

struct CJpegReader {
    jpeg_decompress_struct info;
    CJpegErrors errors;
};

// What the pixel step works on, and how far it got.
struct CPixelJob {
    CDib* picture;
    CDecodedRows* rows;  // null: nobody listens
    int done;            // rows written, from the top
    bool fatal;
};

// NOLINTBEGIN(cert-err52-cpp): the library's only way back from a fatal error is a jump.
[[noreturn]] void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<CJpegErrors*>(info->err)->jump, 1);
}

void NoteMessage(j_common_ptr info, int level) {
    if (level < 0) {
        reinterpret_cast<CJpegErrors*>(info->err)->warned = true;
    }
}

void WriteNothing(j_common_ptr /*info*/) {}

bool CreateReader(CJpegReader* reader) {
    reader->info.err = jpeg_std_error(&reader->errors.manager);
    reader->errors.manager.error_exit = JumpOnError;
    reader->errors.manager.emit_message = NoteMessage;
    reader->errors.manager.output_message = WriteNothing;
    if (setjmp(reader->errors.jump) != 0) {
        jpeg_destroy_decompress(&reader->info);
        return false;
    }
    jpeg_create_decompress(&reader->info);
    return true;
}

// A fatal error in the header is a failure whatever warning came before: there are no pixels.
bool ReadHeader(CJpegReader* reader, const std::uint8_t* data, std::size_t length) {
    reader->errors.warned = false;
    if (setjmp(reader->errors.jump) != 0) {
        return false;
    }
    // Whatever the last picture left behind (an exception in a listener, a failure) ends here.
    jpeg_abort_decompress(&reader->info);
    jpeg_mem_src(&reader->info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&reader->info, TRUE);
    return true;
}

// The library writes blue, green, red and an opaque fourth byte, which in memory is the surface's
// 0xFFRRGGBB; each band is told once written.
void ReadPixels(CJpegReader* reader, CPixelJob* job) {
    if (setjmp(reader->errors.jump) != 0) {
        job->fatal = true;
        return;
    }
    jpeg_decompress_struct* info = &reader->info;
    info->out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(info);
    std::uint8_t* const bits = job->picture->GetPixels();
    const std::ptrdiff_t stride = job->picture->GetStride();
    const int height = job->picture->GetHeight();
    JSAMPROW band[kBandRows];
    while (job->done < height) {
        const int top = job->done;
        const int bottom = std::min(top + kBandRows, height);
        for (int y = top; y < bottom; ++y) {
            band[y - top] = bits + static_cast<std::ptrdiff_t>(y) * stride;
        }
        while (static_cast<int>(info->output_scanline) < bottom) {
            const int at = static_cast<int>(info->output_scanline);
            if (jpeg_read_scanlines(info, band + (at - top),
                                    static_cast<JDIMENSION>(bottom - at)) == 0) {
                job->fatal = true;  // a memory source never waits for data: this is no picture
                return;
            }
        }
        job->done = bottom;
        if (job->rows != nullptr) {
            job->rows->OnRows(*job->picture, top, bottom);
        }
    }
    jpeg_finish_decompress(info);
}
// NOLINTEND(cert-err52-cpp)

// One reader per thread keeps the library's tables between pictures; a reader must not be used
// by two threads at once.
class CDecompressor {
public:
    CDecompressor() = default;
    ~CDecompressor() { Discard(); }
    CDecompressor(const CDecompressor&) = delete;
    CDecompressor& operator=(const CDecompressor&) = delete;

    // Null when the library could not make one; tried again on the next picture.
    CJpegReader* Get() {
        if (m_reader == nullptr) {
            // The library keeps pointers into the record: it must never move.
            auto reader = std::make_unique<CJpegReader>();
            if (CreateReader(reader.get())) {
                m_reader = std::move(reader);
            }
        }
        return m_reader.get();
    }

    void Discard() {
        if (m_reader != nullptr) {
            jpeg_destroy_decompress(&m_reader->info);
            m_reader.reset();
        }
    }

private:
    std::unique_ptr<CJpegReader> m_reader;
};

CDecompressor& ThreadDecompressor() {
    thread_local CDecompressor decompressor;
    return decompressor;
}

bool IsAcceptedDimension(JDIMENSION size) {
    return size >= 1 && size <= static_cast<JDIMENSION>(kMaxDecodeDimension);
}

struct AtomicCounts {
    std::atomic<std::uint64_t> decoded{0};
    std::atomic<std::uint64_t> bad{0};
    std::atomic<std::uint64_t> refused{0};
};

AtomicCounts& Counts() {
    static AtomicCounts counts;
    return counts;
}

// A fatal error after a warning still leaves a decoded picture: the library reports the end of
// a damaged picture that way. A picture with a damaged bottom stays on screen only until the
// next frame, while refusing it would flash the logo and drop the block updates that follow.
// Rows the decoder never reached are black in a new bitmap and keep the last picture's pixels
// in a reused one.
bool Decode(const std::uint8_t* data, std::size_t length, CDib* out, CDecodedRows* rows,
            std::int64_t maxPixels) {
    // Emptied on every way out but success; a bitmap of the picture's size is decoded into as
    // it is, without a new allocation and its zero fill for every frame of a stream.
    CDib reused = std::move(*out);
    if (data == nullptr || length == 0) {
        return false;
    }
    CDecompressor& decompressor = ThreadDecompressor();
    CJpegReader* const reader = decompressor.Get();
    if (reader == nullptr) {
        return false;
    }
    // A reader that failed starts again from nothing: the tables a broken picture left behind
    // must not stand in for those a later picture lacks.
    if (!ReadHeader(reader, data, length)) {
        decompressor.Discard();
        return false;
    }
    const JDIMENSION width = reader->info.image_width;
    const JDIMENSION height = reader->info.image_height;
    if (!IsAcceptedDimension(width) || !IsAcceptedDimension(height)) {
        decompressor.Discard();
        return false;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (std::int64_t{w} * h > maxPixels) {
        Counts().refused.fetch_add(1, std::memory_order_relaxed);
        decompressor.Discard();
        return false;
    }
    Counts().decoded.fetch_add(1, std::memory_order_relaxed);
    CDib picture =
        reused.GetWidth() == w && reused.GetHeight() == h ? std::move(reused) : CDib(w, h);
    CPixelJob job{&picture, rows, 0, false};
    ReadPixels(reader, &job);
    if (job.fatal && !reader->errors.warned) {
        decompressor.Discard();
        return false;
    }
    if (rows != nullptr && job.done < h) {
        rows->OnRows(picture, job.done, h);  // what the bitmap holds there now
    }
    *out = std::move(picture);
    return true;
}

bool CountedDecode(const std::uint8_t* data, std::size_t length, CDib* out, CDecodedRows* rows,
                   std::int64_t maxPixels) {
    const bool decoded = Decode(data, length, out, rows, maxPixels);
    if (!decoded) {
        Counts().bad.fetch_add(1, std::memory_order_relaxed);
    }
    return decoded;
}

}  // namespace

void CDibPixelsRelease::operator()(std::uint32_t* pixels) const {
    ::operator delete (pixels, std::align_val_t{alignment});
}

CDib::CDib(int width, int height) : m_width(width), m_height(height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("CDib: a side below 1 pixel");
    }
    m_stride = StrideFor(width);
    m_pixels.reset(AllocatePixels(GetSize()));
    m_pixels.get_deleter().alignment = AlignmentFor(GetSize());
    // The fill also faults every page in now, not in the middle of the first decode.
    std::fill_n(m_pixels.get(), static_cast<std::size_t>(width) * height, kOpaqueBlack);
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
    return width * kBytesPerPixel;
}

std::size_t CDib::GetSize() const {
    return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height);
}

std::int64_t PicturePixelLimit(int askedWidth, int askedHeight) {
    constexpr std::int64_t kSlack = 4;
    if (askedWidth <= 0 || askedHeight <= 0) {
        return kMaxPicturePixels;
    }
    return std::min(kSlack * askedWidth * askedHeight, kMaxPicturePixels);
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t length, CDib* out, std::int64_t maxPixels) {
    return CountedDecode(data, length, out, nullptr, maxPixels);
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t length, CDib* out, CDecodedRows& rows,
                std::int64_t maxPixels) {
    return CountedDecode(data, length, out, &rows, maxPixels);
}

JpegCounts GetJpegCounts() {
    const AtomicCounts& counts = Counts();
    return {counts.decoded.load(std::memory_order_relaxed),
            counts.bad.load(std::memory_order_relaxed),
            counts.refused.load(std::memory_order_relaxed)};
}
