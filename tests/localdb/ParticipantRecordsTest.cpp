// Participant records with the master-file line rules and their report, and the rate records.

#include "localdb/LocalDB.h"
#include "platform/fs/TextFile.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>
#include <string>

namespace {

// Drives the participant table through the two ways it is written, the text lines of a master
// upload and the host's binary records, and then the dividend and interest rates kept per token. A
// master line is applied in two steps: a lookup says whether the participant is stored, and that
// result tells the update whether to add, or to compare times and rewrite or delete. The helpers
// read the table and the report file directly, so a result code is checked against what was really
// stored and written. Steps inside one test build on each other's table contents, so their order
// matters.
class ParticipantRecordsTest : public ReferenceDbFixture {
protected:
    // The market is fixed at 1, the same value Participant() stores, so a key made here finds the
    // records made there.
    static ParticipantKey Key(const char* id) {
        ParticipantKey k{};
        k.market = 1;
        SetFieldText(k.participantId, id);
        return k;
    }
    static ParticipantRecord Participant(const char* id, const char* name, char status,
                                         int32_t time) {
        ParticipantRecord p{};
        SetFieldText(p.participantId, id);
        SetFieldText(p.participantName, name);
        p.status = status;
        p.updateTime = time;
        p.market = 1;
        return p;
    }
    // A master line as the upload splits it: blank-filled, each text NUL-terminated.
    static ParticipantLine Line(const char* id, const char* name, char status, char deleteFlag,
                                const char* time) {
        // The texts are copied with their NUL and without a length check, so an id, name or time
        // must be shorter than its field. The bytes after the NUL stay blank.
        ParticipantLine l;
        std::memset(&l, ' ', sizeof l);
        std::memcpy(l.participantId, id, std::strlen(id) + 1);
        std::memcpy(l.participantName, name, std::strlen(name) + 1);
        l.status = status;
        l.deleteFlag = deleteFlag;
        std::memcpy(l.updateTime, time, std::strlen(time) + 1);
        return l;
    }
    // The stored record of an id; its status 'N' (none) when there is none.
    static ParticipantRecord Stored(const char* id) {
        // Status 'N' is set before the search and is only overwritten when a record is read, so
        // callers can tell a missing participant by it. A test that stored a real 'N' could not be
        // told apart from none.
        const DbTaskBlock& b = Block(-1);
        const ParticipantKey k = Key(id);
        ParticipantRecord p{};
        p.status = 'N';
        if (zdb::KeyFind(3006, &k, b.task, b.dbn) == zdb::kOkay) {
            // The read takes the record the key search has just found, so nothing may come between
            // the two. The check is a non-fatal one because gtest's ASSERT macros cannot be used
            // in a function that returns a value.
            EXPECT_EQ(zdb::RecRead(&p, b.task, b.dbn), zdb::kOkay);
        }
        return p;
    }
    // Applies one line the way the upload does, with the report in a text file.
    int16_t Apply(const ParticipantLine& line, zfs::TextFile* report) {
        // The key comes from the line's id with its trailing blanks cut, so "P1   " and "P1" reach
        // the same record. The lookup's result is handed on unchanged: 0 means stored, -1 not
        // stored.
        ParticipantKey k{};
        k.market = 1;
        SetFieldText(k.participantId, TrimmedRight(FieldText(line.participantId)));
        ParticipantRecord image{};
        const int16_t previous = Db().GetParticpantInfo(k, &image);
        return Db().UpdateParticipantData(k, &line, previous, report);
    }
    QByteArray Report() const {
        // Opens the file a second time, so the writer must flush first or its last lines are
        // missed. Line ends are brought to a single newline, and a file that cannot be opened
        // reads as empty.
        QFile f(workFolder() + QStringLiteral("/report.out"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().replace("\r\n", "\n") : QByteArray();
    }
};

} // namespace

TEST_F(ParticipantRecordsTest, MasterLinesAddRewriteDeleteAndReport) {
    zfs::TextFile report;
    ASSERT_EQ(report.open(QStringLiteral(".\\report.out"), zfs::TextFile::Mode::Write), 0);

    // One upload line with its result, the text it adds to the report and the record expected
    // afterwards.
    struct Step {
        const char* what;
        ParticipantLine line;
        int16_t result;
        const char* reported;
        const char* name; // stored afterwards; null: none stored
        char status;
        int32_t time;
    };
    // The steps share one table: P1 is added at time 100, left alone by times 100 and 99, and
    // rewritten by 200. An add drops the blanks inside a name, so "ALPHA  BROKING" becomes
    // "ALPHABROKING", while a rewrite keeps them. A blank status is stored as '\0', and the time "
    // 200x" is read as 200.
    const Step steps[] = {
        {"a new suspended participant keeps its status with a blank delete flag",
         Line("P1   ", "ALPHA  BROKING", 'S', ' ', "100"), 0, "P1 Added to LDB.\n", "ALPHABROKING",
         'S', 100},
        {"a new participant without a status", Line("P2", "BETA", ' ', 'N', "100"), 0,
         "P2 Added to LDB.\n", "BETA", '\0', 100},
        {"a delete of a participant that is not stored", Line("P3", "GAMMA", ' ', 'Y', "100"), 0,
         "", nullptr, 'N', 0},
        {"the same update time changes nothing", Line("P1", "OTHER", ' ', ' ', "100"), 0, "",
         "ALPHABROKING", 'S', 100},
        {"an older one neither", Line("P1", "OTHER", ' ', ' ', "99"), 0, "", "ALPHABROKING", 'S',
         100},
        {"a newer one rewrites name (blanks kept), status and time",
         Line("P1", "ALPHA NEW", 'A', ' ', "  200x"), 0, "P1 Updated in LDB.\n", "ALPHA NEW", 'A',
         200},
        {"a delete of a stored participant", Line("P2", "BETA", ' ', 'Y', "300"), 0,
         "P2 Deleted from LDB.\n", nullptr, 'N', 0},
    };
    // Grows with each step because the report is one file written from start to end. A step that
    // reports nothing thus proves that the file did not change.
    QByteArray expected;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(Apply(s.line, &report), s.result);
        report.flush();
        expected += s.reported;
        EXPECT_EQ(Report(), expected);
        // The temporary byte array lives until the end of this full expression, so the pointer
        // into it holds for the whole call to Stored().
        const ParticipantRecord p =
            Stored(TrimmedRight(FieldText(s.line.participantId)).toByteArray().constData());
        if (s.name) {
            EXPECT_STREQ(p.participantName, s.name);
            EXPECT_EQ(p.status, s.status);
            EXPECT_EQ(p.updateTime, s.time);
            EXPECT_EQ(p.market, 1);
        } else {
            EXPECT_EQ(p.status, 'N');
        }
    }
    // None of the steps above, not even the delete of a missing participant, counts as an error
    // for the user.
    EXPECT_TRUE(Boxes().empty());

