#pragma once

// COfflnOrderFile: the orders of an offline order file ("basket.txt") in memory. Each line is
// one order in fixed comma-separated columns; the engine reads files leniently (short columns,
// either line end), loads a file whole or not at all, saves it, turns a line into the order-entry
// record and back, checks a line before it is sent and writes each line's outcome into its own
// fixed-length slot of the result file.

#include "platform/fs/TextFile.h"
#include "responses/OrderEntryRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The display row of one loaded or stored line; texts without their trailing blanks.
struct OfflineOrderRow {
    QByteArray instrument;
    QByteArray symbol;
    QByteArray expiry;
    QByteArray strike;
    QByteArray optionType;
    int32_t side = 0; // 1 buy, 2 sell
    QByteArray quantity;
    QByteArray price; // "MKT" for a market order
    QByteArray remarks;
    int32_t index = 0;  // position in the list
    QByteArray account; // blanks removed; empty for PRO
};

namespace offline {

// A column of a line: its first character and width.
struct Column {
    int start;
    int width;
};
namespace col {
inline constexpr Column kKind{0, 13}, kOpenClose{14, 1}, kCoverUncover{16, 1}, kBook{18, 2},
    kMarketIfTouched{21, 1}, kSide{23, 2}, kInstrument{26, 6}, kSymbol{33, 10}, kExpiry{44, 10},
    kStrike{55, 12}, kOptionType{68, 2}, kValidity{71, 2}, kGtd{74, 11}, kTerms{86, 2},
    kMinimumFill{89, 9}, kPrice{99, 13}, kTrigger{113, 13}, kQuantity{127, 9}, kDisclosed{137, 9},
    kParticipant{147, 12}, kProCli{160, 2}, kAccount{163, 10}, kRemarks{174, 24},
    kOrderTypeFlag{199, 2}, kOrderNumber{202, 16}, kStatus{219, 12};
}
inline constexpr int kLineChars = 231;            // the columns of a line
inline constexpr int kLineBytes = kLineChars + 2; // in memory, with CR LF
inline constexpr int kLineSlot = kLineBytes + 1;  // on disk: the text stream writes CR CR LF

// Offline error codes of the checks (the host's and the order request's codes share the space).
namespace err {
inline constexpr int kNone = 0;
inline constexpr int kContractDescriptor = 1651;
inline constexpr int kTriggerAbovePrice = 538, kTriggerBelowPrice = 539;
inline constexpr int kGtdFormat = 1757, kGtdDay = 1668, kGtdMonth = 1669, kGtdOneDay = 1570,
                     kGtdAfterExpiry = 1687, kGtdBeforeToday = 1450, kGtdTooFar = 1372;
inline constexpr int kQuantityMandatory = 1566, kTerms = 1573, kMinimumFill = 1581,
                     kPriceMandatory = 1593, kPriceFormat = 1615, kVolumeFormat = 1616;
inline constexpr int kDisclosedAboveQuantity = 5074;
inline constexpr int kIocNotAllowed = 18002, kBookType = 18004, kBuySell = 18005,
                     kInstruction = 18006, kDisclosed = 18007, kTrigger = 18008, kProCli = 18009,
                     kOpenClose = 18011, kCoverUncover = 18012, kMitType = 18018,
                     kOrderType = 18020;
// The host sent no acknowledgement of an order in time.
inline constexpr int kNoAcknowledgement = 18100;
} // namespace err

// The results of the sending operations.
namespace send {
inline constexpr int kReady = 0, kNoResultFile = 1, kNoLine = 4, kRefused = 5, kSent = 6;
inline constexpr int kOther = 0, kConfirmed = 7, kDelay = 8, kRejected = 9;
} // namespace send

// The offline delay request (9020) and its reply (9021).
inline constexpr int16_t kOfflineDelayRequest = 9020;
inline constexpr int16_t kOfflineDelayReply = 9021;
inline constexpr int kOfflineDelayRequestSize = 48;
QByteArray BuildOfflineDelayRequest(bool start, int32_t confirmed);

// The line read from one line of a file (its line end already taken off): each column copied
// to its fixed place and width, order number and status blank, CR LF closing it.
QByteArray ReadOrderLine(QByteArrayView text);

// The column's text and the same without trailing blanks.
QByteArrayView ColumnText(const QByteArray& line, Column c);
QByteArrayView ColumnTrimmed(const QByteArray& line, Column c);
void SetColumn(QByteArray& line, Column c, QByteArrayView text);

// The order request's message id as an offline error code.
int MapEntryError(int messageId);

} // namespace offline

