// The host's notices of trade changes in the regular books and the auction book: a trade
// cancelled (2282) or modified (2287), or the member's request to do so rejected (2286, 2288).
// Each adds the trade's new record to the local database and writes the message-area lines.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "responses/CodeTexts.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"

#include <cstring>
#include <optional>

namespace {

constexpr int16_t kTradeNoticesSlot = 1; // the currency-derivatives database
constexpr int16_t kTradeNoticesBuy = 1;
constexpr int16_t kSell = 2;
constexpr int16_t kTradeNoticesOriginStoredOrder = 1;
constexpr int16_t kTradeNoticesOriginElsewhere = 2;
constexpr int16_t kOriginNone = 0;

namespace TradeNoticesCode {
constexpr int16_t kTradeCancelled = 2282;
constexpr int16_t kTradeCxlRejected = 2286;
constexpr int16_t kTradeModified = 2287;
constexpr int16_t kTradeModRejected = 2288;
} // namespace TradeNoticesCode

namespace Kind {
// These values go into a stored record's iOrderTradeStatus and tell what kind of change it holds.
// They are separate from iLatestStatus, which decides whether a lookup of current trades can find
// the record.
constexpr int16_t kModified = 12;
constexpr int16_t kCancelled = 13;
constexpr int16_t kModRejected = 15;
constexpr int16_t kCxlRejected = 16;
} // namespace Kind

namespace Err {
// The first two codes have wording written out in AppendTradeNoticeError. The last two also serve
// as keys into the rejection table, so their text depends on that table being present.
constexpr int16_t kWrongInput = 1371;
constexpr int16_t kQuantityDiffers = 16251;
constexpr int16_t kByExchange = 16617;
constexpr int16_t kModNotAllowed = 16690;
} // namespace Err

constexpr char kChangedByExchange = 'C';

QByteArrayView SideWord(int16_t side) {
    return side == kTradeNoticesBuy ? "BUY" : side == kSell ? "SELL" : "BUY/SELL";
}

// Gives an empty view when no rejection table was supplied. Callers may append the result as it
// is, but where the text is to replace something already written they have to test for empty
// first.
QByteArrayView ErrorText(const ConfirmationTexts& texts, int32_t code) {
    return texts.rejections ? texts.rejections->Find(code) : QByteArrayView();
}

// Continues on the next line; on the last line, after one blank: a notice keeps within the
// record's four lines however many of them its items and error lines take.
void ContinueLine(RecordLines& out) {
    // NextLine() returning false means the writer stays where it is, so the blank only separates
    // the new text from what already stands on that line.
    if (!out.NextLine()) out << ' ';
    out.CountLines();
}

} // namespace

// Fills the fields that describe the contract and sets two lines, the least a notice takes:
// details on the first, side and outcome on the second. The header's code and log time are used as
// they stand, while the contract's numbers go through FromWire.
void CHostTransaction::FillTradeNoticeHeader(const TradeMessage& m, MessageRecord& r,
                                             bool auction) const {
    SetFieldText(r.symbol, TrimmedFieldText(m.contract.symbol));
    SetFieldText(r.instrument, TrimmedFieldText(m.contract.instrument));
    // Auction trades carry no expiry date here: -1 stands in its place, and the series "GS" set
    // below marks the record instead.
    r.expiry = auction ? -1 : FromWire(m.contract.expiry);
    r.strike = FromWire(m.contract.strike);
    SetFieldText(r.optionType, TrimmedFieldText(m.contract.optionType));
    if (auction) SetFieldText(r.series, "GS");
    // "TMD" is given to a modification in the regular books only. A modified auction trade, a
    // cancellation and both rejections are filed under "TRD".
    SetFieldText(r.category,
                 !auction && m.header.transCode == TradeNoticesCode::kTradeModified ? "TMD" : "TRD");
    r.lineCount = 2;
    r.logTime = m.header.logTime;
}

