// The sending run of the offline order file engine: the 9020 delay request at its start and
// end, one line checked and sent at a time, and the host's acknowledgement of that order written
// over the line's own slot of the result file.

#include "offline/OfflineCodes.h"
#include "offline/OfflineOrderFile.h"
#include "orders/OrderRequest.h"
#include "platform/fs/TextFile.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cstring>

namespace offline {

namespace {

// These offsets count from the first byte of the whole message, header included, because the code
// adds them to the start of the buffer without skipping the header.
constexpr int kRunFlagAt = 40;
constexpr int kConfirmedAt = 42;
constexpr int kDelayAt = 46;
constexpr int kOrderNumberAt = 98;
constexpr int kAckSequenceAt = 220;
// The sequence number is the last field read from an acknowledgement, so 220 + 4 = 224 bytes also
// cover the order number at 98.
constexpr int kAckSize = kAckSequenceAt + 4;
// A trade confirmation (2222): the order number, side, order quantity, instrument and symbol.
constexpr int kFillOrderNumberAt = 40;
constexpr int kFillSideAt = 68;
constexpr int kFillQuantityAt = 70;
constexpr int kFillInstrumentAt = 136;
constexpr int kFillSymbolAt = 142;
// The last field FillsAwaited reads ends at 142 + 10 = 152, so a message that passes this size
// check covers all its reads.
constexpr int kFillSize = 210;
constexpr int16_t kSpreadAck = 2101;

// The acknowledgement code of each book type of an entry.
int16_t AckCode(int16_t bookType) {
    // A book type without a case here gives 0. An order of that kind can still be matched through
    // its confirmation or its fill.
    switch (EntryBook(bookType)) {
    case EntryBook::kRegularLot:
        return TransCode::RegularLotRequested;
    case EntryBook::kSpecialTerms:
        return TransCode::SpecialTermsRequested;
    case EntryBook::kStopLoss:
    case EntryBook::kMarketIfTouched:
        return TransCode::StopLossRequested;
    default:
        return 0;
    }
}

// The program's sender: the order request object and the market's interactive link.
class COrderRequestSender : public COfflnOrderSender {
public:
    // Returns 1 for a valid entry and then leaves messageId and text untouched; they are filled
    // only on refusal.
    int Validate(const OrderEntryRecord& entry, int* messageId, QString* text) override {
        if (m_Request.Validate(entry) == 1) return 1;
        int field = -1;
        *messageId = m_Request.GetErrorText(text, &field);
        return 0;
    }
    int32_t Send() override {
        // Zero stands for "not sent", which is why SendNext treats a zero sequence number as a
        // failure.
        if (m_Request.Send() != 1) return 0;
        return GetHostTransaction()->LastRequestNumber();
    }
    bool Post(const QByteArray& request) override {
        const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
        return link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                                int(request.size())) != 0;
    }
    void OfferClientMasterAdd(const QByteArray& account) override {
        COfflnOrderFile::OfferClientMasterAdd(account);
    }
    int ValidateSpread(const SpreadDetailsRecord& entry, int* code) override {
        // A nonzero result from either check means an error, and the first one found ends the
        // test. The combination is looked at only once both have passed.
        if (m_Request.ValidateSpreadLegs(&entry) || m_Request.ValidateSecondLegPrice(&entry)) {
            *code = MapEntryError(m_Request.GetErrorText(nullptr, nullptr));
            return 0;
        }
        *code = COfflnOrderFile::CheckSpdCombination(entry, m_Request);
        return *code == err::kNone;
    }
    int32_t SendSpread(const SpreadDetailsRecord& entry, int* code) override {
        // A send that failed sets the code to 0, while an entry that was refused gets a mapped
        // code. SendNextSpd uses this difference to decide whether the line is marked.
        const int result = m_Request.ValidateAndSendSpreadOrder(&entry);
        if (result == SpreadCode::kPassed) return GetHostTransaction()->LastRequestNumber();
        *code = result == SpreadCode::kNotSent
                    ? 0
                    : MapEntryError(m_Request.GetErrorText(nullptr, nullptr));
        return 0;
    }

private:
    COrderRequest m_Request;
};

// Written at start-up or by a test's set-up, before any run.
std::function<std::unique_ptr<COfflnOrderSender>()> s_makeSender;

} // namespace

