// The trade request: fetching a trade by user type and member category, the checks of an
// edited trade with their texts and field codes, sending, and reading the host's replies.

#include "orderbook/TradeRequest.h"
#include "localdb/OrderTradeRecords.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// FetchTrade turns this value into the text 28JAN2026, which the first test compares; change both
// together.
constexpr int32_t kExpiry28Jan2026 = 1454077800;

// The regular and auction books by trade number: the first side and, when present, the second.
class TradeDB : public RequestDB {
public:
    using Sides = std::vector<OrderTradeRecord>;
    // Takes part in the read count like the auction book's lookup, so a count of 0 means that
    // neither book was asked.
    int16_t ReadTrdIdxFillNo(int16_t, int32_t number, OrderTradeRecord* first,
                             OrderTradeRecord* other, int32_t* found) override {
        ++reads;
        return Read(regular, number, first, other, found);
    }
    int16_t ReadTrdIdxFillNoAuction(int16_t, int32_t number, OrderTradeRecord* first,
                                    OrderTradeRecord* other, int32_t* found) override {
        ++reads;
        return Read(auction, number, first, other, found);
    }
    // Gives the same answer as GetInstrumentInfo, so an instrument is known to both lookups or to
    // neither.
    int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) override {
        return GetInstrumentInfo(name, out);
    }
    std::map<int32_t, Sides> regular, auction;
    int reads = 0;

private:
    static int16_t Read(const std::map<int32_t, Sides>& book, int32_t number,
                        OrderTradeRecord* first, OrderTradeRecord* other, int32_t* found) {
        const auto it = book.find(number);
        // Not found is 2, found is 0. The caller's records and flag stay as they were when the
        // number is missing.
        if (it == book.end()) return 2;
        *first = it->second[0];
        *found = it->second.size() > 1;
        // The second record is written only when there is one, so a caller must look at the flag
        // before using it.
        if (*found) *other = it->second[1];
        return 0;
    }
};

// One side of trade `number`: 100 USDINR futures at 80.0025 between M1234 and M9999.
OrderTradeRecord Side(int32_t number, int16_t side, const char* member = "M1234") {
    OrderTradeRecord t{};
    t.iOrderTradeStatus = OrderKind::kTrade;
    SetFieldText(t.cInstrumentName, "FUTCUR");
    SetFieldText(t.cSymbol, "USDINR");
    SetFieldText(t.cSeries, "XX");
    t.lExpiryDate = kExpiry28Jan2026;
    // A future has no strike; -1 is stored and the fetched record shows it as the text "-1".
    t.lStrikePrice = -1;
    SetFieldText(t.cOptionType, "XX");
    SetFieldText(t.cBrokerId, member);
    // The opposite member is M9999 on either side, even when a test stores both sides as M1234's
    // own.
    SetFieldText(t.cOpBrokerId, "M9999");
    t.iBuySell = side;
    SetFieldText(t.cAccountNumber, side == 1 ? "C001" : "C002");
    SetFieldText(t.cParticipant, "P0001");
    t.cOpenClose = side == 1 ? 'O' : 'C';
    t.cCoverUncover = 'U';
    t.iMarketType = 1;
    t.lFillNumber = number;
    t.lFillQty = 100;
    t.lFillPrice = 800025000;
    return t;
}

class TradeRequestTest : public RequestFixture {
protected:
    void SetUp() override {
        RequestFixture::SetUp();
        tradeDb = ReplaceDatabase<TradeDB>();
        AddInstrument("FUTCUR", 201);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        // Side trades 100, four lots of 25. The quantities in the validation table are chosen
        // around these two numbers.
        Contract().contractValue = 25; // minimum lot
        Contract().regularLot = 25;
        db->participants["P0001"] = 'A';
        // P0002 differs from P0001 in this letter alone and is the one refused as inactive.
        db->participants["P0002"] = 'S';
        Session().m_nUserType = kUserDealer;

        KeepSentRequests(network, sent);
        // The link's state is asked for at each send, so clearing linkUp later in a test makes the
        // next send fail.
        GetHostTransaction()->SetInputs(LinkedHostInputs(network, linkUp));
    }
    void TearDown() override {
        // Must come before the members go: the inputs refer to network and linkUp, and the host
        // transaction is shared by the whole program.
        GetHostTransaction()->SetInputs({});
        RequestFixture::TearDown();
    }
    std::vector<int16_t> SentCodes() {
        // Posted messages reach sent only while events are pumped. The condition is always false,
        // so the full 50 ms pass, which also gives an unwanted message time to turn up.
        wintest::PumpUntil([] { return false; }, 50);
        std::vector<int16_t> codes;
        for (const QByteArray& m : sent)
            codes.push_back(reinterpret_cast<const MessageHeader*>(m.constData())->transCode);
        return codes;
    }
    // Pairs the text id with the field code; both are -1 when no error is set.
    static std::pair<int, int> Error(const CTradeRequest& r) {
        QString text;
        int code = 0;
        const int id = r.GetError(text, code);
        return {id, code};
    }
    int Fetch(CTradeRequest& r, int32_t number, TradeChangeRecord& record, int16_t kind = 1) {
        record = TradeChangeRecord{};
        record.requestKind = kind;
        return r.FetchTrade(number, record);
    }

