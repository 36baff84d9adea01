// The give-up texts and records: trades that other trading members gave up to this member
// (4508 new, 4509 modified, 4510 cancelled), the host's results of approvals and rejections
// (4502, 4505, 4506, 4507), the acknowledgements of the member's requests (4501, 4504) and the
// request states (4511, 4512). Each message is applied once whatever order the host's messages
// come in: a repeated new trade never re-opens a stored one, a change that comes before its
// trade stores the trade as changed, and a result applied before changes nothing more.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/GiveUpMessages.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"

#include <cstring>

namespace {

constexpr int16_t kGiveUpSlot = 1;   // the currency-derivatives database
// reserved2 begins at header byte 22, so index 15 is byte 37.
constexpr int kGiveUpMachineAt = 15; // header byte 37 in the header's reserved bytes
constexpr int kGiveUpMatchingAt = 2; // record byte 654 in its reserved bytes
constexpr char kGiveUpCoverStored = 'U';
constexpr char kGiveUpAuctionDigit = '7';

int MachineDigit(const MessageHeader& h) {
    // The byte is taken as signed and only its last digit is kept: 23 gives 3, and 10 gives 0, the
    // same as machine 0.
    return int(int8_t(h.reserved2[kGiveUpMachineAt])) % 10;
}

// The time, the machine and their blanks that begin every give-up line.
void BeginGiveUpLine(RecordLines& out, int32_t hostTime, const MessageHeader& h) {
    QByteArray time;
    gHandler.FormatHostTime(hostTime, time);
    out << time << "  "
        << "M/C :" << QByteArray::number(MachineDigit(h)) << "  ";
}

// The price decimals and lot multiplier of a symbol; the defaults when it is not stored.
ContractRecord SecurityOf(QByteArrayView symbol) {
    // The defaults go in before the look-up because its result is not checked; without a database
    // they are what the caller gets.
    ContractRecord security{};
    security.priceDecimals = kDefaultPriceDecimals;
    security.multiplier = kDefaultMultiplier;
    if (gLocalDB) gLocalDB->GetSecRecordByCode(symbol, &security);
    return security;
}

// A text of up to `width` characters followed by exactly one blank.
QByteArray WithOneBlank(QByteArrayView text) {
    // An empty text still gives one blank, so the words around it stay apart.
    return TrimmedRight(text).toByteArray() + ' ';
}

const char* OpenCloseText(char c, const char* other) {
    return c == 'O' ? "O" : c == 'C' ? "C" : other;
}

const char* CoverText(char c) {
    return c == 'V' ? "V" : c == 'U' ? "U" : "";
}

// Clears the whole row, not just its first character, so nothing of a longer old text can remain
// behind a shorter new one.
void ClearFirstLine(MessageRecord& record) {
    std::memset(record.lines[0], 0, sizeof record.lines[0]);
}

} // namespace

// --- the give-up records of trade messages ---

void CHostTransaction::BuildGiveUpRecord(const GiveUpTradeMessage& m, GiveUpRecord& r) {
    // Zeroing first also sets inProcess to 0. The message carries no such mark, so
    // RewriteGiveUpRecord has to bring the stored one over afterwards.
    std::memset(&r, 0, sizeof r);
    const int16_t code = m.header.transCode;
    r.orderNumber = FromWire(m.dOrderNumber);
    r.tradeNumber = FromWire(m.lTradeNumber);
    SetFieldText(r.instrumentName, TrimmedFieldText(m.cInstrument));
    SetFieldText(r.symbol, TrimmedFieldText(m.cSymbol));
    // The book type is a character and the record's class a number: '7' becomes 7, which is
    // kGiveUpNoExpiryClass.
    r.type = int16_t(m.cBookType - '0');
    // An auction trade is stored with expiry 0, whatever date the message carries.
    // BuildGiveUpRequest later turns class 7 into -1 on the wire.
    r.expiry = m.cBookType == kGiveUpAuctionDigit ? 0 : FromWire(m.lExpiry);
    r.strikePrice = FromWire(m.lStrike);
    SetFieldText(r.optionType, TrimmedFieldText(m.cOptionType));
    r.value44 = FromWire(m.iCaLevel);
    r.buySell = FromWire(m.iBuySell);
    r.tradeQuantity = FromWire(m.lQuantity);
    r.tradePrice = FromWire(m.lPrice);
    SetFieldText(r.tradingMemberId, TrimmedFieldText(m.cBrokerId));
    r.value64 = FromWire(m.lTradeTime);
    // A cancellation gets 'N' as well, because the flag belongs to the key and the changed trade
    // must stay under the key of the new one. That it is cancelled is kept in from4510.
    r.keyFlag = kGiveUpStanding;
    r.openClose = m.cOpenClose;
    r.coverUncover = kGiveUpCoverStored;
    SetFieldText(r.participantId, TrimmedFieldText(m.cParticipant));
    r.status = m.cFlag;
    r.from4510 = code == GiveUpCode::kTradeCancelled ? kGiveUpCancelled : kGiveUpStanding;
}

