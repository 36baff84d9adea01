#pragma once

// SimStateFile: the file a market keeps its state in. A heading names the day it was written,
//   zova-hostsim market 2027-01-04
// and lines of records follow in batches, each ended by a line "end": the market appends a
// batch of what an answer changed, synced, before the answer goes out, and now and then writes
// the file again whole as one batch (a snapshot of its state), so that the file stays about the
// size of the state however long the day. What follows the last "end" was never finished (a
// write cut short by a kill or a full disk) and is left out; a file without any "end" is of the
// kind the market once wrote whole at every change, and is taken whole.
//
// One running market keeps a file: it holds a lock on "<file>.lock" while it lives, and writes
// in it where it listens, "port 17000, process 4242", which a second market (or run command)
// refused the file names.

#include "platform/fs/SingleInstance.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class SimStateFile {
public:
    SimStateFile() = default;
    ~SimStateFile();
    SimStateFile(SimStateFile&& other) noexcept;
    SimStateFile& operator=(SimStateFile&& other) noexcept;
    SimStateFile(const SimStateFile&) = delete;
    SimStateFile& operator=(const SimStateFile&) = delete;

    // Takes the file at a path of the machine: locks it and removes the temporary files that a
    // write cut short left beside it. False with `error` when another running market keeps it or
    // its lock cannot be made.
    bool Open(const QString& path, QString* error);
    bool IsOpen() const { return !m_path.isEmpty(); }
    // Writes into the lock where the market that keeps the file listens, and its process.
    void SayWhere(quint16 port) const;
    const QString& Path() const { return m_path; }
    // The finished records of the file, in the order written (none when there is no file), and
    // the day of its heading. After a failed batch, the file as it was before that batch. False
    // with `error` when it cannot be read or is no market's, or is missing once written.
    bool Read(QDate* day, QList<QByteArray>* records, QString* error) const;
    // Adds a batch of records, each line ending in a newline, and syncs it to the disk; only
    // while the file does not want to be written whole. False with `error` when it is not all
    // there, or the file at the path is no longer the one written (removed or replaced): the
    // file then reads as it did before the batch (what reached it is cut off), and wants to be
    // written whole.
    bool Append(const QByteArray& records, QString* error);
    // Writes the file whole, through a temporary file: a heading of `day` and the records.
    bool Rewrite(const QDate& day, const QByteArray& records, QString* error);
    // Whether the file is to be written whole before (or instead of) its next batch, a batch of
    // `day`: a batch failed, the batches since the last whole write outgrew it, or its heading
    // names another day (a batch after midnight belongs to the new day).
    bool WantsRewrite(const QDate& day) const;

private:
    QString m_path;
    zfs::CFileLock m_lock;
    int m_fd = -1;          // open for appending since the last whole write
    QDate m_day;            // the day of its heading as last written whole
    qint64 m_written = -1;  // the size of the file as last written whole, -1 before that
    qint64 m_finished = -1; // the size of its finished batches, -1 before a whole write
    bool m_failed = false;  // a batch failed since the last whole write
};
