// The scrolling ticker (queue, timing, compaction, mouse, layout value) and the
// currency-derivatives ticker fed by the ticker broadcast.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "localdb/PortfolioRecords.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/TickerSelectionDlg.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Timers.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/InstrumentIdMap.h"
#include "shell/CommandDialogs.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/SourceTree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <thread>
#include <utility>

using namespace mwtest;

namespace {

// Contracts the ticker shows: a future marked for the normal market, an option marked for the
// normal and odd-lot markets, a contract of the lowest derivatives token and one not marked.
constexpr int32_t kTickerFuture = 35011;
constexpr int32_t kTickerOption = 35012;
// The lowest token a ticker shows: the cases below refuse 1000 and accept 1001.
constexpr int32_t kFirstToken = 1001;
constexpr int32_t kUnmarked = 35013;

// Fixture for the ticker tests. It stores four contracts with different ticker bits and hands out
// a ticker without a running timer, so time passes only when a test calls Ticks and pixel counts
// come out exact.
class TickerTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        ContractRecord future = Contract(kTickerFuture, "FUTCUR", "USDINR", Expiry(2008, 12, 26));
        // Bit 4 lets trades of market type 1 (normal) through and bit 2 those of type 2 (odd lot).
        // With 4 alone, an odd-lot trade of this contract is refused.
        future.tickerBits = 4;
        Store(future);
        // Strikes and prices are whole numbers in units of 1e-7, so 480000000 is a strike of
        // 48.0000.
        ContractRecord option =
            Contract(kTickerOption, "OPTCUR", "USDINR", Expiry(2008, 12, 26), 480000000, "CE");
        option.tickerBits = 4 | 2;
        Store(option);
        ContractRecord first = Contract(kFirstToken, "FUTCUR", "EURINR", Expiry(2008, 12, 26));
        first.tickerBits = 4;
        Store(first);
        Store(Contract(kUnmarked, "FUTCUR", "GBPINR", Expiry(2008, 12, 26)));
    }

    // A ticker in a visible frame 800 pixels wide, its timer stopped: the tests tick it.
    CFOTicker* OpenTicker(int width = 800) {
        auto info = FrameInfo(&CFOTicker::kClass, kWndFOTicker, {0, 0, width, 23});
        info->background = QColor(0, 79, 79);
        CMDIChild* frame = CMDIChild::Create(std::move(info));
        // The frame is listed before its view is checked, so it is on record even when the cast
        // below fails and null is returned.
        watches.push_back(frame);
        auto* ticker = frame ? dynamic_cast<CFOTicker*>(frame->GetView()) : nullptr;
        if (!ticker) return nullptr;
        // The period has to be read before the timer is killed. This is the one place that checks
        // that a new ticker starts its own timer.
        EXPECT_EQ(win::GetTimerPeriod(ticker->GetSafeHwnd(), CGTicker::kTimerId),
                  CGTicker::kTimerMs);
        // From here the strip moves by direct OnTimer calls alone. A live timer could slip in a
        // tick during processEvents and upset the counts.
        win::KillTimer(ticker->GetSafeHwnd(), CGTicker::kTimerId);
        // The view gets the full width because the tests expect an idle strip to stand at exactly
        // that position, for example 800.
        ticker->resize(width, 23);
        QCoreApplication::processEvents();
        return ticker;
    }

    // Deletes the frame, and the ticker goes with it, so the caller's pointer is dead afterwards.
    // The frame leaves the list first, so that the list keeps no entry for a deleted window.
    void CloseTicker(CGTicker* ticker) {
        CMDIChild* frame = ticker->GetFrame();
        std::erase(watches, frame);
        delete frame;
    }

    // Calls the timer handler directly and synchronously: after n calls the strip has made n
    // steps, however long the test took.
    static void Ticks(CGTicker* ticker, int n) {
        for (int i = 0; i < n; ++i)
            ticker->OnTimer();
    }

    // Sends one mouse event at height 5, handled before the call returns. A full click takes two
    // calls, a press and a release, and a drag is the same pair with different x values.
    static void Click(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press includes the button itself.
        QMouseEvent e(type, QPointF(x, 5), w->mapToGlobal(QPointF(x, 5)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      modifiers);
        QCoreApplication::sendEvent(w, &e);
    }

    // A 7202 record as it travels.
    static std::array<uint8_t, CFOTicker::kRecordSize> Trade(int32_t token, int marketType,
                                                             int32_t price, int32_t quantity) {
        // The fields are packed without padding: token at 0, market type at 4 in two bytes, price
        // at 6 and quantity at 10. They are put in one by one because a plain struct would align
        // the price at 8.
        std::array<uint8_t, CFOTicker::kRecordSize> r{};
        Wire::PutU32(r.data(), uint32_t(token));
        Wire::PutU16(r.data() + 4, uint16_t(marketType));
        Wire::PutU32(r.data() + 6, uint32_t(price));
        Wire::PutU32(r.data() + 10, uint32_t(quantity));
        return r;
    }
};

} // namespace