// True only when the trade was stored by this call. False covers a message that is too short, a
// missing database, a trade already held and a failed write.
bool CHostTransaction::AddGiveUpRecord(QByteArrayView message) {
    const auto m = ReadMessage<GiveUpTradeMessage>(message);
    if (!m || !gLocalDB) return false;
    GiveUpRecord record;
    BuildGiveUpRecord(*m, record);
    const GiveUpKey key = GiveUpKeyOf(record.orderNumber, record.tradeNumber);
    GiveUpRecord stored;
    // A trade stored already (a repeated message, or its change came first) stays as it is.
    if (gLocalDB->ReadGiveUpInfo(kGiveUpSlot, key, &stored) == 0) return false;
    return gLocalDB->AddGiveUpInfoLDB(kGiveUpSlot, &record) == 0;
}

// Serves modifications and cancellations alike, as an update that inserts when the trade is not
// held. Coming after a cancellation, a 4509 is refused, while a repeated 4510 passes and rewrites
// the record as cancelled.
bool CHostTransaction::RewriteGiveUpRecord(QByteArrayView message) {
    const auto m = ReadMessage<GiveUpTradeMessage>(message);
    if (!m || !gLocalDB) return false;
    GiveUpRecord record;
    BuildGiveUpRecord(*m, record);
    const GiveUpKey key = GiveUpKeyOf(record.orderNumber, record.tradeNumber);
    GiveUpRecord stored;
    if (gLocalDB->ReadGiveUpInfo(kGiveUpSlot, key, &stored) != 0)
        // The change came before the trade: the trade is stored as changed.
        return gLocalDB->AddGiveUpInfoLDB(kGiveUpSlot, &record) == 0;
    // A cancelled trade stays cancelled; the request mark is the dialog's.
    if (stored.from4510 == kGiveUpCancelled && record.from4510 != kGiveUpCancelled) return false;
    // The new record was built from the message with the mark at 0. Without this line a
    // modification would end a request that is still waiting for its answer;
    // ClearGiveUpRequestPending is what ends it.
    record.inProcess = stored.inProcess;
    return gLocalDB->RewriteGiveUpInfoLDB(kGiveUpSlot, key, &record) == 0;
}

// --- the give-up trade texts ---

void CHostTransaction::FillGiveUpTradeHeader(const GiveUpTradeMessage& m, MessageRecord& r) {
    // Header numbers are in local order already and are taken as they are, while the body numbers
    // below need FromWire.
    r.logTime = m.header.logTime;
    SetFieldText(r.category, "PRT");
    SetFieldText(r.instrument, TrimmedFieldText(m.cInstrument));
    SetFieldText(r.symbol, TrimmedFieldText(m.cSymbol));
    r.expiry = FromWire(m.lExpiry);
    r.strike = FromWire(m.lStrike);
    SetFieldText(r.optionType, TrimmedFieldText(m.cOptionType));
    SetFieldText(r.member, TrimmedFieldText(m.cBrokerId));
    // AppendGiveUpTradeText writes two lines, with one NextLine between them.
    r.lineCount = 2;
}

void CHostTransaction::FormatGiveUpTradeNew(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<GiveUpTradeMessage>(message);
    if (!m) return; // too short: the prefix stays, nothing is stored
    FillGiveUpTradeHeader(*m, record);
    // The result is ignored on purpose of the flow below: a repeated trade is not stored again,
    // but its text is still written.
    AddGiveUpRecord(message);
    AppendGiveUpTradeText(*m, record);
}

void CHostTransaction::FormatGiveUpTradeUpdate(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<GiveUpTradeMessage>(message);
    if (!m) return;
    FillGiveUpTradeHeader(*m, record);
    // The text follows whether or not the store took the change, so a modification that comes
    // after the cancellation is still shown.
    RewriteGiveUpRecord(message);
    AppendGiveUpTradeText(*m, record);
}

