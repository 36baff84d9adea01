// The options chain window on a fixture database: opened from a market watch's row, built from
// its header, handing its selection to other windows, its messages, menu, saved state and
// Escape.

#include "comm/BcastDelivery.h"
#include "comm/BcastSubscriptionWnd.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "platform/win/Fonts.h"
#include "platform/win/MessageQueue.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "quotes/OptionChain.h"
#include "quotes/OptionChainLayout.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainRows.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>

#include <array>
#include <cstring>
#include <memory>

namespace {

// Runs the options chain window over a fixture database holding one USDINR series: a call and a
// put at strike 82, and only a call at 83. SetUp stores the contracts first, then registers a
// subscription window, a fake market watch and the chain under their window kinds in gApp. The
// tests feed the chain through the watch's row, its header edits and sent messages, and read the
// result from its labels, cursor, grid and subscriber counts. Much of the state is global, such as
// the active flag, the order window hook and the stacking list, so the tests and TearDown put it
// back.
constexpr int32_t kOptionChainWindow82 = 820000000;
constexpr int32_t kOptionChainWindow83 = 830000000;
using Chain = COptionChain;

// A shown market watch whose selected row is the descriptor the test sets.
class FakeWatch : public CMDIChildView, public CSelectedRowSource {
public:
    // The kind is set in the constructor because Open registers a window under the kind it
    // reports.
    FakeWatch() { m_nWindowKind = kWndMarketWatch; }
    int GetSelRowContract(ContractDescriptor& out) const override {
        out = row;
        return rowKind;
    }
    // All zero until a test fills it, which is the blank row that opens a chain with placeholders
    // instead of a series.
    ContractDescriptor row{};
    int rowKind = 1;
};

// A window of a kind that records the messages of the given numbers.
class Recorder : public CMDIChildView {
public:
    // Listens to one message number only, so count tells how often that message came and nothing
    // else adds to it.
    Recorder(int kind, win::UINT message) {
        m_nWindowKind = kind;
        OnMessage(message, [this](win::WPARAM, win::LPARAM) {
            ++count;
            return win::LRESULT(0);
        });
    }
    int count = 0;
};

// Builds the row a market watch would hand over, with the kind fixed to "N". The strike is text
// and must have the decimals the chain shows: "82.0000" finds the row, "82.00" does not.
ContractDescriptor Row(const char* instrument, const char* symbol, const char* expiry,
                       const char* strike, const char* type) {
    ContractDescriptor d{};
    auto put = [&](Descriptor::Field f, const char* text) {
        // Copies at most width - 1 characters into zeroed bytes, so the last byte of each field
        // stays zero and the text is terminated even when it fills the field.
        std::strncpy(d.bytes + f.offset, text, size_t(f.width - 1));
    };
    put(Descriptor::kKind, "N");
    put(Descriptor::kInstrument, instrument);
    put(Descriptor::kSymbol, symbol);
    put(Descriptor::kExpiry, expiry);
    put(Descriptor::kStrike, strike);
    put(Descriptor::kOptionType, type);
    return d;
}

QString Field(const ContractDescriptor& d, Descriptor::Field f) {
    return QString::fromLatin1(DescriptorField(d, f));
}

class OptionChainWindowTest : public ReferenceDbFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Constant clock inputs keep the tests independent of the time at which they run; TearDown
        // sets empty ones again.
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        // Must exist before a chain is built, since ChainCount reads the chain's subscriptions
        // from this window. Its slot number is kept because TearDown frees the slot by number.
        subscription = std::make_unique<win::Final<CBcastSubscriptionWnd>>();
        subscription->CreateHandle();
        subscriptionSlot = gApp.m_WindowKinds.Register(kWndBcastSubscription, subscription.get());
        Store(Instrument(201, "FUTCUR"));
        // This 1001 is the instrument id of OPTCUR. The future stored below has the same number as
        // its contract token, and the two are unrelated.
        Store(Instrument(1001, "OPTCUR"));
        Store(Contract(1001, "FUTCUR", "USDINR", kJan));
        // Strikes are whole numbers in units of 0.0000001, so 820000000 is 82. The grid gets two
        // rows, 82 and 83, and the put side of the second stays empty because no such contract is
        // stored.
        Store(Contract(1010, "OPTCUR", "USDINR", kJan, kOptionChainWindow82, "CE"));
        Store(Contract(1011, "OPTCUR", "USDINR", kJan, kOptionChainWindow82, "PE"));
        Store(Contract(1012, "OPTCUR", "USDINR", kJan, kOptionChainWindow83, "CE"));
        // Four decimals for USDINR are what make strike 820000000 read "82.0000", the form the
        // tests write and expect.
        handlerContracts.AddContractDecimals(1010, "USDINR", 4);
        watch = Open<FakeWatch>();
        watch->show();
        chain = Open<Chain>();
        chain->show();
    }
    // The windows go first, and the posted messages are delivered while the subscription window
    // still lives, so what the chain posts while closing finds its receiver. Only then are the
    // slot and the subscription window given up.
    void TearDown() override {
        chain.reset();
        watch.reset();
        wintest::DeliverPosted();
        gApp.m_WindowKinds.RemoveSlot(kWndBcastSubscription, subscriptionSlot);
        subscription.reset();
        // The active flag lives in gApp and outlasts the window, so it is cleared for the next
        // test.
        gApp.SetOptionChainActive(0);
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    // Creates the handle before registering, and leaves the window with the caller, whose pointer
    // ends it. The check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    template <class T, class... Args> std::unique_ptr<T> Open(Args&&... args) {
        auto view = std::make_unique<win::Final<T>>(std::forward<Args>(args)...);
        view->CreateHandle();
        EXPECT_GE(gApp.m_WindowKinds.Register(view->GetWindowKind(), view.get()), 0);
        return view;
    }
    // Delivers the posted messages first so that pending subscription changes are counted. A token
    // without an entry gives null, which reads as no subscribers.
    int ChainCount(int32_t token) const {
        wintest::DeliverPosted();
        const CBcastSubscriptionWnd::Counts* c = subscription->SubscriberCounts(token);
        return c ? (*c)[CBcastSubscriptionWnd::kOptionChain] : 0;
    }
    QString Edit(int i) const { return chain->HeaderEdit(i)->text(); }
    // Asks through the free function, the way another window would, and not through the chain. The
    // descriptor starts zeroed, so a field that isn't filled reads as an empty text.
    ContractDescriptor Selected() const {
        ContractDescriptor d{};
        GetCurrentSelectedContract(d);
        return d;
    }
    // Opens the chain from the row of the call of strike 82.
    void OpenOnCall() {
        watch->row = Row("OPTCUR", "USDINR", "29JAN2024", "82.0000", "CE");
        ASSERT_EQ(chain->ShowView(0, nullptr), 1);
    }

    // Set when the fixture is constructed, so it is ready when SetUp stores the contracts. It is
    // the same day as the row text "29JAN2024".
    const int32_t kJan = Expiry(2024, 1, 29);
    std::unique_ptr<CBcastSubscriptionWnd> subscription;
    int subscriptionSlot = -1;
    std::unique_ptr<FakeWatch> watch;
    std::unique_ptr<Chain> chain;
};

} // namespace

