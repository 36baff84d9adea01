/*
 * Drives the order launcher from an order preset to the window that receives it, and checks how
 * defaults, lot rules and window rules shape the preset on the way. One group of tests logs on the
 * CD market, registers a recording window with AddTarget, calls OpenOrderWindow and runs Deliver
 * before reading the presets that window got. The other group calls ApplyOrderDefaults on a
 * launcher of its own and reads the preset changed in place. The launcher from GetOrderLauncher
 * and the window table in gApp are shared state that carries over from one open to the next, so a
 * test sets the free flags again before it reopens a window.
 */
#include "orders/OrderLauncher.h"
#include "orders/OrderCommands.h"
#include "shell/AppSettings.h"
#include "shell/LogonValues.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrdersFixture.h"

#include <gtest/gtest.h>

namespace {

// Copies the view into a std::string, so a comparison with a literal goes by content and a failure
// prints readable text.
std::string OrderLauncherText(QByteArrayView text) {
    return text.toByteArray().toStdString();
}

class OrderLauncherTest : public OrdersFixture {};

// The conversion must run once per value: "a" gives "AU", but an "AU" passed in again falls into
// the rest group and comes out as "RL". An empty or unknown type also ends as "RL".
TEST_F(OrderLauncherTest, OneLetterMarketTypesBecomeBookTypes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"o", "OL"}, {"O", "OL"},  {"a", "AU"},  {"d", "RD"}, {"N", "RL"},
                 {"", "RL"},  {"RL", "RL"}, {"AU", "RL"}, {"x", "RL"}};
    for (const auto& c : cases) {
        // Two letters and the terminator: the type is rewritten in place, so a one-letter input
        // needs the room to grow.
        char book[3]{};
        SetFieldText(book, c.in);
        COrderLauncher::NormalizeBookType(book);
        EXPECT_EQ(OrderLauncherText(FieldText(book)), c.out) << c.in;
    }
}

// Nothing names a contract here, so the window must get the placeholder texts, which the user then
// overwrites, and no client choice.
TEST_F(OrderLauncherTest, BuyWithNothingSelectedOpensTheMarketPlaceholders) {
    LogOnCd();
    // The two flags tell whether the window is on screen and whether it is free to be taken; this
    // one is hidden and free.
    PresetTarget* window = AddTarget(kWndOrder, false, true);
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    ASSERT_EQ(window->presets.size(), 1u);
    const OrderPreset& p = window->presets[0];
    EXPECT_EQ(window->subCodes[0], 0);
    EXPECT_EQ(p.market, kMarketCD);
    EXPECT_EQ(OrderLauncherText(FieldText(p.bookType)), "RL");
    EXPECT_EQ(OrderLauncherText(FieldText(p.instrument)), "FUTCUR");
    EXPECT_EQ(OrderLauncherText(FieldText(p.symbol)), "SYMBOL");
    EXPECT_EQ(OrderLauncherText(FieldText(p.expiry)), "DDMMMYYYY");
    EXPECT_EQ(OrderLauncherText(FieldText(p.price)), "000.0000000");
    EXPECT_EQ(OrderLauncherText(FieldText(p.quantity)), "ORD QTY");
    EXPECT_EQ(p.proClient, 0);

    // With a fixed default quantity the placeholder gives way to it.
    OrderEntryDefaultsRecord& d = GetOrderLauncher()->m_Defaults[kMarketCD];
    // The record belongs to the shared launcher, so the next open sees the change without any
    // reload.
    d.quantityChoice = DefaultQuantity::kTyped;
    SetFieldText(d.defaultQuantity, "25");
    gApp.m_WindowKinds.SetFree(kWndOrder, 0, true); // the window was closed meanwhile
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    ASSERT_EQ(window->presets.size(), 2u);
    EXPECT_EQ(OrderLauncherText(FieldText(window->presets[1].quantity)), "25");
}

