/*
 * Checks the JPEG decoder and its picture class CDib by making input on the spot: a four-coloured
 * pattern is encoded with TurboJPEG, sometimes cut or given a false frame size, and passed to
 * DecodeJpeg. The decoded pixels are then compared with the formula that drew the pattern, so no
 * picture files are needed. Failure cases first fill the target with a good picture, so that an
 * empty target afterwards proves it was cleared. Other tests follow the rows told during decoding,
 * the differences in the decode counters, and decoding on several threads.
 */
#include "platform/JpegDecoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields are in the order the bytes have in memory, so brace lists read blue, green, red. Swapping
// blue and red would turn kTopLeft into exactly kBottomLeft, which the comparison would then
// report.
struct Colour {
    int blue;
    int green;
    int red;
};

// Four solid quadrants, all different, so that a picture stored upside down or mirrored shows.
constexpr Colour kTopLeft{40, 40, 220};
constexpr Colour kTopRight{40, 200, 40};
constexpr Colour kBottomLeft{220, 40, 40};
constexpr Colour kBottomRight{60, 230, 230};

// Chroma subsampling and the quantiser blur colours only near a quadrant edge.
constexpr int kEdgeMargin = 4;
// Applies to each channel separately. Any two quadrant colours differ by at least 180 in some
// channel, so a pixel from the wrong quadrant cannot pass as a lossy copy of the right one.
constexpr int kTolerance = 10;
constexpr int kBestQuality = 100;

// Serves both as the source of the encoded picture and as the expected value afterwards. Halves
// use integer division, so an odd side gives its extra pixel to the right or bottom: at width 17,
// columns 0 to 7 are left and 8 to 16 are right.
Colour PatternAt(int x, int y, int width, int height) {
    const bool left = x < width / 2;
    if (y < height / 2) {
        return left ? kTopLeft : kTopRight;
    }
    return left ? kBottomLeft : kBottomRight;
}

// Counts from 1 on both sides of the boundary, which must be the same size / 2 that PatternAt
// uses. For size 9 the boundary is 4: positions 3 and 4 both give 1, and with a margin of 4 only
// positions 0, 7 and 8 are compared.
int DistanceToEdge(int position, int size) {
    const int edge = size / 2;
    return position < edge ? edge - position : position - edge + 1;
}

// Returns a copy in a vector, so callers can cut or alter the bytes without dealing with the
// library's own buffer.
Bytes EncodeJpeg(int width, int height, int subsampling, int quality = kBestQuality) {
    Bytes pixels;  // top row first, as the encoder reads them
    // The cast comes first so that the whole product is computed as std::size_t and not as int.
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = PatternAt(x, y, width, height);
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                           static_cast<std::uint8_t>(c.red)});
        }
    }
    const tjhandle encoder = tjInitCompress();
    // A null pointer makes TurboJPEG allocate the output itself; the buffer must go back through
    // tjFree, and only after its bytes are copied into the vector below.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pitch of 0 means rows packed without padding, width * 3 bytes each, which is how the
    // loop above laid them out. Leaving the flags at 0 keeps the top row first.
    const int result = tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_BGR, &jpeg, &size,
                                   subsampling, quality, 0);
    // An EXPECT is used since the ASSERT macros return without a value and so do not compile in a
    // function that returns Bytes.
    EXPECT_EQ(result, 0) << tjGetErrorStr2(encoder);
    Bytes encoded(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return encoded;
}

// Picture row y (0 = top): bytes blue, green, red, then the opaque fourth.
Colour PixelAt(const CDib& dib, int x, int y) {
    // Steps by the stride for rows and by whole pixels for columns, with the offset computed as
    // std::size_t. The fourth byte is left to IsOpaque.
    const std::uint8_t* pixel = dib.GetPixels() + static_cast<std::size_t>(y) * dib.GetStride() +
                                static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
    return {pixel[0], pixel[1], pixel[2]};
}

bool IsClose(Colour a, Colour b) {
    return std::abs(a.blue - b.blue) <= kTolerance && std::abs(a.green - b.green) <= kTolerance &&
           std::abs(a.red - b.red) <= kTolerance;
}

