// The Offline Print dialog: its number lists, choices, checks and stored setting, and the
// stored records it sends through the print relay to the slip printer, whose raw jobs are
// recorded.

#include "tests/localdb/OrderTradeFixture.h"

#include "localdb/ExPlRecords.h"
#include "localdb/GiveUpRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/ThreadHandlerWnd.h"
#include "reports/OfflinePrintDlg.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/LogonValues.h"
#include "tests/printing/SlipTestSupport.h"
#include "tests/support/PrintService.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>

#include <memory>

using namespace sliptest;

namespace {

using OfflinePrintDlgIds = COfflinePrintDlg;

// Works the dialog through its control ids, as a user would, and checks what comes out: raw jobs,
// message boxes, the result line and the stored setting. A test stores its records and setting
// first and then opens the dialog, which takes its number lists and choices from them. Start hands
// the slips to a relay window, so events must be processed before the jobs are looked at. Market,
// logon state and relay handle live in the global gApp, which the fixture fills and clears around
// each test. The function below builds a give-up in which order number, trade number and status
// vary.
GiveUpRecord OfflinePrintGiveUp(double order, int32_t trade, char status) {
    GiveUpRecord r{};
    r.orderNumber = order;
    r.tradeNumber = trade;
    std::strcpy(r.instrumentName, "FUTCUR");
    std::strcpy(r.symbol, "USDINR");
    r.expiry = HostAt(2027, 1, 28, 14, 30);
    r.strikePrice = -1;
    std::strcpy(r.optionType, "XX");
    r.buySell = 1;
    r.tradeQuantity = 2;
    r.tradePrice = 745000000;
    r.type = 1;
    r.value64 = Today(10, 15, 30);
    r.keyFlag = 'N';
    // With buySell 1, this and the next field give the words "OPEN UNCOVERED Bought" that the
    // give-up test expects in the slip's first line.
    r.openClose = 'O';
    r.coverUncover = 'U';
    std::strcpy(r.participantId, "PART9");
    // The give-up test uses 'A' for approved, 'R' for rejected and 'P' for pending.
    r.status = status;
    return r;
}

class OfflinePrintDlgTest : public OrderTradeFixture, public SlipStage {
protected:
    // The relay window needs its handle before gApp can be given it, and the dialog's maker is
    // installed before a test calls Open.
    void SetUp() override {
        OrderTradeFixture::SetUp();
        Install();
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_Sessions[kMarketCD].m_nMemberCategory = 2;
        m_relay = std::make_unique<win::Final<CThreadHandlerWnd>>();
        m_relay->CreateHandle();
        gApp.m_hPrintRelayWnd = m_relay->GetSafeHwnd();
        InstallOfflinePrintDlg();
    }
    // Undoes SetUp from the far end: the dialog goes while the relay and the session still exist,
    // and gApp drops the handle before the window behind it is destroyed.
    void TearDown() override {
        if (m_dialog) delete m_dialog.data();
        CommandDialogs::SetMaker(CommandDialogs::Dialog::OfflinePrint, {});
        gApp.m_hPrintRelayWnd = 0;
        m_relay.reset();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        gApp.m_Sessions[kMarketCD].m_nMemberCategory = 0;
        gApp.m_nCurrentMarket = 0;
        Remove();
        OrderTradeFixture::TearDown();
    }