// The saved record reaches the launcher while the user's switch is "1". The "0" case runs second
// on purpose: it must also drop what the first case loaded, so quantity, remarks and account go
// back to their unset values.
TEST_F(OrderLauncherTest, LogonCompletionLoadsTheSavedDefaultsWhileTheUserHasThemOn) {
    LogOnCd();
    gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
    InstallOrderWindows(); // as the program does at start-up
    OrderEntryDefaults saved{};
    SetFieldText(saved.defaultQuantity, "25");
    SetFieldText(saved.remarks, "HEDGE");
    saved.quantityChoice = DefaultQuantity::kTyped;
    saved.marketType = 1;
    saved.proClient = 2;
    SetFieldText(saved.accountNumber, "AC1");
    db->orderDefaults = saved;
    CAppSettings settings;
    settings.WriteUserValue(QStringLiteral("STP Default Value"), QStringLiteral("0"), kMarketCD);
    PresetTarget* window = AddTarget(kWndOrder, false, true);
    const struct {
        const char* mode;
        const char* book;
        const char* quantity;
        const char* remarks;
        int16_t proClient;
        const char* account;
    } cases[] = {
        {"1", "RL", "25", "HEDGE", 2, "AC1"},
        {"0", "OL", "ORD QTY", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.WriteUserValue(QStringLiteral("Order Entry Default"), QLatin1String(c.mode),
                                kMarketCD);
        // Reads the switch just written and the record in the database, so it has to come after
        // WriteUserValue and before the window is opened.
        LogonValues::ApplyOrderEntryValues(kMarketCD, nullptr);
        OrderPreset preset = Preset(PresetOp::kOrderEntry);
        // Left alone, "O" becomes "OL"; the saved market type 1 turns it into "RL". The book
        // column therefore shows whether the defaults were applied.
        SetFieldText(preset.bookType, "O");
        // The previous case took the window. Hidden and in use it would be refused, so it is freed
        // first.
        gApp.m_WindowKinds.SetFree(kWndOrder, 0, true);
        GetOrderLauncher()->OpenOrderWindow(preset);
        Deliver();
        ASSERT_FALSE(window->presets.empty());
        // The window keeps the presets of earlier cases, so the newest is the last one.
        const OrderPreset& p = window->presets.back();
        EXPECT_EQ(OrderLauncherText(FieldText(p.bookType)), c.book);
        EXPECT_EQ(OrderLauncherText(FieldText(p.quantity)), c.quantity);
        EXPECT_EQ(OrderLauncherText(FieldText(p.remarks)), c.remarks);
        EXPECT_EQ(p.proClient, c.proClient);
        EXPECT_EQ(OrderLauncherText(FieldText(p.account)), c.account);
    }
    EXPECT_TRUE(boxes->Boxes().empty());
}

// Three rules decide the quantity: rule 0 prefers the contract's lot, rule 1 fills in only a
// missing or zero quantity, rule 2 prefers the user's typed text. Quantities from the market rows
// listed here survive rules 0 and 2.
TEST_F(OrderLauncherTest, QuantityRules) {
    LogOnCd();
    // The two numbers are the minimum and the regular lot. USDINR therefore yields 10, not 50,
    // while EURINR has no minimum and falls back to 40.
    db->AddContract("FUTCUR", "USDINR", 10, 50);
    db->AddContract("FUTCUR", "EURINR", 0, 40);
    const struct {
        const char* name;
        int16_t rule;
        // The default quantity text in the user's record. It matters under rule 2, where "0"
        // counts as not given and yields the default lot 7, not the contract's minimum of 10.
        const char* typed;
        const char* symbol;
        // The quantity already on the preset before the rules run.
        const char* given;
        int16_t source;
        const char* expected;
    } cases[] = {
        {"rule 0 takes the minimum lot", 0, "", "USDINR", "5", 0, "10"},
        {"rule 0 keeps a depth row's quantity", 0, "", "USDINR", "5", PresetSource::kMarketByPrice,
         "5"},
        {"rule 0 keeps an aggregate row's quantity", 0, "", "USDINR", "5",
         PresetSource::kMarketByAggregate, "5"},
        {"the regular lot when the minimum is 0", 0, "", "EURINR", "", 0, "40"},
        {"an unknown contract gets the default lot", 0, "", "GBPINR", "", 0, "7"},
        {"rule 1 keeps a given quantity", 1, "", "USDINR", "5", 0, "5"},
        {"rule 1 fills an empty one", 1, "", "USDINR", "", 0, "10"},
        {"rule 1 fills a zero one", 1, "", "USDINR", "0", 0, "10"},
        {"rule 2 the typed quantity", 2, "25", "USDINR", "5", 0, "25"},
        {"rule 2 the default lot for a zero text", 2, "0", "USDINR", "5", 0, "7"},
        {"rule 2 leaves aggregate rows alone", 2, "25", "USDINR", "5",
         PresetSource::kMarketByAggregateToo, "5"},
        {"no symbol, no quantity: the placeholder", 1, "", "SYMBOL", "", 0, "ORD QTY"},
    };
    for (const auto& c : cases) {
        // A new launcher for each case keeps one case's rule and typed text out of the next.
        COrderLauncher launcher;
        launcher.m_Defaults[kMarketCD].quantityChoice = c.rule;
        SetFieldText(launcher.m_Defaults[kMarketCD].defaultQuantity, c.typed);
        OrderPreset p = Preset(PresetOp::kOrderEntry);
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, c.symbol);
        SetFieldText(p.quantity, c.given);
        p.source = c.source;
        launcher.ApplyOrderDefaults(p);
        EXPECT_EQ(OrderLauncherText(FieldText(p.quantity)), c.expected) << c.name;
    }
}

