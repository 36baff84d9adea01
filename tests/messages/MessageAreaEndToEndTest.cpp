// The message area against the exchange simulator, with the program's own threads and links:
// after logon the message server asks for the download, the host sends it in three parts, a
// confirmation that arrives meanwhile is held by the network window and replayed at the end,
// and the message window shows the day's messages and then the confirmation. An order's
// confirmation and its trade from the host become the order's records, their lines and the traded
// totals of every market watch. The exchange's live messages move the session's market status,
// the day's replayed ones do not, and the full message window shows them all under a "SYS"
// filter.

#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "messages/FullMessageWindow.h"
#include "orders/OrderRequest.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "services/GlobalHandler.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/messages/MessageAreaLinkFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/TradeStorm.h"
#include "tests/support/SourceTree.h"

#include <QImage>
#include <QtEndian>

#include <bit>
#include <functional>

#include <cstring>

namespace {

class MessageAreaEndToEndTest : public MessageAreaLinkTest {
protected:
    void TearDown() override {
        StopLinkAndRelay();
        MessageAreaTest::TearDown();
    }

    // A confirmation as the host sends it: wire order, machine 4 in byte 37.
    static QByteArray LiveConfirmation() {
        QByteArray m(60, '\0');
        const int32_t time = At(11, 0, 0);
        for (int i = 0; i < 4; ++i)
            m[4 + i] = char(time >> (8 * (3 - i)));
        m[10] = char(2073 >> 8);
        m[11] = char(2073 & 0xFF);
        m[37] = 4;
        m[39] = 60;
        return m;
    }

    // Logs on as far as the message area needs, has the message server ask for the download
    // of `parts` parts, and waits until the download is over and the confirmation sent behind
    // the first part is shown.
    void Download(int parts, const char* scenario = "message-download.txt") {
        sim.Load(LoadScenario(scenario));
        ASSERT_TRUE(sim.Listen());
        QObject::connect(&sim, &CHostSimulator::requestReceived, [this](int code) {
            if (code == 7000 && !liveSent) {
                sim.SendToClients(LiveConfirmation());
                liveSent = true;
            }
        });
        gApp.BuildRoutingTables();
        gApp.InstallNetworkSite();
        MakeArea();
        CMarketSession& session = gApp.m_Sessions[kMarket];
        session.m_nDownloadParts = short(parts);
        session.m_nMsgSeqMark = 1000;
        gApp.m_bMultiPartDownload = parts > 1 ? 1 : 0;

        ASSERT_NO_FATAL_FAILURE(StartLinkAndRelay());

        // The logon is far enough on: the server asks for the first part.
        win::PostMessage(Server()->GetSafeHwnd(), Msg::OpenWindow, 0, 0);
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return session.m_bDownloadComplete && Window(0)->Ring().Line(0) == kLive; },
            20000))
            << sim.Log().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gApp.m_bMsgDownload, 0);
        EXPECT_EQ(session.m_bMessageAreaReady, 1);
    }
    // The parts the simulator sent, in order.
    QStringList Downloads() const {
        QStringList downloads;
        for (const QString& line : sim.Log())
            if (line.startsWith(QStringLiteral("download"))) downloads << line;
        return downloads;
    }

    // A broadcast of the exchange as the host sends it: header and body numbers most significant
    // byte first, machine '4' (byte 30); the body's fields set by the caller.
    static QByteArray Broadcast(int16_t code, int size, const std::function<void(char*)>& body) {
        QByteArray m(size, '\0');
        qToBigEndian(At(11, 0, 0), m.data() + 4);
        qToBigEndian(code, m.data() + 10);
        qToBigEndian(int16_t(size), m.data() + 38);
        m[30] = '4';
        body(m.data());
        return m;
    }

    // A message as the host sends it: the header turned to wire order.
    template <class M> static QByteArray OnWire(M m) {
        gHandler.SwapMessageHeader(&m.header);
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }

    static constexpr char kLive[] = "11:00:00  M/C :4  ";
    wintest::Watchdog watchdog{"the message-area download"};
    bool liveSent = false;
};

} // namespace