    // Gives null when the maker returns no dialog or one of another class. m_dialog follows just
    // the latest dialog, so a test that opens a second one deletes the first beforehand. The
    // dialog is not shown here.
    COfflinePrintDlg* Open() {
        m_dialog = CommandDialogs::Make(CommandDialogs::Dialog::OfflinePrint, nullptr, {}, 0);
        return dynamic_cast<COfflinePrintDlg*>(m_dialog.data());
    }
    // The callers use the result unchecked, so W must be the control's real class.
    template <class W> W* Item(int id) const {
        return qobject_cast<W*>(win::GetDlgItem(m_dialog, id));
    }
    std::vector<std::string> Texts(int id) const {
        std::vector<std::string> out;
        const QComboBox* list = Item<QComboBox>(id);
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->itemText(i).toStdString());
        return out;
    }
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to let the dialog react. A missing text ends this helper with a failure, not
    // the test that called it.
    void Choose(int id, const char* text) {
        QComboBox* list = Item<QComboBox>(id);
        const int index = list->findText(QLatin1String(text));
        ASSERT_GE(index, 0) << text;
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    std::string Result() const {
        return Item<QLabel>(OfflinePrintDlgIds::kIdResult)->text().toStdString();
    }
    void Start() {
        // QPushButton::click does nothing on a disabled button, which is why tests of a refused
        // Start call OnOK instead.
        Item<QPushButton>(OfflinePrintDlgIds::kIdStart)->click();
        // Several rounds, since handling one queued message may queue another.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static QString Stored(int market = kMarketCD) {
        CAppSettings settings;
        QString value;
        settings.ReadUserValue(QLatin1String(LogonValues::kOfflinePrint), value, market);
        return value;
    }
    // Six fields parted by '|'. The first is the kind: 0 orders, 1 trades, 2 spreads, 3 give-ups,
    // 4 exercise requests. The second is 1 for tabular and 0 for one line; the other four are
    // print type boxes, Modification being the fourth field. Call it before Open, and with the
    // market the dialog will open for.
    static void Setting(const char* value, int market = kMarketCD) {
        CAppSettings settings;
        settings.WriteUserValue(QLatin1String(LogonValues::kOfflinePrint), QLatin1String(value),
                                market);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        // Holds the boxes of the whole test so far, so a test wanting the newest one takes back().
        // The caption is checked along the way.
        for (const auto& box : m_boxes->Boxes()) {
            EXPECT_EQ(box.caption, QLatin1String("Offline Printing"));
            out.push_back(box.text.toStdString());
        }
        return out;
    }
    // The first line of each job printed.
    std::vector<std::string> JobHeads() const {
        // A slip starts with "\n\r", so the search for the end of its first line begins at 2, and
        // the ending is kept. For "\n\rHEAD\n\r" the match is at 6 and left(8) takes it all.
        std::vector<std::string> out;
        for (const RawJob& job : jobs)
            out.push_back(job.bytes.left(job.bytes.indexOf("\n\r", 2) + 2).toStdString());
        return out;
    }

    std::unique_ptr<win::Final<CThreadHandlerWnd>> m_relay;
    // Becomes null by itself when the dialog is deleted, by a test or otherwise, so TearDown
    // cannot delete it twice.
    QPointer<QDialog> m_dialog;
};

// Regular and auction orders in one list, sorted; a range prints both books' orders of the
// print types chosen, and the choices are kept.
TEST_F(OfflinePrintDlgTest, OrdersOfBothBooksListSortedAndPrintByRange) {
    // Each order has a part in the range 1100 to 1250: 900 and 1400 lie outside, 1250 is inside
    // but modified, and 1200 is to be printed along with the auction order 1100.
    Store({Order(1200, OrderKind::kEntered, 1), Order(900, OrderKind::kEntered, 1),
           Order(1400, OrderKind::kEntered, 1), Order(1250, OrderKind::kModified, 1)});
    ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, Order(1100, OrderKind::kEntered, 1),
                              kSlot);
    COfflinePrintDlg* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QLatin1String("Offline Print"));
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdOrder)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdOneLine)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdCd)->isChecked());
    // The market button is checked although hidden: the choice is made even when it is not
    // offered.
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdCd)->isHidden());
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdExercise)->isHidden());
    // Sorted as numbers; as text, "900" would come last.
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdFrom),
                testing::ElementsAre("900", "1100", "1200", "1250", "1400"));
    EXPECT_EQ(Texts(OfflinePrintDlgIds::kIdTo), Texts(OfflinePrintDlgIds::kIdFrom));
    // To starts at the last number, so the untouched range covers the whole list.
    EXPECT_EQ(Item<QComboBox>(OfflinePrintDlgIds::kIdTo)->currentText(), "1400");

    // Needed for the picture and for the isVisible check after Start.
    dialog->show();
    SaveGrab(dialog->grab().toImage(), "offline_print.png");

    Choose(OfflinePrintDlgIds::kIdFrom, "1100");
    Choose(OfflinePrintDlgIds::kIdTo, "1250");
    // The box was checked, so this click clears it and 1250 drops out.
    Item<QCheckBox>(OfflinePrintDlgIds::kIdModification)->click();
    Start();
    EXPECT_EQ(Result(), "2 slips sent for printing");
    ASSERT_EQ(jobs.size(), 2u);
    // Jobs do not follow the sorted list: the regular order 1200 is printed before the auction
    // order 1100.
    EXPECT_THAT(jobs[0].bytes.toStdString(), testing::HasSubstr("1200"));
    EXPECT_THAT(jobs[1].bytes.toStdString(), testing::HasSubstr("1100"));
    // Kind 0, one line, and a 0 in the fourth field for the cleared Modification box.
    EXPECT_EQ(Stored(), "0|0|1|0|1|1");
    EXPECT_EQ(SlipSettings::Forms() & SlipSettings::kOfflineTabular, 0);
    EXPECT_TRUE(m_dialog->isVisible()); // it stays open

    // Tabular, and the next opening restores the choices.
    Item<QRadioButton>(OfflinePrintDlgIds::kIdTabular)->click();
    Start();
    // The layout is kept in two places, as a bit of the slip forms and as the second field of the
    // setting.
    EXPECT_NE(SlipSettings::Forms() & SlipSettings::kOfflineTabular, 0);
    EXPECT_EQ(Stored(), "0|1|1|0|1|1");
    delete m_dialog.data();
    Open();
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdTabular)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(OfflinePrintDlgIds::kIdModification)->isChecked());
}

