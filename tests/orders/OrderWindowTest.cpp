/*
 * Drives a COrderWindow widget and checks what its fields show: geometry, texts, shown or disabled
 * states, value lists, colours, and the window's reaction to a changed field. Most tests log a
 * session on, build a window with Make, then call a fill or set-up method directly, or pair
 * SelectEditItem with OnFieldChanged, and read the result back through Text, State and Items. Two
 * tests open their own windows by posting a preset message, and one goes through the window
 * creator. The scale factor and the sessions live in the global gApp, so a test sets them before
 * the step that depends on them.
 */
#include "orders/OrderWindow.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/GlobalHandlerDB.h"
#include "orders/OrderCommands.h"
#include "platform/win/Fonts.h"
#include "resources/StringTable.h"
#include "shell/MDIChild.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrdersFixture.h"
#include "tests/orders/SelectionContrast.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The window with its fetched order open to the tests.
class TestOrderWindow : public COrderWindow {
public:
    // Plants a fetched order together with the code that says what kind of details it is, without
    // any message exchange. The window gets its own copy, so a record local to a loop may be
    // passed.
    void SetFetched(const OrderEntryRecord& rec, int code) {
        m_pFetchedDetails = std::make_unique<OrderEntryRecord>(rec);
        m_nLastDetailsCode = code;
    }
    // Replaces the preset and nothing else: fields and colours stay as they were until
    // ResetEntryForm or ApplySideColours is called.
    void SetPreset(const OrderPreset& preset) { m_pPreset = std::make_unique<OrderPreset>(preset); }
    using COrderWindow::ApplySideColours;
    using COrderWindow::SetText;
    using COrderWindow::Show;
    using COrderWindow::ShowLabel;
    using COrderWindow::SideBack;
};

class OrderWindowTest : public OrdersFixture {
protected:
    // Fonts are created once the base fixture is up and before any window is made; the layout test
    // compares a field's font with an entry of gApp.m_pFonts.
    void SetUp() override {
        OrdersFixture::SetUp();
        gApp.CreateFonts();
    }
    // The window goes first, while the base fixture it was built on is still standing. The factor
    // is put back because gApp outlives the test, and a leftover 1.28 would shift the fields of
    // the next one.
    void TearDown() override {
        window.reset();
        gApp.m_fXFactor = 1.0f;
        OrdersFixture::TearDown();
    }
    // Builds a window in the state a test starts from and keeps it in the fixture. A second call
    // destroys the previous window, so references and field pointers taken from it are dangling
    // afterwards.
    TestOrderWindow& Make(int16_t operation = PresetOp::kOrderEntry,
                          int16_t side = PresetSide::kBuy) {
        window = std::make_unique<win::Final<TestOrderWindow>>();
        // The preset has to be in place before ResetEntryForm, which fills the form according to
        // it: the default gives BUY in the side field, kQuickCancellation gives ALL.
        window->SetPreset(Preset(operation, side));
        window->resize(1024, 67);
        window->ResetEntryForm();
        return *window;
    }
    std::string Text(int field) const { return window->FieldText(field).toStdString(); }
    // "S" shown and enabled, "D" shown disabled, "C" cleared (hidden).
    std::string State(int field) const {
        // isHidden tells whether the field itself was hidden, not whether it is on screen, so this
        // works although Make does not show the window. It is asked first: a hidden field gives
        // "C" whether or not it is enabled.
        const CGEdit* e = window->Field(field);
        if (e->isHidden()) return "C";
        return e->isEnabled() ? "S" : "D";
    }
    // Collects the values a field offers, sorted, so the tests compare the set and not the order.
    // The window must have been made. The walk relies on the list wrapping round: it ends when the
    // first collected value comes up again. From PRO in a list of PRO and CLI, Down gives CLI,
    // PRO, then CLI again, so the result is those two.
    std::vector<std::string> Items(int field) {
        // Steps the value list from its first item with the Down key, as a user would.
        CGEdit* e = window->Field(field);
        std::vector<std::string> items;
        const QString start = e->text();
        // Twelve presses bound the walk should the first value not return. A list of more than
        // twelve values would be cut short here; the longest one expected below has eight.
        for (int i = 0; i < 12; ++i) {
            e->SimulateKeyDown(0x28, 1, 0);
            const std::string t = e->text().toStdString();
            if (!items.empty() && t == items.front()) break;
            items.push_back(t);
        }
        // Puts the starting value back, so a Text check after Items still sees what the window
        // itself had chosen.
        window->SelectEditItem(field, start, 0, 0);
        std::sort(items.begin(), items.end());
        return items;
    }
    // Brings an expected list into the order Items returns. It takes the vector by value, so a
    // braced list can be written in the call and sorted in place.
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // Null until Make is called; Text, State and Items dereference it without a check. Tests that
    // build their own window leave it null.
    std::unique_ptr<TestOrderWindow> window;
};

