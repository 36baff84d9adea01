// The market's book: orders, spread orders, their fills and trades, and the outstanding orders
// asked of it.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"

#include <algorithm>
#include <limits>

using namespace SimMarketLayout;

namespace {

constexpr quint8 kIoc = 0x02, kMarketOrder = 0x40, kStopLoss = 0x20, kTouched = 0x10;
constexpr int kPerPage = 4; // outstanding orders a side on a page
// The order-type flag of an order whose dealer chose to cancel the active order of a self trade
// (the passive one otherwise), and the code of a cancellation that prevented a self trade.
constexpr int kOrderFlags = 218;
constexpr quint8 kCancelActive = 0x10;
constexpr int kSelfTrade = 17071;
constexpr int kIocCancelled = 16332; // what an immediate order could not trade at once
constexpr int kModifier = 46;        // who changed or cancelled an order: 'C' the exchange

quint8 Terms(const QByteArray& order) {
    return quint8(order[Ord::kTerms]);
}
// A stop-loss or market-if-touched order, which waits in the book for its trigger.
bool Waits(const QByteArray& order) {
    const int book = Get16(order, Ord::kBookType);
    return book == kStopLossBook || book == kTouchedBook;
}
// Whether a price reaches a booked order: a buy's price at or below it, a sell's at or above.
bool ReachesOrder(qint32 price, const QByteArray& order) {
    const qint32 own = Get32(order, Ord::kPrice);
    return Buys(order) ? price <= own : price >= own;
}
// Whether a contract's last price reaches a waiting order's trigger: a stop-loss buy's at or
// above it, a sell's at or below it; a market-if-touched order's the other way round.
bool Triggers(qint32 last, const QByteArray& order) {
    const qint32 trigger = Get32(order, Ord::kTrigger);
    const bool rising = Buys(order) == (Get16(order, Ord::kBookType) == kStopLossBook);
    return rising ? last >= trigger : last <= trigger;
}

// Whether two orders of opposite sides would trade with themselves: one member's, one account's.
bool SelfTrade(const QByteArray& order, const QByteArray& other) {
    return SimWire::Text(order, Ord::kBroker, 5) == SimWire::Text(other, Ord::kBroker, 5) &&
           SimWire::Text(order, Ord::kAccount, 10) == SimWire::Text(other, Ord::kAccount, 10);
}

// An order's cancellation by the exchange (2075, or a spread order's), with its reason.
QByteArray CancelledByExchange(const QByteArray& order, int code, qint32 now, int error) {
    QByteArray m = Answered(order, code, now, error);
    m[kModifier] = 'C';
    return m;
}

// A leg of a spread, two-leg or three-leg order (0 the first) as a regular order of the leg's
// contract, side, quantities, price and terms, with the order's number and dealer.
QByteArray LegOrder(const QByteArray& order, int leg) {
    QByteArray o = order.left(Ord::kSize);
    if (leg == 0) return o;
    const int at = Spd::kLegs[leg - 1];
    CopyField(o, Ord::kToken, order, at, 4 + Trd::kContractSize);
    CopyField(o, Ord::kSide, order, at + Spd::kLegSide, 2);
    CopyField(o, Ord::kDisclosed, order, at + Spd::kLegQuantities, Spd::kQuantitiesSize);
    CopyField(o, Ord::kPrice, order, at + Spd::kLegPrice, 4);
    CopyField(o, Ord::kTerms, order, at + Spd::kLegTerms, 2);
    o[Ord::kOpenClose] = order[at + Spd::kLegOpenClose];
    return o;
}
// What a leg's fills left of it, back in its order.
void KeepLeg(QByteArray& order, int leg, QByteArray legOrder) {
    Put32(legOrder, Ord::kFilledToday, Get32(legOrder, Ord::kVolume) - Get32(legOrder, Ord::kLeft));
    CopyField(order, leg == 0 ? Ord::kDisclosed : Spd::kLegs[leg - 1] + Spd::kLegQuantities,
              legOrder, Ord::kDisclosed, Spd::kQuantitiesSize);
}

// Each leg of a spread order as asked: what it asks is to be left of it, besides what the
// booked order it changes traded (none: a new order).
void AskLegs(QByteArray& order, const QByteArray& booked) {
    for (int i = 0; i <= int(std::size(Spd::kLegs)); ++i) {
        QByteArray leg = LegOrder(order, i);
        const QByteArray was = booked.isEmpty() ? QByteArray() : LegOrder(booked, i);
        const qint32 asked = Get32(leg, Ord::kVolume);
        Put32(leg, Ord::kVolume, Get32(was, Ord::kVolume) - Get32(was, Ord::kLeft) + asked);
        Put32(leg, Ord::kLeft, asked);
        RefillDisclosed(leg);
        KeepLeg(order, i, leg);
    }
}

// An order the book let go of, its last activity the time it was cancelled.
QByteArray SimMarketOrdersCancelled(QByteArray order, qint32 now) {
    Put32(order, Ord::kModified, now);
    return order;
}

// A trade's or a trigger's message (2222, 2212) of an order: the order's own fields, stamped now.
QByteArray OrderNotice(const QByteArray& order, int code, qint32 now) {
    QByteArray t = SimWire::Message(code, Trd::kSize, now);
    t[kMachineByte] = 1;
    PutDouble(t, Trd::kNumber, GetDouble(order, Ord::kNumber));
    CopyField(t, Trd::kBroker, order, Ord::kBroker, 5);
    CopyField(t, Trd::kTrader, order, Ord::kTrader, 4);
    CopyField(t, Trd::kAccount, order, Ord::kAccount, 10);
    CopyField(t, Trd::kSide, order, Ord::kSide, 2);
    CopyField(t, Trd::kVolume, order, Ord::kVolume, 4);
    CopyField(t, Trd::kDisclosed, order, Ord::kDisclosed, 4);
    CopyField(t, Trd::kLeft, order, Ord::kLeft, 4);
    CopyField(t, Trd::kDisclosedLeft, order, Ord::kDisclosedLeft, 4);
    CopyField(t, Trd::kPrice, order, Ord::kPrice, 4);
    CopyField(t, Trd::kTerms, order, Ord::kTerms, 2);
    CopyField(t, Trd::kGoodTill, order, Ord::kGoodTill, 4);
    Put32(t, Trd::kTime, now);
    CopyField(t, Trd::kToken, order, Ord::kToken, 4);
    CopyField(t, Trd::kContract, order, Ord::kToken + 4, Trd::kContractSize);
    t[Trd::kOpenClose] = order[Ord::kOpenClose];
    t[Trd::kBookType] = char('0' + Get16(order, Ord::kBookType));
    CopyField(t, Trd::kParticipant, order, Ord::kParticipant, 12);
    return t;
}

} // namespace

