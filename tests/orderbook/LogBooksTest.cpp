// The order log's and the trade log's books: the column codes, the rows made from stored records
// and from the host's confirmations, the keys, and a message too short for its code.

#include "orderbook/LogCodes.h"
#include "orderbook/LogLists.h"
#include "orderbook/LogText.h"
#include "orderbook/OrderLogBook.h"
#include "orderbook/TradeLogBook.h"
#include "responses/HostTransaction.h"
#include "services/CsvText.h"
#include "tests/orderbook/LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace logtest;

// An account or a symbol holding a comma or a quote stays in its column of the exports.
TEST(LogExports, TextsHoldingCommasOrQuotesStayInTheirColumns) {
    // Both rows fill just a few fields, so the expected lines also pin which column each text
    // lands in. A text with a comma or a quote is wrapped in quotes and its inner quotes are
    // doubled: C"1 comes out as "C""1".
    OrderLogRow order;
    order.Instrument = QStringLiteral("FUTCUR");
    order.Symbol1 = QStringLiteral("US,D");
    order.Account = QStringLiteral("C\"1");
    order.ProCli = QStringLiteral("CLI");
    TradeLogRow trade;
    trade.Symbol = QStringLiteral("US,D");
    trade.Account = QStringLiteral("A,\"B\"");
    trade.TradeType = QStringLiteral("RL");
    struct Case {
        QStringList lines;
        const char* row;
    };
    const Case cases[] = {
        {LogLists::OrderExportLines({&order}), "FUTCUR,\"US,D\",,,,,,,,,CLI,\"C\"\"1\""},
        {LogLists::TradeExportLines({&trade}), ",\"US,D\",,,,,,,\"A,\"\"B\"\"\",,,,,RL"},
    };
    for (const Case& c : cases) {
        // The export is a heading line followed by one line for the single row, so index 0 is the
        // heading and index 1 the data.
        ASSERT_EQ(c.lines.size(), 2);
        EXPECT_EQ(c.lines[1], QLatin1String(c.row));
        // Splitting both lines must give the same number of fields. An unquoted comma in US,D
        // would give the row one more field than the heading.
        EXPECT_EQ(CsvText::Split(c.lines[1].toLatin1()).size(),
                  CsvText::Split(c.lines[0].toLatin1()).size())
            << c.row;
    }
}

TEST(LogCodes, StoredAndLiveCodesMapToTheirTexts) {
    struct Case {
        int16_t value;
        const char *storedSide, *liveSide, *storedSpread, *liveSpread, *storedProCli, *liveProCli,
            *tradeKind;
    };
    // The values 0 and 3 lie outside the known codes and show where the two readings part. A
    // stored code outside 1 and 2 gives an empty text, while a live one falls to a default: S for
    // the side, BSP for the spread side, CLI for the client type. The trade kind has no such
    // default and stays empty.
    const Case cases[] = {
        {0, "", "S", "", "BSP", "", "CLI", ""},
        {1, "B", "B", "SSP", "SSP", "CLI", "CLI", "RL"},
        {2, "S", "S", "BSP", "BSP", "PRO", "PRO", "SPD"},
        {3, "", "S", "", "BSP", "", "CLI", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LogCodes::StoredSideText(c.value), c.storedSide);
        EXPECT_EQ(LogCodes::LiveSideText(c.value), c.liveSide);
        EXPECT_EQ(LogCodes::StoredSpreadSideText(c.value), c.storedSpread);
        EXPECT_EQ(LogCodes::LiveSpreadSideText(c.value), c.liveSpread);
        EXPECT_EQ(LogCodes::StoredProCliText(c.value), c.storedProCli);
        EXPECT_EQ(LogCodes::LiveProCliText(c.value), c.liveProCli);
        EXPECT_EQ(LogCodes::TradeKindText(c.value), c.tradeKind);
    }
}

class LogBooksTest : public LogFixture {};