std::string Describe(Colour c) {
    return "(b " + std::to_string(c.blue) + ", g " + std::to_string(c.green) + ", r " +
           std::to_string(c.red) + ")";
}

// Checks every pixel of rows [0, rows) away from the quadrant edges; the count of mismatches.
int CountWrongPixels(const CDib& dib, int rows) {
    int wrong = 0;
    for (int y = 0; y < rows; ++y) {
        if (DistanceToEdge(y, dib.GetHeight()) < kEdgeMargin) {
            continue;
        }
        for (int x = 0; x < dib.GetWidth(); ++x) {
            if (DistanceToEdge(x, dib.GetWidth()) < kEdgeMargin) {
                continue;
            }
            const Colour expected = PatternAt(x, y, dib.GetWidth(), dib.GetHeight());
            const Colour actual = PixelAt(dib, x, y);
            if (!IsClose(actual, expected)) {
                if (wrong == 0) {
                    ADD_FAILURE() << "first wrong pixel (" << x << ", " << y
                                  << "): " << Describe(actual) << " instead of "
                                  << Describe(expected);
                }
                ++wrong;
            }
        }
    }
    return wrong;
}

// Every pixel's fourth byte is 0xFF, as the surface's format wants.
bool IsOpaque(const CDib& dib) {
    for (int y = 0; y < dib.GetHeight(); ++y) {
        const std::uint32_t* row = dib.Row(y);
        // The shift picks out the byte at offset 3 of the pixel, since the lowest byte of a
        // little-endian word comes first in memory.
        if (std::any_of(row, row + dib.GetWidth(),
                        [](std::uint32_t p) { return (p >> 24) != 0xFF; })) {
            return false;
        }
    }
    return true;
}

// Offset of the SOF0 marker's height field; its width field follows.
std::size_t FindFrameSize(const Bytes& jpeg) {
    // The bound leaves room for the four size bytes: the last of them is at i + 8, so a match
    // never yields an offset that WithFrameSize would write past the end.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            return i + 5;  // marker (2), segment length (2), sample precision (1)
        }
    }
    ADD_FAILURE() << "no SOF0 marker";
    return 0;
}

// Takes the picture by value, so the caller's good one stays intact. JPEG stores both sides as
// 16-bit numbers, high byte first, height before width: a height of 481 becomes 0x01, 0xE1. The
// scan data is untouched and still describes the old size.
Bytes WithFrameSize(Bytes jpeg, int width, int height) {
    const std::size_t at = FindFrameSize(jpeg);
    jpeg[at] = static_cast<std::uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<std::uint8_t>(height & 0xFF);
    jpeg[at + 2] = static_cast<std::uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<std::uint8_t>(width & 0xFF);
    return jpeg;
}

struct SizeCase {
    int width;
    int height;
    int stride;  // width * 4
    int subsampling;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter of a failing case in
// place of its raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << (c.subsampling == TJSAMP_420 ? " 4:2:0" : " 4:4:4");
}

// Test names may hold only letters, digits and underscores, hence "_420" and not "4:2:0". The
// suffix also keeps names unique, since 17x9 and 320x240 each appear with both subsamplings.
std::string SizeName(const testing::TestParamInfo<SizeCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.subsampling == TJSAMP_420 ? "_420" : "_444");
}

class JpegDecodeSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(JpegDecodeSizes, GivesATopDownOpaquePictureOfTheColoursEncoded) {
    const SizeCase& c = GetParam();
    const Bytes jpeg = EncodeJpeg(c.width, c.height, c.subsampling);
    CDib dib;
    // Has to be an ASSERT: the lines below read pixels that exist only after a successful decode.
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), &dib));
    EXPECT_EQ(dib.GetWidth(), c.width);
    EXPECT_EQ(dib.GetHeight(), c.height);
    EXPECT_EQ(dib.GetStride(), c.stride);
    EXPECT_EQ(dib.GetSize(), static_cast<std::size_t>(c.stride) * c.height);

    // The first stored row is the picture's top row: its left pixel is top-left's colour.
    const std::uint8_t* first = dib.GetPixels();
    EXPECT_TRUE(IsClose({first[0], first[1], first[2]}, kTopLeft))
        << Describe({first[0], first[1], first[2]});
    EXPECT_EQ(CountWrongPixels(dib, c.height), 0);
    EXPECT_TRUE(IsOpaque(dib));
}

