/*
 * Checks the demo server's encoder by decoding its output with DecodeRleDwords and comparing the
 * result with the input, for hand-picked cases, one long run and generated sequences.
 */
#include "RleEncoder.h"

#include "archive/IndexReply.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::uint32_t>;

// A failed decode is recorded without ending the test, so the caller's comparison still runs.
Words Decoded(const Words& coded) {
    Words out;
    EXPECT_TRUE(DecodeRleDwords(coded, &out));
    return out;
}

TEST(RleEncoderTest, RoundTripsThroughTheClientsDecoder) {
    const std::vector<Words> cases = {
        {},
        {7},
        {1, 1},
        {1, 1, 1},
        {5, 5, 5, 5, 5, 5, 5, 5},
        {1, 2, 3, 4},
        {1, 2, 2, 2, 3, 3},
        {0x8000'0000, 0x8000'0000, 0x8000'0000, 0},  // values that look like headers
        {0, 0, 0, 9, 0, 0, 0},
    };
    for (const Words& samples : cases) {
        EXPECT_EQ(Decoded(demo::EncodeRleDwords(samples)), samples);
    }
}

TEST(RleEncoderTest, LongRunsCostTwoWords) {
    Words samples(10'000, 0xFF);
    // The 10,000 equal words take two words, and so does the lone 3 after them: four in all.
    samples.push_back(3);
    const Words coded = demo::EncodeRleDwords(samples);
    EXPECT_EQ(coded.size(), 4u);  // one repeat run, one literal run of one
    EXPECT_EQ(Decoded(coded), samples);
}

TEST(RleEncoderTest, PseudoRandomSequencesRoundTrip) {
    // The fixed seed gives the same sequences on every run.
    std::uint32_t state = 12345;
    for (int round = 0; round < 50; ++round) {
        Words samples;
        for (int i = 0; i < 300; ++i) {
            state = state * 1664525u + 1013904223u;
            // Short alphabets give runs of every length.
            samples.push_back((state >> 28) % 3);
        }
        EXPECT_EQ(Decoded(demo::EncodeRleDwords(samples)), samples);
    }
}

}  // namespace
