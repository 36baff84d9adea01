#pragma once

// A print service of the test program's own: the system's print scheduler started on a
// configuration, spool and local socket under a temporary folder (no network port), with one PDF
// queue as its default. Started by the first test that asks for it and stopped when the program
// ends, so the suites of a program share it; a test reaches it through CUPS_SERVER, which points
// at it while the test runs (Use) and is given back after, so that the other tests of the
// program find the system as it was.
//
// A test prints through the program's own paths and reads the pages back: WaitForPdfs waits
// until the queue has done its jobs and answers the PDFs of the jobs since the last call, in the
// order of the jobs, with their names; PdfText and PdfPages read one.
//
// Tests that need it begin with ZOVA_NEED_PRINT_SERVICE(service), which skips the test, with
// the reason, only where the service cannot start here.

#include <QByteArray>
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

    // CUPS_SERVER at the service while it lives.
    class Use {
    public:
        explicit Use(const TestPrintService& service);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        bool m_bHad;
        QByteArray m_previous;
    };

private:
    TestPrintService() = default;
    bool Launch();

    QString m_root;   // the temporary folder
    QString m_socket; // the scheduler's local socket
    QString m_conf;   // the PDF backend's configuration file of this instance
    qint64 m_pid = 0; // the scheduler while it runs
    int m_nLastJob = 0;
};

#define ZOVA_NEED_PRINT_SERVICE(service)                                                           \
    TestPrintService* service = TestPrintService::Get();                                           \
    if (!service)                                                                                  \
        GTEST_SKIP() << "no print service: " << TestPrintService::Failure().toStdString();         \
    const TestPrintService::Use service##InUse(*service)