// JPEG codes 8x8 blocks, grouped into 16x16 units for 4:2:0, so 17x9 spills one column and one row
// into further blocks whose padding must not reach the picture. The strides are written out by
// hand, such as 17 * 4 = 68, to check the decoder against fixed numbers.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegDecodeSizes,
    testing::Values(SizeCase{17, 9, 68, TJSAMP_420}, SizeCase{17, 9, 68, TJSAMP_444},
                    SizeCase{18, 10, 72, TJSAMP_420}, SizeCase{19, 16, 76, TJSAMP_444},
                    SizeCase{320, 240, 1280, TJSAMP_420}, SizeCase{320, 240, 1280, TJSAMP_444}),
    SizeName);

constexpr std::array<std::uint8_t, 2> kStartOfScan{0xFF, 0xDA};

TEST(JpegDecode, RefusesWhatIsNotAPictureAndLeavesTheTargetEmpty) {
    const Bytes good = EncodeJpeg(17, 9, TJSAMP_420);
    const Bytes garbage(200, 0x5A);
    const Bytes headerCut(good.begin(), good.begin() + 20);
    const Bytes startMarkerOnly{0xFF, 0xD8};
    // Only one side goes over its limit; the other stays small, so the area remains tiny (10,001 *
    // 9 = 90,009 pixels) and the refusal is due to the side alone.
    const Bytes tooWide = WithFrameSize(good, kMaxDecodeDimension + 1, 9);
    const Bytes tooTall = WithFrameSize(good, 17, kMaxDecodeDimension + 1);
    const Bytes zeroWide = WithFrameSize(good, 0, 9);
    // Every table and the frame's size, but no scan: there are no pixels to show.
    const auto scan =
        std::search(good.begin(), good.end(), kStartOfScan.begin(), kStartOfScan.end());
    const Bytes noScan(good.begin(), scan);
    // Holds bare pointers into the vectors above, which therefore have to outlive the loop. Empty
    // and null are separate cases: a valid pointer with length 0, and no pointer at all.
    struct Case {
        const char* name;
        const std::uint8_t* data;
        std::size_t length;
    };
    const std::array kCases{
        Case{"garbage", garbage.data(), garbage.size()},
        Case{"empty", good.data(), 0},
        Case{"null", nullptr, 0},
        Case{"header cut short", headerCut.data(), headerCut.size()},
        Case{"start marker only", startMarkerOnly.data(), startMarkerOnly.size()},
        Case{"10,001 wide", tooWide.data(), tooWide.size()},
        Case{"10,001 tall", tooTall.data(), tooTall.size()},
        Case{"0 wide", zeroWide.data(), zeroWide.size()},
        Case{"no scan", noScan.data(), noScan.size()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDib dib;
        // Fills the target first; a fresh CDib would be empty anyway and would prove nothing about
        // the failed call that follows.
        ASSERT_TRUE(DecodeJpeg(good.data(), good.size(), &dib));
        EXPECT_FALSE(DecodeJpeg(c.data, c.length, &dib));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.GetWidth(), 0);
        EXPECT_EQ(dib.GetHeight(), 0);
        EXPECT_EQ(dib.GetStride(), 0);
        // The failure must not spoil this thread's decoder for the frames that follow.
        CDib next;
        EXPECT_TRUE(DecodeJpeg(good.data(), good.size(), &next));
    }
}

TEST(JpegDecode, AcceptsTheLargestSides) {
    struct Case {
        int width;
        int height;
    };
    // The short side of 8 keeps the area at 80,000 pixels, so the longest permitted side is tried
    // without a huge picture.
    for (const Case c : {Case{kMaxDecodeDimension, 8}, Case{8, kMaxDecodeDimension}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes jpeg = EncodeJpeg(c.width, c.height, TJSAMP_444, 50);
        CDib dib;
        ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), &dib));
        EXPECT_EQ(dib.GetWidth(), c.width);
        EXPECT_EQ(dib.GetHeight(), c.height);
    }
}

