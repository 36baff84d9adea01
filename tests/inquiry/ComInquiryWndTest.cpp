// The common inquiry window: its fields for each inquiry kind, the checks at Enter with the
// field each sends the user back to, the contract resolved to its token, and the host's reply.

#include "inquiry/ComInquiryWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "inquiry/MbpInquiryTask.h"
#include "inquiry/MktInqTask.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatch.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/AwaitedReply.h"
#include "services/ContractDescriptorLayout.h"
#include "services/InstrumentIdMap.h"
#include "shell/SelectedContractSource.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <set>

namespace {

using namespace inqtest;
using ComInquiryWndW = CComInquiryWnd;

// Drives the criteria window through its own entry points and feeds it hand-made replies, with no
// exchange behind it. The fixture stores instruments and contracts so that typed names resolve to
// tokens 1001 to 1003; a test then opens a kind, fills fields, calls Submit and looks at the
// status line, the focus, the resolved tokens or the result windows. Requests are caught by a
// RequestRecorder where a test needs them, and Reply plays the host's part. Sessions, switches and
// the selected contract are process-wide, so TearDown and several tests clear what they set.
QString Text(int id) {
    return StringTable::LoadString(std::uint16_t(id));
}

class ComInquiryWndTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        // A static call: what it resets is not tied to one window, so without it a result could
        // depend on the tests run before.
        CMbpInquiryTask::ResetWindowToggle();
        Store(Instrument(1, "UNDIRD"));
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(202, "FUTIRT"));
        // This 1001 is an instrument's number; the contract token 1001 below belongs to another
        // kind of record and has nothing to do with it.
        Store(Instrument(1001, "OPTCUR"));
        Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
        Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2024, 2, 27)));
        // The strike is kept as a whole number with seven decimals implied: 20100000 is 2.01.
        // Tests type "2.01" and expect this contract.
        Store(Contract(1003, "OPTCUR", "USDINR", Expiry(2024, 1, 29), 20100000, "CA"));
    }
    // The selection is held in gHandler, which outlives the fixture. Left filled, it could fill
    // the criteria of a window that a later test opens.
    void TearDown() override {
        // The market watch's selection that a test made.
        gHandler.m_SelectedContract = ContractDescriptor{};
        InquiryFixture::TearDown();
    }
    std::unique_ptr<ComInquiryWndW> Open(int kind) {
        auto window = OpenWindow<ComInquiryWndW>(true);
        // EXPECT, not ASSERT: a fatal assertion returns without a value and so cannot stand in a
        // function that returns the window.
        EXPECT_EQ(window->ShowView(kind, nullptr), 1);
        return window;
    }
    // Gives the indexes of the fields not hidden themselves. isHidden() asks about the field's own
    // state; isVisible() would be false for each field as long as the window itself is not on
    // screen.
    static std::set<int> Shown(const ComInquiryWndW& w) {
        std::set<int> out;
        for (int i = 0; i < ComInquiryWndW::kFieldCount; ++i)
            if (!w.Field(i)->isHidden()) out.insert(i);
        return out;
    }
    static std::set<int> Enabled(const ComInquiryWndW& w) {
        std::set<int> out;
        // A hidden field is left out even if it is enabled, so this set is a subset of Shown().
        for (int i = 0; i < ComInquiryWndW::kFieldCount; ++i)
            if (!w.Field(i)->isHidden() && w.Field(i)->isEnabled()) out.insert(i);
        return out;
    }
    // Only puts the texts in. Where the other fields must follow a new instrument or book type,
    // the tests call OnFieldChanged themselves after it.
    static void Type(ComInquiryWndW& w, std::initializer_list<std::pair<int, const char*>> fields) {
        for (const auto& [field, text] : fields)
            w.Field(field)->setText(QString::fromLatin1(text));
    }
    // A reply of `length` bytes (at most those of a market-by-price reply) about a contract.
    static void Reply(ComInquiryWndW& w, int16_t code, int16_t error,
                      int length = int(sizeof(MbpReply)), int32_t token = 1001) {
        // One zeroed market-by-price record serves for each code the tests send, which is why
        // `length` may not exceed its size: posting more would read past it.
        MbpReply reply{};
        // The token goes through Wire into its place at offset 40, while the header's fields below
        // are assigned as plain numbers.
        Wire::PutU32(reinterpret_cast<uint8_t*>(&reply) + 40, uint32_t(token));
        reply.header.transCode = code;
        reply.header.errorCode = error;
        reply.header.length = int16_t(length);
        // The text is 19 characters long and is copied without its terminator; the zeroed record
        // behind it ends it.
        if (error) std::memcpy(reinterpret_cast<char*>(&reply) + 54, "Bad contract. Retry", 19);
        // The message is only queued here. Deliver() has the window handle it before this function
        // returns, while `reply` still exists.
        gHandler.PostDataMessage(&w, Msg::HostMessage, kMarketCD, &reply, length);
        Deliver();
    }
};

} // namespace

