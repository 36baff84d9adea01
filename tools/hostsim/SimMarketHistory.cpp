// The market's day as the inquiries ask it: an order's status and details, the activity log of a
// contract's orders and trades, its previous trades with their summary, and the net positions of
// the trades. Orders and trades are told as the journal and the trades hold them.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"

#include <QMap>

#include <algorithm>

using namespace SimMarketLayout;

namespace {

// Answers inquiries about the day by scanning m_journal, m_trades and m_book, without changing
// them. The journal holds events in sequence, so the activity log shows a row per event and an
// order's latest event gives its status; m_trades holds a trade's current activity, which lets the
// trade inquiries leave out cancelled ones and use modified quantities. The two paged inquiries
// first collect the indexes of matching entries, let PageOf choose up to four, and put each index
// in its row as the key for the next request. Net positions page by token instead.
constexpr int kRows = 4; // activities and trades a page

bool IsOrderEvent(int code) {
    return code == 2073 || code == 2074 || code == 2075 || code == 2231;
}
// These are the order events after which nothing is left to trade: OrderStatus then reports zero
// left, and ActivityLog marks the row "OC". Both codes must also be in IsOrderEvent, or the
// callers would not reach this test.
bool Closes(int code) {
    return code == 2075 || code == 2231;
}

// A page's place: the index of what a row shows, written as its continuation key (the host's
// own bytes, which the station sends back as they came).
QByteArray PlaceKey(qint32 index) {
    // The index fills the first four bytes and the rest stay zero. It names a position in the list
    // being paged, journal or trades, so a key fits just the inquiry that issued it and holds as
    // long as earlier entries keep their positions.
    QByteArray key(8, '\0');
    Put32(key, 0, index);
    return key;
}

// The rows of a page from the places that qualify (in order), as the direction asks: the first
// (' ', 'H'), the last ('E'), those after ('D') or before ('U') the place the key names.
QList<qint32> PageOf(const QList<qint32>& places, char direction, const QByteArray& key) {
    // With places 2, 5, 9, 11, 14, 20 the first page is 2, 5, 9, 11 and 'E' gives 9, 11, 14, 20.
    // From key 9, 'D' gives 11, 14, 20 and 'U' gives 2, 5. The key itself is excluded, and it need
    // not be among the places, so a change of criteria between pages does no harm.
    const qint32 from = Get32(key, 0);
    QList<qint32> page;
    if (direction == 'E') return places.mid(std::max<qsizetype>(0, places.size() - kRows));
    if (direction == 'D') {
        for (const qint32 p : places)
            if (p > from && page.size() < kRows) page.append(p);
        return page;
    }
    if (direction == 'U') {
        // Everything before the key is gathered and then cut to its last four, so paging up shows
        // the rows nearest the key and not the first of the day.
        for (const qint32 p : places)
            if (p < from) page.append(p);
        return page.mid(std::max<qsizetype>(0, page.size() - kRows));
    }
    return places.mid(0, kRows);
}

// Whether an order's or a trade's account answers an inquiry's account text: every account
// ("ALL" or none), a client's ("ALL CLIENT", "CLIENT A/C"), or the one named.
bool AccountAnswers(const QByteArray& asked, const QByteArray& account, bool client) {
    // "ALL" is compared whole, so "ALL CLIENT" is not taken for it and reaches the prefix test
    // below. Any other text must equal the account exactly.
    if (asked.isEmpty() || asked == "ALL") return true;
    if (asked.startsWith("ALL CLIENT") || asked.startsWith("CLIENT A/C")) return client;
    return account == asked;
}

} // namespace

// --- one order ---

