// The order window's fills: message 1250 with a preset or a fetched order, the first focus,
// the entry record built from the fields, the preset the market refuses, and the decimals the
// price fields take.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/OrderWindow.h"
#include "platform/win/WinMessages.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrdersFixture.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace {

using OrderWindowFillW = COrderWindow;

// Republishes the inherited SetText under public access, so a test can put text straight into a
// field by its index, as BuildEntryRecord and PriceDecimalsFollowTheContract do.
class FillWindow : public COrderWindow {
public:
    using COrderWindow::SetText;
};

// Gives a test its own application object, a CD log-on, one USDINR contract and an order window. A
// test normally builds a preset or a record with Future or Fetched, sends it through Post, and
// then reads the outcome back with Text, Shown, Enabled and Focused.
class OrderWindowFillTest : public OrdersFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the steps below already work on the database.
        // The application object and the log-on then come before the window, which is created
        // against them.
        OrdersFixture::SetUp();
        gApp.CreateFonts();
        app = std::make_unique<CTraderApp>();
        LogOnCd();
        db->AddContract("FUTCUR", "USDINR", 1, 1);
        // Works on the contract just added, so it must directly follow AddContract. Four decimals
        // is what lets "0025" stand whole in the price field, and the maxLength checks expect the
        // same four.
        db->contracts.back().priceDecimals = 4;
        window = std::make_unique<win::Final<FillWindow>>();
        window->CreateHandle();
        window->resize(1024, 67);
    }
    void TearDown() override {
        // Taken down in the reverse of the set-up order, so the window never outlives the
        // application object. A test may already have reset app itself; resetting an empty
        // unique_ptr does nothing.
        window.reset();
        app.reset();
        OrdersFixture::TearDown();
    }

    // A preset for a USDINR future, as the launcher completes one.
    static OrderPreset Future(int16_t operation = PresetOp::kOrderEntry,
                              int16_t side = PresetSide::kBuy) {
        // A buy of 1000 at 80.0025 in the regular lot, unless the caller passes another operation
        // or side. A proClient of 1 ends up as account kind 1 in the built record, while a test
        // that wants a client order sets 2 and sees "CLI".
        OrderPreset p = Preset(operation, side);
        p.market = kMarketCD;
        SetFieldText(p.bookType, "RL");
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, "USDINR");
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, "1000");
        SetFieldText(p.price, "80.0025");
        p.proClient = 1;
        return p;
    }
    // A fetched USDINR order as its details come back.
    static OrderEntryRecord Fetched(int16_t book = 1) {
        // Value-initialised, so what is not set below, such as the series and the auction fields,
        // stays empty or zero. The leading blanks in the price are deliberate: the window has to
        // drop them and still split the text into "80" and "0050".
        OrderEntryRecord r{};
        r.operation = PresetOp::kOrderModification;
        SetFieldText(r.instrument, "FUTCUR");
        SetFieldText(r.symbol, "USDINR");
        SetFieldText(r.expiry, "28JAN2026");
        SetFieldText(r.quantity, "500");
        SetFieldText(r.price, "  80.0050");
        SetFieldText(r.account, "C001");
        SetFieldText(r.participant, "P0001");
        SetFieldText(r.disclosedQuantity, "200");
        r.side = 2;
        // The book travels as a number here and as letters in a preset. The tests below pair 1
        // with RL, 3 with SL, 7 with AU and 10 with MT; 9 stands for a book the window does not
        // know.
        r.bookType = book;
        r.accountKind = 2;
        // Duration 1 together with order type 2 is what the window shows as "BOC" in
        // ModificationDetails.
        r.duration = 1;
        r.orderType = 2;
        r.openClose = 'C';
        return r;
    }
    // Posts the block as a message and then delivers it, so the window has handled it by the time
    // this returns and the fields can be read at once. The length is a separate argument so that a
    // test can announce fewer bytes than the record has.
    void Post(const void* block, int length, int subCode) {
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, std::uint16_t(subCode), block,
                                 length);
        Deliver();
    }
    // Sub code 0 marks a preset, which the window reports back as kPlainPreset. A fetched record
    // goes through the overload below with the code of its details.
    void Post(const OrderPreset& p) { Post(&p, sizeof p, 0); }
    void Post(const OrderEntryRecord& r, int subCode) { Post(&r, sizeof r, subCode); }

    std::string Text(int field) const { return window->FieldText(field).toStdString(); }
    // Asks isHidden rather than isVisible: a child of a window that is not on screen is never
    // visible, but it counts as hidden only if it was itself hidden.
    bool Shown(int field) const { return !window->Field(field)->isHidden(); }
    bool Enabled(int field) const { return window->Field(field)->isEnabled(); }
    int Focused() const {
        // The window's focusWidget remembers which child last took the focus, even while the
        // window is not the active one. If that child is not a CGEdit the cast gives null, no
        // field matches, and the result is -1.
        const auto* e = qobject_cast<const CGEdit*>(window->focusWidget());
        for (int i = 0; i < OrderWindowFillW::kFieldCount; ++i)
            if (window->Field(i) == e) return i;
        return -1;
    }
    // Builds the record from what the fields hold at this moment, so a test makes its changes
    // first and calls this last.
    OrderEntryRecord Record() {
        OrderEntryRecord r;
        return window->BuildEntryRecord(r);
    }

    // Declared before the window because members are destroyed in reverse order; the window
    // therefore goes first even if TearDown has not reset it.
    std::unique_ptr<CTraderApp> app;
    std::unique_ptr<win::Final<FillWindow>> window;
};

