// The multiple trade cancellation and modification dialog on the local databases: which orders'
// trades it lets the user change, the requests it sends and their pacing.

#include "orderbook/MultiTradeCxlModDlg.h"
#include "orderbook/TradeRequest.h"

#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "platform/win/DialogItems.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/HostSendTarget.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/shell/SimulatorLink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <memory>

namespace {

using namespace logtest;

// Sixteen digits but below 2^53 (about 9.007e15), so the double holds the number exactly, and so
// do the sums the tests build by adding small offsets to it.
constexpr double kMultiTradeOrder = 1000000000000123;
constexpr int32_t kMultiTradeOptionToken = 5008;

// The currency-derivatives interactive network window on a TCP link: it keeps what it gets.
class MultiTradeLink : public wintest::Handlers, public CHostSendTarget {
public:
    MultiTradeLink() {
        // The high word of w is the length in bytes and l names the pool block. The bytes are
        // copied into a QByteArray of their own before the block is freed, so requests stays valid
        // afterwards. The receiver frees the block.
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.push_back(QByteArray(reinterpret_cast<const char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        // The handler is registered before the window handle exists, so no message can reach the
        // window without it.
        CreateHandle();
    }
    // The same index 1 under which the fixture registers this window and sets the invitation
    // count.
    int GetMarketIndex() const override { return 1; }
    bool HasTcpLink() const override { return true; }
    std::vector<QByteArray> requests;
};

// Bytes of any other length give an all-zero message instead of a read past the end, so such a
// request matches no transaction code in SentTrades. The body's numbers stay in wire order and
// need FromWire.
TradeModMessage AsRequest(const QByteArray& bytes) {
    TradeModMessage m{};
    if (bytes.size() == qsizetype(sizeof m)) std::memcpy(&m, bytes.constData(), sizeof m);
    return m;
}

// The tests store orders and trades in the local records, open the dialog, and drive it by button
// clicks or direct handler calls. The result is read from the status text, the message boxes and
// the requests that the link recorded. Globals outlive a test, so whatever SetUp or a test changes
// in them is put back in TearDown.
class MultiTradeTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_nUserId = 4321;
        gHandler.SetInteractiveWindow(1, &link);
        // Far more than the three trades of an order, so nothing waits for an invitation unless a
        // test lowers the count.
        gHandler.SetInvitationCount(1, 100);
        // Two participants for the modification checks: P0001 with status A is accepted, P0009
        // with status S is refused as inactive.
        for (const auto& [id, status] : {std::pair{"P0001", 'A'}, std::pair{"P0009", 'S'}}) {
            ParticipantRecord p{};
            SetFieldText(p.participantId, id);
            p.status = status;
            p.market = kMarketCD;
            Store(ComRec::PARTICIPANT, p);
        }
    }
    void TearDown() override {
        // The dialog goes first, while the link is still registered and before the base fixture is
        // taken down.
        dlg.reset();
        // The link is a member of this fixture and dies with it, so the global handler must not
        // keep its pointer.
        gHandler.SetInteractiveWindow(1, nullptr);
        gHandler.SetInvitationCount(1, 0);
        gApp.m_bDebarredClients = 0;
        gApp.m_Sessions[kMarketCD].m_nUserId = 0;
        LogFixture::TearDown();
    }

public:
    // A fully traded order of 6 with its three trades of 2 (numbers first to first + 2).
    void StoreOrder(double number = kMultiTradeOrder, int16_t side = 1, int32_t first = 501) {
        OrderTradeRecord order = StoredOrder(number);
        order.iOrderTradeStatus = OrderKind::kFullyTraded;
        order.iBuySell = side;
        // Nothing remaining and 6 filled agree with the fully traded status; the partly traded
        // case below has 2 filled and 98 remaining instead.
        order.lTotalVolRemaining = 0;
        order.lVolFilledToday = 6;
        Store(IdvRec::ORDER_TRADE, order, kSlot);
        for (int32_t fill = first; fill < first + 3; ++fill)
            StoreTrade(StoredTrade(number, fill, side, kEntry + fill));
    }
    // Taken by value, so the participant and market type are set on a copy. Every trade of these
    // tests that passes here carries P0001, whatever the caller had in that field; the prefilled
    // participant and the "unchanged" check rely on it.
    void StoreTrade(OrderTradeRecord trade) {
        SetFieldText(trade.cParticipant, "P0001");
        trade.iMarketType = 1;
        Store(IdvRec::ORDER_TRADE, trade, kSlot);
    }

protected:
    // OnInitDialog is called by hand once the handle exists. Records may be stored before or after
    // this call, as they are read when Get Details runs.
    CMultiTradeCxlModDlg& Open() {
        dlg = std::make_unique<win::Final<CMultiTradeCxlModDlg>>();
        dlg->CreateHandle();
        dlg->OnInitDialog();
        return *dlg;
    }
    // findChild gives null if no child has both that name and the class W, and the callers
    // dereference the result at once, so W must be a class the control really has.
    template <class W> W* Item(int id) { return dlg->findChild<W*>(win::DialogItemName(id)); }
    bool Enabled(int id) { return Item<QWidget>(id)->isEnabled(); }
    // Calls the handler directly after filling in the number. The cast to qint64 matters:
    // QString::number on the double would give "1e+15", not the digits.
    void Details(const QString& order = QString::number(qint64(kMultiTradeOrder))) {
        Item<QComboBox>(CMultiTradeCxlModDlg::kIdOrderNumber)->setEditText(order);
        dlg->OnGetDetails();
    }
    void SetText(int id, const QString& text) { Item<QLineEdit>(id)->setText(text); }
    // Lists the trade numbers in order of arrival since the start of the test, not since the last
    // call: after 501 and then two more, it returns all three.
    std::vector<int32_t> SentTrades(int16_t code) {
        // The condition is never true, so the loop runs for the whole wait. Posted requests get
        // time to arrive, and an empty result means that none came in that time.
        wintest::PumpUntil([] { return false; }, 30);
        std::vector<int32_t> trades;
        for (const QByteArray& r : link.requests) {
            const TradeModMessage m = AsRequest(r);
            // The header's code is compared as it stands, while the trade number in the body goes
            // through FromWire.
            if (m.header.transCode == code) trades.push_back(FromWire(m.lTradeNumber));
        }
        return trades;
    }
    QString LastBox() const {
        const auto boxes = m_boxes->Boxes();
        return boxes.empty() ? QString() : boxes.back().text;
    }

