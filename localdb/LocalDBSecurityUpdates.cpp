// Updates of the contract table (SECURITY) from the host at logon and from the broadcast during
// the day: contracts added, changed and deleted, their status words and their asset's
// parameters, and the short descriptors whose contract has gone.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShortDescRecords.h"
#include "services/GlobalHandler.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int32_t kLocalDBSecurityUpdatesFirstContractToken = 1001; // tokens below are assets
constexpr int16_t kLocalDBSecurityUpdatesAllTickers = 15;
constexpr char kNotEligible = '0';
constexpr int32_t kNoEndToken = -1;

bool LocalDBSecurityUpdatesDone(int32_t status) {
    return !DbFailed(status);
}

// The contract of a token: found, missing, or not read because the engine failed, which a
// write must never take for a contract that is not there.
Lookup LocalDBSecurityUpdatesFindByToken(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t token,
                                         ContractRecord& rec) {
    return LookupOf(db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &rec, b.task));
}

// A message that could not be stored goes to the application log; its change was rolled back.
int16_t Logged(int16_t result, const char* what) {
    if (result == kFailed) {
        const std::string text = std::string(what) + " not stored: the database failed";
        CRDMAppDatabase::WriteDbErrorLog(text.c_str());
    }
    return result;
}

// A change of these makes the spreads built on the contract follow.
bool LegValuesChanged(const ContractRecord& in, const ContractRecord& stored) {
    return in.marketTypes[0].eligibility == kNotEligible ||
           in.contractValue != stored.contractValue || in.regularLot != stored.regularLot ||
           in.tickSize != stored.tickSize;
}

} // namespace

int16_t CLocalDB::UpdateContractFromHost(ContractRecord in, int deleteFlag) {
    return StoreContractFromHost(in, deleteFlag != 0, nullptr);
}

void CLocalDB::UpdateContractsFromHost(std::span<const ContractRecord> records) {
    // While the caller's transaction is open no other task writes the database, and storing a
    // contract changes no asset: an asset read once holds for the lot.
    const bool held = m_db.InTransaction(Task(-1).task);
    ContractBatch batch;
    for (const ContractRecord& record : records)
        StoreContractFromHost(record, false, held ? &batch : nullptr);
    // The new contracts enter the handler's maps together, after the lot.
    gHandlerDB.RegisterContracts(batch.added);
}

int16_t CLocalDB::StoreContractFromHost(ContractRecord in, bool deleting, ContractBatch* batch) {
    const DbTaskBlock& b = Task(-1);
    bool added = false;
    auto assetOf = [&](int32_t token, AssetRecord* out) {
        if (batch)
            for (const AssetRecord& kept : batch->assets)
                if (kept.token == token) {
                    *out = kept;
                    return true;
                }
        if (ReadAssetInfo(token, out) != kDone) return false;
        if (batch) batch->assets.push_back(*out);
        return true;
    };
    // The contract and the spreads that follow it change together, or not at all.
    OperationTransaction txn(m_db, b.task);
    if (!txn.Begun()) return kFailed;
    const int16_t result = [&]() -> int16_t {
        if (!LocalDBSecurityUpdatesDone(m_db.RecLock(ComRec::SECURITY, b.dbn, "w", b.task)))
            return kLockRefused;
        ContractRecord stored;
        bool spreadsFollow = false;
        int32_t written;
        const Lookup found = LocalDBSecurityUpdatesFindByToken(m_db, b, in.token, stored);
        if (found == Lookup::Failed) return kFailed;
        if (found == Lookup::Found) {
            // Multiplier, decimals and symbol code come only from the master file and the
            // asset.
            in.multiplier = stored.multiplier;
            in.priceDecimals = stored.priceDecimals;
            std::memcpy(in.symbolCode, stored.symbolCode, sizeof in.symbolCode);
            spreadsFollow = in.token >= kLocalDBSecurityUpdatesFirstContractToken &&
                            (deleting || LegValuesChanged(in, stored));
            written = !deleting && in.caLevel == 0 ? m_db.RecWrite(b.dbn, &in, b.task)
                                                   : m_db.Delete(b.dbn, b.task);
        } else {
            AssetRecord asset{};
            if (deleting || !assetOf(in.assetToken, &asset)) return kFailed;
            in.tickerBits = kLocalDBSecurityUpdatesAllTickers;
            in.multiplier = asset.multiplier;
            in.priceDecimals = asset.precision;
            written = m_db.FillNew(ComRec::SECURITY, b.dbn, &in, b.task);
            added = true;
        }
        if (!LocalDBSecurityUpdatesDone(written)) return kFailed;
        if (!spreadsFollow) return kDone;
        const int16_t spreads = UpdateSpdContractLegValues(in, deleting ? 1 : 0);
        return spreads == kLockRefused || spreads == kFailed ? spreads : kDone;
    }();
    if (result != kDone) {
        txn.Abort();
        return result;
    }
    if (DbFailed(txn.End())) return kFailed;
    if (added) {
        if (batch)
            batch->added.push_back(in);
        else
            gHandlerDB.RegisterContract(in);
    }
    return kDone;
}

