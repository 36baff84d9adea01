#pragma once

// COfflnOrderFile: the orders of an offline order file ("basket.txt") and of a spread order
// file ("spdbasket.txt") in memory, in two lists. Each line is one order in fixed
// comma-separated columns; the engine reads files leniently (short columns, either line end),
// loads a file whole or not at all, saves it, turns a line into the order-entry record and back,
// checks a line (a normal one before it is sent, a spread one when it is loaded) and writes each
// line's outcome into its own fixed-length slot of the result file. It also converts free
// comma-separated order files into the normal layout.

#include "offline/OrderLine.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderReplies.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class COrderRequest;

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

// The display row of one loaded or stored spread line; texts without their trailing blanks.
struct SpdOfflineOrderRow {
    QByteArray instrument; // leg 1's
    QByteArray symbol1;
    QByteArray symbol2;
    QByteArray expiry1;
    QByteArray expiry2;
    int32_t side = 0; // the entry's spread side: 0 BSP, 1 SSP
    QByteArray quantity;
    QByteArray priceDiff;
    QByteArray status; // "ERR #" and the code of a line that failed its checks
    int32_t index = 0; // position in the list
    QByteArray account;
};

namespace offline {

namespace col {
inline constexpr Column kKind = kKindColumn, kOpenClose{14, 1}, kCoverUncover{16, 1}, kBook{18, 2},
                        kMarketIfTouched{21, 1}, kSide{23, 2}, kInstrument{26, 6}, kSymbol{33, 10},
                        kExpiry{44, 10}, kStrike{55, 12}, kOptionType{68, 2}, kValidity{71, 2},
                        kGtd{74, 11}, kTerms{86, 2}, kMinimumFill{89, 9}, kPrice{99, 13},
                        kTrigger{113, 13}, kQuantity{127, 9}, kDisclosed{137, 9},
                        kParticipant{147, 12}, kProCli{160, 2}, kAccount{163, 10},
                        kRemarks{174, 24}, kOrderTypeFlag{199, 2}, kOrderNumber{202, 16},
                        kStatus{219, 12};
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
// The acknowledgement of an order whose wait had timed out, confirming or refusing it.
inline constexpr int kLateConfirmed = 10, kLateRejected = 11;
} // namespace send

// The offline delay request (9020) and its reply (9021).
inline constexpr int16_t kOfflineDelayRequest = 9020;
inline constexpr int16_t kOfflineDelayReply = 9021;
inline constexpr int kOfflineDelayRequestSize = 48;
QByteArray BuildOfflineDelayRequest(bool start, int32_t confirmed);

// The spread line: 262 characters, two legs of one futures spread at a price difference.
namespace spd {
// The columns of one leg.
struct LegColumns {
    Column openClose, cover, side, instrument, symbol, expiry, strike, optionType, price;
};
inline constexpr LegColumns kLeg1{{20, 1},  {22, 1},  {24, 2}, {27, 6}, {34, 10},
                                  {45, 10}, {56, 11}, {68, 2}, {71, 10}};
inline constexpr LegColumns kLeg2{{92, 1},   {94, 1},   {96, 2},  {99, 6},  {106, 10},
                                  {117, 10}, {128, 11}, {140, 2}, {143, 10}};
inline constexpr LegColumns kLegs[] = {kLeg1, kLeg2};
inline constexpr Column kValidity{14, 2}, kBook{17, 2}, kQuantity{82, 9}, kLeg2Quantity{154, 9},
    kPriceDiff{164, 13}, kProCli{178, 2}, kAccount{181, 10}, kParticipant{192, 12},
    kRemarks{205, 24}, kOrderTypeFlag{230, 2}, kOrderNumber{233, 16}, kStatus{250, 12};
inline constexpr int kLineChars = 262;
inline constexpr int kLineBytes = kLineChars + 2;
inline constexpr int kLineSlot = kLineBytes + 1;
extern const LineLayout kLayout;
QByteArray ReadLine(QByteArrayView text);

namespace err {
inline constexpr int kLegPrice = 1615, kTerms = 1573, kQuantityMandatory = 1566,
                     kVolumeFormat = 1616, kAccountIsMember = 532, kParticipant = 542,
                     kSameSides = 16633, kPriceDiffLimit = 16204, kLeg1Side = 18005,
                     kInstruction = 18006, kProCli = 18009, kOpenClose = 18011,
                     kCoverUncover = 18012, kOrderType = 18020, kLeg2Side = 18050,
                     kPriceDiff = 18051, kLeg2Price = 18052, kLeg2Quantity = 18053,
                     kAccount = 18305;
} // namespace err
} // namespace spd

// The columns of an order line.
extern const LineLayout kOrderLayout;
// The line read from one line of a file (its line end already taken off).
QByteArray ReadOrderLine(QByteArrayView text);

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
    // The spread order's leg and combination checks: 1 passed; 0 refused with its offline code.
    virtual int ValidateSpread(const SpreadDetailsRecord& entry, int* code) = 0;
    // Checks and sends the spread order: the sequence number it went out with; 0 when refused
    // (its offline code given) or not posted (code 0).
    virtual int32_t SendSpread(const SpreadDetailsRecord& entry, int* code) = 0;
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
    // Checks that the result file (the file saved last) can be written in place and makes the
    // run's sender: send::kReady, kNoResultFile, or kNoLine for an empty list.
    int StartSending();
    int StartSpdSending();
    // Checks and sends line `index`: kNoLine, kRefused (the line marked, OfflineError() set)
    // or kSent (its acknowledgement awaited).
    int SendNext(int index);
    // The same for spread line `index`; a line marked when it was loaded is refused with
    // OfflineError() 0 and nothing written.
    int SendNextSpd(int index);
    // A host reply: kConfirmed (the acknowledgement of the order sent, its line written; for a
    // normal order its confirmation 2073 or a fill 2222 acknowledges it as well),
    // kRejected (the host refused that order: its line marked with the host's code), kDelay
    // (9021), kLateConfirmed and kLateRejected (the same for an order of the last run whose
    // wait timed out, LateLine() naming its line), kOther for anything else, an acknowledgement
    // of another order among them and one seen before.
    int OnHostReply(QByteArrayView message);
    // The order sent was not acknowledged in time: its line is marked, and an acknowledgement
    // that still comes is taken until the next run starts; false when none was awaited.
    bool TimeOut();
    // Ends the run: the 9020 end request posted with the count of confirmed orders when a
    // start request was posted; the acknowledgement of an order still awaited is taken as a late
    // one until the next run starts. Always 0.
    int StopSending();
    // Posts the 9020 end request; true when posted.
    bool ReportOfflineDone();

