/*
 * Packs samples into runs, each led by a dword with the count, whose top bit marks a repeat of one
 * value. Samples from literalStart on wait until a long enough repeat or the end flushes them.
 */
#include "RleEncoder.h"

namespace demo {

namespace {

constexpr std::uint32_t kRepeatRun = 0x8000'0000;
constexpr std::size_t kMaxRun = 0x7FFF'FFFF;

void FlushLiterals(const std::vector<std::uint32_t>& samples, std::size_t from, std::size_t to,
                   std::vector<std::uint32_t>* out) {
    // An empty range writes nothing, so neighbouring repeats get no empty literal run between
    // them.
    while (from < to) {
        const std::size_t n = std::min(to - from, kMaxRun);
        out->push_back(static_cast<std::uint32_t>(n));
        out->insert(out->end(), samples.begin() + static_cast<std::ptrdiff_t>(from),
                    samples.begin() + static_cast<std::ptrdiff_t>(from + n));
        from += n;
    }
}

}  // namespace

std::vector<std::uint32_t> EncodeRleDwords(const std::vector<std::uint32_t>& samples) {
    std::vector<std::uint32_t> out;
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < samples.size()) {
        std::size_t run = 1;
        // The limit keeps the count out of the top bit.
        while (i + run < samples.size() && samples[i + run] == samples[i] && run < kMaxRun) {
            ++run;
        }
        if (run >= kMinRepeat) {
            FlushLiterals(samples, literalStart, i, &out);
            out.push_back(kRepeatRun | static_cast<std::uint32_t>(run));
            out.push_back(samples[i]);
            literalStart = i + run;
        }
        // A shorter run is only stepped over and stays among the waiting literals.
        i += run;
    }
    FlushLiterals(samples, literalStart, samples.size(), &out);
    return out;
}

}  // namespace demo
