// The print view in the main frame: the frame's print command prints what a preview showed,
// and closing the frame in a session closes an open preview alone.

#include "shell/WindowKinds.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/shell/MainFrameTestSupport.h"

#include <QAction>
#include <QMdiArea>

namespace {

class PrintFrameTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        printing = std::make_unique<PdfPrinting>(root() + QStringLiteral("/frame.pdf"));
        frame->show();
        view = CPrintView::Create(frame.get(), frame->MdiArea());
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    }
    void TearDown() override {
        printing.reset();
        MainFrameTest::TearDown(); // the view ends with the frame
        EXPECT_EQ(CPrintView::GetPrintView(), nullptr);
    }
    std::unique_ptr<PdfPrinting> printing;
    CPrintView* view = nullptr;
};

TEST_F(PrintFrameTest, PrintingFromThePreviewPrintsWhatWasPreviewed) {
    Fill(*view, NumberedLines(130));
    SendCommand(*view, Cmd::FilePrintPreview);
    CPrintPreview* preview = view->Preview();
    ASSERT_NE(preview, nullptr);
    const int pages = preview->Pages()->pageCount();
    ASSERT_GT(pages, 1);

    // Its Print button closes it and has the frame print the lines kept from it, with their
    // title, footer and column header: the view's header mode is off for that job.
    printing->answer = [this](QPrinter&) {
        EXPECT_EQ(view->Preview(), nullptr);
        EXPECT_EQ(view->HeaderMode(), 0);
        EXPECT_EQ(view->Lines(), NumberedLines(130));
        return true;
    };
    preview->Action(CPrintPreview::kPrint)->trigger();
    EXPECT_EQ(printing->dialogs, 1);
    EXPECT_EQ(PdfPageCount(printing->printer.outputFileName()), pages);
    EXPECT_TRUE(view->Lines().isEmpty());
    EXPECT_EQ(view->HeaderMode(), 1);
    EXPECT_EQ(view->IsPrinting(), 0);
}

TEST_F(PrintFrameTest, ClosingTheFrameWithAPreviewOpenClosesOnlyThePreview) {
    Fill(*view, NumberedLines(20));
    SendCommand(*view, Cmd::FilePrintPreview);
    ASSERT_NE(view->Preview(), nullptr);
    frame->OnClose();
    EXPECT_EQ(view->Preview(), nullptr);
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(gApp.m_nThreadSlots[1].load(), 0u); // the workers still run
    EXPECT_TRUE(responder->Boxes().empty());
}

} // namespace