TEST_F(ComInquiryWndTest, EachKindShowsItsCaptionFieldsAndPresets) {
    // Numbers in `shown`, `enabled` and `texts` are field indexes. An empty `texts` or `books`
    // means that the row checks none, not that the window has none.
    struct Case {
        int kind;
        const char* caption;
        std::set<int> shown;
        std::set<int> enabled;
        std::vector<std::pair<int, const char*>> texts;
        QStringList books;
    };
    // In the first row fields 5 and 6, the strike and option type, are shown but not enabled: the
    // preset FUTCUR is a future and needs neither. In the row of kind 11 the empty text for field
    // 1 is a real expectation: that kind presets no instrument.
    const std::vector<Case> cases = {
        {1,
         "Market By Price",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {1, 2, 4, 7},
         {{0, "N"}, {1, "FUTCUR"}, {2, "SYMBOL"}, {4, "DDMMMYYYY"}, {7, "Regular Lot"}},
         {"Regular Lot", "Retail Debt"}},
        {2,
         "Mkt  Inquiry",
         {0, 1, 2, 3, 4, 5, 6, 9, 10},
         {1, 2, 4, 10},
         {{1, "FUTCUR"}, {4, "DDMMMYYYY"}, {10, "0"}},
         {"Regular Lot", "Odd Lot", "Retail Debt"}},
        {3,
         "Spread Market By Price",
         {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17},
         {1, 2, 4, 7, 11, 12, 14, 17},
         {{1, "FUTCUR"}, {11, "FUTCUR"}, {12, "SYMBOL"}, {14, "DDMMMYYYY"}},
         {"Regular Lot"}},
        {8,
         "Spread Activity Log",
         {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16},
         {1, 2, 4, 11, 12, 14},
         {},
         {"Regular Lot"}},
        {0,
         "Market By Order",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 8},
         {{0, "A"}, {1, "UNDIRD"}, {3, "GS"}, {7, "Auction"}, {8, "0"}},
         {"Auction"}},
        {11,
         "91 Day T Bill MBP",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {1, 2, 4, 7},
         {{1, ""}},
         {"Regular Lot", "Retail Debt"}},
        {6, "Previous Trades", {0, 1, 2, 3, 4, 5, 6}, {1, 2, 4}, {}, {}},
    };
    // One window goes through all the kinds, so each ShowView must also undo what the kind before
    // it showed, enabled and preset.
    auto window = OpenWindow<ComInquiryWndW>(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(window->ShowView(c.kind, nullptr), 1);
        EXPECT_EQ(window->GetCaption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(window->GetLabel(ComInquiryWndW::kTitleLabel)->text(),
                  QString::fromLatin1(c.caption));
        EXPECT_EQ(Shown(*window), c.shown);
        EXPECT_EQ(Enabled(*window), c.enabled);
        for (const auto& [field, text] : c.texts)
            EXPECT_EQ(window->FieldText(field), QString::fromLatin1(text)) << field;
        if (!c.books.isEmpty()) {
            QStringList books;
            CGEdit* book = window->Field(ComInquiryWndW::kBookTypeField);
            // The list is read by walking it: pick the first entry, then note the text and press
            // Down once for each expected entry. For kind 1 that reads "Regular Lot", then "Retail
            // Debt".
            book->SelectListItem(c.books.first(), 0, 0);
            for (int i = 0; i < c.books.size(); ++i) {
                books << book->text();
                book->SimulateKeyDown(win::VK_DOWN, 1, 0);
            }
            EXPECT_EQ(books, c.books);
        }
    }
}

// A market that lists no underlying security has no auction book to show by order: the window
// says so instead of leaving its fields grey.
class MarketByOrderWithoutUnderlyingsTest : public InquiryFixture {};

// Built on the plain fixture because ComInquiryWndTest stores the underlying UNDIRD in its SetUp,
// which would hide the case.
TEST_F(MarketByOrderWithoutUnderlyingsTest, TheWindowSaysWhyItShowsNothing) {
    Store(Instrument(201, "FUTCUR"));
    Store(Instrument(1001, "OPTCUR"));
    auto window = OpenWindow<ComInquiryWndW>(true);
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kMarketByOrder, nullptr), 1);
    const QString why = QStringLiteral(
        "Market By Order shows the auction book of underlying securities; this market lists none.");
    EXPECT_EQ(window->GetLabel(ComInquiryWndW::kStatusLabel)->text(), why);
    // With underlyings listed there is nothing to say.
    Store(Instrument(1, "UNDIRD"));
    // The same window is shown again after the instrument was stored: the market's list is looked
    // at on each ShowView, and the old explanation is taken away.
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kMarketByOrder, nullptr), 1);
    EXPECT_EQ(window->GetLabel(ComInquiryWndW::kStatusLabel)->text(), QString());
}

// ColumnPlace takes the column, the layout factor and the inquiry kind, and needs no window. At
// factor 1 column 2 runs from 190 to 280, so it is 90 wide, and column 10 from 840 to 890, so it
// is 50 wide.
TEST_F(ComInquiryWndTest, ColumnsFollowTheLayoutFactor) {
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(2, 1.0f, 1).left, 190);
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(2, 1.0f, 1).right, 280);
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(10, 1.0f, 1).left, 840);
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(10, 1.0f, 1).right, 890);
    // Market inquiry: no book type column, the auction number shrunk away, the interest moved.
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(8, 0.5f, 2).right -
                  ComInquiryWndW::ColumnPlace(8, 0.5f, 2).left,
              0);
    // The left edge is 535 at factor 0.5 in kind 2.
    EXPECT_EQ(ComInquiryWndW::ColumnPlace(9, 0.5f, 2).left, 375 + 160);
}

