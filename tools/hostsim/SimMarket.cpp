// The market's live prices and the requests it answers.

#include "tools/hostsim/SimMarket.h"

#include "protocol/ChartHistory.h"
#include "tools/hostsim/SimOptions.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps simulated prices moving and routes each request to the method that answers it, holding
// both to one rule: pictures and replies leave only after the change behind them is committed.
// SetMoves fills m_groups and m_live, and Move then steps one group: each new price trades, the
// quotes follow it, then triggers and spread legs react. Answer looks up a route and collects its
// replies. Both retry Restore while m_lost is set, call StartDay before touching the day's state,
// and end in Commit, discarding their output when it fails. Handles stays false until Open has set
// m_logon.
constexpr int kMoveRange = 40; // ticks a price strays from where it started, at most

} // namespace

// --- live prices ---

void SimMarket::SetMoves(const QList<SimMoves>& moves) {
    // Starts the live prices from nothing: the volumes, intervals and minutes gathered so far go
    // with the old entries.
    m_groups.clear();
    m_live.clear();
    const QDate today = SimOptions::Today();
    for (const SimMoves& spec : moves) {
        Group group{spec, {}};
        for (int i = 0; i < spec.count; ++i) {
            const qint32 token = spec.firstToken + i;
            // For an options line the spec's price is the underlying's value, from which each
            // contract's premium is worked out; for other lines it is the contract's own starting
            // price.
            const qint32 p =
                spec.options ? SimOptions::Premium(spec, i, spec.price, today) : spec.price;
            // The other members start with one lot a tick either side of the price. High, low and
            // close all start at that price, and the close stays the centre of the range Move
            // keeps to.
            const SimWire::SimPicture start{
                token, 0, p, SimWire::kLot, p - SimWire::kTick, SimWire::kLot, p + SimWire::kTick,
                p,     p, p};
            // The key holds the asset flag beside the token, so an asset and a contract of the
            // same number keep separate entries. A token named by two lines has one entry, at the
            // later line's price, which both groups then move.
            Live& live = m_live[LiveKey(spec.asset, token)] = Live{start};
            live.asset = spec.asset;
            // A token's place in this list is also its index in the spec, which Move hands to
            // Premium, so the tokens must stay in this order.
            group.tokens.append(token);
        }
        m_groups.append(group);
    }
}

QList<SimWire::SimPicture> SimMarket::Move(int g, QRandomGenerator& random, const QDate& today,
                                           qint32 now) {
    // A market that could not read its file again after a failed write moves no prices until
    // it can.
    if (m_lost) m_lost = !Restore();
    // An empty list tells the caller that there is nothing to broadcast.
    if (m_lost) return {};
    // The references into m_groups and m_live are taken only after this call, because Restore and
    // StartDay can make the market's state afresh. The index g must be below Groups().
    StartDay(now);
    const Group& group = m_groups[g];
    const SimMoves& spec = group.spec;
    // Options follow their underlying's value as it now stands.
    qint32 spot = spec.price;
    // The underlying is looked up among the assets. When it does not move, the options are priced
    // from the fixed value of their line; otherwise from its latest value, so the order in which
    // groups are moved decides which value they see.
    if (spec.options)
        if (const auto it = m_live.constFind(LiveKey(true, spec.underlying)); it != m_live.cend())
            spot = it->picture.ltp;
    QList<SimWire::SimPicture> pictures;
    for (int i = 0; i < group.tokens.size(); ++i) {
        const qint32 token = group.tokens[i];
        Live& live = m_live[LiveKey(spec.asset, token)];
        SimWire::SimPicture& p = live.picture;
        qint32 price = 0;
        if (spec.options) {
            price = SimOptions::Premium(spec, i, spot, today);
        } else {
            // A tick down, none or up, within the range around the previous close; a price
            // stays above its best buy's tick.
            const qint32 step = SimWire::kTick * (qint32(random.bounded(3)) - 1);
            // Counted in ticks, a close of 100 keeps the price between 60 and 140. A close of 20
            // would allow -20 to 60, so the outer limit holds it at 2 ticks or more, which leaves
            // the buy quote at 1 tick or more.
            price = std::max(std::clamp(p.ltp + step, p.close - kMoveRange * SimWire::kTick,
                                        p.close + kMoveRange * SimWire::kTick),
                             2 * SimWire::kTick);
        }
        // The other members trade at the new price, with the book's orders it reaches first.
        qint32 quantity = SimWire::kLot * qint32(1 + random.bounded(5));
        // An asset's value has no orders in the book. For a contract, MeetBook gives back the part
        // of the quantity that the book's orders did not take.
        if (!spec.asset) quantity = MeetBook(live, price, quantity, now);
        // When the book took the whole quantity there is no further trade at the new price, so the
        // last price may differ from it. The quotes below are therefore set from p.ltp and not
        // from price.
        if (quantity > 0) TradeAt(live, price, quantity, now);
        // Their best orders stand a tick either side of the last trade.
        p.buyPrice = p.ltp - SimWire::kTick;
        p.sellPrice = p.ltp + SimWire::kTick;
        p.buyQty = SimWire::kLot * qint32(1 + random.bounded(10));
        p.sellQty = SimWire::kLot * qint32(1 + random.bounded(10));
        // TradeAt has already copied the quotes into the minute, but those were the ones from
        // before this step; this second copy puts the new ones in their place. An asset has no
        // minutes, so nothing happens for it.
        QuoteMinute(live);
        // Each step counts both fresh quote quantities as orders that came to the market in this
        // interval, whether or not anything trades with them.
        OrdersCame(live, now, p.buyQty, p.sellQty);
        if (spec.asset) {
            pictures.append(p);
            continue;
        }
        // Triggers come after the new quotes, since a triggered order may trade with them at once,
        // and before Shown, so that the picture includes what the triggers did to this contract.
        TriggerStops(token, now);
        pictures.append(Shown(live));
    }
    // Runs once after the whole group has moved, so a spread whose legs lie on several of its
    // contracts meets the new price of each and not a mix of old and new ones.
    MatchBookedLegs(now);
    // What the market does to the stations' orders goes out once it is written.
    if (!Commit(now)) {
        // Commit has put the market back to what the file holds, so these messages would tell
        // stations of fills and triggers that no longer stand.
        m_noticesDue.clear();
        return {};
    }
    SendNotices();
    return pictures;
}