// The checks of Start: a print type, a range in order; nothing is sent when they fail. Trade
// numbers are listed without decimals.
TEST_F(OfflinePrintDlgTest, StartChecksThePrintTypesAndTheRange) {
    Store({Trade(501, 20, Today(10, 0, 0)), Trade(502, 40, Today(10, 1, 0))});
    Setting("1|0|1|1|1|1");
    COfflinePrintDlg* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdTrade)->isChecked());
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdFrom), testing::ElementsAre("20", "40"));
    // For trades To still offers numbers below From, so a reversed range of 40 to 20 can be chosen
    // and has to be caught by Start.
    Choose(OfflinePrintDlgIds::kIdFrom, "40");
    Choose(OfflinePrintDlgIds::kIdTo, "20");
    Start();
    EXPECT_THAT(BoxTexts(), testing::ElementsAre("Please select the number range."));
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(Stored(), "1|0|1|1|1|1");

    // The setting had all four checked, so one click on each clears them.
    for (int id : {OfflinePrintDlgIds::kIdConfirmation, OfflinePrintDlgIds::kIdCancellation,
                   OfflinePrintDlgIds::kIdModification, OfflinePrintDlgIds::kIdRejection})
        Item<QCheckBox>(id)->click();
    EXPECT_FALSE(Item<QPushButton>(OfflinePrintDlgIds::kIdStart)->isEnabled());
    // Start is disabled by now; calling OnOK directly reaches the check behind the button.
    dialog->OnOK();
    EXPECT_EQ(BoxTexts().back(), "Please select a print type");
    Item<QCheckBox>(OfflinePrintDlgIds::kIdConfirmation)->click();
    EXPECT_TRUE(Item<QPushButton>(OfflinePrintDlgIds::kIdStart)->isEnabled());
    Choose(OfflinePrintDlgIds::kIdFrom, "20");
    Choose(OfflinePrintDlgIds::kIdTo, "40");
    Start();
    EXPECT_EQ(Result(), "2 slips sent for printing");
    // The space after the number is part of the match, so "20.00" or "200" would fail.
    EXPECT_THAT(JobHeads(), testing::ElementsAre(testing::HasSubstr("Trade No: 20 "),
                                                 testing::HasSubstr("Trade No: 40 ")));
}

// Without a printer nothing is sent and nothing says sent: one box, which says where to set a
// printer up, and the result line tells the failure.
TEST_F(OfflinePrintDlgTest, WithoutAPrinterNoSlipIsSaidSent) {
    Store({Trade(501, 20, Today(10, 0, 0)), Trade(502, 40, Today(10, 1, 0))});
    Setting("1|0|1|1|1|1");
    UsePrinter(false);
    ASSERT_TRUE(Open());
    // Both layouts must fail in the same way; the streamed flag tells which one did not.
    for (const bool tabular : {false, true}) {
        Item<QRadioButton>(tabular ? OfflinePrintDlgIds::kIdTabular
                                   : OfflinePrintDlgIds::kIdOneLine)
            ->click();
        Start();
        EXPECT_EQ(Result(), "Error - cannot start print job") << tabular;
    }
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(m_boxes->Boxes().size(), 2u); // one for each Start
    EXPECT_EQ(m_boxes->Boxes()[0].text,
              "Error - cannot start print job.\nNo printer is set up: set a default printer in the "
              "system's printer settings (CUPS). Then Start again.");
}

