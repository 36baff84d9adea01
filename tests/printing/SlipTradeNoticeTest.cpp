// The trade notice slip: the notice's fields completed from the member's own stored record of
// the trade on the notice's side, printed with the capital-market trade slip.

#include "tests/printing/SlipDbFixture.h"

#include "localdb/OrderTradeRecords.h"
#include "printing/SlipMessages.h"
#include "printing/SlipPrinter.h"
#include "protocol/Wire.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace sliptest;

namespace {

template <std::size_t N> void SlipNoticePut(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

template <class T> QByteArray SlipNoticeBytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Trade 777 of 100 INFY EQ at 1500.25 between two accounts of the member, the notice on the
// side given.
TradeNoticeMessage SlipNotice(int16_t side) {
    TradeNoticeMessage m{};
    m.header.transCode = 2222;
    SlipNoticePut(m.symbol, "INFY");
    SlipNoticePut(m.series, "EQ");
    m.tradeNumber = ToWire<int32_t>(777);
    m.quantity = ToWire<int32_t>(100);
    m.price = ToWire<int32_t>(150025);
    m.bookType = ToWire<int16_t>(1);
    SlipNoticePut(m.buyParticipant, "BUYPART");
    SlipNoticePut(m.sellParticipant, "SELLPART");
    m.side = ToWire(side);
    return m;
}

// The member's record of one side of trade 777.
OrderTradeRecord SlipNoticeRecord(double order, int16_t side, const char* account) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = 11;
    r.iLatestStatus = 2;
    r.dOrderNumber = order;
    std::strcpy(r.cSymbol, "INFY");
    std::strcpy(r.cSeries, "EQ");
    r.iBuySell = side;
    r.iProClient = 1;
    std::strcpy(r.cAccountNumber, account);
    std::strcpy(r.cOERemarks, side == 1 ? "BUY SIDE" : "SELL SIDE");
    r.lFillNumber = 777;
    r.lFillQty = 100;
    r.lFillPrice = 150025;
    r.lActivityTime = Today(11, 30, 0);
    r.lLastEntryDateTime = side == 1 ? Today(9, 16, 0) : Today(9, 17, 0);
    return r;
}

class SlipTradeNoticeTest : public SlipDbTest {
protected:
    void SetUp() override {
        SlipDbTest::SetUp();
        InstallSchemaFile("User8", RealSchema(DbFiles::kIndividualSchema));
        Open("User8", 0);
        Store(IdvRec::ORDER_TRADE, SlipNoticeRecord(5001, 1, "BUYACC"), 0);
        Store(IdvRec::ORDER_TRADE, SlipNoticeRecord(5002, 2, "SELLACC"), 0);
        OrderTradeRecord other = SlipNoticeRecord(5003, 2, "OTHER");
        other.lFillNumber = 778;
        Store(IdvRec::ORDER_TRADE, other, 0);
    }
    CSlipPrinter printer;
};

// The stored records of the trade number, the notice's side taken.
TEST_F(SlipTradeNoticeTest, TheNoticeTakesTheRecordOfItsSide) {
    OrderTradeFillNo key{777, 2, {}, 0};
    std::vector<OrderTradeRecord> records;
    ASSERT_EQ(gLocalDB->GetOrdTrdListByFillNumber(&key, records, 0), 0);
    EXPECT_EQ(records.size(), 2u);

    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kTradeNotice, SlipNoticeBytes(SlipNotice(2)), 1), 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rTrade No: 777 Sold Qty: 100 in INFY EQ N @ Price: 1500.25 Amt:\n\r"
              "\r150025.00 for A/C:SELLACC Settlor:SELLPART TRADE CONFIRMATION SLIP\n\r"
              "\rat:11:30:00 on 15DEC2026 Order Number:5002 at:09:17:00 CPId :\n\r"
              "\rRemarks:SELL SIDE                \n\r");

    const TradeSlipFields buy = CSlipPrinter::TradeFields(SlipNotice(1));
    EXPECT_EQ(buy.orderNumber, 5001);
    EXPECT_EQ(buy.account, "BUYACC");
    EXPECT_EQ(buy.settlor, "BUYPART");
    EXPECT_EQ(buy.orderTime, Today(9, 16, 0));
    EXPECT_EQ(buy.proCli, 1);
}

// A side other than 1 or 2 prints as sold with no participant and nothing taken from the stored
// records; a trade not stored prints with the notice's fields alone.
TEST_F(SlipTradeNoticeTest, UnmatchedNoticesPrintTheirOwnFields) {
    TradeSlipFields f = CSlipPrinter::TradeFields(SlipNotice(3));
    EXPECT_TRUE(f.settlor.isEmpty());
    EXPECT_EQ(f.orderNumber, 0);
    EXPECT_TRUE(f.account.isEmpty());
    EXPECT_THAT(CSlipPrinter::TradeSlipLines(f)[0].toStdString(),
                testing::HasSubstr("Trade No: 777 Sold Qty: 100"));

    TradeNoticeMessage unknown = SlipNotice(1);
    unknown.tradeNumber = ToWire<int32_t>(999);
    f = CSlipPrinter::TradeFields(unknown);
    EXPECT_EQ(f.settlor, "BUYPART");
    EXPECT_EQ(f.orderNumber, 0);
    EXPECT_EQ(f.tradeTime, 0);
    EXPECT_EQ(f.orderTime, 0);
}

// With online printing off the queued entry keeps nothing; the print-at-once entry still prints.
TEST_F(SlipTradeNoticeTest, PrintAtOncePrintsWhateverTheOnlineSetting) {
    gApp.m_bOnlineSlipPrinting = 0;
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kTradeNotice, SlipNoticeBytes(SlipNotice(1)), 1), 0);
    EXPECT_TRUE(jobs.empty());
    printer.PrintSlip(CSlipPrinter::kSubTradeNotice, SlipNoticeBytes(SlipNotice(1)));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].bytes.contains("A/C:BUYACC Settlor:BUYPART"));
}

} // namespace
