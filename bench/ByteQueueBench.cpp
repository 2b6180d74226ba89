// The receive queue's cost per byte against a bare memcpy of the same chunks: 8 KB chunks in,
// 100 KB messages out.
#include "core/ByteQueue.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Both benchmarks run the same loop, copying chunks in until a message is complete, touching its
// last byte and dropping it from the front, so their byte rates compare directly.
constexpr int kChunk = 8192;
constexpr int kMessage = 100'000;
constexpr int kMessages = 50;

void BM_ByteQueueStream(benchmark::State& state) {
    const std::vector<std::uint8_t> chunk(kChunk, 0x5A);
    for (auto _ : state) {
        // A new queue each iteration puts its construction and destruction inside the timing; the
        // baseline's buffer is allocated once, before the loop.
        CByteQueue queue;
        int taken = 0;
        while (taken < kMessages) {
            queue.Append(chunk.data(), kChunk);
            while (queue.GetCount() >= kMessage) {
                benchmark::DoNotOptimize(queue.GetData()[kMessage - 1]);
                queue.Consume(kMessage);
                ++taken;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kMessages * kMessage);
}
BENCHMARK(BM_ByteQueueStream);

void BM_MemcpyStream(benchmark::State& state) {
    const std::vector<std::uint8_t> chunk(kChunk, 0x5A);
    std::vector<std::uint8_t> buffer(kMessage + kChunk);
    for (auto _ : state) {
        int filled = 0;
        int taken = 0;
        while (taken < kMessages) {
            std::memcpy(buffer.data() + filled, chunk.data(), kChunk);
            filled += kChunk;
            // One test is enough: fewer than 100,000 bytes were waiting, so at most 108,191 are
            // now, short of two messages and within the buffer.
            if (filled >= kMessage) {
                benchmark::DoNotOptimize(buffer[kMessage - 1]);
                // The first message completes with the 13th chunk, at 106,496 bytes, so 6,496 move
                // to the front.
                std::memmove(buffer.data(), buffer.data() + kMessage,
                             static_cast<std::size_t>(filled - kMessage));
                filled -= kMessage;
                ++taken;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kMessages * kMessage);
}
BENCHMARK(BM_MemcpyStream);

}  // namespace

BENCHMARK_MAIN();
