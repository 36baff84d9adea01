/*
 * Routes each message to the formatting family its transaction code is listed under, and turns
 * finished records into window text and database rows. Formatting enters through Dispatch, which
 * looks the code up in the table and calls the derived class's Format; WritePrefix and
 * CutIntoLines are the helpers that fill a record's lines. Showing goes through SendRecordLines or
 * SendTextLines: JoinLines fills the shared output buffer and line count, and SendToWindow then
 * reads both, so they must run in that order. StoreRecord stamps the log time and sequence before
 * it adds the record to the database. StoredLines reads stored messages back, to refill the
 * windows or to list everything one window has shown.
 */
#include "messages/MessageFormatterBase.h"

#include "localdb/LocalDB.h"
#include "messages/ConfirmationTexts.h"
#include "messages/MessageWindow.h"
#include "messages/OnlineFilterDlg.h"
#include "platform/win/MessageQueue.h"
#include "protocol/MessageHeader.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QPointer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using MessageFormatterBaseF = MessageFamily;

// The codes every market's formatter knows, in the order they are registered.
constexpr MessageCodeEntry kSharedCodes[] = {
    {6531, MessageFormatterBaseF::MarketStatus},
    {6511, MessageFormatterBaseF::MarketStatus},
    {6521, MessageFormatterBaseF::MarketStatus},
    {6571, MessageFormatterBaseF::MarketStatus},
    {6501, MessageFormatterBaseF::JournalMessage},
    {6581, MessageFormatterBaseF::SecurityStatus},
    {9010, MessageFormatterBaseF::TurnoverAlert},
    {9011, MessageFormatterBaseF::TurnoverAlert},
    {7322, MessageFormatterBaseF::StoreSecurityStatusList},
    {6013, MessageFormatterBaseF::StoreTokenUpdate},
    {2301, MessageFormatterBaseF::SignOnOff},
    {2321, MessageFormatterBaseF::SignOnOff},
    {2311, MessageFormatterBaseF::SignOnOff},
    {5717, MessageFormatterBaseF::BranchLimits},
    {2009, MessageFormatterBaseF::OrderNotice},
    {2008, MessageFormatterBaseF::RequestOutcome},
    {2076, MessageFormatterBaseF::RequestOutcome},
    {2172, MessageFormatterBaseF::RequestOutcome},
    {2212, MessageFormatterBaseF::StopLossTriggered},
    {2012, MessageFormatterBaseF::StoreOrderIndexNotice},
    {2170, MessageFormatterBaseF::FreezeResult},
    {2171, MessageFormatterBaseF::FreezeResult},
    {2173, MessageFormatterBaseF::FreezeResult},
    {2061, MessageFormatterBaseF::SpreadOrderNotice},
    {5441, MessageFormatterBaseF::TradeChange},
    {5442, MessageFormatterBaseF::TradeChange},
    {5561, MessageFormatterBaseF::TradeChange},
    {5446, MessageFormatterBaseF::TradeChange},
    {5447, MessageFormatterBaseF::TradeChange},
    {5566, MessageFormatterBaseF::TradeChange},
    {2282, MessageFormatterBaseF::TradeChangeResult},
    {2287, MessageFormatterBaseF::TradeChangeResult},
    {2286, MessageFormatterBaseF::TradeChangeResult},
    {2288, MessageFormatterBaseF::TradeChangeResult},
    {2222, MessageFormatterBaseF::TradeConfirmation},
    {2292, MessageFormatterBaseF::OrderConfirmation},
    {2231, MessageFormatterBaseF::OrderConfirmation},
    {2001, MessageFormatterBaseF::OrderConfirmation},
    {2162, MessageFormatterBaseF::OrderConfirmation},
    {2011, MessageFormatterBaseF::OrderConfirmation},
    {2021, MessageFormatterBaseF::OrderConfirmation},
    {2081, MessageFormatterBaseF::OrderConfirmation},
    {2005, MessageFormatterBaseF::OrderConfirmation},
    {2007, MessageFormatterBaseF::OrderConfirmation},
    {2003, MessageFormatterBaseF::OrderConfirmation},
    {2023, MessageFormatterBaseF::OrderConfirmation},
    {2033, MessageFormatterBaseF::OrderConfirmation},
    {2025, MessageFormatterBaseF::OrderConfirmation},
    {2027, MessageFormatterBaseF::OrderConfirmation},
    {2035, MessageFormatterBaseF::OrderConfirmation},
    {2029, MessageFormatterBaseF::OrderConfirmation},
    {2031, MessageFormatterBaseF::OrderConfirmation},
    {2041, MessageFormatterBaseF::OrderConfirmation},
    {2071, MessageFormatterBaseF::OrderConfirmation},
    {2073, MessageFormatterBaseF::OrderConfirmation},
    {2075, MessageFormatterBaseF::OrderConfirmation},
    {2074, MessageFormatterBaseF::OrderConfirmation},
    {9002, MessageFormatterBaseF::OrderConfirmation},
    {2042, MessageFormatterBaseF::OrderConfirmation},
    {2072, MessageFormatterBaseF::OrderConfirmation},
    {2044, MessageFormatterBaseF::OrderConfirmation},
    {2077, MessageFormatterBaseF::OrderConfirmation},
    {2078, MessageFormatterBaseF::OrderConfirmation},
    {5295, MessageFormatterBaseF::GeneralMessage},
    {5294, MessageFormatterBaseF::Outage},
};
// Register drops what does not fit the table, so this count matters: 65 shared entries of 113
// leave 48 for a market's own codes.
static_assert(std::size(kSharedCodes) == 65);

