#pragma once

// File and folder calls on the program's paths (see Drives.h for how a path is mapped). Each
// answers a result code of FsErrors.h: ERROR_SUCCESS (0) or the reason it failed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace zfs {

// The existence test: 0 when the file (or folder) exists, ERROR_FILE_NOT_FOUND (2) when its
// folder exists but it does not, ERROR_PATH_NOT_FOUND (3) when the folder is missing. The last
// component may hold the wildcards * and ?, which then must match at least one entry.
int FindFile(const QString& path);
// Names of the entries of a folder that match a pattern such as "D:\x\Theme\*.thm" (without
// regard to case), in name order; empty when the folder is missing.
QStringList ListFolder(const QString& pattern);

// Copies a file; with `failIfExists` an existing target gives ERROR_FILE_EXISTS, else it is
// replaced. A failed copy leaves no partial target behind.
int CopyFile(const QString& from, const QString& to, bool failIfExists);
// Renames a file or folder; an existing target gives ERROR_ALREADY_EXISTS. A file moves to
// another file system by copy and delete.
int MoveFile(const QString& from, const QString& to);
// Deletes a file, read-only or not.
int DeleteFile(const QString& path);
// Makes a file readable and writable by its owner (clears the read-only state).
int MakeWritable(const QString& path);
// Takes the write permission away from everyone (the read-only state).
int MakeReadOnly(const QString& path);
// Creates one folder (not its parents): ERROR_ALREADY_EXISTS when there is one by that name,
// ERROR_ACCESS_DENIED when it may not be made, ERROR_PATH_NOT_FOUND when the parent is missing.
int CreateFolder(const QString& path);
// Creates a folder and whichever of its parents are missing, for a file the program writes
// into it: ERROR_SUCCESS when the folder is there afterwards, else why the first missing one
// could not be made.
int CreateFolders(const QString& path);
// Removes an empty folder; ERROR_DIR_NOT_EMPTY when it has entries.
int RemoveFolder(const QString& path);
// Bytes free to the user on the file system of the path's drive (of the path's nearest
// existing folder).
int FreeSpace(const QString& path, std::uint64_t* bytes);

// Whole binary files. ReadWholeFile reads a file of at most `maxBytes` (ERROR_FILE_TOO_LARGE,
// nothing read, for a longer one). WriteWholeFile writes under a temporary name in the file's
// folder and renames that over the file, so a failed write leaves the old file whole; its
// folder must exist (ERROR_PATH_NOT_FOUND otherwise).
int ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes);
int WriteWholeFile(const QString& path, const QByteArray& bytes);
// The same for a path of the machine taken as it is, such as one a file dialog chose.
int WriteWholeNativeFile(const QString& nativePath, const QByteArray& bytes);

// The result code of a failed system call on `nativePath`.
int ErrorFromErrno(int error, const QString& nativePath);

// Writes all of data to a descriptor, resuming after signals; false on a write error.
bool WriteAll(int fd, const char* data, size_t size);

// Syncs a folder of the machine to the disk, so that a rename in it lasts; as far as it can.
void SyncFolder(const QString& nativePath);

} // namespace zfs
