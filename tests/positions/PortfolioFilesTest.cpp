// The portfolio's position files: save and upload with the ".out" file and its error codes,
// all or nothing, and the square-off file in the offline order layout.

#include "offline/OfflineOrderFile.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "tests/positions/PortfolioFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Runs the portfolio's files in both directions: positions gathered from the fake database are
// saved as text, text is uploaded into the cumulative records, and open quantities become offline
// orders that close them. Each test sets up pdb, calls the engine and compares the bytes on disk
// and the records left. An upload writes its \".out\" file, each line followed by an error code or
// nothing, before it replaces the stored records, so one refused line or a failed write leaves
// them as they were. Saved files are bound to the user and branch that made them.
class PortfolioFilesTest : public PortfolioFixture {
protected:
    // Adds an option with strike 64.0054 and four decimals, then two records brought forward and
    // two trades of the day. The client trade of C1 meets the record of C1 in contract, account
    // and participant, so the two must come out as one position.
    void SetUp() override {
        PortfolioFixture::SetUp();
        AddOption(2001, kJan28, 640054000, "CE");
        handlerContracts.AddContractDecimals(2001, "USDINR", 4);
        // Cumulative positions brought forward: a client's and the member's own.
        pdb->cumulative = {Cum("C1", kClientAccount, 4, 3.3), Cum("M1234", kProAccount, 1, 0.8)};
        pdb->trades = {Trade(C(1001), 1, 2, 825000000, kClientAccount, 'P', "C1"),
                       Trade(C(2001), 2, 3, 5000000, kClientAccount, 'P', "C9")};
        for (OrderTradeRecord& t : pdb->trades)
            SetFieldText(t.cParticipant, "P0001");
    }
    // A record brought forward, its buy value given in lakhs. A proprietary record carries the
    // member's own code M1234 as its participant, which the upload demands of PRO lines.
    CumNetPosRecord Cum(const char* account, int16_t proClient, int32_t buyQty, double lakhs) {
        CumNetPosRecord r = CumFuture(buyQty);
        r.buyValue = lakhs;
        r.clientPro = proClient;
        SetFieldText(r.accountCode, account);
        SetFieldText(r.participant, proClient == kProAccount ? "M1234" : "P0001");
        return r;
    }
    // Returns a marker instead of empty bytes when the file cannot be opened, so a test can tell a
    // missing file from an empty one.
    static QByteArray Disk(const char* path) {
        QFile f(zfs::NativePath(QString::fromLatin1(path)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Replaces the whole file; the destructor closes it, so the bytes are there for the engine's
    // read. A failed ASSERT leaves this helper but not the test that called it.
    static void WriteDisk(const char* path, const QByteArray& bytes) {
        QFile f(zfs::NativePath(QString::fromLatin1(path)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The upload of lines as a file, with the ".out" lines it gave.
    int Upload(const QByteArray& text, QList<QByteArray>* out = nullptr) {
        WriteDisk(".\\up.txt", text);
        const int result = portfolio.UploadNetPositionFile(QStringLiteral(".\\up.txt"));
        // Each line ends in a line feed, so split gives one empty piece more: a file of three
        // lines makes a list of four.
        if (out) *out = Disk(".\\up.out").split('\n');
        return result;
    }
    // A valid line of 14 fields: contract in five, buy quantity and value, sell quantity and
    // value, user, branch, side, account and participant. The tests replace one field at a time,
    // so that a refusal can come from that field alone.
    static QByteArray Line(const char* side = "CLI", const char* account = "C1",
                           const char* participant = "P0001", const char* user = "7") {
        return QByteArray("FUTCUR,USDINR,28JAN2026,-1.0000,XX,4,3.3000,0,0.0000,") + user + ",3," +
               side + "," + account + "," + participant;
    }
};

TEST_F(PortfolioFilesTest, SavedPositionsUploadAsTheyWere) {
    // For C1 the file joins 4 lots worth 3.3 lakhs with the day's 2 lots at 82.5, or 1.65 lakhs: 6
    // and 4.95. The option's 3 lots sold at 0.5 are 1500, which is 0.015 lakhs.
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    const QList<QByteArray> lines = Disk(".\\NetPosition.txt").split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              "FUTCUR,USDINR,28JAN2026,-1.0000,XX,6,4.9500000,0,0.0000000,7,3,CLI,C1,P0001\r");
    EXPECT_EQ(lines[1],
              "FUTCUR,USDINR,28JAN2026,-1.0000,XX,1,0.8000000,0,0.0000000,7,3,PRO,M1234,M1234\r");
    EXPECT_EQ(lines[2],
              "OPTCUR,USDINR,28JAN2026,64.0054,CE,0,0.0000000,3,0.0150000,7,3,CLI,C9,P0001\r");

    // The next day.
    pdb->trades.clear();
    // The day's trades had to go first: they are already in the file, and kept beside the uploaded
    // records they would count twice in the next save.
    ASSERT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 0);
    const QList<QByteArray> out = Disk(".\\NetPosition.out").split('\n');
    ASSERT_EQ(out.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], lines[i].chopped(1) + ",\r");
    // The upload replaces the stored records instead of adding to them: two before, three lines,
    // three after.
    ASSERT_EQ(pdb->cumulative.size(), 3u);
    const CumNetPosRecord& r = pdb->cumulative[0];
    EXPECT_EQ(FieldText(r.instrumentName), "FUTCUR");
    EXPECT_EQ(r.expiryDate, kJan28);
    // The -1 of a future is a mark and is stored unscaled, while a real strike is multiplied by
    // 10000000: 64.0054 becomes 640054000.
    EXPECT_EQ(r.strikePrice, -1);
    EXPECT_EQ(r.buyQty, 6);
    EXPECT_DOUBLE_EQ(r.buyValue, 4.95);
    EXPECT_EQ(r.userId, 7);
    EXPECT_EQ(r.branchId, 3);
    EXPECT_EQ(r.clientPro, kClientAccount);
    EXPECT_EQ(FieldText(r.accountCode), "C1");
    EXPECT_EQ(FieldText(r.participant), "P0001");
    EXPECT_EQ(pdb->cumulative[1].clientPro, kProAccount);
    EXPECT_EQ(pdb->cumulative[2].strikePrice, 640054000);
    EXPECT_EQ(pdb->cumulative[2].sellQty, 3);

    // Saved again, the day's file is the same.
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\Again.txt")), 1);
    EXPECT_EQ(Disk(".\\Again.txt").split('\n'), lines);
}

// A symbol holding a comma and quotes stays one field of the saved file, and the file uploads
// as it was, its ".out" lines showing each line as read.
TEST_F(PortfolioFilesTest, ASymbolHoldingACommaAndQuotesComesBackWhole) {
    // No decimals are set for this symbol, so its strike is written with seven, where USDINR gets
    // four.
    pdb->contracts.push_back(Contract(3001, "FUTCUR", "US,\"D\"", kJan28));
    pdb->cumulative.clear();
    pdb->trades = {Trade(pdb->contracts.back(), 1, 2, 825000000, kClientAccount, 'P', "C1")};
    SetFieldText(pdb->trades[0].cParticipant, "P0001");
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    const QByteArray saved = Disk(".\\NetPosition.txt");
    // The symbol is put in quotes because of its comma, and each quote inside it is doubled. Read
    // back, it must again be the six characters US,\"D\".
    EXPECT_EQ(saved,
              "FUTCUR,\"US,\"\"D\"\"\",28JAN2026,-1.0000000,XX,2,1.6500000,0,0.0000000,7,3,CLI,"
              "C1,P0001\r\n")
        << saved.constData();
    pdb->trades.clear();
    ASSERT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 0);
    ASSERT_EQ(pdb->cumulative.size(), 1u);
    EXPECT_EQ(FieldText(pdb->cumulative[0].symbol), "US,\"D\"");
    EXPECT_EQ(pdb->cumulative[0].buyQty, 2);
    EXPECT_EQ(Disk(".\\NetPosition.out"), saved.chopped(2) + ",\r\n");
}

// Values carry a paisa: a premium's last tick comes back from the file as it went in. Files
// written with four decimals are read as well.
TEST_F(PortfolioFilesTest, ValuesComeBackToThePaisa) {
    pdb->cumulative.clear();
    // One lot at 0.5025 is worth 502.50, which is 0.0050250 lakhs. The seventh decimal of a lakh
    // is one paisa; with four decimals the file would say 0.0050 and the value would come back as
    // 500.
    pdb->trades = {Trade(C(2001), 1, 1, 5025000, kClientAccount, 'P', "C9")};
    SetFieldText(pdb->trades[0].cParticipant, "P0001");
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    EXPECT_EQ(Disk(".\\NetPosition.txt"),
              "OPTCUR,USDINR,28JAN2026,64.0054,CE,1,0.0050250,0,0.0000000,7,3,CLI,C9,P0001\r\n");
    pdb->trades.clear();
    ASSERT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 0);
    PositionCriteria all;
    all.branchId = 3;
    all.userId = 7;
    PositionMap map;
    portfolio.GetPositions(all, map, kModelBlackScholes, 725, 0, "SPOT", 1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NEAR(map.begin()->second.buyValue, 502.5, 1e-6);
    // The average is the value over quantity and lot size: 502.5 / (1 * 1000) = 0.5025, the price
    // of the trade.
    EXPECT_NEAR(map.begin()->second.buyAvgPrice, 0.5025, 1e-9);

    ASSERT_EQ(Upload(Line() + "\n"), 0); // four decimals
    EXPECT_DOUBLE_EQ(pdb->cumulative.at(0).buyValue, 3.3);
}

// Two lines of one contract and account are one position: the next save carries both.
TEST_F(PortfolioFilesTest, LinesOfOnePositionAddUp) {
    pdb->trades.clear();
    QList<QByteArray> out;
    // The first two lines differ in quantity and value only and are added into one record, 4 + 6 =
    // 10 and 3.3 + 4.95 = 8.25. The third has another account and stays a record of its own.
    ASSERT_EQ(Upload(Line() + "\n" + Line().replace(",4,3.3000,", ",6,4.9500,") + "\n" +
                         Line("CLI", "C2") + "\n",
                     &out),
              0);
    ASSERT_EQ(out.size(), 4);
    EXPECT_TRUE(out[1].endsWith(",\r"));
    ASSERT_EQ(pdb->cumulative.size(), 2u);
    EXPECT_EQ(pdb->cumulative[0].buyQty, 10);
    EXPECT_NEAR(pdb->cumulative[0].buyValue, 8.25, 1e-12);
    EXPECT_EQ(pdb->cumulative[1].buyQty, 4);

    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    const QList<QByteArray> lines = Disk(".\\NetPosition.txt").split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "FUTCUR,USDINR,28JAN2026,-1.0000,XX,10,8.2500000,0,0.0000000,7,3,CLI,C1,P0001\r");

    // A sum past the quantity's range refuses the line that would make it.
    const QByteArray big = Line().replace(",4,", ",2147483000,");
    ASSERT_EQ(Upload(big + "\n" + big + "\n", &out), -4);
    EXPECT_TRUE(out[0].endsWith(",\r"));
    EXPECT_TRUE(out[1].endsWith(",Err#2202\r"));
}

// Another user's file is refused line by line.
TEST_F(PortfolioFilesTest, AnotherUsersFileIsRefused) {
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    // The file was saved under user 7, so the tenth field of its lines no longer matches the
    // session.
    Session().m_nUserId = 8;
    EXPECT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\NetPosition.txt")), -4);
    const QList<QByteArray> out = Disk(".\\NetPosition.out").split('\n');
    ASSERT_EQ(out.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(out[i].endsWith(",Err#2206\r")) << out[i].toStdString();
}

// A user signed on for another (an alternate logon) saves and uploads under one user id.
TEST_F(PortfolioFilesTest, AnAlternateLogonUploadsItsOwnFile) {
    // Saving and uploading must take the id from the same place; if one used the copy and the
    // other did not, the lines would be refused with Err#2206 as in the test above.
    Session().m_nUserIdCopy = 5;
    ASSERT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 1);
    pdb->trades.clear();
    EXPECT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\NetPosition.txt")), 0);
}

TEST_F(PortfolioFilesTest, EachLineIsHeldToItsFields) {
    // An empty outcome means that the line is accepted. The codes follow the fields from left to
    // right: 2201 the contract, 2202 to 2205 the quantities and values, 2206 the user, 2207 the
    // branch, 2208 the side, 2209 the account, 2210 the participant; 2200 is a line with too many
    // fields.
    struct Case {
        QByteArray line;
        const char* outcome;
    } cases[] = {
        {Line(), ""},
        {Line("pro", "M1234", "M1234"), ""},
        {Line("Cli"), ""},
        {Line() + ",extra", "Err#2200"},
        {Line().replace("USDINR", "USDINRUSDINR"), "Err#2201"},
        {Line().replace("FUTCUR", "FUTCURX"), "Err#2201"},
        {Line().replace(",XX,", ",XXX,"), "Err#2201"},
        {"", "Err#2201"},
        {Line().replace(",4,", ",12345678901,"), "Err#2202"},
        {Line().replace("3.3000", "3.3000001"), ""},
        {Line().replace("3.3000", "3.30000001"), "Err#2203"},
        {Line().replace("3.3000", "12345678.0"), "Err#2203"},
        {Line().replace(",0,0.0000,", ",x,0.0000,"), "Err#2204"},
        {Line().replace(",0.0000,7,", ",-,7,"), "Err#2205"},
        {Line("CLI", "C1", "P0001", "8"), "Err#2206"},
        {Line().replace(",7,3,", ",7,4,"), "Err#2207"},
        {Line("CL"), "Err#2208"},
        {Line("CLI", "ACCOUNT"), "Err#2209"},
        {Line("CLI", "M1234"), "Err#2209"},
        {Line("CLI", "C-1"), "Err#2209"},
        {Line("CLI", "C12345678901"), "Err#2209"},
        {Line("PRO", "C1", "M1234"), "Err#2209"},
        {Line("PRO", "M1234", "P0001"), "Err#2210"},
        {Line("CLI", "C1", "P 1"), "Err#2210"},
        {Line("CLI", "C1", "P0001234567890"), "Err#2210"},
        // 13 fields: an empty participant.
        {Line().chopped(6), "Err#2210"},
    };
    for (const Case& c : cases) {
        QList<QByteArray> out;
        const int result = Upload(c.line + "\n", &out);
        // One line makes the whole file here, so a single code is enough to turn the result into
        // -4.
        EXPECT_EQ(result, *c.outcome ? -4 : 0) << c.line.toStdString();
        ASSERT_EQ(out.size(), 2) << c.line.toStdString();
        EXPECT_TRUE(out[0].endsWith(QByteArray(",") + c.outcome + "\r"))
            << c.line.toStdString() << " -> " << out[0].toStdString();
    }
    QList<QByteArray> out;
    // The \".out\" line is written from the 14 fields and not copied: the surplus field is gone,
    // and a missing one appears as an empty field before the code.
    Upload(Line() + ",extra\n", &out);
    EXPECT_EQ(out[0], Line() + ",Err#2200\r");
    Upload(Line().chopped(6) + "\n", &out);
    EXPECT_EQ(out[0], Line().chopped(6) + ",,Err#2210\r");
}

TEST_F(PortfolioFilesTest, UploadIsAllOrNothing) {
    const std::vector<CumNetPosRecord> before = pdb->cumulative;
    // Compares the records byte by byte, so a change in any field counts, not just in the number
    // of records.
    auto unchanged = [&] {
        return pdb->cumulative.size() == before.size() &&
               std::memcmp(pdb->cumulative.data(), before.data(),
                           before.size() * sizeof(CumNetPosRecord)) == 0;
    };
    QList<QByteArray> out;
    // The first and last lines are valid, yet nothing is stored because of the empty one between
    // them, which is refused as a line without a contract and not skipped.
    EXPECT_EQ(Upload(Line() + "\n\n" + Line() + "\n", &out), -4);
    ASSERT_EQ(out.size(), 4);
    EXPECT_TRUE(out[1].endsWith("Err#2201\r"));
    EXPECT_TRUE(unchanged());
    // Each failure has its own result: -1 for a file that is not there, -2 for one without lines,
    // -4 for refused lines and -5 for a write the database does not take.
    EXPECT_EQ(Upload(""), -2);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\none.txt")), -1);

    // The database refuses the write: the positions stored before stay.
    pdb->refuseWrites = true;
    EXPECT_EQ(Upload(Line() + "\n"), -5);
    EXPECT_TRUE(unchanged());
}

TEST_F(PortfolioFilesTest, TheOutFileReplacesTheFileNamesExtensionOnly) {
    // Only a dot after the last backslash starts an extension, and of several the last one counts:
    // c.d.txt becomes c.d.out, and the dot in dir.v2 is left alone.
    for (const auto& [path, out] :
         {std::pair{".\\up.txt", ".\\up.out"},
          std::pair{".\\dir.v2\\NetPosition", ".\\dir.v2\\NetPosition.out"},
          std::pair{"D:\\a.b\\c.d.txt", "D:\\a.b\\c.d.out"}, std::pair{"pos", "pos.out"}})
        EXPECT_EQ(CPortfolioEngine::OutFileName(QString::fromLatin1(path)),
                  QString::fromLatin1(out));
    // The upload is repeated on disk with a dot in the directory's name, where cutting at the
    // wrong dot would put the file elsewhere.
    QDir().mkpath(zfs::NativePath(QStringLiteral(".\\dir.v2")));
    WriteDisk(".\\dir.v2\\NetPosition", Line() + "\n");
    EXPECT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\dir.v2\\NetPosition")), 0);
    EXPECT_EQ(Disk(".\\dir.v2\\NetPosition.out"), Line() + ",\r\n");
}

TEST_F(PortfolioFilesTest, TheOutFileThatCannotBeMadeIsShown) {
    win::CMessageBoxResponder boxes;
    WriteDisk(".\\up.txt", Line() + "\n");
    // A directory with the name of the \".out\" file stands in its way, so the file cannot be made
    // even though the upload's lines are valid.
    QDir().mkpath(zfs::NativePath(QStringLiteral(".\\up.out")));
    EXPECT_EQ(portfolio.UploadNetPositionFile(QStringLiteral(".\\up.txt")), -3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral("Can not open the out file ")));
}