    int Delay() const { return m_nDelay; }
    int OfflineError() const { return m_nOfflineError; }
    int LastError() const { return m_nLastError; }
    const QString& LastErrorText() const { return m_strLastError; }
    double LastOrderNumber() const { return m_dLastOrderNumber; }
    // The line of the last late acknowledgement; -1 when the list no longer holds that line
    // where it was (the result file is written all the same).
    int LateLine() const { return m_nLateLine; }
    bool Awaiting() const { return m_nAwaitedSequence != 0; }
    // The line whose outcome the last SendNext, SendNextSpd, OnHostReply or TimeOut could not
    // write into its slot of the result file; -1 when there was none to write or it was written.
    int UnwrittenLine() const { return m_nUnwrittenLine; }

    int Count() const { return int(m_Lines.size()); }
    const QByteArray& Line(int index) const { return m_Lines[std::size_t(index)]; }
    const QString& ResultFile() const { return m_strResultFile; }

    // --- spread orders (SpreadOrderFile.cpp) ---
    // 0 loaded, 1 cannot open, 2 a leg names a contract missing from the local database or
    // carries a strike or option type (then both lists and `rows` are empty), 3 loaded but the
    // file could not be rewritten with its lines' marks. Every line is checked as it is loaded:
    // one that fails carries "ERR #" and its code in its status column, in the list, in its row
    // and in the file, which is rewritten with the lines read.
    int LoadSpdFile(const QString& path, std::vector<SpdOfflineOrderRow>& rows);
    // 0 saved, 1 cannot create. A save names the result file.
    int SaveSpdFile(const QString& path);
    // Stores an edited spread order as a new line (index -1) or over the line at `index`; the
    // row of the stored line, all zero when the index names no line.
    SpdOfflineOrderRow StoreSpdEntry(SpreadDetailsRecord entry, int index);
    // 0, or -1 when the index names no line.
    int DeleteSpdRecord(int index);
    void RemoveAllSpd();
    // False (the entry all zero) when the index names no line.
    bool GetSpdEntry(int index, SpreadDetailsRecord* entry) const;
    static QString GetSpdErrorText(int code);