int SimMarket::FindOrder(double number) const {
    for (int i = 0; i < m_book.size(); ++i)
        if (GetDouble(m_book[i].message, Ord::kNumber) == number) return i;
    return -1;
}

QList<int> SimMarket::TradeSides(qint32 number) const {
    QList<int> sides;
    for (int i = 0; i < m_trades.size(); ++i)
        if (Get32(m_trades[i].message, Trd::kFill) == number &&
            m_trades[i].activity != kTradeCancelled)
            sides.append(i);
    return sides;
}

int SimMarket::FindTradeSide(qint32 number, double order) const {
    for (int i = 0; i < m_trades.size(); ++i)
        if (Get32(m_trades[i].message, Trd::kFill) == number &&
            GetDouble(m_trades[i].message, Trd::kNumber) == order)
            return i;
    return -1;
}

void SimMarket::Notify(const QByteArray& message) {
    m_noticesDue.append(message);
}

void SimMarket::SendNotices() {
    for (const QByteArray& message : std::exchange(m_noticesDue, {}))
        if (m_notices) m_notices(message);
}

// --- regular orders ---

void SimMarket::NewOrder(QByteArray order, qint32 now, const Reply& reply) {
    if (order.size() < Ord::kSize) return;
    order.truncate(Ord::kSize);
    PutDouble(order, Ord::kNumber, NextOrderNumber());
    Put32(order, Ord::kEntry, now);
    Put32(order, Ord::kModified, now);
    Put32(order, Ord::kLeft, Get32(order, Ord::kVolume));
    RefillDisclosed(order);
    const qint32 token = Get32(order, Ord::kToken);
    if (const auto it = m_live.find(LiveKey(false, token)); it != m_live.end())
        OrdersCame(*it, now, Buys(order) ? Get32(order, Ord::kVolume) : 0,
                   Buys(order) ? 0 : Get32(order, Ord::kVolume));
    reply(Answered(order, SimWire::Code(order) + 1, now)); // requested (2001, 2021, 2081)
    order = Answered(order, 2073, now);
    reply(Journal(order));
    if (Place(order, now, reply)) TriggerStops(token, now);
    MatchBookedLegs(now);
}

void SimMarket::ModifyOrder(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < Ord::kSize) return;
    QByteArray order = request.left(Ord::kSize);
    const int at = FindOrder(GetDouble(order, Ord::kNumber));
    // The quantity asked is what is to be left of the order, besides what it traded.
    const qint32 left = Get32(order, Ord::kVolume);
    if (at < 0 || m_book[at].kind != Kind::Regular || left <= 0) {
        reply(Answered(order, 2042, now, kInvalidData));
        return;
    }
    const QByteArray booked = Unbook(at);
    // A change has an entry time of its own, after the order's.
    const qint32 entered = std::max(now, Get32(booked, Ord::kEntry) + 1);
    Put32(order, Ord::kEntry, entered);
    Put32(order, Ord::kModified, entered);
    Put32(order, Ord::kVolume, Get32(booked, Ord::kVolume) - Get32(booked, Ord::kLeft) + left);
    Put32(order, Ord::kLeft, left);
    RefillDisclosed(order);
    order = Answered(order, 2074, now);
    reply(Journal(order));
    if (Place(order, now, reply)) TriggerStops(Get32(order, Ord::kToken), now);
    MatchBookedLegs(now);
}

