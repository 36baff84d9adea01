// The square-off file from end to end: the portfolio engine writes the closing orders of the
// member's own positions, the offline order sheet loads the file and sends it at the host's
// pace to the exchange simulator, and the acknowledged order numbers land in the result file.

#include "localdb/OrderTradeRecords.h"
#include "positions/NetPosCodes.h"
#include "positions/PortfolioEngine.h"
#include "tests/offline/OfflineRunFixture.h"

#include <QTreeWidget>

namespace {

// The trades of the local database, answered by contract.
class TradesDB : public FakeLocalDB {
public:
    void GetContractTradesData(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out) override {
        for (const OrderTradeRecord& t : trades)
            if (FieldText(t.cInstrumentName) == FieldText(key.contract.cInstrumentName) &&
                FieldText(t.cSymbol) == FieldText(key.contract.cSymbol) &&
                t.lExpiryDate == key.contract.lExpiryDate)
                out.push_back(t);
    }
    std::vector<OrderTradeRecord> trades;
};

class PortfolioSquareOffTest : public OfflineRunFixture {
protected:
    // A trade of the member's own of the session's dealer; side 1 buy, 2 sell.
    static OrderTradeRecord Trade(int16_t side, int32_t quantity, int32_t expiry) {
        OrderTradeRecord t{};
        t.iOrderTradeStatus = OrderKind::kTrade;
        t.iLatestStatus = LatestStatus::kTrade;
        SetFieldText(t.cInstrumentName, "FUTCUR");
        SetFieldText(t.cSymbol, "USDINR");
        t.lExpiryDate = expiry;
        t.lStrikePrice = -1;
        SetFieldText(t.cOptionType, "XX");
        SetFieldText(t.cBrokerId, "M1234");
        SetFieldText(t.cParticipant, "M1234");
        t.iBuySell = side;
        t.iProClient = kProAccount;
        t.cGiveupflag = 'P';
        t.lFillQty = quantity;
        t.lFillPrice = 825000000;
        t.iUsrBranchNo = 7;
        t.iTraderNum = 12345;
        return t;
    }
};

TEST_F(PortfolioSquareOffTest, ALongPositionIsSoldAtMarketThroughTheOfflineSheet) {
    StartHost("square-off.txt");
    if (HasFatalFailure()) return;

    // 5 lots long: 7 bought, 2 sold.
    const int32_t expiry = int32_t(
        gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(nullptr, "28JAN2026", nullptr, nullptr)));
    TradesDB tradesDb;
    tradesDb.trades = {Trade(1, 7, expiry), Trade(2, 2, expiry)};
    PositionRow row;
    row.instrument = "FUTCUR";
    row.symbol = "USDINR";
    row.expiry = "28JAN2026";
    row.strike = "-1";
    row.optionType = "XX";
    PositionCriteria own;
    own.kind = kPositionsProprietary;
    own.branchId = 7;
    own.userId = 12345;
    CPortfolioEngine engine;
    gLocalDB = &tradesDb;
    const int written =
        engine.GenerateSquareOffFile({row}, QStringLiteral(".\\SquareOff.txt"), own, kSquareOffDay);
    gLocalDB = db;
    ASSERT_EQ(written, SquareOffResult::kWritten);

    basket = QStringLiteral(".\\SquareOff.txt");
    COfflnOrdList* page = OpenSheet();
    Click(page, offline::ctl::kLoad);
    ASSERT_EQ(page->Message(), "1 order(s) loaded") << page->Message().toStdString();
    Click(page, offline::ctl::kSend);
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1) << page->Message().toStdString();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return page->Message().contains(QLatin1String("Orders Placed")); }, 20000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_EQ(page->Message(), "1 Orders Placed : 1 Successful : 0 Failed");
    ASSERT_EQ(Count(2000), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_EQ(page->List()->topLevelItem(0)->text(10), "1100000000000001");

    // The result file holds the square-off line with the host's order number and no error.
    using namespace offline;
    const QByteArray result = ResultSlot(0);
    ASSERT_EQ(result.size(), kLineSlot);
    EXPECT_EQ(ColumnTrimmed(result, col::kSide), "2");
    EXPECT_EQ(ColumnTrimmed(result, col::kQuantity), "5");
    EXPECT_EQ(ColumnTrimmed(result, col::kPrice), "MKT");
    EXPECT_EQ(ColumnTrimmed(result, col::kOrderNumber), "1100000000000001");
    EXPECT_EQ(ColumnTrimmed(result, col::kStatus), "");
    EXPECT_TRUE(ResultSlot(1).isEmpty());
}

} // namespace
