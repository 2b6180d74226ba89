/*
 * Checks the parser of an archive index reply and the decoder of run-length coded words against
 * streams the tests make themselves. Build turns a ReplyLayout into a payload, and the layout's
 * override fields let a test make the header disagree with the body behind it. The parser tests
 * mostly start from Sample, so their sizes rest on its four array words and two markers. The
 * decoder gets fixed cases and random samples sent through Encode, which must agree with
 * DecodeRleDwords on the meaning of kRepeat.
 */
#include "archive/IndexReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Top bit of a run's header word. When set, the low 31 bits count copies of the one word that
// follows; when clear, the header counts the literal words behind it. So {kRepeat | 4, 5} stands
// for 5, 5, 5, 5.
constexpr std::uint32_t kRepeat = 0x80000000;

void PutU32(Bytes* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void PutI64(Bytes* out, std::int64_t v) {
    // Unsigned, so that negative values split into plain bit patterns: -5 goes out as 0xFFFFFFFB,
    // then 0xFFFFFFFF.
    const auto u = static_cast<std::uint64_t>(v);
    PutU32(out, static_cast<std::uint32_t>(u));
    PutU32(out, static_cast<std::uint32_t>(u >> 32));
}

struct ReplyLayout {
    std::int64_t requestedStart = 0;
    std::int64_t requestedEnd = 0;
    std::int64_t dataStart = 0;
    std::int64_t dataEnd = 0;
    CDwordArray arrays[3];
    std::vector<std::int64_t> markers;
    // Overrides of the header fields; the true values when not set.
    std::int64_t counts[3] = {-1, -1, -1};
    // 64 bits wide, so that -1 for "not set" stays apart from 0xFFFFFFFF, which a test sends as a
    // real field value.
    std::int64_t markerCount = -1;
    std::int64_t byteLength = -1;
    // Filler behind the markers; it counts towards the byte length unless byteLength overrides
    // that.
    std::size_t extraBytes = 0;
};

// Writes the reply byte by byte, as the server lays it out.
Bytes Build(const ReplyLayout& r) {
    Bytes body;
    for (const CDwordArray& array : r.arrays) {
        for (std::uint32_t word : array) {
            PutU32(&body, word);
        }
    }
    for (std::int64_t marker : r.markers) {
        PutI64(&body, marker);
    }
    body.resize(body.size() + r.extraBytes, 0xEE);

    Bytes out;
    PutI64(&out, r.requestedStart);
    PutI64(&out, r.requestedEnd);
    PutI64(&out, r.dataStart);
    PutI64(&out, r.dataEnd);
    for (int a = 0; a < 3; ++a) {
        PutU32(&out,
               static_cast<std::uint32_t>(r.counts[a] >= 0 ? r.counts[a] : r.arrays[a].size()));
    }
    PutU32(&out, static_cast<std::uint32_t>(r.byteLength >= 0 ? r.byteLength : body.size()));
    PutU32(&out, 0xDEADBEEF);  // not read
    PutU32(&out, static_cast<std::uint32_t>(r.markerCount >= 0 ? r.markerCount : r.markers.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The eight bytes of dataEnd all differ, so a wrong byte order shows up. The parser hands the
// array words over undecoded, so 0x80000022 is plain data here and needs no value behind it.
ReplyLayout Sample() {
    ReplyLayout r;
    r.requestedStart = 133'500'000'000'000'000;
    r.requestedEnd = 133'500'863'999'999'999;
    r.dataStart = -5;
    r.dataEnd = 0x0123456789ABCDEF;
    r.arrays[0] = {2, 0x11, 0x80000022};
    r.arrays[1] = {0x80000003};
    r.arrays[2] = {};
    r.markers = {133'500'000'000'000'001, -1};
    return r;
}

TEST(ParseIndexReply, ReadsEveryFieldLittleEndian) {
    const ReplyLayout layout = Sample();
    const Bytes payload = Build(layout);
    // The header's 56 bytes are four 64-bit times and six 32-bit words; 16 bytes of array words
    // and 16 of markers follow.
    ASSERT_EQ(payload.size(), 56u + 4 * 4 + 2 * 8);
    CIndexReply reply;
    ASSERT_TRUE(ParseIndexReply(payload.data(), static_cast<int>(payload.size()), &reply));
    EXPECT_EQ(reply.requestedStart, layout.requestedStart);
    EXPECT_EQ(reply.requestedEnd, layout.requestedEnd);
    EXPECT_EQ(reply.dataStart, layout.dataStart);
    EXPECT_EQ(reply.dataEnd, layout.dataEnd);
    EXPECT_EQ(reply.first, layout.arrays[0]);
    EXPECT_EQ(reply.second, layout.arrays[1]);
    EXPECT_EQ(reply.third, layout.arrays[2]);
    EXPECT_EQ(reply.markers, (std::vector<FILETIME>{133'500'000'000'000'001, -1}));
}

// Arrays and markers together must fit in the body, and the byte length must match what was sent.
// Sample's body has 16 + 16 = 32 bytes: a first count of 4 needs 20 + 16 = 36 and is refused,
// while 8 spare bytes included in the byte length are accepted. A marker count of 0xFFFFFFFF,
// which is -1 when signed, is no reason to refuse.
TEST(ParseIndexReply, RefusesCountsAndLengthsThatDisagreeWithThePayload) {
    struct Case {
        const char* name;
        void (*change)(ReplyLayout*);
        bool accepted;
    };
    const Case cases[] = {
        {"as sent", [](ReplyLayout*) {}, true},
        {"bytes after the markers", [](ReplyLayout* r) { r->extraBytes = 8; }, true},
        {"negative marker count", [](ReplyLayout* r) { r->markerCount = 0xFFFFFFFF; }, true},
        {"byte length one short", [](ReplyLayout* r) { r->byteLength = 4 * 4 + 2 * 8 - 1; }, false},
        {"byte length one long", [](ReplyLayout* r) { r->byteLength = 4 * 4 + 2 * 8 + 1; }, false},
        {"first count one word past", [](ReplyLayout* r) { r->counts[0] = 4; }, false},
        {"third count one word past", [](ReplyLayout* r) { r->counts[2] = 1; }, false},
        {"third count fills the markers",
         [](ReplyLayout* r) {
             // Four words take exactly the 16 bytes of the two markers, so the total is still 32.
             r->counts[2] = 4;
             r->markerCount = 0;
         },
         true},
        {"one marker past", [](ReplyLayout* r) { r->markerCount = 3; }, false},
        {"counts that wrap in 32 bits",
         [](ReplyLayout* r) {
             // The counts add up to 0x100000001, which 32 bits would cut to 1 and so let pass. In
             // the same way, 0x20000000 markers of 8 bytes in the next case would wrap to 0.
             r->counts[0] = 0x40000000;
             r->counts[1] = 0x40000000;
             r->counts[2] = 0x80000000 + 1;
         },
         false},
        {"marker count that wraps in 32 bits", [](ReplyLayout* r) { r->markerCount = 0x20000000; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyLayout layout = Sample();
        c.change(&layout);
        const Bytes payload = Build(layout);
        CIndexReply reply;
        EXPECT_EQ(ParseIndexReply(payload.data(), static_cast<int>(payload.size()), &reply),
                  c.accepted);
    }
}

// A cut at 56 bytes leaves a whole header, but that header still promises 32 body bytes, so it is
// refused as well.
TEST(ParseIndexReply, RefusesEveryTruncation) {
    const Bytes whole = Build(Sample());
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // An allocation of exactly this size, so that a read past it is caught.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        CIndexReply reply;
        EXPECT_FALSE(ParseIndexReply(cut.data(), static_cast<int>(length), &reply)) << length;
    }
    // Also 56 bytes long, yet accepted, because its counts and byte length are zero.
    const ReplyLayout empty;
    const Bytes header = Build(empty);
    ASSERT_EQ(header.size(), 56u);
    CIndexReply reply;
    EXPECT_TRUE(ParseIndexReply(header.data(), 56, &reply));
    EXPECT_TRUE(reply.first.empty() && reply.second.empty() && reply.third.empty());
    EXPECT_TRUE(reply.markers.empty());
}

// The output is compared even when complete is false, since the decoder keeps the words it got
// before the input ran out.
struct RleCase {
    const char* name;
    CDwordArray input;
    CDwordArray output;
    bool complete;
};

void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeRleDwordsTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(DecodeRleDwordsTest, Decodes) {
    const RleCase& c = GetParam();
    CDwordArray output{0xAAAA, 0xBBBB};  // whatever was there goes
    EXPECT_EQ(DecodeRleDwords(c.input, &output), c.complete);
    EXPECT_EQ(output, c.output);
}

// In EmptyRunsStillConsumeTheirValue the 1 belongs to the repeat of zero; taken as a new header,
// it would ask for a literal that is not there and turn the result false. RepeatBeyondAnyIndex
// asks for 2,147,483,647 copies and must be refused with an empty output.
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

// The server's side of the code: repeats of three or more, literals for the rest.
CDwordArray Encode(const CDwordArray& samples) {
    CDwordArray out;
    std::size_t i = 0;
    // Start of the samples not yet written; it moves only when a repeat has been written.
    std::size_t literalAt = 0;
    const auto flushLiteral = [&](std::size_t end) {
        // Nothing is pending between two adjacent repeats, and no literal header of zero is
        // written for that.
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
        // Shorter runs stay in the pending literal: {7, 7, 5, 5, 5} becomes {2, 7, 7, kRepeat | 3,
        // 5}.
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
    std::mt19937 random(20240309);
    for (int round = 0; round < 200; ++round) {
        CDwordArray samples(random() % 600);
        std::uint32_t value = 0;
        for (std::uint32_t& s : samples) {
            // A new value is drawn for about one sample in four, which mixes short and long runs.
            // A third of the draws use all 32 bits, so data with the top bit set occurs; the rest
            // give 0 to 3, which look like small run headers.
            if (random() % 4 == 0) {
                value = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : random() % 4;
            }
            s = value;
        }
        const CDwordArray encoded = Encode(samples);
        CDwordArray decoded;
        ASSERT_TRUE(DecodeRleDwords(encoded, &decoded)) << round;
        ASSERT_EQ(decoded, samples) << round;
        // Any cut inside a run is reported; what came before it is kept.
        if (encoded.size() > 1) {
            // From 1 to size - 1, so the head is neither empty nor the whole stream.
            const std::size_t cut = 1 + random() % (encoded.size() - 1);
            const CDwordArray head(encoded.begin(),
                                   encoded.begin() + static_cast<std::ptrdiff_t>(cut));
            CDwordArray partial;
            const bool complete = DecodeRleDwords(head, &partial);
            // Has to hold before std::equal, which reads as many elements of samples as partial
            // has.
            ASSERT_LE(partial.size(), samples.size());
            EXPECT_TRUE(std::equal(partial.begin(), partial.end(), samples.begin())) << round;
            // A cut between two runs leaves a valid stream, so true is correct there. Encode
            // writes no empty runs, so at least one sample must then be missing.
            if (complete) {
                EXPECT_LT(partial.size(), samples.size());
            }
        }
    }
}

}  // namespace
