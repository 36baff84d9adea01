// The "Message Offline Filter" dialog: the criteria its fields give, what it refuses, and the
// full message window it filters.

#include "controls/GEdit.h"
#include "messages/FullMessageWindow.h"
#include "messages/OfflineMsgFilterDlg.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "shell/HiddenComboBox.h"
#include "tests/messages/MessageAreaFixture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// Drives the offline filter dialog over messages stored in market 1's database. Tests store their
// records before the dialog is initialised, because its period and part of its code list come from
// what is stored. Most then set the fields by control id, call the button handlers directly
// without a modal loop, and read the status text and the criteria. One test goes through the full
// message window instead, where the dialog runs modally and a timer works it.
class OfflineFilterDlgTest : public MessageAreaTest {
protected:
    void SetUp() override {
        MessageAreaTest::SetUp();
        // The only symbol market 1 lists in these tests, so "USDINR" passes and "EURUSD" is
        // refused. The fixture owns the list and deletes it in TearDown.
        gApp.m_pSecurityList[kMarket] = new win::Final<CHiddenComboBox>(nullptr, true);
        gApp.m_pSecurityList[kMarket]->AddString(QStringLiteral("USDINR"));
    }
    void TearDown() override {
        delete gApp.m_pSecurityList[kMarket].data();
        MessageAreaTest::TearDown();
    }

    // Host time of a time on 15 Dec 2026.
    static int32_t On15Dec(const char* time) {
        // The date is written as the dialog's date fields show it, so expected texts and host
        // times can be compared. Records hold the time in 32 bits.
        return int32_t(gHandler.DateTimeToHostTime(nullptr, "15DEC2026", nullptr, time));
    }
    static void Store(const char* category, int32_t time, const char* line, int16_t code = 0) {
        MessageRecord r{};
        r.logTime = time;
        // The time doubles as the sequence, so records a second or more apart get different
        // sequences that rise with time.
        SetMessageSeq(r, uint64_t(time));
        SetFieldText(r.category, category);
        r.transCode = code;
        r.lineCount = 1;
        SetFieldText(r.lines[0], line);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(gLocalDB->AddMessageRecord(&r, kMarket), 0);
    }
    // Null when the id is not a line edit's, and callers use the result unchecked.
    static QLineEdit* Edit(QWidget* dlg, int id) {
        return qobject_cast<QLineEdit*>(win::GetDlgItem(dlg, id));
    }
    static QComboBox* Combo(QWidget* dlg, int id) {
        return qobject_cast<QComboBox*>(win::GetDlgItem(dlg, id));
    }
    static void Choose(QComboBox* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // here for the dialog to react as it would to a click.
        emit combo->activated(combo->currentIndex());
    }
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    using D = COfflineMsgFilterDlg;
};

} // namespace

