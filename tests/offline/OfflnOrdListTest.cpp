// The offline order sheet and its list page: list maintenance, the paced run driven by the
// host's replies and the page's timers (fired by hand), and the sheet's Cancel rules.

#include "offline/OfflnOrdList.h"
#include "offline/OfflnEdit.h"
#include "offline/OfflnOrd.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/BlockPool.h"
#include "services/DataPaths.h"
#include "services/Messages.h"
#include "shell/WindowKinds.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/offline/SpdLineText.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// Runs the whole sheet against the sending fixture's host. Nothing here waits for real time:
// replies are posted to the page and pumped, and timers are fired by hand, so each test decides
// exactly what the run sees next.
class OfflnOrdListTest : public SendingFixture {
protected:
    void SetUp() override {
        SendingFixture::SetUp();
        // The market is logged on and made current before the sheet exists. ListKindsAndConversion
        // shows that the list kind cannot be changed without the logon.
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = kMarketCD;
        chooser = COfflnOrdList::s_fnChooseFile;
        // Stands in for the file dialog and returns whatever path the test has put in chosen. The
        // lambda holds this fixture's address in a static hook, so TearDown has to put the old one
        // back.
        COfflnOrdList::s_fnChooseFile = [this](bool, const QString&) { return chosen; };
        sheet = new win::Final<COfflnOrd>(QString::fromLatin1(kSheetCaption), nullptr, 0);
        sheet->CreateHandle();
        sheet->Prepare();
        page = sheet->ListPage();
    }
    void TearDown() override {
        delete sheet.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        COfflnOrdList::s_fnChooseFile = chooser;
        // A test may end while its run is still waiting for a reply, so the global sending flag is
        // cleared here for the next one.
        gApp.m_bOfflineSheetSending = 0;
        gApp.m_LastClientDetails[kMarketCD] = {};
        SendingFixture::TearDown();
    }
    // Looks for a QPushButton unless told otherwise. A wrong class or id gives null, so radio
    // buttons and edits have to name their type.
    template <class W = QPushButton> W* Control(int id) const {
        return page->findChild<W*>(win::DialogItemName(id));
    }
    void Click(int id) { Control(id)->click(); }
    // Handling one message can post the next step of a run, so the queue is delivered in several
    // rounds before anything is checked.
    void Pump() {
        for (int i = 0; i < 5; ++i)
            wintest::DeliverPosted();
    }
    // Loads the six orders and selects the given items only.
    void LoadAndSelect(std::initializer_list<int> items) {
        LoadSix(file); // writes basket.txt
        chosen = QStringLiteral(".\\basket.txt");
        Click(ctl::kLoad);
        // This assertion ends the helper and not the calling test, which goes on with whatever was
        // loaded.
        ASSERT_EQ(page->Message(), "6 order(s) loaded");
        // The selection is cleared after the load so that the run sends exactly the given items,
        // whatever the load left selected.
        page->List()->clearSelection();
        for (const int i : items)
            page->List()->topLevelItem(i)->setSelected(true);
    }
    void Reply(const QByteArray& message) {
        gHandler.PostDataMessage(page->GetSafeHwnd(), Msg::HostMessage, kMarketCD,
                                 message.constData(), int(message.size()));
        Pump();
    }
    void FireTimer(int id) {
        // A timer that is not running has the period 0. Asserting this first keeps a test from
        // firing a step that the page has not armed.
        ASSERT_NE(win::GetTimerPeriod(page->GetSafeHwnd(), win::UINT_PTR(id)), 0u) << id;
        win::SendMessage(page->GetSafeHwnd(), win::WM_TIMER, win::WPARAM(id), 0);
        Pump();
    }
    win::UINT Period(int id) const {
        return win::GetTimerPeriod(page->GetSafeHwnd(), win::UINT_PTR(id));
    }
    // The remark is the last of the normal list's 11 columns. It holds an order number after
    // success and a code with its text after a failure.
    QString Remark(int item) const { return page->List()->topLevelItem(item)->text(10); }
    // Cuts one fixed-width slot out of the result file, so slot 4 starts at 4 * kLineSlot. The
    // file is read afresh on each call, and a missing file gives an empty array instead of a
    // failure.
    QByteArray ResultSlot(int index) const {
        QFile f(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder) +
                                QStringLiteral("\\offlnres.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().mid(index * kLineSlot, kLineSlot)
                                           : QByteArray();
    }

    std::function<QString(bool, const QString&)> chooser;
    QString chosen;
    // A guarded pointer, because Cancel on the list page makes the sheet delete itself before
    // TearDown does.
    QPointer<COfflnOrd> sheet;
    COfflnOrdList* page = nullptr;
};

TEST_F(OfflnOrdListTest, EveryHeadingReadsWhole) {
    const QTreeWidget* list = page->List();
    // Without this an empty list would pass, since the loop below would check nothing.
    ASSERT_GT(list->columnCount(), 0);
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c))
            << list->headerItem()->text(c).toStdString();
}

