// The market inquiry's cell texts from records in host and local order, with the local database
// writes they make.

#include "quotes/MktInqCells.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "services/ExchangeTime.h"
#include "shell/AppData.h"

#include "tests/localdb/ReferenceDbFixture.h"

#include <QtEndian>

namespace {

// Feeds market inquiry records to CMktInqCells and checks the texts of its grid by row and column.
// The usual path is SetDivIrate, which stores a dividend and a rate for a token, then SetContract,
// which names the contract and the byte order of the first record, then Take, which fills the
// cells and writes the year's range and the open interest to the local database. Carrying cost and
// volatility depend on the time left, so the clock is fixed. One cells object serves a whole test,
// and what it keeps from one contract to the next is checked too.
constexpr int32_t kFuture = 1001, kCall = 1002, kIrt = 1003;
constexpr int32_t kAssetToken = 1;
constexpr int32_t kSpot = 830000000; // 83.0000

class MktInqCellsTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        // The clock gives Unix milliseconds, while HostDay counts seconds from the host's epoch;
        // hence the added kHostEpochUnix and the factor 1000.
        const qint64 noon =
            (HostDay(2024, 1, 15) + 43200 + ExchangeTime::kHostEpochUnix) * qint64(1000);
        ExchangeTime::SetClock([noon] { return noon; });
        const int32_t expiry = Expiry(2024, 7, 29);
        Store(Contract(kFuture, "FUTCUR", "USDINR", expiry));
        Store(Contract(kCall, "OPTCUR", "USDINR", expiry, 830000000, "CE"));
        Store(Contract(kIrt, "FUTIRT", "NSE91", expiry));
        // The deal price of this asset is the spot of 83.0000 that the carrying cost starts from.
        AssetRecord asset{};
        asset.token = kAssetToken;
        asset.dealPrice = kSpot;
        SetFieldText(asset.name, "USD");
        Store(ComRec::ASSET, asset);
    }
    // The clock functions outlive the fixture, so they are taken out again, or later tests would
    // run at this fixed noon.
    void TearDown() override {
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    // A strike of "-1" and "XX" as series or option type stand for none: their cells stay empty.
    static ContractCriteria Criteria(int32_t token, const char* instrument, const char* strike,
                                     const char* option) {
        ContractCriteria c{};
        c.token = token;
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        SetFieldText(c.expiry, "29JUL2024");
        SetFieldText(c.strike, strike);
        SetFieldText(c.optionType, option);
        return c;
    }

    // A record in local order: last 84.0000 against a close of 80.0000.
    static MktInqRecord Record(int32_t token) {
        MktInqRecord r{};
        r.token = token;
        r.status = 1;
        r.volumeTradedToday = 1500;
        r.lastTradedPrice = 840000000;
        r.netChangeIndicator = '+';
        r.lastTradeQuantity = 10;
        r.lastTradeTime = HostDay(2024, 1, 15) + 36000 + 300; // 10:05
        r.closingPrice = 800000000;
        r.openingPrice = 810000000;
        r.highPrice = 850000000;
        r.lowPrice = 790000000;
        r.value84 = 900000000;
        r.value88 = 700000000;
        // Chosen for the special texts: a best buy price of -1 shows as ATO, and the quantity
        // below it has ten digits and shows as ***.
        r.bestBuyPrice = -1;
        r.bestBuyQuantity = 1000000000;
        r.bestSellPrice = 841000000;
        r.bestSellQuantity = 25;
        // The first value is the opening open interest. The third is measured against it: (250 -
        // 200) / 200 gives the 25.00 with a plus in row 4.
        const int32_t oi[7] = {200, 180, 250, 260, 190, 300, 100};
        std::copy(std::begin(oi), std::end(oi), r.values);
        return r;
    }

    // Turns a record in local order into one as the host sends it, on a copy, so the caller's
    // record stays as it was. The net change indicator is a character and is not swapped.
    static MktInqRecord HostOrder(MktInqRecord r) {
        r.token = qbswap(r.token);
        r.status = qbswap(r.status);
        for (int32_t* v :
             {&r.volumeTradedToday, &r.lastTradedPrice, &r.lastTradeQuantity, &r.lastTradeTime,
              &r.closingPrice, &r.openingPrice, &r.highPrice, &r.lowPrice, &r.value84, &r.value88,
              &r.bestBuyPrice, &r.bestBuyQuantity, &r.bestSellPrice, &r.bestSellQuantity})
            *v = qbswap(*v);
        for (int32_t& v : r.values)
            v = qbswap(v);
        return r;
    }

    CMktInqCells cells;
};

} // namespace