void SimMarket::CancelOrder(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < Ord::kSize) return;
    const int at = FindOrder(GetDouble(request, Ord::kNumber));
    if (at < 0 || m_book[at].kind != Kind::Regular) {
        reply(Answered(request.left(Ord::kSize), 2072, now, kInvalidData));
        return;
    }
    reply(Journal(Answered(SimMarketOrdersCancelled(Unbook(at), now), 2075, now)));
}

int SimMarket::FirstToTrade(qint32 token, bool buy, qint32 price, bool specialTerms) const {
    int first = -1;
    qint32 best = 0;
    for (int i = 0; i < m_book.size(); ++i) {
        const QByteArray& o = m_book[i].message;
        const int book = Get16(o, Ord::kBookType);
        if (m_book[i].kind != Kind::Regular || Get32(o, Ord::kToken) != token || Buys(o) != buy ||
            !(book == kRegularLot || (specialTerms && book == kSpecialTerms)) ||
            (price && !ReachesOrder(price, o)))
            continue;
        const qint32 own = Get32(o, Ord::kPrice);
        if (first < 0 || (buy ? own > best : own < best)) {
            first = i;
            best = own;
        }
    }
    return first;
}

std::optional<SimMarket::Opposite> SimMarket::BestOpposite(qint32 token, bool buy,
                                                           bool withBook) const {
    std::optional<Opposite> best;
    if (const auto live = m_live.constFind(LiveKey(false, token)); live != m_live.cend()) {
        const SimWire::SimPicture& p = live->picture;
        const qint32 price = buy ? p.sellPrice : p.buyPrice;
        if ((buy ? p.sellQty : p.buyQty) > 0 && price > 0)
            best = Opposite{price, -1, std::numeric_limits<qint32>::max()};
    }
    // The book's order first at a price as good as the other members'.
    if (const int at = withBook ? FirstToTrade(token, !buy, 0, false) : -1; at >= 0) {
        const QByteArray& o = m_book[at].message;
        const qint32 price = Get32(o, Ord::kPrice);
        if (!best || (buy ? price <= best->price : price >= best->price))
            best = Opposite{price, at, Get32(o, Ord::kLeft)};
    }
    return best;
}

void SimMarket::TradeWith(QByteArray& order, const Opposite& best, qint32 quantity, qint32 now,
                          const Reply& reply) {
    // One match, one trade: both sides carry its number.
    const qint32 trade = NextTradeNumber();
    reply(Fill(order, quantity, best.price, now, trade));
    if (best.at >= 0) {
        QByteArray resting = m_book[best.at].message;
        Notify(Fill(resting, quantity, best.price, now, trade));
        AfterFill(best.at, resting);
    }
    if (const auto live = m_live.find(LiveKey(false, Get32(order, Ord::kToken)));
        live != m_live.end())
        TradeAt(*live, best.price, quantity, now);
}

void SimMarket::Match(QByteArray& order, qint32 now, const Reply& reply) {
    const bool buy = Buys(order), market = Terms(order) & kMarketOrder;
    const qint32 token = Get32(order, Ord::kToken), price = Get32(order, Ord::kPrice);
    // A special terms order trades with the other members alone, whole.
    const bool withBook = Get16(order, Ord::kBookType) == kRegularLot;
    while (Get32(order, Ord::kLeft) > 0) {
        const std::optional<Opposite> best = BestOpposite(token, buy, withBook);
        if (!best || !(market || (buy ? price >= best->price : price <= best->price))) break;
        if (best->at >= 0 && SelfTrade(order, m_book[best->at].message)) {
            // The dealer's choice: the order cancelled, or the resting one and it trades on.
            if (quint8(order[kOrderFlags]) & kCancelActive) {
                reply(Journal(CancelledByExchange(order, 2075, now, kSelfTrade)));
                Put32(order, Ord::kLeft, 0);
                break;
            }
            Notify(Journal(CancelledByExchange(Unbook(best->at), 2075, now, kSelfTrade)));
            continue;
        }
        // As far as both go: the other members take all the rest of it.
        TradeWith(order, *best, std::min(Get32(order, Ord::kLeft), best->quantity), now, reply);
    }
}

