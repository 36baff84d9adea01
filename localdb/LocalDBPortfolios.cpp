// The portfolio records of the individual database: the exchange's portfolios, stored from the
// host's download, and the user's, kept by the portfolio set-up page. A portfolio is the run of
// records of one name on PORTFOLIO_NAME, one record per contract.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"

#include <optional>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// kEmpty and kRunEnded are both 1, so a caller must read that number by the method it called: no
// record from the single reads, the end of the key from the runs.
constexpr int16_t kEmpty = 1;        // the single reads: the table holds no record
constexpr int16_t kRunEnded = 1;     // a run ended with the key
constexpr int16_t kNameAbsent = 4;   // no record has the name, or the table is empty
constexpr int16_t kLocalDBPortfoliosAddFailed = -4; // AddPortfRecord
constexpr int16_t kListFull = -6;    // ReadPortfolioEntries, ReadMultiplePortf
constexpr size_t kMostEntries = 499; // blocks one portfolio read hands back
constexpr int16_t kExchangeList = 1;

using NameValue = char[sizeof PortfolioRecord::name];

// The array type makes the compiler insist on a buffer of exactly the width of the record's name
// field, which is what the finds on PORTFOLIO_NAME are given.
void SetName(NameValue& value, QByteArrayView name) {
    SetFieldText(value, name);
}

bool SameName(const PortfolioRecord& rec, QByteArrayView name) {
    return FieldText(rec.name) == name;
}
// Used by ReadEntries alone; the other runs end at a name that differs only in case. Here "Growth"
// followed by "GROWTH" counts as one portfolio.
bool SameNameAnyCase(const PortfolioRecord& rec, QByteArrayView name) {
    return FieldText(rec.name).compare(name, Qt::CaseInsensitive) == 0;
}

// The block the list reads hand back: the record without its reserved bytes, and the list kind
// only where a read names it.
PortfolioRecord LocalDBPortfoliosEntry(const PortfolioRecord& rec, bool withListKind) {
    // Starts zeroed, so a list kind that was not asked for reads as 0 rather than as leftover
    // memory.
    PortfolioRecord e{};
    CopyFieldText(e.name, rec.name);
    e.type = rec.type;
    e.token = rec.token;
    if (withListKind) e.listKind = rec.listKind;
    e.updateTime = rec.updateTime;
    return e;
}

// Reads the run of records of `name` on PORTFOLIO_NAME from `first`'s result, handing each to
// `take` while `same` holds; `take` answers false to stop. 0 when another name followed, 1 the
// end of the key. The caller holds the lock.
template <class Same, class Take>
int16_t ReadRun(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t first, PortfolioRecord& rec,
                Same same, Take take) {
    int32_t r = first;
    // `first` must be the result of the read that filled `rec`, since that record is tested before
    // the key is stepped. Handing in the result of a mere positioning call would test an unread
    // record.
    for (; DbOk(r); r = db.KeyNextRead(b.dbn, IdvKey::PORTFOLIO_NAME, &rec, b.task)) {
        if (!same(rec)) return kDone;
        // A stop asked for by `take` answers kDone just as a change of name does, so a caller that
        // limits its run has to remember for itself why it ended.
        if (!take(rec)) return kDone;
    }
    // Reached only when a read gave no record: a real failure is told apart from running off the
    // end of the key.
    return LookupOf(r) == Lookup::Failed ? kFailed : kRunEnded;
}

// Appends the entries of the run of the name (in any case), at most kMostEntries: -6 once the
// last one fits; a run that ends with the key is a failure.
int16_t ReadEntries(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t first, PortfolioRecord& rec,
                    QByteArrayView name, std::vector<PortfolioRecord>& list) {
    // Counts this run alone, so entries already in the caller's list do not use up the limit.
    size_t taken = 0;
    const int16_t end = ReadRun(
        db, b, first, rec, [&](const PortfolioRecord& r) { return SameNameAnyCase(r, name); },
        [&](const PortfolioRecord& r) {
            list.push_back(LocalDBPortfoliosEntry(r, true));
            return ++taken < kMostEntries;
        });
    // Tested before `end`, because ReadRun answers kDone when the limit stops it. 498 entries
    // followed by another name give kDone; the 499th gives kListFull even when it was the
    // portfolio's last.
    if (taken == kMostEntries) return kListFull;
    return end == kRunEnded ? kFailed : end;
}

} // namespace

// --- single reads ---

