#pragma once

// A fake chart-history server on loopback for the link and dialog tests, and the blocks it
// answers with.

#include "protocol/ChartHistory.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <functional>

inline QByteArray KdsLinkTestBlock(uint16_t type, int count, uint8_t end, int firstValue) {
    QByteArray b(int(ChartHistory::kBlockSize), '\0');
    std::memcpy(b.data(), &type, 2);
    const uint16_t c = uint16_t(count);
    std::memcpy(b.data() + 6, &c, 2);
    b[11] = char(end);
    const int size = type == ChartHistory::kIntradayType ? 32 : 28;
    for (int i = 0; i < count && type != 9; ++i) {
        const int32_t v = firstValue + i;
        std::memcpy(b.data() + 58 + i * size, &v, 4); // the tick's time / the bar's open
    }
    return b;
}

// A server that answers each 58-byte request with the bytes the test gives, in the pieces given.
class KdsLinkTestServer {
public:
    std::function<QList<QByteArray>(const QByteArray&)> answer;
    QByteArray lastRequest;
    int requests = 0;
    int connections = 0;

    bool Listen() {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    while (s->bytesAvailable() >= qint64(ChartHistory::kRequestSize)) {
                        lastRequest = s->read(qint64(ChartHistory::kRequestSize));
                        ++requests;
                        for (const QByteArray& piece : answer(lastRequest)) {
                            s->write(piece);
                            s->flush();
                            s->waitForBytesWritten(1000);
                        }
                    }
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString Port() const { return QString::number(m_server.serverPort()); }

private:
    QTcpServer m_server;
};
