#pragma once

// The message formatter: it turns each host or broadcast message that belongs in the message
// area into a MessageRecord (up to four lines, a category, the contract and identifiers the
// filters need), decides by a fixed code table which family formats which transaction code,
// and tells its caller by a flags word whether the record is to be stored and shown. On the
// main thread it joins a record's lines into the text of message 1229 for one of the two
// message windows, stores free texts, and ends the message-area download in the windows.
//
// Two paths use one formatter: the reply relay's thread formats (Dispatch and the families),
// the main thread shows and stores (ShowMessageRecord, ShowText). No field is written by one
// path and read by the other: each field below says which path owns it, and the line cutter
// takes the leading tab of a free text as an argument rather than from a shared flag.

#include "localdb/MessageRecords.h"
#include "platform/win/Win.h"
#include "responses/CodeTexts.h"
#include "services/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

class COnlineFilterDlg;

// The flags word a family fills.
namespace MessageFlag {
inline constexpr uint16_t kStore = 1; // store the record in the local database
inline constexpr uint16_t kShow = 2;  // show it in the message area
} // namespace MessageFlag
using MessageFlags = uint16_t;

// The families of the formatter, one per handler of the code table.
enum class MessageFamily : uint8_t {
    MarketStatus,
    JournalMessage,
    SecurityStatus,
    TurnoverAlert,
    StoreTokenUpdate,
    StoreSecurityStatusList,
    SignOnOff,
    BranchLimits,
    OrderNotice,
    RequestOutcome,
    StopLossTriggered,
    StoreOrderIndexNotice,
    FreezeResult,
    SpreadOrderNotice,
    TradeChange,
    TradeChangeResult,
    TradeConfirmation,
    OrderConfirmation,
    GeneralMessage,
    UserLimits,
    Outage,
    DealerLimits,
    ExPlReply,
    GiveUpResult,
    GiveUpRequest,
    GiveUpTradeResult,
    CollateralLimit,
    GiveUpApproval,
    SpreadOrder,
    UnlockRequest,
    DealerSpreadLimits,
};

struct MessageCodeEntry {
    int16_t code;
    MessageFamily family;
};

// The two forms of message 1229 and the records of stored messages to the message server.
namespace MessageText {
// Formatter to a message window: wParam low word the line count, high word the market.
inline constexpr int kOutputSize = 1000;
// Any part to the message server: wParam bits 0-7 the market, bits 8-15 1 (the current market's
// text), bits 16-31 the text's length with its NUL.
inline constexpr win::WPARAM kCurrentMarketMark = Msg::kCurrentMarketText;
} // namespace MessageText

// A record to show in the message area: the market index and the record.
#pragma pack(push, 1)
struct MessageServerRecord {
    int32_t market;
    MessageRecord record;
};
#pragma pack(pop)
static_assert(sizeof(MessageServerRecord) == 696);

// A stored message the message server shows: the message (header in local order) and its record.
struct ShownRecord {
    QByteArray message;
    MessageServerRecord block;
};
// What the relay hands the message server at once (Msg::MessageRecords, services/LogAnswers.h).
using MessageRecordRun = std::vector<ShownRecord>;

class CMessageFormatterBase {
public:
    static constexpr int kTableSize = 113;
    static constexpr int kLineWidth = 80; // characters of a cut line
    static constexpr int kMaxTextLength = 239;
    static constexpr int kPrefixLength = 18;

    CMessageFormatterBase(const CMessageFormatterBase&) = delete;
    CMessageFormatterBase& operator=(const CMessageFormatterBase&) = delete;
    virtual ~CMessageFormatterBase() = default;

    // --- the reply relay's path ---
    // Formats one message (header in local order) into the zero-filled record: nothing when
    // *handled is set on entry; otherwise the first table entry of the code marks it handled
    // and formats it, and a code outside the table leaves the flags 0.
    void Dispatch(int* handled, QByteArrayView message, int16_t code, MessageRecord* record,
                  MessageFlags* flags);
    // The shared codes, then the market's own: every code once.
    std::span<const MessageCodeEntry> Table() const { return {m_Table.data(), size_t(m_nEntries)}; }
    int EntryCount() const { return m_nEntries; }