// A long position of 5 lots closes with a sell of 5 at market; a short one with a buy.
TEST_F(PortfolioFilesTest, SquareOffLinesCloseTheOpenQuantityAtMarket) {
    // Bought 7 and sold 2 leaves C1 long by 5; the option is short by 4 for the member. One line
    // of each direction is expected.
    pdb->trades = {Trade(C(1001), 1, 7, 825000000, kClientAccount, 'P', "C1"),
                   Trade(C(1001), 2, 2, 826000000, kClientAccount, 'P', "C1"),
                   Trade(C(2001), 2, 4, 5000000, kProAccount, 'P', "")};
    SetFieldText(pdb->trades[2].cParticipant, "M1234");
    // The rows only name the contracts. Their quantities are not filled in, so what is to be
    // closed must come from the trades.
    PositionRow futures, option;
    futures.instrument = "FUTCUR";
    futures.symbol = "USDINR";
    futures.expiry = "28JAN2026";
    futures.strike = "-1";
    futures.optionType = "XX";
    option = futures;
    option.instrument = "OPTCUR";
    option.strike = "64.0054";
    option.optionType = "CE";
    PositionCriteria all;
    all.branchId = 3;
    all.userId = 7;
    // ACCOUNT does not narrow the selection: the trades of C1 and those without an account are
    // both squared off.
    all.account = "ACCOUNT";
    ASSERT_EQ(portfolio.GenerateSquareOffFile({futures, option}, QStringLiteral(".\\SquareOff.txt"),
                                              all, kSquareOffIoc),
              0);
    const QByteArray file = Disk(".\\SquareOff.txt");
    // Each order takes a slot of fixed size, which lets the test cut the file into lines by
    // length.
    ASSERT_EQ(file.size(), 2 * offline::kLineSlot);
    const QByteArray sell = file.left(offline::kLineSlot);
    EXPECT_TRUE(sell.endsWith("\r\r\n"));
    using namespace offline;
    auto column = [](const QByteArray& line, Column c) {
        return ColumnTrimmed(line, c).toByteArray();
    };
    EXPECT_EQ(sell.left(13), "1            ");
    EXPECT_EQ(sell.mid(13, 10), ",O,U,1 ,0,");
    EXPECT_EQ(column(sell, col::kSide), "2");
    EXPECT_EQ(column(sell, col::kInstrument), "FUTCUR");
    EXPECT_EQ(column(sell, col::kExpiry), "28JAN2026");
    // The -1 of a future is not written as a strike; the column stays blank.
    EXPECT_EQ(column(sell, col::kStrike), "");
    EXPECT_EQ(column(sell, col::kValidity), "5");
    EXPECT_EQ(column(sell, col::kPrice), "MKT");
    EXPECT_EQ(column(sell, col::kQuantity), "5");
    EXPECT_EQ(column(sell, col::kParticipant), "");
    // The file numbers client as 2 and proprietary as 1, the reverse of kClientAccount and
    // kProAccount in the trades.
    EXPECT_EQ(column(sell, col::kProCli), "2");
    EXPECT_EQ(column(sell, col::kAccount), "C1");
    EXPECT_EQ(ColumnText(sell, col::kOrderTypeFlag), "0 ");
    EXPECT_EQ(column(sell, col::kTerms), "");
    const QByteArray buy = file.mid(offline::kLineSlot);
    EXPECT_EQ(column(buy, col::kSide), "1");
    EXPECT_EQ(column(buy, col::kStrike), "64.0054");
    EXPECT_EQ(column(buy, col::kOptionType), "CE");
    EXPECT_EQ(column(buy, col::kQuantity), "4");
    EXPECT_EQ(column(buy, col::kProCli), "1");
    // A proprietary order names the participant and leaves the account blank; the client's order
    // above does the opposite.
    EXPECT_EQ(column(buy, col::kParticipant), "M1234");
    EXPECT_EQ(column(buy, col::kAccount), "");

    // The offline order file reads the lines back as orders.
    COfflnOrderFile offlineFile;
    std::vector<OfflineOrderRow> rows;
    ASSERT_EQ(offlineFile.LoadFile(QStringLiteral(".\\SquareOff.txt"), rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].quantity, "5");
    EXPECT_EQ(rows[0].price, "MKT");
}

