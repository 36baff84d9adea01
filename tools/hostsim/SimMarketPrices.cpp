// What the market's live prices and book answer: quotes, the market inquiry, the market by price,
// by order and by aggregate, the spread market by price of its spread orders, the active
// securities, the market movement, the liquidity schedule and the auctions.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"

#include <QMap>

#include <algorithm>

namespace {

using SimWire::Get16;
using SimWire::Get32;
using SimWire::Put16;
using SimWire::Put32;

constexpr int kInvalidContract = 16012; // "Invalid Symbol/Series."
using SimMarketLayout::kRegularLot;

QByteArray PriceRefusal(int code, qint32 now, int width) {
    return SimMarketLayout::Refusal(code, now, kInvalidContract, "Invalid Symbol/Series.", width);
}

// The answer to what asks for an auction: the market holds none.
QByteArray NoAuction(int code, qint32 now) {
    return SimMarketLayout::Refusal(code, now, SimMarketLayout::kNotFound, "No valid Auction.");
}

// The direction of the last price from the previous close.
char Trend(const SimWire::SimPicture& p) {
    return p.ltp > p.close ? '+' : p.ltp < p.close ? '-' : ' ';
}

} // namespace

void SimMarket::Quote(const QByteArray& request, qint32 now, const Reply& reply) const {
    // 1120 (snap quote) and 1130 (a market-watch row's quote) are answered in one layout, the
    // snap quote's the longer.
    constexpr quint8 kRise = 0x80, kFall = 0x40;
    const int code = SimWire::Code(request) + 1;
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(code, now, 81));
        return;
    }
    QByteArray m = SimWire::Message(code, code == 1121 ? 82 : 78, now);
    Put32(m, 40, token);
    Put16(m, 44, Get16(request, 44));
    Put16(m, 46, SimWire::kOpenForTrading);
    if (const std::optional<SimWire::SimPicture> p = Picture(token)) {
        const char trend = Trend(*p);
        m[48] = char(trend == '+' ? kRise : trend == '-' ? kFall : 0);
        const qint32 fields[] = {p->buyQty, p->buyPrice, p->sellQty, p->sellPrice, p->ltp};
        for (int i = 0; i < 5; ++i)
            Put32(m, 50 + 4 * i, fields[i]);
    }
    reply(m);
}

void SimMarket::MarketInquiry(const QByteArray& request, qint32 now, const Reply& reply) const {
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(1001, now, 128));
        return;
    }
    QByteArray m = SimWire::Message(1001, 144, now);
    Put32(m, 40, token);
    Put16(m, 46, SimWire::kOpenForTrading);
    if (const auto it = m_live.constFind(LiveKey(false, token)); it != m_live.cend()) {
        const SimWire::SimPicture shown = Shown(*it);
        const SimWire::SimPicture* p = &shown;
        Put32(m, 48, p->volume);
        Put32(m, 52, p->ltp);
        m[56] = Trend(*p);
        if (p->volume > 0) {
            // It last traded as its picture last moved.
            Put32(m, 60, it->lastQuantity);
            Put32(m, 64, now);
        }
        // It opened where it closed; the day's high and low are the year's so far.
        const qint32 prices[] = {p->close, p->close, p->high, p->low, p->high, p->low};
        for (int i = 0; i < 6; ++i)
            Put32(m, 68 + 4 * i, prices[i]);
        const qint32 best[] = {p->buyPrice, p->buyQty, 0, p->sellPrice, p->sellQty};
        for (int i = 0; i < 5; ++i)
            Put32(m, 96 + 4 * i, best[i]);
    }
    reply(m);
}

void SimMarket::MarketByPrice(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kLevelsAt = 74, kLevelSize = 10;
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(1021, now, 128));
        return;
    }
    QByteArray m = SimWire::Message(1021, 200, now);
    Put32(m, 40, token);
    Put16(m, 44, Get16(request, 44));
    Put16(m, 46, SimWire::kOpenForTrading);
    if (const std::optional<SimWire::SimPicture> p = Picture(token)) {
        Put32(m, 48, p->volume);
        Put32(m, 52, p->ltp);
        m[56] = Trend(*p);
        Put32(m, 58, p->ltp - p->close);
        if (p->volume > 0) Put32(m, 66, now);
        Put32(m, 70, p->ltp);
        const QList<SimWire::SimLevel> sides[] = {SimWire::BuyLevels(*p), SimWire::SellLevels(*p)};
        for (int side = 0; side < 2; ++side) {
            double total = 0;
            for (int i = 0; i < sides[side].size(); ++i) {
                const SimWire::SimLevel& level = sides[side][i];
                const int at = kLevelsAt + (side * SimWire::kDepthLevels + i) * kLevelSize;
                Put32(m, at, level.quantity);
                Put32(m, at + 4, level.price);
                Put16(m, at + 8, level.orders);
                total += level.quantity;
            }
            SimWire::PutDouble(m, 174 + 8 * side, total);
        }
        Put32(m, 192, p->high);
        Put32(m, 196, p->low);
    }
    reply(m);
}

