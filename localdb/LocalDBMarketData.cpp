// Market data of the common database that windows opened later show without asking the host:
// the year's high and low of each contract, the latest spread market by price of each pair of
// legs and the index values of the day.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordReads.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "services/ExchangeTime.h"

#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kLocalDBMarketDataNotFound =
    1; // GetSpdMktInfoRecord's answer for a pair without a record

// Handed by address to KeyFindRead as the value of SPREAD_MARKET_TOKENS, so the order and width of
// the two fields are part of the look-up. The pairs (101, 202) and (202, 101) are different keys.
struct SpreadKey {
    int32_t first;
    int32_t second;
};

} // namespace

// Adds or rewrites the record of one contract. The look-up goes by `token` but the stored token
// comes from the image, so the two must agree for the next update to find the record again.
int16_t CLocalDB::UpdateYearHighLowData(int32_t token, const YearHighLowRecord* image) {
    const DbTaskBlock& b = Task(-1);
    // Look-up and write share one write lock, so no other writer can add the same token between
    // them.
    return WriteOperation(m_db, b, ComRec::YEAR_HIGH_LOW, "w", kFailed, [&]() -> int16_t {
        YearHighLowRecord rec{};
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b.dbn, ComKey::YEAR_HIGH_LOW_TOKEN, &token, &rec, b.task));
        // A read error is kept apart from a missing record: going on would add a record for a
        // token that may already have one.
        if (found == Lookup::Failed) return kFailed;
        rec.token = image->token;
        rec.yearHigh = image->yearHigh;
        rec.yearLow = image->yearLow;
        // RecWrite is given no key: it rewrites the record the look-up has just made current, so
        // no other read may come between the two.
        const int32_t written = found == Lookup::Found
                                    ? m_db.RecWrite(b.dbn, &rec, b.task)
                                    : m_db.FillNew(ComRec::YEAR_HIGH_LOW, b.dbn, &rec, b.task);
        return DbOk(written) ? kDone : kFailed;
    });
}

// Fills only the high and the low; `out` keeps its token, and all of its contents when the read
// fails.
int16_t CLocalDB::GetYearHighLow(int32_t token, YearHighLowRecord* out) {
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::YEAR_HIGH_LOW, [&]() -> int16_t {
        YearHighLowRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, ComKey::YEAR_HIGH_LOW_TOKEN, &token, &rec, b.task)))
            return kFailed;
        out->yearHigh = rec.yearHigh;
        out->yearLow = rec.yearLow;
        return kDone;
    });
    // A refused lock is folded into kFailed, so callers see two answers only.
    return result == kDone ? kDone : kFailed;
}

// Keeps one record per pair of legs. With (101, 202) stored and a broadcast for (202, 101), the
// first look-up misses, the swapped one finds the record, and the image is written over it.
int16_t CLocalDB::UpdateSpdMktInfo(int32_t firstToken, int32_t secondToken,
                                   const SpreadMbpView* image) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::SPREAD_MARKET_INFO, "w", kFailed, [&]() -> int16_t {
        // The pair is the same whichever leg the broadcast names first.
        SpreadMbpView rec{};
        Lookup found = Lookup::Missing;
        for (const SpreadKey key :
             {SpreadKey{firstToken, secondToken}, SpreadKey{secondToken, firstToken}}) {
            found =
                LookupOf(m_db.KeyFindRead(b.dbn, ComKey::SPREAD_MARKET_TOKENS, &key, &rec, b.task));
            // A read error ends the search as a hit does; only a miss tries the swapped pair.
            // After a hit the found record stays current for RecWrite below.
            if (found != Lookup::Missing) break;
        }
        if (found == Lookup::Failed) return kFailed;
        // Clears whatever the misses left in `rec`, so an added record gets zeros in its reserved
        // words.
        if (found == Lookup::Missing) rec = SpreadMbpView{};
        // Everything but the two reserved words, which keep the stored bytes.
        SpreadMbpView written = *image;
        std::memcpy(written.reserved20, rec.reserved20, sizeof rec.reserved20);
        std::memcpy(written.reserved188, rec.reserved188, sizeof rec.reserved188);
        const int32_t status = found == Lookup::Found ? m_db.RecWrite(b.dbn, &written, b.task)
                                                      : m_db.FillNew(ComRec::SPREAD_MARKET_INFO,
                                                                     b.dbn, &written, b.task);
        return DbOk(status) ? kDone : kFailed;
    });
}