TEST_F(MessageAreaEndToEndTest, AHeldConfirmationFollowsTheThreePartDownload) {
    Download(3);
    EXPECT_EQ(Downloads(),
              (QStringList{"download part 1 after 1000: 2", "download part 2 after 1000: 1",
                           "download part 3 after 1000: 1"}));
    // The day's messages, reloaded from the database, then the held confirmation.
    const CMessageRing& ring = Window(0)->Ring();
    ASSERT_EQ(ring.Count(), 5);
    EXPECT_EQ(ring.Line(4), QByteArray("00:00:00  M/C :1  "));
    const QByteArray journal("00:01:30  M/C :3  EXCHANGE OPENS AT 09:00\t");
    EXPECT_EQ(ring.Line(1), journal);
    EXPECT_EQ(Window(0)->ShownLines(),
              (QStringList{QString::fromLatin1(kLive), QString::fromLatin1(journal)}));
    int32_t seq[2] = {0, 0};
    gLocalDB->GetLastSeqNoForDwnloadReq(seq, kMarket);
    EXPECT_EQ(MessageDownload::Sequence(seq), 3001u);
}

TEST_F(MessageAreaEndToEndTest, ASingleStreamDownload) {
    Download(1);
    // No part named: the host sends its first stream.
    EXPECT_EQ(Downloads(), QStringList{"download part 1 after 1000: 2"});
    const CMessageRing& ring = Window(0)->Ring();
    ASSERT_EQ(ring.Count(), 3);
    EXPECT_EQ(ring.Line(1), QByteArray("00:00:30  M/C :1  "));
}

TEST_F(MessageAreaEndToEndTest, AnOrdersConfirmationAndTradeBecomeRecordsLinesAndTradedTotals) {
    // Two market watches take the traded totals; the member is M0001.
    std::vector<TradedQtyUpdate> totals[2];
    std::unique_ptr<wintest::Target> watches[2];
    for (int i = 0; i < 2; ++i) {
        watches[i] = std::make_unique<wintest::Target>();
        watches[i]->OnMessage(Msg::TradedQtyUpdate, [&totals, i](win::WPARAM, win::LPARAM block) {
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) {
                TradedQtyUpdate update{};
                std::memcpy(&update, data, sizeof update);
                totals[i].push_back(update);
            }
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
        watches[i]->CreateHandle();
    }
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        std::memcpy(s.tradingMember, "M0001", 5);
        std::memcpy(s.brokerId, "M0001", 5);
        return s;
    };
    inputs.marketWatches = [&watches] {
        return std::vector<uint32_t>{watches[0]->GetSafeHwnd(), watches[1]->GetSafeHwnd()};
    };
    GetHostTransaction()->SetInputs(std::move(inputs));
    Download(1);

    // The host confirms a DAY buy of 100 and then fills it whole.
    OrderMessage order = msgtest::DayBuy(2073, 1, At(11, 0, 5));
    order.header.reserved2[15] = 4; // machine 4
    TradeMessage trade = TradeStorm::Fill(1234, 77, 1);
    trade.header.reserved2[15] = 4;
    trade.lVolume = ToWire(int32_t(100));
    trade.lFillQty = trade.lVolFilledToday = ToWire(int32_t(100));
    trade.lTotalVolRemaining = ToWire(int32_t(0));
    trade.lTradeTime = ToWire(At(11, 0, 6));
    for (const QByteArray& message : {OnWire(order), OnWire(trade)})
        sim.SendToClients(message);

    // Each record shows two lines, newest last.
    const CMessageRing& ring = Window(0)->Ring();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return ring.Line(1).startsWith("11:00:06") && totals[0].size() == 1 &&
                   totals[1].size() == 1;
        },
        20000))
        << ring.Line(1).toStdString();
    EXPECT_EQ(ring.Line(1).left(43), QByteArray("11:00:06  M/C :4  TRD : BOUGHT for Ord 1234"));
    EXPECT_EQ(ring.Line(3).left(24), QByteArray("11:00:05  M/C :4  ORDER "));
    for (const auto& got : totals) {
        EXPECT_EQ(got[0].token, uint32_t(1001));
        EXPECT_EQ(got[0].bought, 100.0);
        EXPECT_EQ(got[0].sold, 0.0);
    }
    // The order's current record is the traded one; the trade is stored once.
    const OrderTradeIndexB key = CurrentOrderKey(1234);
    OrderTradeRecord current{};
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarket), 0);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kFullyTraded);
    EXPECT_EQ(current.lTotalVolRemaining, 0);

    const QImage image = Window(0)->grab().toImage();
    EXPECT_FALSE(image.isNull());
    SaveGrab(image, "confirmation-road.png");
    GetHostTransaction()->SetInputs({});
}

