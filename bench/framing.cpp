// Interactive packets: framing a request (length, MD5, sequence) and checking it on receipt,
// beside the bare work of the same packets: the message copied behind its length and sequence
// number with its MD5 digest in front (one hash object kept for every packet), and on receipt
// the digest of the message computed again and compared.
#include "protocol/PacketFramer.h"
#include "protocol/Wire.h"

#include <QCryptographicHash>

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

// The bare frame of a message: what CPacketFramer::Frame writes, with nothing around it.
class BareFramer {
public:
    int Frame(const std::vector<uint8_t>& message, uint8_t* packet) {
        const int length = int(message.size()) + CPacketFramer::kFrameSize;
        Wire::PutU16(packet + CPacketFramer::kLengthOffset, uint16_t(length));
        Wire::PutU32(packet + CPacketFramer::kSequenceOffset, ++m_sequence);
        std::memcpy(packet + CPacketFramer::kMessageOffset, message.data(), message.size());
        std::memcpy(packet + CPacketFramer::kDigestOffset, Digest(packet, length), 16);
        return length;
    }
    // The digest at the packet's front is its message's.
    bool Check(const uint8_t* packet, int length) {
        return std::memcmp(packet + CPacketFramer::kDigestOffset, Digest(packet, length), 16) == 0;
    }

private:
    const char* Digest(const uint8_t* packet, int length) {
        m_md5.reset();
        m_md5.addData(QByteArrayView(packet + CPacketFramer::kMessageOffset,
                                     length - CPacketFramer::kFrameSize));
        return m_md5.resultView().data();
    }
    QCryptographicHash m_md5{QCryptographicHash::Md5};
    uint32_t m_sequence = 0;
};

// The bare frame is the framer's, byte for byte.
bool SameAsFramer(const std::vector<uint8_t>& message) {
    uint8_t framed[CPacketFramer::kBufferSize] = {};
    uint8_t bare[CPacketFramer::kBufferSize] = {};
    CPacketFramer framer;
    BareFramer bareFramer;
    const int length = framer.Frame(message.data(), int(message.size()), framed);
    return bareFramer.Frame(message, bare) == length &&
           std::memcmp(framed, bare, size_t(length)) == 0;
}

void FrameAndCheck(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    CPacketFramer sender;
    CPacketFramer receiver;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state) {
        const int length = sender.Frame(message.data(), int(message.size()), packet);
        if (receiver.CheckReceived(packet, length) != int(message.size())) {
            state.SkipWithError("the packet was refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(message.size() + 22));
}
BENCHMARK(FrameAndCheck)->Arg(62)->Arg(214)->Arg(1001);

void BareFrameAndCheck(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    if (!SameAsFramer(message)) state.SkipWithError("the bare frame is not the framer's");
    BareFramer sender;
    BareFramer receiver;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state) {
        const int length = sender.Frame(message, packet);
        if (!receiver.Check(packet, length)) {
            state.SkipWithError("the digest does not match");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(message.size() + 22));
}
BENCHMARK(BareFrameAndCheck)->Arg(62)->Arg(214)->Arg(1001);

void FrameOnly(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    CPacketFramer sender;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state)
        benchmark::DoNotOptimize(sender.Frame(message.data(), int(message.size()), packet));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameOnly)->Arg(214);

void BareFrameOnly(benchmark::State& state) {
    const std::vector<uint8_t> message = Message(int(state.range(0)));
    if (!SameAsFramer(message)) state.SkipWithError("the bare frame is not the framer's");
    BareFramer sender;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(sender.Frame(message, packet));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareFrameOnly)->Arg(214);

} // namespace

BENCHMARK_MAIN();
