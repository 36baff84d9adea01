#include "printing/PrintView.h"

#include "platform/win/Fonts.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintFonts.h"
#include "printing/PrintPreview.h"
#include "printing/QueuedPrint.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/TraderApp.h"
#include "shell/WindowKinds.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// The GUI thread's only.
CPrintView* s_view = nullptr;
CPrintView::PrinterSource s_printerSource;
CPrintView::PrintDialog s_printDialog;

// The print font: 36/300 of an inch high, 22/300 of an inch a character, of medium weight.
constexpr int kFontHeight300 = 36;
constexpr int kFontWidth300 = 22;
constexpr int kTabColumns = 8;

QPrinter* ApplicationPrinter() {
    if (s_printerSource) return s_printerSource();
    CTraderApp* app = CTraderApp::Instance();
    return app ? app->DefaultPrinter() : nullptr;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent) {
    if (s_printDialog) return s_printDialog(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// A failure of the printer or the job, which prints nothing.
void ShowPrintFailure() {
    gHandler.ShowMessage(0, IDS_CANNOT_START_PRINT_JOB, win::MB_OK | win::MB_ICONWARNING, 0,
                         nullptr);
}

// Tabs expanded to the device's default stops, every eight characters of the fixed pitch.
QString ExpandTabs(const QString& text) {
    if (!text.contains(QLatin1Char('\t'))) return text;
    QString expanded;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            expanded += QString(kTabColumns - expanded.size() % kTabColumns, QLatin1Char(' '));
        else
            expanded += c;
    }
    return expanded;
}

} // namespace

CPrintView* CPrintView::Create(QWidget* frame, QWidget* clientArea) {
    auto* view = new win::Final<CPrintView>(frame, clientArea);
    view->CreateHandle();
    s_view = view;
    SetCurrent(view);
    return view;
}

CPrintView* CPrintView::GetPrintView() {
    return s_view;
}

CPrintView::CPrintView(QWidget* frame, QWidget* clientArea)
    : QWidget(frame), m_pClientArea(clientArea) {
    // A child window that is never shown.
    setObjectName(QString::number(kIdPrintView));
    setWindowTitle(QLatin1String(kWindowName));
    setGeometry(QRect());
    hide();
    // A print command answers 1 when its job was printed.
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        // While a job or a preview is on, its lines are left as they are.
        if (m_bPrinting) return win::LRESULT{0};
        switch (win::LOWORD(w)) {
        case Cmd::FilePrint:
            return win::LRESULT{OnFilePrint(true) ? 1 : 0};
        case Cmd::FilePrintDirect:
            return win::LRESULT{OnFilePrint(false) ? 1 : 0};
        case Cmd::FilePrintPreview:
            OnFilePrintPreview();
            break;
        default:
            break;
        }
        return win::LRESULT{0};
    });
}

CPrintView::~CPrintView() {
    if (s_view == this) {
        s_view = nullptr;
        SetCurrent(nullptr);
    }
}

CPrintPreview* CPrintView::Preview() const {
    return m_pPreview;
}

void CPrintView::SetPrinterSource(PrinterSource source) {
    s_printerSource = std::move(source);
}

void CPrintView::SetPrintDialog(PrintDialog dialog) {
    s_printDialog = std::move(dialog);
}

// --- the steps of a job ---

bool CPrintView::OnPreparePrinting(QPrinter* printer, bool withDialog) {
    m_Pages.reset();
    bool prepared = printer != nullptr;
    if (!printer)
        ShowPrintFailure();
    else if (withDialog)
        prepared = RunPrintDialog(*printer, parentWidget());
    // A job that does not start leaves nothing for the next: no lines, the header mode back.
    if (!prepared) OnEndPrinting(false);
    return prepared;
}

QFont CPrintView::CreatePrintFont(const QPaintDevice& device) {
    QFont font{QLatin1String(kPrintFace)};
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Medium);
    win::SetCellHeight(font, device.logicalDpiY() * kFontHeight300 / 300);
    // The characters widened or narrowed to their width.
    const qreal average = QFontMetricsF(font, &device).averageCharWidth();
    const int width = device.logicalDpiX() * kFontWidth300 / 300;
    if (average > 0) font.setStretch(std::clamp(int(std::lround(100 * width / average)), 1, 4000));
    return font;
}

bool CPrintView::OnBeginPrinting(QPrinter& printer) {
    m_pPrintFont = std::make_unique<QFont>(CreatePrintFont(printer));
    const QFontMetrics metrics(*m_pPrintFont, &printer);
    m_Measures.px = printer.logicalDpiX();
    m_Measures.py = printer.logicalDpiY();
    m_Measures.width = printer.width();
    m_Measures.height = printer.height();
    m_Measures.textHeight = metrics.ascent() + metrics.descent();
    m_Measures.leading = std::max(0, metrics.leading());
    m_Measures.charWidth = metrics.averageCharWidth();
    m_Measures.textWidth = [metrics](const QString& text) {
        return metrics.horizontalAdvance(ExpandTabs(text));
    };
    if (m_nHeaderMode) {
        m_strTitle = m_strList.isEmpty() ? QString() : m_strList.takeFirst();
        m_strFooter = m_strList.isEmpty() ? QString() : m_strList.takeFirst();
        m_strColumnHeader = m_strList.isEmpty() ? QString() : m_strList.takeFirst();
    }
    if (m_strList.isEmpty()) {
        // Nothing to print: no pages, and the view does not turn busy.
        m_strTitle.clear();
        m_strFooter.clear();
        m_strColumnHeader.clear();
        m_nMaxPage = 0;
        return false;
    }
    m_Pages.emplace(int(m_strList.size()), int(m_strList.first().size()), m_Measures.LinesPerPage(),
                    m_Measures.CharsPerLine());
    m_Pages->CutAtColumns(m_strList + QStringList{m_strColumnHeader}, m_nRowNameWidth);
    m_nMaxPage = m_Pages->PageCount();
    m_bPrinting = 1;
    return true;
}

