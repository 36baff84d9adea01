/*
 * Tests the report generators of two markets: how they format prices and texts, open, expand,
 * print and prune report files, and lay out the download request. The fixture swaps the print
 * spooler for one that records jobs in m_jobs as a name and its bytes, so a test can put a file in
 * a market's folder, call the generator and compare what was spooled. A message-box responder
 * records the boxes shown and gives answers that were queued beforehand. The spooler maker and the
 * exchange clock are set through static calls, so the fixture resets both after a test.
 */
#include "platform/win/MessageBox.h"
#include "reports/DerivReportGenerator.h"
#include "services/ExchangeTime.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/PrintService.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TextPrinter.h"

#include <QDir>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The capital market's generator as far as the base goes.
class CmTestGenerator : public CReportGenerator {
public:
    // The 0 is the market number. It makes the base format prices with two decimals and call
    // market type 3 RETDEBT MARKET, where the derivatives generator has seven decimals and SPOT
    // MARKET.
    CmTestGenerator() : CReportGenerator(0) {}
    // No test here feeds packets to this generator, so its overrides can be empty.
    void ProcessReportHeader(QByteArrayView) override {}
    int DispatchReportPacket(QByteArrayView, int) override { return -1; }
    void PrintFootnote(QByteArrayView) override {}
};