TEST_F(LogBooksTest, AStoredOrderAndItsConfirmationMakeTheSameRow) {
    // An order number travels and is stored as a double. Sixteen digits such as these are below 2
    // to the 53rd, so the number is held exactly and can be compared with equality.
    OrderTradeRecord stored = StoredOrder(1100000000000001.0);
    OrderMessage live = Order(TransCode::OrderConfirmed, 1100000000000001.0);
    double number = 0;
    const auto fromLive =
        COrderLogBook::RowFromOrderConfirmation(Bytes(&live, sizeof live), &number);
    const auto fromStore = COrderLogBook::RowFromOrderRecord(stored);
    ASSERT_TRUE(fromLive);
    // The number comes back through the pointer in local byte order, ready to be the row's key.
    // The pointer may be null when the caller wants just the row, as further down.
    EXPECT_EQ(number, 1100000000000001.0);
    for (const auto* row : {fromLive.get(), fromStore.get()}) {
        EXPECT_EQ(row->OrderNo, "1100000000000001");
        EXPECT_EQ(row->Symbol1, "USDINR");
        EXPECT_EQ(row->Expiry, "28JAN2026");
        EXPECT_EQ(row->Side, "B");
        EXPECT_EQ(row->ProCli, "CLI");
        EXPECT_EQ(row->Account, "C001");
        EXPECT_EQ(row->Quantity, "100");
        // The stored price is -745000000, so the row drops the sign and divides by 10,000,000,
        // then shows four decimals: 74.5000.
        EXPECT_EQ(row->Price, "74.5000");
        EXPECT_EQ(row->Instrument, "FUTCUR");
        EXPECT_EQ(row->Kind, "N");
        EXPECT_EQ(row->EntryTime, kEntry);
        // The stored record marks a future with a strike of -1 and option type XX, and both
        // columns stay blank for it.
        EXPECT_EQ(row->StrikePrice, "");
        EXPECT_EQ(row->OptionType, "");
    }
    // A strike of 0: none when stored, a zero when confirmed; the stop-loss book shows the
    // trigger price.
    stored.lStrikePrice = 0;
    // The record now holds two prices, lPrice still at -745000000 and the trigger at -744000000.
    // With book type 3 the row must take the second, hence 74.4000 and not 74.5000.
    stored.iBookType = 3;
    stored.lTriggerPrice = -744000000;
    live.contract.strike = 0;
    EXPECT_EQ(COrderLogBook::RowFromOrderRecord(stored)->StrikePrice, "");
    EXPECT_EQ(COrderLogBook::RowFromOrderRecord(stored)->Price, "74.4000");
    EXPECT_EQ(
        COrderLogBook::RowFromOrderConfirmation(Bytes(&live, sizeof live), nullptr)->StrikePrice,
        "0.0000");
    // The auction book is not the log's; a block shorter than what is read is not read.
    live.iBookType = ToWire(int16_t(7));
    EXPECT_FALSE(COrderLogBook::RowFromOrderConfirmation(Bytes(&live, sizeof live), nullptr));
    // The book type goes back to an accepted one first, so that the length alone can be the reason
    // for the refusal that follows.
    live.iBookType = ToWire(int16_t(1));
    EXPECT_FALSE(COrderLogBook::RowFromOrderConfirmation(Bytes(&live, 215), nullptr));
}