    win::Final<MultiTradeLink> link;
    std::unique_ptr<CMultiTradeCxlModDlg> dlg;
};

// Every outcome of Get Details: its status and which controls it leaves enabled.
TEST_F(MultiTradeTest, GetDetailsOutcomes) {
    // Each case has an order of its own.
    struct Case {
        const char* name;
        // Gets the fixture as a MultiTradeTest reference. A test's class derives from the fixture
        // and may not reach protected members through such a reference, which is why StoreOrder
        // and StoreTrade are public.
        std::function<void(MultiTradeTest&, double)> stage;
        // 1 clicks the cancellation button, any other value the modification button.
        int mode;
        const char* account; // the client filter
        const char* status;
        int rows;
        bool cancel, modify;
    };
    // Stores a fully traded order with trades 501 to 503 and adds a fourth, 504, altered by the
    // given change. One such trade decides the outcome for the whole order, and the list shows 4
    // rows where it is filled at all. The change is captured by value because the returned
    // function outlives this call.
    const auto withTrade = [](std::function<void(OrderTradeRecord&)> change) {
        return [change](MultiTradeTest& t, double order) {
            t.StoreOrder(order);
            OrderTradeRecord extra = StoredTrade(order, 504, 1, kEntry + 600);
            change(extra);
            t.StoreTrade(extra);
        };
    };
    const Case cases[] = {
        {"no trade", [](MultiTradeTest&, double) {}, 1, "", "No trade for the order number entered",
         0, false, false},
        {"no filter match", [](MultiTradeTest& t, double o) { t.StoreOrder(o); }, 1, "C999",
         "Order doesn't match with Account No/Particiant filter criteria", 0, false, false},
        {"linked member",
         withTrade([](OrderTradeRecord& r) { SetFieldText(r.cBrokerId, "M0002"); }), 1, "",
         "Facility is not available to cancel/modify close out order trades of linked TM", 0, false,
         false},
        {"spread", withTrade([](OrderTradeRecord& r) { r.iTradeOrigin = 2; }), 1, "",
         "Facility is not available to cancel/modify spread order trades", 0, false, false},
        {"no order record",
         [](MultiTradeTest& t, double o) { t.StoreTrade(StoredTrade(o, 501, 1, kEntry + 1)); }, 1,
         "", "Facility is not available to cancel/modify 2L/3L order trades", 0, false, false},
        {"not fully traded",
         [](MultiTradeTest& t, double o) {
             // 2 of 100 are filled, so the single trade is listed but both buttons stay disabled.
             OrderTradeRecord order = StoredOrder(o);
             order.iOrderTradeStatus = OrderKind::kPartlyTraded;
             order.lVolFilledToday = 2;
             order.lTotalVolRemaining = 98;
             Store(IdvRec::ORDER_TRADE, order, kSlot);
             t.StoreTrade(StoredTrade(o, 501, 1, kEntry + 1));
         },
         1, "", "Trades can not be cancelled/ modified as order is not fully traded", 1, false,
         false},
        {"give-up approved",
         withTrade([](OrderTradeRecord& r) { r.iOrderTradeStatus = OrderKind::kGiveUpApproved; }),
         1, "", "Facility is not available to cancel/modify give up approved trades", 4, false,
         false},
        {"pro in modification", withTrade([](OrderTradeRecord& r) { r.iProClient = 2; }), 2, "",
         "Facility is not available to modify Pro order trades", 4, false, false},
        {"pro in cancellation", withTrade([](OrderTradeRecord& r) { r.iProClient = 2; }), 1, "", "",
         4, true, false},
        {"pass, cancellation", [](MultiTradeTest& t, double o) { t.StoreOrder(o); }, 1, "C001", "",
         3, true, false},
        {"pass, modification", [](MultiTradeTest& t, double o) { t.StoreOrder(o); }, 2, "", "", 3,
         false, true},
    };
    // One dialog serves all the cases, so each also checks that rows, status and enabled buttons
    // left by the case before are replaced.
    Open();
    double order = kMultiTradeOrder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records of earlier cases stay in the store, so a fresh number keeps them out. The first
        // case looks for a number ending in 124, under which nothing is stored; the second stores
        // and reads 125.
        order += 1;
        c.stage(*this, order);
        (c.mode == 1 ? Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)
                     : Item<QRadioButton>(CMultiTradeCxlModDlg::kIdModification))
            ->click();
        // Set for every case, the empty filter included; otherwise C999 from the second case would
        // still be filtering in the third.
        SetText(CMultiTradeCxlModDlg::kIdAccount, QLatin1String(c.account));
        Details(QString::number(qint64(order)));
        EXPECT_EQ(dlg->StatusText(), QLatin1String(c.status));
        EXPECT_EQ(Item<QTreeWidget>(CMultiTradeCxlModDlg::kIdTradeList)->topLevelItemCount(),
                  c.rows);
        EXPECT_EQ(Enabled(CMultiTradeCxlModDlg::kIdCancelTrades), c.cancel);
        EXPECT_EQ(Enabled(CMultiTradeCxlModDlg::kIdModifyTrades), c.modify);
        EXPECT_EQ(Enabled(CMultiTradeCxlModDlg::kIdNewAccount), c.modify);
        // The new client starts out as the one the trades carry, so the user edits from the
        // present values.
        if (c.modify) {
            EXPECT_EQ(Item<QLineEdit>(CMultiTradeCxlModDlg::kIdNewAccount)->text(), u"C001");
            EXPECT_EQ(Item<QLineEdit>(CMultiTradeCxlModDlg::kIdNewParticipant)->text(), u"P0001");
            EXPECT_EQ(Item<QLineEdit>(CMultiTradeCxlModDlg::kIdOutstandingQty)->text(), u"0");
            EXPECT_EQ(Item<QLineEdit>(CMultiTradeCxlModDlg::kIdBuySell)->text(), u"BUY");
        }
    }
}

