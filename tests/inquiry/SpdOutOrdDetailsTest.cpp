// The spread outstanding orders window: the local read of the legs' orders, the host inquiry
// and its packets, the keys that move an open order window, cancelling one order or all of them
// in turn, and the report forms.

#include "inquiry/SpdOutOrdDetails.h"

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "inquiry/ComInquiryWnd.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>

#include <cstring>

namespace {

using namespace inqtest;
using SpdOutOrdDetailsW = CSpdOutOrdDetails;

constexpr int16_t kSpdOutOrdDetailsSlot = 1;
constexpr int kSpdOutOrdDetailsBuy = SpdOutOrdDetailsW::kBuyGridId,
              kSpdSell = SpdOutOrdDetailsW::kSellGridId;

using SpdOutOrdDetailsOrderWindowRecorder = OrderKeyRecorder<Msg::SpreadOrderKey>;

class SpdOutOrdDetailsTest : public DealerInquiryFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        DealerInquiryFixture::SetUp();
        Store(Contract(5002, "FUTCUR", "USDINR", kFeb));
        handlerContracts.AddContractDecimals(5101, "JPYINR", 2);
    }
    void TearDown() override {
        SpdOutOrdDetailsW::s_fnChooseExportFile = nullptr;
        GetHostTransaction()->SetInputs({});
        DealerInquiryFixture::TearDown();
    }

    // A USDINR January-February spread order of the dealer: side 1 buys February (leg 2).
    static SpdOrderRecord Spread(double number, int16_t side, int32_t difference,
                                 int32_t quantity = 10, const char* account = "M0001") {
        SpdOrderRecord r{};
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        r.iNumLegs = 1;
        SetFieldText(r.cLeg1Instrument, "FUTCUR");
        SetFieldText(r.cLeg1Symbol, "USDINR");
        SetFieldText(r.cLeg2Instrument, "FUTCUR");
        SetFieldText(r.cLeg2Symbol, "USDINR");
        r.leg1.lExpiryDate = kJan;
        r.leg2.lExpiryDate = kFeb;
        for (SpdOrderLeg* leg : {&r.leg1, &r.leg2}) {
            leg->lStrikePrice = -1;
            SetFieldText(leg->cOptionType, "XX");
            leg->lTotalVolRemaining = quantity;
            leg->lVolume = quantity;
            leg->cOpenClose = 'O';
            leg->cCoverUncover = 'V';
        }
        r.leg2.iBuySell = side;
        r.leg1.iBuySell = side == 1 ? 2 : 1;
        r.lPriceDifference = side == 1 ? -difference : difference;
        SetFieldText(r.cBrokerId, "M0001");
        SetFieldText(r.cAccountNumber, account);
        SetFieldText(r.cParticipant, "M0001");
        r.iProClient = 2;
        r.iBookType = 1;
        r.iMarketType = 1;
        return r;
    }
    static void StoreSpreads(std::initializer_list<SpdOrderRecord> records) {
        for (const SpdOrderRecord& r : records)
            Store(IdvRec::SPD_ORDER, r, kSpdOutOrdDetailsSlot);
    }
    // The order's new state stored as the host's answers store it.
    static void StoreChange(const SpdOrderRecord& state) {
        ASSERT_EQ(gLocalDB->StoreSpreadOrderAnswer(state, CLocalDB::AnswerRule::NewState,
                                                   kSpdOutOrdDetailsSlot),
                  0);
    }
    static SpdOrderRecord Cancelled(SpdOrderRecord r) {
        r.iOrderTradeStatus = OrderKind::kCancelled;
        SetFieldText(r.cActivity, "OC");
        return r;
    }
    static void SetLegs(SpdOutOrdDetailsW& w, const char* symbol = "USDINR",
                        const char* leg2Expiry = "24FEB2022", const char* strike = "-1",
                        const char* option = "XX") {
        const ContractCriteria legs[2] = {
            Criteria(5001, "FUTCUR", symbol, "27JAN2022", strike, option),
            Criteria(5002, "FUTCUR", symbol, leg2Expiry, strike, option)};
        w.SetLegs(legs);
    }
    std::unique_ptr<SpdOutOrdDetailsW> Open(const char* symbol = "USDINR") {
        auto w = OpenWindow<SpdOutOrdDetailsW>(false);
        w->resize(800, 165);
        SetLegs(*w, symbol);
        w->ShowView(0, nullptr);
        return w;
    }
    static QStringList Column(const SpdOutOrdDetailsW& w, int grid, int column) {
        QStringList out;
        for (int r = 0; r < w.RowCount(grid); ++r)
            out << w.Grid(grid)->GetItemText(r, column).trimmed();
        return out;
    }
    static void SetEdit(SpdOutOrdDetailsW& w, int edit, const char* text) {
        static_cast<CGEdit*>(w.GetInput(edit))->setText(QString::fromLatin1(text));
    }
    // A 1241 packet: its entries (user, side, order number, difference as the host sends it,
    // quantity, account), the last-packet flag and an entry count that may claim more.
    struct Entry {
        int32_t user;
        int16_t side;
        double number;
        int32_t difference;
        int32_t quantity;
        const char* account;
    };
    static QByteArray Reply(std::initializer_list<Entry> entries, int16_t last,
                            int16_t claimed = -1) {
        QByteArray m(SpreadOrdersReply::kEntriesAt + int(entries.size()) * 48, '\0');
        MessageHeader h{};
        h.transCode = TransCode::SpreadOutstandingOrdersReply;
        h.length = int16_t(m.size());
        std::memcpy(m.data(), &h, sizeof h);
        auto* bytes = reinterpret_cast<uint8_t*>(m.data());
        Wire::PutU16(bytes + SpreadOrdersReply::kCountAt,
                     uint16_t(claimed >= 0 ? claimed : int16_t(entries.size())));
        Wire::PutU16(bytes + SpreadOrdersReply::kLastPacketAt, uint16_t(last));
        int at = SpreadOrdersReply::kEntriesAt;
        for (const Entry& e : entries) {
            SpreadOrdersReplyEntry r{};
            r.userId = ToWire(e.user);
            r.side = ToWire(e.side);
            r.leg1OpenClose = 'O';
            r.leg2OpenClose = 'C';
            r.orderNumber = ToWire(e.number);
            r.priceDifference = ToWire(e.difference);
            r.quantity = ToWire(e.quantity);
            std::memset(r.account, ' ', sizeof r.account);
            std::memcpy(r.account, e.account, std::strlen(e.account));
            std::memset(r.memberId, ' ', sizeof r.memberId);
            std::memcpy(r.memberId, "M0001", 5);
            std::memcpy(m.data() + at, &r, sizeof r);
            at += 48;
        }
        return m;
    }
    static void Post(SpdOutOrdDetailsW& w, uint32_t message, int16_t subCode, const void* data,
                     int size) {
        gHandler.PostDataMessage(&w, message, uint16_t(subCode), data, size);
        Deliver();
    }
    // The order requests of the order request object go to the recorded network window.
    static void RouteOrderRequests() {
        HostTransactionInputs inputs;
        inputs.session = [] {
            HostSession s;
            SetFieldText(s.brokerId, "M0001");
            SetFieldText(s.tradingMember, "M0001");
            s.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
            s.userId = 7;
            return s;
        };
        inputs.interactiveWindow = [] { return gHandler.GetInteractiveWindow(kMarketCD); };
        inputs.requestCounter = [] { return int32_t(1); };
        inputs.setRequestCounter = [](int32_t) {};
        GetHostTransaction()->SetInputs(std::move(inputs));
    }
    // The order numbers of the spread cancellations (2106) sent so far.
    std::vector<double> Cancellations() const {
        std::vector<double> out;
        for (const QByteArray& r : m_recorder->requests) {
            MessageHeader h{};
            std::memcpy(&h, r.constData(), sizeof h);
            if (h.transCode != 2106) continue;
            double number = 0;
            std::memcpy(&number, r.constData() + 98, sizeof number);
            out.push_back(FromWire(number));
        }
        return out;
    }
    void Confirm(SpdOutOrdDetailsW& w, double number,
                 int16_t code = TransCode::SpreadOrderCancelled) {
        Post(w, Msg::OrderCancelledNotice, code, &number, int(sizeof number));
    }

    static inline const int32_t kJan = Expiry(2022, 1, 27);
    static inline const int32_t kFeb = Expiry(2022, 2, 24);
};

} // namespace

