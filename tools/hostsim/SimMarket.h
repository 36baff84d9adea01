#pragma once

// SimMarket: the simulated exchange's one market, the home of its state. Its contracts and users
// are those of the logon script; its live prices those of the scenarios' moves lines, each line a
// group of contracts kept moving on its own; its book holds the orders it confirmed and has not
// filled or cancelled (regular orders, spreads, two-leg and three-leg orders), its trades the
// fills it made; it numbers orders and trades on from where its state file left them. It answers
// the dealers' and managers' windows from that state:
//
// - a regular, special terms or stop-loss order (2000, 2020, 2080) is acknowledged (2001, 2021,
//   2081) and confirmed (2073). A regular or special terms order trades (2222) with what its
//   price reaches on the other side (a market order: anything there): the book's regular-lot
//   orders, the best price first and then the earliest, each at its own price and as far as both
//   go, and the best price of the other members, which takes the rest of it whole (a special
//   terms order trades with them alone, whole, and so meets its terms); its contract's picture
//   takes each trade (one trade number a match, on both its sides). It never trades with a
//   resting order of its own account: by its dealer's choice that order or the new one is
//   cancelled by the exchange (2075, "could have resulted in self trade"). What is left of it
//   stays in the book, or is cancelled at once by the exchange (2075, an immediate order's
//   remainder) when it is immediate-or-cancel or at the market. A stop-loss or market-if-touched
//   order (book 3 or 10) waits in the book until its contract's last price reaches its trigger (a
//   stop-loss buy's at or above it, a sell's at or below; a market-if-touched order's the other
//   way), is then told triggered (2212) and becomes a regular-lot order that trades or waits as
//   one; modifications (2040) and cancellations (2070) of a booked order are confirmed (2074,
//   2075), a modified order then trading as a new one would; an order the book does not hold is
//   refused (2042, 2072);
// - as the live prices move, the other members' trades at a contract's new price meet the book's
//   orders that price reaches first, best first, each at its own price: a regular-lot order takes
//   as much as their trades bring, a special terms order trades whole; the pictures the market
//   shows (the broadcast, the quotes, the depths) hold the book's orders at their levels beside
//   the other members', never crossed with them (an order with a disclosed quantity by what is
//   left of its disclosed part, refilled from the rest as it trades). What the market does of its
//   own accord (the book's orders' fills, the triggers and what follows them) goes to the
//   stations of the user whose order it is;
// - a quick cancellation (2060, the kill switches' too) is acknowledged (2061) and closes every
//   order of the book its criteria select, each told (a regular order by 2231 with the code of a
//   cancellation by the system, a spread order by its cancellation); its count (1731) is of the
//   same orders;
// - spread, two-leg and three-leg orders (2100, 2102, 2104) are confirmed (2124 to 2126) and trade
//   with what their legs meet (the book's regular-lot orders and the other members' best prices
//   of each leg, never an order of the leg's own account) while it reaches them: a spread when
//   its second leg's price less its first's is at its price difference or better (at it or below
//   for a buy spread, which buys its second leg), a two-leg or three-leg order when each leg's
//   price reaches; every leg trades as much as all can, each leg's trade a fill (2222) of the
//   order on the leg's contract. What is left of one stays in the book, trading as the book and
//   the live prices come to reach it, or, immediate-or-cancel (as two-leg and three-leg orders
//   are), is cancelled at once by the exchange (2130 to 2132); modified (2118: 2136 to 2138, then
//   trading as a new one) and cancelled (2106: 2130 to 2132), or refused (2133 to 2135, 2127 to
//   2129); spread orders never trade with one another;
// - a trade's cancellation (5440) and modification (5445) are taken (5441, 5446) and done (2282,
//   2287); trade details (1700) come from its trades;
// - an order's status (1030) with its fills, and the details of an open order to modify or
//   cancel (1710, 1720), the activity log of a contract (1050, four activities a page) and its
//   previous trades (1060, four a page, with their totals) and last trade (1140), from the day's
//   journal of orders and trades; the net positions of a member's, branch's or user's trades
//   (1771), contract by contract;
// - the outstanding orders (1040, paged) and spread outstanding orders (1240) of the user asked
//   about, from its book; the snap quote (1120), the market-watch quote (1130), the market inquiry
//   (1000), the market by price (1020), the market by aggregate (1680 to 1688: the standard
//   cumulative quantity five levels deep, the value three) and the active securities (1070), from
//   its live prices; the spread market by price (1022) from the spread orders of its book;
// - the market by order (1010) and the liquidity schedule (1170) from the orders of its book and
//   of its pictures' levels; the market movement (1100) from what came to a contract in each
//   quarter of an hour of the day (the orders of its book and pictures, its trades); the auctions
//   (1090, 1740, the auction book's market by order): it holds none;
// - the report download (1900, and 1870 for a control user's dealer): the user's trades of the
//   day; the user lists (5126, 5135), a user's state (5322), a password's reset (5740), his
//   trade facilities (5277, 5298, changed by 5738, 5744) and his user id's reset (5584); the
//   user and branch limits (5128, 5730, 5122, 5124, 5716), with the value of the users' open
//   orders as the limits used;
// - the unlock's user list (5116), a user's addresses and lock (5118) and his unlock (5427); the
//   users' order limits (5133, 5732) and spread order limits (5254, 5771), unlimited until set;
//   the collateral limits of the logon script's participants (5302, 5304, 5718, 5318), with the
//   value of their open orders as the limits used;
// - exercise and position-liquidation requests (4000, 4005, 4008), numbered on from where its
//   state file left them, and their outstanding requests (1784) and activity log (1782);
// - the give-up trades of the day: other members give up trades of its contracts near their live
//   prices to the member, reported in the day's messages (DayMessages) and approved or rejected
//   (4500, 4503, 4513).
//
// A market opened without a state file keeps its state for its run only. With one (SimStateFile),
// it starts from the file: the numbers it gave and the limits and facilities the managers set,
// and when the file is of today the day's book, trades, journal and figures too (orders, trades
// and a day's prices end with their day). What an answer or a move of its prices changes is
// written to the file as records before the answer or the pictures go out; a request whose change
// cannot be written is refused, and the market then stands as its file does. Once written, a
// missing or unreadable file is a failure: the market then refuses every request and moves no
// prices until it reads the file again.

