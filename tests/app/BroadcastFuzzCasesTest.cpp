// Broadcasts that the fuzzing of the whole broadcast path found faults with, played again
// through the same path: each is handled without undefined behaviour, and every message block
// comes back to its pool.

#include "tests/app/BroadcastPathFixture.h"

namespace {

using BroadcastFuzzCasesTest = BroadcastPathFixture;

} // namespace

TEST_F(BroadcastFuzzCasesTest, HostileBroadcastsAreHandledAndGiveEveryBlockBack) {
    // Datagrams in the simulator's scenario form (tools/hostsim/Scenario.cpp).
    struct Case {
        const char* what;
        const char* datagrams;
    } cases[] = {
        {"the legs of the followed pair trade at prices whose difference has no 32-bit value",
         R"(datagram 0 6
lzo 7208 size 470
int16 40 2
int32 42 35001
int16 46 1
int32 54 823500000
int32 256 35003
int16 260 1
int32 268 -2147483648
)"},
    };
    for (const Case& c : cases) {
        Scenario scenario;
        QString error;
        ASSERT_TRUE(scenario.Parse(QLatin1String(c.datagrams), QLatin1String(c.what), &error))
            << error.toStdString();
        QByteArray input;
        for (const SimDatagram& datagram : scenario.datagrams)
            input += feed::ChunkBytes(0, SimWire::Datagram(datagram));
        Play(input);
        EXPECT_TRUE(BlocksBack()) << c.what << ": " << BlocksStillOut() << " blocks out";
    }
}