void SimMarket::SpreadMarketByPrice(const QByteArray& request, qint32 now,
                                    const Reply& reply) const {
    constexpr int kBuyAt = 68, kSellAt = 118, kLevelSize = 10;
    constexpr int kLeg2At = 244, kLeg2Side = kLeg2At + 40;
    const qint32 leg1 = Get32(request, 44), leg2 = Get32(request, 78);
    // The spread orders of the book for the two legs, quantity and orders by price difference:
    // the highest buy first, the lowest sell first.
    QMap<qint32, std::pair<double, int>> buys, sells;
    for (const Order& o : m_book) {
        const QByteArray& s = o.message;
        if (o.kind != Kind::Spread || Get32(s, 54) != leg1 || Get32(s, kLeg2At) != leg2) continue;
        auto& level = (Get16(s, kLeg2Side) == 1 ? buys : sells)[Get32(s, 240)];
        level.first += Get32(s, 128);
        ++level.second;
    }
    QByteArray m = SimWire::Message(1023, 204, now);
    Put32(m, 40, leg1);
    Put32(m, 44, leg2);
    const struct {
        QList<qint32> differences;
        const QMap<qint32, std::pair<double, int>>& levels;
        int at, totalAt;
    } sides[] = {{buys.keys(), buys, kBuyAt, 168}, {sells.keys(), sells, kSellAt, 176}};
    for (int side = 0; side < 2; ++side) {
        QList<qint32> differences = sides[side].differences;
        if (side == 0) std::reverse(differences.begin(), differences.end());
        double total = 0;
        for (int i = 0; i < differences.size(); ++i) {
            const auto& [quantity, orders] = sides[side].levels[differences[i]];
            total += quantity;
            if (i >= SimWire::kDepthLevels) continue;
            const int at = sides[side].at + i * kLevelSize;
            Put16(m, at, orders);
            Put32(m, at + 2, qint32(quantity));
            // The reply carries a buy level's difference with the opposite sign.
            Put32(m, at + 6, side == 0 ? -differences[i] : differences[i]);
        }
        SimWire::PutDouble(m, sides[side].totalAt, total);
    }
    reply(m);
}

void SimMarket::ActiveSecurities(qint32 now, const Reply& reply) const {
    constexpr int kFirst = 42, kEntrySize = 36;
    constexpr int kPerMessage = (1001 - kFirst) / kEntrySize;
    // The contracts that traded today, in the order of their tokens.
    QList<const Live*> traded;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        if (!it.key().first && it->picture.volume > 0) traded.append(&*it);
    qsizetype from = 0;
    do {
        const qsizetype count = std::min<qsizetype>(kPerMessage, traded.size() - from);
        QByteArray m = SimWire::Message(1071, kFirst + kEntrySize * int(count), now);
        Put16(m, 40, int(count));
        for (qsizetype i = 0; i < count; ++i) {
            const Live& live = *traded[from + i];
            const SimWire::SimPicture& p = live.picture;
            const int at = kFirst + kEntrySize * int(i);
            Put32(m, at, p.token);
            SimWire::PutDouble(m, at + 4, live.value);
            const qint32 figures[] = {p.volume, live.trades, p.close, p.high, p.low};
            for (int f = 0; f < 5; ++f)
                Put32(m, at + 12 + 4 * f, figures[f]);
        }
        reply(m);
        from += count;
    } while (from < traded.size());
}

