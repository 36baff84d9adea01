/*
 * Turns requests on a client list into local database calls, choosing between the client master
 * and the debarred clients by the kind given at construction. Keys and records take their member
 * id from the market's session at the time of each call, so a changed market or a new logon takes
 * effect on the next one. Every database operation first checks that the database exists and
 * otherwise answers a failure.
 */
#include "limits/ClientList.h"

#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "localdb/ParticipantRecords.h"
#include "protocol/FieldText.h"
#include "shell/AppData.h"

namespace {

// Guards the session array: a market outside 0 to kNumMarkets - 1 yields an empty member id and
// user id 0 instead of a read out of bounds.
bool ValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

} // namespace

QByteArray CClientList::MemberId() const {
    if (!ValidMarket(m_nMarket)) return QByteArray();
    return FieldText(gApp.m_Sessions[m_nMarket].m_szMemberId).toByteArray();
}

int32_t CClientList::UserId() const {
    return ValidMarket(m_nMarket) ? gApp.m_Sessions[m_nMarket].m_nUserId : 0;
}

ClientRecord CClientList::Record(QByteArrayView account, QByteArrayView name,
                                 QByteArrayView participant, QByteArrayView pan) const {
    // Zeroed first, so that fields not set below hold no stray bytes when the record is stored.
    ClientRecord c{};
    SetFieldText(c.accountNumber, account);
    SetFieldText(c.clientName, name);
    SetFieldText(c.participantId, participant);
    SetFieldText(c.memberId, MemberId());
    c.userId = UserId();
    SetFieldText(c.pan, pan);
    return c;
}

int16_t CClientList::Search(QByteArrayView account, QByteArrayView name, QByteArrayView participant,
                            QByteArrayView pan, std::vector<ClientRecord>& list) const {
    if (!gLocalDB) return DbResult::kFailed;
    ClientSearchKey key{};
    // Only account, name and member travel in the key; participant and PAN are passed to the
    // search as separate arguments.
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.clientName, name);
    SetFieldText(key.memberId, MemberId());
    return m_nKind == Clients
               ? gLocalDB->SearchClientDB(participant, key, list, m_nMarket, pan)
               : gLocalDB->SearchDebarredClientDB(participant, key, list, m_nMarket, pan);
}

int16_t CClientList::Add(const ClientRecord& client) const {
    if (!gLocalDB) return DbResult::kFailed;
    return m_nKind == Clients ? gLocalDB->AddClient(client) : gLocalDB->AddDebarredClient(client);
}

// Takes the same path for both kinds of list. A missing database answers non-zero, which makes the
// file upload fall back to adding clients one by one.
int16_t CClientList::BeginBatch() const {
    return gLocalDB ? gLocalDB->BeginBatchTransactions(-1) : DbResult::kFailed;
}

int16_t CClientList::EndBatch() const {
    return gLocalDB ? gLocalDB->EndTransactions(-1) : DbResult::kFailed;
}

int16_t CClientList::Modify(const ClientRecord& client) const {
    if (!gLocalDB) return DbResult::kFailed;
    return m_nKind == Clients ? gLocalDB->ModifyClientDB(client)
                              : gLocalDB->ModifyDebarredClientDB(client);
}

int16_t CClientList::Delete(const ClientRecord& client) const {
    if (!gLocalDB) return DbResult::kFailed;
    return m_nKind == Clients ? gLocalDB->DeleteClient(client)
                              : gLocalDB->DeleteDebarredClient(client);
}

int16_t CClientList::Exists(QByteArrayView account) const {
    if (!gLocalDB) return DbResult::kFailed;
    ClientKey key{};
    SetFieldText(key.accountNumber, account);
    // The member id is part of the key, so the lookup is for this member's account and not for the
    // account number alone.
    SetFieldText(key.memberId, MemberId());
    return m_nKind == Clients ? gLocalDB->ClientExists(key) : gLocalDB->FindDebarredClient(key);
}

bool CClientList::ParticipantKnown(QByteArrayView participant) const {
    if (!gLocalDB) return false;
    ParticipantKey key{};
    key.market = m_nMarket;
    SetFieldText(key.participantId, participant);
    // The record only receives the result and is discarded; the status alone answers the question.
    ParticipantRecord rec{};
    return gLocalDB->GetParticpantInfo(key, &rec) == DbResult::kDone;
}
