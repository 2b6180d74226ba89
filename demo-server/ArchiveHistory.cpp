/*
 * Invents a recorder's archive from hashes, storing no intervals: each hour of each camera is
 * drawn afresh whenever it is asked for. SlotIntervals turns one camera and hour into raw spans,
 * and Intervals gathers the hours of a range, merges the spans and clips them. The picture,
 * episode, alarm and index queries all work on those sorted, disjoint, half-open results. The
 * camera mask and the clock are the only state, so an answer changes only as "now" moves the
 * window along.
 */
#include "ArchiveHistory.h"

#include "wire/RunLength.h"

#include <algorithm>
#include <limits>

namespace demo {

namespace {

constexpr FILETIME kMinute = 60 * kTicksPerSecond;
constexpr int kCameras = 32;
constexpr int kMotionTries = 3;

// Percentages and lengths that shape the history.
constexpr std::uint64_t kIdleHourPercent = 12;  // hours without any recording
constexpr std::uint64_t kGapPercent = 40;       // recorded hours with a gap inside
constexpr std::uint64_t kAlarmPercent = 15;     // hours with an alarm episode
constexpr std::uint64_t kMotionPercent = 45;    // chance of each of three motion episodes

// Every step can be undone (an addition, xor-shifts, multiplications by odd numbers), so different
// inputs never give the same output. The arithmetic relies on unsigned wraparound.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E37'79B9'7F4A'7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D0'49BB'1331'11EBULL;
    return x ^ (x >> 31);
}

// The salt takes the low byte and the camera the bits above it, so camera 2 with salt 3 gives
// 0x203 and no two pairs collide. Salt 0 draws the hour itself, salts 1 to 3 its motion tries.
std::uint64_t Hash(int camera, std::int64_t slot, int salt) {
    return Mix(Mix(static_cast<std::uint64_t>(slot)) ^
               (static_cast<std::uint64_t>(camera) << 8 | static_cast<std::uint64_t>(salt)));
}

// Plain division rounds toward zero, which would put times just below zero into slot 0: -1 / 3600
// is 0, while this gives -1. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

void Merge(std::vector<CInterval>* intervals) {
    std::sort(intervals->begin(), intervals->end(),
              [](const CInterval& a, const CInterval& b) { return a.start < b.start; });
    std::vector<CInterval> merged;
    for (const CInterval& i : *intervals) {
        // Drops empty and reversed spans, which SlotIntervals produces when a gap touches or
        // passes an edge of the hour.
        if (i.end <= i.start) {
            continue;
        }
        // Ends are exclusive, so touching spans join too: [0, 10) and [10, 20) become [0, 20).
        // That makes recording across full hours one episode.
        if (!merged.empty() && i.start <= merged.back().end) {
            // The maximum keeps a short span lying inside a longer one from cutting it off.
            merged.back().end = std::max(merged.back().end, i.end);
        } else {
            merged.push_back(i);
        }
    }
    *intervals = std::move(merged);
}

FILETIME CeilTo(FILETIME t, FILETIME step) {
    return FloorDiv(t + step - 1, step) * step;
}

}  // namespace

CArchiveHistory::CArchiveHistory(std::uint32_t cameraMask, Clock clock)
    : m_cameraMask(cameraMask), m_clock(std::move(clock)) {}

FILETIME CArchiveHistory::Now() const {
    return m_clock ? m_clock() : GetSystemTimeAsFileTime();
}