// The launcher finds the row kind through the market watch on screen, not through the preset. On a
// cross-currency row the 3 stays, although the contract's minimum lot is 10.
TEST_F(OrderLauncherTest, QuantityIsLeftAloneOnACrossCurrencyRow) {
    db->AddContract("FUTCUR", "USDINR", 10, 50);
    AddTarget(kWndMarketWatch, true, false)->rowKind = WatchRowKind::kCrossCurrency;
    COrderLauncher launcher;
    OrderPreset p = Preset(PresetOp::kOrderEntry);
    SetFieldText(p.instrument, "FUTCUR");
    SetFieldText(p.symbol, "USDINR");
    SetFieldText(p.quantity, "3");
    launcher.ApplyOrderDefaults(p);
    EXPECT_EQ(OrderLauncherText(FieldText(p.quantity)), "3");
}

// The contract lookup records the key it was asked for, which shows how the preset's texts are
// converted. Blank option type and expiry must become the "XX" and -1 markers, since the key has
// no empty values.
TEST_F(OrderLauncherTest, ContractKeyOfThePreset) {
    db->AddContract("OPTCUR", "USDINR", 1, 1);
    COrderLauncher launcher;
    OrderPreset p = Preset(PresetOp::kOrderEntry);
    SetFieldText(p.instrument, "OPTCUR");
    SetFieldText(p.symbol, "USDINR");
    SetFieldText(p.expiry, "27JUN2024");
    SetFieldText(p.strike, "83.25");
    SetFieldText(p.optionType, "CE");
    launcher.ApplyOrderDefaults(p);
    const ContractKey& key = db->lastKey;
    EXPECT_EQ(OrderLauncherText(FieldText(key.series)), "XX");
    // Strikes are held in units of 1e-7: 83.25 x 10,000,000 = 832,500,000.
    EXPECT_EQ(key.strikePrice, 832500000);
    EXPECT_EQ(key.expiryDate, gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
                                  nullptr, "27JUN2024", nullptr, nullptr)));
    EXPECT_EQ(OrderLauncherText(FieldText(key.optionType)), "CE");

    SetFieldText(p.expiry, "");
    // The marker for no strike goes through unscaled: "-1" gives -1, not -10,000,000.
    SetFieldText(p.strike, "-1");
    SetFieldText(p.optionType, "");
    launcher.ApplyOrderDefaults(p);
    EXPECT_EQ(db->lastKey.expiryDate, -1);
    EXPECT_EQ(db->lastKey.strikePrice, -1);
    EXPECT_EQ(OrderLauncherText(FieldText(db->lastKey.optionType)), "XX");
}