// The requests of a buy and of a sell trade: cancellations carry new volume 0, modifications
// the trade's own quantity; the side's fields only, the other side's blank.
TEST_F(MultiTradeTest, RequestsOfBothSides) {
    Open();
    Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)->click();
    // 1 is a buy and 2 a sell. Each side gets its own order, numbered by adding the side to the
    // base number.
    for (const int16_t side : {int16_t(1), int16_t(2)}) {
        SCOPED_TRACE(side);
        StoreOrder(kMultiTradeOrder + side, side);
        Details(QString::number(qint64(kMultiTradeOrder + side)));
        // Both orders have trades 501 to 503, so a count of 3 in the second round shows that
        // trades are picked by order number, not by trade number. It is an ASSERT because the
        // first entry is used next.
        ASSERT_EQ(dlg->Entries().size(), 3u);
        for (const bool modification : {false, true}) {
            // Left uninitialised on purpose of the check: each field compared below has to be
            // written by BuildChangeRequest, the blank ones included.
            TradeModMessage m;
            CTradeRequest::BuildChangeRequest(dlg->Entries()[0], modification, m);
            EXPECT_EQ(m.header.transCode, modification ? TransCode::TradeModificationRequest
                                                       : TransCode::TradeCancellationRequest);
            EXPECT_EQ(m.header.length, 154);
            EXPECT_EQ(QByteArray(m.cInstrument, 6), QByteArray("FUTCUR"));
            // Text fields are padded with spaces to their full width, so the comparison takes all
            // 10 bytes.
            EXPECT_EQ(QByteArray(m.cSymbol, 10), QByteArray("USDINR    "));
            EXPECT_EQ(FromWire(m.lExpiry), Expiry(2026, 1, 28));
            EXPECT_EQ(FromWire(m.lStrike), -1);
            EXPECT_EQ(QByteArray(m.cOptionType, 2), QByteArray("XX"));
            EXPECT_EQ(FromWire(m.lTradeNumber), 501);
            EXPECT_EQ(FromWire(m.lQuantity), 2);
            // Prices are in units of 1/10,000,000: 745000000 stands for 74.5.
            EXPECT_EQ(FromWire(m.lPrice), 745000000);
            EXPECT_EQ(m.cMarketType, '1');
            EXPECT_EQ(FromWire(m.lNewQuantity), modification ? 2 : 0);
            EXPECT_EQ(FromWire(m.lUserId), 4321);
            EXPECT_EQ(m.cSide, char('0' + side));
            const bool buy = side == 1;
            EXPECT_EQ(m.cBuyOpenClose, buy ? 'O' : ' ');
            EXPECT_EQ(m.cSellOpenClose, buy ? ' ' : 'O');
            EXPECT_EQ(m.cBuyCover, buy ? 'U' : ' ');
            EXPECT_EQ(m.cSellCover, buy ? ' ' : 'U');
            EXPECT_EQ(QByteArray(buy ? m.cBuyMember : m.cSellMember, 5), QByteArray("M0001"));
            EXPECT_EQ(QByteArray(buy ? m.cSellMember : m.cBuyMember, 5), QByteArray("     "));
            EXPECT_EQ(QByteArray(buy ? m.cBuyAccount : m.cSellAccount, 10),
                      QByteArray("C001      "));
            EXPECT_EQ(QByteArray(buy ? m.cSellAccount : m.cBuyAccount, 10), QByteArray(10, ' '));
            EXPECT_EQ(QByteArray(buy ? m.cBuyParticipant : m.cSellParticipant, 12),
                      QByteArray("P0001       "));
            EXPECT_EQ(QByteArray(buy ? m.cSellParticipant : m.cBuyParticipant, 12),
                      QByteArray(12, ' '));
        }
    }
}

