/*
 * Drives CVideoDisplay with generated frames and checks the picture, text, logo, notices and
 * camera moves that result. Helpers build JPEGs from flat 8 x 8 blocks, and block updates whose
 * mask picks the stored blocks to replace; BlockHas and Near then judge the picture read back
 * through CopyPicture. A full JPEG has to go in before a block update, which otherwise has nothing
 * to change. The auto follow tests read the busy flag of theApp.m_ptzState as the sign of a move.
 * Because theApp outlives a single test, the fixtures set its switches to known values.
 */
#include "video/VideoDisplay.h"

#include "app/ClientApp.h"
#include "support/HostWindow.h"
#include "support/PostedMessages.h"
#include "support/RecordingFeedback.h"

#include "support/Pump.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The channel order matches both TJPF_BGR in the encoder and the bytes PixelAt reads. The channels
// are int, not bytes, so that Near can subtract them without wrapping.
struct Bgr {
    int blue;
    int green;
    int red;
};

// Equals the JPEG transform block at 4:4:4. A colour edge on a multiple of 8 therefore does not
// ring into the neighbouring block, which is what makes the narrow tolerance below workable.
constexpr int kBlock = 8;
// A flat 8 x 8 block survives quality 100 without chroma subsampling within a few steps.
constexpr int kTolerance = 6;

// Calls colourAt for each pixel and packs three bytes per pixel with no row padding. Channels must
// lie in 0 to 255, as the casts would wrap anything else. A failed encode is reported but does not
// stop the test, and the caller then gets an empty payload.
Bytes EncodeJpeg(int width, int height, const std::function<Bgr(int, int)>& colourAt) {
    Bytes pixels;  // top row first, as the encoder reads them
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Bgr c = colourAt(x, y);
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                           static_cast<std::uint8_t>(c.red)});
        }
    }
    Bytes out = EncodeTestJpeg(pixels, width, height, TJPF_BGR, TJSAMP_444);
    EXPECT_FALSE(out.empty()) << "the test's encoder failed";
    return out;
}

// Colours of the stored picture's blocks: two greys in a checkerboard.
Bgr StoredColour(int bx, int by) {
    // The two greys are 40 apart, far beyond kTolerance, so a block written one column or one row
    // off its place shows up as a mismatch.
    const int grey = (bx + by) % 2 == 0 ? 60 : 100;
    return {grey, grey, grey};
}

// Colours of the blocks of an update's picture: saturated, all different, none grey.
Bgr NewColour(int n) {
    // Blue steps with n % 4 and green with n / 4 % 4, each through 40, 100, 160 and 220, so the
    // colours are distinct for n from 0 to 15 and repeat from 16 on. Block 5, for example, is
    // {100, 100, 230}.
    return {40 + (n % 4) * 60, 40 + (n / 4 % 4) * 60, 230};
}

Bytes StoredPicture(int width, int height) {
    return EncodeJpeg(width, height,
                      [](int x, int y) { return StoredColour(x / kBlock, y / kBlock); });
}

// An update's picture holding blocks numbered row by row, columns blocks per row.
Bytes BlockPicture(int width, int height) {
    // Rounds down, so a width that is no multiple of 8 leaves a partial column that does not count
    // as a block: 18 pixels give 2 columns. The height needs no such care because blocks are
    // numbered along the rows.
    const int columns = width / kBlock;
    return EncodeJpeg(width, height, [columns](int x, int y) {
        return NewColour(y / kBlock * columns + x / kBlock);
    });
}

// A block update: the 16-bit mask size in bits, the mask, the picture of the blocks.
Bytes BlockUpdate(int maskBits, const std::vector<int>& setBits, const Bytes& jpeg) {
    // The size is read as a signed 16-bit value and takes (size >> 3) + 1 bytes, one more than
    // needed when it is a multiple of 8: 1200 gives 151 bytes, 16 gives 3, 7 gives 1. A size of -1
    // gives -1 + 1 = 0, and -100 would give -12, which max lifts to 0.
    const int maskBytes = std::max((static_cast<std::int16_t>(maskBits) >> 3) + 1, 0);
    // The size goes out low byte first: 1200 is 0x04B0 and becomes B0 04.
    Bytes out{static_cast<std::uint8_t>(maskBits), static_cast<std::uint8_t>(maskBits >> 8)};
    out.resize(2 + static_cast<std::size_t>(maskBytes), 0);
    for (int bit : setBits) {
        // Bits count from the lowest bit of each byte, so bit 9 is value 2 in the second mask
        // byte. The index is not checked: a bit must be below 8 * maskBytes or the write lands
        // outside the vector.
        out[2 + static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1 << (bit % 8));
    }
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    return out;
}

