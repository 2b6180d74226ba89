/*
 * Packs and unpacks word arrays in one pass each way. The encoder tracks where the pending literal
 * stretch starts and flushes it before each repeat run and once at the end; the decoder caps its
 * output before every insert.
 */
#include "wire/RunLength.h"

#include <algorithm>

namespace wire {

namespace {

// A repeat run of eight bytes can claim two billion samples. A reply describes at most a few
// hundred buckets, so a stream that decodes to more than this is broken.
constexpr std::size_t kMaxSamples = std::size_t{1} << 22;

void FlushLiterals(const Samples& samples, std::size_t from, std::size_t to, Samples* out) {
    while (from < to) {
        const std::size_t n = std::min<std::size_t>(to - from, kRunLength);
        out->push_back(static_cast<std::uint32_t>(n));
        out->insert(out->end(), samples.begin() + static_cast<std::ptrdiff_t>(from),
                    samples.begin() + static_cast<std::ptrdiff_t>(from + n));
        from += n;
    }
}

}  // namespace

bool DecodeRleDwords(const Samples& input, Samples* output) {
    output->clear();
    std::size_t i = 0;
    while (i < input.size()) {
        // A zero literal header adds nothing and decoding goes on.
        const std::uint32_t header = input[i++];
        const std::size_t run = header & kRunLength;
        if ((header & kRepeatRun) == 0) {
            // A cut-off literal still delivers the words present before the failure below.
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
            // The end test comes first because the repeated word is read after the header.
            if (i == input.size() || output->size() + run > kMaxSamples) {
                return false;
            }
            output->insert(output->end(), run, input[i++]);
        }
    }
    return true;
}

// {7, 7, 7, 5} becomes 0x80000003, 7, 1, 5; an empty input gives an empty output.
Samples EncodeRleDwords(const Samples& samples) {
    Samples out;
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < samples.size()) {
        std::size_t run = 1;
        while (i + run < samples.size() && samples[i + run] == samples[i] && run < kRunLength) {
            ++run;
        }
        // A pair stays literal: {1, 2, 2, 3} takes five words that way, six if split.
        if (run >= kMinRepeat) {
            FlushLiterals(samples, literalStart, i, &out);
            out.push_back(kRepeatRun | static_cast<std::uint32_t>(run));
            out.push_back(samples[i]);
            literalStart = i + run;
        }
        i += run;
    }
    FlushLiterals(samples, literalStart, samples.size(), &out);
    return out;
}

}  // namespace wire
