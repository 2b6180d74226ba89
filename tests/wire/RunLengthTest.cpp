/*
 * Checks the run-length code for 32-bit samples in both directions. A table of hand-written inputs
 * fixes what DecodeRleDwords returns and leaves in its output, for damaged input too. The decoder
 * is then run on the output of a local encoder, so that a mistake shared by the two library
 * functions cannot hide. EncodeRleDwords comes last and is judged through the decoder, with its
 * size pinned for one long run.
 */
#include "wire/RunLength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using wire::Samples;

// Top bit of a run's header word: set, one value follows and is repeated; clear, that many literal
// values follow. The other 31 bits are the count, so kRepeat | 4 followed by 5 gives 5, 5, 5, 5.
constexpr std::uint32_t kRepeat = 0x80000000;

struct RleCase {
    const char* name;
    Samples input;
    // Expected even when complete is false: the samples decoded before the input ran out stay in
    // the output.
    Samples output;
    bool complete;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeRleDwordsTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(DecodeRleDwordsTest, Decodes) {
    const RleCase& c = GetParam();
    Samples output{0xAAAA, 0xBBBB};  // whatever was there goes
    EXPECT_EQ(wire::DecodeRleDwords(c.input, &output), c.complete);
    EXPECT_EQ(output, c.output);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// In LiteralCutShort the header promises 3 values and 2 follow: both are kept and the call returns
// false. A repeat count that cannot be met must leave the output empty.
INSTANTIATE_TEST_SUITE_P(
    Runs, DecodeRleDwordsTest,
    ::testing::Values(
        RleCase{"LiteralThenRepeat", {3, 7, 8, 9, kRepeat | 4, 5}, {7, 8, 9, 5, 5, 5, 5}, true},
        RleCase{"EmptyRunsStillConsumeTheirValue", {0, kRepeat | 0, 1}, {}, true},
        RleCase{"NoInput", {}, {}, true},
        RleCase{"ValuesWithTheTopBitAreData",
                {2, kRepeat | 9, 0xFFFFFFFF, kRepeat | 2, kRepeat},
                {kRepeat | 9, 0xFFFFFFFF, kRepeat, kRepeat},
                true},
        RleCase{"LiteralCutShort", {3, 1, 2}, {1, 2}, false},
        RleCase{"RepeatWithoutItsValue", {1, 6, kRepeat | 3}, {6}, false},
        RleCase{"RepeatBeyondAnyIndex", {kRepeat | 0x7FFFFFFF, 1}, {}, false}),
    [](const ::testing::TestParamInfo<RleCase>& test) { return std::string(test.param.name); });

// A server's side of the code, written apart from EncodeRleDwords: repeats of three or more,
// literals for the rest.
Samples Encode(const Samples& samples) {
    Samples out;
    std::size_t i = 0;
    // Samples from here up to i are not written yet; they wait to go out as one literal run.
    std::size_t literalAt = 0;
    const auto flushLiteral = [&](std::size_t end) {
        if (end > literalAt) {
            out.push_back(static_cast<std::uint32_t>(end - literalAt));
            out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(literalAt),
                       samples.begin() + static_cast<std::ptrdiff_t>(end));
        }
    };
    while (i < samples.size()) {
        std::size_t run = 1;
        while (i + run < samples.size() && samples[i + run] == samples[i]) {
            ++run;
        }
        // Shorter runs stay in the pending literal. {1, 2, 2, 2, 3, 3} becomes 1, 1, then kRepeat
        // | 3, 2, then 2, 3, 3.
        if (run >= 3) {
            flushLiteral(i);
            out.push_back(kRepeat | static_cast<std::uint32_t>(run));
            out.push_back(samples[i]);
            literalAt = i + run;
        }
        i += run;
    }
    flushLiteral(samples.size());
    return out;
}

TEST(DecodeRleDwords, RoundTripsWhatTheServerEncodes) {
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(20240309);
    for (int round = 0; round < 200; ++round) {
        Samples samples(random() % 600);
        std::uint32_t value = 0;
        for (std::uint32_t& s : samples) {
            // A new value comes about every fourth sample, which gives runs of mixed length. A
            // third of the new values use all 32 bits and may look like headers.
            if (random() % 4 == 0) {
                value = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : random() % 4;
            }
            s = value;
        }
        const Samples encoded = Encode(samples);
        Samples decoded;
        ASSERT_TRUE(wire::DecodeRleDwords(encoded, &decoded)) << round;
        ASSERT_EQ(decoded, samples) << round;
        // Any cut inside a run is reported; what came before it is kept.
        if (encoded.size() > 1) {
            // Between 1 and size - 1, so the head is never empty and always lacks at least one
            // word.
            const std::size_t cut = 1 + random() % (encoded.size() - 1);
            const Samples head(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(cut));
            Samples partial;
            const bool complete = wire::DecodeRleDwords(head, &partial);
            // Must stop the test on failure, because std::equal reads as many samples as partial
            // holds.
            ASSERT_LE(partial.size(), samples.size());
            EXPECT_TRUE(std::equal(partial.begin(), partial.end(), samples.begin())) << round;
            // A cut between two runs leaves a valid shorter code. Encode writes no empty runs, so
            // the part cut off always held samples.
            if (complete) {
                EXPECT_LT(partial.size(), samples.size());
            }
        }
    }
}

Samples Decoded(const Samples& coded) {
    Samples out;
    EXPECT_TRUE(wire::DecodeRleDwords(coded, &out));
    return out;
}

TEST(EncodeRleDwords, RoundTripsThroughTheClientsDecoder) {
    const std::vector<Samples> cases = {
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
    for (const Samples& samples : cases) {
        EXPECT_EQ(Decoded(wire::EncodeRleDwords(samples)), samples);
    }
}

TEST(EncodeRleDwords, LongRunsCostTwoSamples) {
    Samples samples(10'000, 0xFF);
    samples.push_back(3);
    const Samples coded = wire::EncodeRleDwords(samples);
    EXPECT_EQ(coded.size(), 4u);  // one repeat run, one literal run of one
    EXPECT_EQ(Decoded(coded), samples);
}

TEST(EncodeRleDwords, PseudoRandomSequencesRoundTrip) {
    std::uint32_t state = 12345;
    for (int round = 0; round < 50; ++round) {
        Samples samples;
        for (int i = 0; i < 300; ++i) {
            // Takes the high bits because the low bits of such a generator repeat after a short
            // period. The shift leaves 0 to 15, the remainder 0 to 2.
            state = state * 1664525u + 1013904223u;
            // Short alphabets give runs of every length.
            samples.push_back((state >> 28) % 3);
        }
        EXPECT_EQ(Decoded(wire::EncodeRleDwords(samples)), samples);
    }
}

}  // namespace
