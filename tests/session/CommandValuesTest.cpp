/*
 * Checks the payload bytes that client commands put on the wire against byte strings typed in by
 * hand. One table builds each message and pairs it with its expected bytes. One test compares the
 * two, and another gives the same built bytes to wire::CheckMessage under the rules of the
 * connection the command travels on. The remaining tests cover the values that feed those
 * payloads: the camera mask, and the PTZ record, which holds doubles as pairs of 32-bit words
 * until PtzMoveOf turns it into a message.
 */
#include "session/CommandValues.h"

#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The expected bytes below are written out by hand from the payload table of the design
// (little-endian, unnamed bytes 0); none of them is computed with the code's own helpers.

namespace {

using Bytes = std::vector<std::uint8_t>;

// Build() returns arrays whose length is part of their type. Copying them into a vector lets
// messages of different sizes share one table, and makes a wrong length show up as an ordinary
// mismatch.
template <std::size_t N>
Bytes Of(const std::array<std::uint8_t, N>& payload) {
    return Bytes(payload.begin(), payload.end());
}

// Pieces joined in order; Zeros(n) stands for n zero bytes.
Bytes Zeros(std::size_t n) {
    // Parentheses are needed: braces would select the initializer-list constructor, which takes n
    // as an element and not as a count.
    return Bytes(n, 0);
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// IEEE doubles, little-endian.
const Bytes kDouble0_2{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xC9, 0x3F};
// 0.4 is 0.2 doubled, so the fraction bits are the same and the exponent is one higher: 0x3FC9
// becomes 0x3FD9, and the sign bit makes it 0xBFD9.
const Bytes kDoubleMinus0_4{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xD9, 0xBF};
const Bytes kDouble0_7{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xE6, 0x3F};
const Bytes kDoubleMinus1{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF};
// 3 is 1.5 x 2, which gives the top bytes 0x4008 and leaves the rest zero.
const Bytes kDouble3{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40};

// One row of the table. The byte comparison reads only built and expected; code and control matter
// to the size test alone, so a wrong code or connection can show up only there.
struct PayloadCase {
    const char* name;
    std::uint32_t code;
    bool control;  // sent on the control connection
    Bytes built;
    Bytes expected;
};

// Builds the rows afresh on each call. Fields that a designated initializer leaves out keep their
// defaults, so the short rows check those as well: Playback with only a sub code of 6 must give 6
// followed by 20 zero bytes.
std::vector<PayloadCase> Cases() {
    using namespace wire;
    using command::BuildPtzMoveRecord;
    using command::BuildPtzPresetRecord;
    using command::PtzMoveOf;
    // Fields are packed without padding. A Playback row is sub code (1 byte), request (4), camera
    // mask (4), amount (4) and time (8), 21 bytes in all, so the mask starts at the odd offset 5.
    // Multi-byte numbers put the low byte first: 320 is 0x0140 and appears as 40 01, 5000 is
    // 0x1388 and appears as 88 13, 7500 is 0x1D4C and appears as 4C 1D. In the index request the
    // count 60 shares its word with a set top bit, hence 3C 00 00 80.
    return {
        {"stream on",
         wire::kStreamEnable,
         false,
         Of(StreamEnable{.on = true}.Build()),
         {1, 0, 0, 0}},
        {"stream off",
         wire::kStreamEnable,
         false,
         Of(StreamEnable{.on = false}.Build()),
         {0, 0, 0, 0}},
        {"quality 40 twice",
         wire::kSetQuality,
         false,
         Of(SetQuality{.quality = 40}.Build()),
         {0x28, 0, 0, 0, 0x28, 0, 0, 0}},
        {"camera 0",
         wire::kSelectCameras,
         false,
         Of(SelectCameras{.mask = CameraMask(0)}.Build()),
         {1, 0, 0, 0}},
        {"camera 5",
         wire::kSelectCameras,
         false,
         Of(SelectCameras{.mask = CameraMask(5)}.Build()),
         {0x20, 0, 0, 0}},
        {"camera 31",
         wire::kSelectCameras,
         false,
         Of(SelectCameras{.mask = CameraMask(31)}.Build()),
         {0, 0, 0, 0x80}},
        {"camera 32 selects none",
         wire::kSelectCameras,
         false,
         Of(SelectCameras{.mask = CameraMask(32)}.Build()),
         {0, 0, 0, 0}},
        {"archive on", wire::kSetArchiveMode, false, Of(SetArchiveMode{.on = true}.Build()), {1}},
        {"archive off", wire::kSetArchiveMode, false, Of(SetArchiveMode{.on = false}.Build()), {0}},
        {"index of 60 buckets",
         wire::kIndexRequest,
         false,
         Of(IndexRequest{
             .bucketCount = 60, .start = 0x0123'4567'89AB'CDEF, .end = 0x01D9'C0FF'EE00'0000}
                .Build()),
         {0x3C, 0,    0,    0x80,                          //
          0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,  //
          0x00, 0x00, 0x00, 0xEE, 0xFF, 0xC0, 0xD9, 0x01}},
        {"play forward",
         wire::kPlayback,
         false,
         Of(Playback{.subCode = 3,
                     .request = 7,
                     .cameraMask = 0x20,
                     .amount = 4,
                     .time = 0x01D9'C0FF'EE00'0000}
                .Build()),
         {3,    7,    0,    0,    0,    0x20, 0,    0,   0, 4, 0, 0, 0,  //
          0x00, 0x00, 0x00, 0xEE, 0xFF, 0xC0, 0xD9, 0x01}},
        {"play go-to camera 31",
         wire::kPlayback,
         false,
         Of(Playback{.subCode = 1,
                     .request = 0x0102'0304,
                     .cameraMask = 0x8000'0000,
                     .amount = 31,
                     .time = 1}
                .Build()),
         {1, 4, 3, 2, 1, 0, 0, 0, 0x80, 31, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"play stop", wire::kPlayback, false, Of(Playback{.subCode = 6}.Build()),
         Join({{6}, Zeros(20)})},
        {"client mode", wire::kClientMode, false, Of(ClientMode{}.Build()), {2, 0, 0, 0, 0}},
        {"max fps code 8",
         wire::kSetMaxFps,
         false,
         Of(SetMaxFps{.rateCode = 8}.Build()),
         {8, 0, 0, 0, 0}},
        {"video size 320 x 240", wire::kVideoSize, false,
         Of(VideoSize{.camera = 3, .width = 320, .height = 240}.Build()),
         Join({{3, 0, 0, 0, 0x40, 0x01, 0, 0, 0xF0, 0, 0, 0}, Zeros(32)})},
        {"zoom window left half", wire::kZoomWindow, false,
         Of(ZoomWindow{.camera = 2, .x = 0, .y = 0, .width = 5000, .height = 10000}.Build()),
         Join({{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0x10, 0x27, 0, 0},
               Zeros(16)})},
        {"zoom window corner", wire::kZoomWindow, false,
         Of(ZoomWindow{.camera = 31, .x = 7500, .y = 2500, .width = 2500, .height = 2500}.Build()),
         Join(
             {{31, 0, 0, 0, 0x4C, 0x1D, 0, 0, 0xC4, 0x09, 0, 0, 0xC4, 0x09, 0, 0, 0xC4, 0x09, 0, 0},
              Zeros(16)})},
        {"subscribe camera 7",
         wire::kSubscribe,
         false,
         Of(Subscribe{.kind = 1, .index = 7}.Build()),
         {1, 7}},
        {"output 9 on",
         wire::kSetOutput,
         true,
         Of(SetOutput{.index = 9, .on = true}.Build()),
         {9, 1}},
        {"output 0 off",
         wire::kSetOutput,
         true,
         Of(SetOutput{.index = 0, .on = false}.Build()),
         {0, 0}},
        {"ptz move", wire::kPtzMove, true,
         Of(PtzMoveOf(BuildPtzMoveRecord(5, 0.2, -0.4, 0.0)).Build()),
         Join({{5, 0, 2, 0}, kDouble0_2, kDoubleMinus0_4, Zeros(8), Zeros(24)})},
        {"ptz zoom in fast", wire::kPtzMove, true,
         Of(PtzMoveOf(BuildPtzMoveRecord(0x0102, 0.0, 0.7, -1.0)).Build()),
         Join({{2, 1, 2, 0}, Zeros(8), kDouble0_7, kDoubleMinus1, Zeros(24)})},
        {"ptz preset 3", wire::kPtzMove, true, Of(PtzMoveOf(BuildPtzPresetRecord(1, 3)).Build()),
         Join({{1, 0, 11, 0}, kDouble3, Zeros(40)})},
        {"watch activity on",
         wire::kWatchActivity,
         true,
         Of(WatchActivity{.on = true}.Build()),
         {1, 0, 0, 0, 0}},
        {"watch activity off",
         wire::kWatchActivity,
         true,
         Of(WatchActivity{.on = false}.Build()),
         {0, 0, 0, 0, 0}},
        {"alarm list of input 17",
         wire::kAlarmListRequest,
         true,
         Of(AlarmListRequest{.input = 17}.Build()),
         {17, 0, 0, 0, 0}},
    };
}

TEST(CommandPayloads, MatchTheDesignByteForByte) {
    for (const PayloadCase& c : Cases()) {
        // All rows fail on the same source line, so this trace is what tells which one it was.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

// The sizes agree with what the receiving side accepts (the demo server checks the same table).
TEST(CommandPayloads, HaveTheSizesTheServerAccepts) {
    for (const PayloadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each connection has its own rules, so the row's control flag decides which set judges
        // the code and the size.
        const auto rules = c.control ? wire::ControlClientRules() : wire::DataClientRules();
        EXPECT_EQ(
            wire::CheckMessage(rules, c.code, c.built.data(), static_cast<int>(c.built.size())),
            wire::RuleResult::kHandle);
    }
}

// The last two values are the edges: shifting a 32-bit value by 32 or by a negative count is
// undefined in C++, so indexes outside 0 to 31 need an answer of their own, which is an empty
// mask.
TEST(CommandPayloads, CameraMaskHasTheCamerasBitOnly) {
    EXPECT_EQ(wire::CameraMask(0), 0x1U);
    EXPECT_EQ(wire::CameraMask(12), 0x1000U);
    EXPECT_EQ(wire::CameraMask(31), 0x8000'0000U);
    EXPECT_EQ(wire::CameraMask(32), 0U);
    EXPECT_EQ(wire::CameraMask(-1), 0U);
}

// Each double takes two words, low half first: 0.2 is 0x3FC99999'9999999A, so word 0 is 0x9999999A
// and word 1 is 0x3FC99999.
TEST(CommandPayloads, PtzRecordsCarryDoublesLowWordFirst) {
    const CPtzRecord move = command::BuildPtzMoveRecord(9, 0.2, -0.4, 0.7);
    EXPECT_EQ(move.kind, CPtzRecord::kMove);
    EXPECT_EQ(move.camera, 9);
    // Six of the twelve words are listed; the others are zero-initialized, so the comparison also
    // requires the unused tail of the record to be zero.
    const std::array<std::uint32_t, 12> moveWords{0x9999'999A, 0x3FC9'9999, 0x9999'999A,
                                                  0xBFD9'9999, 0x6666'6666, 0x3FE6'6666};
    EXPECT_EQ(move.words, moveWords);

    const CPtzRecord preset = command::BuildPtzPresetRecord(4, 12);
    EXPECT_EQ(preset.kind, CPtzRecord::kGotoPreset);
    EXPECT_EQ(preset.camera, 4);
    // The preset number travels as a double too: 12 is 1.5 x 8, which is 0x40280000 in the high
    // word and 0 in the low one.
    const std::array<std::uint32_t, 12> presetWords{0x0000'0000, 0x4028'0000};
    EXPECT_EQ(preset.words, presetWords);
}

// Checks the conversion from record to message by itself, with a kind and camera that the two
// Build functions are not asked for here.
TEST(CommandPayloads, PtzMoveCarriesAnyRecordAsGiven) {
    CPtzRecord record;
    record.kind = 0x1'0007;  // only the low 16 bits travel
    record.camera = 0xBEEF;
    for (std::size_t i = 0; i < record.words.size(); ++i) {
        // Gives every word a different top byte, so a swapped or shifted word is noticed: word 0
        // is 0x00443322 and word 11 is 0xBB443322.
        record.words[i] = 0x1100'0000U * static_cast<std::uint32_t>(i) + 0x44'3322U;
    }
    const Bytes built = Of(command::PtzMoveOf(record).Build());
    // Two bytes of camera, two of kind and 12 words of four bytes make 52. This has to be an
    // ASSERT, because the iterator arithmetic below would run past the end of a shorter vector.
    ASSERT_EQ(built.size(), 52U);
    EXPECT_EQ(Bytes(built.begin(), built.begin() + 4), (Bytes{0xEF, 0xBE, 0x07, 0x00}));
    EXPECT_EQ(Bytes(built.begin() + 4, built.begin() + 8), (Bytes{0x22, 0x33, 0x44, 0x00}));
    // The last word starts at 4 + 11 x 4 = 48.
    EXPECT_EQ(Bytes(built.begin() + 48, built.end()), (Bytes{0x22, 0x33, 0x44, 0xBB}));
}

}  // namespace