    // Any other previous result does nothing.
    EXPECT_EQ(Db().UpdateParticipantData(Key("P9"), &steps[0].line, 5, &report), 0);
    EXPECT_EQ(Stored("P9").status, 'N');
}

TEST_F(ParticipantRecordsTest, MasterLineFailuresStopWithTheirBoxAndReport) {
    zfs::TextFile report;
    ASSERT_EQ(report.open(QStringLiteral(".\\report.out"), zfs::TextFile::Mode::Write), 0);
    CLocalDB& db = Db();
    const ParticipantLine line = Line("P1  ", "ALPHA", ' ', ' ', "100");

    // Told the participant is stored while it is not: the read fails and nothing is compared.
    EXPECT_EQ(db.UpdateParticipantData(Key("P1"), &line, 0, &report), -1);
    {
        // An add whose write lock is refused is a failure, not a success.
        LockHeldElsewhere refused(ComRec::PARTICIPANT, LockHeldElsewhere::Writing);
        // The previous result -1 chooses the add, so it is the write lock that is met here.
        EXPECT_EQ(db.UpdateParticipantData(Key("P1"), &line, -1, &report), -1);
    }
    {
        // A delete whose read lock is refused shows its box and lets the upload go on.
        LockHeldElsewhere refused(ComRec::PARTICIPANT, LockHeldElsewhere::Reading);
        // The previous result 0 together with flag 'Y' chooses the delete, although P1 is not
        // stored; the refused lock is met before that could matter.
        const ParticipantLine remove = Line("P1", "ALPHA", ' ', 'Y', "100");
        EXPECT_EQ(db.UpdateParticipantData(Key("P1"), &remove, 0, &report), 0);
    }
    report.flush();
    // Only the failed read and the failed add leave text here, in the order of the calls. The
    // refused delete shows up in the boxes alone.
    EXPECT_EQ(Report(), "\nError in Reading from LDB. Program Aborted.Record P1  "
                        "\nError in Adding Record. Program Aborted.\n "
                        "\nLast Record Read was P1");
    const auto boxes = BoxRecords();
    // Fatal on a wrong count, because the loop below indexes the three expected texts by the
    // number of boxes.
    ASSERT_EQ(boxes.size(), 3u);
    const char* texts[] = {"Error in Reading Database", "Error in Adding Record in  Database",
                           "Error in locking participant record for deletion"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text.toStdString(), texts[i]);
        EXPECT_EQ(boxes[i].caption, QStringLiteral("ZOVA-CDS"));
        EXPECT_EQ(boxes[i].type, win::MB_OK | win::MB_ICONERROR);
    }
    EXPECT_EQ(Stored("P1").status, 'N');
    // Without a report the lines are lost, the results stay.
    EXPECT_EQ(db.UpdateParticipantData(Key("P1"), &line, -2, nullptr), 0);
    EXPECT_EQ(Stored("P1").updateTime, 100);
}