// Truncated data is a warning, not a failure: the decoder fills in what is missing, and the
// rows that arrived are shown.
TEST(JpegDecode, ShowsWhatArrivedOfATruncatedPicture) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    const Bytes whole = EncodeJpeg(kWidth, kHeight, TJSAMP_420);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    CDib dib;
    ASSERT_TRUE(DecodeJpeg(cut.data(), cut.size(), &dib));
    EXPECT_EQ(dib.GetWidth(), kWidth);
    EXPECT_EQ(dib.GetHeight(), kHeight);
    // The encoder spends about the same on every row of this pattern, so half the bytes hold
    // well over the top quarter of the rows.
    EXPECT_EQ(CountWrongPixels(dib, kHeight / 4), 0);
    // Covers the whole picture, including rows whose data never arrived: these must be opaque too.
    EXPECT_TRUE(IsOpaque(dib));
}

// Keeps the bands told, and a copy of each band's rows as they were when told: a band told
// before its rows were all written, or written again after, shows as a difference.
class CBandRecorder final : public CDecodedRows {
public:
    struct Band {
        int top;
        int bottom;
    };

    void OnRows(const CDib& picture, int top, int bottom) override {
        m_bands.push_back({top, bottom});
        // Allocates on the first band; later calls for the same picture find the size unchanged
        // and keep the rows already copied. The copy uses the picture's own offsets, so the two
        // buffers can be compared byte for byte at the end.
        m_seen.resize(picture.GetSize());
        for (int y = top; y < bottom; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * picture.GetStride();
            std::copy_n(picture.GetPixels() + at, picture.GetStride(), m_seen.data() + at);
        }
    }

    const std::vector<Band>& GetBands() const { return m_bands; }
    const Bytes& GetSeen() const { return m_seen; }

private:
    std::vector<Band> m_bands;
    Bytes m_seen;
};

TEST(JpegDecode, TellsEveryBandOnceWrittenFromTheTopDown) {
    const Bytes tall = EncodeJpeg(40, 1000, TJSAMP_444, 50);
    const Bytes picture = EncodeJpeg(320, 240, TJSAMP_420);
    const Bytes cut(picture.begin(),
                    picture.begin() + static_cast<std::ptrdiff_t>(picture.size() / 2));
    struct Case {
        const char* name;
        const Bytes jpeg;
        int height;
    };
    const std::array kCases{
        Case{"one band", EncodeJpeg(17, 9, TJSAMP_444), 9},
        Case{"several bands", picture, 240},
        Case{"a thousand rows", tall, 1000},
        Case{"cut short", cut, 240},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBandRecorder recorder;
        CDib banded;
        ASSERT_TRUE(DecodeJpeg(c.jpeg.data(), c.jpeg.size(), &banded, recorder));
        ASSERT_EQ(banded.GetHeight(), c.height);
        // Holds the row at which the next band must start. Requiring top == next and bottom > top
        // rules out gaps, overlaps, empty bands and a wrong order; ending at the picture's height
        // then proves that all rows were told, even for the cut picture.
        int next = 0;
        for (const CBandRecorder::Band& band : recorder.GetBands()) {
            EXPECT_EQ(band.top, next);
            EXPECT_GT(band.bottom, band.top);
            next = band.bottom;
        }
        EXPECT_EQ(next, c.height) << "the bands leave rows out";
        // Integer division sets the least number of bands: more than 0 for 9 rows, more than 2 for
        // 240 and more than 10 for 1000.
        EXPECT_GT(recorder.GetBands().size(), static_cast<std::size_t>(c.height / 100))
            << "the picture came in one piece, not in bands";
        // Stops the test on a size mismatch, as std::equal below takes its length from the
        // recorded rows alone and would otherwise read beyond the picture.
        ASSERT_EQ(recorder.GetSeen().size(), banded.GetSize());
        EXPECT_TRUE(
            std::equal(recorder.GetSeen().begin(), recorder.GetSeen().end(), banded.GetPixels()))
            << "a band changed after it was told";
        CDib plain;
        ASSERT_TRUE(DecodeJpeg(c.jpeg.data(), c.jpeg.size(), &plain));
        // Compares exactly, with no colour tolerance: the same bytes decoded with and without a
        // listener must give identical pixels.
        EXPECT_TRUE(
            std::equal(plain.GetPixels(), plain.GetPixels() + plain.GetSize(), banded.GetPixels()))
            << "told bands, the picture differs";
    }
}

