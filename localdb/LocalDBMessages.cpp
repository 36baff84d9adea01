// The messages of the message area in the individual databases (slot n holds market n's), and
// the capital market's last message sequence number.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

constexpr int16_t kLocalDBMessagesAddFailed = 1; // AddMessageRecord: the engine refused the record
constexpr int16_t kAbsent = 1;    // a time that no message has; an empty table
// GetLastSeqNoForDwnloadReq passes over messages of this stream.
constexpr int16_t kNoMessageStream = -1;

// The paging modes of ReadLDBMessages.
enum PageMode { kBackFromMessage = 1, kForwardFromMessage = 2, kFromFirst = 3, kFromLast = 4 };

bool HasSeq(const MessageRecord& r) {
    return MessageSeqOf(r) != kNoMessageSeq;
}

// Index 0 takes the low half and index 1 the high half. The unsigned halves are stored as signed,
// so 4294967295 comes out as -1; the casts back to uint32_t in the searches restore it.
void WriteSeq(int32_t seq[2], const MessageRecord& r) {
    seq[0] = int32_t(r.seqLow);
    seq[1] = int32_t(r.seqHigh);
}

// The index is not checked; callers keep it below MessageRecord::kLines.
QString LineText(const MessageRecord& r, int line) {
    return FieldString(r.lines[line]);
}

QString CategoryText(const MessageRecord& r) {
    return FieldString(r.category);
}

// The stored line count brought into 0 to kLines, so that a loop over it can't index past the
// lines array. A count of -1 gives 0.
int LinesOf(const MessageRecord& r) {
    return r.lineCount < 0 ? 0 : std::min<int>(r.lineCount, MessageRecord::kLines);
}

// Null text and text without leading digits give 0; parsing stops at the first other character, so
// "123abc" gives 123.
int32_t TimeOfText(const char* text) {
    return text ? int32_t(std::strtol(text, nullptr, 10)) : 0;
}

// Walks from the record the task stands on (already read into rec) towards older (back) or
// newer entries of the key, handing each record to `use` until it answers false or the key
// ends. The engine's result of the step that ended the walk (0 when `use` ended it).
template <class Use>
int32_t LocalDBMessagesWalk(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, MessageRecord& rec, bool back,
             Use use) {
    for (;;) {
        // When `use` ends the walk, rec and the task's position stay on the record it refused to
        // go beyond. ReadLDBMessages continues from there.
        if (!use(rec)) return 0;
        const int32_t r = back ? db.KeyPrevRead(b.dbn, key, &rec, b.task)
                               : db.KeyNextRead(b.dbn, key, &rec, b.task);
        if (DbFailed(r)) return r;
    }
}

// Positions on the last entry of a key and reads it.
int32_t ReadLast(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, MessageRecord& rec) {
    // KeyLast just positions the task; the record has to be read in a second step.
    const int32_t r = db.KeyLast(b.dbn, key, b.task);
    return DbFailed(r) ? r : db.RecRead(IdvRec::MESSAGE, b.dbn, &rec, b.task);
}

} // namespace

// The market is stamped on a copy, so the stored message carries the slot's number whatever the
// caller's record says, and that record stays unchanged.
int16_t CLocalDB::AddMessageRecord(const MessageRecord* record, int16_t slot) {
    MessageRecord rec = *record;
    rec.market = slot;
    const DbTaskBlock& b = Task(slot);
    // A lock that cannot be had adds nothing and says so: the caller must not take the message
    // for stored.
    return WriteOperation(
        m_db, b, IdvRec::MESSAGE, "w", kLockRefused,
        [&]() -> int16_t {
            return DbOk(m_db.FillNew(IdvRec::MESSAGE, b.dbn, &rec, b.task))
                       ? kDone
                       : kLocalDBMessagesAddFailed;
        },
        kLocalDBMessagesAddFailed);
}

// Like AddMessageRecord, but a refused lock answers 1, the same as a refused record.
int16_t CLocalDB::AddMessageRecordTxn(const MessageRecord* record, int16_t slot,
                                      int ownTransaction) {
    MessageRecord rec = *record;
    rec.market = slot;
    const DbTaskBlock& b = Task(slot);
    const auto add = [&]() -> int16_t {
        return DbOk(m_db.FillNew(IdvRec::MESSAGE, b.dbn, &rec, b.task)) ? kDone
                                                                        : kLocalDBMessagesAddFailed;
    };
    // No lock is taken on this path: the caller must already be inside its own transaction on the
    // message table.
    if (!ownTransaction) return add();
    return WriteOperation(m_db, b, IdvRec::MESSAGE, "w", kLocalDBMessagesAddFailed, add,
                          kLocalDBMessagesAddFailed);
}