// Sends two orders and follows the pacing rule: a step needs the acknowledgement first and the
// host's delay after it. The delay is changed from 2 seconds to 0 midway to cover both ways of
// going on.
TEST_F(OfflnOrdListTest, ARunWaitsForEachAcknowledgementAndThenForTheHostsDelay) {
    LoadAndSelect({1, 4});
    Click(ctl::kSend);
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 1);
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Stop");
    EXPECT_FALSE(Control(ctl::kLoad)->isEnabled());
    Pump();
    ASSERT_EQ(host.sent.size(), 1u);
    // The basket's quantities here are the item index plus one, which is how the tests tell from a
    // sent record which row it came from: item 1 carries 2 and item 4 carries 5.
    EXPECT_EQ(QByteArray(host.sent[0].quantity), "2");
    EXPECT_EQ(page->Message(), "Waiting for order requested");
    Reply(DelayReply(2));
    // The host gives the delay in seconds and the engine keeps it in milliseconds, so 2 becomes
    // 2000.
    EXPECT_EQ(page->Engine()->Delay(), 2000);
    EXPECT_EQ(Period(kPacingTimer), 0u); // nothing before the acknowledgement
    Reply(Ack(host.sequence, 1100000000000011.0));
    EXPECT_EQ(page->Message(), "Order requested received.");
    EXPECT_EQ(Remark(1), "1100000000000011");
    // An acknowledged row leaves the selection, so a second Send would not place the same order
    // again.
    EXPECT_FALSE(page->List()->topLevelItem(1)->isSelected());
    EXPECT_EQ(Period(kPacingTimer), 2000u);
    // The timer is armed but has not fired, so the second order must still be held back.
    EXPECT_EQ(host.sent.size(), 1u);
    FireTimer(kPacingTimer);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(QByteArray(host.sent[1].quantity), "5");
    // With a delay of 0 the next step comes at once, without a timer.
    Reply(DelayReply(0));
    Reply(Ack(host.sequence, 1100000000000012.0));
    EXPECT_EQ(Period(kPacingTimer), 0u);
    EXPECT_EQ(page->Message(), "2 Orders Placed : 2 Successful : 0 Failed");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Send");
    EXPECT_TRUE(Control(ctl::kLoad)->isEnabled());
    EXPECT_EQ(ColumnText(ResultSlot(4), col::kOrderNumber), "1100000000000012");
    // Item 0 was not selected, so its slot carries no order number; results are written at the
    // line's own position and not in sending order.
    EXPECT_EQ(ColumnTrimmed(ResultSlot(0), col::kOrderNumber), "");
    ASSERT_EQ(host.posted.size(), 2u);
    // The run posts one message at its start and one at its end. These bytes of the second begin
    // with a zero flag, where a start has 01 00, and end with the count, here 2.
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000002");
}

