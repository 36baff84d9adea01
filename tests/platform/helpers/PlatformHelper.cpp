// Child process for the platform tests: holds an instance's lock file, dies by a signal with
// the crash report installed, or reads and writes the settings store.
//
//   lock <folder> <name> [hold]       prints acquired|exists|failed; with hold keeps the lock
//                                      until its standard input closes
//   crash <folder> <pattern> <signal> [main|thread|chain|overflow]
//                                      installs the crash report and raises the signal: in a
//                                      second thread with thread; with chain after installing
//                                      a handler of its own first, which prints "earlier
//                                      handler"; overflow overflows the stack of a worker UI
//                                      thread instead
//   regwrite <count> [flush]          writes value v<i> = i under HKCU\Software\KillTest for
//                                      i = 0 .. count-1; with flush it writes the store out
//                                      after every tenth value and prints the last i written,
//                                      without it ends leaving the writing to the exit
//   regget <key> <name>               prints the string value, exit 1 when it is missing
//   regholdatexit                     opens a key that a global closes as the process exits

#include "platform/fs/CrashReport.h"
#include "platform/fs/SingleInstance.h"
#include "platform/registry/Registry.h"
#include "platform/win/UIThread.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

int Lock(const QString& folder, const QString& name, bool hold) {
    zfs::CFileLock lock;
    const zfs::InstanceLock result =
        lock.Acquire(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    const char* text = result == zfs::InstanceLock::Acquired        ? "acquired"
                       : result == zfs::InstanceLock::AlreadyExists ? "exists"
                                                                    : "failed";
    std::printf("%s\n", text);
    std::fflush(stdout);
    if (hold && result == zfs::InstanceLock::Acquired) {
        char buffer[64];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }
    return result == zfs::InstanceLock::Acquired        ? 0
           : result == zfs::InstanceLock::AlreadyExists ? 1
                                                        : 2;
}

void EarlierHandler(int) {
    const char text[] = "earlier handler\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
}

volatile long g_depthLimit = 1L << 40; // never reached: the stack ends first

long Recurse(long depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth >= g_depthLimit) return 0;
    return Recurse(depth + 1) + frame[0];
}

// A worker UI thread that overflows its stack while it starts.
class Overflowing : public win::CUIThread {
protected:
    bool InitInstance() override { return Recurse(0) != 0; }
};

int Crash(const QString& folder, const QString& pattern, int signal, const QString& how) {
    if (how == QLatin1String("chain")) {
        struct sigaction earlier;
        std::memset(&earlier, 0, sizeof earlier);
        earlier.sa_handler = EarlierHandler;
        ::sigemptyset(&earlier.sa_mask);
        ::sigaction(signal, &earlier, nullptr);
    }
    if (!zfs::InstallCrashReport(folder, pattern)) return 2;
    if (how == QLatin1String("overflow")) {
        Overflowing thread;
        thread.Start();
    } else if (how == QLatin1String("thread")) {
        std::thread([signal] { std::raise(signal); }).join();
    } else {
        std::raise(signal);
    }
    return 3; // not reached for a fatal signal
}

int RegWrite(long count, bool flush) {
    zreg::HKEY key = 0;
    if (zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, QStringLiteral("Software\\KillTest"), &key) !=
        zreg::ERROR_SUCCESS)
        return 2;
    for (long i = 0; i < count; ++i) {
        if (zreg::RegSetString(key, QStringLiteral("v%1").arg(i), QString::number(i)) !=
            zreg::ERROR_SUCCESS)
            return 2;
        if (flush && i % 10 == 9) {
            if (zreg::RegFlushKey(key) != zreg::ERROR_SUCCESS) return 2;
            std::printf("%ld\n", i);
            std::fflush(stdout);
        }
    }
    return 0;
}

int RegGet(const QString& path, const QString& name) {
    zreg::HKEY key = 0;
    if (zreg::RegOpenKeyEx(zreg::HKEY_CURRENT_USER, path, &key) != zreg::ERROR_SUCCESS) return 1;
    QString text;
    const auto rc = zreg::RegGetString(key, name, &text);
    zreg::RegCloseKey(key);
    if (rc != zreg::ERROR_SUCCESS) return 1;
    std::printf("%s\n", text.toUtf8().constData());
    return 0;
}

// A global that still holds an open key when the process ends closes it from its destructor,
// after the settings store may have been torn down.
struct KeyHeldUntilExit {
    zreg::HKEY key = 0;
    ~KeyHeldUntilExit() { zreg::RegCloseKey(key); }
};
KeyHeldUntilExit s_heldKey;

int RegHoldAtExit() {
    return zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, QStringLiteral("Software\\HeldAtExit"),
                                &s_heldKey.key) == zreg::ERROR_SUCCESS
               ? 0
               : 2;
}

} // namespace

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    if (command == QLatin1String("lock") && argc >= 4)
        return Lock(arg(2), arg(3), arg(4) == QLatin1String("hold"));
    if (command == QLatin1String("crash") && argc >= 5)
        return Crash(arg(2), arg(3), std::atoi(argv[4]), arg(5));
    if (command == QLatin1String("regwrite") && argc >= 3)
        return RegWrite(std::atol(argv[2]), arg(3) == QLatin1String("flush"));
    if (command == QLatin1String("regget") && argc >= 4) return RegGet(arg(2), arg(3));
    if (command == QLatin1String("regholdatexit")) return RegHoldAtExit();
    std::fprintf(stderr, "usage: see the comment at the top of PlatformHelper.cpp\n");
    return 2;
}
