// An index reply is read from whatever the server sends. Whatever it holds, the reply reads
// back exactly the bytes its header describes, and the timeline takes it without leaving its
// bucket count.
#include "archive/ArchiveTimeline.h"
#include "archive/IndexReply.h"
#include "core/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxPayload = 200'000;
constexpr std::size_t kHeaderSize = 56;
constexpr int kBuckets = 228;

CArchiveTimeline& Timeline() {
    static CArchiveTimeline timeline;
    static const bool ready = [] {
        timeline.SetBucketCount(kBuckets);
        timeline.SetHost(nullptr, RECT{0, 0, 228, 72});
        timeline.SetActive(true);
        return true;
    }();
    (void)ready;
    return timeline;
}

void CheckWords(const CDwordArray& words, const std::uint8_t* at) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != ReadU32(at + 4 * i)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxPayload) {
        return -1;
    }
    CIndexReply reply;
    if (!ParseIndexReply(data, static_cast<int>(size), &reply)) {
        return 0;
    }
    const std::size_t words = reply.first.size() + reply.second.size() + reply.third.size();
    if (kHeaderSize + 4 * words + 8 * reply.markers.size() > size ||
        ReadU32(data + 44) + kHeaderSize != size || reply.dataStart != ReadI64(data + 16)) {
        std::abort();
    }
    const std::uint8_t* at = data + kHeaderSize;
    CheckWords(reply.first, at);
    CheckWords(reply.second, at += 4 * reply.first.size());
    CheckWords(reply.third, at += 4 * reply.second.size());
    at += 4 * reply.third.size();
    for (std::size_t m = 0; m < reply.markers.size(); ++m) {
        if (reply.markers[m] != ReadI64(at + 8 * m)) {
            std::abort();
        }
    }

    CDwordArray green;
    CDwordArray red;
    CDwordArray yellow;
    const bool whole = DecodeRleDwords(reply.first, &green) &&
                       DecodeRleDwords(reply.second, &red) && DecodeRleDwords(reply.third, &yellow);
    if (!whole) {
        return 0;  // the data connection drops a reply that ends inside a run
    }
    // The server's times may be anything: the view follows the echo as far as the span rules
    // let it, and the cursor follows the markers as it would follow frame times.
    CArchiveTimeline& timeline = Timeline();
    timeline.SetRange(reply.requestedStart, reply.requestedEnd);
    timeline.ApplyIndex(reply.dataStart, reply.dataEnd, green, red, yellow, reply.markers);
    for (std::size_t m = 0; m < reply.markers.size() && m < 4; ++m) {
        timeline.SetCursor(reply.markers[m]);
        (void)timeline.TimeToX(reply.markers[m]);
    }
    (void)timeline.XToTime(static_cast<int>(reply.dataEnd));
    timeline.ShiftLater();
    timeline.ZoomOut();
    if (timeline.GetGreenBuckets().size() != kBuckets ||
        timeline.GetCoveredBuckets().size() != kBuckets ||
        timeline.GetViewEnd() < timeline.GetViewStart()) {
        std::abort();
    }
    return 0;
}