// Pages through the messages from a given one, the first or the last, and returns the number of
// lines counted. In the two modes that start from a message, that message is itself the first
// candidate for a row. A refused lock, a start message that is not found and an empty table all
// return 0.
int32_t CLocalDB::ReadLDBMessages(int32_t time, int32_t lineLimit, std::vector<MessageRow>& rows,
                                  int* beginningReached, int32_t seqLow, int32_t seqHigh, int mode,
                                  int16_t slot, const MessageFilter& filter) {
    const bool bySeq = MessageOrderBySequence();
    const int32_t key = bySeq ? IdvKey::MESSAGE_SEQ : IdvKey::MESSAGE_TIME;
    const DbTaskBlock& b = Task(slot);
    int32_t taken = 0;
    ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        int32_t r;
        if (mode == kBackFromMessage || mode == kForwardFromMessage) {
            if (bySeq) {
                // The high half comes first in the key, so the order is that of the whole number.
                const MessageSeqKey value{uint32_t(seqHigh), uint32_t(seqLow)};
                r = m_db.KeyFindRead(b.dbn, key, &value, &rec, b.task);
            } else {
                // The time alone may fit several messages, so the entries are stepped through
                // until both halves of the sequence number match. If the key ends first, r holds
                // the failure and no rows are returned.
                r = m_db.KeyFindRead(b.dbn, key, &time, &rec, b.task);
                // Messages of one time are told apart by their sequence numbers.
                while (DbOk(r) &&
                       (rec.seqLow != uint32_t(seqLow) || rec.seqHigh != uint32_t(seqHigh)))
                    r = m_db.KeyNextRead(b.dbn, key, &rec, b.task);
            }
        } else if (mode == kFromFirst) {
            r = m_db.KeyFirst(b.dbn, key, b.task);
            if (DbOk(r)) r = m_db.RecRead(IdvRec::MESSAGE, b.dbn, &rec, b.task);
        } else {
            r = ReadLast(m_db, b, key, rec);
        }
        if (DbFailed(r)) return kFailed;

        // The start position and the direction are chosen separately: the walk goes to older
        // messages from a given message or the last one, otherwise to newer ones.
        const bool back = mode == kBackFromMessage || mode == kFromLast;
        bool limitHit = false;
        LocalDBMessagesWalk(m_db, b, key, rec, back, [&](const MessageRecord& m) {
            // A rejected message adds no row and no lines to the count, but the walk goes on.
            if (filter && !filter(m)) return true;
            MessageRow row;
            row.time = m.logTime;
            row.seqLow = int32_t(m.seqLow);
            row.seqHigh = int32_t(m.seqHigh);
            row.lineCount = m.lineCount;
            for (int i = 0; i < MessageRecord::kLines; ++i)
                row.lines[i] = LineText(m, i);
            // With a limit of 10 and 8 lines taken, a message of 3 lines reaches 10 at i = 1, so
            // cutLine is 1, the last line within the limit. The loop still counts the third, and
            // 11 is returned. Testing for equality sets cutLine once; a limit of 0 or less is not
            // met and so sets no limit.
            for (int i = 0; i < LinesOf(m); ++i)
                if (++taken == lineLimit) {
                    row.cutLine = i;
                    limitHit = true;
                }
            // The row is kept whole even when cut; cutLine tells the caller where to stop showing
            // it.
            rows.push_back(row);
            return !limitHit;
        });
        // The flag is set to 1 here but not cleared, so the caller must set it to 0 before the
        // call.
        if (mode == kBackFromMessage && beginningReached) {
            // Without a limit hit the walk ran off the older end. With one, a further step back
            // tells whether an older message exists; the filter is not asked about it, so a
            // message it would reject still counts as older.
            if (!limitHit)
                *beginningReached = 1;
            else if (DbFailed(m_db.KeyPrevRead(b.dbn, key, &rec, b.task)))
                *beginningReached = 1;
        }
        return kDone;
    });
    return taken;
}

