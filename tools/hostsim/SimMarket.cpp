// The market's live prices, its state file and the requests it answers.

#include "tools/hostsim/SimMarket.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "protocol/ChartHistory.h"
#include "tools/hostsim/SimOptions.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMoveRange = 40; // ticks a price strays from where it started, at most
constexpr double kFirstOrderNumber = 1100000000000001;
constexpr char kStateHeading[] = "zova-hostsim market";

} // namespace

// --- live prices ---

void SimMarket::SetMoves(const QList<SimMoves>& moves) {
    m_groups.clear();
    m_live.clear();
    const QDate today = SimOptions::Today();
    for (const SimMoves& spec : moves) {
        Group group{spec, {}};
        for (int i = 0; i < spec.count; ++i) {
            const qint32 token = spec.firstToken + i;
            const qint32 p =
                spec.options ? SimOptions::Premium(spec, i, spec.price, today) : spec.price;
            const SimWire::SimPicture start{
                token, 0, p, SimWire::kLot, p - SimWire::kTick, SimWire::kLot, p + SimWire::kTick,
                p,     p, p};
            m_live[LiveKey(spec.asset, token)] = Live{start};
            group.tokens.append(token);
        }
        m_groups.append(group);
    }
}

QList<SimWire::SimPicture> SimMarket::Move(int g, QRandomGenerator& random, const QDate& today,
                                           qint32 now) {
    const Group& group = m_groups[g];
    const SimMoves& spec = group.spec;
    // Options follow their underlying's value as it now stands.
    qint32 spot = spec.price;
    if (spec.options)
        if (const auto it = m_live.constFind(LiveKey(true, spec.underlying)); it != m_live.cend())
            spot = it->picture.ltp;
    QList<SimWire::SimPicture> pictures;
    for (int i = 0; i < group.tokens.size(); ++i) {
        Live& live = m_live[LiveKey(spec.asset, group.tokens[i])];
        SimWire::SimPicture& p = live.picture;
        if (spec.options) {
            p.ltp = SimOptions::Premium(spec, i, spot, today);
        } else {
            // A tick down, none or up, within the range around the previous close; a price
            // stays above its best buy's tick.
            const qint32 step = SimWire::kTick * (qint32(random.bounded(3)) - 1);
            p.ltp = std::max(std::clamp(p.ltp + step, p.close - kMoveRange * SimWire::kTick,
                                        p.close + kMoveRange * SimWire::kTick),
                             2 * SimWire::kTick);
        }
        TradeAt(live, p.ltp, SimWire::kLot * qint32(1 + random.bounded(5)), now);
        p.buyPrice = p.ltp - SimWire::kTick;
        p.sellPrice = p.ltp + SimWire::kTick;
        p.buyQty = SimWire::kLot * qint32(1 + random.bounded(10));
        p.sellQty = SimWire::kLot * qint32(1 + random.bounded(10));
        OrdersCame(live, now, p.buyQty, p.sellQty);
        pictures.append(p);
    }
    return pictures;
}

qint32 SimMarket::DayStart(qint32 now) {
    constexpr qint32 kDay = 86400, kOpening = 9 * 3600;
    return now - now % kDay + kOpening;
}

int SimMarket::IntervalOf(qint32 now) {
    const qint32 since = now - DayStart(now);
    return since >= 0 ? since / kIntervalSeconds : -((-since - 1) / kIntervalSeconds) - 1;
}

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
    interval.high = interval.traded > 0 ? std::max(interval.high, price) : price;
    interval.low = interval.traded > 0 ? std::min(interval.low, price) : price;
    interval.last = price;
    interval.traded += quantity;
}

void SimMarket::OrdersCame(Live& live, qint32 now, qint32 buy, qint32 sell) {
    Interval& interval = live.intervals[IntervalOf(now)];
    interval.buy += buy;
    interval.sell += sell;
}

