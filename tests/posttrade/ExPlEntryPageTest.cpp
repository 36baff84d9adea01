// The entry page of the exercise and position-liquidation sheet: a new request prepared from the
// criteria and sent, a picked request prepared from the local and from the host's list alike,
// modified and cancelled, the refusals before and after Save, and the party fields.

#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "posttrade/ExPlEntryPage.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlSheet.h"
#include "shell/WindowKinds.h"
#include "tests/posttrade/ExPlFixture.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// The value lies clear of the fixture's own tokens (5001 to 5003 and 1000), so this contract is
// stored beside them.
constexpr int32_t kEntryJpyOption = 5004; // OPTCUR JPYINR 45.25 CE

// The inquiry page as far as the entry page asks it: the line picked, its request's entry time
// and where it came from.
class EntryPickingPage : public CExPlSheetPage {
public:
    using CExPlSheetPage::CExPlSheetPage;
    // The three overrides just return the public fields below, so a test sets those fields before
    // it calls OpenEntryPage(true).
    bool IsLocalView() const override { return local; }
    QByteArray SelectedLine() const override { return line; }
    int32_t SelectedEntryTime() const override { return entryTime; }
    bool local = false;
    // For the local list this is the formatted line alone; for the host's list the companion text
    // follows it directly.
    QByteArray line;
    // Set only for the host's list. In the cancellation from the local list it still holds the
    // earlier row's time, and the message sent must carry the stored record's time instead.
    int32_t entryTime = 0;
};

// Each test fills the sheet's criteria, opens the entry page through the sheet, works its controls
// and reads what was posted. Nothing leaves the program: the record handler's post function keeps
// the bytes, and answers are handed straight to the page's OnHostReply.
class ExPlEntryPageTest : public ExPlFixture {
protected:
    void SetUp() override {
        // The base comes first: it sets up the databases and the session, and it gives the session
        // a user type of 1, which is replaced by 0 below.
        ExPlFixture::SetUp();
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cd.m_bLoggedOn = 1;
        cd.m_nSignOnFlags[0] = 1;
        // Element 0 is the status an exercise is checked against and element 4 that of a
        // liquidation; 1 lets the request through, as the refusal cases show.
        cd.m_nMarketStatus[0] = 1;
        cd.m_nMarketStatus[4] = 1;
        cd.m_nUserType = 0;
        // Four decimals for JPYINR are why the strike 45.25 is later shown as "45.2500".
        gHandler.AddContractDecimals(kEntryJpyOption, "JPYINR", 4);
        Store(ExPlContract(kEntryJpyOption, "OPTCUR", "JPYINR", 452500000, "CE"));
        // The hook is static and has to be in place before Prepare, so that the sheet gets the
        // test's own inquiry page. It captures this fixture, so TearDown must clear it.
        CExPlSheet::s_fnMakeInquiryPage = [this](CExPlSheet&) {
            inquiry = new EntryPickingPage(CExPlSheet::kInquiryTemplate, QStringLiteral("Inquiry"));
            return inquiry;
        };
        sheet = std::make_unique<CExPlSheet>(QStringLiteral("Exercise / Post Liquidation"),
                                             nullptr);
        sheet->Prepare();
        // The bytes are copied into the list, so they stay valid after the sender's buffer is
        // gone. The 1 returned tells the handler that the message was posted.
        sheet->GetRecordHandler()->SetPost([this](const void* data, int length) {
            posted.append(QByteArray(static_cast<const char*>(data), length));
            return 1;
        });
        page = static_cast<CExPlEntryPage*>(sheet->EntryPage());
    }
    void TearDown() override {
        // The sheet goes first, while the databases and the session it was opened with are still
        // there. The page and inquiry pointers are not used after this.
        sheet.reset();
        CExPlSheet::s_fnMakeInquiryPage = nullptr;
        // Qt stacks override cursors and each restore takes off one, hence the loop. A test may
        // end during a wait, as the one that cancels a request without an answer does.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The session is global, so flags left set would reach the tests that run next. The user
        // type and the member's data are reset by the base.
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cd.m_bLoggedOn = 0;
        cd.m_nSignOnFlags[0] = 0;
        cd.m_nMarketStatus[0] = cd.m_nMarketStatus[4] = 0;
        cd.m_nLogonKind = 0;
        ExPlFixture::TearDown();
    }

