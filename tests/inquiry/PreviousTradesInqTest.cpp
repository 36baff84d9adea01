// The previous trades inquiry window: its criteria fields, the three layouts of its list from a
// local page and from the host's replies of both markets, the host replies' checks and
// rejections, the trade window following the list, and the report forms.

#include "inquiry/PreviousTradesInq.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "printing/PrintView.h"
#include "protocol/Wire.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/OrderPreset.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>

#include <cstring>

namespace {

using namespace inqtest;
using PreviousTradesInqW = CPreviousTradesInq;

constexpr int16_t kPreviousTradesInqSlot = 1;
constexpr int32_t kPreviousTradesInqToken = 5001;
// 03JAN2022 00:00 in the exchange's zone, in host time; the clock stands at 10:00 of that day.
constexpr int32_t kDay = 1325635200;

// The trade window as the list sees it: the keys forwarded to it with their trade numbers, and
// the presets posted to it.
class TradeWindowRecorder : public PresetRecordingView {
public:
    TradeWindowRecorder() : PresetRecordingView(kWndTrade) {
        OnMessage(Msg::PrevTradesKey, [this](win::WPARAM w, win::LPARAM l) {
            keys.push_back({int(w), int32_t(l)});
            return 0;
        });
    }
    struct Key {
        int key;
        int32_t number;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
};

// One trade of a 1061 of the derivatives market.
struct HostTrade {
    int32_t number;
    char side;
    const char* participant;
    char giveUp;
    int32_t time;
};

class PreviousTradesInqTest : public DealerInquiryFixture {
protected:
    void SetUp() override {
        DealerInquiryFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_nHostInquiry = 0;
        ExchangeTime::SetClock(
            [] { return (qint64(kDay) + 36000 + ExchangeTime::kHostEpochUnix) * 1000; });
    }
    void TearDown() override {
        PreviousTradesInqW::s_fnChooseExportFile = nullptr;
        ExchangeTime::SetClock({});
        DealerInquiryFixture::TearDown();
    }

    // A trade of the user (7, branch 3, member "M0001") on the USDINR future.
    static OrderTradeRecord Trade(int32_t number, int16_t side, const char* participant = "M0001",
                                  char giveUp = ' ', int32_t time = kDay + 36900) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kTrade;
        r.iLatestStatus = LatestStatus::kTrade;
        r.dOrderNumber = 2022000000000000.0 + number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = side;
        r.iMarketType = 1;
        r.iBookType = 1;
        SetFieldText(r.cBrokerId, "M0001");
        SetFieldText(r.cParticipant, participant);
        r.cGiveupflag = giveUp;
        SetFieldText(r.cAccountNumber, "ACC1");
        r.iTraderNum = 7;
        r.iUsrBranchNo = 3;
        r.cOpenClose = 'O';
        r.cCoverUncover = 'V';
        r.lFillNumber = number;
        r.lActivityTime = time;
        r.lFillQty = 3;
        r.lFillPrice = 745025000; // 74.5025
        return r;
    }

