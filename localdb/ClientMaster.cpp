// The client master of the common database (CLIENT) and the debarred clients (DEBARRED_CLIENT),
// one table each of the same layout and keys: one record per account number and trading
// member. The debarred operations are the client operations on the second table, less what
// only the client master needs.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "protocol/FieldText.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// A client of that account number and member exists (add, modify: nothing changed).
constexpr int16_t kExists = -5;
// ReadMultipleClient, ReadAllClientInfo: the table holds no client.
constexpr int16_t kNoClients = 7;

struct ClientTable {
    int32_t record;
    int32_t byAccountName;   // ClientSearchKey
    int32_t byAccountMember; // ClientKey
};
constexpr ClientTable kClients{ComRec::CLIENT, ComKey::CLIENT_ACC_NAME, ComKey::CLIENT_ACC_MEMBER};
constexpr ClientTable kDebarred{ComRec::DEBARRED_CLIENT, ComKey::DEBARRED_CLIENT_ACC_NAME,
                                ComKey::DEBARRED_CLIENT_ACC_MEMBER};

int CurrentMarket() {
    const LocalDbShell::Inputs& in = LocalDbShell::GetInputs();
    return in.currentMarket ? in.currentMarket() : -1;
}

ClientKey KeyOf(const ClientRecord& client) {
    ClientKey key{};
    SetFieldText(key.accountNumber, FieldText(client.accountNumber));
    SetFieldText(key.memberId, FieldText(client.memberId));
    return key;
}

// Which fields of a client a list entry carries; the others stay zero.
enum ClientMasterField : unsigned {
    kAccount = 1,
    kName = 2,
    kParticipant = 4,
    kMember = 8,
    kUser = 16,
    kPan = 32,
};
ClientRecord ListedClient(const ClientRecord& rec, unsigned fields) {
    ClientRecord entry{};
    if (fields & kAccount) SetFieldText(entry.accountNumber, FieldText(rec.accountNumber));
    if (fields & kName) SetFieldText(entry.clientName, FieldText(rec.clientName));
    if (fields & kParticipant) SetFieldText(entry.participantId, FieldText(rec.participantId));
    if (fields & kMember) SetFieldText(entry.memberId, FieldText(rec.memberId));
    if (fields & kUser) entry.userId = rec.userId;
    if (fields & kPan) SetFieldText(entry.pan, FieldText(rec.pan));
    return entry;
}

// Hands each client from a positioned read on a key to the key's last entry to `use`.
template <class Use>
void ClientMasterWalkFrom(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, int32_t firstRead,
              ClientRecord& rec, Use use) {
    for (int32_t r = firstRead; DbOk(r); r = db.KeyNextRead(b.dbn, key, &rec, b.task))
        use(rec);
}

// A read under the table's lock "r": the body's result, or `lockRefused`.
template <class Body>
int16_t Read(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t, int16_t lockRefused,
             Body body) {
    bool refused = true;
    const int16_t result = ReadOperation(db, b, t.record, [&] {
        refused = false;
        return body();
    });
    return refused ? lockRefused : result;
}

int16_t Search(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
               QByteArrayView participant, const ClientSearchKey& key,
               std::vector<ClientRecord>& list, int32_t market, QByteArrayView pan) {
    const QByteArray member = LocalDbShell::TradingMemberId(market);
    return Read(db, b, t, kDone, [&]() -> int16_t {
        ClientRecord rec;
        const int32_t first = db.ReadGE(b.dbn, t.byAccountName, &key, &rec, b.task);
        if (DbFailed(first)) return kFailed;
        ClientMasterWalkFrom(db, b, t.byAccountName, first, rec, [&](const ClientRecord& c) {
            if (FieldText(c.accountNumber).startsWith(FieldText(key.accountNumber)) &&
                FieldText(c.clientName).startsWith(FieldText(key.clientName)) &&
                FieldText(c.participantId).startsWith(participant) &&
                FieldText(c.pan).startsWith(pan) && FieldText(c.memberId) == member)
                list.push_back(ListedClient(c, kAccount | kName | kParticipant | kPan | kMember | kUser));
        });
        return kDone;
    });
}

int16_t Add(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
            const ClientRecord& client) {
    const ClientKey key = KeyOf(client);
    return WriteOperation(db, b, t.record, "w", kLockRefused, [&]() -> int16_t {
        const Lookup found = LookupOf(db.KeyFind(b.dbn, t.byAccountMember, &key, b.task));
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Found) return kExists;
        return DbOk(db.FillNew(t.record, b.dbn, &client, b.task)) ? kDone : kFailed;
    });
}