bool SimMarket::MatchLegs(Kind kind, QByteArray& order, qint32 now, const Reply& reply) {
    const int legs = kind == Kind::ThreeLeg ? 3 : 2;
    bool traded = false;
    for (;;) {
        // What each leg meets, and the quantity every leg can trade with it.
        QList<QByteArray> legOrders;
        QList<Opposite> best;
        QList<double> resting; // the numbers of the book's orders met
        qint32 quantity = Get32(order, Ord::kLeft);
        for (int i = 0; i < legs && quantity > 0; ++i) {
            const QByteArray leg = LegOrder(order, i);
            const std::optional<Opposite> met =
                BestOpposite(Get32(leg, Ord::kToken), Buys(leg), true);
            const double number =
                met && met->at >= 0 ? GetDouble(m_book[met->at].message, Ord::kNumber) : 0;
            // A leg trades with no order of its own account, nor with one another leg meets.
            if (!met ||
                (number && (SelfTrade(leg, m_book[met->at].message) || resting.contains(number)))) {
                quantity = 0;
                break;
            }
            quantity = std::min({quantity, Get32(leg, Ord::kLeft), met->quantity});
            legOrders.append(leg);
            best.append(*met);
            resting.append(number);
        }
        if (quantity <= 0) break;
        // A spread trades at its price difference or better: a buy spread, which buys its
        // second leg, when the second leg's price less the first's is at it or below; a
        // combination when every leg's price reaches what it meets.
        bool reached = true;
        if (kind == Kind::Spread) {
            const qint32 difference = best[1].price - best[0].price;
            const qint32 asked = Get32(order, Spd::kPriceDifference);
            reached = Buys(legOrders[1]) ? difference <= asked : difference >= asked;
        } else {
            for (int i = 0; i < legs; ++i) {
                const qint32 price = Get32(legOrders[i], Ord::kPrice);
                reached = reached &&
                          ((Terms(legOrders[i]) & kMarketOrder) ||
                           (Buys(legOrders[i]) ? price >= best[i].price : price <= best[i].price));
            }
        }
        if (!reached) break;
        for (int i = 0; i < legs; ++i) {
            // The fills of the legs before it may have moved the book's order a leg meets.
            if (best[i].at >= 0) best[i].at = FindOrder(resting[i]);
            TradeWith(legOrders[i], best[i], quantity, now, reply);
            KeepLeg(order, i, legOrders[i]);
        }
        traded = true;
    }
    if (traded)
        for (int i = 0; i < legs; ++i)
            TriggerStops(Get32(LegOrder(order, i), Ord::kToken), now);
    return traded;
}

void SimMarket::MatchBookedLegs(qint32 now) {
    QList<double> waiting;
    for (const Order& o : m_book)
        if (o.kind != Kind::Regular) waiting.append(GetDouble(o.message, Ord::kNumber));
    for (const double number : waiting) {
        const int at = FindOrder(number);
        if (at < 0) continue;
        QByteArray order = m_book[at].message;
        if (!MatchLegs(m_book[at].kind, order, now, [this](const QByteArray& m) { Notify(m); }))
            continue;
        if (Get32(order, Ord::kLeft) > 0)
            Rebook(FindOrder(number), order);
        else
            Unbook(FindOrder(number));
    }
}

void SimMarket::AfterFill(int at, const QByteArray& order) {
    if (Get32(order, Ord::kLeft) > 0)
        Rebook(at, order);
    else
        Unbook(at);
}

bool SimMarket::Place(QByteArray order, qint32 now, const Reply& reply) {
    if (Waits(order)) {
        Book(Kind::Regular, order);
        return true;
    }
    const qint32 left = Get32(order, Ord::kLeft);
    Match(order, now, reply);
    Rest(order, now, reply);
    return Get32(order, Ord::kLeft) != left;
}

void SimMarket::Rest(const QByteArray& order, qint32 now, const Reply& reply) {
    if (Get32(order, Ord::kLeft) <= 0) return;
    if (Terms(order) & (kIoc | kMarketOrder))
        reply(Journal(CancelledByExchange(order, 2075, now, kIocCancelled)));
    else
        Book(Kind::Regular, order);
}

qint32 SimMarket::MeetBook(Live& live, qint32 price, qint32 quantity, qint32 now) {
    const qint32 token = live.picture.token;
    while (quantity > 0) {
        // A price the other members trade at reaches the book's buys at it or above it first,
        // else its sells at it or below it.
        int at = FirstToTrade(token, true, price, true);
        if (at < 0) at = FirstToTrade(token, false, price, true);
        if (at < 0) break;
        QByteArray o = m_book[at].message;
        const qint32 left = Get32(o, Ord::kLeft), own = Get32(o, Ord::kPrice);
        const qint32 traded =
            Get16(o, Ord::kBookType) == kSpecialTerms ? left : std::min(left, quantity);
        Notify(Fill(o, traded, own, now, NextTradeNumber()));
        AfterFill(at, o);
        TradeAt(live, own, traded, now);
        quantity = std::max(0, quantity - traded);
    }
    return quantity;
}

