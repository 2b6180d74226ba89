/*
 * Decides for each picture whether nothing, a block update or a whole JPEG goes out. Encode
 * compares the picture with m_reference and refreshes only the blocks it sends, so a slow drift
 * adds up against the old pixels until it passes the threshold. The reference is right only if the
 * client receives the encoded pictures in order; when one is dropped, Reset must follow. A failed
 * compression drops the reference as well, which makes the next picture whole.
 */
#include "FrameEncoder.h"

#include "core/LittleEndian.h"
#include "wire/WireProtocol.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace demo {

namespace {

constexpr int kPixelBytes = 4;  // blue, green, red, pad
constexpr int kBlockRowBytes = CFrameEncoder::kBlock * kPixelBytes;
constexpr int kMaskAt = 2;  // after the signed 16-bit mask size in bits

bool BlockChanged(const QImage& a, const QImage& b, int bx, int by) {
    for (int r = 0; r < CFrameEncoder::kBlock; ++r) {
        const int y = by * CFrameEncoder::kBlock + r;
        const std::uint8_t* pa = a.constScanLine(y) + bx * kBlockRowBytes;
        const std::uint8_t* pb = b.constScanLine(y) + bx * kBlockRowBytes;
        for (int i = 0; i < kBlockRowBytes; ++i) {
            // The pad byte carries no picture and is skipped. Against 100, a channel value of 116
            // is still unchanged and 117 is a change.
            if (i % kPixelBytes != 3 && std::abs(pa[i] - pb[i]) > CFrameEncoder::kThreshold) {
                return true;
            }
        }
    }
    return false;
}

// Positions count blocks, not pixels, and both pictures must have four bytes per pixel.
void CopyBlock(const QImage& from, int fx, int fy, QImage* to, int tx, int ty) {
    for (int r = 0; r < CFrameEncoder::kBlock; ++r) {
        std::memcpy(to->scanLine(ty * CFrameEncoder::kBlock + r) + tx * kBlockRowBytes,
                    from.constScanLine(fy * CFrameEncoder::kBlock + r) + fx * kBlockRowBytes,
                    kBlockRowBytes);
    }
}

}  // namespace

CFrameEncoder::CFrameEncoder() : m_compressor(tjInitCompress()) {}

CFrameEncoder::~CFrameEncoder() {
    if (m_compressor != nullptr) {
        tjDestroy(m_compressor);
    }
}

void CFrameEncoder::Reset() {
    m_reference = QImage();
    m_sinceKey = 0;
}

// On failure out keeps its old content.
bool CFrameEncoder::CompressJpeg(const std::uint8_t* pixels, int width, int height, int pitch,
                                 int quality, std::vector<std::uint8_t>* out) {
    if (m_compressor == nullptr) {
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With jpeg null, the library allocates the buffer itself; it must be released with tjFree on
    // both paths.
    const int result = tjCompress2(m_compressor, pixels, width, pitch, height, TJPF_BGRX, &jpeg,
                                   &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    if (result != 0 || jpeg == nullptr) {
        tjFree(jpeg);
        return false;
    }
    out->assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return true;
}

bool CFrameEncoder::EncodeWhole(const QImage& image, int quality, CEncodedPicture* out) {
    out->flags = wire::kFrameJpeg;
    // Counts whole blocks only: a 20 x 20 picture gives 4, although its edge pixels are sent too.
    out->changedBlocks = (image.width() / kBlock) * (image.height() / kBlock);
    if (!CompressJpeg(image.constBits(), image.width(), image.height(),
                      static_cast<int>(image.bytesPerLine()), quality, &out->data)) {
        Reset();
        return false;
    }
    // A deep copy, so that drawing the next picture into the same buffer cannot change the
    // reference.
    m_reference = image.copy();
    m_sinceKey = 0;
    return true;
}

bool CFrameEncoder::Encode(const QImage& image, int quality, CEncodedPicture* out) {
    out->flags = 0;
    out->data.clear();
    out->changedBlocks = 0;
    const int columns = image.width() / kBlock;
    const int rows = image.height() / kBlock;
    // The client patches whole blocks only: a picture whose sides are not multiples of 8 has
    // edge pixels that a block update cannot reach, so it always goes whole.
    const bool blocksCoverPicture =
        image.width() % kBlock == 0 && image.height() % kBlock == 0 && columns * rows > 0;
    // The counter stands last, so it grows only when an update is possible, and pictures without a
    // change count as well. After a whole picture at most 49 calls can pass before the next whole
    // one.
    if (m_reference.isNull() || m_reference.size() != image.size() || !blocksCoverPicture ||
        ++m_sinceKey >= kKeyInterval) {
        return EncodeWhole(image, quality, out);
    }

    std::vector<int> changed;
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            if (BlockChanged(image, m_reference, bx, by)) {
                changed.push_back(by * columns + bx);
            }
        }
    }
    const int total = columns * rows;
    if (changed.empty()) {
        return true;  // the client's picture already shows this one
    }
    // For 640 x 480 there are 4800 blocks: 1680 changed ones still go as an update, 1681 go whole.
    if (static_cast<int>(changed.size()) * 100 > total * kMaxChangedPercent) {
        return EncodeWhole(image, quality, out);
    }

    // The changed blocks, packed left to right and top to bottom into a near-square picture.
    const int n = static_cast<int>(changed.size());
    const int packedColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Rounds up: 10 blocks give 4 columns and 3 rows, and the last two places stay black.
    const int packedRows = (n + packedColumns - 1) / packedColumns;
    QImage packed(packedColumns * kBlock, packedRows * kBlock, QImage::Format_RGB32);
    packed.fill(Qt::black);
    for (int i = 0; i < n; ++i) {
        const int k = changed[static_cast<std::size_t>(i)];
        CopyBlock(image, k % columns, k / columns, &packed, i % packedColumns, i / packedColumns);
        // Brings the reference up to date for the sent blocks only; the others keep the pixels the
        // client was last sent.
        CopyBlock(image, k % columns, k / columns, &m_reference, k % columns, k / columns);
    }
    std::vector<std::uint8_t> jpeg;
    if (!CompressJpeg(packed.constBits(), packed.width(), packed.height(),
                      static_cast<int>(packed.bytesPerLine()), quality, &jpeg)) {
        // The reference already holds blocks that will not be sent, so it no longer matches the
        // client.
        Reset();
        return false;
    }
    // The mask size in bits is the block count; the reader takes (bits >> 3) + 1 bytes.
    const int maskBytes = (total >> 3) + 1;
    // 4800 blocks take 601 mask bytes, the last one unused, so the JPEG starts at byte 603.
    out->data.assign(static_cast<std::size_t>(kMaskAt) + static_cast<std::size_t>(maskBytes), 0);
    WriteU16(out->data.data(), static_cast<std::uint16_t>(total));
    for (int k : changed) {
        // Lowest bit first: block 10 is bit 2 of mask byte 1. Ascending block numbers match the
        // order of the packed blocks.
        out->data[static_cast<std::size_t>(kMaskAt) + static_cast<std::size_t>(k / 8)] |=
            static_cast<std::uint8_t>(1U << (k % 8));
    }
    out->data.insert(out->data.end(), jpeg.begin(), jpeg.end());
    out->flags = wire::kFrameBlocks;
    out->changedBlocks = n;
    return true;
}

}  // namespace demo