// Only the horizontal positions follow the factor. kPriceWhole starts at 567 for 1.0 and at 725
// for 1.28 (567 * 1.28 = 725.76, cut to 725), while its width stays 28 and its top stays 7.
TEST_F(OrderWindowTest, LayoutScalesWithTheScreen) {
    const struct {
        float x;
        int field;
        int left;
        int right;
        int top;
        int bottom;
    } cases[] = {
        {1.0f, COrderWindow::kSide, 1, 28, 5, 18},
        {1.0f, COrderWindow::kPriceWhole, 567, 595, 7, 20},
        {1.28f, COrderWindow::kPriceWhole, 725, 753, 7, 20},
        {1.28f, COrderWindow::kPriceDecimals, 758, 823, 5, 23},
        {1.28f, COrderWindow::kRemarks, 767, 767, 23, 36},
        {1.28f, COrderWindow::kTriggerDecimals, 134, 199, 23, 41},
        {1.28f, COrderWindow::kOrderNumber, 541, 771, 23, 36},
    };
    for (const auto& c : cases) {
        // The factor is set before Make, so that each row gets a window laid out with it.
        gApp.m_fXFactor = c.x;
        Make();
        const QRect r = window->Field(c.field)->geometry();
        EXPECT_EQ(r.left(), c.left) << c.field << " at " << c.x;
        // The right edge is left plus width because QRect::right() returns one less than that; the
        // same goes for the bottom below.
        EXPECT_EQ(r.left() + r.width(), c.right) << c.field << " at " << c.x;
        EXPECT_EQ(r.top(), c.top) << c.field;
        EXPECT_EQ(r.top() + r.height(), c.bottom) << c.field;
    }
    gApp.m_fXFactor = 1.28f;
    Make();
    // The point sits in the gap between the two price fields: the whole part ends at 753 and the
    // decimals begin at 758 at this factor.
    const QRect point = window->GetLabel(COrderWindow::kPricePoint)->geometry();
    EXPECT_EQ(point.left(), 754);
    EXPECT_EQ(window->Field(COrderWindow::kPriceDecimals)->font().pixelSize(),
              gApp.m_pFonts[16]->pixelSize());
    // Font 8 asks for a height below the smallest of its fixed-size face: it gets that size.
    EXPECT_NEAR(win::CellHeight(window->Field(COrderWindow::kQuantity)->font()), 13, 1);
}

TEST_F(OrderWindowTest, EverySideReadsWhole) {
    // The side's text is drawn inside its field, clear of both edges, in the entry form and in
    // the row of the quick-cancellation criteria: nothing of it is cut off.
    LogOnCd();
    const CTraderApp app; // allows order entry
    const struct {
        int16_t operation;
        int16_t side;
        const char* text;
    } cases[] = {{PresetOp::kOrderEntry, PresetSide::kBuy, "BUY"},
                 {PresetOp::kOrderEntry, PresetSide::kSell, "SELL"},
                 {PresetOp::kQuickCancellation, PresetSide::kBuy, "ALL"},
                 {PresetOp::kQuickCancellation, PresetSide::kBuy, "SELL"}};
    for (const float x : {1.0f, 1.28f}) {
        gApp.m_fXFactor = x;
        for (const auto& c : cases) {
            // Built by hand and not with Make, since the form is to be filled by the posted
            // preset, the way a command opens it.
            auto w = std::make_unique<win::Final<TestOrderWindow>>();
            w->CreateHandle();
            w->resize(int(800 * x), 67);
            OrderPreset p = Preset(c.operation, c.side);
            SetFieldText(p.instrument, "FUTCUR");
            gHandler.PostDataMessage(w.get(), Msg::OpenOrPreset, 0, &p, sizeof p);
            // Runs the posted message; until then the window has not taken the preset and the side
            // list is not the one to be measured.
            Deliver();
            CGEdit* side = w->Field(COrderWindow::kSide);
            // Picks the text explicitly, because the preset alone does not lead to each of them:
            // both quick-cancellation rows use kBuy, yet one measures ALL and the other SELL.
            w->SelectEditItem(COrderWindow::kSide, QLatin1String(c.text), 0, 0);
            ASSERT_EQ(side->text(), c.text);
            const QImage image = side->grab().toImage();
            // The corner pixel stands for the background, and whatever differs from it counts as
            // text.
            const QRgb back = image.pixel(0, 0);
            int first = -1;
            int last = -1;
            // Columns are scanned from left to right, so first keeps the leftmost column with text
            // and last ends at the rightmost.
            for (int col = 0; col < image.width(); ++col)
                for (int row = 0; row < image.height(); ++row)
                    if (image.pixel(col, row) != back) {
                        if (first < 0) first = col;
                        last = col;
                    }
            const std::string where = std::string(c.text) + " in operation " +
                                      std::to_string(c.operation) + " at " + std::to_string(x);
            // This fails for text touching the left edge (first is 0) and also for a field with no
            // text drawn at all (first is still -1). On the right, an image 27 pixels wide allows
            // last to be 25 at most.
            EXPECT_GT(first, 0) << where;
            EXPECT_LT(last, image.width() - 1) << where;
        }
    }
}