TEST_F(SpdOutOrdDetailsTest, TheWindowCreatorMakesTheWindowOfKind31) {
    InstallInquiryWindows();
    EXPECT_EQ(CWindowCreator::GetViewClass(kWndSpdOutOrdDetails), &SpdOutOrdDetailsW::kClass);
}

// Made in the frame the window creator asks for (710 pixels wide), the window is as wide as its
// two lists side by side: each list's columns and total, its title whole before it, in view, on a
// screen of the layout's width as on one of twice it.
TEST_F(SpdOutOrdDetailsTest, TheFrameIsAsWideAsItsTwoLists) {
    StoreSpreads({Spread(102, 1, 250000, 20), Spread(201, 2, 500000)});
    const float layoutFactor = gApp.m_fXFactor;
    for (const float factor : {1.0f, 2.0f}) {
        SCOPED_TRACE(factor);
        gApp.m_fXFactor = factor;
        gApp.m_ScreenSize = [factor] { return QSize(int(800 * factor), int(600 * factor)); };
        TestMainFrame main;
        main.window.resize(int(800 * factor), int(560 * factor));
        CMDIChild* frame = CMDIChild::Create(
            FrameInfo(&SpdOutOrdDetailsW::kClass, kWndSpdOutOrdDetails, {0, 212, 710, 200}));
        ASSERT_TRUE(frame);
        auto* w = static_cast<SpdOutOrdDetailsW*>(frame->GetView());
        SetLegs(*w);
        w->ShowView(0, nullptr);
        wintest::DeliverPosted();
        SaveGrab(frame->grab().toImage(), factor == 1.0f ? "spread-outstanding-orders.png"
                                                         : "spread-outstanding-orders-wide.png");
        for (const QWidget* shown :
             {static_cast<QWidget*>(w->Grid(kSpdSell)),
              static_cast<QWidget*>(w->GetLabel(SpdOutOrdDetailsW::kTotalSell))})
            EXPECT_LE(shown->geometry().right(), w->width() - 1)
                << shown->objectName().toStdString() << " of a view " << w->width() << " wide";
        for (const auto& [title, total] :
             {std::pair{SpdOutOrdDetailsW::kTotalBuyTitle, SpdOutOrdDetailsW::kTotalBuy},
              std::pair{SpdOutOrdDetailsW::kTotalSellTitle, SpdOutOrdDetailsW::kTotalSell}})
            EXPECT_LT(w->GetLabel(title)->geometry().right(), w->GetLabel(total)->x())
                << w->LabelText(title).toStdString();
        gApp.m_WindowKinds.SetFree(kWndSpdOutOrdDetails, 0, true);
    }
    gApp.m_fXFactor = layoutFactor;
    gApp.m_ScreenSize = nullptr;
}