void CHostTransaction::AppendTradeNoticeDetails(const TradeMessage& m, RecordLines& out,
                                                bool auction) const {
    const QByteArrayView symbol = TrimmedFieldText(m.contract.symbol);
    const int decimals = gHandler.GetSymbolDecimals(symbol);
    out << ContractName(m.contract);
    // Leaves one blank after the contract name, whatever padding the name came with, before "GS"
    // or the date.
    out.SetTrailingBlanks(1);
    if (auction) {
        out << "GS";
    } else {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(m.contract.expiry), &date, nullptr);
        out << date;
    }
    out << "  ";
    const int32_t strike = FromWire(m.contract.strike);
    // A strike of -1 means the contract has none, and nothing is printed for it. Zero is a value
    // like any other and would be shown.
    if (strike != -1) out << PriceText(strike, decimals) << ' ';
    // The view takes exactly two characters of the field and so needs no terminator. "XX" marks a
    // contract that is not an option and is left out of the line.
    const QByteArrayView optionType(m.contract.optionType, 2);
    if (optionType != "XX") out << optionType << ' ';
    // The book type arrives as a digit character, so '3' - '0' gives 3. That number is first
    // mapped to a market type, and the market type to its text.
    out << gHandler.MarketTypeToText(gHandler.MarketTypeOfBookType(int16_t(m.cBookType - '0')))
               .toLatin1()
        << ' ' << Printed("%ld", long(FromWire(m.lFillQty))) << ' ' << "at" << ' '
        << PriceText(FromWire(m.lFillPrice), decimals) << ' ' << "Trade "
        << Printed("%ld", long(FromWire(m.lFillNumber))) << ' ' << "Usr"
        << Printed("%ld", long(FromWire(m.lTraderId))) << "  " << ' ' << "Br" << ' '
        << QByteArray::number(Session().branchId) << "  " << '\t';
    RecordLines second(out.Record(), out.Slot() + 1);
    second << "\t\t" << SideWord(FromWire(m.iBuySell)) << "  ";
}

void CHostTransaction::AppendTradeNoticeError(const TradeMessage& m, RecordLines& out,
                                              const ConfirmationTexts& texts) {
    ContinueLine(out);
    switch (m.header.errorCode) {
    case Err::kWrongInput:
        out << "Wrong input has been received for Trade Modification";
        break;
    case Err::kQuantityDiffers:
        out << "Trade Modification with difference in quantities is received" << '\t';
        ContinueLine(out);
        out << "Trade modification was requested for change to new volume" << ' '
            << Printed("%ld", long(FromWire(m.lNewTradeQty))) << "  " << '\t';
        break;
    default:
        out << ErrorText(texts, m.header.errorCode);
        break;
    }
}

// Looks up the current record of the trade that the notice is about, by order number, trade time
// and fill number. The key asks for status kTrade, so a rejection, stored as kSuperseded, is not
// what a later notice finds. No database and a failed read both give nullopt.
std::optional<OrderTradeRecord> CHostTransaction::StoredTrade(const TradeMessage& m,
                                                              const OrderTradeRecord& b,
                                                              bool auction) const {
    if (!gLocalDB) return std::nullopt;
    const OrderTradeIndexB key{
        b.dOrderNumber, LatestStatus::kTrade, {}, FromWire(m.lTradeTime), b.lFillNumber};
    OrderTradeRecord stored{};
    if ((auction ? gLocalDB->ReadAuctionTradeIndexB(kTradeNoticesSlot, key, &stored)
                 : gLocalDB->ReadTradeIndexB(kTradeNoticesSlot, key, &stored)) != 0)
        return std::nullopt;
    return stored;
}

// Stores the change together with the record it relates to, and returns true only for kDone. The
// database pointer is not tested here: call this only after StoredTrade has returned a record,
// which proves that the database is there.
bool CHostTransaction::SupersedeStoredTrade(const OrderTradeRecord& change,
                                            const OrderTradeRecord& stored, bool auction) {
    return (auction
                ? gLocalDB->StoreAuctionTradeChange(change, stored, kTradeNoticesSlot)
                : gLocalDB->StoreTradeChange(change, stored, kTradeNoticesSlot)) == DbResult::kDone;
}