TEST_F(ParticipantRecordsTest, HostUpdatesReadsAndTheNewestUpdateTime) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.GetLastParticipantUpdt(1), 0); // the host then sends every participant

    struct Write {
        const char* what;
        ParticipantRecord record;
        int deleteFlag;
        int16_t result;
    };
    // The writes run in order on one table: the second P1 replaces the first, and P2 is added and
    // then deleted. Deleting P3, which was never stored, gives -2 and not 0.
    const Write writes[] = {
        {"add", Participant("P1", "ALPHA", 'S', 300), 0, 0},
        {"add", Participant("P2", "BETA", 0, 500), 0, 0},
        {"rewrite", Participant("P1", "ALPHA2", 0, 400), 0, 0},
        {"delete", Participant("P2", "", 0, 0), 1, 0},
        {"delete of one not stored", Participant("P3", "", 0, 0), 1, -2},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(db.WriteParticipantRecord(Key(w.record.participantId), w.record, w.deleteFlag),
                  w.result);
    }
    EXPECT_STREQ(Stored("P1").participantName, "ALPHA2");
    EXPECT_EQ(Stored("P2").status, 'N');
    // P2's 500 went with its record, so the newest time left is the 400 of P1's rewrite.
    EXPECT_EQ(db.GetLastParticipantUpdt(1), 400);

    // The participant check reads the status byte only.
    ParticipantRecord image = Participant("XX", "IMAGE", '?', 7);
    ASSERT_EQ(db.WriteParticipantRecord(Key("P4"), Participant("P4", "D", 'S', 1), 0), 0);
    EXPECT_EQ(db.GetParticpantInfo(Key("P4"), &image), 0);
    EXPECT_EQ(image.status, 'S');
    EXPECT_STREQ(image.participantName, "IMAGE");
    // Set back to a value no lookup returns, so the checks below show that a missing participant
    // and a refused lock both leave the image alone.
    image.status = '?';
    EXPECT_EQ(db.GetParticpantInfo(Key("P5"), &image), -1);
    EXPECT_EQ(image.status, '?');

    {
        // A refused lock writes nothing and says so.
        LockHeldElsewhere refused(ComRec::PARTICIPANT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.WriteParticipantRecord(Key("P6"), Participant("P6", "F", 0, 1), 0), -3);
    }
    // The write lock ended with the block above, so this read is not hindered by it.
    EXPECT_EQ(Stored("P6").status, 'N');
    // Declared without a block of its own, so the lock is held until the test ends.
    LockHeldElsewhere refused(ComRec::PARTICIPANT, LockHeldElsewhere::Reading);
    EXPECT_EQ(db.GetParticpantInfo(Key("P4"), &image), -3);
    EXPECT_EQ(image.status, '?');
    // A refused lock gives the same 0 as an empty table, although P1 and P4 are stored; the caller
    // cannot tell the two apart.
    EXPECT_EQ(db.GetLastParticipantUpdt(1), 0);
    const auto boxes = BoxRecords();
    // Three calls met a refused lock, but only one of them showed a box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error while locking record in Participant Master"));
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONERROR);
}

