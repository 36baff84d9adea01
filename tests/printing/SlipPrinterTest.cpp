// The slip printer: the print relay's posting operations and handlers, the queue, the online
// print settings, and the order and trade slips of both markets in both forms.

#include "printing/SlipPrinter.h"
#include "localdb/OrderTradeRecords.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "printing/SlipMessages.h"
#include "printing/SlipSettings.h"
#include "printing/ThreadHandlerWnd.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/LogonValues.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/SlipTestSupport.h"
#include "tests/support/PrintService.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

using namespace sliptest;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

// Delivers posted messages in three rounds, so that a message posted by a handler during one round
// can still be delivered in the next. The relay tests call it before they look at captured posts
// or print jobs.
void SettleSlips() {
    for (int i = 0; i < 3; ++i)
        wintest::DeliverPosted();
}

// Copies the object's raw bytes into an array of its own, so a temporary such as CmOrder() may be
// passed. T must be a plain record without pointers to owned data, because the slip code reads
// these bytes back as a message or record.
template <class T> QByteArray SlipBytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Fills a fixed-width text field as a message carries it: padded with blanks and without a
// terminating null. Text longer than the field is cut at N characters, and an empty text leaves
// the field blank.
template <std::size_t N> void SlipPut(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A DAY buy of 500 RELIANCE EQ at 123.45 in the regular book, confirmed at 10:15:30.
CmOrderSlipMessage CmOrder(int16_t code = 2073) {
    // Value-initialised, so whatever is not set below is zero. The slip texts rely on it: the
    // disclosed quantity, MF/AON and trigger fields are left unset here and print as None.
    CmOrderSlipMessage m{};
    // The code is stored as given, while the numeric fields of the body go through ToWire. It
    // picks the slip's title: 2073 gives a confirmation, 2075 a cancellation and 2231 a rejection.
    m.header.transCode = code;
    SlipPut(m.symbol, "RELIANCE");
    SlipPut(m.series, "EQ");
    SlipPut(m.counterParty, "");
    m.orderNumber = ToWire(1234567.0);
    SlipPut(m.account, "ACC1");
    m.bookType = ToWire<int16_t>(1);
    m.buySell = ToWire<int16_t>(1);
    m.quantity = ToWire<int32_t>(500);
    // The price is in hundredths, so 12345 prints as 123.45.
    m.price = ToWire<int32_t>(12345);
    m.entryTime = ToWire(Today(10, 15, 30));
    m.terms[0] = kCmTermDay;
    SlipPut(m.memberId, "TM001");
    SlipPut(m.remarks, "NOTE");
    SlipPut(m.settlor, "SETT1");
    m.proCli = ToWire<int16_t>(1);
    m.settlementPeriod = ToWire<int16_t>(3);
    return m;
}

// An order of 10 SLIPSYM calls at strike 75 (4 decimals), price 74.5, a COL order.
OrderMessage DerivOrder(int16_t code = 2073) {
    OrderMessage m{};
    m.header.transCode = code;
    SlipPut(m.contract.instrument, "OPTCUR");
    SlipPut(m.contract.symbol, "SLIPSYM");
    m.contract.expiry = ToWire(HostAt(2027, 1, 28));
    // Strike and price are scaled by 10,000,000: 750000000 is 75 and 745000000 is 74.5. The
    // decimals registered for the symbol only decide how many digits are printed, here 75.0000.
    m.contract.strike = ToWire<int32_t>(750000000);
    SlipPut(m.contract.optionType, "CE");
    m.dOrderNumber = ToWire(1000000000000001.0);
    SlipPut(m.cAccount, "CLIENT7");
    m.iBookType = ToWire<int16_t>(1);
    m.iBuySell = ToWire<int16_t>(2);
    m.lTotalVolRemaining = ToWire<int32_t>(10);
    m.lPrice = ToWire<int32_t>(745000000);
    m.lEntryDateTime = ToWire(Today(9, 30, 0));
    m.terms[0] = uint8_t(kDerivTermDay);
    SlipPut(m.cBrokerId, "TM002");
    SlipPut(m.cRemarks, "R2");
    m.cOpenClose = 'O';
    SlipPut(m.cParticipant, "PART9");
    m.iProClient = ToWire<int16_t>(2);
    // Flag 0x02 prints as order type COL. With 0x01 added, the slip prints BOC-COL, and with no
    // flags it prints None.
    m.cOrderFlags = 0x02;
    return m;
}

// A capital-market trade: trade 77, 100 bought at 250.00.
CmTradeSlipMessage CmTrade(int16_t code = 2222) {
    CmTradeSlipMessage m{};
    m.header.transCode = code;
    m.orderNumber = ToWire(1234567.0);
    SlipPut(m.account, "ACC1");
    m.buySell = ToWire<int16_t>(1);
    m.tradeNumber = ToWire<int32_t>(77);
    m.quantity = ToWire<int32_t>(100);
    m.price = ToWire<int32_t>(25000);
    m.tradeTime = ToWire(Today(11, 0, 5));
    SlipPut(m.counterMember, "CM999");
    SlipPut(m.symbol, "RELIANCE");
    SlipPut(m.series, "EQ");
    m.bookType = ToWire<int16_t>(1);
    // Differs from the traded 100 on purpose, so that a slip shows which of the two quantities it
    // was made from: a confirmation uses 100 and a modification 60.
    m.modifiedQuantity = ToWire<int32_t>(60);
    m.proCli = ToWire<int16_t>(2);
    return m;
}

// A derivatives trade: trade 88, 4 SLIPSYM futures sold at 74.5 in the book given (without a
// security record: 7 decimals, multiplier 1000).
TradeMessage DerivTrade(int16_t code = 2222, char book = '1') {
    TradeMessage m{};
    m.header.transCode = code;
    m.dOrderNumber = ToWire(1000000000000001.0);
    m.lTraderId = ToWire<int32_t>(321);
    SlipPut(m.cAccount, "CLIENT7");
    m.iBuySell = ToWire<int16_t>(2);
    m.lFillNumber = ToWire<int32_t>(88);
    m.lFillQty = ToWire<int32_t>(4);
    // In units of one ten-millionth, 745000000 is 74.5. The amount on the slip is then 4 x 74.5 x
    // 1000 = 298000.00.
    m.lFillPrice = ToWire<int32_t>(745000000);
    m.lTradeTime = ToWire(Today(12, 1, 2));
    SlipPut(m.cOpBrokerId, "CP001");
    SlipPut(m.contract.instrument, "FUTCUR");
    SlipPut(m.contract.symbol, "SLIPSYM");
    m.contract.expiry = ToWire(HostAt(2027, 1, 28));
    // A strike of -1 marks a contract that is no option: the one-line slip then prints neither the
    // strike nor the option type, so the XX below does not show up.
    m.contract.strike = ToWire<int32_t>(-1);
    SlipPut(m.contract.optionType, "XX");
    m.cOpenClose = 'C';
    m.cBookType = book;
    SlipPut(m.cParticipant, "PART9");
    return m;
}

// A stored capital-market order of a side with its price as stored.
OrderTradeRecord StoredOrder(int16_t side, int32_t storedPrice) {
    // A stored record holds its numbers in host form and its texts null-terminated, so neither
    // ToWire nor SlipPut is used here, unlike in the message builders above.
    OrderTradeRecord r{};
    r.iOrderTradeStatus = 1;
    r.dOrderNumber = 42;
    std::strcpy(r.cSymbol, "TCS");
    std::strcpy(r.cSeries, "EQ");
    r.lVolume = 10;
    r.lPrice = storedPrice;
    r.iBuySell = side;
    r.iProClient = 1;
    r.iBookType = 1;
    r.lLastEntryDateTime = Today(9, 15, 0);
    r.cAON = ' ';
    r.cDuration = '0';
    r.cOrderType = '0';
    return r;
}

// Calls the printer directly on the test's thread. One-line slips are checked through the base
// fixture's jobs, tabular ones through its recorded drawing calls.
class SlipPrinterTest : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        // Order slips of SLIPSYM print prices with these 4 decimals. The trade slips in the tests
        // below still show 7, and a symbol that is not registered, such as NOSUCH, also gets 7.
        gHandler.AddContractDecimals(990001, "SLIPSYM", 4);
    }
    CSlipPrinter printer;
};

