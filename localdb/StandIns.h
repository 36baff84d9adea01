#pragma once

// Stand-in for a service of subsystems that do not exist yet, replaced by the real one when it
// lands: the thread objects of the shell (the application object) and of the worker threads.

#include "localdb/RDMAppDatabase.h"
#include "platform/win/Win.h"

namespace StandIn {

// The calling thread's thread object (stand-in for the application object on the main thread
// and a worker's thread object elsewhere) with its database task blocks in the order common,
// one the local database does not use, individual 0, individual 1.
struct CThreadObject {
    win::DWORD threadId = 0;
    DbTaskBlock blocks[4];
};
CThreadObject* CurrentThreadObject();

} // namespace StandIn
