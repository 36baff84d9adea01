// The kill switches: the question each asks, "No" as the answer of Enter, and the quick
// cancellation that "Yes" sends, against its golden bytes.

#include "orders/KillSwitchDlg.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"
#include "tests/responses/WireMessage.h"
#include "tests/support/Sandbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest/qtestkeyboard.h>

#include <gtest/gtest.h>

namespace {

// The fixture logs user 54321 of branch 9 on to the currency market session and gives the host
// transaction a network target that records what it is sent. A test presses a button, then reads
// the recorded requests.
class KillSwitchDlgTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        // The reset comes first so that the values below stand on an empty session. The question's
        // text and the golden bytes both depend on them.
        s.Reset();
        s.m_bLoggedOn = 1;
        s.m_nUserId = 54321;
        s.m_nBranch = 9;
        SetFieldText(s.m_szMemberId, "M1234");
        KeepSentRequests(network, sent);
        HostTransactionInputs inputs;
        inputs.session = [] {
            HostSession h;
            SetFieldText(h.brokerId, "M1234");
            return h;
        };
        // The flag is read at the moment of each call, so a test can take the link down and bring
        // it back while one dialog stays open.
        inputs.interactiveWindow = [this]() -> const win::CMsgTarget* {
            return linkUp ? &network : nullptr;
        };
        GetHostTransaction()->SetInputs(std::move(inputs));
    }
    void TearDown() override {
        // The inputs hold a lambda that captures this fixture, so they have to be replaced before
        // the fixture is destroyed.
        GetHostTransaction()->SetInputs({});
        gApp.m_Sessions[kMarketCD].Reset();
        Sandbox::TearDown();
    }
    static QPushButton* Button(QDialog& d, int id) {
        // Gives null when the id is unknown or belongs to another kind of widget. The tests use
        // the result unchecked.
        return qobject_cast<QPushButton*>(win::GetDlgItem(&d, id));
    }
    static QLabel* Question(QDialog& d) {
        return qobject_cast<QLabel*>(win::GetDlgItem(&d, CKillSwitchDlg::kIdcQuestion));
    }
    std::vector<QByteArray> Sent() {
        // The condition is never true, so the events are pumped for the full 50 ms. That gives a
        // request that must not go out the time to show up. The list keeps growing until a test
        // clears it.
        wintest::PumpUntil([] { return false; }, 50);
        return sent;
    }
    // The quick cancellation of every order, for a branch and a user.
    static QByteArray Golden(int16_t branch, int32_t user) {
        // The numbers are offset and width: the member id at 172 is 5 wide, so the next text
        // starts at 177, and its 24 bytes end where the byte at 201 begins. Branch and user are
        // the parts that differ between the two dialogs.
        WireMessage g(2060, 240);
        g.Text(8, 2, "SY")
            .Text(40, 1, "")
            .Text(46, 1, "")
            .I32(54, -1)
            .Text(58, 6, "")
            .Text(64, 10, "")
            .Text(82, 2, "")
            .Text(86, 5, "")
            .Text(106, 10, "")
            .I16(116, 8)
            .I16(118, 3)
            .I16(166, branch)
            .I32(168, user)
            .Text(172, 5, "M1234")
            .Text(177, 24, "")
            .Byte(201, 'A')
            .Text(202, 12, "")
            .I16(214, 3)
            .Byte(218, 0x08);
        return g.Bytes();
    }

    wintest::Target network;
    bool linkUp = true;
    std::vector<QByteArray> sent;
};

