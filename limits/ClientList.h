#pragma once

// CClientList: one list of clients of a market's trading member in the local database, the
// client master or the debarred clients, with the session's member id and user id that the
// records it writes carry. The two lists take the same records, keys and results; this class
// picks the operations of one of them.

#include "localdb/ClientRecords.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

class CClientList {
public:
    enum Kind { Clients, Debarred };

    // What a search, add or modify answers beside 0 (done) and -2 (nothing found, or failed).
    static constexpr int16_t kExists = -5;

    CClientList(Kind kind, int market) : m_nKind(kind), m_nMarket(market) {}

    Kind GetKind() const { return m_nKind; }
    int Market() const { return m_nMarket; }
    void SetMarket(int market) { m_nMarket = market; }
    // The market's trading member id and logged-on user id (empty and 0 for no market).
    QByteArray MemberId() const;
    int32_t UserId() const;

    // A record of the four texts for the market's member and user.
    ClientRecord Record(QByteArrayView account, QByteArrayView name, QByteArrayView participant,
                        QByteArrayView pan) const;

    // The clients of the member whose texts begin with the prefixes, by account; 0, or -2
    // when nothing could be read.
    int16_t Search(QByteArrayView account, QByteArrayView name, QByteArrayView participant,
                   QByteArrayView pan, std::vector<ClientRecord>& list) const;
    // The results of CLocalDB's add, modify and delete of the list.
    int16_t Add(const ClientRecord& client) const;
    // One transaction of the client master's database for many adds: BeginBatch 0 when it
    // began; EndBatch 0 when it was committed (else the engine undid every add of it).
    int16_t BeginBatch() const;
    int16_t EndBatch() const;
    int16_t Modify(const ClientRecord& client) const;
    int16_t Delete(const ClientRecord& client) const;
    // kExists when the member holds the account in this list.
    int16_t Exists(QByteArrayView account) const;
    // Whether the local database knows the participant in the market.
    bool ParticipantKnown(QByteArrayView participant) const;

private:
    Kind m_nKind;
    int m_nMarket;
};
