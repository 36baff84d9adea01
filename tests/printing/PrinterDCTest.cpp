// The printer device context on a recording device, and raw output into a file sink.

#include "printing/PrinterDC.h"
#include "platform/win/MessageBox.h"
#include "printing/PrintFonts.h"
#include "printing/SlipPrinter.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <memory>
#include <thread>

namespace {

// A device that records what it is asked to do. Its page holds `lines` lines of its default
// font (50 pixels of text and 10 of leading) on a sheet with half an inch of margin at 600
// pixels to the inch.
struct DeviceLog {
    int made = 0;
    int destroyed = 0;
    QStringList calls;
};

class RecordingDevice final : public CPrinterDevice {
public:
    RecordingDevice(DeviceLog& log, int lines, bool metrics)
        : m_log(log), m_nLines(lines), m_bMetrics(metrics) {
        ++m_log.made;
    }
    ~RecordingDevice() override { ++m_log.destroyed; }
    QSize PhysicalPageSize() const override { return {4800 + 600, m_nLines * 60 + 600}; }
    QPoint PrintingOffset() const override { return {300, 300}; }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        metrics = {50, 10, 36};
        return m_bMetrics;
    }
    bool StartDoc(const QString& name) override { return Log("StartDoc " + name); }
    bool StartPage() override { return Log(QStringLiteral("StartPage")); }
    bool EndPage() override { return Log(QStringLiteral("EndPage")); }
    bool EndDoc() override { return Log(QStringLiteral("EndDoc")); }
    void TextOut(int x, int y, const QString& text, const QFont& font) override {
        Log(QStringLiteral("TextOut %1 %2 %3 %4 %5")
                .arg(x)
                .arg(y)
                .arg(text, font.family())
                .arg(font.weight()));
    }

private:
    bool Log(const QString& call) {
        m_log.calls << call;
        return true;
    }
    DeviceLog& m_log;
    int m_nLines;
    bool m_bMetrics;
};

class PrinterDCTest : public Sandbox {
protected:
    void TearDown() override {
        CPrinterDC::SetDeviceMaker({});
        CPrinterDC::SetSpoolerMaker({});
        Sandbox::TearDown();
    }
    void UseDevice(int lines, bool metrics = true) {
        CPrinterDC::SetDeviceMaker([this, lines, metrics]() -> std::unique_ptr<CPrinterDevice> {
            return std::make_unique<RecordingDevice>(log, lines, metrics);
        });
    }
    DeviceLog log;
};

TEST_F(PrinterDCTest, OpenMeasuresThePageInTheDefaultFontAndASecondOpenReplacesTheFirst) {
    CPrinterDC dc;
    // No device context yet: every call says so.
    EXPECT_EQ(dc.StartDocument(QStringLiteral("x")), 0);
    EXPECT_EQ(dc.StartPage(), 0);
    EXPECT_EQ(dc.EndPage(), 0);
    EXPECT_EQ(dc.EndDocument(), 0);

    UseDevice(60);
    ASSERT_EQ(dc.Open(), 1);
    // 60 lines of the default font give 70 lines a page.
    EXPECT_EQ(dc.LinesPerPage(), 70);
    EXPECT_EQ(dc.CharWidth(), 36);
    EXPECT_EQ(dc.LineHeight(), 50 + 10 - 7);
    EXPECT_EQ(dc.CharsPerLine(), 4800 / 36);

    UseDevice(30);
    ASSERT_EQ(dc.Open(), 1);
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(dc.LinesPerPage(), 40);

    // The calls of a drawn slip reach the device in order.
    QFont value, label;
    CSlipPrinter::CreateSlipFonts(value, label);
    EXPECT_EQ(dc.StartDocument(QStringLiteral("ZOVACD - Order Confirmation Slip")), 1);
    EXPECT_EQ(dc.StartPage(), 1);
    dc.DrawText(0, 0, QStringLiteral("Order No"), label);
    dc.DrawText(10 * dc.CharWidth(), dc.LineHeight(), QStringLiteral(" : 42"), value);
    EXPECT_EQ(dc.EndPage(), 1);
    EXPECT_EQ(dc.EndDocument(), 1);
    EXPECT_THAT(log.calls,
                testing::ElementsAre("StartDoc ZOVACD - Order Confirmation Slip", "StartPage",
                                     QStringLiteral("TextOut 0 0 Order No %1 700").arg(kPrintFace),
                                     QStringLiteral("TextOut 360 53  : 42 %1 300").arg(kPrintFace),
                                     "EndPage", "EndDoc"));
    dc.Close();
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(dc.StartPage(), 0);
}

TEST_F(PrinterDCTest, OpenFailsWithoutAPrinterOrWithoutMetrics) {
    CPrinterDC dc;
    CPrinterDC::SetDeviceMaker([] { return std::unique_ptr<CPrinterDevice>(); });
    EXPECT_EQ(dc.Open(), 0);
    // A device whose font gives no metrics stays attached until the next Open.
    UseDevice(60, false);
    EXPECT_EQ(dc.Open(), 0);
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.destroyed, 0);
    UseDevice(60);
    EXPECT_EQ(dc.Open(), 1);
    EXPECT_EQ(log.destroyed, 1);
    // Output into a file, from a printer that cannot write one: not opened, nothing held.
    EXPECT_EQ(dc.Open(QStringLiteral("D:\\REPORTS\\15060023.DPR")), 0);
    EXPECT_EQ(log.made, 3);
    EXPECT_EQ(log.destroyed, 3);
    EXPECT_EQ(dc.StartDocument(QString()), 0);
}

