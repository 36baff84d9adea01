#pragma once

// CSlipPrinter: the printer of order, trade and exercise slips, one per process, used only in
// the print relay's thread (printing/ThreadHandlerWnd.h). Confirmations that arrive while
// online printing is on are queued and printed at once; stored records from the Offline Print
// dialog are printed at once whatever the online setting. Each family turns its source into a
// slip-fields record and prints it in the tabular form (drawn on the default printer) or the
// one-line form (raw text lines), as the form settings say (printing/SlipSettings.h).

#include "printing/PrinterDC.h"
#include "printing/SlipFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <deque>

class QFont;
struct CmOrderSlipMessage;
struct OrderMessage;
struct CmTradeSlipMessage;
struct TradeMessage;
struct OrderTradeRecord;
struct SpreadOrderMessage;
struct SpdOrderRecord;
struct TradeNoticeMessage;
struct GiveUpResultMessage;
struct GiveUpRecord;
struct ExPlRequest;
struct ExPlRecord;
namespace SlipTexts {
class SlipPage;
}

// One queued slip: its type (1-8) and the host message, zeros past the message's length.
struct SlipPrintRecord {
    int32_t type = 0;
    char message[404] = {};
};

class CSlipPrinter {
public:
    // Slip types of the queue, by the message that queued them.
    enum SlipType : int32_t {
        kCmTrade = 1,     // 2028
        kDerivTrade = 2,  // 2029
        kCmOrder = 3,     // 2026
        kDerivOrder = 4,  // 2027
        kTradeNotice = 5, // 2031
        kSpreadOrder = 6, // 2030
        kGiveUp = 7,      // 2032
        kExercise = 8,    // 2033
    };
    // Sub-codes of a slip printed at once: a host message (even) or a stored record.
    enum SubCode : int {
        kSubCmOrder = 0,
        kSubStoredCmOrder = 1,
        kSubDerivOrder = 2,
        kSubStoredDerivOrder = 3,
        kSubCmTrade = 4,
        kSubStoredCmTrade = 5,
        kSubDerivTrade = 6,
        kSubStoredDerivTrade = 7,
        kSubSpreadOrder = 8,
        kSubStoredSpreadOrder = 9,
        kSubTradeNotice = 10,
        kSubGiveUp = 11,
        kSubStoredGiveUp = 12,
        kSubStoredExercise = 13,
    };
    // The length of the source of a queued type and of a sub-code; 0 for one unknown.
    static int MessageLength(int type);
    static int SourceLength(int subCode);

    // The one instance, made by the first relay window; it outlives the relay.
    static CSlipPrinter& Instance();

    // Queues a host message of a type: 0 when online printing is off (nothing kept), else 1,
    // the queue printed at once when printNow is non-zero.
    int QueueSlip(int type, QByteArrayView message, int printNow);
    // Prints and empties the queue; each record leaves the queue before it is printed.
    void PrintQueuedSlips();
    size_t QueuedCount() const { return m_Queue.size(); }
    // Prints one slip of a sub-code at once; any other sub-code prints nothing.
    void PrintSlip(int subCode, QByteArrayView source);

    // The print-at-once operations: the source's fields, then the builder of the form chosen
    // (the online form for a host message, the offline form for a stored record).
    void PrintOrderSlip(const CmOrderSlipMessage& message);
    void PrintStoredOrderSlip(const OrderTradeRecord& record);
    void PrintDerivOrderSlip(const OrderMessage& message);
    void PrintStoredDerivOrderSlip(const OrderTradeRecord& record);
    void PrintTradeSlip(const CmTradeSlipMessage& message);
    void PrintStoredTradeSlip(const OrderTradeRecord& record);
    void PrintDerivTradeSlip(const TradeMessage& message);
    void PrintStoredDerivTradeSlip(const OrderTradeRecord& record);
    void PrintSpreadOrderSlip(const SpreadOrderMessage& message);
    // Nothing for a record of a state or number of legs no slip has (the log names it).
    void PrintStoredSpreadOrderSlip(const SpdOrderRecord& record);
    // A trade notice, completed from the member's own record of the trade on its side.
    void PrintTradeNoticeSlip(const TradeNoticeMessage& message);
    void PrintGiveUpSlip(const GiveUpResultMessage& message);
    void PrintStoredGiveUpSlip(const GiveUpRecord& record);
    void PrintExerciseSlip(const ExPlRequest& message);
    // A stored request made into a confirmation (BuildExPlSlipRecord), printed as one.
    void PrintStoredExerciseSlip(const ExPlRecord& record);