// --- the relay ---

class SlipCapture : public win::CMsgTarget {
public:
    // Registers one handler for each message number from PrintStoredSlip to ExerciseSlip, so the
    // relay's messages must stay one unbroken range for this window to see them. The number is
    // captured by value because the loop variable moves on.
    SlipCapture() {
        for (uint32_t m = Msg::PrintStoredSlip; m <= Msg::ExerciseSlip; ++m)
            OnMessage(m, [this, m](win::WPARAM w, win::LPARAM l) -> win::LRESULT {
                uint8_t* data = nullptr;
                QByteArray copy;
                // The high word of the first parameter is the length of the block and the low word
                // is the flag or sub-code. If the block cannot be locked, the post is still
                // recorded, with an empty copy.
                if (l && gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock))
                    copy = QByteArray(reinterpret_cast<const char*>(data), win::HIWORD(w));
                posts.push_back({m, win::LOWORD(w), copy});
                // The receiver of a post owns its pool block and must free it, and only after the
                // bytes are copied. A post with no block has a zero parameter and nothing to free.
                if (l) gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return 0;
            });
    }
    // One received post. The word is the print-now flag for a queued slip and the sub-code for a
    // stored one.
    struct Post {
        uint32_t message;
        int word;
        QByteArray copy;
    };
    std::vector<Post> posts;
};

// Puts a capturing window in the relay's place, so the tests see exactly what the posting
// operations send without printing anything.
class SlipRelayTest : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        capture.CreateHandle();
        gApp.m_hPrintRelayWnd = capture.GetSafeHwnd();
    }
    void TearDown() override {
        // Cleared before the capture window is destroyed with the fixture, so that no later post
        // is aimed at a window that is gone.
        gApp.m_hPrintRelayWnd = 0;
        SlipTest::TearDown();
    }
    win::Final<SlipCapture> capture;
};

TEST_F(SlipRelayTest, QueuedSlipsArePostedOnlyWhileOnlinePrintingIsOnInTheirMessagesLength) {
    // The length each message number is brought to. The smallest is 122, so the 100-byte message
    // below is too short for each row and has to be padded, for message 2032 with 22 zeros.
    const struct {
        uint32_t message;
        int length;
    } table[] = {{2026, 212}, {2027, 240}, {2028, 150}, {2029, 210},
                 {2030, 404}, {2031, 134}, {2032, 122}, {2033, 160}};
    const QByteArray shortMessage(100, '\x5A');
    for (const auto& row : table) {
        SCOPED_TRACE(row.message);
        // Emptied for each row, since the checks below expect exactly one post and read it at
        // index 0.
        capture.posts.clear();
        gApp.m_bOnlineSlipPrinting = 0;
        // With online printing off the call returns 0 and posts nothing, even though a relay
        // window exists.
        EXPECT_EQ(CThreadHandlerWnd::PostSlip(row.message, shortMessage), 0);
        SettleSlips();
        EXPECT_TRUE(capture.posts.empty());

        gApp.m_bOnlineSlipPrinting = 1;
        EXPECT_EQ(CThreadHandlerWnd::PostSlip(row.message, shortMessage), 1);
        SettleSlips();
        ASSERT_EQ(capture.posts.size(), 1u);
        EXPECT_EQ(capture.posts[0].message, row.message);
        EXPECT_EQ(capture.posts[0].word, 1); // print now
        // The message padded with zeros to its length.
        QByteArray expected = shortMessage;
        expected.resize(row.length, '\0');
        EXPECT_EQ(capture.posts[0].copy, expected);
    }
    // No relay: nothing is posted.
    gApp.m_hPrintRelayWnd = 0;
    capture.posts.clear();
    // The result follows the online setting and not the delivery: it is 1 here although there is
    // no relay to post to.
    EXPECT_EQ(CThreadHandlerWnd::PostSlip(Msg::DerivTradeSlip, shortMessage), 1);
    SettleSlips();
    EXPECT_TRUE(capture.posts.empty());
}

