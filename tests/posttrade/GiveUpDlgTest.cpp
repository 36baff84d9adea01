// The Give up Trades dialog: its views and filters, Approve and Reject after Approve All, the
// pacing of its requests, the answers it takes (its own, once each), the upload, save, sort,
// and what a dealer sees of it.

#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "posttrade/GiveUpTrdDlg.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/posttrade/GiveUpFixture.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

// Drives CGiveUpTrdDlg as a dealer and the host would. Clicks, keys and selections make the dialog
// post requests, which the link collects and SentTrades reads; Answer posts the host's messages
// back, and the tests then look at the status line, the list, the buttons, the stored trades and
// the files. SetUp stores five trades, pending 501 to 503 and approved 504 and 505, and Open makes
// the dialog on them. Approve All's flag, the file chooser and the sort direction are static
// members that outlive a dialog, so a test must start from known values of those it uses.
class GiveUpDlgTest : public GiveUpFixture {
protected:
    void SetUp() override {
        GiveUpFixture::SetUp();
        gHandler.SetInteractiveWindow(1, &link);
        gHandler.SetInvitationCount(1, 100);
        // A flag left set would make the first click on Approve or Reject a warning instead of a
        // request.
        CGiveUpTrdDlg::s_bApproveAllSent = false;
        zfs::DeleteFile(CGiveUpTrdData::ErrorFilePath());
        zfs::DeleteFile(CGiveUpTrdData::ApproveFilePath());
        folder = gHandler.GetPath(1, DataPaths::kDataFolder);
        zfs::CreateFolder(folder);
        // Trade n has order number 1000000000000122 + (n - 500), a rule the test of upload
        // outcomes uses to find the records again. Buys are 501, 503 and 505, sells 502 and 504.
        Add(Record(501, 1000000000000123));
        Add(Record(502, 1000000000000124, "PART02", 2));
        Add(Record(503, 1000000000000125));
        Add(Record(504, 1000000000000126, "PART01", 2, 'A'));
        Add(Record(505, 1000000000000127, "PART01", 1, 'A'));
    }
    void TearDown() override {
        // The dialog goes first, while the link, the handler's window and the stored trades it
        // works with are still there.
        dlg.reset();
        CGiveUpTrdDlg::s_bApproveAllSent = false;
        CGiveUpTrdDlg::s_fnChooseSaveFile = saveChooser;
        gHandler.SetInteractiveWindow(1, nullptr);
        gHandler.SetInvitationCount(1, 0);
        GiveUpFixture::TearDown();
    }
    // A second call replaces the dialog, as the test of the ways to select a row does. The handle
    // is made before OnInitDialog, which is called by hand here.
    CGiveUpTrdDlg& Open() {
        dlg = std::make_unique<win::Final<CGiveUpTrdDlg>>();
        dlg->CreateHandle();
        dlg->OnInitDialog();
        return *dlg;
    }
    template <class W> W* Item(int id) { return dlg->findChild<W*>(win::DialogItemName(id)); }
    // QPushButton::click does nothing on a disabled button, so a test has to select a pending row
    // before it clicks Approve or Reject.
    void Click(int id) { Item<QPushButton>(id)->click(); }
    // Selects the rows of the trades, as a dealer's clicks would.
    void Select(std::initializer_list<int> trades) {
        // Rows match by the number on show, which is its first eight digits: trade 123456789 is
        // selected as 12345678.
        QTreeWidget* list = dlg->List();
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            for (int t : trades)
                if (list->topLevelItem(i)->text(0).toInt() == t)
                    list->topLevelItem(i)->setSelected(true);
        // Brings the buttons into line with the new selection, so that the Click that follows
        // finds them enabled.
        dlg->UpdateActionButtons();
    }
    std::vector<int> SentTrades() {
        // Twice: what the dialog posts while it handles a message comes after the first marker.
        wintest::DeliverPosted();
        wintest::DeliverPosted();
        std::vector<int> trades;
        // A 122-byte request gives its trade number, other messages the negative of their code, so
        // Approve All shows as -4513. The result covers everything since link.requests was last
        // cleared, not just the latest click.
        for (const QByteArray& r : link.requests)
            trades.push_back(r.size() == 122
                                 ? FromWire(ReadMessage<GiveUpResultMessage>(r)->lTradeNumber)
                                 : -ReadMessage<MessageHeader>(r)->transCode);
        return trades;
    }
    // Shows the dialog as the active window, the keyboard in its list.
    void ShowActive() {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        // Keys go to the window, so it must be active first. A failed ASSERT leaves this helper
        // alone, not the test that called it.
        ASSERT_TRUE(wintest::PumpUntil([&] { return dlg->windowHandle()->isActive(); }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), dlg->List());
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(dlg->windowHandle(), k, modifiers);
        // A button's mnemonic presses it for a moment before it clicks.
        const int before = int(link.requests.size());
        // Ends as soon as one more request comes in; a key that sends nothing waits out the 500
        // ms.
        wintest::PumpUntil([&] { return int(link.requests.size()) > before; }, 500);
    }
    void Answer(const QByteArray& message) {
        ASSERT_TRUE(gHandler.PostDataMessage(dlg->GetSafeHwnd(), Msg::HostMessage, 0,
                                             message.constData(), int(message.size())));
        wintest::DeliverPosted();
    }
    // Builds the host's state message field by field. Trade and order are big-endian 64-bit
    // integers here, while a request carries the order number as a double. The caller's text must
    // fit between kGiveUpStateTextAt and kGiveUpStateLength.
    static QByteArray State(int32_t trade, double order, const char* text) {
        QByteArray state(kGiveUpStateLength, '\0');
        reinterpret_cast<MessageHeader*>(state.data())->transCode = GiveUpCode::kRequestState;
        const quint64 t = qToBigEndian(quint64(trade)), o = qToBigEndian(quint64(order));
        std::memcpy(state.data() + kGiveUpStateTradeAt, &t, 8);
        std::memcpy(state.data() + kGiveUpStateOrderAt, &o, 8);
        const int16_t n = ToWire(int16_t(std::strlen(text)));
        std::memcpy(state.data() + kGiveUpStateTextLengthAt, &n, 2);
        std::memcpy(state.data() + kGiveUpStateTextAt, text, std::strlen(text));
        return state;
    }
    static QByteArray FileText(const QString& path) {
        QByteArray bytes;
        zfs::ReadWholeFile(path, 1 << 20, &bytes);
        return bytes;
    }
    void WriteFile(const QString& path, const QByteArray& text) {
        ASSERT_EQ(zfs::WriteWholeFile(path, text), 0);
    }
    // Saves the list on show to a file of the data folder.
    QString SaveShown(const char* name, bool all = false) {
        const QString path = folder + QLatin1String(name);
        // Stands in for the file dialog. The chooser holds its own copy of the path because it
        // stays set after this method returns.
        CGiveUpTrdDlg::s_fnChooseSaveFile = [path](QWidget*, const QString&) { return path; };
        Click(all ? CGiveUpTrdDlg::kIdSaveAll : CGiveUpTrdDlg::kIdSave);
        return path;
    }