TEST_F(SpdOutOrdDetailsTest, TheLocalReadListsTheLegsOwnOrders) {
    SpdOrderRecord jpy = Spread(101, 1, 500000);
    SetFieldText(jpy.cLeg1Symbol, "JPYINR");
    SetFieldText(jpy.cLeg2Symbol, "JPYINR");
    SpdOrderRecord client = Spread(203, 2, 750000, 5, "CLI1");
    client.leg1.cOpenClose = 'C';
    client.leg2.cCoverUncover = 'U';
    SpdOrderRecord otherLeg = Spread(301, 1, 500000);
    otherLeg.leg2.lExpiryDate = Expiry(2022, 3, 29);
    StoreSpreads({jpy, Spread(102, 1, 250000, 20), Spread(201, 2, 500000), client, otherLeg});

    // Stored at -500000, the buy spread shows 0.05 with the two decimals of its symbol.
    auto w = Open("JPYINR");
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kPriceDiffColumn),
              QStringList{"0.05"});
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn), QStringList{});

    SetLegs(*w);
    w->ShowView(0, nullptr);
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              QStringList{"102"});
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kPriceDiffColumn),
              QStringList{"0.0250000"});
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"201", "203"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kAccountColumn),
              (QStringList{"M0001", "CLI1"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kUserColumn), (QStringList{"7", "7"}));
    // A sell spread buys leg 1 and sells leg 2; a buy spread the other way round.
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kBoughtLegColumn),
              (QStringList{"BOV", "BCV"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kSoldLegColumn), (QStringList{"SOV", "SOU"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kBoughtLegColumn),
              QStringList{"BOV"});
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "20");
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "15");
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 0);
    EXPECT_EQ(w->Grid(kSpdSell)->GetCurRow(), -1);
    EXPECT_EQ(w->LabelText(4), "-1");
    EXPECT_FALSE(w->GetLabel(4)->isVisibleTo(w.get()));
    EXPECT_EQ(w->LabelText(7), "USDINR");

    // The account criterion: one account, the member's own for "PRO", or every client's.
    struct Case {
        const char* account;
        QStringList sells;
    };
    const Case cases[] = {{"CLI1", {"203"}}, {"PRO", {"201"}}, {"ALL CLIENTS", {"203"}}};
    for (const Case& c : cases) {
        SetEdit(*w, SpdOutOrdDetailsW::kAccountEdit, c.account);
        EXPECT_EQ(w->Submit(), 1);
        EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn), c.sells)
            << c.account;
    }
}

TEST_F(SpdOutOrdDetailsTest, AStrikeOfTwoPointZeroOneFindsItsOrders) {
    SpdOrderRecord option = Spread(401, 2, 500000);
    SetFieldText(option.cLeg1Instrument, "OPTCUR");
    SetFieldText(option.cLeg2Instrument, "OPTCUR");
    for (SpdOrderLeg* leg : {&option.leg1, &option.leg2}) {
        leg->lStrikePrice = 20100000;
        SetFieldText(leg->cOptionType, "CE");
    }
    StoreSpreads({option});
    auto w = OpenWindow<SpdOutOrdDetailsW>(false);
    const ContractCriteria legs[2] = {Criteria(0, "OPTCUR", "USDINR", "27JAN2022", "2.01", "CE"),
                                      Criteria(0, "OPTCUR", "USDINR", "24FEB2022", "2.01", "CE")};
    w->SetLegs(legs);
    w->ShowView(0, nullptr);
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn), QStringList{"401"});
    SpdOrderBook key{};
    ASSERT_TRUE(w->BuildKey(&key));
    EXPECT_EQ(key.leg1.lStrikePrice, 20100000);
    EXPECT_EQ(key.lLeg2Strike, 20100000);
}