TEST_F(SlipRelayTest, StoredSlipsGoWhateverTheOnlineSettingAndSubCode7ClearsTheCopysRemarksOnly) {
    gApp.m_bOnlineSlipPrinting = 0;
    // Filled with a non-zero byte, so that a cleared range stands out in the copy. The original is
    // kept to show that the clearing is done on the posted copy and leaves the caller's record
    // alone.
    QByteArray record(296, '\x31');
    const QByteArray before = record;
    CThreadHandlerWnd::PostStoredSlip(CSlipPrinter::kSubStoredDerivTrade, record);
    CThreadHandlerWnd::PostStoredSlip(CSlipPrinter::kSubStoredCmTrade, record);
    SettleSlips();
    EXPECT_EQ(record, before);
    ASSERT_EQ(capture.posts.size(), 2u);
    EXPECT_EQ(capture.posts[0].message, Msg::PrintStoredSlip);
    EXPECT_EQ(capture.posts[0].word, 7);
    // The range holds the record's cOERemarks field. Only sub-code 7, the stored derivatives
    // trade, loses it; sub-code 5, the stored capital-market trade, is posted unchanged.
    QByteArray cleared = record;
    std::memset(cleared.data() + 128, 0, 26); // bytes 128 to 153
    EXPECT_EQ(capture.posts[0].copy, cleared);
    EXPECT_EQ(capture.posts[1].word, 5);
    EXPECT_EQ(capture.posts[1].copy, record);
}

TEST_F(SlipPrinterTest, TheRelayPrintsQueuedSlipsAtOnceAndAnUnknownSubCodeNothing) {
    win::Final<CThreadHandlerWnd> relay;
    relay.CreateHandle();
    gApp.m_hPrintRelayWnd = relay.GetSafeHwnd();
    // A short derivatives trade message is padded, printed and not read past.
    const QByteArray trade = SlipBytes(DerivTrade()).left(120);
    EXPECT_EQ(CThreadHandlerWnd::PostSlip(Msg::DerivTradeSlip, trade), 1);
    SettleSlips();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].bytes.startsWith("\n\rTRADE CONFIRMATION SLIP Trade No: 88 "));

    // Sub-code 14 belongs to no slip and is dropped without an error. The queue request that
    // follows finds the queue empty, because the trade was posted to print at once, so the job
    // count stays at 1.
    CThreadHandlerWnd::PostStoredSlip(14, QByteArray(296, '\x01'));
    CThreadHandlerWnd::PostPrintQueue();
    SettleSlips();
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(calls.isEmpty());
    // The relay window is local to this test, so the global handle must be cleared before it goes
    // out of scope.
    gApp.m_hPrintRelayWnd = 0;
}

// --- the queue ---

TEST_F(SlipPrinterTest, AConfirmationWhileOnlinePrintingIsOffLeavesNothingBehind) {
    // The setting is checked when a slip is queued, not when it is printed: the slip is refused
    // with 0, and turning printing on afterwards does not bring it back.
    gApp.m_bOnlineSlipPrinting = 0;
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder()), 0), 0);
    EXPECT_EQ(printer.QueuedCount(), 0u);
    gApp.m_bOnlineSlipPrinting = 1;
    printer.PrintQueuedSlips();
    EXPECT_TRUE(jobs.empty());

    // Queued without print-now, printed by the next print-now, first in first out.
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder(2073)), 0), 1);
    // The last argument asks to print now, which empties the whole queue, including the slip
    // queued just before. The two codes give different titles, so the order of the jobs can be
    // checked.
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder(2075)), 1), 1);
    EXPECT_EQ(printer.QueuedCount(), 0u);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].bytes.contains("ORDER CONFIRMATION SLIP"));
    EXPECT_TRUE(jobs[1].bytes.contains("ORDER CANCELLATION SLIP"));
}

// A slip comes as the dealer types: one the printer does not take shows no box, which would take
// his keys. The first of a run says once in the message area that slips are not printed, why,
// and where to set a printer up; each later slip is tried again and counted, and the first one
// printed after them says how many were not.
TEST_F(SlipPrinterTest, WithoutAPrinterARunOfSlipsIsToldOnceInTheMessageAreaAndCounted) {
    MessageAreaLines area;
    UsePrinter(false);
    printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder()), 0);
    // Print-now tries both queued slips, and both fail. With the stored slip printed directly
    // below, that makes the count of 3.
    printer.QueueSlip(CSlipPrinter::kDerivTrade, SlipBytes(DerivTrade()), 1);
    // Both flags are needed, because the stored slip below takes its form from the offline one and
    // the queued slips after it from the online one. One-line and tabular failures thus fall into
    // the same run.
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular | SlipSettings::kOfflineTabular;
    printer.PrintSlip(CSlipPrinter::kSubStoredCmOrder, SlipBytes(StoredOrder(1, -100)));
    // A slip that could not be printed is not kept for another try: the queue is empty and only
    // the count remembers it.
    EXPECT_EQ(printer.QueuedCount(), 0u);
    EXPECT_EQ(printer.NotPrintedCount(), 3);
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_EQ(area.Lines(),
              QStringList{"Error - cannot start print job. Slips are not printed. No printer is "
                          "set up: set a default printer in the system's printer settings "
                          "(CUPS). Offline Print (Ctrl+F) prints them later."});

    UsePrinter(true);
    printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder()), 1);
    // The slip before this one already reported the run and set the count back to 0, so this one
    // adds no line to the message area.
    printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder()), 1);
    EXPECT_THAT(Calls(), Contains("StartDoc ZOVAPlus - Order Confirmation Slip"));
    EXPECT_EQ(printer.NotPrintedCount(), 0);
    const QStringList lines = area.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1],
              "Slips print again; 3 were not printed: Offline Print (Ctrl+F) prints them.");
    EXPECT_TRUE(boxes->Boxes().empty());
}

