#pragma once

// Stand-ins for services of subsystems that do not exist yet. Each one is replaced by the real
// service when it lands: the thread objects of the shell (the application object) and of the
// worker threads, and the database path builder of the global handler.

#include "localdb/RDMAppDatabase.h"
#include "platform/win/Win.h"

#include <string>

namespace StandIn {

// The calling thread's thread object (stand-in for the application object on the main thread
// and a worker's thread object elsewhere) with its database task blocks in the order common,
// one the local database does not use, individual 0, individual 1.
struct CThreadObject {
    win::DWORD threadId = 0;
    DbTaskBlock blocks[4];
};
CThreadObject* CurrentThreadObject();

// The backup folder "\BackUpCDDB-PLW\" on the backup drive, as a native path (stand-in for the
// global handler's database path builder, which takes the drive from the "BackUPDrive"
// setting; this one uses its default, drive A).
std::string BackupFolder();

} // namespace StandIn