// Follows the strip pixel by pixel. A tick either releases a waiting item or scrolls by the speed,
// and the last step of an item is cut to the pixels it still needs.
TEST_F(TickerTest, ItemsEnterAtTheRightEdgeAndMoveOnlyWhileItemsCome) {
    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    // Manual mode keeps the speed at the 7 set next; in automatic mode the growing queue could
    // change it.
    ticker->OnTickerCommand(CGTicker::CmdManual);
    ticker->SetSpeed(7);
    Ticks(ticker, 3);
    EXPECT_EQ(ticker->Position(), 800) << "nothing queued: the strip stands";

    // The widths are passed in as numbers, so the arithmetic does not depend on the font of the
    // machine.
    ticker->AddItem("first", 120);
    ticker->AddItem("second", 50);
    const auto items = ticker->Items();
    EXPECT_EQ(items[0].colourFlag, 0) << "the first item takes the second colour";
    EXPECT_EQ(items[1].colourFlag, 1);

    Ticks(ticker, 1); // releases the first
    EXPECT_EQ(ticker->Remaining(), 120);
    // 17 ticks at speed 7 make 119 pixels, one short of the item's 120.
    Ticks(ticker, 17);
    EXPECT_EQ(ticker->Position(), 800 - 119);
    EXPECT_EQ(ticker->QueuedCount(), 1) << "the second waits while the first enters";
    // One pixel is left, so this tick moves 1 and not 7: 681 becomes 680. It does not release the
    // second item in the same step.
    Ticks(ticker, 1);
    EXPECT_EQ(ticker->Position(), 680) << "the 18th tick scrolls the last pixel";
    EXPECT_EQ(ticker->QueuedCount(), 1);
    // Releasing takes a tick of its own, once the item before it is completely in.
    Ticks(ticker, 1);
    EXPECT_EQ(ticker->QueuedCount(), 0);
    // Seven ticks give 49 pixels and the eighth gives the last one, 50 in all.
    Ticks(ticker, 8);
    EXPECT_EQ(ticker->Position(), 680 - 50);
    Ticks(ticker, 5);
    EXPECT_EQ(ticker->Position(), 630) << "all shown: the strip stands again";
}