// Placeholders are read back like typed text, so an untouched field gives SYMBOL or ORD QTY and
// not an empty string. No contract is registered here, and the price decimals show seven zeros;
// the stop-loss test shows the count following a contract.
TEST_F(OrderWindowTest, FreshEntryForm) {
    LogOnCd();
    Make();
    EXPECT_EQ(Text(COrderWindow::kSide), "BUY");
    EXPECT_EQ(Text(COrderWindow::kBookType), "RL");
    EXPECT_EQ(Text(COrderWindow::kOpenClose), "O");
    EXPECT_EQ(Text(COrderWindow::kOrderType), "OTYPE");
    EXPECT_EQ(Text(COrderWindow::kSymbol), "SYMBOL");
    EXPECT_EQ(Text(COrderWindow::kExpiry), "DDMMMYYYY");
    EXPECT_EQ(Text(COrderWindow::kQuantity), "ORD QTY");
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "000");
    EXPECT_EQ(Text(COrderWindow::kPriceDecimals), "0000000");
    EXPECT_EQ(Text(COrderWindow::kDuration), "DAY");
    EXPECT_EQ(Text(COrderWindow::kDisclosed), "DISCLOSED");
    EXPECT_EQ(Text(COrderWindow::kProClient), "PRO");
    EXPECT_EQ(Text(COrderWindow::kAccount), "M1234");
    EXPECT_EQ(Text(COrderWindow::kParticipant), "M1234");
    EXPECT_EQ(State(COrderWindow::kAccount), "D");
    EXPECT_EQ(State(COrderWindow::kRemarks), "C");
    for (const int field : {COrderWindow::kMarketTag, COrderWindow::kOrderNumber,
                            COrderWindow::kBranchId, COrderWindow::kUserId})
        EXPECT_EQ(State(field), "C") << field;
    // Derivative instruments only; the market offers no odd lots, retail debt, BOC or WHS.
    EXPECT_EQ(Items(COrderWindow::kInstrument), Sorted({"FUTCUR", "FUTIRT", "OPTCUR"}));
    EXPECT_EQ(Items(COrderWindow::kBookType), Sorted({"RL", "ST", "AU", "SL", "NT", "MT"}));
    EXPECT_EQ(Items(COrderWindow::kProClient), Sorted({"PRO", "CLI"}));

    // Quick cancellation: ALL in the side, book and pro/client lists.
    Make(PresetOp::kQuickCancellation);
    EXPECT_EQ(Text(COrderWindow::kSide), "ALL");
    EXPECT_EQ(Text(COrderWindow::kBookType), "ALL");
    EXPECT_EQ(Text(COrderWindow::kOptionType), "OP");
    EXPECT_EQ(Text(COrderWindow::kAccount), "ACCOUNT");
    EXPECT_EQ(State(COrderWindow::kParticipant), "C");
    EXPECT_EQ(Items(COrderWindow::kProClient), Sorted({"PRO", "CLI", "ALL"}));
}

