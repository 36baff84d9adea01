// The market's state as records of its state file: each change kept as it is made, the whole
// state now and then, the file read back at a start and after a write that failed.
//
// The records, one a line (a message in hex, figures as numbers):
//   numbers 1100000000000012 7     the last order and trade numbers given
//   order 0 <hex>                  an order of the book as it now stands (by its number), with
//                                  the kind of its book (Kind)
//   gone 1100000000000012          an order that left the book
//   trade 2 <hex>                  a side of a trade as it now stands (by its fill number and
//                                  the order it filled), with its state
//   event <hex>                    a message of the day's journal
//   live 0 1001 <figures>          a contract's (1: an asset's) day: its picture but the token,
//                                  its traded value, trades, last quantity and time
//   interval 0 1001 3 <figures>    what came to it in an interval: buy, sell and traded
//                                  quantities, high, low and last price
//   minute 0 1001 24712345 <fig.>  a minute (host time / 60) in which it traded: the time and
//                                  price of its last trade, the quantity, the best buy price and
//                                  quantity, the best sell price and quantity
//   userlimits 1001 <4 limits>     a user's order value limits (futures buy and sell, options
//   branchlimits <4 limits>        buy and sell), and the branch's
//   facility 1001 1 0              a user's trade facility, on (1) or off
//   orderlimits 1001 250 5e13      a user's order limits, quantity and value, and his spread
//   spreadlimits 1001 250 5e13     order limits
//   collateral <hex> 5e8           a participant's collateral limit
// and those of the business after the trade (SimMarketPostTrade.cpp). The numbers, limits and
// facilities keep beyond their day; the rest is the day's.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"
#include "tools/hostsim/SimOptions.h"

#include <utility>

using namespace SimMarketLayout;

namespace {

constexpr double kFirstOrderNumber = 1100000000000001;

QByteArray Hex(const char* kind, int figure, const QByteArray& message) {
    return QByteArray(kind) + ' ' + QByteArray::number(figure) + ' ' + message.toHex();
}

} // namespace

// --- changes ---

QByteArray SimMarket::Record(const char* kind, std::initializer_list<double> figures) {
    QByteArray record(kind);
    for (const double figure : figures)
        record += ' ' + QByteArray::number(figure, 'g', 17);
    return record;
}

QByteArray SimMarket::NumbersRecord() const {
    return Record("numbers", {m_lastOrderNumber, double(m_lastTradeNumber)});
}

QByteArray SimMarket::UserLimitsRecord(int userId) const {
    const std::array<double, 4> l = m_userLimits.value(userId);
    return Record("userlimits", {double(userId), l[0], l[1], l[2], l[3]});
}

QByteArray SimMarket::BranchLimitsRecord() const {
    const std::array<double, 4>& l = m_branchLimits;
    return Record("branchlimits", {l[0], l[1], l[2], l[3]});
}

QByteArray SimMarket::FacilityRecord(int userId, int facility) const {
    return Record("facility", {double(userId), double(facility),
                               m_facilities.at({userId, facility}) ? 1.0 : 0.0});
}

QByteArray SimMarket::OrderLimitsRecord(bool spread, int userId) const {
    const std::array<double, 2> l = (spread ? m_spreadLimits : m_orderLimits).value(userId);
    return Record(spread ? "spreadlimits" : "orderlimits", {double(userId), l[0], l[1]});
}

QByteArray SimMarket::CollateralRecord(const QByteArray& participant) const {
    return "collateral " + participant.toHex() + ' ' +
           QByteArray::number(m_collateralLimits.value(participant), 'g', 17);
}

double SimMarket::NextOrderNumber() {
    m_lastOrderNumber += 1;
    Keep(NumbersRecord());
    return m_lastOrderNumber;
}

qint32 SimMarket::NextTradeNumber() {
    ++m_lastTradeNumber;
    Keep(NumbersRecord());
    return m_lastTradeNumber;
}

void SimMarket::Book(Kind kind, const QByteArray& message) {
    m_book.append(Order{kind, message});
    Keep(Hex("order", int(kind), message));
}

void SimMarket::Rebook(int at, const QByteArray& message) {
    m_book[at].message = message;
    Keep(Hex("order", int(m_book[at].kind), message));
}