// Gives 09:00 of the day that now falls in. For example 122400 is 36000 seconds into its day, so
// the result is 86400 + 32400 = 118800.
qint32 SimMarket::DayStart(qint32 now) {
    constexpr qint32 kDay = 86400, kOpening = 9 * 3600;
    return now - now % kDay + kOpening;
}

int SimMarket::IntervalOf(qint32 now) {
    const qint32 since = now - DayStart(now);
    // Rounds down on both sides of 09:00, so that every interval is 900 seconds long. From 0 to
    // 899 seconds after it gives 0, from 1 to 900 before it gives -1, and 901 before it gives -2.
    // Plain division would put the last 899 seconds before 09:00 into interval 0 as well. The
    // numbers begin again each day, so intervals of different days must not be kept together.
    return since >= 0 ? since / kIntervalSeconds : -((-since - 1) / kIntervalSeconds) - 1;
}

// Enters one trade in the picture, the running totals, the interval and, for a contract, the
// minute, then marks the interval for the next Commit. The quotes in the picture are left as they
// are; setting them is the caller's work.
void SimMarket::TradeAt(Live& live, qint32 price, qint32 quantity, qint32 now) {
    SimWire::SimPicture& p = live.picture;
    p.ltp = price;
    p.volume += quantity;
    p.high = std::max(p.high, price);
    p.low = std::min(p.low, price);
    live.value += TradedValue(p.token, quantity, price);
    live.lastQuantity = quantity;
    live.lastTime = now;
    ++live.trades;
    Interval& interval = live.intervals[IntervalOf(now)];
    // The traded quantity, not the presence of the interval, tells whether its prices mean
    // anything: OrdersCame can create an interval with zero prices. Without the test such an
    // interval would keep a low of 0 for good. The quantity is added only after both tests for the
    // same reason.
    interval.high = interval.traded > 0 ? std::max(interval.high, price) : price;
    interval.low = interval.traded > 0 ? std::min(interval.low, price) : price;
    interval.last = price;
    interval.traded += quantity;
    if (!live.asset) {
        // A day's first trade leaves the days before behind.
        live.minutes.erase(live.minutes.begin(), live.minutes.lowerBound((now - now % 86400) / 60));
        Minute& minute = live.minutes[now / 60];
        // Holds the time of the latest trade within the minute, not the minute's start; DayTicks
        // compares it with the time it is asked for.
        minute.time = now;
        minute.last = price;
        minute.traded += quantity;
        // Finds the minute by live.lastTime, so that must be set and the minute entered first.
        QuoteMinute(live);
    }
    // A set, so many trades in one interval cost a single record when the state is next written.
    m_moved.emplace(live.asset, p.token, IntervalOf(now));
}

