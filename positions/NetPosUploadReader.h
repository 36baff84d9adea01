#pragma once

// Uploads clients' opening positions from a text file of fixed 119-byte lines into the local
// database, one record per account and contract, and writes an error code into each line it
// rejects, at the line's own place: the marked file replaces the user's whole, and only once it
// is written are the valid lines stored, so a file that cannot take its marks is left as it was
// and nothing of it is stored.

#include "localdb/NetPositionRecords.h"
#include "localdb/SecurityRecords.h"

#include <QByteArray>
#include <QString>

#include <vector>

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

    // The number of lines rejected or not stored; -1 when the file cannot be opened, read or
    // written with its marks (nothing stored then).
    int Process(const QString& path);
    int GetErrorCount() const { return m_nErrorCount; }
    int LastError() const { return m_nLastError; }
    QString LastErrorText() const { return m_strLastError; }

private:
    // The whole file, which must open for reading and writing; false when it cannot be read.
    bool ReadFile(const QString& path);
    // Checks every line of the file's image: rejected lines marked in it, valid ones kept for
    // storing.
    void ReadAll();
    int CheckLayout(const QByteArray& line);
    int ValidateRecord(const QByteArray& line, ContractRecord* security);
    void SetLastError(int code, const QString& text);
    // Marks a piece that is no line of the layout: ",code" just before its line end, never
    // past the piece; the position after the piece.
    qsizetype MarkPiece(qsizetype start, int code);

    int m_nLastError = 0;
    QString m_strLastError;
    int m_nErrorCount = 0;
    QByteArray m_Image; // the file, with the marks of its rejected lines
    std::vector<OpNpRecord> m_Valid;
};