TEST_F(ComInquiryWndTest, ASpreadInquiryNeedsTheDerivativesLogon) {
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    auto window = OpenWindow<ComInquiryWndW>(false);
    EXPECT_EQ(window->ShowView(ComInquiryWndW::kSpreadMarketByPrice, nullptr), 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], Text(IDS_INQ_LOG_INTO_CD));
    // The refused window must give its place in the table of window kinds back, or the slot would
    // still count as taken.
    EXPECT_TRUE(gApp.m_WindowKinds.Slot(kWndComInquiry, 0).bFree);
}

TEST_F(ComInquiryWndTest, ChangingAFieldKeepsTheOthersConsistent) {
    auto window = Open(ComInquiryWndW::kMarketInquiry);
    Type(*window, {{ComInquiryWndW::kInstrumentField, "OPTCUR"}});
    // An option needs more than the future preset before it: the strike opens with its
    // placeholder, the option type gets CA, and the interest goes from "0" to "0.00".
    window->OnFieldChanged(ComInquiryWndW::kInstrumentField);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kStrikeField), "STRIKE");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kOptionTypeField), "CA");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kInterestField), "0.00");
    EXPECT_TRUE(window->Field(ComInquiryWndW::kStrikeField)->isEnabled());
    window->SetStatusText(IDS_INQ_NO_DATA);
    window->OnInputNotify(ComInquiryWndW::kSymbolField, 13, 0);
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_NO_DATA)) << "Enter keeps the status line";
    window->OnInputNotify(ComInquiryWndW::kSymbolField, 'A', 0);
    EXPECT_EQ(window->StatusText(), "") << "another key clears it";
    Type(*window, {{ComInquiryWndW::kInstrumentField, "NOSUCH"}});
    // The fields keep what OPTCUR gave them: a name that is not found must not clear or lock the
    // fields that depend on it.
    window->OnFieldChanged(ComInquiryWndW::kInstrumentField);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kStrikeField), "STRIKE")
        << "an unknown name changes nothing";
    // The expected letters run O, N, D, each different from the one before, so a letter left over
    // from the previous book would fail.
    for (const auto& [book, letter] :
         {std::pair{"Odd Lot", "O"}, {"Regular Lot", "N"}, {"Retail Debt", "D"}}) {
        Type(*window, {{ComInquiryWndW::kBookTypeField, book}});
        window->OnFieldChanged(ComInquiryWndW::kBookTypeField);
        EXPECT_EQ(window->FieldText(ComInquiryWndW::kMarketField), letter) << book;
    }
}

TEST_F(ComInquiryWndTest, EachFailedCheckNamesItsField) {
    // `focus` is the field the user is sent back to; -1 means the row does not check it.
    struct Case {
        int kind;
        std::vector<std::pair<int, const char*>> fields;
        int status;
        int focus;
    };
    // A field that still holds its placeholder (SYMBOL, DDMMMYYYY, STRIKE) counts as not filled
    // in. In kind 0 an auction number of "0" is invalid, while an empty one is reported as
    // missing. 31FEB2024 has the form of a date but is none. For a spread, 28JAN2024 in leg 2 lies
    // before leg 1's 29JAN2024. EURINR passes the field checks and fails only because no such
    // contract is stored.
    const std::vector<Case> cases = {
        {1, {{1, "NOSUCH"}}, IDS_INQ_INVALID_INSTRUMENT, 1},
        {1, {{2, "SYMBOL"}}, IDS_INQ_ALL_FIELDS, 2},
        {1, {{2, "USDINR"}}, IDS_INQ_ALL_FIELDS, 4},
        {1,
         {{1, "OPTCUR"}, {2, "USDINR"}, {4, "29JAN2024"}, {5, "STRIKE"}},
         IDS_INQ_ALL_FIELDS,
         -1},
        {0, {{2, "ABC"}, {8, "0"}}, IDS_ORDER_AUCTION_NUMBER_INVALID, 8},
        {0, {{2, "ABC"}, {8, ""}}, IDS_INQ_ALL_FIELDS, 8},
        {6,
         {{0, "A"}, {1, "UNDIRD"}, {2, "ABC"}, {3, "GS"}, {7, "Auction"}},
         IDS_ORDER_AUCTION_NUMBER_MISSING,
         -1}, // the field is not shown in this kind
        {0, {{2, "ABC"}, {8, "5"}, {7, "Regular Lot"}}, IDS_INQ_NOT_AVAILABLE, -1},
        {3, {{2, "USDINR"}, {4, "31FEB2024"}}, IDS_ORDER_CONTRACT_INVALID, 4},
        {3, {{2, "USDINR"}, {4, "29JAN2024"}}, IDS_INQ_ALL_FIELDS, 12},
        {3,
         {{2, "USDINR"}, {4, "29JAN2024"}, {12, "USDINR"}, {14, "DDMMMYYYY"}},
         IDS_INQ_ALL_FIELDS,
         14},
        {3,
         {{2, "USDINR"}, {4, "29JAN2024"}, {12, "USDINR"}, {14, "28JAN2024"}},
         IDS_INQ_LATER_EXPIRY,
         14},
        {1, {{2, "EURINR"}, {4, "29JAN2024"}}, IDS_INQ_NOT_VALID_CONTRACT, -1},
    };
    auto window = OpenWindow<ComInquiryWndW>(true);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Showing the kind again brings its presets back, so a row names only the fields in which
        // it differs from them.
        ASSERT_EQ(window->ShowView(c.kind, nullptr), 1);
        Type(*window, {});
        for (const auto& [field, text] : c.fields)
            window->Field(field)->setText(QString::fromLatin1(text));
        EXPECT_EQ(window->Submit(), 0);
        EXPECT_EQ(window->StatusText(), Text(c.status));
        if (c.focus >= 0) {
            // focusWidget() gives the child that last took the focus inside this window, so the
            // check holds even when the window is not the active one.
            EXPECT_EQ(window->focusWidget(), window->Field(c.focus))
                << window->focusWidget()->objectName().toStdString();
        }
        EXPECT_TRUE(window->Field(ComInquiryWndW::kInstrumentField)->isEnabled())
            << "criteria usable again";
    }
}

