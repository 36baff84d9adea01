#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// What the exchange simulator says, read from scenario files (format: Scenario.cpp).

// One host message, complete and in wire order (header numbers most-significant byte first).
struct SimMessage {
    QByteArray bytes;
    int code() const;
};

// The answer to one request code: the replies in order, sent one by one or packed together in
// one compressed packet (code 7777).
struct SimAnswer {
    QList<SimMessage> replies;
    bool packed = false;
};

// One broadcast record: the message, raw or LZO-compressed on the wire.
struct SimRecord {
    SimMessage message;
    bool compressed = false;
};

struct SimDatagram {
    int delayMs = 0; // after the previous datagram (or the start of the broadcast)
    int stream = 0;  // the stream id in the datagram's first byte
    QList<SimRecord> records;
};

struct Scenario {
    QMap<int, SimAnswer> answers; // by request code
    QList<SimDatagram> datagrams;

    // Adds the file's content; false with `error` ("file:line: what") on the first bad line.
    bool LoadFile(const QString& path, QString* error);
    bool Parse(const QString& text, const QString& source, QString* error);
};