TEST_F(OrderWindowFillTest, EntryPresetFillsTheFields) {
    OrderPreset p = Future();
    SetFieldText(p.account, "C001");
    SetFieldText(p.remarks, "hedge");
    p.proClient = 2;
    // The preset names an account but no participant, so the client has to be in the database
    // before the post for the window to look "P0001" up.
    db->AddClient("C001", "P0001");
    Post(p);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Text(OrderWindowFillW::kSide), "BUY");
    EXPECT_EQ(Text(OrderWindowFillW::kBookType), "RL");
    EXPECT_EQ(Text(OrderWindowFillW::kInstrument), "FUTCUR");
    EXPECT_EQ(Text(OrderWindowFillW::kSymbol), "USDINR");
    EXPECT_EQ(Text(OrderWindowFillW::kExpiry), "28JAN2026");
    EXPECT_EQ(Text(OrderWindowFillW::kQuantity), "1000");
    // The price text is split at its point: "80.0025" becomes "80" here and "0025" in the decimals
    // field, with the leading zeros kept.
    EXPECT_EQ(Text(OrderWindowFillW::kPriceWhole), "80");
    EXPECT_EQ(Text(OrderWindowFillW::kPriceDecimals), "0025");
    EXPECT_EQ(Text(OrderWindowFillW::kProClient), "CLI");
    EXPECT_EQ(Text(OrderWindowFillW::kAccount), "C001");
    EXPECT_EQ(Text(OrderWindowFillW::kParticipant), "P0001") << "the client master's participant";
    // The remarks were given as "hedge" and come out in capitals.
    EXPECT_EQ(Text(OrderWindowFillW::kRemarks), "HEDGE");
    EXPECT_EQ(Text(OrderWindowFillW::kOrderType), "OTYPE");
    EXPECT_EQ(window->GetLastDetailsCode(), OrderWindowFillW::kPlainPreset);
    // The price decimals fit the contract's four.
    EXPECT_EQ(window->Field(OrderWindowFillW::kPriceDecimals)->maxLength(), 4);
}