TEST_F(ComInquiryWndTest, AStrikeResolvesExactly) {
    RequestRecorder host;
    auto window = Open(ComInquiryWndW::kMarketByPrice);
    Type(*window, {{1, "OPTCUR"}});
    // This call also fills the option type with CA, which the stored contract has, so the test
    // need not type it.
    window->OnFieldChanged(ComInquiryWndW::kInstrumentField);
    // 2.01 has no exact binary form: multiplied by ten million as a double and cut to a whole
    // number it gives 20099999, and the contract stored at 20100000 would not be found.
    Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}, {5, "2.01"}});
    EXPECT_EQ(window->Submit(), 1) << window->StatusText().toStdString();
    // The unary plus makes a temporary number of the record's field, so that EXPECT_EQ does not
    // bind a reference to the field itself.
    EXPECT_EQ(+window->Leg1Criteria().token, 1003);
    EXPECT_TRUE(window->IsWaiting());

    // The same contract in leg 1 of a spread inquiry is known, so a selection goes to leg 2.
    auto spread = std::make_unique<win::Final<ComInquiryWndW>>();
    spread->CreateHandle();
    spread->ShowView(ComInquiryWndW::kSpreadMarketByPrice, nullptr);
    Type(*spread, {{1, "OPTCUR"}});
    spread->OnFieldChanged(ComInquiryWndW::kInstrumentField);
    Type(*spread, {{2, "USDINR"}, {4, "29JAN2024"}, {5, "2.01"}, {6, "CA"}});
    // The answer comes from the typed fields alone: no Submit has run in this window.
    EXPECT_TRUE(spread->Leg1IsKnownContract());
}

// Leg 2 is refused only when it expires before leg 1; the same day passes. Both legs then resolve
// to token 1001, which shows that the checks got past the expiries. What Submit returns is left
// open here.
TEST_F(ComInquiryWndTest, EqualExpiriesMakeASpread) {
    auto window = Open(ComInquiryWndW::kSpreadMarketByPrice);
    Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}, {12, "USDINR"}, {14, "29JAN2024"}});
    window->Submit();
    EXPECT_NE(window->StatusText(), Text(IDS_INQ_LATER_EXPIRY));
    EXPECT_EQ(+window->Leg1Criteria().token, 1001);
    EXPECT_EQ(+window->Leg2Criteria().token, 1001);
}

TEST_F(ComInquiryWndTest, ATaskThatCannotStartSaysDataNotAvailable) {
    // Without the logon this kind can still be shown, unlike a spread inquiry. The criteria are
    // valid as well, so the failure comes only when Submit tries to start the inquiry.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    auto window = Open(ComInquiryWndW::kMarketByPrice);
    Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}});
    EXPECT_EQ(window->Submit(), 0);
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_NO_DATA));
    EXPECT_EQ(window->GetFailureFlag(), 1);
    // A start that fails must unlock the criteria itself, since no reply will come to do it.
    EXPECT_TRUE(window->Field(ComInquiryWndW::kSymbolField)->isEnabled());
}

// Each window must remember its own locked fields. Were they kept in one shared place, the second
// Submit would overwrite what the first had noted, and one window would stay grey after its
// answer.
TEST_F(ComInquiryWndTest, TwoWaitingWindowsEachGetTheirFieldsBack) {
    RequestRecorder host;
    auto mbpWindow = OpenWindow<MbpView>(true, kWndMBP);
    for (const bool firstAnsweredFirst : {true, false}) {
        SCOPED_TRACE(firstAnsweredFirst);
        // Two inquiry windows (the common one and a derived one) wait at once.
        std::unique_ptr<ComInquiryWndW> first = std::make_unique<win::Final<ComInquiryWndW>>();
        std::unique_ptr<ComInquiryWndW> second = std::make_unique<win::Final<ComInquiryWndW>>();
        for (ComInquiryWndW* w : {first.get(), second.get()}) {
            w->CreateHandle();
            w->ShowView(ComInquiryWndW::kMarketByPrice, nullptr);
        }
        // Both windows are submitted before either is answered, so that the two waits overlap.
        for (ComInquiryWndW* w : {first.get(), second.get()}) {
            Type(*w, {{2, "USDINR"}, {4, "29JAN2024"}});
            ASSERT_EQ(w->Submit(), 1);
            ASSERT_TRUE(w->IsWaiting());
            EXPECT_FALSE(w->Field(ComInquiryWndW::kExpiryField)->isEnabled());
        }
        ComInquiryWndW* order[2] = {first.get(), second.get()};
        // The second pass answers in the reverse order, so the outcome cannot depend on the window
        // that asked last being answered last.
        if (!firstAnsweredFirst) std::swap(order[0], order[1]);
        for (ComInquiryWndW* w : order)
            Reply(*w, TransCode::MarketByPriceReply, 0);
        for (ComInquiryWndW* w : order) {
            EXPECT_FALSE(w->IsWaiting());
            EXPECT_TRUE(w->Field(ComInquiryWndW::kExpiryField)->isEnabled());
            EXPECT_TRUE(w->Field(ComInquiryWndW::kSymbolField)->isEnabled());
        }
    }
}

