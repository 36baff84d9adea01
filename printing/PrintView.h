#pragma once

// CPrintView: the one hidden print view through which the list windows, inquiry results and
// several dialogs print a plain-text report. A caller that finds it printing (IsPrinting)
// drops its request; otherwise it empties the line list, appends the title, the footer and the
// column header (often empty), then the body lines, and sends the view WM_COMMAND with a print
// command: 57607 with the Print dialog, 57608 at once on the default printer, 57609 the print
// preview over the main frame's client area.
//
// The view paginates the body lines in its own fixed-pitch font (CPrintPages): a title and the
// page number at the top of each page with the column header below, "Continued" or, on the
// last page, the footer at the foot with "n of m", and lines wider than a page cut into strips
// that print as further pages, cut between columns and each led by the columns that name the
// row (SetRowNameWidth). It is busy from a job's pagination until the job ends, or until
// its preview closes. After a print the list is empty; after a preview it keeps the body lines
// with the title, footer and column header, which the main frame's print command (header mode
// off) prints again: the preview's Print button closes the preview and sends the main frame
// that command.
//
// Made once at start-up, a hidden child of the main frame; it and its callers live on the GUI
// thread.

#include "platform/win/MsgTarget.h"
#include "printing/PrintPages.h"
#include "shell/PrintViewSite.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CPrintPreview;
class QPainter;
class QPrinter;

class CPrintView : public QWidget, public win::CMsgTarget, public CPrintViewSite {
    Q_OBJECT
public:
    static constexpr int kIdPrintView = 59649;
    static constexpr const char* kWindowName = "AnyWindowName";

    // Makes the one print view as a hidden child of the main frame's window, its previews
    // shown over the frame's client area, and records it as the process-wide print view. It
    // lives as long as the frame's window.
    static CPrintView* Create(QWidget* frame, QWidget* clientArea);
    // The print view while it lives, else null.
    static CPrintView* GetPrintView();

    // Made through Create.
    CPrintView(QWidget* frame, QWidget* clientArea);
    ~CPrintView() override;

    // --- CPrintViewSite ---
    int IsPrinting() const override { return m_bPrinting; }
    void SetHeaderMode(int mode) override { m_nHeaderMode = mode; }
    win::HWND PrintViewWindow() const override { return GetSafeHwnd(); }
    void ClosePreview() override;

    // The line list the callers fill.
    QStringList& Lines() { return m_strList; }
    // The characters at the head of each body line that name its row (a list's leading columns
    // with their separator): a wide job repeats them on every strip. The job's own; 0 after it.
    void SetRowNameWidth(int width) { m_nRowNameWidth = width; }
    int HeaderMode() const { return m_nHeaderMode; }
    // The preview while it is open, else null.
    CPrintPreview* Preview() const;

    // Where the jobs go: the application's printer (the system's default printer with the
    // application's print settings; null when the system has none) and the Print dialog on
    // it (false when cancelled). Tests print to PDF files and answer the dialog; empty ones
    // restore the application's.
    using PrinterSource = std::function<QPrinter*()>;
    using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void SetPrinterSource(PrinterSource source);
    static void SetPrintDialog(PrintDialog dialog);

private:
    // The framework's steps of a job.
    bool OnPreparePrinting(QPrinter* printer, bool withDialog);
    bool OnBeginPrinting(QPrinter& printer);
    void OnPrint(QPainter& painter, int page);
    void OnEndPrinting(bool preview);

    // True when the job was printed (not cancelled, refused or empty).
    bool OnFilePrint(bool withDialog);
    // One job on the printer, its pages chosen in the Print dialog when it is asked.
    bool PrintJob(QPrinter* printer, bool withDialog);
    void OnFilePrintPreview();
    void PaintPreview(QPrinter* printer);
    void PrintFromPreview();
    static QFont CreatePrintFont(const QPaintDevice& device);

    std::unique_ptr<QFont> m_pPrintFont; // the current job's; null between jobs
    QStringList m_strList;
    int m_nHeaderMode = 1;
    int m_nRowNameWidth = 0;
    int m_bPrinting = 0;
    QString m_strTitle;
    QString m_strFooter;
    QString m_strColumnHeader;
    std::optional<CPrintPages> m_Pages; // the current job's pages, wide flag and strips
    PrintMeasures m_Measures;
    int m_nMaxPage = 0;
    QWidget* m_pClientArea;
    QPointer<CPrintPreview> m_pPreview;
};
