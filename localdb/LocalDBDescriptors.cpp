// The index-composition store of the report generator (industries, sectors and sub-sectors of
// the common database) and the user's short descriptors of contracts (individual database). A
// short descriptor's text is also an item of the application's short-descriptor pick list,
// which is told of every change by combo-box messages once the change is committed.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// The index-composition reads.
constexpr int16_t kNoRecord = 1;
// Differs from the -2 of the short-descriptor writes and from the -3 of a refused lock, so a
// caller of AddSubSectorIndexToLDB can tell a failed write from a busy file.
constexpr int16_t kAddFailed = -4;
// The short-descriptor operations.
constexpr int16_t kLocalDBDescriptorsNotFound = 5; // also: the text belongs to another contract
// AddOrRewriteSecDes answers this when the contract already had a text and it was replaced; 0
// there means that a new record was stored. The caller needs the difference, because only a new
// text is still to be put in the pick list.
constexpr int16_t kRewritten = 6;

// A positioned read that copies the record only when it found one: 0, 1 none, -3.
template <class Record, class Value>
int16_t ReadPositioned(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t type, int32_t key,
                       const Value& value, bool after, Record* out) {
    // A walk over a key starts with `after` false and goes on with `after` true, passing the key
    // of the record read last. With keys 10 and 20 stored, a read at 10 gives 10 with ReadGE and
    // 20 with ReadGT; a read after 20 finds nothing and answers 1.
    return ReadOperation(db, b, type, [&]() -> int16_t {
        // The read goes into a local record, so that *out keeps its old contents when nothing is
        // found.
        Record rec;
        const int32_t r = after ? db.ReadGT(b.dbn, key, &value, &rec, b.task)
                                : db.ReadGE(b.dbn, key, &value, &rec, b.task);
        // Each failed status answers 1, so the end of the key and a database error look the same
        // to the caller.
        if (DbFailed(r)) return kNoRecord;
        *out = rec;
        return kDone;
    });
}

// Builds the value for the exact finds on SHORT_DESC_TOKEN. Kind and token count together there:
// the same token under another kind is another key value.
ShortDescTokenKey TokenKey(int16_t tokenKind, int32_t token) {
    ShortDescTokenKey key{};
    key.tokenKind = tokenKind;
    key.token = token;
    return key;
}

// The key starts zeroed and takes only the field's text, so whatever the caller's buffer holds
// behind the text does not get into the lookup value.
ShortDescText TextKey(const ShortDescText& text) {
    ShortDescText key{};
    SetFieldText(key.text, FieldText(text.text));
    return key;
}

// Takes `removed` out of the pick list and puts `added` in; an empty text is left alone.
void EditPickList(const QByteArray& removed, const QByteArray& added) {
    // The list window comes from a function the application may not have set, and that function
    // may answer no window. In both cases the messages are left out and the database change stands
    // as committed.
    const LocalDbShell::Inputs& shell = LocalDbShell::GetInputs();
    const win::HWND list = shell.shortDescriptorList ? shell.shortDescriptorList() : 0;
    if (!list) return;
    if (!removed.isEmpty()) {
        // Start index -1 makes the search run over the whole list from its first item. It matches
        // the full string, not a prefix, and gives one index, so a text that stands in the list
        // twice loses one item. SendMessage returns only after the message is handled, so the
        // pointer into the byte array stays valid long enough.
        const win::LRESULT item = win::SendMessage(list, win::CB_FINDSTRINGEXACT, win::WPARAM(-1),
                                                   win::LPARAM(removed.constData()));
        if (item != win::CB_ERR) win::SendMessage(list, win::CB_DELETESTRING, win::WPARAM(item), 0);
    }
    // The old item is gone before the new one is added. In the other order, rewriting a text to
    // itself could make the search hit the item just added.
    if (!added.isEmpty())
        win::SendMessage(list, win::CB_ADDSTRING, 0, win::LPARAM(added.constData()));
}

} // namespace

// --- index composition ---