TEST_F(OfflnOrdListTest, OnlyAcknowledgedOrdersAreSuccessful) {
    // The refusal is keyed by quantity, so "1" hits item 0.
    host.refuse["1"] = 10039;
    LoadAndSelect({0, 2, 3});
    Click(ctl::kSend);
    Pump();
    // item 0 refused before sending, item 2 sent
    EXPECT_EQ(Remark(0), "1566 Order qty mandatory");
    // The refused order reached no host, so there is nothing to wait for and the run moves
    // straight on to item 2.
    ASSERT_EQ(host.sent.size(), 1u);
    // An order entered elsewhere is not this run's.
    Reply(Ack(host.sequence + 5, 1100000000000001.0));
    // HELLO is the remark the row was loaded with. It must survive a reply whose sequence number
    // does not belong to the order being awaited.
    EXPECT_EQ(Remark(2), "HELLO");
    EXPECT_EQ(page->Message(), "Waiting for order requested");
    // The host never answers item 2: the time-out marks it and the run goes on.
    FireTimer(kAckTimer);
    EXPECT_EQ(Remark(2), "18100 No acknowledgement from host");
    // No delay reply came in this run, so the next order follows the time-out at once instead of
    // waiting for the pacing timer.
    ASSERT_EQ(host.sent.size(), 2u);
    Reply(Ack(host.sequence, 1100000000000021.0));
    // Placed counts the orders the run has dealt with: the one refused before sending, the one
    // timed out and the one acknowledged, so 3 is 1 plus 2.
    EXPECT_EQ(page->Message(), "3 Orders Placed : 1 Successful : 2 Failed");
    EXPECT_EQ(page->Successful(), 1);
    // A refused row explains its code after such a run.
    page->List()->clearSelection();
    page->List()->topLevelItem(0)->setSelected(true);
    // Selecting a row from code does not emit itemClicked, so the signal that brings up the
    // explanation is sent by hand.
    emit page->List()->itemClicked(page->List()->topLevelItem(0), 0);
    EXPECT_EQ(page->Explanation(), "Order qty mandatory");
}

// The exchange knows an order it confirmed (2073) or filled (2222): either counts as the order's
// acknowledgement, and the acknowledgement that follows counts it no second time.
TEST_F(OfflnOrdListTest, AConfirmationOrAFillOfTheOrderSentAcknowledgesIt) {
    LoadAndSelect({1, 4, 5});
    Click(ctl::kSend);
    Pump();
    // With a delay of 0 the next order goes out as soon as one is acknowledged, so the pacing
    // timer plays no part in this test.
    Reply(DelayReply(0));
    ASSERT_EQ(host.sent.size(), 1u);
    Reply(Ack(host.sequence, 1100000000000041.0, 2073));
    EXPECT_EQ(Remark(1), "1100000000000041");
    ASSERT_EQ(host.sent.size(), 2u);
    // Item 4 has been sent by now and moved the sequence on by one, so the previous number is that
    // of item 1. The row already counts as placed and the total must stay at 1.
    Reply(Ack(host.sequence - 1, 1100000000000041.0));
    EXPECT_EQ(page->Successful(), 1);

    // Item 4 buys 5 FUTCUR USDINR: a fill of another side, quantity or symbol is not its own.
    for (const QByteArray& other : {Fill(1100000000000099.0, "FUTCUR", "USDINR", 2, 5),
                                    Fill(1100000000000099.0, "FUTCUR", "USDINR", 1, 6),
                                    Fill(1100000000000099.0, "FUTCUR", "EURINR", 1, 5)})
        Reply(other);
    EXPECT_EQ(Remark(4), "HELLO");
    EXPECT_EQ(page->Message(), "Waiting for order requested");
    // The fill is built without a sequence number, so it is matched by what was ordered. The three
    // fills above each differ in a single value, which shows that side, quantity and symbol all
    // have to agree.
    Reply(Fill(1100000000000042.0, "FUTCUR", "USDINR", 1, 5));
    EXPECT_EQ(Remark(4), "1100000000000042");
    EXPECT_EQ(ColumnText(ResultSlot(4), col::kOrderNumber), "1100000000000042");

    // A confirmation that comes after the wait timed out still counts the order placed.
    ASSERT_EQ(host.sent.size(), 3u);
    FireTimer(kAckTimer);
    EXPECT_EQ(page->Message(), "3 Orders Placed : 2 Successful : 1 Failed");
    // The late confirmation moves the order from one count to the other: 2 successful and 1 failed
    // become 3 and 0, while the total stays at 3.
    Reply(Ack(host.sequence, 1100000000000043.0, 2073));
    EXPECT_EQ(Remark(5), "1100000000000043");
    EXPECT_EQ(page->Message(), "3 Orders Placed : 3 Successful : 0 Failed");
}