TEST_F(SpdOutOrdDetailsTest, NoOwnOrdersLeaveEmptyListsAndTheFocusOnAnEdit) {
    const struct {
        UserType type;
        int focus;
    } cases[] = {{kUserDealer, SpdOutOrdDetailsW::kAccountEdit},
                 {kUserBrMgr, SpdOutOrdDetailsW::kUserEdit}};
    for (const auto& c : cases) {
        gApp.m_Sessions[kMarketCD].m_nUserType = c.type;
        auto w = Open();
        EXPECT_EQ(w->RowCount(kSpdOutOrdDetailsBuy), 0);
        EXPECT_EQ(w->RowCount(kSpdSell), 0);
        EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetRowCount(), 1u); // one blank row
        EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "0");
        EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "0");
        EXPECT_EQ(w->focusWidget(), w->GetInput(c.focus)) << c.type;
        // The edits a user may change, by user type.
        EXPECT_FALSE(w->GetInput(SpdOutOrdDetailsW::kMemberEdit)->isEnabled());
        EXPECT_FALSE(w->GetInput(SpdOutOrdDetailsW::kBranchEdit)->isEnabled());
        EXPECT_EQ(w->GetInput(SpdOutOrdDetailsW::kUserEdit)->isEnabled(), c.type == kUserBrMgr);
    }
}

// A key typed in an edit reaches the window (its packed notification block read as it lies):
// Escape closes the window.
TEST_F(SpdOutOrdDetailsTest, EscapeInAnEditClosesTheWindow) {
    auto w = Open();
    w->show();
    ASSERT_FALSE(gApp.m_WindowKinds.Slot(kWndSpdOutOrdDetails, 0).bFree);
    wintest::PressAndRelease(w->GetInput(SpdOutOrdDetailsW::kAccountEdit), Qt::Key_Escape);
    wintest::DeliverPosted();
    EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndSpdOutOrdDetails, 0).bFree);
}

TEST_F(SpdOutOrdDetailsTest, TheHostInquiryAndItsPackets) {
    // A branch manager asks about user 8 of the branch: the host answers.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    auto w = OpenWindow<SpdOutOrdDetailsW>(false);
    SetLegs(*w, "USDINR", "29MAR2022"); // no such leg-2 contract here
    w->ShowView(0, nullptr);
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");

    SetEdit(*w, SpdOutOrdDetailsW::kAccountEdit, "CLIENT A/C");
    EXPECT_EQ(w->Submit(), 0);
    EXPECT_EQ(w->StatusLine(), "Please enter the Account Number");
    EXPECT_TRUE(m_recorder->requests.empty());

    // "PRO" goes as the member id; the unknown leg as token -1.
    SetEdit(*w, SpdOutOrdDetailsW::kAccountEdit, "PRO");
    EXPECT_EQ(w->Submit(), 1);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    const QByteArray& request = m_recorder->requests[0];
    MessageHeader h{};
    std::memcpy(&h, request.constData(), sizeof h);
    EXPECT_EQ(h.transCode, 1240);
    EXPECT_EQ(h.length, 78);
    EXPECT_EQ(request.mid(40).toHex(), QByteArray("0005"
                                                  "0000"
                                                  "00001389"
                                                  "ffffffff"
                                                  "0000"
                                                  "4d30303031"
                                                  "00"
                                                  "0003"
                                                  "00000008"
                                                  "0000"
                                                  "4d303030312020202020"));
    EXPECT_EQ(w->StatusLine(), "Sending message to host. Please Wait.");
    EXPECT_TRUE(w->IsBusy());

    // A second Enter while the reply is awaited only beeps.
    const int beeps = m_boxes->BeepCount();
    EXPECT_EQ(w->Submit(), 0);
    EXPECT_EQ(m_boxes->BeepCount(), beeps + 1);
    EXPECT_EQ(m_recorder->requests.size(), 1u);

    // Three packets append in order; the totals come with the last.
    const QByteArray packets[] = {
        Reply({{8, 1, 901, -500000, 10, "M0001"}, {8, 2, 902, 250000, 4, "CLI1"}}, 0),
        Reply({{8, 1, 903, -750000, 6, "CLI2"}}, 0), Reply({{8, 2, 904, 100000, 1, "M0001"}}, 1)};
    for (int i = 0; i < 3; ++i) {
        Post(*w, Msg::HostMessage, kMarketCD, packets[i].constData(), int(packets[i].size()));
        EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), i < 2 ? "" : "16") << i;
    }
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"901", "903"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"902", "904"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kUserColumn),
              (QStringList{"8", "8"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kPriceDiffColumn),
              (QStringList{"0.0500000", "0.0750000"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kBoughtLegColumn),
              (QStringList{"BOU", "BOU"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kBoughtLegColumn),
              (QStringList{"BCU", "BCU"}));
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "5");
    EXPECT_EQ(w->Grid(kSpdSell)->GetCurRow(), 0);

    // A packet claiming more entries than it holds is refused whole.
    EXPECT_EQ(w->Submit(), 1);
    const QByteArray overstated = Reply({{8, 1, 905, -500000, 10, "M0001"}}, 1, 3);
    Post(*w, Msg::HostMessage, kMarketCD, overstated.constData(), int(overstated.size()));
    EXPECT_EQ(w->RowCount(kSpdOutOrdDetailsBuy), 0);
    EXPECT_EQ(w->StatusLine(), "Invalid reply from host: more orders than the message holds");
    EXPECT_FALSE(w->IsBusy());

    // A refusal shows the host's text and empties the totals.
    EXPECT_EQ(w->Submit(), 1);
    QByteArray refusal = Reply({}, 0);
    refusal.append(QByteArray(SpreadOrdersReply::kErrorTextAt + 128 - refusal.size(), ' '));
    MessageHeader r{};
    std::memcpy(&r, refusal.constData(), sizeof r);
    r.errorCode = 16001;
    std::memcpy(refusal.data(), &r, sizeof r);
    std::memcpy(refusal.data() + SpreadOrdersReply::kErrorTextAt, "No such user", 12);
    Post(*w, Msg::HostMessage, kMarketCD, refusal.constData(), int(refusal.size()));
    EXPECT_EQ(w->StatusLine(), "No such user");
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "");

    // Quantities whose total passes 32 bits add up without wrapping.
    EXPECT_EQ(w->Submit(), 1);
    const QByteArray large = Reply(
        {{8, 1, 906, -500000, INT32_MAX, "M0001"}, {8, 1, 907, -500000, INT32_MAX, "M0001"}}, 1);
    Post(*w, Msg::HostMessage, kMarketCD, large.constData(), int(large.size()));
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "4294967294");
}

