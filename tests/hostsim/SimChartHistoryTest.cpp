// The simulated chart-history server's replies as the client reads them: blocks packed by their
// room, the last one flagged, no records for token 0, an empty contract text or another type.

#include "protocol/Wire.h"
#include "tools/hostsim/SimChartHistory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ChartHistory;

namespace {

struct SimChartHistoryReplyCase {
    const char* name;
    QByteArray request;
    int dailyBars;
    int blocks;
    int records;
    uint8_t lastFlag;
};

} // namespace

TEST(SimChartHistory, RepliesAreBlocksTheClientReads) {
    const int64_t today = 16800 * 86400; // a Tuesday
    const SimChartHistoryReplyCase cases[] = {
        {"intraday", IntradayRequest(5), 0, 33, 961, kEndLast},
        {"token 0", IntradayRequest(0), 0, 1, 0, kEndNoRecords},
        {"daily", *DailyRequest("FUTCURUSDINR    012009000.0000000  00"), 100, 3, 100, kEndLast},
        {"no contract", *DailyRequest(""), 100, 1, 0, kEndNoRecords},
        {"another type", QByteArray(58, '\x09'), 100, 1, 0, kEndNoRecords},
        {"short request", QByteArray(20, '\0'), 100, 1, 0, kEndNoRecords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> reply = CSimChartHistory::Reply(c.request, today, c.dailyBars);
        ASSERT_EQ(reply.size(), c.blocks);
        int records = 0;
        int64_t previous = 0;
        for (int i = 0; i < reply.size(); ++i) {
            ASSERT_EQ(reply[i].size(), int(kBlockSize));
            uint8_t bytes[kBlockSize];
            std::memcpy(bytes, reply[i].constData(), kBlockSize);
            const std::optional<Block> b = ReadBlock(bytes);
            ASSERT_TRUE(b.has_value());
            EXPECT_EQ(b->endFlag, i + 1 == reply.size() ? c.lastFlag : 0);
            for (int k = 0; k < b->count; ++k) {
                // Times rise through the reply: ticks of today's session, bars of weekdays before it.
                int64_t t = 0;
                if (b->type == kIntradayType) {
                    t = ReadAt<int32_t>(b->records, std::size_t(k) * sizeof(IntradayTick));
                    EXPECT_GE(t, today + 9 * 3600);
                    EXPECT_LE(t, today + 17 * 3600);
                } else {
                    t = ReadAt<int32_t>(b->records, std::size_t(k) * sizeof(HistoricalBar) + 16);
                    EXPECT_LT(t, today);
                    EXPECT_NE((t / 86400) % 7, 4) << "no Saturday";
                    EXPECT_NE((t / 86400) % 7, 5) << "no Sunday";
                }
                EXPECT_GT(t, previous);
                previous = t;
            }
            records += b->count;
        }
        EXPECT_EQ(records, c.records);
    }
}