    // The criteria the inquiry page hands over for the USDINR option (or `symbol`'s).
    void SetCriteria(char letter = 'E', const char* symbol = "USDINR", const char* strike = "2.0014") {
        ExPlCriteria& c = sheet->Criteria();
        // Clearing the whole structure drops what an earlier step left, such as the activity log
        // flag or a clearing member. Tests that need those set them after this call.
        c = {};
        SetFieldText(c.instrument, "OPTCUR");
        SetFieldText(c.symbol, symbol);
        SetFieldText(c.expiry, "28JAN2026");
        SetFieldText(c.strike, strike);
        SetFieldText(c.optionType, "CE");
        c.typeLetter = letter;
        // 'E' gives kind 1, and another letter, in these tests 'P', gives kind 2. Letter and kind
        // have to agree.
        c.explKind = letter == 'E' ? 1 : 2;
        c.marketType = 1;
        SetFieldText(c.tradingMember, "TM001");
        SetFieldText(c.branch, "3");
        SetFieldText(c.userId, "7");
    }
    // Finds a control by its dialog id and type. The result is null when the page has no such
    // control of type T, which FieldShown and Type use to tell line edits from combo boxes.
    template <class T = QWidget> T* Item(int id) const {
        return page->findChild<T*>(win::DialogItemName(id));
    }
    // An id that is neither a line edit nor a combo box gives an empty string, so ask only for
    // fields of those two types.
    QString FieldShown(int id) const {
        if (auto* e = Item<QLineEdit>(id)) return e->text();
        if (auto* c = Item<QComboBox>(id)) return c->currentText();
        return {};
    }
    void Type(int id, const QString& text) {
        // An editable combo box takes the text in its edit field; for other ids the control must
        // be a line edit.
        if (auto* c = Item<QComboBox>(id); c && c->isEditable())
            c->setEditText(text);
        else
            Item<QLineEdit>(id)->setText(text);
    }
    // Check the size of the list before calling this. The header of the result is in local byte
    // order, while the body's fields need FromWire.
    ExPlRequest Sent(int i) const { return ReadAt<ExPlRequest>(posted.at(i).data()); }
    // A request stored as the host confirmed it.
    ExPlRecord StoreConfirmed(double number, int32_t token, const char* remarks) {
        Answer a;
        a.number = number;
        a.remarks = remarks;
        ExPlRequest m = Message(a);
        // Message() fills in the USDINR option throughout. Only the token is changed here, so for
        // 5004 the message's symbol and strike still read USDINR and 2.0014, and the token alone
        // tells the contract.
        m.token = ToWire(token);
        CExPlMsgFormatter store;
        EXPECT_EQ(store.AddConfirmedRecord(m), 1);
        ExPlRecord stored{};
        const ExPlNoKey key{number, 1, 'E', {}};
        // The record is read back from the database, so the tests compare with what was really
        // stored and not with the message.
        EXPECT_EQ(gLocalDB->GetExPLOnExplNo(&key, &stored, 1), 0);
        return stored;
    }
    // What a dealer sees of a prepared request.
    struct Shown {
        QString instrument, symbol, expiry, strike, optionType, quantity, account, participant,
            remarks;
        bool pro, doEx;
        // Member-by-member comparison lets one EXPECT_EQ check all eleven values. Fields() and the
        // expected values in the tests fill the members by position, so a change of order must be
        // made in all of them.
        bool operator==(const Shown&) const = default;
    };
    Shown Fields() const {
        return {FieldShown(CExPlEntryPage::kIdInstrument), FieldShown(CExPlEntryPage::kIdSymbol),
                FieldShown(CExPlEntryPage::kIdExpiry),     FieldShown(CExPlEntryPage::kIdStrike),
                FieldShown(CExPlEntryPage::kIdOptionType), FieldShown(CExPlEntryPage::kIdQuantity),
                FieldShown(CExPlEntryPage::kIdAccount),    FieldShown(CExPlEntryPage::kIdParticipant),
                FieldShown(CExPlEntryPage::kIdRemarks),
                Item<QCheckBox>(CExPlEntryPage::kIdPro)->isChecked(),
                Item<QRadioButton>(CExPlEntryPage::kIdDoEx)->isChecked()};
    }

