// Order records from the host's order messages of the derivatives market.

#include "localdb/GlobalHandlerDB.h"

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <climits>
#include <cstring>

namespace {

// Offsets in an order message, header included.
namespace At {
// The widths given to Text() have to fit these offsets: Symbol at 64 and Expiry at 74 leave 10
// characters, Remarks at 177 and OpenClose at 201 leave 24.
constexpr int ParticipantType = 40;
constexpr int Instrument = 58;
constexpr int Symbol = 64;
constexpr int Expiry = 74;
constexpr int Strike = 78;
constexpr int OptionType = 82;
constexpr int CaLevel = 84;
constexpr int OpBrokerId = 86;
constexpr int OrderNumber = 98;
constexpr int Account = 106;
constexpr int BookType = 116;
constexpr int BuySell = 118;
constexpr int DisclosedVol = 120;
constexpr int DisclosedVolRemaining = 124;
constexpr int TotalVolRemaining = 128;
constexpr int Volume = 132;
constexpr int VolFilledToday = 136;
constexpr int Price = 140;
constexpr int TriggerPrice = 144;
constexpr int GoodTillDate = 148;
constexpr int EntryDateTime = 152;
constexpr int MinFillQty = 156;
constexpr int LastModified = 160;
constexpr int Flags1 = 164;
constexpr int Flags2 = 165;
constexpr int Branch = 166;
constexpr int Trader = 168;
constexpr int BrokerId = 172;
constexpr int Remarks = 177;
constexpr int OpenClose = 201;
constexpr int Participant = 202;
constexpr int ProClient = 214;
constexpr int SettlementPeriod = 216;
constexpr int BocCol = 218;
constexpr int GiveUp = 219;
constexpr int End = GiveUp + 1; // the shortest message the fill reads
} // namespace At

// The first flag byte (164).
constexpr uint8_t kAllOrNone = 0x01;
constexpr uint8_t kIoc = 0x02;
constexpr uint8_t kGtc = 0x04;
constexpr uint8_t kDay = 0x08;
constexpr uint8_t kMarketIfTouched = 0x10;
constexpr uint8_t kMarket = 0x40;
constexpr uint8_t kAtTheOpening = 0x80;
// The second flag byte (165).
constexpr uint8_t kInitiatedByControl = 0x01;
constexpr uint8_t kNotAllOrNone = 0x80;
// The additional flags (218).
constexpr uint8_t kBoc = 0x01;
constexpr uint8_t kCol = 0x02;

constexpr int kGlobalHandlerDBOrdersBuy = 1;

// Reads the fields of one message whose length was checked.
class OrderMessageReader {
public:
    // Only a pointer is kept and no read is checked against the length, so the message must
    // outlive the reader and be at least At::End bytes long.
    explicit OrderMessageReader(QByteArrayView message)
        : m_bytes(reinterpret_cast<const uint8_t*>(message.data())) {}