TEST_F(MktInqCellsTest, HostRecordGivesTheCellsAndIsStored) {
    ASSERT_EQ(gLocalDB->SetDivIrate(kFuture, 0, 0, kMarketCD), 0);
    // The 1 says that the record comes in host order, so Take swaps it; with 0 the first record is
    // read as it is.
    cells.SetContract(Criteria(kFuture, "FUTCUR", "-1", "XX"), 1);
    cells.SetDecimals(4);
    cells.Take(HostOrder(Record(kFuture)));

    const struct {
        int row, column;
        const char* text;
    } expected[] = {
        {0, 0, "INST."},     {0, 1, "FUTCUR"},  {0, 5, ""},         {0, 7, "29JUL2024"},
        {0, 9, ""},          {0, 11, ""},       {1, 1, "p"},        {1, 5, "80.0000"},
        {1, 7, "81.0000"},   {2, 1, "90.0000"}, {2, 3, "70.0000"},  {2, 5, "10:05"},
        {2, 7, "15JAN2024"}, {2, 9, "10"},      {2, 11, "84.0000"}, {3, 1, "1500"},
        {3, 3, "+"},         {3, 5, "5.00"},    {3, 7, "180"},      {3, 9, "200"},
        {3, 11, "250"},      {4, 5, "300"},     {4, 7, "100"},      {4, 9, "+"},
        {4, 11, "25.00"},    {5, 7, "0.00"},    {5, 9, "0.00"},     {6, 3, "***"},
        {6, 5, "ATO"},       {6, 7, "84.1000"}, {6, 9, "25"},       {6, 2, "Best Buy Qty"},
        {6, 8, "Best Sell Qty"}, {7, 2, ""}, {7, 8, ""}, {5, 2, "CC."},
    };
    for (const auto& e : expected)
        EXPECT_EQ(cells.Text(e.row, e.column), QString::fromLatin1(e.text))
            << e.row << "," << e.column;
    // ln(84 / 83) over the 0.534 years to the last trading day, x 10000.
    EXPECT_EQ(cells.Text(5, 3), QLatin1String("224.16"));
    EXPECT_EQ(cells.Text(5, 5), QLatin1String("***"));

    // Take has also stored value84 and value88 as the year's high and low, and the open interest
    // figures, all under the token.
    YearHighLowRecord yearly{};
    ASSERT_EQ(gLocalDB->GetYearHighLow(kFuture, &yearly), 0);
    EXPECT_EQ(yearly.yearHigh, 900000000);
    EXPECT_EQ(yearly.yearLow, 700000000);
    TmpOrdValueRecord oi{};
    ASSERT_EQ(gLocalDB->GetTmpOrdInfo(kFuture, &oi), 0);
    EXPECT_EQ(oi.value[0], 200);
    EXPECT_EQ(oi.value[2], 250);
}

TEST_F(MktInqCellsTest, LocalRecordThenHostOrderAgain) {
    MktInqRecord r = Record(kFuture);
    r.status = 3;
    r.values[0] = -1; // no opening open interest
    // With -1 both open interest cells are empty, and without an opening figure there is no change
    // or percent to show.
    r.values[1] = -1;
    // A time of 0 shows as four blanks for both time and date, not as the first day of the epoch.
    r.lastTradeTime = 0;
    cells.SetContract(Criteria(kFuture, "FUTCUR", "-1", "XX"), 0);
    cells.SetDecimals(4);
    cells.Take(r);
    EXPECT_EQ(cells.Text(1, 1), QLatin1String("S"));
    EXPECT_EQ(cells.Text(3, 7), QString());
    EXPECT_EQ(cells.Text(3, 9), QString());
    EXPECT_EQ(cells.Text(4, 9), QString());
    EXPECT_EQ(cells.Text(4, 11), QString());
    EXPECT_EQ(cells.Text(2, 5), QLatin1String("    "));
    EXPECT_EQ(cells.Text(2, 7), QLatin1String("    "));
    // The 0 given to SetContract holds for one record: after Take the flag is 1, and the next
    // record is swapped. Its close could not read 80.0000 otherwise.
    EXPECT_EQ(cells.SwapFlag(), 1);
    cells.Take(HostOrder(Record(kFuture)));
    EXPECT_EQ(cells.Text(1, 5), QLatin1String("80.0000"));
}

