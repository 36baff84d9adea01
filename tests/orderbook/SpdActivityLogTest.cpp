// The spread activity log: its rows, its filters, the inquiry task that opens it, and its
// reports.

#include "orderbook/SpdActivityLog.h"

#include "controls/GGrid.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QDir>
#include <QFile>

#include <climits>

namespace {

using namespace logtest;

// One activity of a spread of the member for client C001, leg 1 selling.
SpdOrderRecord Activity(int16_t code, double number = 77) {
    // The defaults make a day order of 10 with 4 remaining, and the cases change what they test.
    // Zeroing first leaves flags such as iColFlag at 0.
    SpdOrderRecord r{};
    r.iOrderTradeStatus = code;
    r.iLatestStatus = 1;
    r.dOrderNumber = number;
    r.iNumLegs = 1;
    r.leg1.iBuySell = 2;
    r.leg2.iBuySell = 1;
    r.leg1.lVolume = 10;
    r.leg1.lTotalVolRemaining = 4;
    // A fill number of -1 stands for no trade on that leg and leaves its number cell empty, while
    // {601, 3} shows 601 and makes 3 the quantity of the row.
    r.fill1 = {-1, 0};
    r.fill2 = {-1, 0};
    // Prices are stored in units of 1/10,000,000, so this is -0.025; the row shows it without its
    // sign, as 0.0250.
    r.lPriceDifference = -250000;
    SetFieldText(r.cBrokerId, "M0001");
    SetFieldText(r.cAccountNumber, "C001");
    SetFieldText(r.cParticipant, "P0001");
    r.cDuration = '0';
    r.lLastModified = 3600 * 10 + 61; // 10:01:01 of the first day
    return r;
}

// Runs small changes to one base activity through RowCells, without a window or database. The
// quantity cell depends on the activity: the volume (10) when entered or modified, the quantity of
// the fill for a trade, what remains (4) when cancelled.
TEST(SpdActivityRows, OneRowPerActivity) {
    struct Case {
        const char* name;
        std::function<void(SpdOrderRecord&)> change;
        QStringList cells; // Buy/Sell, quantity, price diff, status, num1, num2, duration, type
        bool refill;
    };
    const auto code = [](int16_t c) { return [c](SpdOrderRecord& r) { r.iOrderTradeStatus = c; }; };
    const Case cases[] = {
        {"entered", code(1), {"BSP", "10", "0.0250", " ", "", "", "DAY", ""}, false},
        {"modified", code(2), {"BSP", "10", "0.0250", "SOM", "", "", "DAY", ""}, false},
        {"trade on leg 1",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 3;
             r.fill1 = {601, 3};
         },
         {"BSP", "3", "0.0250", "PT", "601", "", "DAY", ""},
         false},
        {"trade on leg 2",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 4;
             r.fill2 = {702, 4};
         },
         {"BSP", "4", "0.0250", "FT", "", "702", "DAY", ""},
         false},
        {"cancelled", code(5), {"BSP", "4", "0.0250", "SOC", "", "", "DAY", ""}, false},
        {"zero difference",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 1;
             r.lPriceDifference = 0;
         },
         {"BSP", "10", "0.0000", " ", "", "", "DAY", ""},
         false},
        {"sell spread, IOC",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 1;
             // With the sides swapped leg 1 buys, and the indicator turns from BSP to SSP.
             r.leg1.iBuySell = 1;
             r.leg2.iBuySell = 2;
             r.lPriceDifference = 250000;
             r.cDuration = '1';
         },
         {"SSP", "10", "0.0250", " ", "", "", "IOC", ""},
         false},
        {"most negative stored difference",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 1;
             // INT32_MIN has no positive counterpart in 32 bits: 2147483648 is one more than the
             // largest int32_t. The cell is expected to show that largest value, 214.7483647.
             r.lPriceDifference = INT32_MIN;
             r.cDuration = '2';
         },
         {"BSP", "10", "214.7483647", " ", "", "", "", ""},
         false},
        {"COL trade, shown",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 3;
             r.iColFlag = 1;
             r.fill1 = {601, 3};
         },
         {"BSP", "3", "0.0250", "PT", "601", "", "DAY", ""},
         false},
        {"COL trade, refilled",
         [](SpdOrderRecord& r) {
             r.iOrderTradeStatus = 3;
             // The record is the same as in the case before; the type cell reads COL because
             // RowCells is told that this is a refill.
             r.iColFlag = 1;
             r.fill1 = {601, 3};
         },
         {"BSP", "3", "0.0250", "PT", "601", "", "DAY", "COL"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpdOrderRecord r = Activity(1);
        c.change(r);
        // Seven decimals are needed to see the last digit of 214.7483647.
        const int decimals = c.cells[2].contains(u"214.") ? 7 : 4;
        const QStringList cells = SpdActivity::RowCells(r, decimals, c.refill);
        // These are the cells that the table lists. The order number, participant and account in
        // cells 1, 5 and 6 do not change between the cases and are checked separately.
        EXPECT_EQ((QStringList{cells[0], cells[2], cells[3], cells[4], cells[7], cells[8], cells[9],
                               cells[11]}),
                  c.cells);
        EXPECT_EQ(cells[1], u"77");
        EXPECT_EQ(cells[5], u"P0001");
        EXPECT_EQ(cells[6], u"C001");
    }
}