TEST_F(OptionChainWindowTest, ABlankRowOpensAnEmptyChainAndAFutureRowIsRefused) {
    // The watch's row is still all zero here, so the chain opens with its default header and no
    // series.
    ASSERT_EQ(chain->ShowView(0, nullptr), 1);
    EXPECT_EQ(Edit(Chain::kInstrumentEdit), "OPTCUR");
    EXPECT_EQ(Edit(Chain::kSymbolEdit), "SYMBOL");
    EXPECT_EQ(Edit(Chain::kExpiryEdit), "DDMMMYYYY");
    EXPECT_TRUE(chain->HeaderEdit(Chain::kExpiryEdit)->isEnabled());
    EXPECT_FALSE(chain->ChainShown());
    EXPECT_EQ(chain->LabelText(Chain::kInstrumentLabel), "-");
    // The window counts as active from its opening, even while it shows no chain.
    EXPECT_EQ(gApp.GetOptionChainActive(), 1);
    // The instrument list holds the options only.
    std::vector<std::pair<QString, int>> instruments;
    ASSERT_EQ(COptionChainModel::LoadInstruments(instruments), 1);
    // FUTCUR with id 201 is stored too and must be absent from the list.
    EXPECT_EQ(instruments, (std::vector<std::pair<QString, int>>{{"OPTCUR", 1001}}));
    // The grid's font is 14 pixels high, its whole character cell, as the column widths expect.
    EXPECT_EQ(win::CellHeight(chain->Grid()->GetFont()), 14);
    // While the chain is active the selected contract is its series, the typed instrument
    // standing in for the dashed label.
    const ContractDescriptor d = Selected();
    EXPECT_EQ(Field(d, Descriptor::kKind), "N");
    EXPECT_EQ(Field(d, Descriptor::kInstrument), "OPTCUR");
    // The edit shows the placeholder "SYMBOL", but the placeholder is not handed out as a symbol.
    EXPECT_EQ(Field(d, Descriptor::kSymbol), "");
    EXPECT_EQ(Field(d, Descriptor::kStrike), "");
    EXPECT_TRUE(m_boxes->Boxes().empty());

    // Cleared by hand first, so that the 0 checked at the end shows that the refused opening did
    // not set the flag again.
    gApp.SetOptionChainActive(0);
    watch->row = Row("FUTCUR", "USDINR", "29JAN2024", "", "");
    EXPECT_EQ(chain->ShowView(0, nullptr), 0);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, QString::fromLatin1(Chain::kNotFromThisRow));
    EXPECT_EQ(gApp.GetOptionChainActive(), 0);
}

