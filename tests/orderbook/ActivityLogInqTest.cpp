// The activity log inquiry window: Enter with a dealer's own log shows the first page at once,
// another user's log waits for the host, pages follow the keys, a rejection or a refused post
// is shown, and the result list exports, copies and takes a picked client.

#include "orderbook/ActivityLogInq.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "localdb/ClientRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "orderbook/ActivityCodes.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/OrderPreset.h"
#include "shell/SelectedContractSource.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>

#include <cstring>

namespace {

using namespace inqtest;
using ActivityLogInqW = CActivityLogInq;

// Opens the inquiry window over six stored orders, 1001 to 1006, submits the contract USDINR
// 27JAN2022 and reads the result grid back as text. With the fixture's own user the page comes
// from those records and no request goes out. Where a test sets the user type to kUserInquiry, the
// window posts a request that the recorder catches, and the test plays the host by posting a
// packed reply. Posted messages are handled in Deliver, so it must run between such an action and
// the check on its result.
constexpr int16_t kActivityLogInqSlot = 1;

class ActivityLogInqTest : public DealerInquiryFixture {
protected:
    // The base set-up comes first, since the session and the records written here go on top of
    // what it prepares. Six orders are more than one page of four but less than two, which gives
    // the paging tests a full page, a short page and a last page that overlaps the first.
    void SetUp() override {
        DealerInquiryFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_nLogonKind = 0;
        for (int i = 1; i <= 6; ++i)
            Store(IdvRec::ORDER_TRADE, Order(i), kActivityLogInqSlot);
    }
    // The export chooser is a static member, and the export test gives it lambdas that refer to
    // that test's local strings. It is cleared here so that no later window calls one after those
    // strings are gone.
    void TearDown() override {
        ActivityLogInqW::s_fnChooseExportFile = nullptr;
        DealerInquiryFixture::TearDown();
    }

    // The argument sets both the order number and the modification time, so the order made from 3
    // is number 1003 and shows 00:00:03 as its activity time. The tests can therefore tell from
    // the cells alone which record a row came from.
    static OrderTradeRecord Order(int number) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = 1000 + number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iMarketType = 1;
        r.iBuySell = 1;
        r.iProClient = ProClient::kClient;
        r.iTraderNum = 7;
        r.cOpenClose = 'O';
        r.lLastModified = number;
        r.lVolume = 100;
        // Prices are integers with seven decimals implied, so 745250000 means 74.5250000. The
        // stored value is negative here, yet the price column shows 74.525 without a sign.
        r.lPrice = -745250000;
        r.cDuration = RecordLetter::kDay;
        std::memcpy(r.cActivity, "  ", 2);
        return r;
    }