// One dialog goes through all the steps, and each step starts from the field values the one before
// left, so their order matters.
TEST_F(OfflineFilterDlgTest, TheFieldsGiveCriteriaWithinTheStoredPeriod) {
    Store("SYS", On15Dec("10:00:00"), "first");
    // "XYZ" is not one of the fixed codes; it ends the code list below only because this record is
    // stored.
    Store("XYZ", On15Dec("11:00:00"), "general", 5295);
    Store("SYS", On15Dec("12:00:00"), "last");
    D dlg;
    dlg.OnInitDialog();
    // Without a parent, it is centred over the main window.
    EXPECT_LE((dlg.geometry().center() - main->window.geometry().center()).manhattanLength(), 2);

    // The stored period, 60 s past the newest message.
    EXPECT_EQ(Edit(&dlg, D::IdStartDate)->text(), QStringLiteral("15DEC2026"));
    EXPECT_EQ(Edit(&dlg, D::IdStartTime)->text(), QStringLiteral("10:00:00"));
    EXPECT_EQ(Edit(&dlg, D::IdEndTime)->text(), QStringLiteral("12:01:00"));
    // The codes: the market's own, the three of either market, and those found in its stored
    // general and journal messages.
    EXPECT_EQ(Items(Combo(&dlg, D::IdMessageCode)),
              (QStringList{"ALL", "SYS", "ORD", "OTH", "SPD", "TRD", "CLI", "SPR", "VFZ", "PFZ",
                           "PRT", "MWL", "MAR", "TMD", "XYZ"}));

    // A period outside the stored messages is refused.
    Edit(&dlg, D::IdStartTime)->setText(QStringLiteral("09:58:59"));
    // 09:58:59 is 61 s before the oldest message. The text names that message's own time,
    // 10:00:00.
    dlg.OnSave();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Messages start at 15DEC2026 10:00:00"));
    // At 09:59:00, 60 s before the oldest message, the refusal is about the end instead: 12:01:01
    // is one second past the period.
    Edit(&dlg, D::IdStartTime)->setText(QStringLiteral("09:59:00"));
    Edit(&dlg, D::IdEndTime)->setText(QStringLiteral("12:01:01"));
    dlg.OnSave();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Messages end at 15DEC2026 12:01:00"));
    // Both times lie within the stored period, so only their order is wrong: "10:5" is read as
    // 10:05:00, before 10:30.
    Edit(&dlg, D::IdEndTime)->setText(QStringLiteral("10:5"));
    Edit(&dlg, D::IdStartTime)->setText(QStringLiteral("10:30"));
    dlg.OnSave();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("  Start Date Greater Than End Date "));
    EXPECT_EQ(Edit(&dlg, D::IdEndTime)->text(), QStringLiteral("10:05:00")); // written back
    Edit(&dlg, D::IdEndDate)->setText(QStringLiteral("31FEB2026"));
    dlg.OnSave();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("\t\tInvalid date\t\t\t"));
    // A symbol the market does not list: refused, the field emptied.
    Edit(&dlg, D::IdEndDate)->setText(QStringLiteral("15DEC2026"));
    // With a valid end after the 10:30 start, the symbol is all that is left to refuse.
    Edit(&dlg, D::IdEndTime)->setText(QStringLiteral("12:00:00"));
    dlg.SymbolEdit().setText(QStringLiteral("EURUSD"));
    dlg.OnSave();
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("\t\tInvalid Symbol\t\t\t"));
    EXPECT_EQ(dlg.SymbolEdit().text(), QString());
    // None of the five refused saves added a criterion.
    EXPECT_TRUE(dlg.Criteria().empty());

    // "CLI" asks for an account; an empty start date bounds nothing below.
    Choose(Combo(&dlg, D::IdMessageCode), QStringLiteral("CLI"));
    EXPECT_TRUE(Combo(&dlg, D::IdAccount)->isEnabled());
    Combo(&dlg, D::IdAccount)->setCurrentText(QStringLiteral("AC1"));
    // Set again, since the refusal emptied the field.
    dlg.SymbolEdit().setText(QStringLiteral("USDINR"));
    // The start time still reads 10:30, but without a date it does not count: the criterion's
    // start is 0.
    Edit(&dlg, D::IdStartDate)->clear();
    dlg.OnSave();
    ASSERT_EQ(dlg.Criteria().size(), 1u);
    const OfflineMsgCriterion& c = dlg.Criteria()[0];
    EXPECT_STREQ(c.market, "CD");
    EXPECT_STREQ(c.code, "CLI");
    EXPECT_STREQ(c.instrument, "ALL");
    EXPECT_STREQ(c.symbol, "USDINR");
    EXPECT_STREQ(c.account, "AC1");
    EXPECT_STREQ(c.optionType, "ALL");
    EXPECT_EQ(c.start, 0);
    // The end is the time typed, without the 60 s that the proposed period adds.
    EXPECT_EQ(c.end, On15Dec("12:00:00"));
    EXPECT_EQ(c.marketTypeMark, 'N');
    // Saved: View closes without adding the fields again.
    EXPECT_FALSE(win::GetDlgItem(&dlg, D::IdSave)->property("enabled").toBool());
    dlg.OnView();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Criteria().size(), 1u);
}

TEST_F(OfflineFilterDlgTest, SaveNextSaveAddsTwoAndCancelDropsThem) {
    Store("SYS", On15Dec("10:00:00"), "only");
    D dlg;
    dlg.OnInitDialog();
    Choose(Combo(&dlg, D::IdMessageCode), QStringLiteral("SYS"));
    // "SYS" says nothing of a contract.
    EXPECT_FALSE(Combo(&dlg, ContractCtl::Instrument)->isEnabled());
    EXPECT_FALSE(dlg.SymbolEdit().isEnabled());
    dlg.OnSave();
    EXPECT_EQ(dlg.Criteria().size(), 1u);
    // Next puts the fields back to their first state: code "ALL", and an end 60 s past the only
    // message, 10:00:00 giving 10:01:00.
    dlg.OnNext();
    EXPECT_EQ(Combo(&dlg, D::IdMessageCode)->currentText(), QStringLiteral("ALL"));
    EXPECT_EQ(Edit(&dlg, D::IdEndTime)->text(), QStringLiteral("10:01:00"));
    dlg.OnSave();
    dlg.OnNext();
    dlg.OnSave();
    ASSERT_EQ(dlg.Criteria().size(), 3u);
    // Both were saved from untouched fields. The comparison covers every byte, so any unused bytes
    // of the two criteria must match as well.
    EXPECT_EQ(std::memcmp(&dlg.Criteria()[1], &dlg.Criteria()[2], sizeof(OfflineMsgCriterion)), 0);
    // Cancel also drops the criteria already saved, all three of them.
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.Criteria().empty());
}

