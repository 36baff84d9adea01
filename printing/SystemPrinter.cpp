// The system's default printer: its device context through Qt's printer, and its text queue
// through the printing system's library (a job per document, never a shell command). Each job is
// handed to the print service by the library, so its answer tells whether the queue took it:
// drawn pages are written as PDF into a temporary file first and that file submitted.

#include "printing/PrintFonts.h"
#include "printing/PrinterDC.h"
#include "printing/QueuedPrint.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace {

// What a raw queue (one without a driver) tells as its make and model.
constexpr const char* kRawQueueModel = "Local Raw Printer";
// How long the print service has to take a connection.
constexpr int kServiceAnswerMs = 3000;

// The default queue's destination, or null; the caller frees it.
cups_dest_t* SystemPrinterDefaultDest() {
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
}

QByteArray SystemPrinterOption(const cups_dest_t& dest, const char* name) {
    return QByteArray(cupsGetOption(name, dest.num_options, dest.options));
}

class CQtPrinterDevice final : public CPrinterDevice {
public:
    explicit CQtPrinterDevice(const QPrinterInfo& info)
        : m_printer(info, QPrinter::HighResolution) {
        // A file printer without a file prints nothing.
        if (info.isNull()) m_printer.setOutputFormat(QPrinter::PdfFormat);
    }

    QSize PhysicalPageSize() const override {
        return m_printer.paperRect(QPrinter::DevicePixel).size().toSize();
    }
    QPoint PrintingOffset() const override {
        return (m_printer.pageRect(QPrinter::DevicePixel).topLeft() -
                m_printer.paperRect(QPrinter::DevicePixel).topLeft())
            .toPoint();
    }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        const QFontMetrics font(DefaultPrinterFont(), const_cast<QPrinter*>(&m_printer));
        metrics.height = font.ascent() + font.descent();
        metrics.externalLeading = std::max(0, font.leading());
        metrics.maxCharWidth = font.maxWidth();
        return metrics.height > 0;
    }
    bool StartDoc(const QString& name) override {
        if (m_painter.isActive()) return false;
        m_printer.setDocName(name);
        m_bFirstPage = true;
        m_pJob = std::make_unique<CQueuedPrint>(m_printer, name);
        return m_pJob->Ready() && m_painter.begin(&m_printer);
    }
    bool StartPage() override {
        if (!m_painter.isActive()) return false;
        // The document's first page comes with it; each later one ends the page before.
        if (m_bFirstPage) {
            m_bFirstPage = false;
            return true;
        }
        return m_printer.newPage();
    }
    bool EndPage() override { return m_painter.isActive(); }
    // The document ends and goes to the queue, which answers whether it took it.
    bool EndDoc() override {
        const bool ended = m_painter.isActive() && m_painter.end() && m_pJob->Submit();
        m_pJob.reset();
        return ended;
    }
    // The printer's own output, written into the file rather than spooled to the printer.
    bool SetOutputFile(const QString& path) override {
        if (m_painter.isActive()) return false;
        m_printer.setOutputFileName(path);
        return true;
    }
    void TextOut(int x, int y, const QString& text, const QFont& font) override {
        if (!m_painter.isActive()) return;
        const QFont previous = m_painter.font();
        m_painter.setFont(font);
        m_painter.drawText(x, y + m_painter.fontMetrics().ascent(), text);
        m_painter.setFont(previous);
    }

private:
    QPrinter m_printer;
    QPainter m_painter;
    std::unique_ptr<CQueuedPrint> m_pJob; // the document under way
    bool m_bFirstPage = true;
};