    // Symbol and expiry are typed after ShowView, because opening the window presets its fields
    // and would overwrite them. The other fields keep their presets, among them the instrument
    // FUTCUR. The size is set before the submit because the tests count on four rows to a page.
    std::unique_ptr<ActivityLogInqW> OpenAndSubmit(const char* symbol = "USDINR") {
        auto w = OpenWindow<ActivityLogInqW>(false);
        w->resize(1024, 145);
        w->ShowView(ActivityLogInqW::kOpenParameter, nullptr);
        w->Field(ActivityLogInqW::kSymbolField)->setText(QString::fromLatin1(symbol));
        w->Field(ActivityLogInqW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        w->Submit();
        Deliver();
        return w;
    }
    // Reads four rows whatever the page holds. Rows beyond a short page come back as empty
    // strings, which lets a test also check that old rows were cleared.
    static QStringList Column(const ActivityLogInqW& w, int column) {
        QStringList out;
        for (int r = 0; r < 4; ++r)
            out << w.ActivityGrid()->GetItemText(r, column);
        return out;
    }
    // The reply takes the same route as a message from the host: it is queued for the window and
    // handled when Deliver runs.
    static void PostReply(ActivityLogInqW& w, const QByteArray& reply) {
        gHandler.PostDataMessage(&w, Msg::HostMessage, kMarketCD, reply.constData(),
                                 int(reply.size()));
        Deliver();
    }
    // Packs a host reply in one of two forms: a header with a message text when error is not zero,
    // otherwise a header, a two-byte record count and the records. The orders given are ignored
    // when there is an error.
    static QByteArray Reply(int16_t error, std::initializer_list<double> orders) {
        MessageHeader h{};
        h.transCode = TransCode::ActivityLogReply;
        h.errorCode = error;
        QByteArray out(reinterpret_cast<const char*>(&h), sizeof h);
        if (error) {
            // The text of a rejection is read from byte 54, so the reply is brought to exactly
            // that length before the text is appended.
            out.resize(54);
            out.append("Not your branch");
            return out;
        }
        // The count and the numbers in the records are converted to the host's wire form, while
        // letters are copied as they are. A number added here without ToWire would not match what
        // the window decodes.
        const int16_t n = ToWire(int16_t(orders.size()));
        out.append(reinterpret_cast<const char*>(&n), 2);
        for (const double number : orders) {
            ActivityReplyRecord r{};
            const double wire = ToWire(number);
            std::memcpy(r.orderNumber, &wire, 8);
            // Side 2 is a sell. The stored orders are buys, so an "S" in the grid shows that the
            // row came from a reply and not from the local records.
            r.buySell = ToWire(int16_t(2));
            r.quantity = ToWire(int32_t(5));
            r.price = ToWire(int32_t(745000000));
            std::memcpy(r.activityType, "OM", 2);
            std::memcpy(r.continuationKey, "KEY00009", 8);
            out.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        return out;
    }
};

TEST_F(ActivityLogInqTest, ADealersOwnLogShowsAtOnceAndPages) {
    auto w = OpenAndSubmit();
    EXPECT_FALSE(w->InCriteriaMode());
    // No request may go out here: the rows must have come from the stored records.
    EXPECT_TRUE(m_recorder->requests.empty());
    EXPECT_TRUE(w->ActivityGrid()->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Field(ActivityLogInqW::kSymbolField)->isHidden());
    EXPECT_EQ(Column(*w, 1), (QStringList{"1001", "1002", "1003", "1004"}));
    EXPECT_TRUE(Column(*w, 8)[0].startsWith("74.525")) << Column(*w, 8)[0].toStdString();
    EXPECT_EQ(w->HeaderGrid()->GetItemText(0, 2), "USDINR");
    w->OnPageKey(win::VK_NEXT);
    EXPECT_EQ(Column(*w, 1), (QStringList{"1005", "1006", "", ""}));
    // Paging past the end reports it and leaves the short page standing, so 1005 is still in the
    // first row.
    w->OnPageKey(win::VK_NEXT);
    EXPECT_EQ(w->StatusLine(), "End of list");
    EXPECT_EQ(Column(*w, 1)[0], "1005");
    // The End key shows the last four orders as a full page, not the remainder after whole pages.
    // With six orders it starts at 1003 and repeats two rows of the first page.
    w->OnPageKey(win::VK_END);
    EXPECT_EQ(Column(*w, 1), (QStringList{"1003", "1004", "1005", "1006"}));
    // Each header cell has its tip; the caption cell none.
    CGGrid* header = w->HeaderGrid();
    QStringList tips;
    for (int c = 0; c < 10; ++c) {
        const QPoint at = header->GetCellRect(0, c).center();
        const QPoint global = header->viewport()->mapToGlobal(at);
        // The tip is set to a dash before the event is sent. If the cell has no tip of its own the
        // dash is still there afterwards, which separates "no tip" from a tip left over from the
        // cell before.
        QToolTip::showText(global, QStringLiteral("-"), header->viewport()); // none replaces it
        QHelpEvent e(QEvent::ToolTip, at, global);
        QApplication::sendEvent(header->viewport(), &e);
        tips << (QToolTip::text() == QLatin1String("-") ? QString() : QToolTip::text());
    }
    EXPECT_EQ(tips, (QStringList{"Market Type", "Instrument", "Symbol", "Series", "Expiry Date",
                                 "Strike Price", "Option Type", "", "Time", "Date"}));
    // The column header's tips are the columns' own.
    EXPECT_EQ(w->ActivityGrid()->OnToolTipText(GridDefaults::HeaderId, QPoint(160, 5)),
              "Pro/Cli Ind.");
    // Closing drops the engine and hides the result grid, so the next opening begins again with
    // the criteria.
    w->CloseView();
    EXPECT_EQ(w->Engine(), nullptr);
    EXPECT_FALSE(w->ActivityGrid()->isVisibleTo(w.get()));
}

// A shown log paints the rows of each page it shows: the activity grid's cells, not only its
// frame, are drawn again when Page Down brings the next page or the page comes from the host.
TEST_F(ActivityLogInqTest, EachPageShownIsPaintedOnTheScreen) {
    struct PaintCounter : QObject {
        int paints = 0;
        // Returning false lets the event go on to the viewport, so counting does not stop the
        // painting it measures.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    auto w = OpenAndSubmit();
    w->show();
    Deliver();
    QCoreApplication::processEvents();
    // The filter goes in after the first page has been drawn and pending events are processed.
    // Paints of the first showing are thus not counted, and a count above zero belongs to Page
    // Down.
    w->ActivityGrid()->viewport()->installEventFilter(&counter);
    w->OnPageKey(win::VK_NEXT);
    QCoreApplication::processEvents();
    EXPECT_EQ(Column(*w, 1), (QStringList{"1005", "1006", "", ""}));
    EXPECT_GT(counter.paints, 0);
}

TEST_F(ActivityLogInqTest, AnOrderFromTheListTakesTheContractAndThePriceItWouldMeet) {
    auto w = OpenAndSubmit();
    // The price is filled with "keep" beforehand, so a price the window leaves alone can be told
    // from one it writes. GetOrderDefaults has to return 1 even when it finds no price.
    auto preset = [&](int16_t side) {
        OrderPreset p{};
        p.side = side;
        std::strcpy(p.price, "keep");
        EXPECT_EQ(w->GetOrderDefaults(&p), 1);
        return p;
    };
    // Nothing stored for the contract: the contract alone.
    OrderPreset buy = preset(PresetSide::kBuy);
    EXPECT_EQ(QByteArray(buy.instrument), "FUTCUR");
    EXPECT_EQ(QByteArray(buy.symbol), "USDINR");
    EXPECT_EQ(QByteArray(buy.expiry), "27JAN2022");
    EXPECT_EQ(buy.market, kMarketCD);
    EXPECT_EQ(QByteArray(buy.price), "keep");

    // Token and market type tie this record to the contract of the list. The two prices differ so
    // that the checks below can tell which side was taken.
    MwRowRecord stored{};
    stored.token = 5001;
    stored.marketType = 1;
    stored.column11 = 745000000; // best buy
    stored.column12 = 745250000; // best sell
    ASSERT_EQ(gLocalDB->AddMwRowRecord(&stored, kMarketCD), 0);
    // A buy order meets the best sell, 745250000, written as 74.5250000. A sell order meets the
    // best buy, 745000000, written as 74.5000000. Without a side the price is left as it was.
    EXPECT_EQ(QByteArray(preset(PresetSide::kBuy).price), "74.5250000");
    EXPECT_EQ(QByteArray(preset(PresetSide::kSell).price), "74.5000000");
    EXPECT_EQ(QByteArray(preset(PresetSide::kNone).price), "keep");
}

// The options chain as the window sees it: a window of its kind handing out its selection.
class ChainSource : public CMDIChildView, public CSelectedContractSource {
public:
    // The window kind is what marks this window as the options chain, so it is set on
    // construction, before the inquiry looks for a chain.
    ChainSource() { m_nWindowKind = kWndOptionChain; }
    int GetSelectedContract(ContractDescriptor& out) override {
        out = selected;
        return 1;
    }
    ContractDescriptor selected{};
};

TEST_F(ActivityLogInqTest, OpeningPresetsTheSelectedContractOfALoggedOnMarket) {
    // The capital-market instrument is put in the database on purpose. When EQUITY is then absent
    // from the list, the cause is the missing logon and not missing data.
    Store(Instrument(101, "EQUITY"));
    auto w = OpenWindow<ActivityLogInqW>(false);
    // Hides the same window and opens it again, so that each selection passes through the
    // presetting done in ShowView.
    auto open = [&](const ContractDescriptor& selected) {
        gHandler.m_SelectedContract = selected;
        w->hide();
        w->ShowView(ActivityLogInqW::kOpenParameter, nullptr);
    };
    // Only the derivatives market is logged on: its instruments alone.
    open(Selection("N", "FUTCUR", "USDINR", "27JAN2022"));
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kInstrumentField), "FUTCUR");
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kSymbolField), "USDINR");
    // SelectListItem returns 0 when the list has no such entry and 1 when it has, so it serves
    // here as a test of what the list offers.
    EXPECT_EQ(w->Field(ActivityLogInqW::kInstrumentField)->SelectListItem("EQUITY", 0, 0), 0);
    EXPECT_EQ(w->StatusLine(), "");
    // A derivatives contract's market type is "N" alone; a capital-market instrument typed in
    // offers every letter.
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kMarketField), "N");
    EXPECT_EQ(w->Field(ActivityLogInqW::kMarketField)->SelectListItem("A", 0, 0), 0);
    // Setting the text is followed by an explicit OnFieldChanged, which rebuilds the market type
    // list for the new instrument. Going back to FUTCUR must take the extra letters away again.
    w->Field(ActivityLogInqW::kInstrumentField)->setText(QStringLiteral("EQUITY"));
    w->OnFieldChanged(ActivityLogInqW::kInstrumentField);
    EXPECT_EQ(w->Field(ActivityLogInqW::kMarketField)->SelectListItem("A", 0, 0), 1);
    w->Field(ActivityLogInqW::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
    w->OnFieldChanged(ActivityLogInqW::kInstrumentField);
    EXPECT_EQ(w->Field(ActivityLogInqW::kMarketField)->SelectListItem("A", 0, 0), 0);

    // A contract of the capital market, not logged on: the defaults, and the user is told.
    open(Selection("N", "EQUITY", "INFY", "27JAN2022"));
    // Nothing of the refused contract may remain: the symbol is the placeholder and not INFY, and
    // the instrument is back to the one that the logged-on market offers.
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kInstrumentField), "FUTCUR");
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kSymbolField), "SYMBOL");
    EXPECT_EQ(w->FieldText(ActivityLogInqW::kForField), "ALL");
    EXPECT_EQ(w->StatusLine(), "Please Log In Appropriate Market Segment ");

    // "Disable Inquiry": a selected spread is no contract of this inquiry; while the options
    // chain is active its contract is asked for at once.
    gApp.m_bDisablePrimary = 1;
    open(Selection("S", "FUTCUR", "USDINR", "27JAN2022"));
    EXPECT_TRUE(w->InCriteriaMode());
    EXPECT_EQ(w->Engine(), nullptr);
    EXPECT_EQ(w->StatusLine(), "");
    auto chain = OpenWindow<ChainSource>(false);
    chain->selected = Selection("N", "FUTCUR", "USDINR", "27JAN2022");
    gApp.SetOptionChainActive(1);
    // The handler's selection is empty this time, so the contract can come from the chain window
    // alone. The log appears although the test never calls Submit.
    open(ContractDescriptor{});
    EXPECT_FALSE(w->InCriteriaMode());
    EXPECT_EQ(Column(*w, 1)[0], "1001");
    // The flags and the selection are held outside the window and would change how later windows
    // open, so they are put back.
    gApp.SetOptionChainActive(0);
    gApp.m_bDisablePrimary = 0;
    gHandler.m_SelectedContract = ContractDescriptor{};
}