// Builds a record from the notice, completes it from the stored trade, writes it, and last of all
// corrects the traded totals. Without a stored trade nothing is written, but FormatTradeNotice
// still produces the message lines.
void CHostTransaction::StoreTradeChange(const TradeMessage& m, bool auction) {
    OrderTradeRecord r;
    if (auction)
        BuildAuctionTradeRecord(m, r);
    else
        BuildTradeRecord(m, r);
    const std::optional<OrderTradeRecord> stored = StoredTrade(m, r, auction);
    if (!stored) return;
    const int16_t code = m.header.transCode;
    switch (code) {
    case TradeNoticesCode::kTradeCancelled:
        r.iOrderTradeStatus = Kind::kCancelled;
        r.iLatestStatus = LatestStatus::kTrade;
        // In the regular books the cancellation keeps the activity time of the stored trade. An
        // auction record keeps the time its builder gave it.
        if (!auction) r.lActivityTime = stored->lActivityTime;
        r.iProClient = stored->iProClient;
        break;
    case TradeNoticesCode::kTradeModified:
        r.iOrderTradeStatus = Kind::kModified;
        r.iLatestStatus = LatestStatus::kTrade;
        // The record of a modified trade holds the quantity after the change. A trade of 100
        // changed to 60 is stored with 60.
        r.lFillQty = FromWire(m.lNewTradeQty);
        r.iProClient = stored->iProClient;
        // Origin 1 is carried over. Any other stored value is set anew by book: a stored 0 becomes
        // 2 in the regular books and 0 in the auction book.
        r.iTradeOrigin = stored->iTradeOrigin == kTradeNoticesOriginStoredOrder
                             ? kTradeNoticesOriginStoredOrder
                         : auction ? kOriginNone
                                   : kTradeNoticesOriginElsewhere;
        break;
    case TradeNoticesCode::kTradeModRejected:
        r.iOrderTradeStatus = Kind::kModRejected;
        // A rejected request leaves the trade as it was, so its record must not count as the
        // latest state. The default case for a rejected cancellation does the same.
        r.iLatestStatus = LatestStatus::kSuperseded;
        break;
    default:
        r.iOrderTradeStatus = Kind::kCxlRejected;
        r.iLatestStatus = LatestStatus::kSuperseded;
        break;
    }
    // A notice seen before changes neither the records nor the traded totals.
    if (!SupersedeStoredTrade(r, *stored, auction)) return;
    if (code == TradeNoticesCode::kTradeCancelled && !auction) {
        const auto token = uint32_t(FromWire(m.lToken));
        // The cancelled quantity is added with a minus sign to take it out of the total for its
        // side. A cancelled buy of 50 adds -50 to the buy total and 0 to the sell total. This
        // stays behind the duplicate check above, or a repeated notice would subtract the 50
        // twice.
        const double fill = -double(r.lFillQty);
        if (r.iBuySell == kTradeNoticesBuy)
            AddTradedQuantity(token, fill, 0);
        else
            AddTradedQuantity(token, 0, fill);
    }
}