    std::unique_ptr<PreviousTradesInqW> Open() {
        auto w = OpenWindow<PreviousTradesInqW>(false);
        w->resize(1024, 155);
        w->ShowView(CComInquiryWnd::kPreviousTrades, nullptr);
        w->Field(PreviousTradesInqW::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
        w->Field(PreviousTradesInqW::kSymbolField)->setText(QStringLiteral("USDINR"));
        w->Field(PreviousTradesInqW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        return w;
    }
    // A control user's inquiry: its first page comes from the host.
    std::unique_ptr<PreviousTradesInqW> OpenForHost() {
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
        auto w = Open();
        w->Field(PreviousTradesInqW::kMemberField)->setText(QStringLiteral("M0001"));
        w->Field(PreviousTradesInqW::kBranchField)->setText(QStringLiteral("3"));
        w->Field(PreviousTradesInqW::kDealerField)->setText(QStringLiteral("9"));
        w->Submit();
        Deliver();
        return w;
    }

    static QStringList Row(const PreviousTradesInqW& w, int grid, int row) {
        QStringList out;
        CGGrid* g = w.Grid(grid);
        for (int c = 0; c < int(g->GetColumnCount()); ++c)
            out << g->GetItemText(row, c).trimmed();
        return out;
    }
    static QStringList TradeNumbers(const PreviousTradesInqW& w) {
        QStringList out;
        for (int r = 0; r < 4; ++r)
            out << w.Grid(PreviousTradesInqW::kTradeGridId)->GetItemText(r, 7);
        return out;
    }
    static void Post(PreviousTradesInqW& w, const QByteArray& message, int market = kMarketCD) {
        gHandler.PostDataMessage(&w, Msg::HostMessage, win::WPARAM(market), message.constData(),
                                 int(message.size()));
        Deliver();
    }

    // A 1061 of the derivatives market: the summary, totals and the given trades; `claimed`
    // overstates the record count when it is larger.
    static QByteArray Reply1061(std::initializer_list<HostTrade> trades, int claimed = -1) {
        PrevTrades::PrevTradesReply r{};
        r.header.transCode = 1061;
        r.tradingStatus = ToWire(int16_t(2));
        r.lastTradedQuantity = ToWire(int32_t(4));
        r.lastTradeTime = ToWire(int32_t(kDay + 37200));
        r.totalTradedQuantity = ToWire(int32_t(900));
        r.lastTradedPrice = ToWire(int32_t(745100000));
        r.buyQuantity = ToWire(int32_t(6));
        r.buyValue = ToWire(4470150000000.0); // 447015.00 in units of 1e-7
        r.sellQuantity = ToWire(int32_t(3));
        r.sellValue = ToWire(2235075050000.0); // 223507.505
        r.buyTrades = ToWire(int32_t(2));
        r.sellTrades = ToWire(int32_t(1));
        r.count = ToWire(int16_t(claimed >= 0 ? claimed : int(trades.size())));
        QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
        for (const HostTrade& t : trades) {
            PrevTrades::PrevTradeRecordCD rec{};
            rec.orderNumber = ToWire(3000.0 + t.number);
            rec.buySell = t.side;
            rec.openClose = 'C';
            rec.tradeNumber = ToWire(t.number);
            rec.quantity = ToWire(int32_t(3));
            rec.price = ToWire(int32_t(745100000));
            rec.tradeTime = ToWire(t.time);
            rec.pagingKey[0] = int32_t(0x01020304 + t.number); // as the host sent them
            rec.pagingKey[1] = int32_t(0x0A0B0C0D);
            rec.giveUp = t.giveUp;
            std::memset(rec.participant, ' ', sizeof rec.participant);
            std::memcpy(rec.participant, t.participant, strlen(t.participant));
            std::memcpy(rec.account, "CLI9      ", 10);
            rec.userId = ToWire(int32_t(9));
            bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
        }
        MessageHeader h{};
        std::memcpy(&h, bytes.constData(), sizeof h);
        h.length = int16_t(bytes.size());
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    }
    static QByteArray Refusal(int16_t code, const char* text, int at = 54) {
        QByteArray bytes(at + 128, '\0');
        MessageHeader h{};
        h.transCode = code;
        h.errorCode = 16000;
        h.length = int16_t(bytes.size());
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memset(bytes.data() + at, ' ', 128);
        std::memcpy(bytes.data() + at, text, strlen(text));
        return bytes;
    }
    static QByteArray Summary1141(int32_t price) {
        PrevTrades::PrevTradesSummaryReplyCD r{};
        r.header.transCode = 1141;
        r.header.length = int16_t(sizeof r);
        r.token = ToWire(kPreviousTradesInqToken);
        r.lastTradedPrice = ToWire(price);
        r.lastTradedQuantity = ToWire(int32_t(8));
        r.lastTradeTime = ToWire(int32_t(kDay + 37800));
        r.totalTradedQuantity = ToWire(int32_t(950));
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    }
};

TEST_F(PreviousTradesInqTest, TheCriteriaFields) {
    auto w = Open();
    EXPECT_EQ(w->FieldText(PreviousTradesInqW::kStartField), "HH:MM");
    EXPECT_EQ(w->FieldText(PreviousTradesInqW::kMemberField), "M0001");
    // A dealer names only their own trades.
    EXPECT_FALSE(w->Field(PreviousTradesInqW::kDealerField)->isEnabled());

    struct Case {
        const char *forText, *pos, *type;
        QByteArray account;
        char position, cover;
    };
    const Case cases[] = {
        {"ALL CLIENTS", "CLOSE", "UNCOVER", "ALL CLIENT", 'C', 'U'},
        {"PRO", "OPEN", "COVER", "PRO", 'O', 'V'},
        {"ALL", "ALL", "ALL", "ALL", 'A', 'A'},
        {"ACC1", "XYZ", "XYZ", "ACC1", 'C', 'U'},
    };
    for (const Case& c : cases) {
        w->Field(PreviousTradesInqW::kForField)->setText(QLatin1String(c.forText));
        w->Field(PreviousTradesInqW::kPosField)->setText(QLatin1String(c.pos));
        w->Field(PreviousTradesInqW::kTypeField)->setText(QLatin1String(c.type));
        w->FillTradeCriteria();
        const TradeQueryCriteria& q = w->QueryCriteria();
        EXPECT_EQ(QByteArray(q.account, qsizetype(strnlen(q.account, sizeof q.account))), c.account)
            << c.forText;
        EXPECT_EQ(q.position, c.position) << c.pos;
        EXPECT_EQ(q.cover, c.cover) << c.type;
        EXPECT_EQ(int32_t{q.startTime}, 0);
        EXPECT_EQ(int32_t{q.endTime}, 0);
    }
    EXPECT_EQ(PreviousTradesInqW::CriteriaTime(QStringLiteral("")), 0);
    EXPECT_EQ(PreviousTradesInqW::CriteriaTime(QStringLiteral("10:15")), kDay + 36900);

    // A start time alone is refused by the engine; the criteria stay.
    w->Field(PreviousTradesInqW::kStartField)->setText(QStringLiteral("09:00"));
    EXPECT_EQ(w->Submit(), 0);
    EXPECT_EQ(w->StatusLine(), "Enter Valid End Time");
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
}

// A dealer's own trades come from the local database: the derivatives layout cell by cell.
TEST_F(PreviousTradesInqTest, ALocalPageInTheDerivativesLayout) {
    Store(IdvRec::ORDER_TRADE, Trade(11, 1), kPreviousTradesInqSlot);
    Store(IdvRec::ORDER_TRADE, Trade(12, 1, "PART2", 'A'), kPreviousTradesInqSlot);
    Store(IdvRec::ORDER_TRADE, Trade(13, 2, "PART3", 'X', 0), kPreviousTradesInqSlot);
    auto w = Open();
    w->Submit();
    Deliver();
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    EXPECT_TRUE(w->TitleLine().startsWith("                     Previous  Trades  as  of  "));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kSummaryGridId, 0),
              (QStringList{"N", "FUTCUR", "USDINR", "", "27JAN2022", "", "", "", "0.0000", "0", "",
                           "0"}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 0),
              (QStringList{"B", "O", "V", "", "7", "2022000000000011", "ACC1", "11", "3", "74.5025",
                           "10:15", ""}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 1)[3], "PART2");
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 1)[11], "A");
    // A trade time of 0 shows nothing; the give-up flag 'X' shows as 'P'.
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 2),
              (QStringList{"S", "O", "V", "PART3", "7", "2022000000000013", "ACC1", "13", "3",
                           "74.5025", "", "P"}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 3), QStringList(12, QString()));
    // The local values times the multiplier 1000, rounded half up to two decimals.
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTotalsGridId, 0),
              (QStringList{"2", "6", "447015.00", "74.5025", "1", "3", "223507.50", "74.5025"}));

    // The summary the database did not hold was asked of the host; its 1141 fills cells 8 to 11
    // only and ends the wait. A second one finds nothing waiting and is given back.
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(ReadAt<int16_t>(m_recorder->requests[0].constData(), 10), 1140);
    ASSERT_TRUE(w->Engine()->AwaitingReply);
    Post(*w, Summary1141(745200000));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kSummaryGridId, 0),
              (QStringList{"N", "FUTCUR", "USDINR", "", "27JAN2022", "", "", "", "74.5200", "8",
                           "10:30", "950"}));
    EXPECT_EQ(w->Engine()->AwaitingReply, 0);
    Post(*w, Summary1141(111));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kSummaryGridId, 0)[8], "74.5200");
}

