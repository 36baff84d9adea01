// The exercise and position-liquidation inquiry page: opening on the selected contract, the
// criteria checks, the host's pages filling the list, the stored requests listed locally, and
// the print of the list.

#include "posttrade/ExPlInquiryPage.h"
#include "controls/GEdit.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "posttrade/ExPlListPrint.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlSheet.h"
#include "services/ContractDescriptorLayout.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/posttrade/ExPlFixture.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TextPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWindow>

#include <memory>

namespace {

class ExPlInquiryPageTest : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        Store(Instrument(1, "EQUITY"));
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    }
    void TearDown() override {
        sheet.reset();
        gHandler.m_SelectedContract = {};
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        gApp.m_Sessions[kMarketCD].m_nMemberCategory = 0;
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ExPlFixture::TearDown();
    }

    // The market watch's selected contract.
    static void Select(const char* instrument, const char* symbol, const char* strike,
                       const char* optionType) {
        ContractDescriptor& d = gHandler.m_SelectedContract;
        d = {};
        const auto put = [&d](Descriptor::Field f, const char* text) {
            std::strncpy(d.bytes + f.offset, text, size_t(f.width - 1));
        };
        put(Descriptor::kKind, "N");
        put(Descriptor::kInstrument, instrument);
        put(Descriptor::kSymbol, symbol);
        put(Descriptor::kExpiry, "28JAN2026");
        put(Descriptor::kStrike, strike);
        put(Descriptor::kOptionType, optionType);
    }

    // Opens the sheet on the inquiry page; requests to the host are kept in `sent`.
    CExPlInquiryPage& Open() {
        sheet =
            std::make_unique<CExPlSheet>(QStringLiteral("Exercise / Post Liquidation"), nullptr);
        sheet->GetRecordHandler()->SetPost([this](const void* data, int length) {
            sent.push_back(QByteArray(static_cast<const char*>(data), length));
            return 1;
        });
        sheet->Prepare();
        sheet->show();
        return *static_cast<CExPlInquiryPage*>(sheet->InquiryPage());
    }
    CExPlInquiryPage& Page() const { return *static_cast<CExPlInquiryPage*>(sheet->InquiryPage()); }
    template <class W> W* Item(int id) const {
        return Page().findChild<W*>(win::DialogItemName(id));
    }
    QString Message() const { return Item<QLabel>(CExPlInquiryPage::kIdMessageLine)->text(); }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < Page().List()->topLevelItemCount(); ++i)
            rows << Page().List()->topLevelItem(i)->text(0);
        return rows;
    }
    void Deliver(const QByteArray& message) {
        ASSERT_TRUE(gHandler.PostDataMessage(Page().GetSafeHwnd(), Msg::HostMessage,
                                             uint16_t(kMarketCD * 257), message.constData(),
                                             int(message.size())));
        wintest::DeliverPosted();
    }
    static char Direction(const QByteArray& inquiry) { return inquiry.at(112); }

    // A stored version of a request on the USDINR option of user 7, branch 3, member TM001.
    static ExPlRecord Stored(double number, int32_t quantity, int16_t status, int16_t kind = 1,
                             int16_t proClient = 1, const char* account = "ACC1") {
        ExPlRecord r{};
        r.explNumber = number;
        r.kind = kind;
        r.entryMode = 'E';
        r.entryTime = 3600 * 24 * 9500 + 10 * 3600 + int32_t(number);
        r.quantity = quantity;
        r.token = kUsdOption;
        r.requestType = status;
        r.marketType = 1;
        r.proClient = proClient;
        r.branchId = 3;
        r.exerciseChoice = 1;
        std::memcpy(r.participant, "PART01      ", 12);
        SetFieldText(r.account, account);
        SetFieldText(r.memberId, "TM001");
        r.userId = 7;
        return r;
    }
    static void Add(const ExPlRecord& r) { ASSERT_EQ(gLocalDB->AddExPlRec({r, 1, {}}), 0); }

    std::unique_ptr<CExPlSheet> sheet;
    std::vector<QByteArray> sent;
};