TEST_F(OfflnOrdListTest, ALateAcknowledgementCountsItsOrderPlaced) {
    LoadAndSelect({2, 3});
    Click(ctl::kSend);
    Pump();
    ASSERT_EQ(host.sent.size(), 1u);
    // Kept now because the host's sequence moves on with the next order, and the late reply needs
    // the first order's number.
    const int32_t first = host.sequence;
    FireTimer(kAckTimer);
    EXPECT_EQ(Remark(2), "18100 No acknowledgement from host");
    ASSERT_EQ(host.sent.size(), 2u);
    // During the run and after its end alike.
    Reply(Ack(first, 1100000000000031.0));
    EXPECT_EQ(Remark(2), "1100000000000031");
    EXPECT_FALSE(page->List()->topLevelItem(2)->isSelected());
    // The late answer updates its own row but must not end the wait for item 3 or overwrite its
    // message.
    EXPECT_EQ(page->Message(), "Waiting for order requested");
    FireTimer(kAckTimer);
    EXPECT_EQ(page->Message(), "2 Orders Placed : 1 Successful : 1 Failed");
    Reply(Ack(host.sequence, 1100000000000032.0));
    EXPECT_EQ(page->Message(), "2 Orders Placed : 2 Successful : 0 Failed");
    EXPECT_EQ(Remark(3), "1100000000000032");
    EXPECT_EQ(ColumnText(ResultSlot(2), col::kOrderNumber), "1100000000000031");
    EXPECT_EQ(ColumnText(ResultSlot(3), col::kOrderNumber), "1100000000000032");
    // A repeated acknowledgement finds its order already placed and changes nothing; counting it
    // would give 3 successes for 2 orders.
    Reply(Ack(host.sequence, 1100000000000032.0));
    EXPECT_EQ(page->Successful(), 2);
}

