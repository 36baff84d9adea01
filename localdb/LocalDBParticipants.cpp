// Participant records of the common database (PARTICIPANT) with the participant master-file
// line, and the dividend-yield and interest-rate records of the individual database
// (DIV_IRATE).

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"

#include <QByteArray>

#include <algorithm>
#include <climits>

namespace {

using DbResult::kDone;
using DbResult::kFailed;

constexpr char kCaption[] = "ZOVA-CDS";

// Results of UpdateParticipantData.
constexpr int16_t kLineDone = 0;
// Shares the value -1 with kParticipantMissing, but the two travel in opposite directions: this
// one is what UpdateParticipantData returns, the other is what it takes in as `previous`.
constexpr int16_t kLocalDBParticipantsLineFailed = -1;
// GetParticpantInfo's answer for a participant that is not stored.
constexpr int16_t kParticipantMissing = -1;

void LocalDBParticipantsErrorBox(const char* text) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(kCaption),
                    win::MB_OK | win::MB_ICONERROR);
}

bool LocalDBParticipantsDone(int32_t status) {
    return !DbFailed(status);
}

// The status byte a master line gives: its character, 0 when it gives none.
char StatusOfLine(const ParticipantLine& line) {
    return line.status == ' ' ? '\0' : line.status;
}

// The decimal value of a text: leading blanks skipped, stopping at the first non-digit, held
// to the int32 range.
int32_t DecimalValue(QByteArrayView text) {
    // A text with no digit after its blanks gives 0, and so does a signed one, since the sign
    // already ends the number. "  120 5" gives 120.
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    qint64 value = 0;
    // Holding the value to INT32_MAX after each digit, not at the end, keeps the 64-bit sum from
    // overflowing on a long field. "9999999999" reaches 999999999 after nine digits, is cut to
    // 2147483647 by the tenth, and further digits leave it there.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), INT32_MAX);
    return int32_t(value);
}

// Blanks inside the text go as well as those around it: "AB CD " becomes "ABCD".
QByteArray WithoutBlanks(QByteArrayView text) {
    QByteArray out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

} // namespace

// Looks the participant up in the common database under a read lock and hands back its status
// alone. The other fields of *out stay as the caller left them, and after a miss or a refused lock
// so does the status. A find that fails for another reason is also answered as
// kParticipantMissing.
int16_t CLocalDB::GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) {
    const DbTaskBlock& b = Task(-1);
    const int16_t result = ReadOperation(m_db, b, ComRec::PARTICIPANT, [&]() -> int16_t {
        ParticipantRecord rec;
        if (!LocalDBParticipantsDone(
                m_db.KeyFindRead(b.dbn, ComKey::PARTICIPANT_MKT_ID, &key, &rec, b.task)))
            return kParticipantMissing;
        out->status = rec.status;
        return kDone;
    });
    // Only the refused lock gets a box. A missing participant is an ordinary answer, the one on
    // which UpdateParticipantData adds the record.
    if (result == DbResult::kLockRefused)
        LocalDBParticipantsErrorBox("Error while locking record in Participant Master");
    return result;
}