void SimMarket::TriggerStops(qint32 token, qint32 now) {
    const auto live = m_live.constFind(LiveKey(false, token));
    if (live == m_live.cend()) return;
    for (;;) {
        const auto it = std::find_if(m_book.cbegin(), m_book.cend(), [&](const Order& o) {
            return o.kind == Kind::Regular && Get32(o.message, Ord::kToken) == token &&
                   Waits(o.message) && Triggers(live->picture.ltp, o.message);
        });
        if (it == m_book.cend()) return;
        QByteArray order = Unbook(int(it - m_book.cbegin()));
        // It goes on as a regular-lot order; its notice still says what kind it was.
        Put16(order, Ord::kBookType, kRegularLot);
        Put32(order, Ord::kModified, now);
        Notify(Journal(OrderNotice(order, 2212, now)));
        order[Ord::kTerms] = char(Terms(order) & ~(kStopLoss | kTouched));
        Place(order, now, [this](const QByteArray& m) { Notify(m); });
    }
}

QByteArray SimMarket::Fill(QByteArray& order, qint32 quantity, qint32 price, qint32 now,
                           qint32 trade) {
    const qint32 left = Get32(order, Ord::kLeft) - quantity;
    Put32(order, Ord::kLeft, left);
    // A disclosed part that traded away is shown again from the rest.
    const qint32 disclosedLeft = Get32(order, Ord::kDisclosedLeft) - quantity;
    Put32(order, Ord::kDisclosedLeft, disclosedLeft);
    if (disclosedLeft <= 0) RefillDisclosed(order);
    QByteArray t = OrderNotice(order, 2222, now);
    Put32(t, Trd::kFill, trade);
    Put32(t, Trd::kFillQuantity, quantity);
    Put32(t, Trd::kFillPrice, price);
    Put32(t, Trd::kFilledToday, Get32(order, Ord::kVolume) - left);
    // The activity type of a trade: the order's side.
    t.replace(Trd::kActivity, 2, Buys(order) ? "B " : "S ");
    AddTrade(Trade{t, kTraded});
    return Journal(t);
}

// --- spread, two-leg and three-leg orders ---

void SimMarket::NewSpreadOrder(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < Spd::kSize) return;
    const int legs = (SimWire::Code(request) - 2100) / 2; // 0 spread, 1 two-leg, 2 three-leg
    QByteArray order = request.left(Spd::kSize);
    PutDouble(order, Ord::kNumber, NextOrderNumber());
    Put32(order, Ord::kEntry, now);
    Put32(order, Ord::kModified, now);
    AskLegs(order, {});
    order = Answered(order, 2124 + legs, now);
    reply(order);
    const Kind kind = Kind(int(Kind::Spread) + legs);
    MatchLegs(kind, order, now, reply);
    // What it could not trade waits in the book, or, immediate-or-cancel, is cancelled at once.
    if (Get32(order, Ord::kLeft) <= 0) return;
    if (Terms(order) & kIoc)
        reply(CancelledByExchange(order, 2130 + legs, now, kIocCancelled));
    else
        Book(kind, order);
}

void SimMarket::ChangeSpreadOrder(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < Spd::kSize) return;
    const bool cancel = SimWire::Code(request) == 2106;
    QByteArray order = request.left(Spd::kSize);
    const int at = FindOrder(GetDouble(order, Ord::kNumber));
    if (at < 0 || m_book[at].kind == Kind::Regular) {
        reply(Answered(order, cancel ? 2127 : 2133, now, kInvalidData));
        return;
    }
    const int legs = int(m_book[at].kind) - int(Kind::Spread);
    if (cancel) {
        reply(Answered(SimMarketOrdersCancelled(Unbook(at), now), 2130 + legs, now));
        return;
    }
    const Order booked = m_book[at];
    const qint32 entered = std::max(now, Get32(booked.message, Ord::kEntry) + 1);
    Put32(order, Ord::kEntry, entered);
    Put32(order, Ord::kModified, entered);
    AskLegs(order, booked.message);
    order = Answered(order, 2136 + legs, now);
    reply(order);
    // Changed, it trades as a new order would.
    MatchLegs(booked.kind, order, now, reply);
    const int still = FindOrder(GetDouble(order, Ord::kNumber));
    if (Get32(order, Ord::kLeft) > 0 && !(Terms(order) & kIoc)) {
        Rebook(still, order);
        return;
    }
    Unbook(still);
    if (Get32(order, Ord::kLeft) > 0)
        reply(CancelledByExchange(order, 2130 + legs, now, kIocCancelled));
}

// --- cancelling many orders at once ---

