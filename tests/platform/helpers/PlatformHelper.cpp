// Child process for the platform tests: holds the single-instance lock, dies by a signal with
// the crash report installed, or reads and writes the settings store.
//
//   lock <folder> <name> [hold]       prints acquired|exists|failed; with hold keeps the lock
//                                      until its standard input closes
//   crash <folder> <pattern> <signal> [thread]
//                                      installs the crash report and raises the signal, in a
//                                      second thread when asked
//   regwrite <count>                  writes value v<i> = i under HKCU\Software\KillTest for
//                                      i = 0 .. count-1, printing each i once it is saved
//   regget <key> <name>               prints the string value, exit 1 when it is missing
//   regholdatexit                     opens a key that a global closes as the process exits

#include "platform/fs/CrashReport.h"
#include "platform/fs/SingleInstance.h"
#include "platform/registry/Registry.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

int Lock(const QString& folder, const QString& name, bool hold) {
    const zfs::InstanceLock result = zfs::AcquireSingleInstance(name, folder);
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

int RegWrite(long count) {
    zreg::HKEY key = 0;
    if (zreg::RegCreateKeyEx(zreg::HKEY_CURRENT_USER, QStringLiteral("Software\\KillTest"), &key) !=
        zreg::ERROR_SUCCESS)
        return 2;
    for (long i = 0; i < count; ++i) {
        if (zreg::RegSetString(key, QStringLiteral("v%1").arg(i), QString::number(i)) !=
            zreg::ERROR_SUCCESS)
            return 2;
        std::printf("%ld\n", i);
        std::fflush(stdout);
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
    if (command == QLatin1String("crash") && argc >= 5) {
        if (!zfs::InstallCrashReport(arg(2), arg(3))) return 2;
        const int signal = std::atoi(argv[4]);
        if (arg(5) == QLatin1String("thread"))
            std::thread([signal] { std::raise(signal); }).join();
        else
            std::raise(signal);
        return 3; // not reached for a fatal signal
    }
    if (command == QLatin1String("regwrite") && argc >= 3) return RegWrite(std::atol(argv[2]));
    if (command == QLatin1String("regget") && argc >= 4) return RegGet(arg(2), arg(3));
    if (command == QLatin1String("regholdatexit")) return RegHoldAtExit();
    std::fprintf(stderr, "usage: see the comment at the top of PlatformHelper.cpp\n");
    return 2;
}
