// An index reply is read from whatever the server sends. Whatever it holds, the reply reads
// back exactly the bytes its header describes, builds into bytes that read back the same, and
// the timeline takes it without leaving its bucket count.
#include "archive/ArchiveTimeline.h"
#include "core/LittleEndian.h"
#include "wire/RunLength.h"
#include "wire/WireMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using Reply = wire::IndexReply;

constexpr std::size_t kMaxPayload = wire::kMaxPayload;
constexpr std::size_t kHeaderSize = Reply::kHeaderSize;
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

void CheckWords(const wire::Samples& words, const std::uint8_t* at) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != ReadU32(at + wire::kWordBytes * i)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxPayload) {
        return -1;
    }
    const std::optional<Reply> parsed = Reply::Parse(wire::ByteView(data, size));
    if (!parsed) {
        return 0;
    }
    const Reply& reply = *parsed;
    const std::size_t words = reply.green.size() + reply.red.size() + reply.yellow.size();
    if (kHeaderSize + wire::kWordBytes * words + wire::kTimeBytes * reply.markers.size() > size ||
        ReadU32(data + Reply::kByteLengthAt) + kHeaderSize != size ||
        reply.dataStart != ReadI64(data + Reply::kDataStartAt)) {
        std::abort();
    }
    const std::uint8_t* at = data + kHeaderSize;
    CheckWords(reply.green, at);
    CheckWords(reply.red, at += wire::kWordBytes * reply.green.size());
    CheckWords(reply.yellow, at += wire::kWordBytes * reply.red.size());
    at += wire::kWordBytes * reply.yellow.size();
    for (std::size_t m = 0; m < reply.markers.size(); ++m) {
        if (reply.markers[m] != ReadI64(at + wire::kTimeBytes * m)) {
            std::abort();
        }
    }
    // What the codec builds from the reply reads back as the same reply.
    wire::Bytes rebuilt;
    reply.Build(rebuilt);
    if (Reply::Parse(rebuilt) != reply) {
        std::abort();
    }

    wire::Samples green;
    wire::Samples red;
    wire::Samples yellow;
    const bool whole = wire::DecodeRleDwords(reply.green, &green) &&
                       wire::DecodeRleDwords(reply.red, &red) &&
                       wire::DecodeRleDwords(reply.yellow, &yellow);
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