TEST_F(OrderWindowTest, QuickCancellationCriteriaOfEachMarket) {
    LogOnCd();
    // LogOnCd is joined by a second session, set by hand, so that criteria can be asked for either
    // market.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    Make(PresetOp::kQuickCancellation);
    using W = COrderWindow;
    // The last member is the instrument expected to be selected after the fill, not just offered.
    // The book lists differ in OL and RD, found only for kMarketCM, and MT, found only for
    // kMarketCD.
    const struct {
        int market;
        std::vector<std::string> books, instruments;
        const char* instrument;
    } markets[] = {
        {kMarketCM,
         {"RL", "ST", "SL", "NT", "OL", "RD", "AU", "ALL"},
         {"UNDCUR", "INSTR", "EQUITY"},
         "EQUITY"},
        {kMarketCD,
         {"RL", "ST", "SL", "MT", "NT", "AU", "ALL"},
         {"FUTCUR", "FUTIRT", "OPTCUR", "INSTR"},
         "INSTR"},
    };
    // Both markets go through the same window, so each fill has to replace the list the previous
    // one left; a leftover OL would show up in the kMarketCD row.
    for (const auto& m : markets) {
        SCOPED_TRACE(m.market);
        window->FillCriteriaBookTypes(m.market);
        EXPECT_EQ(Items(W::kBookType), Sorted(m.books));
        EXPECT_EQ(Text(W::kBookType), "RL");
        window->FillCriteriaInstruments(m.market);
        EXPECT_EQ(Items(W::kInstrument), Sorted(m.instruments));
        EXPECT_EQ(Text(W::kInstrument), m.instrument);
        window->FillCriteriaProCli(m.market);
        EXPECT_EQ(Items(W::kProClient), Sorted({"PRO", "CLI", "ALL"}));
        EXPECT_EQ(Text(W::kProClient), "PRO");
        EXPECT_EQ(State(W::kAccount), "D");
        window->FillCriteriaMarkets(m.market);
        EXPECT_EQ(Items(W::kMarketTag), std::vector<std::string>{"CD"}) << "named markets only";
    }
    EXPECT_EQ(Text(W::kStrike), "STRIKE");
    EXPECT_EQ(Text(W::kOptionType), "OP");

    // The branch and user criteria follow the user of the market asked for.
    gApp.m_Sessions[kMarketCM].m_nUserType = kUserBrMgr;
    gApp.m_Sessions[kMarketCM].m_nBranch = 3;
    gApp.m_Sessions[kMarketCD].m_nBranch = 4;
    gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
    // The user type decides what is locked to the session's own values: nothing for kUserCorpMgr,
    // the branch for kUserBrMgr, branch and user for kUserDealer. The last row expects branch 3
    // and not 4, which shows that the values come from the session of the market passed in.
    const struct {
        int market;
        short type;
        const char *branch, *user, *branchState, *userState;
    } users[] = {
        {kMarketCD, kUserCorpMgr, "BRID", "USER", "S", "S"},
        {kMarketCD, kUserBrMgr, "4", "USER", "D", "S"},
        {kMarketCD, kUserDealer, "4", "1001", "D", "D"},
        {kMarketCM, kUserBrMgr, "3", "USER", "D", "S"},
    };
    for (const auto& u : users) {
        SCOPED_TRACE(u.type);
        // Only the kMarketCD type changes from row to row; the kMarketCM row relies on the type
        // set before the table.
        if (u.market == kMarketCD) gApp.m_Sessions[kMarketCD].m_nUserType = u.type;
        window->SetUpBranchUserFields(u.market);
        EXPECT_EQ(Text(W::kBranchId), u.branch);
        EXPECT_EQ(Text(W::kUserId), u.user);
        EXPECT_EQ(State(W::kBranchId), u.branchState);
        EXPECT_EQ(State(W::kUserId), u.userState);
    }
}