TEST_F(PreviousTradesInqTest, TheHostsDerivativesPages) {
    auto w = OpenForHost();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);

    // An overstated count is refused and the list stays away; the user asks again.
    Post(*w, Reply1061({{21, '1', "M0001", ' ', kDay + 36900}}, 2));
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
    EXPECT_EQ(w->StatusLine(), "The host's previous trades reply was incomplete");
    w->Submit();
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 2u);

    // Six records: four are shown, the values as the host sent them.
    Post(*w, Reply1061({{21, '1', "M0001", ' ', kDay + 36900},
                        {22, '1', "PART2", 'A', kDay + 36960},
                        {23, '2', "PART3", 'X', 0},
                        {24, '2', "M0001", ' ', kDay + 37000},
                        {25, '2', "M0001", ' ', kDay + 37100},
                        {26, '2', "M0001", ' ', kDay + 37200}}));
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    EXPECT_EQ(TradeNumbers(*w), (QStringList{"21", "22", "23", "24"}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kSummaryGridId, 0),
              (QStringList{"N", "FUTCUR", "USDINR", "", "27JAN2022", "", "", "O", "74.5100", "4",
                           "10:20", "900"}));
    EXPECT_EQ(
        Row(*w, PreviousTradesInqW::kTradeGridId, 0),
        (QStringList{"B", "C", "U", "", "9", "3021", "CLI9", "21", "3", "74.5100", "10:15", ""}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 1)[11], "A");
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 2)[10], "");
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 2)[11], "P");
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTotalsGridId, 0),
              (QStringList{"2", "6", "447015.00", "74.5025", "1", "3", "223507.51", "74.5025"}));
    EXPECT_TRUE(w->Engine()->AwaitingReply);

    // Page Down sends the last row's paging keys back as they came.
    w->OnListKey(win::VK_NEXT);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 3u);
    const QByteArray& next = m_recorder->requests[2];
    EXPECT_EQ(next[offsetof(PrevTradesRequest, direction)], 'D');
    int32_t keys[2];
    std::memcpy(keys, next.constData() + offsetof(PrevTradesRequest, pagingKey), sizeof keys);
    EXPECT_EQ(keys[0], 0x01020304 + 24);
    EXPECT_EQ(keys[1], 0x0A0B0C0D);

    // No further trades: the summary, zero totals and "End of list.".
    Post(*w, Reply1061({}));
    EXPECT_EQ(w->StatusLine(), "End of list.");
    EXPECT_EQ(TradeNumbers(*w), QStringList(4, QString()));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kSummaryGridId, 0)[11], "900");
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTotalsGridId, 0),
              (QStringList{"0", "0", "0.00", "0.0000", "0", "0", "0.00", "0.0000"}));

    // A refusal shows the host's text up to its first full stop, the criteria back.
    w->OnListKey(win::VK_HOME);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 4u);
    Post(*w, Refusal(1061, "Invalid contract. Try again"));
    EXPECT_EQ(w->StatusLine(), "Invalid contract.");
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
    Post(*w, Refusal(1141, "No data for the contract"));
    EXPECT_EQ(w->StatusLine(), "No data for the contract");
}