void CHostTransaction::AppendGiveUpTradeText(const GiveUpTradeMessage& m,
                                             MessageRecord& record) const {
    const int16_t code = m.header.transCode;
    // The line is written from its start, in place of the formatter's prefix.
    ClearFirstLine(record);
    RecordLines out(record);
    BeginGiveUpLine(out, FromWire(m.lTradeTime), m.header);
    // A cancellation names its participant in the second field. Both fields are 12 bytes wide, so
    // the one sizeof below fits either; it is needed because a pointer no longer knows the array's
    // size.
    const char* participant =
        code == GiveUpCode::kTradeCancelled ? m.cOtherParticipant : m.cParticipant;
    out << "Participant" << ' ' << "Trade" << ' ' << "For" << ' '
        << WithOneBlank(FieldText(participant, sizeof m.cParticipant)) << ' ' << "by" << ' '
        << WithOneBlank(FieldText(m.cBrokerId)) << ' ';
    // For a change, the word takes the place of the side, so BUY or SELL appears for a new trade
    // only.
    if (code == GiveUpCode::kTradeModified)
        out << "Modified";
    else if (code == GiveUpCode::kTradeCancelled)
        out << "Cancelled";
    else
        out << (FromWire(m.iBuySell) == 1 ? "BUY" : "SELL");
    QByteArray order;
    // This call gets the field's address with the bytes still in wire order, so FromWire must not
    // be applied first.
    gHandler.AppendWireDouble(&m.dOrderNumber, order);
    out << ' ' << "against Order" << ' ' << order << ' ' << OpenCloseText(m.cOpenClose, "***")
        << ' ' << CoverText(m.cCover) << ' ';
    QByteArray name;
    gHandler.FormatInstrumentSymbol(m.cInstrument, name);
    out << TrimmedRight(name) << ' ';

    out.NextLine();
    const QByteArrayView symbol = TrimmedFieldText(m.cSymbol);
    const ContractRecord security = SecurityOf(symbol);
    // An auction trade has no expiry date, so the line goes straight on to the strike.
    if (m.cBookType != kGiveUpAuctionDigit) {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(m.lExpiry), &date, nullptr);
        out << date << "  ";
    }
    const int32_t strike = FromWire(m.lStrike);
    // -1 marks a future, which has no strike to print.
    if (strike != -1) out << PriceText(strike, security.priceDecimals) << ' ';
    if (QByteArrayView(m.cOptionType, 2) != "XX") out << QByteArrayView(m.cOptionType, 2) << ' ';
    // The book digit is turned into a number, that into a market type, and the type into its text;
    // the lines are made of bytes, hence the conversion to Latin-1.
    out << gHandler.MarketTypeToText(gHandler.MarketTypeOfBookType(short(m.cBookType - '0')))
               .toLatin1();
    const int32_t quantity = FromWire(m.lQuantity);
    const int32_t price = FromWire(m.lPrice);
    out << ' ' << QByteArray::number(quantity) << ' ' << "at" << ' '
        << PriceText(price, security.priceDecimals) << ' ';
    // The quantity becomes a double before it is multiplied. 3000000 times 1000 is 3000000000,
    // more than a 32-bit integer holds.
    const double value = gHandler.ComputeTradeValue(double(quantity) * security.multiplier, price,
                                                    TrimmedFieldText(m.cInstrument));
    out << "Amt" << ' ' << Printed("%.2lf", value) << ' ';
    const HostSession s = Session();
    const QByteArrayView account(m.cAccount, sizeof m.cAccount);
    // An account whose first five characters are the member's own id gets no client words. The
    // five bytes are compared as they stand, padding included.
    if (account.first(5) != QByteArrayView(s.tradingMember, 5)) {
        out << "For" << ' ' << "CLI" << ' ';
        // "CLI" has just been written, so an account that begins with it is not repeated. Account
        // "A12" gives "For CLI A12", while "CLI001" gives just "For CLI".
        if (!account.startsWith("CLI")) out << WithOneBlank(FieldText(m.cAccount));
    }
    out << "Trade " << Printed("%ld", long(FromWire(m.lTradeNumber))) << "  " << ' ' << '\t';
    out.CountLines();
}

// --- the results of approvals and rejections ---