// Appends the lines of the accepted messages from the first key entry to the last and returns how
// many were added. A refused lock gives 0, just as a table without matching lines does.
int32_t CLocalDB::GetAllFilteredMsgLines(QStringList& lines, int16_t slot,
                                         const MessageFilter& filter) {
    const int32_t key = MessageOrderBySequence() ? IdvKey::MESSAGE_SEQ : IdvKey::MESSAGE_TIME;
    const DbTaskBlock& b = Task(slot);
    int32_t appended = 0;
    // The write lock, although nothing is written: no message is added while the lines are
    // collected.
    WriteOperation(m_db, b, IdvRec::MESSAGE, "w", kLockRefused, [&]() -> int16_t {
        MessageRecord rec;
        int32_t r = m_db.KeyFirst(b.dbn, key, b.task);
        if (DbOk(r)) r = m_db.RecRead(IdvRec::MESSAGE, b.dbn, &rec, b.task);
        // An empty table is a normal end with nothing appended.
        if (DbFailed(r)) return kDone;
        LocalDBMessagesWalk(m_db, b, key, rec, false, [&](const MessageRecord& m) {
            // The filter is asked just for messages that have lines.
            if (LinesOf(m) > 0 && (!filter || filter(m)))
                for (int i = 0; i < LinesOf(m); ++i, ++appended)
                    lines.append(LineText(m, i));
            return true;
        });
        return kDone;
    });
    return appended;
}

// Fills two lists from the newest message backwards, so the lines come newest first. The answer is
// 1 when the walk ran out of messages or the table gave none, and 0 when both lists were filled or
// the lock was refused.
int16_t CLocalDB::ReadLastMessages(MessageLineLists* lists, int32_t lineLimit, int16_t slot,
                                   const MessageMarketFilter& onlineFilter) {
    const int32_t key = MessageOrderBySequence() ? IdvKey::MESSAGE_SEQ : IdvKey::MESSAGE_TIME;
    const DbTaskBlock& b = Task(slot);
    int16_t last = 0;
    ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        int32_t r = ReadLast(m_db, b, key, rec);
        if (DbFailed(r)) {
            last = 1;
            return kFailed;
        }
        // A message goes to one list: the second if onlineFilter accepts it, otherwise the first.
        // Without a filter the second gets nothing, and unless it came in full the walk goes
        // through the whole table.
        r = LocalDBMessagesWalk(m_db, b, key, rec, true, [&](const MessageRecord& m) {
            QStringList& list =
                onlineFilter && onlineFilter(m, m.market) ? lists->second : lists->first;
            // Lines are taken from the bottom up to match the backward order. With a limit of 100
            // and 98 lines in the list, a message of 3 lines gives its third and second, and the
            // first is left out.
            for (int i = LinesOf(m) - 1; i >= 0 && list.size() < lineLimit; --i)
                list.append(LineText(m, i));
            // The walk goes on while either list has room; messages for a list that is already
            // full add nothing.
            return lists->first.size() < lineLimit || lists->second.size() < lineLimit;
        });
        last = DbFailed(r) ? 1 : 0;
        return kDone;
    });
    return last;
}

// Collects the distinct message categories of the market. The walk starts at the first message
// whose code is at or after `code` and goes on through the higher codes to the end of the key. The
// usual answer after a walk is kAbsent, and -1 means there was nothing to start from.
int16_t CLocalDB::ReadMessagesByRef(QHash<QString, int>& categories, int16_t code, int16_t market,
                                    QStringList& found) {
    const DbTaskBlock& b = Task(market);
    return ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        if (DbFailed(m_db.ReadGE(b.dbn, IdvKey::MESSAGE_CODE, &code, &rec, b.task))) return -1;
        LocalDBMessagesWalk(m_db, b, IdvKey::MESSAGE_CODE, rec, false, [&](const MessageRecord& m) {
            const QString category = CategoryText(m);
            // The hash is both result and memory: a category it already holds from an earlier call
            // is not appended to found again.
            if (m.market == market && !categories.contains(category)) {
                // The number is the hash's size before the insertion, so categories are numbered
                // in order of appearance: with 3 present the next gets 3.
                categories.insert(category, int(categories.size()));
                found.append(category);
            }
            return true;
        });
        return kAbsent; // the walk ends at the end of the key
    });
}