// Host codes whose records reach the message server but are never shown.
constexpr int16_t kNeverShown[] = {3035, 3055};
constexpr int16_t kDownloadPartEnd = 7031;

// Header bytes the machine character is read from.
constexpr int kMachineByte = 37;
constexpr int kTurnoverMachineByte = 21;
constexpr int kLiveMachineByte = 30;
// Two 32-bit words are read from here, the low half of the sequence first, then the high half.
constexpr int kSequenceOffset = int(offsetof(MessageHeader, reserved2));

// CutIntoLines uses this test twice: to find the character a line may end with, and to skip such
// characters at the start of the next line.
bool IsBreakBefore(char c) {
    return c == ' ' || c == '\0' || c == '.';
}

// Appends up to n characters of text to a NUL-terminated line slot, stopping at a NUL of the
// text and at the slot's last character.
void AppendToSlot(char* slot, const char* text, qsizetype n) {
    // Writing goes on from the slot's present NUL, so a slot has to be zero-filled or terminated
    // before its first append. Text that does not fit is cut without telling the caller.
    size_t length = strnlen(slot, MessageRecord::kLineSize);
    for (qsizetype i = 0; i < n && text[i] != '\0' && length < size_t(MessageRecord::kLineChars);
         ++i)
        slot[length++] = text[i];
    slot[length] = '\0';
}

void AppendToSlot(char* slot, QByteArrayView text) {
    AppendToSlot(slot, text.data(), text.size());
}

// A message too short for the offset gives 0, which the numeric machine forms print as the digit
// 0.
int8_t HeaderByte(QByteArrayView message, int offset) {
    return offset < message.size() ? static_cast<int8_t>(message[offset]) : int8_t(0);
}

// Expects the header already in local byte order. The copy by memcpy needs no alignment of the
// message's bytes, and a message shorter than a header gives time 0.
int32_t LogTimeOf(QByteArrayView message) {
    int32_t time = 0;
    if (message.size() >= int(sizeof(MessageHeader)))
        std::memcpy(&time, message.data() + offsetof(MessageHeader, logTime), sizeof time);
    return time;
}