TEST_F(OptionChainWindowTest, AnOptionRowBuildsItsSeriesWithTheRowsSideSelected) {
    OpenOnCall();
    EXPECT_TRUE(chain->ChainShown());
    EXPECT_TRUE(chain->TimerRunning());
    EXPECT_EQ(chain->LabelText(Chain::kInstrumentLabel), "OPTCUR");
    EXPECT_EQ(chain->LabelText(Chain::kSymbolLabel), "USDINR");
    EXPECT_EQ(chain->LabelText(Chain::kExpiryLabel), "29JAN2024");
    ASSERT_EQ(chain->Grid()->GetRowCount(), 2u);
    // The row was a CE of strike 82, so the cursor stands on the call side of row 0, the lower
    // strike.
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::Calls);
    EXPECT_EQ(chain->Cursor().GetRow(), 0);
    // The future is found by the series: FUTCUR, USDINR and the same expiry were stored with token
    // 1001.
    EXPECT_EQ(chain->Model().FuturesToken(), 1001);
    for (const int32_t token : {1010, 1011, 1012})
        EXPECT_EQ(ChainCount(token), 1) << token;

    // The update timer ages a change mark out; another timer leaves it.
    CGGrid& grid = *chain->Grid();
    // Writing a quantity puts a change mark on the cell. The assertion below makes sure there is a
    // mark before its ageing is tested.
    grid.SetItemLong(0, kCallColumns.bidQuantity, 9, 1);
    ASSERT_EQ(grid.HasItemHighlight(0, kCallColumns.bidQuantity), 1);
    win::SendMessage(chain->GetSafeHwnd(), win::WM_TIMER, Chain::kTimerId + 1, 0);
    EXPECT_EQ(grid.HasItemHighlight(0, kCallColumns.bidQuantity), 1);
    // Ends as soon as the mark is gone and after five ticks at the latest, so a mark that doesn't
    // age fails the next check instead of looping on.
    for (int tick = 0; tick < 5 && grid.HasItemHighlight(0, kCallColumns.bidQuantity); ++tick)
        win::SendMessage(chain->GetSafeHwnd(), win::WM_TIMER, Chain::kTimerId, 0);
    EXPECT_EQ(grid.HasItemHighlight(0, kCallColumns.bidQuantity), 0);

    // Other windows read the selected call whole.
    ContractDescriptor d = Selected();
    EXPECT_EQ(Field(d, Descriptor::kSymbol), "USDINR");
    EXPECT_EQ(Field(d, Descriptor::kStrike), "82.0000");
    EXPECT_EQ(Field(d, Descriptor::kOptionType), "CE");
    // The put of strike 83 is none: only the series.
    chain->Cursor().Select(COptionChainCursor::Puts, 1, 1);
    d = Selected();
    EXPECT_EQ(Field(d, Descriptor::kSymbol), "USDINR");
    EXPECT_EQ(Field(d, Descriptor::kStrike), "");

    // A strike text written with other decimals selects nothing.
    chain->HeaderEdit(Chain::kSymbolEdit)->setText("USDINR");
    // BuildChain takes the series from the header edits and the side to select from its arguments.
    // "82.00" equals 82.0000 as a number, but the text finds no strike, so the cursor stays on the
    // calls although a put was asked for.
    EXPECT_EQ(chain->BuildChain("82.00", "PE", 0), Chain::kBuilt);
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::Calls);
    EXPECT_EQ(chain->BuildChain("82.0000", "PE", 0), Chain::kBuilt);
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::Puts);
    // American types select their side too.
    EXPECT_EQ(chain->BuildChain("82.0000", "CA", 0), Chain::kBuilt);
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::Calls);
    EXPECT_EQ(chain->BuildChain("82.0000", "PA", 0), Chain::kBuilt);
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::Puts);
    // Each rebuild ended the old chain's subscriptions before making its own.
    for (const int32_t token : {1010, 1011, 1012})
        EXPECT_EQ(ChainCount(token), 1) << token;
    EXPECT_TRUE(m_boxes->Boxes().empty());
}

