#pragma once

// The database tasks of one thread. Every local-database operation works on the tasks of the
// thread that calls it; the tasks live inside that thread's object (the application object on
// the main thread, a worker's thread object on a worker), which the shell owns. The shell
// installs the lookup that finds the calling thread's tasks; tests install their own.

#include "localdb/RDMAppDatabase.h"

#include <functional>

// The task blocks of a thread, in the order: the common database, one the local database does
// not use, the individual database of market 0, that of market 1.
struct DbThreadTasks {
    DbTaskBlock blocks[4];
};

// Installs the lookup (before any thread uses the local database); an empty one removes it.
void SetThreadTasksLookup(std::function<DbThreadTasks*()> lookup);
// The calling thread's tasks; null when the thread has none (no lookup installed, or a thread
// that is neither the main thread nor a worker).
DbThreadTasks* CurrentThreadTasks();
// The calling thread's block of a database slot: -1 the common database, 0 or 1 the individual
// database of that market index; null for any other slot and on a thread without tasks.
DbTaskBlock* CurrentThreadBlock(int slot);
