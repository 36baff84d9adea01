/*
 * Translates between text with bare "\n" and CR LF files on top of QFile. Opening turns a mode
 * into open flags and a failure into a result code. Writes pass one check that remembers a failure
 * until the next open, while the whole-file functions build their bytes in memory before handing
 * them to the replacing writers.
 */
#include "platform/fs/TextFile.h"

#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace zfs {

int TextFile::open(const QString& path, Mode mode) {
    m_file.close();
    m_bWriteFailed = false;
    const QString native = NativePath(path);
    QIODevice::OpenMode flags;
    switch (mode) {
    case Mode::Read:
        flags = QIODevice::ReadOnly;
        break;
    case Mode::Write:
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
        break;
    case Mode::Append:
        flags = QIODevice::WriteOnly | QIODevice::Append;
        break;
    case Mode::Update:
        flags = QIODevice::ReadWrite | QIODevice::ExistingOnly;
        break;
    case Mode::UpdateCreate:
        flags = QIODevice::ReadWrite;
        break;
    }
    if (QFileInfo(native).isDir()) return ERROR_ACCESS_DENIED;
    m_file.setFileName(native);
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    // If it is still 0 afterwards, the code depends on whether the path exists.
    errno = 0;
    if (m_file.open(flags)) return ERROR_SUCCESS;
    const int error = errno;
    if (error != 0) return ErrorFromErrno(error, native);
    return QFileInfo::exists(native) ? ERROR_ACCESS_DENIED : ErrorFromErrno(ENOENT, native);
}

bool TextFile::write(const QByteArray& text) {
    const QByteArray disk = DiskText(text);
    // Compared with the translated size: "a\n" is 2 bytes here but 3 on disk.
    return Written(fault::ShouldFail("file.write") ? -1 : m_file.write(disk), disk.size());
}

bool TextFile::writeRaw(const char* data, qint64 size) {
    return Written(fault::ShouldFail("file.write") ? -1 : m_file.write(data, size), size);
}

bool TextFile::flush() {
    // Passed as 0 of 0 or -1 of 0, so that a failed flush sets the same flag as a failed write.
    return Written(m_file.flush() ? 0 : -1, 0);
}

bool TextFile::Written(qint64 written, qint64 size) {
    if (written == size) return true;
    m_bWriteFailed = true;
    return false;
}

bool TextFile::readLine(QByteArray* line) {
    if (!line || !m_file.isOpen() || m_file.atEnd()) return false;
    // Taken before the read moves the position: only a line at offset 0 can start with the mark.
    const bool first = m_file.pos() == 0;
    QByteArray read = m_file.readLine();
    if (first) read.remove(0, ByteOrderMarkSize(read)); // a file of the mark alone is empty
    if (read.isEmpty()) return false;
    if (read.endsWith('\n')) {
        // For "ab\r\r\n" (5 bytes) end goes from 4 to 2, leaving "ab" before the "\n" is put back.
        // A last line without "\n" keeps its CRs.
        qsizetype end = read.size() - 1;
        while (end > 0 && read[end - 1] == '\r')
            --end;
        read.truncate(end);
        read += '\n';
    }
    *line = read;
    return true;
}

qsizetype ByteOrderMarkSize(QByteArrayView text) {
    return text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

namespace {

// Each "\n" as CR LF; with `keepCrLf` a "\n" that already follows a CR stays as it is.
QByteArray CrLfText(QByteArrayView text, bool keepCrLf) {
    // Whole runs between line ends at a time: report files write hundreds of thousands of lines.
    QByteArray disk;
    // Leaves room for one added CR in 16 bytes: 1600 bytes reserve 1702. With shorter lines append
    // grows the buffer.
    disk.reserve(text.size() + text.size() / 16 + 2);
    const char* from = text.data();
    const char* const end = from + text.size();
    while (from < end) {
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        if (!lf) {
            disk.append(from, end - from);
            break;
        }
        disk.append(from, lf - from);
        // The position test keeps lf[-1] inside the text when its first byte is "\n".
        if (keepCrLf && lf > text.data() && lf[-1] == '\r')
            disk.append('\n');
        else
            disk.append("\r\n", 2);
        from = lf + 1;
    }
    return disk;
}

} // namespace

QByteArray DiskText(QByteArrayView text) {
    return CrLfText(text, false);
}

int WriteWholeTextFile(const QString& path, QByteArrayView text) {
    return WriteWholeFile(path, CrLfText(text, true));
}

int WriteWholeLines(const QString& nativePath, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return WriteWholeNativeFile(nativePath, bytes);
}

} // namespace zfs
