// The exercise and position-liquidation sheet: its pages through their hooks, the move to the
// entry page and back, the wait for the host, and the command that opens it.

#include "posttrade/ExPlSheet.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/PostTrade.h"
#include "protocol/FieldText.h"
#include "shell/CommandDialogs.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/win/DialogItems.h"

namespace {

// A page that records what the sheet hands it.
class RecordingPage : public CExPlSheetPage {
public:
    using CExPlSheetPage::CExPlSheetPage;
    // Logs calls in order, so a test can see both which page the sheet chose and that the other
    // stayed untouched.
    void EnableControlRange(bool enable, int first, int last) override {
        ranges.push_back({enable, first, last});
    }
    void FormatListLine(const ExPlListRecord* record) override {
        // The record comes as a pointer that may be null, and a null one has no number to note.
        if (record) numbers.push_back(record->explNumber);
    }
    void LoadFromSheet() override { ++loads; }
    // Shared with PrepareNew: 0 refuses the move to the entry page and 1 allows it. It starts at
    // 0, so a test must set it before the entry page can open.
    int PrepareModify() override { return prepareAnswer; }
    int PrepareNew() override { return prepareAnswer; }
    // The reason the sheet collects after a refusal; it is the same text whichever preparation was
    // refused.
    QString TakeMessage() override { return QStringLiteral("Request already cancelled"); }

    struct Range {
        bool enable;
        int first, last;
        // Needed so that whole vectors of ranges can be compared in one expectation.
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> ranges;
    std::vector<double> numbers;
    int loads = 0;
    int prepareAnswer = 0;
};

class ExPlSheetTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        // The hook is static and the lambda holds this fixture, so TearDown must reset it before
        // the fixture goes. The fixture keeps a borrowed pointer to the page for the tests and
        // does not delete it; it is null until the sheet has made the page.
        CExPlSheet::s_fnMakeInquiryPage = [this](CExPlSheet&) {
            inquiry = new RecordingPage(CExPlSheet::kInquiryTemplate, QStringLiteral("Inquiry"));
            auto* instrument = new QComboBox(inquiry);
            // The sheet looks its controls up by object name, built from the control id, so a bare
            // page needs these names for SetInquiryContract to find them.
            instrument->setObjectName(win::DialogItemName(CExPlSheet::kInstrumentCombo));
            // FUTCUR comes first and so is the combo's initial choice; a later OPTCUR can only
            // have been set by the sheet.
            instrument->addItems({QStringLiteral("FUTCUR"), QStringLiteral("OPTCUR")});
            auto* symbol = new QLineEdit(inquiry);
            symbol->setObjectName(win::DialogItemName(ExPlControl::kSymbol));
            return inquiry;
        };
        CExPlSheet::s_fnMakeEntryPage = [this](CExPlSheet&) {
            entry = new RecordingPage(CExPlSheet::kEntryTemplate, QStringLiteral("Entry"));
            return entry;
        };
    }
    void TearDown() override {
        CExPlSheet::s_fnMakeInquiryPage = nullptr;
        CExPlSheet::s_fnMakeEntryPage = nullptr;
        // Override cursors form a stack, so a single restore might leave one behind for the next
        // test when a wait was not ended.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        Sandbox::TearDown();
    }
    RecordingPage* inquiry = nullptr;
    RecordingPage* entry = nullptr;
};

} // namespace

TEST_F(ExPlSheetTest, PagesTakeWhatTheSheetRoutesToTheShownOne) {
    CExPlSheet sheet(QStringLiteral("Exercise / Post Liquidation"), nullptr);
    // Before a page is shown a control range goes nowhere.
    sheet.EnableControlRange(false, 1113, 1122);
    // Makes the inquiry page and shows it, so the inquiry pointer may be used from here on. The
    // range sent before this call was dropped, not stored for the page.
    sheet.Prepare();
    ASSERT_EQ(sheet.GetActiveIndex(), CExPlSheet::kInquiryPage);
    EXPECT_TRUE(inquiry->ranges.empty());
    sheet.EnableControlRange(true, 1103, 1103);
    EXPECT_EQ(inquiry->ranges, (std::vector<RecordingPage::Range>{{true, 1103, 1103}}));

    // A modification the entry page refuses leaves the inquiry page with its message.
    EXPECT_EQ(sheet.OpenEntryPage(true), 0);
    EXPECT_EQ(sheet.GetActiveIndex(), CExPlSheet::kInquiryPage);
    EXPECT_EQ(sheet.Message(), "Request already cancelled");
    // The reason comes from the entry page but is shown on the inquiry page, since that is the one
    // the user still sees.
    EXPECT_EQ(inquiry->MessageText(), "Request already cancelled");
    // This works because the sheet keeps the entry page after a refusal; a page made anew would
    // answer 0 again.
    entry->prepareAnswer = 1;
    EXPECT_EQ(sheet.OpenEntryPage(false), 1);
    EXPECT_EQ(sheet.GetActiveIndex(), CExPlSheet::kEntryPage);
    // A successful move must clear the earlier refusal, or it would appear to apply to the new
    // request.
    EXPECT_TRUE(sheet.Message().isEmpty());
    sheet.EnableControlRange(false, 1126, 1127);
    EXPECT_EQ(entry->ranges, (std::vector<RecordingPage::Range>{{false, 1126, 1127}}));
    // Prepared returns a reference, so the test can set it as if a request were under way;
    // returning to the inquiry page has to clear it and make that page load the sheet's data once.
    sheet.Prepared() = true;
    sheet.ReturnToInquiry();
    EXPECT_EQ(sheet.GetActiveIndex(), CExPlSheet::kInquiryPage);
    EXPECT_EQ(inquiry->loads, 1);
    EXPECT_FALSE(sheet.Prepared());

    // List rows and an inquiry's contract go to the inquiry page.
    ExPlListRecord row{};
    row.explNumber = 17;
    sheet.AddListRecord(row);
    EXPECT_EQ(inquiry->numbers, std::vector<double>{17});
    ExPlCriteria criteria{};
    SetFieldText(criteria.instrument, "OPTCUR");
    SetFieldText(criteria.symbol, "USDINR");
    sheet.SetInquiryContract(criteria);
    // 1047 and 1040 are the ids behind the instrument and symbol names given to the controls in
    // SetUp.
    EXPECT_EQ(inquiry->findChild<QComboBox*>(win::DialogItemName(1047))->currentText(), "OPTCUR");
    EXPECT_EQ(inquiry->findChild<QLineEdit*>(win::DialogItemName(1040))->text(), "USDINR");
}