// Turns one host notice into a stored change and the lines of a message record. A message that
// cannot be read leaves the record untouched. The steps depend on their order: the header sets the
// line count that later lines build on, and the details write the side word that the outcome text
// follows.
void CHostTransaction::FormatTradeNotice(QByteArrayView message, MessageRecord& record,
                                         const ConfirmationTexts& texts, bool auction) {
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m) return;
    const int16_t code = m->header.transCode;
    const int16_t error = m->header.errorCode;
    const bool byExchange = m->cChangedBy == kChangedByExchange;
    FillTradeNoticeHeader(*m, record, auction);
    // The result is not reported back: the member sees the notice even when the trade is not in
    // the local database or the notice is a repeat.
    StoreTradeChange(*m, auction);

    RecordLines out(record);
    if (code == TradeNoticesCode::kTradeCancelled || code == TradeNoticesCode::kTradeCxlRejected)
        out << '\t' << "Trade CXL :"
            << "  ";
    else
        out << "Trade MOD :" << (code == TradeNoticesCode::kTradeModified ? "  " : " ");
    AppendTradeNoticeDetails(*m, out, auction);
    RecordLines second(record, out.Slot() + 1);

    switch (code) {
    case TradeNoticesCode::kTradeCancelled:
        second << (byExchange ? "Trade Cancelled by Exchange" : "Trade Cancelled") << '\t';
        if (error != 0) AppendTradeNoticeError(*m, second, texts);
        break;
    case TradeNoticesCode::kTradeCxlRejected:
        second << "Trade CXL request rejected."
               << "  ";
        // Error 0 in a rejection means that the exchange itself refused, and no error line
        // follows. A code with a reason of its own has it written on the next line.
        if (error == 0)
            second << "by the Exchange.";
        else if (error == Err::kByExchange)
            second << ErrorText(texts, Err::kByExchange);
        second << '\t';
        if (error != 0) AppendTradeNoticeError(*m, second, texts);
        break;
    case TradeNoticesCode::kTradeModified: {
        second << "Modified " << ' ';
        int items = 0;
        if (FromWire(m->lNewTradeQty) != FromWire(m->lFillQty)) {
            second << "Trade Qty to" << ' ' << Printed("%ld", long(FromWire(m->lNewTradeQty)))
                   << "  ";
            ++items;
        }
        // Both sides are trimmed before comparing, so a difference in padding alone is not listed
        // as a change.
        if (TrimmedFieldText(m->cAccount) != TrimmedFieldText(m->cPrevAccount)) {
            second << "Acc No to" << ' ' << TrimmedFieldText(m->cAccount) << "  ";
            ++items;
        }
        if (TrimmedFieldText(m->cParticipant) != TrimmedFieldText(m->cPrevParticipant)) {
            second << "Participant to" << ' ' << TrimmedFieldText(m->cParticipant) << "  ";
            ++items;
        }
        if (m->cOpenClose != m->cPrevOpenClose) {
            second << "Pos Flag to" << ' ' << m->cOpenClose << "  ";
            ++items;
        }
        if (byExchange) {
            if (items == 4) ContinueLine(second);
            second << "Trade Modified by Exchange";
        }
        second << '\t';
        if (error != 0) AppendTradeNoticeError(*m, second, texts);
        break;
    }
    default: { // Code::kTradeModRejected
        const QByteArrayView notAllowed = ErrorText(texts, Err::kModNotAllowed);
        if (error == Err::kModNotAllowed) {
            if (!notAllowed.isEmpty()) {
                // The text takes the place of the side word and its blanks.
                second.SetTrailingBlanks(0);
                // With the trailing blanks gone, the line ends in the side word and can be cut by
                // that word's length: "\t\tBUY" has 5 characters, less 3 leaves the two tabs. Had
                // the two blanks stayed, the cut would leave "\t\tBU". The strnlen limit keeps the
                // search within the line.
                char* line = record.lines[second.Slot()];
                const size_t length = strnlen(line, MessageRecord::kLineSize);
                line[length - SideWord(FromWire(m->iBuySell)).size()] = '\0';
                second << notAllowed;
            }
            break;
        }
        second << "Request for trade modification rejected"
               << "  ";
        if (error == 0)
            second << "by the Exchange.";
        else if (error == Err::kByExchange)
            second << ErrorText(texts, Err::kByExchange);
        else {
            RecordLines errors = second;
            AppendTradeNoticeError(*m, errors, texts);
        }
        second << '\t';
        break;
    }
    }
}

// --- notices of the member's requests ---