void SimMarket::OrderStatus(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kReply = 1031, kFillsAt = 120, kFillSize = 30;
    // (1001 - 120) / 30 gives 29 fills, a reply of at most 990 bytes.
    constexpr int kMostFills = (1001 - kFillsAt) / kFillSize;
    const double number = GetDouble(request, 50);
    const QByteArray member = SimWire::Text(request, 42, 5);
    const QByteArray* order = nullptr;
    // The loop does not stop at the first match: a later event overwrites the pointer, so the
    // order is told as its last modification or closing left it. The pointer stays good because
    // nothing here changes the journal.
    for (const QByteArray& m : m_journal)
        if (IsOrderEvent(SimWire::Code(m)) && GetDouble(m, Ord::kNumber) == number) order = &m;
    // Another member's order is refused with the same text as one that does not exist.
    if (!order || SimWire::Text(*order, Ord::kBroker, 5) != member) {
        reply(Refusal(kReply, now, kNotFound, "Order does not exist."));
        return;
    }
    const QByteArray& o = *order;
    QList<const QByteArray*> fills;
    for (const Trade& t : m_trades)
        if (GetDouble(t.message, Trd::kNumber) == number && t.activity != kTradeCancelled &&
            fills.size() < kMostFills)
            fills.append(&t.message);
    qint32 filled = 0;
    for (const QByteArray* t : fills)
        filled += Get32(*t, Trd::kFillQuantity);
    QByteArray m = SimWire::Message(kReply, kFillsAt + kFillSize * int(fills.size()), now);
    Put16(m, 42, Get16(o, Ord::kBookType));
    CopyField(m, 44, o, Ord::kToken, 4);
    CopyField(m, 48, o, Ord::kPrice, 4);
    CopyField(m, 60, o, Ord::kGoodTill, 4);
    Put32(m, 64, filled);
    m[68] = o[Ord::kTerms];
    CopyField(m, 70, o, Ord::kNumber, 8);
    // The side goes out as a digit character here, while the order message holds it as a 16-bit
    // number: side 1 becomes '1'.
    m[78] = char('0' + Get16(o, Ord::kSide));
    m[79] = o[Ord::kOpenClose];
    CopyField(m, 80, o, Ord::kAccount, 10);
    // A volume of 100 with fills of 30 and 20 leaves 50. Once the order is closed the answer is 0,
    // whatever was unfilled.
    const qint32 left = Closes(SimWire::Code(o)) ? 0 : Get32(o, Ord::kVolume) - filled;
    CopyField(m, 90, o, Ord::kDisclosed, 4);
    // What is left of its disclosed part as the book holds it.
    const int booked = FindOrder(number);
    // An order no longer in the book has no disclosed remainder there, so what is left of the
    // whole order stands in for it. A closed order with 50 disclosed thus gives min(50, 0) = 0.
    Put32(m, 94,
          std::min(Get32(o, Ord::kDisclosed),
                   booked >= 0 ? Get32(m_book[booked].message, Ord::kDisclosedLeft) : left));
    Put32(m, 98, left);
    CopyField(m, 102, o, Ord::kProClient, 2);
    CopyField(m, 104, o, Ord::kParticipant, 12);
    Put16(m, 118, int(fills.size()));
    for (int i = 0; i < fills.size(); ++i) {
        const QByteArray& t = *fills[i];
        const int at = kFillsAt + kFillSize * i;
        CopyField(m, at, t, Trd::kFill, 4);
        CopyField(m, at + 4, t, Trd::kFillQuantity, 4);
        CopyField(m, at + 8, t, Trd::kFillPrice, 4);
        CopyField(m, at + 20, t, Trd::kTime, 4);
    }
    reply(m);
}

void SimMarket::OrderDetails(const QByteArray& request, qint32 now, const Reply& reply) const {
    // 1710 asks for an order to modify, 1720 for one to cancel: the book's regular order as it
    // stands.
    const int code = SimWire::Code(request) + 1;
    // Unlike OrderStatus, which finds an order in the journal even after it has closed, this needs
    // the order in the book, since it is to be modified or cancelled. The index must be tested for
    // being negative before it is used.
    const int at = FindOrder(GetDouble(request, 50));
    if (at < 0 || m_book[at].kind != Kind::Regular ||
        SimWire::Text(m_book[at].message, Ord::kBroker, 5) != SimWire::Text(request, 42, 5)) {
        reply(Refusal(code, now, kNotFound, "Order does not exist."));
        return;
    }
    reply(Answered(m_book[at].message, code, now));
}

// --- the activity log ---