TEST_F(LogBooksTest, AStoredSpreadShowsTheDifferenceWithTheSignOfItsConfirmation) {
    // Both directions are tried because the stored difference carries a sign that depends on the
    // side of the second leg, while the row must read 0.0250 either way.
    for (const int16_t leg2Side : {int16_t(1), int16_t(2)}) {
        SCOPED_TRACE(leg2Side);
        SpreadOrderMessage live = Spread(TransCode::SpreadOrderConfirmed, 1100000000000007.0);
        live.leg2.iBuySell = ToWire(leg2Side);
        live.leg1.iBuySell = ToWire(int16_t(leg2Side == 1 ? 2 : 1));
        SpreadOrderRecord stored{};
        // The record is built by the host transaction's own conversion instead of by hand, so the
        // sign tested is the one that conversion really writes.
        CHostTransaction::BuildSpreadOrderRecord(live, TransCode::SpreadOrderConfirmed, stored);
        stored.lEntryDateTime = kEntry;
        stored.leg1.lTotalVolRemaining = 100;
        const auto fromLive =
            COrderLogBook::RowFromSpreadConfirmation(Bytes(&live, sizeof live), nullptr);
        const auto fromStore = COrderLogBook::RowFromSpreadOrderRecord(stored);
        ASSERT_TRUE(fromLive);
        EXPECT_EQ(fromLive->Price, "0.0250");
        EXPECT_EQ(fromStore->Price, fromLive->Price);
        EXPECT_EQ(fromStore->Side, fromLive->Side);
        EXPECT_EQ(fromStore->Expiry, fromLive->Expiry);
        // A spread's expiry joins the month and two-digit year of its legs, first leg first: 28
        // January 2026 and 25 February 2026 give JAN26FEB26.
        EXPECT_EQ(fromLive->Expiry, "JAN26FEB26");
        EXPECT_EQ(fromStore->Symbol2, "USDINR");
        EXPECT_EQ(fromStore->Kind, "S");
    }
    SpreadOrderMessage live = Spread(TransCode::SpreadOrderConfirmed, 1.0);
    EXPECT_FALSE(COrderLogBook::RowFromSpreadConfirmation(
        Bytes(&live, COrderLogBook::kSpreadConfirmationLength - 1), nullptr));
}

TEST_F(LogBooksTest, OrdersTwoToTheThirtyTwoApartAreTwoRows) {
    COrderLogBook book;
    // The two numbers differ by exactly 2 to the 32nd, so their low 32 bits are equal. A key cut
    // down to 32 bits would let the second row replace the first.
    const double first = 1100000000000001.0, second = first + 4294967296.0;
    book.SetAt(first, COrderLogBook::RowFromOrderRecord(StoredOrder(first)));
    book.SetAt(second, COrderLogBook::RowFromOrderRecord(StoredOrder(second)));
    EXPECT_EQ(book.Count(), 2u);
    ASSERT_TRUE(book.Lookup(first));
    EXPECT_EQ(book.Lookup(first)->OrderNo, "1100000000000001");
    EXPECT_EQ(book.Lookup(second)->OrderNo, "1100004294967297");
    EXPECT_FALSE(book.Lookup(first + 1));
}

TEST_F(LogBooksTest, AFillIsKeyedByItsNumberAndSide) {
    CTradeLogBook book;
    for (const auto& [fill, side] :
         {std::pair{5, int16_t(1)}, {5, int16_t(2)}, {100000005, int16_t(1)}}) {
        // The order number is 1.0 for all three fills, so their keys can differ by nothing but
        // fill number and side.
        const TradeMessage m = Trade(TransCode::TradeConfirmed, 1.0, fill, side);
        CTradeLogBook::Key key = 0;
        auto row = book.RowFromTradeConfirmation(Bytes(&m, sizeof m), {}, &key);
        ASSERT_TRUE(row);
        // The lookup comes before the row is set: finding a row here would mean that this fill's
        // key collides with an earlier one.
        EXPECT_FALSE(book.Lookup(key));
        book.SetAt(key, std::move(row));
    }
    EXPECT_EQ(book.Count(), 3u);
    EXPECT_EQ(book.Lookup(CTradeLogBook::KeyOf(5, 2))->Side, "S");
}