// With no invitation left every request waits; invitations send them in entry order. While
// they wait, Get Details, the mode buttons and Exit refuse or ask; afterwards they work.
TEST_F(MultiTradeTest, PacedByInvitations) {
    StoreOrder();
    Open();
    Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)->click();
    Details();
    // Lowered only after Get Details has filled the list; from here on each request has to be
    // queued.
    gHandler.SetInvitationCount(1, 0);
    Item<QPushButton>(CMultiTradeCxlModDlg::kIdCancelTrades)->click();
    EXPECT_EQ(dlg->PendingCount(), 3);
    EXPECT_TRUE(SentTrades(TransCode::TradeCancellationRequest).empty());
    // The text covers queued requests too: at this point all three are pending and none has
    // reached the link.
    EXPECT_EQ(dlg->StatusText(), u"Trades successfully sent to host for cancellation");

    Details();
    EXPECT_EQ(LastBox(), u"There are some trades still to be sent to the host \nfor "
                         u"cancellation/modification.");
    // The refused call leaves the list as it was, so the waiting requests still match what the
    // user sees.
    EXPECT_EQ(dlg->Entries().size(), 3u);
    // The click itself checks the modification button, so the dialog has to check cancellation
    // again besides keeping its mode. Both are tested.
    Item<QRadioButton>(CMultiTradeCxlModDlg::kIdModification)->click();
    EXPECT_EQ(dlg->Mode(), CMultiTradeCxlModDlg::kModeCancellation);
    EXPECT_TRUE(Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)->isChecked());
    // The answer is queued first because the question is asked, and answered, inside reject().
    // With No the dialog stays and keeps its three requests.
    m_boxes->QueueAnswer(win::IDNO);
    dlg->reject();
    EXPECT_TRUE(LastBox().startsWith(u"There are some trades still to be sent to the host for "
                                     u"cancellation.\nDo you still wish"));
    EXPECT_EQ(dlg->PendingCount(), 3);

    // One invitation lets one request go, trade 501. The next step grants 5 for the 2 that are
    // left, so 502 and 503 go together and the queue is empty.
    gHandler.SetInvitationCount(1, 1);
    dlg->OnInvitation();
    EXPECT_EQ(SentTrades(TransCode::TradeCancellationRequest), (std::vector<int32_t>{501}));
    gHandler.SetInvitationCount(1, 5);
    dlg->OnInvitation();
    EXPECT_EQ(SentTrades(TransCode::TradeCancellationRequest),
              (std::vector<int32_t>{501, 502, 503}));
    EXPECT_EQ(dlg->PendingCount(), 0);
    // The count is compared because LastBox would still return the text of an earlier box.
    const size_t boxes = m_boxes->Boxes().size();
    Details();
    EXPECT_EQ(m_boxes->Boxes().size(), boxes);
    // The link answers nothing, so the stored trades are unchanged and Get Details offers them for
    // cancellation again.
    EXPECT_TRUE(Enabled(CMultiTradeCxlModDlg::kIdCancelTrades));
}