TEST_F(OrderWindowTest, BookFieldSets) {
    LogOnCd();
    Make();
    using W = COrderWindow;
    // The order here fixes the meaning of the state strings below, so a field added or moved needs
    // the same change in every string. In the SL row, "DCCCSSCCSCSC" has S at the fifth and sixth
    // places: the two trigger fields are open.
    const int fields[] = {W::kGoodTillDate, W::kGoodForDays,  W::kAuctionNumber,
                          W::kDisclosed,    W::kTriggerWhole, W::kTriggerDecimals,
                          W::kCounterParty, W::kAuctionValue, W::kSpecialTerms,
                          W::kAuctionTime1, W::kMinimumFill,  W::kAuctionTime2};
    const struct {
        const char* book;
        void (COrderWindow::*setup)(int);
        const char* states; // one letter per field above
        bool triggerPoint;
    } cases[] = {
        {"RL", &W::SetupRegularLot, "DCCSCCCCDCDC", false},
        {"ST", &W::SetupSpecialTerms, "DCCSCCCCSCSC", false},
        {"SL", &W::SetupStopLoss, "DCCCSSCCSCSC", true},
        {"NT", &W::SetupNegotiated, "DCCCCCSCDCDC", false},
        {"OL", &W::SetupOddLot, "DCCDCCCCDCDC", false},
        {"AU", &W::SetupAuction, "CCSCCCCSCSCS", false},
    };
    // The rows share one window and run in order, so a field set must also hide what the one
    // before it showed: NT comes after SL and has to clear the trigger fields and the trigger
    // point.
    for (const auto& c : cases) {
        // The book is selected first and the set-up method is then called directly, not through
        // OnFieldChanged, so the row tests that method by itself.
        window->SelectEditItem(W::kBookType, QString::fromLatin1(c.book), 0, 1);
        (window.get()->*c.setup)(W::kBookType);
        std::string states;
        for (const int f : fields)
            states += State(f);
        EXPECT_EQ(states, c.states) << c.book;
        EXPECT_EQ(!window->GetLabel(W::kTriggerPoint)->isHidden(), c.triggerPoint) << c.book;
    }
    // Called with another field, a book field set does nothing.
    window->SetupRegularLot(W::kDuration);
    // These are the leftovers of the AU row, which ran last. Had SetupRegularLot acted, the
    // auction number would be "C", as in the RL row.
    EXPECT_EQ(State(W::kAuctionNumber), "S");
    EXPECT_EQ(Text(W::kAuctionNumber), "AU NO");
}

TEST_F(OrderWindowTest, StopLossTriggerTakesTheContractsDecimals) {
    LogOnCd();
    ContractRecord rec{};
    rec.token = 5001;
    SetFieldText(rec.symbol, "USDINR");
    SetFieldText(rec.instrumentName, "FUTCUR");
    rec.priceDecimals = 4;
    handlerContracts.RegisterContract(rec);
    Make();
    // The symbol must be in its field before the book changes to SL, because the contract is found
    // by it. Its priceDecimals of 4 then gives the four zeros expected below.
    window->SetText(COrderWindow::kSymbol, QStringLiteral("USDINR"));
    window->SelectEditItem(COrderWindow::kBookType, QStringLiteral("SL"), 0, 1);
    window->OnFieldChanged(COrderWindow::kBookType);
    EXPECT_EQ(Text(COrderWindow::kTriggerWhole), "000");
    EXPECT_EQ(Text(COrderWindow::kTriggerDecimals), "0000");
}

TEST_F(OrderWindowTest, DurationsByMarketAndBook) {
    LogOnCd();
    Make();
    // The good-till durations need both the session parameter and a fitting book: with 1, RL gains
    // GTDT, GTD and GTC, while NT still offers DAY alone. AU gains them too but has no IOC.
    const struct {
        int goodTill;
        const char* book;
        std::vector<std::string> items;
    } cases[] = {
        {0, "RL", {"DAY", "IOC"}},
        {0, "NT", {"DAY"}},
        {0, "MT", {"DAY"}},
        {0, "AU", {"DAY"}},
        {1, "RL", {"DAY", "IOC", "GTDT", "GTD", "GTC"}},
        {1, "NT", {"DAY"}},
        {1, "AU", {"DAY", "GTDT", "GTD", "GTC"}},
    };
    for (const auto& c : cases) {
        gApp.m_Sessions[kMarketCD].m_nTradingParams[6] = short(c.goodTill);
        window->SelectEditItem(COrderWindow::kBookType, QString::fromLatin1(c.book), 0, 1);
        window->FillDurationList(COrderWindow::kDuration);
        EXPECT_EQ(Items(COrderWindow::kDuration), Sorted(c.items)) << c.book << c.goodTill;
    }
    // With no market logged on every duration is offered.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    // The loop left AU selected, so RL is chosen again to let the full list through.
    window->SelectEditItem(COrderWindow::kBookType, QStringLiteral("RL"), 0, 1);
    window->FillDurationList(COrderWindow::kDuration);
    EXPECT_EQ(Items(COrderWindow::kDuration), Sorted({"DAY", "IOC", "GTDT", "GTD", "GTC", "BOC"}));
}