TEST(JpegDecode, TellsNoBandOfWhatIsNotAPicture) {
    const Bytes good = EncodeJpeg(17, 9, TJSAMP_420);
    const Bytes garbage(200, 0x5A);
    const Bytes zeroWide = WithFrameSize(good, 0, 9);
    // One input has no JPEG header at all and the other has a header with a width of 0; in neither
    // case may the listener hear of a row.
    for (const Bytes* bad : {&garbage, &zeroWide}) {
        CBandRecorder recorder;
        CDib dib;
        ASSERT_TRUE(DecodeJpeg(good.data(), good.size(), &dib));
        EXPECT_FALSE(DecodeJpeg(bad->data(), bad->size(), &dib, recorder));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_TRUE(recorder.GetBands().empty());
    }
}

TEST(JpegDecode, DecodesOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    struct Job {
        Bytes jpeg;
        int width;
        int height;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < kThreads; ++i) {
        // Gives widths 40, 57, 74 and 91, with heights 30, 38, 46 and 54.
        const int width = 40 + 16 * i + i;  // different sizes, so a shared handle would show
        const int height = 30 + 8 * i;
        jobs.push_back(
            {EncodeJpeg(width, height, i % 2 == 0 ? TJSAMP_420 : TJSAMP_444), width, height});
    }
    // Each thread writes only its own element and reads only its own job, so no lock is needed.
    // Both containers are complete before the first thread starts and are not resized afterwards,
    // which keeps the captured references valid until the joins.
    std::array<int, kThreads> failures{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&jobs, &failures, i] {
            const Job& job = jobs[static_cast<std::size_t>(i)];
            for (int round = 0; round < kRounds; ++round) {
                CDib dib;
                // The order matters: the pixels are examined only once decoding has succeeded and
                // both sides match.
                if (!DecodeJpeg(job.jpeg.data(), job.jpeg.size(), &dib) ||
                    dib.GetWidth() != job.width || dib.GetHeight() != job.height ||
                    CountWrongPixels(dib, job.height) != 0) {
                    ++failures[static_cast<std::size_t>(i)];
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, (std::array<int, kThreads>{}));
}

TEST(Dib, IsOpaqueBlackWithRowsOfFourBytesAPixel) {
    const CDib dib(5, 3);
    EXPECT_EQ(dib.GetStride(), 20);
    ASSERT_EQ(dib.GetSize(), 60U);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        // Row returns a pointer to whole pixels, so row y starts 5 * y elements in: row 2 is at
        // element 10, which is byte 40. Rows therefore follow each other without padding.
        EXPECT_EQ(dib.Row(y), reinterpret_cast<const std::uint32_t*>(dib.GetPixels()) + 5 * y);
        EXPECT_TRUE(std::all_of(dib.Row(y), dib.Row(y) + dib.GetWidth(),
                                [](std::uint32_t p) { return p == 0xFF000000; }));
    }
}

TEST(Dib, MovingHandsOverThePixelsAndEmptiesTheSource) {
    CDib source(7, 2);
    const std::uint8_t* pixels = source.GetPixels();
    CDib target(std::move(source));
    // An unchanged address shows that the buffer itself was handed over and not copied.
    EXPECT_EQ(target.GetPixels(), pixels);
    EXPECT_EQ(target.GetWidth(), 7);
    EXPECT_EQ(target.GetHeight(), 2);
    EXPECT_EQ(target.GetStride(), 28);
    // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the moved-from state
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(source.GetWidth(), 0);
    EXPECT_EQ(source.GetStride(), 0);

    // Starts with a pixel of its own, so the assignment is tested on a target that already holds a
    // picture.
    CDib assigned(1, 1);
    assigned = std::move(target);
    EXPECT_EQ(assigned.GetPixels(), pixels);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetHeight(), 0);
    // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
}