// The window is busy until the last packet of its inquiry's reply, and never lists the packets of
// an inquiry it left (closed and opened again) among those of the next one.
TEST_F(SpdOutOrdDetailsTest, OnlyThePacketsOfTheCurrentInquiryAreListed) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    auto w = Open();
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");
    auto post = [&](const QByteArray& m) {
        Post(*w, Msg::HostMessage, kMarketCD, m.constData(), int(m.size()));
    };
    ASSERT_EQ(w->Submit(), 1);
    post(Reply({{8, 1, 901, -500000, 10, "M0001"}}, 0));
    EXPECT_TRUE(w->IsBusy());
    const int beeps = m_boxes->BeepCount();
    EXPECT_EQ(w->Submit(), 0);
    EXPECT_EQ(m_boxes->BeepCount(), beeps + 1);
    post(Reply({{8, 2, 902, 250000, 4, "M0001"}}, 1));
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "10");

    // Asked again, closed before the answer, opened and asked once more: the first answer's
    // packets are dropped as they come, the second's listed.
    ASSERT_EQ(w->Submit(), 1);
    w->CloseView();
    SetLegs(*w, "USDINR");
    w->ShowView(0, nullptr);
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");
    ASSERT_EQ(w->Submit(), 1);
    post(Reply({{8, 1, 903, -500000, 7, "M0001"}}, 0));
    post(Reply({{8, 1, 904, -500000, 8, "M0001"}}, 1));
    EXPECT_EQ(w->RowCount(kSpdOutOrdDetailsBuy), 0);
    EXPECT_TRUE(w->IsBusy());
    post(Reply({{8, 1, 905, -500000, 9, "M0001"}}, 1));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"905"}));
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "9");

    // A reply that never comes is given up at the time limit: the window takes Enter again.
    ASSERT_EQ(w->Submit(), 1);
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), SpdOutOrdDetailsW::kReplyTimer), 30000u);
    win::SendMessage(w->GetSafeHwnd(), win::WM_TIMER, SpdOutOrdDetailsW::kReplyTimer, 0);
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->StatusLine(), "No reply from the host; try again.");
    EXPECT_EQ(w->Submit(), 1);
    Deliver();
    EXPECT_EQ(m_recorder->requests.size(), 5u);
}

TEST_F(SpdOutOrdDetailsTest, AnInquiryThatCannotBePostedLeavesTheWindowUsable) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    auto w = Open();
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");
    m_recorder.reset(); // no network window: nothing can be posted
    EXPECT_EQ(w->Submit(), 1);
    EXPECT_EQ(w->StatusLine(), "Communications has failed - Call Support");
    EXPECT_FALSE(w->IsBusy());
    const int beeps = m_boxes->BeepCount();
    m_recorder = std::make_unique<RequestRecorder>();
    EXPECT_EQ(w->Submit(), 1);
    Deliver();
    EXPECT_EQ(m_boxes->BeepCount(), beeps);
    EXPECT_EQ(m_recorder->requests.size(), 1u);
}

TEST_F(SpdOutOrdDetailsTest, KeysMoveAnOpenOrderWindowFromOrderToOrder) {
    StoreSpreads({Spread(101, 1, 500000), Spread(102, 1, 500000)});
    auto order = OpenWindow<SpdOutOrdDetailsOrderWindowRecorder>(false);
    order->show();
    auto w = Open();
    ASSERT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 0);

    // Down within the buys: the order window follows.
    EXPECT_FALSE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_DOWN, false));
    EXPECT_EQ(order->keys,
              (std::vector<SpdOutOrdDetailsOrderWindowRecorder::Key>{{win::VK_DOWN, 102}}));
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 1);
    // Down on the last buy row sends nothing and tells the end on release.
    order->keys.clear();
    EXPECT_FALSE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_DOWN, false));
    w->OnListKeyUp(kSpdOutOrdDetailsBuy, win::VK_DOWN);
    EXPECT_TRUE(order->keys.empty());
    EXPECT_EQ(w->StatusLine(), "End of Page");
    // Right with an empty sell list is the list's own key: nothing goes to the order window.
    EXPECT_TRUE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_RIGHT, false));
    EXPECT_TRUE(order->keys.empty());
    // Enter and Escape go to the order window.
    EXPECT_FALSE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_RETURN, false));
    EXPECT_FALSE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_ESCAPE, false));
    EXPECT_EQ(order->keys,
              (std::vector<SpdOutOrdDetailsOrderWindowRecorder::Key>{{13, -1}, {27, -1}}));
    EXPECT_EQ(w->LastChosenOrder(), 102);
    OrderPreset defaults{};
    EXPECT_EQ(w->GetOrderDefaults(&defaults), 1);
    EXPECT_EQ(defaults.orderNumber, 102);
    EXPECT_EQ(QByteArray(defaults.bookType), "N");
    EXPECT_EQ(QByteArray(defaults.expiry), "27JAN2022");

    // Without the order window the arrows are the list's own.
    order->hide();
    order->keys.clear();
    EXPECT_TRUE(w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_UP, false));
    EXPECT_TRUE(order->keys.empty());
}