TEST_F(PortfolioFilesTest, FlatOrNoPositionsWriteNoSquareOff) {
    pdb->trades = {Trade(C(1001), 1, 2, 825000000), Trade(C(1001), 2, 2, 826000000)};
    PositionRow row;
    row.instrument = "FUTCUR";
    row.symbol = "USDINR";
    row.expiry = "28JAN2026";
    row.strike = "-1";
    row.optionType = "XX";
    PositionCriteria all;
    all.branchId = 3;
    all.userId = 7;
    // The results tell two cases apart: 2 when the chosen contracts have nothing open, here 2
    // bought against 2 sold, and 3 when no row was chosen.
    EXPECT_EQ(portfolio.GenerateSquareOffFile({row}, QStringLiteral(".\\SquareOff.txt"), all, 0),
              2);
    EXPECT_EQ(portfolio.GenerateSquareOffFile({}, QStringLiteral(".\\SquareOff.txt"), all, 0), 3);
    EXPECT_EQ(Disk(".\\SquareOff.txt"), "<missing>");
    // Without the sell the position is open by 2 again, so the next call gets as far as the file
    // and fails on its path with 1.
    pdb->trades.pop_back();
    EXPECT_EQ(portfolio.GenerateSquareOffFile({row}, QStringLiteral("Q:\\no\\such\\SquareOff.txt"),
                                              all, 0),
              1);
}

