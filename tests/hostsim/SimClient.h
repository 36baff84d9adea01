#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QList>
#include <QTcpSocket>
#include <bit>
#include <functional>

// Runs the event loop until the condition holds or five seconds pass.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline int Get16(const QByteArray& a, int at) {
    return (uchar(a[at]) << 8) | uchar(a[at + 1]);
}
inline quint32 Get32(const QByteArray& a, int at) {
    return (quint32(uchar(a[at])) << 24) | (quint32(uchar(a[at + 1])) << 16) |
           (quint32(uchar(a[at + 2])) << 8) | uchar(a[at + 3]);
}

// A work-station stand-in for tests that frames and unframes by the packet layout, byte by
// byte, without the program's codec: 2-byte length, 4-byte sequence, MD5 of the message, message.
class SimClient {
public:
    bool Connect(quint16 port) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(5000);
    }
    void Send(const QByteArray& message, quint32 sequence = 0) {
        if (!sequence) sequence = ++m_sent;
        const int l = int(message.size()) + 22;
        QByteArray p;
        p.append(char(l >> 8)).append(char(l & 0xFF));
        for (int shift = 24; shift >= 0; shift -= 8)
            p.append(char((sequence >> shift) & 0xFF));
        p.append(QCryptographicHash::hash(message, QCryptographicHash::Md5));
        p.append(message);
        m_socket.write(p);
        m_socket.flush();
    }
    // Waits for n more messages; checks every packet's sequence and digest.
    bool Receive(int n) {
        const int want = int(messages.size()) + n;
        return WaitFor([&] {
            Read();
            return int(messages.size()) >= want;
        });
    }
    bool Closed() {
        return WaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
    }
    QList<QByteArray> messages; // as received, wire order
    QList<QString> faults;

private:
    void Read() {
        m_buffer += m_socket.readAll();
        while (m_buffer.size() >= 2 && m_buffer.size() >= Get16(m_buffer, 0)) {
            const int l = Get16(m_buffer, 0);
            const QByteArray packet = m_buffer.left(l);
            m_buffer.remove(0, l);
            if (Get32(packet, 2) != ++m_received) faults << QStringLiteral("sequence");
            const QByteArray message = packet.mid(22);
            if (QCryptographicHash::hash(message, QCryptographicHash::Md5) != packet.mid(6, 16))
                faults << QStringLiteral("digest");
            messages << message;
        }
    }
    QTcpSocket m_socket;
    QByteArray m_buffer;
    quint32 m_sent = 0;
    quint32 m_received = 0;
};

// A request message: header with the code and length in wire order, then the body.
inline QByteArray Request(int code, int length = 62) {
    QByteArray m(length, '\0');
    m[10] = char(code >> 8);
    m[11] = char(code & 0xFF);
    m[38] = char(length >> 8);
    m[39] = char(length & 0xFF);
    for (int i = 40; i < length; ++i)
        m[i] = char('a' + i % 26);
    return m;
}

// Numbers of a message most-significant byte first, as a request carries them and a reply is read.
inline void PutWire(QByteArray& m, int at, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        m[at + i] = char(value >> (8 * (width - 1 - i)));
}
inline void PutWireDouble(QByteArray& m, int at, double value) {
    PutWire(m, at, std::bit_cast<quint64>(value), 8);
}
inline double WireDouble(const QByteArray& m, int at) {
    return std::bit_cast<double>((quint64(Get32(m, at)) << 32) | Get32(m, at + 4));
}

// A request as the work station lays it out: its header, then zeros for its fields.
inline QByteArray BlankRequest(int code, int length) {
    QByteArray m(length, '\0');
    PutWire(m, 10, quint64(code), 2);
    PutWire(m, 38, quint64(length), 2);
    return m;
}

// A regular-lot order (2000) of a user of member ZOVA1 for a future of USDINR (of 01JAN2027, the
// first of the run command's exchange, unless its token names another): a side (1 buy), a price
// (host units), a quantity, for the client account ACC1; terms for the day unless given.
inline QByteArray OrderRequest(qint32 token, int side, qint32 price, qint32 quantity = 1000,
                               int user = 1001, quint8 terms = 0x08) {
    constexpr quint32 kFirstExpiry = 1483281000; // 01JAN2027 14:30 in host time
    QByteArray m = BlankRequest(2000, 240);
    PutWire(m, 54, quint64(token), 4);
    m.replace(58, 16, "FUTCURUSDINR    ");
    PutWire(m, 74, kFirstExpiry, 4);
    PutWire(m, 78, quint32(-1), 4); // no strike
    m.replace(82, 2, "XX");
    m.replace(106, 10, "ACC1      ");
    PutWire(m, 116, 1, 2); // the regular lot
    PutWire(m, 118, quint64(side), 2);
    PutWire(m, 120, quint64(quantity), 4);
    PutWire(m, 132, quint64(quantity), 4);
    PutWire(m, 140, quint32(price), 4);
    m[164] = char(terms);
    PutWire(m, 166, 1, 2);
    PutWire(m, 168, quint64(user), 4);
    m.replace(172, 5, "ZOVA1");
    m[201] = 'O';
    m.replace(202, 12, "PART01      ");
    PutWire(m, 214, 1, 2); // a client's
    return m;
}

// The futures of the exchange's logon script the tests trade, and the other members' best prices
// on the moving ones as the day starts.
constexpr qint32 kFuture = 1001; // the first future, moving from 82.3500
constexpr qint32 kQuiet = 1010;  // a future that does not move
constexpr qint32 kBid = 823475000, kOffer = 823525000;

// A signed number of a message in wire order.
inline qint32 I32(const QByteArray& m, int at) {
    return qint32(Get32(m, at));
}
// The same order asked again under another code (a modification, a cancellation), naming its
// number.
inline QByteArray Again(QByteArray order, int code, double number) {
    PutWire(order, 10, quint64(code), 2);
    PutWireDouble(order, 98, number);
    return order;
}