class ReportGeneratorTest : public ReportSandbox {
protected:
    void SetUp() override {
        ReportSandbox::SetUp();
        // The maker captures the fixture and the spooler writes to its m_jobs, so the maker must
        // not stay installed once the fixture is gone.
        CPrinterDC::SetSpoolerMaker(
            [this] { return std::make_unique<ReportListSpooler>(&m_jobs); });
    }
    void TearDown() override {
        CPrinterDC::SetSpoolerMaker({});
        // A test that pins the time would otherwise pass its clock on to the tests that run after
        // it.
        ExchangeTime::SetClock({});
        ReportSandbox::TearDown();
    }
    static QString CdFolder() { return QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\"); }
    static QString CmFolder() { return QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\"); }
    // A failed ASSERT returns from this helper only; the calling test goes on without the folders.
    static void MakeFolders() {
        // QDir needs a path of the host system, so the Windows-style folder goes through
        // zfs::NativePath first.
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(CdFolder())));
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(CmFolder())));
    }
    // Reads the file without text translation, so carriage returns stay in the bytes. If it cannot
    // be opened the test is marked failed but goes on with an empty array, because an ASSERT
    // cannot be used in a function that returns a value.
    static QByteArray GoldenBytes(const char* name) {
        QFile f(SourcePath("tests/reports/goldens/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    SpooledJobs m_jobs;
};

TEST_F(ReportGeneratorTest, TextsAndNumbersOfReportLines) {
    CDerivReportGenerator cd;
    CmTestGenerator cm;
    EXPECT_EQ(cd.GetProCliText(1), "CLI");
    EXPECT_EQ(cd.GetProCliText(2), "PRO");
    EXPECT_EQ(cd.GetProCliText(7), "");
    // Seven decimals: the largest 32-bit value, 2147483647, becomes 214.7483647. One more, passed
    // to FormatPrice64 below, no longer fits and gives asterisks.
    EXPECT_EQ(cd.FormatPrice(2147483647), "214.7483647");
    EXPECT_EQ(cd.FormatPrice(451234567), "45.1234567");
    EXPECT_EQ(cd.FormatPrice64(2147483648LL), "***");
    // Two decimals and at most nine characters: 99999999 gives 999999.99, while 100000000 would
    // need ten and gives asterisks.
    EXPECT_EQ(cm.FormatPrice(99999999), "999999.99");
    EXPECT_EQ(cm.FormatPrice(100000000), "***");
    EXPECT_EQ(cm.FormatPrice(12345), "123.45");
    EXPECT_EQ(cd.GetMarketTypeText(3), "SPOT MARKET");
    EXPECT_EQ(cm.GetMarketTypeText(3), "RETDEBT MARKET");
    EXPECT_EQ(cd.GetMarketTypeText(5), "");
    EXPECT_EQ(CReportGenerator::GetMarketTypeShortTag(1), "N");
    EXPECT_EQ(CReportGenerator::GetMarketTypeShortTag(3), "RD");
    EXPECT_EQ(CReportGenerator::GetOrderActivityText(8), "SYS CXL");
    EXPECT_EQ(CReportGenerator::GetTradeActivityText(6), "TCXL");
    EXPECT_EQ(CReportGenerator::MakeZeroPadFormat(4), "%04d");
    // Names are padded with blanks to 31 characters: the 18 of OPEN ORDERS REPORT get 13 more. A
    // code that the generator has no name for gives an empty text without padding, as 1993 does
    // for the capital market.
    EXPECT_EQ(cd.GetReportName(1821), QByteArray("OPEN ORDERS REPORT").leftJustified(31));
    EXPECT_EQ(cd.GetReportName(1993), QByteArray("SPREAD TRADES TODAY REPORT").leftJustified(31));
    EXPECT_EQ(cm.GetReportName(1993), "");
    EXPECT_EQ(cd.GetReportName(1900), "");

    // Trailing blanks after text shrink to one, so AB with four blanks keeps one. Four blanks with
    // no text before them keep two, and an empty text stays empty.
    const std::pair<QByteArray, QByteArray> squeezes[] = {
        {"AB    ", "AB "}, {"A   ", "A "}, {"ABC", "ABC"}, {"    ", "  "}, {"", ""}};
    // The binding copies each pair, so the squeeze can change the text in place although the table
    // is const.
    for (auto [text, expected] : squeezes) {
        CReportGenerator::SqueezeTrailingBlanks(text);
        EXPECT_EQ(text, expected);
    }
    QString path = QStringLiteral("D:\\x\\050300007.DOO");
    CReportGenerator::SetExtensionByCode(path, 1827);
    EXPECT_EQ(path, QStringLiteral("D:\\x\\050300007.NTT"));
    // Code 1833 leaves the path as it is, so the NTT set by code 1827 remains.
    CReportGenerator::SetExtensionByCode(path, 1833);
    EXPECT_EQ(path, QStringLiteral("D:\\x\\050300007.NTT"));

    // Flag 0 reads 1 on a new generator without being set. Flag 2 keeps the value written to it,
    // while the write to flag 3 has no effect.
    EXPECT_EQ(cd.GetDownloadFlag(0), 1);
    cd.SetDownloadFlag(2, 1);
    cd.SetDownloadFlag(3, 1);
    EXPECT_EQ(cd.GetDownloadFlag(2), 1);
    EXPECT_EQ(cd.GetDownloadFlag(3), 0);
}

TEST_F(ReportGeneratorTest, OpenModesCreateTheFoldersAndTellEveryFailure) {
    const win::CMessageBoxResponder boxes;
    CDerivReportGenerator g;
    zfs::TextFile file;
    const QString path = CdFolder() + QStringLiteral("050300007.DOO");
    // MakeFolders is not called in this test, so kCreateWrite has to create the folder before it
    // can create the file.
    ASSERT_EQ(g.OpenReportFile(file, path, CReportGenerator::kCreateWrite), 1);
    EXPECT_EQ(CReportGenerator::WriteReportLine(file, "LINE\n"), 1);
    file.close();
    EXPECT_EQ(CReportGenerator::WriteReportLine(file, "LINE\n"), 0);
    // The line feed is stored as carriage return and line feed, and the write after the close
    // added nothing.
    EXPECT_EQ(Get(path), "LINE\r\n");
    ASSERT_EQ(g.ReopenReportFile(file, path, CReportGenerator::kRead), 1);
    file.close();
    EXPECT_TRUE(boxes.Boxes().empty());

    const QString missing = CdFolder() + QStringLiteral("missing.DOO");
    // Each way of opening has its own message: the reopen text differs from the first by a blank
    // before the colon, and kWrite, which does not create a missing file, reports a creation
    // error.
    EXPECT_EQ(g.OpenReportFile(file, missing, CReportGenerator::kRead), 0);
    EXPECT_EQ(g.ReopenReportFile(file, missing, CReportGenerator::kRead), 0);
    EXPECT_EQ(g.OpenReportFile(file, missing, CReportGenerator::kWrite), 0);
    // A folder that cannot be made fails without a box: the drive is missing.
    EXPECT_EQ(g.OpenReportFile(file, QStringLiteral("Q:\\A\\B\\x.DOO"), CReportGenerator::kCreate),
              0);
    const std::vector<win::MessageBoxRecord> shown = boxes.Boxes();
    // Four opens failed but three boxes are expected, which shows that the missing drive stayed
    // silent. The ASSERT also guards the indexing below.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("File Open Error for Reading: 2"));
    EXPECT_EQ(shown[1].text, QStringLiteral("File Open Error for Reading : 2"));
    EXPECT_EQ(shown[2].text, QStringLiteral("File Creation Error : 2"));
    for (const auto& box : shown) {
        EXPECT_EQ(box.caption, QStringLiteral("File Error"));
        EXPECT_EQ(box.type, win::MB_OK);
    }
}

TEST_F(ReportGeneratorTest, ACompressedReportExpandsByteForByteAndACutOneIsRefused) {
    const win::CMessageBoxResponder boxes;
    MakeFolders();
    const QByteArray compressed = GoldenBytes("050300007.DOO_");
    const QByteArray expected = GoldenBytes("050300007.DOO");
    // SZDD is the signature of the Windows COMPRESS format. The check makes sure that the golden
    // really is compressed, since a plain file would not exercise the expansion.
    ASSERT_TRUE(compressed.startsWith("SZDD"));
    Put(CdFolder() + QStringLiteral("in.DOO"), compressed);
    CDerivReportGenerator g;
    // On success the return value is the size of the expanded file; on failure it is negative, as
    // the cut file shows below.
    EXPECT_EQ(g.ExpandCompressedFile(CdFolder() + QStringLiteral("out.DOO"),
                                     CdFolder() + QStringLiteral("in.DOO")),
              expected.size());
    EXPECT_EQ(Get(CdFolder() + QStringLiteral("out.DOO")), expected);
    EXPECT_TRUE(boxes.Boxes().empty());

    Put(CdFolder() + QStringLiteral("cut.DOO"), compressed.left(compressed.size() / 2));
    EXPECT_LT(g.ExpandCompressedFile(CdFolder() + QStringLiteral("cut.out"),
                                     CdFolder() + QStringLiteral("cut.DOO")),
              0);
    // A failed expansion must leave no partial output that could later be taken for a whole
    // report.
    EXPECT_FALSE(Exists(CdFolder() + QStringLiteral("cut.out")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral("File Expansion Error : ")));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("File Error"));

    // A report that cannot be expanded prints nothing.
    g.SetPrintReports(true);
    EXPECT_EQ(g.PrintReportFile(CdFolder() + QStringLiteral("cut.DOO"), kRptOpenOrders), 0);
    EXPECT_TRUE(m_jobs.empty());
}

TEST_F(ReportGeneratorTest, PrintingFixesTheLineEndsOfEachMarket) {
    MakeFolders();
    // The line feed at index 3 has its carriage return, the carriage return at 6 is followed by an
    // X, and the line feed at 60 follows a y. Each market repairs a different one of the two odd
    // places.
    const QByteArray text = "AB\r\nCD\rX**" + QByteArray(50, 'y') + "\nEND";

    // Currency derivatives: the byte after a carriage return becomes a line feed, and the report
    // is kept under its stored name.
    CDerivReportGenerator cd;
    cd.SetPrintReports(true);
    const QString cdPath = CdFolder() + QStringLiteral("050300007.DOO");
    Put(cdPath, text);
    EXPECT_EQ(cd.PrintReportFile(cdPath, kRptOpenOrders), 1);
    // The stored copy has the original bytes: the line ends are repaired only in what goes to the
    // printer.
    EXPECT_EQ(Get(CdFolder() + QStringLiteral("Trpt00007.A01")), text);
    QByteArray cdFixed = text;
    // Index 7 is the X after the lone carriage return at 6. It is overwritten, not moved, so the
    // length stays the same.
    cdFixed[7] = '\n';
    // The market statistics keep their bytes.
    const QString msPath = CdFolder() + QStringLiteral("050300007.DMS");
    Put(msPath, text);
    EXPECT_EQ(cd.PrintReportFile(msPath, kRptMarketStatistics), 1);

    // Capital market: a carriage return before every line feed, and what follows the report's
    // end line blanked; a "*" elsewhere (an overflowed "**" here) blanks nothing. It prints its
    // report file, whose copy its generator stores under another name.
    CmTestGenerator cm;
    cm.SetPrintReports(true);
    const QString cmPath = CmFolder() + QStringLiteral("05030007.COO");
    Put(cmPath, text);
    EXPECT_EQ(cm.PrintReportFile(cmPath, kRptOpenOrders), 1);
    QByteArray cmFixed = text;
    // Starting at 5 skips the good pair at 2 and 3 and finds the line feed at 60. The carriage
    // return then replaces the last y, at 59, and the lone one at 6 stays as it was.
    const qsizetype lf = cmFixed.indexOf('\n', 5);
    cmFixed[lf - 1] = '\r';
    const QByteArray ended = "PRICE ***\r\n" + QByteArray(ReportEndText(1821)) + "\r\nrest";
    Put(cmPath, ended);
    EXPECT_EQ(cm.PrintReportFile(cmPath, kRptOpenOrders), 1);
    // The four letters of "rest" turn into four blanks. The end line keeps its own line end, and
    // the asterisks of the price line before it are untouched.
    const QByteArray endedFixed = ended.chopped(4) + "    ";

    const SpooledJobs expected = {
        {"OPEN", cdFixed}, {"MARK", text}, {"OPEN", cmFixed}, {"OPEN", endedFixed}};
    EXPECT_EQ(m_jobs, expected);

    // With printing switched off the files are expanded, nothing is printed.
    cd.SetPrintReports(false);
    // The return value 0 means that nothing was printed; the stored copy checked next is written
    // all the same.
    EXPECT_EQ(cd.PrintReportFile(cdPath, kRptOrderLog), 0);
    EXPECT_TRUE(Exists(CdFolder() + QStringLiteral("Trpt00007.A02")));
    EXPECT_EQ(m_jobs.size(), 4u);

    // The print copies are gone, printed or not.
    for (const QString& folder : {CdFolder(), CmFolder()}) {
        // The pattern matches three-letter extensions that start with "pr", in both markets'
        // folders.
        const QStringList left =
            QDir(zfs::NativePath(folder)).entryList({QStringLiteral("*.pr?")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ReportGeneratorTest, AnIncompleteReportAsksBeforePrintingAndNoPrintsNothing) {
    MakeFolders();
    win::CMessageBoxResponder boxes;
    CDerivReportGenerator g;
    g.SetPrintReports(true);
    const QString orderLog = CdFolder() + QStringLiteral("050300007.DOL");
    const QString openOrders = CdFolder() + QStringLiteral("050300007.DOO");
    Put(orderLog, "LOG\r\n");
    Put(openOrders, "OPEN\r\n");
    // A pending report is considered for printing once its records and its trailer were seen, so
    // both reports get both flags. Only the order log is then marked incomplete.
    for (int report : {kIntOrderLog, kIntOpenOrders}) {
        g.SetRecordsSeen(report, true);
        g.SetTrailerSeen(report, true);
    }
    g.SetPendingPath(kRptOrderLog, orderLog);
    g.SetPendingPath(kRptOpenOrders, openOrders);
    g.SetComplete(kIntOrderLog, false);
    // The answer has to be queued before the call, because the box is shown and answered inside
    // ConfirmPrint.
    boxes.QueueAnswer(win::IDNO);
    // The qualified name runs the base class's version even if the generator overrides it. The
    // argument 1 takes the downloaded reports; 0, used further down, takes the broadcast ones.
    g.CReportGenerator::ConfirmPrint(1); // the pending reports, without asking

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("\n Order Log Report Not Complete\n            -- Contact Support"
                             "\n\n\n Continue Printing Anyway ?"));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Report Status"));
    EXPECT_EQ(boxes.Boxes()[0].type, win::MB_YESNO | win::MB_ICONQUESTION);
    // The complete open orders report printed; the order log did not, and is no longer pending.
    EXPECT_EQ(m_jobs, (SpooledJobs{{"OPEN", "OPEN\r\n"}}));
    EXPECT_TRUE(g.PendingPath(kRptOrderLog).isEmpty());
    EXPECT_FALSE(g.RecordsSeen(kIntOrderLog));

    // Yes prints it; a report without its trailer waits.
    g.SetRecordsSeen(kIntOrderLog, true);
    g.SetPendingPath(kRptOrderLog, orderLog);
    g.SetRecordsSeen(kIntTradesDoneToday, true);
    g.SetPendingPath(kRptTradesDoneToday, orderLog);
    boxes.QueueAnswer(win::IDYES);
    g.CReportGenerator::ConfirmPrint(1); // the pending reports, without asking
    // One job more than before: the order log alone was printed, although both reports pointed to
    // the same file.
    EXPECT_EQ(m_jobs.size(), 2u);
    EXPECT_EQ(m_jobs.back(), (std::pair<QByteArray, QByteArray>{"ORDE", "LOG\r\n"}));
    EXPECT_FALSE(g.PendingPath(kRptTradesDoneToday).isEmpty());

    // Broadcast: the pending market statistics print from their own file.
    const QString statistics = CdFolder() + QStringLiteral("050300000.DMS");
    Put(statistics, "MS\r\n");
    // No records or trailer flags are set for the broadcast statistics; the two paths are enough
    // to print them.
    g.SetBroadcastPath(kRptMarketStatistics, statistics);
    g.SetPendingPath(kRptMarketStatistics, statistics);
    g.CReportGenerator::ConfirmPrint(0); // the pending reports, without asking
    EXPECT_EQ(m_jobs.back(), (std::pair<QByteArray, QByteArray>{"MARK", "MS\r\n"}));
    EXPECT_TRUE(g.PendingPath(kRptMarketStatistics).isEmpty());
}

// A queue that refuses every document.
class RefusingSpooler : public CRawSpooler {
public:
    // Opening succeeds so that the refusal comes from StartDocument, a different path from the
    // empty pointer that stands for no printer.
    bool Open() override { return true; }
    bool StartDocument(const QByteArray&) override { return false; }
    void Write(QByteArrayView) override {}
    bool EndDocument() override { return false; }
};

TEST_F(ReportGeneratorTest, AReportThePrinterRefusesIsTold) {
    MakeFolders();
    win::CMessageBoxResponder boxes;
    const QString orderLog = CdFolder() + QStringLiteral("050300007.DOL");
    const QString statistics = CdFolder() + QStringLiteral("050300000.DMS");
    Put(orderLog, "LOG\r\n");
    Put(statistics, "MS\r\n");
    // No default printer, then a queue that refuses the document; each market's generator.
    const CPrinterDC::SpoolerMaker printers[] = {
        [] { return std::unique_ptr<CRawSpooler>(); },
        [] { return std::make_unique<RefusingSpooler>(); }};
    for (const CPrinterDC::SpoolerMaker& printer : printers) {
        CPrinterDC::SetSpoolerMaker(printer);
        CDerivReportGenerator cd;
        CmTestGenerator cm;
        // The casts give both generators one type, which the braced list needs in order to be
        // iterated.
        for (CReportGenerator* g :
             {static_cast<CReportGenerator*>(&cd), static_cast<CReportGenerator*>(&cm)}) {
            g->SetPrintReports(true);
            g->SetRecordsSeen(kIntOrderLog, true);
            g->SetTrailerSeen(kIntOrderLog, true);
            g->SetPendingPath(kRptOrderLog, orderLog);
            g->CReportGenerator::ConfirmPrint(1);
            g->SetBroadcastPath(kRptMarketStatistics, statistics);
            g->SetPendingPath(kRptMarketStatistics, statistics);
            g->CReportGenerator::ConfirmPrint(0);
        }
    }
    // Two printers, two generators and two ConfirmPrint calls each make eight refusals, with one
    // box for each.
    ASSERT_EQ(boxes.Boxes().size(), 8u);
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Error - cannot start print job"));
        EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONWARNING);
    }
    EXPECT_TRUE(m_jobs.empty());
}

// A downloaded report printed on a queue with a driver comes out as pages that read as the
// report, every line whole; a queue that refuses it is told by the box.
TEST_F(ReportGeneratorTest, AReportPrintsAsReadablePagesOnTheService) {
    ZOVA_NEED_PRINT_SERVICE(service);
    // Removes the fixture's recording spooler; with it in place the job would land in m_jobs and
    // no PDF would arrive at the service.
    CPrinterDC::SetSpoolerMaker({});
    win::CMessageBoxResponder boxes;
    const QByteArray report = GoldenBytes("050300007.DTD");
    CDerivReportGenerator cd;
    // SetPrintReports is not called here: PrintReportText prints without that switch.
    EXPECT_EQ(cd.PrintReportText(report, kRptTradesDoneToday), 1);
    const std::vector<TestPrintService::Job> jobs = service->WaitForPdfs();
    ASSERT_EQ(jobs.size(), 1u);
    // The page reads line for line as the report: no line wraps.
    const auto lines = [](const QString& text) {
        // Collapses runs of blanks and drops empty lines at both ends, since the spacing in text
        // taken from a PDF may differ. Empty lines in between still count, and a wrapped line
        // would show up as an extra entry.
        QStringList simple;
        for (const QString& line : text.split(QLatin1Char('\n')))
            simple << line.simplified();
        while (!simple.isEmpty() && simple.last().isEmpty())
            simple.removeLast();
        while (!simple.isEmpty() && simple.first().isEmpty())
            simple.removeFirst();
        return simple;
    };
    EXPECT_EQ(lines(TestPrintService::PdfText(jobs[0].pdf)),
              lines(QString::fromLatin1(report).remove(QLatin1Char('\r'))));

    service->SetAccepting(false);
    EXPECT_EQ(cd.PrintReportText(report, kRptTradesDoneToday), 0);
    // Comes before the ASSERT, which would leave the test with the service still refusing jobs.
    service->SetAccepting(true);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error - cannot start print job"));
}

TEST_F(ReportGeneratorTest, PruningDeletesTheOldestOfEightByTheYearOfItsDate) {
    MakeFolders();
    // 10 January, noon at the exchange.
    const qint64 noon = ExchangeTime::DaysFromCivil(2027, 1, 10) * 86400 + 12 * 3600 - 19800;
    ExchangeTime::SetClock([noon] { return noon * 1000; });
    CDerivReportGenerator g;
    // The names start with day and month but have no year. With the clock at 10 January 2027,
    // 281200007 must count as 28 December 2026 and so as the oldest of the seven.
    const char* kept[] = {"020100007.COO", "030100007.COO", "040100007.COO", "050100007.COO",
                          "060100007.COO", "281200007.COO", "070100007.COO"};
    for (const char* name : kept)
        Put(CdFolder() + QLatin1String(name), "x");
    // If extensions were counted together this would be the eighth file, and 28 December would be
    // deleted.
    Put(CdFolder() + QStringLiteral("010100007.BOO"), "x"); // another extension
    g.PruneOldReports(1821, 4);
    for (const char* name : kept)
        EXPECT_TRUE(Exists(CdFolder() + QLatin1String(name))) << name;

    // The eighth: 30 November of last year goes, though it sorts last and its month is
    // larger than January's.
    Put(CdFolder() + QStringLiteral("301100007.COO"), "x");
    g.PruneOldReports(1821, 4);
    EXPECT_FALSE(Exists(CdFolder() + QStringLiteral("301100007.COO")));
    for (const char* name : kept)
        EXPECT_TRUE(Exists(CdFolder() + QLatin1String(name))) << name;
    // Then 28 December, before the January ones.
    Put(CdFolder() + QStringLiteral("080100007.COO"), "x");
    g.PruneOldReports(1821, 4);
    EXPECT_FALSE(Exists(CdFolder() + QStringLiteral("281200007.COO")));
    // A dealer's reports are never pruned.
    Put(CdFolder() + QStringLiteral("301100007.COO"), "x");
    // The folder holds eight such files again, 2 to 8 January and 30 November, so only the 0 keeps
    // the oldest from being deleted.
    g.PruneOldReports(1821, 0);
    EXPECT_TRUE(Exists(CdFolder() + QStringLiteral("301100007.COO")));

    // The broadcast statistics, by the names they are written under, and their data files.
    for (const char* extension : {"DMS", "DMD"})
        for (int day = 1; day <= 8; ++day)
            Put(CdFolder() + QString::asprintf("%02d0100000.%s", day, extension), "x");
    // For code 1833 the 0 does not stop the pruning. Both extensions have eight files, and both
    // lose the one of 1 January.
    g.PruneOldReports(1833, 0);
    for (const char* extension : {"DMS", "DMD"}) {
        EXPECT_FALSE(Exists(CdFolder() + QStringLiteral("010100000.") + QLatin1String(extension)));
        EXPECT_TRUE(Exists(CdFolder() + QStringLiteral("020100000.") + QLatin1String(extension)));
    }
}

} // namespace