// The contract selected in the market watch decides what the page does on opening.
TEST_F(ExPlInquiryPageTest, OpeningFollowsTheSelectedContract) {
    struct Case {
        const char* instrument;
        const char* strike;
        const char* optionType;
        size_t inquiries;
        const char* message;
        const char* box;
        bool fetchEnabled;
    };
    const Case cases[] = {
        {"OPTCUR", "2.0014", "CE", 1, "Sending Message To Host. Please Wait.", nullptr, true},
        {"FUTCUR", "", "XX", 0, "Exercise Options not available for Futures Contract.", nullptr,
         false},
        {"EQUITY", "", "", 0, "", "Exercise not available for Capital Market securities.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        sent.clear();
        const size_t boxesBefore = m_boxes->Boxes().size();
        Select(c.instrument, "USDINR", c.strike, c.optionType);
        CExPlInquiryPage& page = Open();
        EXPECT_EQ(sent.size(), c.inquiries);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Item<QPushButton>(CExPlInquiryPage::kIdFetch)->isEnabled(), c.fetchEnabled);
        EXPECT_TRUE(Item<QPushButton>(CExPlInquiryPage::kIdExit)->isEnabled());
        EXPECT_FALSE(Item<QRadioButton>(CExPlInquiryPage::kIdPl)->isEnabled());
        EXPECT_TRUE(Item<QRadioButton>(CExPlInquiryPage::kIdOutstanding)->isChecked());
        const auto shown = m_boxes->Boxes();
        if (c.box) {
            ASSERT_EQ(shown.size(), boxesBefore + 1);
            EXPECT_EQ(shown.back().text, c.box);
            // A cash contract leaves the page empty, waiting for a contract.
            EXPECT_TRUE(page.SymbolEdit().text().isEmpty());
        } else {
            EXPECT_EQ(shown.size(), boxesBefore);
            EXPECT_EQ(page.SymbolEdit().text(), "USDINR");
        }
        EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndExPlInquiry), 1);
        sheet.reset();
        EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndExPlInquiry), 0);
    }
}

// Opened on a future, the page waits for an option: choosing one enables its commands, and a
// future chosen again disables them with the message.
// Tab goes from each field of the contract to the next one of its row.
TEST_F(ExPlInquiryPageTest, TabGoesAlongTheContractsFields) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    Open();
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(wintest::PumpUntil([&] { return sheet->windowHandle()->isActive(); }, 5000));
    const int row[] = {ContractCtl::MarketType,    ContractCtl::Instrument, ContractCtl::Symbol,
                       ContractCtl::Expiry,        ContractCtl::Strike,     ContractCtl::OptionType,
                       CExPlInquiryPage::kIdProCli};
    for (size_t i = 0; i + 1 < std::size(row); ++i) {
        Item<QWidget>(row[i])->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        ASSERT_EQ(QApplication::focusWidget(), Item<QWidget>(row[i])) << row[i];
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        EXPECT_EQ(QApplication::focusWidget(), Item<QWidget>(row[i + 1])) << row[i];
    }
}

