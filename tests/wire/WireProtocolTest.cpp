/*
 * Checks the two steps that come before a message's fields are read: the size rules and the
 * framing. A table of codes and lengths goes through CheckMessage, which answers that a message is
 * to be handled, ignored or treated as bad. The framing test then puts messages into a CByteQueue
 * with AppendMessage, reads the header back with PeekHeader and tries both around the queue's
 * limit.
 */
#include "wire/WireProtocol.h"

#include "core/LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using wire::RuleResult;

struct RuleCase {
    const char* name;
    // A code has meaning only within its table: code 10 is ignored at 1 byte in DataServerRules
    // but handled at 8 bytes in ControlServerRules.
    std::span<const wire::SizeRule> (*rules)();
    std::uint32_t code;
    int length;
    std::uint32_t declared;  // the declared inner length of video frames and index replies
    RuleResult expected;
};

// Most cases sit at a size limit or one byte beside it. Camera info may be longer than its 35
// bytes, while a login reply must have exactly 66. An ignored code can still have a size: code 10
// with 2 bytes is bad. Codes that a table does not list are bad too. Video frames and index
// replies must equal their header, 21 or 56 bytes, plus the length declared inside.
const RuleCase kRuleCases[] = {
    {"login reply exact", wire::DataServerRules, 4, 66, 0, RuleResult::kHandle},
    {"login reply long", wire::DataServerRules, 4, 67, 0, RuleResult::kBad},
    {"camera info at least", wire::DataServerRules, 6, 35, 0, RuleResult::kHandle},
    {"camera info longer", wire::DataServerRules, 6, 200, 0, RuleResult::kHandle},
    {"camera info short", wire::DataServerRules, 6, 34, 0, RuleResult::kBad},
    {"table states", wire::DataServerRules, 7, 8, 0, RuleResult::kHandle},
    {"input text short", wire::DataServerRules, 8, 30, 0, RuleResult::kBad},
    {"output text", wire::DataServerRules, 9, 31, 0, RuleResult::kHandle},
    {"code 10 ignored", wire::DataServerRules, 10, 1, 0, RuleResult::kIgnore},
    {"code 10 wrong size", wire::DataServerRules, 10, 2, 0, RuleResult::kBad},
    {"code 50 any size", wire::DataServerRules, 50, 0, 0, RuleResult::kIgnore},
    {"video frame", wire::DataServerRules, 14, 21 + 100, 100, RuleResult::kHandle},
    {"video frame longer than declared", wire::DataServerRules, 14, 21 + 101, 100,
     RuleResult::kBad},
    {"video frame shorter than header", wire::DataServerRules, 14, 20, 0, RuleResult::kBad},
    {"video frame empty", wire::DataServerRules, 14, 0, 0, RuleResult::kBad},
    {"video frame huge declared", wire::DataServerRules, 14, 21, 0xFFFF'FFFF, RuleResult::kBad},
    {"index reply", wire::DataServerRules, 17, 56 + 12, 12, RuleResult::kHandle},
    {"index reply wrong", wire::DataServerRules, 17, 56 + 12, 16, RuleResult::kBad},
    {"unknown data code", wire::DataServerRules, 21, 66, 0, RuleResult::kBad},
    {"event", wire::ControlServerRules, 10, 8, 0, RuleResult::kHandle},
    {"event long", wire::ControlServerRules, 10, 9, 0, RuleResult::kBad},
    {"control login reply", wire::ControlServerRules, 21, 66, 0, RuleResult::kHandle},
    {"code 23 ignored", wire::ControlServerRules, 23, 1, 0, RuleResult::kIgnore},
    {"ptz done", wire::ControlServerRules, 25, 1, 0, RuleResult::kHandle},
    {"code 31 ignored", wire::ControlServerRules, 31, 4, 0, RuleResult::kIgnore},
    {"alarm list", wire::ControlServerRules, 33, 85, 0, RuleResult::kHandle},
    {"alarm list short", wire::ControlServerRules, 33, 84, 0, RuleResult::kBad},
    {"data code on control", wire::ControlServerRules, 14, 21, 0, RuleResult::kBad},
    {"client data login", wire::DataClientRules, 3, 61, 0, RuleResult::kHandle},
    {"client playback short", wire::DataClientRules, 18, 20, 0, RuleResult::kBad},
    {"client zoom window", wire::DataClientRules, 46, 36, 0, RuleResult::kHandle},
    {"client ptz move", wire::ControlClientRules, 24, 52, 0, RuleResult::kHandle},
    {"client set output long", wire::ControlClientRules, 22, 3, 0, RuleResult::kBad},
};

TEST(WireRules, AcceptOnlyTheSizesEachCodeDemands) {
    for (const RuleCase& c : kRuleCases) {
        // One byte more than the length passed on, so that data() points at a real element even
        // for a length of 0.
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(c.length) + 1, 0);
        // The declared length takes bytes 17 to 20, so it is written only when the whole header is
        // there. Shorter payloads stay all zeros and must be judged by their size alone.
        if (c.code == wire::kVideoFrame && c.length >= 21) {
            WriteU32(payload.data() + 17, c.declared);
        }
        if (c.code == wire::kIndexReply && c.length >= 56) {
            // Bytes 44 to 47 of the 56-byte index reply header.
            WriteU32(payload.data() + 44, c.declared);
        }
        EXPECT_EQ(wire::CheckMessage(c.rules(), c.code, payload.data(), c.length), c.expected)
            << c.name;
    }
}