void SimMarket::Aggregate(const QByteArray& request, qint32 now, const Reply& reply) const {
    const int code = SimWire::Code(request) + 1;
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(code, now, 128));
        return;
    }
    const std::optional<SimWire::SimPicture> p = Picture(token);
    const QList<SimWire::SimLevel> sides[] = {
        p ? SimWire::BuyLevels(*p) : QList<SimWire::SimLevel>{},
        p ? SimWire::SellLevels(*p) : QList<SimWire::SimLevel>{}};
    const qint32 mid = !sides[0].isEmpty() && !sides[1].isEmpty()
                           ? qint32((qint64(sides[0][0].price) + sides[1][0].price) / 2)
                           : 0;
    // A side's levels taken one after the other, each figure as it stands once the level is
    // taken: cumulative quantity, weighted average price, value in hundredths of the currency
    // unit, impact cost against the mid price in ten-thousandths of a percent, the level's price.
    struct Taken {
        qint32 quantity = 0, wap = 0, impact = 0, price = 0;
        double amount = 0, value = 0; // the sum of price times quantity; its value
    };
    const auto take = [mid](const SimWire::SimLevel& level, bool buy, Taken t, qint32 quantity) {
        t.quantity += quantity;
        t.amount += double(level.price) * quantity;
        t.wap = qint32(t.amount / t.quantity);
        t.value = t.amount * SimLogon::Contract::kMultiplier / 100000; // hundredths
        t.impact = mid ? qint32(double(buy ? mid - t.wap : t.wap - mid) / mid * 1e6) : 0;
        t.price = level.price;
        return t;
    };
    const auto put = [](QByteArray& m, int at, const Taken& t) {
        Put32(m, at, t.quantity);
        Put32(m, at + 4, t.wap);
        SimWire::PutDouble(m, at + 8, t.value);
        Put32(m, at + 16, t.impact);
        Put32(m, at + 20, t.price);
    };
    if (code == 1681 || code == 1683) {
        // The standard cumulative value goes three levels deep.
        constexpr int kValueLevels = 3;
        const int levels = std::min<int>(code == 1683 ? kValueLevels : SimWire::kDepthLevels,
                                         int(std::max(sides[0].size(), sides[1].size())));
        QByteArray m = SimWire::Message(code, 300, now);
        Put32(m, 40, token);
        Put16(m, 46, levels);
        Put32(m, 56, mid);
        for (int side = 0; side < 2; ++side) {
            Taken t;
            for (int i = 0; i < std::min<int>(levels, int(sides[side].size())); ++i) {
                t = take(sides[side][i], side == 0, t, sides[side][i].quantity);
                put(m, 60 + 48 * i + 24 * side, t);
            }
        }
        reply(m);
        return;
    }
    // One side taken up to the quantity, the value or the average price the user named.
    const int side = Get16(request, 46) == 1 ? 0 : 1;
    const bool buy = side == 0;
    Taken t;
    for (const SimWire::SimLevel& level : sides[side]) {
        qint32 quantity = level.quantity;
        if (code == 1685) {
            quantity = std::min(quantity, Get32(request, 48) - t.quantity);
        } else if (code == 1687) {
            const double room = SimWire::GetDouble(request, 52) - t.value;
            quantity = std::min<qint64>(
                quantity,
                qint64(room * 100000 / (double(level.price) * SimLogon::Contract::kMultiplier)));
        }
        if (quantity <= 0) break;
        t = take(level, buy, t, quantity);
        // The average price named is reached once the levels taken bring it there.
        if (code == 1689 && (buy ? t.wap <= Get32(request, 60) : t.wap >= Get32(request, 60)))
            break;
    }
    QByteArray m = SimWire::Message(code, 72, now);
    Put32(m, 40, token);
    Put16(m, 46, side + 1);
    Put32(m, 48, t.quantity);
    SimWire::PutDouble(m, 52, t.value);
    Put32(m, 60, t.wap);
    Put32(m, 64, t.impact);
    Put32(m, 68, t.price);
    reply(m);
}

// --- the book by order, the day's movement and the liquidity ---

QList<const QByteArray*> SimMarket::BookSide(qint32 token, int book, bool buy) const {
    using namespace SimMarketLayout;
    QList<const QByteArray*> orders;
    for (const Order& o : m_book)
        if (o.kind == Kind::Regular && Get16(o.message, Ord::kBookType) == book &&
            Get32(o.message, Ord::kToken) == token && Buys(o.message) == buy)
            orders.append(&o.message);
    return orders;
}

