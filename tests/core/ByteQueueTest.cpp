/*
 * Checks a byte queue that takes data at the back and gives it out at the front from one
 * contiguous block. Append grows the block, while Consume moves the head forward and now and then
 * shifts the unread bytes back to the start. The tests pin the exact thresholds for growth,
 * compaction and refusal, and check through Pattern and Unread that no byte is lost or reordered.
 */
#include "core/ByteQueue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// The factor 7 is odd, so any 256 bytes in a row all differ and a shifted or lost byte shows up. A
// different start gives a block that can be told from the others.
std::vector<std::uint8_t> Pattern(int n, int start = 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((start + i) * 7);
    }
    return bytes;
}

std::vector<std::uint8_t> Unread(const CByteQueue& queue) {
    // A queue that has never held data returns a null pointer, so no range is built from it.
    if (queue.GetCount() == 0) {
        return {};
    }
    return {queue.GetData(), queue.GetData() + queue.GetCount()};
}

TEST(ByteQueue, StartsEmptyAndIgnoresEmptyAppends) {
    CByteQueue queue;
    EXPECT_EQ(queue.GetData(), nullptr);
    EXPECT_TRUE(queue.Append(nullptr, 0));
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetData(), nullptr);
    EXPECT_EQ(queue.GetAllocated(), 0);
}

TEST(ByteQueue, GrowsByTheStepOrTheRequestWhicheverIsLarger) {
    CByteQueue queue;
    const auto bytes = Pattern(120'000);
    queue.Append(bytes.data(), 10);
    EXPECT_EQ(queue.GetAllocated(), 50'000);
    queue.Append(bytes.data(), 49'990);
    EXPECT_EQ(queue.GetAllocated(), 50'000);  // exactly full
    queue.Append(bytes.data(), 1);
    EXPECT_EQ(queue.GetAllocated(), 100'000);
    // The block needs 50,001 + 120,000 = 170,001 bytes, more than one step would give (150,000),
    // so it grows to exactly the need.
    queue.Append(bytes.data(), 120'000);
    EXPECT_EQ(queue.GetAllocated(), 170'001);
    EXPECT_EQ(queue.GetCount(), 170'001);
}

TEST(ByteQueue, CompactsOnlyAfterMoreThanTheStepWasRead) {
    CByteQueue queue;
    const auto bytes = Pattern(60'000);
    queue.Append(bytes.data(), 60'000);
    queue.Consume(50'000);
    EXPECT_EQ(queue.GetHead(), 50'000);  // not yet
    // The head now stands at 50,001, above the step of 50,000, so the 9,999 unread bytes move to
    // the front.
    queue.Consume(1);
    EXPECT_EQ(queue.GetHead(), 0);
    EXPECT_EQ(queue.GetCount(), 9'999);
    EXPECT_EQ(Unread(queue), std::vector<std::uint8_t>(bytes.begin() + 50'001, bytes.end()));
    // New bytes go behind the kept ones.
    const auto more = Pattern(5, 99);
    queue.Append(more.data(), 5);
    auto expected = std::vector<std::uint8_t>(bytes.begin() + 50'001, bytes.end());
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(Unread(queue), expected);
}

TEST(ByteQueue, KeepsAStreamOfSmallMessagesInOrder) {
    CByteQueue queue;
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
    for (int i = 0; i < 20'000; ++i) {
        // Chunks average 19 bytes and reads 15, so about 80,000 bytes pile up over the 20,000
        // rounds. That stays below the limit for refusing appends, while the head passes the
        // compaction step several times.
        const auto chunk = Pattern(1 + i % 37, i);
        queue.Append(chunk.data(), static_cast<int>(chunk.size()));
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        const int take = std::min(queue.GetCount(), 1 + i % 29);
        // Copied before Consume, which may move the unread bytes.
        received.insert(received.end(), queue.GetData(), queue.GetData() + take);
        queue.Consume(take);
        ASSERT_LE(queue.GetHead(), 50'000);
    }
    const auto rest = Unread(queue);
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, sent);
    // Never more than the unread bytes, the compaction slack and one growth step.
    EXPECT_LE(queue.GetAllocated(), queue.GetCount() + 2 * CByteQueue::kGrowBy);
}

// The limit is tested against the count before the append: at 500,000 three more bytes still go
// in, giving 500,003, while at 500,001 the append returns false and changes nothing.
TEST(ByteQueue, DropsAppendsOnlyAboveTheQueuedLimit) {
    const auto bytes = Pattern(500'001);
    CByteQueue atLimit;
    atLimit.Append(bytes.data(), 500'000);
    EXPECT_TRUE(atLimit.Append(bytes.data(), 3));
    EXPECT_EQ(atLimit.GetCount(), 500'003);

    CByteQueue aboveLimit;
    aboveLimit.Append(bytes.data(), 500'001);
    EXPECT_FALSE(aboveLimit.Append(bytes.data(), 3));
    EXPECT_EQ(aboveLimit.GetCount(), 500'001);
}

TEST(ByteQueue, NeverConsumesPastTheUnreadBytes) {
    CByteQueue queue;
    const auto bytes = Pattern(10);
    queue.Append(bytes.data(), 10);
    queue.Consume(25);
    EXPECT_EQ(queue.GetCount(), 0);
    // A negative count is ignored; subtracting it would make 3 bytes appear unread.
    queue.Consume(-3);
    EXPECT_EQ(queue.GetCount(), 0);
    queue.Append(bytes.data(), 4);
    EXPECT_EQ(Unread(queue), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
}

// What a consume leaves in the queue's memory, just before the first unread byte: a cleared
// consume leaves zeros where a secret was, and the unread bytes as they were.
TEST(ByteQueueTest, AClearedConsumeLeavesNoCopyOfWhatWasRead) {
    const std::string secret = "login:s3cret-passw0rd";
    const std::vector<std::uint8_t> rest = Pattern(16, 1);
    const auto n = static_cast<int>(secret.size());
    struct Case {
        const char* what;
        void (CByteQueue::*consume)(int);
        bool cleared;
    };
    const Case cases[] = {{"Consume", &CByteQueue::Consume, false},
                          {"ConsumeCleared", &CByteQueue::ConsumeCleared, true}};
    for (const Case& c : cases) {
        CByteQueue queue;
        queue.Append(secret.data(), n, rest.data(), static_cast<int>(rest.size()));
        (queue.*c.consume)(n);
        // Reads the memory just before the head. The consumed bytes are still there because their
        // number is far below the compaction step, so the unread bytes have not been moved over
        // them.
        const std::string left(reinterpret_cast<const char*>(queue.GetData() - n),
                               static_cast<std::size_t>(n));
        EXPECT_EQ(left == std::string(secret.size(), '\0'), c.cleared) << c.what;
        EXPECT_EQ(left == secret, !c.cleared) << c.what;
        EXPECT_EQ(Unread(queue), rest) << c.what;
    }
}

}  // namespace
