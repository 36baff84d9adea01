// The print view: print and preview jobs on a PDF printer, the busy flag, the Print dialog's
// choices and the failures, and where the preview's keys go.

#include "platform/win/MessageBox.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/PrintService.h"
#include "tests/support/Sandbox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrinterInfo>

namespace {

class PrintViewTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        pdf = root() + QStringLiteral("/job.pdf");
        printing = std::make_unique<PdfPrinting>(pdf);
        area = new QMdiArea;
        frame.setCentralWidget(area);
        frame.resize(1000, 700);
        frame.show();
        view = CPrintView::Create(&frame, area);
    }
    void TearDown() override {
        delete view;
        printing.reset();
        Sandbox::TearDown();
    }

    // Shows the window and waits until it is the active one.
    static bool ShowActive(QWidget& window) {
        window.show();
        window.activateWindow();
        return wintest::PumpUntil([&] { return window.isActiveWindow(); }, 5000);
    }
    // Escape into the control with the keys.
    static void PressEscape() {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &escape);
    }

    QString pdf;
    std::unique_ptr<PdfPrinting> printing;
    QMainWindow frame;
    QMdiArea* area = nullptr;
    CPrintView* view = nullptr;
    win::CMessageBoxResponder boxes;
};

TEST_F(PrintViewTest, IsTheHiddenChildOfTheFrameThatCallersFind) {
    EXPECT_EQ(CPrintView::GetPrintView(), view);
    EXPECT_EQ(CPrintViewSite::Current(), view);
    EXPECT_EQ(view->parentWidget(), &frame);
    EXPECT_EQ(view->objectName(), QStringLiteral("59649"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("AnyWindowName"));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(view->HeaderMode(), 1);
}

TEST_F(PrintViewTest, APrintPaginatesTheLinesOnThePrinterAndEmptiesTheList) {
    // 300 lines, the first wider than a landscape page (155 characters of 58 lines): two
    // strips of six row blocks.
    QStringList body = NumberedLines(300);
    body[0] += QString(200, QLatin1Char('-'));
    Fill(*view, body);
    SendCommand(*view, Cmd::FilePrintDirect);
    EXPECT_EQ(printing->dialogs, 0);
    EXPECT_EQ(PdfPageCount(pdf), 2 * 6);
    EXPECT_TRUE(view->Lines().isEmpty());
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(view->HeaderMode(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PrintViewTest, ThePrintDialogChoosesThePagesOrCancelsTheJob) {
    // Pages 2 to 3 of a job of 3.
    printing->answer = [](QPrinter& printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    };
    Fill(*view, NumberedLines(300));
    SendCommand(*view, Cmd::FilePrint);
    EXPECT_EQ(printing->dialogs, 1);
    EXPECT_EQ(PdfPageCount(pdf), 2);

    // Cancelled: the list is emptied, nothing printed, the view never busy.
    ASSERT_TRUE(QFile::remove(pdf));
    printing->answer = [this](QPrinter&) {
        EXPECT_EQ(view->IsPrinting(), 0);
        return false;
    };
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrint);
    EXPECT_TRUE(view->Lines().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
}

// The preview comes in front of the program's other windows with the keys, the window that had
// them a dialog of the frame; Escape closes it, and the keys are back in the dialog's field.
TEST_F(PrintViewTest, APreviewComesInFrontWithTheKeysAndEscapeGivesThemBack) {
    QDialog dialog(&frame);
    auto* field = new QLineEdit(&dialog);
    ASSERT_TRUE(ShowActive(dialog));
    field->setFocus();
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintPreview);
    CPrintPreview* preview = view->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    ASSERT_TRUE(wintest::PumpUntil([&] { return preview->isActiveWindow(); }, 5000));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(preview->isAncestorOf(QApplication::focusWidget()));
    PressEscape();
    EXPECT_EQ(view->Preview(), nullptr);
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_TRUE(wintest::PumpUntil([&] { return field->hasFocus(); }, 5000));
}

// A box that waits for its answer blocks every other window: a preview asked for meanwhile comes
// once the box has closed and the keys are back in the window that had them, and Escape gives
// them back there.
TEST_F(PrintViewTest, APreviewAskedForUnderABoxComesWhenTheBoxHasClosed) {
    QDialog owner(&frame);
    auto* field = new QLineEdit(&owner);
    ASSERT_TRUE(ShowActive(owner));
    field->setFocus();
    QDialog box(&owner);
    box.setModal(true);
    ASSERT_TRUE(ShowActive(box));
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintPreview);
    CPrintPreview* preview = view->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(view->IsPrinting(), 1);

    box.hide();
    owner.activateWindow(); // as a closed box gives the keys back
    ASSERT_TRUE(wintest::PumpUntil([&] { return preview->isActiveWindow(); }, 5000));
    EXPECT_TRUE(preview->isAncestorOf(QApplication::focusWidget()));
    PressEscape();
    EXPECT_EQ(view->Preview(), nullptr);
    EXPECT_TRUE(wintest::PumpUntil([&] { return field->hasFocus(); }, 5000));
}

TEST_F(PrintViewTest, APreviewKeepsTheViewBusyAndItsLinesUntilItCloses) {
    Fill(*view, NumberedLines(130));
    SendCommand(*view, Cmd::FilePrintPreview);
    CPrintPreview* preview = view->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->geometry(), QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
    EXPECT_EQ(preview->Pages()->pageCount(), 3);
    EXPECT_EQ(view->IsPrinting(), 1);

    // A request while it is open is dropped: the lines stay, nothing prints.
    SendCommand(*view, Cmd::FilePrintDirect);
    SendCommand(*view, Cmd::FilePrintPreview);
    EXPECT_EQ(view->Preview(), preview);
    EXPECT_EQ(view->Lines(), NumberedLines(130));
    EXPECT_FALSE(QFile::exists(pdf));

    // Its Close button ends the job; the body lines are kept.
    preview->Action(CPrintPreview::kClose)->trigger();
    EXPECT_EQ(view->Preview(), nullptr);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(view->HeaderMode(), 1);
    EXPECT_EQ(view->Lines(), NumberedLines(130));

    // The next request prints normally.
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintDirect);
    EXPECT_EQ(PdfPageCount(pdf), 1);
}