// Watches the automatic speed while one very wide item blocks the release of the others, so that
// the queue can only grow.
TEST_F(TickerTest, AutomaticSpeedRisesWhileTheQueueGrowsAndFallsBackOnRelease) {
    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    // The speeds below add up to 68 pixels over nine ticks, far less than 10000. The wide item is
    // therefore still entering at the end and no queued item is released meanwhile.
    ticker->AddItem("wide", 10000);
    Ticks(ticker, 1); // released: 10000 pixels to go
    // These 26 items wait before measuring begins, so the first measured tick finds 27 in the
    // queue.
    for (int i = 0; i < 26; ++i)
        ticker->AddItem("queued", 40);
    std::vector<int> speeds;
    for (int i = 0; i < 9; ++i) {
        // One new item comes before each tick, so the queue is longer at every measurement than at
        // the one before.
        ticker->AddItem("more", 40);
        Ticks(ticker, 1);
        speeds.push_back(ticker->Speed());
    }
    // The steps widen with the speed: first by 1, then by 2, 3 and at last 4.
    EXPECT_EQ(speeds, (std::vector<int>{2, 3, 4, 5, 6, 8, 10, 13, 17}));
    Ticks(ticker, 1);
    EXPECT_EQ(ticker->Speed(), 17) << "no new item: the speed holds";
}

// Checks how a full queue is shortened: a block of 65 waiting items goes, oldest first, while
// items already on the strip stay.
TEST_F(TickerTest, AFullQueueDropsTheOldestUnshownRun) {
    // The strip is wide enough that the 30 shown items, 300 pixels together, cannot scroll off the
    // far edge and change the count.
    CFOTicker* ticker = OpenTicker(100000);
    ASSERT_NE(ticker, nullptr);
    ticker->OnTickerCommand(CGTicker::CmdManual);
    ticker->SetSpeed(100);
    for (int i = 0; i < 30; ++i) {
        ticker->AddItem(QByteArray::number(i), 10);
        // Two ticks per item: the first releases it and the second, at speed 100, brings in all of
        // its 10 pixels.
        Ticks(ticker, 2); // released and scrolled in
    }
    // No ticks here, so these 70 stay unshown and bring the total to 100.
    for (int i = 30; i < 100; ++i)
        ticker->AddItem(QByteArray::number(i), 10);
    ASSERT_EQ(ticker->Count(), 100);
    ASSERT_EQ(ticker->QueuedCount(), 70);

    // The 101st item triggers the shortening. Items 30 to 94 go, which leaves 30 shown, 5 waiting
    // and the new one: 36.
    ticker->AddItem("100", 10);
    const auto items = ticker->Items();
    ASSERT_EQ(items.size(), 36u);
    EXPECT_EQ(items[29].text, "29");
    EXPECT_EQ(items[30].text, "95") << "the 65 oldest unshown items went";
    EXPECT_EQ(items[35].text, "100");
    // The colours must alternate across the gap too. Items 29 and 95 both had odd places and so
    // the same colour, which means the remaining items have to be coloured anew.
    for (size_t i = 30; i < items.size(); ++i)
        EXPECT_NE(items[i].colourFlag, items[i - 1].colourFlag) << i;

    // A queue whose unshown part is too short is left as it is: it grows past the limit by no
    // more than its shown items.
    CloseTicker(ticker);
    CFOTicker* second = OpenTicker(100000);
    ASSERT_NE(second, nullptr);
    second->OnTickerCommand(CGTicker::CmdManual);
    second->SetSpeed(100);
    // With 40 shown, the total reaches 100 when just 60 are waiting, fewer than the 65 that would
    // be dropped.
    for (int i = 0; i < 40; ++i) {
        second->AddItem("shown", 10);
        Ticks(second, 2);
    }
    for (int i = 0; i < 65; ++i)
        second->AddItem("waiting", 10);
    // The last five were added past the limit, because 60 to 64 waiting items are too few for a
    // drop.
    EXPECT_EQ(second->Count(), 105);
    second->AddItem("one more", 10);
    EXPECT_EQ(second->Count(), 41) << "65 waited: they went, and the new one stays";
}