TEST_F(OptionChainWindowTest, AHeaderNamingNoSeriesPutsTheShownChainOrTheDefaultsBack) {
    ASSERT_EQ(chain->ShowView(0, nullptr), 1);
    // Placeholders still in the header: no chain, the defaults come back.
    chain->HeaderEdit(Chain::kInstrumentEdit)->setText("OPTCUR");
    // "SYMBOL" and "DDMMMYYYY" are still in the other two edits and name no series, so nothing is
    // built.
    EXPECT_EQ(chain->BuildChain(QString(), QString(), 0), Chain::kNoContracts);
    EXPECT_EQ(Edit(Chain::kSymbolEdit), "SYMBOL");
    EXPECT_FALSE(chain->ChainShown());

    OpenOnCall();
    // Neither text can match: no EURINR contract is stored, and February has no 31st day.
    chain->HeaderEdit(Chain::kSymbolEdit)->setText("EURINR");
    chain->HeaderEdit(Chain::kExpiryEdit)->setText("31FEB2024");
    EXPECT_EQ(chain->BuildChain(QString(), QString(), 0), Chain::kNoContracts);
    // The shown chain is kept after the failed build, and the header goes back to its series
    // rather than to the placeholders.
    EXPECT_EQ(Edit(Chain::kSymbolEdit), "USDINR");
    EXPECT_EQ(Edit(Chain::kExpiryEdit), "29JAN2024");
    EXPECT_TRUE(chain->ChainShown());
    // OpenOnCall had selected the calls. The failed build was given no strike and no type, and it
    // leaves no side selected.
    EXPECT_EQ(chain->Cursor().GetSide(), COptionChainCursor::NoSide);
}

TEST_F(OptionChainWindowTest, EscapeClosesTheChainAndEndsEverySubscription) {
    OpenOnCall();
    // Gives the chain an underlying token, 5, besides the future's 1001. With both set, the zeros
    // checked after closing are a real change.
    chain->Model().SetChainTokens(5, 1001);
    chain->CloseView();
    EXPECT_EQ(gApp.GetOptionChainActive(), 0);
    EXPECT_FALSE(chain->TimerRunning());
    EXPECT_FALSE(chain->ChainShown());
    EXPECT_EQ(Edit(Chain::kSymbolEdit), "SYMBOL");
    EXPECT_EQ(chain->Model().UnderlyingToken(), 0);
    EXPECT_EQ(chain->Model().FuturesToken(), 0);
    for (const int32_t token : {1010, 1011, 1012})
        EXPECT_EQ(ChainCount(token), 0) << token;
    // CloseView gives the kind's slot back at once, although the window object itself lives until
    // TearDown.
    EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndOptionChain, 0).bFree);
}

