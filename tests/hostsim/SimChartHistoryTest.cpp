// The simulated chart-history server's replies as the client reads them: blocks packed by their
// room, the last one flagged, the day's ticks up to the moment asked, no records for token 0, an
// empty contract text, another type or a day not yet open.

#include "tools/hostsim/SimChartHistory.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ChartHistory;

namespace {

struct SimChartHistoryReplyCase {
    const char* name;
    QByteArray request;
    int64_t now; // seconds into the day
    int dailyBars;
    int blocks;
    int records;
    uint8_t lastFlag;
};

} // namespace

TEST(SimChartHistory, RepliesAreBlocksTheClientReads) {
    const int64_t today = 16800 * 86400; // a Tuesday
    constexpr int64_t kClosing = 17 * 3600, kAfternoon = 14 * 3600 + 31 * 60 + 10;
    const SimChartHistoryReplyCase cases[] = {
        {"intraday at the close", IntradayRequest(5), kClosing, 0, 33, 961, kEndLast},
        {"intraday in the evening", IntradayRequest(5), 22 * 3600, 0, 33, 961, kEndLast},
        {"intraday in the afternoon", IntradayRequest(5), kAfternoon, 0, 23, 663, kEndLast},
        {"intraday before the opening", IntradayRequest(5), 8 * 3600, 0, 1, 0, kEndNoRecords},
        {"token 0", IntradayRequest(0), kClosing, 0, 1, 0, kEndNoRecords},
        {"daily", *DailyRequest("FUTCURUSDINR    012009000.0000000  00"), kClosing, 100, 3, 100,
         kEndLast},
        {"no contract", *DailyRequest(""), kClosing, 100, 1, 0, kEndNoRecords},
        {"another type", QByteArray(58, '\x09'), kClosing, 100, 1, 0, kEndNoRecords},
        {"short request", QByteArray(20, '\0'), kClosing, 100, 1, 0, kEndNoRecords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> reply =
            CSimChartHistory::Reply(c.request, today + c.now, c.dailyBars);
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
                // Times rise through the reply: ticks of today's session, bars of weekdays before
                // it.
                int64_t t = 0;
                if (b->type == kIntradayType) {
                    t = ReadAt<int32_t>(b->records, std::size_t(k) * sizeof(IntradayTick));
                    EXPECT_GE(t, today + 9 * 3600);
                    EXPECT_LE(t, today + std::min(c.now, kClosing));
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