namespace {

namespace Notice {
constexpr int16_t kCxlRequested = 5441;
constexpr int16_t kCxlAccepted = 5442;
constexpr int16_t kCancelled = 5561;
constexpr int16_t kModRequested = 5446;
constexpr int16_t kModAccepted = 5447;
constexpr int16_t kModified = 5566;
} // namespace Notice

namespace Changed {
// Each kind of change has two neighbouring bits, the buy side in the lower one. A change of both
// accounts is 0x03, of the sell participant alone 0x08.
constexpr uint8_t kBuyAccount = 0x01;
constexpr uint8_t kSellAccount = 0x02;
constexpr uint8_t kBuyParticipant = 0x04;
constexpr uint8_t kSellParticipant = 0x08;
constexpr uint8_t kBuyOpenClose = 0x10;
constexpr uint8_t kSellOpenClose = 0x20;
constexpr uint8_t kBuyCover = 0x40;
constexpr uint8_t kSellCover = 0x80;
} // namespace Changed

QByteArrayView ModSideWord(char side) {
    return side == '1' ? "BUY" : side == '2' ? "SELL" : side == '3' ? "BUY/SELL" : "";
}

// The changed-field items of a modification notice. Items are written to `first`; from the
// third on, an item that finds two written before it moves the text on: to the next line for
// items on line 2, to line 2 (after the side) for items on line 1.
class ModItems {
public:
    ModItems(MessageRecord& record, int slot) { m_out.emplace(record, slot); }
    // Callers keep this reference across calls of Item(). It stays usable because emplace builds
    // the new writer in the optional's own storage, so the same reference then writes to the new
    // line.
    RecordLines& Out() { return *m_out; }
    // Call it before writing the item, since it decides which line the item goes on. With quantity
    // and account written the count is 2, and a participant item moves on first. m_wrapped makes
    // this happen once, so the items after it stay on the new line.
    void Item(bool wraps, bool counted = true) {
        if (wraps && m_count == 2 && !m_wrapped) {
            m_wrapped = true;
            if (m_out->Slot() == 0)
                m_out.emplace(m_out->Record(), 1);
            else
                ContinueLine(*m_out);
        }
        if (counted) ++m_count;
    }

private:
    std::optional<RecordLines> m_out;
    int m_count = 0;
    bool m_wrapped = false;
};

// The values of a pair whose sides changed as the two bits say: " %s / %s ", and for one side
// "%s / - " or "- / %s ", with a leading blank when spaced.
QByteArray Pair(uint8_t flags, uint8_t buyBit, uint8_t sellBit, QByteArrayView buy,
                QByteArrayView sell, bool spaced) {
    // Callers make sure that at least one bit is set; with neither, the result would read as a
    // change of the sell side. A buy value A1 alone, spaced, gives " A1 / - ".
    const bool b = flags & buyBit, s = flags & sellBit;
    const QByteArray lead = spaced ? " " : "";
    if (b && s) return ' ' + buy.toByteArray() + " / " + sell.toByteArray() + ' ';
    if (b) return lead + buy.toByteArray() + " / - ";
    return lead + "- / " + sell.toByteArray() + ' ';
}

} // namespace

// Does for the member's own requests what FillTradeNoticeHeader does for the host's notices, from
// a message with a different layout. The category is "TRD" for modifications too, and the series
// is cleared explicitly for the regular books.
void CHostTransaction::FillTradeModMessageHeader(const TradeModMessage& m, MessageRecord& r,
                                                 bool auction) {
    SetFieldText(r.symbol, TrimmedFieldText(m.cSymbol));
    SetFieldText(r.instrument, TrimmedFieldText(m.cInstrument));
    r.expiry = auction ? -1 : FromWire(m.lExpiry);
    r.strike = FromWire(m.lStrike);
    SetFieldText(r.optionType, TrimmedFieldText(m.cOptionType));
    SetFieldText(r.series, auction ? "GS" : "");
    SetFieldText(r.category, "TRD");
    r.lineCount = 2;
    r.logTime = m.header.logTime;
}

