#pragma once

// CQueuedPrint: one job drawn on a printer of the print service, told as printed only when the
// service took it. Qt's printer hands its pages to the service without asking its answer, so the
// job draws them into a PDF file of its own, on the printer's page, and hands the service that
// file (in the copies asked for) under the job's name. A printer that writes a file of its own
// (a PDF printer, print to file) is left to do so.
//
// Made after the Print dialog, before the pages are measured and drawn; Submit once the painter
// has ended. Its end gives the printer back its queue and settings.

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QTemporaryDir>

class QPrinter;

class CQueuedPrint {
public:
    CQueuedPrint(QPrinter& printer, const QString& jobName);
    ~CQueuedPrint();
    CQueuedPrint(const CQueuedPrint&) = delete;
    CQueuedPrint& operator=(const CQueuedPrint&) = delete;

    // False when the job has nowhere to be drawn (no temporary folder).
    bool Ready() const { return m_queue.isEmpty() || m_folder.isValid(); }
    // Hands the drawn pages to the queue: true when it took them, or the printer wrote its own
    // file.
    bool Submit();

private:
    QPrinter& m_printer;
    QByteArray m_queue; // empty: the printer writes its own file
    QPageLayout m_layout;
    int m_nCopies = 1;
    QTemporaryDir m_folder;
};