TEST_F(ExPlInquiryPageTest, TheCommandsFollowTheInstrumentChosen) {
    Select("FUTCUR", "USDINR", "", "XX");
    CExPlInquiryPage& page = Open();
    auto* instrument = Item<QComboBox>(ContractCtl::Instrument);
    auto* fetch = Item<QPushButton>(CExPlInquiryPage::kIdFetch);
    auto* add = Item<QPushButton>(CExPlInquiryPage::kIdAdd);
    const auto choose = [instrument](const char* name) {
        instrument->setCurrentIndex(instrument->findText(QLatin1String(name)));
        emit instrument->activated(instrument->currentIndex());
    };
    const char* futures = "Exercise Options not available for Futures Contract.";
    ASSERT_EQ(Message(), futures);
    choose("OPTCUR");
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(fetch->isDefault());
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(Item<QComboBox>(ContractCtl::OptionType)->isEnabled());
    choose("FUTCUR");
    EXPECT_FALSE(fetch->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(Message(), futures);

    // The option's requests are asked for.
    choose("OPTCUR");
    page.SymbolEdit().setText(QStringLiteral("USDINR"));
    page.ExpiryEdit().setText(QStringLiteral("28JAN2026"));
    Item<QLineEdit>(ContractCtl::Strike)->setText(QStringLiteral("2.0014"));
    auto* types = Item<QComboBox>(ContractCtl::OptionType);
    types->setCurrentIndex(types->findText(QStringLiteral("CE")));
    fetch->click();
    EXPECT_EQ(sent.size(), 1u);
}

// The host's pages fill the list until a page without rows; a page delivered again, or a reply
// to another inquiry, adds nothing; a new Fetch starts again at the first page.
TEST_F(ExPlInquiryPageTest, HostPagesFillTheListOnceEach) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    CExPlInquiryPage& page = Open();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadAt<int16_t>(sent[0].constData(), 10), 1784);
    EXPECT_EQ(Direction(sent[0]), 'F');
    EXPECT_TRUE(sheet->IsWaiting());

    const QByteArray first = Outstanding(5, 1, 1200);
    Deliver(first);
    Deliver(first);                 // replayed
    Deliver(QByteArray(346, '\0')); // no header of ours: nothing
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Direction(sent[1]), 'D');
    EXPECT_EQ(page.List()->topLevelItemCount(), 5);
    Deliver(Outstanding(5, 6, 1200));
    ASSERT_EQ(sent.size(), 3u);
    Deliver(first); // replayed late
    const QByteArray last = Outstanding(0, 0, 1200);
    Deliver(last);
    Deliver(last);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sheet->IsWaiting());
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0].toStdString(),
              "E1                 100        ACC1       TM001        Ex   00:16:41  7 ");
    EXPECT_EQ(rows[9].left(16), "E10             ");
    EXPECT_EQ(Message(), "All Outstanding Records ");
    EXPECT_EQ(page.TotalLine(), "Total Quantity : 1200");
    EXPECT_TRUE(Item<QPushButton>(CExPlInquiryPage::kIdPrint)->isEnabled());
    SaveGrab(sheet->grab().toImage(), "expl-inquiry-host.png");
    // Each host row carries the request text and broker id for the entry page.
    ASSERT_EQ(page.Companions().size(), 10u);
    EXPECT_EQ(page.Companions()[0], QByteArray("text").leftJustified(31, ' ') + "TM001");
    // A double-click hands the row and its companion text to the entry page.
    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    page.OnListDblClk();
    EXPECT_EQ(sheet->GetSelectedLine(), rows[1].toLatin1() + page.Companions()[1]);
    EXPECT_EQ(sheet->GetSelectedEntryTime(), 1002); // whole, where the line shows "00:16:42"

    // An activity log reply while outstanding requests are awaited is not taken.
    Item<QPushButton>(CExPlInquiryPage::kIdFetch)->click();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Direction(sent[3]), 'F');
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
    QByteArray activity(346, '\0');
    reinterpret_cast<MessageHeader*>(activity.data())->transCode = 1783;
    Deliver(activity);
    EXPECT_TRUE(sheet->IsWaiting());
    Deliver(first); // the same page as before, asked for again
    EXPECT_EQ(page.List()->topLevelItemCount(), 5);
}