// Copies the current quotes into the minute of the last trade, even when the clock has since
// passed into a later minute. No minute is created for quotes alone, so the chart has ticks only
// where something traded.
void SimMarket::QuoteMinute(Live& live) {
    const auto minute = live.minutes.find(live.lastTime / 60);
    if (minute == live.minutes.end()) return;
    const SimWire::SimPicture& p = live.picture;
    minute->buyPrice = p.buyPrice;
    minute->buyQty = p.buyQty;
    minute->sellPrice = p.sellPrice;
    minute->sellQty = p.sellQty;
}

// Adds to the interval's order quantities and leaves its prices and traded quantity alone. The
// picture does not change either.
void SimMarket::OrdersCame(Live& live, qint32 now, qint32 buy, qint32 sell) {
    Interval& interval = live.intervals[IntervalOf(now)];
    interval.buy += buy;
    interval.sell += sell;
    m_moved.emplace(live.asset, live.picture.token, IntervalOf(now));
}

// Looks among the contracts only, so an asset's token gives nothing unless a moving contract has
// the same number.
std::optional<SimWire::SimPicture> SimMarket::Picture(qint32 token) const {
    const auto it = m_live.constFind(LiveKey(false, token));
    if (it == m_live.cend()) return std::nullopt;
    return Shown(*it);
}

QList<SimWire::SimTrade> SimMarket::LastTrades(const QList<SimWire::SimPicture>& pictures) const {
    QList<SimWire::SimTrade> trades;
    // Only the token is taken from each picture. Price and quantity come from the live entry, so a
    // trade made after the picture was drawn, such as a spread leg's, is the one reported.
    for (const SimWire::SimPicture& p : pictures)
        if (const auto it = m_live.constFind(LiveKey(false, p.token)); it != m_live.cend())
            trades.append({p.token, SimWire::kNormalMarket, it->picture.ltp, it->lastQuantity});
    return trades;
}

std::optional<SimWire::SimPicture> SimMarket::ReferencePicture(qint32 token) const {
    if (std::optional<SimWire::SimPicture> p = Picture(token)) return p;
    // The futures of the market that do not move stand where the nearest moving one does.
    if (IsOption(token)) return std::nullopt;
    // Zero stands for no future found yet.
    qint32 nearest = 0;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const qint32 other = it->picture.token;
        if (it.key().first || IsOption(other)) continue;
        // Nearness is the distance between token numbers, taken in 64 bits so that the subtraction
        // cannot overflow. The map runs in rising token order and only a smaller distance replaces
        // the choice, so for token 105 between 100 and 110 the lower one, 100, is kept.
        if (!nearest || std::abs(qint64(other) - token) < std::abs(qint64(nearest) - token))
            nearest = other;
    }
    return nearest ? Picture(nearest) : std::nullopt;
}

// Works backwards: the daily text of each contract is built in turn and compared with the one
// given, so the match is exact and no text has to be parsed. A contract for which no text can be
// made is passed over.
qint32 SimMarket::TokenOfChartText(QByteArrayView text) const {
    for (const SimLogon::Contract& c : m_contracts) {
        const QDate expiry = c.ExpiryDate();
        const std::optional<QByteArray> own = ChartHistory::DailyContractText(
            c.Instrument(), SimLogon::Contract::kSymbol, expiry.month(),
            QByteArray::number(expiry.year()), c.IsOption(), c.strike * 1e-7, c.optionType);
        if (own && *own == text) return c.token;
    }
    return 0;
}

std::vector<ChartHistory::IntradayTick> SimMarket::DayTicks(qint32 token, qint32 now) const {
    std::vector<ChartHistory::IntradayTick> ticks;
    const auto it = m_live.constFind(LiveKey(false, token));
    if (it == m_live.cend()) return ticks;
    // Host time counts the exchange's days from midnight. The market keeps no open interest.
    const qint32 midnight = now - now % 86400;
    // Starts at today's first minute because those of earlier days stay in the map until the
    // contract's next trade erases them. The minutes are in time order, so the loop can stop at
    // the first one later than now.
    for (auto m = it->minutes.lowerBound(midnight / 60); m != it->minutes.cend() && m->time <= now;
         ++m)
        ticks.push_back(
            {m->time, m->last, m->traded, m->buyPrice, m->sellPrice, 0, m->buyQty, m->sellQty});
    return ticks;
}

