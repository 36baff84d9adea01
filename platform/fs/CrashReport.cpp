#include "platform/fs/CrashReport.h"

#include "platform/fs/Drives.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace zfs {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kMaxFrames = 64;

// The report's path in two pieces around the seconds. Two slots, so that a new installation
// never changes the slot a crashing thread may be reading.
struct Target {
    char prefix[4096];
    char suffix[256];
};
Target g_targets[2];
std::atomic<int> g_current{-1};      // slot in use, -1 before the first installation
std::atomic<bool> g_crashing{false}; // the first fatal signal writes; others only die
std::mutex g_installMutex;           // serialises installations
struct sigaction g_previous[NSIG];   // the handlers before ours; written once, before ours is set
constexpr size_t kAlternateStackSize = 256 * 1024; // room for the report and a handler after it

// The calling thread's alternate signal stack, released when the thread ends.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack() {
        if (!memory) return;
        stack_t off;
        std::memset(&off, 0, sizeof off);
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kAlternateStackSize);
    }
};
thread_local AlternateStack t_alternateStack;

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGSYS:
        return "SIGSYS";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

// Output for the handler: plain write(2) and number formatting on the stack.
void Put(int fd, const char* text) {
    size_t size = std::strlen(text);
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= size_t(n);
    }
}

// Formats `value` into `buffer` (at least 24 bytes) and answers it.
const char* Number(unsigned long long value, unsigned base, char* buffer) {
    char* p = buffer + 23;
    *p = '\0';
    do {
        const unsigned digit = unsigned(value % base);
        *--p = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    return p;
}

void Append(char* out, size_t room, const char* text) {
    const size_t used = std::strlen(out);
    size_t i = 0;
    while (text[i] != '\0' && used + i + 1 < room) {
        out[used + i] = text[i];
        ++i;
    }
    out[used + i] = '\0';
}

void WriteReport(int signal, const siginfo_t* info) {
    const int slot = g_current.load();
    if (slot < 0) return;
    char number[24];
    char path[sizeof(Target::prefix) + sizeof(Target::suffix) + 24];
    path[0] = '\0';
    const unsigned long long seconds = (unsigned long long)::time(nullptr);
    Append(path, sizeof path, g_targets[slot].prefix);
    Append(path, sizeof path, Number(seconds, 10, number));
    Append(path, sizeof path, g_targets[slot].suffix);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Put(fd, "ZOVA-CDS crash report\nsignal: ");
    Put(fd, Number((unsigned long long)signal, 10, number));
    Put(fd, " (");
    Put(fd, SignalName(signal));
    Put(fd, ")\ncode: ");
    if (info->si_code < 0) Put(fd, "-"); // sent by a process rather than raised by a fault
    Put(fd, Number(info->si_code < 0 ? 0ull - (unsigned long long)info->si_code
                                     : (unsigned long long)info->si_code,
                   10, number));
    Put(fd, "\naddress: 0x");
    Put(fd, Number((unsigned long long)(uintptr_t)info->si_addr, 16, number));
    Put(fd, "\nprocess: ");
    Put(fd, Number((unsigned long long)::getpid(), 10, number));
    Put(fd, "\nthread: ");
    Put(fd, Number((unsigned long long)::gettid(), 10, number));
    Put(fd, "\ntime: ");
    Put(fd, Number(seconds, 10, number));
    Put(fd, "\nbacktrace:\n");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    Put(STDERR_FILENO, "crash report written to ");
    Put(STDERR_FILENO, path);
    Put(STDERR_FILENO, "\n");
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (!g_crashing.exchange(true)) WriteReport(signal, info);
    // The handler installed before ours gets the signal as it came.
    const struct sigaction& previous = g_previous[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
    // Then die as the process would have without a handler: the default action, raised again
    // (a fault that recurs when the handler returns ends the same way).
    struct sigaction original;
    std::memset(&original, 0, sizeof original);
    original.sa_handler = SIG_DFL;
    ::sigemptyset(&original.sa_mask);
    ::sigaction(signal, &original, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

void InstallHandlers() {
    // backtrace() loads its unwinder on first use, which allocates: do it now, not in the
    // handler.
    void* frames[2];
    ::backtrace(frames, 2);

    UseAlternateSignalStack();

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, &g_previous[signal]);
}

bool CopyText(char* out, size_t room, const QByteArray& text) {
    if (size_t(text.size()) + 1 > room || text.contains('\0')) return false;
    std::memcpy(out, text.constData(), size_t(text.size()) + 1);
    return true;
}

} // namespace

void UseAlternateSignalStack() {
    if (t_alternateStack.memory) return;
    stack_t current;
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAlternateStackSize);
        return;
    }
    t_alternateStack.memory = memory;
}

bool InstallCrashReport(const QString& folder, const QString& pattern) {
    const qsizetype at = pattern.indexOf(QLatin1String("%d"));
    if (at < 0 || pattern.indexOf(QLatin1String("%d"), at + 2) >= 0 ||
        pattern.contains(QLatin1Char('/')) || pattern.contains(QLatin1Char('\\')))
        return false;
    const QString native = NativePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QByteArray prefix = QFile::encodeName(native + QLatin1Char('/') + pattern.left(at));
    const QByteArray suffix = QFile::encodeName(pattern.mid(at + 2));

    std::lock_guard lock(g_installMutex);
    const int slot = g_current.load() == 0 ? 1 : 0;
    if (!CopyText(g_targets[slot].prefix, sizeof(Target::prefix), prefix) ||
        !CopyText(g_targets[slot].suffix, sizeof(Target::suffix), suffix))
        return false;
    static std::once_flag once;
    std::call_once(once, InstallHandlers);
    g_current.store(slot);
    return true;
}

} // namespace zfs