    TradeDB* tradeDb = nullptr;
    wintest::Target network;
    bool linkUp = true;
    std::vector<QByteArray> sent;
};

// The trades are laid out so that each number takes another path: 7 has two own sides, 8 one side
// in both books, 9 is cancelled in the regular book, 10 is cancelled in the auction book, and 11
// and 12 are in neither.
TEST_F(TradeRequestTest, FetchFollowsTheBooksTheUserTypeAndTheMemberCategory) {
    tradeDb->regular[7] = {Side(7, 1), Side(7, 2)};
    tradeDb->regular[8] = {Side(8, 2)};
    tradeDb->auction[8] = {Side(8, 2)};
    tradeDb->regular[9] = {Side(9, 1)};
    tradeDb->regular[9][0].iOrderTradeStatus = OrderKind::kTradeCancelled;
    tradeDb->auction[10] = {Side(10, 1)};
    tradeDb->auction[10][0].iOrderTradeStatus = OrderKind::kTradeCancelled;
    CTradeRequest r;
    TradeChangeRecord t;

    // Trade number 0 fails before any read.
    EXPECT_EQ(Fetch(r, 0, t), 0);
    EXPECT_EQ(Error(r), std::pair(61763, 95));
    EXPECT_EQ(tradeDb->reads, 0);

    // Both sides own: own sides 3, both sides' accounts, flags and participants.
    EXPECT_EQ(Fetch(r, 7, t), 1);
    // The value adds up the sides: 1 for buy, 2 for sell, 3 for both.
    EXPECT_EQ(t.ownSides, 3);
    EXPECT_EQ(FieldText(t.buyAccount), "C001");
    EXPECT_EQ(FieldText(t.sellAccount), "C002");
    EXPECT_EQ(t.buyOpenClose, 'O');
    EXPECT_EQ(t.sellOpenClose, 'C');
    EXPECT_EQ(FieldText(t.buyMember), "M1234");
    // The stored sell record has M1234 as its own member too, so M9999 can only have come from an
    // opposite member's field.
    EXPECT_EQ(FieldText(t.sellMember), "M9999");
    EXPECT_EQ(FieldText(t.quantity), "100");
    EXPECT_EQ(FieldText(t.price), "80.0025000");
    EXPECT_EQ(FieldText(t.expiry), "28JAN2026");
    EXPECT_EQ(FieldText(t.strike), "-1");
    EXPECT_EQ(FieldText(t.marketType), "1");
    EXPECT_EQ(t.tradeNumber, 7);

    // A dealer's trade in one side: taken from the local book.
    EXPECT_EQ(Fetch(r, 8, t), 1);
    EXPECT_EQ(t.ownSides, 2);
    // A cancelled trade in the local book is refused; in the auction book it is not found.
    EXPECT_EQ(Fetch(r, 9, t), 0);
    EXPECT_EQ(Error(r), std::pair(61770, 93));
    EXPECT_EQ(Fetch(r, 10, t), 0);
    // The same error as for trade 11 below, which no book holds: a cancelled auction trade is
    // treated as absent.
    EXPECT_EQ(Error(r), std::pair(65051, 91));
    // A dealer never asks the host.
    EXPECT_EQ(Fetch(r, 11, t), 0);
    EXPECT_EQ(Error(r), std::pair(65051, 91));
    EXPECT_TRUE(SentCodes().empty());

    // A branch manager with one own side: the auction book, then the host, even though the
    // local book holds it.
    Session().m_nUserType = kUserBrMgr;
    tradeDb->auction.erase(8);
    EXPECT_EQ(Fetch(r, 8, t), 0);
    // The fetch returns 0 although the request went out: this error stands for waiting on the
    // host's details, not for a wrong number.
    EXPECT_EQ(Error(r), std::pair(61686, 71));
    tradeDb->auction[8] = {Side(8, 2)};
    EXPECT_EQ(Fetch(r, 8, t), 1); // the auction book answers any user type
    EXPECT_EQ(Fetch(r, 7, t), 1); // both sides own
    linkUp = false;
    EXPECT_EQ(Fetch(r, 12, t), 0);
    EXPECT_EQ(Error(r), std::pair(61722, 92));
    // One code only: trade 8 was asked for while the link was up, and the request for trade 12
    // failed on the broken link and left nothing behind.
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{1700});
}