// A printer's queue kept as files in a folder: a document is a file "<n> <name>" while it is
// written and becomes a job when it ends. It can refuse to start or to take documents.
class FileSpooler final : public CRawSpooler {
public:
    struct Options {
        bool printer = true;
        bool refuseStart = false;
        bool refuseEnd = false;
    };
    FileSpooler(const QString& folder, Options options) : m_folder(folder), m_options(options) {}
    bool Open() override { return m_options.printer; }
    bool StartDocument(const QByteArray& name) override {
        if (m_options.refuseStart) return false;
        const int number = int(QDir(m_folder).entryList(QDir::Files).size()) + 1;
        m_file.setFileName(m_folder + QStringLiteral("/%1 ").arg(number) +
                           QString::fromLatin1(name).trimmed());
        return m_file.open(QIODevice::WriteOnly);
    }
    void Write(QByteArrayView bytes) override { m_file.write(bytes.data(), bytes.size()); }
    bool EndDocument() override {
        m_file.close();
        return !m_options.refuseEnd;
    }

private:
    QString m_folder;
    Options m_options;
    QFile m_file;
};

using JobList = std::vector<std::pair<QString, QByteArray>>;

class RawOutputTest : public PrinterDCTest {
protected:
    void SetUp() override {
        PrinterDCTest::SetUp();
        m_queue = root() + QStringLiteral("/queue");
        ASSERT_TRUE(QDir().mkpath(m_queue));
        UseSpooler({});
    }
    void UseSpooler(FileSpooler::Options options) {
        CPrinterDC::SetSpoolerMaker([this, options]() -> std::unique_ptr<CRawSpooler> {
            return std::make_unique<FileSpooler>(m_queue, options);
        });
    }
    // The queue's documents: name and bytes, in order.
    JobList Queue() const {
        JobList jobs;
        QDir dir(m_queue);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            jobs.emplace_back(name, file.readAll());
        }
        return jobs;
    }
    QString m_queue;
};

TEST_F(RawOutputTest, LinesGoAsOneDocumentNamedByTheFirstAndTheLastNeverReachesThePrinter) {
    // One entry: an empty document named after it.
    EXPECT_EQ(CPrinterDC::RawPrintLines({QStringLiteral("SLIP")}), 1);
    // A one-line slip: every line but the final "\n\r", unchanged, the first included.
    const QStringList slip = {QStringLiteral("Order Slip\n\r"), QStringLiteral("B 100 @ 82.5\n\r"),
                              QStringLiteral("\n\r")};
    EXPECT_EQ(CPrinterDC::RawPrintLines(slip), 1);
    EXPECT_EQ(Queue(),
              (JobList{{"1 SLIP", ""}, {"2 Order Slip", "Order Slip\n\rB 100 @ 82.5\n\r"}}));
}

TEST_F(RawOutputTest, ABufferGoesOnceACopyByteForByte) {
    QByteArray report;
    for (int i = 0; i < 256; ++i)
        report.append(char(i));
    report += QByteArray(156, ' ') + "\r\n";
    EXPECT_EQ(CPrinterDC::RawPrintBuffer({QStringLiteral("TRPT0001.A01"), QStringLiteral("x")}, 2,
                                         report),
              1);
    EXPECT_EQ(Queue(), (JobList{{"1 TRPT", report}, {"2 TRPT", report}}));
}

TEST_F(RawOutputTest, ADocumentAlreadyQueuedSurvivesTheNextOne) {
    EXPECT_EQ(CPrinterDC::RawPrintLines({QStringLiteral("FIRST\n\r"), QStringLiteral("\n\r")}), 1);
    EXPECT_EQ(CPrinterDC::RawPrintBuffer({QStringLiteral("TRPT")}, 1, "report"), 1);
    EXPECT_EQ(Queue(), (JobList{{"1 FIRST", "FIRST\n\r"}, {"2 TRPT", "report"}}));
}

TEST_F(RawOutputTest, WithoutAPrinterOrARefusedDocumentNothingIsSpooled) {
    UseSpooler({.printer = false});
    EXPECT_EQ(CPrinterDC::RawPrintLines({QStringLiteral("SLIP"), QStringLiteral("\n\r")}), 0);
    EXPECT_EQ(CPrinterDC::RawPrintBuffer({QStringLiteral("TRPT")}, 1, "report"), 0);
    UseSpooler({.refuseStart = true});
    EXPECT_EQ(CPrinterDC::RawPrintLines({QStringLiteral("SLIP"), QStringLiteral("\n\r")}), 0);
    // A document the queue did not take is not reported spooled.
    UseSpooler({.refuseEnd = true});
    EXPECT_EQ(CPrinterDC::RawPrintLines({QStringLiteral("SLIP"), QStringLiteral("\n\r")}), 0);
    EXPECT_EQ(CPrinterDC::RawPrintBuffer({QStringLiteral("TRPT")}, 2, "report"), 0);
}

TEST_F(RawOutputTest, TheSystemQueueWithoutAPrintingServiceSpoolsNothing) {
    CPrinterDC::SetSpoolerMaker({});
    // A thread of its own reads the printing system's settings afresh: no server to ask and
    // no printer named.
    const QByteArray server = qgetenv("CUPS_SERVER"), printer = qgetenv("PRINTER"),
                     dest = qgetenv("LPDEST");
    qputenv("CUPS_SERVER", (root() + QStringLiteral("/no-server")).toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    int result = -1;
    std::thread([&result] {
        result = CPrinterDC::RawPrintLines({QStringLiteral("SLIP"), QStringLiteral("\n\r")});
    }).join();
    RestoreEnv("CUPS_SERVER", server);
    RestoreEnv("PRINTER", printer);
    RestoreEnv("LPDEST", dest);
    EXPECT_EQ(result, 0);
}

} // namespace