void SimMarket::ActivityLog(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kReply = 1051, kRecordsAt = 42, kRecordSize = 74;
    const qint32 token = Get32(request, 40);
    const QByteArray member = SimWire::Text(request, 46, 5);
    const int branch = Get16(request, 52);
    const qint32 user = Get32(request, 54);
    const QByteArray account = SimWire::Text(request, 58, 10);
    // The length checks let a shorter request through: it then gets both opening and closing
    // activities, from the first page.
    const char openClose = request.size() > 69 ? request[69] : 'A';
    const char direction = request.size() > 86 ? request[86] : 'H';
    // The activities of the contract's regular orders and trades that the criteria select.
    QList<qint32> places;
    for (qint32 i = 0; i < m_journal.size(); ++i) {
        const QByteArray& m = m_journal[i];
        const int code = SimWire::Code(m);
        const bool order = IsOrderEvent(code);
        if (!order && code != 2222 && code != 2282 && code != 2287) continue;
        // Orders and trades keep the same fields at different offsets, so the lambda takes both
        // and picks by the kind of the current entry.
        const auto text = [&](int orderAt, int tradeAt, int width) {
            return SimWire::Text(m, order ? orderAt : tradeAt, width);
        };
        const char oc = m[order ? Ord::kOpenClose : Trd::kOpenClose];
        // An order states whether it is a client's by its flag, where 1 means client. For a trade
        // it is worked out: an account other than the member's own code is a client's.
        const bool client = order ? Get16(m, Ord::kProClient) == 1
                                  : text(Ord::kAccount, Trd::kAccount, 10) != member;
        if (Get32(m, order ? Ord::kToken : Trd::kToken) == token &&
            text(Ord::kBroker, Trd::kBroker, 5) == member &&
            (branch == 0 || branch == SimLogon::kBranch) &&
            (user == 0 || Get32(m, order ? Ord::kTrader : Trd::kTrader) == user) &&
            AccountAnswers(account, text(Ord::kAccount, Trd::kAccount, 10), client) &&
            (openClose == 'A' || openClose == oc))
            places.append(i);
    }
    const QList<qint32> page = PageOf(places, direction, request.mid(78, 8));
    QByteArray r = SimWire::Message(kReply, kRecordsAt + kRecordSize * int(page.size()), now);
    Put16(r, 40, int(page.size()));
    for (int i = 0; i < page.size(); ++i) {
        const QByteArray& m = m_journal[page[i]];
        const int code = SimWire::Code(m);
        const int at = kRecordsAt + kRecordSize * i;
        const bool buy = Get16(m, IsOrderEvent(code) ? Ord::kSide : Trd::kSide) == kBuy;
        if (IsOrderEvent(code)) {
            CopyField(r, at, m, Ord::kTrader, 4);
            CopyField(r, at + 4, m, Ord::kParticipant, 12);
            r[at + 17] = m[Ord::kOpenClose];
            CopyField(r, at + 20, m, Ord::kNumber, 8);
            CopyField(r, at + 28, m, Ord::kSide, 2);
            CopyField(r, at + 30, m, Ord::kVolume, 4);
            const qint32 price = Get32(m, Ord::kPrice);
            // A buy's price is sent negative and a sell's positive, for orders and trades alike: a
            // buy at 10050 becomes -10050.
            Put32(r, at + 34, buy ? -price : price);
            r[at + 38] = m[Ord::kTerms];
            CopyField(r, at + 40, m, Ord::kGoodTill, 4);
            CopyField(r, at + 44, m, Ord::kDisclosed, 4);
            // The replacement must be two characters long, or the bytes after it would shift. Code
            // 2073 has no mark and gets two spaces.
            r.replace(at + 60, 2, code == 2074 ? "OM" : Closes(code) ? "OC" : "  ");
        } else {
            CopyField(r, at, m, Trd::kTrader, 4);
            CopyField(r, at + 4, m, Trd::kParticipant, 12);
            r[at + 17] = m[Trd::kOpenClose];
            CopyField(r, at + 20, m, Trd::kNumber, 8);
            CopyField(r, at + 28, m, Trd::kSide, 2);
            CopyField(r, at + 30, m, Trd::kFillQuantity, 4);
            const qint32 price = Get32(m, Trd::kFillPrice);
            Put32(r, at + 34, buy ? -price : price);
            CopyField(r, at + 56, m, Trd::kFill, 4);
            // Modified and cancelled trades are marked by their message code; for 2222 the two
            // activity characters come from the trade message itself.
            r.replace(at + 60, 2,
                      code == 2287   ? "TM"
                      : code == 2282 ? "TC"
                                     : m.mid(Trd::kActivity, 2));
        }
        r[at + 18] = 'U';
        CopyField(r, at + 62, m, 4, 4); // when it happened
        // The key is the journal index, not the row's place on the page, so the next request can
        // continue from it even after new events have been appended.
        r.replace(at + 66, 8, PlaceKey(page[i]));
    }
    reply(r);
}

// --- previous trades ---