TEST_F(ActivityLogInqTest, AnotherUsersLogComesFromTheHost) {
    // This user type sends the inquiry to the host. The six stored orders are still there, so rows
    // numbered from 2001 prove that the page came from the reply.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    auto w = OpenAndSubmit();
    EXPECT_TRUE(w->AwaitingFirstReply());
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    // Byte 86 of a request names the page wanted: 'H' for the first inquiry and the Home key, 'D'
    // for Page Down.
    EXPECT_EQ(m_recorder->requests[0][86], 'H');
    PostReply(*w, Reply(0, {2001, 2002}));
    EXPECT_FALSE(w->InCriteriaMode());
    EXPECT_EQ(Column(*w, 1), (QStringList{"2001", "2002", "", ""}));
    EXPECT_EQ(Column(*w, 3)[0], "S");

    // A request that cannot be posted says so, and the next key asks again.
    m_recorder.reset();
    w->OnPageKey(win::VK_NEXT);
    EXPECT_EQ(w->StatusLine(), "Communications has failed - Call Support");
    // The recorder had been taken away, which made the post fail. The new one starts with an empty
    // list, so a count of one means the key pressed after the failure did send its request.
    m_recorder = std::make_unique<RequestRecorder>();
    w->OnPageKey(win::VK_NEXT);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0][86], 'D');

    // A later rejection keeps the page.
    PostReply(*w, Reply(16001, {}));
    // Once a page has been shown, a rejection changes the status line and nothing else. Only a
    // rejected first reply returns to the criteria.
    EXPECT_EQ(w->StatusLine(), "Not your branch");
    EXPECT_EQ(Column(*w, 1)[1], "2002");
}

