/*
 * Runs a private CUPS scheduler out of a temporary folder, with one PDF queue, so that tests can
 * print for real and read back what came out. The first Get() builds the single instance: it
 * writes the configuration, starts the scheduler and adds the queue. A test then points the CUPS
 * library at the private socket with a Use object, prints, and collects the finished jobs with
 * WaitForPdfs(), whose files PdfText() and PdfPages() read. A process id of zero means that the
 * scheduler is not running, and setup failures leave their reason for Failure().
 */
#include "tests/support/PrintService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kScheduler = "/usr/sbin/cupsd";
constexpr const char* kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// The PDF backend reads the configuration of its instance from the system's folder alone.
constexpr const char* kBackendConfFolder = "/etc/cups";
// A queue waits this long, at most, for its jobs to be done (in tenths of a second).
constexpr int kJobWaitTenths = 600;

QString s_failure;
std::unique_ptr<TestPrintService> s_service;
// Set by the first Get() whatever its outcome, so a failed setup is not tried again for each test.
bool s_tried = false;

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// Starts a program with its arguments, its output thrown away; its process id, or 0.
pid_t Spawn(const QStringList& arguments) {
    // argv points into these arrays, so they have to live until posix_spawnp has returned.
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A name without a slash, such as lpadmin, is searched for in PATH. The call returns an error
    // number, not -1, so any nonzero result means that no process was started.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

bool Run(const QStringList& arguments) {
    const pid_t pid = Spawn(arguments);
    int status = 0;
    // The test for a positive id comes first because waitpid with 0 would wait for any child of
    // the process group. A program ended by a signal counts as failed.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

QString Output(const QStringList& arguments) {
    QProcess process;
    process.start(arguments.first(), arguments.mid(1));
    // Waits 30 seconds at most; a program that cannot be started gives an empty text.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TestPrintService* TestPrintService::Get() {
    if (s_tried) return s_service.get();
    s_tried = true;
    if (geteuid() != 0) {
        s_failure = QStringLiteral("the PDF queue's backend runs only for a scheduler started as "
                                   "root");
        return nullptr;
    }
    if (!QFile::exists(QLatin1String(kScheduler)) || !QFile::exists(QLatin1String(kPdfPpd))) {
        s_failure = QStringLiteral("%1 or %2 is not installed (scripts/setup.sh installs them)")
                        .arg(QLatin1String(kScheduler), QLatin1String(kPdfPpd));
        return nullptr;
    }
    // Held locally until Launch() succeeds: on failure the destructor stops a scheduler already
    // started and removes the files already written.
    std::unique_ptr<TestPrintService> service(new TestPrintService);
    if (!service->Launch()) return nullptr;
    s_service = std::move(service);
    return s_service.get();
}

QString TestPrintService::Failure() {
    return s_failure;
}

bool TestPrintService::Launch() {
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/zova-print-XXXXXX"));
    if (!temporary.isValid()) {
        s_failure = QStringLiteral("no temporary folder");
        return false;
    }
    // The folder has to outlive this local object; from here on the destructor removes it through
    // m_root.
    temporary.setAutoRemove(false);
    m_root = temporary.path();
    // These folders are the ones the configuration texts below name, so a change here needs the
    // same change there.
    const QDir root(m_root);
    for (const char* folder : {"etc/ppd", "spool/tmp", "cache", "state", "log", "pdf", "pdfspool"})
        root.mkpath(QLatin1String(folder));
    // The scheduler runs its filters as its own user, which reads the spool through the folders.
    QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ExeGroup | QFile::ExeOther);
    const QString socket = m_root + QStringLiteral("/cups.sock");
    // The process id keeps test processes that run at once apart in the shared configuration
    // folder. For process 4321 the instance is zova4321, its file is cups-pdf-zova4321.conf, and
    // the queue's address cups-pdf:/zova4321 leads the backend to that file.
    const QString instance = QStringLiteral("zova%1").arg(getpid());
    const bool written =
        WriteText(m_root + QStringLiteral("/etc/cupsd.conf"),
                  QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "LogLevel info\n<Location />\n  Order allow,deny\n  Allow all\n"
                                 "</Location>\n<Policy default>\n  JobPrivateAccess default\n"
                                 "  JobPrivateValues default\n  SubscriptionPrivateAccess default\n"
                                 "  SubscriptionPrivateValues default\n  <Limit All>\n"
                                 "    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(socket)) &&
        WriteText(m_root + QStringLiteral("/etc/cups-files.conf"),
                  QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                 "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                 "Printcap %1/printcap\n")
                      .arg(m_root));
    // Set before the file is written, so the destructor also removes one that was only partly
    // written.
    m_conf = QStringLiteral("%1/cups-pdf-%2.conf").arg(QLatin1String(kBackendConfFolder), instance);
    // Every job's PDF in one folder, named by the job's number.
    if (!written ||
        !WriteText(m_conf, QStringLiteral("Out %1/pdf\nAnonDirName %1/pdf\nSpool %1/pdfspool\n"
                                          "Label 2\nLog %1/log\n")
                               .arg(m_root))) {
        s_failure = QStringLiteral("cannot write the configuration (%1)").arg(m_conf);
        return false;
    }
    m_socket = socket;
    if (!Start()) return false;
    // The PDF queue, the default; its text is drawn by a renderer that keeps the text readable.
    if (!Run({QStringLiteral("lpadmin"), QStringLiteral("-h"), socket, QStringLiteral("-p"),
              QLatin1String(kQueue), QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + instance,
              QStringLiteral("-P"), QLatin1String(kPdfPpd), QStringLiteral("-o"),
              QStringLiteral("pdftops-renderer-default=pdftocairo"), QStringLiteral("-E")}) ||
        !Run({QStringLiteral("lpadmin"), QStringLiteral("-h"), socket, QStringLiteral("-d"),
              QLatin1String(kQueue)})) {
        s_failure = QStringLiteral("the PDF queue could not be added (lpadmin)");
        return false;
    }
    return true;
}

bool TestPrintService::Start() {
    if (m_pid) return true;
    // The loop below takes the socket's presence as the sign that the scheduler is up; a leftover
    // socket would end the wait too early.
    QFile::remove(m_socket);
    // With -f the scheduler stays in the foreground, so this id is the scheduler's own and Stop()
    // can signal it and wait for it.
    m_pid = Spawn({QLatin1String(kScheduler), QStringLiteral("-f"), QStringLiteral("-c"),
                   m_root + QStringLiteral("/etc/cupsd.conf"), QStringLiteral("-s"),
                   m_root + QStringLiteral("/etc/cups-files.conf")});
    // Up to 200 waits of 25 ms, 5 seconds in all.
    for (int i = 0; m_pid && i < 200 && !QFile::exists(m_socket); ++i)
        QThread::msleep(25);
    if (!m_pid || !QFile::exists(m_socket)) {
        s_failure =
            QStringLiteral("the scheduler did not start (see %1/log/error_log)").arg(m_root);
        Stop();
        return false;
    }
    return true;
}

void TestPrintService::Stop() {
    if (!m_pid) return;
    kill(pid_t(m_pid), SIGTERM);
    int status = 0;
    // Returns once the scheduler has ended, so nothing of it still uses the folders when the
    // destructor removes them.
    waitpid(pid_t(m_pid), &status, 0);
    m_pid = 0;
    QFile::remove(m_socket);
}

TestPrintService::~TestPrintService() {
    Stop();
    if (!m_conf.isEmpty()) QFile::remove(m_conf);
    // The check matters: a QDir made from an empty path stands for the working directory, which
    // would be removed instead.
    if (!m_root.isEmpty()) QDir(m_root).removeRecursively();
}

void TestPrintService::SetAccepting(bool accepting) {
    Run({QLatin1String(accepting ? "cupsaccept" : "cupsreject"), QStringLiteral("-h"), m_socket,
         QLatin1String(kQueue)});
}

// Returns the jobs that are new since the last call and left a PDF, in the order of their numbers.
// Call it after printing: with no unfinished job in the queue the first look ends the wait.
std::vector<TestPrintService::Job> TestPrintService::WaitForPdfs() {
    std::map<int, Job> jobs;
    http_t* http = httpConnect2(m_socket.toLocal8Bit().constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return {};
    for (int i = 0; i < kJobWaitTenths; ++i) {
        cups_job_t* all = nullptr;
        const int count = cupsGetJobs2(http, &all, kQueue, 0, CUPS_WHICHJOBS_ALL);
        bool active = false;
        for (int j = 0; j < count; ++j) {
            // The states below canceled are pending, held, processing and stopped; canceled,
            // aborted and completed jobs are finished. A held or stopped job therefore keeps the
            // loop going for its full 60 seconds.
            active = active || all[j].state < IPP_JSTATE_CANCELED;
            if (all[j].id > m_nLastJob) jobs[all[j].id].title = QString::fromUtf8(all[j].title);
        }
        cupsFreeJobs(count, all);
        if (!active) break;
        QThread::msleep(100);
    }
    httpClose(http);
    static const QRegularExpression jobNumber(QStringLiteral("job_(\\d+)"));
    const QDir folder(m_root + QStringLiteral("/pdf"));
    for (const QString& name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QRegularExpressionMatch match = jobNumber.match(name);
        // A file named job_12-report.pdf belongs to job 12. Job numbers start at 1, so 0 matches
        // no job, and PDFs from earlier calls are passed over because their jobs are not in the
        // map.
        const int job = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (jobs.count(job)) jobs[job].pdf = folder.filePath(name);
    }
    std::vector<Job> printed;
    for (const auto& [id, job] : jobs) {
        // The map is sorted, so this ends at the highest number. Jobs without a PDF count as seen
        // too: after job 3, if 4 left none and 5 did, only 5 is returned and the next call starts
        // after 5.
        m_nLastJob = id;
        if (!job.pdf.isEmpty()) printed.push_back(job);
    }
    return printed;
}

QString TestPrintService::PdfText(const QString& pdf) {
    return Output(
        {QStringLiteral("pdftotext"), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int TestPrintService::PdfPages(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    // Multiline matching lets the pattern find its line in the middle of the output; a file that
    // pdfinfo cannot read gives 0 pages.
    const QRegularExpressionMatch match = pages.match(Output({QStringLiteral("pdfinfo"), pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

TestPrintService::Use::Use(const TestPrintService& service)
    : m_bHad(qEnvironmentVariableIsSet("CUPS_SERVER")), m_previous(qgetenv("CUPS_SERVER")) {
    qputenv("CUPS_SERVER", service.m_socket.toLocal8Bit());
    cupsSetServer(nullptr); // the library reads the variable again
}

TestPrintService::Use::~Use() {
    // A variable that was not set before is removed again, not left behind empty.
    if (m_bHad)
        qputenv("CUPS_SERVER", m_previous);
    else
        qunsetenv("CUPS_SERVER");
    // Without this the library would keep using the private socket after the variable is restored.
    cupsSetServer(nullptr);
}