// The two records differ in their account alone. The one under the member's code M0001, the same
// text as its cBrokerId, passes as PRO. "CLIENT A/C" without an account keeps neither, and asking
// for M0001 there does not bring up the pro record.
TEST(SpdActivityRows, Filters) {
    SpdOrderRecord pro = Activity(1), client = Activity(1);
    SetFieldText(pro.cAccountNumber, "M0001");
    struct Case {
        const char* filter;
        const char* account;
        bool pro, client;
    };
    const Case cases[] = {
        {"ALL", "", true, true},
        {"PRO", "", true, false},
        {"ALL CLIENTS", "", false, true},
        {"CLIENT A/C", "", false, false},
        {"CLIENT A/C", "C001", false, true},
        {"CLIENT A/C", "M0001", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + "/" + c.account);
        EXPECT_EQ(SpdActivity::Keeps(pro, QLatin1String(c.filter), c.account), c.pro);
        EXPECT_EQ(SpdActivity::Keeps(client, QLatin1String(c.filter), c.account), c.client);
    }
}

// Fixture for the tests with a window. The member legs holds the pair that is asked for and
// StoreActivity writes records for that same pair, so the two must be changed together.
class SpdActivityLogTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        for (int n = 0; n < 2; ++n) {
            ContractCriteria& c = legs[n];
            SetFieldText(c.marketType, "N");
            SetFieldText(c.instrumentName, "FUTCUR");
            SetFieldText(c.symbol, "USDINR");
            SetFieldText(c.expiry, n == 0 ? "28JAN2026" : "25FEB2026");
            SetFieldText(c.strike, "-1");
            SetFieldText(c.optionType, "XX");
        }
    }
    void TearDown() override {
        // The chooser is static, and the Reports test sets it to a lambda that refers to a local
        // path, so it must not outlast that test.
        CSpdActivityLog::s_fnChooseExportFile = nullptr;
        LogFixture::TearDown();
    }
    static void StoreActivity(SpdOrderRecord r) {
        // The record is a copy, so the caller's stays as it was. The strike -1 and the dates below
        // are the numeric form of the texts in legs: 28JAN2026 is Expiry(2026, 1, 28).
        r.leg1.lStrikePrice = r.leg2.lStrikePrice = -1;
        SetFieldText(r.cLeg1Instrument, "FUTCUR");
        SetFieldText(r.cLeg1Symbol, "USDINR");
        SetFieldText(r.cLeg2Instrument, "FUTCUR");
        SetFieldText(r.cLeg2Symbol, "USDINR");
        SetFieldText(r.leg1.cOptionType, "XX");
        SetFieldText(r.leg2.cOptionType, "XX");
        r.leg1.lExpiryDate = Expiry(2026, 1, 28);
        r.leg2.lExpiryDate = Expiry(2026, 2, 25);
        Store(IdvRec::SPD_ORDER, r, kSlot);
    }
    // Stores three activities of order 77: the entry and a leg 1 trade for client C001, and a leg
    // 2 trade under the member's code M0001. The filters thus have two client rows and one pro row
    // to tell apart.
    void StoreThree() {
        StoreActivity(Activity(1));
        SpdOrderRecord pt = Activity(3);
        pt.fill1 = {601, 3};
        StoreActivity(pt);
        SpdOrderRecord ft = Activity(4);
        ft.fill2 = {702, 7};
        SetFieldText(ft.cAccountNumber, "M0001");
        StoreActivity(ft);
    }
    // Reads the column down to the last grid row, blank filler rows included, so the tests compare
    // the first few texts and use an empty one to see where the list ends.
    static QStringList Column(CGGrid* g, int column) {
        QStringList texts;
        for (int r = 0; r < int(g->GetRowCount()); ++r)
            texts << g->GetItemText(r, column);
        return texts;
    }
    ContractCriteria legs[2]{};
};