void CHostTransaction::BuildGiveUpRecordFromResult(const GiveUpResultMessage& m, GiveUpRecord& r) {
    // The counterpart of BuildGiveUpRecord for the host's results. Here the key flag, the status
    // and the cancelled mark come from the message, and inProcess is left at 0, so the caller has
    // to restore what must not change.
    std::memset(&r, 0, sizeof r);
    r.orderNumber = FromWire(m.dOrderNumber);
    r.tradeNumber = FromWire(m.lTradeNumber);
    SetFieldText(r.instrumentName, TrimmedFieldText(m.cInstrument));
    SetFieldText(r.symbol, TrimmedFieldText(m.cSymbol));
    // Here the class arrives as a number, not as the digit character of the trade messages.
    r.type = FromWire(m.iClass);
    r.expiry = r.type == kGiveUpNoExpiryClass ? 0 : FromWire(m.lExpiry);
    r.strikePrice = FromWire(m.lStrike);
    SetFieldText(r.optionType, TrimmedFieldText(m.cOptionType));
    r.value44 = FromWire(m.iValue44);
    r.buySell = FromWire(m.iBuySell);
    r.tradeQuantity = FromWire(m.lQuantity);
    r.tradePrice = FromWire(m.lPrice);
    SetFieldText(r.tradingMemberId, TrimmedFieldText(m.cBrokerId));
    r.value64 = FromWire(m.lResultTime);
    r.keyFlag = m.cFlag;
    r.openClose = m.cOpenClose;
    r.coverUncover = kGiveUpCoverStored;
    SetFieldText(r.participantId, TrimmedFieldText(m.cParticipant));
    r.status = m.cStatus;
    r.from4510 = m.cCancelled;
}

bool CHostTransaction::StoreGiveUpResult(QByteArrayView message) {
    return StoreGiveUpResultIn(message, false);
}

bool CHostTransaction::StoreAuctionGiveUpResult(QByteArrayView message) {
    return StoreGiveUpResultIn(message, true);
}

// Results come in two kinds. 4502 and 4505 update the stored give-up record; 4506 and 4507 update
// an order-trade record, and there alone the auction flag chooses which of the two files is used.
// Other codes store nothing and return false.
bool CHostTransaction::StoreGiveUpResultIn(QByteArrayView message, bool auction) {
    const auto m = ReadMessage<GiveUpResultMessage>(message);
    if (!m || !gLocalDB) return false;
    const int16_t code = m->header.transCode;
    if (code == GiveUpCode::kApproved || code == GiveUpCode::kRejected) {
        GiveUpRecord record;
        BuildGiveUpRecordFromResult(*m, record);
        const GiveUpKey key = GiveUpKeyOf(record.orderNumber, record.tradeNumber);
        GiveUpRecord stored;
        // A result for a trade that is not held is dropped. RewriteGiveUpRecord, in contrast,
        // stores the trade in that case.
        if (gLocalDB->ReadGiveUpInfo(kGiveUpSlot, key, &stored) != 0) return false;
        record.keyFlag = stored.keyFlag; // the record stays under its key
        // The zero that BuildGiveUpRecordFromResult left would end the pending mark here, but
        // ending it is left to the request state.
        record.inProcess = stored.inProcess;
        return gLocalDB->RewriteGiveUpInfoLDB(kGiveUpSlot, key, &record) == 0;
    }
    if (code != GiveUpCode::kTradeApproved && code != GiveUpCode::kTradeRejected) return false;
    const bool approved = code == GiveUpCode::kTradeApproved;
    const int16_t kind = approved ? OrderKind::kGiveUpApproved : OrderKind::kGiveUpRejected;
    const char status = approved ? kGiveUpApprovedStatus : kGiveUpRejectedStatus;
    // The look-up asks for the trade number and side together with the latest status kTrade, so a
    // record already marked as superseded is not what it asks for.
    OrderTradeIndexL key{};
    key.lFillNumber = FromWire(m->lTradeNumber);
    key.iLatestStatus = LatestStatus::kTrade;
    key.iBuySell = FromWire(m->iBuySell);
    OrderTradeRecord trade{};
    const int16_t found = auction ? gLocalDB->ReadAuctionOrderTradeIndexL(&key, &trade, kGiveUpSlot)
                                  : gLocalDB->ReadOrderTradeIndexL(&key, &trade, kGiveUpSlot);
    if (found != 0) return false;
    // Both sides are trimmed because the stored field and the message may pad the same name
    // differently. Another participant's trade is left untouched.
    if (TrimmedFieldText(trade.cParticipant) != TrimmedFieldText(m->cParticipant)) return false;
    // The same result applied before: its record is the trade's latest already.
    if (trade.iOrderTradeStatus == kind && trade.cGiveupflag == status) return false;
    // Both copies start from the record just read. This one keeps the former kind, time and flag
    // and changes only its latest mark, while the other takes the new values: a 4506 gives
    // kGiveUpApproved and 'A'.
    OrderTradeRecord superseded = trade;
    superseded.iLatestStatus = LatestStatus::kSuperseded;
    OrderTradeRecord result = trade;
    result.iOrderTradeStatus = kind;
    // The record must keep this mark, since the next look-up asks for it; the check for a repeated
    // result depends on finding this record.
    result.iLatestStatus = LatestStatus::kTrade;
    result.lLastModified = FromWire(m->lResultTime);
    result.cGiveupflag = status;
    // The trade's record takes the result in place; what it held is appended as history.
    if (auction)
        return gLocalDB->RewriteAuctionOrderInfoLDB(kGiveUpSlot, key, &result) == 0 &&
               gLocalDB->AddAuctionOrderInfoLDB(kGiveUpSlot, &superseded) == 0;
    // The history is appended only after the rewrite has succeeded, so a failed rewrite leaves no
    // superseded copy beside an unchanged trade.
    return gLocalDB->RewriteOrderInfoLDB(kGiveUpSlot, key, &result) == 0 &&
           gLocalDB->AddOrderInfoLDB(kGiveUpSlot, &superseded) == 0;
}

