#pragma once

#include <QHostAddress>
#include <QList>

#include <atomic>
#include <thread>

// A broadcast storm: datagrams of LZO-compressed market pictures (7208, one contract each) and
// ticker broadcasts (7202, four trades each) of a set of contracts, four pictures and two
// tickers a datagram, sent to a multicast group on the loopback interface from a thread of its
// own, as fast as the socket takes them or at a given rate of records (a record being one
// message of a datagram). The prices move a tick at a time within a few ticks of where they
// started; the datagrams are made before the storm starts.
class CSimStorm {
public:
    struct Contract {
        qint32 token = 0;
        qint32 price = 0; // in the host's units
    };
    static constexpr int kRecordsPerDatagram = 6;

    CSimStorm(const QList<Contract>& contracts, int stream);
    ~CSimStorm();
    CSimStorm(const CSimStorm&) = delete;
    CSimStorm& operator=(const CSimStorm&) = delete;

    // Starts sending to group:port; recordsPerSecond 0: as fast as the socket takes them. False
    // when there are no contracts or no socket.
    bool Start(const QHostAddress& group, quint16 port, int recordsPerSecond);
    void Stop();
    qint64 RecordsSent() const { return m_datagrams.load() * kRecordsPerDatagram; }

private:
    void Run(int recordsPerSecond);

    QList<QByteArray> m_prepared;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_datagrams{0};
    std::thread m_thread;
};