// What a run needs of the program: the order request object's check and send and the way to
// the interactive link. The program's is built on COrderRequest; tests put their own in.
class COfflnOrderSender {
public:
    virtual ~COfflnOrderSender() = default;
    // 1 valid; 0 refused with its message id and text.
    virtual int Validate(const OrderEntryRecord& entry, int* messageId, QString* text) = 0;
    // Sends the entry last validated: the sequence number it went out with, 0 when not posted.
    virtual int32_t Send() = 0;
    // Posts a request to the market's interactive link; true when posted.
    virtual bool Post(const QByteArray& request) = 0;
    // Offers an account the client master does not hold to be added.
    virtual void OfferClientMasterAdd(const QByteArray& account) = 0;
};
// Makes the sender of each run; the program's by default.
void SetOfflineSenderMaker(std::function<std::unique_ptr<COfflnOrderSender>()> maker);
std::unique_ptr<COfflnOrderSender> MakeOfflineSender();

class COfflnOrderFile {
public:
    COfflnOrderFile();
    ~COfflnOrderFile();

    // 0 loaded, 1 cannot open, 2 a line names a contract missing from the local database (then
    // nothing is kept, neither here nor in `rows`).
    int LoadFile(const QString& path, std::vector<OfflineOrderRow>& rows);
    // 0 saved, 1 cannot create. A save names the result file.
    int SaveFile(const QString& path);
    // Stores an edited order as a new line (index -1) or over the line at `index`; the row of
    // the stored line, all zero when the index names no line.
    OfflineOrderRow StoreEntry(OrderEntryRecord entry, int index);
    // 0, or -1 when the index names no line.
    int DeleteRecord(int index);
    void RemoveAll() { m_Lines.clear(); }
    // False (the entry all zero) when the index names no line.
    bool GetEntry(int index, OrderEntryRecord* entry) const;
    static QString GetErrorText(int code);

    // The order-entry record of a line.
    static OrderEntryRecord LineToEntry(const QByteArray& line);
    // The field checks of a line about to be sent (excess price decimals are blanked in
    // `line`); 0 or an offline error code.
    static int CheckRecordFields(QByteArray& line);
    // The checks of the line against the local database and the exchange date; 0 or a code.
    static int CheckEntry(const QByteArray& line, OrderEntryRecord& entry);

    // Writes the line at `index` into its slot of the result file: with "ERR #" and the code
    // in its status column, or with the host's order number. False when the slot cannot be
    // written.
    bool MarkRecordError(int index, int code);
    bool MarkRecordSent(int index, double orderNumber);

    // --- a sending run ---
    // Posts the 9020 start request; true when posted.
    bool RequestOfflineDelay();
    // Opens the result file (the file saved last) and makes the run's sender: send::kReady,
    // kNoResultFile, or kNoLine for an empty list.
    int StartSending();
    // Checks and sends line `index`: kNoLine, kRefused (the line marked, OfflineError() set)
    // or kSent (its acknowledgement awaited).
    int SendNext(int index);
    // A host reply: kConfirmed (the acknowledgement of the order sent, its line written),
    // kRejected (the host refused that order: its line marked with the host's code), kDelay
    // (9021), kOther for anything else, an acknowledgement of another order among them.
    int OnHostReply(QByteArrayView message);
    // The order sent was never acknowledged: its line is marked; false when none was awaited.
    bool TimeOut();
    // Ends the run: the result file closed, the 9020 end request posted with the count of
    // confirmed orders when a start request was posted. Always 0.
    int StopSending();
    // Posts the 9020 end request; true when posted.
    bool ReportOfflineDone();

    int Delay() const { return m_nDelay; }
    int OfflineError() const { return m_nOfflineError; }
    int LastError() const { return m_nLastError; }
    const QString& LastErrorText() const { return m_strLastError; }
    double LastOrderNumber() const { return m_dLastOrderNumber; }
    bool Awaiting() const { return m_nAwaitedSequence != 0; }

    int Count() const { return int(m_Lines.size()); }
    const QByteArray& Line(int index) const { return m_Lines[std::size_t(index)]; }
    const QString& ResultFile() const { return m_strResultFile; }

private:
    bool WriteSlot(int index, const QByteArray& line);

    std::vector<QByteArray> m_Lines; // kLineBytes each
    QString m_strResultFile;

    // The run: the pacing delay in ms, the last error and order number, the line being sent,
    // the next index and the confirmed count (-1 outside a run), the sequence number of the
    // order awaiting its acknowledgement (0 when none), whether a start request went out.
    int m_nDelay = 0;
    int m_nLastError = 0;
    QString m_strLastError;
    int m_nOfflineError = 0;
    double m_dLastOrderNumber = 0;
    int m_nCurrentIndex = -1;
    int m_nNextIndex = -1;
    int m_nConfirmed = -1;
    int32_t m_nAwaitedSequence = 0;
    int16_t m_nAwaitedCode = 0;
    bool m_bStartPosted = false;
    zfs::TextFile m_Result;
    std::unique_ptr<COfflnOrderSender> m_pSender;
};