// A message shorter than a header gives code 0, which matches neither the download's end nor the
// codes never shown, so ShowMessageRecord still shows its record.
int16_t MessageFormatterBaseCodeOf(QByteArrayView message) {
    int16_t code = 0;
    if (message.size() >= int(sizeof(MessageHeader)))
        std::memcpy(&code, message.data() + offsetof(MessageHeader, transCode), sizeof code);
    return code;
}

} // namespace

CMessageFormatterBase::CMessageFormatterBase(int market, COnlineFilterDlg* const* filters)
    : m_nMarket(market) {
    // The pointers are copied, so a later change to the caller's array is not noticed; the filters
    // themselves are not owned. With a null array both stay null, and SendRecordLines then sends
    // every record to the first window.
    if (filters) m_Filters = {filters[0], filters[1]};
    // The message windows exist before the formatter; it never looks them up again.
    for (int i = 0; i < 2; ++i)
        m_Windows[size_t(i)] = gApp.m_WindowKinds.Slot(kWndMessage, i).hWnd;
    // The base constructor runs before the derived one, so the shared entries come first in the
    // table. Dispatch takes the first match, so a market entry that repeats a shared code would
    // not be reached.
    Register(kSharedCodes);
    rejectionTexts.Add(ConfirmationTextTables::SharedRejections());
    nameTexts.Add(ConfirmationTextTables::SharedNames());
}

void CMessageFormatterBase::Register(std::span<const MessageCodeEntry> entries) {
    for (const MessageCodeEntry& e : entries)
        if (m_nEntries < kTableSize) m_Table[size_t(m_nEntries++)] = e;
}

// A code that is not listed leaves *handled at 0, by which the caller can tell it from a formatted
// one. When *handled is already set, the record and the flags stay as the caller left them.
void CMessageFormatterBase::Dispatch(int* handled, QByteArrayView message, int16_t code,
                                     MessageRecord* record, MessageFlags* flags) {
    if (*handled) return;
    for (int i = 0; i < kTableSize && i < m_nEntries; ++i)
        if (m_Table[size_t(i)].code == code) {
            *handled = 1;
            // The flags are not cleared before this call, so their value afterwards is what the
            // family wrote or what the caller had put there.
            Format(m_Table[size_t(i)].family, message, record, flags);
            return;
        }
    FormatUnlistedCode(message, record, flags);
}

// slot says where to write, while first sets the line count and how many lines may still be added.
// With first 1 at most three pieces are written, and they raise the count to 2, 3 and 4.
int CMessageFormatterBase::CutIntoLines(MessageRecord& record, int slot, QByteArrayView text,
                                        int first, bool leadingTab) {
    const char* p = text.data();
    qsizetype n = text.size();
    // Trailing characters that print nothing (blanks, controls, the NULs of a padded field) go.
    while (n > 0 && !gHandler.IsGraphic(static_cast<unsigned char>(p[n - 1])))
        --n;
    // A text with nothing printable leaves the record untouched, its line count included.
    if (n == 0) return slot;
    while (n > 0 && *p == ' ') {
        ++p;
        --n;
    }
    // n / 80 + 1 is at least 1, so the minimum drops to 0 or below only when first is already past
    // the last line.
    if (n == 0 || std::min<qsizetype>(n / kLineWidth + 1, MessageRecord::kLines - first) <= 0)
        return slot;
    // Text still left when either line limit is reached is dropped.
    for (int i = 0; i < MessageRecord::kLines - first && slot < MessageRecord::kLines && n > 0;
         ++i, ++slot) {
        qsizetype chunk = std::min<qsizetype>(n, kLineWidth);
        // The search runs backwards from 80 so that the longest fitting piece wins. In a text of
        // 100 characters whose last break is a blank at index 75, c = 76 matches: the first line
        // takes 76 characters, blank included, and 24 remain. With no break at all the cut is at
        // exactly 80, leaving 20. The test of p[c] matters only at c = 80, since a blank further
        // left has already matched as p[c - 1] one step earlier; p[80] exists because n is above
        // 80.
        if (n > kLineWidth) {
            chunk = kLineWidth;
            for (qsizetype c = kLineWidth; c >= 1; --c)
                if (IsBreakBefore(p[c - 1]) || p[c] == ' ') {
                    chunk = c;
                    break;
                }
        }
        char* line = record.lines[slot];
        // The tabs are not counted in the 80 characters: a continuation line needs up to 83 in its
        // slot, two tabs, the piece and the closing tab.
        if (i > 0 || leadingTab) AppendToSlot(line, "\t");
        if (i > 0) AppendToSlot(line, "\t");
        AppendToSlot(line, p, chunk);
        AppendToSlot(line, "\t");
        p += chunk;
        n -= chunk;
        // Besides keeping blanks off the start of a line, this passes over NULs, at which
        // AppendToSlot would stop and write nothing of the next piece.
        while (n > 0 && IsBreakBefore(*p)) {
            ++p;
            --n;
        }
        // The maximum keeps a higher count the caller set before, so cutting a short text never
        // lowers it.
        record.lineCount = int16_t(std::max<int>(record.lineCount, first + i + 1));
    }
    return slot;
}