    // The spread entry record of a line.
    static SpreadDetailsRecord SpdLineToEntry(const QByteArray& line);
    // The field checks of a spread line (excess price-difference decimals are blanked in
    // `line`); 0 or an offline error code.
    static int CheckSpdRecordFields(QByteArray& line);
    // Every check of a spread line, the request object's spread checks and the account and
    // participant among them; 0 or an offline error code.
    static int CheckSpdRecord(QByteArray& line, COrderRequest& request);
    // The spread combination of the entry's legs, when the local database holds it: eligible,
    // and (unless the order is IOC) the exact price difference inside its day range; 0 or an
    // offline error code.
    static int CheckSpdCombination(const SpreadDetailsRecord& entry, COrderRequest& request);
    // The spread twins of MarkRecordError and MarkRecordSent.
    bool MarkSpdRecordError(int index, int code);
    bool MarkSpdRecordSent(int index, double orderNumber);

    int SpdCount() const { return int(m_SpdLines.size()); }
    const QByteArray& SpdLine(int index) const { return m_SpdLines[std::size_t(index)]; }

    // A client's account the client master does not hold: with the market's client check on,
    // the user is asked whether to add it, and on Yes the client master opens with it.
    static void OfferClientMasterAdd(QByteArrayView account);

    // --- basket conversion (BasketConversion.cpp) ---
    // Converts a free comma-separated order file into the normal layout, in the current folder
    // under ConvertedFileName; each line that cannot be converted carries "ERR #" and its code.
    // `count` receives the lines written. 0 converted (whatever the lines' results, told in a
    // box), 1 when the input cannot be opened or rewritten or the output cannot be written.
    int ConvertFile(const QString& path, int& count);
    // "<name>_conv.txt" of an input path: its file name without the last extension.
    static QString ConvertedFileName(const QString& path);

private:
    int StartRun(bool empty);
    // Writes the outcome of line `index` of the run's kind: "ERR #" and `code`, or with code 0
    // the host's order number; UnwrittenLine() names the line when the write fails.
    void MarkRunLine(int index, int code, double orderNumber);
    // The order awaited becomes one whose acknowledgement may still come.
    void KeepAwaitedLate();
    // An acknowledgement of an order whose wait timed out: kOther when it is none.
    int TakeLateAck(int16_t code, int16_t error, int32_t sequence, double orderNumber);
    // Whether a trade confirmation (2222) fills the order awaited: its instrument, symbol, side
    // and order quantity are the order's. A fill carries no request sequence number.
    bool FillsAwaited(const uint8_t* message) const;
    int SaveLines(const QString& path, const std::vector<QByteArray>& lines);

    std::vector<QByteArray> m_Lines;    // kLineBytes each
    std::vector<QByteArray> m_SpdLines; // spd::kLineBytes each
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
    // The normal order awaited as its fill shows it (instrument, symbol, side, quantity).
    struct FillKey {
        QByteArray instrument;
        QByteArray symbol;
        int16_t side = 0;
        int32_t quantity = 0;
    };
    FillKey m_AwaitedFill;
    bool m_bStartPosted = false;
    bool m_bSpreadRun = false;
    std::unique_ptr<COfflnOrderSender> m_pSender;
    // The orders of the last run whose acknowledgement did not come in time, each with the
    // line as sent and the result file it belongs in: the exchange may hold them all the same.
    struct LateAck {
        int32_t sequence;
        int16_t code;
        bool spread;
        int index;
        QByteArray line;
        QString resultFile;
    };
    std::vector<LateAck> m_LateAcks;
    int m_nLateLine = -1;
    int m_nUnwrittenLine = -1;
};