// The start request carries no count: its confirmed argument is ignored and the field stays zero.
// With start false and confirmed 3, the flag byte at 40 is 0 and the count at 42 is 3.
QByteArray BuildOfflineDelayRequest(bool start, int32_t confirmed) {
    QByteArray bytes(kOfflineDelayRequestSize, '\0');
    MessageHeader header{};
    header.twoChars[0] = header.twoChars[1] = ' ';
    header.transCode = kOfflineDelayRequest;
    header.length = kOfflineDelayRequestSize;
    std::memcpy(bytes.data(), &header, sizeof header);
    auto* body = reinterpret_cast<uint8_t*>(bytes.data());
    // The run flag has its low byte first; the count is in the host's order.
    body[kRunFlagAt] = start ? 1 : 0;
    if (!start) Wire::PutU32(body + kConfirmedAt, uint32_t(confirmed));
    return bytes;
}

} // namespace offline

using namespace offline;

// Passing an empty function brings back the program's own sender, since MakeOfflineSender tests
// the maker before calling it.
void SetOfflineSenderMaker(std::function<std::unique_ptr<COfflnOrderSender>()> maker) {
    s_makeSender = std::move(maker);
}

std::unique_ptr<COfflnOrderSender> MakeOfflineSender() {
    if (s_makeSender) return s_makeSender();
    return std::make_unique<COrderRequestSender>();
}

// The flag is set only after the post succeeds, so StopSending sends an end request only for a
// start that really went out.
bool COfflnOrderFile::RequestOfflineDelay() {
    if (!m_pSender) m_pSender = MakeOfflineSender();
    if (!m_pSender->Post(BuildOfflineDelayRequest(true, 0))) return false;
    m_bStartPosted = true;
    return true;
}

// The run kind is stored before anything else because the reply handling later chooses the line
// list and the result layout by it.
int COfflnOrderFile::StartSending() {
    m_bSpreadRun = false;
    return StartRun(m_Lines.empty());
}

int COfflnOrderFile::StartSpdSending() {
    m_bSpreadRun = true;
    return StartRun(m_SpdLines.empty());
}

// Opens the result file just to learn whether it can be updated; nothing is read or written here.
// This test comes before the one for an empty list, so with both problems the caller gets
// kNoResultFile.
int COfflnOrderFile::StartRun(bool empty) {
    zfs::TextFile result;
    if (m_strResultFile.isEmpty() || result.open(m_strResultFile, zfs::TextFile::Mode::Update))
        return send::kNoResultFile;
    if (empty) return send::kNoLine;
    m_nNextIndex = 0;
    m_nConfirmed = 0;
    m_nAwaitedSequence = 0;
    // Late answers survive StopSending but not the start of another run: from here on, an answer
    // to an order of the earlier run is no longer matched.
    m_LateAcks.clear();
    // RequestOfflineDelay may have made the sender already, and that one is kept.
    if (!m_pSender) m_pSender = MakeOfflineSender();
    return send::kReady;
}

