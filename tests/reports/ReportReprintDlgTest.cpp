// The Report Reprint Selector: the copies kept across openings, the reprint of a compressed
// report through the print view on landscape A4, and what the status line says when nothing
// is printed.

#include "platform/win/MessageBox.h"
#include "localdb/LocalDB.h"
#include "reports/ReportGenerator.h"
#include "reports/ReportReprintDlg.h"
#include "shell/AppData.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/PrintService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <QtEndian>

namespace {

using ReprintDlg = win::Final<CReportReprintDlg>;

// Fixture that opens the dialog with only market 1 logged on and sends printing to a PDF file in
// the sandbox. The printer source and gLocalDB hand out plain pointers to objects the fixture
// owns, so TearDown must withdraw them before it destroys those objects.
class ReportReprintDlgTest : public ReportSandbox {
protected:
    void SetUp() override {
        ReportSandbox::SetUp();
        // The application object makes the process's local database when there is none: this
        // test's own goes with it.
        if (!gLocalDB) {
            // The fixture owns the database and gLocalDB only points to it. It is made before the
            // application object, which would otherwise make one of its own.
            m_db = std::make_unique<CLocalDB>();
            gLocalDB = m_db.get();
        }
        app = std::make_unique<CTraderApp>();
        for (CMarketSession& session : gApp.m_Sessions)
            session.m_bLoggedOn = 0;
        // The dialog opens on a market that is logged on, so this makes market 1 the current one
        // in most tests.
        gApp.m_Sessions[1].m_bLoggedOn = 1;
        pdf = root() + QStringLiteral("/reprint.pdf");
        printing = std::make_unique<PdfPrinting>(pdf);
        // The application's printer starts in portrait; the reprint turns it.
        CTraderApp::ApplyPortrait(printing->printer);
        CTraderApp::SetPrinterSource([this] { return &printing->printer; });
        // Stands in for the user at the Print dialog: true accepts and false cancels. The view's
        // lines are copied at that moment so that a test can compare them after the reprint is
        // over.
        printing->answer = [this](QPrinter&) {
            printed = CPrintView::GetPrintView()->Lines();
            return true;
        };
        area = new QMdiArea;
        // The frame takes ownership of the area, so TearDown does not delete it.
        frame.setCentralWidget(area);
        view = CPrintView::Create(&frame, area);
        ASSERT_TRUE(CreateReportFolders(Folder() + QStringLiteral("TRPT0000.A04")));
    }
    void TearDown() override {
        // The view goes first, while the application object, the printer and the frame it was
        // created with still exist.
        delete view;
        CTraderApp::SetPrinterSource({});
        printing.reset();
        app.reset();
        // Set only if this fixture made the database. The global is cleared before the object
        // goes, and a database that was there before is left alone.
        if (m_db) {
            gLocalDB = nullptr;
            m_db.reset();
        }
        for (CMarketSession& session : gApp.m_Sessions)
            session.m_bLoggedOn = 0;
        ReportSandbox::TearDown();
    }
    static QString Folder() { return ReportFolder(1); }
    static QString Cell(const CReportReprintDlg& dlg, int row, int column) {
        return dlg.List()->topLevelItem(row)->text(column);
    }
    // Does what a user would: select the row, type the number and press the button. The row has to
    // come first, since the edit field is disabled while nothing is selected.
    void ChangeCopies(CReportReprintDlg& dlg, int row, const char* copies) {
        dlg.SelectRow(row);
        dlg.CopiesEdit()->setText(QLatin1String(copies));
        dlg.OnChange();
    }