TEST_F(SpdOutOrdDetailsTest, DeleteCancelsTheSelectedSpreadOrder) {
    RouteOrderRequests();
    StoreSpreads({Spread(101, 1, 500000), Spread(201, 2, 500000)});
    auto w = Open();
    w->Grid(kSpdOutOrdDetailsBuy)->SelectRow(-1);
    w->Grid(kSpdSell)->SelectRow(0);
    EXPECT_FALSE(w->OnListKeyDown(kSpdSell, win::VK_DELETE, false));
    Deliver();
    EXPECT_EQ(Cancellations(), std::vector<double>{201});
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0].size(), 404);

    // An order the local book does not hold cannot be cancelled.
    w->Grid(kSpdOutOrdDetailsBuy)
        ->SetItemText(0, SpdOutOrdDetailsW::kOrderNumberColumn, QStringLiteral("999"), 0);
    w->Grid(kSpdSell)->SelectRow(-1);
    w->CancelSelectedOrder();
    Deliver();
    EXPECT_EQ(w->StatusLine(), "Cannot cancel order.");
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 0);
    EXPECT_EQ(Cancellations(), std::vector<double>{201});
}

TEST_F(SpdOutOrdDetailsTest, CtrlDeleteCancelsEveryListedOrderInTurn) {
    RouteOrderRequests();
    // Order 103 is refused by the order checks (its difference is off the tick): no result
    // will come for it, so the next one goes at once.
    StoreSpreads({Spread(101, 1, 500000), Spread(102, 1, 500000), Spread(103, 1, 1000),
                  Spread(201, 2, 500000), Spread(202, 2, 500000)});
    auto w = Open();
    w->show();
    ASSERT_EQ(w->RowCount(kSpdOutOrdDetailsBuy), 3);
    ASSERT_EQ(w->RowCount(kSpdSell), 2);
    const bool before[4] = {false, false, false, true};

    // Another user's id in edit 4: refused.
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");
    w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_DELETE, true);
    EXPECT_EQ(w->StatusLine(), "Cannot cancel order.");
    EXPECT_FALSE(w->IsCancellingAll());
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "7");

    w->OnListKeyDown(kSpdOutOrdDetailsBuy, win::VK_DELETE, true);
    Deliver();
    EXPECT_TRUE(w->IsCancellingAll());
    EXPECT_EQ(Cancellations(), std::vector<double>{101});
    for (int e = 0; e < 4; ++e)
        EXPECT_FALSE(w->GetInput(SpdOutOrdDetailsW::kMemberEdit + e)->isEnabled()) << e;
    // A second Ctrl+Delete meanwhile does nothing.
    w->CancelAllOrders();
    Deliver();
    EXPECT_EQ(Cancellations().size(), 1u);

    // Each result moves it on, the cancelled order leaving the lists; a rejection steps on.
    const auto cancelled = [&](double number, int16_t side) {
        StoreChange(Cancelled(Spread(number, side, 500000)));
        Confirm(*w, number);
    };
    cancelled(101, 1);
    EXPECT_EQ(Cancellations(), (std::vector<double>{101, 102}));
    Confirm(*w, 102, TransCode::SpreadCancelRejected);
    EXPECT_EQ(Cancellations(), (std::vector<double>{101, 102, 201}));
    cancelled(201, 2);
    EXPECT_EQ(Cancellations(), (std::vector<double>{101, 102, 201, 202}));
    EXPECT_TRUE(w->IsCancellingAll());
    cancelled(202, 2);
    EXPECT_FALSE(w->IsCancellingAll());
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(w->GetInput(SpdOutOrdDetailsW::kMemberEdit + e)->isEnabled(), before[e]) << e;
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"102", "103"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn), QStringList{});
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "20");
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "0");

    // Hiding the window mid-run ends it: the results go to a shown window only.
    w->CancelAllOrders();
    Deliver();
    EXPECT_TRUE(w->IsCancellingAll());
    w->hide();
    EXPECT_FALSE(w->IsCancellingAll());
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(w->GetInput(SpdOutOrdDetailsW::kMemberEdit + e)->isEnabled(), before[e]) << e;
    int32_t tokens[2] = {};
    EXPECT_FALSE(w->GetLegTokens(tokens));
    w->show();
    EXPECT_TRUE(w->GetLegTokens(tokens));
    EXPECT_EQ(tokens[0], 5001);
    EXPECT_EQ(tokens[1], 5002);
}

