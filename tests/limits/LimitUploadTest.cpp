// The limit file upload: the checks of a line with their codes, one line at a time waiting for
// its own answer, the result column, Stop, and the file written back.

#include "limits/LimitUpload.h"
#include "platform/fault/FaultInjection.h"
#include "tests/limits/LimitsFixture.h"

#include <QFile>

namespace {

class LimitUploadTest : public LimitsFixture, public CLimitUpload::Site {
protected:
    bool SendUploadRow(const LimitUploadRow& row) override {
        rows.push_back(row);
        return true;
    }
    void PostNextLine() override { ++posted; }
    void SetUploadStatus(const QString& text) override { status = text; }
    void StartAnswerTimer() override { timer = true; }
    void StopAnswerTimer() override { timer = false; }
    void UploadEnded() override { ++ended; }

    // Takes the posted next-line messages until the upload waits or ends.
    void Pump(CLimitUpload& upload) {
        while (posted > 0) {
            --posted;
            upload.NextLine();
        }
    }
    void Put(const QByteArray& bytes) {
        QFile f(FilePath("limits.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Written() {
        QFile f(FilePath("limits.csv"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The host's acceptance of a user row, or its rejection.
    static QByteArray Accepted(int32_t user, int16_t code = 5731) {
        const double none[16] = {};
        const UserLimitRecord r = UserRecord(code, user, none);
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    }

    std::vector<LimitUploadRow> rows;
    int posted = 0;
    int ended = 0;
    bool timer = false;
    QString status;
};

TEST_F(LimitUploadTest, LineChecks) {
    struct Case {
        CLimitUpload::Kind kind;
        const char* line;
        int code;
    };
    using K = CLimitUpload::Kind;
    const Case cases[] = {
        {K::User, "TM001,7,2301,100,200.5,UNLIMITED,999999999.99", 0},
        {K::User, " TM001 , 7 , 2301 , unlimited , UnLimited , 0 , 1", 0},
        {K::User, "TM001,7,2301,1,2,3,4,x", 33300},
        {K::User, "Member,Branch,User,FutBuy,FutSell,OptBuy,OptSell", 16041},
        {K::User, "tm001,7,2301,1,2,3,4", 16041},
        {K::User, "TM0012,7,2301,1,2,3,4", 16041},
        {K::User, "TM001,0,2301,1,2,3,4", 16054},
        {K::User, "TM001,1000,2301,1,2,3,4", 16054},
        {K::User, "TM001,7,60001,1,2,3,4", 16001},
        {K::User, "TM001,7,abc,1,2,3,4", 16001},
        {K::User, "TM001,7,2301", 30020},
        {K::User, "TM001,7,2301,1000000000,2,3,4", 30020},
        {K::User, "TM001,7,2301,1,1.234,3,4", 30022},
        {K::User, "TM001,7,2301,1,2,-3,4", 30025},
        {K::Branch, "TM001,12,100,200,300,Unlimited", 0},
        {K::Branch, "TM001,12,100,200,300,Unlimited,x", 33300},
        {K::Branch, "TM001,12,100,200,300,4O0", 30026},
    };
    for (const Case& c : cases) {
        QList<QByteArray> fields;
        gHandler.SplitByCommas(c.line, fields);
        LimitUploadRow row;
        EXPECT_EQ(CLimitUpload::CheckRecord(c.kind, fields, row), c.code) << c.line;
    }
    // A field holding a NUL is refused, whatever stands before it.
    QList<QByteArray> fields{"TM001", "7", QByteArray("2301\0", 5), "1", "2", "3", "4"};
    LimitUploadRow row;
    EXPECT_EQ(CLimitUpload::CheckRecord(CLimitUpload::Kind::User, fields, row), 16001);

    // Amounts go out as whole units, digit for digit.
    fields = {"TM001", "7", "2301", "100", "Unlimited", "2.01", "+999999999.99"};
    ASSERT_EQ(CLimitUpload::CheckRecord(CLimitUpload::Kind::User, fields, row), 0);
    EXPECT_EQ(QByteArray(row.memberId), "TM001");
    EXPECT_EQ(row.branchId, 7);
    EXPECT_EQ(row.userId, 2301);
    EXPECT_EQ(row.amounts[0], 100e12);
    EXPECT_EQ(row.amounts[1], -1.0);
    EXPECT_EQ(row.amounts[2], 2010000000000.0);
    EXPECT_EQ(row.amounts[3], 999999999.99e12);
}

TEST_F(LimitUploadTest, AnEmptyFileEndsAtOnce) {
    Put("");
    CLimitUpload upload(CLimitUpload::Kind::User, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(status, "Upload process finished. See file for details. (0 Records Processed: 0 "
                      "Successful: 0 Failed)");
    EXPECT_FALSE(upload.Start(FilePath("missing.csv")));
    EXPECT_EQ(status, "Failed to load file.");
}

// Each line waits for the answer that names it: an answer to another line, or a message of
// another code, leaves it waiting; a line counts as successful only on its own answer.
TEST_F(LimitUploadTest, ALineSucceedsOnlyOnItsOwnAnswer) {
    Put("TM001,7,2301,1,2,3,4\n\nTM001,7,abc,1,2,3,4\nTM001,7,2302,1,2,3,4\nTM001,7,2303,1,2,3,4");
    CLimitUpload upload(CLimitUpload::Kind::User, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(upload.IsWaiting());
    EXPECT_TRUE(timer);
    EXPECT_EQ(status, "1 of 5 lines processed. Request sent to host. Waiting for response.");

    upload.Reply(Accepted(2301, 5129)); // another code
    upload.Reply(Accepted(9999));       // another user's answer
    Pump(upload);
    EXPECT_TRUE(upload.IsWaiting());
    EXPECT_EQ(rows.size(), 1u);

    upload.Reply(Accepted(2301));
    Pump(upload);
    // The empty line is skipped, the bad one refused, the next good one sent.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].userId, 2302);
    upload.Reply(Rejection(5731, 16273, "Limit exceeds."));
    Pump(upload);
    ASSERT_EQ(rows.size(), 3u);
    // The last line's answer never comes: it fails when its time is up.
    upload.AnswerOverdue();
    Pump(upload);
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_FALSE(timer);
    EXPECT_EQ(status, "Upload process finished. See file for details. (4 Records Processed: 1 "
                      "Successful: 3 Failed)");
    EXPECT_EQ(Written(), "TM001,7,2301,1,2,3,4,Success\r\n\r\nTM001,7,abc,1,2,3,4,16001\r\n"
                         "TM001,7,2302,1,2,3,4,16273\r\nTM001,7,2303,1,2,3,4,Timed out");
}

TEST_F(LimitUploadTest, StopWritesTheAnsweredLines) {
    Put("TM001,7,1,1,2,3,4\nTM001,7,2,1,2,3,4\nTM001,7,3,1,2,3,4\nTM001,7,4,1,2,3,4\n"
        "TM001,7,5,1,2,3,4,x\nTM001,7\n");
    CLimitUpload upload(CLimitUpload::Kind::User, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    for (int user = 1; user <= 3; ++user) {
        Pump(upload);
        upload.Reply(Accepted(user));
    }
    Pump(upload);
    EXPECT_TRUE(upload.IsWaiting()); // the fourth line
    upload.Stop();
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(status, "Upload process stopped. See file for details. (4 Records Processed: 3 "
                      "Successful: 1 Failed)");
    EXPECT_EQ(Written(), "TM001,7,1,1,2,3,4,Success\r\nTM001,7,2,1,2,3,4,Success\r\n"
                         "TM001,7,3,1,2,3,4,Success\r\nTM001,7,4,1,2,3,4\r\nTM001,7,5,1,2,3,4,x\r\n"
                         "TM001,7\r\n");
    // An answer after Stop changes nothing.
    upload.Reply(Accepted(4));
    EXPECT_EQ(posted, 0);
}

// Answers come in the order the lines went out: one that comes after its line's time ran out
// (or after Stop) belongs to that line, and lands on no other.
TEST_F(LimitUploadTest, ALateAnswerLandsOnNoOtherLine) {
    Put("TM001,7,1,1,2,3,4\nTM001,7,2,1,2,3,4\nTM001,7,3,1,2,3,4\nTM001,7,4,1,2,3,4\n");
    CLimitUpload upload(CLimitUpload::Kind::User, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    upload.AnswerOverdue(); // line 1
    Pump(upload);
    ASSERT_EQ(rows.size(), 2u);
    // Line 1's rejection, late: line 2 still waits for its own answer.
    upload.Reply(Rejection(5731, 16273, "Limit exceeds."));
    Pump(upload);
    EXPECT_TRUE(upload.IsWaiting());
    EXPECT_EQ(rows.size(), 2u);
    upload.Reply(Rejection(5731, 16001, "Invalid user."));
    Pump(upload);
    ASSERT_EQ(rows.size(), 3u);
    upload.AnswerOverdue(); // line 3
    Pump(upload);
    // Line 3's acceptance names it; then line 4's own.
    upload.Reply(Accepted(3));
    Pump(upload);
    EXPECT_TRUE(upload.IsWaiting());
    upload.Reply(Accepted(4));
    Pump(upload);
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_EQ(Written(), "TM001,7,1,1,2,3,4,Timed out\r\nTM001,7,2,1,2,3,4,16001\r\n"
                         "TM001,7,3,1,2,3,4,Timed out\r\nTM001,7,4,1,2,3,4,Success\r\n");

    // A line waiting at Stop is owed its answer too: it does not answer the next run's first
    // line, and is left to the page.
    Put("TM001,7,5,1,2,3,4\n");
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    upload.Stop();
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    EXPECT_TRUE(upload.Reply(Rejection(5731, 16273, "Limit exceeds.")));
    Pump(upload);
    EXPECT_TRUE(upload.IsWaiting());
    upload.Stop();
    EXPECT_TRUE(upload.OwesAnswers());
    EXPECT_FALSE(upload.Reply(Accepted(5)));
    EXPECT_FALSE(upload.OwesAnswers());
}

// The results replace the manager's file whole: a write that fails leaves his lines as they
// were, and the upload says it could not write them.
TEST_F(LimitUploadTest, AFailedWriteKeepsTheManagersFile) {
    const QByteArray lines = "TM001,7,1,1,2,3,4\nTM001,7,abc,1,2,3,4\n";
    Put(lines);
    CLimitUpload upload(CLimitUpload::Kind::User, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    fault::ScopedReset disarm;
    fault::FailOnCall("file.write", 1);
    upload.Reply(Accepted(1));
    Pump(upload);
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_EQ(Written(), lines);
    EXPECT_EQ(status, "Upload process finished. Failed to write to file. (2 Records Processed: 1 "
                      "Successful: 1 Failed)");
}

TEST_F(LimitUploadTest, BranchLinesAndTheStoppingAnswer) {
    Put("TM001,12,1,2,3,4,x\nTM001,12,1,2,3,4\nTM001,13,1,2,3,4\nTM001,14,1,2,3,4\nTM001,1\n");
    CLimitUpload upload(CLimitUpload::Kind::Branch, *this);
    ASSERT_TRUE(upload.Start(FilePath("limits.csv")));
    Pump(upload);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].branchId, 12);
    const double lakhs[8] = {};
    const BranchLimitRecord answer = BranchRecord(5717, 12, lakhs);
    upload.Reply(QByteArray(reinterpret_cast<const char*>(&answer), sizeof answer));
    Pump(upload);
    ASSERT_EQ(rows.size(), 2u);
    // The host says stop: the upload ends at that line.
    upload.Reply(Rejection(5717, 16488, "Upload not allowed.", 136));
    EXPECT_FALSE(upload.IsRunning());
    EXPECT_EQ(Written(), "TM001,12,1,2,3,4,33300\r\nTM001,12,1,2,3,4,Success\r\n"
                         "TM001,13,1,2,3,4,16488\r\nTM001,14,1,2,3,4\r\nTM001,1\r\n");
}

} // namespace