int16_t CLocalDB::ReadIndustryIndexFirstRecord(IndustryRecord* out) {
    const DbTaskBlock& b = Task(-1);
    // No key value is needed here: KeyFirst only moves the task to the first entry of the industry
    // key, and RecRead then fetches the record at that position. An empty table fails at KeyFirst
    // and answers 1, with *out unchanged. Callers go on from this record with
    // ReadIndustryRecordGT.
    return ReadOperation(m_db, b, ComRec::INDUSTRY, [&]() -> int16_t {
        IndustryRecord rec;
        if (DbFailed(m_db.KeyFirst(b.dbn, ComKey::INDUSTRY_KEY, b.task)) ||
            DbFailed(m_db.RecRead(ComRec::INDUSTRY, b.dbn, &rec, b.task)))
            return kNoRecord;
        *out = rec;
        return kDone;
    });
}

// Answers the industry with this key or, when there is none, the next one in key order. See
// ReadPositioned for the answers.
int16_t CLocalDB::ReadIndustryRecordGE(IndustryKey key, IndustryRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::INDUSTRY, ComKey::INDUSTRY_KEY, key, false, out);
}
// Skips an exact match, so passing the key of the industry read last moves one step on.
int16_t CLocalDB::ReadIndustryRecordGT(IndustryKey key, IndustryRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::INDUSTRY, ComKey::INDUSTRY_KEY, key, true, out);
}
// The key need not exist: a partly filled one can serve as the starting point of a walk over the
// sectors that sort at or behind it.
int16_t CLocalDB::ReadSectorRecordGE(SectorKey key, SectorRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::SECTOR, ComKey::SECTOR_KEY, key, false, out);
}
// The caller must compare the parent fields of the record it gets, since the read does not stop at
// the end of an industry and runs on into the next one.
int16_t CLocalDB::ReadSectorRecordGT(SectorKey key, SectorRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::SECTOR, ComKey::SECTOR_KEY, key, true, out);
}
// Gives only the first record at or after the key. Since sub-sectors of one sector share a key
// value, ReadSubSectorRecords is the way to get them all.
int16_t CLocalDB::ReadSubSectorRecordGE(SubSectorKey key, SubSectorRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::SUB_SECTOR, ComKey::SUB_SECTOR_KEY, key, false,
                          out);
}
// Jumps over every record that has exactly this key value. A sector with three sub-sectors under
// one key is passed in one step, which suits a walk from sector to sector but not one within a
// sector.
int16_t CLocalDB::ReadSubSectorRecordGT(SubSectorKey key, SubSectorRecord* out) {
    return ReadPositioned(m_db, Task(-1), ComRec::SUB_SECTOR, ComKey::SUB_SECTOR_KEY, key, true,
                          out);
}

int16_t CLocalDB::ReadSubSectorRecords(SubSectorKey key, std::vector<SubSectorRecord>* out) {
    const DbTaskBlock& b = Task(-1);
    // Cleared before the lock is asked for, so a refused lock leaves an empty list and not the
    // rows of an earlier call.
    out->clear();
    return ReadOperation(m_db, b, ComRec::SUB_SECTOR, [&]() -> int16_t {
        // The sub-sectors of one sector share its key: they are read on from the first of them,
        // in the order they were stored.
        SubSectorRecord rec;
        // ReadGE may land on another sector when the wanted one has no records; the loop's test of
        // industry and sector then fails at once, the list stays empty and the answer is 1.
        int32_t r = m_db.ReadGE(b.dbn, ComKey::SUB_SECTOR_KEY, &key, &rec, b.task);
        while (!DbFailed(r) && FieldText(rec.industry) == FieldText(key.industry) &&
               FieldText(rec.sector) == FieldText(key.sector)) {
            out->push_back(rec);
            // KeyNextRead goes on from the task's current position in the key. Another find or
            // read with the same task block inside this loop would move that position and break
            // the walk.
            r = m_db.KeyNextRead(b.dbn, ComKey::SUB_SECTOR_KEY, &rec, b.task);
        }
        return out->empty() ? kNoRecord : kDone;
    });
}

int16_t CLocalDB::AddSubSectorIndexToLDB(const SubSectorRecord* record) {
    const DbTaskBlock& b = Task(-1);
    // A refused lock answers -3. A failed FillNew answers -4, and the same value is handed to
    // WriteOperation as its failure answer in place of the default the short-descriptor writes
    // use.
    return WriteOperation(
        m_db, b, ComRec::SUB_SECTOR, "w", kLockRefused,
        [&] {
            return DbOk(m_db.FillNew(ComRec::SUB_SECTOR, b.dbn, record, b.task)) ? kDone
                                                                                 : kAddFailed;
        },
        kAddFailed);
}

