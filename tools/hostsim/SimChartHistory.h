#pragma once

// The simulated chart-history server: a TCP server on 127.0.0.1 that answers each 58-byte
// history request with 1,024-byte blocks. With a market, intraday history (type 7) is the
// contract's day as the market kept it (SimMarket::DayTicks): every minute it traded since
// midnight, up to the moment asked, ending at its last price; a contract the market keeps no day
// of has none. Without one, it is a walk of one tick every IntradayStep seconds of the current
// exchange day from 09:00 up to the moment asked (17:00 at the latest; none before 09:00), from a
// level taken from the contract. Daily history (type 6) is one bar for each of the DailyBars()
// weekdays before today, walked the same way for the same contract in every run, with a market
// ending at the contract's previous close. A request for token 0, an empty contract text or
// another type is answered "no records" (end flag 2).

#include "protocol/ChartHistory.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <vector>

class QTcpServer;
class QTcpSocket;
class SimMarket;

class CSimChartHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntradayStep = 30;
    static constexpr int kDailyBars = 520;

    // The history follows the market's prices when there is one (it outlives the server).
    explicit CSimChartHistory(const SimMarket* market = nullptr, QObject* parent = nullptr);
    ~CSimChartHistory() override;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool Listen(quint16 port = 0);
    quint16 Port() const;
    int Requests() const { return m_requests; }
    // The bars of a daily reply (kDailyBars unless set).
    void SetDailyBars(int count) { m_dailyBars = count; }

    // The host time the server answers at (tests may fix it; 0: the clock's).
    void SetHostTime(int64_t hostTime) { m_fixedTime = hostTime; }

    // The records answered to a request without a market (host times up to `now`), and the
    // blocks that carry them. The days' bars with a level other than 0 end there, the last bar's
    // close.
    static std::vector<ChartHistory::IntradayTick> IntradayTicks(int32_t token, int64_t now);
    static std::vector<ChartHistory::HistoricalBar> DailyBars(const QByteArray& contractText,
                                                              int64_t hostToday,
                                                              int count = kDailyBars,
                                                              int32_t level = 0);
    static QList<QByteArray> Reply(const QByteArray& request, int64_t now,
                                   int dailyBars = kDailyBars, const SimMarket* market = nullptr);
    // The current exchange day's start in host time.
    static int64_t HostToday();

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);

    const SimMarket* m_market;
    QTcpServer* m_server;
    int m_requests = 0;
    int m_dailyBars = kDailyBars;
    int64_t m_fixedTime = 0;
};
