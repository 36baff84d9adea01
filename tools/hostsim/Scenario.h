#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// What the exchange simulator says, read from scenario files (format: Scenario.cpp).

// What a reply takes from the request it answers, written over its bytes as it goes out.
struct SimPatch {
    enum Kind { Copy, Serial32, SerialDouble, Now, Side };
    Kind kind = Copy;
    int offset = 0;   // in the reply
    int from = 0;     // Copy, Side: in the request
    int width = 0;    // Copy
    qint64 first = 0; // Serial: the value of the first answer; Now: seconds added to the time
};

// One host message, complete and in wire order (header numbers most-significant byte first).
struct SimMessage {
    QByteArray bytes;
    QList<SimPatch> patches{}; // replies only, in the order written
    int code() const;
};

// One step of an answer, in the order written.
struct SimStep {
    enum Kind { Reply, Invite, Garbage, Wait, Close, Rest };
    Kind kind = Reply;
    int value = 0;    // Reply: index in replies; Invite: the count; Wait: milliseconds
    int cut = 0;      // Reply: only this many bytes of its packet go out (0: all of it)
    QByteArray bytes; // Garbage: bytes sent as they are, without a frame
};

// The answer to one request code (or to a new connection): its steps in order. The replies go
// one by one, or packed together in one compressed packet (code 7777) at the first reply's
// place. After the steps comes an invitation with the simulator's count unless the answer
// invites, is silent or closes.
struct SimAnswer {
    QList<SimMessage> replies;
    QList<SimStep> steps;
    bool packed = false;
    bool invite = true;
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

// A message the host keeps for the message-area download: its part (stream) and sequence
// number, which the download writes into the message's header (byte 37 and bytes 22 to 29).
struct SimStored {
    int part = 1;
    quint64 sequence = 0;
    SimMessage message;
};

// One field a received request must hold: its name, where it lies, and the bytes it must
// carry there (numbers most-significant byte first, texts blank-padded to their width).
struct SimCheck {
    QString name;
    QString kind; // the statement that wrote it: int8, int16, int32, int64, text or hex
    int offset = 0;
    QByteArray bytes;
};

// Price moves the broadcast keeps up while it runs: every interval, one datagram on the stream
// with a market picture (7208, LZO-compressed) of each of `count` contracts from `firstToken`,
// whose last traded price starts at `price` and moves by a tick up or down (or stays) each time.
// An asset's moves send its value instead (7213, uncompressed; `count` is 1, `firstToken` the
// asset's token).
// An option series' moves price its contracts instead, from their underlying asset's value as it
// moves (SimOptions::Premium): `count` is twice the strikes, the calls then the puts.
struct SimMoves {
    int intervalMs = 0; // 0: no moves, the market stands still
    int stream = 0;
    qint32 firstToken = 0;
    int count = 0;
    qint32 price = 0; // in the host's units (82.3500: 823500000); the underlying's for options
    bool asset = false;
    bool options = false;
    qint32 underlying = 0; // options: the asset token of their underlying's `assetmoves`
    QDate expiry{};        // options
    qint32 lowestStrike = 0, strikeStep = 0; // options, host units
    int rate = 0, volatility = 0;            // options, hundredths of a percent
};

// An answer to requests of one code that hold given bytes at an offset (numbers
// most-significant byte first).
struct SimChosen {
    int offset = 0;
    QByteArray bytes;
    SimAnswer answer;
};

struct Scenario {
    QMap<int, SimAnswer> answers;        // by request code
    QMap<int, QList<SimChosen>> chosen;  // by request code, tried in order before `answers`
    QMap<int, QList<SimCheck>> expected; // by request code: the fields its requests must hold
    QList<SimStored> stored;             // the download's messages, in the order written
    SimAnswer connect;                   // to a new connection
    bool hasConnect = false;             // else a new connection gets an invitation
    QList<SimDatagram> datagrams;
    QList<SimMoves> moves; // each kept up on its own

    // Adds the file's content; false with `error` ("file:line: what") on the first bad line.
    bool LoadFile(const QString& path, QString* error);
    bool Parse(const QString& text, const QString& source, QString* error);
};