    // Cuts a free-form text of at most `length` characters into lines of at most 80 characters
    // appended to the record's line slots from `slot` on (first: the index of that line), at
    // most four lines; trailing characters that are not graphic and leading blanks are left
    // out. A break falls after the last blank, NUL or full stop within 80 characters (or before
    // a blank at position 80); blanks and full stops after a break are skipped. Continuation
    // lines begin with two tabs, the first line with one when leadingTab, and every piece ends
    // with a tab. Raises the record's line count; answers the slot after the last written.
    static int CutIntoLines(MessageRecord& record, int slot, QByteArrayView text, int first,
                            bool leadingTab);
    // Line 0's prefix: the time of the message, two blanks, "M/C :", the family's machine
    // character and two blanks.
    void WritePrefix(MessageRecord& record, QByteArrayView message, MessageFamily family) const;

    // --- the main thread's path ---
    // A record that reached the message server: the end of a download part (7031)
    // reloads the windows from the stored messages and lets the held replies go; any other is
    // shown, except the records of 3035 and 3055.
    virtual void ShowMessageRecord(QByteArrayView message, const MessageServerRecord& block);
    // The records of a run, in their order: the message windows redraw once, at its end.
    void ShowMessageRecords(std::span<const ShownRecord> run);
    // A free text (1229 to the server): dropped before the market's message area is ready;
    // otherwise the current time, a tab and the text cut into lines, shown in the first window
    // and stored.
    virtual void ShowText(QByteArrayView text, win::WPARAM wParam);
    virtual void SetStoreMode(int value) { m_nStoreMode = value; }
    virtual bool StoresInAllMarkets() const { return m_nStoreMode > 1; }
    // Sends the record's lines to a message window (flag kShow): "SYS" to the first, others to
    // the second when the second window's filter shows them, else the first; stores it (kStore)
    // with the header's log time and sequence.
    virtual void SendRecordLines(MessageFlags flags, MessageRecord& record, QByteArrayView message);
    // The same for a free text: always to the first window, stored without a sequence.
    virtual void SendTextLines(MessageFlags flags, MessageRecord& record, int32_t logTime,
                               int market);
    // Stores a record in the market's database (or every logged-on market's, when storing in
    // all markets): with the sequence given, else the newest stored sequence plus 1.
    void StoreRecord(int32_t logTime, const uint32_t* sequence, MessageRecord& record);
    // Refills both windows' rings from the newest stored lines of the market.
    void ReloadWindows();
    // Every stored line of the market that goes to a message window (0 the first, 1 the
    // second), oldest first: all the window has shown of the day, its ring's and more.
    QStringList StoredWindowLines(int window) const;

    // The text of the last record sent to a window.
    const char* OutputBuffer() const { return m_OutputBuffer.data(); }

    // What a rejection says for each host error code, and the names of the reason codes, which
    // the order-text operations look codes up in. Filled by the constructors, then only read.
    const CodeTexts& RejectionTexts() const { return rejectionTexts; }
    const CodeTexts& NameTexts() const { return nameTexts; }

protected:
    // filters: the message server's pair (filter 1 decides for non-system lines).
    CMessageFormatterBase(int market, COnlineFilterDlg* const* filters);
    // Formats a message of a listed code; the market's formatter implements its families.
    virtual void Format(MessageFamily family, QByteArrayView message, MessageRecord* record,
                        MessageFlags* flags) = 0;
    // A code outside the table leaves no trace.
    void FormatUnlistedCode(QByteArrayView, MessageRecord*, MessageFlags* flags) { *flags = 0; }
    void Register(std::span<const MessageCodeEntry> entries);

    // Set once at construction, read by both paths.
    const int m_nMarket;
    std::array<COnlineFilterDlg*, 2> m_Filters{};
    std::array<win::HWND, 2> m_Windows{}; // the two message windows (kind 4, instances 0, 1)
    // 1 while the message-area download replays stored messages: set and read on the relay's
    // path; atomic, so that any thread may ask.
    std::atomic<int> m_bDownloading{0};
    CodeTexts rejectionTexts;
    CodeTexts nameTexts;

private:
    // Joins the record's lines, each followed by a line feed, into the output buffer; answers
    // their number.
    int JoinLines(const MessageRecord& record);
    // The newest stored lines of the market for each window, newest first, at most lineLimit
    // each.
    MessageLineLists StoredLines(int32_t lineLimit) const;
    void SendToWindow(win::HWND window, int market);

    std::array<MessageCodeEntry, kTableSize> m_Table{}; // filled by the constructors only
    int m_nEntries = 0;
    // The main thread's path only.
    int m_nStoreMode = -1;
    int m_nLineCount = 0;
    std::array<char, MessageText::kOutputSize> m_OutputBuffer{};
};