    win::Final<GiveUpLink> link;
    std::unique_ptr<win::Final<CGiveUpTrdDlg>> dlg;
    QString folder;
    // Read when the fixture is constructed, before a test puts its own chooser in place, so that
    // TearDown can restore it.
    const CGiveUpTrdDlg::FileChooser saveChooser = CGiveUpTrdDlg::s_fnChooseSaveFile;
};

} // namespace

TEST_F(GiveUpDlgTest, ViewsFiltersAndTheParticipantField) {
    Open();
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 3); // every pending trade, both sides
    EXPECT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
    Select({501});
    EXPECT_TRUE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());

    Item<QRadioButton>(CGiveUpTrdDlg::kIdApproved)->click();
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 2);
    EXPECT_FALSE(Item<QLineEdit>(CGiveUpTrdDlg::kIdFileName)->isEnabled());
    // An approved trade cannot be decided again, so selecting it enables neither button.
    Select({504});
    EXPECT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
    EXPECT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdReject)->isEnabled());

    // The side filter works within the view: of the approved trades 504 and 505, SELL leaves 504.
    Item<QComboBox>(CGiveUpTrdDlg::kIdBuySell)->setCurrentIndex(2); // SELL
    dlg->OnBuySellChange();
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(0), "504");

    // A letter, a hyphen and a digit: the hyphen goes with one beep; letters are capitals.
    QLineEdit* participant = Item<QLineEdit>(CGiveUpTrdDlg::kIdParticipant);
    participant->setFocus();
    participant->clear();
    // The signal follows each character, so the field's check sees one new character at a time: p
    // becomes P, P- goes back to P with a beep, and the digit makes it P9.
    for (const QString& typed : {QStringLiteral("p"), QStringLiteral("-"), QStringLiteral("9")}) {
        participant->insert(typed);
        emit participant->textEdited(participant->text());
    }
    EXPECT_EQ(participant->text(), "P9");
    EXPECT_EQ(m_boxes->BeepCount(), 1);

    // No stored trade has PART99. Changing the view reads the field again, and an unknown
    // participant leaves an empty list instead of the earlier rows.
    participant->setText(QStringLiteral("PART99"));
    Item<QRadioButton>(CGiveUpTrdDlg::kIdRejected)->click();
    EXPECT_EQ(dlg->StatusText(), " Participant is Invalid.");
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 0);
}