TEST_F(MessageAreaEndToEndTest, OnlyLiveMarketMessagesMoveTheSessionsStatus) {
    CMarketSession& session = gApp.m_Sessions[kMarket];
    Download(1, "message-area-status.txt");
    // The day's opening of every market type, replayed by the download, is shown but moves
    // nothing.
    for (short word : session.m_nTradingStatus)
        EXPECT_EQ(word, 0);
    const QByteArray replayed("00:00:00  M/C :1  MARKET OPEN\t");
    EXPECT_EQ(Window(0)->Ring().Line(1), replayed);

    // Live: every market type opens, the normal market goes back to its pre-open, a journal
    // message, a general message, branch limits.
    const auto status = [](int16_t code, int16_t type, QByteArrayView text) {
        return Broadcast(code, 80 + int(text.size()), [=](char* m) {
            std::memcpy(m + 8, "  ", 2);
            qToBigEndian(type, m + 74);
            m[76] = char(0x80);
            qToBigEndian(int16_t(text.size()), m + 78);
            std::memcpy(m + 80, text.data(), size_t(text.size()));
        });
    };
    sim.SendToClients(status(6511, 5, "ALL OPEN"));
    sim.SendToClients(status(6531, 1, "PRE OPEN"));
    sim.SendToClients(Broadcast(6501, 84, [](char* m) {
        std::memcpy(m + 42, "     ", 5);
        std::memcpy(m + 47, "SYS", 3);
        m[76] = char(0x80);
        qToBigEndian(int16_t(4), m + 78);
        std::memcpy(m + 80, "NEWS", 4);
    }));
    sim.SendToClients(Broadcast(5295, 55, [](char* m) {
        std::memcpy(m + 44, "SYS", 3);
        qToBigEndian(int16_t(5), m + 48);
        std::memcpy(m + 50, "HELLO", 5);
    }));
    sim.SendToClients(Broadcast(5717, 120, [](char* m) {
        qToBigEndian(int16_t(3), m + 70);
        for (int at : {72, 80, 104, 112})
            qToBigEndian(std::bit_cast<quint64>(2e12), m + at);
    }));
    // Every message stored: the day's one, the confirmation held through the download, four
    // lines of the limits and the four others.
    const auto stored = [] {
        QStringList lines;
        gLocalDB->GetAllFilteredMsgLines(lines, kMarket, nullptr);
        return lines;
    };
    const auto shown = [] {
        // Both windows' lines, oldest first.
        QStringList lines;
        for (int w : {0, 1})
            for (int back = Window(w)->Ring().Count() - 1; back >= 0; --back)
                lines << QString::fromLatin1(Window(w)->Ring().Line(back));
        return lines;
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return stored().size() == 10 && shown().join(QString()).contains("Options Sell"); },
        20000))
        << stored().join(QLatin1Char('\n')).toStdString();
    const QStringList lines = shown();
    const QStringList live{"11:00:00  M/C :4  ALL OPEN\t", "11:00:00  M/C :4  PRE OPEN\t",
                           "11:00:00  M/C :4  NEWS\t", "11:00:00  M/C :0    HELLO\t"};
    const qsizetype first = lines.indexOf(live[0]);
    ASSERT_GE(first, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.mid(first, 4), live);
    // Every market type opened; then the normal market's pre-open.
    EXPECT_EQ(std::vector<short>(std::begin(session.m_nTradingStatus),
                                 std::end(session.m_nTradingStatus)),
              (std::vector<short>{0, 1, 1, 1}));
    EXPECT_TRUE(stored().at(6).startsWith(
        QLatin1String("11:00:00  M/C :0  Today's Currency Futures Buy branch order value limit")));
    SaveGrab(Window(0)->grab().toImage(), "market-messages.png");

    // The full message window filtered on the exchange's messages: all of them, the day's
    // and the live ones, and not the limits.
    gApp.m_nFullMsgLines = 12;
    CWindowCreator creator;
    ASSERT_NE(creator.CreateFullMessageWindow(1), nullptr);
    Settle();
    auto* full = dynamic_cast<CFullMessageWindow*>(CMDIChildView::InSlot(kWndFullMessage, 0));
    ASSERT_NE(full, nullptr);
    OfflineMsgCriterion sys{};
    SetFieldText(sys.market, "CD");
    SetFieldText(sys.code, "SYS");
    SetFieldText(sys.instrument, "ALL");
    SetFieldText(sys.optionType, "ALL");
    full->Criteria() = {sys};
    full->ShowView(0, nullptr);
    QStringList rows;
    for (int row = 0; row < 6; ++row)
        rows << full->Grid()->GetItemText(row, 0);
    EXPECT_EQ(rows, (QStringList{QString::fromLatin1(replayed), "11:00:00  M/C :4  ALL OPEN\t",
                                 "11:00:00  M/C :4  PRE OPEN\t", "11:00:00  M/C :4  NEWS\t",
                                 "11:00:00  M/C :0    HELLO\t", ""}));
    SaveGrab(full->grab().toImage(), "full-message-window-sys.png");
}