TEST_F(OptionChainWindowTest, PricesReachTheirLabelsOnlyForTheChainsTokens) {
    OpenOnCall();
    chain->Model().SetChainTokens(5, 1001);
    const win::HWND h = chain->GetSafeHwnd();
    // The order of the rows matters: each refused message is checked against the price the last
    // accepted one left. 825000000 for token 5 shows 82.5000; then token 6 and the value -1 are
    // answered 0 and the label still reads 82.5000. Token 5 is the underlying and 1001 the future,
    // so 5 is refused for the future's price.
    const struct {
        win::UINT message;
        int32_t value;
        int32_t token;
        win::LRESULT answer;
        int label;
        const char* shown;
    } cases[] = {
        {Msg::ChainAssetValue, 825000000, 5, 1, Chain::kUnderlyingPriceLabel, "82.5000"},
        {Msg::ChainAssetValue, 830000000, 6, 0, Chain::kUnderlyingPriceLabel, "82.5000"},
        {Msg::ChainAssetValue, -1, 5, 0, Chain::kUnderlyingPriceLabel, "82.5000"},
        {Msg::ChainUnderlyingPrice, 831200000, 1001, 1, Chain::kFuturePriceLabel, "83.1200"},
        {Msg::ChainUnderlyingPrice, 840000000, 5, 0, Chain::kFuturePriceLabel, "83.1200"},
    };
    for (const auto& c : cases) {
        // The value passes through uint32_t so that -1 travels as 0xFFFFFFFF and isn't widened
        // with its sign into a 64-bit WPARAM.
        EXPECT_EQ(win::SendMessage(h, c.message, win::WPARAM(uint32_t(c.value)), c.token), c.answer)
            << c.value;
        EXPECT_EQ(chain->LabelText(c.label), c.shown) << c.value;
    }
}

TEST_F(OptionChainWindowTest, MenuColoursAndSavedStateKeepTheCellsPairs) {
    ASSERT_EQ(chain->ShowView(0, nullptr), 1);
    const std::vector<Chain::MenuEntry> entries = chain->MenuEntries();
    ASSERT_EQ(entries.size(), 5u);
    // The menu texts name what a choice would do, so "Disable" and "Hide" mean that the highlight
    // and the grid lines are on. The entry with the empty text between them has no command to
    // name.
    EXPECT_EQ(entries[1].text, "Disable &HighLight");
    EXPECT_TRUE(entries[2].text.isEmpty());
    EXPECT_EQ(entries[3].text, "Hide &Grid Lines");
    EXPECT_EQ(entries[4].command, Chain::kCmdDefaultWidths);

    // A marked cell keeps its pair through a highlight switch; only the pair's colours change.
    CGGrid& grid = *chain->Grid();
    // Cell (0, 6) gets the rise pair directly, without a price. With the highlight off that pair
    // draws in the plain background, and with it on again in the rise background, while the cell's
    // pair number is not touched.
    grid.SetItemColorPair(0, 6, ChainPaint::kRisePair);
    chain->OnMenuCommand(Chain::kCmdHighlight);
    EXPECT_EQ(chain->MenuEntries()[1].text, "Enable &HighLight");
    EXPECT_EQ(grid.GetItemPairBkColor(0, 6), chain->Colours()[ChainLayout::Background]);
    chain->OnMenuCommand(Chain::kCmdHighlight);
    EXPECT_EQ(grid.GetItemPairBkColor(0, 6), chain->Colours()[ChainLayout::RiseBackground]);

    // The colour block goes out and comes in whole.
    ChainLayout::ColourBlock block{};
    // The window writes into the block through the pointer in LPARAM. That works with a local
    // array because SendMessage returns only after the message is handled.
    EXPECT_EQ(win::SendMessage(chain->GetSafeHwnd(), Msg::GetChainColours, 0,
                               reinterpret_cast<win::LPARAM>(block.data())),
              1);
    EXPECT_EQ(block, chain->Colours());
    // One colour is changed and the whole block sent back, so the other entries keep the values
    // just read.
    block[ChainLayout::Background] = win::RGB(1, 2, 3);
    win::SendMessage(chain->GetSafeHwnd(), Msg::SetChainColours, 0,
                     reinterpret_cast<win::LPARAM>(block.data()));
    EXPECT_EQ(chain->Colours()[ChainLayout::Background], win::RGB(1, 2, 3));

    // The saved state brings back the grid lines, the highlight and the header.
    chain->OnMenuCommand(Chain::kCmdGridLines);
    chain->OnMenuCommand(Chain::kCmdHighlight);
    chain->OnMenuCommand(Chain::kCmdHeader);
    const QByteArray state = chain->GetThemeState();
    // A second chain, created but not registered by the test, takes the state, so the result can't
    // come from the first window's own members.
    auto other = std::make_unique<win::Final<Chain>>();
    other->CreateHandle();
    other->ApplyThemeState(&state);
    EXPECT_EQ(other->GridLines(), 0);
    EXPECT_EQ(other->Highlight(), 0);
    EXPECT_EQ(other->GetCaption(), QString::fromLatin1(Chain::kTitle));
}