TEST_F(OrderWindowFillTest, EntryPresetWithoutBookOrInstrument) {
    // Starts from the bare preset instead of Future, so the book, the instrument and the remarks
    // are left to the window: it falls back to RL and FUTCUR and shows "REMARKS" as the prompt.
    // The colOrder flag turns the order type from its prompt "OTYPE" into "COL".
    OrderPreset p = Preset(PresetOp::kOrderEntry, PresetSide::kSell);
    p.market = kMarketCD;
    p.colOrder = 1;
    Post(p);
    EXPECT_EQ(Text(OrderWindowFillW::kSide), "SELL");
    EXPECT_EQ(Text(OrderWindowFillW::kBookType), "RL");
    EXPECT_EQ(Text(OrderWindowFillW::kInstrument), "FUTCUR");
    EXPECT_EQ(Text(OrderWindowFillW::kRemarks), "REMARKS");
    EXPECT_EQ(Text(OrderWindowFillW::kOrderType), "COL");
}

TEST_F(OrderWindowFillTest, FirstFocus) {
    // The text "SYMBOL" is the field's own prompt and counts as no contract, which sends the focus
    // back to the book type. With kTyped the quantity is settled, so the focus skips it and goes
    // to the price, where the price-focus flag picks the decimals over the whole part.
    const struct {
        const char* name;
        const char* symbol;
        const char* book;
        int16_t quantityRule;
        int priceFocus;
        int field;
    } cases[] = {
        {"a contract", "USDINR", "RL", 0, 0, OrderWindowFillW::kQuantity},
        {"no contract yet", "SYMBOL", "RL", 0, 0, OrderWindowFillW::kBookType},
        {"an auction", "USDINR", "AU", 0, 0, OrderWindowFillW::kAuctionNumber},
        {"a fixed quantity", "USDINR", "RL", DefaultQuantity::kTyped, 0,
         OrderWindowFillW::kPriceWhole},
        {"a fixed quantity, price focus", "USDINR", "RL", DefaultQuantity::kTyped, 1,
         OrderWindowFillW::kPriceDecimals},
    };
    db->AddInstrument("UNDIRD", 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written for each case before the post, so a value from the case before
        // cannot decide this one's focus.
        GetOrderLauncher()->m_Defaults[kMarketCD].quantityChoice = c.quantityRule;
        gApp.m_bOrderPriceFocus = c.priceFocus;
        OrderPreset p = Future();
        SetFieldText(p.symbol, c.symbol);
        SetFieldText(p.bookType, c.book);
        Post(p);
        EXPECT_EQ(Focused(), c.field);
    }
    // gApp is global and outlives this test, so the flag is put back for the tests that follow.
    gApp.m_bOrderPriceFocus = 0;
}

TEST_F(OrderWindowFillTest, PresetTheMarketCannotTake) {
    db->AddInstrument("EQUITY", 10);
    // Registering the window gives it a slot whose bFree flag tells later whether the window has
    // closed.
    const int slot = gApp.m_WindowKinds.Register(kWndOrder, window.get());
    // A refusal takes both a log-on and an instrument or book the market does not trade. EQUITY is
    // refused in RL but passes in AU, and the same EQUITY order in RL passes when the market is
    // not logged on.
    const struct {
        const char* name;
        const char* instrument;
        const char* book;
        bool loggedOn;
        bool refused;
    } cases[] = {
        {"cash in the regular lot", "EQUITY", "RL", true, true},
        {"cash in the auction book", "EQUITY", "AU", true, false},
        {"the odd-lot book", "FUTCUR", "OL", true, true},
        {"cash with no market logged on", "EQUITY", "RL", false, false},
        {"a future", "FUTCUR", "RL", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = c.loggedOn ? 1 : 0;
        // The box texts pile up over the cases, so each case is measured against the count it
        // started from.
        const std::size_t before = BoxTexts().size();
        OrderPreset p = Future();
        SetFieldText(p.instrument, c.instrument);
        SetFieldText(p.bookType, c.book);
        // A refused case frees the slot, so the window is shown and its slot marked as in use
        // again before each post. Without this the case after "the odd-lot book" would start with
        // bFree already true and fail although nothing was refused.
        window->show();
        gApp.m_WindowKinds.SetFree(kWndOrder, slot, false);
        Post(p);
        const std::vector<std::string> texts = BoxTexts();
        if (c.refused) {
            // Has to be an ASSERT, since the next check reads texts.back(), which is undefined on
            // an empty vector.
            ASSERT_EQ(texts.size(), before + 1);
            EXPECT_EQ(texts.back(),
                      "Request Failed.     Please Log Into CM Market For this Enquiry.");
            EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndOrder, slot).bFree) << "the window closes";
        } else {
            EXPECT_EQ(texts.size(), before);
            EXPECT_FALSE(gApp.m_WindowKinds.Slot(kWndOrder, slot).bFree);
        }
    }
}