void CMessageFormatterBase::WritePrefix(MessageRecord& record, QByteArrayView message,
                                        MessageFamily family) const {
    QByteArray time;
    gHandler.FormatHostTime(LogTimeOf(message), time);
    QByteArray machine;
    switch (family) {
    case MessageFormatterBaseF::MarketStatus:
    case MessageFormatterBaseF::JournalMessage:
    case MessageFormatterBaseF::SecurityStatus:
    case MessageFormatterBaseF::Outage:
        // Live broadcasts carry the machine as a character, the download's replay as a number.
        if (m_bDownloading)
            machine = QByteArray::number(HeaderByte(message, kMachineByte) % 10);
        else
            machine = QByteArray(1, char(HeaderByte(message, kLiveMachineByte)));
        break;
    // This family reads the same byte as a number whether or not a download is running, unlike the
    // broadcasts above.
    case MessageFormatterBaseF::TurnoverAlert:
        machine = QByteArray::number(HeaderByte(message, kTurnoverMachineByte) % 10);
        break;
    default:
        machine = QByteArray::number(HeaderByte(message, kMachineByte) % 10);
        break;
    }
    char* line = record.lines[0];
    AppendToSlot(line, time + "  ");
    AppendToSlot(line, StringTable::Load(IDS_MACHINE_PREFIX));
    AppendToSlot(line, machine + "  ");
}

void CMessageFormatterBase::ShowMessageRecord(QByteArrayView message,
                                              const MessageServerRecord& block) {
    // A copy, because SendRecordLines takes a record it may change. Only kShow is passed below, so
    // nothing is stored on this path, and the block's own market field is not consulted: m_nMarket
    // decides.
    MessageRecord record = block.record;
    const int16_t code = MessageFormatterBaseCodeOf(message);
    if (code == kDownloadPartEnd) {
        // The end of the download: nothing is shown or stored for it.
        ReloadWindows();
        // Cleared only after ReloadWindows, which tests this flag and leaves the windows alone
        // while a download runs with more than one market logged on. Clearing it earlier would
        // make the reload go ahead in that case too.
        gApp.m_bMsgDownload = 0;
        // The interactive network window passes on the replies it held during the download.
        win::PostMessage(gApp.m_hInteractiveNetworkWnd[size_t(m_nMarket)], Msg::ReRoute, 0, 0);
        for (const win::HWND window : m_Windows)
            if (auto* w = dynamic_cast<CMessageWindow*>(win::CMsgTarget::FromHandle(window)))
                w->EndDownload();
        return;
    }
    if (std::find(std::begin(kNeverShown), std::end(kNeverShown), code) == std::end(kNeverShown))
        SendRecordLines(MessageFlag::kShow, record, message);
}