    std::unique_ptr<CLocalDB> m_db;
    std::unique_ptr<CTraderApp> app;
    QString pdf;
    std::unique_ptr<PdfPrinting> printing;
    QStringList printed;
    QMainWindow frame;
    QMdiArea* area = nullptr;
    CPrintView* view = nullptr;
    win::CMessageBoxResponder boxes;
};

TEST_F(ReportReprintDlgTest, ChangedCopiesSurviveAReopenAndLandInTheCommonFile) {
    {
        // The inner block destroys the first dialog, so the second has to get its numbers from
        // what was stored and not from a shared object.
        ReprintDlg dlg;
        EXPECT_EQ(dlg.CurrentMarket(), 1);
        EXPECT_EQ(Cell(dlg, 0, 0), QStringLiteral("MARKET STATISTICS"));
        EXPECT_EQ(Cell(dlg, 1, 0), QStringLiteral("SPREAD MARKET STATISTICS"));
        EXPECT_EQ(Cell(dlg, 1, 1), QStringLiteral("1"));
        EXPECT_TRUE(Cell(dlg, 0, 2).isEmpty()); // never generated: no date or time
        EXPECT_FALSE(dlg.CopiesEdit()->isEnabled());

        ChangeCopies(dlg, 1, "4");
        EXPECT_EQ(Cell(dlg, 1, 1), QStringLiteral("4"));
        ChangeCopies(dlg, 0, "0");
        ChangeCopies(dlg, 1, "x"); // refused, the row keeps 4
        EXPECT_EQ(dlg.StatusText(),
                  QStringLiteral("Number of copies should be between 0 and 9 only"));
        EXPECT_EQ(Cell(dlg, 1, 1), QStringLiteral("4"));
        dlg.OnExit();
    }
    ReprintDlg again;
    EXPECT_EQ(Cell(again, 0, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(again, 1, 1), QStringLiteral("4"));
    // Kept in the entries of the two reports; the interactive entries stay at 1.
    const QByteArray common = Get(Folder() + QStringLiteral("TRPT00000.RRQ"));
    ASSERT_EQ(common.size(), CDerivReportRequest::kFileSize);
    // The file has a 4-byte head and then entries of 72 bytes, with the copies as a digit
    // character at offset 5. Row 0 uses entry 3, at byte 225, and row 1 entry 7, at byte 513.
    EXPECT_EQ(common[4 + 3 * 72 + 5], '0');
    EXPECT_EQ(common[4 + 7 * 72 + 5], '4');
    EXPECT_EQ(common[4 + 0 * 72 + 5], '1');
    EXPECT_EQ(common[4 + 1 * 72 + 5], '1');
}

TEST_F(ReportReprintDlgTest, AReprintExpandsTheReportAndPrintsItOnLandscapeA4) {
    const QByteArray compressed = Golden(QStringLiteral("050300007.DOO_"));
    const QByteArray expanded = Golden(QStringLiteral("050300007.DOO"));
    ASSERT_TRUE(compressed.startsWith("SZDD"));
    // This is the name the broadcast report of row 1 is read from. The content is compressed, so
    // the dialog has to expand it before printing.
    Put(Folder() + QStringLiteral("TRPT0000.A08"), compressed);

    ReprintDlg dlg;
    ChangeCopies(dlg, 1, "3");
    dlg.OnReprint();
    EXPECT_EQ(dlg.StatusText(),
              QStringLiteral("SPREAD MARKET STATISTICS report has been spooled for Printing"));
    EXPECT_EQ(printing->dialogs, 1); // the print command with its Print dialog, once
    EXPECT_GT(PdfPageCount(pdf), 0);
    EXPECT_EQ(printing->printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printing->printer.pageLayout().pageSize().id(), QPageSize::A4);
    // The print view got the expanded report line by line under its title, with no footer or
    // column header: the page shows the report's lines in order. The spool is gone.
    QStringList lines = QString::fromLatin1(expanded).split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    ASSERT_GT(lines.size(), 3);
    // The title is followed by two empty lines, then the report.
    EXPECT_EQ(printed,
              QStringList({QStringLiteral("SPREAD MARKET STATISTICS"), QString(), QString()}) +
                  lines);
    const QString page = TestPrintService::PdfText(pdf).simplified();
    const QString head =
        (lines[0] + QLatin1Char(' ') + lines[1] + QLatin1Char(' ') + lines[2]).simplified();
    // The page number is drawn on the page but is not among the view's lines, so it appears only
    // in the PDF text. Simplifying both sides makes column spacing irrelevant.
    EXPECT_TRUE(page.startsWith(QStringLiteral("SPREAD MARKET STATISTICS PageNo:=1 ") + head))
        << page.left(400).toStdString();
    EXPECT_FALSE(Exists(Folder() + QLatin1String(CReportReprintDlg::kSpoolName)));
    // After a reprint the field is disabled again, so another change of copies needs a new
    // selection.
    EXPECT_FALSE(dlg.CopiesEdit()->isEnabled());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A download's reports are listed after the broadcast ones, with their dates from the user's
// request file, and reprint from the user's report files.
TEST_F(ReportReprintDlgTest, TheDownloadedReportsAreListedAndReprinted) {
    Put(Folder() + QStringLiteral("TRPT00007.RRQ"), [] {
        CDerivReportRequest request;
        request.ResetEntries();
        // SetGenerated counts entries from 1 while the report constant counts from 0, hence the
        // added 1.
        request.SetGenerated(kRptTradesDoneToday + 1,
                             std::int32_t(ReportHostTime(2026, 3, 5, 17, 30, 0)));
        return request.Image();
    }());
    const QByteArray compressed = Golden(QStringLiteral("050300007.DOO_"));
    // The golden of another report serves here, because the test checks that something is printed
    // and not what it says.
    Put(Folder() + QStringLiteral("TRPT00007.A03"), compressed);

    ReprintDlg dlg;
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 7);
    // The list is as high as its rows: each in view without a scroll bar.
    dlg.show();
    // The dialog must have been shown before the row positions below are measured, since hidden
    // widgets may not be laid out yet.
    SaveGrab(dlg.grab().toImage(), "report-reprint-downloads.png");
    const QTreeWidget* list = dlg.List();
    EXPECT_LE(list->visualItemRect(list->topLevelItem(6)).bottom(), list->viewport()->height());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    // The row is looked up by its report, not assumed. It must be 2 or more because the two
    // broadcast reports take rows 0 and 1.
    int trades = -1;
    for (int row = 0; row < 7; ++row)
        if (CReportReprintDlg::PositionOf(1, row) == kRptTradesDoneToday) trades = row;
    ASSERT_GE(trades, 2);
    EXPECT_TRUE(Cell(dlg, trades, 0).contains(QStringLiteral("TRADES"))) << Cell(dlg, trades, 0).toStdString();
    EXPECT_EQ(Cell(dlg, trades, 2), QStringLiteral("05 MAR 2026"));
    EXPECT_EQ(CReportReprintDlg::ReportFileOf(1, trades),
              Folder() + QStringLiteral("TRPT00007.A03"));
    dlg.SelectRow(trades);
    dlg.OnReprint();
    EXPECT_EQ(dlg.StatusText(), Cell(dlg, trades, 0) + QStringLiteral(" report has been spooled for Printing"));
    EXPECT_GT(PdfPageCount(pdf), 0);
    EXPECT_FALSE(printed.isEmpty());
}

// A reprint that prints nothing is not told as spooled: the print view busy with a preview, or
// the Print dialog cancelled.
TEST_F(ReportReprintDlgTest, AReprintThatPrintsNothingIsNotToldAsSpooled) {
    Put(Folder() + QStringLiteral("TRPT0000.A08"), "SPREAD\n");
    ReprintDlg dlg;
    Fill(*view, NumberedLines(3));
    // The preview keeps the view busy, so the reprint that follows cannot use it.
    SendCommand(*view, Cmd::FilePrintPreview);
    ASSERT_TRUE(view->IsPrinting());
    ChangeCopies(dlg, 1, "1");
    dlg.OnReprint();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Error - cannot start print job"));
    dlg.show();
    SaveGrab(dlg.grab().toImage(), "report-reprint-busy.png");
    // Frees the view, so that the second attempt gets as far as the Print dialog and fails there
    // for the other reason.
    view->ClosePreview();

    printing->answer = [](QPrinter&) { return false; };
    dlg.SelectRow(1);
    dlg.OnReprint();
    // One dialog for two attempts: the one made during the preview stopped before asking.
    EXPECT_EQ(printing->dialogs, 1);
    EXPECT_EQ(dlg.StatusText(),
              QStringLiteral("SPREAD MARKET STATISTICS report has been selected for Printing"));
    EXPECT_EQ(PdfPageCount(pdf), 0);
}

TEST_F(ReportReprintDlgTest, NothingIsPrintedWithoutCopiesOrFileOrForAMarketNotLoggedOn) {
    Put(Folder() + QStringLiteral("TRPT0000.A08"), "SPREAD\n");
    ReprintDlg dlg;
    struct Case {
        int row;
        const char* copies;
        const char* status;
    };
    // Each case has one obstacle only: row 1 has its file but 0 copies, and row 0 has 2 copies but
    // no file.
    const Case cases[] = {
        {1, "0", "Printing not done as number Of copies for the selected report is 0 "},
        {0, "2", "File for Printing Not Found"}, // TRPT0000.A04 was never downloaded
    };
    for (const Case& c : cases) {
        ChangeCopies(dlg, c.row, c.copies);
        dlg.OnReprint();
        EXPECT_EQ(dlg.StatusText(), QLatin1String(c.status)) << c.copies;
    }
    EXPECT_EQ(printing->dialogs, 0);

    dlg.SelectRow(-1);
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("No report has been selected"));
    // The entry is found by the market's name, so the test does not depend on the order of the
    // combo box. Choosing a market that is not logged on puts the selection back to market 1.
    dlg.MarketCombo()->setCurrentIndex(dlg.MarketCombo()->findText(CAppData::GetMarketName(0)));
    EXPECT_EQ(dlg.CurrentMarket(), 1);
    EXPECT_EQ(dlg.MarketCombo()->currentText(), CAppData::GetMarketName(1));
    EXPECT_EQ(dlg.StatusText(),
              QStringLiteral("Status not available as you are not logged in to the other market"));

    // A capital-market session alone: its statistics and indices.
    gApp.m_Sessions[1].m_bLoggedOn = 0;
    gApp.m_Sessions[0].m_bLoggedOn = 1;
    ReprintDlg cm;
    EXPECT_EQ(cm.CurrentMarket(), 0);
    EXPECT_EQ(Cell(cm, 0, 0), QStringLiteral("MARKET STATISTICS"));
    EXPECT_EQ(Cell(cm, 1, 0), QStringLiteral("MARKET INDICES"));
    EXPECT_EQ(CReportReprintDlg::ReportFileOf(0, 1),
              ReportFolder(0) + QStringLiteral("TRPT00007.A05"));
}

TEST_F(ReportReprintDlgTest, TheRowsShowTheCommonFilesDatesAndCopies) {
    Put(Folder() + QStringLiteral("TRPT00000.RRQ"), [] {
        CDerivReportRequest request;
        request.ResetEntries();
        // The two setters count differently: 4 is the fourth entry, index 3, which row 0 shows,
        // while SetCopies takes the index itself, and 7 belongs to row 1.
        request.SetGenerated(4, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 5)));
        request.SetCopies(7, '2');
        return request.Image();
    }());
    ReprintDlg dlg;
    dlg.SelectRow(0);
    dlg.show();
    SaveGrab(dlg.grab().toImage(), "report-reprint.png");
    EXPECT_EQ(Cell(dlg, 0, 2), QStringLiteral("05 MAR 2026"));
    EXPECT_EQ(Cell(dlg, 0, 3), QStringLiteral("18:00:05"));
    EXPECT_EQ(Cell(dlg, 1, 1), QStringLiteral("2"));
}

} // namespace