TEST_F(GiveUpDlgTest, AfterApproveAllEachButtonTakesTwoClicks) {
    Open();
    Click(CGiveUpTrdDlg::kIdApproveAll);
    EXPECT_EQ(dlg->StatusText(), "Your request for Giveup Approve All has been accepted");
    EXPECT_EQ(SentTrades(), std::vector<int>{-4513});

    Select({501});
    // The first click after Approve All warns and sends nothing.
    Click(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(dlg->StatusText(),
              "You have already clicked on 'Approve all'.Please click 'Approve' again");
    Click(CGiveUpTrdDlg::kIdReject); // its own counter: a warning again
    EXPECT_EQ(dlg->StatusText(),
              "You have already clicked on 'Approve all'.Please click 'Reject' again");
    Click(CGiveUpTrdDlg::kIdReject);
    EXPECT_EQ(dlg->StatusText(), "Sending Message To Host - Please wait.");
    // Three clicks, one request: the two warnings sent nothing, and the second click on Reject
    // went out as 4503.
    EXPECT_EQ(SentTrades(), (std::vector<int>{-4513, 501}));
    EXPECT_EQ(ReadMessage<MessageHeader>(link.requests[1])->transCode, 4503);
    EXPECT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());

    // A trade number longer than its 8-digit text is approved by its whole number.
    Add(Record(123456789, 1000000000000130));
    // The new trade comes into the list by a refresh. Approve All is still in force, hence the two
    // clicks below.
    dlg->OnRefresh();
    Select({12345678});
    Click(CGiveUpTrdDlg::kIdApprove);
    Click(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(dlg->StatusText(), "Sending Message To Host - Please wait.");
    EXPECT_EQ(SentTrades().back(), 123456789);

    // The market's status broadcast ends it: one click again.
    QByteArray status(40, '\0');
    // The dialog goes by the code 6511; the other bytes of this message can stay zero.
    reinterpret_cast<MessageHeader*>(status.data())->transCode = 6511;
    Answer(status);
    EXPECT_FALSE(CGiveUpTrdDlg::s_bApproveAllSent);
}

// By keys alone: Down onto a trade, Alt+P approves it; the keyboard stays in the list on that row
// through the host's answer, so that Down and Alt+R reject the next trade.
TEST_F(GiveUpDlgTest, ApproveAndRejectLeaveTheKeyboardInTheList) {
    Open();
    ShowActive();
    QTreeWidget* list = dlg->List();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Key(k, modifiers);
    };
    const auto current = [&] { return list->currentItem() ? list->currentItem()->text(0) : ""; };

    // The focus mark starts on the first row, 501, so one Down reaches 502.
    key(Qt::Key_Down);
    key(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(SentTrades(), std::vector<int>{502});
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The answer must not move the focus mark: were it back on the first row, the next Down would
    // reach 502 again instead of 503.
    Answer(ResultBytes(Record(502, 1000000000000124, "PART02", 2), GiveUpCode::kApproved, 'A'));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(current(), "502");

    key(Qt::Key_Down);
    key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(SentTrades(), (std::vector<int>{502, 503}));
    EXPECT_EQ(ReadMessage<MessageHeader>(link.requests[1])->transCode, 4503);
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The first entry is still chosen, so no key strayed into the Buy/Sell box.
    EXPECT_EQ(Item<QComboBox>(CGiveUpTrdDlg::kIdBuySell)->currentIndex(), 0);
    dlg->hide();
}

// However a row comes to be selected (Space on the row with the focus mark, a click, an arrow
// key), Approve and Reject follow it, and Alt+P approves that row's trade.
TEST_F(GiveUpDlgTest, ARowSelectedAnyWayEnablesApproveAndReject) {
    // Each way takes a trade of its own, since the stored trades, with their marks, carry over
    // from one case to the next.
    const struct {
        const char* way;
        int trade;
        std::function<void(QTreeWidget*)> select;
    } cases[] = {
        {"Space", 501, [this](QTreeWidget*) { Key(Qt::Key_Space); }},
        {"click", 503,
         [](QTreeWidget* list) {
             // visualItemRect is in viewport coordinates, so the click goes to the viewport and
             // not to the list itself. Index 2 is the third row, trade 503.
             const QRect row = list->visualItemRect(list->topLevelItem(2));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
         }},
        {"Down", 502, [this](QTreeWidget*) { Key(Qt::Key_Down); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // One link serves all three dialogs; without this the previous case's request would still
        // be counted.
        link.requests.clear();
        Open();
        ShowActive();
        ASSERT_EQ(dlg->List()->topLevelItemCount(), 3);
        // The button must be disabled first, or finding it enabled after the selection would prove
        // nothing.
        ASSERT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
        c.select(dlg->List());
        EXPECT_TRUE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
        EXPECT_TRUE(Item<QPushButton>(CGiveUpTrdDlg::kIdReject)->isEnabled());
        Key(Qt::Key_P, Qt::AltModifier);
        EXPECT_EQ(SentTrades(), std::vector<int>{c.trade});
        ASSERT_FALSE(link.requests.empty());
        EXPECT_EQ(ReadMessage<MessageHeader>(link.requests[0])->transCode, 4500);
        EXPECT_FALSE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
        if (c.trade == 503) {
            // A click on the row just decided, still selected, enables them again.
            QTreeWidget* list = dlg->List();
            // The selection does not change here, so no selection change can enable the buttons;
            // the click itself has to do it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(2)).center());
            EXPECT_TRUE(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled());
        }
        dlg->hide();
    }
}

// An approval the host does not answer is told after the time limit; one answered in time
// keeps the answer's text when the limit would have run out.
TEST_F(GiveUpDlgTest, AnApprovalWithoutAnswerIsToldAfterTheTimeLimit) {
    Open();
    // Sends the timer's message directly, so that the test need not wait for the limit.
    const auto timeLimit = [&] {
        win::SendMessage(dlg->GetSafeHwnd(), win::WM_TIMER, CGiveUpTrdDlg::kHostWaitTimer, 0);
    };
    Select({501});
    Click(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(dlg->StatusText(), "Sending Message To Host - Please wait.");
    timeLimit();
    EXPECT_EQ(dlg->StatusText(), "No reply from the host; try again.");

    // The expired wait does not block the dialog: another trade can be rejected at once.
    Select({503});
    Click(CGiveUpTrdDlg::kIdReject);
    EXPECT_EQ(SentTrades(), (std::vector<int>{501, 503}));
    EXPECT_EQ(dlg->StatusText(), "Sending Message To Host - Please wait.");
    Answer(State(503, 1000000000000125, "Trade already rejected"));
    EXPECT_EQ(dlg->StatusText(), "Trade already rejected");
    // A timer message that comes after the answer must not replace the answer's text with the
    // no-reply line.
    timeLimit();
    EXPECT_EQ(dlg->StatusText(), "Trade already rejected");
}

// At its own size every heading and every cell of the list is shown whole.
TEST_F(GiveUpDlgTest, EachColumnHoldsItsHeadingAndCells) {
    Open();
    Item<QRadioButton>(CGiveUpTrdDlg::kIdApproved)->click();
    dlg->resize(dlg->sizeHint());
    dlg->show();
    SaveGrab(dlg->grab().toImage(), "giveup-default-size.png");
    QTreeWidget* list = dlg->List();
    // Called through the base class, since QTreeView makes sizeHintForColumn protected while
    // QAbstractItemView has it public.
    const QAbstractItemView* view = list;
    ASSERT_GT(list->topLevelItemCount(), 0);
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c))
            << list->headerItem()->text(c).toStdString();
        EXPECT_GE(list->columnWidth(c), view->sizeHintForColumn(c))
            << list->headerItem()->text(c).toStdString();
    }
    EXPECT_GE(list->width(), list->minimumWidth());
    dlg->hide();
}

TEST_F(GiveUpDlgTest, RequestsArePacedAndExitDropsTheWaitingOnes) {
    Open();
    // One invitation for three trades: 501 leaves, and 502 and 503 wait.
    gHandler.SetInvitationCount(1, 1);
    Select({501, 502, 503});
    Click(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(SentTrades().size(), 1u);
    EXPECT_EQ(dlg->Data().PendingList().GetCount(), 2);
    gHandler.SetInvitationCount(1, 1);
    // The notice makes the dialog take up its waiting requests; with one new invitation one more
    // leaves, which makes two.
    ASSERT_TRUE(win::PostMessage(dlg->GetSafeHwnd(), Msg::InvitationNotice, 1, 0));
    EXPECT_EQ(SentTrades().size(), 2u);
    Click(CGiveUpTrdDlg::kIdExit);
    EXPECT_EQ(dlg->Data().PendingList().GetCount(), 0);
    // Five invitations and a notice after Exit would release the third request if it were still
    // queued; the total stays at two.
    gHandler.SetInvitationCount(1, 5);
    ASSERT_TRUE(win::PostMessage(dlg->GetSafeHwnd(), Msg::InvitationNotice, 1, 0));
    EXPECT_EQ(SentTrades().size(), 2u);
    // Each request marked its trade as requested.
    EXPECT_EQ(Stored(501, 1000000000000123).inProcess, 1);
}

TEST_F(GiveUpDlgTest, ARequestThatCannotGoLeavesNoMarks) {
    Open();
    gHandler.SetInteractiveWindow(1, nullptr);
    Select({501});
    Click(CGiveUpTrdDlg::kIdApprove);
    EXPECT_EQ(dlg->StatusText(), "Request could not be sent to the Host. Please try again.");
    // A request that did not go must leave inProcess at 0, or the trade would count as requested
    // although the host knows nothing of it.
    EXPECT_EQ(Stored(501, 1000000000000123).inProcess, 0);
    Click(CGiveUpTrdDlg::kIdApproveAll);
    // Likewise the Approve All flag stays down, or the next click on Approve would be met by a
    // warning.
    EXPECT_FALSE(CGiveUpTrdDlg::s_bApproveAllSent);
    EXPECT_EQ(dlg->StatusText(), "Request could not be sent to the Host. Please try again.");
}

TEST_F(GiveUpDlgTest, TheDialogTakesTheAnswersToItsOwnRequestsOnce) {
    Open();
    Select({501, 503});
    Click(CGiveUpTrdDlg::kIdApprove);
    ASSERT_EQ(SentTrades(), (std::vector<int>{501, 503}));
    // An answer about a trade it did not ask about changes nothing.
    Answer(State(502, 1000000000000124, "NOT YOURS"));
    EXPECT_EQ(dlg->StatusText(), "Sending Message To Host - Please wait.");
    // Answers need not come in the order of the requests: 503 is answered before 501.
    Answer(State(503, 1000000000000125, "TRADE ALREADY APPROVED"));
    EXPECT_EQ(dlg->StatusText(), "TRADE ALREADY APPROVED");
    Answer(ResultBytes(Record(501, 1000000000000123), GiveUpCode::kApproved, 'A'));
    EXPECT_EQ(dlg->StatusText(), "");
    // 503 has had its answer, so a second one is passed over: the line, emptied by the approval of
    // 501, stays empty instead of showing AGAIN.
    Answer(State(503, 1000000000000125, "AGAIN"));
    EXPECT_EQ(dlg->StatusText(), "");
}

TEST_F(GiveUpDlgTest, AnUploadOfTheSavedPendingListSendsEveryLineAndRecordsTheAnswers) {
    Open();
    const QString saved = SaveShown("\\pending.txt");
    EXPECT_EQ(dlg->StatusText(), " GvUp Trd details saved in file successfully ")
        << saved.toStdString();
    Item<QLineEdit>(CGiveUpTrdDlg::kIdFileName)->setText(saved);
    Click(CGiveUpTrdDlg::kIdUpload);
    // The requests leave in the order of the file's lines.
    ASSERT_EQ(SentTrades(), (std::vector<int>{501, 502, 503}));
    EXPECT_TRUE(dlg->UploadInProgress());

    // The answers come in any order; the upload ends with the last of them.
    Answer(ResultBytes(Record(503, 1000000000000125), GiveUpCode::kApproved, 'A'));
    EXPECT_EQ(dlg->StatusText(),
              "Records are uploaded and saved in a file Giveup_Approve.txt at ZovaCDData-PLW\\CD "
              "folder");
    Answer(State(502, 1000000000000124, "REFUSED"));
    // The repeated approval of 503 must neither end the upload nor add a line: 501 is still open,
    // and the approve file ends up with two entries, not three.
    Answer(ResultBytes(Record(503, 1000000000000125), GiveUpCode::kApproved, 'A')); // again
    EXPECT_TRUE(dlg->UploadInProgress());
    Answer(ResultBytes(Record(501, 1000000000000123), GiveUpCode::kApproved, 'A'));
    EXPECT_FALSE(dlg->UploadInProgress());
    // An entry starts with a line break, so counting breaks counts entries: 503 and 501, in the
    // order of the answers and not of the upload.
    EXPECT_EQ(FileText(CGiveUpTrdData::ApproveFilePath()).count("\r\n"), 2);
    EXPECT_TRUE(FileText(CGiveUpTrdData::ApproveFilePath()).startsWith("\r\n503     ,"));
    const QByteArray errors = FileText(CGiveUpTrdData::ErrorFilePath());
    // The error entry is the uploaded line itself, with 999 right after the ten spaces of its last
    // field.
    EXPECT_TRUE(errors.startsWith("\r\n502     ,S   ,")) << errors.data();
    EXPECT_TRUE(errors.endsWith(",          999")) << errors.data();
}

// A file chosen outside the drives is written there and read back from there.
TEST_F(GiveUpDlgTest, AFileChosenOutsideTheDrivesIsSavedAndUploadedThere) {
    Open();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString chosen = home.filePath(QStringLiteral("pending.txt"));
    CGiveUpTrdDlg::s_fnChooseSaveFile = [chosen](QWidget*, const QString&) { return chosen; };
    Click(CGiveUpTrdDlg::kIdSave);
    EXPECT_EQ(dlg->StatusText(), " GvUp Trd details saved in file successfully ");
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // In a saved file the break ends a line, so three breaks are three trades.
    EXPECT_EQ(written.readAll().count("\r\n"), 3);
    // The path must be taken as it is, not mapped under the folder that stands for drive C.
    EXPECT_FALSE(QFile::exists(zfs::DrivesRoot() + QStringLiteral("/C") + chosen));
    Item<QLineEdit>(CGiveUpTrdDlg::kIdFileName)->setText(chosen);
    Click(CGiveUpTrdDlg::kIdUpload);
    EXPECT_EQ(SentTrades(), (std::vector<int>{501, 502, 503}));
}

TEST_F(GiveUpDlgTest, UploadOutcomesOnTheStatusLine) {
    Open();
    const QString saved = SaveShown("\\pending.txt");
    QByteArray lines = FileText(saved);
    // Splitting at the line feed leaves the carriage return on each saved line, so rows[0] + "\n"
    // is a complete line again.
    const QList<QByteArray> rows = lines.split('\n');
    QByteArray old = rows[0];
    old.replace(",P    ,", ",A    ,");
    struct Case {
        const char* name;
        QByteArray text;
        const char* status;
        size_t sent;
    };
    // Reading stops at an empty line: in the middle it leaves the first trade sent and the second
    // not, and at the start it makes the whole file unfit. A null status means that the case
    // checks just the number sent.
    const Case cases[] = {
        {"a last line marked A", rows[0] + "\n" + old + "\r\n",
         "Your request is old....Records are already approved/rejected.", 1},
        {"an empty line in the middle", rows[0] + "\n\r\n" + rows[1] + "\n", nullptr, 1},
        {"an empty file", "", "File is not in Give Up Trd Upload Format", 0},
        {"an empty first line", "\r\n" + rows[0] + "\n", "File is not in Give Up Trd Upload Format",
         0},
        // A spreadsheet's UTF-8 file begins with a byte order mark, no part of the first line.
        {"a byte order mark first", "\xEF\xBB\xBF" + rows[0] + "\n" + rows[1] + "\n", nullptr, 2},
    };
    for (const Case& c : cases) {
        link.requests.clear();
        // Each upload starts from stored trades that nothing marked.
        for (int t : {501, 502, 503}) {
            // Trade 501 gives 1000000000000122 + 1, the order number it was stored under. The mark
            // from the previous case is cleared and the record written back under its key.
            GiveUpRecord r = Stored(t, 1000000000000122 + (t - 500));
            r.inProcess = 0;
            gLocalDB->RewriteGiveUpInfoLDB(1, GiveUpKeyOf(r.orderNumber, t), &r);
        }
        const QString path = folder + QStringLiteral("\\case.txt");
        WriteFile(path, c.text);
        Item<QLineEdit>(CGiveUpTrdDlg::kIdFileName)->setText(path);
        Click(CGiveUpTrdDlg::kIdUpload);
        EXPECT_EQ(SentTrades().size(), c.sent) << c.name;
        if (c.status) {
            EXPECT_EQ(dlg->StatusText(), c.status) << c.name;
        }
    }
    Item<QLineEdit>(CGiveUpTrdDlg::kIdFileName)->clear();
    Click(CGiveUpTrdDlg::kIdUpload);
    EXPECT_EQ(dlg->StatusText(), " Enter the file name.");
}

TEST_F(GiveUpDlgTest, SaveWritesTheSelectionAndSaveAllEveryTrade) {
    Open();
    Item<QRadioButton>(CGiveUpTrdDlg::kIdApproved)->click();
    Item<QComboBox>(CGiveUpTrdDlg::kIdBuySell)->setCurrentIndex(2); // SELL
    dlg->OnBuySellChange();
    dlg->OnHeaderClick(0);
    // The view and the filter together leave trade 504, so the file has one line.
    const QByteArray approvedSells = FileText(SaveShown("\\sells.txt"));
    EXPECT_EQ(approvedSells.count("\r\n"), 1);
    EXPECT_TRUE(approvedSells.startsWith("504     ,S   ,")) << approvedSells.data();
    // Save All takes no notice of the view or the filter: all five trades go out, the pending ones
    // included.
    const QByteArray all = FileText(SaveShown("\\all.txt", true));
    EXPECT_EQ(dlg->StatusText(), " All GvUp Trd details saved in file successfully ");
    EXPECT_EQ(all.count("\r\n"), 5);
    EXPECT_EQ(dlg->SaveAllFolder(), folder);

    // A print line: each column filled to its width, the order number last and unfilled.
    EXPECT_EQ(CGiveUpTrdDlg::FormatPrintLine(dlg->Rows()[0]),
              "504      S   BRK01 PART01        OPTCUR USDINR     28JAN2026   2.0014     CE 25  "
              "       83.0025    A    O   U   1000000000000126");

    // The dealer's file stays as it was when there is nothing to save or the save fails.
    const QString mine = folder + QStringLiteral("\\mine.txt");
    WriteFile(mine, "the dealer's own lines\r\n");
    {
        // Declared before the fault is armed, so that leaving the block disarms it whatever
        // happens inside.
        fault::ScopedReset disarm;
        // The new text is put in place by a rename, so when that fails the old file is still
        // whole.
        fault::FailOnCall("file.rename", 1);
        SaveShown("\\mine.txt", true);
    }
    EXPECT_EQ(dlg->StatusText(), "File not saved ");
    EXPECT_EQ(FileText(mine), "the dealer's own lines\r\n");
    // A single name with "mine" in it means that no half-finished file remains beside the
    // dealer's.
    EXPECT_EQ(QDir(zfs::NativePath(folder)).entryList(QDir::Files).filter("mine").size(), 1);
    // No stored trade is rejected, so the view is empty and the save ends before the file is
    // touched.
    Item<QRadioButton>(CGiveUpTrdDlg::kIdRejected)->click();
    SaveShown("\\mine.txt");
    EXPECT_EQ(dlg->StatusText(), "No Data Avilable for Saving.....");
    EXPECT_EQ(FileText(mine), "the dealer's own lines\r\n");
}

// Print sends the rows as shown (view, filter and order) under the headings to the print view,
// which asks the Print dialog and prints them; an empty view prints nothing and says so, and a
// print view still busy takes nothing.
TEST_F(GiveUpDlgTest, PrintSendsTheShownRowsToThePrinter) {
    const QString pdf = workFolder() + QStringLiteral("/giveup.pdf");
    PdfPrinting printing(pdf);
    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    ASSERT_NE(view, nullptr);
    QStringList printed;
    // The lines are copied while the Print dialog is being asked, because the print view has
    // emptied them by the time Click returns.
    printing.answer = [&](QPrinter&) {
        printed = view->Lines();
        return true;
    };
    Open();
    Item<QComboBox>(CGiveUpTrdDlg::kIdBuySell)->setCurrentIndex(1); // BUY
    dlg->OnBuySellChange();
    Click(CGiveUpTrdDlg::kIdPrint);
    EXPECT_EQ(printing.dialogs, 1);
    // Title, closing line and headings come first, then the two pending buys: 3 + 2 = 5.
    ASSERT_EQ(printed.size(), 5);
    EXPECT_EQ(printed[0], "GIVEUP TRADES");
    EXPECT_EQ(printed[1], "End of Report");
    EXPECT_TRUE(printed[2].startsWith("Trd.No B/S TM_Id")) << printed[2].toStdString();
    QStringList shown;
    for (int i = 0; i < dlg->List()->topLevelItemCount(); ++i)
        shown << dlg->List()->topLevelItem(i)->text(0);
    ASSERT_EQ(shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(printed[3 + i].startsWith(shown[i] + ' ')) << printed[3 + i].toStdString();
        EXPECT_TRUE(printed[3 + i].contains(" B ")) << printed[3 + i].toStdString();
    }
    EXPECT_GE(PdfPageCount(pdf), 1);
    EXPECT_TRUE(view->Lines().isEmpty());

    // Nothing on show: nothing printed, the dealer is told.
    Item<QRadioButton>(CGiveUpTrdDlg::kIdRejected)->click();
    Click(CGiveUpTrdDlg::kIdPrint);
    // Still one dialog: an empty view ends the command before the Print dialog is asked.
    EXPECT_EQ(printing.dialogs, 1);
    EXPECT_EQ(dlg->StatusText(), "No Data avilable for Printing");

    // A preview still open: the print view keeps what it shows.
    view->Lines() = QStringList{"T", "F", "H", "a line"};
    // The four lines follow the order seen above: title, closing line, headings, then one row. The
    // open preview keeps the view busy until ClosePreview.
    SendCommand(*view, Cmd::FilePrintPreview);
    ASSERT_TRUE(view->IsPrinting());
    const QStringList previewed = view->Lines();
    Item<QRadioButton>(CGiveUpTrdDlg::kIdPending)->click();
    Click(CGiveUpTrdDlg::kIdPrint);
    EXPECT_EQ(view->Lines(), previewed);
    EXPECT_EQ(printing.dialogs, 1);
    view->ClosePreview();
    delete view;
}

TEST_F(GiveUpDlgTest, HeaderClicksSortAndTheDirectionIsKept) {
    // The direction is static, so an earlier test may have left it flipped. Starting from
    // ascending, the first click on the trade number gives 503, 502, 501.
    CGiveUpTrdDlg::s_bSortAscending = true;
    Open();
    const auto column = [&](int c) {
        QStringList texts;
        for (int i = 0; i < dlg->List()->topLevelItemCount(); ++i)
            texts << dlg->List()->topLevelItem(i)->text(c);
        return texts;
    };
    dlg->OnHeaderClick(GiveUpTradeRow::kTradeNo); // the column last sorted: the direction flips
    EXPECT_EQ(column(0), (QStringList{"503", "502", "501"}));
    dlg->OnHeaderClick(GiveUpTradeRow::kParticipant);
    EXPECT_EQ(column(3), (QStringList{"PART01", "PART01", "PART02"}));
    dlg->OnHeaderClick(GiveUpTradeRow::kParticipant);
    EXPECT_EQ(column(3), (QStringList{"PART02", "PART01", "PART01"}));
    GiveUpTradeRow a, b;
    a.texts[GiveUpTradeRow::kPrice] = "45.25";
    b.texts[GiveUpTradeRow::kPrice] = "45.75";
    // Prices compare by their whole part, 45 against 45, so these two are equal.
    EXPECT_EQ(CGiveUpTrdDlg::CompareRows(a, b, GiveUpTradeRow::kPrice), 0);
    a.texts[GiveUpTradeRow::kBroker] = "AB";
    b.texts[GiveUpTradeRow::kBroker] = "99";
    // AB is not read as the number 0, which would put it before 99; as text, A comes after 9.
    EXPECT_EQ(CGiveUpTrdDlg::CompareRows(a, b, GiveUpTradeRow::kBroker), 1);
    a.texts[GiveUpTradeRow::kExpiry] = "28JAN2026";
    b.texts[GiveUpTradeRow::kExpiry] = "05FEB2026";
    // Compared by date, not by text, where 05 would come before 28.
    EXPECT_EQ(CGiveUpTrdDlg::CompareRows(a, b, GiveUpTradeRow::kExpiry), -1);
}

TEST_F(GiveUpDlgTest, NumbersBeyondSixtyFourBitsSortAtTheirEnd) {
    // The host's texts: a member id or an order number written from a double it sent.
    const struct {
        int column;
        const char *x, *y;
        int sign;
    } cases[] = {{GiveUpTradeRow::kBroker, "1e99", "99", 1},
                 {GiveUpTradeRow::kBroker, "-1e99", "-99", -1},
                 {GiveUpTradeRow::kBroker, "1e99", "2e99", 0},
                 {GiveUpTradeRow::kOrderNo, "nan", "5", -1},
                 {GiveUpTradeRow::kOrderNo, "inf", "9223372036854775807", 0},
                 {GiveUpTradeRow::kPrice, "-inf", "-45.25", -1}};
    // Values past the 64-bit range are held at its ends: 1e99 and 2e99 both count as the top and
    // are equal, as inf is to 9223372036854775807. A nan comes before 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        GiveUpTradeRow a, b;
        a.texts[c.column] = c.x;
        b.texts[c.column] = c.y;
        EXPECT_EQ(CGiveUpTrdDlg::CompareRows(a, b, c.column), c.sign);
        // A sort needs both directions to agree: if x comes after y, y must come before x, and
        // equal values must give 0 both ways.
        EXPECT_EQ(CGiveUpTrdDlg::CompareRows(b, a, c.column), -c.sign);
    }
}

TEST_F(GiveUpDlgTest, TheViewsAsADealerSeesThem) {
    Open();
    dlg->resize(dlg->sizeHint());
    dlg->show();
    QTreeWidget* list = dlg->List();
    // What the picture holds: the headings, each row's texts whole in its column and in view, the
    // selected rows, the view chosen, the buttons a dealer may press and the lines below.
    const auto expectShown = [&](const std::vector<QStringList>& rows, std::set<int> selected,
                                 int view, bool canAct, const QString& status) {
        const QStringList headings = {"Trd. No.", "B/S",           "Broker",     "Participant",
                                      "Instr",    "Symbol",        "Expiry Dt.", "Strike Pr.",
                                      "Opt Ty.",  "Trd Qty",       "Trd Price",  "St.GvUp ",
                                      "O/C",      "Cover/Uncover", "Ord No."};
        // The loops below index by position, so a different count ends this check at once; the
        // test itself goes on after it.
        ASSERT_EQ(list->columnCount(), headings.size());
        for (int c = 0; c < headings.size(); ++c)
            EXPECT_EQ(list->headerItem()->text(c), headings[c]);
        ASSERT_EQ(list->topLevelItemCount(), int(rows.size()));
        const QRect viewport = list->viewport()->rect();
        for (int i = 0; i < int(rows.size()); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            SCOPED_TRACE(item->text(0).toStdString());
            EXPECT_TRUE(viewport.contains(list->visualItemRect(item)));
            for (int c = 0; c < headings.size(); ++c) {
                EXPECT_EQ(item->text(c), rows[size_t(i)][c]);
                // The text must fit with four pixels of the column to spare, or its end could be
                // cut off.
                EXPECT_LE(list->fontMetrics().horizontalAdvance(item->text(c)),
                          list->columnWidth(c) - 4)
                    << headings[c].toStdString();
            }
            EXPECT_EQ(item->isSelected(), selected.count(item->text(0).toInt()) == 1);
        }
        for (const int radio :
             {CGiveUpTrdDlg::kIdPending, CGiveUpTrdDlg::kIdApproved, CGiveUpTrdDlg::kIdRejected})
            EXPECT_EQ(Item<QRadioButton>(radio)->isChecked(), radio == view);
        EXPECT_EQ(Item<QPushButton>(CGiveUpTrdDlg::kIdApprove)->isEnabled(), canAct);
        EXPECT_EQ(Item<QPushButton>(CGiveUpTrdDlg::kIdReject)->isEnabled(), canAct);
        EXPECT_EQ(Item<QPushButton>(CGiveUpTrdDlg::kIdUpload)->isEnabled(), canAct);
        EXPECT_EQ(Item<QLabel>(CGiveUpTrdDlg::kIdStatus)->text(), status);
        // This line is looked up by its text, so one visible label that carries it is enough.
        const QList<QLabel*> labels = dlg->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* l) {
            return l->isVisible() && l->text() == "Please click Refresh after approval/rejection";
        }));
    };
    const auto row = [](const char* trade, const char* side, const char* participant,
                        const char* status, const char* order) {
        // The arguments are what differs between the trades of the fixture; the rest is what
        // Record gives them all, in column order.
        return QStringList{trade,     side,        "BRK01",  participant, "OPTCUR",
                           "USDINR",  "28JAN2026", "2.0014", "CE",        "25",
                           "83.0025", status,      "O",      "U",         order};
    };

    Select({501, 503});
    Click(CGiveUpTrdDlg::kIdApproveAll);
    // The picture is taken before the checks, so it is there even when one of them fails.
    SaveGrab(dlg->grab().toImage(), "giveup-pending.png");
    // Approve All leaves the view and the selection as they were, and the trades still show P,
    // since no answer has come.
    expectShown({row("501", "B", "PART01", "P", "1000000000000123"),
                 row("502", "S", "PART02", "P", "1000000000000124"),
                 row("503", "B", "PART01", "P", "1000000000000125")},
                {501, 503}, CGiveUpTrdDlg::kIdPending, true,
                "Your request for Giveup Approve All has been accepted");

    Item<QRadioButton>(CGiveUpTrdDlg::kIdApproved)->click();
    SaveGrab(dlg->grab().toImage(), "giveup-approved.png");
    // A change of view clears both the selection and the status line, and Approve, Reject and
    // Upload are all disabled.
    expectShown({row("504", "S", "PART01", "A", "1000000000000126"),
                 row("505", "B", "PART01", "A", "1000000000000127")},
                {}, CGiveUpTrdDlg::kIdApproved, false, "");
    dlg->hide();
}
