#pragma once

// The crash report: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) a handler writes the signal, the faulting thread and a backtrace to
// "<folder>/<pattern with %d replaced by the Unix time in seconds>", then lets the process die
// by the signal's default action as before. The handler makes only async-signal-safe calls;
// everything it needs is prepared when it is installed.

#include <QString>

namespace zfs {

// `folder` is a path of the program (see Drives.h); `pattern` holds one "%d", for example
// "ZOVACDCrash_%d.dmp". A later call replaces folder and pattern. False when the pattern or
// the resulting path is unusable.
bool InstallCrashReport(const QString& folder, const QString& pattern);

} // namespace zfs