// Answers 1 if the time key has an entry after the one searched for. A second message of the same
// time counts as new as well.
int16_t CLocalDB::AnyNewMessage(int32_t time, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const int16_t r = ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        // The result is not tested, because a time without a message is no reason to stop; the
        // answer rests on the KeyNext that follows from this position.
        m_db.KeyFind(b.dbn, IdvKey::MESSAGE_TIME, &time, b.task);
        return DbOk(m_db.KeyNext(b.dbn, IdvKey::MESSAGE_TIME, b.task)) ? 1 : 0;
    });
    // A refused lock is reported as no new message.
    return r == 1 ? 1 : 0;
}

// The same test as AnyNewMessage on the sequence key, where the high half is compared before the
// low one.
int16_t CLocalDB::AnyNewMessageBySeq(int32_t seqLow, int32_t seqHigh, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const MessageSeqKey value{uint32_t(seqHigh), uint32_t(seqLow)};
    const int16_t r = ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        m_db.KeyFind(b.dbn, IdvKey::MESSAGE_SEQ, &value, b.task);
        return DbOk(m_db.KeyNext(b.dbn, IdvKey::MESSAGE_SEQ, b.task)) ? 1 : 0;
    });
    return r == 1 ? 1 : 0;
}

// Answers kDone when a message has the time and kAbsent otherwise. With lock set to 0 the caller
// must already hold a lock on the message table.
int16_t CLocalDB::IsMsgRecordPresent(const char* timeText, int16_t slot, int lock) {
    const DbTaskBlock& b = Task(slot);
    const int32_t time = TimeOfText(timeText);
    const auto find = [&]() -> int16_t {
        return DbOk(m_db.KeyFind(b.dbn, IdvKey::MESSAGE_TIME, &time, b.task)) ? kDone : kAbsent;
    };
    if (!lock) return find();
    const int16_t r = ReadOperation(m_db, b, IdvRec::MESSAGE, find);
    // A refused lock also reads as absent here; IsMessageTimePresent keeps the two apart.
    return r == kDone ? kDone : kAbsent;
}

int16_t CLocalDB::IsMessageTimePresent(const char* timeText, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const int32_t time = TimeOfText(timeText);
    const int16_t r = ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        return DbOk(m_db.KeyFind(b.dbn, IdvKey::MESSAGE_TIME, &time, b.task)) ? kDone : kAbsent;
    });
    // kFailed means that the question could not be answered, kAbsent that no message with this
    // time was found.
    return r == kLockRefused ? kFailed : r;
}

int16_t CLocalDB::GetLastMessageTime(int32_t* time, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    // A refused lock answers -3, never 0: the caller shows no time it did not read.
    return ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        // On an empty table or a failed read *time keeps the caller's value.
        if (DbFailed(ReadLast(m_db, b, IdvKey::MESSAGE_TIME, rec))) return kAbsent;
        *time = rec.logTime;
        return kDone;
    });
}

// Counterpart of GetLastMessageTime at the other end of the time key: *time is written on kDone
// alone.
int16_t CLocalDB::GetFirstMessageTime(int32_t* time, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    return ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        int32_t r = m_db.KeyFirst(b.dbn, IdvKey::MESSAGE_TIME, b.task);
        if (DbOk(r)) r = m_db.RecRead(IdvRec::MESSAGE, b.dbn, &rec, b.task);
        if (DbFailed(r)) return kAbsent;
        *time = rec.logTime;
        return kDone;
    });
}

// Finds the last message by time that carries a sequence number, passing over those without one.
// If there is none, seq stays as it was and the answer is kFailed.
int16_t CLocalDB::GetLastMsgSeqByTime(int32_t seq[2], int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const int16_t r = ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        if (DbFailed(ReadLast(m_db, b, IdvKey::MESSAGE_TIME, rec))) return kFailed;
        int16_t result = kFailed;
        LocalDBMessagesWalk(m_db, b, IdvKey::MESSAGE_TIME, rec, true, [&](const MessageRecord& m) {
            if (!HasSeq(m)) return true;
            WriteSeq(seq, m);
            result = kDone;
            return false;
        });
        return result;
    });
    return r == kDone ? kDone : kFailed;
}