TEST_F(OrderWindowFillTest, ModificationPresetAsksForTheOrderNumber) {
    OrderPreset p = Future(PresetOp::kOrderModification, PresetSide::kBuy);
    // Sixteen digits still fit a double exactly, being below 2^53 (9007199254740992), so the
    // number can be compared digit for digit once it is shown.
    p.orderNumber = 1234567890123456.0;
    Post(p);
    // Until the order is fetched, only the market tag and the order number are on show.
    for (int i = 0; i < OrderWindowFillW::kFieldCount; ++i)
        EXPECT_EQ(Shown(i),
                  i == OrderWindowFillW::kMarketTag || i == OrderWindowFillW::kOrderNumber)
            << i;
    EXPECT_EQ(Text(OrderWindowFillW::kOrderNumber), "1234567890123456");
    EXPECT_EQ(Text(OrderWindowFillW::kMarketTag), "CD");
    EXPECT_EQ(window->GetLabel(OrderWindowFillW::kModeTitle)->text().toStdString(),
              "Order Modification");
    // The preset was posted as a buy, yet the window's stored copy holds a sell; the true side
    // only arrives with the fetched details.
    EXPECT_EQ(window->GetPreset()->side, PresetSide::kSell);
    EXPECT_EQ(window->GetDetailsShown(), 0);
    EXPECT_EQ(Focused(), OrderWindowFillW::kOrderNumber);

    // Another preset from the order log keeps the modification going.
    OrderPreset fromLog = Future(PresetOp::kOrderEntry);
    // The source decides here: the same order-entry preset leaves a running modification alone
    // when it comes from the order log, and switches the window to entry when it does not.
    fromLog.source = PresetSource::kOrderLog;
    Post(fromLog);
    EXPECT_EQ(window->GetOperation(), PresetOp::kOrderModification);
    OrderPreset fromElsewhere = Future(PresetOp::kOrderEntry);
    Post(fromElsewhere);
    EXPECT_EQ(window->GetOperation(), PresetOp::kOrderEntry);
}