// A listing the host stops answering ends at the time limit (each page that comes starts it
// again): the wait lets go of mouse and cursor, the page says that no reply came, and a page
// that comes afterwards is not listed nor followed by another request.
TEST_F(ExPlInquiryPageTest, AListingTheHostStopsAnsweringEndsAtTheTimeLimit) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    CExPlInquiryPage& page = Open();
    ASSERT_EQ(sent.size(), 1u);
    Deliver(Outstanding(5, 1, 1200));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sheet->IsWaiting());
    win::SendMessage(page.GetSafeHwnd(), win::WM_TIMER, CExPlSheet::kHostWaitTimer, 0);
    EXPECT_FALSE(sheet->IsWaiting());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Message(), "No reply from the host; try again.");
    Deliver(Outstanding(5, 6, 1200));
    EXPECT_EQ(page.List()->topLevelItemCount(), 5);
    EXPECT_EQ(sent.size(), 2u);
}

// Fetch refuses criteria it cannot ask about, with the focus where the fault is; nothing is
// sent.
TEST_F(ExPlInquiryPageTest, CriteriaChecksStopTheFetch) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    const auto choose = [this](int code) {
        auto* proCli = Item<QComboBox>(CExPlInquiryPage::kIdProCli);
        proCli->setCurrentIndex(proCli->findData(code));
    };
    const auto number = [this](const char* text) {
        Item<QLineEdit>(CExPlInquiryPage::kIdExPlNumber)->setText(text);
    };
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* message;
        int focus;
    };
    const Case cases[] = {
        {"PRO for PL",
         [&] {
             Item<QRadioButton>(CExPlInquiryPage::kIdPl)->setChecked(true);
             choose(1);
             number("E12");
         },
         "PRO cannot be search criteria for PL", 0},
        {"short number", [&] { number("E123"); }, "Invalid ExPlnumber",
         CExPlInquiryPage::kIdExPlNumber},
        {"number of no kind", [&] { number("X000000000001001"); }, "Invalid ExPlnumber",
         CExPlInquiryPage::kIdExPlNumber},
        {"no contract",
         [&] {
             Page().SymbolEdit().clear();
             Item<QComboBox>(1047)->setCurrentIndex(-1);
             Item<QComboBox>(1044)->setCurrentIndex(-1);
             Page().ExpiryEdit().clear();
             Item<QLineEdit>(1043)->clear();
         },
         "", 1047},
        {"unknown contract", [&] { Page().SymbolEdit().setText("JPYINR"); }, "Invalid Contract", 0},
        {"account missing", [&] { choose(3); }, "Account Number must be entered",
         CExPlInquiryPage::kIdAccount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        Open();
        ASSERT_EQ(sent.size(), 1u);
        sent.clear();
        sheet->EndWaitCursor();
        c.set();
        Page().OnProCliChange();
        Page().OnFetch();
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(Message(), c.message);
        if (c.focus) {
            QWidget* focused = sheet->focusWidget();
            QWidget* expected = Item<QWidget>(c.focus);
            EXPECT_TRUE(focused == expected || expected->isAncestorOf(focused));
        }
        EXPECT_FALSE(sheet->IsWaiting());
    }
}