namespace {

TEST(ReportDownloadRequestTest, TheRequestCarriesTheUserMemberPasswordAndAddress) {
    const QByteArray packet = CReportGenerator::BuildDownloadRequest(
        {QStringLiteral("00071"), QStringLiteral("123"), QStringLiteral("secret1"), 1},
        "40001234567890123");
    ASSERT_EQ(packet.size(), 214);
    MessageHeader header;
    // Copying the bytes into a header avoids reading the array through a pointer of another type,
    // which could be misaligned.
    std::memcpy(&header, packet.constData(), sizeof header);
    EXPECT_EQ(header.transCode, 1900);
    EXPECT_EQ(header.length, 214);
    // The user number is stored as four bytes, highest first: 71 is hexadecimal 47. The explicit
    // length is needed because the literal contains zero bytes.
    EXPECT_EQ(packet.mid(40, 4), QByteArray("\0\0\0\x47", 4));
    // Text fields are padded with blanks, here seven characters to eight and, at 90, three to
    // five. The gaps between the fields are zero bytes.
    EXPECT_EQ(packet.mid(44, 8), "secret1 ");
    EXPECT_EQ(packet.mid(52, 38), QByteArray(38, '\0'));
    EXPECT_EQ(packet.mid(90, 5), "123  ");
    EXPECT_EQ(packet.mid(95, 73), QByteArray(73, '\0'));
    // The address has 17 characters and is cut to the 14 of its field. The 32 zero bytes from 182
    // on then complete the 214.
    EXPECT_EQ(packet.mid(168, 14), "40001234567890");
    EXPECT_EQ(packet.mid(182), QByteArray(32, '\0'));
    // Without a password the field is blank.
    EXPECT_EQ(
        CReportGenerator::BuildDownloadRequest({QStringLiteral("7"), {}, {}, 1}, "").mid(44, 8),
        QByteArray(8, ' '));
}

} // namespace