// A tabular slip whose page or document end the printer refuses is not printed: the dealer is
// told, once for the run.
TEST_F(SlipPrinterTest, ATabularSlipWhoseEndIsRefusedIsTold) {
    MessageAreaLines area;
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    for (const char* refused : {"EndPage", "EndDoc"}) {
        SCOPED_TRACE(refused);
        // The second argument names the printer call that is refused, so the slip is drawn in full
        // and fails only at its end.
        UsePrinter(true, QLatin1String(refused));
        printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
        // EndDoc is still called when EndPage has been refused, so a started document does not
        // stay open.
        EXPECT_THAT(Calls(calls.size() - 2), ElementsAre("EndPage", "EndDoc"));
    }
    // The printer object and its count live through both rounds, and no slip succeeds between
    // them. The two failures are therefore one run with one message.
    EXPECT_EQ(printer.NotPrintedCount(), 2);
    EXPECT_EQ(area.Lines(), QStringList{"Error - cannot start print job. Slips are not printed. "
                                        "The printer did not take the slip. Offline Print "
                                        "(Ctrl+F) prints them later."});
    EXPECT_TRUE(boxes->Boxes().empty());
}

// --- the settings ---

TEST_F(SlipPrinterTest, TheOnlinePrintValueSetsPrintingAndForm) {
    // The first number is inverted, 0 meaning that printing is on, and the second is 1 for
    // tabular. Without the bar printing is off whatever the number, which then only sets the form:
    // "0" is off and one-line, "1" off and tabular.
    const struct {
        const char* value;
        bool printing;
        bool tabular;
    } table[] = {{"0|0", true, false}, {"0|1", true, true}, {"1|0", false, false},
                 {"1|1", false, true}, {"", false, false},  {"0", false, false},
                 {"1", false, true}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        const SlipSettings::OnlinePrint parsed = SlipSettings::Parse(QLatin1String(row.value));
        EXPECT_EQ(parsed.printing, row.printing);
        EXPECT_EQ(parsed.tabular, row.tabular);
    }
    EXPECT_EQ(SlipSettings::Format({true, false}), QLatin1String("0|0"));
    EXPECT_EQ(SlipSettings::Format({false, true}), QLatin1String("1|1"));

    // A stored choice is read back; a logon resets it to off, tabular.
    gApp.m_nCurrentMarket = kMarketCD;
    ASSERT_NE(SlipSettings::SaveOnlinePrintSetting({true, false}), 0);
    // Turned off in memory only, so that finding it on after the load proves that the value came
    // from the store.
    gApp.m_bOnlineSlipPrinting = 0;
    SlipSettings::LoadOnlinePrintSetting();
    EXPECT_TRUE(SlipSettings::Online().printing);
    EXPECT_FALSE(SlipSettings::Online().tabular);
    LogonValues::WriteOnlinePrint(kMarketCD);
    SlipSettings::LoadOnlinePrintSetting();
    EXPECT_FALSE(SlipSettings::Online().printing);
    EXPECT_TRUE(SlipSettings::Online().tabular);
}

// --- capital-market orders ---

TEST_F(SlipPrinterTest, CmOrderOneLineFromAMessage) {
    printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
    ASSERT_EQ(jobs.size(), 1u);
    // A one-line job is named after its own first line, with the line ends and padding included.
    // The comparison is exact, so trailing blanks count too.
    EXPECT_EQ(jobs[0].name.toStdString(),
              "\n\rBUY Order:1234567 of TM:TM001 RELIANCE EQ RL for Qty:500      \n\r");
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rBUY Order:1234567 of TM:TM001 RELIANCE EQ RL for Qty:500      \n\r"
              "\r(DQ:None MF/AON:None ) @Price:123.45 (Trg:None ) Dur:DAY \n\r"
              "\rfor CLI A/C:ACC1 CPId: AucNo: Part Type: Sett Period:3 \n\r"
              "\rSettlor:SETT1 ORDER CONFIRMATION SLIP at:10:15:30 \n\r"
              "\rRemarks:NOTE                     \n\r");
}