class CCupsSpooler final : public CRawSpooler {
public:
    ~CCupsSpooler() override {
        if (m_nJob > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.constData(), m_nJob, 0);
    }
    bool Open() override {
        cups_dest_t* dest = SystemPrinterDefaultDest();
        if (!dest) return false;
        m_printer = dest->name;
        // A queue with a driver turns text into pages; a raw one passes the bytes on unchanged.
        m_format = SystemPrinterOption(*dest, "printer-make-and-model") == kRawQueueModel
                       ? CUPS_FORMAT_RAW
                       : CUPS_FORMAT_TEXT;
        cupsFreeDests(1, dest);
        return !m_printer.isEmpty();
    }
    bool StartDocument(const QByteArray& name) override {
        m_nJob =
            cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer.constData(), name.constData(), 0, nullptr);
        if (m_nJob <= 0) return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_printer.constData(), m_nJob, name.constData(),
                              m_format, 1) != HTTP_STATUS_CONTINUE) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.constData(), m_nJob, 0);
            m_nJob = 0;
            return false;
        }
        return true;
    }
    void Write(QByteArrayView bytes) override {
        if (m_nJob > 0 && !bytes.isEmpty())
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), size_t(bytes.size()));
    }
    bool EndDocument() override {
        if (m_nJob <= 0) return false;
        m_nJob = 0;
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, m_printer.constData()) <=
               IPP_STATUS_OK_CONFLICTING;
    }

private:
    QByteArray m_printer;
    const char* m_format = CUPS_FORMAT_TEXT;
    int m_nJob = 0; // the job of the document under way
};

} // namespace

std::unique_ptr<CPrinterDevice> MakePrinterDevice(const QPrinterInfo& info) {
    return std::make_unique<CQtPrinterDevice>(info);
}

std::unique_ptr<CPrinterDevice> MakeSystemPrinterDevice() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return MakePrinterDevice(info);
}

std::unique_ptr<CRawSpooler> MakeSystemSpooler() {
    return std::make_unique<CCupsSpooler>();
}

PrinterState SystemPrinterState() {
    cups_dest_t* dest = SystemPrinterDefaultDest();
    if (!dest) {
        // The library answers no destination alike whether the service has none or does not
        // answer at all: a connection of its own tells them apart.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, kServiceAnswerMs, nullptr);
        if (!http) return PrinterState::NoService;
        httpClose(http);
        return PrinterState::NoPrinter;
    }
    const bool accepting = SystemPrinterOption(*dest, "printer-is-accepting-jobs") != "false";
    cupsFreeDests(1, dest);
    return accepting ? PrinterState::Ready : PrinterState::Refusing;
}

int SubmitPrintFile(const QByteArray& queue, const QByteArray& file, const QByteArray& title,
                    int copies, QString* error) {
    cups_option_t* options = nullptr;
    int count = 0;
    if (copies > 1)
        count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
    const int job =
        cupsPrintFile(queue.constData(), file.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0 && error) *error = QString::fromUtf8(cupsLastErrorString());
    return job;
}

CQueuedPrint::CQueuedPrint(QPrinter& printer, const QString& jobName)
    : m_printer(printer), m_layout(printer.pageLayout()), m_nCopies(printer.copyCount()) {
    m_printer.setDocName(jobName);
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) return;
    m_queue = printer.printerName().toUtf8();
    m_printer.setOutputFileName(m_folder.filePath(QStringLiteral("job.pdf")));
    m_printer.setPageLayout(m_layout);
    m_printer.setCopyCount(1); // the service prints the copies
}

CQueuedPrint::~CQueuedPrint() {
    if (m_queue.isEmpty()) return;
    m_printer.setOutputFileName(QString());
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    m_printer.setPrinterName(QString::fromUtf8(m_queue));
    m_printer.setPageLayout(m_layout);
    m_printer.setCopyCount(m_nCopies);
}

bool CQueuedPrint::Submit(QString* error) {
    if (m_queue.isEmpty()) return true;
    const QString file = m_printer.outputFileName();
    const bool taken = SubmitPrintFile(m_queue, file.toLocal8Bit(), m_printer.docName().toUtf8(),
                                       m_nCopies, error) > 0;
    QFile::remove(file);
    return taken;
}