// The 1061 carries nothing of its request: a page still owed to an earlier inquiry (another
// contract's) is dropped by its place in the order, and a page that never comes is given up.
TEST_F(PreviousTradesInqTest, APageOwedToAnEarlierInquiryIsNotShown) {
    auto w = OpenForHost();
    w->Submit(); // asked again before the first answer
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 2u);
    Post(*w, Reply1061({{31, '1', "M0001", ' ', kDay + 36900}}));
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
    Post(*w, Reply1061({{41, '1', "M0001", ' ', kDay + 36900}}));
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    EXPECT_EQ(TradeNumbers(*w)[0], "41");
    // A 1061 nobody asked for changes nothing.
    Post(*w, Reply1061({{51, '1', "M0001", ' ', kDay + 36900}}));
    EXPECT_EQ(TradeNumbers(*w)[0], "41");

    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), PreviousTradesInqW::kReplyTimer), 0u);
    w->Submit();
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), PreviousTradesInqW::kReplyTimer), 30000u);
    win::SendMessage(w->GetSafeHwnd(), win::WM_TIMER, PreviousTradesInqW::kReplyTimer, 0);
    EXPECT_EQ(w->StatusLine(), "No reply from the host; try again.");
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), PreviousTradesInqW::kReplyTimer), 0u);
}