    uint8_t Byte(int at) const { return m_bytes[at]; }
    int16_t Int16(int at) const { return Wire::GetI16(m_bytes + at); }
    // Read unsigned and then converted, which keeps negative values: FF FF FF FF becomes -1.
    int32_t Int32(int at) const { return int32_t(Wire::GetU32(m_bytes + at)); }
    double Double(int at) const {
        // The first byte received becomes the highest one, whatever the machine's own byte order.
        // The finished bits are copied rather than cast: 3F F0 followed by six zero bytes gives
        // 1.0.
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | m_bytes[at + i];
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A blank-padded text of the width into its field, trailing blanks cut.
    template <std::size_t N> void Text(char (&field)[N], int at, int width) const {
        // The field needs room for at least one character and a terminator.
        static_assert(N > 1);
        SetFieldText(field, TrimmedRight(QByteArrayView(m_bytes + at, width)));
    }
    int16_t TransCode() const {
        // The header is already in local order, so it is copied as it stands, unlike the body's
        // fields. The copy also avoids reading a struct from an address that may not be aligned
        // for it.
        MessageHeader header;
        std::memcpy(&header, m_bytes, sizeof header);
        return header.transCode;
    }

private:
    const uint8_t* m_bytes;
};

} // namespace

bool CGlobalHandlerDB::UnpackOrderMessage(QByteArrayView message, OrderTradeRecord& r) const {
    return FillOrderRecord(message, r, false);
}

bool CGlobalHandlerDB::UnpackOrderConfirmation(QByteArrayView message, OrderTradeRecord& r) const {
    return FillOrderRecord(message, r, true);
}

bool CGlobalHandlerDB::FillOrderRecord(QByteArrayView message, OrderTradeRecord& r,
                                       bool auction) const {
    // Checked before any read. A message of 220 bytes is just long enough, as the last byte used
    // is number 219.
    if (message.size() < At::End) return false;
    const OrderMessageReader m(message);
    const uint8_t flags1 = m.Byte(At::Flags1);
    const uint8_t flags2 = m.Byte(At::Flags2);
    const int16_t bookType = m.Int16(At::BookType);
    const bool buy = m.Int16(At::BuySell) == kGlobalHandlerDBOrdersBuy;

    // Set early because the lookup of the stored order further down builds its key from this
    // field. Several later fields are written only under a condition, which is why the caller's
    // record must arrive zeroed.
    r.dOrderNumber = m.Double(At::OrderNumber);
    SetFieldText(r.cSeries, auction ? "GS" : "XX");
    m.Text(r.cSymbol, At::Symbol, 10);
    m.Text(r.cInstrumentName, At::Instrument, 6);
    // An auction order has no expiry; its auction number travels where the good-till date does.
    r.lExpiryDate = auction ? -1 : m.Int32(At::Expiry);
    r.lStrikePrice = m.Int32(At::Strike);
    m.Text(r.cOptionType, At::OptionType, 2);
    r.iCALevel = m.Int16(At::CaLevel);
    r.lDisclosedVol = m.Int32(At::DisclosedVol);
    r.lDisclosedVolRemaining = m.Int32(At::DisclosedVolRemaining);
    r.lTotalVolRemaining = m.Int32(At::TotalVolRemaining);
    r.lVolume = m.Int32(At::Volume);
    // Buy prices are kept negative.
    r.lPrice = m_handler.SignedPrice(m.Int32(At::Price), buy);
    // Only one of the two fields is filled. The auction number keeps the low 16 bits, so 70000
    // would become 4464.
    if (auction)
        r.iAuctionNumber = int16_t(m.Int32(At::GoodTillDate));
    else
        r.lGoodTillDate = m.Int32(At::GoodTillDate);
    // An all-or-none order leaves the minimum fill quantity at 0.
    if (!(flags1 & kAllOrNone)) r.lMinFillQty = m.Int32(At::MinFillQty);
    m.Text(r.cBrokerId, At::BrokerId, 5);
    if (bookType == BookType::Negotiated) m.Text(r.cOpBrokerId, At::OpBrokerId, 5);
    r.iBuySell = m.Int16(At::BuySell);
    m.Text(r.cAccountNumber, At::Account, 10);
    r.iBookType = bookType;
    // The trigger price gets the same sign as the price, negative for a buy; for other books it
    // stays 0.
    if (bookType == BookType::StopLoss)
        r.lTriggerPrice = m_handler.SignedPrice(m.Int32(At::TriggerPrice), buy);
    r.iMITtype = (flags1 & kMarketIfTouched) ? 1 : 0;
    r.iMarketType = int16_t(m_handler.MarketTypeOfBookType(bookType));

    // Entry times: a confirmation or a quick cancellation result carries the order's own; the
    // others keep the first one of the stored order, and all but a cancellation and a system
    // cancellation take the message's as the latest.
    const int16_t code = m.TransCode();
    const int32_t entryTime = m.Int32(At::EntryDateTime);
    if (code == TransCode::OrderConfirmed || code == TransCode::QuickCancelResult) {
        r.lEntryDateTime = entryTime;
        r.lLastEntryDateTime = entryTime;
    } else {
        const OrderTradeIndexB key = CurrentOrderKey(r.dOrderNumber);
        OrderTradeRecord stored;
        // A missing database counts as not found. Both entry times then stay 0, as they do when
        // the order is not stored.
        const int16_t found = !gLocalDB ? -1
                              : auction ? gLocalDB->GetAuctionOrdTrdByIndexB(&key, &stored, 1)
                                        : gLocalDB->GetOrdTrdByIndexB(&key, &stored, 1);
        if (found == 0) {
            // For an order entered at 1000 and modified at 1500, the record holds 1000 and 1500. A
            // cancellation at 1800 leaves both as they are, while another modification at 1800
            // makes the latest 1800.
            r.lEntryDateTime = stored.lEntryDateTime;
            const bool keepLatest =
                code == TransCode::OrderCancelled || code == TransCode::SystemCancellation;
            r.lLastEntryDateTime = keepLatest ? stored.lLastEntryDateTime : entryTime;
        }
    }

    r.lLastModified = m.Int32(At::LastModified);
    m.Text(r.cParticipant, At::Participant, 12);
    m.Text(r.cOERemarks, At::Remarks, 24);
    r.cAuctionParticipantType = char(m.Byte(At::ParticipantType));
    r.cOpenClose = char(m.Byte(At::OpenClose));
    // A fixed value, not read from the message.
    r.cCoverUncover = 'U';
    r.cGiveupflag = char(m.Byte(At::GiveUp));
    // The field holds a letter, not a number, in spite of its prefix.
    r.iInitiatedByControl = (flags2 & kInitiatedByControl) ? 'Y' : 'N';
    r.iSettlementPeriod = m.Int16(At::SettlementPeriod);
    r.lVolFilledToday = m.Int32(At::VolFilledToday);
    r.iProClient = m.Int16(At::ProClient);

    // The three tests run in order and a later one wins: with both flags set, '1' is replaced by
    // '0'. When none applies, the field keeps the caller's zero byte.
    if (flags1 & kAllOrNone) r.cAON = '1';
    if (flags2 & kNotAllOrNone) r.cAON = '0';
    if (bookType == BookType::StopLoss && !(flags1 & kAllOrNone)) r.cAON = '0';
    // The first flag that matches decides. Day and IOC together (0x0A) give '0', GTC alone gives
    // '2', and none of the three gives '3'.
    r.cDuration = (flags1 & kDay) ? '0' : (flags1 & kIoc) ? '1' : (flags1 & kGtc) ? '2' : '3';
    // Market takes precedence over at-the-opening, so 0xC0 gives '2'.
    r.cOrderType = (flags1 & kMarket) ? '2' : (flags1 & kAtTheOpening) ? '1' : '0';
    r.iUsrBranchNo = m.Int16(At::Branch);
    r.iTraderNum = m.Int32(At::Trader);

    // Other bits of the byte are masked out first, so that 0x07 still compares equal to both flags
    // together.
    const uint8_t bocCol = m.Byte(At::BocCol) & (kBoc | kCol);
    // The stored codes run opposite to the bit values: bit 0x02 becomes 1 and bit 0x01 becomes 2.
    r.iBocColFlag = bocCol == kCol ? 1 : bocCol == kBoc ? 2 : bocCol == (kBoc | kCol) ? 3 : 0;
    return true;
}