QByteArray SimMarket::Unbook(int at) {
    const QByteArray message = m_book.takeAt(at).message;
    Keep(Record("gone", {GetDouble(message, Ord::kNumber)}));
    return message;
}

void SimMarket::AddTrade(const Trade& trade) {
    m_trades.append(trade);
    Keep(Hex("trade", trade.activity, trade.message));
}

void SimMarket::SetTrade(int at, const Trade& trade) {
    m_trades[at] = trade;
    Keep(Hex("trade", trade.activity, trade.message));
}

const QByteArray& SimMarket::Journal(const QByteArray& message) {
    // It goes out numbered as the download would bring it: a station holds its number.
    QByteArray kept = message;
    SimWire::StampStored(kept, kJournalPart, NextJournalSequence());
    m_journal.append(kept);
    Keep("event " + kept.toHex());
    return m_journal.constLast();
}

QByteArray SimMarket::LiveRecords(const LiveKeyType& key, const QList<int>& intervals,
                                  const QList<int>& minutes) const {
    const Live& live = m_live[key];
    const SimWire::SimPicture& p = live.picture;
    const double asset = key.first ? 1 : 0;
    QByteArray records =
        Record("live", {asset, double(p.token), double(p.volume), double(p.ltp), double(p.buyQty),
                        double(p.buyPrice), double(p.sellQty), double(p.sellPrice), double(p.close),
                        double(p.high), double(p.low), live.value, double(live.trades),
                        double(live.lastQuantity), double(live.lastTime)}) +
        '\n';
    for (const int n : intervals) {
        const Interval& i = live.intervals[n];
        records += Record("interval", {asset, double(p.token), double(n), i.buy, i.sell, i.traded,
                                       double(i.high), double(i.low), double(i.last)}) +
                   '\n';
    }
    for (const int n : minutes) {
        const auto m = live.minutes.constFind(n);
        if (m == live.minutes.cend()) continue;
        records += Record("minute", {asset, double(p.token), double(n), double(m->time),
                                     double(m->last), double(m->traded), double(m->buyPrice),
                                     double(m->buyQty), double(m->sellPrice), double(m->sellQty)}) +
                   '\n';
    }
    return records;
}

QByteArray SimMarket::Snapshot() const {
    QByteArray text = NumbersRecord() + '\n' + BranchLimitsRecord() + '\n';
    for (const int userId : m_userLimits.keys())
        text += UserLimitsRecord(userId) + '\n';
    for (const auto& [key, on] : m_facilities)
        text += FacilityRecord(key.first, key.second) + '\n';
    for (const bool spread : {false, true})
        for (const int userId : (spread ? m_spreadLimits : m_orderLimits).keys())
            text += OrderLimitsRecord(spread, userId) + '\n';
    for (const QByteArray& participant : m_collateralLimits.keys())
        text += CollateralRecord(participant) + '\n';
    for (const Order& o : m_book)
        text += Hex("order", int(o.kind), o.message) + '\n';
    for (const Trade& t : m_trades)
        text += Hex("trade", t.activity, t.message) + '\n';
    for (const QByteArray& m : m_journal)
        text += "event " + m.toHex() + '\n';
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        text += LiveRecords(it.key(), it->intervals.keys(), it->minutes.keys());
    return text + PostTradeRecords();
}

// --- reading ---

