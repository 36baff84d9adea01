#pragma once

// A print service of the test program's own: the system's print scheduler started on a
// configuration, spool and local socket under a temporary folder (no network port), with one PDF
// queue as its default, reached through CUPS_SERVER. Started by the first test that asks for it
// and stopped when the program ends, so the suites of a program share it.
//
// A test prints through the program's own paths and reads the pages back: WaitForPdfs waits
// until the queue has done its jobs and answers the PDFs of the jobs since the last call, in the
// order of the jobs, with their names; PdfText and PdfPages read one.
//
// Tests that need it begin with ZOVA_NEED_PRINT_SERVICE(service), which skips the test, with
// the reason, only where the service cannot start here.

#include <QString>
#include <QStringList>

#include <vector>

class TestPrintService {
public:
    // The running service; null, with Failure() saying why, when it cannot start.
    static TestPrintService* Get();
    static QString Failure();

    // The name of the PDF queue, the system's default.
    static constexpr const char* kQueue = "ZovaPdf";

    // A job the queue printed: its PDF and the name it was given.
    struct Job {
        QString pdf;
        QString title;
    };
    // The jobs printed since the last call, oldest first; waits for the queue to finish what it
    // holds.
    std::vector<Job> WaitForPdfs();
    // The text of a PDF, its layout kept, and its number of pages.
    static QString PdfText(const QString& pdf);
    static int PdfPages(const QString& pdf);

    // The queue refuses jobs (the printer taken out of service) or takes them again.
    void SetAccepting(bool accepting);
    // Stops the scheduler (the print service does not answer) or starts it again.
    void Stop();
    bool Start();

    ~TestPrintService();

private:
    TestPrintService() = default;
    bool Launch();

    QString m_root;   // the temporary folder
    QString m_conf;   // the PDF backend's configuration file of this instance
    qint64 m_pid = 0; // the scheduler while it runs
    int m_nLastJob = 0;
};

#define ZOVA_NEED_PRINT_SERVICE(service)                                                           \
    TestPrintService* service = TestPrintService::Get();                                           \
    if (!service) GTEST_SKIP() << "no print service: " << TestPrintService::Failure().toStdString()
