// The give-up data of the Give up Trades dialog: stored trades as list rows and selections, the
// approve, reject and approve-all requests and their pacing under the host's invitations, the
// checks of upload lines and the two result files, the save file's lines.

#include "platform/fs/FileOps.h"
#include "platform/fs/TextFile.h"
#include "posttrade/GiveUpTrdData.h"
#include "services/DataPaths.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/posttrade/GiveUpFixture.h"

namespace {

// Checks CGiveUpTrdData without its dialog. A test stores trades with Add, then reads them back as
// list rows, turns them into request messages, or writes them as save lines that go through the
// upload check again. Requests leave through gHandler to the fixture's link, which keeps their
// bytes for Sent. The window and invitation count of slot 1 and the two result files are shared
// state: SetUp prepares them after the base fixture's own setup, and TearDown detaches the window
// before the base's.
class GiveUpDataTest : public GiveUpFixture {
protected:
    void SetUp() override {
        GiveUpFixture::SetUp();
        gHandler.SetInteractiveWindow(1, &link);
        gHandler.SetInvitationCount(1, 100);
        // Result files are appended to, so entries left by an earlier test would spoil the
        // comparisons of whole files.
        zfs::DeleteFile(CGiveUpTrdData::ErrorFilePath());
        zfs::DeleteFile(CGiveUpTrdData::ApproveFilePath());
    }
    void TearDown() override {
        // gHandler holds the address of link, a member of this object, so it has to let go of it
        // before the fixture is destroyed.
        gHandler.SetInteractiveWindow(1, nullptr);
        gHandler.SetInvitationCount(1, 0);
        GiveUpFixture::TearDown();
    }
    // Posted requests reach link.requests when the queue is run, so it is run first. The result is
    // the live list of the requests so far, not a copy.
    std::vector<QByteArray>& Sent() {
        wintest::DeliverPosted();
        return link.requests;
    }
    static QByteArray FileText(const QString& path) {
        QByteArray bytes;
        zfs::ReadWholeFile(path, 1 << 20, &bytes);
        return bytes;
    }
    // The check of one upload line, with its error entry (if any) written to the error file.
    int Check(const QByteArray& line) {
        QList<QByteArray> fields;
        // The parser's own verdict is not used: a line with too few fields still goes on to
        // ValidateUploadLine, which has to refuse it and write its entry.
        CGiveUpTrdData::ParseUploadLine(line, fields);
        EXPECT_TRUE(data.OpenErrorFile());
        const int result = data.ValidateUploadLine(line, fields);
        data.CloseErrorFile();
        return result;
    }
    // Takes the record as given, not the stored trade, so a test can make a line that no longer
    // agrees with the database, such as a pending line for trade 503, stored as approved.
    static QByteArray SavedLine(const GiveUpRecord& r) {
        GiveUpTradeRow row;
        CGiveUpTrdData::FormatRow({r}, 0, row);
        return CGiveUpTrdData::FormatSaveLine(row);
    }

    win::Final<GiveUpLink> link;
    CGiveUpTrdData data;
};

} // namespace