void CPrintView::OnPrint(QPainter& painter, int page) {
    const QFont previous = painter.font();
    painter.setFont(*m_pPrintFont);
    const int ascent = painter.fontMetrics().ascent();
    for (const PlacedText& text : m_Pages->LayOut(m_Measures, m_strTitle, m_strFooter,
                                                  m_strColumnHeader, m_strList, page, m_nMaxPage))
        painter.drawText(text.x, text.y + ascent, ExpandTabs(text.text));
    painter.setFont(previous);
}

void CPrintView::OnEndPrinting(bool preview) {
    if (!preview) {
        m_strList.clear();
        m_nRowNameWidth = 0;
    }
    m_pPrintFont.reset();
    m_bPrinting = 0;
    m_nHeaderMode = 1;
}

// --- print and preview ---

bool CPrintView::OnFilePrint(bool withDialog) {
    QPrinter* printer = ApplicationPrinter();
    // A PDF printer without a file (no printer is configured) asks for the file every time.
    const bool askFile = printer && printer->outputFormat() == QPrinter::PdfFormat &&
                         printer->outputFileName().isEmpty();
    const bool printed = PrintJob(printer, withDialog || askFile);
    if (askFile) printer->setOutputFileName(QString());
    return printed;
}

bool CPrintView::PrintJob(QPrinter* printer, bool withDialog) {
    if (!OnPreparePrinting(printer, withDialog)) return false;
    // The job is named by the window that prints it: the title its lines begin with (kept from
    // the preview when it prints what that showed).
    const QString title = m_nHeaderMode || m_strTitle.isEmpty()
                              ? (m_strList.isEmpty() ? QString() : m_strList.first())
                              : m_strTitle;
    CQueuedPrint job(*printer, title.simplified());
    if (!OnBeginPrinting(*printer)) {
        OnEndPrinting(false);
        return false;
    }
    // The pages the Print dialog chose, within the job's.
    int from = 1, to = m_nMaxPage;
    if (withDialog && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = printer->fromPage();
        to = std::min(printer->toPage(), m_nMaxPage);
    }
    bool printed = true;
    if (from <= to) {
        QPainter painter;
        printed = job.Ready() && painter.begin(printer);
        for (int page = from; printed && page <= to; ++page) {
            if (page > from) printed = printer->newPage();
            if (printed) OnPrint(painter, page);
        }
        if (painter.isActive()) printed = painter.end() && printed;
        // Drawn is not printed: the print service answers whether it took the job.
        printed = printed && job.Submit();
    }
    OnEndPrinting(false);
    if (!printed) ShowPrintFailure();
    return printed;
}

void CPrintView::OnFilePrintPreview() {
    QPrinter* printer = ApplicationPrinter();
    if (!OnPreparePrinting(printer, false)) return;
    if (!OnBeginPrinting(*printer)) {
        OnEndPrinting(true);
        return;
    }
    m_pPreview = new CPrintPreview(*printer, parentWidget(), m_pClientArea);
    connect(m_pPreview, &CPrintPreview::paintRequested, this, &CPrintView::PaintPreview);
    connect(m_pPreview, &CPrintPreview::printRequested, this, &CPrintView::PrintFromPreview);
    connect(m_pPreview, &CPrintPreview::closeRequested, this, &CPrintView::ClosePreview);
    m_pPreview->Present();
}

void CPrintView::PaintPreview(QPrinter* printer) {
    if (!m_Pages) return;
    QPainter painter(printer);
    for (int page = 1; page <= m_nMaxPage; ++page) {
        if (page > 1) printer->newPage();
        OnPrint(painter, page);
    }
}

void CPrintView::ClosePreview() {
    if (!m_pPreview) return;
    // Closed from its own toolbar too: it goes once that is done.
    const QPointer<QWidget> keys = m_pPreview->KeysBefore();
    m_pPreview->hide();
    m_pPreview->deleteLater();
    m_pPreview = nullptr;
    OnEndPrinting(true);
    // The keys go back to the control that had them.
    if (keys && keys->isVisible()) {
        keys->window()->activateWindow();
        keys->setFocus(Qt::OtherFocusReason);
    }
}

void CPrintView::PrintFromPreview() {
    ClosePreview();
    const win::HWND frame = gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd;
    if (frame) win::SendMessage(frame, win::WM_COMMAND, Cmd::FilePrint, 0);
}