SimWire::SimPicture SimMarket::Shown(const Live& live) const {
    SimWire::SimPicture p = live.picture;
    for (const bool buy : {true, false}) {
        // By price, the best first: a buy side from its highest price down.
        QMap<qint32, SimWire::SimLevel> levels;
        const qint32 sign = buy ? -1 : 1;
        for (const SimWire::SimLevel& level :
             buy ? SimWire::BuyLevels(live.picture) : SimWire::SellLevels(live.picture))
            levels[sign * level.price] = level;
        for (const QByteArray* o : BookSide(p.token, kRegularLot, buy)) {
            const qint32 price = Get32(*o, SimMarketLayout::Ord::kPrice);
            SimWire::SimLevel& level = levels[sign * price];
            level.price = price;
            level.quantity += SimMarketLayout::ShownQuantity(*o);
            ++level.orders;
        }
        QList<SimWire::SimLevel> depth = levels.values().mid(0, SimWire::kDepthLevels);
        const SimWire::SimLevel best = depth.value(0);
        (buy ? p.buyQty : p.sellQty) = best.quantity;
        (buy ? p.buyPrice : p.sellPrice) = best.price;
        (buy ? p.buys : p.sells) = std::move(depth);
    }
    return p;
}

void SimMarket::MarketByOrder(const QByteArray& request, qint32 now, const Reply& reply) const {
    // The best five orders of each side: those of the picture's levels (the orders of the
    // market's other members, each level's quantity shared among its orders) and those of the
    // book, by price. The market keeps the regular lot only: another book holds no order, and
    // the auction book is of an auction it does not hold.
    constexpr int kReply = 1011, kSize = 302, kOrdersAt = 96, kEntrySize = 18, kAuctionBook = 7;
    constexpr qint32 kOtherMembers = 9999; // the trader the other members' orders show
    using namespace SimMarketLayout;
    const qint32 token = Get32(request, 40);
    const int book = Get16(request, 44);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(kReply, now, 128));
        return;
    }
    if (book == kAuctionBook) {
        reply(NoAuction(kReply, now));
        return;
    }
    QByteArray m = SimWire::Message(kReply, kSize, now);
    Put32(m, 40, token);
    Put16(m, 44, book);
    Put16(m, 46, SimWire::kOpenForTrading);
    // The other members' levels of the picture, beside the book's orders.
    const auto live = m_live.constFind(LiveKey(false, token));
    const SimWire::SimPicture* p = live == m_live.cend() ? nullptr : &live->picture;
    if (p) {
        Put32(m, 48, p->volume);
        Put32(m, 52, p->ltp);
        m[56] = Trend(*p);
        if (p->close) Put32(m, 58, qint32(qint64(p->ltp - p->close) * 10000 / p->close));
        Put32(m, 70, p->ltp);
        Put32(m, 294, p->high);
        Put32(m, 298, p->low);
    }
    if (book != kRegularLot) {
        reply(m);
        return;
    }
    struct Entry {
        qint32 trader, quantity, price;
    };
    for (int side = 0; side < 2; ++side) {
        const bool buy = side == 0;
        QList<Entry> entries;
        if (p)
            for (const SimWire::SimLevel& level :
                 buy ? SimWire::BuyLevels(*p) : SimWire::SellLevels(*p))
                for (int k = 0; k < level.orders; ++k)
                    entries.append({kOtherMembers,
                                    level.quantity / level.orders +
                                        (k == 0 ? level.quantity % level.orders : 0),
                                    level.price});
        for (const QByteArray* o : BookSide(token, kRegularLot, buy))
            entries.append({Get32(*o, Ord::kTrader), ShownQuantity(*o), Get32(*o, Ord::kPrice)});
        std::stable_sort(entries.begin(), entries.end(), [buy](const Entry& a, const Entry& b) {
            return buy ? a.price > b.price : a.price < b.price;
        });
        double total = 0;
        for (int i = 0; i < entries.size(); ++i) {
            total += entries[i].quantity;
            if (i >= SimWire::kDepthLevels) continue;
            const int at = kOrdersAt + (side * SimWire::kDepthLevels + i) * kEntrySize;
            Put32(m, at, entries[i].trader);
            Put32(m, at + 4, entries[i].quantity);
            Put32(m, at + 8, entries[i].price);
        }
        SimWire::PutDouble(m, 276 + 8 * side, total);
    }
    reply(m);
}

