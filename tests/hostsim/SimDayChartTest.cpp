// The day chart of the run command's market: every minute a contract traded since midnight, at
// whatever hour it is asked, as the market kept it over a restart; and each future of the logon
// script its own month, so that a chart asked by month finds the one contract.

#include "protocol/ChartHistory.h"
#include "protocol/Wire.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/SimChartHistory.h"
#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimOptions.h"

#include <QMap>
#include <QSet>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using ChartHistory::IntradayTick;

namespace {

constexpr int kDayChartFutures = 0; // the group of moving futures: 1001 (JAN) to 1004 (APR)
constexpr qint32 kDayChartJan = 1001, kDayChartApr = 1004, kDayChartStill = 1010;

// The ticks of the chart server's reply to a day request, as the client reads its blocks.
std::vector<IntradayTick> DayChartTicks(const SimMarket& market, qint32 token, qint32 now) {
    std::vector<IntradayTick> ticks;
    for (const QByteArray& bytes :
         CSimChartHistory::Reply(ChartHistory::IntradayRequest(token), now, 10, &market)) {
        uint8_t block[ChartHistory::kBlockSize];
        std::memcpy(block, bytes.constData(), sizeof block);
        const std::optional<ChartHistory::Block> b = ChartHistory::ReadBlock(block);
        EXPECT_TRUE(b.has_value());
        for (int i = 0; b && i < b->count; ++i)
            ticks.push_back(ReadAt<IntradayTick>(b->records, sizeof(IntradayTick) * size_t(i)));
    }
    return ticks;
}

auto DayChartFields(const IntradayTick& t) {
    return std::make_tuple(t.time, t.lastPrice, t.lastVolume, t.bidPrice, t.bidVolume, t.askPrice,
                           t.askVolume, t.openInterest);
}

class DayChartTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        QString error;
        ASSERT_TRUE(logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error))
            << error.toStdString();
    }
    // The run command's market on a state file, a new run of it after the last.
    std::unique_ptr<SimMarket> OpenMarket(const QString& state = QStringLiteral("market")) {
        auto market = std::make_unique<SimMarket>();
        market->SetMoves(LoadExchange().moves);
        QString error;
        EXPECT_TRUE(market->Open(&logon, root() + '/' + state + QStringLiteral(".state"), &error))
            << error.toStdString();
        return market;
    }

    SimLogon logon;
    QRandomGenerator random{166};
    // Today's midnight, exchange time.
    const qint32 midnight = SimLogon::CurrentHostTime() / 86400 * 86400;
};

} // namespace

// A market started late in the evening (UTC: after midnight at the exchange) or in the afternoon
// charts what it traded from its start: a tick for each minute it traded, at the minute's last
// trade, price and best orders, with the minute's quantity, up to the moment asked and ending at
// the last price; the same after a restart. A future that does not move traded nothing.
TEST_F(DayChartTest, TheDayChartIsEveryMinuteTheContractTraded) {
    const struct {
        const char* name;
        qint32 start; // seconds after midnight
    } cases[] = {{"after midnight", 20 * 60 + 5}, {"in the afternoon", 14 * 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString state = QString::fromLatin1(c.name);
        std::unique_ptr<SimMarket> market = OpenMarket(state);
        const qint32 start = midnight + c.start;
        // Moves at these seconds from the start: three in its first minute, one in the next, two
        // after a quiet quarter of an hour, then one an hour on.
        const qint32 at[] = {0, 25, 50, 70, 1000, 1010, 4600};
        QMap<qint32, QMap<int, IntradayTick>> expected; // by token, by minute
        for (const qint32 second : at) {
            const qint32 now = start + second;
            const qint32 before[] = {market->Picture(kDayChartJan)->volume,
                                     market->Picture(kDayChartApr)->volume};
            market->Move(kDayChartFutures, random, SimOptions::Today(), now);
            for (int i = 0; i < 2; ++i) {
                const SimWire::SimPicture p =
                    *market->Picture(i == 0 ? kDayChartJan : kDayChartApr);
                IntradayTick& tick = expected[p.token][now / 60];
                const int32_t traded = tick.lastVolume + p.volume - before[i];
                tick = {now, p.ltp, traded, p.buyPrice, p.sellPrice, 0, p.buyQty, p.sellQty};
            }
        }
        const qint32 end = start + at[std::size(at) - 1];
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "as it traded" : "after a restart");
            if (run == 1) {
                market.reset();
                market = OpenMarket(state);
            }
            for (const qint32 token : {kDayChartJan, kDayChartApr}) {
                SCOPED_TRACE(token);
                const std::vector<IntradayTick> ticks = DayChartTicks(*market, token, end + 20);
                const QList<IntradayTick> want = expected[token].values();
                ASSERT_EQ(ticks.size(), size_t(want.size()));
                for (size_t i = 0; i < ticks.size(); ++i)
                    EXPECT_EQ(DayChartFields(ticks[i]), DayChartFields(want[qsizetype(i)])) << i;
                EXPECT_EQ(ticks.back().lastPrice, market->Picture(token)->ltp);
                // Asked earlier, the chart ends then.
                EXPECT_EQ(DayChartTicks(*market, token, start + 69).size(), 1u);
                EXPECT_EQ(DayChartTicks(*market, token, start - 1).size(), 0u);
            }
            EXPECT_EQ(DayChartTicks(*market, kDayChartStill, end).size(), 0u);
        }
    }
}

// The logon script's futures are one a month: no two contracts share an instrument, expiry date,
// strike and option type, and each expires at 14:30 of its day. A day chart asked for a month's
// future by its chart text finds that one.
TEST_F(DayChartTest, EachFutureIsItsOwnMonth) {
    const QList<SimLogon::Contract> contracts = logon.Contracts();
    ASSERT_EQ(contracts.size(), 240 + 32);
    QSet<QString> descriptors;
    for (const SimLogon::Contract& c : contracts) {
        const QString descriptor = QStringLiteral("%1 %2 %3 %4")
                                       .arg(QLatin1String(c.Instrument()))
                                       .arg(c.ExpiryDate().toString(Qt::ISODate))
                                       .arg(c.strike)
                                       .arg(QLatin1String(c.optionType));
        EXPECT_FALSE(descriptors.contains(descriptor)) << descriptor.toStdString();
        descriptors.insert(descriptor);
        EXPECT_EQ(c.Expiry(), qint32(QDate(1980, 1, 1).daysTo(c.ExpiryDate())) * 86400 + 52200);
    }
    std::unique_ptr<SimMarket> market = OpenMarket();
    const struct {
        int month, year;
        qint32 token;
    } months[] = {
        {1, 2027, kDayChartJan}, {4, 2027, kDayChartApr}, {1, 2037, 1121}, {12, 2046, 1240}};
    for (const auto& m : months) {
        SCOPED_TRACE(m.token);
        const auto text = ChartHistory::DailyContractText(
            "FUTCUR", "USDINR", m.month, QByteArray::number(m.year), false, 0, "XX");
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(market->TokenOfChartText(*text), m.token);
    }
}
