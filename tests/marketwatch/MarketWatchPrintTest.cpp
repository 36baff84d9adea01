// The market watch's Print: a list wider than the page prints in strips that end between
// columns, each led by the columns that name the contract.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "tests/printing/PrintTestSupport.h"
#include "tests/support/PrintService.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPrinterInfo>

using namespace mwtest;

namespace {

class MarketWatchPrintTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        watch = OpenWatch();
        ASSERT_NE(watch, nullptr);
        CMarketWatch::Process().rowsLoaded = 1;
        pdf = root() + QStringLiteral("/watch.pdf");
        printing = std::make_unique<PdfPrinting>(pdf);
        area = new QMdiArea;
        frame.setCentralWidget(area);
        view = CPrintView::Create(&frame, area);
    }
    void TearDown() override {
        delete view;
        printing.reset();
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
        watches.clear();
        main.reset();
        MarketWatchTest::TearDown();
    }

    CMarketWatch* watch = nullptr;
    QString pdf;
    std::unique_ptr<PdfPrinting> printing;
    QMainWindow frame;
    QMdiArea* area = nullptr;
    CPrintView* view = nullptr;
};

// Print > Full, then the preview's Print, on the print service's PDF queue: every page names
// its contracts, and every column title stands whole on a page, none cut across two.
TEST_F(MarketWatchPrintTest, WideStripsEndBetweenColumnsAndNameTheirContracts) {
    ZOVA_NEED_PRINT_SERVICE(service);
    QPrinter queue(QPrinterInfo::printerInfo(QLatin1String(TestPrintService::kQueue)),
                   QPrinter::HighResolution);
    CTraderApp::ApplyLandscapeA4(queue);
    CPrintView::SetPrinterSource([&queue] { return &queue; });
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kOption), 1, 0, 1, 0, nullptr), 0);
    watch->OnContextCommand(9018); // Print > Full
    ASSERT_NE(view->Preview(), nullptr);
    view->Preview()->Action(CPrintPreview::kPrint)->trigger();
    view->SetHeaderMode(0); // the main frame's Print
    SendCommand(*view, Cmd::FilePrint);

    const std::vector<TestPrintService::Job> jobs = service->WaitForPdfs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("Market Watch"));
    const QStringList pages =
        TestPrintService::PdfText(jobs[0].pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 1);
    QString all;
    for (const QString& page : pages) {
        const QString text = page.simplified();
        all += text + QLatin1Char(' ');
        for (const char* name : {"Instrument", "Symbol", "FUTCUR", "OPTCUR", "USDINR"})
            EXPECT_TRUE(text.contains(QLatin1String(name))) << name << ": " << text.toStdString();
    }
    CGGrid& grid = *watch->GetGrid();
    for (int column = 0; column < int(grid.GetColumnCount()); ++column) {
        const QString title = grid.GetColumnTitle(column).simplified();
        EXPECT_TRUE(all.contains(title)) << title.toStdString();
    }
}

} // namespace