// The user's own lists follow every stored change to a listed order: a modification shows its new
// quantity and difference (in its place by difference), a cancellation or a fill that ends the
// order takes it out; the totals follow and the selection stays on its row.
TEST_F(SpdOutOrdDetailsTest, TheOwnListsFollowModificationsCancellationsAndFills) {
    const SpdOrderRecord buy = Spread(101, 1, 500000, 1000), sell = Spread(201, 2, 500000, 30);
    StoreSpreads({buy, Spread(102, 1, 500000), sell});
    auto w = Open();
    w->Grid(kSpdOutOrdDetailsBuy)->SelectRow(1);
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "1010");

    SpdOrderRecord modified = buy;
    modified.iOrderTradeStatus = OrderKind::kModified;
    modified.leg1.lTotalVolRemaining = modified.leg2.lTotalVolRemaining = 2000;
    modified.lPriceDifference = -750000;
    StoreChange(modified);
    Confirm(*w, 101, TransCode::SpreadOrderModified);
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              (QStringList{"102", "101"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kQuantityColumn),
              (QStringList{"10", "2000"}));
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kPriceDiffColumn)[1],
              "0.0750000");
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "2010");
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 1);

    StoreChange(Cancelled(modified));
    Confirm(*w, 101);
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kOrderNumberColumn),
              QStringList{"102"});
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "10");
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), 0);

    SpdOrderRecord filled = sell;
    filled.iOrderTradeStatus = OrderKind::kFullyTraded;
    filled.leg1.lTotalVolRemaining = filled.leg2.lTotalVolRemaining = 0;
    StoreChange(filled);
    Confirm(*w, 201, TransCode::TradeConfirmed);
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kOrderNumberColumn), QStringList{});
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "0");
}

// A list of the host's marks a cancelled order "CXL" on the first row of its number only, and
// leaves it out of its side's total once; a rejection marks nothing.
TEST_F(SpdOutOrdDetailsTest, AConfirmationMarksTheFirstRowOfTheNumberOnly) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    auto w = Open();
    SetEdit(*w, SpdOutOrdDetailsW::kUserEdit, "8");
    ASSERT_EQ(w->Submit(), 1);
    const QByteArray reply = Reply({{8, 1, 101, -500000, 10, "M0001"},
                                    {8, 1, 102, -500000, 20, "M0001"},
                                    {8, 2, 201, 500000, 5, "M0001"}},
                                   1);
    Post(*w, Msg::HostMessage, kMarketCD, reply.constData(), int(reply.size()));
    ASSERT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "30");
    w->Grid(kSpdSell)->SetItemText(0, SpdOutOrdDetailsW::kOrderNumberColumn, QStringLiteral("102"),
                                   0);
    Confirm(*w, 102);
    Confirm(*w, 102);
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kCancelColumn),
              (QStringList{"", "CXL"}));
    EXPECT_EQ(Column(*w, kSpdSell, SpdOutOrdDetailsW::kCancelColumn), QStringList{""});
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "10");
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalSell), "5");
    Confirm(*w, 101, TransCode::SpreadCancelRejected);
    Confirm(*w, 101, TransCode::SpreadOrderModified);
    EXPECT_EQ(Column(*w, kSpdOutOrdDetailsBuy, SpdOutOrdDetailsW::kCancelColumn),
              (QStringList{"", "CXL"}));
    EXPECT_EQ(w->LabelText(SpdOutOrdDetailsW::kTotalBuy), "10");
}

TEST_F(SpdOutOrdDetailsTest, TheReportsOfTheLists) {
    handlerContracts.AddContractDecimals(5101, "JPYINR", 2);
    SpdOrderRecord buys[3] = {Spread(101, 1, 500000), Spread(102, 1, 300000, 20, "CLI1"),
                              Spread(103, 1, 750000, 5)};
    SpdOrderRecord sell = Spread(201, 2, 1000000, 8);
    for (SpdOrderRecord* r : {&buys[0], &buys[1], &buys[2], &sell}) {
        SetFieldText(r->cLeg1Symbol, "JPYINR");
        SetFieldText(r->cLeg2Symbol, "JPYINR");
    }
    StoreSpreads({buys[0], buys[1], buys[2], sell});
    auto w = Open("JPYINR");
    w->GetLabel(SpdOutOrdDetailsW::kTimeLabel)->setText(QStringLiteral("10:15    15 Dec 2026"));
    ExpectExportGoldens<SpdOutOrdDetailsW>([&] { w->OnMenuCommand(SpdOutOrdDetailsW::kCmdExport); },
                                           "spreads", "spread-outstanding");
    w->OnMenuCommand(SpdOutOrdDetailsW::kCmdCopy);
    QString clip = QGuiApplication::clipboard()->text();
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              Golden("spread-outstanding-clipboard.txt"));

    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    ASSERT_TRUE(ListReport::FillPrintView(QStringLiteral("Spread Outstanding Orders"),
                                          QStringLiteral("End of Report"), w->PrintLines()));
    EXPECT_EQ(view->Lines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              Golden("spread-outstanding-print.txt"));
    delete view;
}

