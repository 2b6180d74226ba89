#include "archive/IndexReply.h"

#include "core/LittleEndian.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kHeaderSize = 56;
constexpr int kRequestedStartAt = 0;
constexpr int kRequestedEndAt = 8;
constexpr int kDataStartAt = 16;
constexpr int kDataEndAt = 24;
constexpr int kCountsAt = 32;  // three word counts
constexpr int kByteLengthAt = 44;
constexpr int kMarkerCountAt = 52;
constexpr std::uint64_t kWordSize = 4;
constexpr std::uint64_t kTimeSize = 8;

constexpr std::uint32_t kRepeatRun = 0x80000000;
constexpr std::uint32_t kRunLength = 0x7FFFFFFF;
// A repeat run of eight bytes can claim two billion samples. A reply describes at most a few
// hundred buckets, so a stream that decodes to more than this is broken.
constexpr std::size_t kMaxSamples = std::size_t{1} << 22;

CDwordArray ReadWords(const std::uint8_t* p, std::uint32_t count) {
    CDwordArray words(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        words[i] = ReadU32(p + i * kWordSize);
    }
    return words;
}

}  // namespace

bool ParseIndexReply(const std::uint8_t* payload, int length, CIndexReply* reply) {
    if (payload == nullptr || length < 0 || static_cast<std::uint64_t>(length) < kHeaderSize) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(length);
    if (ReadU32(payload + kByteLengthAt) + kHeaderSize != size) {
        return false;
    }
    std::uint32_t counts[3];
    std::uint64_t arrayBytes = 0;
    for (int a = 0; a < 3; ++a) {
        counts[a] = ReadU32(payload + kCountsAt + a * kWordSize);
        arrayBytes += counts[a] * kWordSize;
    }
    // A negative count means no markers, as for the timeline.
    const auto markerCount =
        static_cast<std::uint32_t>(std::max(0, ReadI32(payload + kMarkerCountAt)));
    if (kHeaderSize + arrayBytes + markerCount * kTimeSize > size) {
        return false;
    }

    reply->requestedStart = ReadI64(payload + kRequestedStartAt);
    reply->requestedEnd = ReadI64(payload + kRequestedEndAt);
    reply->dataStart = ReadI64(payload + kDataStartAt);
    reply->dataEnd = ReadI64(payload + kDataEndAt);
    const std::uint8_t* p = payload + kHeaderSize;
    CDwordArray* arrays[3] = {&reply->first, &reply->second, &reply->third};
    for (int a = 0; a < 3; ++a) {
        *arrays[a] = ReadWords(p, counts[a]);
        p += counts[a] * kWordSize;
    }
    reply->markers.resize(markerCount);
    for (std::uint32_t m = 0; m < markerCount; ++m) {
        reply->markers[m] = ReadI64(p + m * kTimeSize);
    }
    return true;
}

bool DecodeRleDwords(const CDwordArray& input, CDwordArray* output) {
    output->clear();
    std::size_t i = 0;
    while (i < input.size()) {
        const std::uint32_t header = input[i++];
        const std::size_t run = header & kRunLength;
        if ((header & kRepeatRun) == 0) {
            const std::size_t available = std::min(run, input.size() - i);
            if (output->size() + available > kMaxSamples) {
                return false;
            }
            output->insert(output->end(), input.begin() + static_cast<std::ptrdiff_t>(i),
                           input.begin() + static_cast<std::ptrdiff_t>(i + available));
            i += available;
            if (available < run) {
                return false;
            }
        } else {
            if (i == input.size() || output->size() + run > kMaxSamples) {
                return false;
            }
            output->insert(output->end(), run, input[i++]);
        }
    }
    return true;
}