void CHostTransaction::AppendTradeModDetails(const TradeModMessage& m, RecordLines& out,
                                             bool auction) {
    const QByteArrayView symbol = TrimmedFieldText(m.cSymbol);
    const int decimals = gHandler.GetSymbolDecimals(symbol);
    QByteArray name;
    gHandler.FormatInstrumentSymbol(m.cInstrument, name);
    out << name;
    out.SetTrailingBlanks(1);
    if (auction) {
        out << "GS";
    } else {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(m.lExpiry), &date, nullptr);
        out << date;
    }
    out << "  ";
    const int32_t strike = FromWire(m.lStrike);
    // The option type is printed along with the strike: when the strike is -1, neither appears.
    if (strike != -1)
        out << PriceText(strike, decimals) << ' ' << QByteArrayView(m.cOptionType, 2) << ' ';
    out << gHandler.MarketTypeToText(m.cMarketType - '0').toLatin1() << ' '
        << Printed("%ld", long(FromWire(m.lQuantity))) << ' ' << "at" << ' '
        << PriceText(FromWire(m.lPrice), decimals) << ' ' << "Trade "
        << Printed("%ld", long(FromWire(m.lTradeNumber))) << ' ';
    RecordLines second(out.Record(), out.Slot() + 1);
    second << "\t\t" << ModSideWord(m.cSide) << ' ';
}

// Forgets which fields a request changed. Once the last entry is gone the map is replaced by a new
// one, which lets go of storage the emptied map may still hold. A number without an entry does no
// harm.
void CHostTransaction::EndTradeModFlags(int32_t tradeNumber) {
    m_TradeModFlagMap.erase(tradeNumber);
    if (m_TradeModFlagMap.empty()) m_TradeModFlagMap = {};
}