TEST_F(GiveUpDataTest, StoredTradesBecomeRowsOfTheirSelection) {
    Add(Record(123456789, 1000000000000123)); // pending buy of PART01
    GiveUpRecord sell = Record(2, 7, "PART02", 2);
    SetFieldText(sell.symbol, "NOSUCH"); // no decimals known: 7
    SetFieldText(sell.optionType, "XX"); // a future
    sell.strikePrice = -1;
    sell.type = 7; // no expiry date
    Add(sell);
    GiveUpRecord cancelled = Record(3, 7);
    cancelled.from4510 = 'Y';
    Add(cancelled);
    Add(Record(4, 7, "PART01", 1, 'A'));

    GiveUpRowArray rows;
    // Of the four stored trades two remain: 3 is cancelled and 4 is already approved.
    EXPECT_EQ(data.LoadPendingRows(rows), 1);
    ASSERT_EQ(rows.size(), 2u);
    using C = GiveUpTradeRow;
    const GiveUpTradeRow& first = rows[0].texts[C::kTradeNo] == "2" ? rows[1] : rows[0];
    const GiveUpTradeRow& future = rows[0].texts[C::kTradeNo] == "2" ? rows[0] : rows[1];
    // Trade 123456789 is cut to its first eight digits. Strike and price are stored in units of
    // 1/10000000, so 20014000 shows as 2.0014 and 830025000 as 83.0025, with four decimals for
    // USDINR.
    const std::array<QByteArray, C::kColumns> expected = {
        "12345678", "B",  "BRK01",   "PART01", "OPTCUR", "USDINR", "28JAN2026",       "2.0014",
        "CE",       "25", "83.0025", "P",      "O",      "U",      "1000000000000123"};
    EXPECT_EQ(first.texts, expected);
    EXPECT_EQ(future.texts[C::kExpiry], QByteArray(10, ' '));
    EXPECT_EQ(future.texts[C::kStrike], "");
    EXPECT_EQ(future.texts[C::kOptionType], "");
    EXPECT_EQ(future.texts[C::kPrice], "83.002500"); // seven decimals, cut to 9
    EXPECT_EQ(future.texts[C::kBuySell], "S");

    struct Case {
        GiveUpFilter filter;
        bool known;
        size_t rows;
    };
    // An empty participant does not filter. PART02 with BUY is known but has no row, since its one
    // trade is a sell; PART99 has no trades at all; part01 shows that upper and lower case differ.
    const Case cases[] = {
        {{'P', "ALL", ""}, true, 2},        {{'P', "SELL", ""}, true, 1},
        {{'P', "BUY", "PART02"}, true, 0},  {{'A', "ALL", "PART01"}, true, 1},
        {{'R', "ALL", ""}, true, 0},        {{'P', "ALL", "PART99"}, false, 0},
        {{'P', "ALL", "part01"}, false, 0},
    };
    for (const Case& c : cases) {
        GiveUpRowArray selected;
        EXPECT_EQ(data.LoadFilteredRows(selected, c.filter), c.known)
            << c.filter.participant.data();
        EXPECT_EQ(selected.size(), c.rows) << c.filter.status << c.filter.buySell.data();
    }
    GiveUpRowArray all;
    data.LoadAllRows(all);
    EXPECT_EQ(all.size(), 3u); // the cancelled trade never shows
}

TEST_F(GiveUpDataTest, RequestsCarryTheStoredTradeInTheirLayout) {
    GiveUpRecord r = Record(501, 1000000000000123);
    r.value44 = 9;
    const GiveUpResultMessage approve = BuildGiveUpRequest(r, GiveUpCode::kApprove);
    const QByteArray bytes(reinterpret_cast<const char*>(&approve), sizeof approve);
    ASSERT_EQ(bytes.size(), 122);
    // Header fields are read in the machine's own byte order, while the body's numbers are
    // big-endian: trade 501 is 000001f5 at byte 50.
    EXPECT_EQ(approve.header.transCode, 4500);
    EXPECT_EQ(approve.header.length, 122);
    // Sixteen digits survive as a double here, because whole numbers are exact in it up to 2^53,
    // about 9.0e15.
    EXPECT_EQ(bytes.mid(42, 8).toHex(), "430c6bf5263403d8"); // 1000000000000123.0
    EXPECT_EQ(bytes.mid(50, 4).toHex(), "000001f5");
    EXPECT_EQ(bytes.mid(54, 16), "OPTCURUSDINR    ");
    EXPECT_EQ(bytes.mid(70, 4).toHex(), QByteArray::number(Jan28(), 16).rightJustified(8, '0'));
    EXPECT_EQ(bytes.mid(74, 4).toHex(), "013163b0"); // 20014000
    EXPECT_EQ(bytes.mid(78, 2), "CE");
    EXPECT_EQ(bytes.mid(80, 2).toHex(), "0009");
    EXPECT_EQ(bytes.mid(82, 4).toHex(), "00000019");
    EXPECT_EQ(bytes.mid(86, 4).toHex(), "31792d28"); // 830025000
    // The explicit length takes the closing zero byte into the comparison; a plain literal would
    // end before it.
    EXPECT_EQ(bytes.mid(90, 6), QByteArray("BRK01\0", 6));
    EXPECT_EQ(bytes.mid(96, 4).toHex(), "00010001");
    EXPECT_EQ(bytes.mid(100, 4).toHex(), "00000000");
    EXPECT_EQ(bytes.mid(104, 2), "NO");
    EXPECT_EQ(bytes.mid(107, 15), QByteArray("PART01      \0\0\0", 15));

    // A future goes with strike -1 and "XX", a contract without expiry with expiry -1.
    r.type = 7;
    r.strikePrice = -1;
    SetFieldText(r.optionType, "XX");
    const GiveUpResultMessage reject = BuildGiveUpRequest(r, GiveUpCode::kReject);
    EXPECT_EQ(reject.header.transCode, 4503);
    EXPECT_EQ(FromWire(reject.lExpiry), -1);
    EXPECT_EQ(FromWire(reject.lStrike), -1);
    EXPECT_EQ(QByteArrayView(reject.cOptionType, 2), "XX");

    const GiveUpApproveAllRequest all = BuildGiveUpApproveAll("TM001");
    const QByteArray allBytes(reinterpret_cast<const char*>(&all), sizeof all);
    EXPECT_EQ(allBytes.size(), 46);
    EXPECT_EQ(all.header.transCode, 4513);
    EXPECT_EQ(allBytes.mid(40), QByteArray("TM001\0", 6));
}