// Tries the legs only in the order given, unlike the update.
int16_t CLocalDB::GetSpdMktInfoRecord(int32_t firstToken, int32_t secondToken, SpreadMbpView* out) {
    const DbTaskBlock& b = Task(-1);
    const SpreadKey key{firstToken, secondToken};
    return RecordReads::Locked(m_db, &b, ComRec::SPREAD_MARKET_INFO, out,
                               kLocalDBMarketDataNotFound, kLockRefused, [&](SpreadMbpView& rec) {
                                   return m_db.KeyFindRead(b.dbn, ComKey::SPREAD_MARKET_TOKENS,
                                                           &key, &rec, b.task);
                               });
}

int16_t CLocalDB::AddIndexValuesToLDB(IndexValueRecord record) {
    // The key orders the values by time, so a look-up by the index name never finds one: every
    // broadcast value is added.
    const DbTaskBlock& b = Task(-1);
    // Only name, value and time are carried over from the broadcast; other fields are stored as
    // zero.
    IndexValueRecord rec{};
    CopyFieldText(rec.name, record.name);
    rec.value = record.value;
    rec.time = record.time;
    return WriteOperation(m_db, b, ComRec::INDEX_VALUE, "w", kFailed, [&]() -> int16_t {
        return DbOk(m_db.FillNew(ComRec::INDEX_VALUE, b.dbn, &rec, b.task)) ? kDone : kFailed;
    });
}

// Appends to `points` without clearing it, while `count` covers this call alone. A name without
// values answers kFailed.
int16_t CLocalDB::GetIndexValueHistory(IndexValueName name, std::vector<IndexValuePoint>& points,
                                       int32_t* count) {
    *count = 0;
    const QByteArrayView wanted = TrimmedRight(FieldText(name.text));
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::INDEX_VALUE, [&]() -> int16_t {
        ForEachInKey<IndexValueRecord>(
            m_db, b, ComRec::INDEX_VALUE, ComKey::INDEX_VALUE_KEY, [&](const IndexValueRecord& r) {
                // The key is ordered by time, not name, so the whole table is walked and filtered
                // here; trimming both sides makes trailing padding irrelevant.
                if (TrimmedRight(FieldText(r.name)) != wanted) return;
                // Values are stored in units of 1e-7: 250000000 becomes 25.0. The time is widened
                // to 64 bits so that adding the epoch cannot overflow before the result is
                // narrowed.
                points.push_back({float(r.value * 1e-7),
                                  int32_t(int64_t(r.time) + ExchangeTime::kHostEpochUnix)});
                ++*count;
            });
        return *count > 0 ? kDone : kFailed;
    });
}

// Gives the single last record in key order, whichever index it belongs to.
int16_t CLocalDB::GetLastIndexValues(IndexValueRecord* out) {
    const DbTaskBlock& b = Task(-1);
    return ReadOperation(m_db, b, ComRec::INDEX_VALUE, [&]() -> int16_t {
        IndexValueRecord rec;
        // KeyLast only positions; RecRead then fetches that current record, so the order of the
        // calls matters.
        if (DbFailed(m_db.KeyLast(b.dbn, ComKey::INDEX_VALUE_KEY, b.task)) ||
            DbFailed(m_db.RecRead(ComRec::INDEX_VALUE, b.dbn, &rec, b.task)))
            return kFailed;
        *out = rec;
        return kDone;
    });
}
