/*
 * Builds each thread's own object on its first call, id included.
 */
#include "localdb/StandIns.h"

#include "platform/win/MessageQueue.h"

namespace StandIn {

CThreadObject* CurrentThreadObject() {
    thread_local CThreadObject object{win::GetCurrentThreadId(), {}};
    return &object;
}

} // namespace StandIn