TEST_F(LogBooksTest, TradeRowsFromTheStoreAndFromTheHost) {
    OrderTradeRecord stored = StoredTrade(1100000000000001.0, 7, 2, kEntry + 3661, 2);
    stored.iProClient = 2;
    auto fromStore = CTradeLogBook::RowFromTradeRecord(stored);
    EXPECT_EQ(fromStore->TradeNo, "7");
    EXPECT_EQ(fromStore->Side, "S");
    EXPECT_EQ(fromStore->ProCli, "PRO");
    EXPECT_EQ(fromStore->Quantity, "2");
    EXPECT_EQ(fromStore->Price, "74.5000");
    EXPECT_EQ(fromStore->TradeType, "SPD");
    // 1000000 seconds are 11 days and 13:46:40; the added 3661 seconds are 1:01:01, which makes
    // 14:47:41. The raw seconds are kept in the row beside the text.
    EXPECT_EQ(fromStore->TimeText, "14:47:41");
    EXPECT_EQ(fromStore->TradeTime, kEntry + 3661);

    CTradeLogBook book;
    TradeMessage m = Trade(TransCode::TradeConfirmed, 1100000000000001.0, 7);
    // With an empty callback the fill counts as a regular one, RL. The later call passes a
    // callback that answers true, and the same fill becomes SPD.
    auto own = book.RowFromTradeConfirmation(Bytes(&m, sizeof m), {}, nullptr);
    EXPECT_EQ(own->ProCli, "PRO"); // the account is the member's
    EXPECT_EQ(own->TradeType, "RL");
    EXPECT_EQ(own->OrderNo, "1100000000000001");
    Put(m.cAccount, "C001");
    m.contract.strike = 0;
    auto spread = book.RowFromTradeConfirmation(
        Bytes(&m, sizeof m), [](double) { return true; }, nullptr);
    EXPECT_EQ(spread->ProCli, "CLI");
    EXPECT_EQ(spread->TradeType, "SPD");
    EXPECT_EQ(spread->StrikePrice, "0.0000");
    // A modification keeps the type of the row it replaces, and takes its new quantity; without
    // a stored row the type is empty.
    m.header.transCode = TransCode::TradeModified;
    // The fill's original quantity is 2, so a 9 in the row can come from nowhere but this field.
    // Body fields go through ToWire, while the header's code is set in local order.
    m.lNewTradeQty = ToWire(int32_t(9));
    auto unknown = book.RowFromTradeConfirmation(Bytes(&m, sizeof m), {}, nullptr);
    EXPECT_EQ(unknown->TradeType, "");
    // The key must match the message's fill 7 and side 1, since the modification finds the row it
    // replaces by that key. The book takes the row over, and spread is empty afterwards.
    book.SetAt(CTradeLogBook::KeyOf(7, 1), std::move(spread));
    auto modified = book.RowFromTradeConfirmation(Bytes(&m, sizeof m), {}, nullptr);
    EXPECT_EQ(modified->TradeType, "SPD");
    EXPECT_EQ(modified->Quantity, "9");
    // Short blocks of each code are not read.
    EXPECT_FALSE(book.RowFromTradeConfirmation(Bytes(&m, 171), {}, nullptr));
    // The code decides how the block is read, so each one gets its own short length: 171 bytes as
    // a modification, 166 as a confirmation.
    m.header.transCode = TransCode::TradeConfirmed;
    EXPECT_FALSE(book.RowFromTradeConfirmation(Bytes(&m, 166), {}, nullptr));
}

TEST_F(LogBooksTest, LoadsTheStoredOpenOrdersSpreadsAndTheMembersTrades) {
    Store(IdvRec::ORDER_TRADE, StoredOrder(11.0, kEntry + 1), kSlot);
    OrderTradeRecord cancelled = StoredOrder(12.0);
    // The cancelled order differs from the loaded one in number, entry time and this status; the
    // load has to leave it out.
    cancelled.iOrderTradeStatus = OrderKind::kCancelled;
    Store(IdvRec::ORDER_TRADE, cancelled, kSlot);
    SpreadOrderMessage live = Spread(TransCode::SpreadOrderConfirmed, 13.0);
    SpreadOrderRecord spread{};
    CHostTransaction::BuildSpreadOrderRecord(live, TransCode::SpreadOrderConfirmed, spread);
    spread.iOrderTradeStatus = OrderKind::kEntered;
    spread.iLatestStatus = LatestStatus::kCurrent;
    Store(IdvRec::SPD_ORDER, spread, kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(11.0, 1, 1, kEntry + 5), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(11.0, 2, 1, kEntry + 9), kSlot);

    COrderLogBook orders;
    std::vector<OrderLogRow*> display;
    orders.Load(display);
    // Orders and trades share one record type, so the order book must pick by status: of the
    // stored records, order 11 and spread 13 remain.
    ASSERT_EQ(display.size(), 2u);
    EXPECT_EQ(display[0]->OrderNo.trimmed(), "11");
    EXPECT_EQ(display[1]->Kind, "S");
    EXPECT_EQ(display[1]->Price, "0.0250");

    CTradeLogBook trades;
    std::vector<TradeLogRow*> shown;
    trades.Load(shown);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->TradeNo, "2"); // latest first
    EXPECT_EQ(shown[1]->TradeNo, "1");
}

