// The master-file upload: how lines are split into their images, how contract lines are added,
// rewritten and deleted with their report lines, and whole files with their report.

#include "localdb/MasterFileUpload.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <map>
#include <string>

namespace {

using Fields = std::map<int, std::string>;

// A master line of `count` fields joined by '|', the fields not given empty.
std::string Join(const Fields& fields, int count) {
    // Fields count from 1, the same numbers the split functions return for a refused field. The
    // bar goes before every field but the first, so empty fields keep their place: fields 1 =
    // "1001" and 3 = "X" with a count of 4 give "1001||X|". Fields beyond the count are left out.
    std::string line;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) line += '|';
        if (auto it = fields.find(i); it != fields.end()) line += it->second;
    }
    return line;
}

// A currency future's contract line.
std::string MasterLine(int token, const char* symbol, const char* updateTime, Fields more = {}) {
    // Defaults for a line that loads. The tests vary field 10 (decimals), 48 (update time), 54
    // (name) and 69 (delete flag), and fields 14, 24 and 29 for assets.
    Fields f{{1, std::to_string(token)},
             {2, "1"},
             {3, "FUTCUR"},
             {4, symbol},
             {5, "XX"},
             {7, "1390000000"},
             {8, "-1"},
             {9, "XX"},
             {10, "4"},
             {32, "1000"},
             {33, "25000"},
             {48, updateTime},
             {52, "1000"},
             {54, "US DOLLAR"}};
    // Assigning by key lets an entry of `more` replace a default, and an empty text blanks it:
    // {10, ""} gives a line without decimals.
    for (const auto& [k, v] : more)
        f[k] = v;
    return Join(f, 69);
}

// Tests the upload at three levels: the split functions alone, single lines passed through Load to
// the two database operations with a report the test opened, and whole files on drive D run
// through CMasterFileUpload. The stored records, the report text and the recorded message boxes
// are then compared with what the lines should have caused.
class MasterFileUploadTest : public ReferenceDbFixture {
protected:
    static QString Native(const char* name) {
        return zfs::NativePath(QStringLiteral("D:\\") + QLatin1String(name));
    }
    static void WriteFile(const char* name, const std::string& text) {
        QFile f(Native(name));
        // Opened without text translation, so the line ends of a test's text reach the upload as
        // written. A failed open ends this helper but not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    // An unreadable report comes back empty. The tests call this after the upload object has gone
    // out of scope, when it no longer writes to the file.
    static QByteArray ReportText() {
        QFile f(Native(CMasterFileUpload::kReportFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static ContractRecord Stored(int32_t token) {
        ContractRecord c{};
        // No test stores token -7, so finding it afterwards means that the lookup filled in
        // nothing.
        c.token = -7;
        gLocalDB->GetSecRecordByToken(token, &c);
        return c;
    }
    static ContractLine Image(const std::string& line) {
        ContractLine image;
        EXPECT_EQ(CMasterFileUpload::SplitContractLine(line, &image), 0);
        return image;
    }
    // One contract line through the two operations, as the upload stores it.
    static int16_t Load(const std::string& line, zfs::TextFile* report) {
        const ContractLine image = Image(line);
        ContractRecord buffer{};
        const int32_t token = TextNumber(ContractText(image, 0));
        // The result of the lookup becomes the mode of the update: 0 rewrites a stored contract,
        // -1 or -2 goes on with one that is not there.
        const int16_t found = gLocalDB->GetContractInfo(token, &buffer);
        // Other results, such as -3 for a refused read lock, say nothing about whether the token
        // is stored, so they are returned before anything is written.
        if (found != 0 && found != -1 && found != -2) return found;
        return gLocalDB->UpdateContractData(token, &image, found, report);
    }
    // The boxes raised so far, all of them error boxes: text and caption.
    std::vector<std::pair<std::string, std::string>> ErrorBoxes() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const win::MessageBoxRecord& b : BoxRecords()) {
            // The type is checked here once for all callers, which then compare text and caption
            // alone.
            EXPECT_EQ(b.type, win::MB_OK | win::MB_ICONERROR);
            out.emplace_back(b.text.toStdString(), b.caption.toStdString());
        }
        return out;
    }
    static QByteArray Date() { return gHandler.GetSystemDateText().toLatin1(); }
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Opening a file for writing does not create its folder, so the folder has to exist before
        // WriteFile runs.
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\"))));
    }
};

} // namespace