int16_t CLocalDB::UpdateSecurityStatus(int32_t token, ContractRecord status) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::SECURITY, "w", kLockRefused, [&]() -> int16_t {
        ContractRecord rec;
        if (LocalDBSecurityUpdatesFindByToken(m_db, b, token, rec) != Lookup::Found) return kFailed;
        // Market type 4 keeps its word.
        for (int i = 0; i < 3; ++i)
            rec.marketTypes[i].status = status.marketTypes[i].status;
        return LocalDBSecurityUpdatesDone(m_db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::UpdateSecurityStatusBcast(const std::vector<SecurityStatusEntry>& list) {
    constexpr int16_t kEntryNotWritten = 1;
    const DbTaskBlock& b = Task(-1);
    // The answer of the last entry: 0 written, 1 its contract is not stored. An entry whose
    // contract is missing leaves the others; the engine failing on any entry leaves the whole
    // message unstored.
    const int16_t result =
        WriteOperation(m_db, b, ComRec::SECURITY, "w", kLockRefused, [&]() -> int16_t {
            int16_t last = kDone;
            for (const SecurityStatusEntry& entry : list) {
                ContractRecord rec;
                const Lookup found = LocalDBSecurityUpdatesFindByToken(m_db, b, entry.token, rec);
                if (found == Lookup::Failed) return kFailed;
                if (found == Lookup::Missing) {
                    last = kEntryNotWritten;
                    continue;
                }
                for (int i = 0; i < 4; ++i)
                    rec.marketTypes[i].status = entry.status[i];
                if (!LocalDBSecurityUpdatesDone(m_db.RecWrite(b.dbn, &rec, b.task))) return kFailed;
                last = kDone;
            }
            return last;
        });
    return Logged(result, "Security status broadcast");
}

int16_t CLocalDB::ResetSecurityFlag(int16_t value, int market) {
    constexpr int16_t kReset = 1;
    const DbTaskBlock& b = Task(-1);
    const int16_t result =
        WriteOperation(m_db, b, ComRec::SECURITY, "w", kLockRefused, [&]() -> int16_t {
            // The derivatives market's contracts are the tokens from 1001; of the capital
            // market the first record and any below token 1.
            if (market != 0 && market != 1) return kReset;
            const int32_t from = market == 1 ? kLocalDBSecurityUpdatesFirstContractToken : 0;
            ContractRecord rec;
            bool first = true;
            int32_t r = m_db.ReadGE(b.dbn, ComKey::SECURITY_TOKEN, &from, &rec, b.task);
            for (; LocalDBSecurityUpdatesDone(r);
                 r = m_db.KeyNextRead(b.dbn, ComKey::SECURITY_TOKEN, &rec, b.task)) {
                if (market == 1 || first || rec.token < 1) {
                    rec.marketTypes[0].status = value;
                    if (!LocalDBSecurityUpdatesDone(m_db.RecWrite(b.dbn, &rec, b.task)))
                        return kFailed;
                }
                first = false;
            }
            return LookupOf(r) == Lookup::Failed ? kFailed : kReset;
        });
    return Logged(result, "Market status change");
}

int16_t CLocalDB::SetSecurityStatusRange(int flag, int, int32_t firstToken, int32_t endToken) {
    const int16_t words[4] = {int16_t(flag ? 2 : 1), 2, 2, 2};
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::SECURITY, "w", kFailed, [&]() -> int16_t {
        ContractRecord rec;
        int32_t r = m_db.ReadGE(b.dbn, ComKey::SECURITY_TOKEN, &firstToken, &rec, b.task);
        if (!LocalDBSecurityUpdatesDone(r)) return kFailed;
        // The first record is always rewritten; the others only when a word changes.
        for (bool first = true;
             LocalDBSecurityUpdatesDone(r) && (endToken == kNoEndToken || rec.token < endToken);
             first = false, r = m_db.KeyNextRead(b.dbn, ComKey::SECURITY_TOKEN, &rec, b.task)) {
            bool changed = first;
            for (int i = 0; i < 4; ++i) {
                changed |= rec.marketTypes[i].status != words[i];
                rec.marketTypes[i].status = words[i];
            }
            if (changed && !LocalDBSecurityUpdatesDone(m_db.RecWrite(b.dbn, &rec, b.task)))
                return kFailed;
        }
        // The end of the key ends the range; a step that failed never does.
        return LookupOf(r) == Lookup::Failed ? kFailed : kDone;
    });
}

int16_t CLocalDB::UpdateContractsOfAsset(int32_t assetToken, int32_t multiplier, int16_t decimals) {
    constexpr int16_t kNotAnAsset = -1;
    constexpr int16_t kKeyEnded = 1; // the rewrites are kept; answered as -2
    if (assetToken <= 0) return kNotAnAsset;
    const DbTaskBlock& b = Task(-1);
    const int16_t result =
        WriteOperation(m_db, b, ComRec::SECURITY, "w", kFailed, [&]() -> int16_t {
            ContractRecord rec;
            int32_t r = m_db.KeyFindRead(b.dbn, ComKey::SECURITY_ASSET, &assetToken, &rec, b.task);
            for (; LocalDBSecurityUpdatesDone(r);
                 r = m_db.KeyNextRead(b.dbn, ComKey::SECURITY_ASSET, &rec, b.task)) {
                if (rec.assetToken != assetToken) return kDone;
                rec.multiplier = multiplier;
                rec.priceDecimals = decimals;
                if (!LocalDBSecurityUpdatesDone(m_db.RecWrite(b.dbn, &rec, b.task))) return kFailed;
            }
            // A step that failed is no end of the key: nothing of the asset's change is kept.
            return LookupOf(r) == Lookup::Failed ? kFailed : kKeyEnded;
        });
    return result == kDone ? kDone : kFailed;
}

int32_t CLocalDB::GetLastSecurityUpdt(int16_t market) {
    const DbTaskBlock& b = Task(-1);
    int32_t time = 0;
    ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        const int32_t newest = INT32_MAX;
        ContractRecord rec;
        int32_t r = m_db.ReadLT(b.dbn, ComKey::SECURITY_UPDT, &newest, &rec, b.task);
        if (market == 1) {
            // An asset as the newest record asks the host for everything.
            if (LocalDBSecurityUpdatesDone(r) &&
                rec.token >= kLocalDBSecurityUpdatesFirstContractToken)
                time = rec.updateTime;
            return kDone;
        }
        for (; LocalDBSecurityUpdatesDone(r);
             r = m_db.KeyPrevRead(b.dbn, ComKey::SECURITY_UPDT, &rec, b.task))
            if (market == 0 && rec.token < kLocalDBSecurityUpdatesFirstContractToken) {
                time = rec.updateTime;
                break;
            }
        return kDone;
    });
    return time;
}