int16_t CLocalDB::GetPortfolioInfo(PortfolioRecord* out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        // KeyFirst only positions on the first record in name order, which lets an empty table
        // (kEmpty) be told from a failure before RecRead fetches the record.
        switch (LookupOf(m_db.KeyFirst(b.dbn, IdvKey::PORTFOLIO_NAME, b.task))) {
        case Lookup::Missing:
            return kEmpty;
        case Lookup::Failed:
            return kFailed;
        case Lookup::Found:
            break;
        }
        if (DbFailed(m_db.RecRead(IdvRec::PORTFOLIO, b.dbn, &rec, b.task))) return kFailed;
        *out = LocalDBPortfoliosEntry(rec, false);
        return kDone;
    });
}

int16_t CLocalDB::ReadPortfolioInfo(PortfolioRecord* out, int16_t slot) {
    return GetPortfolioInfo(out, slot);
}

int16_t CLocalDB::ReadPortfolioInfo1(PortfolioRecord* out, QByteArrayView name, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    NameValue value;
    SetName(value, name);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        // Any failure of the find counts as kEmpty, and *out is then left as it was.
        if (DbFailed(m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME, value, &rec, b.task)))
            return kEmpty;
        *out = LocalDBPortfoliosEntry(rec, false);
        return kDone;
    });
}

int16_t CLocalDB::PortfolioExists(PortfolioKey key, PortfolioRecord* out, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    NameValue value;
    SetName(value, FieldText(key.name));
    // A refused lock answers -3 and leaves the record: callers must not take it for "exists".
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        // A failed find clears *out, so a caller never goes on with the record of an earlier call.
        // The list kind is handed back here, unlike in the two reads above.
        if (DbFailed(m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME, value, &rec, b.task))) {
            *out = PortfolioRecord{};
            return kFailed;
        }
        *out = LocalDBPortfoliosEntry(rec, true);
        return kDone;
    });
}

// The key joins name and token, so this finds one contract's entry within a portfolio. *out
// receives the stored record whole, reserved bytes included, where the reads above hand back the
// reduced block.
int16_t CLocalDB::ReadPortFolioRecord(const PortfolioNameToken* key, PortfolioRecord* out,
                                      int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        if (DbFailed(m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME_TOKEN, key, &rec, b.task)))
            return kEmpty;
        *out = rec;
        return kDone;
    });
}

int16_t CLocalDB::GetPortfUpdateTime(int32_t* time, int16_t slot) {
    *time = 0;
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        // Walks the update-time key backwards from its newest record, so the first exchange entry
        // met holds the exchange's latest time. With a user's entry at 50 and an exchange entry at
        // 40 the answer is 40.
        int32_t r = m_db.KeyLast(b.dbn, IdvKey::PORTFOLIO_UPDT, b.task);
        // KeyLast only positions, so the first record needs its own read; KeyPrevRead then steps
        // and reads in one call.
        if (DbOk(r)) r = m_db.RecRead(IdvRec::PORTFOLIO, b.dbn, &rec, b.task);
        for (; DbOk(r); r = m_db.KeyPrevRead(b.dbn, IdvKey::PORTFOLIO_UPDT, &rec, b.task)) {
            if (rec.type != kExchangePortfolio) continue;
            *time = rec.updateTime;
            return kDone;
        }
        // Having no exchange entry and failing to read give the same answer, with *time at 0 in
        // both cases.
        return kFailed;
    });
}

int16_t CLocalDB::IsPortfolioTableEmpty(int16_t slot) {
    return HasRecords<PortfolioRecord>(m_db, Task(slot), IdvRec::PORTFOLIO);
}

// --- lists ---

int16_t CLocalDB::GetPortfolioNames(std::vector<PortfolioRecord>& list, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        const bool any = ForEachInKey<PortfolioRecord>(
            m_db, b, IdvRec::PORTFOLIO, IdvKey::PORTFOLIO_NAME, [&](const PortfolioRecord& rec) {
                // Comparing with the last name alone is enough because the key keeps equal names
                // together: records A, A, B give A, B. A list that is not empty on entry also has
                // its last name compared, so a first portfolio of that name is not repeated.
                if (!list.empty() && SameName(list.back(), FieldText(rec.name))) return;
                PortfolioRecord e{};
                CopyFieldText(e.name, rec.name);
                e.type = rec.type;
                list.push_back(e);
            });
        // kFailed is also the answer once the walk has met records, in line with ReadEntries,
        // where a run ending with the key is a failure. The names are in the list by then, so the
        // list has to be looked at as well as the code.
        return any ? kFailed : kNameAbsent;
    });
}