// --- opening and the requests ---

bool SimMarket::Open(SimLogon* logon, const QString& stateFile, QString* error) {
    // Set before the file is read, and taken back below on failure, since IsOpen goes by this
    // pointer alone.
    m_logon = logon;
    m_contracts = logon->Contracts();
    m_day = SimOptions::Today();
    bool opened =
        stateFile.isEmpty() || (m_file.Open(stateFile, error) && Replay(m_day, error));
    // Give-up trades are made only when the file brought none, so a restart on the same day keeps
    // those already approved or rejected.
    if (opened && m_giveUps.isEmpty()) MakeGiveUps(logon->Now());
    // The file written whole at once: what a write cut short left goes, and a file of the kind
    // written whole at every change takes the form that batches follow.
    m_batch.clear();
    m_moved.clear();
    // The snapshot already holds everything replayed and the give-up trades just made. The pending
    // records are dropped before it because a journal record adds to the journal, and one written
    // again later would appear twice on the next replay.
    if (opened && m_file.IsOpen()) opened = m_file.Rewrite(m_day, Snapshot(), error);
    // A failed opening leaves the market closed to requests, and the fresh SimStateFile lets go of
    // the state file.
    if (!opened) {
        m_logon = nullptr;
        m_file = SimStateFile();
    }
    return opened;
}