// Appends spans that may overlap and are in no particular order; Intervals has to merge them
// before use.
void CArchiveHistory::SlotIntervals(int camera, Kind kind, std::int64_t slot,
                                    std::vector<CInterval>* out) const {
    const FILETIME s0 = slot * kSlot;
    const std::uint64_t h = Hash(camera, slot, 0);
    CInterval alarm;
    // One hash feeds several choices through different shifts. An alarm starts at 54:59 into the
    // hour at the latest and lasts 30 to 179 seconds, so it ends by 57:58. Without one, start and
    // end both stay 0, which the later end > start tests read as "none".
    if ((h >> 32) % 100 < kAlarmPercent) {
        alarm.start = s0 + static_cast<FILETIME>((h >> 40) % 55) * kMinute +
                      static_cast<FILETIME>((h >> 20) % 60) * kTicksPerSecond;
        alarm.end = alarm.start + static_cast<FILETIME>(30 + (h >> 48) % 150) * kTicksPerSecond;
    }
    if (kind == Kind::kAlarm) {
        if (alarm.end > alarm.start) {
            out->push_back(alarm);
        }
        return;
    }
    std::vector<CInterval> motion;
    for (int k = 0; k < kMotionTries; ++k) {
        const std::uint64_t m = Hash(camera, slot, k + 1);
        if (m % 100 < kMotionPercent) {
            const FILETIME start = s0 + static_cast<FILETIME>((m >> 8) % 57) * kMinute;
            // Starts at minute 56 at the latest and lasts up to 4 minutes, so it ends with the
            // hour at the latest.
            motion.push_back({start, start + static_cast<FILETIME>(1 + (m >> 16) % 4) * kMinute});
        }
    }
    if (kind == Kind::kMotion) {
        out->insert(out->end(), motion.begin(), motion.end());
        return;
    }
    // Recording: the hour itself unless it is idle, minus a gap; motion and alarms always record.
    if (h % 100 >= kIdleHourPercent) {
        if ((h >> 8) % 100 < kGapPercent) {
            const FILETIME gap = s0 + static_cast<FILETIME>((h >> 16) % 50) * kMinute;
            // A gap from minute 49 lasting 14 minutes ends at minute 63, past the hour. The second
            // span is then reversed and Merge discards it.
            const FILETIME gapEnd = gap + static_cast<FILETIME>(2 + (h >> 24) % 13) * kMinute;
            out->push_back({s0, gap});
            out->push_back({gapEnd, s0 + kSlot});
        } else {
            out->push_back({s0, s0 + kSlot});
        }
    }
    out->insert(out->end(), motion.begin(), motion.end());
    if (alarm.end > alarm.start) {
        out->push_back(alarm);
    }
}

std::vector<CInterval> CArchiveHistory::Intervals(int camera, Kind kind, FILETIME from,
                                                  FILETIME to) const {
    std::vector<CInterval> result;
    // The range test must come before the shift, which is undefined for a negative count or one of
    // 32 and more.
    if (camera < 0 || camera >= kCameras || (m_cameraMask & (1U << camera)) == 0) {
        return result;
    }
    // Read once, so that both ends of the 30-day window belong to the same moment.
    const FILETIME now = Now();
    from = std::max(from, now - kDays * kTicksPerDay);
    to = std::min(to, now);
    if (to <= from) {
        return result;
    }
    // Slots reach at most one slot beyond their start (an alarm near the hour's end).
    for (std::int64_t slot = FloorDiv(from, kSlot) - 1; slot <= FloorDiv(to - 1, kSlot); ++slot) {
        SlotIntervals(camera, kind, slot, &result);
    }
    Merge(&result);
    std::vector<CInterval> clipped;
    for (const CInterval& i : result) {
        // A span that began before the range now starts exactly at from; NextEpisode and
        // AlarmStarts depend on this.
        const CInterval c{std::max(i.start, from), std::min(i.end, to)};
        if (c.end > c.start) {
            clipped.push_back(c);
        }
    }
    return clipped;
}

bool CArchiveHistory::Has(int camera, Kind kind, FILETIME t) const {
    return !Intervals(camera, kind, t, t + 1).empty();
}

FILETIME CArchiveHistory::PictureAtOrAfter(int camera, FILETIME t) const {
    const FILETIME from = CeilTo(t, kPictureStep);
    for (const CInterval& i : Intervals(camera, Kind::kRecording, from, Now())) {
        const FILETIME p = CeilTo(i.start, kPictureStep);
        // A span too short to hold a whole second has no picture, so the search goes on to the
        // next one.
        if (p < i.end) {
            return p;
        }
    }
    return 0;
}

FILETIME CArchiveHistory::PictureBefore(int camera, FILETIME t) const {
    const FILETIME now = Now();
    const auto intervals = Intervals(camera, Kind::kRecording, now - kDays * kTicksPerDay, t);
    for (auto i = intervals.rbegin(); i != intervals.rend(); ++i) {
        // The end is exclusive, hence the tick taken off: a span ending at exactly second 5 has
        // its last picture at second 4. Rounding down can fall before a start clipped in
        // mid-second, which the next test catches.
        const FILETIME p = FloorDiv(i->end - 1, kPictureStep) * kPictureStep;
        if (p >= i->start) {
            return p;
        }
    }
    return 0;
}

FILETIME CArchiveHistory::NextEpisode(int camera, FILETIME t) const {
    for (const CInterval& i : Intervals(camera, Kind::kRecording, t, Now())) {
        // Recording already running at t comes back clipped to start at t, so the strict
        // comparison passes over it.
        if (i.start > t) {
            return CeilTo(i.start, kPictureStep);
        }
    }
    return 0;
}

