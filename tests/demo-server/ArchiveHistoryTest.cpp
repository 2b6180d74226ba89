/*
 * Checks the demo archive at a fixed time: its index replies, recording intervals, alarm markers
 * and the jumps between episodes and pictures. Index replies are mostly built, serialised and
 * parsed again before their samples are decoded, so the tests judge what a client would read. Much
 * of the checking compares one view of the history with another, such as index bits with
 * intervals, instead of with stored results.
 */
#include "ArchiveHistory.h"

#include "wire/RunLength.h"
#include "wire/WireMessages.h"

#include <gtest/gtest.h>

namespace {

using demo::CArchiveHistory;

// A fixed "now": 2024-03-10 12:00:00.
constexpr FILETIME kNow = 133'545'168'000'000'000;
// In the same ticks as FILETIME, so that it can be added to kNow directly.
constexpr FILETIME kHour = 3600 * kTicksPerSecond;
// One bit per camera: 0x7F sets bits 0 to 6, so cameras 0 to 6 record and camera 7 is the first
// without recordings.
constexpr std::uint32_t kCameras = 0x7F;

CArchiveHistory Fixed() {
    return CArchiveHistory(kCameras, [] { return kNow; });
}

// The reply as the client reads it off the wire.
wire::IndexReply Parse(const wire::IndexReply& sent) {
    wire::Bytes payload;
    sent.Build(payload);
    const auto reply = wire::IndexReply::Parse(payload);
    // A reply that cannot be parsed is noted as a failure, and the empty reply returned below lets
    // the caller go on without touching an empty optional.
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(wire::IndexReply{});
}

TEST(ArchiveHistoryTest, IndexHasExactlyTheRequestedSamplesForItsRange) {
    struct Case {
        int buckets;
        FILETIME start;
        FILETIME end;
    };
    // The sample count must follow the request and not the contents: 500 buckets over one hour are
    // 7.2 seconds each, a range before the archive still gives 228 samples, and zero buckets give
    // none.
    const Case cases[] = {
        {228, kNow - kTicksPerDay, kNow - 1},
        {1, kNow - 2 * kTicksPerDay, kNow},
        {500, kNow - 3 * kHour, kNow - 2 * kHour},
        {228, kNow - 40 * kTicksPerDay, kNow - 35 * kTicksPerDay},  // before the archive
        {0, kNow - kHour, kNow},
    };
    const CArchiveHistory history = Fixed();
    for (const Case& c : cases) {
        const wire::IndexReply reply = Parse(history.BuildIndexReply(c.start, c.end, c.buckets));
        EXPECT_EQ(reply.requestedStart, c.start);
        EXPECT_EQ(reply.requestedEnd, c.end);
        for (const wire::Samples* array : {&reply.green, &reply.red, &reply.yellow}) {
            wire::Samples samples;
            // The arrays travel run-length coded, so the number of samples shows only after
            // decoding.
            ASSERT_TRUE(wire::DecodeRleDwords(*array, &samples));
            EXPECT_EQ(samples.size(), static_cast<std::size_t>(c.buckets));
        }
    }
}

TEST(ArchiveHistoryTest, IndexIsTheSameFromEveryInstance) {
    // Each call to Fixed makes a new history, so equal replies mean that the contents depend on no
    // state of an instance.
    const auto a = Fixed().BuildIndexReply(kNow - 7 * kTicksPerDay, kNow, 228);
    const auto b = Fixed().BuildIndexReply(kNow - 7 * kTicksPerDay, kNow, 228);
    EXPECT_EQ(a, b);
}

TEST(ArchiveHistoryTest, SamplesAgreeWithTheIntervalsAndMarkersWithAlarmStarts) {
    const CArchiveHistory history = Fixed();
    const FILETIME start = kNow - kTicksPerDay;
    const int n = 288;  // five-minute buckets
    const wire::IndexReply reply = Parse(history.BuildIndexReply(start, kNow, n));
    wire::Samples recording;
    wire::Samples alarms;
    ASSERT_TRUE(wire::DecodeRleDwords(reply.green, &recording));
    ASSERT_TRUE(wire::DecodeRleDwords(reply.red, &alarms));
    int recorded = 0;
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing makes the end of bucket i exactly the start of bucket i + 1,
        // with no gap from rounding. One day in 288 parts gives five minutes each.
        const FILETIME b0 = start + i * (kNow - start) / n;
        const FILETIME b1 = start + (i + 1) * (kNow - start) / n;
        for (int c = 0; c < 7; ++c) {
            const bool any =
                !history.Intervals(c, CArchiveHistory::Kind::kRecording, b0, b1).empty();
            // Bit c of a sample stands for camera c and must be set exactly when that camera has a
            // recording interval in the bucket.
            EXPECT_EQ((recording[static_cast<std::size_t>(i)] >> c & 1) != 0, any);
            recorded += any ? 1 : 0;
            // Alarms always record.
            if ((alarms[static_cast<std::size_t>(i)] >> c & 1) != 0) {
                EXPECT_TRUE(any);
            }
        }
    }
    EXPECT_GT(recorded, 0);
    EXPECT_LT(recorded, n * 7);  // there are gaps
    ASSERT_FALSE(reply.markers.empty());
    for (FILETIME m : reply.markers) {
        EXPECT_GE(m, start);
        EXPECT_LE(m, kNow);
        bool startsAlarm = false;
        for (int c = 0; c < 7; ++c) {
            // An alarm starts at m when it is on at m and was off one tick earlier; one such
            // camera is enough for a marker.
            startsAlarm = startsAlarm || (history.Has(c, CArchiveHistory::Kind::kAlarm, m) &&
                                          !history.Has(c, CArchiveHistory::Kind::kAlarm, m - 1));
        }
        EXPECT_TRUE(startsAlarm);
    }
}