TEST_F(PreviousTradesInqTest, ACashMarketReplyInItsHostLayout) {
    auto w = OpenForHost();
    QByteArray bytes = Reply1061({});
    PrevTrades::PrevTradesReply r{};
    std::memcpy(&r, bytes.constData(), sizeof r);
    r.lastTradedPrice = ToWire(int32_t(12345));
    r.buyQuantity = ToWire(int32_t(10));
    r.buyValue = ToWire(123450.0); // 1234.50
    r.sellQuantity = 0;
    r.sellValue = 0;
    r.count = ToWire(int16_t(1));
    PrevTrades::PrevTradeRecordCM rec{};
    rec.orderNumber = ToWire(777.0);
    rec.buySell = ToWire(int16_t(1));
    rec.proClient = ToWire(int16_t(2));
    rec.tradeNumber = ToWire(int32_t(41));
    rec.quantity = ToWire(int32_t(10));
    rec.price = ToWire(int32_t(12345));
    rec.tradeTime = ToWire(int32_t(kDay + 36900));
    r.header.length = int16_t(sizeof r + sizeof rec);
    bytes = QByteArray(reinterpret_cast<const char*>(&r), sizeof r) +
            QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec);
    Post(*w, bytes, kMarketCM);
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    EXPECT_EQ(
        Row(*w, PreviousTradesInqW::kSummaryGridId, 0),
        (QStringList{"N", "", "USDINR", "XX", "", "", "", "", "123.45", "4", "10:20", "900"}));
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTradeGridId, 0),
              (QStringList{"B", "", "P", "", "", "777", "", "41", "10", "123.45", "10:15", ""}));
    EXPECT_EQ(w->Grid(PreviousTradesInqW::kTradeGridId)->GetColumnTitle(2), "Pro/Cli");
    EXPECT_EQ(w->Grid(PreviousTradesInqW::kTradeGridId)->GetColumnWidth(1), 0);
    EXPECT_EQ(Row(*w, PreviousTradesInqW::kTotalsGridId, 0),
              (QStringList{"2", "10", "1234.50", "123.45", "1", "0", "0.00", "0.00"}));
}