// Gives the highest sequence number of one stream in this market. There is no result to test: seq
// is written just when a message is found, so the caller must preset it.
void CLocalDB::GetLastSeqNo(int32_t seq[2], int16_t stream, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    // Both halves at their maximum put the search at or before the end of the stream's entries,
    // which makes the first record read its latest.
    const MessageStreamKey value{stream, ~0u, ~0u};
    ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        if (DbFailed(m_db.ReadLE(b.dbn, IdvKey::MESSAGE_STREAM_SEQ, &value, &rec, b.task)))
            return kFailed;
        LocalDBMessagesWalk(m_db, b, IdvKey::MESSAGE_STREAM_SEQ, rec, true, [&](const MessageRecord& m) {
            if (m.market != slot) return true; // another market's message is passed over
            // The search may start in, or walk down into, another stream's entries; a message of
            // this market from there means this stream has no more to offer.
            if (m.stream != stream) return false;
            if (!HasSeq(m)) return true;
            WriteSeq(seq, m);
            return false;
        });
        return kDone;
    });
}

// Takes the highest sequence number over all streams of the market but kNoMessageStream. As in
// GetLastSeqNo, seq stays untouched when nothing qualifies.
void CLocalDB::GetLastSeqNoForDwnloadReq(int32_t seq[2], int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    ReadOperation(m_db, b, IdvRec::MESSAGE, [&]() -> int16_t {
        MessageRecord rec;
        if (DbFailed(ReadLast(m_db, b, IdvKey::MESSAGE_SEQ, rec))) return kFailed;
        LocalDBMessagesWalk(m_db, b, IdvKey::MESSAGE_SEQ, rec, true, [&](const MessageRecord& m) {
            if (m.market != slot || m.stream == kNoMessageStream || !HasSeq(m)) return true;
            WriteSeq(seq, m);
            return false;
        });
        return kDone;
    });
}

// Keeps the sequence number in the table's first record, rewriting it if there is one and adding
// it otherwise, so repeated calls do not grow the table. With lock set to 0 the caller must hold
// the lock.
int16_t CLocalDB::SetIntSeqNoTxn(int32_t seqLow, int32_t seqHigh, int16_t slot, int lock) {
    const DbTaskBlock& b = Task(slot);
    if (lock && DbFailed(m_db.RecLock(IdvRec::INT_SEQ, b.dbn, "x", b.task))) return kFailed;
    IntSeqRecord rec{seqLow, seqHigh};
    int32_t r = m_db.KeyFirst(b.dbn, IdvKey::INT_SEQ_KEY, b.task);
    switch (LookupOf(r)) {
    case Lookup::Found:
        r = m_db.RecWrite(b.dbn, &rec, b.task);
        break;
    case Lookup::Missing:
        r = m_db.FillNew(IdvRec::INT_SEQ, b.dbn, &rec, b.task);
        break;
    // r still holds the failure of the search, which becomes the answer after the lock is
    // released.
    case Lookup::Failed:
        break;
    }
    // Reached after a failed write too, so the lock taken above does not outlive the call.
    if (lock) m_db.RecFree(IdvRec::INT_SEQ, b.dbn, b.task);
    return DbOk(r) ? kDone : kFailed;
}

int16_t CLocalDB::SetIntSeq(int32_t seqLow, int32_t seqHigh, int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    // The lock argument is 0 because WriteOperation already holds the table; a second lock inside
    // would ask for it again.
    return WriteOperation(m_db, b, IdvRec::INT_SEQ, "w", kLockRefused,
                          [&] { return SetIntSeqNoTxn(seqLow, seqHigh, slot, 0); });
}

// Walks from the last record backwards to the first one that holds a number. seq is written on
// success alone, and a refused lock is folded into kFailed.
int16_t CLocalDB::GetLastIntSeqNo(int32_t seq[2], int16_t slot) {
    const DbTaskBlock& b = Task(slot);
    const int16_t r = ReadOperation(m_db, b, IdvRec::INT_SEQ, [&]() -> int16_t {
        IntSeqRecord rec;
        int32_t step = m_db.KeyLast(b.dbn, IdvKey::INT_SEQ_KEY, b.task);
        if (DbOk(step)) step = m_db.RecRead(IdvRec::INT_SEQ, b.dbn, &rec, b.task);
        // A record counts as empty when both halves are -1; one with 5 and -1 is accepted.
        for (; DbOk(step); step = m_db.KeyPrevRead(b.dbn, IdvKey::INT_SEQ_KEY, &rec, b.task))
            if (rec.seqLow != -1 || rec.seqHigh != -1) {
                seq[0] = rec.seqLow;
                seq[1] = rec.seqHigh;
                return kDone;
            }
        return kFailed;
    });
    return r == kDone ? kDone : kFailed;
}