void CMessageFormatterBase::ShowMessageRecords(std::span<const ShownRecord> run) {
    // QPointer turns null if a window is destroyed while the run is shown, so the release below
    // skips it. Only windows that were held here are released.
    QPointer<CMessageWindow> held[2];
    for (size_t k = 0; k < m_Windows.size(); ++k)
        if (auto* w = dynamic_cast<CMessageWindow*>(win::CMsgTarget::FromHandle(m_Windows[k]))) {
            w->HoldLines();
            held[k] = w;
        }
    for (const ShownRecord& shown : run)
        ShowMessageRecord(shown.message, shown.block);
    for (const QPointer<CMessageWindow>& w : held)
        if (w) w->ReleaseLines();
}

void CMessageFormatterBase::ShowText(QByteArrayView text, win::WPARAM wParam) {
    if (!gApp.m_Sessions[m_nMarket].m_bMessageAreaReady) return;
    MessageRecord record{};
    // The count starts at 1 and CutIntoLines can only raise it, so a text with nothing printable
    // still gives a line with the time alone.
    record.lineCount = 1;
    record.stream = -1;
    m_nLineCount = 1;
    int32_t logTime = 0;
    if (wParam & MessageText::kCurrentMarketMark) {
        QByteArray time, date;
        gHandler.FormatHostTime(0, time);
        gHandler.FormatHostDate(0, date);
        AppendToSlot(record.lines[0], time);
        CutIntoLines(record, 0, text, 0, true);
        // Converted back from the time string the line shows, with the date added, so that the
        // stored log time matches the displayed one.
        logTime = int32_t(
            gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, time.constData()));
    }
    // The market from the low byte only goes to the window with the text; the readiness test above
    // and the storing use the formatter's own market.
    SendTextLines(MessageFlag::kStore | MessageFlag::kShow, record, logTime, int(wParam & 0xFF));
}

// The clamp keeps a bad count in the record from reading past its lines, and strnlen copes with a
// line that fills its slot. The copy does not check the space left, so kOutputSize must stay at
// least kLines * (kLineChars + 1) + 1 when any of these sizes change.
int CMessageFormatterBase::JoinLines(const MessageRecord& record) {
    m_nLineCount = std::clamp<int>(record.lineCount, 0, MessageRecord::kLines);
    size_t used = 0;
    for (int i = 0; i < m_nLineCount; ++i) {
        const size_t n = strnlen(record.lines[i], MessageRecord::kLineChars);
        std::memcpy(m_OutputBuffer.data() + used, record.lines[i], n);
        used += n;
        m_OutputBuffer[used++] = '\n';
    }
    m_OutputBuffer[used] = '\0';
    return m_nLineCount;
}

// Market 1 with three lines gives a wParam of 0x10003.
void CMessageFormatterBase::SendToWindow(win::HWND window, int market) {
    // Sent, not posted: the window copies the lines before the buffer is used again.
    win::SendMessage(window, Msg::StatusText,
                     (win::WPARAM(market) << 16) | win::WPARAM(m_nLineCount),
                     reinterpret_cast<win::LPARAM>(m_OutputBuffer.data()));
}

void CMessageFormatterBase::SendRecordLines(MessageFlags flags, MessageRecord& record,
                                            QByteArrayView message) {
    if (flags & MessageFlag::kShow) {
        JoinLines(record);
        // The comparison covers the whole field, so a longer category that merely begins with SYS
        // does not count, and a category that fills its field needs no NUL.
        const bool system = std::strncmp(record.category, "SYS", sizeof record.category) == 0;
        const bool second = !system && m_Filters[1] && m_Filters[1]->IsShown(record, m_nMarket);
        SendToWindow(m_Windows[second ? 1 : 0], m_nMarket);
    }
    if (flags & MessageFlag::kStore) {
        // A message too short to hold a sequence is stored with sequence 0, not with a newly made
        // one, because the pointer passed on is not null.
        uint32_t sequence[2] = {0, 0};
        if (message.size() >= kSequenceOffset + int(sizeof sequence))
            std::memcpy(sequence, message.data() + kSequenceOffset, sizeof sequence);
        StoreRecord(LogTimeOf(message), sequence, record);
    }
}

