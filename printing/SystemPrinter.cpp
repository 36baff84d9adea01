// The system's default printer: its device context through Qt's printer, and its raw queue
// through the printing system's library (a raw job per document, never a shell command).

#include "printing/PrintFonts.h"
#include "printing/PrinterDC.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace {

class CQtPrinterDevice final : public CPrinterDevice {
public:
    explicit CQtPrinterDevice(const QPrinterInfo& info)
        : m_printer(info, QPrinter::HighResolution) {}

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
        return m_painter.begin(&m_printer);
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
    bool EndDoc() override { return m_painter.isActive() && m_painter.end(); }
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
    bool m_bFirstPage = true;
};

class CCupsSpooler final : public CRawSpooler {
public:
    ~CCupsSpooler() override {
        if (m_nJob > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.constData(), m_nJob, 0);
    }
    bool Open() override {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest) return false;
        m_printer = dest->name;
        cupsFreeDests(1, dest);
        return !m_printer.isEmpty();
    }
    bool StartDocument(const QByteArray& name) override {
        m_nJob =
            cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer.constData(), name.constData(), 0, nullptr);
        if (m_nJob <= 0) return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_printer.constData(), m_nJob, name.constData(),
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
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