// A page request the host never answers is given up at the reply time limit: the next page key
// asks again, and the late page of the given-up request changes nothing.
TEST_F(ActivityLogInqTest, AnUnansweredPageRequestIsGivenUpAtTheTimeLimit) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    auto w = OpenAndSubmit();
    PostReply(*w, Reply(0, {2001, 2002, 2003, 2004}));
    ASSERT_FALSE(w->InCriteriaMode());
    // This request stays unanswered. It is the second one recorded, after the inquiry itself.
    w->OnPageKey(win::VK_NEXT);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 2u);
    // Pending: a further key sends nothing.
    w->OnPageKey(win::VK_HOME);
    Deliver();
    EXPECT_EQ(m_recorder->requests.size(), 2u);

    // The period is checked first, then the timer message is sent by hand, so the test does not
    // wait the 30 seconds. Afterwards a period of 0 shows that the timer was stopped.
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), ActivityLogInqW::kReplyTimer), 30000u);
    win::SendMessage(w->GetSafeHwnd(), win::WM_TIMER, ActivityLogInqW::kReplyTimer, 0);
    EXPECT_EQ(w->StatusLine(), "No reply from the host; try again.");
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), ActivityLogInqW::kReplyTimer), 0u);
    // This page answers the request already given up, so 3001 must not appear and 2001 stays in
    // the first row.
    PostReply(*w, Reply(0, {3001}));
    EXPECT_EQ(Column(*w, 1)[0], "2001");

    // Giving up ends the pending state, so the Home key that was ignored before now sends the
    // third request, and its reply is shown.
    w->OnPageKey(win::VK_HOME);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 3u);
    EXPECT_EQ(m_recorder->requests[2][86], 'H');
    PostReply(*w, Reply(0, {1001}));
    EXPECT_EQ(Column(*w, 1)[0], "1001");
}