TEST_F(SlipPrinterTest, CmOrderTextsOfPriceDurationAndTitle) {
    // Stored prices of buy orders are negated: -12345 bought and 12345 sold both print 123.45.
    for (const auto& [side, stored] : {std::pair<int16_t, int32_t>{1, -12345}, {2, 12345}}) {
        const OrderSlipFields f = CSlipPrinter::OrderFields(StoredOrder(side, stored));
        EXPECT_EQ(f.price, 12345);
        EXPECT_THAT(CSlipPrinter::OrderSlipLines(f)[1].toStdString(),
                    testing::HasSubstr("@Price:123.45 "));
    }
    OrderSlipFields f = CSlipPrinter::OrderFields(CmOrder());
    f.terms = kCmTermMarket;
    // One field carries both kinds of validity: a small number such as 30 prints as days, while a
    // point in time, as set further down, prints as a date. MKT replaces the price although 12345
    // is still in the field.
    f.goodTill = 30;
    EXPECT_EQ(CSlipPrinter::OrderSlipLines(f)[1],
              "\r(DQ:None MF/AON:None ) @Price:MKT (Trg:None ) Dur:30 Days \n\r");
    f.terms = 0;
    f.price = 0;
    f.bookType = 7;
    f.auctionNumber = 12;
    f.participantType = 'B';
    f.goodTill = HostAt(2027, 3, 31);
    // Client type 3 prints no text of its own, which leaves the two blanks after "for" in the
    // expected line.
    f.proCli = 3;
    const QStringList lines = CSlipPrinter::OrderSlipLines(f);
    EXPECT_THAT(lines[1].toStdString(), testing::HasSubstr("@Price:ATA "));
    EXPECT_THAT(lines[1].toStdString(), testing::HasSubstr("Dur:31MAR2027 "));
    EXPECT_EQ(lines[2], "\rfor  A/C:ACC1 CPId: AucNo:12 Part Type:B Sett Period:3 \n\r");
    f.code = 2231;
    EXPECT_THAT(CSlipPrinter::OrderSlipLines(f)[3].toStdString(),
                testing::HasSubstr(" ORDER REJECTION SLIP at:"));
}

TEST_F(SlipPrinterTest, CmOrderTabularDrawList) {
    // The form is chosen by this flag. A call is recorded as x, y, kind and text, where L is a
    // label and V a value. Rows are 53 units apart, so y 265 is row 5 and y 742 is row 14.
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
    ASSERT_GE(calls.size(), 10);
    EXPECT_THAT(Calls(0, 8), ElementsAre("StartDoc ZOVAPlus - Order Confirmation Slip", "StartPage",
                                         "604 53 L ", "604 106 L ORDER CONFIRMATION SLIP",
                                         "604 159 R _______________________", "1944 212 L DATE",
                                         "2124 212 V  : 15DEC2026", "144 265 L ORDER NO."));
    EXPECT_THAT(Calls(), Contains("504 265 V  : 1234567"));
    EXPECT_THAT(Calls(), Contains("504 371 V  : CLI"));
    EXPECT_THAT(Calls(), Contains("1440 742 V 123.45"));
    EXPECT_THAT(Calls(), Contains("2484 742 V DAY"));
    EXPECT_THAT(Calls(), Contains("144 1378 V SETT1"));
    EXPECT_THAT(Calls(calls.size() - 2), ElementsAre("EndPage", "EndDoc"));
    // The tabular form goes through the drawing calls alone and leaves no one-line job behind.
    EXPECT_TRUE(jobs.empty());
}

// --- derivatives orders ---

TEST_F(SlipPrinterTest, DerivOrderOneLineFromAMessage) {
    printer.PrintSlip(CSlipPrinter::kSubDerivOrder, SlipBytes(DerivOrder()));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rORDER CONFIRMATION SLIP at:09:30:00 on:15DEC2026 OPEN UNCOVERED SELL\n\r"
              "\rOrder:1000000000000001 of TM:TM002 OPTCUR SLIPSYM 28JAN2027 75.0000 CE RL \n\r"
              "\rfor Qty:10       (DQ:None MF/AON:None ) @Price:  74.5000 (Trg:None ) \n\r"
              "\rDur:DAY OrdType:COL for A/C:CLIENT7 CPId: Participant:PART9\n\r"
              "\rRemarks:R2\n\r");
}

TEST_F(SlipPrinterTest, DerivOrderContractCoverAndColTexts) {
    OrderMessage m = DerivOrder();
    m.cOrderFlags = 0x03;
    // The option type is still CE in the message, yet it vanishes from the line along with the
    // strike: the strike of -1 alone decides.
    m.contract.strike = ToWire<int32_t>(-1);
    DerivOrderSlipFields f = CSlipPrinter::DerivOrderFields(m);
    QStringList lines = CSlipPrinter::DerivOrderSlipLines(f);
    EXPECT_EQ(lines[1], "\rOrder:1000000000000001 of TM:TM002 OPTCUR SLIPSYM 28JAN2027 RL \n\r");
    EXPECT_THAT(lines[3].toStdString(), testing::HasSubstr("OrdType:BOC-COL "));
    m.cOrderFlags = 0;
    EXPECT_THAT(
        CSlipPrinter::DerivOrderSlipLines(CSlipPrinter::DerivOrderFields(m))[3].toStdString(),
        testing::HasSubstr("OrdType:None "));

    // A stored stop-loss order of the MT kind, covered, in the auction book: no expiry, ATA.
    OrderTradeRecord r = StoredOrder(1, 0);
    // A symbol without registered decimals, so the trigger prints with 7. It is stored negated
    // like a buy order's price, and -745000000 comes out as 74.5000000.
    std::strcpy(r.cSymbol, "NOSUCH");
    r.iBookType = 3;
    r.iMITtype = 1;
    r.lTriggerPrice = -745000000;
    r.lStrikePrice = -1;
    r.cCoverUncover = 'C';
    f = CSlipPrinter::DerivOrderFields(r);
    lines = CSlipPrinter::DerivOrderSlipLines(f);
    EXPECT_THAT(lines[0].toStdString(), testing::HasSubstr(" COVERED BUY"));
    EXPECT_THAT(lines[1].toStdString(), testing::HasSubstr(" MT \n\r"));
    EXPECT_THAT(lines[2].toStdString(), testing::HasSubstr("(Trg:74.5000000) "));
    r.iBookType = 7;
    // A real expiry is set so that its absence from the line can only come from the auction book.
    r.lExpiryDate = HostAt(2027, 1, 28);
    lines = CSlipPrinter::DerivOrderSlipLines(CSlipPrinter::DerivOrderFields(r));
    EXPECT_THAT(lines[1].toStdString(), Not(testing::HasSubstr("JAN2027")));
    EXPECT_THAT(lines[2].toStdString(), testing::HasSubstr("@Price:ATA "));
}