    // The fields of each source (the trade messages completed from the local database).
    static OrderSlipFields OrderFields(const CmOrderSlipMessage& message);
    static OrderSlipFields OrderFields(const OrderTradeRecord& record);
    static DerivOrderSlipFields DerivOrderFields(const OrderMessage& message);
    static DerivOrderSlipFields DerivOrderFields(const OrderTradeRecord& record);
    static TradeSlipFields TradeFields(const CmTradeSlipMessage& message);
    static TradeSlipFields TradeFields(const OrderTradeRecord& record);
    static TradeSlipFields DerivTradeFields(const TradeMessage& message);
    static TradeSlipFields DerivTradeFields(const OrderTradeRecord& record);
    static SpreadOrderSlipFields SpreadOrderFields(const SpreadOrderMessage& message);
    // The fields of a stored spread order; code 0 for a state or number of legs without a slip.
    static SpreadOrderSlipFields SpreadOrderFields(const SpdOrderRecord& record);
    static TradeSlipFields TradeFields(const TradeNoticeMessage& message);
    static GiveUpSlipFields GiveUpFields(const GiveUpResultMessage& message);
    // The fields of a stored give-up: code 4502 for status 'A', 4505 for 'R', else 0.
    static GiveUpSlipFields GiveUpFields(const GiveUpRecord& record);
    // A confirmation as the host sent it, its body numbers turned to local order except the
    // expiry and the strike: the form BuildExPlSlipRecord gives a stored request.
    static ExPlRequest ExerciseSlipRecord(const ExPlRequest& message);
    // The texts of a confirmation in that form.
    static ExerciseSlipFields ExerciseFields(const ExPlRequest& slipRecord);

    // The builders. A tabular one draws one page on the default printer; a one-line one spools
    // its lines raw. A slip the printer does not take is not printed: the first of a run of such
    // slips says so in the message area, and the first printed after them counts them there.
    // No box: a slip comes as the dealer types, and takes no keys from him.
    void DrawOrderSlipTabular(const OrderSlipFields& f);
    void WriteOrderSlipOneLine(const OrderSlipFields& f);
    void DrawDerivOrderSlipTabular(const DerivOrderSlipFields& f);
    void WriteDerivOrderSlipOneLine(const DerivOrderSlipFields& f);
    void DrawTradeSlipTabular(const TradeSlipFields& f);
    void WriteTradeSlipOneLine(const TradeSlipFields& f);
    void DrawDerivTradeSlipTabular(const TradeSlipFields& f);
    void WriteDerivTradeSlipOneLine(const TradeSlipFields& f);
    void DrawSpreadOrderSlipTabular(const SpreadOrderSlipFields& f);
    void WriteSpreadOrderSlipOneLine(const SpreadOrderSlipFields& f);
    void DrawGiveUpSlipTabular(const GiveUpSlipFields& f);
    void WriteGiveUpSlipOneLine(const GiveUpSlipFields& f);
    void DrawExerciseSlipTabular(const ExerciseSlipFields& f);
    void WriteExerciseSlipOneLine(const ExerciseSlipFields& f);

    // The lines a one-line builder spools, the closing "\n\r" entry last (it is not sent).
    static QStringList OrderSlipLines(const OrderSlipFields& f);
    static QStringList DerivOrderSlipLines(const DerivOrderSlipFields& f);
    static QStringList TradeSlipLines(const TradeSlipFields& f);
    static QStringList DerivTradeSlipLines(const TradeSlipFields& f);
    static QStringList SpreadOrderSlipLines(const SpreadOrderSlipFields& f);
    static QStringList GiveUpSlipLines(const GiveUpSlipFields& f);
    static QStringList ExerciseSlipLines(const ExerciseSlipFields& f);

    // The value font (light) and the label font (bold) of the tabular slips: the print face
    // at the printer's default size.
    static void CreateSlipFonts(QFont& valueFont, QFont& labelFont);

    // Why slips are not printed: the print service does not answer; the system has no default
    // printer to draw (tabular) or print text (one line) on, and where to set one; its queue
    // refuses jobs; else the printer refused the slip.
    static constexpr const char* kNoService =
        "The print service does not answer: start the system's print service (CUPS).";
    static constexpr const char* kNoPrinter =
        "No printer is set up: set a default printer in the system's printer settings (CUPS).";
    static constexpr const char* kQueueRefusing =
        "The printer's queue refuses jobs: let it accept jobs in the system's printer settings "
        "(CUPS).";
    static constexpr const char* kRefused = "The printer did not take the slip.";
    static QString NotPrintedReason(bool device);
    // The text of a state that prints nothing; empty for a printer that takes jobs.
    static QString StateText(PrinterState state);
    // Slips not printed since the last one that was.
    int NotPrintedCount() const { return m_nNotPrinted; }

private:
    friend class SlipTexts::SlipPage;

    // Spools a one-line slip.
    void WriteLines(const QStringList& lines);
    // A slip the printer did not take (its device context or its raw queue), or one it did.
    void NotPrinted(bool device);
    void Printed();

    std::deque<SlipPrintRecord> m_Queue; // the relay's thread only
    CPrinterDC m_DC;
    int m_nNotPrinted = 0; // the relay's thread only
};