    std::unique_ptr<CExPlSheet> sheet;
    CExPlEntryPage* page = nullptr;
    EntryPickingPage* inquiry = nullptr;
    // Never emptied within a test, so indexes run on: in the test of the picked request the
    // modification is 0 and the cancellation 1.
    QList<QByteArray> posted;
};

} // namespace

TEST_F(ExPlEntryPageTest, ANewExerciseIsCheckedSentAsAnEntryAndItsAnswersShown) {
    SetCriteria();
    ASSERT_EQ(sheet->OpenEntryPage(false), 1);
    EXPECT_EQ(sheet->GetActiveIndex(), CExPlSheet::kEntryPage);
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndExPlEntry, page), 0);
    EXPECT_EQ(page->Mode(), CExPlEntryPage::kModeNew);
    EXPECT_TRUE(sheet->Prepared());
    // The contract of the criteria; a member's own request: Pro ticked, its own participant.
    EXPECT_EQ(Fields(), (Shown{"OPTCUR", "USDINR", "28JAN2026", "2.0014", "CE", "", "", "TM001",
                               "", true, true}));
    // The list's first entry is "ACCOUNT" although the field itself is empty while Pro is ticked;
    // it is the text that appears once Pro is cleared.
    EXPECT_EQ(Item<QComboBox>(CExPlEntryPage::kIdAccount)->itemText(0), "ACCOUNT");
    EXPECT_FALSE(Item(CExPlEntryPage::kIdModify)->isEnabled());
    EXPECT_TRUE(Item(CExPlEntryPage::kIdSave)->isEnabled());
    EXPECT_TRUE(Item(CExPlEntryPage::kIdQuantity)->isEnabled());
    EXPECT_FALSE(Item(CExPlEntryPage::kIdAccount)->isEnabled());

    // A quantity off the lot is refused before anything is sent.
    Type(CExPlEntryPage::kIdQuantity, QStringLiteral("30"));
    // The contract's regular lot is 25: 30 leaves a remainder of 5 and is refused, while 50 is two
    // lots and passes.
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(page->MessageText(), "Quantity should be a multiple of Regular Lot.");

    Type(CExPlEntryPage::kIdQuantity, QStringLiteral("50"));
    Type(CExPlEntryPage::kIdRemarks, QStringLiteral("first"));
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    ASSERT_EQ(posted.size(), 1);
    const ExPlRequest m = Sent(0);
    EXPECT_EQ(m.header.transCode, 4000);
    EXPECT_EQ(FromWire(m.token), kUsdOption);
    // Strikes travel as whole numbers scaled by 10,000,000, so 2.0014 becomes 20014000.
    EXPECT_EQ(FromWire(m.strike), 20014000);
    EXPECT_EQ(FromWire(m.quantity), 50);
    EXPECT_EQ(FromWire(m.proClient), kExPlPro);
    // A Pro request carries the member's own id as its account, though the account field on the
    // page is empty and disabled.
    EXPECT_EQ(QByteArrayView(m.account, 5), "TM001");
    // A new request has no number yet; the first answer below brings 7001.
    EXPECT_EQ(FromWire(m.explNumber), 0.0);
    EXPECT_EQ(FromWire(m.userId), 7);
    EXPECT_EQ(FromWire(m.branchId), 3);
    EXPECT_TRUE(sheet->IsWaiting());
    EXPECT_EQ(page->MessageText(), "Sending Message To Host. Please Wait.");

    ExPlRequest answer = m;
    // The header is kept in local byte order and is assigned directly, whereas the number in the
    // body goes through ToWire.
    answer.header.transCode = 4001;
    answer.explNumber = ToWire(7001.0);
    page->OnHostReply(Bytes(answer));
    EXPECT_EQ(page->MessageText(), "Exercise Number E7001requested");
    // The same answer now arrives as the confirmation. After it the wait must be over and Save
    // disabled, so the request cannot be sent a second time.
    answer.header.transCode = 4002;
    page->OnHostReply(Bytes(answer));
    EXPECT_EQ(page->MessageText(), "Exercise Number E7001 confirmed");
    EXPECT_FALSE(Item(CExPlEntryPage::kIdSave)->isEnabled());
    EXPECT_FALSE(sheet->IsWaiting());
    sheet->resize(sheet->sizeHint());
    sheet->show();
    QApplication::processEvents();
    SaveGrab(sheet->grab().toImage(), "expl-entry-page.png");
}