TEST_F(ExPlSheetTest, TheWaitForTheHostHoldsMouseAndCursorUntilTheReply) {
    CExPlSheet sheet(QStringLiteral("Exercise / Post Liquidation"), nullptr);
    sheet.Prepare();
    // Qt lets only a visible widget grab the mouse, so the sheet must be shown before the wait
    // begins.
    sheet.show();
    EXPECT_FALSE(sheet.BeginWait(Qt::WaitCursor));
    EXPECT_TRUE(sheet.IsWaiting());
    EXPECT_EQ(QWidget::mouseGrabber(), &sheet);
    // Asserted because the next line dereferences it.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(inquiry->MessageText(), "Sending Message To Host. Please Wait.");

    // The reply that ends an inquiry ends the wait.
    QByteArray reply(522, '\0');
    // All other bytes are zero, so the reply has no rows and no total, which ends the list at once
    // with the text for an empty one.
    reinterpret_cast<MessageHeader*>(reply.data())->transCode = 1785;
    ExPlCriteria& criteria = sheet.Criteria();
    // Accepts the inquiry without sending it anywhere. The inquiry must still be sent through the
    // handler, since the reply is taken only while one is pending.
    sheet.GetRecordHandler()->SetPost([](const void*, int) { return 1; });
    sheet.GetRecordHandler()->SendOutstandingInquiry(criteria);
    QString text;
    sheet.GetRecordHandler()->ProcessReply(reply, criteria, text);
    EXPECT_EQ(text, "No Outstanding Requests on this Contract ");
    // No call here ends the wait directly: the handler reaches the sheet, which releases the mouse
    // and the cursor together with its waiting state. A second attempt then has nothing to end and
    // returns false.
    EXPECT_FALSE(sheet.IsWaiting());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(sheet.EndWaitCursor());
}

TEST_F(ExPlSheetTest, TheCommandOpensTheSheetOnItsInquiryPage) {
    // SetUp put the recording pages in place; with both hooks null the sheet builds its real
    // pages, which this test needs for their messages and the Exit button.
    CExPlSheet::s_fnMakeInquiryPage = nullptr;
    CExPlSheet::s_fnMakeEntryPage = nullptr;
    InstallPostTrade();
    // Made as the command makes it: no caption of its own, and placed where it shows whole.
    QWidget owner;
    owner.setGeometry(0, 0, 1280, 1024);
    QDialog* made = CommandDialogs::Make(CommandDialogs::Dialog::ExPlSheet, &owner, QString(), 0);
    // Make returns a plain QDialog, so the cast both proves the kind of dialog and gives access to
    // the sheet's own methods. The assertion stops the test before a null pointer is used.
    auto* sheet = dynamic_cast<CExPlSheet*>(made);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Exercise / Post Liquidation");
    sheet->show();
    // Lets the pending show and layout events run, so the geometry read next is the final one.
    QApplication::processEvents();
    EXPECT_TRUE(owner.geometry().contains(sheet->geometry()))
        << sheet->x() << "," << sheet->y() << " " << sheet->width() << "x" << sheet->height();
    EXPECT_EQ(sheet->GetActiveIndex(), CExPlSheet::kInquiryPage);
    // Nobody is logged on: the entry page refuses and says why on the inquiry page.
    EXPECT_EQ(sheet->OpenEntryPage(false), 0);
    EXPECT_EQ(sheet->InquiryPage()->MessageText(),
              "Trading Member is ineligible to trade in Normal Market.");
    // A fixed size keeps the saved picture the same from run to run.
    sheet->resize(520, 260);
    sheet->show();
    QApplication::processEvents();
    SaveGrab(sheet->grab().toImage(), "expl-sheet.png");
    // Exit ends the sheet.
    sheet->InquiryPage()->findChild<QPushButton*>(win::DialogItemName(1135))->click();
    EXPECT_TRUE(sheet->IsEnded());
    // Exit marks the sheet ended but leaves the object alive, so it is deleted here, before its
    // owner leaves scope and before the installed commands are removed.
    delete sheet;
    RemovePostTrade();
}
