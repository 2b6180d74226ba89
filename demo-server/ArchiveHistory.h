// The simulated recorder's archive: for every camera, 30 days of recording with gaps, motion
// episodes and alarm episodes. Everything is a pure function of the camera, the absolute time
// and the clock's "now", so every run of the server tells the same history.
#pragma once

#include "platform/Time.h"
#include "wire/WireMessages.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace demo {

struct CInterval {
    FILETIME start = 0;  // first tick
    FILETIME end = 0;    // first tick after
};

class CArchiveHistory {
public:
    enum class Kind { kRecording, kAlarm, kMotion };
    using Clock = std::function<FILETIME()>;

    static constexpr int kDays = 30;
    static constexpr FILETIME kSlot = 3600 * kTicksPerSecond;  // the unit the history is drawn in
    static constexpr FILETIME kPictureStep = kTicksPerSecond;  // one recorded picture a second
    static constexpr int kMaxBuckets = 4096;  // keeps a reply of literals under the payload limit
    static constexpr int kMaxMarkers = 256;

    // cameraMask: the cameras that record; clock: "now" (the system time when empty).
    explicit CArchiveHistory(std::uint32_t cameraMask, Clock clock = {});

    std::uint32_t GetCameraMask() const { return m_cameraMask; }
    FILETIME Now() const;

    // Merged intervals of one kind overlapping [from, to), clipped to it and to the archive's
    // window (the last 30 days).
    std::vector<CInterval> Intervals(int camera, Kind kind, FILETIME from, FILETIME to) const;
    bool Has(int camera, Kind kind, FILETIME t) const;

    // Recorded pictures lie on a one-second grid inside the recording. 0 when there is none.
    FILETIME PictureAtOrAfter(int camera, FILETIME t) const;
    FILETIME PictureBefore(int camera, FILETIME t) const;
    // Start of the first recording episode after t; of the episode before the one holding t.
    FILETIME NextEpisode(int camera, FILETIME t) const;
    FILETIME PreviousEpisode(int camera, FILETIME t) const;

    // Alarm starts of all cameras inside [from, to], sorted, at most limit of them.
    std::vector<FILETIME> AlarmStarts(FILETIME from, FILETIME to, std::size_t limit) const;

    // The INDEX_REPLY for exactly this range and bucket count (clamped to kMaxBuckets).
    wire::IndexReply BuildIndexReply(FILETIME start, FILETIME end, int buckets) const;

private:
    void SlotIntervals(int camera, Kind kind, std::int64_t slot, std::vector<CInterval>* out) const;

    std::uint32_t m_cameraMask;
    Clock m_clock;
};

}  // namespace demo
