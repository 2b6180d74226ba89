// Turns rendered pictures into the payloads of VIDEO_FRAME for one connection: a whole JPEG, or
// a block update that carries only the 8 x 8 blocks that changed since the last picture sent.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace demo {

struct CEncodedPicture {
    std::uint16_t flags = 0;  // the payload type's frame flag; 0 when nothing needs sending
    std::vector<std::uint8_t> data;
    int changedBlocks = 0;  // blocks of a block update; every block for a whole picture
};

class CFrameEncoder {
public:
    static constexpr int kBlock = 8;
    // A block counts as changed when one colour channel of one pixel moved more than this
    // against what the client was last sent for it.
    static constexpr int kThreshold = 16;
    // A whole picture at least this often, so that compression residue never lingers.
    static constexpr int kKeyInterval = 50;
    // Above this share of changed blocks a whole picture is smaller anyway.
    static constexpr int kMaxChangedPercent = 35;

    CFrameEncoder();
    ~CFrameEncoder();
    CFrameEncoder(const CFrameEncoder&) = delete;
    CFrameEncoder& operator=(const CFrameEncoder&) = delete;

    // image in QImage::Format_RGB32; quality 1..100. False when compression failed.
    bool Encode(const QImage& image, int quality, CEncodedPicture* out);
    // Forces the next picture to be whole (the client no longer holds the last one).
    void Reset();

    // Baseline JPEG, 4:2:0, no restart markers, of rows of blue, green, red, pad bytes.
    bool CompressJpeg(const std::uint8_t* pixels, int width, int height, int pitch, int quality,
                      std::vector<std::uint8_t>* out);

private:
    bool EncodeWhole(const QImage& image, int quality, CEncodedPicture* out);

    void* m_compressor = nullptr;
    QImage m_reference;  // source pixels of the blocks as last sent
    int m_sinceKey = 0;
};

}  // namespace demo