// The requests the market answers, each by the code that asks it.
const SimMarket::Route* SimMarket::FindRoute(int code) {
    using R = const QByteArray&;
    using N = qint32;
    using A = const Reply&;
    // The lambdas capture nothing, so each converts to the plain function pointer a Route holds.
    // Codes that share a method need no extra argument, as the request passed along still carries
    // its code. Each code has one row, because the search stops at the first match.
    static const Route routes[] = {
        // Orders, spread orders and trades.
        {2000, [](SimMarket& m, R r, N n, A a) { m.NewOrder(r, n, a); }},
        {2020, [](SimMarket& m, R r, N n, A a) { m.NewOrder(r, n, a); }},
        {2080, [](SimMarket& m, R r, N n, A a) { m.NewOrder(r, n, a); }},
        {2040, [](SimMarket& m, R r, N n, A a) { m.ModifyOrder(r, n, a); }},
        {2070, [](SimMarket& m, R r, N n, A a) { m.CancelOrder(r, n, a); }},
        {2100, [](SimMarket& m, R r, N n, A a) { m.NewSpreadOrder(r, n, a); }},
        {2102, [](SimMarket& m, R r, N n, A a) { m.NewSpreadOrder(r, n, a); }},
        {2104, [](SimMarket& m, R r, N n, A a) { m.NewSpreadOrder(r, n, a); }},
        {2106, [](SimMarket& m, R r, N n, A a) { m.ChangeSpreadOrder(r, n, a); }},
        {2118, [](SimMarket& m, R r, N n, A a) { m.ChangeSpreadOrder(r, n, a); }},
        {1730, [](SimMarket& m, R r, N n, A a) { m.CountCancellable(r, n, a); }},
        {2060, [](SimMarket& m, R r, N n, A a) { m.QuickCancel(r, n, a); }},
        {5440, [](SimMarket& m, R r, N n, A a) { m.ChangeTrade(r, n, a); }},
        {5445, [](SimMarket& m, R r, N n, A a) { m.ChangeTrade(r, n, a); }},
        {1700, [](SimMarket& m, R r, N n, A a) { m.TradeDetails(r, n, a); }},
        {1040, [](SimMarket& m, R r, N n, A a) { m.OutstandingOrders(r, n, a); }},
        {1030, [](SimMarket& m, R r, N n, A a) { m.OrderStatus(r, n, a); }},
        {1710, [](SimMarket& m, R r, N n, A a) { m.OrderDetails(r, n, a); }},
        {1720, [](SimMarket& m, R r, N n, A a) { m.OrderDetails(r, n, a); }},
        {1050, [](SimMarket& m, R r, N n, A a) { m.ActivityLog(r, n, a); }},
        {1060, [](SimMarket& m, R r, N n, A a) { m.PreviousTrades(r, n, a); }},
        {1140, [](SimMarket& m, R r, N n, A a) { m.TradesSummary(r, n, a); }},
        {1771, [](SimMarket& m, R r, N n, A a) { m.NetPositions(r, n, a); }},
        {1240, [](SimMarket& m, R r, N n, A a) { m.SpreadOutstandingOrders(r, n, a); }},
        // Prices.
        {1120, [](SimMarket& m, R r, N n, A a) { m.Quote(r, n, a); }},
        {1130, [](SimMarket& m, R r, N n, A a) { m.Quote(r, n, a); }},
        {1000, [](SimMarket& m, R r, N n, A a) { m.MarketInquiry(r, n, a); }},
        {1020, [](SimMarket& m, R r, N n, A a) { m.MarketByPrice(r, n, a); }},
        {1022, [](SimMarket& m, R r, N n, A a) { m.SpreadMarketByPrice(r, n, a); }},
        {1070, [](SimMarket& m, R, N n, A a) { m.ActiveSecurities(n, a); }},
        {1010, [](SimMarket& m, R r, N n, A a) { m.MarketByOrder(r, n, a); }},
        {1100, [](SimMarket& m, R r, N n, A a) { m.MarketMovement(r, n, a); }},
        {1170, [](SimMarket& m, R r, N n, A a) { m.LiquiditySchedule(r, n, a); }},
        {1090, [](SimMarket& m, R r, N n, A a) { m.Auctions(r, n, a); }},
        {1740, [](SimMarket& m, R r, N n, A a) { m.Auctions(r, n, a); }},
        {1680, [](SimMarket& m, R r, N n, A a) { m.Aggregate(r, n, a); }},
        {1682, [](SimMarket& m, R r, N n, A a) { m.Aggregate(r, n, a); }},
        {1684, [](SimMarket& m, R r, N n, A a) { m.Aggregate(r, n, a); }},
        {1686, [](SimMarket& m, R r, N n, A a) { m.Aggregate(r, n, a); }},
        {1688, [](SimMarket& m, R r, N n, A a) { m.Aggregate(r, n, a); }},
        // Users, their limits and reports.
        {1900, [](SimMarket& m, R r, N n, A a) { m.ReportSignOn(r, n, a); }},
        {1870, [](SimMarket& m, R r, N n, A a) { m.ReportDownload(SimWire::Get32(r, 40), n, a); }},
        {5126, [](SimMarket& m, R r, N n, A a) { m.UserList(r, n, a); }},
        {5135, [](SimMarket& m, R r, N n, A a) { m.UserList(r, n, a); }},
        {5322, [](SimMarket& m, R r, N n, A a) { m.UserState(r, n, a); }},
        {5740, [](SimMarket& m, R r, N n, A a) { m.ResetPassword(r, n, a); }},
        {5277, [](SimMarket& m, R r, N n, A a) { m.Facility(r, n, a); }},
        {5298, [](SimMarket& m, R r, N n, A a) { m.Facility(r, n, a); }},
        {5738, [](SimMarket& m, R r, N n, A a) { m.Facility(r, n, a); }},
        {5744, [](SimMarket& m, R r, N n, A a) { m.Facility(r, n, a); }},
        {5584, [](SimMarket& m, R r, N n, A a) { m.ResetUserId(r, n, a); }},
        {5128, [](SimMarket& m, R r, N n, A a) { m.UserLimits(r, n, a); }},
        {5730, [](SimMarket& m, R r, N n, A a) { m.UserLimits(r, n, a); }},
        {5122, [](SimMarket& m, R r, N n, A a) { m.BranchList(r, n, a); }},
        {5124, [](SimMarket& m, R r, N n, A a) { m.BranchLimits(r, n, a); }},
        {5716, [](SimMarket& m, R r, N n, A a) { m.BranchLimits(r, n, a); }},
        {5116, [](SimMarket& m, R r, N n, A a) { m.UserList(r, n, a); }},
        {5118, [](SimMarket& m, R r, N n, A a) { m.UserDetails(r, n, a); }},
        {5427, [](SimMarket& m, R r, N n, A a) { m.UnlockUser(r, n, a); }},
        {5133, [](SimMarket& m, R r, N n, A a) { m.OrderLimits(r, n, a); }},
        {5732, [](SimMarket& m, R r, N n, A a) { m.OrderLimits(r, n, a); }},
        {5254, [](SimMarket& m, R r, N n, A a) { m.OrderLimits(r, n, a); }},
        {5771, [](SimMarket& m, R r, N n, A a) { m.OrderLimits(r, n, a); }},
        {5302, [](SimMarket& m, R r, N n, A a) { m.CollateralCodes(r, n, a); }},
        {5304, [](SimMarket& m, R r, N n, A a) { m.CollateralLimit(r, n, a); }},
        {5718, [](SimMarket& m, R r, N n, A a) { m.CollateralLimit(r, n, a); }},
        {5318, [](SimMarket& m, R, N n, A a) { m.CollateralView(n, a); }},
        // Exercise and position liquidation, and the give-up trades.
        {4000, [](SimMarket& m, R r, N n, A a) { m.ExPlRequest(r, n, a); }},
        {4005, [](SimMarket& m, R r, N n, A a) { m.ExPlRequest(r, n, a); }},
        {4008, [](SimMarket& m, R r, N n, A a) { m.ExPlRequest(r, n, a); }},
        {1784, [](SimMarket& m, R r, N n, A a) { m.ExPlOutstanding(r, n, a); }},
        {1782, [](SimMarket& m, R r, N n, A a) { m.ExPlActivity(r, n, a); }},
        {4500, [](SimMarket& m, R r, N n, A a) { m.GiveUpDecision(r, n, a); }},
        {4503, [](SimMarket& m, R r, N n, A a) { m.GiveUpDecision(r, n, a); }},
        {4513, [](SimMarket& m, R r, N n, A a) { m.GiveUpDecision(r, n, a); }},
    };
    const auto* end = std::end(routes);
    const auto* it = std::find_if(std::begin(routes), end,
                                  [code](const Route& route) { return route.code == code; });
    // The table is static, so the pointer stays valid after the call.
    return it == end ? nullptr : it;
}