bool SimMarket::TakeRecord(const QList<QByteArray>& words, bool today) {
    bool bad = false;
    if (TakePostTradeRecord(words, today, &bad)) return !bad;
    const QByteArray& kind = words.value(0);
    // The figures after the kind, as numbers.
    QList<double> n;
    bool numbers = true;
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        n.append(words[i].toDouble(&ok));
        numbers = numbers && ok;
    }
    const QByteArray message = QByteArray::fromHex(words.value(2));
    bool whole = false;
    const int figure = words.value(1).toInt(&whole);
    if (kind == "order" && words.size() == 3) {
        if (!whole || figure < 0 || figure > int(Kind::ThreeLeg) ||
            message.size() != (figure ? Spd::kSize : Ord::kSize))
            return false;
        if (!today) return true;
        // A modified or triggered order went to the book's end, past orders of higher numbers: a
        // booked order is found wherever it stands, and one the book does not hold is new.
        if (const int at = FindOrder(GetDouble(message, Ord::kNumber)); at >= 0)
            m_book[at] = Order{Kind(figure), message};
        else
            m_book.append(Order{Kind(figure), message});
    } else if (kind == "trade" && words.size() == 3) {
        if (!whole || message.size() != Trd::kSize ||
            (figure != kTraded && figure != kTradeModified && figure != kTradeCancelled))
            return false;
        if (!today) return true;
        const qint32 fill = Get32(message, Trd::kFill);
        const bool made =
            !m_trades.isEmpty() && fill <= Get32(m_trades.constLast().message, Trd::kFill);
        if (const int at = made ? FindTradeSide(fill, GetDouble(message, Trd::kNumber)) : -1;
            at >= 0)
            m_trades[at] = Trade{message, figure};
        else
            m_trades.append(Trade{message, figure});
    } else if (kind == "event" && words.size() == 2) {
        const QByteArray event = QByteArray::fromHex(words[1]);
        if (event.size() < SimWire::kHeaderSize) return false;
        if (today) m_journal.append(event);
    } else if (kind == "collateral" && words.size() == 3 && numbers) {
        m_collateralLimits[QByteArray::fromHex(words[1])] = n[1];
    } else if (!numbers) {
        return false;
    } else if (kind == "numbers" && n.size() == 2) {
        if (n[0] < kFirstOrderNumber - 1 || n[1] < 0) return false;
        m_lastOrderNumber = n[0];
        m_lastTradeNumber = qint32(n[1]);
    } else if (kind == "gone" && n.size() == 1) {
        if (const int at = FindOrder(n[0]); today && at >= 0) m_book.removeAt(at);
    } else if ((kind == "live" && n.size() == 15) || (kind == "interval" && n.size() == 9) ||
               (kind == "minute" && n.size() == 10)) {
        const auto it = m_live.find(LiveKey(n[0] != 0, qint32(n[1])));
        if (!today || it == m_live.end()) return true; // a day past, or a contract that stands
        const auto at = [&](int i) { return qint32(n[i]); };
        if (kind == "interval") {
            it->intervals[at(2)] = Interval{n[3], n[4], n[5], at(6), at(7), at(8)};
            return true;
        }
        if (kind == "minute") {
            it->minutes[at(2)] = Minute{at(3), at(4), at(5), at(6), at(7), at(8), at(9)};
            return true;
        }
        SimWire::SimPicture& p = it->picture;
        p = {p.token, at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10)};
        it->value = n[11];
        it->trades = at(12);
        it->lastQuantity = at(13);
        it->lastTime = at(14);
    } else if (kind == "userlimits" && n.size() == 5) {
        m_userLimits[figure] = {n[1], n[2], n[3], n[4]};
    } else if (kind == "branchlimits" && n.size() == 4) {
        m_branchLimits = {n[0], n[1], n[2], n[3]};
    } else if (kind == "facility" && n.size() == 3) {
        m_facilities[{figure, int(n[1])}] = n[2] != 0;
    } else if ((kind == "orderlimits" || kind == "spreadlimits") && n.size() == 3) {
        (kind == "orderlimits" ? m_orderLimits : m_spreadLimits)[figure] = {n[1], n[2]};
    } else {
        return false;
    }
    return true;
}

bool SimMarket::Take(const QList<QByteArray>& records, bool today, QString* error) {
    for (const QByteArray& record : records)
        if (!TakeRecord(record.split(' '), today)) {
            if (error)
                *error = QStringLiteral("%1: a record cannot be read: %2")
                             .arg(m_file.Path(), QString::fromLatin1(record.left(40)));
            return false;
        }
    return true;
}

bool SimMarket::Replay(const QDate& today, QString* error) {
    QDate day;
    QList<QByteArray> records;
    // A day's orders, trades and prices end with it; the numbers and the limits go on.
    return m_file.Read(&day, &records, error) && Take(records, day == today, error);
}

// --- writing ---