int16_t Modify(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
               const ClientRecord& client) {
    // The account number and member id name the record; the user id alone is no change.
    const ClientKey key = KeyOf(client);
    return WriteOperation(db, b, t.record, "w", kFailed, [&]() -> int16_t {
        ClientRecord stored;
        if (DbFailed(db.KeyFindRead(b.dbn, t.byAccountMember, &key, &stored, b.task)))
            return kFailed;
        if (FieldText(stored.clientName) == FieldText(client.clientName) &&
            FieldText(stored.participantId) == FieldText(client.participantId) &&
            FieldText(stored.pan) == FieldText(client.pan))
            return kExists;
        return DbOk(db.RecWrite(b.dbn, &client, b.task)) ? kDone : kFailed;
    });
}

int16_t Remove(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
               const ClientRecord& client) {
    const ClientKey key = KeyOf(client);
    return WriteOperation(db, b, t.record, "w", kLockRefused, [&]() -> int16_t {
        const Lookup found = LookupOf(db.KeyFind(b.dbn, t.byAccountMember, &key, b.task));
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Missing) return kLockRefused;
        return DbOk(db.Delete(b.dbn, b.task)) ? kDone : kFailed;
    });
}

// -5 when the client exists, -2 when it does not, `noAnswer` when the lock is refused or the
// engine failed to look.
int16_t Exists(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
               const ClientKey& key, int16_t noAnswer) {
    return Read(db, b, t, noAnswer, [&]() -> int16_t {
        switch (LookupOf(db.KeyFind(b.dbn, t.byAccountMember, &key, b.task))) {
        case Lookup::Found:
            return kExists;
        case Lookup::Missing:
            return kFailed;
        case Lookup::Failed:
            break;
        }
        return noAnswer;
    });
}

int16_t RestoreAll(CRDMAppDatabase& db, const DbTaskBlock& b, const ClientTable& t,
                   const std::vector<ClientRecord>& records) {
    if (records.empty()) return kDone;
    return WriteOperation(db, b, t.record, "w", kLockRefused, [&]() -> int16_t {
        for (const ClientRecord& rec : records)
            if (DbFailed(db.FillNew(t.record, b.dbn, &rec, b.task))) return kFailed;
        return kDone;
    });
}

// The key with its account number's trailing blanks removed.
ClientKey Trimmed(ClientKey key) {
    SetFieldText(key.accountNumber, TrimmedRight(FieldText(key.accountNumber)));
    return key;
}

} // namespace

// --- client master ---

int16_t CLocalDB::ReadMultipleClient(std::vector<ClientRecord>& list) {
    const DbTaskBlock& b = Task(-1);
    return Read(m_db, b, kClients, kDone, [&]() -> int16_t {
        ClientRecord rec;
        int32_t first = m_db.KeyFirst(b.dbn, kClients.byAccountName, b.task);
        if (DbOk(first)) first = m_db.RecRead(kClients.record, b.dbn, &rec, b.task);
        if (DbFailed(first)) return kNoClients;
        ClientMasterWalkFrom(m_db, b, kClients.byAccountName, first, rec, [&](const ClientRecord& c) {
            list.push_back(ListedClient(c, kAccount | kName | kParticipant | kMember | kUser));
        });
        return kFailed;
    });
}

int16_t CLocalDB::SearchClientDB(QByteArrayView participant, ClientSearchKey key,
                                 std::vector<ClientRecord>& list, int32_t market,
                                 QByteArrayView pan) {
    return Search(m_db, Task(-1), kClients, participant, key, list, market, pan);
}

int16_t CLocalDB::AddClient(ClientRecord client) {
    return Add(m_db, Task(-1), kClients, client);
}

int16_t CLocalDB::ModifyClientDB(ClientRecord client) {
    return Modify(m_db, Task(-1), kClients, client);
}

int16_t CLocalDB::DeleteClient(ClientRecord client) {
    return Remove(m_db, Task(-1), kClients, client);
}

int16_t CLocalDB::ReadAllClientInfo(std::vector<ClientRecord>& list) {
    const QByteArray member = LocalDbShell::TradingMemberId(CurrentMarket());
    const DbTaskBlock& b = Task(-1);
    return Read(m_db, b, kClients, kDone, [&]() -> int16_t {
        ClientRecord rec;
        int32_t first = m_db.KeyFirst(b.dbn, kClients.byAccountMember, b.task);
        if (DbOk(first)) first = m_db.RecRead(kClients.record, b.dbn, &rec, b.task);
        if (DbFailed(first)) return kNoClients;
        ClientMasterWalkFrom(m_db, b, kClients.byAccountMember, first, rec, [&](const ClientRecord& c) {
            if (FieldText(c.memberId) == member)
                list.push_back(ListedClient(c, kAccount | kName | kParticipant | kMember));
        });
        return kFailed;
    });
}

int16_t CLocalDB::ClientExists(ClientKey key) {
    return Exists(m_db, Task(-1), kClients, key, kDone);
}

