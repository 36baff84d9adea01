#pragma once

// CGiveUpTrdData: what the Give up Trades dialog works through. It reads the stored give-up
// trades into display rows (pending, filtered or all), sends the approve, reject and
// approve-all requests (approvals and rejections paced by the host's send invitations over
// TCP), checks the lines of an upload file and writes the upload's two result files, and
// makes the lines of the save file and the print.

#include "localdb/GiveUpRecords.h"
#include "platform/fs/TextFile.h"
#include "protocol/PendingList.h"
#include "responses/GiveUpMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// One row of the list: the fifteen column texts, then the trade time (host time) that only
// the save file shows, and the trade's key.
struct GiveUpTradeRow {
    enum Column {
        kTradeNo,
        kBuySell,
        kBroker,
        kParticipant,
        kInstrument,
        kSymbol,
        kExpiry,
        kStrike,
        kOptionType,
        kQuantity,
        kPrice,
        kStatus,
        kOpenClose,
        kCover,
        kOrderNo,
        kColumns
    };
    std::array<QByteArray, kColumns> texts;
    int32_t tradeTime = 0;
    // The stored trade's key whole: the "Trd. No." text holds at most 8 digits.
    int32_t tradeNumber = 0;
    double orderNumber = 0;
};
using GiveUpRowArray = std::vector<GiveUpTradeRow>;

// The selection the dialog asks for.
struct GiveUpFilter {
    char status = kGiveUpPending; // 'P', 'A' or 'R'
    QByteArray buySell = "ALL";   // "ALL", "BUY" or "SELL"
    QByteArray participant;       // empty: every participant
};

// The fields of an upload line the checks read.
namespace GiveUpUpload {
inline constexpr int kFields = 17;
inline constexpr int kTradeNo = 0;
inline constexpr int kParticipant = 3;
inline constexpr int kInstrument = 4;
inline constexpr int kSymbol = 5;
inline constexpr int kExpiry = 6;
inline constexpr int kStrike = 7;
inline constexpr int kOptionType = 8;
inline constexpr int kStatus = 11;
inline constexpr int kOrderNo = 14;
// Answers of ValidateUploadLine and codes of WriteResultLine.
inline constexpr int kInvalid = 0;
inline constexpr int kValid = 1;
inline constexpr int kAlreadyDecided = 65;
inline constexpr int kBadContract = 111;
inline constexpr int kBadParticipant = 112;
inline constexpr int kBadTrade = 113;
inline constexpr int kRefused = 999;
inline constexpr int kConfirmed = 4502;
} // namespace GiveUpUpload

class CGiveUpTrdData {
public:
    CGiveUpTrdData() = default;
    CGiveUpTrdData(const CGiveUpTrdData&) = delete;
    CGiveUpTrdData& operator=(const CGiveUpTrdData&) = delete;

    // --- rows ---
    // Every pending trade that stands; 1.
    int LoadPendingRows(GiveUpRowArray& rows);
    // The trades the filter selects; false, nothing appended, for an unknown participant.
    bool LoadFilteredRows(GiveUpRowArray& rows, const GiveUpFilter& filter);
    // Every standing trade, pending, approved or rejected; 1.
    int LoadAllRows(GiveUpRowArray& rows);
    static void FormatRow(const std::vector<GiveUpRecord>& records, size_t index,
                          GiveUpTradeRow& row);
    static bool IsKnownParticipant(QByteArrayView text);

    // --- requests ---
    enum class Sent { Posted, Queued, Failed };
    // The approve (4500) or reject (4503) request of a stored trade: posted, or queued while
    // the host's invitations allow no more, or neither.
    Sent SendGiveUpRequest(const GiveUpRecord& record, int16_t code);
    // The approve-all request, posted at once; true when posted.
    bool SendApproveAll();
    CPendingList& PendingList() { return m_PendingList; }
    // The host's invitations arrived: the queued requests that they allow leave.
    int SendPending();

    // --- upload ---
    // The line's fields, blanks removed, at most 17; true when the line held 17 or more.
    static bool ParseUploadLine(QByteArrayView line, QList<QByteArray>& fields);
    // 1 valid, 65 the trade is approved or rejected already, 0 refused (its error entry
    // written).
    int ValidateUploadLine(QByteArrayView line, const QList<QByteArray>& fields);
    // An error entry (111, 112, 113 into the open error file; 999 opening it) or an approve
    // entry (4502, the approved line); false when it could not be written, which the user is
    // told in a box.
    bool WriteResultLine(QByteArrayView line, int code);
    static QByteArray FormatApprovedLine(const GiveUpResultMessage& confirmation);
    // The error file of the upload, open while the upload reads its lines.
    bool OpenErrorFile();
    void CloseErrorFile();
    static QString ErrorFilePath();
    static QString ApproveFilePath();
    void StartUpload() { m_nApprovedWritten = m_nLinesRead = 0; }
    void CountLineRead() { ++m_nLinesRead; }
    int ApprovedWritten() const { return m_nApprovedWritten; }
    int LinesRead() const { return m_nLinesRead; }

    // --- save file ---
    // A row as a line of the save file (which the upload reads back), without its line break.
    static QByteArray FormatSaveLine(const GiveUpTradeRow& row);

private:
    bool AppendEntry(const QString& path, const QByteArray& entry, const char* failure);

    CPendingList m_PendingList;
    int m_nApprovedWritten = 0;
    int m_nLinesRead = 0;
    zfs::TextFile m_ErrorFile;
};