bool SimMarket::Commit(qint32 now) {
    for (const auto& [asset, token, interval] : std::exchange(m_moved, {})) {
        // A contract's day changes in the minute of its last trade, if in any.
        const LiveKeyType key = LiveKey(asset, token);
        m_batch += LiveRecords(key, {interval}, {m_live[key].lastTime / 60});
    }
    const QByteArray batch = std::exchange(m_batch, {});
    // Written whole, the file has the batch's changes in it; a new day's file is written at its
    // first event.
    const QDate day = SimOptions::DayOf(now);
    if ((batch.isEmpty() && !m_file.WantsRewrite(day)) || !m_file.IsOpen()) return true;
    if (m_file.WantsRewrite(day) ? m_file.Rewrite(day, Snapshot(), &m_stateError)
                                 : m_file.Append(batch, &m_stateError)) {
        TellTrading(true);
        return true;
    }
    TellTrading(false);
    m_lost = !Restore();
    return false;
}

bool SimMarket::Restore() {
    QString error;
    if (Rebuild([](SimMarket& m, QString* e) { return m.Replay(m.m_day, e); }, &error))
        return true;
    // Nothing half read takes the market's place: it stands, refusing, until its file reads.
    m_stateError += (m_stateError.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("not read again: ") + error;
    return false;
}

bool SimMarket::Rebuild(const std::function<bool(SimMarket&, QString*)>& read, QString* error) {
    SimMarket rebuilt;
    QList<SimMoves> moves;
    for (const Group& group : m_groups)
        moves.append(group.spec);
    rebuilt.SetMoves(moves);
    rebuilt.m_logon = m_logon;
    rebuilt.m_contracts = m_contracts;
    rebuilt.m_file = std::move(m_file);
    rebuilt.m_halted = m_halted;
    rebuilt.m_day = m_day;
    if (!read(rebuilt, error)) {
        m_file = std::move(rebuilt.m_file);
        return false;
    }
    rebuilt.m_notices = std::move(m_notices);
    rebuilt.m_stateError = std::move(m_stateError);
    *this = std::move(rebuilt);
    return true;
}

void SimMarket::StartDay(qint32 now) {
    const QDate day = SimOptions::DayOf(now);
    const bool later = m_day.isValid() && day > m_day;
    m_day = day;
    if (!later) return;
    // The market's own records, as a restart reads a file of a day past; its next commit writes
    // the file whole under the new day.
    QList<QByteArray> records = Snapshot().split('\n');
    records.removeAll(QByteArray());
    QString error;
    if (!Rebuild([&records](SimMarket& m, QString* e) { return m.Take(records, false, e); },
                 &error))
        m_stateError = error; // logged; the market goes on as it stands
    if (m_giveUps.isEmpty()) MakeGiveUps(now);
}

QByteArray SimMarket::Unwritten(const QByteArray& request, qint32 now) const {
    constexpr int kEntryNotAllowed = 16586;       // "Order Entry Not Allowed."
    constexpr int kSpreadEntryNotAllowed = 16607; // "Spread order entry not allowed."
    constexpr int kNotCompleted = 16104;
    constexpr char kNotCompletedText[] =
        "System could not complete your transaction - ADMIN notified.";
    const int code = SimWire::Code(request);
    const auto echo = [&](int size, int answer, int error) {
        return Answered(request.left(size).leftJustified(size, '\0'), answer, now, error);
    };
    switch (code) {
    case 2000:
    case 2020:
    case 2080:
    case 2040:
        return echo(Ord::kSize, 2042, kEntryNotAllowed);
    case 2070:
        return echo(Ord::kSize, 2072, kEntryNotAllowed);
    case 2100:
    case 2102:
    case 2104:
        return echo(Spd::kSize, 2154 + (code - 2100) / 2, kSpreadEntryNotAllowed);
    case 2106:
        return echo(Spd::kSize, 2127, kNotCompleted);
    case 2118:
        return echo(Spd::kSize, 2133, kNotCompleted);
    case 5440:
    case 5445:
        return echo(Chg::kSize, code + 1, kNotCompleted);
    case 4000:
    case 4005:
    case 4008:
        return echo(kExPlSize, code + 2, kNotCompleted);
    case 4500:
    case 4503:
    case 4513:
        return GiveUpRefusal(request, now, kNotCompleted, kNotCompletedText);
    default:
        return Refusal(code + 1, now, kNotCompleted, kNotCompletedText);
    }
}