TEST_F(SpdOutOrdDetailsTest, GrabOfTheFilledLists) {
    StoreSpreads({Spread(101, 1, 500000), Spread(102, 1, 250000, 20, "CLI1"),
                  Spread(103, 1, 750000, 5), Spread(201, 2, 1000000, 8),
                  Spread(202, 2, 1250000, 3, "CLI2")});
    auto w = Open();
    w->resize(2 * w->Grid(kSpdOutOrdDetailsBuy)->width() + 4, 165);
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "spread-outstanding-orders.png");
    // The selected buy row is black on white.
    CGGrid* buys = w->Grid(kSpdOutOrdDetailsBuy);
    ASSERT_EQ(buys->GetCurRow(), 0);
    const QImage rows = buys->viewport()->grab().toImage();
    const QRect row = buys->GetRowRect(0);
    EXPECT_EQ(rows.pixelColor(row.left() + 3, row.center().y()), QColor(Qt::white));
}

TEST_F(SpdOutOrdDetailsTest, ClicksCommandsAndTheClientPicker) {
    StoreSpreads({Spread(101, 1, 500000), Spread(201, 2, 500000), Spread(202, 2, 500000)});
    auto order = OpenWindow<SpdOutOrdDetailsOrderWindowRecorder>(false);
    order->show();
    auto w = Open();

    // A click opens the order window on the row's order (operation 4), a right click too
    // (operation 3); the application's order commands take the sell list's current row first.
    w->OnListClick(kSpdSell, 1, 4, false);
    w->OnListClick(kSpdOutOrdDetailsBuy, 0, 4, true);
    w->OnListClick(kSpdSell, 0, 3, false);
    w->Grid(kSpdSell)->SelectRow(1);
    win::SendMessage(w->GetSafeHwnd(), Msg::SpreadOutstandingCommand, 3, 0);
    Deliver();
    struct Preset {
        int operation;
        double number;
        int fetchAtOnce;
    };
    const Preset expected[] = {{4, 202, 0}, {4, 101, 1}, {3, 201, 0}, {3, 202, 1}};
    ASSERT_EQ(order->presets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(order->presets[i].operation, expected[i].operation) << i;
        EXPECT_EQ(order->presets[i].orderNumber, expected[i].number) << i;
        EXPECT_EQ(order->presets[i].source, 15) << i;
        EXPECT_EQ(order->presets[i].fetchAtOnce, expected[i].fetchAtOnce) << i;
    }

    // Ctrl+Down in the account edit opens the Client Details picker for this window's kind;
    // its answer (1627) goes into the edit.
    CClientDialogProbe probe;
    win::InstallKeyStateTracker();
    QObject keyboard;
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(&keyboard, &ctrlDown);
    ctrl::NMGEDIT nm{};
    nm.idFrom = SpdOutOrdDetailsW::kAccountEdit;
    nm.code = win::VK_DOWN;
    win::SendMessage(w->GetSafeHwnd(), win::WM_NOTIFY, win::WPARAM(SpdOutOrdDetailsW::kAccountEdit),
                     reinterpret_cast<win::LPARAM>(&nm));
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(&keyboard, &ctrlUp);
    ASSERT_EQ(probe.pickers.size(), 1u);
    EXPECT_EQ(probe.pickers[0].replyKind, kWndSpdOutOrdDetails);
    char client[11] = "CLI7";
    Post(*w, Msg::ClientChosen, 0, client, int(sizeof client));
    EXPECT_EQ(static_cast<CGEdit*>(w->GetInput(SpdOutOrdDetailsW::kAccountEdit))->text(), "CLI7");

    // Tab goes from the buy list to the sell list, taking the selection along, then to the
    // first edit a dealer may type in, where neither list keeps one.
    w->Grid(kSpdSell)->SelectRow(-1);
    w->Grid(kSpdOutOrdDetailsBuy)->SelectRow(0);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Grid(kSpdOutOrdDetailsBuy), &tab);
    EXPECT_EQ(w->focusWidget(), w->Grid(kSpdSell));
    EXPECT_EQ(w->Grid(kSpdSell)->GetCurRow(), 0);
    EXPECT_EQ(w->Grid(kSpdOutOrdDetailsBuy)->GetCurRow(), -1);
    QCoreApplication::sendEvent(w->Grid(kSpdSell), &tab);
    EXPECT_EQ(w->focusWidget(), w->GetInput(SpdOutOrdDetailsW::kAccountEdit));
    EXPECT_EQ(w->Grid(kSpdSell)->GetCurRow(), -1);

    // The header switch of the context menu.
    w->OnMenuCommand(SpdOutOrdDetailsW::kCmdHeader);
    EXPECT_FALSE(w->Grid(kSpdOutOrdDetailsBuy)->IsHeaderVisible());
    w->OnMenuCommand(SpdOutOrdDetailsW::kCmdHeader);
    EXPECT_TRUE(w->Grid(kSpdSell)->IsHeaderVisible());
    EXPECT_EQ(w->Grid(kSpdSell)->y(), 33);
}