// On the print service the slips Start sends come out one page each, reading as the slip; a
// queue that refuses jobs, or a service that does not answer, gets nothing said sent: the box
// says why.
TEST_F(OfflinePrintDlgTest, OnThePrintServiceSlipsPrintOrWhyNotIsTold) {
    ZOVA_NEED_PRINT_SERVICE(service);
    // With empty makers in place of the fixture's recorders, the slips go to the print service, so
    // they are looked for there and not in jobs.
    CPrinterDC::SetDeviceMaker({});
    CPrinterDC::SetSpoolerMaker({});
    Store({Trade(501, 20, Today(10, 0, 0)), Trade(502, 40, Today(10, 1, 0))});
    Setting("1|0|1|1|1|1");
    ASSERT_TRUE(Open());
    Start();
    EXPECT_EQ(Result(), "2 slips sent for printing");
    const std::vector<TestPrintService::Job> printed = service->WaitForPdfs();
    ASSERT_EQ(printed.size(), 2u);
    for (const TestPrintService::Job& job : printed) {
        EXPECT_EQ(TestPrintService::PdfPages(job.pdf), 1);
        EXPECT_THAT(TestPrintService::PdfText(job.pdf).toStdString(),
                    testing::HasSubstr("Trade No:"));
    }

    service->SetAccepting(false);
    Start();
    EXPECT_EQ(Result(), "Error - cannot start print job");
    // Accepting again before the stop, so the next failure can come just from the service being
    // gone and not from a refusing queue.
    service->SetAccepting(true);
    service->Stop();
    Start();
    EXPECT_EQ(Result(), "Error - cannot start print job");
    // Running again, the service shows that neither failed Start left a job behind; the two PDFs
    // already fetched are not returned a second time.
    ASSERT_TRUE(service->Start());
    EXPECT_TRUE(service->WaitForPdfs().empty());
    // One box for each failed Start, in the order of the failures; the successful one raised none.
    ASSERT_EQ(m_boxes->Boxes().size(), 2u);
    EXPECT_THAT(m_boxes->Boxes()[0].text.toStdString(),
                testing::HasSubstr(CSlipPrinter::kQueueRefusing));
    EXPECT_THAT(m_boxes->Boxes()[1].text.toStdString(),
                testing::HasSubstr(CSlipPrinter::kNoService));
}

// Give-ups: pending ones never listed nor printed; From narrows To; approvals and rejections
// of the range printed.
TEST_F(OfflinePrintDlgTest, GiveUpsByRangeAndStatus) {
    ReferenceDbFixture::Store(IdvRec::GIVE_UP, OfflinePrintGiveUp(1, 100, 'A'), kSlot);
    ReferenceDbFixture::Store(IdvRec::GIVE_UP, OfflinePrintGiveUp(2, 300, 'P'), kSlot);
    ReferenceDbFixture::Store(IdvRec::GIVE_UP, OfflinePrintGiveUp(3, 500, 'R'), kSlot);
    ReferenceDbFixture::Store(IdvRec::GIVE_UP, OfflinePrintGiveUp(4, 900, 'A'), kSlot);
    COfflinePrintDlg* dialog = Open();
    ASSERT_TRUE(dialog);
    Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->click(); // unchecked
    Item<QRadioButton>(OfflinePrintDlgIds::kIdGiveUp)->click();
    EXPECT_EQ(Item<QCheckBox>(OfflinePrintDlgIds::kIdConfirmation)->text(), "&Approve");
    // Switching to give-ups checks Rejection again, although it was cleared a moment ago, and
    // greys the two types give-ups do not have.
    EXPECT_TRUE(Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(OfflinePrintDlgIds::kIdCancellation)->isEnabled());
    EXPECT_FALSE(Item<QCheckBox>(OfflinePrintDlgIds::kIdModification)->isEnabled());
    // The lists hold trade numbers, not order numbers, and 300 is missing because it is pending.
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdFrom), testing::ElementsAre("100", "500", "900"));

    Choose(OfflinePrintDlgIds::kIdFrom, "500");
    // Choosing From rebuilds To without the lower numbers and puts it on the first one left, 500,
    // not on the last as at opening.
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdTo), testing::ElementsAre("500", "900"));
    EXPECT_EQ(Item<QComboBox>(OfflinePrintDlgIds::kIdTo)->currentText(), "500");
    Choose(OfflinePrintDlgIds::kIdTo, "900");
    // The narrowing goes one way: choosing To leaves the From list and its choice alone.
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdFrom), testing::ElementsAre("100", "500", "900"));
    EXPECT_EQ(Item<QComboBox>(OfflinePrintDlgIds::kIdFrom)->currentText(), "500");
    Start();
    EXPECT_EQ(Result(), "2 slips sent for printing");
    // The approval 900 comes out ahead of the rejection 500, so the jobs are not in rising number
    // order.
    EXPECT_THAT(JobHeads(),
                testing::ElementsAre(
                    "\n\rGIVEUP TRADE APPROVAL CONFIRMATION SLIP Trade No: 900 OPEN UNCOVERED "
                    "Bought\n\r",
                    "\n\rGIVEUP TRADE REJECTION CONFIRMATION SLIP Trade No: 500 OPEN UNCOVERED "
                    "Bought\n\r"));
    // The greyed Cancellation and Modification boxes stay checked and are saved as 1.
    EXPECT_EQ(Stored(), "3|0|1|1|1|1");

    // Neither Approve nor Rejection: refused even with the greyed boxes still checked.
    Item<QCheckBox>(OfflinePrintDlgIds::kIdConfirmation)->click();
    Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->click();
    dialog->OnOK();
    EXPECT_THAT(BoxTexts(), testing::ElementsAre("Must select atleast one print type"));
    // A range without give-ups of the statuses chosen.
    Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->click();
    // From 900 narrows To to 900 as well. That give-up is approved while just Rejection is
    // checked, so the range is valid but has nothing to print.
    Choose(OfflinePrintDlgIds::kIdFrom, "900");
    Start();
    EXPECT_EQ(Result(), "No Giveup Confirmation or Rejection found. ");

    // The next opening chooses give-ups again.
    delete m_dialog.data();
    Open();
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdGiveUp)->isChecked());
    // The caption has no "&" here, unlike after a click on the give-up button.
    EXPECT_EQ(Item<QCheckBox>(OfflinePrintDlgIds::kIdConfirmation)->text(), "Approve");
}