namespace {

// Sets a found contract's status word of `kind` inside the caller's transaction bracket, whose end
// frees the lock; the caller's transaction keeps other writers out, so the record read before
// the lock is the one rewritten. 0 done (or nothing to change), -2 the lock was refused, 1 the
// rewrite failed.
int16_t SetStatusWord(CRDMAppDatabase& db, const DbTaskBlock& b, ContractRecord& rec, int kind,
                      int16_t value) {
    constexpr int16_t kNotWritten = 1;
    // Kinds 1 to 4 are market type 1's, 5 to 7 those of market types 2 to 4.
    const int type = kind >= 1 && kind <= 4 ? 0 : kind >= 5 && kind <= 7 ? kind - 4 : -1;
    // A status that stays leaves the record as it is, and unlocked: every market picture brings
    // one, and a rewrite or a lock held to the end of a store's batch would keep the readers of
    // security records waiting.
    if (type < 0 || rec.marketTypes[type].status == value) return kDone;
    if (!LocalDBSecurityUpdatesDone(db.RecLock(ComRec::SECURITY, b.dbn, "w", b.task)))
        return kFailed;
    rec.marketTypes[type].status = value;
    return LocalDBSecurityUpdatesDone(db.RecWrite(b.dbn, &rec, b.task)) ? kDone : kNotWritten;
}

} // namespace