// Client choice and account go together: either both come from the previous order, or the user's
// record sets them, or both stay unset. Remarks and the close-out flag are filled in every case.
TEST_F(OrderLauncherTest, AccountAndBookDefaults) {
    LogOnCd();
    COrderLauncher launcher;
    // A reference into the launcher, so the client choice set in the loop takes effect on the next
    // call.
    OrderEntryDefaultsRecord& d = launcher.m_Defaults[kMarketCD];
    SetFieldText(d.remarks, "HEDGE");
    SetFieldText(d.accountNumber, "CL001");
    // Type 1 turns the "ST" of the first case into "RL" but leaves the "AU" of the second as it
    // is.
    d.marketType = 1;
    gApp.m_nCloseOutDefault = 1; // the user's "COL Default Value"

    const struct {
        const char* name;
        int16_t defaultsProClient;
        int32_t previousSwitch;
        const char* book;
        int16_t proClient;
        const char* account;
        const char* bookOut;
    } cases[] = {
        {"PRO takes the member id", 1, 0, "ST", 1, "M1234", "RL"},
        {"CLI takes the defaults' account", 2, 0, "AU", 2, "CL001", "AU"},
        {"not set leaves both", 0, 0, "RL", 0, "", "RL"},
        {"the previous order's account wins", 1, 1, "RL", 2, "LAST9", "RL"},
    };
    for (const auto& c : cases) {
        d.proClient = c.defaultsProClient;
        PreviousOrderDetails& previous = launcher.m_PreviousOrderDetails[kMarketCD];
        // The switch alone decides whether the previous order is used. Its account is filled in
        // every case, so LAST9 showing up with the switch at 0 would be a failure.
        previous.accountSwitch = c.previousSwitch;
        previous.proClient = 2;
        SetFieldText(previous.account, "LAST9");
        OrderPreset p = Preset(PresetOp::kOrderEntry);
        SetFieldText(p.bookType, c.book);
        SetFieldText(p.symbol, "SYMBOL");
        launcher.ApplyOrderDefaults(p);
        EXPECT_EQ(p.proClient, c.proClient) << c.name;
        EXPECT_EQ(OrderLauncherText(FieldText(p.account)), c.account) << c.name;
        EXPECT_EQ(OrderLauncherText(FieldText(p.bookType)), c.bookOut) << c.name;
        EXPECT_EQ(OrderLauncherText(FieldText(p.remarks)), "HEDGE") << c.name;
        EXPECT_EQ(p.colOrder, 1) << c.name;
    }
}

// A spread's price is the difference between two contracts, so zero is a real price and must not
// be taken for an empty field.
TEST_F(OrderLauncherTest, SpreadOrdersKeepAZeroPrice) {
    COrderLauncher launcher;
    OrderPreset p = Preset(PresetOp::kSpreadOrder);
    SetFieldText(p.price, "0");
    launcher.ApplyOrderDefaults(p);
    EXPECT_EQ(OrderLauncherText(FieldText(p.price)), "0");
}

// An order window in use keeps the trade window from opening, and the reverse. Both refusals are
// silent: no preset is delivered and no message box appears.
TEST_F(OrderLauncherTest, EntryWindowsExcludeEachOther) {
    LogOnCd();
    PresetTarget* order = AddTarget(kWndOrder, true, false);
    PresetTarget* trade = AddTarget(kWndTrade, true, true);
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kTradeModification));
    Deliver();
    EXPECT_TRUE(trade->presets.empty());
    EXPECT_TRUE(boxes->Boxes().empty());

    // The order window on screen and in use is taken again: a second F1 re-presets it.
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    EXPECT_EQ(order->presets.size(), 2u);

    // In use by the trade window: no order window.
    gApp.m_WindowKinds.SetFree(kWndOrder, 0, true);
    gApp.m_WindowKinds.SetFree(kWndTrade, 0, false);
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    EXPECT_EQ(order->presets.size(), 2u);
    EXPECT_TRUE(boxes->Boxes().empty());
}