// Asked again before the first inquiry's page came: that page is not the new inquiry's.
TEST_F(ActivityLogInqTest, APageOwedToAnEarlierInquiryIsNotShown) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    auto w = OpenAndSubmit();
    // The second submit goes out while the first reply is still owed. The replies made here carry
    // nothing that names their inquiry, so the window has to go by order of arrival: 2001 is
    // dropped and 2101 is shown.
    w->Submit();
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 2u);
    PostReply(*w, Reply(0, {2001}));
    EXPECT_TRUE(w->AwaitingFirstReply());
    PostReply(*w, Reply(0, {2101}));
    EXPECT_FALSE(w->InCriteriaMode());
    EXPECT_EQ(Column(*w, 1)[0], "2101");
}

TEST_F(ActivityLogInqTest, ARejectedFirstReplyOrABadContractBringsTheCriteriaBack) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    auto w = OpenAndSubmit();
    w->show();
    // With no page to fall back on, a rejection brings the criteria back, shows the host's text
    // and puts the focus on the symbol, ready for a correction.
    PostReply(*w, Reply(16001, {}));
    EXPECT_TRUE(w->InCriteriaMode());
    EXPECT_FALSE(w->Field(ActivityLogInqW::kSymbolField)->isHidden());
    EXPECT_EQ(w->StatusLine(), "Not your branch");
    EXPECT_EQ(w->focusWidget(), w->Field(ActivityLogInqW::kSymbolField));

    // No contract is stored for this symbol, so the submit is refused before any engine is made
    // and the criteria stay in view.
    w->Field(ActivityLogInqW::kSymbolField)->setText(QStringLiteral("JPYINR"));
    w->Submit();
    EXPECT_EQ(w->StatusLine(), "Not a valid contract");
    EXPECT_FALSE(w->Field(ActivityLogInqW::kSymbolField)->isHidden());
    EXPECT_EQ(w->Engine(), nullptr);
}

