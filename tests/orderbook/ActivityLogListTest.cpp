// The activity log's result list: the column rules of a row, the contract header, the status
// texts of paging, and the export, clipboard and print forms of what the grids show.

#include "orderbook/ActivityLogList.h"
#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "controls/GridTypes.h"
#include "orderbook/ActivityCodes.h"
#include "printing/ReportFile.h"
#include "tests/support/Sandbox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks the text side of the activity log without the inquiry window: a row becomes eighteen
// cells, criteria become a header line, and the two grids become export, clipboard and print
// lines. Times are seconds counted from 1 January 1980, so 27 January 2022 09:15:07 is 15367 days
// and 33307 seconds, or 1327742107. The report tests share a fixture whose grids already hold one
// order and one trade. They read the grids and not the query, so FillHeader and FillPage must have
// run before any lines are made.
int32_t HostTime(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return int32_t(QDate(1980, 1, 1).daysTo(QDate(y, m, d)) * 86400 + h * 3600 + mi * 60 + s);
}

// A plain day order that the cases change field by field. The order number has sixteen digits but
// lies below 2 to the power 53, so the double holds it exactly and the cell can be compared digit
// for digit.
ActivityRow OrderRow(const char* type = "OM") {
    ActivityRow r{};
    r.userId = 7;
    std::strcpy(r.participant, "PART1");
    r.orderNumber = 2022012700000123.0;
    r.buySell = 1;
    r.quantity = 100;
    r.price = 745250000;
    r.terms = ActivityTerms::kDay;
    r.tradeNumber = 0;
    std::strcpy(r.activityType, type);
    r.activityTime = HostTime(2022, 1, 27, 9, 15, 7);
    r.priceType = ActivityPriceType::kLimit;
    r.openClose = 'O';
    r.coverUncover = 'V';
    r.proClient = ProClient::kClient;
    return r;
}