// Unlike the visible window of the previous test, which takes a second preset while in use, a
// hidden one is refused, and the user is told.
TEST_F(OrderLauncherTest, AHiddenWindowInUseCannotBeTaken) {
    LogOnCd();
    PresetTarget* order = AddTarget(kWndOrder, false, false);
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    EXPECT_TRUE(order->presets.empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can not open more windows of this type"});
}

// No window is registered beforehand, so the launcher has to create it. The same pointer and an
// open count of 1 after the second call prove that it was reused.
TEST_F(OrderLauncherTest, StatusWindowIsMadeOnFirstUseAndReused) {
    LogOnCd();
    OrderPreset status = Preset(PresetOp::kOrderStatus, PresetSide::kNone);
    GetOrderLauncher()->OpenOrderWindow(status);
    const CMDIChildView* made = CMDIChildView::InSlot(kWndOrderStatus, 0);
    ASSERT_NE(made, nullptr);
    // The second preset finds it and takes it, free or not.
    gApp.m_WindowKinds.SetFree(kWndOrderStatus, 0, false);
    GetOrderLauncher()->OpenOrderWindow(status);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndOrderStatus), 1);
    EXPECT_EQ(CMDIChildView::InSlot(kWndOrderStatus, 0), made);
    EXPECT_TRUE(boxes->Boxes().empty());
}

// Before the logon the call must open nothing; the same preset opens the window once the market is
// logged on.
TEST_F(OrderLauncherTest, SpreadStatusWithoutAnOrderNeedsTheMarket) {
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kSpreadOrderStatus));
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndSpdOrderStatus), 0);
    LogOnCd();
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kSpreadOrderStatus));
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndSpdOrderStatus), 1);
}

TEST_F(OrderLauncherTest, ContractsHandedOverGoToTheirDialogs) {
    LogOnCd();
    PresetTarget* closeOut = AddTarget(kWndCloseOutOrder, true, false);
    PresetTarget* calculator = AddTarget(kWndSnapQuote, false, true);
    // The calculator is reached through this handle, not through its window kind.
    GetOrderLauncher()->m_hFutPriceYieldCalc = calculator->GetSafeHwnd();

    OrderPreset handOver = Preset(PresetOp::kCloseOutDialog);
    handOver.source = PresetSource::kHandOver;
    GetOrderLauncher()->OpenOrderWindow(handOver);
    OrderPreset toCalculator = Preset(PresetOp::kOrderEntry);
    // The source outranks the operation: this preset asks for order entry, yet it must go to the
    // calculator.
    toCalculator.source = PresetSource::kCalculator;
    GetOrderLauncher()->OpenOrderWindow(toCalculator);
    Deliver();
    EXPECT_EQ(closeOut->presets.size(), 1u);
    EXPECT_EQ(calculator->presets.size(), 1u);

    // While the close-out dialog is open no entry window opens.
    PresetTarget* order = AddTarget(kWndOrder, false, true);
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    EXPECT_TRUE(order->presets.empty());
}

TEST_F(OrderLauncherTest, TheSecurityListPageNamesTheContract) {
    LogOnCd();
    struct Page : CSecurityListSelection {
        bool IsShown() const override { return true; }
        bool FirstSelectedRow(QStringList& columns, int& market) const override {
            // The row supplies book type, instrument, symbol and expiry by position. "N" becomes
            // "RL", and since the contract was never added, the quantity is the default lot 7.
            columns = {"N", "FUTCUR", "USDINR", "", "27JUN2024", "", ""};
            market = 1;
            return true;
        }
    } page;
    PresetTarget* order = AddTarget(kWndOrder, false, true);
    GetOrderLauncher()->m_pSecurityList = &page;
    GetOrderLauncher()->OpenOrderWindow(Preset(PresetOp::kOrderEntry));
    Deliver();
    // The page is a local object and the launcher outlives the test, so the pointer is cleared
    // before the ASSERT below, which would leave the function early on failure.
    GetOrderLauncher()->m_pSecurityList = nullptr;
    ASSERT_EQ(order->presets.size(), 1u);
    const OrderPreset& p = order->presets[0];
    EXPECT_EQ(OrderLauncherText(FieldText(p.symbol)), "USDINR");
    EXPECT_EQ(OrderLauncherText(FieldText(p.expiry)), "27JUN2024");
    EXPECT_EQ(OrderLauncherText(FieldText(p.bookType)), "RL");
    EXPECT_EQ(OrderLauncherText(FieldText(p.quantity)), "7");
}

} // namespace