int16_t CLocalDB::ReadClientInfo(ClientKey key, std::vector<ClientRecord>& list, int32_t) {
    // Every client whose stored member id is a leading part of the one asked for.
    ClientKey from{};
    SetFieldText(from.memberId, FieldText(key.memberId));
    const DbTaskBlock& b = Task(-1);
    Read(m_db, b, kClients, kDone, [&]() -> int16_t {
        ClientRecord rec;
        const int32_t first = m_db.ReadGE(b.dbn, kClients.byAccountMember, &from, &rec, b.task);
        ClientMasterWalkFrom(m_db, b, kClients.byAccountMember, first, rec, [&](const ClientRecord& c) {
            if (FieldText(key.memberId).startsWith(FieldText(c.memberId)))
                list.push_back(ListedClient(c, kAccount | kName | kParticipant | kPan));
        });
        return kDone;
    });
    return kDone;
}

int16_t CLocalDB::GetClientAccInfo(ClientKey key, std::vector<ClientRecord>& list, int32_t market) {
    const QByteArray member = LocalDbShell::TradingMemberId(market);
    const size_t before = list.size();
    const DbTaskBlock& b = Task(-1);
    Read(m_db, b, kClients, kFailed, [&]() -> int16_t {
        ClientRecord rec;
        const int32_t first = m_db.ReadGE(b.dbn, kClients.byAccountMember, &key, &rec, b.task);
        ClientMasterWalkFrom(m_db, b, kClients.byAccountMember, first, rec, [&](const ClientRecord& c) {
            if (FieldText(key.memberId).startsWith(FieldText(c.memberId)) &&
                FieldText(c.accountNumber).startsWith(FieldText(key.accountNumber)) &&
                FieldText(c.memberId) == member)
                list.push_back(ListedClient(c, kAccount | kName | kParticipant));
        });
        return kDone;
    });
    return list.size() > before ? kDone : kFailed;
}

int16_t CLocalDB::RestoreClients(const std::vector<ClientRecord>& records) {
    return RestoreAll(m_db, Task(-1), kClients, records);
}

// --- debarred clients ---

int16_t CLocalDB::AddDebarredClient(ClientRecord client) {
    // Set first, even when the add then fails: order entry looks accounts up from now on.
    if (const auto& set = LocalDbShell::GetInputs().setDebarredClientsFlag) set(1);
    return Add(m_db, Task(-1), kDebarred, client);
}

int16_t CLocalDB::SearchDebarredClientDB(QByteArrayView participant, ClientSearchKey key,
                                         std::vector<ClientRecord>& list, int32_t market,
                                         QByteArrayView pan) {
    return Search(m_db, Task(-1), kDebarred, participant, key, list, market, pan);
}

int16_t CLocalDB::DeleteDebarredClient(ClientRecord client) {
    return Remove(m_db, Task(-1), kDebarred, client);
}

int16_t CLocalDB::ModifyDebarredClientDB(ClientRecord client) {
    return Modify(m_db, Task(-1), kDebarred, client);
}

int16_t CLocalDB::FindDebarredClient(ClientKey key) {
    // A refused lock or a failed look-up is no answer: the account could be debarred, so order
    // entry must not take it for one that is not.
    return Exists(m_db, Task(-1), kDebarred, Trimmed(key), kLockRefused);
}

int16_t CLocalDB::RestoreDebClients(const std::vector<ClientRecord>& records) {
    return RestoreAll(m_db, Task(-1), kDebarred, records);
}

int16_t CLocalDB::GetClientInfo(ClientKey key, ClientRecord* out) {
    const ClientKey trimmed = Trimmed(key);
    const DbTaskBlock& b = Task(-1);
    return Read(m_db, b, kDebarred, kLockRefused, [&]() -> int16_t {
        ClientRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, kDebarred.byAccountMember, &trimmed, &rec, b.task)))
            return kFailed;
        SetFieldText(out->accountNumber, FieldText(rec.accountNumber));
        SetFieldText(out->clientName, FieldText(rec.clientName));
        SetFieldText(out->participantId, FieldText(rec.participantId));
        SetFieldText(out->memberId, FieldText(rec.memberId));
        out->userId = rec.userId;
        SetFieldText(out->pan, FieldText(rec.pan));
        return kDone;
    });
}

int16_t CLocalDB::IsDebarredCliDBEmpty() {
    // 1 only when the table is seen to be empty; a refused lock or a failed read counts as "not
    // empty", so order entry keeps looking accounts up.
    const DbTaskBlock& b = Task(-1);
    return Read(m_db, b, kDebarred, 0, [&]() -> int16_t {
        ClientRecord first;
        return LookupOf(m_db.RecFirst(kDebarred.record, b.dbn, &first, b.task)) == Lookup::Missing
                   ? 1
                   : 0;
    });
}