void CHostTransaction::FillGiveUpResultHeader(const GiveUpResultMessage& m, MessageRecord& r,
                                              bool auction) {
    const int16_t code = m.header.transCode;
    r.logTime = m.header.logTime;
    // The first letter parts the two kinds of result: C for 4502 and 4505, T for 4506 and 4507.
    SetFieldText(r.category, code == GiveUpCode::kApproved        ? "CAP"
                             : code == GiveUpCode::kRejected      ? "CRJ"
                             : code == GiveUpCode::kTradeApproved ? "TAP"
                                                                  : "TRJ");
    SetFieldText(r.instrument, TrimmedFieldText(m.cInstrument));
    SetFieldText(r.symbol, TrimmedFieldText(m.cSymbol));
    // The message record marks a missing expiry with -1, unlike the give-up record, where it is 0.
    r.expiry = auction ? -1 : FromWire(m.lExpiry);
    r.strike = FromWire(m.lStrike);
    SetFieldText(r.optionType, TrimmedFieldText(m.cOptionType));
    SetFieldText(r.member, TrimmedFieldText(m.cBrokerId));
    // The mark is the character '1' or a zero byte, not the digit itself: machine 3 gives '1', and
    // machine 10 gives zero because its last digit is 0.
    r.reserved652[kGiveUpMatchingAt] = MachineDigit(m.header) != 0 ? '1' : 0;
    r.lineCount = 2;
}

void CHostTransaction::FormatGiveUpResult(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<GiveUpResultMessage>(message);
    if (!m) return;
    FillGiveUpResultHeader(*m, record, false);
    // As with the trades, the text is written even when nothing was stored, for instance for a
    // result that was applied before.
    StoreGiveUpResult(message);
    AppendGiveUpResultText(*m, record, false);
}

void CHostTransaction::FormatAuctionGiveUpResult(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<GiveUpResultMessage>(message);
    if (!m) return;
    // The auction variant differs in three places: the header's expiry is -1, the store uses the
    // auction order file, and the text has blanks instead of a date.
    FillGiveUpResultHeader(*m, record, true);
    StoreAuctionGiveUpResult(message);
    AppendGiveUpResultText(*m, record, true);
}