void SimMarket::MarketMovement(const QByteArray& request, qint32 now, const Reply& reply) const {
    // Pages of seven records: the day's totals, then each interval that saw orders or trades; a
    // page of fewer is the last.
    constexpr int kReply = 1101, kRecordsAt = 76, kRecordSize = 54, kRecordsAPage = 7;
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(kReply, now, 128));
        return;
    }
    const auto it = m_live.constFind(LiveKey(false, token));
    const Live live = it == m_live.cend() ? Live{} : *it;
    Interval day;
    for (const Interval& i : live.intervals) {
        day.buy += i.buy;
        day.sell += i.sell;
        day.traded += i.traded;
    }
    day.high = live.picture.high;
    day.low = live.picture.low;
    day.last = live.picture.ltp;
    QList<std::pair<int, Interval>> records{{0, day}};
    for (auto i = live.intervals.cbegin(); i != live.intervals.cend(); ++i)
        records.append({i.key(), i.value()});
    for (qsizetype from = 0; from <= records.size(); from += kRecordsAPage) {
        const qsizetype count = std::min<qsizetype>(kRecordsAPage, records.size() - from);
        QByteArray m = SimWire::Message(kReply, kRecordsAt + kRecordSize * int(count), now);
        Put16(m, 48, int(count));
        Put32(m, 50, DayStart(now));
        Put16(m, 54, kIntervalSeconds);
        Put32(m, 56, live.picture.close); // it opened where it closed
        Put32(m, 60, live.picture.ltp);
        for (qsizetype i = 0; i < count; ++i) {
            const auto& [number, interval] = records[from + i];
            const int at = kRecordsAt + kRecordSize * int(i);
            Put16(m, at + 6, from + i == 0 ? 0 : 1); // the totals, then the intervals
            Put16(m, at + 8, number);
            SimWire::PutDouble(m, at + 10, interval.buy);
            SimWire::PutDouble(m, at + 18, interval.sell);
            SimWire::PutDouble(m, at + 26, interval.traded);
            Put32(m, at + 34, interval.high);
            Put32(m, at + 38, interval.low);
            Put32(m, at + 42, interval.last);
        }
        reply(m);
        if (count < kRecordsAPage) break;
    }
}

void SimMarket::LiquiditySchedule(const QByteArray& request, qint32 now, const Reply& reply) const {
    // Each side's orders in ten ranges of ten ticks from its best price: the picture's levels
    // and the book's orders, with the quantity and the count of orders of each range.
    constexpr int kReply = 1171, kSize = 508, kRecordSize = 20, kRanges = 10, kTicks = 10;
    constexpr int kRangesAt[] = {68, 288};
    using namespace SimMarketLayout;
    const qint32 token = Get32(request, 40);
    if (!KnowsContract(token)) {
        reply(PriceRefusal(kReply, now, 128));
        return;
    }
    QByteArray m = SimWire::Message(kReply, kSize, now);
    Put32(m, 40, token);
    const auto live = m_live.constFind(LiveKey(false, token));
    const SimWire::SimPicture* p = live == m_live.cend() ? nullptr : &live->picture;
    for (int side = 0; side < 2; ++side) {
        const bool buy = side == 0;
        QList<SimWire::SimLevel> levels;
        if (p) levels = buy ? SimWire::BuyLevels(*p) : SimWire::SellLevels(*p);
        for (const QByteArray* o : BookSide(token, kRegularLot, buy))
            levels.append({ShownQuantity(*o), Get32(*o, Ord::kPrice), 1});
        double total = 0;
        qint32 best = 0;
        for (const SimWire::SimLevel& level : levels) {
            total += level.quantity;
            if (!best || (buy ? level.price > best : level.price < best)) best = level.price;
        }
        SimWire::PutDouble(m, 52 + 8 * side, total);
        if (!best) continue;
        for (int r = 0; r < kRanges; ++r) {
            // From the best price outwards: a buy range from its lowest price up, a sell range
            // from its lowest up.
            const qint32 nearer = best + (buy ? -1 : 1) * r * kTicks * SimWire::kTick;
            const qint32 farther = nearer + (buy ? -1 : 1) * (kTicks - 1) * SimWire::kTick;
            const qint32 low = std::min(nearer, farther), high = std::max(nearer, farther);
            qint32 quantity = 0, orders = 0;
            for (const SimWire::SimLevel& level : levels)
                if (level.price >= low && level.price <= high) {
                    quantity += level.quantity;
                    orders += level.orders;
                }
            const int at = kRangesAt[side] + kRecordSize * r;
            Put32(m, at, std::max(low, 0));
            Put32(m, at + 4, std::max(high, 0));
            Put32(m, at + 8, quantity);
            Put32(m, at + 12, orders);
        }
    }
    reply(m);
}

void SimMarket::Auctions(const QByteArray& request, qint32 now, const Reply& reply) const {
    // The market holds no auctions: the list (1091) has none, and an auction asked about by its
    // number (1741) is none of its.
    if (SimWire::Code(request) == 1090) {
        reply(SimWire::Message(1091, 42, now));
        return;
    }
    reply(NoAuction(1741, now));
}