// Takes one line through field checks, entry checks, the sender's validation and the send,
// stopping at the first failure. Only kSent arms the awaited state that OnHostReply and TimeOut
// work on, and only then does m_nNextIndex move on.
int COfflnOrderFile::SendNext(int index) {
    m_nUnwrittenLine = -1;
    if (index < 0 || index >= Count() || !m_pSender) return send::kNoLine;
    m_nCurrentIndex = index;
    m_nAwaitedSequence = 0;
    // The checks work on a copy with the order number and status emptied, so marks left by an
    // earlier run do not take part in them.
    QByteArray line = m_Lines[std::size_t(index)];
    SetColumn(line, col::kOrderNumber, {});
    SetColumn(line, col::kStatus, {});
    OrderEntryRecord entry{};
    // The line is turned into an entry only after its fields pass, so LineToEntry is not given a
    // line that failed this check.
    int code = CheckRecordFields(line);
    if (code == err::kNone) {
        entry = LineToEntry(line);
        code = CheckEntry(line, entry);
    }
    if (code != err::kNone) {
        m_nOfflineError = code;
        m_nLastError = IDS_OFFLINE_INVALID_VALUES;
        m_strLastError = StringTable::LoadString(IDS_OFFLINE_INVALID_VALUES);
        // m_nUnwrittenLine is how the caller learns that the mark could not be written to the
        // result file; -1 means there was no such failure.
        if (!MarkRecordError(index, code)) m_nUnwrittenLine = index;
        return send::kRefused;
    }
    int messageId = 0;
    if (!m_pSender->Validate(entry, &messageId, &m_strLastError)) {
        m_nLastError = messageId;
        m_nOfflineError = MapEntryError(messageId);
        if (!MarkRecordError(index, m_nOfflineError)) m_nUnwrittenLine = index;
        return send::kRefused;
    }
    // Offered only after validation, so the account of a refused entry does not get this far.
    if (entry.accountKind == int16_t(EntryProCli::kCli))
        m_pSender->OfferClientMasterAdd(FieldText(entry.account).toByteArray());
    const int32_t sequence = m_pSender->Send();
    // A failed send does not mark the result file or move m_nNextIndex, unlike the refusals above,
    // which mark the line.
    if (sequence == 0) {
        m_nLastError = m_nOfflineError = IDS_SPREAD_NOT_SENT;
        m_strLastError = StringTable::LoadString(IDS_SPREAD_NOT_SENT);
        return send::kRefused;
    }
    m_nNextIndex = index + 1;
    m_nAwaitedSequence = sequence;
    m_nAwaitedCode = AckCode(entry.bookType);
    // A fill is matched by content and not by sequence number, so the contract, side and quantity
    // are kept until the answer comes.
    m_AwaitedFill = {FieldText(entry.instrument).toByteArray(), FieldText(entry.symbol).toByteArray(),
                     entry.side, FieldText(entry.quantity).toByteArray().trimmed().toInt()};
    CAppData::LastClientDetails& last = gApp.m_LastClientDetails[kMarketCD];
    last.valid = 1;
    last.proCli = entry.accountKind;
    SetFieldText(last.account, FieldText(entry.account));
    SetFieldText(last.participant, FieldText(entry.participant));
    return send::kSent;
}

// Spread counterpart of SendNext. The sender does all the checking here, and no fill details are
// kept because a spread is answered only by its own acknowledgement code.
int COfflnOrderFile::SendNextSpd(int index) {
    m_nUnwrittenLine = -1;
    if (index < 0 || index >= SpdCount() || !m_pSender) return send::kNoLine;
    m_nCurrentIndex = index;
    m_nAwaitedSequence = 0;
    QByteArray line = m_SpdLines[std::size_t(index)];
    SetColumn(line, spd::kOrderNumber, {});
    // A line its load checks marked is not sent again.
    if (!ColumnTrimmed(line, spd::kStatus).isEmpty()) {
        m_nOfflineError = err::kNone;
        return send::kRefused;
    }
    const SpreadDetailsRecord entry = SpdLineToEntry(line);
    int code = err::kNone;
    int32_t sequence = 0;
    // Both steps report failure through a zero sequence. The code then tells a refused entry,
    // which is marked in the file, from a send that did not go out, which is not.
    if (m_pSender->ValidateSpread(entry, &code)) sequence = m_pSender->SendSpread(entry, &code);
    if (sequence == 0) {
        if (code == err::kNone) {
            m_nLastError = m_nOfflineError = IDS_SPREAD_NOT_SENT;
            m_strLastError = StringTable::LoadString(IDS_SPREAD_NOT_SENT);
            return send::kRefused;
        }
        m_nOfflineError = code;
        if (!MarkSpdRecordError(index, code)) m_nUnwrittenLine = index;
        return send::kRefused;
    }
    m_nNextIndex = index + 1;
    m_nAwaitedSequence = sequence;
    m_nAwaitedCode = kSpreadAck;
    return send::kSent;
}

