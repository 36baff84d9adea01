#pragma once

// SimMarket: the simulated exchange's one market, the home of its state. Its contracts and users
// are those of the logon script; its live prices those of the scenarios' moves lines, each line a
// group of contracts kept moving on its own; its book holds the orders it confirmed and has not
// filled or cancelled (regular orders, spreads, two-leg and three-leg orders), its trades the
// fills it made; it numbers orders and trades on from where its state file left them. It answers
// the dealers' and managers' windows from that state:
//
// - a regular order (2000) is acknowledged (2001) and confirmed (2073); one that reaches the
//   other side's best price of its contract's picture (a market order: any price there) is
//   filled whole at once (2222) at that best price, and the picture takes the trade; an
//   immediate-or-cancel order that does not is cancelled (2075), any other stays in the book;
//   modifications (2040) and cancellations (2070) of a booked order are confirmed (2074, 2075),
//   a modified order then trading as a new one would; an order the book does not hold is
//   refused (2042, 2072);
// - spread, two-leg and three-leg orders (2100, 2102, 2104) are confirmed (2124 to 2126) and kept
//   in the book, never filled; modified (2118: 2136 to 2138) and cancelled (2106: 2130 to 2132),
//   or refused (2133 to 2135, 2127 to 2129);
// - a trade's cancellation (5440) and modification (5445) are taken (5441, 5446) and done (2282,
//   2287); trade details (1700) come from its trades;
// - the outstanding orders (1040, paged) and spread outstanding orders (1240) of the user asked
//   about, from its book; the snap quote (1120), the market-watch quote (1130), the market inquiry
//   (1000), the market by price (1020), the market by aggregate (1680 to 1688: the standard
//   cumulative quantity five levels deep, the value three) and the active securities (1070), from
//   its live prices; the spread market by price (1022) from the spread orders of its book;
// - the report download (1900, and 1870 for a control user's dealer): the user's trades of the
//   day; the user lists (5126, 5135), a user's state (5322) and a password's reset (5740); the
//   user and branch limits (5128, 5730, 5122, 5124, 5716), with the value of the users' open
//   orders as the limits used.
//
// A market opened without a state file keeps its state for its run only. With one, it starts from
// the file (the book and trades only when the file is of today: orders and trades end with their
// day) and writes the file again, whole, after every change.

#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimWire.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class SimMarket {
public:
    using Reply = std::function<void(const QByteArray&)>;

    // --- live prices ---
    // The groups of moving contracts, one for each moves line, at the prices they start from.
    void SetMoves(const QList<SimMoves>& moves);
    int Groups() const { return int(m_groups.size()); }
    const SimMoves& GroupMoves(int group) const { return m_groups[group].spec; }
    // Moves a group's prices on by one step (futures and assets a tick up, down or not; options
    // priced from their underlying as it now stands, on `today`) and gives its pictures.
    QList<SimWire::SimPicture> Move(int group, QRandomGenerator& random, const QDate& today);
    // The contract's live picture; none when it does not move.
    const SimWire::SimPicture* Picture(qint32 token) const;
    // The price a contract stands at: its last traded price, or for a contract that does not
    // move, that of the moving future nearest to it; 0 when nothing of its asset moves.
    qint32 ReferencePrice(qint32 token) const;
    // The contract of a chart's daily request text (instrument, symbol, expiry month and year,
    // strike, option type); 0 when the market has none such.
    qint32 TokenOfChartText(QByteArrayView text) const;

    // --- the market's business ---
    // Opens the market for the logon script's contracts and users (the script outlives the
    // market); with a state file, from what the file holds. False with `error` when the file
    // exists and cannot be read as a state.
    bool Open(SimLogon* logon, const QString& stateFile, QString* error);
    bool IsOpen() const { return m_logon != nullptr; }
    bool Handles(int code) const;
    // The replies to a request (its header in wire order), in the order they go out; `now` is the
    // host time they are made at.
    void Answer(const QByteArray& request, qint32 now, const Reply& reply);
    // Whether the latest answer ends its connection (a report download does, once sent); cleared
    // as it is read.
    bool TakeClose() { return std::exchange(m_close, false); }
    // What the latest write of the state file failed of; cleared as it is read.
    QString TakeStateError() { return std::exchange(m_stateError, {}); }

    int BookSize() const { return int(m_book.size()); }
    int TradeCount() const { return int(m_trades.size()); }

private:
    struct Live {
        SimWire::SimPicture picture;
        double value = 0; // traded value (TradedValue)
        int trades = 0;
        qint32 lastQuantity = 0;
    };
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
    // Fills a booked or new order whole when it reaches the other side's best price; true when
    // it was filled.
    bool FillIfCrossing(const QByteArray& order, qint32 now, const Reply& reply);
    QByteArray Fill(const QByteArray& order, qint32 price, qint32 now);
    int FindOrder(double number) const;
    int FindTrade(qint32 number) const;
    void ChangeTrade(const QByteArray& request, qint32 now, const Reply& reply);
    void TradeDetails(const QByteArray& request, qint32 now, const Reply& reply);
    void OutstandingOrders(const QByteArray& request, qint32 now, const Reply& reply) const;
    void SpreadOutstandingOrders(const QByteArray& request, qint32 now, const Reply& reply) const;

    // Prices.
    void Quote(const QByteArray& request, qint32 now, const Reply& reply) const;
    void MarketInquiry(const QByteArray& request, qint32 now, const Reply& reply) const;
    void MarketByPrice(const QByteArray& request, qint32 now, const Reply& reply) const;
    void SpreadMarketByPrice(const QByteArray& request, qint32 now, const Reply& reply) const;
    void Aggregate(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ActiveSecurities(qint32 now, const Reply& reply) const;
    bool KnowsContract(qint32 token) const;
    // What a trade of a contract is worth in hundredths of the currency unit.
    double TradedValue(qint32 token, qint32 quantity, qint32 price) const;

    // Users.
    void ReportDownload(int userId, qint32 now, const Reply& reply);
    void ReportSignOn(const QByteArray& request, qint32 now, const Reply& reply);
    void UserList(const QByteArray& request, qint32 now, const Reply& reply) const;
    void UserState(const QByteArray& request, qint32 now, const Reply& reply) const;
    void ResetPassword(const QByteArray& request, qint32 now, const Reply& reply);
    void UserLimits(const QByteArray& request, qint32 now, const Reply& reply);
    void BranchList(const QByteArray& request, qint32 now, const Reply& reply) const;
    void BranchLimits(const QByteArray& request, qint32 now, const Reply& reply);
    // The value of the open orders of a user (0: every user of the branch) on one side of
    // futures or options, in units of 1e-7 of the currency.
    double OpenValue(int userId, bool options, bool buy) const;
    bool IsOption(qint32 token) const;

    // State.
    bool LoadState(QString* error);
    void SaveState();
    double NextOrderNumber();
    qint32 NextTradeNumber();

    QList<Group> m_groups;
    QMap<LiveKeyType, Live> m_live;
    SimLogon* m_logon = nullptr;
    QList<SimLogon::Contract> m_contracts;
    QString m_stateFile;
    QString m_stateError;
    bool m_close = false;
    double m_lastOrderNumber = 1100000000000000;
    qint32 m_lastTradeNumber = 0;
    QList<Order> m_book;   // in the order of entry
    QList<Trade> m_trades; // in the order made
    // The limits the managers set, in units of 1e-7 of the currency: futures buy and sell, then
    // options buy and sell; -1 unlimited.
    QMap<int, std::array<double, 4>> m_userLimits;
    std::array<double, 4> m_branchLimits{-1, -1, -1, -1};
};