TEST_F(ActivityLogInqTest, ExportCopyAndAPickedClient) {
    auto w = OpenAndSubmit();
    const QString good = QDir::currentPath() + "/activity.TXT";
    // The lambda takes the place of the file dialog and returns a fixed path. It refers to the
    // local string, so it must not outlive this test.
    ActivityLogInqW::s_fnChooseExportFile = [&](QWidget*) { return good; };
    w->OnContextCommand(ActivityLogInqW::kCmdExport);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is opened without text mode, so the line ends compared are the bytes as written, CR
    // and LF.
    EXPECT_TRUE(bytes.startsWith(QByteArray(47, ' ') + "ACTIVITY  LOG  REPORT\r\n\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n  End of ACTIVITY  LOG  REPORT\r\n"));
    EXPECT_EQ(w->StatusLine(), "");

    // The folder "none" does not exist, so the write fails and the status line has to name the
    // full path.
    const QString bad = QDir::currentPath() + "/none/activity.csv";
    ActivityLogInqW::s_fnChooseExportFile = [&](QWidget*) { return bad; };
    w->OnContextCommand(ActivityLogInqW::kCmdExport);
    EXPECT_EQ(w->StatusLine(), "Unable to write the file " + bad);

    w->OnContextCommand(ActivityLogInqW::kCmdCopy);
    // The cell may be padded with spaces before the next tab, so the pattern allows for them.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QRegularExpression("\t1001 *\t")));

    // The picker's choice goes into "For".
    ActivityLogInqW* picker = w.get();
    picker->ShowView(ActivityLogInqW::kOpenParameter, nullptr);
    ClientRecord client{};
    std::strcpy(client.accountNumber, "CL42");
    // The chosen client reaches the window as a posted message carrying the whole record, and the
    // account number is what ends up in the field.
    gHandler.PostDataMessage(picker, Msg::ClientChosen, 0, &client, int(sizeof client));
    Deliver();
    EXPECT_EQ(picker->Field(ActivityLogInqW::kForField)->text(), "CL42");
}

TEST_F(ActivityLogInqTest, SystemConfigurationOpensOnTheAppearanceOfThisWindow) {
    auto w = OpenAndSubmit();
    int page = -1, kind = -1;
    // The command runs a modal dialog and does not return until it is closed. The timer therefore
    // has to be set beforehand: it fires inside the dialog's own event loop, notes the page and
    // the kind, and cancels the dialog. If no such sheet is active, both values stay at -1 and the
    // checks fail.
    QTimer::singleShot(0, [&] {
        if (auto* sheet = qobject_cast<CSysConfiguration*>(QApplication::activeModalWidget())) {
            page = sheet->GetActiveIndex();
            kind = gApp.m_nLastColourKind;
            sheet->PressCancel();
        }
    });
    w->OnContextCommand(ActivityLogInqW::kCmdSystemConfig);
    EXPECT_EQ(page, CSysConfiguration::kAppearancePage);
    EXPECT_EQ(kind, kWndActivityLogInq);
    gApp.m_nSysConfigPage = gApp.m_nLastColourKind = gApp.m_nLastColourInstance = 0;
}

TEST_F(ActivityLogInqTest, TheCriteriaReadApartAtEveryScreenWidth) {
    auto w = OpenWindow<ActivityLogInqW>(false);
    w->show();
    for (const float x : {1.0f, 1.28f, 2.0f})
        ExpectScopeRowApart(*w, x, ActivityLogInqW::kMemberLabel, ActivityLogInqW::kMemberField, 5);
    SaveGrab(w->grab().toImage(), "activity-criteria-1600.png");
}