TEST_F(PreviousTradesInqTest, TheTradeWindowFollowsTheList) {
    auto trade = OpenWindow<TradeWindowRecorder>(false);
    trade->show();
    auto w = OpenForHost();
    Post(*w,
         Reply1061({{21, '1', "M0001", ' ', kDay + 36900}, {22, '2', "M0001", ' ', kDay + 36960}}));
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);

    // A click and a double click hand the row's trade to the trade window.
    w->OpenTradeWindow(1, 0);
    w->OpenTradeWindow(0, 1);
    Deliver();
    ASSERT_EQ(trade->presets.size(), 2u);
    EXPECT_EQ(trade->presets[0].operation, 2);
    EXPECT_EQ(trade->presets[0].tradeNumber, 22);
    EXPECT_EQ(trade->presets[0].source, 16);
    EXPECT_EQ(trade->presets[0].fetchAtOnce, 0);
    EXPECT_EQ(trade->presets[1].tradeNumber, 21);
    EXPECT_EQ(trade->presets[1].fetchAtOnce, 1);

    // Down onto a row, and from the last trade onto an empty row (nothing sent), then Up.
    w->Grid(PreviousTradesInqW::kTradeGridId)->SelectRow(0);
    trade->keys.clear();
    w->OnListKey(win::VK_DOWN);
    w->OnListKey(win::VK_DOWN);
    w->OnListKey(win::VK_UP);
    EXPECT_EQ(trade->keys,
              (std::vector<TradeWindowRecorder::Key>{{win::VK_DOWN, 22}, {win::VK_UP, 21}}));

    // Page Down refills through the host without moving the trade window; Home, End and Page
    // Up send the current row's trade.
    trade->keys.clear();
    w->OnListKey(win::VK_NEXT);
    Deliver();
    EXPECT_TRUE(trade->keys.empty());
    for (const int key : {win::VK_HOME, win::VK_END, win::VK_PRIOR})
        w->OnListKey(key);
    EXPECT_EQ(trade->keys, (std::vector<TradeWindowRecorder::Key>{
                               {win::VK_HOME, 21}, {win::VK_END, 21}, {win::VK_PRIOR, 21}}));

    // The application's trade command on the current row; the order defaults of the list.
    win::SendMessage(w->GetSafeHwnd(), Msg::InquiryOrderCommand, 1, 0);
    Deliver();
    ASSERT_EQ(trade->presets.size(), 3u);
    EXPECT_EQ(trade->presets[2].operation, 1);
    EXPECT_EQ(trade->presets[2].tradeNumber, 21);
    EXPECT_EQ(trade->presets[2].source, 0);
    OrderPreset defaults{};
    EXPECT_EQ(w->GetOrderDefaults(&defaults), 1);
    EXPECT_EQ(defaults.tradeNumber, 21);
    EXPECT_EQ(defaults.source, 12);
    EXPECT_EQ(QByteArray(defaults.symbol), "USDINR");
    EXPECT_EQ(QByteArray(defaults.expiry), "27JAN2022");

    // Escape goes to the trade window while it is shown, else the list closes.
    trade->keys.clear();
    w->OnListKey(win::VK_ESCAPE);
    EXPECT_EQ(trade->keys, (std::vector<TradeWindowRecorder::Key>{{win::VK_ESCAPE, 0}}));
    trade->hide();
    w->OnListKey(win::VK_ESCAPE);
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
}

// A click on an empty row of the list opens no trade window (whose Escape the dealer would need
// before the list's); a click on a trade opens it on that trade.
TEST_F(PreviousTradesInqTest, AClickOnAnEmptyRowOpensNoTradeWindow) {
    auto trade = OpenWindow<TradeWindowRecorder>(false);
    trade->show();
    auto w = OpenForHost();
    Post(*w, Reply1061({{21, '1', "M0001", ' ', kDay + 36900}}));
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    const CGGrid* list = w->Grid(PreviousTradesInqW::kTradeGridId);
    for (const int row : {1, 0}) {
        NMGRID nm{};
        nm.hdr = {list->GetSafeHwnd(), PreviousTradesInqW::kTradeGridId, GridNotify::LButtonDown};
        nm.row = row;
        win::SendMessage(w->GetSafeHwnd(), win::WM_NOTIFY, PreviousTradesInqW::kTradeGridId,
                         reinterpret_cast<win::LPARAM>(&nm));
    }
    Deliver();
    ASSERT_EQ(trade->presets.size(), 1u);
    EXPECT_EQ(trade->presets[0].tradeNumber, 21);
}