TEST_F(ComInquiryWndTest, AReplyReachesTheResultOrShowsTheRejection) {
    RequestRecorder host;
    auto result = OpenWindow<MbpView>(true, kWndMBP);
    auto window = Open(ComInquiryWndW::kMarketByPrice);
    Reply(*window, TransCode::MarketByPriceReply, 0);
    EXPECT_TRUE(result->answers.empty()) << "not waiting: given back and ignored";

    Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}});
    ASSERT_EQ(window->Submit(), 1);
    // Lets the queued messages run before the recorder is counted.
    Deliver();
    ASSERT_EQ(host.requests.size(), 1u);
    Reply(*window, TransCode::MarketByPriceReply, 0);
    EXPECT_EQ(result->answers.size(), 1u);
    EXPECT_EQ(result->token, 1001);

    Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}});
    ASSERT_EQ(window->Submit(), 1);
    // A non-zero error code makes the reply a rejection, although its code and contract are those
    // asked for.
    Reply(*window, TransCode::MarketByPriceReply, 16);
    // Of the reply's "Bad contract. Retry" only the first sentence is shown.
    EXPECT_EQ(window->StatusText(), "Bad contract.");
    // Still the one answer from before: a rejection is not passed on to the result window.
    EXPECT_EQ(result->answers.size(), 1u);
}

// The window takes only the answer to its own inquiry: of its code and its contract. One that
// never comes is given up after the time limit, and the status says so.
TEST_F(ComInquiryWndTest, AnInquiryTakesItsOwnAnswerOrSaysNoneCame) {
    // A reply has to match in both code and token while the window waits. Token 1002 is a stored
    // contract too, so it is turned away because it was not asked for, not because it is unknown.
    RequestRecorder host;
    auto mbp = OpenWindow<MbpView>(true, kWndMBP);
    auto inquiry = OpenWindow<MktInqView>(true);
    const struct {
        int kind;
        int16_t code;
        RecordingView* result;
    } cases[] = {{ComInquiryWndW::kMarketByPrice, TransCode::MarketByPriceReply, mbp.get()},
                 {ComInquiryWndW::kMarketInquiry, TransCode::MarketInquiryReply, inquiry.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto window = Open(c.kind);
        Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}});
        ASSERT_EQ(window->Submit(), 1);
        // Another contract's answer, and an answer of another code, are another window's.
        Reply(*window, c.code, 0, int(sizeof(MbpReply)), 1002);
        Reply(*window, TransCode::MarketByOrderReply, 0);
        EXPECT_TRUE(window->IsWaiting());
        EXPECT_TRUE(c.result->answers.empty());
        // The timer's message is sent by hand and handled before the call returns, so the test
        // does not have to sit out the limit.
        win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, ComInquiryWndW::kHostWaitTimer, 0);
        EXPECT_FALSE(window->IsWaiting());
        EXPECT_EQ(window->StatusText(), CAwaitedReply::kNoReplyText);
        EXPECT_TRUE(window->Field(ComInquiryWndW::kSymbolField)->isEnabled());
        // An answer after the limit is nobody's.
        Reply(*window, c.code, 0);
        // The code and the token match this time; the reply is dropped because the window no
        // longer waits.
        EXPECT_TRUE(c.result->answers.empty());
    }
}