TEST_F(OptionChainWindowTest, ADoubleClickGoesToTheFirstOpenTargetOrNowhere) {
    OpenOnCall();
    std::vector<OrderPreset> launched;
    // The hook keeps a reference to the local vector, so it has to be cleared before the test
    // ends.
    gApp.m_fnOpenOrderWindow = [&](const OrderPreset& p) { launched.push_back(p); };
    // With no target window open the route answers 0 and launches nothing.
    EXPECT_EQ(chain->RouteSelectedContract(), 0);
    EXPECT_TRUE(launched.empty());

    // Opened from the last of the targets to the first: each takes precedence over the ones
    // opened before it.
    const struct {
        // Each target kind must show up in the preset as its own operation number, which is how
        // the test tells which window was chosen.
        int kind;
        int16_t operation;
    } targets[] = {{kWndMultiTradeCxlMod, 15},
                   {kWndCloseOutOrder, 16},
                   {kWndOfflineOrder, 10},
                   {kWndMultiLegOrder, 7}};
    // The windows stay open through the loop, so from the second round on the newest target has to
    // win over those already there.
    std::vector<std::unique_ptr<Recorder>> open;
    for (const auto& t : targets) {
        open.push_back(Open<Recorder>(t.kind, Msg::OpenOrPreset));
        open.back()->show();
        ASSERT_EQ(chain->RouteSelectedContract(), 1) << t.kind;
        // One route launches one order window: the number launched keeps step with the number of
        // targets opened.
        ASSERT_EQ(launched.size(), open.size());
        const OrderPreset& p = launched.back();
        EXPECT_EQ(p.operation, t.operation) << t.kind;
        EXPECT_EQ(p.side, 1);
        EXPECT_EQ(p.source, 2);
        EXPECT_STREQ(p.strike, "82.0000");
        EXPECT_STREQ(p.optionType, "CE");
    }

    // The inquiry window, shown, comes before them all and fetches the contract itself.
    auto inquiry = Open<Recorder>(kWndComInquiry, Msg::ContractForInquiry);
    inquiry->show();
    // Goes through the window message this time, which must give the same answer as the direct
    // call.
    EXPECT_EQ(win::SendMessage(chain->GetSafeHwnd(), Msg::RouteSelectedContract, 0, 0), 1);
    EXPECT_EQ(inquiry->count, 1);
    // Still four: the inquiry window was told instead, and no order window was launched for it.
    EXPECT_EQ(launched.size(), open.size());
    gApp.m_fnOpenOrderWindow = nullptr;
}

TEST_F(OptionChainWindowTest, AStoredLayoutStaysUnlessTheScreenWidthChangedOrItIsDamaged) {
    // Pairs of column and width for the 19 columns, 0 to 18. Column 0 has width 60 here and 27 by
    // default, so its width alone tells whether the stored layout was used. In the damaged case
    // the pair 0:60 is readable, yet the bad second pair makes the whole layout fall back to 27.
    const QString layout = QStringLiteral("0:60,1:45,2:45,3:42,4:35,5:35,6:45,7:45,8:35,9:47,10:35,"
                                          "11:45,12:45,13:35,14:35,15:42,16:45,17:45,18:27");
    const struct {
        QString stored;
        int widthChange;
        int width;
    } cases[] = {
        {layout, 0, 60},
        {layout, 1, 27},
        {QStringLiteral("0:60,1:x"), 0, 27},
    };
    for (const auto& c : cases) {
        chain.reset(); // it stores its own layout as it goes
        COptionChainModel::WriteColumnSettings(c.stored);
        // Stores a screen width equal to the present one or one pixel off; the single pixel is
        // enough for the layout to be dropped.
        CAppSettings().WriteCurrentUserValue(
            "OptionChainResolution", QString::number(gApp.ScreenSize().width() + c.widthChange));
        // A new window for each case, because the stored layout has to be read afresh.
        chain = Open<Chain>();
        ASSERT_EQ(chain->ShowView(0, nullptr), 1);
        EXPECT_EQ(chain->Grid()->GetColumnWidth(0), c.width) << c.stored.toStdString();
    }
}