TEST_F(OfflnOrdListTest, AResultThatCannotBeWrittenStopsTheRunAndSaysSo) {
    // Clears any armed fault when the test leaves this scope, also when an assertion returns
    // early, so that a write failure cannot spill into another test.
    const fault::ScopedReset disarm;
    // Takes the place of the user for the error boxes and records them. It lives for the whole
    // test because three separate runs each raise one.
    const win::CMessageBoxResponder boxes;
    host.refuse["5"] = 10039; // line 4
    LoadAndSelect({1, 4, 5});
    Click(ctl::kSend);
    Pump();
    // A real delay puts the pacing timer between the two orders, which leaves a point at which the
    // write fault can be armed after the first result has been saved.
    Reply(DelayReply(2));
    Reply(Ack(host.sequence, 1100000000000011.0));
    // The refusal of line 4 cannot be marked.
    fault::FailOnCall("file.write", 1);
    FireTimer(kPacingTimer);
    const QString refused = "Error: The mark \"ERR #1566\" of line 5 could not be written to the "
                            "result file. Offline order processing stopped.";
    EXPECT_EQ(page->Message(), refused);
    // The row still shows the refusal even though the file could not take it; the list and the
    // file may differ after a failed write.
    EXPECT_EQ(Remark(4), "1566 Order qty mandatory");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Send");
    EXPECT_EQ(Period(kPacingTimer), 0u);
    Pump();
    EXPECT_EQ(host.sent.size(), 1u); // line 5 is not sent
    ASSERT_EQ(host.posted.size(), 2u);
    // The end is reported to the host in spite of the error, with the one order that was placed.
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000001");

    // The confirmation of line 5 cannot be written: the host holds the order, so its row shows
    // the number and leaves the selection; the file does not claim it.
    page->List()->clearSelection();
    page->List()->topLevelItem(5)->setSelected(true);
    Click(ctl::kSend);
    Pump();
    ASSERT_EQ(host.sent.size(), 2u);
    // The file is removed between sending and the answer, so the order is already with the host
    // when the write of its number fails.
    ASSERT_TRUE(QFile::remove(zfs::NativePath(
        gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder) + QStringLiteral("\\offlnres.txt"))));
    Reply(Ack(host.sequence, 1100000000000012.0));
    const QString confirmed = "Error: Order number 1100000000000012 of line 6 could not be "
                              "written to the result file. Offline order processing stopped.";
    EXPECT_EQ(page->Message(), confirmed);
    EXPECT_EQ(Remark(5), "1100000000000012");
    EXPECT_FALSE(page->List()->topLevelItem(5)->isSelected());
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Send");
    EXPECT_TRUE(ResultSlot(5).isEmpty());
    SaveGrab(sheet->grab().toImage(), "offline-order-result-not-written.png");
    const std::vector<win::MessageBoxRecord> told = boxes.Boxes();
    ASSERT_EQ(told.size(), 2u);
    // The responder's record shows that each failure raised exactly one box, with the same text as
    // the page's message line.
    EXPECT_EQ(told[0].text, refused);
    EXPECT_EQ(told[1].text, confirmed);
    EXPECT_EQ(told[1].caption, "Offline Order Entry");

    // A late answer that cannot be written while the next order is awaited: that order's wait
    // ends as at its time-out, and its own answer still lands on its line and in the counts.
    page->List()->clearSelection();
    for (const int item : {0, 2})
        page->List()->topLevelItem(item)->setSelected(true);
    Click(ctl::kSend);
    Pump();
    const int32_t timedOut = host.sequence;
    FireTimer(kAckTimer);
    // The delay of 2 from the first run still holds, so after the time-out the pacing timer has to
    // fire before item 2 is sent.
    FireTimer(kPacingTimer);
    ASSERT_EQ(host.sent.size(), 4u);
    fault::FailOnCall("file.write", 1);
    Reply(Ack(timedOut, 1100000000000013.0));
    EXPECT_EQ(page->Message(), "Error: Order number 1100000000000013 of line 1 could not be "
                               "written to the result file. Offline order processing stopped.");
    EXPECT_EQ(Remark(2), "18100 No acknowledgement from host");
    // The one failure is item 2, whose wait was cut short. Item 0 counts as placed although its
    // number could not be written, because the host holds the order.
    EXPECT_EQ(page->Failed(), 1);
    Reply(Ack(host.sequence, 1100000000000014.0));
    EXPECT_EQ(Remark(2), "1100000000000014");
    EXPECT_EQ(ColumnText(ResultSlot(2), col::kOrderNumber), "1100000000000014");
    EXPECT_EQ(page->Message(), "2 Orders Placed : 2 Successful : 0 Failed");
    // The final answer is written normally, so no fourth box may appear.
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(OfflnOrdListTest, StopDuringAWaitEndsTheRunAtTheNextStep) {
    LoadAndSelect({0, 1, 2});
    Click(ctl::kSend);
    Pump();
    ASSERT_EQ(host.sent.size(), 1u);
    // The same button starts and stops a run; its caption and handling depend on whether a run is
    // under way.
    Click(ctl::kSend); // "&Stop"
    EXPECT_EQ(page->Message(), "Stopping offline order processing...");
    // The flag drops at once, but the order already sent still needs its result, so the run itself
    // lasts until the acknowledgement arrives.
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    EXPECT_TRUE(Control(ctl::kSend)->isEnabled());
    Reply(Ack(host.sequence, 1100000000000031.0));
    EXPECT_EQ(page->Message(), "Offline order processing stopped.");
    // The answer is recorded first and the stop takes effect after it, so items 1 and 2 stay
    // unsent.
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Send");
    ASSERT_EQ(host.posted.size(), 2u);
    // The end message counts the one order that was acknowledged while the run was stopping.
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000001");
}