TEST_F(PreviousTradesInqTest, TheReportsOfAPage) {
    Store(IdvRec::ORDER_TRADE, Trade(11, 1), kPreviousTradesInqSlot);
    Store(IdvRec::ORDER_TRADE, Trade(12, 2, "PART2", 'A'), kPreviousTradesInqSlot);
    auto w = Open();
    w->Submit();
    Deliver();
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    ExpectExportGoldens<PreviousTradesInqW>(
        [&] { w->OnListCommand(PreviousTradesInqW::kCmdExport); }, "trades", "previous-trades");
    w->OnListCommand(PreviousTradesInqW::kCmdCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Golden("previous-trades-clipboard.txt"));

    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    w->BuildPrintLines();
    EXPECT_EQ(view->Lines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              Golden("previous-trades-print.txt"));
    delete view;

    // A hidden column is left out of the report; toggled back it has its width again.
    const int width = w->Grid(PreviousTradesInqW::kTradeGridId)->GetColumnWidth(0);
    w->OnListCommand(22408);
    EXPECT_EQ(w->Grid(PreviousTradesInqW::kTradeGridId)->GetColumnWidth(0), 0);
    EXPECT_FALSE(w->ClipboardText().contains("\tB\t"));
    w->OnListCommand(22408);
    EXPECT_EQ(w->Grid(PreviousTradesInqW::kTradeGridId)->GetColumnWidth(0), width);

    // A file that cannot be opened is reported and nothing is left.
    const QString bad = QDir::currentPath() + "/none/trades.csv";
    PreviousTradesInqW::s_fnChooseExportFile = [&](QWidget*) { return bad; };
    w->OnListCommand(PreviousTradesInqW::kCmdExport);
    EXPECT_EQ(w->StatusLine(), "Unable to write the file " + bad);
    EXPECT_FALSE(QFile::exists(bad));
}

// With "Disable Inquiry" on, the contract selected in a market watch is asked for at once; a
// selected spread is no contract of this inquiry.
TEST_F(PreviousTradesInqTest, DisableInquiryShowsTheListAtOnce) {
    Store(IdvRec::ORDER_TRADE, Trade(11, 1), kPreviousTradesInqSlot);
    gApp.m_bDisablePrimary = 1;
    auto select = [](const char* letter) { Select(letter, "FUTCUR", "USDINR", "27JAN2022"); };
    select("N");
    auto w = OpenWindow<PreviousTradesInqW>(false);
    w->resize(1024, 155);
    w->ShowView(CComInquiryWnd::kPreviousTrades, nullptr);
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kListShown);
    EXPECT_EQ(w->Grid(PreviousTradesInqW::kTradeGridId)->GetItemText(0, 7), "11");

    // Escape in the list brings the criteria back for the next F8, the times at "HH:MM".
    w->OnListKey(win::VK_ESCAPE);
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
    select("S");
    w->ShowView(CComInquiryWnd::kPreviousTrades, nullptr);
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesInqW::kCriteriaShown);
    EXPECT_EQ(w->FieldText(PreviousTradesInqW::kStartField), "HH:MM");
    EXPECT_EQ(w->FieldText(PreviousTradesInqW::kSymbolField), "SYMBOL");
    gApp.m_bDisablePrimary = 0;
    gHandler.m_SelectedContract = ContractDescriptor{};
}

TEST_F(PreviousTradesInqTest, TheCriteriaReadApartAtEveryScreenWidth) {
    auto w = Open();
    w->show();
    for (const float x : {1.0f, 1.28f, 2.0f})
        ExpectScopeRowApart(*w, x, PreviousTradesInqW::kMemberLabel,
                            PreviousTradesInqW::kMemberField, 8);
}

