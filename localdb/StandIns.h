#pragma once

// Stand-ins for services of subsystems that do not exist yet. Each one is replaced by the real
// service when it lands: the message box of the window platform, the thread objects of the
// shell and the worker threads, and the database path builder of the global handler.

#include "localdb/RDMAppDatabase.h"

#include <string>
#include <thread>

namespace StandIn {

// Message box from any thread (stand-in for the window platform's MessageBox). Without a hook
// the text goes to the log (qWarning) and the answer is IDOK.
inline constexpr unsigned kMB_OK = 0;
inline constexpr int kIDOK = 1;
using MessageBoxHook = int (*)(const char* text, const char* caption, unsigned type);
void SetMessageBoxHook(MessageBoxHook hook);
int MessageBox(const char* text, const char* caption, unsigned type);

// The calling thread's thread object (stand-in for the application object on the main thread
// and a worker's thread object elsewhere) with its database task blocks in the order common,
// one the local database does not use, individual 0, individual 1.
struct CThreadObject {
    std::thread::id threadId;
    DbTaskBlock blocks[4];
};
CThreadObject* CurrentThreadObject();

// The backup folder "\BackUpCDDB-PLW\" on the backup drive, as a native path (stand-in for the
// global handler's database path builder, which takes the drive from the "BackUPDrive"
// setting; this one uses its default, drive A).
std::string BackupFolder();

} // namespace StandIn