// The log of the carrying cost needs the spot above the dividend.
TEST_F(MktInqCellsTest, CarryingCostStarredWithoutAPositiveBase) {
    // A dividend equal to the spot leaves a base of zero, and a last price of 0 has no logarithm,
    // so both star the cell. The FUTIRT contract is starred even with good prices.
    const struct {
        int32_t token;
        const char* instrument;
        int32_t dividend;
        int32_t ltp;
        bool starred;
    } cases[] = {
        {kFuture, "FUTCUR", 0, 840000000, false},
        {kFuture, "FUTCUR", kSpot + 1, 840000000, true}, // dividend above the spot
        {kFuture, "FUTCUR", kSpot, 840000000, true},
        {kFuture, "FUTCUR", 0, 0, true},
        {kIrt, "FUTIRT", 0, 840000000, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(gLocalDB->SetDivIrate(c.token, c.dividend, 0, kMarketCD), 0);
        MktInqRecord r = Record(c.token);
        r.lastTradedPrice = c.ltp;
        cells.SetContract(Criteria(c.token, c.instrument, "-1", "XX"), 0);
        cells.Take(r);
        EXPECT_EQ(cells.Text(5, 3) == QLatin1String("***"), c.starred)
            << c.instrument << " " << c.dividend << " " << cells.Text(5, 3).toStdString();
    }
}

TEST_F(MktInqCellsTest, OptionVolatilityAndItsRateKeptForAFuture) {
    ASSERT_EQ(gLocalDB->SetDivIrate(kCall, 0, 650, kMarketCD), 0);
    cells.SetContract(Criteria(kCall, "OPTCUR", "83.0000", "CE"), 0);
    MktInqRecord traded = Record(kCall);
    traded.lastTradedPrice = 50000000; // a premium of 5.0000 at the money
    cells.Take(traded);
    EXPECT_EQ(cells.Text(5, 9), QLatin1String("6.50"));
    // An option has a volatility but no carrying cost, so this cell is starred while the next one
    // holds a number.
    EXPECT_EQ(cells.Text(5, 3), QLatin1String("***"));
    EXPECT_NE(cells.Text(5, 5), QLatin1String("***"));

    // Without a premium there is no volatility to work out, and the number from the trade before
    // must not stay.
    MktInqRecord noTrade = Record(kCall);
    noTrade.lastTradedPrice = 0;
    cells.SetContract(Criteria(kCall, "OPTCUR", "83.0000", "CE"), 0);
    cells.Take(noTrade);
    EXPECT_EQ(cells.Text(5, 5), QLatin1String("***"));

    // The rate stored for the future is 0, yet its cell shows 6.50: the rate taken for an option
    // stays for a future named after it. On a new object the same future shows 0.00, as the first
    // test checks.
    ASSERT_EQ(gLocalDB->SetDivIrate(kFuture, 0, 0, kMarketCD), 0);
    cells.SetContract(Criteria(kFuture, "FUTCUR", "-1", "XX"), 0);
    cells.Take(Record(kFuture));
    EXPECT_EQ(cells.Text(5, 9), QLatin1String("6.50"));
}

TEST(MktInqCellsFormat, CountsHundredthsAndPrintLines) {
    // Nine digits are the limit; a longer number shows as *** rather than being cut.
    EXPECT_EQ(CMktInqCells::Count(999999999), QLatin1String("999999999"));
    EXPECT_EQ(CMktInqCells::Count(1000000000), QLatin1String("***"));
    EXPECT_EQ(CMktInqCells::Hundredths(12399), QLatin1String("123.99"));
    EXPECT_EQ(CMktInqCells::Hundredths(1299.9), QLatin1String("12.99")); // cut, not rounded
    EXPECT_EQ(CMktInqCells::Hundredths(99999999), QLatin1String("999999.99"));
    EXPECT_EQ(CMktInqCells::Hundredths(100000000), QLatin1String("***"));
    EXPECT_EQ(CMktInqCells::PrintLines({"a", "b"}), QStringList({QString(), "a", QString(), "b"}));
    EXPECT_STREQ(CMktInqCells::TipAt(6, 3), "Best Buy Quantity");
    // An empty tip and no tip differ: row 7 gives a null pointer, which a caller has to test for
    // before using it.
    EXPECT_STREQ(CMktInqCells::TipAt(0, 4), "");
    EXPECT_EQ(CMktInqCells::TipAt(7, 0), nullptr);
}

// "Chg. %" is the move of the last price from the close, its direction in "Chg.Ind": no trade
// or no close, no move.
TEST_F(MktInqCellsTest, ChangePercentNeedsATradeAndAClose) {
    ASSERT_EQ(gLocalDB->SetDivIrate(kFuture, 0, 0, kMarketCD), 0);
    // 76 against 80 is a move of 4 / 80 and shows as 5.00 without a sign. The close is the
    // divisor, so a close of 0 has to give 0.00 before any division.
    const struct {
        int32_t last, close;
        const char* percent;
    } cases[] = {
        {840000000, 800000000, "5.00"},
        {760000000, 800000000, "5.00"},
        {0, 800000000, "0.00"}, // before the first trade
        {840000000, 0, "0.00"},
    };
    for (const auto& c : cases) {
        MktInqRecord r = Record(kFuture);
        r.lastTradedPrice = c.last;
        r.closingPrice = c.close;
        cells.SetContract(Criteria(kFuture, "FUTCUR", "-1", "XX"), 0);
        cells.Take(r);
        EXPECT_EQ(cells.Text(3, 5), QLatin1String(c.percent)) << c.last << " " << c.close;
    }
}

// A call without a last trading date is priced to its expiry: the call whose expiry is the other
// call's last trading date shows the other's volatility, not one over a single day.
TEST_F(MktInqCellsTest, WithoutALastTradingDateTheVolatilityRunsToTheExpiry) {
    constexpr int32_t kUndated = 1004;
    ContractRecord undated =
        Contract(kUndated, "OPTCUR", "USDINR", Expiry(2024, 7, 29) - 86400, 830000000, "CE");
    // Contract() fills in a last trading date, so it has to be cleared before the record is
    // stored. The expiry is 28 July, one day before kCall's, which makes the two spans equal.
    undated.lastTradingDate = 0;
    Store(undated);
    const auto volatility = [&](int32_t token) {
        EXPECT_EQ(gLocalDB->SetDivIrate(token, 0, 650, kMarketCD), 0);
        MktInqRecord traded = Record(token);
        traded.lastTradedPrice = 50000000;
        cells.SetContract(Criteria(token, "OPTCUR", "83.0000", "CE"), 0);
        cells.Take(traded);
        return cells.Text(5, 5);
    };
    const QString dated = volatility(kCall);
    // Two starred cells would be equal as well, so the first has to be a number.
    ASSERT_NE(dated, QLatin1String("***"));
    EXPECT_EQ(volatility(kUndated), dated);
}

// American options are priced as the European of the same side: a call as a call, a put as a
// put.
TEST_F(MktInqCellsTest, VolatilityByOptionType) {
    ASSERT_EQ(gLocalDB->SetDivIrate(kCall, 0, 650, kMarketCD), 0);
    MktInqRecord traded = Record(kCall);
    traded.lastTradedPrice = 50000000;
    const auto volatility = [&](const char* type) {
        cells.SetContract(Criteria(kCall, "OPTCUR", "83.0000", type), 0);
        cells.Take(traded);
        return cells.Text(5, 5);
    };
    const QString call = volatility("CE"), put = volatility("PE");
    // If both sides gave the same figure, the table below could not show that CA goes with the
    // call and PA with the put.
    ASSERT_NE(call, put);
    const struct {
        const char* type;
        QString expected;
    } cases[] = {{"CE", call}, {"CA", call}, {"PE", put}, {"PA", put}};
    for (const auto& c : cases)
        EXPECT_EQ(volatility(c.type), c.expected) << c.type;
}