// M5555 is another member. Trade 1 is wholly foreign, trade 2 is own on the sell side only, trade
// 3 is own on both.
TEST_F(TradeRequestTest, MemberCategoryFourTakesOnlyTheMembersOwnSides) {
    Session().m_nMemberCategory = kMemberCategory4;
    tradeDb->regular[1] = {Side(1, 1, "M5555")};
    tradeDb->regular[2] = {Side(2, 1, "M5555"), Side(2, 2)};
    tradeDb->regular[3] = {Side(3, 1), Side(3, 2)};
    CTradeRequest r;
    TradeChangeRecord t;
    EXPECT_EQ(Fetch(r, 1, t, 1), 0);
    // A modification and a cancellation are refused with different texts but the same field code.
    EXPECT_EQ(Error(r), std::pair(61743, 94));
    EXPECT_EQ(Fetch(r, 1, t, 2), 0);
    EXPECT_EQ(Error(r), std::pair(61708, 94));
    // Only the second record is the member's: only its side may be edited.
    EXPECT_EQ(Fetch(r, 2, t), 1);
    EXPECT_EQ(t.ownSides, 2);
    EXPECT_EQ(Fetch(r, 3, t), 1);
    EXPECT_EQ(t.ownSides, 3);
}

// One edit of the fetched trade 7 (both sides own) and the error it gives (0, 0: valid).
struct EditCase {
    const char* name;
    std::function<void(TradeChangeRecord&, TradeDB&)> edit;
    int textId;
    int code;
};

TEST_F(TradeRequestTest, ValidateChecksTheEditInOrder) {
    // Starting from 100 in lots of 25, 75 passes and 125 is refused as raised. 10 is neither a
    // full lot nor a multiple, and the text for the minimum lot wins; 60 is above the minimum and
    // so reaches the multiple check.
    const EditCase cases[] = {
        {"lowered by a lot", [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, "75"); },
         0, 0},
        {"only an account changed",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.sellAccount, "C009"); }, 0, 0},
        {"nothing changed", [](TradeChangeRecord&, TradeDB&) {}, 61768, 86},
        {"raised", [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, "125"); }, 61771,
         99},
        {"below the minimum lot",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, "10"); }, 10063, 101},
        {"not a lot multiple",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, "60"); }, 10040, 96},
        {"not digits", [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, "7X"); },
         10038, 8},
        {"empty quantity", [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.quantity, ""); },
         10038, 8},
        {"own id as account for a participant",
         [](TradeChangeRecord& t, TradeDB&) {
             SetFieldText(t.quantity, "75");
             // The account equals the member's own id while participant P0001 is still filled in,
             // and that combination is refused.
             SetFieldText(t.buyAccount, "M1234");
         },
         10066, 82},
        {"account placeholder",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.sellAccount, "Account"); }, 10067, 90},
        {"debarred account",
         [](TradeChangeRecord& t, TradeDB& d) {
             SetFieldText(t.buyAccount, "C005");
             // -5 is the answer that makes an account debarred; the loop puts back -2, with which
             // the other cases pass this check.
             d.debarredAnswer = -5;
         },
         65320, 89},
        {"unknown participant",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.sellParticipant, "P0404"); }, 10007,
         83},
        {"inactive participant",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.buyParticipant, "P0002"); }, 10008,
         84},
        {"unknown contract",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.symbol, "EURINR"); }, 10025, 2},
        // An instrument without an id is checked as a security.
        {"unknown instrument",
         [](TradeChangeRecord& t, TradeDB&) { SetFieldText(t.instrument, "FUTXXX"); }, 10025, 2},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The database is shared by the cases, so the trade and the debarred answer are set anew
        // before each one and no case depends on the one before.
        tradeDb->regular[7] = {Side(7, 1), Side(7, 2)};
        tradeDb->debarredAnswer = -2;
        CTradeRequest r;
        TradeChangeRecord t;
        ASSERT_EQ(Fetch(r, 7, t), 1);
        c.edit(t, *tradeDb);
        EXPECT_EQ(r.Validate(t), c.textId == 0 ? 1 : 0);
        // A valid edit leaves no error at all, which reads as -1 for both numbers and not as the
        // table's 0.
        EXPECT_EQ(Error(r), std::pair(c.textId == 0 ? -1 : c.textId, c.textId == 0 ? -1 : c.code));
    }
}

