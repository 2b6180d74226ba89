// Run-length coding of 32-bit samples, the form the archive index reply carries: a literal run
// (header n, then n words) or a repeat run (header 0x80000000 | n, then the repeated word).
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

// Runs of kMinRepeat or more equal samples become repeat runs; the rest is literal.
inline constexpr std::size_t kMinRepeat = 3;

std::vector<std::uint32_t> EncodeRleDwords(const std::vector<std::uint32_t>& samples);

}  // namespace demo
