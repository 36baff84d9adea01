#pragma once

// CPrinterDC: a device context on the system's default printer with page metrics measured in
// the printer's default font, for drawn output (the tabular slips, printed reports), and the
// text output that hands text or a prepared buffer to the default printer's queue (one-line
// slips, downloaded report files), which prints it as text (unchanged on a raw queue). These
// paths offer no choice of printer. Every document is a job the print service answers for.
//
// Drawn output: Open, StartDocument, per page StartPage, DrawText..., EndPage, then
// EndDocument and Close. Callers place text by the metrics: x = column x char width,
// y = row x line height. A holder is used by one thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinterInfo;

// Where the system's default printer stands: it takes jobs; the print service does not answer;
// there is no default printer; its queue refuses jobs (stopped or taken out of service).
enum class PrinterState { Ready, NoService, NoPrinter, Refusing };

// The text metrics of a font on a device, in device units.
struct PrinterTextMetrics {
    int height = 0; // ascent + descent
    int externalLeading = 0;
    int maxCharWidth = 0;
};

// The device context of a printer.
class CPrinterDevice {
public:
    virtual ~CPrinterDevice() = default;
    // The whole sheet, and the offset of the printable area on it.
    virtual QSize PhysicalPageSize() const = 0;
    virtual QPoint PrintingOffset() const = 0;
    // The metrics of the device's default font; false when it gives none.
    virtual bool DefaultTextMetrics(PrinterTextMetrics& metrics) const = 0;
    virtual bool StartDoc(const QString& name) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Text whose first character cell has its top left at (x, y) of the printable area.
    virtual void TextOut(int x, int y, const QString& text, const QFont& font) = 0;
    // Sends the documents' output (what would go to the printer's port) into a file (a path of
    // the host's file system) instead; false when the device cannot write to a file.
    virtual bool SetOutputFile(const QString& path) {
        Q_UNUSED(path);
        return false;
    }
};

// The queue of the default printer that takes text documents: a queue with a driver turns the
// text into pages, a raw queue passes its bytes to the printer unchanged. Destroying it closes
// the queue.
class CRawSpooler {
public:
    virtual ~CRawSpooler() = default;
    // Opens the queue of the system's default printer; false when there is none.
    virtual bool Open() = 0;
    // Starts a document (a job of its own) of the name; false when the queue refuses it.
    virtual bool StartDocument(const QByteArray& name) = 0;
    virtual void Write(QByteArrayView bytes) = 0;
    // Ends the document; false when the queue did not take it.
    virtual bool EndDocument() = 0;
};

class CPrinterDC {
public:
    CPrinterDC();
    virtual ~CPrinterDC();
    CPrinterDC(const CPrinterDC&) = delete;
    CPrinterDC& operator=(const CPrinterDC&) = delete;

    // A device context on the default printer, replacing one held, and the metrics below; with
    // a port, the printer's output goes into that file instead of to the printer. 0 when there
    // is no default printer, it cannot write to the file, or its default font gives no metrics
    // (the device context then stays until the next Open or Close, or the holder's end).
    int Open(const QString& port = QString());
    void Close();
    // 1 when there is a device context and it took the call, else 0.
    int StartDocument(const QString& name);
    int StartPage();
    int EndPage();
    int EndDocument();
    // Draws text in a font with its first character cell's top left at (x, y), device units
    // from the printable area's top left.
    void DrawText(int x, int y, const QString& text, const QFont& font);

    // The default font's widest character; its height and external leading less 7.
    int CharWidth() const { return m_nCharWidth; }
    int LineHeight() const { return m_nLineHeight; }
    // The printable width in char widths; the printable height in lines, and 10 more.
    int CharsPerLine() const { return m_nCharsPerLine; }
    int LinesPerPage() const { return m_nLinesPerPage; }

    // Spools lines as one text document named by the first line: every line but the last, each
    // as it is (line breaks are part of the lines' text), the first included. 1 when the
    // document was spooled; 0 when the printer could not be opened or the document was not
    // started or not taken.
    static int RawPrintLines(const QStringList& lines);
    // Spools a buffer as text, as `copies` documents named by the first four characters
    // of the first line. 1 when every copy was spooled, else 0.
    static int RawPrintBuffer(const QStringList& lines, quint16 copies, QByteArrayView buffer);

    // Where the default printer stands for its device (drawn pages) or its text queue.
    static PrinterState State(bool device);

    // The devices and queues of the system's default printer (through Qt and through the
    // printing system's library), unless a test installed its own: a maker that gives null
    // stands for a system without a default printer. Installed before anything prints; an
    // empty one restores the system's.
    using DeviceMaker = std::function<std::unique_ptr<CPrinterDevice>()>;
    using SpoolerMaker = std::function<std::unique_ptr<CRawSpooler>()>;
    static void SetDeviceMaker(DeviceMaker maker);
    static void SetSpoolerMaker(SpoolerMaker maker);

private:
    // The default printer's queue, opened; null when it cannot be.
    static std::unique_ptr<CRawSpooler> OpenSpooler();

    int m_nCharWidth = 0;
    int m_nLineHeight = 0;
    int m_nCharsPerLine = 0;
    int m_nLinesPerPage = 0;
    std::unique_ptr<CPrinterDevice> m_pDC;
};

// The queue of the system's default printer through the printing system's library.
std::unique_ptr<CRawSpooler> MakeSystemSpooler();
// Where the system's default printer stands.
PrinterState SystemPrinterState();
// Hands a file (a PDF) to a queue of the print service as a job of the title, in `copies`
// copies (one for 0 or 1): the job's number when the service took it, else 0.
int SubmitPrintFile(const QByteArray& queue, const QByteArray& file, const QByteArray& title,
                    int copies);
// The device context of the system's default printer; null when there is none.
std::unique_ptr<CPrinterDevice> MakeSystemPrinterDevice();
// The device context of a printer of the system. A null printer is a file printer: it writes
// its pages as PDF into its output file, and prints nothing without one.
std::unique_ptr<CPrinterDevice> MakePrinterDevice(const QPrinterInfo& info);