int16_t CLocalDB::UpdateSecurityInfo(int32_t token, int kind, int16_t value) {
    constexpr int16_t kNotWritten = 1;
    const DbTaskBlock& b = Task(-1);
    ContractRecord rec;
    if (LocalDBSecurityUpdatesFindByToken(m_db, b, token, rec) != Lookup::Found) return kNotWritten;
    return SetStatusWord(m_db, b, rec, kind, value);
}

int16_t CLocalDB::UpdatePictureStatusInTxn(int32_t token, int kind, int16_t value) {
    const DbTaskBlock& b = Task(-1);
    ContractRecord rec;
    switch (LocalDBSecurityUpdatesFindByToken(m_db, b, token, rec)) {
    case Lookup::Found:
        return SetStatusWord(m_db, b, rec, kind, value) == kDone ? kDone : kLockRefused;
    case Lookup::Missing:
        return kFailed;
    case Lookup::Failed:
        break;
    }
    return kLockRefused;
}

int16_t CLocalDB::PurgeShortDescriptors(int16_t slot) {
    constexpr int16_t kPurged = 1;
    constexpr int16_t kNothingDeleted = 0; // a lock was refused, or the engine failed
    constexpr int16_t kNone = -2;
    DbTaskBlock* idv = Block(slot);
    const DbTaskBlock& common = Task(-1);
    if (!idv) return kNone;
    OperationTransaction txn(m_db, idv->task);
    if (!txn.Begun()) return kNothingDeleted;
    if (!LocalDBSecurityUpdatesDone(m_db.RecLock(IdvRec::SHORT_DESC, idv->dbn, "w", idv->task)) ||
        !LocalDBSecurityUpdatesDone(m_db.RecLock(ComRec::SECURITY, common.dbn, "r", common.task))) {
        txn.Abort();
        return kNothingDeleted;
    }
    // Only a contract that the table does not hold takes its descriptor with it: a look-up
    // that failed says nothing about the contract, and the purge stops with nothing deleted.
    const int16_t result = [&]() -> int16_t {
        ShortDescRecord rec;
        int32_t r = m_db.RecFirst(IdvRec::SHORT_DESC, idv->dbn, &rec, idv->task);
        if (LookupOf(r) == Lookup::Missing) return kNone;
        for (; LocalDBSecurityUpdatesDone(r);
             r = m_db.RecNext(IdvRec::SHORT_DESC, idv->dbn, &rec, idv->task)) {
            const int32_t token = rec.token;
            switch (
                LookupOf(m_db.KeyFind(common.dbn, ComKey::SECURITY_TOKEN, &token, common.task))) {
            case Lookup::Found:
                break;
            case Lookup::Missing:
                if (!LocalDBSecurityUpdatesDone(m_db.Delete(idv->dbn, idv->task)))
                    return kNothingDeleted;
                break;
            case Lookup::Failed:
                return kNothingDeleted;
            }
        }
        return LookupOf(r) == Lookup::Failed ? kNothingDeleted : kPurged;
    }();
    m_db.RecFree(ComRec::SECURITY, common.dbn, common.task);
    if (result != kPurged) {
        txn.Abort();
        return result;
    }
    return DbFailed(txn.End()) ? kNothingDeleted : kPurged;
}