Bgr PixelAt(const CDib& dib, int x, int y) {
    // Rows are GetStride() bytes apart, which can exceed the width times the pixel size: 330
    // pixels fill 990 bytes but take 992. Row 0 is the top one. Nothing checks x and y, so the
    // picture must be non-empty and contain the point.
    const std::uint8_t* p = dib.GetPixels() + static_cast<std::size_t>(y) * dib.GetStride() +
                            static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
    return {p[0], p[1], p[2]};
}

bool Near(Bgr a, Bgr b) {
    return std::abs(a.blue - b.blue) <= kTolerance && std::abs(a.green - b.green) <= kTolerance &&
           std::abs(a.red - b.red) <= kTolerance;
}

// Whether every pixel of block (bx, by) has the colour.
bool BlockHas(const CDib& dib, int bx, int by, Bgr colour) {
    // Takes block coordinates and compares all 64 pixels, so a block that was shifted or only
    // partly copied fails as well.
    for (int y = 0; y < kBlock; ++y) {
        for (int x = 0; x < kBlock; ++x) {
            if (!Near(PixelAt(dib, bx * kBlock + x, by * kBlock + y), colour)) {
                return false;
            }
        }
    }
    return true;
}

class VideoDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Auto follow is off by default here, so block updates in the plain tests cannot move the
        // camera or touch the shared PTZ state.
        theApp.m_autoFollow = 0;
        m_display.SetHost(m_host.GetSafeHwnd(), RECT{0, 17, 239, 300}, CVideoDisplay::kRotated);
    }

    void Send(FramePayload type, const Bytes& payload, int camera = 0, bool archive = false,
              bool valid = true) {
        // For an empty payload the size passed is 0 and data() may be null; several tests send one
        // on purpose to see it ignored.
        m_display.SetFrame(camera, archive, payload.data(), static_cast<int>(payload.size()), type,
                           valid);
    }

    // Drops CopyPicture's result, so with no stored picture the caller has to look at the dib
    // itself, as the reader loop does with IsEmpty().
    CDib Picture() const {
        CDib dib;
        m_display.CopyPicture(&dib);
        return dib;
    }

    CHostWindow m_host;
    // Declared after m_host and therefore destroyed before it, so the window still exists while
    // the display is torn down.
    CVideoDisplay m_display{&theApp.GetModels()};
};