void SimMarket::PreviousTrades(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kReply = 1061, kRecordsAt = 94, kRecordSize = 68;
    const qint32 token = Get32(request, 40);
    const QByteArray member = SimWire::Text(request, 46, 5);
    const qint32 user = Get32(request, 54);
    const QByteArray account = SimWire::Text(request, 58, 10);
    // Zero leaves that end of the time range open. Both bounds are exclusive: with start 100 and
    // end 200, a trade at 100 or 200 is left out and one at 101 is kept.
    const qint32 end = Get32(request, 70), start = Get32(request, 74);
    const char position = request.size() > 87 ? request[87] : '0';
    const char direction = request.size() > 88 ? request[88] : ' ';
    // The member's trades of the contract that the criteria select, as they stand now.
    QList<qint32> places;
    for (qint32 i = 0; i < m_trades.size(); ++i) {
        const Trade& trade = m_trades[i];
        const QByteArray& t = trade.message;
        const qint32 time = Get32(t, Trd::kTime);
        const QByteArray own = SimWire::Text(t, Trd::kAccount, 10);
        if (trade.activity != kTradeCancelled && Get32(t, Trd::kToken) == token &&
            SimWire::Text(t, Trd::kBroker, 5) == member &&
            (user == 0 || Get32(t, Trd::kTrader) == user) &&
            AccountAnswers(account, own, own != member) && (!start || time > start) &&
            (!end || time < end) &&
            (position == '0' || t[Trd::kOpenClose] == (position == '1' ? 'O' : 'C')))
            places.append(i);
    }
    // A modified trade counts with its new quantity. The totals and the rows both go through this
    // lambda, so they cannot disagree.
    const auto quantity = [](const Trade& trade) {
        return Get32(trade.message,
                     trade.activity == kTradeModified ? Trd::kNewQuantity : Trd::kFillQuantity);
    };
    // The totals of every trade selected, each side's value its prices times the quantities and
    // the contract's multiplier.
    qint32 counts[2] = {}, quantities[2] = {};
    double values[2] = {};
    // The sums run over places, not over the page, so they stay the same while the station pages:
    // with six matching trades the counts add up to six though a page shows four.
    for (const qint32 i : places) {
        const int side = Get16(m_trades[i].message, Trd::kSide) == kBuy ? 0 : 1;
        ++counts[side];
        quantities[side] += quantity(m_trades[i]);
        values[side] += SimLogon::Contract::Value(quantity(m_trades[i]),
                                                  Get32(m_trades[i].message, Trd::kFillPrice));
    }
    const QList<qint32> page = PageOf(places, direction, request.mid(78, 8));
    QByteArray r = SimWire::Message(kReply, kRecordsAt + kRecordSize * int(page.size()), now);
    Put16(r, 42, SimWire::kOpenForTrading);
    // A contract without live data is not an error: these four fields then stay as Message made
    // them.
    if (const auto it = m_live.constFind(LiveKey(false, token)); it != m_live.cend()) {
        Put32(r, 44, it->lastQuantity);
        Put32(r, 48, it->lastTime);
        Put32(r, 52, it->picture.volume);
        Put32(r, 56, it->picture.ltp);
    }
    // The two sides interleave: the buy quantity is at 60 and its value at 64, the sell quantity
    // at 72 and its value at 76. The counts follow at 84 and 88, ending where the row count begins
    // at 92.
    for (int side = 0; side < 2; ++side) {
        Put32(r, 60 + 12 * side, quantities[side]);
        PutDouble(r, 64 + 12 * side, values[side]);
        Put32(r, 84 + 4 * side, counts[side]);
    }
    Put16(r, 92, int(page.size()));
    for (int i = 0; i < page.size(); ++i) {
        const Trade& trade = m_trades[page[i]];
        const QByteArray& t = trade.message;
        const int at = kRecordsAt + kRecordSize * i;
        CopyField(r, at, t, Trd::kNumber, 8);
        r[at + 8] = char('0' + Get16(t, Trd::kSide));
        r[at + 9] = t[Trd::kOpenClose];
        CopyField(r, at + 10, t, Trd::kFill, 4);
        Put32(r, at + 14, quantity(trade));
        CopyField(r, at + 18, t, Trd::kFillPrice, 4);
        CopyField(r, at + 22, t, Trd::kTime, 4);
        // This key is an index into m_trades, so it does not match the keys that ActivityLog gives
        // out.
        r.replace(at + 26, 8, PlaceKey(page[i]));
        r[at + 40] = ' '; // given up by no one
        CopyField(r, at + 42, t, Trd::kParticipant, 12);
        CopyField(r, at + 54, t, Trd::kAccount, 10);
        CopyField(r, at + 64, t, Trd::kTrader, 4);
    }
    reply(r);
}