TEST_F(OptionChainWindowTest, TheSubscriptionWindowSeesTheChainOnlyWhileItIsShown) {
    // SetUp has already shown the chain, so hiding it comes first. The handle must follow each
    // change: cleared, set to this window, cleared again.
    chain->hide();
    EXPECT_EQ(gApp.m_hShownOptionChain.load(), 0u);
    chain->show();
    EXPECT_EQ(gApp.m_hShownOptionChain.load(), chain->GetSafeHwnd());
    chain->hide();
    EXPECT_EQ(gApp.m_hShownOptionChain.load(), 0u);
}

TEST_F(OptionChainWindowTest, EscapeGoesFirstToAnOpenWindowOfTheStackingListNotToAFixture) {
    OpenOnCall();
    TestMainFrame main;
    // A shown frame of the stacking list of a kind, level and display mode (deleted with the
    // main frame).
    const auto frame = [](int kind, int level, std::uint8_t mode) {
        CMDIChild* f = CMDIChild::Create(FrameInfo(&CMDIChildView::kClass, kind, {0, 0, 300, 100}));
        EXPECT_TRUE(f);
        // The level is written into the frame and also given to InsertFrameByLevel below; the two
        // must agree for the list to be in the order of the levels.
        f->Placement().stackLevel = std::uint8_t(level);
        f->Placement().displayMode = mode;
        f->show();
        gApp.InsertFrameByLevel(f->GetSafeHwnd(), level);
        return f;
    };
    // A ticker above everything that the themes show, and an inquiry opened over the chain.
    CMDIChild* ticker = frame(kWndFOTicker, 51, kDisplayThemeShown);
    CMDIChild* inquiry = frame(kWndMktInq, 30, kDisplayNormal);

    // The inquiry takes the Escape and closes; the chain stays.
    chain->CloseView();
    EXPECT_EQ(gApp.GetOptionChainActive(), 1);
    EXPECT_TRUE(chain->ChainShown());
    // The closed frame is hidden but not yet deleted, so the pointer can still be used in the
    // clean-up below.
    EXPECT_FALSE(inquiry->isVisible());
    // Only the ticker is left: the chain closes and the ticker stays.
    chain->CloseView();
    EXPECT_EQ(gApp.GetOptionChainActive(), 0);
    EXPECT_TRUE(ticker->isVisible());
    // The stacking list is global and holds plain handles. They are taken out before the main
    // frame deletes the frames, so none is left behind for a later test.
    for (const CMDIChild* f : {ticker, inquiry})
        std::erase(gApp.m_StackedFrames, f->GetSafeHwnd());
}