// Covers the mouse and the menu commands, which act on the same three states: speed, direction and
// pause.
TEST_F(TickerTest, MouseControlsSpeedDirectionAndPause) {
    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    ticker->OnTickerCommand(CGTicker::CmdManual);
    struct Case {
        Qt::MouseButton button;
        int from;
        int to;
    };
    // With Ctrl held, the left button adds 5 up to a limit of 100 and the right button takes off 5
    // down to 1. So 96 gives 100, and 6 gives 1, while 7 gives 2.
    const Case cases[] = {{Qt::LeftButton, 96, 100}, {Qt::LeftButton, 95, 100},
                          {Qt::LeftButton, 10, 15},  {Qt::RightButton, 5, 1},
                          {Qt::RightButton, 6, 1},   {Qt::RightButton, 7, 2}};
    for (const Case& c : cases) {
        ticker->SetSpeed(c.from);
        // Press and release are both sent, and the speed must change by a single step for the
        // pair: 10 becomes 15, not 20.
        Click(ticker, QEvent::MouseButtonPress, c.button, 10, Qt::ControlModifier);
        Click(ticker, QEvent::MouseButtonRelease, c.button, 10, Qt::ControlModifier);
        EXPECT_EQ(ticker->Speed(), c.to) << c.from;
    }

    // The left button pauses while held; a drag of more than 9 pixels turns the strip.
    ticker->AddItem("item", 100);
    Ticks(ticker, 1);
    Click(ticker, QEvent::MouseButtonPress, Qt::LeftButton, 300);
    EXPECT_EQ(ticker->Paused(), 1);
    // 309 - 300 is exactly 9 pixels, which still counts as a click: the pause ends and the
    // direction stays.
    Click(ticker, QEvent::MouseButtonRelease, Qt::LeftButton, 309);
    EXPECT_EQ(ticker->Paused(), 0);
    EXPECT_EQ(ticker->Direction(), -1);
    Click(ticker, QEvent::MouseButtonPress, Qt::LeftButton, 300);
    // With 10 pixels to the right the drag counts, and the strip now runs rightwards.
    Click(ticker, QEvent::MouseButtonRelease, Qt::LeftButton, 310);
    EXPECT_EQ(ticker->Direction(), 1);
    // Read between the two turns, so the check below compares the place just before and just after
    // the second one. In a strip of 800 a place p becomes 800 - p.
    const int position = ticker->Position();
    Click(ticker, QEvent::MouseButtonPress, Qt::LeftButton, 310);
    Click(ticker, QEvent::MouseButtonRelease, Qt::LeftButton, 300);
    EXPECT_EQ(ticker->Direction(), -1);
    EXPECT_EQ(ticker->Position(), 800 - position) << "the strip is mirrored";

    // Commands: automatic speed, direction, pause; the menu shows the current state.
    ticker->OnTickerCommand(CGTicker::CmdAutomatic);
    ticker->OnTickerCommand(CGTicker::CmdRight);
    ticker->OnTickerCommand(CGTicker::CmdPause);
    // All ticked entries are collected, so the comparison also fails if the manual or left entry
    // kept its tick.
    std::vector<QString> checked;
    for (const CGTicker::MenuEntry& e : ticker->MenuEntries())
        if (e.checked) checked.push_back(e.text);
    EXPECT_EQ(checked, (std::vector<QString>{"&Automatic", "&Right"}));
    // The last entry names what choosing it would do next; as the strip is paused, it offers to
    // resume.
    EXPECT_EQ(ticker->MenuEntries().back().text, "&Resume");
}

// One thread adds items while the test thread plays the timer, so adding, measuring text, ticking
// and counting overlap.
TEST_F(TickerTest, ItemsQueuedFromAnotherThreadWhileTheStripMoves) {
    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    std::atomic<bool> done{false};
    // The thread uses locals of this test by reference, so it has to be joined before the function
    // returns.
    std::thread relay([&] {
        for (int i = 0; i < 5000; ++i)
            ticker->AddItem("trade", ticker->TextWidth("trade"));
        done = true;
    });
    int maximum = 0;
    // The loop ticks without pause and does not run the event loop. The largest count seen on the
    // way is kept, as a queue that overshot and shrank again would pass the final check.
    while (!done) {
        ticker->OnTimer();
        maximum = std::max(maximum, ticker->Count());
    }
    relay.join();
    // The count may pass the limit, since a queue with too few waiting items is not shortened. The
    // 20 is the allowance for items already on the strip.
    EXPECT_LE(ticker->Count(), CGTicker::kQueueLimit + 20);
    EXPECT_LE(maximum, CGTicker::kQueueLimit + 20) << "the queue stays bounded";
}