TEST_F(ComInquiryWndTest, AReplyShorterThanItsRecordIsRefused) {
    RequestRecorder host;
    auto mbp = OpenWindow<MbpView>(true, kWndMBP);
    auto inquiry = OpenWindow<MktInqView>(true);
    struct Case {
        int kind;
        int16_t code;
        int length; // the record's
        RecordingView* result;
    } cases[] = {
        {ComInquiryWndW::kMarketByPrice, TransCode::MarketByPriceReply, int(sizeof(MbpReply)),
         mbp.get()},
        {ComInquiryWndW::kMarketInquiry, TransCode::MarketInquiryReply, int(sizeof(MktInqRecord)),
         inquiry.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto window = Open(c.kind);
        // One byte short, then the exact length. The second round also shows that a refused reply
        // ends the wait, since the same window can submit again.
        for (int length : {c.length - 1, c.length}) {
            Type(*window, {{2, "USDINR"}, {4, "29JAN2024"}});
            ASSERT_EQ(window->Submit(), 1);
            Deliver();
            Reply(*window, c.code, 0, length);
            if (length < c.length) {
                EXPECT_EQ(window->StatusText(), "Invalid reply from host: shorter than its record");
            }
        }
        // The short one is never shown; the whole one is.
        EXPECT_EQ(c.result->answers.size(), 1u);
        EXPECT_EQ(c.result->answers[0].data.size(), c.length);
    }
    // Two kinds with two lengths each: a reply that is too short does not make the window ask
    // again by itself.
    EXPECT_EQ(host.requests.size(), 4u);
}

TEST_F(ComInquiryWndTest, SelectedFuturesFillTheSpreadLegsAndSubmit) {
    gInstrumentIdMap().Set("FUTCUR", 201);
    gInstrumentIdMap().Set("UNDIRD", 1);
    auto window = Open(ComInquiryWndW::kSpreadMarketByPrice);
    // An underlying cannot be a leg of a spread, so this selection is turned down.
    Select("N", "UNDIRD", "ABC", "");
    EXPECT_EQ(window->OnContractSelected(), 0);
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_NOT_VALID_CONTRACT));

    // Leg 1 does not name a known contract yet, so the selection goes there and leg 2 keeps its
    // placeholders.
    Select("N", "FUTCUR", "USDINR", "27FEB2024");
    EXPECT_EQ(window->OnContractSelected(), 1);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kSymbolField), "USDINR");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kExpiryField), "27FEB2024");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kLeg2SymbolField), "SYMBOL") << "leg 2 still open";

    // Leg 1 now holds 27FEB2024, a known contract, so this selection is meant for leg 2. It
    // expires earlier and is refused, with the focus on leg 2's expiry.
    Select("N", "FUTCUR", "USDINR", "29JAN2024");
    EXPECT_EQ(window->OnContractSelected(), 0) << "leg 2 may not expire first";
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_LATER_EXPIRY));
    EXPECT_EQ(window->focusWidget(), window->Field(ComInquiryWndW::kLeg2ExpiryField));

    // Moving leg 1 to 29JAN2024 leaves it a known contract, token 1001, so the next selection goes
    // to leg 2 again, and this time 27FEB2024 is the later expiry.
    Type(*window, {{ComInquiryWndW::kExpiryField, "29JAN2024"}});
    Select("N", "FUTCUR", "USDINR", "27FEB2024");
    EXPECT_EQ(window->OnContractSelected(), 1);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kLeg2ExpiryField), "27FEB2024");
    // Nobody calls Submit here: the selection that completes leg 2 submits the inquiry, and that
    // resolves both tokens.
    EXPECT_EQ(+window->Leg1Criteria().token, 1001) << "submitted";
    EXPECT_EQ(+window->Leg2Criteria().token, 1002);
}

TEST_F(ComInquiryWndTest, DisableInquirySubmitsASelectedContractAtOnce) {
    RequestRecorder host;
    // With this switch on, ShowView submits the selected contract instead of waiting for criteria.
    // It returns 1 whether or not the window is shown, so the tests look at isHidden().
    gApp.m_bDisablePrimary = 1;
    auto window = OpenWindow<ComInquiryWndW>(true);
    Select("N", "FUTCUR", "USDINR", "29JAN2024");
    EXPECT_EQ(window->ShowView(ComInquiryWndW::kMarketByPrice, nullptr), 1);
    EXPECT_TRUE(window->isHidden()) << "asked without showing the criteria";
    EXPECT_EQ(+window->Leg1Criteria().token, 1001);
    EXPECT_TRUE(window->IsWaiting());

    Select("S", "FUTCUR", "USDINR", "29JAN2024");
    // Hidden first, so that isHidden() afterwards tells what this ShowView did and not what an
    // earlier one left.
    window->hide();
    EXPECT_EQ(window->ShowView(ComInquiryWndW::kMarketByPrice, nullptr), 1);
    EXPECT_FALSE(window->isHidden()) << "a spread row shows the criteria";

    // No EURINR contract is stored, so the request cannot be made and the criteria come up with
    // the reason.
    Select("N", "FUTCUR", "EURINR", "29JAN2024");
    window->hide();
    EXPECT_EQ(window->ShowView(ComInquiryWndW::kMarketByPrice, nullptr), 1);
    EXPECT_FALSE(window->isHidden()) << "a failed request shows the criteria";
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_NO_DATA));
    // The switch is process-wide; left on, it would make windows in later tests submit as soon as
    // they are shown.
    gApp.m_bDisablePrimary = 0;
    gHandler.m_SelectedContract = ContractDescriptor{};
}