// A dealer sees his stored requests: outstanding ones with their total, by pro/cli and account,
// and the versions of one request in the activity log.
TEST_F(ExPlInquiryPageTest, StoredRequestsAreListedLocally) {
    gApp.m_Sessions[kMarketCD].m_nUserType = 0;
    Add(Stored(11, 50, 1));
    Add(Stored(12, 25, 2, 1, 2, "TM001"));
    Add(Stored(13, 75, 3));                // cancelled
    Add(Stored(12, 10, 1, 0, 2, "TM001")); // superseded by the modification
    ExPlRecord other = Stored(14, 5, 1);
    other.token = kEurOption;
    Add(other);
    // The underlying's closing price, in hundredths.
    CmMktInfoRecord close{};
    close.token = 1;
    close.underlyingClose = 8212345;
    ASSERT_EQ(gLocalDB->AddCMMktInfoRecord(&close, 1), 0);
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    CExPlInquiryPage& page = Open();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(page.IsLocalView());
    EXPECT_EQ(Rows().join('|').toStdString(),
              "E11                50         ACC1       PART01       Ex   10:00:11  TM001   |"
              "E12                25         TM001      PART01       Ex   10:00:12  TM001   ");
    EXPECT_EQ(page.TotalLine(), "Total Quantity :75");
    EXPECT_EQ(Item<QLineEdit>(CExPlInquiryPage::kIdClosingPrice)->text(), "  82123.45");
    SaveGrab(sheet->grab().toImage(), "expl-inquiry-local.png");
    EXPECT_TRUE(Item<QPushButton>(CExPlInquiryPage::kIdPrint)->isEnabled());

    auto* proCli = Item<QComboBox>(CExPlInquiryPage::kIdProCli);
    auto* account = Item<QComboBox>(CExPlInquiryPage::kIdAccount);
    struct Case {
        int code;
        const char* account;
        QStringList numbers;
    };
    const Case cases[] = {{1, "", {"E12"}},
                          {2, "", {"E11"}},
                          {3, "ACC1", {"E11"}},
                          {3, "ACC9", {}},
                          {4, "", {"E11", "E12"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        proCli->setCurrentIndex(proCli->findData(c.code));
        page.OnProCliChange();
        EXPECT_EQ(account->isEnabled(), c.code == 3);
        if (c.code == 3) account->setEditText(c.account);
        page.OnFetch();
        QStringList numbers;
        for (const QString& row : Rows())
            numbers << row.left(3);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(Message(), c.numbers.isEmpty() ? "No requests found in database" : "");
        EXPECT_EQ(Item<QPushButton>(CExPlInquiryPage::kIdPrint)->isEnabled(), !c.numbers.isEmpty());
    }

    // One request's versions, latest first, with their status letters.
    proCli->setCurrentIndex(proCli->findData(4));
    page.OnProCliChange();
    Item<QRadioButton>(CExPlInquiryPage::kIdActivityLog)->click();
    Item<QLineEdit>(CExPlInquiryPage::kIdExPlNumber)->setText("E000000000000012");
    page.OnFetch();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].endsWith("TM001   M")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith("TM001   O")) << rows[1].toStdString();
    EXPECT_TRUE(page.TotalLine().isEmpty());

    // A cancelled request is not outstanding.
    Item<QRadioButton>(CExPlInquiryPage::kIdOutstanding)->click();
    Item<QLineEdit>(CExPlInquiryPage::kIdExPlNumber)->setText("E000000000000013");
    page.OnFetch();
    EXPECT_EQ(Rows(), QStringList());
    EXPECT_EQ(Message(), "No requests found in database");
}

// The list is headed by its columns, in the rows' own face and from the same left edge, the
// heading following the choice of outstanding requests or activity log.
TEST_F(ExPlInquiryPageTest, TheListIsHeadedByItsColumns) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    CExPlInquiryPage& page = Open();
    QTreeWidget* list = page.List();
    const auto heading = [list] { return list->headerItem()->text(0).toStdString(); };
    EXPECT_EQ(heading(), "   ExPl.No         QTY     AccountNo. Participant  ExType   Time   "
                         "BrokerId    ");
    EXPECT_EQ(list->header()->font(), list->font());
    EXPECT_EQ(list->headerItem()->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    Item<QRadioButton>(CExPlInquiryPage::kIdActivityLog)->click();
    EXPECT_EQ(heading(), "   ExPl.No         QTY     AccountNo. Participant  ExType   Time   "
                         "BrokerId  Ost/Mod   ");
    Item<QRadioButton>(CExPlInquiryPage::kIdOutstanding)->click();
    EXPECT_TRUE(heading().ends_with("BrokerId    "));
    SaveGrab(sheet->grab().toImage(), "expl-inquiry-headed.png");
}