void SimMarket::TradesSummary(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kReply = 1141;
    const qint32 token = Get32(request, 40);
    // An unknown contract is refused, whereas a known one without live data still gets a reply,
    // with its price and volume fields left unfilled.
    if (!KnowsContract(token)) {
        reply(Refusal(kReply, now, 16012, "Invalid Symbol/Series."));
        return;
    }
    QByteArray m = SimWire::Message(kReply, 62, now);
    Put32(m, 40, token);
    Put16(m, 44, Get16(request, 44));
    if (const auto it = m_live.constFind(LiveKey(false, token)); it != m_live.cend()) {
        Put32(m, 46, it->picture.ltp);
        Put32(m, 50, it->lastQuantity);
        Put32(m, 54, it->lastTime);
        Put32(m, 58, it->picture.volume);
    }
    reply(m);
}

// --- net positions ---

void SimMarket::NetPositions(const QByteArray& request, qint32 now, const Reply& reply) const {
    // The day's net quantity and value of each contract the member's selected trades hold, by
    // token, from the one after the token the request names; a reply of none ends the list.
    constexpr int kReply = 1772, kRecordsAt = 42, kRecordSize = 16;
    // (1024 - 42) / 16 gives 61 contracts a reply. A station with more to fetch asks again with
    // the last token it received.
    constexpr int kPerMessage = (1024 - kRecordsAt) / kRecordSize;
    const QByteArray member = SimWire::Text(request, 45, 5);
    const int branch = Get16(request, 52);
    const qint32 user = Get32(request, 54), after = Get32(request, 58);
    const QByteArray accounts = SimWire::Text(request, 63, 3);
    const QByteArray participant = SimWire::Text(request, 68, 12);
    // The map keeps its keys sorted, and that makes paging work: the lowest 61 tokens above the
    // requested one are sent, so naming the last of them next skips and repeats nothing.
    QMap<qint32, std::pair<qint32, double>> positions; // net quantity, net value in 1e-7
    for (const Trade& trade : m_trades) {
        const QByteArray& t = trade.message;
        const qint32 token = Get32(t, Trd::kToken);
        const bool client = SimWire::Text(t, Trd::kAccount, 10) != member;
        // "PRO" keeps the trades on the member's own account and "CLI" the others; any other text,
        // blank included, takes both. Tokens already sent are dropped here, before they can enter
        // the map.
        if (trade.activity == kTradeCancelled || token <= after ||
            SimWire::Text(t, Trd::kBroker, 5) != member ||
            (branch != 0 && branch != SimLogon::kBranch) ||
            (user != 0 && Get32(t, Trd::kTrader) != user) || (accounts == "PRO" && client) ||
            (accounts == "CLI" && !client) ||
            (!participant.isEmpty() && SimWire::Text(t, Trd::kParticipant, 12) != participant))
            continue;
        const qint32 quantity =
            Get32(t, trade.activity == kTradeModified ? Trd::kNewQuantity : Trd::kFillQuantity);
        const int sign = Get16(t, Trd::kSide) == kBuy ? 1 : -1;
        // A token seen for the first time starts at zero for both, and the references write
        // straight into the map. Buying 100 and selling 40 nets 60; buying and selling 50 nets 0,
        // and that contract is still listed, with the difference in value.
        auto& [netQuantity, netValue] = positions[token];
        netQuantity += sign * quantity;
        netValue += sign * SimLogon::Contract::Value(quantity, Get32(t, Trd::kFillPrice));
    }
    const int count = int(std::min<qsizetype>(kPerMessage, positions.size()));
    QByteArray m = SimWire::Message(kReply, kRecordsAt + kRecordSize * count, now);
    Put16(m, 40, count);
    auto it = positions.cbegin();
    // The map may hold more contracts than fit, so the count ends the loop and not the map's end.
    // The iterator's arrow reaches the stored pair: first is the net quantity, while the token
    // comes from key().
    for (int i = 0; i < count; ++i, ++it) {
        const int at = kRecordsAt + kRecordSize * i;
        Put32(m, at, it.key());
        Put32(m, at + 4, it->first);
        PutDouble(m, at + 8, it->second);
    }
    reply(m);
}