TEST_F(MasterFileUploadTest, LinesAreSplitIntoTheirColumnsAndOverlongFieldsRefused) {
    // Participant lines: a short line leaves its last columns blank; one-character fields take
    // their first character; a field as long as its column fits, one more is refused.
    struct Case {
        // The columns are 13, 26, 1, 1 and 15 bytes wide. The three text columns keep a byte for
        // the NUL, so 12, 25 and 14 characters fit; "SX" is cut to "S" without being refused. A
        // refusal returns the field's number: 1 leaves the image blank, 5 leaves the four columns
        // before it filled.
        const char* line;
        int refused;
        const char* image; // the image, NULs shown as '~', blanks after the last text left out
    } cases[] = {
        {"P1|ALPHA", 0, "P1~          ALPHA~"},
        {"P1|A|SX|NO|123", 0, "P1~          A~                        SN123~"},
        {"P1|A||", 0, "P1~          A~"},
        {"123456789012|1234567890123456789012345|S|Y|12345678901234", 0,
         "123456789012~1234567890123456789012345~SY12345678901234~"},
        {"1234567890123|A", 1, ""},
        {"P1|A|S|Y|123456789012345", 5, "P1~          A~                        SY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParticipantLine image;
        EXPECT_EQ(CMasterFileUpload::SplitParticipantLine(c.line, &image), c.refused);
        QByteArray shown(reinterpret_cast<const char*>(&image), sizeof image);
        // A NUL would end the expected literal early, so it is made visible before the comparison.
        shown.replace('\0', '~');
        // Padding the expected text to the full image size makes the comparison cover every byte,
        // including the blanks of columns that were not given.
        EXPECT_EQ(shown.toStdString(),
                  QByteArray(c.image).leftJustified(sizeof image, ' ').toStdString());
    }

    // Contract lines: column 21 holds the symbol again without its trailing blanks, and the
    // symbol of field 4 takes the last columns with its NUL in the image's last byte.
    ContractLine line;
    // The symbol has 10 characters with its blanks, the most its column takes beside the NUL. It
    // ends up twice in the image: trimmed from byte 21 and untrimmed from byte 503.
    ASSERT_EQ(CMasterFileUpload::SplitContractLine(MasterLine(1001, "USDINR    ", "5"), &line), 0);
    EXPECT_EQ(QByteArray(line.text + 21, 7), QByteArray("USDINR\0", 7));
    EXPECT_EQ(QByteArray(line.text + 503, 11), QByteArray("USDINR    \0", 11));
    // The 4 of field 10 lands in byte 63. Byte 502, the last one before the symbol's column, stays
    // blank for this line.
    EXPECT_EQ(line.text[63], '4');
    EXPECT_EQ(line.text[502], ' ');
    // Eleven characters leave no room for the NUL, so field 4 is refused, and the 26 characters in
    // the next call get field 54 refused.
    EXPECT_EQ(CMasterFileUpload::SplitContractLine(MasterLine(1001, "USDINRUSDIN", "5"), &line), 4);
    EXPECT_EQ(CMasterFileUpload::SplitContractLine(
                  MasterLine(1001, "USDINR", "5", {{54, std::string(26, 'N')}}), &line),
              54);

    // A combination symbol may fill its 11 columns, then without a NUL; the image ends there.
    CombContractLine comb;
    EXPECT_EQ(CMasterFileUpload::SplitCombContractLine(Join({{1, "1001"}, {13, "EURUSDJPYIN"}}, 13),
                                                       &comb),
              0);
    // Read with an explicit length, because a symbol that fills its column has no NUL to stop at.
    EXPECT_EQ(QByteArray(comb.combinationSymbol, 11), "EURUSDJPYIN");
    EXPECT_EQ(CMasterFileUpload::SplitCombContractLine(Join({{13, "EURUSDJPYINR"}}, 13), &comb),
              13);
    SpreadContractLine spread;
    EXPECT_EQ(CMasterFileUpload::SplitSpreadContractLine(Join({{9, "12345678"}}, 29), &spread), 9);
}

TEST_F(MasterFileUploadTest, ContractLinesAreAddedRewrittenAndDeletedWithTheirReport) {
    zfs::TextFile report;
    ASSERT_EQ(report.open(QStringLiteral(".\\report.out"), zfs::TextFile::Mode::Write), 0);
    const auto reported = [&] {
        // Lines still buffered in the report would be missing from the file, so they are written
        // out before it is read through a second handle.
        report.flush();
        QFile f(workFolder() + QStringLiteral("/report.out"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().replace("\r\n", "\n") : QByteArray();
    };
    QByteArray expected;
    // The update time decides: after 100 is stored, a second 100 and a 99 change nothing, and 200
    // rewrites. Doing nothing also answers 0, so the report is what tells these cases apart. The
    // line with 99 also carries other decimals, which must not reach the record.
    struct Step {
        const char* what;
        std::string line;
        const char* reported;
    } steps[] = {
        {"a new contract is added", MasterLine(1001, "USDINR", "100"), "USDINR XX Added to LDB.\n"},
        {"the same line again changes nothing", MasterLine(1001, "USDINR", "100"), ""},
        {"an older one neither", MasterLine(1001, "USDINR", "99", {{10, " "}}), ""},
        {"a new token marked for deletion adds nothing",
         MasterLine(1002, "EURINR", "100", {{69, "Y"}}), ""},
        {"a later update time rewrites", MasterLine(1001, "USDINR", "200", {{10, ""}}),
         "USDINR XX Updated in LDB.\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(Load(s.line, &report), 0);
        expected += s.reported;
        // The whole report is compared after every step, so a step with an empty text proves that
        // it wrote no line.
        EXPECT_EQ(reported(), expected);
    }
    EXPECT_EQ(Stored(1002).token, -7);
    ContractRecord c = Stored(1001);
    EXPECT_EQ(c.updateTime, 200);
    EXPECT_EQ(c.priceDecimals, 0); // a blank decimals column
    // The blank inside "US DOLLAR" is dropped, not just those at its end.
    EXPECT_STREQ(c.securityName, "USDOLLAR");
    EXPECT_STREQ(c.symbolCode, "USDINR");
    EXPECT_EQ(c.multiplier, 1000);
    EXPECT_EQ(c.tickerBits, 15);

    // The loader sets the ticker bits again over a user's choice; decimals "4" give 4.
    c.tickerBits = 2;
    const int32_t token = 1001;
    const DbTaskBlock& b = Block(-1);
    // RecWrite takes no key: it writes over the record that KeyFind has just made current, so the
    // find has to come first. As c was read from the store, the ticker bits are the one value that
    // changes.
    ASSERT_EQ(zdb::KeyFind(ComKey::SECURITY_TOKEN, &token, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(zdb::RecWrite(&c, b.task, b.dbn), zdb::kOkay);
    // The time has to be later than the stored 200, otherwise the line would be skipped and the
    // bits would stay 2.
    EXPECT_EQ(Load(MasterLine(1001, "USDINR", "300"), &report), 0);
    c = Stored(1001);
    EXPECT_EQ(c.priceDecimals, 4);
    EXPECT_EQ(c.tickerBits, 15);

    // A delete of a stored contract.
    EXPECT_EQ(Load(MasterLine(1001, "USDINR", "400", {{69, "Y"}}), &report), 0);
    EXPECT_EQ(Stored(1001).token, -7);
    // One line from the rewrite at 300 and one from the delete at 400. The delete reports no
    // update although its time is later too.
    expected += "USDINR XX Updated in LDB.\nUSDINR XX Deleted from LDB.\n";
    EXPECT_EQ(reported(), expected);
    EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(MasterFileUploadTest, ARefusedLockStoresNothingAndSaysSo) {
    zfs::TextFile report;
    ASSERT_EQ(report.open(QStringLiteral(".\\report.out"), zfs::TextFile::Mode::Write), 0);
    // Stored before any lock is refused, so that the rewrite below has a contract to fail on.
    ASSERT_EQ(Load(MasterLine(1001, "USDINR", "100"), &report), 0);
    ContractRecord buffer{};
    {
        // The read lock refused: no answer about the token.
        LockHeldElsewhere held(ComRec::SECURITY, LockHeldElsewhere::Reading);
        EXPECT_EQ(gLocalDB->GetContractInfo(1001, &buffer), -3);
        // A token that is not stored also gives -3, so a caller cannot take a refused lock for
        // "not found" and go on to add it.
        EXPECT_EQ(gLocalDB->GetContractInfo(1002, &buffer), -3);
    }
    struct Case {
        const char* what;
        std::string line;
        // The value the lookup would have given: -1 for a contract to add, 0 for one to rewrite.
        int mode;
    } cases[] = {
        {"an add", MasterLine(1002, "EURINR", "100"), -1},
        {"a rewrite", MasterLine(1001, "USDINR", "200"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContractLine image = Image(c.line);
        LockHeldElsewhere held(ComRec::SECURITY, LockHeldElsewhere::Writing);
        // The token argument is 0, yet the report names each contract: the names come from the
        // line's image.
        EXPECT_EQ(gLocalDB->UpdateContractData(0, &image, c.mode, &report), -3);
    }
    report.flush();
    QFile f(workFolder() + QStringLiteral("/report.out"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().replace("\r\n", "\n"),
              "USDINR XX Added to LDB.\n"
              "EURINR XX Not stored in LDB: the database was locked.\n"
              "USDINR XX Not stored in LDB: the database was locked.\n");
    EXPECT_EQ(Stored(1002).token, -7);
    // The time of the first load remains, so the refused rewrite left the record as it was.
    EXPECT_EQ(Stored(1001).updateTime, 100);
}

TEST_F(MasterFileUploadTest, SecurityLinesLoadIntoContractRecords) {
    SecurityLine line;
    // The image is built by hand, blank first like one from a split, since a column without a
    // value holds blanks and not NULs.
    std::memset(line.text, ' ', sizeof line.text);
    const auto put = [&](int column, const char* text) {
        // The terminating NUL is copied along and ends the column's text before the blanks behind
        // it. The one-byte columns below are set directly, because a NUL would spill into the next
        // column.
        std::memcpy(line.text + column, text, std::strlen(text) + 1);
    };
    put(0, "22");
    put(6, "ACME");
    put(17, "EQ");
    line.text[20] = '2';
    put(22, "12.75");
    put(70, "50");
    put(90, "ACME  CORP LTD");
    put(154, "99.9");
    line.text[266] = '1';
    line.text[269] = '1';
    line.text[238] = '1';
    put(297, "77");
    line.text[307] = 'N';
    put(308, "1000");
    ContractRecord r{};
    // A value from before the load shows whether the loader clears the record or leaves members it
    // does not set.
    r.multiplier = 9;
    gLocalDB->LoadDBObjectSecurity(&r, &line);
    EXPECT_EQ(r.token, 22);
    EXPECT_STREQ(r.instrumentName, "DEBNTR");
    EXPECT_STREQ(r.symbol, "ACME");
    EXPECT_STREQ(r.series, "EQ");
    EXPECT_STREQ(r.optionType, "XX");
    EXPECT_EQ(r.expiryDate, -1);
    EXPECT_EQ(r.value96, 12.75);
    EXPECT_EQ(r.regularLot, 50);
    EXPECT_STREQ(r.securityName, "ACMECORPLTD");
    // "99.9" is cut to 99, not rounded, while the "12.75" checked above keeps its decimals.
    EXPECT_EQ(r.value104, 99);
    EXPECT_EQ(r.interestDividendIndicator, '3');
    EXPECT_EQ(r.indicatorB, '2');
    EXPECT_EQ(r.updateTime, 77);
    EXPECT_EQ(r.faceValue, 1000);
    EXPECT_EQ(r.multiplier, 9); // not set by this loader
    // Mode -1 adds the contract without a report to write to. It is stored under token 22 from the
    // line, not under the 0 passed here.
    EXPECT_EQ(gLocalDB->UpdateSecurityData(0, &line, -1, nullptr), 0);
    EXPECT_STREQ(Stored(22).symbol, "ACME");
}

TEST_F(MasterFileUploadTest, FilesLoadInOrderAndTheReportSaysWhatHappened) {
    // The header's first word is what counts: text after "ZOVACD" is accepted, while the
    // lower-case "zovacd" of the combination file below gets that file refused.
    const std::string header = "ZOVACD master files of the day\n";
    WriteFile(CMasterFileUpload::kParticipantFile, header + "P1|ALPHA|S|N|100\nP2|BETA||\n");
    // Assets: token 500 a government security, 501 another kind of asset.
    WriteFile(CMasterFileUpload::kContractFile,
              header + MasterLine(500, "GS2030", "100", {{14, "726"}, {24, "2"}, {29, "99"}}) +
                  "\n" + MasterLine(501, "OTHER", "100", {{24, "1"}}) + "\n" +
                  MasterLine(1001, "USDINR", "100") + "\r\n");
    WriteFile(CMasterFileUpload::kCombFile, "zovacd\n" + Join({{1, "1001"}}, 13) + "\n");
    // Puts one record in the table, so that a file which emptied it before its header was checked
    // would be noticed.
    StoreBlank<sizeof(CrossCurrContractRecord)>(ComRec::CROSS_CURR_CONTRACT);
    {
        // The four calls share one report, so their order fixes the order of its sections. No
        // spread file was written, which gives the case of a file that cannot be opened.
        CMasterFileUpload upload('D');
        EXPECT_TRUE(upload.UploadParticipantFile(CMasterFileUpload::kFromDrive));
        EXPECT_TRUE(upload.UploadContractFile());
        EXPECT_FALSE(upload.UploadSpreadContractFile());
        EXPECT_FALSE(upload.UploadCombContractFile());
    }
    const QByteArray d = Date();
    const QByteArray stars = "*************************************************************\r\n";
    EXPECT_EQ(ReportText(),
              "\r\n CD Participant Updation Started at on " + d + "\r\n" + stars +
                  "P1 Added to LDB.\r\nP2 Added to LDB.\r\n\r\n" + stars +
                  "UPDATION OF CD PARTICIPANT FILE COMPLETED SUCCESSFULLY. " + d + "\r\n" + stars +
                  "\r\nContract Updation Started at on " + d + "\r\n" + stars +
                  "GS2030 GS Added to LDB.\r\nUSDINR XX Added to LDB.\r\n\r\n" + stars +
                  "UPDATION OF CONTRACT FILE COMPLETED SUCCESSFULLY. " + d + "\r\n" + stars +
                  "Program Over\r\n\r\nCould not open cd_spd_contract.txt file \r\n"
                  "D:\\cd_spd_contract.txtProgram Aborted" +
                  d + "\r\nD:\\cd_comb_contract.txt file is not for Zova-CDS \r\nProgram Aborted " +
                  d);
    // Field 29 goes into both records: as the contract's last trading date and as the asset's
    // maturity date.
    EXPECT_EQ(Stored(500).lastTradingDate, 99);
    EXPECT_STREQ(Stored(500).series, "GS");
    EXPECT_EQ(Stored(501).token, -7);
    AssetRecord asset{};
    ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(500, &asset), 0);
    EXPECT_STREQ(asset.name, "GS2030");
    // The coupon of field 14 is taken as it stands: "726" becomes 726.0 without scaling.
    EXPECT_EQ(asset.couponRate, 726.0);
    EXPECT_EQ(asset.maturityDate, 99);
    // A wrong header leaves the combination table as it was, with its box.
    EXPECT_EQ(Count(ComRec::CROSS_CURR_CONTRACT), 1);
    // The missing spread file is mentioned in the report without a box, so the single box belongs
    // to the wrong header.
    ASSERT_EQ(ErrorBoxes().size(), 1u);
    EXPECT_EQ(ErrorBoxes()[0].first, "Invalid or corrupt cd_crosscurr_contract.txt File");
    EXPECT_EQ(ErrorBoxes()[0].second, "Zova-CDS");
}

TEST_F(MasterFileUploadTest, ABadLineStopsItsFileKeepingTheLinesBeforeIt) {
    const std::string header = "ZOVACD\n";
    const auto spread = [](const char* leg1, const char* flag) {
        return Join({{1, leg1}, {2, "1002"}, {3, "FUTCUR"}, {29, flag}}, 29) + "\n";
    };
    // "X" is neither a set nor an unset delete flag. The line before it stays stored and the one
    // after it is not read, which leaves a count of 1.
    WriteFile(CMasterFileUpload::kSpreadFile,
              header + spread("1001", "N") + spread("1003", "X") + spread("1004", "N"));
    WriteFile(CMasterFileUpload::kContractFile,
              header + MasterLine(1001, "USDINR", "1") + "\n" +
                  MasterLine(1002, "EURINR", "1", {{54, "A VERY LONG SECURITY NAME TOO LONG"}}) +
                  "\n" + MasterLine(1003, "GBPINR", "1") + "\n");
    // An empty file has no header to recognise and is refused like one with a wrong header.
    WriteFile(CMasterFileUpload::kParticipantFile, "");
    {
        CMasterFileUpload upload('D');
        EXPECT_FALSE(upload.UploadSpreadContractFile());
        EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 1);
        EXPECT_FALSE(upload.UploadContractFile());
        EXPECT_EQ(Stored(1001).token, 1001);
        EXPECT_EQ(Stored(1003).token, -7);
        EXPECT_FALSE(upload.UploadParticipantFile(CMasterFileUpload::kFromDrive));
    }
    // In the order of the three calls. The captions differ from file to file and are compared
    // exactly.
    const std::vector<std::pair<std::string, std::string>> boxes{
        {"Invalid Character in Delete flag in Spread Contract file ", "Zova-CDS"},
        {"Field 54 of line 3 is longer than its column in D:\\cd_contract.txt", "ZOVA-CDS"},
        {"Invalid or corrupt CD participant File D:\\cd_participant.txt", "ZovaCD"}};
    EXPECT_EQ(ErrorBoxes(), boxes);
    EXPECT_TRUE(ReportText().contains(
        "\r\nD:\\cd_contract.txt line 3 field 54: longer than its column. Line refused. Program "
        "Aborted.\r\n"));
    EXPECT_TRUE(ReportText().endsWith("\r\n Invalid or corrupt participant File "
                                      "D:\\cd_participant.txt"));
}

TEST_F(MasterFileUploadTest, ABatchTheDatabaseDidNotKeepIsStoredAgainLineByLine) {
    // Declared before the fault is armed, so the fault is cleared however the test ends and cannot
    // reach the next one.
    fault::ScopedReset disarm;
    WriteFile(CMasterFileUpload::kContractFile, "ZOVACD\n" + MasterLine(1001, "USDINR", "1") +
                                                    "\n\n" + MasterLine(1002, "EURINR", "1") +
                                                    "\n");
    // Just the first commit fails, the one for the whole batch; those of the second pass go
    // through.
    fault::FailOnCall("db.commit", 1);
    {
        CMasterFileUpload upload('D');
        EXPECT_TRUE(upload.UploadContractFile());
    }
    EXPECT_EQ(Stored(1001).token, 1001);
    EXPECT_EQ(Stored(1002).token, 1002);
    const QByteArray report = ReportText();
    // Both contracts are reported twice: lines are reported as they are stored, before the commit.
    // The second pass says "Added" again because nothing of the failed batch was kept.
    EXPECT_TRUE(report.contains("USDINR XX Added to LDB.\r\nEURINR XX Added to LDB.\r\n"
                                "\r\nThe database did not keep lines 2 to 4: they are stored "
                                "again one by one.\r\nUSDINR XX Added to LDB.\r\nEURINR XX Added "
                                "to LDB.\r\n"))
        << report.toStdString();
}

TEST_F(MasterFileUploadTest, ARefusedLockStopsTheFileWithItsReport) {
    WriteFile(CMasterFileUpload::kContractFile, "ZOVACD\n" + MasterLine(1001, "USDINR", "1") +
                                                    "\n" + MasterLine(1002, "EURINR", "1") + "\n");
    {
        CMasterFileUpload upload('D');
        // Held while the file loads and released before the upload object goes, so the reads after
        // the block are not refused.
        LockHeldElsewhere held(ComRec::SECURITY, LockHeldElsewhere::Writing);
        EXPECT_FALSE(upload.UploadContractFile());
    }
    // The report ends right after the first contract's refusal: the upload stops there and does
    // not try 1002, since a later success would leave a gap in the loaded lines.
    EXPECT_TRUE(ReportText().endsWith(
        "USDINR XX Not stored in LDB: the database was locked.\r\nError in Updating the  "
        "Database of Contract.Program Aborted."))
        << ReportText().toStdString();
    EXPECT_EQ(ErrorBoxes(), (std::vector<std::pair<std::string, std::string>>{
                                {"Error in Updating the Database", "ZOVA-CDS"}}));
    EXPECT_EQ(Stored(1001).token, -7);
    EXPECT_EQ(Stored(1002).token, -7);
}