TEST_F(OfflineFilterDlgTest, TypedTimesKeepTheirForm) {
    // Colons come by themselves ("123" gives "12:3") and letters drop out. A digit that makes no
    // valid time is refused along with the colon before it: "12:6" gives "12", as no minute starts
    // with 6. Digits after the seconds are cut.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"1", "1"},
                 {"123", "12:3"},
                 {"12:345", "12:34:5"},
                 {"3", ""},
                 {"24", "2"},
                 {"196", "19"},
                 {"1a2b", "12"},
                 {"12345678", "12:34:56"},
                 {"23:59:59", "23:59:59"},
                 {"12:6", "12"},
                 {"12:34:7", "12:34"}};
    for (const auto& c : cases)
        EXPECT_EQ(D::TypedTime(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept))
            << c.typed;

    // A blank in the participant id is refused with a box.
    D dlg;
    dlg.OnInitDialog();
    QLineEdit* participant = Edit(&dlg, D::IdParticipant);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QKeyEvent blank(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(participant, &blank);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, QStringLiteral("Improper Entry"));
    EXPECT_EQ(participant->text(), QString());
}

TEST_F(OfflineFilterDlgTest, TheFullMessageWindowShowsWhatTheFilterLetsThrough) {
    Store("SYS", On15Dec("10:00:00"), "market open");
    Store("ORD", On15Dec("10:01:00"), "order");
    Store("SYS", On15Dec("10:02:00"), "market close");
    gApp.m_nFullMsgLines = 4;
    // Has to come before the creator is used. Only the full message window is made here, not the
    // message windows or the server.
    InstallMessageArea();
    CWindowCreator creator;
    ASSERT_NE(creator.CreateFullMessageWindow(1), nullptr);
    Settle();
    auto* w = dynamic_cast<CFullMessageWindow*>(CMDIChildView::InSlot(kWndFullMessage, 0));
    ASSERT_NE(w, nullptr);
    w->ShowView(0, nullptr);
    const auto rows = [w] {
        QStringList r;
        for (int i = 0; i < 3; ++i)
            r << w->Grid()->GetItemText(i, 0);
        return r;
    };
    EXPECT_EQ(rows(), (QStringList{"market open", "order", "market close"}));

    // F, "SYS", View: only the exchange's messages.
    QTimer::singleShot(0, [] {
        // Runs in the dialog's own event loop. OnKeyDown below returns only once the dialog has
        // closed, so the timer has to be set before it.
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        Choose(Combo(dlg, D::IdMessageCode), QStringLiteral("SYS"));
        // View without a Save first takes the current fields as a criterion.
        dlg->OnView();
    });
    w->OnKeyDown('F');
    // The remaining lines close up, which leaves the third row blank.
    EXPECT_EQ(rows(), (QStringList{"market open", "market close", ""}));

    // The filter's command again, cancelled: the criteria go and the window closes.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnCancel();
    });
    w->OnMenuCommand(CFullMessageWindow::kFilter);
    EXPECT_TRUE(w->Criteria().empty());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(OfflineFilterDlgTest, TheAccountListsPromptIsNoAccount) {
    Store("CLI", On15Dec("10:00:00"), "client");
    D dlg;
    dlg.OnInitDialog();
    Choose(Combo(&dlg, D::IdMessageCode), QStringLiteral("CLI"));
    // The list's first entry asks for an account: a "CLI" criterion with it takes any account.
    Combo(&dlg, D::IdAccount)->setCurrentIndex(0);
    // Makes sure that entry 0 is the prompt, or the check below would prove nothing.
    ASSERT_EQ(Combo(&dlg, D::IdAccount)->currentText(), QStringLiteral("ACCOUNT"));
    dlg.OnSave();
    ASSERT_EQ(dlg.Criteria().size(), 1u);
    // The prompt is saved as an empty account, not as the word "ACCOUNT", which would be taken for
    // an account's name.
    EXPECT_STREQ(dlg.Criteria()[0].account, "");
}