FILETIME CArchiveHistory::PreviousEpisode(int camera, FILETIME t) const {
    const FILETIME now = Now();
    const auto intervals = Intervals(camera, Kind::kRecording, now - kDays * kTicksPerDay, t + 1);
    // The episode holding t (or ending before it) is skipped: the jump goes one further back.
    if (intervals.size() < 2) {
        return 0;
    }
    const CInterval& last = intervals.back();
    // The query ends at t + 1, so the last span ends after t only if it holds t.
    const bool inside = last.end > t;
    const CInterval& target = inside ? intervals[intervals.size() - 2] : last;
    return CeilTo(target.start, kPictureStep);
}

std::vector<FILETIME> CArchiveHistory::AlarmStarts(FILETIME from, FILETIME to,
                                                   std::size_t limit) const {
    std::vector<FILETIME> starts;
    for (int c = 0; c < kCameras; ++c) {
        // One tick more on each side: an alarm already running comes back starting at from - 1 and
        // can be told from one starting at from, and a start exactly at to is included.
        for (const CInterval& i : Intervals(c, Kind::kAlarm, from - 1, to + 1)) {
            // An alarm already running at the range's start is not a start inside it.
            if (i.start >= from) {
                starts.push_back(i.start);
            }
        }
    }
    std::sort(starts.begin(), starts.end());
    // Alarms that start together on several cameras share one marker; the limit then keeps the
    // earliest.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.size() > limit) {
        starts.resize(limit);
    }
    return starts;
}

wire::IndexReply CArchiveHistory::BuildIndexReply(FILETIME start, FILETIME end, int buckets) const {
    const int n = std::clamp(buckets, 0, kMaxBuckets);
    // A client may ask for any times: held to the years after 1601 and before about 8900, the
    // sums below stay in range.
    constexpr FILETIME kLatest = std::numeric_limits<FILETIME>::max() / 4;
    start = std::clamp(start, FILETIME{0}, kLatest);
    end = std::clamp(end, FILETIME{0}, kLatest);
    // Sample i covers [t(i), t(i + 1)); the client places it at t(i), with the same division,
    // i * span / n, here split so that the product cannot overflow: span = q * n + r.
    const FILETIME span = end - start;
    const FILETIME q = n == 0 ? 0 : span / n;
    const FILETIME r = n == 0 ? 0 : span % n;
    // With span 10 and n 4, q and r are both 2, so sample 3 lies at 6 + 6 / 4 = 7, the same as 3 *
    // 10 / 4.
    auto sampleTime = [&](int i) {
        return start + static_cast<FILETIME>(i) * q + static_cast<FILETIME>(i) * r / n;
    };

    // The order ties samples[0], [1] and [2] to green, red and yellow in the reply.
    constexpr Kind kKinds[3] = {Kind::kRecording, Kind::kAlarm, Kind::kMotion};
    std::vector<std::uint32_t> samples[3];
    for (int a = 0; a < 3; ++a) {
        samples[a].assign(static_cast<std::size_t>(n), 0);
        for (int c = 0; c < kCameras; ++c) {
            if ((m_cameraMask & (1U << c)) == 0 || n == 0) {
                continue;
            }
            const auto intervals =
                Intervals(c, kKinds[a], std::min(start, end), std::max(start, end) + 1);
            std::size_t k = 0;
            for (int i = 0; i < n; ++i) {
                const FILETIME b0 = sampleTime(i);
                // With more buckets than ticks, neighbours share a time; each still covers at
                // least one tick. The last bucket includes end itself.
                const FILETIME b1 = std::max(b0 + 1, i + 1 < n ? sampleTime(i + 1) : end + 1);
                // k only moves forward, so one pass serves all buckets. It stays on a span after a
                // hit, as that span may reach into the next bucket.
                while (k < intervals.size() && intervals[k].end <= b0) {
                    ++k;
                }
                if (k < intervals.size() && intervals[k].start < b1) {
                    samples[a][static_cast<std::size_t>(i)] |= 1U << c;
                }
            }
        }
    }
    return wire::IndexReply{.requestedStart = start,
                            .requestedEnd = end,
                            .dataStart = start,
                            .dataEnd = end,
                            .green = wire::EncodeRleDwords(samples[0]),
                            .red = wire::EncodeRleDwords(samples[1]),
                            .yellow = wire::EncodeRleDwords(samples[2]),
                            .markers = AlarmStarts(start, end, kMaxMarkers)};
}

}  // namespace demo