// --- short descriptors ---

int16_t CLocalDB::AddShortDescRecords(const std::vector<ShortDescRecord>& list, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // An empty list is a success and is answered without taking the write lock.
    if (list.empty()) return kDone;
    return WriteOperation(m_db, *b, IdvRec::SHORT_DESC, "w", kLockRefused, [&]() -> int16_t {
        // The records share one WriteOperation, and the first that cannot be stored ends the loop
        // with -2. The pick list is not touched here, so a caller that wants the new texts shown
        // must add them itself.
        for (const ShortDescRecord& rec : list)
            if (DbFailed(m_db.FillNew(IdvRec::SHORT_DESC, b->dbn, &rec, b->task))) return kFailed;
        return kDone;
    });
}

int16_t CLocalDB::GetMultipleSDName(const std::vector<ContractRecord>& contracts,
                                    QList<QByteArray>& names, int16_t tokenKind, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // `names` gets one entry for each contract, in the same order and behind whatever it held
    // before, so the caller can pair them by position. A contract without a text gets an empty
    // entry. The answer is that of the last contract alone: with the first found and the second
    // not, it is -2 although names holds the first text. Judge each contract by its entry.
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        int16_t last = kDone;
        for (const ContractRecord& contract : contracts) {
            const ShortDescTokenKey key = TokenKey(tokenKind, contract.token);
            ShortDescRecord rec;
            last = DbOk(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TOKEN, &key, &rec, b->task))
                       ? kDone
                       : kFailed;
            names.append(last == kDone ? FieldText(rec.text).toByteArray() : QByteArray());
        }
        return last;
    });
}

// Lists the descriptors whose text begins with `text`. With AB, ABC and AC stored, a search for AB
// gives the first two and stops at AC. An empty text is a prefix of every text and lists them all.
// Rows are appended, so the caller empties the list when it wants only these.
int16_t CLocalDB::GetSDInfo(ShortDescText text, std::vector<ShortDescRecord>& list, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescText key = TextKey(text);
    // The prefix is a view into `key`, not a copy; `key` must stay alive and unchanged until the
    // walk is over.
    const QByteArrayView prefix = FieldText(key.text);
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        ShortDescRecord rec;
        int32_t r = m_db.ReadGE(b->dbn, IdvKey::SHORT_DESC_TEXT, &key, &rec, b->task);
        // In text order the texts that begin with the prefix follow each other from the first
        // one at or after it, so the first text that does not begin with it ends the list.
        if (DbFailed(r) || !FieldText(rec.text).startsWith(prefix))
            return kLocalDBDescriptorsNotFound;
        for (; DbOk(r) && FieldText(rec.text).startsWith(prefix);
             r = m_db.KeyNextRead(b->dbn, IdvKey::SHORT_DESC_TEXT, &rec, b->task))
            list.push_back(rec);
        return kDone;
    });
}

// An exact find by text, where GetSDInfo takes a prefix. When several contracts share the text,
// one record is answered and nothing tells that there are more.
int16_t CLocalDB::GetShortDescText(ShortDescText text, ShortDescRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescText key = TextKey(text);
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TEXT, &key, out, b->task))
                   ? kDone
                   : kFailed;
    });
}

// Tells whose text this is and hands out no record: 0 means that this contract has it, 5 that it
// is taken by another and -2 that it is free. A slot without a task block also answers -2, so the
// slot has to be valid before -2 can be read as free.
int16_t CLocalDB::GetShortDescList(ShortDescText text, int16_t tokenKind, int32_t token,
                                   int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescText key = TextKey(text);
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        ShortDescRecord rec;
        if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TEXT, &key, &rec, b->task)))
            return kFailed; // nobody uses the text
        if (rec.token == token) return kDone;
        // Another contract has the text first; it is still this one's when it has it too.
        const ShortDescTokenKey own = TokenKey(tokenKind, token);
        // A second record is used so that the contract's own text is compared with the key and not
        // with the record found by text.
        ShortDescRecord mine;
        if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TOKEN, &own, &mine, b->task)) ||
            FieldText(mine.text) != FieldText(key.text))
            return kLocalDBDescriptorsNotFound;
        return kDone;
    });
}

