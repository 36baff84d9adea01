/*
 * Redirects a job meant for a print queue into a temporary PDF and submits that file with the
 * saved copy count; the destructor gives the printer back its settings. An empty queue name marks
 * a printer whose output is not redirected, and Submit then succeeds at once.
 */
#include "printing/QueuedPrint.h"

#include "printing/PrinterDC.h"

#include <QFile>
#include <QPrinter>

CQueuedPrint::CQueuedPrint(QPrinter& printer, const QString& jobName)
    : m_printer(printer), m_layout(printer.pageLayout()), m_nCopies(printer.copyCount()) {
    m_printer.setDocName(jobName);
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) return;
    m_queue = printer.printerName().toUtf8();
    m_printer.setOutputFileName(m_folder.filePath(QStringLiteral("job.pdf")));
    // Naming a .pdf output file switches the printer to Qt's PDF output, so the saved layout is
    // applied again.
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

bool CQueuedPrint::Submit() {
    if (m_queue.isEmpty()) return true;
    const QString file = m_printer.outputFileName();
    const bool taken =
        SubmitPrintFile(m_queue, file.toLocal8Bit(), m_printer.docName().toUtf8(), m_nCopies) > 0;
    QFile::remove(file);
    return taken;
}