// The dealer's file stays as it was when there is nothing to write into it or the write fails:
// the saved positions, an upload's ".out" file and the square-off file. A failed ".out" stores
// nothing and is told.
TEST_F(PortfolioFilesTest, NothingToWriteOrAFailedWriteKeepsTheFile) {
    win::CMessageBoxResponder boxes;
    const QByteArray mine = "the dealer's own lines\r\n";
    PositionRow open;
    open.instrument = "FUTCUR";
    open.symbol = "USDINR";
    open.expiry = "28JAN2026";
    open.strike = "-1";
    open.optionType = "XX";
    PositionCriteria all;
    all.branchId = 3;
    all.userId = 7;
    const std::vector<CumNetPosRecord> stored = pdb->cumulative;
    // One way to write each of the three files, with the result expected when that write fails.
    struct Case {
        const char* file;
        std::function<int()> write;
        int failed;
    } cases[] = {
        {".\\NetPosition.txt",
         [&] { return portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")); },
         SaveResult::kNotSaved},
        {".\\up.out",
         [&] {
             // The input is written anew on each run, with plain QFile, while the fault is armed;
             // the fault is meant for the engine's own write of the \".out\" file.
             WriteDisk(".\\up.txt", Line() + "\n");
             return portfolio.UploadNetPositionFile(QStringLiteral(".\\up.txt"));
         },
         UploadResult::kNoOutFile},
        {".\\SquareOff.txt",
         [&] {
             return portfolio.GenerateSquareOffFile({open}, QStringLiteral(".\\SquareOff.txt"), all,
                                                    0);
         },
         SquareOffResult::kCannotOpen},
    };
    // A new file is first written beside the old one and then renamed over it. Failing either step
    // must leave the dealer's bytes, so each is tried with each of the three files.
    for (const char* point : {"file.write", "file.rename"}) {
        for (const Case& c : cases) {
            WriteDisk(c.file, mine);
            // Armed after WriteDisk and disarmed at the end of each round, so one case's fault
            // cannot reach the next.
            fault::ScopedReset disarm;
            fault::FailOnCall(point, 1);
            EXPECT_EQ(c.write(), c.failed) << c.file << " " << point;
            EXPECT_EQ(Disk(c.file), mine) << c.file << " " << point;
        }
    }
    EXPECT_EQ(pdb->cumulative.size(), stored.size());
    // Six failures but two boxes: only the upload tells the user itself, once for each point,
    // while the other two leave it to their result.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Can not open the out file .\\up.out"));
    // No temporary file stays behind after the failed writes.
    EXPECT_EQ(QDir().entryList({QStringLiteral("*.tmp*")}, QDir::Files), QStringList());

    // Nothing to save, nothing to square off.
    pdb->trades.clear();
    pdb->cumulative.clear();
    EXPECT_EQ(portfolio.SaveNetPositionFile(QStringLiteral(".\\NetPosition.txt")),
              SaveResult::kNoPositions);
    EXPECT_EQ(Disk(".\\NetPosition.txt"), mine);
    EXPECT_EQ(portfolio.GenerateSquareOffFile({open}, QStringLiteral(".\\SquareOff.txt"), all, 0),
              SquareOffResult::kNothingWritten);
    EXPECT_EQ(Disk(".\\SquareOff.txt"), mine);
}

} // namespace