TEST_F(GiveUpDataTest, RequestsWaitForInvitationsAndLeaveInOrder) {
    // With one invitation trade 1 leaves at once, and 2 and 3 wait in the pending list. Neither
    // outcome is Failed, so the loop accepts both.
    gHandler.SetInvitationCount(1, 1);
    for (int32_t trade : {1, 2, 3})
        EXPECT_NE(data.SendGiveUpRequest(Record(trade, 7), 4500), CGiveUpTrdData::Sent::Failed);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(data.PendingList().GetCount(), 2);
    gHandler.SetInvitationCount(1, 1);
    data.SendPending();
    gHandler.SetInvitationCount(1, 5);
    data.SendPending();
    ASSERT_EQ(Sent().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FromWire(ReadMessage<GiveUpResultMessage>(Sent()[size_t(i)])->lTradeNumber),
                  i + 1);

    // Over X.25 a request is posted whatever the count; with no window it goes nowhere.
    link.tcp = false;
    gHandler.SetInvitationCount(1, 0);
    EXPECT_EQ(data.SendGiveUpRequest(Record(4, 7), 4500), CGiveUpTrdData::Sent::Posted);
    gHandler.SetInteractiveWindow(1, nullptr);
    EXPECT_EQ(data.SendGiveUpRequest(Record(5, 7), 4500), CGiveUpTrdData::Sent::Failed);
    EXPECT_FALSE(data.SendApproveAll());
}

TEST_F(GiveUpDataTest, ASavedPendingLineUploadsUnchanged) {
    GiveUpRecord future = Record(502, 1000000000000124);
    future.strikePrice = -1;
    SetFieldText(future.optionType, "XX");
    SetFieldText(future.instrumentName, "FUTCUR");
    Add(Record(501, 1000000000000123));
    Add(future);
    const QByteArray option = SavedLine(Record(501, 1000000000000123));
    // Fields are filled with spaces to their column width, and the last one is ten spaces, which
    // makes 17 fields.
    EXPECT_EQ(option, "501     ,B   ,BRK01 ,PART01       ,OPTCUR ,USDINR    ,28 JAN 2026 ,"
                      "2.0014     ,CE ,25           ,83.0025    ,P    ,O   ,U   ,"
                      "1000000000000123,20 JAN 2026 10:01:01,          ");
    QList<QByteArray> fields;
    EXPECT_TRUE(CGiveUpTrdData::ParseUploadLine(option, fields));
    EXPECT_EQ(fields.size(), 17);
    // The parser drops the spaces inside the date as well as the one at its end, which gives the
    // form the list uses.
    EXPECT_EQ(fields[6], "28JAN2026");
    EXPECT_EQ(Check(option), GiveUpUpload::kValid);
    EXPECT_EQ(Check(SavedLine(future)), GiveUpUpload::kValid); // strike -1, "XX"
    // Trade numbers longer than the list's column are saved whole, so the upload finds them.
    for (const int32_t trade : {123456789, 1234567890}) {
        // Ten digits overrun the eight-character field, which then gets no filling. Both numbers
        // fit an int32_t, whose top is 2147483647.
        const GiveUpRecord r = Record(trade, 1000000000000125);
        Add(r);
        const QByteArray line = SavedLine(r);
        EXPECT_TRUE(line.startsWith(QByteArray::number(trade) + ",B   ,BRK01 ,")) << line.data();
        EXPECT_EQ(Check(line), GiveUpUpload::kValid) << trade;
    }
    EXPECT_TRUE(FileText(CGiveUpTrdData::ErrorFilePath()).isEmpty());
}