TEST_F(ParticipantRecordsTest, ReinitIfEmpty) {
    CLocalDB& db = Db();
    // -2 is the answer for an empty table, 0 for one that holds a record, which is then kept as it
    // was.
    EXPECT_EQ(db.ReinitParticipantIfEmpty(), -2);
    EXPECT_EQ(db.GetLastParticipantUpdt(1), 0);
    ASSERT_EQ(db.WriteParticipantRecord(Key("P1"), Participant("P1", "A", 0, 5), 0), 0);
    EXPECT_EQ(db.ReinitParticipantIfEmpty(), 0);
    EXPECT_EQ(Stored("P1").updateTime, 5);
    EXPECT_EQ(zdb::TransactionLabel(Block(-1).task), "");
    LockHeldElsewhere refused(ComRec::PARTICIPANT, LockHeldElsewhere::Reading);
    // P1 is still stored here, so -2 can also mean that the table could not be read.
    EXPECT_EQ(db.ReinitParticipantIfEmpty(), -2);
}

TEST_F(ParticipantRecordsTest, DividendYieldAndInterestRatePerToken) {
    CLocalDB& db = Db();
    // Starts with values that are never stored, so the rates checked later must come from the
    // table.
    DivIrateRecord rates{0, 11, 22};
    EXPECT_EQ(db.GetDivIrate(1001, &rates, 1), -2);
    EXPECT_EQ(db.SetDivIrate(1001, 350, 675, 1), 0);
    EXPECT_EQ(db.SetDivIrate(1001, 360, 680, 1), 0); // rewritten
    // A second token shows that the rates are found by token: 1001 still reads 360 and 680
    // afterwards.
    EXPECT_EQ(db.SetDivIrate(1002, 1, 2, 1), 0);
    EXPECT_EQ(db.GetDivIrate(1001, &rates, 1), 0);
    EXPECT_EQ(rates.token, 0); // only the two rates are copied
    EXPECT_EQ(rates.dividendYield, 360);
    EXPECT_EQ(rates.interestRate, 680);
    // The individual database of slot 0 is not open: the lock fails.
    EXPECT_EQ(db.GetDivIrate(1001, &rates, 0), -2);
    EXPECT_EQ(db.SetDivIrate(1001, 1, 1, 0), 1);
    EXPECT_EQ(db.SetDivIrate(1001, 1, 1, 2), 1);
    // The refused writes of 1 and 1 to slots 0 and 2 have not reached the record of slot 1.
    EXPECT_EQ(db.GetDivIrate(1001, &rates, 1), 0);
    EXPECT_EQ(rates.interestRate, 680);
}