namespace {

// What a quick cancellation (2060) or its count (1730) selects of the book; a criterion left
// open selects every order.
struct CancelCriteria {
    qint32 token = -1; // -1 or 0: every contract
    int side = 3;      // 3 (or 0): both sides
    int book = 8;      // 8 (or 0): every book, spread orders among them
    int branch = 0;
    qint32 trader = 0;
    QByteArray broker, account;
    int proClient = 3; // 3 (or 0): both
    char openClose = 'A';

    static CancelCriteria OfCancellation(const QByteArray& r) {
        return {Get32(r, Ord::kToken),
                Get16(r, Ord::kSide),
                Get16(r, Ord::kBookType),
                Get16(r, 166),
                Get32(r, Ord::kTrader),
                SimWire::Text(r, Ord::kBroker, 5),
                SimWire::Text(r, Ord::kAccount, 10),
                Get16(r, Ord::kProClient),
                r.size() > Ord::kOpenClose ? r[Ord::kOpenClose] : 'A'};
    }
    // The count names its side and its open/close choice as digits.
    static CancelCriteria OfCount(const QByteArray& r) {
        constexpr char kOpenCloses[] = {'A', 'O', 'C'};
        const char side = r.size() > 74 ? r[74] : 0;
        const char openClose = r.size() > 75 ? r[75] : 0;
        return {Get32(r, 42),
                side >= '1' && side <= '3' ? side - '0' : 3,
                Get16(r, 76),
                Get16(r, 86),
                Get32(r, 88),
                SimWire::Text(r, 80, 5),
                SimWire::Text(r, 92, 10),
                Get16(r, 102),
                openClose >= '0' && openClose <= '2' ? kOpenCloses[openClose - '0'] : 'A'};
    }

    bool Selects(const QByteArray& o, bool spread) const {
        const auto open = [](int value, int all) { return value == 0 || value == all; };
        const bool contract =
            token <= 0 || Get32(o, Ord::kToken) == token ||
            (spread && std::any_of(std::begin(Spd::kLegs), std::end(Spd::kLegs),
                                   [&](int leg) { return Get32(o, leg) == token; }));
        return contract && (open(side, 3) || Get16(o, Ord::kSide) == side) &&
               (open(book, 8) ? true : !spread && Get16(o, Ord::kBookType) == book) &&
               (branch == 0 || Get16(o, 166) == branch) &&
               (trader == 0 || Get32(o, Ord::kTrader) == trader) &&
               SimWire::Text(o, Ord::kBroker, 5) == broker &&
               (account.isEmpty() || SimWire::Text(o, Ord::kAccount, 10) == account) &&
               (open(proClient, 3) || Get16(o, Ord::kProClient) == proClient) &&
               (openClose == 'A' || openClose == 0 || o[Ord::kOpenClose] == openClose);
    }
};

} // namespace

void SimMarket::CountCancellable(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kSize = 106, kBuysAt = 72, kSellsAt = 74;
    if (request.size() < kSize) return;
    const CancelCriteria criteria = CancelCriteria::OfCount(request);
    int counts[2] = {};
    for (const Order& o : m_book)
        if (criteria.Selects(o.message, o.kind != Kind::Regular)) ++counts[Buys(o.message) ? 0 : 1];
    QByteArray m = Answered(request.left(kSize), 1731, now);
    Put16(m, kBuysAt, counts[0]);
    Put16(m, kSellsAt, counts[1]);
    reply(m);
}

void SimMarket::QuickCancel(const QByteArray& request, qint32 now, const Reply& reply) {
    // Each order closed is told by its own message: a regular order's by the result of a quick
    // cancellation with the code that says the system cancelled it, a spread order's by its
    // cancellation.
    constexpr int kClosedBySystem = 16677;
    if (request.size() < Ord::kSize) return;
    const QByteArray asked = request.left(Ord::kSize);
    reply(Answered(asked, 2061, now));
    const CancelCriteria criteria = CancelCriteria::OfCancellation(asked);
    const auto selected = [&](const Order& o) {
        return criteria.Selects(o.message, o.kind != Kind::Regular);
    };
    for (int at = 0; at < m_book.size();) {
        const Order o = m_book[at];
        if (!selected(o)) {
            ++at;
            continue;
        }
        Unbook(at);
        const int legs = int(o.kind) - int(Kind::Spread);
        if (o.kind == Kind::Regular)
            reply(Journal(
                Answered(SimMarketOrdersCancelled(o.message, now), 2231, now, kClosedBySystem)));
        else
            reply(Answered(SimMarketOrdersCancelled(o.message, now), 2130 + legs, now));
    }
}

// --- trades ---