// Finds the descriptor of one contract by kind and token. The read goes straight into *out, so its
// contents count only when the answer is 0.
int16_t CLocalDB::GetShortDescByToken(int16_t tokenKind, int32_t token, ShortDescRecord* out,
                                      int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescTokenKey key = TokenKey(tokenKind, token);
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TOKEN, &key, out, b->task))
                   ? kDone
                   : kFailed;
    });
}

int16_t CLocalDB::ReadAllShortDesc(std::vector<ShortDescRecord>& list, int16_t slot) {
    // The answer is -2 whatever the walk found; the list tells.
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // The result of the read is dropped, so a refused lock shows only as a list that has not
    // grown.
    ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        ForEachRecord<ShortDescRecord>(m_db, *b, IdvRec::SHORT_DESC,
                                       [&](const ShortDescRecord& rec) { list.push_back(rec); });
        return kDone;
    });
    return kFailed;
}

// Looks the token up in a key of its own that takes no kind; the kind is part of the answer.
int16_t CLocalDB::GetShortDescByNo(int32_t token, ShortDescRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return ReadOperation(m_db, *b, IdvRec::SHORT_DESC, [&]() -> int16_t {
        ShortDescRecord rec;
        if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_NO, &token, &rec, b->task)))
            return kFailed;
        // Three fields are copied one by one. Whatever else *out holds stays as the caller left
        // it, and nothing is written when the find fails.
        out->token = rec.token;
        CopyFieldText(out->text, rec.text);
        out->tokenKind = rec.tokenKind;
        return kDone;
    });
}

int16_t CLocalDB::DeleteLDBSecDes(int16_t tokenKind, int32_t token, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescTokenKey key = TokenKey(tokenKind, token);
    // Filled inside the transaction but used behind it, since the pick list must not lose an item
    // whose deletion was not committed.
    QByteArray removed;
    const int16_t result =
        WriteOperation(m_db, *b, IdvRec::SHORT_DESC, "w", kLockRefused, [&]() -> int16_t {
            ShortDescRecord rec;
            if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TOKEN, &key, &rec, b->task)))
                return kLocalDBDescriptorsNotFound;
            // Delete takes no key: it removes the record the find has just made current, so no
            // other find may come between the two.
            if (DbFailed(m_db.Delete(b->dbn, b->task))) return kFailed;
            removed = FieldText(rec.text).toByteArray();
            return kDone;
        });
    if (result == kDone) EditPickList(removed, QByteArray());
    return result;
}

int16_t CLocalDB::AddOrRewriteSecDes(int16_t tokenKind, int32_t token, ShortDescText text,
                                     int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const ShortDescTokenKey key = TokenKey(tokenKind, token);
    // Declared outside the body because the new text is read from it again for the pick list once
    // the write has ended.
    ShortDescRecord rec{};
    QByteArray replaced;
    const int16_t result =
        WriteOperation(m_db, *b, IdvRec::SHORT_DESC, "w", kLockRefused, [&]() -> int16_t {
            // Three outcomes have to be kept apart. If a failed lookup were taken for a missing
            // record, a second descriptor would be added for a contract that already has one.
            switch (
                LookupOf(m_db.KeyFindRead(b->dbn, IdvKey::SHORT_DESC_TOKEN, &key, &rec, b->task))) {
            case Lookup::Failed:
                return kFailed;
            case Lookup::Found:
                // The old text is saved before SetFieldText overwrites it; it is the only way to
                // find the item in the pick list later.
                replaced = FieldText(rec.text).toByteArray();
                SetFieldText(rec.text, FieldText(text.text));
                // RecWrite replaces the current record, the one found above, so its other fields
                // are written back as they were read.
                return DbOk(m_db.RecWrite(b->dbn, &rec, b->task)) ? kRewritten : kFailed;
            case Lookup::Missing:
                break;
            }
            // Starts again from zeros, so that the new record holds nothing but the token, the
            // kind and the text.
            rec = ShortDescRecord{};
            rec.token = token;
            rec.tokenKind = tokenKind;
            SetFieldText(rec.text, FieldText(text.text));
            return DbOk(m_db.FillNew(IdvRec::SHORT_DESC, b->dbn, &rec, b->task)) ? kDone : kFailed;
        });
    // A new text goes into the pick list by its caller; a replaced one is swapped here.
    if (result == kRewritten) EditPickList(replaced, FieldText(rec.text).toByteArray());
    return result;
}