TEST_F(SlipPrinterTest, DerivOrderTabularShowsStrikeOnlyForOptions) {
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubDerivOrder, SlipBytes(DerivOrder()));
    EXPECT_THAT(Calls(), Contains("StartDoc ZOVACD - Order Confirmation Slip"));
    EXPECT_THAT(Calls(), Contains("1656 689 V 75.0000"));
    // No label runs into the next one on its row ("EXPIRY DATE" into "STRIKE PRICE" did).
    std::map<int, std::map<int, int>> labels; // row y: x -> end x
    for (const std::string& call : Calls()) {
        std::istringstream in(call);
        int x = 0, y = 0;
        std::string kind;
        // Calls that do not begin with two numbers, such as StartDoc, fail to parse and are
        // skipped, as are values: only labels are measured.
        if (!(in >> x >> y >> kind) || kind != "L") continue;
        std::string text;
        std::getline(in, text);
        // Reckons 36 units per character; the 1 taken off is the blank before the text. EXPIRY
        // DATE at 1224 has 11 characters and ends at 1620, short of STRIKE PRICE at 1656.
        labels[y][x] = x + 36 * int(text.size() - 1);
    }
    // The maps sort the labels by row and then from left to right, so comparing each label with
    // its right-hand neighbour is enough. The last label of a row has no neighbour and is not
    // checked.
    for (const auto& [y, row] : labels)
        for (auto it = row.begin(); std::next(it) != row.end(); ++it)
            EXPECT_LT(it->second, std::next(it)->first) << "row " << y << " at " << it->first;
    EXPECT_THAT(Calls(), Contains("1152 901 V UNCOVERED"));
    EXPECT_THAT(Calls(), Contains("2124 1166 V COL"));
    OrderMessage future = DerivOrder();
    future.contract.strike = ToWire<int32_t>(-1);
    // Without this the STRIKE PRICE label of the option drawn above would still be in the list and
    // fail the check for the future.
    calls.clear();
    printer.PrintSlip(CSlipPrinter::kSubDerivOrder, SlipBytes(future));
    EXPECT_THAT(Calls(), Not(Contains("1656 636 L STRIKE PRICE")));
    EXPECT_THAT(Calls(), Contains("1224 636 L EXPIRY DATE"));
}

// --- capital-market trades ---

TEST_F(SlipPrinterTest, CmTradeOneLineAndTheValueOfALargeTrade) {
    printer.PrintSlip(CSlipPrinter::kSubCmTrade, SlipBytes(CmTrade()));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rTrade No: 77 Bought Qty: 100 in RELIANCE EQ N @ Price: 250.00 Amt:\n\r"
              "\r25000.00 for A/C:ACC1 Settlor: TRADE CONFIRMATION SLIP\n\r"
              "\rat:11:00:05 on 15DEC2026 Order Number:1234567 at:00:00:00 CPId :\n\r"
              "\rRemarks:                         \n\r");
    // 100,000 at 250.00 is 25,000,000.00: more than 32 bits of hundredths hold.
    CmTradeSlipMessage large = CmTrade();
    // 100,000 x 25,000 hundredths is 2,500,000,000, past the signed 32-bit limit of 2,147,483,647,
    // so the product has to be formed in a wider type.
    large.quantity = ToWire<int32_t>(100000);
    EXPECT_THAT(CSlipPrinter::TradeSlipLines(CSlipPrinter::TradeFields(large))[1].toStdString(),
                testing::StartsWith("\r25000000.00 for"));
}

TEST_F(SlipPrinterTest, CmTradeModificationNegotiatedBookAndTabularSide) {
    CmTradeSlipMessage m = CmTrade(2287);
    // In book 4 the counter member is kept on the slip. The regular-book trade of the test above
    // carries the same CM999 and prints an empty CPId.
    m.bookType = ToWire<int16_t>(4);
    const TradeSlipFields f = CSlipPrinter::TradeFields(m);
    EXPECT_EQ(f.quantity, 60); // the modified quantity
    EXPECT_EQ(f.counterParty, "CM999");
    EXPECT_THAT(CSlipPrinter::TradeSlipLines(f)[1].toStdString(),
                testing::HasSubstr("TRADE MODIFICATION SLIP"));
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    // Takes the prepared fields directly. The document's name stays "Trade Confirmation Slip"
    // while the heading follows the code, and the value is that of the modified quantity: 60 x
    // 250.00 = 15000.00.
    printer.DrawTradeSlipTabular(f);
    // Title on row 1 without an empty text before it.
    EXPECT_THAT(Calls(0, 4), ElementsAre("StartDoc ZOVAPlus - Trade Confirmation Slip", "StartPage",
                                         "604 53 L TRADE MODIFICATION SLIP",
                                         "604 106 R _______________________"));
    EXPECT_THAT(Calls(), Contains("1800 318 L TRADE MOD TIME"));
    EXPECT_THAT(Calls(), Contains("144 689 V BUY"));
    EXPECT_THAT(Calls(), Contains("2160 689 V 15000.00"));
    EXPECT_THAT(Calls(), Contains("2340 371 V CM999"));

    // A stored record of an unknown type is a rejection; it keeps its counter member.
    OrderTradeRecord r{};
    // The book is the regular one, where a trade message prints no counter member, so the field
    // surviving here shows that stored records are treated differently.
    r.iOrderTradeStatus = 14;
    r.iBookType = 1;
    std::strcpy(r.cOpBrokerId, "CM123");
    const TradeSlipFields stored = CSlipPrinter::TradeFields(r);
    EXPECT_EQ(stored.counterParty, "CM123");
    EXPECT_THAT(CSlipPrinter::TradeSlipLines(stored)[1].toStdString(),
                testing::HasSubstr("TRADE REJECTION SLIP"));
}