// An entry the host does not answer: the wait ends at the time limit with the page saying so,
// and an answer that comes later is not shown as the request's.
TEST_F(ExPlEntryPageTest, AnEntryTheHostDoesNotAnswerIsToldAfterTheTimeLimit) {
    SetCriteria();
    ASSERT_EQ(sheet->OpenEntryPage(false), 1);
    Type(CExPlEntryPage::kIdQuantity, QStringLiteral("50"));
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(sheet->IsWaiting());
    // The timer message is sent by hand, so the test need not sit out the time limit.
    win::SendMessage(page->GetSafeHwnd(), win::WM_TIMER, CExPlSheet::kHostWaitTimer, 0);
    EXPECT_FALSE(sheet->IsWaiting());
    EXPECT_EQ(page->MessageText(), "No reply from the host; try again.");
    // Built from the request itself, this would have been its confirmation had it come in time.
    // The message must stay as it is, because the wait has already ended.
    ExPlRequest late = Sent(0);
    late.header.transCode = 4002;
    late.explNumber = ToWire(7001.0);
    page->OnHostReply(Bytes(late));
    EXPECT_EQ(page->MessageText(), "No reply from the host; try again.");
}

TEST_F(ExPlEntryPageTest, APickedRequestShowsAlikeFromEitherListAndIsModifiedAndCancelled) {
    const ExPlRecord stored = StoreConfirmed(1001, kUsdOption, "R1");
    SetCriteria();
    // From the local database's list.
    inquiry->local = true;
    ExPlListContext local;
    local.localView = true;
    inquiry->line = FormatExPlListLine(ExPlListRecordFromDb(stored), local).line;
    ASSERT_EQ(sheet->OpenEntryPage(true), 1);
    const Shown fromLocal = Fields();
    EXPECT_EQ(fromLocal, (Shown{"OPTCUR", "USDINR", "28JAN2026", "2.0014", "CE", "50", "ACC1",
                                "TM001", "R1", false, true}));
    EXPECT_TRUE(Item(CExPlEntryPage::kIdModify)->isEnabled());
    // The fields of a picked request stay locked until Modify is pressed.
    EXPECT_FALSE(Item(CExPlEntryPage::kIdQuantity)->isEnabled());

    // From the host's outstanding list: the same request, the companion text appended. It was
    // entered weeks ago; the line shows only its time of day.
    sheet->ReturnToInquiry();
    SetCriteria();
    inquiry->local = false;
    ExPlListRecord row = ExPlListRecordFromDb(stored);
    SetFieldText(row.requestText, "R1");
    SetFieldText(row.branch, "3");
    SetFieldText(row.userId, "7");
    // The time of day is 32707 seconds, or 09:05:07. The modification must send the whole value
    // back, which the line alone could not supply.
    row.requestTime = HostDay(2026, 11, 2) + 9 * 3600 + 5 * 60 + 7;
    const ExPlListLine host = FormatExPlListLine(row, {});
    // Joined in the same way as the real inquiry page hands over a host row: the line first, then
    // its companion text.
    inquiry->line = host.line + host.companion;
    inquiry->entryTime = row.requestTime;
    ASSERT_EQ(sheet->OpenEntryPage(true), 1);
    EXPECT_EQ(Fields(), fromLocal);

    // Modify: nothing changed sends nothing; new remarks send the modification.
    Item<QPushButton>(CExPlEntryPage::kIdModify)->click();
    EXPECT_EQ(page->Mode(), CExPlEntryPage::kModeModify);
    EXPECT_TRUE(Item(CExPlEntryPage::kIdQuantity)->isEnabled());
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    EXPECT_EQ(page->MessageText(), "Record not Modified");
    EXPECT_TRUE(posted.isEmpty());
    Type(CExPlEntryPage::kIdRemarks, QStringLiteral("R2"));
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(Sent(0).header.transCode, 4005);
    EXPECT_EQ(FromWire(Sent(0).explNumber), 1001.0);
    // The whole time comes from SelectedEntryTime, not from the time printed in the line.
    EXPECT_EQ(FromWire(Sent(0).entryTime), row.requestTime);
    EXPECT_EQ(FromWire(Sent(0).proClient), kExPlClient);
    EXPECT_EQ(QByteArrayView(Sent(0).account, 4), "ACC1");
    EXPECT_EQ(page->Mode(), CExPlEntryPage::kModeNew);
    // No answer to the modification is delivered, so the wait is ended by hand before the next
    // request is picked.
    sheet->EndWaitCursor();

    // Cancelling a request on a strike of 45.25 from the local list.
    const ExPlRecord jpy = StoreConfirmed(1002, kEntryJpyOption, "");
    sheet->ReturnToInquiry();
    SetCriteria('E', "JPYINR", "45.25");
    inquiry->local = true;
    inquiry->line = FormatExPlListLine(ExPlListRecordFromDb(jpy), local).line;
    ASSERT_EQ(sheet->OpenEntryPage(true), 1);
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdStrike), "45.2500");
    // Delete only switches the page to cancel mode; nothing is posted until Save is clicked.
    Item<QPushButton>(CExPlEntryPage::kIdDelete)->click();
    EXPECT_EQ(page->Mode(), CExPlEntryPage::kModeCancel);
    Item<QPushButton>(CExPlEntryPage::kIdSave)->click();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(Sent(1).header.transCode, 4008);
    EXPECT_EQ(FromWire(Sent(1).strike), 452500000);
    EXPECT_EQ(FromWire(Sent(1).token), kEntryJpyOption);
    // The request's entry time, not the time its confirmation was logged.
    ASSERT_NE(jpy.entryTime, jpy.logTime);
    EXPECT_EQ(FromWire(Sent(1).entryTime), jpy.entryTime);
    EXPECT_EQ(FromWire(Sent(1).explNumber), 1002.0);
}

