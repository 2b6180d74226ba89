#include "archive/IndexReply.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint32_t kRepeatRun = 0x80000000;
constexpr std::uint32_t kRunLength = 0x7FFFFFFF;
// A repeat run of eight bytes can claim two billion samples. A reply describes at most a few
// hundred buckets, so a stream that decodes to more than this is broken.
constexpr std::size_t kMaxSamples = std::size_t{1} << 22;

}  // namespace

bool ParseIndexReply(const std::uint8_t* payload, int length, CIndexReply* reply) {
    if (payload == nullptr || length < 0) {
        return false;
    }
    std::optional<CIndexReply> parsed =
        CIndexReply::Parse(wire::ByteView(payload, static_cast<std::size_t>(length)));
    if (!parsed) {
        return false;
    }
    *reply = std::move(*parsed);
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