// A request that can be neither queued nor posted is reported, and the button sends what is
// left on the next click, never a trade twice.
TEST_F(MultiTradeTest, FailedPostIsReportedAndRetried) {
    StoreOrder();
    Open();
    Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)->click();
    Details();
    // Invitations are still available, but with no window registered there is nowhere to send a
    // request, so all three fail.
    gHandler.SetInteractiveWindow(1, nullptr);
    Item<QPushButton>(CMultiTradeCxlModDlg::kIdCancelTrades)->click();
    EXPECT_EQ(dlg->StatusText(), u"3 of 3 trades could not be sent to host; try again");
    EXPECT_TRUE(Enabled(CMultiTradeCxlModDlg::kIdCancelTrades));
    gHandler.SetInteractiveWindow(1, &link);
    Item<QPushButton>(CMultiTradeCxlModDlg::kIdCancelTrades)->click();
    EXPECT_EQ(dlg->StatusText(), u"Trades successfully sent to host for cancellation");
    // Each number appears once: the failed first attempt left nothing behind that is sent again
    // later.
    EXPECT_EQ(SentTrades(TransCode::TradeCancellationRequest),
              (std::vector<int32_t>{501, 502, 503}));
    EXPECT_FALSE(Enabled(CMultiTradeCxlModDlg::kIdCancelTrades));
}