TEST_F(PreviousTradesInqTest, GrabsOfTheCriteriaAndTheList) {
    Store(IdvRec::ORDER_TRADE, Trade(11, 1), kPreviousTradesInqSlot);
    Store(IdvRec::ORDER_TRADE, Trade(12, 1, "PART2", 'A'), kPreviousTradesInqSlot);
    Store(IdvRec::ORDER_TRADE, Trade(13, 2, "PART3", 'X'), kPreviousTradesInqSlot);
    gApp.m_ExchangeClock.OnTick(); // the time the list is "as of", as the running clock keeps it
    auto w = Open();
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "previous-trades-criteria.png");

    // The criteria: every caption, and each field with its text whole.
    using Trades = PreviousTradesInqW;
    EXPECT_EQ(w->TitleLine().trimmed(), "Previous Trades");
    QStringList captions;
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().trimmed().isEmpty() &&
            label->text() != w->TitleLine())
            captions << label->text().trimmed();
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Branch", "Dealer", "End.Time", "Expiry", "For", "Instrument",
                                     "Mkt", "Opt. Type", "Pos", "Series", "St.Time", "Strike",
                                     "Symbol", "TM", "Type"}));
    const std::pair<int, const char*> fields[] = {
        {Trades::kMarketField, "N"},         {Trades::kInstrumentField, "FUTCUR"},
        {Trades::kSymbolField, "USDINR"},    {Trades::kSeriesField, ""},
        {Trades::kExpiryField, "27JAN2022"}, {Trades::kStrikeField, ""},
        {Trades::kOptionTypeField, ""},      {Trades::kMemberField, "M0001"},
        {Trades::kBranchField, "3"},         {Trades::kDealerField, "7"},
        {Trades::kForField, "ALL"},          {Trades::kPosField, "ALL"},
        {Trades::kTypeField, "ALL"},         {Trades::kStartField, "HH:MM"},
        {Trades::kEndField, "HH:MM"}};
    ASSERT_NO_FATAL_FAILURE(ExpectFieldsShown(*w, fields));

    w->Submit();
    Deliver();
    SaveGrab(w->grab().toImage(), "previous-trades-list.png");

    // The list: the contract's line, the trades under their headings each text within its
    // column, and the totals.
    EXPECT_EQ(w->TitleLine(), "                     Previous  Trades  as  of  10:00:00");
    EXPECT_EQ(Row(*w, Trades::kSummaryGridId, 0),
              (QStringList{"N", "FUTCUR", "USDINR", "", "27JAN2022", "", "", "", "0.0000", "0", "",
                           "0"}));
    CGGrid* trades = w->Grid(Trades::kTradeGridId);
    QStringList headings;
    for (int c = 0; c < int(trades->GetColumnCount()); ++c)
        headings << trades->GetColumnTitle(c);
    EXPECT_EQ(headings, (QStringList{"Buy/Sell", "Open/Close", "Cover/Uncover", "Participant",
                                     "User ID", "Order No.", "Account No.", "Trade No.",
                                     "Trade Qty", "Trade Price", "Trade Time", "GiveUp Flag"}));
    const QStringList rows[] = {
        {"B", "O", "V", "", "7", "2022000000000011", "ACC1", "11", "3", "74.5025", "10:15", ""},
        {"B", "O", "V", "PART2", "7", "2022000000000012", "ACC1", "12", "3", "74.5025", "10:15",
         "A"},
        {"S", "O", "V", "PART3", "7", "2022000000000013", "ACC1", "13", "3", "74.5025", "10:15",
         "P"},
        QStringList(12, QString()),
    };
    const QFontMetrics metrics(trades->GetFont());
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Row(*w, Trades::kTradeGridId, r), rows[r]);
        for (int c = 0; c < int(trades->GetColumnCount()); ++c)
            EXPECT_LE(metrics.horizontalAdvance(rows[r][c]), trades->GetColumnWidth(c));
    }
    EXPECT_EQ(Row(*w, Trades::kTotalsGridId, 0),
              (QStringList{"2", "6", "447015.00", "74.5025", "1", "3", "223507.50", "74.5025"}));
    // The totals under their names, the line whole in sight.
    CGGrid* totals = w->Grid(Trades::kTotalsGridId);
    ASSERT_TRUE(totals->IsHeaderVisible());
    const QStringList names{"Total Buy Trades",    "Total Buy Qty",       "Total Buy Value",
                            "Avg Buy Trade Price", "Total Sell Trades",   "Total Sell Qty",
                            "Total Sell Value",    "Avg Sell Trade Price"};
    for (int c = 0; c < names.size(); ++c)
        EXPECT_EQ(totals->GetColumnTitle(c), names[c]);
    EXPECT_LE(totals->GetRowRect(0).bottom(), totals->viewport()->height());
}

} // namespace