void CHostTransaction::AppendGiveUpResultText(const GiveUpResultMessage& m, MessageRecord& record,
                                              bool auction) const {
    const int16_t code = m.header.transCode;
    const bool approve = code == GiveUpCode::kApproved || code == GiveUpCode::kTradeApproved;
    // Unlike AppendGiveUpTradeText, this method does not clear the first row before writing.
    RecordLines out(record);
    BeginGiveUpLine(out, FromWire(m.lResultTime), m.header);
    // Trade 123 approved begins "GIVEUP APPROVE : CONFIRMED Trade 123". The line ends with
    // "against Order", and the order number itself opens the next one.
    out << "GIVEUP" << ' ' << (approve ? "APPROVE" : "REJECT") << ' ' << ':' << ' ' << "CONFIRMED"
        << ' ' << "Trade" << ' ' << Printed("%ld", long(FromWire(m.lTradeNumber))) << "  " << ' '
        << "Participant" << ' ' << WithOneBlank(FieldText(m.cParticipant)) << ' ' << "from" << ' '
        << WithOneBlank(FieldText(m.cBrokerId)) << ' '
        << (FromWire(m.iBuySell) == 1 ? "BUY" : "SELL") << ' ' << "against Order" << ' ';

    out.NextLine();
    const QByteArrayView symbol = TrimmedFieldText(m.cSymbol);
    const ContractRecord security = SecurityOf(symbol);
    // The order number is a double; "%.0f" prints it without decimals or an exponent.
    out << Printed("%.0f", FromWire(m.dOrderNumber)) << ' ' << OpenCloseText(m.cOpenClose, "****")
        << ' ' << CoverText(m.cCover) << ' ';
    QByteArray name;
    gHandler.FormatInstrumentSymbol(m.cInstrument, name);
    out << TrimmedRight(name) << ' ';
    if (auction) {
        // These blanks stand where the date and its two blanks would be; the trade text leaves no
        // such gap.
        out.Blanks(12);
    } else {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(m.lExpiry), &date, nullptr);
        out << date << "  ";
    }
    const int32_t strike = FromWire(m.lStrike);
    if (strike != -1) out << PriceText(strike, security.priceDecimals) << ' ';
    if (QByteArrayView(m.cOptionType, 2) != "XX") out << QByteArrayView(m.cOptionType, 2) << ' ';
    const int32_t quantity = FromWire(m.lQuantity);
    const int32_t price = FromWire(m.lPrice);
    out << "Qty" << ' ' << Printed("%ld", long(quantity)) << ' ' << "at" << ' '
        << PriceText(price, security.priceDecimals) << ' ';
    // Multiplied as doubles, for the same reason as in the trade text.
    const double value = gHandler.ComputeTradeValue(double(quantity) * security.multiplier, price,
                                                    TrimmedFieldText(m.cInstrument));
    out << "Amt" << ' ' << Printed("%.2lf", value) << ' ' << '\t';
    out.CountLines();
}

// --- the member's requests ---

void CHostTransaction::UpdateGiveUpRequestState(QByteArrayView message) {
    ClearGiveUpRequestPending(message);
}

// Ends the pending mark of the request that the state names. The state's text is not looked at, so
// the mark ends whatever the host answered.
void CHostTransaction::ClearGiveUpRequestPending(QByteArrayView message) {
    const std::optional<GiveUpStateKey> named = ReadGiveUpStateKey(message);
    if (!named || !gLocalDB) return;
    const GiveUpKey key = GiveUpKeyOf(named->orderNumber, named->tradeNumber);
    GiveUpRecord stored;
    // Only a mark of 1 leads to a write, so a repeated state changes nothing. The record has to be
    // read first, because it is written back whole with just this one field changed.
    if (gLocalDB->ReadGiveUpInfo(kGiveUpSlot, key, &stored) != 0 || stored.inProcess != 1) return;
    stored.inProcess = 0;
    gLocalDB->RewriteGiveUpInfoLDB(kGiveUpSlot, key, &stored);
}

void CHostTransaction::FormatGiveUpRequest(QByteArrayView message, MessageRecord& record) {
    // 50 bytes is just enough for the order number, which takes bytes 42 to 49;
    // AppendGiveUpRequestText reads it without a check of its own.
    if (message.size() < kGiveUpAckLength) return;
    const auto& h = *reinterpret_cast<const MessageHeader*>(message.data());
    record.logTime = h.logTime;
    // A code other than 4501 is taken as the rejection's acknowledgement.
    SetFieldText(record.category, h.transCode == GiveUpCode::kApproveAck ? "GAR" : "GRR");
    record.lineCount = 1;
    AppendGiveUpRequestText(message, record);
}

void CHostTransaction::AppendGiveUpRequestText(QByteArrayView message,
                                               MessageRecord& record) const {
    const auto& h = *reinterpret_cast<const MessageHeader*>(message.data());
    // The acknowledgement has the order number at the same place as the result layout, so the
    // offset is taken from there, without needing the full 122 bytes.
    const auto order =
        FromWire(ReadAt<double>(message.data(), offsetof(GiveUpResultMessage, dOrderNumber)));
    RecordLines out(record);
    // The time comes from the header here, in local order already, so it is passed without
    // FromWire.
    BeginGiveUpLine(out, h.logTime, h);
    out << "GIVEUP" << ' ' << (h.transCode == GiveUpCode::kApproveAck ? "APPROVE" : "REJECT") << ' '
        << ':' << ' ' << "Requested for "
        << "against Order" << ' ' << Printed("%.0f", order) << ' ' << '\t';
}