void CMessageFormatterBase::SendTextLines(MessageFlags flags, MessageRecord& record,
                                          int32_t logTime, int market) {
    // Emptied first, so that a text that is stored but not shown does not leave the previous
    // message in OutputBuffer.
    m_OutputBuffer[0] = '\0';
    if (flags & MessageFlag::kShow) {
        JoinLines(record);
        SendToWindow(m_Windows[0], market);
    }
    if (flags & MessageFlag::kStore) StoreRecord(logTime, nullptr, record);
}

// Writes the time and sequence into the caller's record even when there is no database to add it
// to.
void CMessageFormatterBase::StoreRecord(int32_t logTime, const uint32_t* sequence,
                                        MessageRecord& record) {
    record.logTime = logTime;
    if (sequence) {
        record.seqLow = sequence[0];
        record.seqHigh = sequence[1];
    } else {
        // One more than the newest stored sequence, so that each free text gets its own.
        int32_t newest[2] = {0, 0};
        // The halves are joined into 64 bits so that adding 1 carries: low 0xFFFFFFFF with high 0
        // becomes low 0 with high 1. The cast to uint32_t comes first because a negative low half
        // would otherwise be sign-extended over the high half. Without a database or a successful
        // lookup the record gets kNoMessageSeq.
        if (gLocalDB && gLocalDB->GetLastMsgSeqByTime(newest, int16_t(m_nMarket)) == 0)
            SetMessageSeq(record,
                          ((uint64_t(uint32_t(newest[1])) << 32) | uint32_t(newest[0])) + 1);
        else
            SetMessageSeq(record, kNoMessageSeq);
    }
    if (!gLocalDB) return;
    // Every copy carries the same sequence, which for a free text was taken from this formatter's
    // market alone. In this mode the formatter's own market is skipped as well if it is not logged
    // on.
    if (StoresInAllMarkets()) {
        for (int m = 0; m < kNumMarkets; ++m)
            if (gApp.m_Sessions[m].m_bLoggedOn == 1)
                gLocalDB->AddMessageRecord(&record, int16_t(m));
    } else {
        gLocalDB->AddMessageRecord(&record, int16_t(m_nMarket));
    }
}

// Without a database both lists come back empty. The split follows the filter as it is set now, so
// a line may be listed for another window than the one it was first shown in.
MessageLineLists CMessageFormatterBase::StoredLines(int32_t lineLimit) const {
    MessageLineLists lists;
    // The second window's lines are those its online filter shows; the first takes the rest.
    if (gLocalDB)
        gLocalDB->ReadLastMessages(&lists, lineLimit, int16_t(m_nMarket),
                                   [this](const MessageRecord& r, int market) {
                                       return m_Filters[1] && m_Filters[1]->IsShown(r, market);
                                   });
    return lists;
}

QStringList CMessageFormatterBase::StoredWindowLines(int window) const {
    const MessageLineLists lists = StoredLines(std::numeric_limits<int32_t>::max());
    QStringList lines = window == 1 ? lists.second : lists.first;
    // The lists come newest first, and callers of this method want the oldest first.
    std::reverse(lines.begin(), lines.end());
    return lines;
}

void CMessageFormatterBase::ReloadWindows() {
    // Outside a download the reload goes ahead however many markets are logged on.
    if (gApp.m_bMsgDownload && gApp.GetLoggedOnMarketCount() > 1) return;
    // The limit is the ring's own size and holds for each window separately, so no more lines are
    // read than a ring can take.
    const MessageLineLists lists = StoredLines(CMessageWindow::kRingLines);
    const QStringList* newestFirst[2] = {&lists.first, &lists.second};
    for (int k = 0; k < 2; ++k)
        if (auto* w =
                dynamic_cast<CMessageWindow*>(win::CMsgTarget::FromHandle(m_Windows[size_t(k)])))
            w->ReloadRing(*newestFirst[k], m_nMarket);
}