TEST_F(ExPlEntryPageTest, WhoMayNotEnterIsToldWhyOnTheInquiryPage) {
    CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing and get the
        // session as an argument.
        void (*set)(CMarketSession&);
        char letter;
        const char* message;
    };
    const Case cases[] = {
        {"inquiry user", [](CMarketSession& s) { s.m_nUserType = 3; }, 'E',
         "This Function is not allowed for inquiry user"},
        {"inquiry logon", [](CMarketSession& s) { s.m_nLogonKind = 3; }, 'E',
         "This Function is not allowed for inquiry user"},
        {"not eligible", [](CMarketSession& s) { s.m_nSignOnFlags[0] = 0; }, 'E',
         "Trading Member is ineligible to trade in Normal Market."},
        {"exercise closed", [](CMarketSession& s) { s.m_nMarketStatus[0] = 2; }, 'E',
         "Exercise Normal Market  not Open"},
        {"liquidation closed", [](CMarketSession& s) { s.m_nMarketStatus[4] = 0; }, 'P',
         "Pos. Liq. Normal Market  not Open"},
    };
    for (const Case& c : cases) {
        // Each case spoils one condition. The values are saved here and put back after the checks,
        // so the next case is refused for its own reason only; the checks are EXPECTs, so the loop
        // always gets that far.
        const short userType = cd.m_nUserType, logonKind = cd.m_nLogonKind,
                    eligible = cd.m_nSignOnFlags[0], exercise = cd.m_nMarketStatus[0],
                    liquidation = cd.m_nMarketStatus[4];
        c.set(cd);
        SetCriteria(c.letter);
        EXPECT_EQ(sheet->OpenEntryPage(false), 0) << c.what;
        EXPECT_EQ(sheet->GetActiveIndex(), CExPlSheet::kInquiryPage) << c.what;
        EXPECT_EQ(inquiry->MessageText(), c.message) << c.what;
        cd.m_nUserType = userType;
        cd.m_nLogonKind = logonKind;
        cd.m_nSignOnFlags[0] = eligible;
        cd.m_nMarketStatus[0] = exercise;
        cd.m_nMarketStatus[4] = liquidation;
    }
    // Requests are modified from the outstanding list only: the activity log's refuses quietly.
    SetCriteria();
    // Set after SetCriteria, which would clear it again.
    sheet->Criteria().activityLog = 1;
    inquiry->line = "E1001";
    EXPECT_EQ(sheet->OpenEntryPage(true), 0);
    // The last case of the loop left its message on the inquiry page, so an empty text also shows
    // that this message has gone.
    EXPECT_TRUE(inquiry->MessageText().isEmpty());
}