// The check that the market is open is made here and not in Answer, so a caller asks this first.
bool SimMarket::Handles(int code) const {
    return IsOpen() && FindRoute(code);
}

void SimMarket::Answer(const QByteArray& request, qint32 now, const Reply& reply) {
    // A request too short to hold a header gets no reply at all, and its code is not read.
    if (request.size() < SimWire::kHeaderSize) return;
    const Route* route = FindRoute(SimWire::Code(request));
    if (!route) return;
    // A market that could not read its file again after a failed write answers nothing from
    // what it holds until it can.
    if (m_lost) m_lost = !Restore();
    if (!m_lost) StartDay(now);
    QList<QByteArray> replies;
    // m_lost is read again because StartDay has run since the last test. The replies are collected
    // here instead of being sent, so that they can still be withdrawn if the write fails.
    if (!m_lost)
        route->answer(*this, request, now, [&replies](const QByteArray& r) { replies.append(r); });
    // What the answer changed is written before it goes out, and what it did to the stations'
    // orders after it.
    if (m_lost || !Commit(now)) {
        // The single refusal replaces everything the route produced. The close flag is cleared
        // too, as the report download that would have ended the connection is not sent.
        replies = {Unwritten(request, now)};
        m_close = false;
        m_noticesDue.clear();
    }
    for (const QByteArray& r : replies)
        reply(r);
    // Comes after the replies, so a station that placed an order reads its own answer before the
    // messages about other orders that it caused. After a failure the list is empty.
    SendNotices();
}

// A token that is not among the contracts is valued at its price alone.
double SimMarket::TradedValue(qint32 token, qint32 quantity, qint32 price) const {
    // An option's trade is valued at its premium and strike together.
    qint64 value = price;
    for (const SimLogon::Contract& c : m_contracts)
        if (c.token == token && c.IsOption()) value += c.strike;
    // Prices and strikes are in units of 1e-7 of the currency, and a hundredth is 1e-2 of it,
    // hence the factor: 1000000000 such units make 10000 hundredths, which is 100 whole units.
    return SimLogon::Contract::Value(quantity, double(value)) * 1e-5; // hundredths
}

// Asks the script's contracts and not the live prices, so a contract that does not move is known
// too.
bool SimMarket::KnowsContract(qint32 token) const {
    return std::any_of(m_contracts.cbegin(), m_contracts.cend(),
                       [token](const SimLogon::Contract& c) { return c.token == token; });
}

// False for an unknown token as well, so ReferencePicture treats such a token as a future.
bool SimMarket::IsOption(qint32 token) const {
    return std::any_of(
        m_contracts.cbegin(), m_contracts.cend(),
        [token](const SimLogon::Contract& c) { return c.token == token && c.IsOption(); });
}