// Sorts a host message into a delay reply, an answer to the awaited order, a late answer or
// something else. Each size is checked before the fields it covers are read, and a message that is
// too short returns kOther.
int COfflnOrderFile::OnHostReply(QByteArrayView message) {
    m_nUnwrittenLine = -1;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return send::kOther;
    const MessageHeader header = ReadAt<MessageHeader>(message.data());
    const auto* body = reinterpret_cast<const uint8_t*>(message.data());
    if (header.transCode == kOfflineDelayReply) {
        if (message.size() < kDelayAt + 2) return send::kOther;
        // The host's value is scaled by 1000, so 5 is stored as 5000.
        m_nDelay = int(Wire::GetU16(body + kDelayAt)) * 1000;
        return send::kDelay;
    }
    // A normal order is known to the exchange as soon as it is confirmed (2073) or filled
    // (2222), whether or not its acknowledgement came first.
    const bool normalAwaited = m_nAwaitedSequence != 0 && !m_bSpreadRun;
    double orderNumber = 0;
    if (header.transCode == TransCode::TradeConfirmed) {
        // The sequence number is not compared for a fill, so an error code, a short message or any
        // difference in content rules it out.
        if (!normalAwaited || header.errorCode != 0 || message.size() < kFillSize ||
            !FillsAwaited(body))
            return send::kOther;
        orderNumber = FromWire(ReadAt<double>(body, kFillOrderNumberAt));
    } else {
        // Otherwise only the acknowledgement of an order this run sent, known by its sequence
        // number.
        if (message.size() < kAckSize) return send::kOther;
        const int32_t sequence = int32_t(Wire::GetU32(body + kAckSequenceAt));
        // A normal order accepts either its own acknowledgement code or the order confirmation; a
        // spread accepts only the code stored when it was sent.
        const bool acknowledges =
            header.transCode == m_nAwaitedCode ||
            (normalAwaited && header.transCode == TransCode::OrderConfirmed);
        orderNumber = FromWire(ReadAt<double>(body, kOrderNumberAt));
        if (!acknowledges || m_nAwaitedSequence == 0 || sequence != m_nAwaitedSequence)
            return TakeLateAck(header.transCode, header.errorCode, sequence, orderNumber);
    }
    // Cleared before the result is handled, so a confirmation that follows the acknowledgement of
    // the same order is not counted a second time.
    m_nAwaitedSequence = 0;
    if (header.errorCode != 0) {
        m_nOfflineError = header.errorCode;
        MarkRunLine(m_nCurrentIndex, m_nOfflineError, 0);
        return send::kRejected;
    }
    m_dLastOrderNumber = orderNumber;
    MarkRunLine(m_nCurrentIndex, err::kNone, m_dLastOrderNumber);
    ++m_nConfirmed;
    return send::kConfirmed;
}

// Writes the outcome to the list of the current run kind: a nonzero error code marks the line,
// otherwise the order number is stored and the number argument matters.
void COfflnOrderFile::MarkRunLine(int index, int code, double orderNumber) {
    bool written = false;
    if (code != err::kNone)
        written = m_bSpreadRun ? MarkSpdRecordError(index, code) : MarkRecordError(index, code);
    else
        written = m_bSpreadRun ? MarkSpdRecordSent(index, orderNumber)
                               : MarkRecordSent(index, orderNumber);
    m_nUnwrittenLine = written ? -1 : index;
}