// The checks of the new client, each with its text; a change to what every trade carries
// already is no change.
TEST_F(MultiTradeTest, ModificationChecks) {
    StoreOrder();
    // The refusal takes both the record in the local database and the flag in gApp set below;
    // TearDown clears the flag.
    ClientRecord debarred{};
    SetFieldText(debarred.accountNumber, "BAD1");
    SetFieldText(debarred.memberId, "M0001");
    ASSERT_EQ(gLocalDB->AddDebarredClient(debarred), 0);
    gApp.m_bDebarredClients = 1;
    Open();
    Details();
    struct Case {
        const char* account;
        const char* participant;
        int text;
    };
    // Each row has one fault: bad accounts come with the valid P0001, bad participants with the
    // valid C002. The literal words ACCOUNT and PARTICIPANT are refused with the same texts as
    // empty fields. The last row equals what all the trades carry.
    const Case cases[] = {
        {"", "P0001", IDS_TRADE_ACCOUNT_MISSING},
        {"ACCOUNT", "P0001", IDS_TRADE_ACCOUNT_MISSING},
        {"M0001", "P0001", IDS_ORDER_ACCOUNT_IS_MEMBER},
        {"BAD1", "P0001", IDS_ORDER_ACCOUNT_DEBARRED},
        {"C002", "", IDS_ORDER_PARTICIPANT_INVALID},
        {"C002", "PARTICIPANT", IDS_ORDER_PARTICIPANT_INVALID},
        {"C002", "P0404", IDS_ORDER_PARTICIPANT_INVALID},
        {"C002", "P0009", IDS_ORDER_PARTICIPANT_INACTIVE},
        {"C001", "P0001", IDS_TRADE_UNCHANGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        SetText(CMultiTradeCxlModDlg::kIdNewAccount, QLatin1String(c.account));
        SetText(CMultiTradeCxlModDlg::kIdNewParticipant, QLatin1String(c.participant));
        dlg->OnModifyTrades();
        EXPECT_EQ(dlg->StatusText(), StringTable::LoadString(uint16_t(c.text)));
    }
    // Checked once after the loop, which is enough because the link keeps every request since the
    // start of the test.
    EXPECT_TRUE(SentTrades(TransCode::TradeModificationRequest).empty());
    // The member's own id is a valid participant without a look-up.
    SetText(CMultiTradeCxlModDlg::kIdNewAccount, QStringLiteral("C002"));
    SetText(CMultiTradeCxlModDlg::kIdNewParticipant, QStringLiteral("M0001"));
    dlg->OnModifyTrades();
    EXPECT_EQ(dlg->StatusText(), u"Trades successfully sent to host for modification");
    EXPECT_EQ(SentTrades(TransCode::TradeModificationRequest),
              (std::vector<int32_t>{501, 502, 503}));
    // The order is a buy, so the new client is in the buy fields.
    const TradeModMessage m = AsRequest(link.requests.back());
    EXPECT_EQ(QByteArray(m.cBuyAccount, 10), QByteArray("C002      "));
    EXPECT_EQ(QByteArray(m.cBuyParticipant, 12), QByteArray("M0001       "));
}

// Some trades carry the new client already: the question says so and only the others go.
TEST_F(MultiTradeTest, ModificationSkipsTradesWithTheNewClient) {
    StoreOrder();
    // Account C002 here and P0001 set by StoreTrade make this trade equal to the new client, while
    // 501 to 503 still have C001.
    OrderTradeRecord moved = StoredTrade(kMultiTradeOrder, 504, 1, kEntry + 600);
    SetFieldText(moved.cAccountNumber, "C002");
    StoreTrade(moved);
    Open();
    Details();
    // Only the account is typed; the participant stays as Get Details filled it, hence C002/P0001
    // in the question.
    SetText(CMultiTradeCxlModDlg::kIdNewAccount, QStringLiteral("C002"));
    dlg->OnModifyTrades();
    EXPECT_TRUE(LastBox().startsWith(u"Order has multiple trades with different client codes/ CP "
                                     u"codes including C002/P0001.\nThe change will be effective "
                                     u"for remaining trades.\n\nDo you want to modify"));
    // No answer was queued, so the box's default one lets the change go ahead. Trade 504 is
    // missing from the list because it would not change.
    EXPECT_EQ(SentTrades(TransCode::TradeModificationRequest),
              (std::vector<int32_t>{501, 502, 503}));
}

// The order numbers by contract: a strike typed as "2.01" finds the contract and the order
// whose trades are at 2.0100 (a double times 1e8 times 0.1 would give 20099999).
TEST_F(MultiTradeTest, OrderNumbersByContract) {
    // Strikes use the same 1/10,000,000 units: 2.01 becomes 20100000. Zero and an empty field both
    // become -1, the strike that the futures request above carries.
    EXPECT_EQ(CMultiTradeCxlModDlg::StrikeUnits(QStringLiteral("2.01")), 20100000);
    EXPECT_EQ(CMultiTradeCxlModDlg::StrikeUnits(QStringLiteral("0")), -1);
    EXPECT_EQ(CMultiTradeCxlModDlg::StrikeUnits(QString()), -1);
    Store(
        Contract(kMultiTradeOptionToken, "OPTCUR", "USDINR", Expiry(2026, 1, 28), 20100000, "CE"));
    // Only a trade is stored and no order record, so the order number offered below comes from the
    // trade. Its instrument, strike and option type have to agree with the contract stored above.
    OrderTradeRecord trade = StoredTrade(kMultiTradeOrder, 501, 1, kEntry + 1);
    SetFieldText(trade.cInstrumentName, "OPTCUR");
    trade.lStrikePrice = 20100000;
    SetFieldText(trade.cOptionType, "CE");
    StoreTrade(trade);
    Open();
    auto* instrument = Item<QComboBox>(CMultiTradeCxlModDlg::kIdInstrument);
    instrument->setCurrentIndex(instrument->findText(QStringLiteral("OPTCUR")));
    // Called by hand after the selection is set, as the user's choice would do it.
    dlg->OnInstrumentChange();
    SetText(CMultiTradeCxlModDlg::kIdSymbol, QStringLiteral("USDINR"));
    SetText(CMultiTradeCxlModDlg::kIdExpiry, QStringLiteral("28JAN2026"));
    SetText(CMultiTradeCxlModDlg::kIdStrike, QStringLiteral("2.01"));
    dlg->OnOrderNumberSetFocus();
    EXPECT_EQ(Item<QComboBox>(CMultiTradeCxlModDlg::kIdOrderNumber)->itemText(0),
              QString::number(qint64(kMultiTradeOrder)));
    EXPECT_EQ(dlg->StatusText(), QString());
    // 2.02 becomes 20200000, for which no contract is stored, so the look-up is refused.
    SetText(CMultiTradeCxlModDlg::kIdStrike, QStringLiteral("2.02"));
    dlg->OnOrderNumberSetFocus();
    EXPECT_EQ(dlg->StatusText(), u"Not a valid contract");
    // By client: the account's orders, or the refusal.
    instrument->setCurrentIndex(0);
    dlg->OnInstrumentChange();
    SetText(CMultiTradeCxlModDlg::kIdAccount, QStringLiteral("C001"));
    dlg->OnOrderNumberSetFocus();
    EXPECT_EQ(Item<QComboBox>(CMultiTradeCxlModDlg::kIdOrderNumber)->itemText(0),
              QString::number(qint64(kMultiTradeOrder)));
    SetText(CMultiTradeCxlModDlg::kIdAccount, QStringLiteral("C777"));
    dlg->OnOrderNumberSetFocus();
    EXPECT_EQ(dlg->StatusText(),
              u"No fully/partially traded order found for the specified Acc No/CP Code");
}

// Against the exchange simulator, which invites one request at a time: the requests wait for the
// link's invitations, and the order's trades are cancelled in order, each after the answer to the
// one before.
TEST_F(MultiTradeTest, CancelledOneAtATimeByTheHost) {
    StoreOrder();
    // Takes out the recording link and the 100 invitations from SetUp, so that requests can only
    // go through the simulator's connection.
    gHandler.SetInteractiveWindow(1, nullptr);
    gHandler.SetInvitationCount(1, 0);
    Open();
    // This test never calls OnInvitation itself. The dialog is registered and its slot marked as
    // in use, so that invitations from the link can reach it.
    const int slot = gApp.m_WindowKinds.Register(kWndMultiTradeCxlMod, dlg.get());
    ASSERT_GE(slot, 0);
    gApp.m_WindowKinds.SetFree(kWndMultiTradeCxlMod, slot, false);
    SimulatorLink host;
    host.Connect("multi-trade-change.txt");
    // An ASSERT that fails inside Connect leaves only that function, so the test has to check and
    // return by itself.
    if (HasFatalFailure()) return;
    Item<QRadioButton>(CMultiTradeCxlModDlg::kIdCancellation)->click();
    Details();
    // One invitation left from the logon: the first request opens the link, the others wait.
    gHandler.SetInvitationCount(1, 1);
    Item<QPushButton>(CMultiTradeCxlModDlg::kIdCancelTrades)->click();
    EXPECT_EQ(dlg->StatusText(), u"Trades successfully sent to host for cancellation");
    // Three trades less the one sent on the single invitation.
    EXPECT_EQ(dlg->PendingCount(), 2);
    // Reads the simulator's list anew on each call, so it serves both as the condition of the wait
    // and as the final result.
    const auto cancelled = [&] {
        std::vector<int32_t> trades;
        for (const SimRequest& r : host.sim.Requests())
            if (r.code == TransCode::TradeCancellationRequest)
                trades.push_back(FromWire(AsRequest(r.message).lTradeNumber));
        return trades;
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return cancelled().size() == 3; }, 10000));
    EXPECT_EQ(cancelled(), (std::vector<int32_t>{501, 502, 503}));
    EXPECT_EQ(dlg->PendingCount(), 0);
    host.Close();
    // Undone before TearDown destroys the dialog, or the table would keep a pointer to a window
    // that is gone.
    gApp.m_WindowKinds.SetFree(kWndMultiTradeCxlMod, slot, true);
    gApp.m_WindowKinds.Unregister(kWndMultiTradeCxlMod, slot);
}

} // namespace