void SimMarket::ChangeTrade(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < Chg::kSize) return;
    const bool cancel = SimWire::Code(request) == 5440;
    const QByteArray change = request.left(Chg::kSize);
    const QList<int> sides = TradeSides(Get32(change, Chg::kTrade));
    if (sides.isEmpty()) {
        reply(Answered(change, cancel ? 5441 : 5446, now, kInvalidData));
        return;
    }
    reply(Answered(change, cancel ? 5441 : 5446, now));
    // The trade changes on each of its sides the member holds (both, when it traded with itself).
    for (const int at : sides) {
        QByteArray t = m_trades[at].message;
        if (cancel) {
            SetTrade(at, Trade{t, kTradeCancelled});
            reply(Journal(Answered(t, 2282, now)));
            continue;
        }
        // The new account and participant of the side; what it had before goes with them.
        const bool buy = Get16(t, Trd::kSide) == kBuy;
        CopyField(t, Trd::kPreviousAccount, t, Trd::kAccount, 10);
        CopyField(t, Trd::kAccount, change, buy ? Chg::kBuyAccount : Chg::kSellAccount, 10);
        CopyField(t, Trd::kPreviousParticipant, t, Trd::kParticipant, 12);
        CopyField(t, Trd::kParticipant, change, buy ? Chg::kBuyParticipant : Chg::kSellParticipant,
                  12);
        t[Trd::kPreviousOpenClose] = t[Trd::kOpenClose];
        Put32(t, Trd::kNewQuantity, Get32(change, Chg::kNewVolume));
        SetTrade(at, Trade{t, kTradeModified});
        reply(Journal(Answered(t, 2287, now)));
    }
}

void SimMarket::TradeDetails(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kReply = 1701;
    const QList<int> sides = TradeSides(Get32(request, 40));
    if (sides.isEmpty()) {
        reply(Refusal(kReply, now, kInvalidData, "Order contains invalid data."));
        return;
    }
    const QByteArray& first = m_trades[sides[0]].message;
    QByteArray m = SimWire::Message(kReply, Chg::kSize, now);
    CopyField(m, 40, first, Trd::kToken, 4);
    CopyField(m, 44, first, Trd::kContract, Trd::kContractSize);
    CopyField(m, Chg::kTrade, first, Trd::kFill, 4);
    CopyField(m, 76, first, Trd::kFillQuantity, 4);
    CopyField(m, 80, first, Trd::kFillPrice, 4);
    m[84] = '1'; // the normal market
    CopyField(m, 100, first, Trd::kTrader, 4);
    m[104] = Get16(first, Trd::kSide) == kBuy ? '1' : '2';
    // The member's sides; a side it does not hold is the market's.
    for (const int at : sides) {
        const QByteArray& t = m_trades[at].message;
        const bool buy = Get16(t, Trd::kSide) == kBuy;
        m[buy ? 85 : 105] = t[Trd::kOpenClose];
        CopyField(m, buy ? 90 : 95, t, Trd::kBroker, 5);
        CopyField(m, buy ? Chg::kBuyAccount : Chg::kSellAccount, t, Trd::kAccount, 10);
        CopyField(m, buy ? Chg::kBuyParticipant : Chg::kSellParticipant, t, Trd::kParticipant, 12);
        m[buy ? 150 : 151] = 'U';
    }
    reply(m);
}

// --- what the book holds ---