// A broadcast that repeats the prices the chain shows changes nothing: the cells keep their
// texts, take the unchanged pair and no change mark, at price levels a cut conversion took for
// moves (1.1100, 4.0700, 0.0111, 8.1400).
TEST_F(OptionChainWindowTest, ARepeatedBroadcastLeavesThePricesAsTheyWere) {
    OpenOnCall();
    CGGrid& grid = *chain->Grid();
    // Compares the pairs 0 with 1, 1 with 2 and 2 with 0. Only if all three backgrounds differ
    // does a cell's colour tell which pair it has.
    for (int pair = 0; pair < 3; ++pair)
        ASSERT_NE(grid.GetBkColorEntry(pair), grid.GetBkColorEntry((pair + 1) % 3));
    // 7208 as the relay hands it on: local numbers but for the best bid and offer.
    const auto depth = [](std::initializer_list<std::array<int32_t, 6>> records) {
        // A head of 42 bytes and 214 for each record, so three records make 42 + 642 = 684 bytes.
        // The numbers are copied in bytewise because offsets such as 42 are not aligned for an
        // int32_t.
        QByteArray m(42 + 214 * int(records.size()), '\0');
        const auto local = [&](int at, auto v) { std::memcpy(m.data() + at, &v, sizeof v); };
        const auto wire = [&](int at, int32_t v) {
            Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + at, uint32_t(v));
        };
        local(10, TransCode::OnlyMbpBcast);
        local(38, int16_t(m.size()));
        local(40, int16_t(records.size()));
        int at = 42;
        for (const auto& [token, last, bidQty, bid, offerQty, offer] : records) {
            local(at, token);
            local(at + 4, int16_t(1));
            local(at + 12, last);
            local(at + 198, int32_t(10000000));
            wire(at + 56, bidQty);
            wire(at + 60, bid);
            wire(at + 116, offerQty);
            wire(at + 120, offer);
            at += 214;
        }
        return m;
    };
    const auto send = [&](const QByteArray& m) {
        // A new delivery and a new buffer copy are made for each send and handed over with the
        // message; the test does not release them.
        auto* delivery = new BcastDelivery;
        std::vector<SubscriptionEntry> entries(3);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Entry i belongs to record i of the message, so the tokens run 1010, 1011, 1012 in
            // the same order as the records below.
            entries[i].token = 1010 + int32_t(i);
            entries[i].marketKind = 1;
        }
        delivery->entries = std::make_shared<const std::vector<SubscriptionEntry>>(entries);
        delivery->market = 1;
        win::SendMessage(chain->GetSafeHwnd(), Msg::HostMessage,
                         reinterpret_cast<win::WPARAM>(delivery),
                         reinterpret_cast<win::LPARAM>(
                             gHandler.CopyToMessageBuffer(m.constData(), int(m.size()))));
    };
    // Each record is token, last price, bid quantity, bid, offer quantity, offer. Prices are in
    // units of 0.0000001: 11100000 shows as 1.1100 and 111000 as 0.0111.
    const QByteArray prices = depth({{1010, 11200000, 5, 11100000, 8, 40700000},
                                     {1011, 900000, 12, 111000, 3, 81400000},
                                     {1012, 10000000, 4, 40700000, 6, 81400000}});
    send(prices);
    ASSERT_EQ(grid.GetItemText(0, kCallColumns.bidPrice), "1.1100");
    ASSERT_EQ(grid.GetItemText(0, kPutColumns.offerPrice), "8.1400");
    // The first broadcast filled empty cells and may have marked them. The marks are cleared so
    // that any mark found later comes from the repeat.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 19; ++c)
            grid.SetItemHighlightTicks(r, c, 0);

    send(prices);
    // Row 1 is checked on the call side only, since strike 83 has no put.
    const struct {
        int row, column;
        const char* text;
    } cells[] = {
        {0, kCallColumns.bidPrice, "1.1100"}, {0, kCallColumns.offerPrice, "4.0700"},
        {0, kPutColumns.bidPrice, "0.0111"},  {0, kPutColumns.offerPrice, "8.1400"},
        {1, kCallColumns.bidPrice, "4.0700"}, {1, kCallColumns.offerPrice, "8.1400"},
        {0, kCallColumns.bidQuantity, "5"},   {0, kPutColumns.offerQuantity, "3"},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(grid.GetItemText(c.row, c.column), c.text) << c.text;
        // Entry 0 is the background of the unchanged pair; a price taken for a move would show one
        // of the other two.
        EXPECT_EQ(grid.GetItemPairBkColor(c.row, c.column), grid.GetBkColorEntry(0)) << c.text;
        EXPECT_EQ(grid.HasItemHighlight(c.row, c.column), 0) << c.text;
    }
    // As a dealer's screen of 1280 x 1024 shows it.
    ChainLayout::SetDefaultColumnWidths(grid, 1.6f, 1.7f);
    chain->resize(1280, 300);
    SaveGrab(chain->grab().toImage(), "options-chain-repeated.png");
}