TEST(ActivityLogCells, ColumnRules) {
    // A case names the cells it cares about and no others. Its change is a function pointer, so
    // the lambdas in the table cannot capture anything.
    struct Case {
        const char* name;
        void (*change)(ActivityRow&);
        int marketType;
        std::vector<std::pair<int, QString>> cells;
    } cases[] = {
        {"a day order",
         [](ActivityRow&) {},
         1,
         {{0, "7"},
          {1, "2022012700000123"},
          {2, "C"},
          {3, "B"},
          {4, "O"},
          {5, "V"},
          {6, "PART1"},
          {7, "100"},
          {8, "74.5250"},
          {9, "DAY"},
          {10, ""},
          {11, ""},
          {12, ""},
          {13, ""},
          {14, ""},
          {15, "OM"},
          {16, "09:15:07"},
          {17, " "}}},
        {"market", [](ActivityRow& r) { r.priceType = '2', r.price = 0; }, 1, {{8, "MARKET"}}},
        {"ATA whatever the price type",
         [](ActivityRow& r) { r.priceType = '2', r.price = 0; },
         4,
         {{8, "ATA"}}},
        {"ATO", [](ActivityRow& r) { r.priceType = '1'; }, 1, {{8, "ATO"}}},
        {"GTD and its date",
         [](ActivityRow& r) { r.terms = 0, r.goodTillDate = HostTime(2022, 2, 3); },
         1,
         {{9, "GTD"}, {10, "03FEB2022"}}},
        {"IOC, DQ, pro, sell, BOC",
         [](ActivityRow& r) {
             // Side 2 is written "S", and order type 2 is written "BOC" where the plain order has
             // a single blank.
             r.terms = ActivityTerms::kImmediateOrCancel, r.disclosedQuantity = 40;
             r.proClient = ProClient::kPro, r.buySell = 2, r.colOrderType = 2;
         },
         1,
         {{9, "IOC"}, {11, "40"}, {2, "P"}, {3, "S"}, {17, "BOC"}}},
        {"AON,MF with the trigger price",
         [](ActivityRow& r) {
             // The terms are bits that combine. The duration bit gives column 9 and the other two
             // are joined as "AON,MF" in column 12. In the next case MF stands without a duration
             // bit, and column 9 falls back to GTD.
             r.terms = ActivityTerms::kGoodTillCancelled | ActivityTerms::kAllOrNone |
                       ActivityTerms::kMinimumFill;
             r.minFillQuantity = 30, r.triggerPrice = 745000000;
         },
         1,
         {{9, "GTC"}, {12, "AON,MF"}, {13, "30"}, {14, "74.5000"}}},
        {"MF alone",
         [](ActivityRow& r) { r.terms = ActivityTerms::kMinimumFill; },
         1,
         {{12, "MF"}, {9, "GTD"}}},
        {"a trade row",
         [](ActivityRow& r) {
             // Three bytes are copied so that the terminating zero goes along. A trade row shows
             // its trade number in place of the duration and leaves columns 10 to 14 blank, even
             // though a disclosed quantity and a trigger price are set here.
             std::memcpy(r.activityType, "B ", 3);
             r.tradeNumber = 9001, r.terms = 0, r.disclosedQuantity = 40, r.triggerPrice = 5;
         },
         1,
         {{9, "9001"}, {10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {15, "B "}}},
    };
    for (const Case& c : cases) {
        // A fresh row for each case keeps one case's changes out of the next.
        ActivityRow row = OrderRow();
        c.change(row);
        // The last argument sets the decimals: with 4, the price 745250000 is written 74.5250.
        const QStringList cells = ActivityLog::ActivityCells(row, c.marketType, 4);
        // The count is asserted because the loop below indexes the cells by column number.
        ASSERT_EQ(cells.size(), ActivityLog::kActivityColumns);
        for (const auto& [column, text] : c.cells)
            EXPECT_EQ(cells[column], text) << c.name << " column " << column;
    }
}

TEST(ActivityLogCells, HeaderAndStatusTexts) {
    ActivityLogCriteria c{};
    std::strcpy(c.marketType, "N");
    std::strcpy(c.instrument, "OPTCUR");
    std::strcpy(c.symbol, "USDINR");
    std::strcpy(c.expiry, "27JAN2022");
    std::strcpy(c.strike, "74.25");
    std::strcpy(c.optionType, "CE");
    // The expiry is passed through as typed, in capitals, while the date of the log is formatted
    // here with a mixed-case month.
    EXPECT_EQ(ActivityLog::HeaderCells(c, HostTime(2022, 1, 20, 10, 5, 9)),
              (QStringList{"N", "OPTCUR", "USDINR", "", "27JAN2022", "74.25", "CE",
                           "Activity Log as of", "10:05:09", "20Jan2022"}));
    std::strcpy(c.strike, "-1");
    // A strike of -1 marks a future. It blanks the option type too, although "CE" is still in the
    // criteria.
    const QStringList future = ActivityLog::HeaderCells(c, 0);
    EXPECT_EQ(future[5], "");
    EXPECT_EQ(future[6], "");
    EXPECT_EQ(ActivityLog::EmptyPageStatus(CActivityQuery::kPrevPage),
              "First page is being viewed");
    // Running off either end has a text of its own. An empty first or last page says nothing,
    // since no page was passed to get there.
    EXPECT_EQ(ActivityLog::EmptyPageStatus(CActivityQuery::kNextPage), "End of list");
    EXPECT_EQ(ActivityLog::EmptyPageStatus(CActivityQuery::kFirstPage), "");
    EXPECT_EQ(ActivityLog::EmptyPageStatus(CActivityQuery::kLastPage), "");
}

// Two grids showing a header and a page of two rows.
class ActivityLogReportTest : public Sandbox {
protected:
    // The grids are formatted before they are filled, and the query is filled in by hand in place
    // of a real inquiry. The width of 1900 pixels gives all the columns room at scale 1.0.
    void SetUp() override {
        Sandbox::SetUp();
        auto make = [&](uint32_t id, int top) {
            GridCreateParams p;
            p.parent = &m_parent;
            p.id = id;
            p.rect = QRect(2, top, 1900, 100);
            p.style = ctrl::WS_VISIBLE;
            return std::make_unique<win::Final<CGGrid>>(p);
        };
        m_parent.resize(1920, 300);
        header = make(1, 10);
        activity = make(2, 120);
        ActivityLog::FormatGrids(*header, *activity, 1.0f);
        ActivityLogCriteria c{};
        std::strcpy(c.marketType, "N");
        std::strcpy(c.instrument, "FUTCUR");
        std::strcpy(c.symbol, "USDINR");
        std::strcpy(c.expiry, "27JAN2022");
        std::strcpy(c.strike, "-1");
        ActivityLog::FillHeader(*header, ActivityLog::HeaderCells(c, HostTime(2022, 1, 20, 10)));
        query.m_nMarketType = 1;
        query.m_nRowCount = 2;
        query.m_Rows[0] = OrderRow("  ");
        // The second row is a trade, and its number 9001 serves the tests below as the mark of
        // that row.
        query.m_Rows[1] = OrderRow("B ");
        query.m_Rows[1].tradeNumber = 9001;
        // A page with rows returns an empty status; a text comes back when there is nothing to
        // show.
        EXPECT_EQ(ActivityLog::FillPage(*activity, query, CActivityQuery::kFirstPage, 4), "");
        m_parent.show();
    }
    // The grids are released first, while their parent widget and the sandbox still exist.
    void TearDown() override {
        activity.reset();
        header.reset();
        Sandbox::TearDown();
    }
    QWidget m_parent;
    std::unique_ptr<CGGrid> header, activity;
    CFOActivityQuery query;
};

TEST_F(ActivityLogReportTest, ExportCopyAndPrintForms) {
    // The name decides the form and no file is written here: ".TXT" gives columns padded with
    // blanks, ".csv" puts commas between the padded cells.
    const QStringList txt = ActivityLog::ExportLines(*header, *activity, "a.TXT");
    ASSERT_GE(txt.size(), 9);
    EXPECT_EQ(txt[0], QString(47, ' ') + "ACTIVITY  LOG  REPORT");
    EXPECT_EQ(txt[1], "");
    EXPECT_TRUE(txt[2].startsWith(QString(12, ' ') + "N       FUTCUR       USDINR"))
        << txt[2].toStdString();
    EXPECT_EQ(txt[3], "");
    EXPECT_TRUE(txt[4].startsWith("User id         Order Number         Pro/Cli       Buy/Sell"))
        << txt[4].toStdString();
    EXPECT_TRUE(txt[6].startsWith(
        "7             2022012700000123       C             B              O         V"))
        << txt[6].toStdString();
    EXPECT_TRUE(txt[8].contains("  9001  ")) << txt[8].toStdString();
    EXPECT_EQ(txt.mid(txt.size() - 2), (QStringList{"", "  End of ACTIVITY  LOG  REPORT"}));

    const QStringList csv = ActivityLog::ExportLines(*header, *activity, "a.csv");
    EXPECT_TRUE(csv[2].startsWith(QString(12, ' ') + "N      ,FUTCUR      ,USDINR"))
        << csv[2].toStdString();

    // The clipboard form separates cells with tabs and is one string with CR LF line ends. Its
    // closing line is indented by 47 blanks, against 2 in the exported file.
    const QString copy = ActivityLog::ClipboardText(*header, *activity);
    EXPECT_TRUE(copy.startsWith(QString(47, ' ') + "ACTIVITY  LOG  REPORT\r\n\r\n" +
                                QString(12, ' ') + "N\tFUTCUR\tUSDINR"))
        << copy.toStdString();
    EXPECT_TRUE(copy.endsWith("\r\n\r\n" + QString(47, ' ') + "End of ACTIVITY  LOG  REPORT\r\n"));

    const QStringList print = ActivityLog::PrintLines(*header, *activity);
    EXPECT_EQ(print[0], "");
    EXPECT_EQ(print[1].size(), print[3].size()); // the header padded to the titles' width
    EXPECT_TRUE(print[1].startsWith(QString(12, ' ') + "N      FUTCUR      USDINR"))
        << print[1].toStdString();
    EXPECT_TRUE(print[3].startsWith("User id    Order Number    Pro/Cli  Buy/Sell"))
        << print[3].toStdString();
}

TEST_F(ActivityLogReportTest, AnEmptyPageKeepsTheRowsAndAShortPageClearsTheRest) {
    CFOActivityQuery empty;
    empty.m_nRowCount = 0;
    EXPECT_EQ(ActivityLog::FillPage(*activity, empty, CActivityQuery::kNextPage, 4), "End of list");
    // The trade from the fixture is still in the second row, so the empty page gave its status
    // without touching the grid.
    EXPECT_EQ(activity->GetItemText(1, 9), "9001");
    // Four rows are shown first so that rows 1 to 3 have something to lose when the page shrinks
    // to one.
    query.m_nRowCount = 4;
    ActivityLog::FillPage(*activity, query, CActivityQuery::kFirstPage, 4);
    query.m_nRowCount = 1;
    ActivityLog::FillPage(*activity, query, CActivityQuery::kFirstPage, 4);
    EXPECT_EQ(activity->GetItemText(0, 9), "DAY");
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(activity->GetItemText(r, 0), "") << r;
}

TEST_F(ActivityLogReportTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    // The folder is never created, and Write must not create it either: it returns the message and
    // leaves nothing at the path.
    const QString folder = QDir::currentPath() + "/missing";
    const QString path = folder + "/log.txt";
    const QStringList lines = ActivityLog::ExportLines(*header, *activity, path);
    EXPECT_EQ(ReportFile::Write(path, lines), "Unable to write the file " + path);
    EXPECT_FALSE(QFile::exists(path));

    const QString good = QDir::currentPath() + "/log.csv";
    EXPECT_EQ(ReportFile::Write(good, {"a", "b"}), "");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes, this shows that the last line also gets its CR LF.
    EXPECT_EQ(f.readAll(), "a\r\nb\r\n");
}

} // namespace