TEST_F(OrderWindowFillTest, AnOrderNumberBeyondSixtyFourBitsIsNoOrderLogNumber) {
    // Read from a stored record: the list hands over whatever double the record holds.
    for (const double number : {9223372036854775808.0, -1e19, 1e300,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(number);
        OrderPreset p = Future(PresetOp::kOrderCancellation, PresetSide::kBuy);
        p.orderNumber = number;
        Post(p);
        EXPECT_EQ(window->GetOperation(), PresetOp::kOrderCancellation);
        EXPECT_EQ(Focused(), OrderWindowFillW::kOrderNumber);
    }
}

TEST_F(OrderWindowFillTest, ModificationDetails) {
    // The preset comes first because it puts the window into modification; the fetched details
    // then fill the fields under that operation.
    Post(Future(PresetOp::kOrderModification));
    Post(Fetched(), OrderWindowFillW::kModificationDetails);
    EXPECT_EQ(window->GetLastDetailsCode(), OrderWindowFillW::kModificationDetails);
    EXPECT_EQ(window->GetDetailsShown(), 1);
    EXPECT_FALSE(Shown(OrderWindowFillW::kOrderNumber));
    EXPECT_EQ(Text(OrderWindowFillW::kSide), "SELL");
    EXPECT_EQ(Text(OrderWindowFillW::kQuantity), "500");
    EXPECT_EQ(Text(OrderWindowFillW::kPriceWhole), "80");
    EXPECT_EQ(Text(OrderWindowFillW::kPriceDecimals), "0050");
    EXPECT_EQ(Text(OrderWindowFillW::kDuration), "BOC") << "a day order of the book-or-cancel type";
    EXPECT_EQ(Text(OrderWindowFillW::kOpenClose), "C");
    EXPECT_EQ(Text(OrderWindowFillW::kProClient), "CLI");
    EXPECT_EQ(Text(OrderWindowFillW::kAccount), "C001");
    EXPECT_EQ(Text(OrderWindowFillW::kParticipant), "P0001");
    EXPECT_EQ(Text(OrderWindowFillW::kDisclosed), "200");
    EXPECT_FALSE(Shown(OrderWindowFillW::kRemarks));
    for (const int field :
         {OrderWindowFillW::kInstrument, OrderWindowFillW::kSymbol, OrderWindowFillW::kExpiry})
        EXPECT_FALSE(Enabled(field)) << "the contract stays " << field;
    EXPECT_TRUE(Enabled(OrderWindowFillW::kQuantity));
    EXPECT_EQ(Focused(), OrderWindowFillW::kBookType);
    // The picture of the window, for a person to look at.
    SaveGrab(window->grab().toImage(), "order-modification.png");

    // A proprietary order keeps its account fields closed.
    OrderEntryRecord own = Fetched();
    // Account kind 1 is the proprietary one. The kind itself stays open, so the user can still
    // switch the order to a client.
    own.accountKind = 1;
    Post(own, OrderWindowFillW::kModificationDetails);
    EXPECT_TRUE(Enabled(OrderWindowFillW::kProClient));
    EXPECT_FALSE(Enabled(OrderWindowFillW::kAccount));
    EXPECT_FALSE(Enabled(OrderWindowFillW::kParticipant));

    // Without a price the order is a market order.
    OrderEntryRecord market = Fetched();
    SetFieldText(market.price, "");
    Post(market, OrderWindowFillW::kModificationDetails);
    // The word is longer than the contract's four decimals and must not be cut to them. With no
    // number to show, the whole part is hidden.
    EXPECT_EQ(Text(OrderWindowFillW::kPriceDecimals), "MARKET");
    EXPECT_FALSE(Shown(OrderWindowFillW::kPriceWhole));
}

TEST_F(OrderWindowFillTest, CancellationDetails) {
    db->AddInstrument("UNDIRD", 50);
    Post(Future(PresetOp::kOrderCancellation));
    EXPECT_EQ(window->GetLabel(OrderWindowFillW::kModeTitle)->text().toStdString(),
              "Order Cancellation");
    Post(Fetched(), OrderWindowFillW::kCancellationDetails);
    // Relies on the field indices running without a break from kSide to kRemarks. Hidden fields
    // are skipped, as the user cannot reach them; whatever is on show must be closed, because a
    // cancellation changes nothing in the order.
    for (int field = OrderWindowFillW::kSide; field <= OrderWindowFillW::kRemarks; ++field)
        if (Shown(field)) {
            EXPECT_FALSE(Enabled(field)) << field;
        }

    // Book 7 is the auction. For this instrument the series takes the place of the expiry, which
    // is why the expiry has to disappear although the record still carries one.
    OrderEntryRecord auction = Fetched(7);
    SetFieldText(auction.instrument, "UNDIRD");
    SetFieldText(auction.series, "GS");
    Post(auction, OrderWindowFillW::kCancellationDetails);
    EXPECT_FALSE(Shown(OrderWindowFillW::kExpiry));
    EXPECT_EQ(Text(OrderWindowFillW::kInstrument), "UNDIRD");
    EXPECT_EQ(Text(OrderWindowFillW::kSeries), "GS");
    EXPECT_FALSE(Shown(OrderWindowFillW::kDisclosed)) << "an auction order discloses nothing";

    // A book the window does not know leaves the preset without one.
    OrderEntryRecord odd = Fetched(9);
    Post(odd, OrderWindowFillW::kCancellationDetails);
    EXPECT_STREQ(window->GetPreset()->bookType, "");
}

TEST_F(OrderWindowFillTest, AuctionDetails) {
    db->AddInstrument("UNDIRD", 50);
    db->AddInstrument("GSEC", 60);
    // The details below carry a symbol and a series but no instrument. The window finds this
    // contract by them and replaces the preset's FUTCUR with GSEC.
    db->AddContract("GSEC", "GS2030", 1, 1);
    SetFieldText(db->contracts.back().series, "GS");
    db->contracts.back().priceDecimals = 2;
    OrderPreset p = Future();
    SetFieldText(p.bookType, "AU");
    Post(p);
    // Quantity and price are left empty on purpose, so the fields must fall back to their prompts;
    // the price decimals prompt shrinks to "00" because the contract has two decimals.
    OrderEntryRecord r{};
    SetFieldText(r.symbol, "GS2030");
    SetFieldText(r.series, "GS");
    SetFieldText(r.auctionNumber, "42");
    r.marketWord = 7;
    SetFieldText(r.auctionTime1, "10:30");
    SetFieldText(r.auctionTime2, "11:00");
    Post(r, OrderWindowFillW::kAuctionDetails);
    EXPECT_EQ(Text(OrderWindowFillW::kInstrument), "GSEC") << "the security's own instrument";
    EXPECT_EQ(Text(OrderWindowFillW::kSeries), "GS");
    EXPECT_EQ(Text(OrderWindowFillW::kAuctionNumber), "42");
    EXPECT_EQ(Text(OrderWindowFillW::kAuctionValue), "7");
    EXPECT_EQ(Text(OrderWindowFillW::kAuctionTime1), "10:30");
    EXPECT_EQ(Text(OrderWindowFillW::kAuctionTime2), "11:00");
    EXPECT_EQ(Text(OrderWindowFillW::kQuantity), "ORD QTY");
    EXPECT_EQ(Text(OrderWindowFillW::kPriceWhole), "000");
    EXPECT_EQ(Text(OrderWindowFillW::kPriceDecimals), "00") << "cut to the security's decimals";
    for (const int field : {OrderWindowFillW::kBookType, OrderWindowFillW::kInstrument,
                            OrderWindowFillW::kSymbol, OrderWindowFillW::kAuctionNumber})
        EXPECT_FALSE(Enabled(field)) << field;
    EXPECT_TRUE(Enabled(OrderWindowFillW::kQuantity));
    EXPECT_EQ(Focused(), OrderWindowFillW::kQuantity);
}

TEST_F(OrderWindowFillTest, QuickCancellationForm) {
    const struct {
        short userType;
        int focus;
    } cases[] = {{kUserCorpMgr, OrderWindowFillW::kBranchId},
                 {kUserBrMgr, OrderWindowFillW::kUserId},
                 {kUserDealer, OrderWindowFillW::kProClient}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userType);
        // The user type is read from the session of the preset's market, so it is set before the
        // post. It alone moves the focus between the cases: to the branch, to the user or to the
        // pro/client field.
        gApp.m_Sessions[kMarketCD].m_nUserType = c.userType;
        Post(Future(PresetOp::kQuickCancellation));
        EXPECT_EQ(window->GetLabel(OrderWindowFillW::kQuickCancelTitle)->text().toStdString(),
                  "Quick Order Cancellation");
        // Depends on the order of the field indices: everything from kQuantity to kAuctionTime2
        // must be hidden in this form.
        for (int field = OrderWindowFillW::kQuantity; field <= OrderWindowFillW::kAuctionTime2;
             ++field)
            EXPECT_FALSE(Shown(field)) << field;
        EXPECT_EQ(Text(OrderWindowFillW::kProClient), "PRO");
        EXPECT_EQ(Text(OrderWindowFillW::kAccount), "ACCOUNT");
        EXPECT_FALSE(Enabled(OrderWindowFillW::kAccount));
        EXPECT_EQ(Text(OrderWindowFillW::kMarketTag), "CD");
        EXPECT_FALSE(Enabled(OrderWindowFillW::kMarketTag));
        EXPECT_EQ(Focused(), c.focus);
        // The criteria stand in one row.
        EXPECT_EQ(window->Field(OrderWindowFillW::kSymbol)->geometry().top(), 23);
    }
}