TEST_F(OfflnOrdListTest, RunsThatCannotStartSayWhyAndEndWhatTheyStarted) {
    EXPECT_FALSE(Control(ctl::kSend)->isEnabled()); // nothing to send
    LoadAndSelect({});
    Click(ctl::kSend);
    EXPECT_EQ(page->Message(), "Error: Please select orders to send");
    // The request for the delay cannot be posted, so the run ends before the host has heard of it.
    // No end message is owed either, which is why posted stays empty.
    host.postFails = true;
    page->List()->topLevelItem(0)->setSelected(true);
    Click(ctl::kSend);
    EXPECT_EQ(page->Message(), "Error: Cannot retrieve offline delay time");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    EXPECT_EQ(Control(ctl::kSend)->text(), "&Send");
    EXPECT_TRUE(host.posted.empty());
    // The result file is gone when the run would start: the host heard of a start, so it hears
    // of the end.
    host.postFails = false;
    // The hook removes the file at the moment the start is posted. The earlier checks have passed
    // by then, so the failure falls between the start message and the first order.
    host.onPost = [this] {
        QFile::remove(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder) +
                                      QStringLiteral("\\offlnres.txt")));
    };
    // Row 0 is still selected from the failed attempt before, so the click goes past the selection
    // check.
    Click(ctl::kSend);
    EXPECT_EQ(page->Message(), "Error: Cannot initiate offline order entry");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    ASSERT_EQ(host.posted.size(), 2u);
    // The first message carries the start flag; the one after it must carry the zero flag and a
    // count of 0, or the host would be left with a run that has no end.
    EXPECT_EQ(host.posted[0].mid(40, 2).toHex(), "0100");
    EXPECT_EQ(host.posted[1].mid(40, 6).toHex(), "000000000000");
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(OfflnOrdListTest, ListMaintenanceKeepsItemsAndLinesInStep) {
    LoadAndSelect({1});
    Click(ctl::kDelete);
    EXPECT_EQ(page->Message(), "Order deleted");
    ASSERT_EQ(page->List()->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page->List()->topLevelItem(i)->data(0, Qt::UserRole).toInt(), i);
    EXPECT_EQ(page->Engine()->Count(), 5);
    // Modify the last: the edit page opens; a store replaces line 4.
    page->List()->clearSelection();
    page->List()->topLevelItem(4)->setSelected(true);
    Click(ctl::kModify);
    EXPECT_EQ(sheet->GetActiveIndex(), kEditPage);
    OrderEntryRecord entry{};
    ASSERT_TRUE(page->Engine()->GetEntry(4, &entry));
    // The entry goes back exactly as it was read, so the sheet reports no change and returns to
    // the list without rewriting the line.
    sheet->StoreOrderAndShowList(entry, 4);
    EXPECT_EQ(page->Message(), "No Modifications Done");
    EXPECT_EQ(sheet->GetActiveIndex(), kListPage);
    SetFieldText(entry.quantity, "77");
    page->StoreOrderEntry(entry, 4);
    EXPECT_EQ(page->Message(), "Order modified");
    EXPECT_EQ(page->List()->topLevelItem(4)->text(7), "77");
    // The new quantity is checked in the engine's line as well as in the row, since it is the line
    // that gets saved and sent.
    EXPECT_EQ(ColumnTrimmed(page->Engine()->Line(4), col::kQuantity), "77");
    // the mark went with that store: the same entry again is a new order
    page->StoreOrderEntry(entry, -1);
    EXPECT_EQ(page->Message(), "Order added");
    EXPECT_EQ(page->List()->topLevelItemCount(), 6);
    page->List()->clearSelection();
    Click(ctl::kDelete);
    EXPECT_EQ(page->Message(), "No orders selected.");

    chosen = QStringLiteral(".\\missing.txt");
    Click(ctl::kLoad);
    EXPECT_EQ(page->Message(), "Error: Order file cannot be opened");
    // A load that fails also empties the list; the five old rows and the added one are gone, and
    // Send is locked with them.
    EXPECT_EQ(page->List()->topLevelItemCount(), 0);
    EXPECT_FALSE(Control(ctl::kSend)->isEnabled());
}