// A spread order that the program checks and sends is confirmed by the exchange, which then
// fills an order and modifies and cancels its trade: the answers become records and lines.
TEST_F(MessageAreaEndToEndTest, ASpreadIsConfirmedAndATradeIsModifiedAndCancelled) {
    // The contracts of the legs, USDINR January and February futures.
    InstallSchemaFile(DbFiles::kCommonDbName, RealSchema(DbFiles::kCommonSchema));
    Open(DbFiles::kCommonDbName, -1);
    constexpr int32_t kJan = 1327761000, kFeb = 1330180200; // 27JAN2022 and 24FEB2022, 14:30
    struct Leg {
        int32_t token, expiry;
    };
    for (const Leg leg : {Leg{1001, kJan}, Leg{1002, kFeb}}) {
        ContractRecord c{};
        c.token = leg.token;
        SetFieldText(c.instrumentName, "FUTCUR");
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        c.expiryDate = leg.expiry;
        c.strikePrice = -1;
        SetFieldText(c.optionType, "XX");
        c.regularLot = 1;
        c.tickSize = 25000;
        c.priceDecimals = 4;
        const DbTaskBlock& b = CurrentThreadTasks()->blocks[0];
        ASSERT_EQ(zdb::FillNew(ComRec::SECURITY, &c, b.task, b.dbn), zdb::kOkay);
    }
    std::vector<TradedQtyUpdate> totals;
    wintest::Target watch;
    watch.OnMessage(Msg::TradedQtyUpdate, [&totals](win::WPARAM, win::LPARAM block) {
        uint8_t* data = nullptr;
        if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) {
            TradedQtyUpdate update{};
            std::memcpy(&update, data, sizeof update);
            totals.push_back(update);
        }
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    });
    watch.CreateHandle();
    int32_t counter = 0;
    DeleteHostTransaction(); // no traded totals of earlier tests
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        s.userId = 55;
        s.branchId = 9;
        std::memcpy(s.tradingMember, "M0001", 5);
        std::memcpy(s.brokerId, "M0001", 5);
        return s;
    };
    inputs.interactiveWindow = []() -> const win::CMsgTarget* {
        return win::CMsgTarget::FromHandle(gApp.m_hInteractiveNetworkWnd[kMarket].load());
    };
    inputs.marketWatches = [&watch] { return std::vector<uint32_t>{watch.GetSafeHwnd()}; };
    inputs.requestCounter = [&counter] { return counter; };
    inputs.setRequestCounter = [&counter](int32_t n) { counter = n; };
    GetHostTransaction()->SetInputs(std::move(inputs));
    Download(1);
    sim.Load(LoadScenario("spread-and-trade-change.txt"));
    const CMessageRing& ring = Window(0)->Ring();

    // A spread bought at a difference of 0.25: January sold, February bought, 10 each.
    SpreadDetailsRecord spread{};
    spread.kind = SpreadKind::kBuySpread;
    struct Entered {
        int32_t expiry;
        int16_t side;
        const char* price;
    };
    const Entered legs[2] = {{kJan, 2, "0.2500"}, {kFeb, 1, ""}};
    for (int i = 0; i < 2; ++i) {
        SpreadDetailsLeg& leg = spread.legs[i];
        SetFieldText(leg.instrument, "FUTCUR");
        SetFieldText(leg.symbol, "USDINR");
        SetFieldText(leg.optionType, "XX");
        leg.expiry = legs[i].expiry;
        leg.strike = -1;
        leg.side = legs[i].side;
        SetFieldText(leg.price, legs[i].price);
        leg.remaining = 10;
        leg.openClose = 'O';
    }
    spread.proClient = 2;
    SetFieldText(spread.remarks, "calendar");
    // The trader's price-difference limits would be read from the user's folder: it has none.
    SetFieldText(gApp.m_ConfigStores[kMarket].m_Profile.LogDrive, "D");
    COrderRequest request;
    ASSERT_EQ(request.ValidateSpreadLegs(&spread), 0);
    ASSERT_EQ(request.ValidateSecondLegPrice(&spread), 0);
    ASSERT_EQ(request.ValidateAndSendSpreadOrder(&spread), 0);
    // The ring holds the newest line first.
    const auto shown = [&ring] {
        QStringList lines;
        for (int i = ring.Count() - 1; i >= 0; --i)
            lines << QString::fromLatin1(ring.Line(i));
        return lines.join(QLatin1Char('|'));
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return shown().contains("CONFIRMED"); }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(shown().contains(
        "  Sell O U FUTCUR USDINR      27JAN2022  N   AND   Buy  O U FUTCUR USDINR      |"
        "\t\t24FEB2022  N Qty  10  PD at 0.2500000 DAY  For 55   M0001 |"
        "\t\tRe:calendar BuySpread ORDER 1200000000000001   CONFIRMED\t"))
        << shown().toStdString();
    std::vector<SpdOrderRecord> spreads;
    ASSERT_EQ(gLocalDB->GetSpreadInfo(spreads), 0);
    ASSERT_EQ(spreads.size(), 1u);
    EXPECT_EQ(spreads[0].dOrderNumber, 1200000000000001.0);
    EXPECT_EQ(spreads[0].lPriceDifference, -2500000); // a bought spread's, negated

    // An order of 100 USDINR January bought at 74.25: filled, its trade modified and cancelled.
    OrderEntryRecord order{};
    order.operation = 5;
    SetFieldText(order.instrument, "FUTCUR");
    SetFieldText(order.symbol, "USDINR");
    SetFieldText(order.series, "XX");
    SetFieldText(order.expiry, "27JAN2022");
    SetFieldText(order.strike, "-1");
    SetFieldText(order.optionType, "XX");
    order.token = 1001;
    SetFieldText(order.quantity, "100");
    SetFieldText(order.price, "74.25");
    SetFieldText(order.disclosedQuantity, "DISCLOSED");
    SetFieldText(order.participant, "PARTICIPANT");
    SetFieldText(order.remarks, "REMARKS");
    order.priceKind = 'L';
    order.side = 1;
    order.bookType = 1;
    order.accountKind = 1;
    order.duration = 1;
    order.openClose = 'O';
    ASSERT_EQ(GetHostTransaction()->SendOrderRequest(order, nullptr), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return shown().contains("Trade Cancelled") && totals.size() >= 2; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    const QString all = shown();
    for (const char* text :
         {"Trade MOD :  FUTCUR USDINR 27JAN2022  N 100 at 74.2500", "Pos Flag to C",
          "Trade Modified by Exchange", "Trade CXL :  FUTCUR USDINR 27JAN2022  N 100 at 74.2500",
          "Trade Cancelled by Exchange"})
        EXPECT_TRUE(all.contains(QLatin1String(text))) << text << "\n" << all.toStdString();
    // The fill raised the contract's bought total and the cancellation lowered it again.
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].bought, 100.0);
    EXPECT_EQ(totals[1].bought, 0.0);

    SaveGrab(Window(0)->grab().toImage(), "spread-and-trade-change.png");
    GetHostTransaction()->SetInputs({});
    SetFieldText(gApp.m_ConfigStores[kMarket].m_Profile.LogDrive, "");
}