// --- derivatives and participant trades ---

TEST_F(SlipPrinterTest, DerivTradeOneLineAndTheShorterParticipantTrade) {
    printer.PrintSlip(CSlipPrinter::kSubDerivTrade, SlipBytes(DerivTrade()));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rTRADE CONFIRMATION SLIP Trade No: 88 CLOSE UNCOVERED Sold Qty: 4 in\n\r"
              "\rFUTCUR SLIPSYM 28JAN2027 @ Price: 74.5000000 Amt:298000.00 for PRO\n\r"
              "\rA/C:CLIENT7 Participant:PART9 at:12:01:02 on 15DEC2026\n\r"
              "\rOrder Number:1000000000000001 at:00:00:00 CPId :\n\r"
              "\rRemarks:                          UserId: 321   Branch: 0  \n\r");
    jobs.clear();
    // The participant slip has four lines instead of five: it leaves out the order time, the
    // remarks, the user and the branch, but names the counter member.
    printer.PrintSlip(CSlipPrinter::kSubDerivTrade, SlipBytes(DerivTrade(4508, '4')));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rPARTICIPANT TRADE SLIP Trade No: 88 CLOSE UNCOVERED Sold Qty: 4 in\n\r"
              "\rFUTCUR SLIPSYM 28JAN2027 @ Price: 74.5000000 Amt:298000.00 for CLI\n\r"
              "\rA/C:CLIENT7 Participant:PART9 at:12:01:02 on 15DEC2026\n\r"
              "\rOrder Number:1000000000000001 CPId :CP001\n\r");
}

TEST_F(SlipPrinterTest, DerivTradeTabularAuctionBookAndStoredRemarks) {
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubDerivTrade, SlipBytes(DerivTrade(2222, '7')));
    EXPECT_THAT(Calls(), Contains("StartDoc ZOVACD - Trade Confirmation Slip"));
    EXPECT_THAT(Calls(), Contains("1224 848 V "));   // no expiry in the auction book
    EXPECT_THAT(Calls(), Contains("1980 1272 V A")); // market text
    EXPECT_THAT(Calls(), Contains("144 1272 V SELL"));
    // The number shown is the message's lTraderId, which the one-line form prints as UserId.
    EXPECT_THAT(Calls(), Contains("504 530 V  : 321"));

    // A stored trade reaches the printer through the relay without its remarks.
    OrderTradeRecord r{};
    r.iOrderTradeStatus = 11;
    std::strcpy(r.cSymbol, "SLIPSYM");
    std::strcpy(r.cOERemarks, "SECRET NOTE");
    r.lStrikePrice = -1;
    r.iBuySell = 1;
    QByteArray copy = SlipBytes(r);
    // Clears the same 26 bytes as the relay does for sub-code 7, because this test hands the copy
    // to the printer itself. The offset must follow the record's layout, or part of the remarks
    // would be printed.
    std::memset(copy.data() + 128, 0, 26);
    jobs.clear();
    printer.PrintSlip(CSlipPrinter::kSubStoredDerivTrade, copy);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(jobs[0].bytes.contains("SECRET"));
    EXPECT_TRUE(jobs[0].bytes.contains(" Bought Qty: 0 in"));
}

// The dialog writes the online flags on the GUI thread while the relay's thread prints: each
// slip reads the form once and prints whole in it.
TEST_F(SlipPrinterTest, FlagsWrittenWhileSlipsPrintGiveEachSlipOneForm) {
    std::atomic<bool> stop{false};
    std::thread dialog([&stop] {
        // Flips the form without pause but always passes printing as on; otherwise QueueSlip would
        // refuse slips and the total below would fall short.
        for (bool tabular = false; !stop; tabular = !tabular)
            SlipSettings::ApplyOnline({true, tabular});
    });
    constexpr int kSlips = 40;
    for (int i = 0; i < kSlips; ++i)
        printer.QueueSlip(CSlipPrinter::kCmOrder, SlipBytes(CmOrder()), 1);
    // The thread must be stopped and joined before the test can end: destroying a running
    // std::thread terminates the program. For that reason no ASSERT, which returns early, may
    // stand between its start and the join.
    stop = true;
    dialog.join();
    const auto drawn = std::count_if(calls.begin(), calls.end(),
                                     [](const QString& c) { return c.startsWith("StartDoc "); });
    const auto ended = std::count(calls.begin(), calls.end(), QStringLiteral("EndDoc"));
    // A slip that changed form halfway could leave a document started but not ended, or show up
    // both as a job and as a drawing. Equal starts and ends, and a total of 40, rule that out.
    EXPECT_EQ(drawn, ended);
    EXPECT_EQ(int(jobs.size() + drawn), kSlips);
}