// Writes the lines for the member's own requests and their progress, without touching the trade
// records. Cancellations need one fixed sentence and return early. Modifications list the changed
// fields, using the flags kept under the trade number, and drop those flags at the end.
void CHostTransaction::FormatTradeModNotice(QByteArrayView message, MessageRecord& record,
                                            bool auction) {
    const auto m = ReadMessage<TradeModMessage>(message);
    if (!m) return;
    const int16_t code = m->header.transCode;
    FillTradeModMessageHeader(*m, record, auction);
    const bool cancellation =
        code == Notice::kCxlRequested || code == Notice::kCxlAccepted || code == Notice::kCancelled;
    RecordLines out(record);
    out << (cancellation ? "Trade CXL :" : "Trade MOD :") << ' ';
    AppendTradeModDetails(*m, out, auction);
    RecordLines second(record, 1);
    switch (code) {
    case Notice::kCxlRequested:
        second << "Trade Cancellation requested" << ' ' << '\t';
        return;
    case Notice::kCxlAccepted:
        out << "Trade Cancellation requested" << ' ' << '\t';
        return;
    case Notice::kCancelled:
        out << "Trade Cancelled" << ' ' << '\t';
        return;
    default:
        break;
    }

    const int32_t number = FromWire(m->lTradeNumber);
    // Without an entry the flags are 0 and no account, participant, position or cover item is
    // written. The quantity item can still appear, as it is found by comparing two fields of the
    // message.
    const uint8_t f = TradeModFlags(number).value_or(0);
    const bool quantityChanged = FromWire(m->lNewQuantity) != FromWire(m->lQuantity);
    const QByteArrayView buyAccount = TrimmedFieldText(m->cBuyAccount);
    const QByteArrayView sellAccount = TrimmedFieldText(m->cSellAccount);
    const QByteArrayView buyParticipant = TrimmedFieldText(m->cBuyParticipant);
    const QByteArrayView sellParticipant = TrimmedFieldText(m->cSellParticipant);
    const QByteArray openClose[2] = {QByteArray(1, m->cBuyOpenClose),
                                     QByteArray(1, m->cSellOpenClose)};
    const QByteArray cover[2] = {QByteArray(1, m->cBuyCover), QByteArray(1, m->cSellCover)};
    // Joins the one-character values of a pair: O and C give " O/C " when both sides changed and "
    // O/- " for buy alone. For sell alone it is " -/C " when spacedSell is set and "-/C" when not.
    // At least one of the two bits must be set.
    const auto flagPair = [&](uint8_t buyBit, uint8_t sellBit, const QByteArray(&v)[2],
                              bool spacedSell) {
        const bool b = f & buyBit, s = f & sellBit;
        if (b && s) return ' ' + v[0] + '/' + v[1] + ' ';
        if (b) return ' ' + v[0] + "/- ";
        return QByteArray(spacedSell ? " -/" : "-/") + v[1] + (spacedSell ? " " : "");
    };
    using namespace Changed;

    if (code == Notice::kModRequested || code == Notice::kModAccepted) {
        const bool requested = code == Notice::kModRequested;
        ModItems items(record, requested ? 1 : 0);
        RecordLines& o = items.Out();
        o << "Modification of" << ' ';
        // This one bit decides for all the pairs of the accepted notice, not just the accounts.
        // Flags 0x05 show both participants, while 0x04 gives the label without values.
        const bool both = f & kBuyAccount; // 5447 shows both values, or none
        if (quantityChanged) {
            items.Item(false);
            o << "Trade Qty to" << ' ' << Printed("%ld", long(FromWire(m->lNewQuantity))) << "  ";
        }
        if (f & (kBuyAccount | kSellAccount)) {
            items.Item(false);
            o << "Acc No to" << ' ';
            if (requested)
                o << Pair(f, kBuyAccount, kSellAccount, buyAccount, sellAccount, false);
            else if (both)
                o << ' ' << buyAccount << " / " << sellAccount << ' ';
            o << "  ";
        }
        if (f & (kBuyParticipant | kSellParticipant)) {
            items.Item(true);
            o << "Participant to" << ' ';
            if (requested)
                o << Pair(f, kBuyParticipant, kSellParticipant, buyParticipant, sellParticipant,
                          true);
            else if (both)
                o << ' ' << buyParticipant << " / " << sellParticipant << ' ';
            o << "  ";
        }
        if (f & (kBuyOpenClose | kSellOpenClose)) {
            items.Item(true);
            o << "Position Flag to" << ' ';
            if (requested)
                o << flagPair(kBuyOpenClose, kSellOpenClose, openClose, true);
            else if (both)
                o << ' ' << openClose[0] << '/' << openClose[1] << ' ';
            o << "  ";
        }
        if (f & (kBuyCover | kSellCover)) {
            items.Item(true);
            o << "Cover/Uncover Flag to" << ' ';
            if (requested)
                o << flagPair(kBuyCover, kSellCover, cover, false);
            else if (both)
                o << ' ' << cover[0] << '/' << cover[1] << ' ';
            o << "  ";
        }
        // Written through the same reference, so it ends whichever line the last item reached.
        o << "REQUESTED" << ' ' << '\t';
    } else { // Notice::kModified
        ModItems items(record, 0);
        RecordLines& o = items.Out();
        o << ' ';
        const bool shown = f & kBuyAccount;
        if (quantityChanged) {
            items.Item(false);
            o << "Trade qty modified to" << ' ' << Printed("%ld", long(FromWire(m->lNewQuantity)))
              << ' ';
        }
        if (f & (kBuyAccount | kSellAccount)) {
            items.Item(false);
            o << "Acc No to" << ' ';
            if (shown) o << buyAccount;
            o << "/";
            if (shown) o << sellAccount << ' ';
            o << "  ";
        }
        if (f & (kBuyParticipant | kSellParticipant)) {
            items.Item(true);
            o << "Participant to" << ' ';
            if (shown) o << ' ' << buyParticipant;
            o << "/";
            if (shown) o << sellParticipant;
            o << "  ";
        }
        if (f & (kBuyOpenClose | kSellOpenClose)) {
            items.Item(true, false);
            o << "Position Flag to" << ' ';
            if (shown) o << openClose[0];
            o << "/";
            if (shown) o << openClose[1];
        }
        if (f & (kBuyCover | kSellCover)) {
            items.Item(true);
            o << "Covered/Uncovered Flag to " << ' ';
            if (shown) o << cover[0];
            o << "/";
            if (shown) o << cover[1];
        }
        o << '\t';
    }
    // Runs after the last use of the flags, for each modification notice that gets this far. The
    // cancellation notices have returned by then and leave the map alone.
    EndTradeModFlags(number);
}