void SimMarket::OutstandingOrders(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kReply = 1041, kReplySize = 408, kBuyAt = 56, kSellAt = 224, kEntrySize = 42;
    const qint32 token = Get32(request, 42);
    const char book = request.size() > 46 ? request[46] : '0';
    const qint32 user = Get32(request, 58);
    const QByteArray account = SimWire::Text(request, 62, 10);
    const char action = request.size() > 122 ? request[122] : ' ';
    QList<QByteArray> sides[2]; // buy, sell
    double totals[2] = {};
    for (const Order& o : m_book) {
        const QByteArray& m = o.message;
        if (o.kind != Kind::Regular || Get32(m, Ord::kToken) != token ||
            Get32(m, Ord::kTrader) != user ||
            (book != '0' && book != '0' + Get16(m, Ord::kBookType)) || !AccountMatches(account, m))
            continue;
        const int side = Buys(m) ? 0 : 1;
        sides[side].append(m);
        totals[side] += Get32(m, Ord::kLeft);
    }
    // Best first: the highest buy, the lowest sell; then in the order of entry.
    for (int side = 0; side < 2; ++side)
        std::stable_sort(sides[side].begin(), sides[side].end(),
                         [side](const QByteArray& a, const QByteArray& b) {
                             const qint32 pa = Get32(a, Ord::kPrice), pb = Get32(b, Ord::kPrice);
                             return side == 0 ? pa > pb : pa < pb;
                         });
    QByteArray m = SimWire::Message(kReply, kReplySize, now);
    Put32(m, 40, token);
    Put16(m, 48, SimWire::kNormalMarket);
    for (int side = 0; side < 2; ++side) {
        const QList<QByteArray>& orders = sides[side];
        // The page the action asks for: the first, the last, or the one after or before the
        // boundary order of the page on the screen.
        qsizetype first = 0;
        if (action == 'E') {
            first = std::max<qsizetype>(0, orders.size() - kPerPage);
        } else if (action == 'D' || action == 'U') {
            const double boundary = GetDouble(request, side == 0 ? 106 : 114);
            const auto it =
                std::find_if(orders.begin(), orders.end(), [boundary](const QByteArray& o) {
                    return GetDouble(o, Ord::kNumber) == boundary;
                });
            if (it == orders.end()) continue;
            const qsizetype place = it - orders.begin();
            first = action == 'D' ? place + 1 : std::max<qsizetype>(0, place - kPerPage);
            if (action == 'U' && place == 0) continue;
        }
        const qsizetype last = std::min<qsizetype>(orders.size(), first + kPerPage);
        Put16(m, 44 + 2 * side, int(std::max<qsizetype>(0, last - first)));
        for (qsizetype i = first; i < last; ++i) {
            const QByteArray& o = orders[i];
            const int at = (side == 0 ? kBuyAt : kSellAt) + int(i - first) * kEntrySize;
            CopyField(m, at, o, Ord::kTrader, 4);
            m[at + 6] = char('0' + Get16(o, Ord::kBookType));
            m[at + 7] = o[Ord::kOpenClose];
            CopyField(m, at + 9, o, Ord::kAccount, 10);
            // A waiting stop-loss order shows its trigger.
            const qint32 price = Get32(o, Waits(o) ? Ord::kTrigger : Ord::kPrice);
            Put32(m, at + 20, side == 0 ? -price : price);
            CopyField(m, at + 24, o, Ord::kProClient, 2);
            CopyField(m, at + 26, o, Ord::kModified, 4);
            CopyField(m, at + 30, o, Ord::kNumber, 8);
            CopyField(m, at + 38, o, Ord::kLeft, 4);
        }
    }
    SimWire::PutDouble(m, 392, totals[0]);
    SimWire::PutDouble(m, 400, totals[1]);
    reply(m);
}

void SimMarket::SpreadOutstandingOrders(const QByteArray& request, qint32 now,
                                        const Reply& reply) const {
    constexpr int kReply = 1241, kFirst = 52, kEntrySize = 48;
    constexpr int kPerPacket = (1001 - kFirst) / kEntrySize;
    const qint32 leg1 = Get32(request, 44), leg2 = Get32(request, 48);
    const qint32 user = Get32(request, 62);
    const QByteArray account = SimWire::Text(request, 68, 10);
    const int leg2At = Spd::kLegs[0];
    QList<QByteArray> entries;
    for (const Order& o : m_book) {
        const QByteArray& s = o.message;
        if (o.kind == Kind::Regular || Get32(s, Ord::kToken) != leg1 || Get32(s, leg2At) != leg2 ||
            Get32(s, Ord::kTrader) != user || !AccountMatches(account, s))
            continue;
        // A spread is bought or sold as its second leg is.
        const int side = Get16(s, leg2At + Spd::kLegSide);
        QByteArray e(kEntrySize, '\0');
        CopyField(e, 0, s, Ord::kTrader, 4);
        Put16(e, 4, side);
        e[6] = s[Ord::kOpenClose];
        e[7] = s[leg2At + Spd::kLegOpenClose];
        CopyField(e, 10, s, Ord::kNumber, 8);
        const qint32 difference = Get32(s, Spd::kPriceDifference);
        Put32(e, 18, side == kBuy ? -difference : difference);
        CopyField(e, 22, s, Ord::kLeft, 4);
        CopyField(e, 26, s, Ord::kAccount, 10);
        SimWire::PutText(e, 36, 12, SimWire::Text(s, Ord::kBroker, 5));
        entries.append(e);
    }
    qsizetype from = 0;
    do {
        const qsizetype count = std::min<qsizetype>(kPerPacket, entries.size() - from);
        QByteArray m = SimWire::Message(kReply, kFirst + kEntrySize * int(count), now);
        Put16(m, 48, int(count));
        Put16(m, 50, from + count == entries.size() ? 1 : 0);
        for (qsizetype i = 0; i < count; ++i)
            m.replace(kFirst + kEntrySize * int(i), kEntrySize, entries[from + i]);
        reply(m);
        from += count;
    } while (from < entries.size());
}

double SimMarket::OpenValue(int userId, bool options, bool buy) const {
    double value = 0;
    for (const Order& o : m_book) {
        const QByteArray& m = o.message;
        if (o.kind != Kind::Regular || (userId && Get32(m, Ord::kTrader) != userId) ||
            IsOption(Get32(m, Ord::kToken)) != options || Buys(m) != buy)
            continue;
        value += SimLogon::Contract::Value(Get32(m, Ord::kLeft), Get32(m, Ord::kPrice));
    }
    return value;
}