// Validate decides whether a send is allowed: its error blocks SendForDerivative, and a later
// successful Validate on the same request clears the way again.
TEST_F(TradeRequestTest, SendPostsOnlyAValidatedRequest) {
    tradeDb->regular[7] = {Side(7, 1), Side(7, 2)};
    CTradeRequest r;
    TradeChangeRecord t;
    ASSERT_EQ(Fetch(r, 7, t), 1);
    // An error still set sends nothing.
    EXPECT_EQ(r.Validate(t), 0);
    EXPECT_EQ(r.SendForDerivative(), 0);
    EXPECT_TRUE(SentCodes().empty());
    SetFieldText(t.quantity, "75");
    ASSERT_EQ(r.Validate(t), 1);
    // The series was not edited, so it must have been carried over from the fetched trade.
    EXPECT_EQ(FieldText(r.Edited().series), "XX");
    EXPECT_EQ(r.SendForDerivative(), 1);
    // A cancellation passes without any check.
    CTradeRequest c;
    ASSERT_EQ(Fetch(c, 7, t, 2), 1);
    // As a modification this would be refused as raised above 100; a cancellation does not look at
    // the quantity.
    SetFieldText(t.quantity, "99999");
    EXPECT_EQ(c.Validate(t), 1);
    EXPECT_EQ(c.SendForDerivative(), 1);
    // The modification (5445) was sent first, then the cancellation (5440). SentCodes also pumps,
    // so it has to run before sent[0] is read.
    EXPECT_EQ(SentCodes(), (std::vector<int16_t>{5445, 5440}));
    const auto* mod = reinterpret_cast<const TradeModMessage*>(sent[0].constData());
    // The body travels in wire order and needs FromWire, while SentCodes reads the header's code
    // as it stands.
    EXPECT_EQ(FromWire(mod->lNewQuantity), 75);
    EXPECT_EQ(FromWire(mod->lTradeNumber), 7);
}

TEST_F(TradeRequestTest, RepliesAreReadWithOrWithoutARequest) {
    TradeModMessage m{};
    m.header.transCode = 5446;
    m.header.length = sizeof m;
    m.lTradeNumber = ToWire(int32_t(4711));
    TradeChangeRecord t{};
    SpreadDetailsRecord order{};
    int code = 0;
    QString text;
    // A view, not a copy: the changes made to m further down are seen through the same bytes.
    const QByteArrayView bytes(reinterpret_cast<const char*>(&m), sizeof m);
    EXPECT_EQ(CTradeRequest::InterpretReply(bytes, t, order, code, text), 1);
    EXPECT_EQ(code, 5446);
    EXPECT_EQ(text, QStringLiteral("Trade Number  4711  requested."));
    // A short reply is given back unread.
    EXPECT_EQ(CTradeRequest::InterpretReply(bytes.first(60), t, order, code, text), 0);

    // Trade details become the fetched record.
    m.header.transCode = 1701;
    SetFieldText(m.cInstrument, "FUTCUR");
    m.lQuantity = ToWire(int32_t(50));
    m.cMarketType = '1';
    // Side and market type arrive as digit characters; '3' becomes the number 3 in ownSides.
    m.cSide = '3';
    m.lUserId = ToWire(int32_t(77));
    CTradeRequest r;
    // Unlike the static InterpretReply, TakeReply also stores the details in the request, where
    // Fetched finds them.
    EXPECT_EQ(r.TakeReply(bytes, t, order, code, text), 1);
    EXPECT_EQ(code, 1701);
    EXPECT_EQ(r.Fetched().fetchedQuantityValue, 50);
    // The sides the member may edit, the market type and the user come with the details.
    EXPECT_EQ(r.Fetched().ownSides, 3);
    EXPECT_EQ(FieldText(r.Fetched().marketType), "1");
    EXPECT_EQ(FieldText(r.Fetched().userId), "77");
}

} // namespace