// Saves a ticker in two ways, as a settings value and as a block of bytes, and restores it from
// the bytes.
TEST_F(TickerTest, LayoutValueAndArrangementState) {
    CFOTicker* ticker = OpenTicker(1024);
    ASSERT_NE(ticker, nullptr);
    ticker->GetFrame()->move(0, 61);
    ticker->OnTickerCommand(CGTicker::CmdManual);
    // The value holds screen coordinates, so the expected corner is taken with mapToGlobal and not
    // from the position within the parent.
    const QPoint at = ticker->GetFrame()->mapToGlobal(QPoint(0, 0));
    ASSERT_EQ(ticker->SaveLayout(3001), 1);
    QString value;
    // The name of the value is built from the number given to SaveLayout. The text holds left,
    // top, right and bottom, then the direction -1 and the manual flag 1.
    CAppSettings().ReadCurrentUserValue(QStringLiteral("Ticker-3001"), value);
    EXPECT_EQ(value, QStringLiteral("%1,%2,%3,%4|-1|1|")
                         .arg(at.x())
                         .arg(at.y())
                         .arg(at.x() + 1024)
                         .arg(at.y() + 23));

    const QByteArray state = ticker->GetThemeState();
    ASSERT_EQ(state.size(), 8);
    // Both settings are turned to their opposites first; otherwise the checks would pass even if
    // applying the state did nothing.
    ticker->OnTickerCommand(CGTicker::CmdAutomatic);
    ticker->OnTickerCommand(CGTicker::CmdRight);
    ticker->ApplyThemeState(&state);
    EXPECT_EQ(ticker->Direction(), -1);
    EXPECT_EQ(ticker->Manual(), 1);
    EXPECT_EQ(ticker->GetWindowId(), 3001);
}

TEST_F(TickerTest, TradeItemTexts) {
    ContractRecord future{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kTickerFuture, &future), 0);
    // Market type 1 prints as N, and the price 485000000 in units of 1e-7 as 48.5000. A future has
    // no strike or option type in its text.
    EXPECT_EQ(CFOTicker::FormatTickerItem(future, 1, 100, 485000000),
              " FUTCUR USDINR 26DEC2008 N 100 @ 48.5000");
    ContractRecord option{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kTickerOption, &option), 0);
    // Market type 2 prints as O. The option adds its strike and type before it, and 12500000
    // prints as 1.2500.
    EXPECT_EQ(CFOTicker::FormatTickerItem(option, 2, 5, 12500000),
              " OPTCUR USDINR 26DEC2008 48.0000 CE O 5 @ 1.2500");
}