int16_t CLocalDB::GetMultiplePortf(std::vector<PortfolioRecord>& list, int16_t mode, int16_t slot) {
    // Any mode but 0 is handed straight back as the result, with no lock taken and the list
    // untouched.
    if (mode != 0) return mode;
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        const Lookup end = WalkKey<PortfolioRecord>(
            m_db, b, IdvRec::PORTFOLIO, IdvKey::PORTFOLIO_NAME, [&](const PortfolioRecord& rec) {
                list.push_back(LocalDBPortfoliosEntry(rec, false));
            });
        // A complete walk over all portfolios answers kRunEnded, not kDone, since it always
        // finishes at the end of the key.
        return end == Lookup::Failed ? kFailed : kRunEnded;
    });
}

int16_t CLocalDB::ReadPortfolioEntries(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                       int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    // A view into `key`, which is passed by value and so lives until the method returns. Keeping
    // the view any longer would leave it dangling.
    const QByteArrayView name = FieldText(key.name);
    NameValue value;
    SetName(value, name);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        // Finds the name and reads its first record in one step, which gives ReadEntries both the
        // result and the filled `rec` it starts from.
        const int32_t first = m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME, value, &rec, b.task);
        if (DbFailed(first)) return kNameAbsent;
        return ReadEntries(m_db, b, first, rec, name, list);
    });
}

int16_t CLocalDB::ReadMultiplePortf(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                    int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const QByteArrayView name = FieldText(key.name);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        int32_t first = m_db.KeyFirst(b.dbn, IdvKey::PORTFOLIO_NAME, b.task);
        if (DbFailed(first)) return kNameAbsent;
        // The start is the first record of the key, not a find by name. KeyFirst has only
        // positioned on it, so the record is read here, and a failure of this read reaches the
        // caller through ReadEntries as kFailed.
        first = m_db.RecRead(IdvRec::PORTFOLIO, b.dbn, &rec, b.task);
        return ReadEntries(m_db, b, first, rec, name, list);
    });
}

int16_t CLocalDB::GetTotalPortfSecurities(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                          int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const QByteArrayView name = FieldText(key.name);
    NameValue value;
    SetName(value, name);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        PortfolioRecord rec;
        const int32_t first = m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME, value, &rec, b.task);
        if (DbFailed(first)) return kNameAbsent;
        return ReadRun(
            m_db, b, first, rec, [&](const PortfolioRecord& r) { return SameName(r, name); },
            [&](const PortfolioRecord& r) {
                // Each contract adds one entry that carries just the portfolio's name, so the
                // growth of the list is the number of contracts. No limit applies here, and both
                // kDone and kRunEnded mean the whole run was read.
                PortfolioRecord e{};
                CopyFieldText(e.name, r.name);
                list.push_back(e);
                return true;
            });
    });
}

int16_t CLocalDB::GetMultipleSecByPorf(PortfolioKey key, std::vector<ContractRecord>& securities,
                                       std::vector<PortfolioRecord>& list, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const DbTaskBlock& common = Task(-1);
    const QByteArrayView name = FieldText(key.name);
    NameValue value;
    SetName(value, name);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        // Both tables stay locked for the whole run, the portfolio table first and the common
        // database's contract table inside it. Code that needs both should take them in this
        // order, or two tasks could each wait for the other.
        return ReadOperation(m_db, common, ComRec::SECURITY, [&]() -> int16_t {
            PortfolioRecord rec;
            const int32_t first =
                m_db.KeyFindRead(b.dbn, IdvKey::PORTFOLIO_NAME, value, &rec, b.task);
            // Answers with the low 16 bits of the database's own code, not with kNameAbsent as the
            // neighbouring reads do.
            if (DbFailed(first)) return int16_t(first & 0xFFFF);
            return ReadRun(
                m_db, b, first, rec, [&](const PortfolioRecord& r) { return SameName(r, name); },
                [&](const PortfolioRecord& r) {
                    ContractRecord contract;
                    // A contract that is not in the common database is passed over without failing
                    // the read. Both lists grow together or not at all, so with lists that start
                    // out empty, entry i of one belongs to entry i of the other.
                    if (DbOk(m_db.KeyFindRead(common.dbn, ComKey::SECURITY_TOKEN, &r.token,
                                              &contract, common.task))) {
                        securities.push_back(contract);
                        PortfolioRecord e{};
                        e.listKind = r.listKind;
                        list.push_back(e);
                    }
                    return true;
                });
        });
    });
}