TEST(WireFraming, AppendsHeaderAndPayloadTogetherOrNotAtAll) {
    CByteQueue queue;
    const std::uint8_t payload[3] = {7, 8, 9};
    ASSERT_TRUE(wire::AppendMessage(queue, 0x01020304, payload, 3));
    wire::Header header;
    // Peeking takes nothing out: the header is still in the queue when its bytes are compared
    // below.
    ASSERT_TRUE(wire::PeekHeader(queue, &header));
    EXPECT_EQ(header.code, 0x01020304u);
    EXPECT_EQ(header.length, 3);
    const std::vector<std::uint8_t> bytes(queue.GetData(), queue.GetData() + queue.GetCount());
    // Code and payload length, 4 bytes each with the low byte first, then the payload: 11 bytes
    // for a payload of 3.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{4, 3, 2, 1, 3, 0, 0, 0, 7, 8, 9}));
    // A negative length is refused.
    EXPECT_FALSE(wire::AppendMessage(queue, 1, payload, -1));

    // Just below the queue's limit a message still goes in whole; above it, nothing does.
    CByteQueue full;
    // Leaves 4 bytes up to the limit, fewer than the 11 of the next message.
    std::vector<std::uint8_t> filler(CByteQueue::kMaxQueued - 4, 0);
    full.Append(filler.data(), static_cast<int>(filler.size()));
    ASSERT_TRUE(wire::AppendMessage(full, 5, payload, 3));
    // The limit is tested against what is already queued, so this message is taken whole and the
    // count ends 7 above kMaxQueued. Code that reads the queue cannot take kMaxQueued as its
    // largest size.
    EXPECT_EQ(full.GetCount(), CByteQueue::kMaxQueued - 4 + 11);
    EXPECT_FALSE(wire::AppendMessage(full, 5, payload, 3));
    // The refused message left no part behind, not even its header, which would put the reader out
    // of step.
    EXPECT_EQ(full.GetCount(), CByteQueue::kMaxQueued - 4 + 11);

    CByteQueue shortQueue;
    // Three bytes are less than the 8-byte header, so there is nothing to peek at yet.
    shortQueue.Append(payload, 3);
    EXPECT_FALSE(wire::PeekHeader(shortQueue, &header));
}

}  // namespace
