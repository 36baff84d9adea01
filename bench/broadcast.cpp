// Broadcast datagrams: the program's checked walk (stream, counts, lengths, decompression,
// header conversion, delivery) against bare lzo1x_decompress_safe over the same records.
#include "comm/HostLink.h"
#include "comm/HostUnpack.h"
#include "tools/hostsim/HostSimulator.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

namespace {

class Sink : public CHostLinkOwner {
public:
    // Keeps the message pointer observable, so the compiler cannot discard the work that produced
    // it.
    void DeliverMessage(const uint8_t* message, int length, int) override {
        benchmark::DoNotOptimize(message);
        bytes += length;
    }
    int64_t bytes = 0;
};

// A datagram of `records` compressed market-picture-sized messages (about 200 bytes each).
QByteArray MakeDatagram(int records) {
    SimDatagram d;
    d.stream = 4;
    for (int i = 0; i < records; ++i) {
        QByteArray m(200, '\0');
        // High byte first: 7208 is 0x1C28, so bytes 10 and 11 become 0x1C and 0x28.
        m[10] = char(7208 >> 8);
        m[11] = char(7208 & 0xFF);
        m[39] = char(200);
        // Sets the last byte of each four-byte group, shifted by i so the records differ: i = 1, j
        // = 40 puts 71 in m[43].
        for (int j = 40; j < 200; j += 4)
            m[j + 3] = char((i * 31 + j) & 0xFF);
        d.records.append(SimRecord{SimMessage{m}, true});
    }
    return SimWire::Datagram(d);
}

void UnpackDatagram(benchmark::State& state) {
    const QByteArray d = MakeDatagram(int(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.constData());
    Sink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(HostUnpack::UnpackBroadcast(bytes, int(d.size()), 4, sink));
    // An item is one datagram, not one record, so the Arg(4) rate covers four messages per item.
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = double(state.range(0));
}
BENCHMARK(UnpackDatagram)->Arg(1)->Arg(4);

void BareDecompress(benchmark::State& state) {
    const QByteArray d = MakeDatagram(int(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.constData());
    // After SkipWithError the timed loop runs no iterations, so no early return is needed.
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    uint8_t out[HostUnpack::kEntryMax];
    for (auto _ : state) {
        // The first record's length field follows four leading bytes, which this walk skips
        // unread.
        int offset = 4;
        for (int i = 0; i < state.range(0); ++i) {
            const int c = (bytes[offset] << 8) | bytes[offset + 1];
            // Reset for each record: the call takes the buffer's capacity here and overwrites it
            // with the decompressed size.
            lzo_uint length = sizeof out;
            benchmark::DoNotOptimize(
                lzo1x_decompress_safe(bytes + offset + 2, lzo_uint(c), out, &length, nullptr));
            // Steps over the two length bytes and the data: with c = 60, offset 4 becomes 66.
            offset += 2 + c;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareDecompress)->Arg(1)->Arg(4);

} // namespace

BENCHMARK_MAIN();
