#pragma once

// A file read and written as text the way the program's files were: a "\n" written becomes
// CR LF on disk (so a line that already ends in CR LF is stored as CR CR LF), and a line read
// ends in a bare "\n" whether the disk holds LF, CR LF or CR CR LF. A UTF-8 byte order mark at
// the start of the file (a spreadsheet or an editor saving "UTF-8" writes one) is no part of its
// first line. Positions (pos, seek, size) are byte offsets on disk, so records of a fixed
// on-disk length can be rewritten in place.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zfs {

class TextFile {
public:
    enum class Mode {
        Read,         // "r": an existing file
        Write,        // "w": created or emptied
        Append,       // "a": created when missing; every write goes to the end
        Update,       // "r+": an existing file, read and written in place
        UpdateCreate, // read and written in place, created when missing, never emptied
    };

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens a path of the program (see Drives.h); answers a result code of FsErrors.h.
    int open(const QString& path, Mode mode);
    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }

    // Writes `text`, each "\n" as CR LF; false when not everything was written.
    bool write(const QByteArray& text);
    // Writes bytes as they are (no line-end translation); false when not all were written.
    bool writeRaw(const char* data, qint64 size);
    // A write since the file was opened failed (what it meant to hold is not all there).
    bool writeFailed() const { return m_bWriteFailed; }
    // The next line with its "\n" (none on a last line without one), a byte order mark that
    // starts the file left out; false at the end of the file or on a read error.
    bool readLine(QByteArray* line);
    // Up to `size` bytes as they are on disk (no line-end translation); the count read, -1 on
    // an error.
    qint64 readRaw(char* data, qint64 size) { return m_file.read(data, size); }
    bool atEnd() const { return m_file.atEnd(); }

    bool seek(qint64 offset) { return m_file.seek(offset); }
    qint64 pos() const { return m_file.pos(); }
    qint64 size() const { return m_file.size(); }
    // Cuts the file (or lengthens it with zeros) to `size` bytes.
    bool resize(qint64 size) { return m_file.resize(size); }
    // Writes what is buffered; false (a failed write) when it cannot.
    bool flush();

private:
    bool Written(qint64 written, qint64 size);

    QFile m_file;
    bool m_bWriteFailed = false;
};

// The bytes a UTF-8 byte order mark takes at the start of a file's text: 3, or 0 without one.
// Every reader of a file a user may have saved from a spreadsheet or an editor reads the mark as
// nothing; one that keeps the file's bytes (to write marks into them in place) starts after it.
qsizetype ByteOrderMarkSize(QByteArrayView text);
// The text without a byte order mark at its start.
inline QByteArrayView WithoutByteOrderMark(QByteArrayView text) {
    return text.sliced(ByteOrderMarkSize(text));
}

// A text as a TextFile writes it to disk: each "\n" as CR LF.
QByteArray DiskText(QByteArrayView text);
// Replaces a file of the program whole with a text, each bare "\n" as CR LF and a CR LF kept as
// it is (a quoted field may hold one), through a temporary file (see WriteWholeFile in
// FileOps.h): a write that fails leaves the old file as it was.
// Answers a result code of FsErrors.h.
int WriteWholeTextFile(const QString& path, QByteArrayView text);
// Replaces a file of the machine (a path a file dialog chose) whole with lines, one byte a
// character, each followed by CR LF, through a temporary file: the form of every file a list,
// a grid or the message area is exported to. Answers a result code of FsErrors.h.
int WriteWholeLines(const QString& nativePath, const QStringList& lines);

} // namespace zfs