// Two choices control the disclosed quantity: the duration IOC hides it, and so do the special
// terms AON. It shows only when neither applies. The steps run on one window and each starts from
// the state the last one left, so their order matters.
TEST_F(OrderWindowTest, DisclosedQuantityFollowsDurationAndTerms) {
    LogOnCd();
    Make();
    using W = COrderWindow;
    // ST is the starting book because its field set opens both the special terms and the disclosed
    // quantity.
    window->SelectEditItem(W::kBookType, QStringLiteral("ST"), 0, 1);
    window->OnFieldChanged(W::kBookType);
    window->SetText(W::kDisclosed, QStringLiteral("100"));
    // Selecting a value and telling the window about it are separate calls; the reaction under
    // test runs in OnFieldChanged.
    auto choose = [&](int field, const char* text) {
        window->SelectEditItem(field, QString::fromLatin1(text), 0, 1);
        window->OnFieldChanged(field);
    };
    choose(W::kDuration, "IOC");
    EXPECT_EQ(State(W::kDisclosed), "C");
    // Hiding the field also drops the 100 typed above: the placeholder is back, so the old
    // quantity cannot return with the field.
    EXPECT_EQ(Text(W::kDisclosed), "DISCLOSED");
    choose(W::kSpecialTerms, "MF");
    EXPECT_EQ(State(W::kDisclosed), "C"); // MF shows it again, but not with IOC
    choose(W::kDuration, "DAY");
    // The check is that the field is shown again; whether it is enabled is left open.
    EXPECT_NE(State(W::kDisclosed), "C");
    choose(W::kSpecialTerms, "AON");
    EXPECT_EQ(State(W::kDisclosed), "C");
    EXPECT_EQ(State(W::kMinimumFill), "D");
    choose(W::kDuration, "DAY");
    EXPECT_EQ(State(W::kDisclosed), "C"); // DAY does not show it under AON
    choose(W::kSpecialTerms, "MF");
    EXPECT_NE(State(W::kDisclosed), "C");
    EXPECT_EQ(Text(W::kMinimumFill), "MF QTY");
}

// PRO fills account and participant with M1234 and locks them; CLI opens both for typing. The test
// switches there and back, so it also covers restoring the locked values.
TEST_F(OrderWindowTest, ClientChoiceOpensTheAccount) {
    LogOnCd();
    Make();
    window->SelectEditItem(COrderWindow::kProClient, QStringLiteral("CLI"), 0, 1);
    window->OnFieldChanged(COrderWindow::kProClient);
    EXPECT_EQ(Text(COrderWindow::kAccount), "ACCOUNT");
    EXPECT_EQ(State(COrderWindow::kAccount), "S");
    EXPECT_EQ(State(COrderWindow::kParticipant), "S");
    // The saved account follows the switch as well and no longer holds M1234.
    EXPECT_EQ(window->GetSavedAccount().toStdString(), "ACCOUNT");
    window->SelectEditItem(COrderWindow::kProClient, QStringLiteral("PRO"), 0, 1);
    window->OnFieldChanged(COrderWindow::kProClient);
    EXPECT_EQ(Text(COrderWindow::kAccount), "M1234");
    EXPECT_EQ(State(COrderWindow::kParticipant), "D");
}

TEST_F(OrderWindowTest, InstrumentFieldSets) {
    LogOnCd();
    Make();
    using W = COrderWindow;
    const struct {
        const char* instrument;
        const char* series;
        const char* expiry;
        const char* strike;
        const char* optionType;
    } cases[] = {
        {"OPTCUR", "C", "S", "S", "S"},
        {"FUTCUR", "C", "S", "D", "D"},
    };
    // FUTCUR comes second on purpose of the check: it must disable the strike and option type that
    // OPTCUR has just opened.
    for (const auto& c : cases) {
        window->SelectEditItem(W::kInstrument, QString::fromLatin1(c.instrument), 0, 1);
        window->OnFieldChanged(W::kInstrument);
        EXPECT_EQ(State(W::kSeries), c.series) << c.instrument;
        EXPECT_EQ(State(W::kExpiry), c.expiry) << c.instrument;
        EXPECT_EQ(State(W::kStrike), c.strike) << c.instrument;
        EXPECT_EQ(State(W::kOptionType), c.optionType) << c.instrument;
        EXPECT_EQ(Text(W::kSymbol), "SYMBOL");
        EXPECT_EQ(Text(W::kQuantity), "ORD QTY");
    }
    // Series and expiry replace each other: the series field, cleared in both rows above, appears
    // with its placeholder, and the expiry goes.
    window->ShowSeriesFields(W::kInstrument);
    EXPECT_EQ(Text(W::kSeries), "SE");
    EXPECT_EQ(State(W::kExpiry), "C");
}