TEST_F(OfflnOrdListTest, EitherSegmentLeavesThePageAWorkingEngine) {
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    // The sheet is rebuilt after the capital market has logged on, so that it starts with both
    // markets available. The page pointer has to be fetched again, as the old page went with its
    // sheet.
    delete sheet.data();
    sheet = new win::Final<COfflnOrd>(QString::fromLatin1(kSheetCaption), nullptr, 0);
    sheet->CreateHandle();
    sheet->Prepare();
    page = sheet->ListPage();
    Control<QRadioButton>(ctl::kCM)->click();
    EXPECT_EQ(page->MarketIndex(), kMarketCM);
    ASSERT_NE(page->Engine(), nullptr);
    LoadAndSelect({0});
    // no result file for the capital market: nothing starts
    Click(ctl::kSend);
    EXPECT_EQ(page->Message(), "Error: Order file not saved");
    Click(ctl::kAdd);
    EXPECT_EQ(sheet->GetActiveIndex(), kEditPage);
    // Leaves the edit page by Cancel so that the list page is back before the market is switched.
    win::SendMessage(sheet->GetSafeHwnd(), win::WM_COMMAND, win::IDCANCEL, 0);
    Control<QRadioButton>(ctl::kFO)->click();
    EXPECT_EQ(page->MarketIndex(), kMarketCD);
    EXPECT_NE(page->Engine(), nullptr);
    // TearDown does not reset this session, so the test undoes its own logon.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 0;
}

TEST_F(OfflnOrdListTest, TheSheetsCancelRulesAndPostedRecords) {
    EXPECT_EQ(COfflnOrd::Open(), sheet.data());
    // Converted to its base while the page is alive, because the value is needed again as a search
    // key after the sheet has gone.
    win::CMsgTarget* listTarget = page;
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndOfflineOrder, listTarget), 0);
    // A record posted while the list page is shown is consumed and dropped.
    CBlockPoolManager* pools = gHandler.GetPoolManager();
    CBlockPool* small = pools->FindPool(pools->SmallPoolId());
    const QByteArray preset(64, 'x');
    gHandler.PostDataMessage(sheet->GetSafeHwnd(), Msg::OpenOrPreset, 0, preset.constData(), 64);
    // Taken after posting and before delivery, so the figure includes the block on its way. One
    // block fewer after the pump means it was released even though the record was not used.
    const int32_t inUse = small->BlocksMade() - small->BlocksQueued();
    Pump();
    EXPECT_EQ(small->BlocksMade() - small->BlocksQueued(), inUse - 1);
    EXPECT_EQ(sheet->GetActiveIndex(), kListPage);

    // Cancel on an edit page goes back to the list.
    Click(ctl::kAdd);
    ASSERT_EQ(sheet->GetActiveIndex(), kEditPage);
    ASSERT_EQ(sheet->GetActivePage(), static_cast<CPropertyPage*>(sheet->EditPage()));
    win::SendMessage(sheet->GetSafeHwnd(), win::WM_COMMAND, win::IDCANCEL, 0);
    EXPECT_EQ(sheet->GetActiveIndex(), kListPage);
    EXPECT_TRUE(sheet->StoreButton()->isDefault());

    // Cancel on the list page during a run ends the run and closes the sheet.
    LoadAndSelect({0, 1});
    Click(ctl::kSend);
    Pump();
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1);
    // The same command that merely leaves an edit page here ends the run, tells the host and
    // closes the sheet, since the list page is showing.
    win::SendMessage(sheet->GetSafeHwnd(), win::WM_COMMAND, win::IDCANCEL, 0);
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    EXPECT_EQ(COfflnOrd::Open(), nullptr);
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[1].mid(40, 2).toHex(), "0000");
    // The sheet is deleted through a deferred event. Open() already returns null before that, but
    // the object and its window registration are checked after the event has been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_LT(gApp.m_WindowKinds.FindWindowIndex(kWndOfflineOrder, listTarget), 0);
}