TEST(Dib, RefusesASideBelowOnePixel) {
    EXPECT_THROW(CDib(0, 1), std::invalid_argument);
    EXPECT_THROW(CDib(1, 0), std::invalid_argument);
    EXPECT_THROW(CDib(-3, 4), std::invalid_argument);
}

}  // namespace

// A header's claim of size against the pixels allowed: a picture over the limit is refused
// before any pixel is decoded and counts as a bad picture; one at the limit is decoded.
TEST(JpegDecode, RefusesAPictureLargerThanAllowedBeforeDecodingIt) {
    // A side of 0 stands for no size asked and gives the general maximum. Otherwise the limit is
    // four times the area asked, capped at that maximum: 320x240 gives 307,200, while 3000x3000
    // would give 36,000,000 and is cut back.
    EXPECT_EQ(PicturePixelLimit(0, 0), kMaxPicturePixels);
    EXPECT_EQ(PicturePixelLimit(320, 0), kMaxPicturePixels);
    EXPECT_EQ(PicturePixelLimit(320, 240), 4 * 320 * 240);
    EXPECT_EQ(PicturePixelLimit(3000, 3000), kMaxPicturePixels);

    const Bytes good = EncodeJpeg(17, 9, TJSAMP_420);
    struct Case {
        const char* name;
        int width;
        int height;
        std::int64_t limit;
        bool decoded;
    };
    const std::int64_t asked = PicturePixelLimit(320, 240);
    // The first three cases turn on area and not on shape: 640 * 480 and 1280 * 240 both equal the
    // limit of 307,200 and pass, while 640 * 481 = 307,840 does not. The last one has sides below
    // 10,000 but more than 71 million pixels, so only the area limit can refuse it.
    const Case cases[] = {
        {"at four times the area asked", 640, 480, asked, true},
        {"one row more", 640, 481, asked, false},
        {"wide within the area asked", 1280, 240, asked, true},
        {"nothing asked, at the most", 4096, 4096, PicturePixelLimit(0, 0), true},
        {"nothing asked, one row more", 4096, 4097, PicturePixelLimit(0, 0), false},
        {"within the sides, past the most", 8728, 8193, PicturePixelLimit(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scan of a small picture under a large header: the rest is filled in.
        const Bytes claimed = WithFrameSize(good, c.width, c.height);
        // Counters keep running across decodes, including those of other tests in the same
        // process, so only differences between two snapshots mean anything. The later decode into
        // next falls after the second snapshot and is not included.
        const JpegCounts before = GetJpegCounts();
        CDib dib;
        EXPECT_EQ(DecodeJpeg(claimed.data(), claimed.size(), &dib, c.limit), c.decoded);
        const JpegCounts after = GetJpegCounts();
        EXPECT_EQ(after.decoded - before.decoded, c.decoded ? 1U : 0U);
        // A refusal raises two counters, refused and bad, while a success raises decoded alone.
        EXPECT_EQ(after.refused - before.refused, c.decoded ? 0U : 1U);
        EXPECT_EQ(after.bad - before.bad, c.decoded ? 0U : 1U);
        EXPECT_EQ(dib.IsEmpty(), !c.decoded);
        if (c.decoded) {
            EXPECT_EQ(dib.GetWidth(), c.width);
            EXPECT_EQ(dib.GetHeight(), c.height);
        }
        // The refusal leaves this thread's decoder fit for the next picture.
        CDib next;
        EXPECT_TRUE(DecodeJpeg(good.data(), good.size(), &next, c.limit));
    }
}

// Complements the size test above: garbage offers no size to hold against a limit, so bad goes up
// by one while refused stays put.
TEST(JpegDecode, CountsAnUndecodablePictureAsBadButNotAsRefused) {
    const Bytes garbage(200, 0x5A);
    const JpegCounts before = GetJpegCounts();
    CDib dib;
    EXPECT_FALSE(DecodeJpeg(garbage.data(), garbage.size(), &dib));
    const JpegCounts after = GetJpegCounts();
    EXPECT_EQ(after.bad - before.bad, 1U);
    EXPECT_EQ(after.refused - before.refused, 0U);
    EXPECT_EQ(after.decoded - before.decoded, 0U);
}