TEST_F(GiveUpDataTest, UploadLinesThatCannotBeSentGetTheirErrorEntry) {
    Add(Record(501, 1000000000000123));
    GiveUpRecord approved = Record(503, 1000000000000125, "PART01", 1, 'A');
    Add(approved);
    const QByteArray good = SavedLine(Record(501, 1000000000000123));
    struct Case {
        const char* name;
        QByteArray line;
        int result;
        int entry; // the code of its error entry; 0 none
    };
    QByteArray rejected = good;
    // The filling is part of the pattern so that just the status field matches.
    rejected.replace(",P    ,", ",R    ,");
    QByteArray markedA = good;
    markedA.replace(",P    ,", ",a    ,");
    QByteArray unknownTrade = good;
    unknownTrade.replace(0, 3, "777");
    QByteArray unknownParticipant = good;
    unknownParticipant.replace("PART01 ", "PART99 ");
    QByteArray unknownContract = good;
    unknownContract.replace("2.0014", "9.9999");
    QByteArray binary = good;
    // Byte 20 is the comma after BRK01 (9 bytes for the trade number with its comma, 5 for the
    // side, 6 for the broker), so broker and participant run together too.
    binary[20] = '\x01';
    QByteArray longSymbol = good;
    longSymbol.replace("USDINR    ", "USDINRUSDINRX");
    using namespace GiveUpUpload;
    const Case cases[] = {
        {"status R", rejected, kInvalid, kBadTrade},
        {"status a", markedA, kAlreadyDecided, 0},
        {"trade not stored", unknownTrade, kInvalid, kBadTrade},
        {"participant", unknownParticipant, kInvalid, kBadParticipant},
        {"contract", unknownContract, kInvalid, kBadContract},
        {"approved meanwhile", SavedLine(Record(503, 1000000000000125)), kAlreadyDecided, 0},
        {"too few fields", good.left(good.indexOf(",O   ,")), kInvalid, kBadTrade},
        {"a control byte", binary, kInvalid, kBadTrade},
        {"an over-long symbol", longSymbol, kInvalid, kBadContract},
    };
    QByteArray expected;
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.line), c.result) << c.name;
        // Seven of the nine cases add an entry; lines already decided add none. The line break
        // leads the entry, so the file starts with a break and ends with a code.
        if (c.entry) expected += "\r\n" + c.line + QByteArray::number(c.entry);
    }
    // Entries are only ever appended, the line exactly as read and the code right after it.
    EXPECT_EQ(FileText(CGiveUpTrdData::ErrorFilePath()), expected);
    EXPECT_TRUE(m_boxes->Boxes().empty());
}

TEST_F(GiveUpDataTest, ConfirmationsAndRefusalsAreAppendedToTheResultFiles) {
    const QByteArray confirmation = ResultBytes(Record(501, 1000000000000123), 4502, 'A');
    const QByteArray approved =
        CGiveUpTrdData::FormatApprovedLine(*ReadMessage<GiveUpResultMessage>(confirmation));
    // Unlike a save line this one has 16 fields: it ends with the time, without a blank last
    // field, and its price is one space wider.
    EXPECT_EQ(approved, "501     ,B   ,BRK01 ,PART01       ,OPTCUR ,USDINR    ,28 JAN 2026 ,"
                        "2.0014     ,CE ,25           ,83.0025     ,A    ,O   ,U   ,"
                        "1000000000000123,20 JAN 2026 11:00:05");
    // The same line twice makes two entries and counts twice; repeated answers are not dropped at
    // this level.
    EXPECT_TRUE(data.WriteResultLine(approved, GiveUpUpload::kConfirmed));
    EXPECT_TRUE(data.WriteResultLine(approved, GiveUpUpload::kConfirmed));
    EXPECT_EQ(data.ApprovedWritten(), 2);
    EXPECT_EQ(FileText(CGiveUpTrdData::ApproveFilePath()), "\r\n" + approved + "\r\n" + approved);
    EXPECT_TRUE(data.WriteResultLine("a line  ", GiveUpUpload::kRefused));
    EXPECT_EQ(FileText(CGiveUpTrdData::ErrorFilePath()), "\r\na line  999");

    // A result file that cannot be written is reported, not passed over.
    zfs::DeleteFile(CGiveUpTrdData::ApproveFilePath());
    // A folder of the same name makes opening the file fail. The name has to be free first, hence
    // the deletion.
    ASSERT_EQ(zfs::CreateFolder(CGiveUpTrdData::ApproveFilePath()), 0);
    EXPECT_FALSE(data.WriteResultLine(approved, GiveUpUpload::kConfirmed));
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text,
              "Can not open the file " + CGiveUpTrdData::ApproveFilePath());
    // Left standing, the folder would block the approve file for the tests that follow.
    zfs::RemoveFolder(CGiveUpTrdData::ApproveFilePath());
}