TEST_F(OfflnOrdListTest, ListKindsAndConversion) {
    // A conversion writes "<name>_conv.txt" and leaves the list empty.
    WriteDisk("day1.csv", "1,FUTCUR,USDINR,28JAN2026,,,80,10,2,P1,C1,0\r\n");
    Control<QLineEdit>(ctl::kConvertFile)->setText(QStringLiteral(".\\day1.csv"));
    {
        // Answers a message box raised during the conversion; the inner scope ends it before the
        // next conversion, which reports its failure in the message line.
        const win::CMessageBoxResponder boxes;
        Click(ctl::kGenerate);
    }
    EXPECT_EQ(page->Message(), "");
    // One row of the source file gives exactly one fixed-length line.
    EXPECT_EQ(ReadDisk("day1_conv.txt").size(), kLineBytes);
    Control<QLineEdit>(ctl::kConvertFile)->setText(QStringLiteral(".\\missing.csv"));
    Click(ctl::kGenerate);
    EXPECT_EQ(page->Message(), "Error: Order file cannot be opened");

    // The spread kind: its columns, no conversion; the normal kind again names "Symbol".
    Control<QRadioButton>(ctl::kSpread)->click();
    EXPECT_EQ(page->ListKind(), kSpreadList);
    ASSERT_EQ(page->List()->columnCount(), 10);
    EXPECT_EQ(page->List()->headerItem()->text(0), "BSP/SSP");
    EXPECT_FALSE(Control(ctl::kGenerate)->isEnabled());
    chosen = QStringLiteral(".\\missing.txt");
    Click(ctl::kLoad);
    EXPECT_EQ(page->Message(), "Error: Order file cannot be opened");
    // A line its load marked shows its code in the last column, Remark, and explains it.
    WriteDisk("spdbasket.txt", SpdText().Set("qty", "").Text() + "\r\n");
    chosen = QStringLiteral(".\\spdbasket.txt");
    Click(ctl::kLoad);
    // A line with an error is still loaded and listed; the second figure says how many of the
    // loaded lines are marked.
    EXPECT_EQ(page->Message(), "1 order(s) loaded, Error in 1 order(s)");
    // The spread list has 10 columns, so its remark is column 9 and not 10. After a load it shows
    // the bare code, and the click below supplies the text.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(9), "1566");
    emit page->List()->itemClicked(page->List()->topLevelItem(0), 0);
    EXPECT_EQ(page->Explanation(), "Order qty mandatory");
    Control<QRadioButton>(ctl::kNormal)->click();
    EXPECT_EQ(page->List()->columnCount(), 11);
    EXPECT_EQ(page->List()->headerItem()->text(2), "Symbol");
    // Without the market logged on the kind stays.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    Control<QRadioButton>(ctl::kSpread)->click();
    EXPECT_EQ(page->ListKind(), kNormalList);
    // The click has already moved the radio button by the time the page refuses, so the page has
    // to set it back to match the kind still shown.
    EXPECT_TRUE(Control<QRadioButton>(ctl::kNormal)->isChecked());
}

} // namespace