// Matches an answer against orders that were given up on, by code and sequence number. A sequence
// of 0 is refused outright, as it means no order.
int COfflnOrderFile::TakeLateAck(int16_t code, int16_t error, int32_t sequence,
                                 double orderNumber) {
    const auto late = std::find_if(m_LateAcks.begin(), m_LateAcks.end(), [&](const LateAck& a) {
        const bool acknowledges =
            a.code == code || (!a.spread && code == TransCode::OrderConfirmed);
        return acknowledges && a.sequence == sequence;
    });
    if (sequence == 0 || late == m_LateAcks.end()) return send::kOther;
    // Copied first because erasing the element invalidates the iterator.
    const LateAck ack = *late;
    m_LateAcks.erase(late); // applied once
    const std::vector<QByteArray>& lines = ack.spread ? m_SpdLines : m_Lines;
    // The line is reported to the caller only if the loaded list still holds the same text at that
    // position. The result file is written in either case.
    m_nLateLine =
        ack.index < int(lines.size()) && lines[std::size_t(ack.index)] == ack.line ? ack.index : -1;
    // The line's slot, written from the line as it was sent.
    QByteArray line = ack.line;
    const Column number = ack.spread ? spd::kOrderNumber : col::kOrderNumber;
    const Column status = ack.spread ? spd::kStatus : col::kStatus;
    if (error != 0) {
        m_nOfflineError = error;
        SetColumn(line, number, {});
        SetColumn(line, status, ErrorMark(error));
    } else {
        m_dLastOrderNumber = orderNumber;
        // Format 'f' with no decimals writes every digit: 1200000000000123 stays as it is and does
        // not turn into 1.2e+15.
        SetColumn(line, number, QByteArray::number(orderNumber, 'f', 0));
        SetColumn(line, status, {});
        // Counted in the end request while the run goes on.
        if (m_nConfirmed >= 0) ++m_nConfirmed;
    }
    // Uses the path saved with the order, since the current result file may be another one by now.
    const bool written = WriteSlot(ack.resultFile, ack.spread ? spd::kLayout : kOrderLayout,
                                   ack.index, line);
    m_nUnwrittenLine = written ? -1 : ack.index;
    return error != 0 ? send::kLateRejected : send::kLateConfirmed;
}

// Side 1 means buy in both the message and the entry; any other value counts as not buy. Text is
// trimmed of its padding before it is compared.
bool COfflnOrderFile::FillsAwaited(const uint8_t* message) const {
    const auto text = [message](int at, int width) {
        return QByteArray(reinterpret_cast<const char*>(message) + at, width).trimmed();
    };
    const bool buy = Wire::GetU16(message + kFillSideAt) == 1;
    return text(kFillInstrumentAt, 6) == m_AwaitedFill.instrument &&
           text(kFillSymbolAt, 10) == m_AwaitedFill.symbol &&
           buy == (m_AwaitedFill.side == 1) &&
           int32_t(Wire::GetU32(message + kFillQuantityAt)) == m_AwaitedFill.quantity;
}

// Must run while the sequence number and current index are still set, because it copies both and
// then clears the sequence. An index outside the list stores nothing.
void COfflnOrderFile::KeepAwaitedLate() {
    const std::vector<QByteArray>& lines = m_bSpreadRun ? m_SpdLines : m_Lines;
    if (m_nCurrentIndex >= 0 && m_nCurrentIndex < int(lines.size()))
        m_LateAcks.push_back({m_nAwaitedSequence, m_nAwaitedCode, m_bSpreadRun, m_nCurrentIndex,
                              lines[std::size_t(m_nCurrentIndex)], m_strResultFile});
    m_nAwaitedSequence = 0;
}

// Returns false when nothing was awaited. Otherwise the order is kept for a late answer and its
// line is marked meanwhile; that answer, if it comes, overwrites the mark.
bool COfflnOrderFile::TimeOut() {
    m_nUnwrittenLine = -1;
    if (m_nAwaitedSequence == 0) return false;
    KeepAwaitedLate();
    m_nOfflineError = err::kNoAcknowledgement;
    MarkRunLine(m_nCurrentIndex, m_nOfflineError, 0);
    return true;
}

// The order of steps matters: the end request needs the sender and the confirmed count, and
// keeping the awaited order needs the current index, all of which are reset below. The count of -1
// tells TakeLateAck that no run is counting any more.
int COfflnOrderFile::StopSending() {
    // Every start request the host saw gets its end, with what this run had confirmed.
    if (m_bStartPosted) ReportOfflineDone();
    // An order still awaiting its acknowledgement is held by the host all the same: its answer,
    // when it comes, goes over its own line.
    if (m_nAwaitedSequence != 0) KeepAwaitedLate();
    m_nCurrentIndex = -1;
    m_nNextIndex = -1;
    m_pSender.reset();
    m_nConfirmed = -1;
    return 0;
}

// The flag is dropped before the post, so a failed end request is not repeated by StopSending. A
// count of -1, meaning no run, is sent as 0.
bool COfflnOrderFile::ReportOfflineDone() {
    if (!m_pSender) m_pSender = MakeOfflineSender();
    m_bStartPosted = false;
    return m_pSender->Post(BuildOfflineDelayRequest(false, std::max(m_nConfirmed, 0)));
}