// The tabular slips as a page shows them: painted into an image and a PDF (kept in the grab
// folder when one is set); every slip fills one page without running off it.
TEST_F(SlipPrinterTest, TabularSlipsPaintOnOnePage) {
    QTemporaryDir scratch;
    const QString folder = GrabFolder().isEmpty() ? scratch.path() : GrabFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(folder + QStringLiteral("/deriv_trade_slip.pdf"));
    // The maker holds the PDF printer by reference, so no slip may be printed through it once that
    // object is gone. It is replaced below before the image slips are drawn.
    CPrinterDC::SetDeviceMaker([&pdf]() -> std::unique_ptr<CPrinterDevice> {
        return std::make_unique<PaintedSlipDevice>(&pdf);
    });
    printer.DrawDerivTradeSlipTabular(CSlipPrinter::DerivTradeFields(DerivTrade()));
    EXPECT_GT(QFileInfo(pdf.outputFileName()).size(), 0);

    // The upper half of an A4 page at 300 dots to the inch, as a printer measures it.
    QImage page(2480, 1500, QImage::Format_RGB32);
    // 300 dots to the inch is 300 / 0.0254 = 11811 dots to the metre, and at that density the
    // width of 2480 dots is the 210 mm of an A4 page.
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    CPrinterDC::SetDeviceMaker([&page]() -> std::unique_ptr<CPrinterDevice> {
        return std::make_unique<PaintedSlipDevice>(&page);
    });
    printer.DrawDerivOrderSlipTabular(CSlipPrinter::DerivOrderFields(DerivOrder()));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "deriv_order_slip.png");
    printer.DrawTradeSlipTabular(CSlipPrinter::TradeFields(CmTrade()));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "cm_trade_slip.png");
    EXPECT_EQ(ErrorBoxes(), 0);
}

// --- on the test program's own print service, its PDF queue the default printer ---

class SlipPrintServiceTest : public SlipPrinterTest {
protected:
    void SetUp() override {
        // The base fixture has to run first: it sets up the test printer, which the empty makers
        // below then take out again.
        SlipPrinterTest::SetUp();
        // The system's printer: the print service's default queue.
        CPrinterDC::SetDeviceMaker({});
        CPrinterDC::SetSpoolerMaker({});
    }
    void TearDown() override {
        if (TestPrintService* service = TestPrintService::Get()) {
            // A test may leave the service stopped or its queue refusing jobs. It is started
            // first, then made to accept, and leftover PDFs are drained so that the next test does
            // not count them as its own.
            service->Start();
            service->SetAccepting(true);
            service->WaitForPdfs();
        }
        SlipPrinterTest::TearDown();
    }
};

// Both forms of a slip come out as one page that reads as the slip, whatever the queue's
// driver: the one-line slip's text is printed as text, not passed on raw.
TEST_F(SlipPrintServiceTest, BothFormsPrintTheirTextOnOnePage) {
    ZOVA_NEED_PRINT_SERVICE(service);
    // Form 0 is the one-line slip. Its job name is expected without the line ends and padding that
    // the recorded job name carries in the tests above.
    const struct {
        int forms;
        const char* expected;
        const char* job; // the job's name in the queue
    } cases[] = {
        {0, "BUY Order:1234567 of TM:TM001 RELIANCE EQ RL for Qty:500",
         "BUY Order:1234567 of TM:TM001 RELIANCE EQ RL for Qty:500"},
        {SlipSettings::kOnlineTabular, "ORDER CONFIRMATION SLIP",
         "ZOVAPlus - Order Confirmation Slip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        gApp.m_nSlipForms = c.forms;
        printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
        EXPECT_EQ(printer.NotPrintedCount(), 0);
        const std::vector<TestPrintService::Job> pdfs = service->WaitForPdfs();
        // Exactly one PDF is expected in each round, so the wait has to hand back only the jobs
        // finished since the last one.
        ASSERT_EQ(pdfs.size(), 1u);
        EXPECT_EQ(TestPrintService::PdfPages(pdfs[0].pdf), 1);
        EXPECT_EQ(pdfs[0].title, QLatin1String(c.job));
        const QString text = TestPrintService::PdfText(pdfs[0].pdf);
        EXPECT_TRUE(text.contains(QLatin1String(c.expected))) << text.toStdString();
        // The price stands on another line or row than the expected text, so finding both shows
        // that more than the head of the slip was printed.
        EXPECT_TRUE(text.contains(QLatin1String("123.45"))) << text.toStdString();
    }
}

// A queue that refuses jobs (a printer taken out of service) prints nothing: each slip of both
// forms is told as not printed, with why, and counted; the first printed after them says how
// many were not. A stopped print service is told as one that does not answer.
TEST_F(SlipPrintServiceTest, SlipsTheServiceRefusesOrCannotTakeAreToldAndCounted) {
    ZOVA_NEED_PRINT_SERVICE(service);
    MessageAreaLines area;
    service->SetAccepting(false);
    // Both forms fail in turn without a success between them, which gives a count of 2 and a
    // single message.
    for (int forms : {SlipSettings::kOnlineTabular, 0}) {
        gApp.m_nSlipForms = forms;
        printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
    }
    EXPECT_EQ(printer.NotPrintedCount(), 2);
    service->SetAccepting(true);
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    // This slip is accepted, so it ends the first run: the area reports the 2 missed ones and the
    // count starts again from 0.
    printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
    service->Stop();
    printer.PrintSlip(CSlipPrinter::kSubCmOrder, SlipBytes(CmOrder()));
    // The stopped service begins a new run, so only its own slip is counted and a second error
    // line appears with a different reason.
    EXPECT_EQ(printer.NotPrintedCount(), 1);
    EXPECT_EQ(area.Lines(),
              (QStringList{"Error - cannot start print job. Slips are not printed. The printer's "
                           "queue refuses jobs: let it accept jobs in the system's printer "
                           "settings (CUPS). Offline Print (Ctrl+F) prints them later.",
                           "Slips print again; 2 were not printed: Offline Print (Ctrl+F) prints "
                           "them.",
                           "Error - cannot start print job. Slips are not printed. The print "
                           "service does not answer: start the system's print service (CUPS). "
                           "Offline Print (Ctrl+F) prints them later."}));
    ASSERT_TRUE(service->Start());
    // Of the four slips only the one sent while the queue accepted jobs comes out. The refused
    // ones and the one sent to the stopped service are not printed after the restart.
    EXPECT_EQ(service->WaitForPdfs().size(), 1u);
    EXPECT_EQ(ErrorBoxes(), 0);
}

} // namespace