// Goes through the conditions a trade must meet to reach the strip: token, quantity, mark for its
// market type and a visible frame.
TEST_F(TickerTest, TradesShownOnlyWhenMarkedAndVisible) {
    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    struct Case {
        const char* what;
        int32_t token;
        int marketType;
        int32_t quantity;
        bool shown;
    };
    const Case cases[] = {
        {"marked future", kTickerFuture, 1, 100, true},
        {"token 1000", 1000, 1, 100, false},
        {"token 1001, marked", kFirstToken, 1, 100, true},
        {"zero quantity", kTickerFuture, 1, 0, false},
        {"odd lot of a normal-only contract", kTickerFuture, 2, 100, false},
        {"odd lot of a contract marked for it", kTickerOption, 2, 100, true},
        {"market type 5", kTickerOption, 5, 100, false},
        {"not marked", kUnmarked, 1, 100, false},
        {"no such contract", 99999, 1, 100, false},
    };
    for (const Case& c : cases) {
        // Accepted trades stay in the queue from case to case, so each case is judged by the
        // difference.
        const int before = ticker->Count();
        ticker->ProcessTickerRecord(Trade(c.token, c.marketType, 485000000, c.quantity));
        EXPECT_EQ(ticker->Count() - before, c.shown ? 1 : 0) << c.what;
    }

    // A hidden ticker collects nothing; shown again it takes the trades that come after.
    ticker->GetFrame()->hide();
    // The quantities 7 and 8 differ so that the text of the last item tells which trade it came
    // from.
    ticker->ProcessTickerRecord(Trade(kTickerFuture, 1, 485000000, 7));
    EXPECT_FALSE(ticker->IsShown());
    const int hidden = ticker->Count();
    ticker->GetFrame()->show();
    ticker->ProcessTickerRecord(Trade(kTickerFuture, 1, 485000000, 8));
    const auto items = ticker->Items();
    ASSERT_EQ(int(items.size()), hidden + 1);
    EXPECT_TRUE(items.back().text.contains(" 8 @ "));

    // The relay reaches a ticker by its handle only while it lives.
    const win::HWND hwnd = ticker->GetSafeHwnd();
    EXPECT_TRUE(CFOTicker::HandRecord(hwnd, Trade(kTickerFuture, 1, 485000000, 9)));
    CloseTicker(ticker);
    EXPECT_FALSE(CFOTicker::HandRecord(hwnd, Trade(kTickerFuture, 1, 485000000, 9)));
}

namespace {

// The "Ticker Selection" dialog: the rows it lists and marks, the bits it writes per market
// type, and the ticker following them.
class TickerSelectionTest : public TickerTest {
protected:
    void SetUp() override {
        TickerTest::SetUp();
        // Gives the instrument names used here their numbers, before the dialog is made.
        gInstrumentIdMap().Set("FUTCUR", 201);
        gInstrumentIdMap().Set("OPTCUR", 1001);
        Store(Contract(kMarketRecordToken, "FUTCUR", "JPYINR", Expiry(2008, 12, 26)));
        // A portfolio with a single odd-lot entry for the unmarked contract; its row shows later
        // as "O".
        PortfolioRecord entry{};
        SetFieldText(entry.name, "ODDS");
        entry.type = kUserPortfolio;
        entry.token = kUnmarked;
        entry.listKind = 2; // odd lot
        ASSERT_EQ(gLocalDB->AddPortfRecord(&entry, 1), 0);
        // The maker has to be registered before Make is asked for the dialog. The fixture owns the
        // dialog it gets.
        InstallTickerSelection();
        m_dialog.reset(qobject_cast<CTickerSelectionDlg*>(
            CommandDialogs::Make(CommandDialogs::Dialog::TickerSelection, nullptr, {}, 0)));
        ASSERT_TRUE(m_dialog);
        m_dialog->show();
        QCoreApplication::processEvents();
    }
    // The dialog goes first, while the maker and everything the base fixture set up are still
    // there.
    void TearDown() override {
        m_dialog.reset();
        CommandDialogs::SetMaker(CommandDialogs::Dialog::TickerSelection, nullptr);
        TickerTest::TearDown();
    }
    // Finds a control by its id; the result is null when the control is missing or of another
    // class.
    template <class T> T* Item(int id) {
        return qobject_cast<T*>(win::GetDlgItem(m_dialog.get(), id));
    }
    QTreeWidget* List() { return Item<QTreeWidget>(CTickerSelectionDlg::IdList); }
    // The token is kept as user data in column 0. Null means that the contract is not listed,
    // which some tests expect. Rows are looked up anew on each call, since a search refills the
    // list.
    QTreeWidgetItem* Row(int32_t token) {
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->data(0, Qt::UserRole).toInt() == token)
                return List()->topLevelItem(i);
        return nullptr;
    }