TEST_F(ComInquiryWndTest, UserScopeFieldsFollowTheUserType) {
    struct Case {
        int market;
        short userType;
        int alternate;
        short userClass;
        int kind;
        std::array<bool, 3> enabled;
    };
    // Neighbouring rows differ in little, which shows what each value decides. A dealer's three
    // fields open with the alternate sign-on, but not in the activity log. A corporate manager's
    // member field is locked in class 2 and open in class 4. `enabled` lists member, branch and
    // user in this order.
    const Case cases[] = {
        {kMarketCD, kUserDealer, 0, 2, 1, {false, false, false}},
        {kMarketCD, kUserDealer, 1, 2, 1, {true, true, true}},
        {kMarketCD, kUserDealer, 1, 2, ComInquiryWndW::kActivityLog, {false, false, false}},
        {kMarketCD, kUserControl0, 0, 2, 1, {true, true, true}},
        {kMarketCD, kUserCorpMgr, 0, 2, 1, {false, true, true}},
        {kMarketCD, kUserCorpMgr, 0, 4, 1, {true, true, true}},
        {kMarketCD, kUserCorpMgr, 1, 3, 1, {true, false, false}},
        {kMarketCD, kUserCorpMgr, 0, 3, ComInquiryWndW::kPreviousTrades, {false, false, false}},
        {kMarketCD, kUserCorpMgr, 1, 2, ComInquiryWndW::kActivityLog, {false, false, false}},
        {kMarketCD, kUserBrMgr, 0, 2, 1, {false, false, true}},
        {kMarketCD, kUserBrMgr, 1, 2, 1, {true, true, true}},
        {kMarketCD, kUserBrMgr, 0, 2, ComInquiryWndW::kActivityLog, {false, false, false}},
        {kMarketCM, kUserDealer, 1, 2, 1, {true, true, true}},
        {kMarketCM, kUserCorpMgr, 0, 2, 1, {false, true, true}},
        {kMarketCM, kUserBrMgr, 0, 2, 1, {false, false, true}},
    };
    // The two methods take field numbers, so three fields of the common window can stand for
    // member, branch and user.
    constexpr int kMember = ComInquiryWndW::kSymbolField,
                  kBranch = ComInquiryWndW::kLeg2SymbolField, kUser = ComInquiryWndW::kExpiryField;
    auto window = OpenWindow<ComInquiryWndW>(true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        CMarketSession& s = gApp.m_Sessions[c.market];
        s.m_nUserType = c.userType;
        s.m_bAltSignOn = c.alternate;
        s.m_nMemberCategory = c.userClass;
        std::strcpy(s.m_szMemberId, "M0042");
        s.m_nBranch = 3;
        // The user numbers 11 and 22 differ on purpose: the text shown later tells which of the
        // two was used, 22 with the alternate sign-on and 11 without it.
        s.m_nUserId = 11;
        s.m_nUserIdCopy = 22;
        // The kind has to be set before the scope is applied, since the same user gets other
        // fields in the activity log or in previous trades.
        window->ShowView(c.kind, nullptr);
        if (c.market == kMarketCD)
            window->SetUserScopeFieldsCD(kMember, kBranch, kUser);
        else
            window->SetUserScopeFieldsCM(kMember, kBranch, kUser);
        EXPECT_EQ(window->Field(kMember)->isEnabled(), c.enabled[0]);
        EXPECT_EQ(window->Field(kBranch)->isEnabled(), c.enabled[1]);
        EXPECT_EQ(window->Field(kUser)->isEnabled(), c.enabled[2]);
        if (c.userType == kUserControl0) {
            // This user type is not tied to a member, so the member field starts blank.
            EXPECT_EQ(window->FieldText(kMember), "");
        } else {
            EXPECT_EQ(window->FieldText(kMember), "M0042");
            // For class 3 the texts of branch and user are not checked, only whether the fields
            // are enabled.
            if (c.userClass != 3) {
                EXPECT_EQ(window->FieldText(kBranch), "3");
                EXPECT_EQ(window->FieldText(kUser), c.alternate ? "22" : "11");
            }
        }
    }
    // Clears all the sessions, since the rows wrote into more than one and the values would
    // outlive the test.
    for (CMarketSession& s : gApp.m_Sessions) {
        s.m_nUserType = 0;
        s.m_bAltSignOn = 0;
        s.m_nMemberCategory = 0;
        s.m_szMemberId[0] = 0;
        s.m_nBranch = 0;
        s.m_nUserId = s.m_nUserIdCopy = 0;
    }
}

TEST_F(ComInquiryWndTest, TheContextMenuOffersConfigurationAndTheCaption) {
    // Collects the entries' texts in menu order, the empty one in the middle included, so the menu
    // of kind 1 counts three entries.
    auto texts = [](const ComInquiryWndW& w) {
        QStringList out;
        for (const ComInquiryWndW::MenuEntry& e : w.MenuEntries())
            out << e.text;
        return out;
    };
    auto window = Open(ComInquiryWndW::kMarketByPrice); // no frame, so no caption
    EXPECT_EQ(texts(*window), (QStringList{"System Config&uration", "", "&Show Caption"}));
    window->OnMenuCommand(ComInquiryWndW::kCmdToggleCaption);
    // The entry is named for what it will do next: once the caption is on, it offers to hide it.
    EXPECT_EQ(texts(*window).last(), "&Hide Caption");
    window->ShowView(ComInquiryWndW::kAuctionInquiry, nullptr);
    EXPECT_EQ(texts(*window).size(), 1) << "kind 9 keeps only the caption";
}

TEST_F(ComInquiryWndTest, ASelectedSpreadFillsBothLegs) {
    SpdContractRecord spread{};
    spread.leg1Token = 1001;
    spread.leg2Token = 1002;
    SetFieldText(spread.leg1Instrument, "FUTCUR");
    SetFieldText(spread.leg1Symbol, "USDINR");
    SetFieldText(spread.leg1OptionType, "XX");
    spread.leg1Expiry = Expiry(2024, 1, 29);
    // The legs are futures, stored here with strike -1 and option type XX.
    spread.leg1Strike = -1;
    SetFieldText(spread.leg2Instrument, "FUTCUR");
    SetFieldText(spread.leg2Symbol, "USDINR");
    SetFieldText(spread.leg2OptionType, "XX");
    spread.leg2Expiry = Expiry(2024, 2, 27);
    spread.leg2Strike = -1;
    Store(ComRec::SPD_CONTRACT, spread);
    // These tokens lead from the selected row to the stored spread record: they match its
    // leg1Token and leg2Token.
    CMarketWatch::Process().spreadTokens[0] = 1001;
    CMarketWatch::Process().spreadTokens[1] = 1002;
    // The selection carries no expiry, so the two dates expected below can only come from the
    // spread's record.
    Select("S", "FUTCUR", "USDINR", "");

    auto window = Open(ComInquiryWndW::kSpreadMarketByPrice);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kExpiryField), "29JAN2024");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kLeg2SymbolField), "USDINR");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kLeg2ExpiryField), "27FEB2024");

    // Wipes both expiries, one to its placeholder and one to nothing, so that the next call is
    // seen to fill them again.
    Type(*window,
         {{ComInquiryWndW::kExpiryField, "DDMMMYYYY"}, {ComInquiryWndW::kLeg2ExpiryField, ""}});
    EXPECT_EQ(window->OnContractSelected(), 1);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kExpiryField), "29JAN2024");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kLeg2ExpiryField), "27FEB2024");

    gApp.m_bDisablePrimary = 1;
    window->hide();
    // With the switch on, a selected spread is submitted from ShowView like a single contract,
    // here with both tokens resolved.
    EXPECT_EQ(window->ShowView(ComInquiryWndW::kSpreadMarketByPrice, nullptr), 1);
    EXPECT_EQ(+window->Leg1Criteria().token, 1001) << "submitted at once";
    EXPECT_EQ(+window->Leg2Criteria().token, 1002);
    gApp.m_bDisablePrimary = 0;
    CMarketWatch::Process().spreadTokens[0] = CMarketWatch::Process().spreadTokens[1] = 0;
    gHandler.m_SelectedContract = ContractDescriptor{};
}