TEST_F(ActivityLogInqTest, GrabOfTheResultList) {
    // 03JAN2022 10:00:00 at the exchange.
    ExchangeTime::SetClock(
        [] { return (qint64(1325671200) + ExchangeTime::kHostEpochUnix) * 1000; });
    // The clock has to be set before this call, because the header shows the time at which the log
    // was taken.
    auto w = OpenAndSubmit();
    w->resize(1024, 145);
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "activity-results.png");

    // The contract and the time of the log, the columns, and the first page of four orders, each
    // text within its column.
    QStringList header;
    for (int c = 0; c < int(w->HeaderGrid()->GetColumnCount()); ++c)
        header << w->HeaderGrid()->GetItemText(0, c);
    EXPECT_EQ(header, (QStringList{"N", "FUTCUR", "USDINR", "", "27JAN2022", "", "",
                                   "Activity Log as of", "10:00:00", "03Jan2022"}));
    CGGrid* grid = w->ActivityGrid();
    QStringList titles;
    for (int c = 0; c < int(grid->GetColumnCount()); ++c)
        titles << grid->GetColumnTitle(c);
    EXPECT_EQ(titles, (QStringList{"User id", "Order Number", "Pro/Cli", "Buy/Sell", "O/C", "V/U",
                                   "Participant", "Quantity", "Price", "Duration/Trade No", "GTD",
                                   "DQ", "Sp. Terms", "Min Fill", "Trg Price", "Activity Ind.",
                                   "Activity Time", "Order Type"}));
    // At 1024 pixels every heading still reads whole.
    for (int c = 0; c < int(grid->GetColumnCount()); ++c)
        EXPECT_GE(grid->GetColumnWidth(c), grid->GetTitleWidth(c)) << titles[c].toStdString();
    // Text widths are measured in the grid's own font, since another font would make the
    // comparison with the column widths meaningless.
    const QFontMetrics metrics(grid->GetFont());
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        QStringList row;
        for (int c = 0; c < int(grid->GetColumnCount()); ++c) {
            row << grid->GetItemText(r, c);
            EXPECT_LE(metrics.horizontalAdvance(row.back()), grid->GetColumnWidth(c));
        }
        // The activity time runs from 00:00:01 to 00:00:04, as Order stores its number as seconds.
        // The two blanks before it are the stored activity code and are shown unchanged.
        EXPECT_EQ(row, (QStringList{"7", QString::number(1001 + r), "C", "B", "O", "", "", "100",
                                    "74.5250000", "DAY", "", "", "", "", "", "  ",
                                    QStringLiteral("00:00:0%1").arg(r + 1), " "}))
            << row.join(QLatin1Char('|')).toStdString();
    }

    w->CloseView();
    w->ShowView(ActivityLogInqW::kOpenParameter, nullptr);
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "activity-criteria.png");

    // The criteria again, for the next inquiry: every caption and each field's text whole.
    QStringList captions;
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().trimmed().isEmpty())
            captions << label->text().trimmed();
    // findChildren returns the labels in the order they were created, so sorting frees the check
    // from the layout of the form.
    captions.sort();
    EXPECT_EQ(captions,
              QStringList({"Activity Log", "Branch", "Dealer", "Expiry", "For", "Instrument", "Mkt",
                           "Opt. Type", "Pos", "Series", "Strike", "Symbol", "TM"}));
    using W = ActivityLogInqW;
    const std::pair<int, const char*> fields[] = {
        {W::kMarketField, "N"},    {W::kInstrumentField, "FUTCUR"}, {W::kSymbolField, "SYMBOL"},
        {W::kSeriesField, ""},     {W::kExpiryField, "DDMMMYYYY"},  {W::kStrikeField, ""},
        {W::kOptionTypeField, ""}, {W::kMemberField, "M0001"},      {W::kBranchField, "3"},
        {W::kDealerField, "7"},    {W::kForField, "ALL"},           {W::kPosField, "ALL"}};
    ASSERT_NO_FATAL_FAILURE(ExpectFieldsShown(*w, fields));
    // An empty function takes the fixed clock away again, as it would otherwise hold for the tests
    // that follow.
    ExchangeTime::SetClock({});
}

} // namespace