#include "protocol/ChartHistory.h"
#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimStateFile.h"
#include "tools/hostsim/SimWire.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class SimMarket {
public:
    using Reply = std::function<void(const QByteArray&)>;

    // --- live prices ---
    // The groups of moving contracts, one for each moves line, at the prices they start from.
    void SetMoves(const QList<SimMoves>& moves);
    int Groups() const { return int(m_groups.size()); }
    const SimMoves& GroupMoves(int group) const { return m_groups[group].spec; }
    // Moves a group's prices on by one step (futures and assets a tick up, down or not; options
    // priced from their underlying as it now stands, on `today`), each contract trading at its
    // new price at host time `now`, and gives its pictures once the move is written; none when it
    // cannot be written (the prices then stand where the state file has them).
    QList<SimWire::SimPicture> Move(int group, QRandomGenerator& random, const QDate& today,
                                    qint32 now);
    // The contract's live picture as the market shows it, the book's orders among its levels;
    // none when it does not move.
    std::optional<SimWire::SimPicture> Picture(qint32 token) const;
    // The trades of the contracts of the pictures as they last traded, in the normal market,
    // as the ticker broadcast carries them.
    QList<SimWire::SimTrade> LastTrades(const QList<SimWire::SimPicture>& pictures) const;
    // The picture a contract stands at: its own, or for a future that does not move, that of the
    // moving future nearest to it; none when nothing of its asset moves.
    std::optional<SimWire::SimPicture> ReferencePicture(qint32 token) const;
    qint32 ReferencePrice(qint32 token) const {
        const std::optional<SimWire::SimPicture> p = ReferencePicture(token);
        return p ? p->ltp : 0;
    }
    // The contract of a chart's daily request text (instrument, symbol, expiry month and year,
    // strike, option type); 0 when the market has none such.
    qint32 TokenOfChartText(QByteArrayView text) const;
    // A contract's day chart at host time `now`: a tick for every minute of that day up to now in
    // which it traded, at the minute's last trade; none for a contract the market keeps no day of.
    std::vector<ChartHistory::IntradayTick> DayTicks(qint32 token, qint32 now) const;

    // --- the market's business ---
    // Opens the market for the logon script's contracts and users (the script outlives the
    // market); with a state file, from what the file holds, keeping the file for itself while it
    // lives. False with `error` when another running market keeps the file, or the file exists
    // and cannot be read as a state, or cannot be written.
    bool Open(SimLogon* logon, const QString& stateFile, QString* error);
    bool IsOpen() const { return m_logon != nullptr; }
    // Leaves word with the state file of the port the market is reached at, which a second
    // market refused the file names (SimStateFile).
    void SayWhere(quint16 port) const { m_file.SayWhere(port); }
    bool Handles(int code) const;
    // The replies to a request (its header in wire order), in the order they go out; `now` is the
    // host time they are made at.
    void Answer(const QByteArray& request, qint32 now, const Reply& reply);
    // Whether the latest answer ends its connection (a report download does, once sent); cleared
    // as it is read.
    bool TakeClose() { return std::exchange(m_close, false); }
    // Where the messages the market sends of its own accord go: the stations of their orders'
    // users (OwnerOf).
    void SetNotices(Reply notices) { m_notices = std::move(notices); }
    // What the latest write of the state file failed of; cleared as it is read.
    QString TakeStateError() { return std::exchange(m_stateError, {}); }

    // The messages the market keeps for a user's message-area download: the give-up trades of
    // the day, and the journal's messages of the user's orders and trades (whoever changed them:
    // a trade a manager cancelled while the dealer was away reaches him so). A journal's message
    // goes out live, to its user's stations alone, numbered as the download brings it, in its
    // first part after the day's other messages: a station that holds one has had every earlier
    // one of its user. A station's download brings those numbered below `before`, the journal's
    // next number when it signed on: the later ones it was sent live.
    QList<SimStored> DayMessages(int userId, quint64 before = ~quint64(0)) const;
    // The number the journal's next message takes.
    quint64 NextJournalSequence() const {
        return kJournalFirstSequence + quint64(m_journal.size());
    }
    // The user whose order or trade a message of its life is of (a confirmation, a change, a
    // cancellation, a trigger, a fill, a trade's change, a spread order's); 0 for any other.
    static int OwnerOf(const QByteArray& message);
    static constexpr int kJournalPart = 1;
    static constexpr quint64 kJournalFirstSequence = 100001;

    int BookSize() const { return int(m_book.size()); }
    int TradeCount() const { return int(m_trades.size()); }
    // The whole state as records, as a restart takes it from the state file.
    QByteArray State() const { return Snapshot(); }