TEST_F(OrderWindowFillTest, BuildEntryRecord) {
    db->AddInstrument("UNDIRD", 50);
    Post(Future());
    using Set = std::function<void(FillWindow&)>;
    // The lambda copies the index and the text pointer, not the characters, so the text must
    // outlive it. The string literals passed below do.
    const auto set = [](int field, const char* text) {
        return [=](FillWindow& w) { w.SetText(field, QString::fromLatin1(text)); };
    };
    // Applies a before b and can be nested for more than two changes, as the stop-loss and auction
    // cases do.
    const auto both = [](Set a, Set b) {
        return [=](FillWindow& w) {
            a(w);
            b(w);
        };
    };
    const struct {
        const char* name;
        Set change;
        std::function<void(const OrderEntryRecord&)> check;
    } cases[] = {
        {"a regular-lot future",
         {},
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.operation, PresetOp::kOrderEntry);
             EXPECT_STREQ(r.instrument, "FUTCUR");
             EXPECT_STREQ(r.symbol, "USDINR");
             // A future has no series, strike or option type, so the record carries the fillers
             // "XX", "-1" and "XX" instead of empty texts.
             EXPECT_STREQ(r.series, "XX");
             EXPECT_STREQ(r.expiry, "28JAN2026");
             EXPECT_STREQ(r.strike, "-1");
             EXPECT_STREQ(r.optionType, "XX");
             EXPECT_STREQ(r.quantity, "1000");
             EXPECT_STREQ(r.price, "80.0025");
             // The untouched prompt goes into the record as it stands; the stop-loss case below
             // expects an empty text instead.
             EXPECT_STREQ(r.disclosedQuantity, "DISCLOSED");
             EXPECT_EQ(r.bookType, 1);
             EXPECT_EQ(r.side, 1);
             EXPECT_EQ(r.duration, 1);
             EXPECT_EQ(r.accountKind, 1);
             // Future sets no account, so with account kind 1 this one is supplied by the window.
             EXPECT_STREQ(r.account, "M1234");
             EXPECT_EQ(r.openClose, 'O');
             EXPECT_EQ(r.carriedFlag, 'U');
             EXPECT_EQ(r.orderType, 0);
         }},
        {"a market price", set(OrderWindowFillW::kPriceDecimals, "MARKET"),
         [](const OrderEntryRecord& r) { EXPECT_STREQ(r.price, "MARKET"); }},
        {"a long symbol is cut", set(OrderWindowFillW::kSymbol, "ABCDEFGHIJKL"),
         [](const OrderEntryRecord& r) { EXPECT_STREQ(r.symbol, "ABCDEFGHIJ"); }},
        {"a COL order for the day, book or cancel",
         both(set(OrderWindowFillW::kOrderType, "COL"), set(OrderWindowFillW::kDuration, "BOC")),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.orderType, 3);
             // "BOC" is no duration of its own: it is written as 1, the same as a day order, and
             // the order type says 3 for COL.
             EXPECT_EQ(r.duration, 1);
         }},
        {"good till a date",
         both(set(OrderWindowFillW::kDuration, "GTDT"),
              set(OrderWindowFillW::kGoodTillDate, "30JAN2026")),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.duration, 4);
             EXPECT_STREQ(r.goodTillDate, "30JAN2026");
         }},
        {"good for days",
         both(set(OrderWindowFillW::kDuration, "GTD"), set(OrderWindowFillW::kGoodForDays, "5")),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.duration, 5);
             EXPECT_STREQ(r.goodTillDays, "5");
         }},
        {"a stop loss",
         both(set(OrderWindowFillW::kBookType, "SL"),
              both(set(OrderWindowFillW::kTriggerWhole, "79"),
                   set(OrderWindowFillW::kTriggerDecimals, "9975"))),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.bookType, 3);
             EXPECT_EQ(r.triggerKind, 4);
             EXPECT_STREQ(r.triggerPrice, "79.9975");
             // A stop-loss order discloses nothing, so not even the prompt is passed on.
             EXPECT_STREQ(r.disclosedQuantity, "");
         }},
        {"a market-if-touched trigger keeps its decimals",
         both(set(OrderWindowFillW::kBookType, "MT"),
              both(set(OrderWindowFillW::kTriggerWhole, "80"),
                   set(OrderWindowFillW::kTriggerDecimals, "0050"))),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.bookType, 10);
             // The two parts are joined as text, "80" and "0050", so the trailing zero survives;
             // going through a number would give 80.005.
             EXPECT_STREQ(r.triggerPrice, "80.0050");
         }},
        {"minimum fill",
         both(set(OrderWindowFillW::kSpecialTerms, "MF"),
              set(OrderWindowFillW::kMinimumFill, "200")),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.specialTerms, 2);
             EXPECT_STREQ(r.minimumFill, "200");
         }},
        {"a client's account is cut to ten",
         both(set(OrderWindowFillW::kProClient, "CLI"),
              set(OrderWindowFillW::kAccount, "ABCDEFGHIJKLMN")),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.accountKind, 2);
             EXPECT_STREQ(r.account, "ABCDEFGHIJ");
         }},
        {"an auction order is a day order opening nothing",
         both(set(OrderWindowFillW::kBookType, "AU"),
              both(set(OrderWindowFillW::kDuration, "GTC"),
                   both(set(OrderWindowFillW::kAuctionNumber, "42"),
                        set(OrderWindowFillW::kAuctionValue, "7")))),
         [](const OrderEntryRecord& r) {
             EXPECT_EQ(r.bookType, 7);
             // The duration field says "GTC", but the auction book overrides it with 1.
             EXPECT_EQ(r.duration, 1);
             // This is the digit zero, not the letter 'O' that the regular-lot case expects.
             EXPECT_EQ(r.openClose, '0');
             EXPECT_STREQ(r.auctionNumber, "42");
             EXPECT_EQ(r.marketWord, 7);
             EXPECT_STREQ(r.remarks, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Posting the preset again puts the fields back to the same start, so a change made by one
        // case does not reach the next.
        Post(Future());
        // The first case has no change, and calling an empty std::function would throw.
        if (c.change) c.change(*window);
        c.check(Record());
    }
}

TEST_F(OrderWindowFillTest, PriceDecimalsFollowTheContract) {
    Post(Future());
    window->SetText(OrderWindowFillW::kPriceDecimals, "0025000");
    // Returns 1 when the contract is found. The seven digits are cut to its four, and the trigger
    // decimals get the same limit.
    EXPECT_EQ(window->FitPriceDecimals(), 1);
    EXPECT_EQ(Text(OrderWindowFillW::kPriceDecimals), "0025");
    EXPECT_EQ(window->Field(OrderWindowFillW::kTriggerDecimals)->maxLength(), 4);
    window->SetText(OrderWindowFillW::kSymbol, "EURINR");
    // EURINR is not in the database, so the result is 0 and the limit goes to seven.
    EXPECT_EQ(window->FitPriceDecimals(), 0);
    EXPECT_EQ(window->Field(OrderWindowFillW::kPriceDecimals)->maxLength(), 7);
}

TEST_F(OrderWindowFillTest, RefusedUserAndShortBlocks) {
    // A block shorter than its record is given back unread.
    OrderEntryRecord r = Fetched();
    // The check holds only while 100 is less than the size of the record. No details were fetched
    // before, so a null result shows that the block was not taken.
    Post(&r, 100, OrderWindowFillW::kModificationDetails);
    EXPECT_EQ(window->GetFetchedDetails(), nullptr);
    // Order entry refused (here with no application to allow it): the window's slot is free
    // again and nothing shows.
    const int slot = gApp.m_WindowKinds.Register(kWndOrder, window.get());
    // Marked as in use first, so that a free slot at the end can only come from the refusal.
    gApp.m_WindowKinds.SetFree(kWndOrder, slot, false);
    app.reset();
    Post(Future());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndOrder, slot).bFree);
}

} // namespace
