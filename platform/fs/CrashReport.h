#pragma once

// The crash report: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) a handler writes the signal, the faulting thread and a backtrace to
// "<folder>/<pattern with %d replaced by the Unix time in seconds>", then hands the signal on to
// the handler that was installed before it (a sanitizer's, for one) and, when there was none or
// it returns, lets the process die by the signal's default action. The handler makes only
// async-signal-safe calls; everything it needs is prepared when it is installed.

#include <QString>

namespace zfs {

// `folder` is a path of the program (see Drives.h); `pattern` holds one "%d", for example
// "ZOVACDCrash_%d.dmp". A later call replaces folder and pattern. False when the pattern or
// the resulting path is unusable.
bool InstallCrashReport(const QString& folder, const QString& pattern);

// Gives the calling thread an alternate signal stack of its own (kept until the thread ends), so
// that a stack overflow in it can still be reported. Every thread the program starts calls it
// first; a thread that has one already keeps it.
void UseAlternateSignalStack();

} // namespace zfs