TEST_F(ExPlEntryPageTest, ALiquidationOfAClearingMemberWithoutTradingMemberShowsItsOwnId) {
    CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    cd.m_nMemberCategory = 3;
    SetCriteria('P');
    // SetCriteria has just written "TM001", so the trading member must be blanked after it.
    SetFieldText(sheet->Criteria().tradingMember, "");
    SetFieldText(sheet->Criteria().clearingMember, "CM001");
    ASSERT_EQ(sheet->OpenEntryPage(false), 1);
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdTMId), "CM001");
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdParticipant), "");
    EXPECT_TRUE(Item(CExPlEntryPage::kIdParticipant)->isEnabled());
    EXPECT_FALSE(Item(CExPlEntryPage::kIdPro)->isEnabled());
    EXPECT_TRUE(Item<QRadioButton>(CExPlEntryPage::kIdPl)->isChecked());
    // Back to the fixture's value. If the ASSERT above ends the test early, the base's TearDown
    // still resets it to 0.
    cd.m_nMemberCategory = 1;
}

TEST_F(ExPlEntryPageTest, TheAccountTakesLettersAndDigitsOnlyAndTheProBoxTheMembersId) {
    SetCriteria();
    ASSERT_EQ(sheet->OpenEntryPage(false), 1);
    auto* pro = Item<QCheckBox>(CExPlEntryPage::kIdPro);
    // The page opens with Pro ticked, so the first click clears it.
    pro->click(); // cleared: a client's account
    EXPECT_TRUE(Item(CExPlEntryPage::kIdAccount)->isEnabled());
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdAccount), "ACCOUNT");
    QLineEdit* account = Item<QComboBox>(CExPlEntryPage::kIdAccount)->lineEdit();
    account->setText(QStringLiteral("AB12"));
    account->setCursorPosition(2);
    // The dash goes in at position 2 and is taken out again, so the caret, which had moved on to
    // 3, must come back to 2.
    account->insert(QStringLiteral("-"));
    EXPECT_EQ(account->text(), "AB12");
    EXPECT_EQ(account->cursorPosition(), 2);
    pro->click(); // ticked: the member's own request
    EXPECT_FALSE(Item(CExPlEntryPage::kIdAccount)->isEnabled());
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdAccount), "");
    EXPECT_EQ(FieldShown(CExPlEntryPage::kIdParticipant), "TM001");
}