TEST_F(OrderWindowTest, InstrumentListNeedsTheDatabase) {
    LogOnCd();
    Make();
    // Emptied only after Make, which fills the instrument list itself; the one message box counted
    // below then comes from the explicit call.
    db->instruments.clear();
    EXPECT_EQ(window->FillInstrumentList(COrderWindow::kInstrument), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error in Loading Data. Call Support!"});
    // One row in the table is enough for a return of 1 and no second box. That result does not
    // promise a selectable value: UNDCUR is not among the instruments this session offers in the
    // fresh form, and the field stays empty.
    db->AddInstrument("UNDCUR", 50);
    EXPECT_EQ(window->FillInstrumentList(COrderWindow::kInstrument), 1);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Text(COrderWindow::kInstrument), "");
}

TEST_F(OrderWindowTest, ModificationOffersTheBooksTheOrderMayMoveTo) {
    LogOnCd();
    Make(PresetOp::kOrderModification);
    // The books offered depend on both the instrument and the book of the fetched order. Books 4
    // and 7 leave a single choice, and MT is offered for FUTCUR but not for UNDCUR.
    const struct {
        const char* instrument;
        int16_t book;
        std::vector<std::string> items;
    } cases[] = {
        {"FUTCUR", 4, {"NT"}},
        {"FUTCUR", 3, {"RL", "ST", "SL", "MT"}},
        {"UNDCUR", 1, {"RL", "ST", "SL"}},
        {"UNDCUR", 7, {"AU"}},
    };
    for (const auto& c : cases) {
        OrderEntryRecord rec{};
        SetFieldText(rec.instrument, c.instrument);
        rec.bookType = c.book;
        // The record has to be in place before the list is filled, since FillBookTypeList takes
        // the order's present book from it.
        window->SetFetched(rec, COrderWindow::kModificationDetails);
        window->FillBookTypeList(COrderWindow::kBookType);
        EXPECT_EQ(Items(COrderWindow::kBookType), Sorted(c.items)) << c.instrument << c.book;
    }
}

TEST_F(OrderWindowTest, ResetPutsPlaceholdersBack) {
    LogOnCd();
    Make();
    using W = COrderWindow;
    // ResetField gives the bare placeholder, not the value of a fresh form: kParticipant becomes
    // PARTICIPANT here, while a fresh entry form shows M1234. kSeries goes back to empty.
    const struct {
        int field;
        const char* text;
    } cases[] = {{W::kSymbol, "SYMBOL"},     {W::kStrike, "STRIKE"},
                 {W::kQuantity, "ORD QTY"},  {W::kGoodForDays, "DAYS"},
                 {W::kCounterParty, "CPID"}, {W::kAuctionTime2, "HH:MM"},
                 {W::kRemarks, "REMARKS"},   {W::kParticipant, "PARTICIPANT"},
                 {W::kSeries, ""},           {W::kOrderType, "OTYPE"}};
    for (const auto& c : cases) {
        // Typing something first makes sure the placeholder comes from the reset and was not there
        // already.
        window->SetText(c.field, QStringLiteral("TYPED"));
        window->ResetField(c.field);
        EXPECT_EQ(Text(c.field), c.text) << c.field;
    }
    // The order number is the exception: ResetField leaves its text alone.
    window->SetText(W::kOrderNumber, QStringLiteral("42"));
    window->ResetField(W::kOrderNumber);
    EXPECT_EQ(Text(W::kOrderNumber), "42");
}

TEST_F(OrderWindowTest, EscapeLeavesAFreshEntryForm) {
    LogOnCd();
    Make(PresetOp::kOrderModification);
    // The order number and the mode title are shown by hand, to give CloseView something to clear
    // away.
    window->Show(COrderWindow::kOrderNumber, QStringLiteral("1234"));
    window->ShowLabel(COrderWindow::kModeTitle, true);
    window->CloseView();
    EXPECT_EQ(State(COrderWindow::kOrderNumber), "C");
    // isVisibleTo asks whether the label would appear if the window were shown. Plain isVisible
    // would be false in either case, as the window is not on screen.
    EXPECT_FALSE(window->GetLabel(COrderWindow::kModeTitle)->isVisibleTo(window.get()));
}