// Applies one master line, choosing the action by `previous`, which is read against
// GetParticpantInfo's answers: missing or failed leads to an add, kDone to a delete or rewrite,
// and other values leave the line unapplied. kLineDone therefore covers lines passed over as well
// as lines written, and only kLocalDBParticipantsLineFailed tells of a failure.
int16_t CLocalDB::UpdateParticipantData(ParticipantKey key, const ParticipantLine* line,
                                        int16_t previous, zfs::TextFile* report) {
    const QByteArray id = TrimmedRight(FieldText(line->participantId)).toByteArray();
    const int32_t updateTime = DecimalValue(FieldText(line->updateTime));
    const bool deleting = line->deleteFlag == 'Y';
    const DbTaskBlock& b = Task(-1);
    // The end of a line: its report line, or the box and report lines of its failure.
    const auto finish = [&](int16_t written, const QByteArray& done, const char* box,
                            const QByteArray& failed) {
        const QByteArray text = written == kDone ? done : failed;
        // The report may be null, in which case a failure shows only in the box. On success no box
        // appears.
        if (report) report->write(text);
        if (written == kDone) return kLineDone;
        LocalDBParticipantsErrorBox(box);
        return kLocalDBParticipantsLineFailed;
    };

    if (previous == kParticipantMissing || previous == kFailed) {
        // Deleting a participant that is not stored leaves nothing to do, so the line counts as
        // done and nothing is reported.
        if (deleting) return kLineDone;
        ParticipantRecord rec{};
        SetFieldText(rec.participantId, id);
        SetFieldText(rec.participantName, WithoutBlanks(FieldText(line->participantName)));
        // The line's status is stored whatever its delete flag, so that a participant added
        // as suspended is refused from the start.
        rec.status = StatusOfLine(*line);
        rec.updateTime = updateTime;
        rec.market = key.market;
        // The kFailed before the lambda is the answer for a refused lock, so `finish` reports that
        // case in the same way as a failed add.
        const int16_t added = WriteOperation(m_db, b, ComRec::PARTICIPANT, "w", kFailed, [&] {
            return LocalDBParticipantsDone(m_db.FillNew(ComRec::PARTICIPANT, b.dbn, &rec, b.task))
                       ? kDone
                       : kFailed;
        });
        return finish(added, id + " Added to LDB.\n", "Error in Adding Record in  Database",
                      "\nError in Adding Record. Program Aborted.\n \nLast Record Read was " + id);
    }
    // A refused lock in the earlier lookup ends here: whether the participant is stored is not
    // known, so it is neither added nor changed.
    if (previous != kDone) return kLineDone;

    // Holds no usable data until the read below answers kDone, so each path has to test `read`
    // before it touches this record. The rewrite starts from the stored record so that fields the
    // line does not give keep their values.
    ParticipantRecord stored;
    const int16_t read = ReadOperation(m_db, b, ComRec::PARTICIPANT, [&]() -> int16_t {
        return LocalDBParticipantsDone(
                   m_db.KeyFindRead(b.dbn, ComKey::PARTICIPANT_MKT_ID, &key, &stored, b.task))
                   ? kDone
                   : kFailed;
    });
    // Deletes or rewrites the stored record.
    const auto change = [&](bool remove) {
        // `stored` is captured by reference, so the name, status and time set at the end of the
        // method are what a rewrite writes.
        return WriteOperation(m_db, b, ComRec::PARTICIPANT, "w", kFailed, [&] {
            return AddRewriteOrDelete(m_db, b, ComRec::PARTICIPANT, ComKey::PARTICIPANT_MKT_ID,
                                      &key, &stored, remove);
        });
    };

    if (deleting) {
        // A refused lock only skips the deletion after its box, while any other failed read fails
        // the line, without a box.
        if (read == DbResult::kLockRefused) {
            LocalDBParticipantsErrorBox("Error in locking participant record for deletion");
            return kLineDone;
        }
        if (read != kDone) return kLocalDBParticipantsLineFailed;
        return finish(change(true), id + " Deleted from LDB.\n",
                      "Error in deleting participant record",
                      "\nError in Deleting Record. Program Aborted. " + id);
    }

    // A stored record that could not be read (its lock refused included) is never compared.
    if (read != kDone)
        return finish(read, {}, "Error in Reading Database",
                      "\nError in Reading from LDB. Program Aborted.Record " +
                          FieldText(line->participantId).toByteArray());
    // Only a strictly newer line rewrites the record: with 500 stored, a line of 500 or 499 is
    // passed over and 501 is applied. Reading the same master file again therefore changes
    // nothing. Deletions have returned above and are not held to this test.
    if (stored.updateTime >= updateTime) return kLineDone;
    CopyFieldText(stored.participantName, line->participantName);
    stored.status = StatusOfLine(*line);
    stored.updateTime = updateTime;
    return finish(change(false), id + " Updated in LDB.\n", "Error in Updating Participant Record",
                  "\nError in Rewriting Record. Program Aborted.Record " + id);
}

// Adds, rewrites or deletes in one call, any non-zero `deleteFlag` meaning delete. Unlike
// UpdateParticipantData it compares no update times and shows no box; a refused lock comes back as
// kLockRefused for the caller to handle.
int16_t CLocalDB::WriteParticipantRecord(ParticipantKey key, ParticipantRecord record,
                                         int deleteFlag) {
    const DbTaskBlock& b = Task(-1);
    return WriteOperation(m_db, b, ComRec::PARTICIPANT, "w", DbResult::kLockRefused, [&] {
        return AddRewriteOrDelete(m_db, b, ComRec::PARTICIPANT, ComKey::PARTICIPANT_MKT_ID, &key,
                                  &record, deleteFlag != 0);
    });
}

int32_t CLocalDB::GetLastParticipantUpdt(int32_t market) {
    // The largest possible time places the search value at the end of the market's records on the
    // key, whatever times they hold, so the newest one is found from there.
    const ParticipantUpdateKey value{market, INT32_MAX};
    return LastUpdateTime<ParticipantRecord>(m_db, Task(-1), ComRec::PARTICIPANT,
                                             ComKey::PARTICIPANT_MKT_UPDT, &value);
}

// Fills only the two rates, and only on success. No database block for the slot, a refused lock
// and an unknown token all answer kFailed, so the caller cannot tell them apart.
int16_t CLocalDB::GetDivIrate(int32_t token, DivIrateRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const int16_t result = ReadOperation(m_db, *b, IdvRec::DIV_IRATE, [&]() -> int16_t {
        DivIrateRecord rec;
        if (!LocalDBParticipantsDone(
                m_db.KeyFindRead(b->dbn, IdvKey::DIV_IRATE_TOKEN, &token, &rec, b->task)))
            return kFailed;
        out->dividendYield = rec.dividendYield;
        out->interestRate = rec.interestRate;
        return kDone;
    });
    return result == kDone ? kDone : kFailed;
}

// The final `false` below rules out a delete, so the token's record is either added or rewritten.
// Every way of not writing it, a slot without a block included, answers 1.
int16_t CLocalDB::SetDivIrate(int32_t token, int32_t dividendYield, int32_t interestRate,
                              int16_t slot) {
    constexpr int16_t kNotWritten = 1;
    const DbTaskBlock* b = Block(slot);
    if (!b) return kNotWritten;
    const DivIrateRecord rec{token, dividendYield, interestRate};
    const int16_t result = WriteOperation(m_db, *b, IdvRec::DIV_IRATE, "w", kNotWritten, [&] {
        return AddRewriteOrDelete(m_db, *b, IdvRec::DIV_IRATE, IdvKey::DIV_IRATE_TOKEN, &token,
                                  &rec, false);
    });
    return result == kDone ? kDone : kNotWritten;
}