TEST(ArchiveHistoryTest, NothingOutsideTheLastThirtyDaysOrForCamerasWithoutRecording) {
    const CArchiveHistory history = Fixed();
    EXPECT_TRUE(history
                    .Intervals(0, CArchiveHistory::Kind::kRecording, kNow - 60 * kTicksPerDay,
                               kNow - 31 * kTicksPerDay)
                    .empty());
    EXPECT_TRUE(
        history.Intervals(0, CArchiveHistory::Kind::kRecording, kNow, kNow + kHour).empty());
    EXPECT_TRUE(
        history.Intervals(7, CArchiveHistory::Kind::kRecording, kNow - kTicksPerDay, kNow).empty());
}

TEST(ArchiveHistoryTest, EpisodeJumpsLandOnEpisodeStarts) {
    const CArchiveHistory history = Fixed();
    FILETIME t = kNow - 2 * kTicksPerDay;
    for (int i = 0; i < 10; ++i) {
        // Each jump starts from the last one's result and must move strictly forward, otherwise
        // repeated jumps would stay in place.
        const FILETIME next = history.NextEpisode(0, t);
        ASSERT_GT(next, t);
        EXPECT_TRUE(history.Has(0, CArchiveHistory::Kind::kRecording, next));
        EXPECT_FALSE(history.Has(0, CArchiveHistory::Kind::kRecording, next - kTicksPerSecond));
        // Back from inside the next episode's start lands on an earlier start.
        const FILETIME back = history.PreviousEpisode(0, next);
        EXPECT_LT(back, next);
        t = next;
    }
    // Pictures follow each other on the one-second grid inside the recording.
    const FILETIME p = history.PictureAtOrAfter(0, t);
    EXPECT_EQ(p % CArchiveHistory::kPictureStep, 0);
    // One tick past p the search must go on to the following picture, and the picture before that
    // one is p again.
    EXPECT_EQ(history.PictureBefore(0, history.PictureAtOrAfter(0, p + 1)), p);
}

}  // namespace
