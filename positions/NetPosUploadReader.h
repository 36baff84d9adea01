#pragma once

// Uploads clients' opening positions from a text file of fixed 119-byte lines into the local
// database, one record per account and contract, and writes an error code into each line it
// rejects, in place.

#include "localdb/SecurityRecords.h"
#include "platform/fs/TextFile.h"

#include <QByteArray>
#include <QString>

class CNetPosUploadReader {
public:
    static constexpr int kLineSize = 119; // 117 characters, CR and LF

    // Error codes written into rejected lines.
    static constexpr int kBadAccount = 532;
    static constexpr int kUnknownContract = 513;
    static constexpr int kNoQuantity = 18011;
    static constexpr int kZeroPrice = 18017;
    static constexpr int kBadLayout = 548;

    CNetPosUploadReader() = default;
    virtual ~CNetPosUploadReader() = default;

    // The number of lines rejected or not stored; -1 when the file cannot be opened.
    int Process(const QString& path);
    int GetErrorCount() const { return m_nErrorCount; }
    int LastError() const { return m_nLastError; }
    QString LastErrorText() const { return m_strLastError; }

private:
    int OpenFile(const QString& path);
    int ReadAll();
    int CheckLayout(const QByteArray& line);
    int ValidateRecord(const QByteArray& line, ContractRecord* security);
    void SetLastError(int code, const QString& text);
    // Marks a piece that is no line of the layout: ",code" just before its line end, never
    // past the piece; the position after the piece.
    qint64 MarkPiece(qint64 start, int code);

    int m_nLastError = 0;
    QString m_strLastError;
    int m_nErrorCount = 0;
    zfs::TextFile m_File;
};