// The inquiry task brings the one log window up with the pair's activities: three records
// give seven rows, the legs in the strip, the futures' strikes and option types left empty.
TEST_F(SpdActivityLogTest, TaskShowsThePair) {
    StoreThree();
    auto log = Open<CSpdActivityLog>();
    CSpdActivityTask task;
    int16_t result = 0;
    ASSERT_EQ(task.StartSpread(legs, int(sizeof legs), &result), 1);
    CGGrid* rows = log->Grid(CSpdActivityLog::kActivityGridId);
    EXPECT_EQ(rows->GetRowCount(), 7u);
    EXPECT_EQ(Column(rows, 4).mid(0, 4), (QStringList{" ", "PT", "FT", ""}));
    EXPECT_EQ(Column(rows, 2).mid(0, 3), (QStringList{"10", "3", "7"}));
    EXPECT_TRUE(log->CaptionText().startsWith(u"Spread Activity Log as of   "));
    CGGrid* strip = log->Grid(CSpdActivityLog::kLegGridId);
    EXPECT_EQ(strip->GetItemText(0, 2), u"USDINR");
    EXPECT_EQ(strip->GetItemText(0, 10), u"25FEB2026");
    EXPECT_EQ(strip->GetItemText(0, 4), QString());
    EXPECT_EQ(log->FilterText(), u"ALL");

    // Enter in a filter field reads the pair again from the strip.
    ContractCriteria again[2];
    log->LegsFromStrip(again);
    // Both keys start zeroed because they are compared as raw bytes. The strip shows no strike or
    // option type for a future, yet its key must equal the one built from "-1" and "XX".
    SpdOrderLegs a{}, b{};
    ASSERT_TRUE(SpdActivity::BuildKey(legs, &a));
    ASSERT_TRUE(SpdActivity::BuildKey(again, &b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    log->RefillActivities(again, QStringLiteral("PRO"), {});
    EXPECT_EQ(Column(rows, 4).mid(0, 2), (QStringList{"FT", ""}));
    EXPECT_EQ(rows->GetRowCount(), 7u);
    // Without an account this filter keeps no row, so the first status is already empty.
    log->RefillActivities(again, QStringLiteral("CLIENT A/C"), {});
    EXPECT_EQ(Column(rows, 4).mid(0, 1), QStringList{""});
    log->RefillActivities(again, QStringLiteral("ALL CLIENTS"), {});
    EXPECT_EQ(Column(rows, 4).mid(0, 3), (QStringList{" ", "PT", ""}));

    // A new inquiry replaces the rows and resets the filter.
    for (int i = 0; i < 6; ++i)
        StoreActivity(Activity(2, 80 + i));
    ASSERT_EQ(task.StartSpread(legs, int(sizeof legs), &result), 1);
    // Three earlier records and six new ones need nine rows; the three alone gave seven, the rest
    // of them blank.
    EXPECT_EQ(rows->GetRowCount(), 9u);
    EXPECT_EQ(log->FilterText(), u"ALL");
}

// Down in the filter field reaches the window (the field's packed notification block read as it
// lies): the filter steps on, and "CLIENT A/C" opens the account field.
TEST_F(SpdActivityLogTest, DownInTheFilterFieldStepsTheFilter) {
    StoreThree();
    auto log = Open<CSpdActivityLog>();
    CSpdActivityTask task;
    int16_t result = 0;
    ASSERT_EQ(task.StartSpread(legs, int(sizeof legs), &result), 1);
    QWidget* filter = log->GetInput(CSpdActivityLog::kFilterInput);
    // The filter steps from ALL to PRO to CLIENT A/C. The notification is posted, so the queue has
    // to be delivered before the text is read.
    for (const char* expected : {"PRO", "CLIENT A/C"}) {
        wintest::PressAndRelease(filter, Qt::Key_Down);
        wintest::DeliverPosted();
        EXPECT_EQ(log->FilterText(), QLatin1String(expected));
    }
    EXPECT_TRUE(log->GetInput(CSpdActivityLog::kAccountInput)->isEnabled());
}

// The export (text form) and the print body: title, the strip behind 12 blanks, the grid with
// its heading, each line after an empty one, and the end line.
TEST_F(SpdActivityLogTest, Reports) {
    StoreThree();
    auto log = Open<CSpdActivityLog>();
    log->show();
    log->ShowView(0, legs);
    // The condition is never true, so this just lets the event loop run for 20 ms.
    wintest::PumpUntil([] { return false; }, 20);
    const QString path = QDir::currentPath() + QStringLiteral("/spread.txt");
    CSpdActivityLog::s_fnChooseExportFile = [&](QWidget*) { return path; };
    log->OnMenuCommand(CSpdActivityLog::kCmdExport);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 8) << lines.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(lines[0], u"                                       SPREAD  ACTIVITY  LOG  REPORT");
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("            N       FUTCUR       USDINR")))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString());
    EXPECT_TRUE(lines[4].startsWith(u"Buy/Sell Ind.       Order No.")) << lines[4].toStdString();
    EXPECT_TRUE(lines[6].startsWith(u"BSP")) << lines[6].toStdString();
    EXPECT_TRUE(lines.contains(
        u"                                         End of SPREAD  ACTIVITY  LOG  REPORT"));

    const QStringList body = log->PrintBody();
    ASSERT_GE(body.size(), 4);
    // Print sets its columns closer than the export: six blanks after N instead of seven, and two
    // after "Buy/Sell Ind." instead of seven.
    EXPECT_TRUE(body[1].startsWith(QStringLiteral("            N      FUTCUR      USDINR")))
        << body[1].toStdString();
    EXPECT_GE(body[1].size(), body[3].size());
    EXPECT_TRUE(body[3].startsWith(u"Buy/Sell Ind.  Order No.")) << body[3].toStdString();
    const QStringList copy = log->CopyLines();
    // The copy has its own end line, with one blank between SPREAD and ACTIVITY where the export
    // has two.
    EXPECT_EQ(copy.back(),
              u"                                    End of SPREAD ACTIVITY  LOG  REPORT");
}

} // namespace