TEST_F(KillSwitchDlgTest, TheUsersKillSwitch) {
    win::Final<CKillSwitchDlg> dialog;
    EXPECT_EQ(dialog.windowTitle(), "Kill Switch");
    EXPECT_EQ(Question(dialog)->text(),
              "All outstanding orders for the user 54321 shall be cancelled.\nDo you want to "
              "continue?");
    EXPECT_EQ(Button(dialog, win::IDOK)->text(), "&Yes");
    EXPECT_TRUE(Button(dialog, win::IDCANCEL)->isDefault());
    EXPECT_NE(Question(dialog)->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Enter on the fresh dialog answers No.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The key goes to the dialog itself and not to a button, so it is the dialog's default button
    // that has to answer.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(dialog.isVisible()) << "Enter pressed the default button";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Sent().empty());

    // The rejected dialog is used again: its Yes still works while it is hidden, and the result
    // changes from Rejected to Accepted.
    Button(dialog, win::IDOK)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(sent[0].toHex(' '), Golden(9, 54321).toHex(' '));
}

// Keys typed into the dialog's window, as the window system delivers them: the button that has
// the focus answers Enter, whichever it is.
TEST_F(KillSwitchDlgTest, EnterAnswersWithTheButtonThatHasTheFocus) {
    // With two buttons the focus goes round in a ring that starts on No: one Tab reaches Yes, two
    // come back to No, and one Shift+Tab also reaches Yes.
    struct Case {
        std::vector<Qt::Key> moves;
        QDialog::DialogCode answer;
    };
    for (const Case& c : {Case{{}, QDialog::Rejected}, Case{{Qt::Key_Tab}, QDialog::Accepted},
                          Case{{Qt::Key_Tab, Qt::Key_Tab}, QDialog::Rejected},
                          Case{{Qt::Key_Backtab}, QDialog::Accepted}}) {
        // The recorded requests outlive a case, and the count at its end must cover this case
        // alone.
        sent.clear();
        win::Final<CKillSwitchDlg> dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The application reports a focus widget only when one of its windows is active, so the
        // keys have to wait for that.
        ASSERT_TRUE(wintest::PumpUntil([&] { return dialog.windowHandle()->isActive(); }, 5000));
        for (const Qt::Key key : c.moves)
            QTest::keyClick(dialog.windowHandle(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QPushButton* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        // The default mark has to travel with the focus, otherwise Enter would still press the
        // button that had it first.
        EXPECT_TRUE(focused->isDefault()) << focused->text().toStdString();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << c.moves.size() << " moves";
        EXPECT_EQ(dialog.result(), c.answer) << c.moves.size() << " moves";
        EXPECT_EQ(Sent().size(), c.answer == QDialog::Accepted ? 1u : 0u) << c.moves.size();
    }
}

TEST_F(KillSwitchDlgTest, TheTradingMembersKillSwitch) {
    win::Final<CTMKillSwitchDlg> dialog;
    EXPECT_EQ(dialog.windowTitle(), "Trading Member Kill Switch");
    EXPECT_EQ(Question(dialog)->text(),
              "All outstanding orders of all users for Trading Member M1234 shall be "
              "cancelled.\nDo you want to continue?");
    EXPECT_EQ(Question(dialog)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The longer question needs a wider dialog, so the width is compared with that of a fresh user
    // dialog.
    EXPECT_GT(dialog.width(), win::Final<CKillSwitchDlg>().width());

    Button(dialog, win::IDCANCEL)->click();
    EXPECT_TRUE(Sent().empty());
    Button(dialog, win::IDOK)->click();
    ASSERT_EQ(Sent().size(), 1u);
    // Branch 0 and user 0 take the place of 9 and 54321: the request is not narrowed to the user
    // who is logged on.
    EXPECT_EQ(sent[0].toHex(' '), Golden(0, 0).toHex(' '));

    // The record is also read directly, because its expiry still holds the placeholder text, which
    // the golden bytes do not show.
    const OrderEntryRecord r = dialog.BuildCancelRecord();
    EXPECT_EQ(FieldText(r.expiry), "EXPIRY");
    EXPECT_EQ(r.selection, '0');
    EXPECT_EQ(r.orderType, 1);
}

// Without the interactive link nothing is cancelled: the dealer is told so, and the question
// stays for another try.
TEST_F(KillSwitchDlgTest, AKillSwitchThatCannotLeaveSaysSo) {
    // Has to exist before the click, so that the box raised by the failed request is recorded
    // here.
    win::CMessageBoxResponder boxes;
    linkUp = false;
    win::Final<CKillSwitchDlg> dialog;
    dialog.show();
    Button(dialog, win::IDOK)->click();
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Communications has failed - Call Support");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    linkUp = true;
    Button(dialog, win::IDOK)->click();
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The count covers the whole test, so a value of 1 means that the second, successful try
    // raised no box.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

} // namespace
