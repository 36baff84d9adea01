/*
 * Prints either through a page device or as raw bytes through a spooler. Open comes first for the
 * device and works out the text grid; the document, page and drawing calls then pass straight to
 * it, and without a device they return 0 or draw nothing. The raw calls need no Open, as each gets
 * its own spooler.
 */
#include "printing/PrinterDC.h"

#include "platform/fs/Drives.h"

#include <utility>

namespace {

// The makers of the devices and queues; set before anything prints, read by the printing
// threads afterwards.
CPrinterDC::DeviceMaker s_deviceMaker;
CPrinterDC::SpoolerMaker s_spoolerMaker;

// A raw document's name is the first line's first four characters.
constexpr qsizetype kBufferNameLength = 4;
// The line height leaves out this much of a line's height and leading.
constexpr int kLineHeightTrim = 7;
// Lines per page counts this many lines more than the printable height holds.
constexpr int kExtraLines = 10;

} // namespace

CPrinterDC::CPrinterDC() = default;
CPrinterDC::~CPrinterDC() = default;

int CPrinterDC::Open(const QString& port) {
    m_pDC.reset();
    m_pDC = s_deviceMaker ? s_deviceMaker() : MakeSystemPrinterDevice();
    if (!m_pDC) return 0;
    if (!port.isEmpty() && !m_pDC->SetOutputFile(zfs::NativePath(port))) {
        m_pDC.reset();
        return 0;
    }
    const QSize physical = m_pDC->PhysicalPageSize();
    const QPoint offset = m_pDC->PrintingOffset();
    // The printing offset is taken off both sides, so the far margins count as equal to the near
    // ones.
    const int width = physical.width() - 2 * offset.x();
    const int height = physical.height() - 2 * offset.y();
    PrinterTextMetrics metrics;
    if (!m_pDC->DefaultTextMetrics(metrics)) return 0;
    const int line = metrics.height + metrics.externalLeading;
    // Both values are divisors below, so zero must be turned away here.
    if (metrics.maxCharWidth <= 0 || line <= 0) return 0; // no usable metrics
    m_nCharWidth = metrics.maxCharWidth;
    // With a height of 50 and leading of 10, lines are set 53 apart, while the page count divides
    // by the full 60: a height of 3000 gives 50 + 10 = 60 lines.
    m_nLineHeight = line - kLineHeightTrim;
    m_nCharsPerLine = width / m_nCharWidth;
    m_nLinesPerPage = height / line + kExtraLines;
    return 1;
}

void CPrinterDC::Close() {
    m_pDC.reset();
}

int CPrinterDC::StartDocument(const QString& name) {
    return m_pDC && m_pDC->StartDoc(name) ? 1 : 0;
}

int CPrinterDC::StartPage() {
    return m_pDC && m_pDC->StartPage() ? 1 : 0;
}

int CPrinterDC::EndPage() {
    return m_pDC && m_pDC->EndPage() ? 1 : 0;
}

int CPrinterDC::EndDocument() {
    return m_pDC && m_pDC->EndDoc() ? 1 : 0;
}

void CPrinterDC::DrawText(int x, int y, const QString& text, const QFont& font) {
    if (m_pDC) m_pDC->TextOut(x, y, text, font);
}

std::unique_ptr<CRawSpooler> CPrinterDC::OpenSpooler() {
    std::unique_ptr<CRawSpooler> spooler = s_spoolerMaker ? s_spoolerMaker() : MakeSystemSpooler();
    // A spooler that does not open counts as none, so callers test only for null.
    if (!spooler || !spooler->Open()) return nullptr;
    return spooler;
}

PrinterState CPrinterDC::State(bool device) {
    // A test's devices and queues are there or not.
    if (device && s_deviceMaker)
        return s_deviceMaker() ? PrinterState::Ready : PrinterState::NoPrinter;
    if (!device && s_spoolerMaker)
        return OpenSpooler() ? PrinterState::Ready : PrinterState::NoPrinter;
    return SystemPrinterState();
}

int CPrinterDC::RawPrintLines(const QStringList& lines) {
    if (lines.isEmpty()) return 0;
    const std::unique_ptr<CRawSpooler> spooler = OpenSpooler();
    if (!spooler || !spooler->StartDocument(lines.first().toLatin1())) return 0;
    // The first line names the document and is also written as data; the last entry is not
    // written, so a list of one line sends an empty document.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        spooler->Write(lines[i].toLatin1());
    return spooler->EndDocument() ? 1 : 0;
}

int CPrinterDC::RawPrintBuffer(const QStringList& lines, quint16 copies, QByteArrayView buffer) {
    if (lines.isEmpty()) return 0;
    const std::unique_ptr<CRawSpooler> spooler = OpenSpooler();
    if (!spooler) return 0;
    const QByteArray name = lines.first().left(kBufferNameLength).toLatin1();
    // Each copy is a document of its own. A failure stops the loop with 0 though earlier copies
    // were already handed over; zero copies return 1 once the spooler has opened.
    for (int copy = 0; copy < copies; ++copy) {
        if (!spooler->StartDocument(name)) return 0;
        spooler->Write(buffer);
        if (!spooler->EndDocument()) return 0;
    }
    return 1;
}

// An empty maker brings the system's device back.
void CPrinterDC::SetDeviceMaker(DeviceMaker maker) {
    s_deviceMaker = std::move(maker);
}

void CPrinterDC::SetSpoolerMaker(SpoolerMaker maker) {
    s_spoolerMaker = std::move(maker);
}
