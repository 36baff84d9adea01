// The system's default printer: its device context through Qt's printer, and its text queue
// through the printing system's library (a job per document, never a shell command). Each job is
// handed to the print service by the library, so its answer tells whether the queue took it:
// drawn pages are written as PDF into a temporary file first and that file submitted.

#include "printing/PrintFonts.h"
#include "printing/PrinterDC.h"
#include "printing/QueuedPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// What a raw queue (one without a driver) tells as its make and model.
constexpr const char* kRawQueueModel = "Local Raw Printer";
// Text pages: a portrait line of 80 characters at 10 to the inch; a landscape line of 10.5 inches.
constexpr qsizetype kPortraitColumns = 80;
constexpr int kPortraitCpi = 10;
constexpr double kLandscapeInches = 10.5;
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

// A text queue's document is kept until it ends, then sent as one job: its widest line decides
// the page, so that no line of a wide report wraps.
class CCupsSpooler final : public CRawSpooler {
public:
    bool Open() override {
        cups_dest_t* dest = SystemPrinterDefaultDest();
        if (!dest) return false;
        m_printer = dest->name;
        // A queue with a driver turns text into pages; a raw one passes the bytes on unchanged.
        m_bRaw = SystemPrinterOption(*dest, "printer-make-and-model") == kRawQueueModel;
        cupsFreeDests(1, dest);
        return !m_printer.isEmpty();
    }
    bool StartDocument(const QByteArray& name) override {
        // A one-line slip's name is its first line: named without its line breaks.
        m_name = name.simplified();
        m_text.clear();
        m_bStarted = true;
        return true;
    }
    void Write(QByteArrayView bytes) override {
        if (m_bStarted) m_text += bytes;
    }
    bool EndDocument() override {
        if (!std::exchange(m_bStarted, false)) return false;
        cups_option_t* options = nullptr;
        int count = 0;
        if (!m_bRaw) count = TextPageOptions(count, &options);
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer.constData(), m_name.constData(),
                                      count, options);
        cupsFreeOptions(count, options);
        if (job <= 0) return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_printer.constData(), job, m_name.constData(),
                              m_bRaw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT,
                              1) != HTTP_STATUS_CONTINUE ||
            (!m_text.isEmpty() &&
             cupsWriteRequestData(CUPS_HTTP_DEFAULT, m_text.constData(), size_t(m_text.size())) !=
                 HTTP_STATUS_CONTINUE)) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.constData(), job, 0);
            return false;
        }
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, m_printer.constData()) <=
               IPP_STATUS_OK_CONFLICTING;
    }

private:
    // Text wider than a portrait line prints across a landscape page, in characters narrow
    // enough for its widest line.
    int TextPageOptions(int count, cups_option_t** options) const {
        qsizetype widest = 0;
        for (const QByteArray& line : m_text.split('\n'))
            widest = std::max(widest, line.endsWith('\r') ? line.size() - 1 : line.size());
        if (widest <= kPortraitColumns) return count;
        const int cpi = int(std::ceil(double(widest) / kLandscapeInches));
        count = cupsAddOption("landscape", "true", count, options);
        return cupsAddOption("cpi", QByteArray::number(std::max(cpi, kPortraitCpi)).constData(),
                             count, options);
    }

    QByteArray m_printer;
    bool m_bRaw = false;
    QByteArray m_name;
    QByteArray m_text;
    bool m_bStarted = false; // a document under way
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
                    int copies) {
    cups_option_t* options = nullptr;
    int count = 0;
    if (copies > 1)
        count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
    const int job =
        cupsPrintFile(queue.constData(), file.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    return job;
}