TEST_F(OrderWindowTest, SideColours) {
    Make(PresetOp::kOrderEntry, PresetSide::kBuy);
    window->ApplySideColours();
    const QPalette buy = window->Field(COrderWindow::kQuantity)->palette();
    EXPECT_EQ(buy.color(QPalette::Base), QColor(6, 6, 152));
    EXPECT_EQ(buy.color(QPalette::Text), QColor(255, 255, 255));
    // The disabled colour group is checked too, because many fields are shown disabled and have to
    // keep the side's background.
    EXPECT_EQ(buy.color(QPalette::Disabled, QPalette::Base), QColor(6, 6, 152));

    // The same window changes side, so the second call must overwrite the buy colours on fields
    // and labels alike.
    window->SetPreset(Preset(PresetOp::kOrderEntry, PresetSide::kSell));
    window->ApplySideColours();
    EXPECT_EQ(window->Field(COrderWindow::kQuantity)->palette().color(QPalette::Base),
              QColor(178, 45, 4));
    EXPECT_EQ(window->GetLabel(COrderWindow::kStatusLine)->GetBkColor(), QColor(178, 45, 4));
    // The enabled order number and the error line keep their own look.
    window->Show(COrderWindow::kOrderNumber, QString());
    EXPECT_EQ(window->Field(COrderWindow::kOrderNumber)->palette().color(QPalette::Base),
              QColor(Qt::white));
    EXPECT_EQ(window->GetLabel(COrderWindow::kErrorLine)->GetTextColor(), QColor(255, 0, 0));

    // Before any preset the window is a sell window.
    auto fresh = std::make_unique<win::Final<TestOrderWindow>>();
    EXPECT_EQ(fresh->SideBack(), QColor(178, 45, 4));
}

TEST_F(OrderWindowTest, TheCreatorMakesTheOrderWindow) {
    InstallOrderWindows();
    CMDIChild* frame = CWindowCreator().CreateOrderWindow(1);
    // The view class is registered in static state, so it is withdrawn as soon as the frame
    // exists. This stands before the ASSERT lines because a failing one leaves the test at once
    // and would skip it.
    CWindowCreator::SetViewClass(kWndOrder, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(dynamic_cast<COrderWindow*>(frame->GetView()), nullptr);
    // The window kind is the thousands part of the id; integer division drops the rest.
    EXPECT_EQ(frame->GetView()->GetWindowId() / 1000, kWndOrder);
    // Its own place, in which an order command can show it.
    const FramePlacement& p = frame->Placement();
    EXPECT_EQ(p.displayMode, kDisplayNormal);
    EXPECT_EQ(p.stackLevel, 40);
    // The top follows the vertical factor, while the height stays at 67 whatever the factor is.
    EXPECT_EQ(p.rect.top, int(325 * gApp.m_fYFactor));
    EXPECT_EQ(p.rect.bottom - p.rect.top, 67);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Order Window"));
    frame->ShowFrame(1);
    EXPECT_FALSE(frame->isHidden());
}

TEST_F(OrderWindowTest, PresetOpensTheWindowForItsSide) {
    LogOnCd();
    const CTraderApp app; // allows order entry
    gApp.m_fXFactor = 1.28f;
    for (const int16_t side : {PresetSide::kBuy, PresetSide::kSell}) {
        auto w = std::make_unique<win::Final<TestOrderWindow>>();
        w->CreateHandle();
        // 1024 is the 800-wide layout at the factor 1.28 set above.
        w->resize(1024, 67);
        OrderPreset p = Preset(PresetOp::kOrderEntry, side);
        SetFieldText(p.instrument, "FUTCUR");
        // Symbol and quantity carry the placeholder texts, so the preset looks like a form in
        // which neither was typed.
        SetFieldText(p.symbol, "SYMBOL");
        SetFieldText(p.quantity, "ORD QTY");
        gHandler.PostDataMessage(w.get(), Msg::OpenOrPreset, 0, &p, sizeof p);
        Deliver();
        EXPECT_EQ(w->FieldText(COrderWindow::kSide).toStdString(),
                  side == PresetSide::kBuy ? "BUY" : "SELL");
        EXPECT_EQ(w->FieldText(COrderWindow::kInstrument).toStdString(), "FUTCUR");
        // The seven price decimals fit their field in font 16.
        const CGEdit* decimals = w->Field(COrderWindow::kPriceDecimals);
        EXPECT_LE(QFontMetrics(decimals->font()).horizontalAdvance(decimals->text()),
                  decimals->width());
        // The picture of the window, for a person to look at.
        SaveGrab(w->grab().toImage(),
                 side == PresetSide::kBuy ? "order-buy.png" : "order-sell.png");
        // Selected text reads on the side's colours.
        w->show();
        EXPECT_GE(SelectionContrast(*w->Field(COrderWindow::kSide)), 4.5);
    }
}

} // namespace