const SimWire::SimPicture* SimMarket::Picture(qint32 token) const {
    const auto it = m_live.constFind(LiveKey(false, token));
    return it == m_live.cend() ? nullptr : &it->picture;
}

qint32 SimMarket::ReferencePrice(qint32 token) const {
    if (const SimWire::SimPicture* p = Picture(token)) return p->ltp;
    // The futures of the market that do not move stand where the nearest moving one does.
    if (IsOption(token)) return 0;
    qint32 nearest = 0, price = 0;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const qint32 other = it->picture.token;
        if (it.key().first || IsOption(other)) continue;
        if (!nearest || std::abs(qint64(other) - token) < std::abs(qint64(nearest) - token)) {
            nearest = other;
            price = it->picture.ltp;
        }
    }
    return price;
}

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

// --- opening and the requests ---

bool SimMarket::Open(SimLogon* logon, const QString& stateFile, QString* error) {
    m_logon = logon;
    m_contracts = logon->Contracts();
    m_stateFile = stateFile;
    if (!stateFile.isEmpty() && !LoadState(error)) return false;
    if (m_giveUps.isEmpty()) MakeGiveUps(logon->Now());
    return true;
}

// The requests the market answers, each by the code that asks it.
const SimMarket::Route* SimMarket::FindRoute(int code) {
    using R = const QByteArray&;
    using N = qint32;
    using A = const Reply&;
    static const Route routes[] = {
        // Orders, spread orders and trades.
        {2000, [](SimMarket& m, R r, N n, A a) { m.NewOrder(r, n, a); }},
        {2020, [](SimMarket& m, R r, N n, A a) { m.NewOrder(r, n, a); }},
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
    return it == end ? nullptr : it;
}

bool SimMarket::Handles(int code) const {
    return IsOpen() && FindRoute(code);
}

void SimMarket::Answer(const QByteArray& request, qint32 now, const Reply& reply) {
    if (request.size() < SimWire::kHeaderSize) return;
    if (const Route* route = FindRoute(SimWire::Code(request)))
        route->answer(*this, request, now, reply);
}

double SimMarket::TradedValue(qint32 token, qint32 quantity, qint32 price) const {
    // An option's trade is valued at its premium and strike together.
    qint64 value = price;
    for (const SimLogon::Contract& c : m_contracts)
        if (c.token == token && c.IsOption()) value += c.strike;
    return double(quantity) * double(value) * 1e-5; // hundredths of the currency unit
}

bool SimMarket::KnowsContract(qint32 token) const {
    return std::any_of(m_contracts.cbegin(), m_contracts.cend(),
                       [token](const SimLogon::Contract& c) { return c.token == token; });
}

bool SimMarket::IsOption(qint32 token) const {
    return std::any_of(
        m_contracts.cbegin(), m_contracts.cend(),
        [token](const SimLogon::Contract& c) { return c.token == token && c.IsOption(); });
}

// --- numbers and the state file ---

double SimMarket::NextOrderNumber() {
    m_lastOrderNumber += 1;
    return m_lastOrderNumber;
}

qint32 SimMarket::NextTradeNumber() {
    return ++m_lastTradeNumber;
}

const QByteArray& SimMarket::Journal(const QByteArray& message) {
    // It goes out numbered as the download would bring it: a station holds its number.
    QByteArray kept = message;
    SimWire::StampStored(kept, kJournalPart, kJournalFirstSequence + quint64(m_journal.size()));
    m_journal.append(kept);
    return m_journal.constLast();
}

// The state file: a heading with the day it was written, the last numbers given, then the book's
// orders, the trades and the journal's messages, each a line of its kind and its message in hex
// (an order with the kind of its book, a trade with its state):
//   zova-hostsim market 2027-01-04
//   numbers 1100000000000012 7
//   order 0 <hex>
//   trade 2 <hex>
//   event <hex>
bool SimMarket::LoadState(QString* error) {
    QFile file(m_stateFile);
    if (!file.exists()) return true;
    const auto fail = [&](const QString& what) {
        if (error) *error = QStringLiteral("%1: %2").arg(m_stateFile, what);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return fail(file.errorString());
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QList<QByteArray> heading = lines.value(0).split(' ');
    const QList<QByteArray> numbers = lines.value(1).split(' ');
    bool orderOk = false, tradeOk = false;
    if (heading.size() != 3 || heading[0] + ' ' + heading[1] != kStateHeading ||
        numbers.size() != 3 || numbers[0] != "numbers")
        return fail(QStringLiteral("not a state of the simulated market"));
    const double lastOrder = numbers[1].toDouble(&orderOk);
    const qint32 lastTrade = numbers[2].toInt(&tradeOk);
    if (!orderOk || !tradeOk || lastOrder < kFirstOrderNumber - 1 || lastTrade < 0)
        return fail(QStringLiteral("its numbers are not numbers the market gives"));
    QList<Order> book;
    QList<Trade> trades;
    QList<QByteArray> journal;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> words = lines[i].split(' ');
        if (words.size() == 1 && words[0].isEmpty()) continue;
        bool bad = false;
        if (TakePostTradeLine(words, &bad)) {
            if (bad) return fail(QStringLiteral("line %1 cannot be read").arg(i + 1));
            continue;
        }
        if (words.size() == 2 && words[0] == "event") {
            const QByteArray message = QByteArray::fromHex(words[1]);
            if (message.size() < SimWire::kHeaderSize)
                return fail(QStringLiteral("line %1 is no message").arg(i + 1));
            journal.append(message);
            continue;
        }
        bool ok = false;
        const int kind = words.value(1).toInt(&ok);
        const QByteArray message = QByteArray::fromHex(words.value(2));
        const bool order = words[0] == "order" && kind >= 0 && kind <= int(Kind::ThreeLeg) &&
                           message.size() == (kind ? 404 : 240);
        const bool trade = words[0] == "trade" && message.size() == 210 &&
                           (kind == kTraded || kind == kTradeModified || kind == kTradeCancelled);
        if (words.size() != 3 || !ok || (!order && !trade))
            return fail(QStringLiteral("line %1 is no order or trade").arg(i + 1));
        if (order) book.append(Order{Kind(kind), message});
        if (trade) trades.append(Trade{message, kind});
    }
    m_lastOrderNumber = lastOrder;
    m_lastTradeNumber = lastTrade;
    // A day's orders and trades end with it; the numbers go on.
    if (QDate::fromString(QString::fromLatin1(heading[2]), Qt::ISODate) == SimOptions::Today()) {
        m_book = book;
        m_trades = trades;
        m_journal = journal;
    } else {
        ForgetPostTradeDay();
    }
    return true;
}

void SimMarket::SaveState() {
    if (m_stateFile.isEmpty()) return;
    QByteArray text = QByteArray(kStateHeading) + ' ' +
                      SimOptions::Today().toString(Qt::ISODate).toLatin1() + "\nnumbers " +
                      QByteArray::number(m_lastOrderNumber, 'f', 0) + ' ' +
                      QByteArray::number(m_lastTradeNumber) + '\n';
    for (const Order& o : m_book)
        text += "order " + QByteArray::number(int(o.kind)) + ' ' + o.message.toHex() + '\n';
    for (const Trade& t : m_trades)
        text += "trade " + QByteArray::number(t.activity) + ' ' + t.message.toHex() + '\n';
    for (const QByteArray& m : m_journal)
        text += "event " + m.toHex() + '\n';
    text += PostTradeState();
    // Written whole through a temporary file: a failure leaves the state as it was.
    if (const int error = zfs::WriteWholeNativeFile(m_stateFile, text); error != zfs::ERROR_SUCCESS)
        m_stateError = QStringLiteral("%1: not written (error %2)").arg(m_stateFile).arg(error);
}
