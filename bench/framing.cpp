// Interactive packets: framing a request (length, MD5, sequence) and checking it on receipt.
#include "protocol/PacketFramer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Message(int length) {
    std::vector<uint8_t> m(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        m[size_t(i)] = uint8_t(i * 7);
    m[38] = uint8_t(length >> 8);
    m[39] = uint8_t(length);
    return m;
}

void FrameAndCheck(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    CPacketFramer sender;
    CPacketFramer receiver;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state) {
        const int length = sender.Frame(message.data(), int(message.size()), packet);
        benchmark::DoNotOptimize(receiver.CheckReceived(packet, length));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(message.size() + 22));
}
BENCHMARK(FrameAndCheck)->Arg(62)->Arg(214)->Arg(1001);

void FrameOnly(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    CPacketFramer sender;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state)
        benchmark::DoNotOptimize(sender.Frame(message.data(), int(message.size()), packet));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameOnly)->Arg(214);

} // namespace

BENCHMARK_MAIN();