TEST_F(PrintViewTest, AJobWithoutBodyLinesPrintsNothing) {
    for (const int command : {Cmd::FilePrintDirect, Cmd::FilePrintPreview}) {
        Fill(*view, {});
        SendCommand(*view, command);
        EXPECT_EQ(view->Preview(), nullptr);
        EXPECT_EQ(view->IsPrinting(), 0);
        EXPECT_TRUE(view->Lines().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// With no printer configured the application's printer is Qt's PDF printer without a file: the
// preview shows the pages, and every print, a direct one too, asks for the file in the Print
// dialog.
TEST_F(PrintViewTest, APdfPrinterWithoutAFileAsksForItAtEachPrint) {
    QPrinter pdfOnly;
    pdfOnly.setOutputFormat(QPrinter::PdfFormat);
    CPrintView::SetPrinterSource([&pdfOnly] { return &pdfOnly; });
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintPreview);
    ASSERT_NE(view->Preview(), nullptr);
    EXPECT_EQ(view->Preview()->Pages()->pageCount(), 1);
    view->Preview()->Action(CPrintPreview::kClose)->trigger();

    printing->answer = [this](QPrinter& target) {
        target.setOutputFileName(pdf);
        return true;
    };
    for (const int command : {Cmd::FilePrintDirect, Cmd::FilePrint}) {
        Fill(*view, NumberedLines(10));
        SendCommand(*view, command);
        EXPECT_EQ(PdfPageCount(pdf), 1);
        ASSERT_TRUE(QFile::remove(pdf));
        EXPECT_TRUE(pdfOnly.outputFileName().isEmpty());
    }
    EXPECT_EQ(printing->dialogs, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PrintViewTest, WithoutAPrinterTheJobIsRefusedWithTheErrorBox) {
    CPrintView::SetPrinterSource([] { return nullptr; });
    for (const int command : {Cmd::FilePrint, Cmd::FilePrintPreview}) {
        Fill(*view, NumberedLines(10));
        SendCommand(*view, command);
        EXPECT_TRUE(view->Lines().isEmpty());
    }
    EXPECT_EQ(printing->dialogs, 0);
    EXPECT_EQ(view->Preview(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error - cannot start print job"));
}

// The main frame's Print after a preview prints what the preview kept (header mode off): a
// Print dialog cancelled there leaves nothing behind, so the next window's print has its title,
// footer and column header where they belong.
TEST_F(PrintViewTest, ACancelledPrintDialogLeavesTheNextJobAsItWas) {
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintPreview);
    ASSERT_NE(view->Preview(), nullptr);
    view->ClosePreview();
    printing->answer = [](QPrinter&) { return false; };
    view->SetHeaderMode(0);
    SendCommand(*view, Cmd::FilePrint);
    EXPECT_EQ(view->HeaderMode(), 1);
    EXPECT_TRUE(view->Lines().isEmpty());

    printing->answer = {};
    Fill(*view, NumberedLines(10));
    SendCommand(*view, Cmd::FilePrintDirect);
    const QString text = TestPrintService::PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QLatin1String("1 of 1 End of TEST REPORT"))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1String("End of TEST REPORT")), 1) << text.toStdString();
}

// A list printed on a queue of the print service reaches it as a job named by its window, and
// one the service refuses (its queue refuses jobs, or it does not answer) is told by the box,
// never counted as printed.
TEST_F(PrintViewTest, AListPrintOnTheServiceIsNamedAndARefusedOneIsTold) {
    ZOVA_NEED_PRINT_SERVICE(service);
    QPrinter queue(QPrinterInfo::printerInfo(QLatin1String(TestPrintService::kQueue)),
                   QPrinter::HighResolution);
    CTraderApp::ApplyLandscapeA4(queue);
    CPrintView::SetPrinterSource([&queue] { return &queue; });
    Fill(*view, NumberedLines(10));
    EXPECT_EQ(win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintDirect, 0), 1);
    const std::vector<TestPrintService::Job> jobs = service->WaitForPdfs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("TEST REPORT"));
    EXPECT_EQ(TestPrintService::PdfPages(jobs[0].pdf), 1);
    const QString text = TestPrintService::PdfText(jobs[0].pdf).simplified();
    EXPECT_TRUE(text.contains(QLatin1String("line 10 1 of 1 End of TEST REPORT")))
        << text.toStdString();
    EXPECT_TRUE(boxes.Boxes().empty());

    service->SetAccepting(false);
    Fill(*view, NumberedLines(10));
    EXPECT_EQ(win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintDirect, 0), 0);
    service->SetAccepting(true);
    // The printer is back on its queue for the next job.
    EXPECT_EQ(queue.outputFormat(), QPrinter::NativeFormat);
    EXPECT_EQ(queue.printerName(), QLatin1String(TestPrintService::kQueue));
    service->Stop();
    Fill(*view, NumberedLines(10));
    EXPECT_EQ(win::SendMessage(view->GetSafeHwnd(), win::WM_COMMAND, Cmd::FilePrintDirect, 0), 0);
    ASSERT_TRUE(service->Start());
    EXPECT_TRUE(service->WaitForPdfs().empty());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("Error - cannot start print job"));
}

} // namespace