// Print: the title with the time and date, the contract, the list's title and header, then the
// rows as listed.
TEST_F(ExPlInquiryPageTest, PrintIsTheHeadingThenTheRowsAsListed) {
    gApp.m_Sessions[kMarketCD].m_nUserType = 0;
    Add(Stored(11, 50, 1));
    Add(Stored(12, 25, 1, 1, 1, "ACC2"));
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    Open();
    const QString pdf = workFolder() + QStringLiteral("/expl.pdf");
    PdfPrinting printing(pdf);
    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    ASSERT_NE(view, nullptr);
    QStringList printed;
    printing.answer = [&](QPrinter&) {
        printed = view->Lines();
        return true;
    };
    Item<QPushButton>(CExPlInquiryPage::kIdPrint)->click();
    EXPECT_EQ(printing.dialogs, 1);
    const QString i10(10, QLatin1Char(' ')), i15(15, QLatin1Char(' '));
    EXPECT_EQ(printed,
              (QStringList{
                  "10:00:00        EXCERSICE AND POSITION LIQUIDATION    20 January 2026",
                  "     END  OF  LIST",
                  "",
                  i15 + " Inst.Name    Symbol        Exp.Date      Str.Price        Opt.Type",
                  i15 + "OPTCUR      USDINR      28JAN2026       2.0014               CE",
                  "",
                  "",
                  i10 + "                             OUTSTANDING REQUESTS ",
                  "",
                  "",
                  i15 + "   ExPl.No         QTY     AccountNo. Participant  ExType   Time   "
                        "BrokerId    ",
                  "",
                  "",
                  i15 + Rows()[0],
                  i15 + Rows()[1],
              }));
    EXPECT_GE(PdfPageCount(pdf), 1);

    // The activity log's form: its title and status column, rows indented by 10.
    ExPlCriteria activity = sheet->Criteria();
    activity.activityLog = 1;
    const QStringList lines = CExPlListPrint(*Page().List(), activity).Lines();
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[7], i10 + "                             ACTIVITY LOG  ");
    EXPECT_EQ(lines[10], i10 + "   ExPl.No         QTY     AccountNo. Participant  ExType   "
                               "Time   BrokerId  Ost/Mod   ");
    EXPECT_EQ(lines[13], i10 + Rows()[0]);
}

// A/C No takes letters and digits only: anything else is taken out with a beep, the caret
// staying where it was.
TEST_F(ExPlInquiryPageTest, AccountTakesLettersAndDigitsOnly) {
    Select("OPTCUR", "USDINR", "2.0014", "CE");
    CExPlInquiryPage& page = Open();
    auto* proCli = Item<QComboBox>(CExPlInquiryPage::kIdProCli);
    proCli->setCurrentIndex(proCli->findData(3));
    page.OnProCliChange();
    QLineEdit* edit = Item<QComboBox>(CExPlInquiryPage::kIdAccount)->lineEdit();
    EXPECT_EQ(edit->text(), "ACCOUNT");
    edit->setText("AB-12");
    edit->setCursorPosition(3);
    const int beeps = m_boxes->BeepCount();
    page.OnUpdateAccount();
    EXPECT_EQ(edit->text(), "AB12");
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(m_boxes->BeepCount(), beeps + 1);
}

// Back from the entry page, the page shows the contract the entry page worked on and asks
// about it with the entry page's criteria.
TEST_F(ExPlInquiryPageTest, ReturningFromTheEntryPageFetchesItsContract) {
    Select("OPTCUR", "EURINR", "0.2507", "PE");
    Open();
    ASSERT_EQ(sent.size(), 1u);
    sent.clear();
    sheet->Criteria() = Criteria();
    sheet->Prepared() = true;
    sheet->ReturnToInquiry();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FromWire(ReadAt<int32_t>(sent[0].constData(), 40)), kUsdOption);
    EXPECT_EQ(Page().SymbolEdit().text(), "USDINR");
    EXPECT_EQ(Item<QLineEdit>(1043)->text(), "2.0014");
    EXPECT_EQ(Item<QComboBox>(1044)->currentText(), "CE");
    EXPECT_FALSE(sheet->Prepared());
}

} // namespace
