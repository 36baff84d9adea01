// The Client Details picker: what it lists, and what it posts to the window that opened it
// when a client is chosen or the picker is cancelled.

#include "limits/ClientDetailsDlg.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/WindowKinds.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/limits/ClientsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QLabel>
#include <QTreeWidget>

#include <cstring>
#include <optional>

namespace {

// The order window that asked for a client: it keeps what message 1627 brings.
class ReplyWindow : public QWidget, public win::CMsgTarget {
public:
    struct Answer {
        win::WPARAM wParam;
        std::optional<ClientRecord> client;
    };
    ReplyWindow() {
        // The lParam is a handle to a pool block, zero when no client comes with the message. The
        // client stays empty when there is no block or it cannot be locked, so a cancel is still
        // kept, with its wParam alone.
        OnMessage(Msg::ClientChosen, [this](win::WPARAM w, win::LPARAM l) {
            Answer answer{w, std::nullopt};
            std::uint8_t* data = nullptr;
            if (l && gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock)) {
                ClientRecord c;
                std::memcpy(&c, data, sizeof c);
                answer.client = c;
                // The receiver gives the block back, and only after the record has been copied out
                // of it.
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            }
            answers.push_back(answer);
            return 0;
        });
    }
    std::vector<Answer> answers;
};

class ClientDetailsDlgTest : public ClientsFixture {
protected:
    // The window needs its handle before it is registered, since the picker is given only the kind
    // kWndOrder to answer to. It is also shown, because a cancel is told only to a visible window.
    void SetUp() override {
        ClientsFixture::SetUp();
        reply.CreateHandle();
        slot = gApp.m_WindowKinds.Register(kWndOrder, &reply);
        reply.show();
    }
    // Undone in reverse: the window leaves the registry before its handle goes, so no registered
    // entry is left pointing at a destroyed window.
    void TearDown() override {
        gApp.m_WindowKinds.Unregister(kWndOrder, slot);
        reply.DestroyHandle();
        ClientsFixture::TearDown();
    }
    std::unique_ptr<CClientDetailsDlg> Picker(int market = kMarketCD) {
        auto picker = std::make_unique<CClientDetailsDlg>();
        picker->SetMarketIndex(market);
        picker->SetReplyWindowKind(kWndOrder);
        return picker;
    }
    static QTreeWidget* List(const CClientDetailsDlg& d) {
        return d.findChild<QTreeWidget*>(win::DialogItemName(CClientDetailsDlg::kIdList));
    }
    // Every answer the picker posted, delivered.
    static void Deliver() { ASSERT_TRUE(wintest::DeliverPosted()); }

    win::Final<ReplyWindow> reply;
    // What Register returned; Unregister needs it together with the kind.
    int slot = -1;
};

TEST_F(ClientDetailsDlgTest, TheChosenClientsAccountAndParticipantAreAnswered) {
    // AC9 belongs to the other member, so two of the three clients are listed.
    AddClients({Client("AC1", "FIRST", "P1", "PAN1"), Client("AC2", "SECOND", "", "PAN2"),
                Client("AC9", "OTHER", "P2", "", kOtherMember)});
    auto picker = Picker();
    EXPECT_TRUE(picker->OnInitDialog());
    QTreeWidget* list = List(*picker);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(CClientDetailsDlg::kColClient), "SECOND");
    EXPECT_EQ(list->topLevelItem(1)->text(CClientDetailsDlg::kColPan), "PAN2");
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    ShowActive(*picker);
    SaveGrab(picker->grab().toImage(), "client-details.png");

    // With both rows selected the first in list order answers: its own participant.
    list->selectAll();
    // The answer is only posted here. This picker is destroyed before Deliver runs, so its answer
    // must outlive it, and both answers arrive in the order they were made.
    picker->accept();
    // A client without a participant answers the member's id.
    picker = Picker();
    picker->OnInitDialog();
    // A fresh picker starts with its first row selected, so choosing AC2 alone means selecting row
    // 1 and also clearing row 0.
    List(*picker)->topLevelItem(1)->setSelected(true);
    List(*picker)->topLevelItem(0)->setSelected(false);
    picker->accept();
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    Deliver();

    ASSERT_EQ(reply.answers.size(), 2u);
    const struct {
        const char *account, *participant;
    } expected[] = {{"AC1", "P1"}, {"AC2", "M0001"}};
    for (size_t i = 0; i < 2; ++i) {
        // Zeroed first, because the whole record is compared byte by byte: a name or PAN sent
        // along with the two fields would fail the test.
        ClientRecord want{};
        SetFieldText(want.accountNumber, expected[i].account);
        SetFieldText(want.participantId, expected[i].participant);
        // For a choice the high word of wParam is the size of the record and the low word is zero.
        EXPECT_EQ(win::HIWORD(reply.answers[i].wParam), sizeof(ClientRecord));
        EXPECT_EQ(win::LOWORD(reply.answers[i].wParam), 0u);
        ASSERT_TRUE(reply.answers[i].client);
        // Only the two fields: every other byte is zero.
        EXPECT_EQ(std::memcmp(&*reply.answers[i].client, &want, sizeof want), 0) << i;
    }
}

TEST_F(ClientDetailsDlgTest, ACancelIsToldOnlyToAWindowOnScreen) {
    auto picker = Picker();
    // No clients were added, so the set-up of the dialog returns false and the status line says
    // why.
    EXPECT_FALSE(picker->OnInitDialog());
    EXPECT_EQ(picker->findChild<QLabel*>(win::DialogItemName(CClientDetailsDlg::kIdStatus))->text(),
              "No records found.");
    picker->accept(); // nothing to choose: no answer
    picker->reject();
    EXPECT_EQ(picker->result(), QDialog::Rejected);
    reply.hide();
    // A second picker is cancelled while the window is hidden. Of the accept and two rejects in
    // this test, only the reject made while the window was visible may give an answer.
    Picker()->reject();
    Deliver();
    ASSERT_EQ(reply.answers.size(), 1u);
    EXPECT_EQ(reply.answers[0].wParam, win::WPARAM(CClientDetailsDlg::kCancelled));
    EXPECT_FALSE(reply.answers[0].client);
}

} // namespace