int16_t CLocalDB::ReadAllExchPortfsFull(std::vector<PortfolioRecord>& list, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::PORTFOLIO, [&]() -> int16_t {
        // Walking the update-time key gives the list in order of update time rather than by name,
        // and the records are copied whole.
        const bool any = ForEachInKey<PortfolioRecord>(
            m_db, b, IdvRec::PORTFOLIO, IdvKey::PORTFOLIO_UPDT, [&](const PortfolioRecord& rec) {
                if (rec.type == kExchangePortfolio) list.push_back(rec);
            });
        // As in GetPortfolioNames, kFailed also follows a walk that met records, so the list
        // itself shows what was read.
        return any ? kFailed : kNameAbsent;
    });
}

// --- writes ---

int16_t CLocalDB::AddPortfRecord(const PortfolioRecord* entry, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kLocalDBPortfoliosAddFailed;
    PortfolioRecord rec = LocalDBPortfoliosEntry(*entry, true);
    // A refused lock answers -3: nothing was added.
    return WriteOperation(
        m_db, *b, IdvRec::PORTFOLIO, "w", kLockRefused,
        [&] {
            return DbOk(m_db.FillNew(IdvRec::PORTFOLIO, b->dbn, &rec, b->task))
                       ? kDone
                       : kLocalDBPortfoliosAddFailed;
        },
        kLocalDBPortfoliosAddFailed);
}

int16_t CLocalDB::AddPortfRecords(const std::vector<PortfolioRecord>& list, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // The whole list is stored under one write operation. The first record that cannot be added
    // ends it with kFailed, and those after it are not tried.
    return WriteOperation(m_db, *b, IdvRec::PORTFOLIO, "w", kLockRefused, [&]() -> int16_t {
        for (const PortfolioRecord& entry : list) {
            // The exchange's portfolios of the market's own database come again from the host.
            if (slot == 1 && entry.type == kExchangePortfolio) continue;
            const PortfolioRecord rec = LocalDBPortfoliosEntry(entry, true);
            if (DbFailed(m_db.FillNew(IdvRec::PORTFOLIO, b->dbn, &rec, b->task))) return kFailed;
        }
        return kDone;
    });
}

int16_t CLocalDB::DeleteLDBPortfRecord(PortfolioKey key, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const QByteArrayView name = FieldText(key.name);
    NameValue value;
    SetName(value, name);
    return WriteOperation(m_db, *b, IdvRec::PORTFOLIO, "w", kLockRefused, [&]() -> int16_t {
        bool any = false;
        // Each round finds the name afresh and deletes one record, so the loop ends when the find
        // misses. A portfolio of three contracts takes three deletions and a fourth find.
        for (;;) {
            switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::PORTFOLIO_NAME, value, b->task))) {
            case Lookup::Failed:
                return kFailed;
            case Lookup::Missing: {
                // A miss on the very first find means the portfolio never existed, which is told
                // apart from having just been emptied.
                if (!any) return kNameAbsent;
                PortfolioRecord next;
                // The portfolio is gone by now. Looking at the next greater name only picks the
                // answer, following ReadRun's convention: kDone when another portfolio follows,
                // kRunEnded when this was the last.
                switch (
                    LookupOf(m_db.ReadGT(b->dbn, IdvKey::PORTFOLIO_NAME, value, &next, b->task))) {
                case Lookup::Found:
                    return kDone;
                case Lookup::Missing:
                    return kRunEnded;
                case Lookup::Failed:
                    return kFailed;
                }
                return kFailed;
            }
            case Lookup::Found:
                // Delete acts on the record that the find has just made current, so no other call
                // may come between the two.
                if (DbFailed(m_db.Delete(b->dbn, b->task))) return kFailed;
                any = true;
                break;
            }
        }
    });
}

int16_t CLocalDB::DeletePortfEntriesByToken(int32_t token, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, IdvRec::PORTFOLIO, "w", kLockRefused, [&]() -> int16_t {
        // The keys are gathered first and the records deleted afterwards, so that no deletion
        // disturbs the walk's place on the key.
        std::vector<PortfolioNameToken> found;
        const Lookup end = WalkKey<PortfolioRecord>(
            m_db, *b, IdvRec::PORTFOLIO, IdvKey::PORTFOLIO_NAME, [&](const PortfolioRecord& rec) {
                // The token is not the leading part of this key, so the entries cannot be found
                // directly and every record has to be looked at.
                if (rec.token != token) return;
                PortfolioNameToken key{};
                CopyFieldText(key.name, rec.name);
                key.token = token;
                found.push_back(key);
            });
        if (end == Lookup::Failed) return kFailed;
        // An entry is gathered once for each record, so two records of the same name and token get
        // two finds and two deletions. A token in no portfolio leaves this loop empty and answers
        // kDone.
        for (const PortfolioNameToken& key : found)
            if (DbFailed(m_db.KeyFind(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &key, b->task)) ||
                DbFailed(m_db.Delete(b->dbn, b->task)))
                return kFailed;
        return kDone;
    });
}