    static constexpr int32_t kMarketRecordToken = 1000;
    std::unique_ptr<CTickerSelectionDlg> m_dialog;
};

} // namespace

// Takes marks from the database to the list, changes them, saves, and checks that a ticker obeys
// the new bits.
TEST_F(TickerSelectionTest, WritesTheBitsTheTickerFollows) {
    EXPECT_FALSE(Item<QPushButton>(CTickerSelectionDlg::IdSave)->isEnabled());
    m_dialog->OnSearch(); // instrument "ALL"
    EXPECT_EQ(Row(kMarketRecordToken), nullptr) << "tokens 1 to 1000 are not contracts";
    ASSERT_NE(Row(kTickerFuture), nullptr);
    ASSERT_NE(Row(kUnmarked), nullptr);
    // Rows come up selected when the contract already has the bit of the row's market type: both
    // with bit 4 are, the unmarked one is not.
    EXPECT_TRUE(Row(kTickerFuture)->isSelected());
    EXPECT_TRUE(Row(kTickerOption)->isSelected());
    EXPECT_FALSE(Row(kUnmarked)->isSelected());
    EXPECT_EQ(Row(kTickerOption)->text(0), "N");
    // The strike with its symbol's decimals.
    HandlerContracts decimals;
    decimals.AddContractDecimals(kTickerOption, "USDINR", 4);
    m_dialog->OnSearch();
    EXPECT_EQ(Row(kTickerOption)->text(5), "48.0000");
    EXPECT_EQ(Row(kTickerOption)->text(6), "CE");
    EXPECT_EQ(Row(kTickerFuture)->text(3), ""); // series "XX"
    EXPECT_TRUE(Item<QPushButton>(CTickerSelectionDlg::IdSave)->isEnabled());
    SaveGrab(m_dialog->grab().toImage(), "ticker-selection.png");

    // The normal-market bit moves from the future to the unmarked contract; the option keeps
    // its odd-lot bit whatever the normal market's mark.
    Row(kTickerFuture)->setSelected(false);
    Row(kUnmarked)->setSelected(true);
    Row(kTickerOption)->setSelected(false);
    m_dialog->OnSave();
    // The save says what it did.
    EXPECT_EQ(m_dialog->StatusText(), QStringLiteral("Ticker selection saved for %1 contracts.")
                                          .arg(List()->topLevelItemCount()));
    // Saving touches just the bit of the row's market type. The future goes from 4 to 0, the
    // unmarked contract from 0 to 4, and the option from 6 to 2.
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kTickerFuture), 0);
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kUnmarked), 4);
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kTickerOption), 2);

    CFOTicker* ticker = OpenTicker();
    ASSERT_NE(ticker, nullptr);
    // The same kind of trade was accepted with the old bits; now the future is refused and the
    // formerly unmarked contract is shown.
    ticker->ProcessTickerRecord(Trade(kTickerFuture, 1, 485000000, 5));
    EXPECT_EQ(ticker->Count(), 0);
    ticker->ProcessTickerRecord(Trade(kUnmarked, 1, 485000000, 5));
    EXPECT_EQ(ticker->Count(), 1);
    ticker->ProcessTickerRecord(Trade(kTickerOption, 2, 485000000, 5));
    EXPECT_EQ(ticker->Count(), 2);

    // "S&elect All" and "&Clear All" only mark: nothing is written until "S&ave".
    m_dialog->SetAllRows(1);
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kTickerFuture), 0);
    m_dialog->OnSave();
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kTickerFuture), 4);
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kTickerOption), 4 | 2);
    m_dialog->SetAllRows(0);
    EXPECT_EQ(List()->selectedItems().size(), 0);
    CloseTicker(ticker);
}