TEST_F(VideoDisplayTest, AJpegBecomesTheStoredPictureBottomRowFirst) {
    // The three areas tell a vertical flip and a left-right mix-up apart. Their edges at x 160 and
    // y 120 are multiples of 8, which keeps the colours flat inside each JPEG block.
    const Bgr topLeft{20, 20, 200};
    const Bgr bottomLeft{200, 30, 30};
    const Bgr right{30, 200, 30};
    Send(FramePayload::kJpeg, EncodeJpeg(320, 240, [&](int x, int y) {
             return x >= 160 ? right : (y < 120 ? topLeft : bottomLeft);
         }));
    EXPECT_EQ(m_display.GetPictureWidth(), 320);
    EXPECT_EQ(m_display.GetPictureHeight(), 240);
    const CDib dib = Picture();
    ASSERT_EQ(dib.GetWidth(), 320);
    const std::uint8_t* first = dib.GetPixels();  // the top row's first pixel
    EXPECT_TRUE(Near(Bgr{first[0], first[1], first[2]}, topLeft));
    EXPECT_TRUE(Near(PixelAt(dib, 10, 230), bottomLeft));
    EXPECT_TRUE(Near(PixelAt(dib, 10, 10), topLeft));
    EXPECT_TRUE(Near(PixelAt(dib, 300, 230), right));
    EXPECT_FALSE(m_display.IsLogoShown());

    // An empty payload is ignored; one the decoder refuses leaves no picture.
    Send(FramePayload::kJpeg, Bytes{});
    EXPECT_EQ(m_display.GetPictureWidth(), 320);
    Send(FramePayload::kJpeg, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    EXPECT_EQ(m_display.GetPictureWidth(), 0);
    EXPECT_FALSE(m_display.CopyPicture(&const_cast<CDib&>(dib)));
    EXPECT_TRUE(m_display.IsLogoShown());
}

TEST_F(VideoDisplayTest, A16By8UpdateReplacesTheTwoTopLeftBlocks) {
    Send(FramePayload::kJpeg, StoredPicture(320, 240));
    // The mask covers all 40 x 30 = 1200 stored blocks, while the picture carries just the two
    // that change. The centre below is the mean block position in whole numbers less half the
    // grid: (0 + 1) / 2 - 20 = -20 across and 0 - 15 down.
    Send(FramePayload::kBlockUpdate, BlockUpdate(40 * 30, {0, 1}, BlockPicture(16, 8)));
    EXPECT_EQ(m_display.GetChangedBlockCount(), 2);
    EXPECT_EQ(m_display.GetChangeCentre(), (POINT{0 - 20, 0 - 15}));
    const CDib dib = Picture();
    EXPECT_TRUE(BlockHas(dib, 0, 0, NewColour(0)));
    EXPECT_TRUE(BlockHas(dib, 1, 0, NewColour(1)));
    EXPECT_TRUE(BlockHas(dib, 2, 0, StoredColour(2, 0)));
    EXPECT_TRUE(BlockHas(dib, 0, 1, StoredColour(0, 1)));
    EXPECT_EQ(m_display.GetPictureWidth(), 320);
}

// One stored picture, one update and the expected outcome. setBits is what the mask asks for and
// replaced is what can be carried out; the two differ when the mask names blocks that the stored
// picture or the update does not have.
struct UpdateCase {
    const char* name;
    int width;  // of the stored picture
    int height;
    int maskBits;
    std::vector<int> setBits;
    int blocksWidth;  // of the update's picture; 0 for a payload that is not a JPEG
    int blocksHeight;
    // Stored blocks, by number, that receive the update's blocks 0, 1, 2, ... in turn.
    std::vector<int> replaced;
    // Averages the replaced blocks only, not every masked one. With bits 0, 3, 9 and 15 but two
    // blocks delivered, x is (0 + 3) / 2 - 4 = -3. It is {0, 0} when nothing was replaced.
    POINT centre;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// UpdateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockUpdateTest : public VideoDisplayTest,
                        public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(BlockUpdateTest, ReplacesExactlyTheMaskedBlocks) {
    const UpdateCase& c = GetParam();
    Send(FramePayload::kJpeg, StoredPicture(c.width, c.height));
    // A width of 0 selects four bytes that begin like a JPEG but cannot be decoded, so the mask is
    // valid while its blocks are not.
    const Bytes blocks = c.blocksWidth > 0 ? BlockPicture(c.blocksWidth, c.blocksHeight)
                                           : Bytes{0xFF, 0xD8, 0x00, 0x11};
    Send(FramePayload::kBlockUpdate, BlockUpdate(c.maskBits, c.setBits, blocks));

    EXPECT_EQ(m_display.GetChangedBlockCount(), static_cast<int>(c.replaced.size()));
    EXPECT_EQ(m_display.GetChangeCentre(), c.centre);
    const CDib dib = Picture();
    ASSERT_EQ(dib.GetWidth(), c.width);
    ASSERT_EQ(dib.GetHeight(), c.height);
    const int columns = c.width / kBlock;
    for (int k = 0; k < columns * (c.height / kBlock); ++k) {
        // The position in replaced is the number of the update's block that belongs here. For
        // replaced {0, 3}, stored block 3 is found at index 1 and must show NewColour(1); a block
        // not listed must keep its grey.
        const auto it = std::find(c.replaced.begin(), c.replaced.end(), k);
        const Bgr expected = it != c.replaced.end()
                                 ? NewColour(static_cast<int>(it - c.replaced.begin()))
                                 : StoredColour(k % columns, k / columns);
        EXPECT_TRUE(BlockHas(dib, k % columns, k / columns, expected)) << "block " << k;
    }
    // Columns right of the last whole block are never touched.
    for (int x = columns * kBlock; x < c.width; ++x) {
        // At 330 pixels wide, 41 whole columns end at 328, which leaves x 328 and 329 to check.
        // They belong to block column 41 and so keep the grey 100.
        EXPECT_TRUE(Near(PixelAt(dib, x, 0), StoredColour(x / kBlock, 0))) << "x " << x;
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Edges, BlockUpdateTest,
    ::testing::Values(
        // 330 and 18 pixels make rows of 990 and 54 bytes, padded to 992 and 56. Centre:
        // x (0 + 1 + 0 + 40) / 4 - 41 / 2 = -10, y (0 + 0 + 1 + 2) / 4 - 30 / 2 = -15.
        UpdateCase{"PaddedRows",
                   330,
                   240,
                   41 * 30,
                   {0, 1, 41, 2 * 41 + 40},
                   18,
                   16,
                   {0, 1, 41, 2 * 41 + 40},
                   {-10, -15}},
        // Two blocks for four mask bits: the other two keep their pixels.
        UpdateCase{"TooFewBlocks", 64, 16, 16, {0, 3, 9, 15}, 16, 8, {0, 3}, {1 - 4, 0 - 1}},
        // 32 mask bits over a picture of 4 blocks.
        UpdateCase{"MaskLongerThanThePicture",
                   16,
                   16,
                   31,
                   {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                   64,
                   8,
                   {0, 1, 2, 3},
                   {0 - 1, 0 - 1}},
        // One mask byte: blocks from 8 on count as unchanged.
        UpdateCase{"MaskShorterThanThePicture",
                   320,
                   240,
                   7,
                   {0, 1, 2, 3, 4, 5, 6, 7},
                   128,
                   8,
                   {0, 1, 2, 3, 4, 5, 6, 7},
                   {3 - 20, 0 - 15}},
        // Mask sizes -8 .. -1 leave no mask byte at all.
        UpdateCase{"EmptyMask", 64, 16, -1, {}, 16, 8, {}, {0, 0}},
        // A mask size below -8 cannot describe any payload.
        UpdateCase{"NegativeMask", 64, 16, -100, {}, 16, 8, {}, {0, 0}},
        UpdateCase{"BlocksThatDoNotDecode", 64, 16, 16, {0, 1}, 0, 0, {}, {0, 0}},
        // Too narrow for a single block.
        UpdateCase{"NarrowBlockPicture", 64, 16, 16, {0, 1}, 7, 16, {}, {0, 0}}),
    [](const ::testing::TestParamInfo<UpdateCase>& test) { return std::string(test.param.name); });

TEST_F(VideoDisplayTest, AnUpdateWithoutAStoredPictureIsDropped) {
    Send(FramePayload::kBlockUpdate, BlockUpdate(40 * 30, {0, 1}, BlockPicture(16, 8)));
    EXPECT_EQ(m_display.GetPictureWidth(), 0);
    EXPECT_EQ(m_display.GetChangedBlockCount(), 0);
    EXPECT_EQ(m_display.GetChangeCentre(), (POINT{0, 0}));
    EXPECT_TRUE(m_display.IsLogoShown());

    // A short payload is an update without blocks.
    Send(FramePayload::kJpeg, StoredPicture(64, 16));
    Send(FramePayload::kBlockUpdate, BlockUpdate(16, {0}, BlockPicture(8, 8)));
    ASSERT_EQ(m_display.GetChangedBlockCount(), 1);
    // One byte is less than the 2-byte mask size. The count of the previous update must drop to 0,
    // yet the block that update wrote stays in the picture.
    Send(FramePayload::kBlockUpdate, Bytes{0x10});
    EXPECT_EQ(m_display.GetChangedBlockCount(), 0);
    EXPECT_TRUE(BlockHas(Picture(), 0, 0, NewColour(0)));
}

TEST_F(VideoDisplayTest, ATextFrameKeepsItsFirst99BytesInTheAnsiCodePage) {
    Send(FramePayload::kJpeg, StoredPicture(64, 16));
    Bytes text(150);
    QString expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<std::uint8_t>('a' + i % 26);
        // Only the first 99 of the 150 bytes are expected back; the rest are cut without the frame
        // being refused.
        if (i < 99) {
            expected += QChar(u'a' + static_cast<char16_t>(i % 26));
        }
    }
    Send(FramePayload::kText, text);
    EXPECT_EQ(m_display.GetText(), expected);
    EXPECT_EQ(m_display.GetPictureWidth(), 0);
    EXPECT_FALSE(m_display.IsLogoShown());

    struct Case {
        unsigned codePage;
        Bytes bytes;
        const char16_t* text;
    };
    // Byte 0xE9 reads as a different letter under 1252 and 1251, which shows that the code page in
    // force when the frame arrives decides. The last case shows that a zero byte ends the text
    // before the payload does.
    const Case cases[] = {
        {1252, {'C', 'a', 'f', 0xE9}, u"Caf\u00E9"},
        {1251, {'C', 'a', 'f', 0xE9}, u"Caf\u0439"},
        {1252, {'e', 'n', 'd', 0, 'x'}, u"end"},
    };
    for (const Case& c : cases) {
        OverrideACP(c.codePage);
        Send(FramePayload::kText, c.bytes);
        EXPECT_EQ(m_display.GetText(), QString::fromUtf16(c.text)) << c.codePage;
    }
    OverrideACP(0);
    // An empty text frame is ignored.
    Send(FramePayload::kText, Bytes{});
    EXPECT_EQ(m_display.GetText(), QStringLiteral("end"));
    // A block update ends the text.
    Send(FramePayload::kBlockUpdate, BlockUpdate(16, {0}, BlockPicture(8, 8)));
    // The text frame had already removed the stored picture, so this update has no blocks to
    // replace, and still it clears the text.
    EXPECT_TRUE(m_display.GetText().isEmpty());
}

TEST_F(VideoDisplayTest, OnlyFramesOfTheChosenCameraAndModeReachTheScreen) {
    struct Case {
        const char* name;
        int camera;
        bool archive;
        bool valid;
        FramePayload type;
        bool decodes;  // false: a JPEG that does not decode
        bool logo;
    };
    // The logo appears when the frame belongs to another camera or mode, or cannot be decoded. A
    // frame marked as not valid still hides it; that flag is only reported back through
    // IsFrameValid().
    const Case cases[] = {
        {"picture", 3, false, true, FramePayload::kJpeg, true, false},
        {"text", 3, false, true, FramePayload::kText, true, false},
        {"other camera", 4, false, true, FramePayload::kJpeg, true, true},
        {"archive while live", 3, true, true, FramePayload::kJpeg, true, true},
        {"not of the current request", 3, false, false, FramePayload::kJpeg, true, false},
        {"undecodable", 3, false, true, FramePayload::kJpeg, false, true},
    };
    m_display.SetSelectedCamera(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a matching picture in place first, so that every case starts with the logo hidden
        // and its result comes from its own frame.
        Send(FramePayload::kJpeg, StoredPicture(64, 16), 3);
        ASSERT_FALSE(m_display.IsLogoShown());
        if (!c.decodes) {
            Send(FramePayload::kJpeg, Bytes{1, 2, 3}, c.camera, c.archive, c.valid);
        } else {
            Send(c.type, c.type == FramePayload::kText ? Bytes{'h', 'i'} : StoredPicture(64, 16),
                 c.camera, c.archive, c.valid);
        }
        EXPECT_EQ(m_display.IsLogoShown(), c.logo);
        EXPECT_EQ(m_display.GetFrameCamera(), c.camera);
        EXPECT_EQ(m_display.IsFrameValid(), c.valid);
    }

    Send(FramePayload::kJpeg, StoredPicture(64, 16), 3);
    // No frame is sent between these calls. Changing the mode or the camera must judge the stored
    // frame again, and switching back to live brings the same picture up again.
    m_display.SetArchiveMode(true);
    EXPECT_TRUE(m_display.IsLogoShown());
    m_display.SetArchiveMode(false);
    EXPECT_FALSE(m_display.IsLogoShown());
    m_display.SetSelectedCamera(5);
    EXPECT_TRUE(m_display.IsLogoShown());

    // Without a host nothing is drawn, but frames are still decoded and stored.
    m_display.SetSelectedCamera(3);
    m_display.SetHost(nullptr, RECT{}, CVideoDisplay::kUpright);
    Send(FramePayload::kJpeg, StoredPicture(32, 8), 4);
    // Camera 4 is not the chosen one and would have brought up the logo with a host; without one
    // the earlier state stays while the new picture is stored.
    EXPECT_FALSE(m_display.IsLogoShown());
    EXPECT_EQ(m_display.GetPictureWidth(), 32);
}

TEST_F(VideoDisplayTest, ResetForgetsThePictureAndShowsTheLogo) {
    // Camera, mode and the valid flag are all moved off the values expected after Reset(), so a
    // field that Reset() forgot would be noticed.
    m_display.SetSelectedCamera(2);
    m_display.SetArchiveMode(true);
    Send(FramePayload::kJpeg, StoredPicture(64, 16), 2, true, false);
    m_display.Reset();
    EXPECT_EQ(m_display.GetPictureWidth(), 0);
    EXPECT_EQ(m_display.GetFrameCamera(), 0);
    EXPECT_TRUE(m_display.IsFrameValid());
    EXPECT_TRUE(m_display.IsLogoShown());
    // Camera 0, live, is chosen again.
    Send(FramePayload::kJpeg, StoredPicture(64, 16));
    EXPECT_FALSE(m_display.IsLogoShown());
}

TEST_F(VideoDisplayTest, TheHostGivesTheRestoreCorner) {
    EXPECT_EQ(m_display.GetVideoRect(), (RECT{0, 17, 239, 300}));
    EXPECT_EQ(m_display.GetDisplayMode(), CVideoDisplay::kRotated);
    // The corner is a 20 x 20 square ending at the right and bottom edges of the video rectangle:
    // 239 - 20 = 219 and 300 - 20 = 280.
    EXPECT_EQ(m_display.GetHotSpot(HotSpot::kRestoreCorner), (RECT{219, 280, 239, 300}));
    m_display.SetHost(m_host.GetSafeHwnd(), RECT{10, 20, 110, 220}, CVideoDisplay::kUpright);
    EXPECT_EQ(m_display.GetHotSpot(HotSpot::kRestoreCorner), (RECT{90, 200, 110, 220}));
    EXPECT_EQ(m_display.GetDisplayMode(), CVideoDisplay::kUpright);
    // Values that name no hot spot, even ones outside the enumeration, must give an empty
    // rectangle.
    EXPECT_EQ(m_display.GetHotSpot(static_cast<HotSpot>(-1)), RECT{});
    EXPECT_EQ(m_display.GetHotSpot(HotSpot::kNone), RECT{});
}

TEST_F(VideoDisplayTest, ReadersSeeEitherWholePicture) {
    // Size and colour go together: 64 x 48 is red and 32 x 16 is blue. A reader that got the size
    // of one picture with the pixels of the other would fail the colour check.
    const Bytes red = EncodeJpeg(64, 48, [](int, int) { return Bgr{0, 0, 255}; });
    const Bytes blue = EncodeJpeg(32, 16, [](int, int) { return Bgr{255, 0, 0}; });
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    // Sends from a second thread while this one redraws and copies. After the first picture the
    // sender waits for seen to leave 0, so the reader is sure to have checked a picture before
    // done can be set.
    std::thread connection([&] {
        for (int i = 0; i < 300; ++i) {
            Send(FramePayload::kJpeg, i % 2 == 0 ? red : blue);
            // The rest goes out while the reader reads, however late it was scheduled.
            while (i == 0 && seen == 0) {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    while (!done) {
        m_display.Redraw(true);
        const CDib dib = Picture();
        if (dib.IsEmpty()) {
            continue;
        }
        // Reads the bottom right pixel, the last one in the picture, where a copy overtaken by a
        // new frame would be most likely to show.
        const Bgr pixel = PixelAt(dib, dib.GetWidth() - 1, dib.GetHeight() - 1);
        EXPECT_TRUE(dib.GetWidth() == 64 ? Near(pixel, Bgr{0, 0, 255})
                                         : Near(pixel, Bgr{255, 0, 0}));
        ++seen;
    }
    connection.join();
    EXPECT_GT(seen, 0);
}

TEST_F(VideoDisplayTest, EveryStoredPayloadIsNoticedAndKeptForTheReader) {
    constexpr UINT kPictureMessage = WM_USER + 0x71;
    constexpr int kKept = CVideoDisplay::kKeptPictures;
    // Two more than are kept, so the oldest two must have been dropped by the time the reader
    // asks.
    constexpr int kSent = kKept + 2;
    constexpr int kTextAt = 5;  // a text leaves no picture, yet it counts
    // Successive colours differ by 20 in blue and green, more than kTolerance, so neighbouring
    // pictures cannot be confused. The values stay within a byte up to n = 12.
    auto colour = [](int n) { return Bgr{20 * n, 255 - 20 * n, 128}; };

    // Nobody reads: nothing is kept.
    Send(FramePayload::kJpeg, StoredPicture(16, 8));
    EXPECT_TRUE(m_display.GetPicturesAfter(0).empty());

    CPostedMessages<> reader;
    m_display.SetPictureTarget(reader.GetSafeHwnd(), kPictureMessage);
    const std::uint64_t before = m_display.GetPictureSerial();
    for (int n = 0; n < kSent; ++n) {
        const Bytes text{'n', 'o', 'n', 'e'};
        // Cameras 0, 1 and 2 take turns although none is selected here: notices and kept pictures
        // do not depend on which camera is on screen.
        Send(n == kTextAt ? FramePayload::kText : FramePayload::kJpeg,
             n == kTextAt ? text : EncodeJpeg(16, 8, [&](int, int) { return colour(n); }), n % 3);
    }
    ASSERT_TRUE(reader.WaitForCount(kSent));
    const auto notices = reader.Of(kPictureMessage);
    ASSERT_EQ(notices.size(), static_cast<std::size_t>(kSent));
    for (int n = 0; n < kSent; ++n) {
        const auto notice =
            CVideoDisplay::PictureNotice::Unpack(notices[n].wParam, notices[n].lParam);
        EXPECT_EQ(notice.serial, before + 1 + static_cast<std::uint64_t>(n)) << n;
        EXPECT_EQ(notice.camera, n % 3) << n;
    }

    // The last kKept, oldest first: the reader sees from the first serial that two went.
    const auto kept = m_display.GetPicturesAfter(before);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kKept));
    for (int k = 0; k < kKept; ++k) {
        // Maps the kept position back to the order of sending. As kSent - kKept is 2, kept[0] is
        // picture 2 with serial before + 3.
        const int n = kSent - kKept + k;
        EXPECT_EQ(kept[k].serial, before + 1 + static_cast<std::uint64_t>(n)) << n;
        EXPECT_EQ(kept[k].camera, n % 3) << n;
        if (n == kTextAt) {
            EXPECT_EQ(kept[k].bitmap, nullptr);
        } else {
            ASSERT_NE(kept[k].bitmap, nullptr) << n;
            EXPECT_TRUE(Near(PixelAt(*kept[k].bitmap, 8, 4), colour(n))) << n;
        }
    }
    // The given serial is excluded: asking after the last but one returns the last picture, and
    // asking after the last returns nothing.
    EXPECT_EQ(m_display.GetPicturesAfter(before + kSent - 1).size(), 1U);
    EXPECT_TRUE(m_display.GetPicturesAfter(before + kSent).empty());

    // Unregistered, the copies go and no notice follows.
    m_display.SetPictureTarget(nullptr, 0);
    EXPECT_TRUE(m_display.GetPicturesAfter(before).empty());
    reader.Clear();
    Send(FramePayload::kJpeg, StoredPicture(16, 8));
    // Delivers whatever is still queued, so the empty list that follows means no notice was posted
    // rather than one not yet delivered.
    PumpPosted();
    EXPECT_TRUE(reader.Received().empty());
    EXPECT_TRUE(m_display.GetPicturesAfter(before).empty());
}

// Auto follow watches where a 320 x 240 picture (40 x 30 blocks) changes.
class AutoFollowTest : public VideoDisplayTest {
protected:
    void SetUp() override {
        // Has to run first, because the base fixture sets m_autoFollow to 0 and sets up the host.
        VideoDisplayTest::SetUp();
        theApp.m_ptzState.Reset();
        theApp.m_autoFollow = 1;
        Send(FramePayload::kJpeg, StoredPicture(320, 240));
    }
    void TearDown() override {
        theApp.m_autoFollow = 0;
        theApp.m_ptzState.Reset();
    }

    // One update changing the blocks (bx, by). A move leaves the PTZ gate busy; the gate is
    // opened before each update, as the server's acknowledgement would.
    bool UpdateSentAMove(const std::vector<std::pair<int, int>>& blocks) {
        std::vector<int> bits;
        for (const auto& [bx, by] : blocks) {
            bits.push_back(by * 40 + bx);
        }
        // The picture below is a single row with one block per entry. A position listed twice
        // would add a picture block but no mask bit, so the positions should be distinct.
        std::sort(bits.begin(), bits.end());
        theApp.m_ptzState.SetBusy(false);
        Send(FramePayload::kBlockUpdate,
             BlockUpdate(40 * 30, bits, BlockPicture(8 * static_cast<int>(bits.size()), 8)));
        // Read straight after Send, this relies on the move being decided before SetFrame returns.
        return theApp.m_ptzState.IsBusy();
    }

    int MovesOver(int updates, const std::vector<std::pair<int, int>>& blocks) {
        int moves = 0;
        for (int i = 0; i < updates; ++i) {
            moves += UpdateSentAMove(blocks) ? 1 : 0;
        }
        return moves;
    }

    static std::vector<std::pair<int, int>> Row(int firstColumn, int count, int row) {
        std::vector<std::pair<int, int>> blocks;
        for (int i = 0; i < count; ++i) {
            blocks.emplace_back(firstColumn + i, row);
        }
        return blocks;
    }

    CScopedFeedback m_feedback;
};

TEST_F(AutoFollowTest, EverySecondUpdateSteersWhenTheChangeIsOffCentre) {
    struct Case {
        int bx{};
        int by{};
        POINT centre;
        int moves{};  // over two updates
    };
    // A move needs a centre more than 5 blocks off on either axis: column 25 gives 5 and stays,
    // column 26 gives 6 and moves.
    const Case cases[] = {
        {12, 15, {-8, 0}, 1},  {25, 15, {5, 0}, 0}, {15, 15, {-5, 0}, 0}, {14, 15, {-6, 0}, 1},
        {26, 15, {6, 0}, 1},   {20, 9, {0, -6}, 1}, {20, 20, {0, 5}, 0},  {20, 21, {0, 6}, 1},
        {0, 0, {-20, -15}, 1}, {20, 15, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bx * 100 + c.by);
        // The first update of a pair is not evaluated and the second is. Every case uses exactly
        // two, so the next one starts at the same point of the cycle.
        EXPECT_FALSE(UpdateSentAMove({{c.bx, c.by}}));
        EXPECT_EQ(m_display.GetChangeCentre(), c.centre);
        EXPECT_EQ(UpdateSentAMove({{c.bx, c.by}}) ? 1 : 0, c.moves);
    }
    // A single changed block is no object to zoom on: no beeps.
    EXPECT_TRUE(m_feedback->Beeps().empty());
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
}

TEST_F(AutoFollowTest, ElevenSteeringUpdatesZoomInAndACalmOneZoomsBackOut) {
    // Ten blocks from column 2: centre (65 / 10 - 20, 0) = (-14, 0).
    const auto moving = Row(2, 10, 15);
    // Ten blocks from column 15: centre (195 / 10 - 20, 0) = (-1, 0).
    const auto calm = Row(15, 10, 15);
    // Twenty updates mean ten evaluations, each off centre by 14 blocks, so each one steers and
    // uses up one step of the countdown.
    EXPECT_EQ(MovesOver(20, moving), 10);
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
    EXPECT_EQ(MovesOver(2, moving), 1);  // the eleventh also zooms in behind the busy gate
    EXPECT_EQ(m_display.GetChangeCentre(), (POINT{-14, 0}));
    EXPECT_EQ(m_display.GetZoomSteps(), 1);
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>(11, MB_ICONHAND));

    // The calm centre is too close to steer, so this one move is the zoom going back out. With no
    // zoom step left, the four calm updates after it send nothing.
    EXPECT_EQ(MovesOver(2, calm), 1);
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
    EXPECT_EQ(MovesOver(4, calm), 0);
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
    EXPECT_EQ(m_feedback->Beeps().size(), 11u);

    // The countdown started again at 10: ten more steering updates do not zoom.
    EXPECT_EQ(MovesOver(20, moving), 10);
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
}

TEST_F(AutoFollowTest, ChangesOfManyBlocksSteerWithoutCounting) {
    // Twenty blocks: centre (210 / 20 - 20, 0) = (-10, 0), too many for an object.
    const auto wide = Row(1, 20, 15);
    // Fifteen steering moves are more than the eleven that zoom in for a ten-block change, so a
    // zoom would show here if wide changes were counted.
    EXPECT_EQ(MovesOver(30, wide), 15);
    EXPECT_EQ(m_display.GetZoomSteps(), 0);
    EXPECT_TRUE(m_feedback->Beeps().empty());
}

TEST_F(AutoFollowTest, NothingHappensWhileSwitchedOff) {
    theApp.m_autoFollow = 0;
    // The corner block lies at (-20, -15), far enough out that four updates would give two moves
    // with auto follow on.
    EXPECT_EQ(MovesOver(4, {{0, 0}}), 0);
    // The updates seen while off do not count towards the next evaluation.
    theApp.m_autoFollow = 1;
    EXPECT_FALSE(UpdateSentAMove({{0, 0}}));
    EXPECT_TRUE(UpdateSentAMove({{0, 0}}));
}

}  // namespace
