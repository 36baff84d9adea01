#pragma once

// The program's files hold its user's orders, trades, positions, reports, settings and logs:
// they are the user's alone. Files are made 0600 and folders 0700, and the program's own trees
// that are already there with wider modes are narrowed to that when the program starts.

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace zfs {

// From now on every file and folder the process makes is its owner's alone, whatever mode the
// call that makes it asks for (the process's file-mode mask): the databases with their logs,
// the data, position, order and report files, the logs. Answers the mask it replaces.
mode_t MakeNewFilesPrivate();

// Takes group and other access away from `path` and, for a folder, from everything below it.
// Links are not followed (what they lead to is left as it is), nor is an entry of another owner
// touched. A path that does not exist is no failure; false when an entry could not be narrowed.
bool NarrowToOwner(const QString& path);

// The start of the program: new files private from now on, and narrowed what is there of the
// drives (the databases, data and report folders on them), the settings store and the files
// of the program's own given (its log). The folders that hold the drives and the store by
// default are the program's as a whole; a place that an environment variable names is narrowed
// from there down (the drives) or alone (the store's file), never its parent.
void KeepProgramFilesPrivate(const QStringList& ownFiles);

} // namespace zfs