// Narrows the list by typed fields, then fills it from a portfolio instead.
TEST_F(TickerSelectionTest, ListsByFieldsAndByPortfolio) {
    auto* instrument = Item<QComboBox>(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findText("OPTCUR"));
    // Setting the index in code does not emit activated in Qt, which is kept for a choice by the
    // user, so the test emits it.
    emit instrument->activated(instrument->currentIndex());
    Item<QLineEdit>(ContractCtl::Symbol)->setText("USDINR");
    Item<QLineEdit>(ContractCtl::Strike)->setText("48.0000");
    auto* option = Item<QComboBox>(ContractCtl::OptionType);
    option->setCurrentIndex(option->findText("CE"));
    m_dialog->OnSearch();
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_NE(Row(kTickerOption), nullptr);
    Item<QLineEdit>(ContractCtl::Strike)->setText("48.5");
    m_dialog->OnSearch();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dialog->StatusText(), "No records found.");

    // A portfolio lists its entries under their own market type, without names; saving sets
    // that type's bit on top of what the contract has.
    auto* portfolio = Item<QComboBox>(CTickerSelectionDlg::IdPortfolio);
    ASSERT_EQ(portfolio->findText("ODDS"), 0);
    portfolio->setCurrentIndex(0);
    m_dialog->OnPortfolioChange();
    // While a portfolio supplies the rows, searching by fields is switched off.
    EXPECT_FALSE(Item<QPushButton>(CTickerSelectionDlg::IdSearch)->isEnabled());
    ASSERT_NE(Row(kUnmarked), nullptr);
    EXPECT_EQ(Row(kUnmarked)->text(0), "O");
    EXPECT_EQ(Row(kUnmarked)->text(7), "");
    EXPECT_FALSE(Row(kUnmarked)->isSelected());
    // Bit 8 is written behind the dialog's back, after the list was filled. The save has to add
    // its 2 to the bits stored now, giving 10; working from a copy read earlier would lose the 8.
    const TickerRowData auction{kUnmarked, 8, {}};
    ASSERT_EQ(gLocalDB->WriteSecInfo(kUnmarked, 0, &auction), 0);
    Row(kUnmarked)->setSelected(true);
    m_dialog->OnSave();
    EXPECT_EQ(gLocalDB->GetSecTickerBits(kUnmarked), 8 | 2);
    SaveGrab(m_dialog->grab().toImage(), "ticker-selection-portfolio.png");
}

// Typed strikes name their contracts decimal for decimal ("2.01" is 2.00999... as a double).
TEST_F(TickerSelectionTest, TypedStrikesFindTheirContracts) {
    // In units of 1e-7 these strikes are 2.01 and 70.07, values that a double cannot hold exactly.
    Store(Contract(35021, "OPTCUR", "USDINR", Expiry(2008, 12, 26), 20100000, "CE"));
    Store(Contract(35022, "OPTCUR", "USDINR", Expiry(2008, 12, 26), 700700000, "CE"));
    auto* instrument = Item<QComboBox>(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findText("OPTCUR"));
    emit instrument->activated(instrument->currentIndex());
    Item<QLineEdit>(ContractCtl::Symbol)->setText("USDINR");
    auto* option = Item<QComboBox>(ContractCtl::OptionType);
    option->setCurrentIndex(option->findText("CE"));
    // Trailing zeros make no difference. A lone point is no number and must find nothing; token 0
    // stands for an empty list here.
    const std::pair<const char*, int32_t> cases[] = {
        {"2.01", 35021}, {"2.0100", 35021}, {"70.07", 35022}, {"70.0700", 35022}, {".", 0}};
    for (const auto& [strike, token] : cases) {
        Item<QLineEdit>(ContractCtl::Strike)->setText(strike);
        m_dialog->OnSearch();
        // Exactly one row also shows that the strike was used, as other USDINR calls are stored
        // too.
        ASSERT_EQ(List()->topLevelItemCount(), token ? 1 : 0) << strike;
        if (token)
            EXPECT_NE(Row(token), nullptr) << strike;
        else
            EXPECT_EQ(m_dialog->StatusText(), "No records found.");
    }
}
