// Run-length coding of 32-bit samples, the form the archive index reply carries its three arrays
// in: a literal run (header n, then n words) or a repeat run (header kRepeatRun | n, then the
// repeated word). The client decodes, the demo server encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wire {

using Samples = std::vector<std::uint32_t>;

inline constexpr std::uint32_t kRepeatRun = 0x8000'0000;
inline constexpr std::uint32_t kRunLength = 0x7FFF'FFFF;  // of a header; also the longest run
// Runs of this many equal samples or more are coded as repeat runs; the rest is literal.
inline constexpr std::size_t kMinRepeat = 3;

// false when the input ends inside a run, or decodes to more samples than any reply describes
// (the output holds what was decoded).
bool DecodeRleDwords(const Samples& input, Samples* output);
Samples EncodeRleDwords(const Samples& samples);

}  // namespace wire