// Stored settings: a spread choice on the capital market falls back to orders; exercise
// requests are listed with their "E" and compared without it.
TEST_F(OfflinePrintDlgTest, StoredKindsAndExerciseRequests) {
    gApp.m_nCurrentMarket = kMarketCM;
    // Kind 2 is a spread, which this market does not offer; the setting is written for this
    // market, not the currency one.
    Setting("2|1|1|1|1|1", kMarketCM);
    Open();
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdOrder)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdCm)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(OfflinePrintDlgIds::kIdSpread)->isEnabled());
    // No stored orders: Start waits for a print type to be checked again.
    EXPECT_FALSE(Item<QPushButton>(OfflinePrintDlgIds::kIdStart)->isEnabled());
    // Clicked twice, the box ends as it was, but the click makes the dialog look at Start's state
    // again and enable it.
    Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->click();
    Item<QCheckBox>(OfflinePrintDlgIds::kIdRejection)->click();
    EXPECT_TRUE(Item<QPushButton>(OfflinePrintDlgIds::kIdStart)->isEnabled());
    Start();
    EXPECT_EQ(Result(), "No Orders or Trades found.");
    // Gone before the market changes, so the next Open builds a dialog for the currency market.
    delete m_dialog.data();

    gApp.m_nCurrentMarket = kMarketCD;
    ExPlRecord request{};
    request.explNumber = 12345;
    request.kind = 1;
    request.entryMode = 'E';
    request.requestType = 1;
    request.quantity = 40;
    request.marketType = 1;
    request.proClient = 2;
    request.exerciseChoice = 1;
    std::strcpy(request.memberId, "M1234");
    ReferenceDbFixture::Store(IdvRec::EXPL, request, kSlot);
    // The exercise button is hidden in the currency market, as the first test shows, so the stored
    // kind 4 is how this test gets it chosen.
    Setting("4|0|1|1|1|1");
    Open();
    EXPECT_TRUE(Item<QRadioButton>(OfflinePrintDlgIds::kIdExercise)->isChecked());
    EXPECT_THAT(Texts(OfflinePrintDlgIds::kIdFrom), testing::ElementsAre("E12345"));
    Start();
    // The record holds the plain number 12345 while both lists show "E12345", so a slip is found
    // just when the letter is dropped for the comparison.
    EXPECT_EQ(Result(), "1 slips sent for printing");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_THAT(jobs[0].bytes.toStdString(),
                testing::HasSubstr("Exercise Request:E12345 of TM:M1234"));
}

} // namespace