// Applies the host's entries in the order they came, under one write operation. An entry marked
// 'Y' is removed and its update time passed on to another exchange entry; any other mark adds a
// record. GetPortfUpdateTime relies on that time being kept.
int16_t CLocalDB::OnPortfResponce(std::span<const ExchPortfEntry> entries, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, IdvRec::PORTFOLIO, "w", kLockRefused, [&]() -> int16_t {
        for (const ExchPortfEntry& entry : entries) {
            PortfolioRecord rec{};
            SetFieldText(rec.name, TrimmedRight(FieldText(entry.name, sizeof entry.name)));
            rec.token = int32_t(Wire::GetU32(entry.token));
            rec.updateTime = int32_t(Wire::GetU32(entry.updateTime));
            if (entry.deleteFlag != 'Y') {
                rec.type = kExchangePortfolio;
                rec.listKind = kExchangeList;
                if (DbFailed(m_db.FillNew(IdvRec::PORTFOLIO, b->dbn, &rec, b->task)))
                    return kFailed;
                continue;
            }
            PortfolioNameToken key{};
            CopyFieldText(key.name, rec.name);
            key.token = rec.token;
            switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &key, b->task))) {
            case Lookup::Failed:
                return kFailed;
            case Lookup::Missing:
                // An entry that is already absent is no error, and its update time is still passed
                // on below.
                break;
            case Lookup::Found:
                if (DbFailed(m_db.Delete(b->dbn, b->task))) return kFailed;
                break;
            }
            // The deleted entry may have held the newest update time, which the next download
            // request asks from: the exchange's entry that follows it on the key carries it, or,
            // at the end of the key, the first in record order. A user's entry would hide it.
            std::optional<PortfolioRecord> next;
            PortfolioRecord r;
            // From the deleted entry's place: a failed find must fail the store, not pass for
            // the end of the key.
            int32_t step = m_db.KeyFind(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &key, b->task);
            if (LookupOf(step) == Lookup::Failed) return kFailed;
            // A second record of the same name and token may still stand at this place. It is then
            // the first candidate and has to be read where it is, because stepping on would miss
            // it.
            step = LookupOf(step) == Lookup::Found
                       ? m_db.RecRead(IdvRec::PORTFOLIO, b->dbn, &r, b->task)
                       : m_db.KeyNextRead(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &r, b->task);
            // Passes over the users' entries. The loop ends with an exchange entry in `r`, or with
            // a `step` that tells the end of the key from a failure.
            for (; DbOk(step) && r.type != kExchangePortfolio;
                 step = m_db.KeyNextRead(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &r, b->task)) {
            }
            switch (LookupOf(step)) {
            case Lookup::Failed:
                return kFailed;
            case Lookup::Found:
                next = r;
                break;
            case Lookup::Missing:
                break;
            }
            if (!next &&
                WalkRecords<PortfolioRecord>(m_db, *b, IdvRec::PORTFOLIO, [&](const auto& r) {
                    // The walk goes on after a match, so the test of `next` is what keeps the
                    // first exchange entry instead of the last.
                    if (!next && r.type == kExchangePortfolio) next = r;
                }) == Lookup::Failed)
                return kFailed;
            // No exchange entry is left to hold the time, so the work goes on with the host's next
            // entry.
            if (!next) continue;
            PortfolioNameToken at{};
            CopyFieldText(at.name, next->name);
            at.token = next->token;
            // The time is the one in the host's delete entry, not the one in the deleted record.
            // If that entry says 900 and the chosen record holds 700, the record is rewritten with
            // 900, and GetPortfUpdateTime can still answer 900.
            next->updateTime = rec.updateTime;
            // RecWrite takes no key and writes to the current record, while the search above may
            // have left the position elsewhere. The chosen record is therefore found again by its
            // own name and token first.
            if (DbFailed(m_db.KeyFind(b->dbn, IdvKey::PORTFOLIO_NAME_TOKEN, &at, b->task)) ||
                DbFailed(m_db.RecWrite(b->dbn, &*next, b->task)))
                return kFailed;
        }
        return kDone;
    });
}
