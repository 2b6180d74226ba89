// Cutting a stream of 100 KB video frames out of 8 KB reads and dispatching them, against a
// plain memcpy of the same bytes. The frames are flagged to be discarded, so what is measured
// is the framing, the size rules and the routing, not the picture decoding.
#include "app/ClientApp.h"
#include "link/DataConnection.h"
#include "wire/WireMessages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kFrameBytes = 100'000;
constexpr int kFrames = 40;
constexpr int kChunk = 8192;

class CBenchConnection : public CDataConnection {
public:
    using CDataConnection::CDataConnection;
    using CDataConnection::ProcessReceived;
};

std::vector<std::uint8_t> MakeStream() {
    const auto header = wire::Header{.code = wire::kVideoFrame,
                                     .length = wire::VideoFrameHeader::kSize + kFrameBytes}
                            .Build();
    const auto frame =
        wire::VideoFrameHeader{.flags = wire::kFrameDiscard, .pictureLength = kFrameBytes}.Build();
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < kFrames; ++i) {
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), frame.begin(), frame.end());
        stream.insert(stream.end(), kFrameBytes, 0x5A);
    }
    return stream;
}

void BM_FramingAndDispatch(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = MakeStream();
    CBenchConnection connection{CAddressItem(), theApp.GetModels(), theApp.GetPicturePath()};
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < stream.size(); offset += kChunk) {
            const std::size_t length = std::min<std::size_t>(kChunk, stream.size() - offset);
            benchmark::DoNotOptimize(
                connection.ProcessReceived(stream.data() + offset, static_cast<int>(length)));
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_FramingAndDispatch);

void BM_MemcpyOfTheSameStream(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = MakeStream();
    // A buffer about as large as the receive queue grows, so that both work in the same cache.
    std::vector<std::uint8_t> target(
        2 * (wire::kHeaderSize + wire::VideoFrameHeader::kSize + kFrameBytes));
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t offset = 0; offset < stream.size(); offset += kChunk) {
            const std::size_t length = std::min<std::size_t>(kChunk, stream.size() - offset);
            if (at + length > target.size()) {
                at = 0;
            }
            std::memcpy(target.data() + at, stream.data() + offset, length);
            at += length;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_MemcpyOfTheSameStream);

}  // namespace

BENCHMARK_MAIN();