namespace {

// The options chain as the inquiry window sees it: a window of kind 77 that hands out the
// contract selected in it.
class ChainSource : public CMDIChildView, public CSelectedContractSource {
public:
    // The window kind is what marks this view as the options chain.
    ChainSource() { m_nWindowKind = kWndOptionChain; }
    // Returns 1 even when `selected` is empty, so whoever asks must judge by the contract's
    // contents whether something is selected.
    int GetSelectedContract(ContractDescriptor& out) override {
        out = selected;
        return 1;
    }
    ContractDescriptor selected{};
};

// Makes the market watch's selection the chain's.
void SelectInChain(ChainSource& chain, const char* instrument, const char* symbol,
                   const char* expiry, const char* strike = "", const char* optionType = "") {
    // Select() writes to the market watch's selection. It is put aside first and put back after
    // the copy, so the chain's selection changes and the market watch's does not.
    const ContractDescriptor kept = gHandler.m_SelectedContract;
    Select("N", instrument, symbol, expiry, strike, optionType);
    chain.selected = gHandler.m_SelectedContract;
    gHandler.m_SelectedContract = kept;
}

} // namespace

TEST_F(ComInquiryWndTest, WhileTheOptionsChainIsActiveItsSelectionFillsTheCriteria) {
    RequestRecorder host;
    gInstrumentIdMap().Set("FUTCUR", 201);
    gInstrumentIdMap().Set("OPTCUR", 1001);
    auto chain = OpenWindow<ChainSource>(false);
    // A future of another expiry: had the window read this selection, the fields below would show
    // FUTCUR and 27FEB2024 instead of the option.
    Select("N", "FUTCUR", "USDINR", "27FEB2024"); // the market watch's, passed over
    // From here on the window asks the chain. The flag is process-wide and is cleared at the end
    // of the test.
    gApp.SetOptionChainActive(1);

    SelectInChain(*chain, "OPTCUR", "USDINR", "29JAN2024", "2.01", "CA");
    auto window = Open(ComInquiryWndW::kMarketByPrice);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kInstrumentField), "OPTCUR");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kSymbolField), "USDINR");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kExpiryField), "29JAN2024");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kStrikeField), "2.01");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kOptionTypeField), "CA");

    // A chain showing no strike selected gives only its instrument.
    SelectInChain(*chain, "OPTCUR", "", "");
    window->hide();
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kMarketInquiry, nullptr), 1);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kMarketField), "N");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kInstrumentField), "OPTCUR");
    // The symbol goes back to its placeholder; USDINR from the selection before must not stay
    // behind.
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kSymbolField), "SYMBOL");

    // "Disable Inquiry": the chain's contract is asked for at once; without one the criteria
    // show with "Data not available".
    gApp.m_bDisablePrimary = 1;
    SelectInChain(*chain, "OPTCUR", "USDINR", "29JAN2024", "2.01", "CA");
    window->hide();
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kMarketByPrice, nullptr), 1);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(+window->Leg1Criteria().token, 1003);
    // The market watch still has its future selected, yet it is not asked for in place of the
    // chain's missing contract: the criteria come up instead.
    SelectInChain(*chain, "OPTCUR", "", "");
    window->hide();
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kMarketByPrice, nullptr), 1);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->StatusText(), Text(IDS_INQ_NO_DATA));
    gApp.m_bDisablePrimary = 0;

    // 1272 takes the chain's contract into a spread inquiry's first leg.
    SelectInChain(*chain, "FUTCUR", "USDINR", "29JAN2024");
    window->hide();
    ASSERT_EQ(window->ShowView(ComInquiryWndW::kSpreadMarketByPrice, nullptr), 1);
    // With placeholders in leg 1 it names no known contract, so the next selection goes to leg 1
    // and not to leg 2. The fields can then only be filled by OnContractSelected.
    Type(*window,
         {{ComInquiryWndW::kSymbolField, "SYMBOL"}, {ComInquiryWndW::kExpiryField, "DDMMMYYYY"}});
    EXPECT_EQ(window->OnContractSelected(), 1);
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kSymbolField), "USDINR");
    EXPECT_EQ(window->FieldText(ComInquiryWndW::kExpiryField), "29JAN2024");

    gApp.SetOptionChainActive(0);
    gHandler.m_SelectedContract = ContractDescriptor{};
}