TEST_F(LogBooksTest, AFillStoredTwiceIsKeptByTheRowShownLastAndAReloadTakesTheNewRows) {
    // Stored out of time order: the later trade first.
    Store(IdvRec::ORDER_TRADE, StoredTrade(11.0, 2, 1, kEntry + 9), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(11.0, 1, 1, kEntry + 5), kSlot);
    // Fill 2 on side 1 once more, with another time and quantity. Latest first, the list reads +9
    // with quantity 2, +7 with quantity 3, then fill 1 at +5.
    OrderTradeRecord again = StoredTrade(11.0, 2, 1, kEntry + 7);
    again.lFillQty = 3;
    Store(IdvRec::ORDER_TRADE, again, kSlot);

    CTradeLogBook trades;
    std::vector<TradeLogRow*> shown;
    trades.Load(shown);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->TimeText, LogText::Time(kEntry + 9));
    EXPECT_EQ(shown[1]->Quantity, "3");
    EXPECT_EQ(shown[2]->TradeNo, "1");
    // Both rows of fill 2 are displayed, but a key leads to a single row: the lower one in the
    // list, shown[1].
    EXPECT_EQ(trades.Lookup(CTradeLogBook::KeyOf(2, 1)), shown[1]);
    EXPECT_EQ(trades.Lookup(CTradeLogBook::KeyOf(1, 1)), shown[2]);

    // The reload refills the same vector instead of adding to it. Row pointers taken from the
    // first load must not be used after this call.
    trades.Load(shown);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(trades.Lookup(CTradeLogBook::KeyOf(2, 1)), shown[1]);
    EXPECT_EQ(trades.Lookup(CTradeLogBook::KeyOf(1, 1)), shown[2]);
    // Count tells the keys and RowCount the rows held: fill 2 has two rows under one key, hence 2
    // against 3.
    EXPECT_EQ(trades.Count(), 2u);
    // The rows of the first load went with it: a reload does not pile them up.
    EXPECT_EQ(trades.RowCount(), 3u);

    // A fill the host confirmed after the load keeps its row through the next; a walk of the book
    // meets the row of each key once (not the row read first of the fill stored twice).
    TradeLogRow* live = trades.SetAt(CTradeLogBook::KeyOf(9, 1), std::make_unique<TradeLogRow>());
    trades.Load(shown);
    EXPECT_EQ(trades.Lookup(CTradeLogBook::KeyOf(9, 1)), live);
    std::vector<const TradeLogRow*> walked;
    trades.ForEach([&](const TradeLogRow& row) { walked.push_back(&row); });
    // Both lists are sorted by address, so the comparison does not depend on the order in which
    // the book is walked.
    std::sort(walked.begin(), walked.end());
    std::vector<const TradeLogRow*> keyed{shown[1], shown[2], live};
    std::sort(keyed.begin(), keyed.end());
    EXPECT_EQ(walked, keyed);
    // Three rows from the latest load plus the one set by hand; the row of fill 2 that no key
    // leads to is still held, because the display list points to it.
    EXPECT_EQ(trades.RowCount(), 4u);
}

} // namespace
