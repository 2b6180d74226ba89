// Decoding the archive index: a million 32-bit words of run-length code.
#include "wire/RunLength.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr std::size_t kWords = 1'000'000;
constexpr std::uint32_t kRepeat = 0x80000000;

// Runs as a recorder writes them: eight literal samples, then a repeat of ten.
wire::Samples MixedRuns() {
    wire::Samples input;
    input.reserve(kWords);
    std::uint32_t mask = 1;
    while (input.size() + 11 <= kWords) {
        input.push_back(8);
        for (int i = 0; i < 8; ++i) {
            input.push_back(mask = mask * 5 + 3);
        }
        input.push_back(kRepeat | 10);
        input.push_back(mask);
    }
    return input;
}

// One literal run over the whole input: the plain copy.
wire::Samples OneLiteral() {
    wire::Samples input(kWords);
    input[0] = static_cast<std::uint32_t>(kWords - 1);
    for (std::size_t i = 1; i < kWords; ++i) {
        input[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    return input;
}

void Decode(benchmark::State& state, const wire::Samples& input) {
    wire::Samples output;
    for (auto _ : state) {
        if (!wire::DecodeRleDwords(input, &output)) {
            state.SkipWithError("the input did not decode");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    state.counters["samples"] = static_cast<double>(output.size());
}

void BM_DecodeMixedRuns(benchmark::State& state) {
    Decode(state, MixedRuns());
}
BENCHMARK(BM_DecodeMixedRuns)->Unit(benchmark::kMicrosecond);

void BM_DecodeOneLiteral(benchmark::State& state) {
    Decode(state, OneLiteral());
}
BENCHMARK(BM_DecodeOneLiteral)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