private:
    // What came to a contract's market in one interval of the day: the quantities of the buy and
    // sell orders, the quantity traded and its prices.
    struct Interval {
        double buy = 0, sell = 0, traded = 0;
        qint32 high = 0, low = 0, last = 0;
    };
    // A minute in which a contract traded: the time and price of its last trade, the quantity
    // traded in it, and the other members' best orders as they stood after it.
    struct Minute {
        qint32 time = 0, last = 0, traded = 0;
        qint32 buyPrice = 0, buyQty = 0, sellPrice = 0, sellQty = 0;
    };
    // A moving contract: its day (last price, volume, high, low, close) and, as its best buy and
    // sell, the other members' best orders, whose levels the book's orders join in what the
    // market shows (Shown).
    struct Live {
        SimWire::SimPicture picture;
        double value = 0; // traded value (TradedValue)
        int trades = 0;
        qint32 lastQuantity = 0;
        qint32 lastTime = 0;             // host time of its last trade
        QMap<int, Interval> intervals{}; // by their number (IntervalOf)
        QMap<int, Minute> minutes{};     // a contract's, by host time / 60
        bool asset = false;              // an asset's value, not a contract's
    };
    // The day's intervals of the market movement: a quarter of an hour each, numbered from 09:00.
    static constexpr int kIntervalSeconds = 900;
    static qint32 DayStart(qint32 now);
    static int IntervalOf(qint32 now);
    // A trade of a contract at a price, which its picture and its day take.
    void TradeAt(Live& live, qint32 price, qint32 quantity, qint32 now);
    // The best orders of a contract's picture into the minute of its last trade.
    static void QuoteMinute(Live& live);
    // The picture the market shows of a moving contract: the other members' levels and the book's
    // regular-lot orders, five levels a side.
    SimWire::SimPicture Shown(const Live& live) const;
    // Orders that came to a contract's market: buy and sell quantities.
    void OrdersCame(Live& live, qint32 now, qint32 buy, qint32 sell);
    // Contracts and assets apart: an asset's token may be a contract's too.
    using LiveKeyType = std::pair<bool, qint32>;
    static LiveKeyType LiveKey(bool asset, qint32 token) { return {asset, token}; }
    struct Group {
        SimMoves spec;
        QList<qint32> tokens;
    };
    enum class Kind { Regular, Spread, TwoLeg, ThreeLeg };
    // An order of the book: the message of its latest confirmation, in wire order.
    struct Order {
        Kind kind = Kind::Regular;
        QByteArray message;
    };
    // A trade: its fill (2222) as last changed, and its state as the report shows it.
    struct Trade {
        QByteArray message;
        int activity = kTraded;
    };
    static constexpr int kTraded = 2, kTradeModified = 5, kTradeCancelled = 6;

    struct Route {
        int code;
        void (*answer)(SimMarket&, const QByteArray&, qint32, const Reply&);
    };
    static const Route* FindRoute(int code);

    // Orders.
    void NewOrder(QByteArray order, qint32 now, const Reply& reply);
    void ModifyOrder(const QByteArray& request, qint32 now, const Reply& reply);
    void CancelOrder(const QByteArray& request, qint32 now, const Reply& reply);
    void NewSpreadOrder(const QByteArray& request, qint32 now, const Reply& reply);
    void ChangeSpreadOrder(const QByteArray& request, qint32 now, const Reply& reply);
    // The count of the orders a quick cancellation would close (1730), and the cancellation
    // itself (2060), of the kill switches too.
    void CountCancellable(const QByteArray& request, qint32 now, const Reply& reply) const;
    void QuickCancel(const QByteArray& request, qint32 now, const Reply& reply);
    // A confirmed order (new, modified or triggered) in the market: a waiting stop-loss order
    // into the book, any other traded (Match) and what is left of it rested (Rest). True when
    // waiting orders' triggers may have been reached: it traded, or waits itself.
    bool Place(QByteArray order, qint32 now, const Reply& reply);
    // Trades an order (new, modified or triggered) with what its price reaches on the other side,
    // its fills to `reply`, those of the book's orders to the stations; the order keeps what is
    // left of it.
    void Match(QByteArray& order, qint32 now, const Reply& reply);
    // Trades a spread, two-leg or three-leg order with what its legs meet, as long as that reaches
    // it: each leg as much as every leg can, its fills to `reply`; the order keeps what is left
    // of its legs. True when it traded.
    bool MatchLegs(Kind kind, QByteArray& order, qint32 now, const Reply& reply);
    // The book's spread orders that what their legs meet now reaches trade, their fills to the
    // stations.
    void MatchBookedLegs(qint32 now);
    // What is left of an order that traded: cancelled at once (immediate-or-cancel, at the
    // market) or kept in the book.
    void Rest(const QByteArray& order, qint32 now, const Reply& reply);
    // The best an order of a side meets on the other side of a contract: the other members' best
    // order, which takes any quantity, or the book's regular-lot order that trades first (`at`)
    // when asked and its price is as good; none when nothing is there.
    struct Opposite {
        qint32 price = 0;
        int at = -1; // the book's order, or -1: the other members'
        qint32 quantity = 0;
    };
    std::optional<Opposite> BestOpposite(qint32 token, bool buy, bool withBook) const;
    // One fill of a quantity of an order with the best it meets: its fill to `reply`, the book
    // order's to the stations; the contract's picture takes the trade.
    void TradeWith(QByteArray& order, const Opposite& best, qint32 quantity, qint32 now,
                   const Reply& reply);
    // The book's order of a contract's side that trades first at a price (0: at any price): of
    // those the price reaches (a buy at it or above, a sell at it or below), the best price, then
    // the earliest; regular-lot orders, and special terms orders when asked. -1 when none.
    int FirstToTrade(qint32 token, bool buy, qint32 price, bool specialTerms) const;
    // The other members' trades of a quantity at a contract's new price meet the book's orders
    // that price reaches; gives what is left of the quantity.
    qint32 MeetBook(Live& live, qint32 price, qint32 quantity, qint32 now);
    // Triggers the waiting stop-loss and market-if-touched orders of a contract that its last
    // price reaches, one after the other, each then trading or waiting as a regular-lot order.
    void TriggerStops(qint32 token, qint32 now);
    // The booked order at `at` as a fill left it: in the book with what is left of it, or gone.
    void AfterFill(int at, const QByteArray& order);
    // A fill of a quantity of an order at a price, a side of the trade numbered `trade`: the
    // side made and kept, its message (2222) given back; the order keeps what is left of it.
    QByteArray Fill(QByteArray& order, qint32 quantity, qint32 price, qint32 now, qint32 trade);
    // The stations' messages go out once the answer or the move that made them is written.
    void Notify(const QByteArray& message);
    void SendNotices();
    int FindOrder(double number) const;
    // The sides the member holds of a trade (one, or both when it traded with itself), not
    // cancelled; and one side by the order it filled, cancelled or not (-1 when none).
    QList<int> TradeSides(qint32 number) const;
    int FindTradeSide(qint32 number, double order) const;
    void ChangeTrade(const QByteArray& request, qint32 now, const Reply& reply);
    void TradeDetails(const QByteArray& request, qint32 now, const Reply& reply);
    void OutstandingOrders(const QByteArray& request, qint32 now, const Reply& reply) const;

    // The day as the inquiries ask it (from the journal and the trades).
    void OrderStatus(const QByteArray& request, qint32 now, const Reply& reply) const;
    void OrderDetails(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ActivityLog(const QByteArray& request, qint32 now, const Reply& reply) const;
    void PreviousTrades(const QByteArray& request, qint32 now, const Reply& reply) const;
    void TradesSummary(const QByteArray& request, qint32 now, const Reply& reply) const;
    void NetPositions(const QByteArray& request, qint32 now, const Reply& reply) const;

    void SpreadOutstandingOrders(const QByteArray& request, qint32 now, const Reply& reply) const;

    // Prices.
    void Quote(const QByteArray& request, qint32 now, const Reply& reply) const;
    void MarketInquiry(const QByteArray& request, qint32 now, const Reply& reply) const;
    void MarketByPrice(const QByteArray& request, qint32 now, const Reply& reply) const;
    void SpreadMarketByPrice(const QByteArray& request, qint32 now, const Reply& reply) const;
    void Aggregate(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ActiveSecurities(qint32 now, const Reply& reply) const;
    void MarketByOrder(const QByteArray& request, qint32 now, const Reply& reply) const;
    void MarketMovement(const QByteArray& request, qint32 now, const Reply& reply) const;
    void LiquiditySchedule(const QByteArray& request, qint32 now, const Reply& reply) const;
    void Auctions(const QByteArray& request, qint32 now, const Reply& reply) const;
    // The book's orders of a contract's book type (1 the regular lot) on one side, in the order
    // of entry.
    QList<const QByteArray*> BookSide(qint32 token, int book, bool buy) const;
    bool KnowsContract(qint32 token) const;
    // What a trade of a contract is worth in hundredths of the currency unit.
    double TradedValue(qint32 token, qint32 quantity, qint32 price) const;

    // Users.
    void ReportDownload(int userId, qint32 now, const Reply& reply);
    void ReportSignOn(const QByteArray& request, qint32 now, const Reply& reply);
    void UserList(const QByteArray& request, qint32 now, const Reply& reply) const;
    void UserState(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ResetPassword(const QByteArray& request, qint32 now, const Reply& reply);
    void Facility(const QByteArray& request, qint32 now, const Reply& reply);
    void ResetUserId(const QByteArray& request, qint32 now, const Reply& reply) const;
    void UserLimits(const QByteArray& request, qint32 now, const Reply& reply);
    void BranchList(const QByteArray& request, qint32 now, const Reply& reply) const;
    void BranchLimits(const QByteArray& request, qint32 now, const Reply& reply);
    // The value of the open orders of a user (0: every user of the branch) on one side of
    // futures or options, in units of 1e-7 of the currency.
    double OpenValue(int userId, bool options, bool buy) const;
    bool IsOption(qint32 token) const;

    // Users' administration (SimMarketAdmin.cpp).
    void UserDetails(const QByteArray& request, qint32 now, const Reply& reply) const;
    void UnlockUser(const QByteArray& request, qint32 now, const Reply& reply);
    // A user's order limits (5133, set by 5732) or spread order limits (5254, 5771).
    void OrderLimits(const QByteArray& request, qint32 now, const Reply& reply);
    void CollateralCodes(const QByteArray& request, qint32 now, const Reply& reply) const;
    void CollateralLimit(const QByteArray& request, qint32 now, const Reply& reply);
    void CollateralView(qint32 now, const Reply& reply) const;

    // After the trade (SimMarketPostTrade.cpp).
    void ExPlRequest(const QByteArray& request, qint32 now, const Reply& reply);
    void ExPlOutstanding(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ExPlActivity(const QByteArray& request, qint32 now, const Reply& reply) const;
    void GiveUpDecision(const QByteArray& request, qint32 now, const Reply& reply);
    void MakeGiveUps(qint32 now);
    // The records of these (see TakeRecord) as the state now stands; whether a record is one of
    // them (taken in when it is of today or keeps beyond the day, or `bad` set when it cannot be
    // read).
    QByteArray PostTradeRecords() const;
    bool TakePostTradeRecord(const QList<QByteArray>& words, bool today, bool* bad);
    // The records of a give-up trade and of the numbers of the other members.
    static QByteArray GiveUpRecord(const QByteArray& message, char state);
    QByteArray OthersRecord() const;
    // The refusal of a decision on a give-up trade (the request's state, 4511).
    static QByteArray GiveUpRefusal(const QByteArray& request, qint32 now, int error,
                                    QByteArrayView text);

    // --- the state (SimMarketState.cpp) ---
    // What the market keeps goes to its state file as records, one a line, each change as it is
    // made; the latest record of a key stands for it (an order by its number, a trade's side by
    // its fill number and order, a limit by its user), a journal's record adds to it. The book,
    // the trades and the day's journal change only through these members, which keep the change:
    void Book(Kind kind, const QByteArray& message);      // a new order, at the book's end
    void Rebook(int at, const QByteArray& message);       // a booked order as it now stands
    QByteArray Unbook(int at);                            // an order leaves the book; its message
    void AddTrade(const Trade& trade);                    // a new trade
    void SetTrade(int at, const Trade& trade);            // a trade as it now stands
    const QByteArray& Journal(const QByteArray& message); // a day's message, numbered; given back
    // Every other change is kept by a record made where the change is made.
    void Keep(const QByteArray& record) { m_batch += record + '\n'; }
    static QByteArray Record(const char* kind, std::initializer_list<double> figures);
    // The records of the numbers given, and of a limit or a facility as it stands.
    QByteArray NumbersRecord() const;
    QByteArray UserLimitsRecord(int userId) const;
    QByteArray BranchLimitsRecord() const;
    QByteArray FacilityRecord(int userId, int facility) const;
    QByteArray OrderLimitsRecord(bool spread, int userId) const;
    QByteArray CollateralRecord(const QByteArray& participant) const;
    // The next numbers, kept as they are given.
    double NextOrderNumber();
    qint32 NextTradeNumber();
    // Takes one record of the state file into the market: the day's only when the file is of
    // today. False when it is no record the market writes.
    bool TakeRecord(const QList<QByteArray>& words, bool today);
    // The records of the whole state.
    QByteArray Snapshot() const;
    // The day of a contract (or asset) as it stands, with the intervals and minutes named.
    QByteArray LiveRecords(const LiveKeyType& key, const QList<int>& intervals,
                           const QList<int>& minutes) const;
    // Takes records of the state file into the market, the day's only when `today`.
    bool Take(const QList<QByteArray>& records, bool today, QString* error);
    // Reads the state file into the market as of the exchange day `today`.
    bool Replay(const QDate& today, QString* error);
    // Writes what changed since the last write (and the day's figures of the contracts that
    // moved) to the state file, as of the day of host time `now`; when it cannot, the market goes
    // back to what the file holds and says false.
    bool Commit(qint32 now);
    // The market as its state file holds it, after a write that failed; false when the file
    // cannot be read: the market then stays as it stands, answering and moving nothing
    // (m_lost), until it can.
    bool Restore();
    // The market made afresh (its moves, script, file and whether it trades kept) by `read`, in
    // place of this one; false with `error`, the market as it stands, when `read` fails.
    bool Rebuild(const std::function<bool(SimMarket&, QString*)>& read, QString* error);
    // At its first event of a later exchange day than the last, the market starts that day as a
    // restart on it would: the day's book, trades, messages and figures go, the numbers, limits
    // and facilities stay.
    void StartDay(qint32 now);
    // Tells every station, once each time it changes, that the market cannot trade (its state
    // cannot be written: a market close of every market type) or that it trades again (a market
    // open), each with a line for the message area.
    void TellTrading(bool trading);
    // The refusal of a request whose change could not be written, as its window reads it.
    QByteArray Unwritten(const QByteArray& request, qint32 now) const;

    QList<Group> m_groups;
    QMap<LiveKeyType, Live> m_live;
    SimLogon* m_logon = nullptr;
    QList<SimLogon::Contract> m_contracts;
    SimStateFile m_file;
    QByteArray m_batch; // the records not written yet
    // The contracts whose day changed since the last write, with the interval that changed.
    std::set<std::tuple<bool, qint32, int>> m_moved;
    bool m_lost = false; // the file could not be read again after a failed write (Restore)
    bool m_halted = false; // the stations were told that the market cannot trade
    QDate m_day;           // the exchange day of the market's last event
    QString m_stateError;
    bool m_close = false;
    Reply m_notices;
    QList<QByteArray> m_noticesDue;
    double m_lastOrderNumber = 1100000000000000;
    qint32 m_lastTradeNumber = 0;
    // Changed only through Book, Rebook, Unbook, AddTrade, SetTrade and Journal, which keep each
    // change in the state file.
    QList<Order> m_book;   // in the order of entry
    QList<Trade> m_trades; // in the order made
    // The day's messages of regular orders and trades (confirmations, modifications,
    // cancellations, fills and trade changes), in the order sent.
    QList<QByteArray> m_journal;
    // The limits the managers set, in units of 1e-7 of the currency: futures buy and sell, then
    // options buy and sell; -1 unlimited.
    QMap<int, std::array<double, 4>> m_userLimits;
    std::array<double, 4> m_branchLimits{-1, -1, -1, -1};
    // The trade facilities the managers set, by user and facility (0 trade modification, 1 trade
    // cancellation, 2 COL); on unless set off.
    std::map<std::pair<int, int>, bool> m_facilities;

    // Order limits and spread order limits by user: quantity and value; -1 unlimited.
    QMap<int, std::array<double, 2>> m_orderLimits;
    QMap<int, std::array<double, 2>> m_spreadLimits;
    // Collateral limits set by participant code, in lakhs x 10^7; -1 unlimited.
    QMap<QByteArray, double> m_collateralLimits;
    // The day's exercise and position-liquidation activities (the confirmations sent, in wire
    // order), in the order made; each stamped with a time of its own.
    QList<QByteArray> m_exPl;
    double m_lastExPlNumber = 0;
    // The give-up trades of the day (4508, wire order) and their states ('P' pending, 'A', 'R').
    struct GiveUp {
        QByteArray message;
        char state = 'P';
    };
    QList<GiveUp> m_giveUps;
    // The other members' order and trade numbers, apart from the member's own.
    double m_lastOtherOrderNumber = 1000000000000000;
    qint32 m_lastOtherTradeNumber = 50000000;
};
