/*
 * Decodes one market-by-order message, a reply or a broadcast, into a view of summary fields and
 * five rows of buy and sell orders. The message is converted in place, checked against an optional
 * key, matched to its contract in the local database, and then copied field by field. Because the
 * conversion changes the caller's bytes, decoding the same buffer again does not start from the
 * same data. The result is 1 when the view was filled and 0 otherwise.
 */
#include "depth/MboDecode.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstring>

namespace {

// Does no bounds check of its own; it relies on the size test at the start of DecodeMboRecord.
template <class T> T MboDecodeAt(std::span<const uint8_t> m, size_t offset) {
    return ReadAt<T>(m.data() + offset);
}

// A second call on the same field undoes the first, so each field must be reversed once per
// message.
void Reverse(uint8_t* p, size_t width) {
    std::reverse(p, p + width);
}

// The auction fields of a message, which SwapMboRecord leaves to its readers.
void SwapAuctionFields(uint8_t* m) {
    for (const size_t at : {74, 76})
        Reverse(m + at, 2);
    for (const size_t at : {80, 84, 88, 92})
        Reverse(m + at, 4);
    Reverse(m + 78, 2);
}

// One order entry, converted in place, into a slot of the side.
MboOrderSlot TakeEntry(uint8_t* entry, int16_t side) {
    // Four 4-byte fields are reversed; bytes 12 and 13 stay as they arrived.
    for (const size_t at : {0, 4, 8, 14})
        Reverse(entry + at, 4);
    MboOrderEntry e;
    std::memcpy(&e, entry, sizeof e);
    MboOrderSlot slot;
    slot.trader = e.trader;
    slot.quantity = e.quantity;
    slot.price = e.price;
    slot.side = side;
    if (e.terms & 0x40) std::strcpy(slot.terms, "AON");
    // Tested after 0x40, so an order with both bits (0xC0) shows MF, not AON. The minimum fill is
    // copied for this bit alone.
    if (e.terms & 0x80) {
        std::strcpy(slot.terms, "MF");
        slot.minimumFill = e.minimumFill;
    }
    return slot;
}

} // namespace

int DecodeMboRecord(std::span<uint8_t> message, MboView* view, int* hostOrder, const MboKey* key) {
    if (message.size() < sizeof(MessageHeader)) return 0;
    // Read before any swap, so the header must already be in local order. Any code but the
    // broadcast's is read as a reply.
    const int16_t code = ReadAt<int16_t>(message.data() + 10);
    const bool broadcast = code == TransCode::MarketByOrderBcast;
    if (message.size() < (broadcast ? MboLayout::kBroadcast : MboLayout::kReply)) return 0;
    uint8_t* m = message.data();
    // A broadcast is swapped on every call and never touches hostOrder, while a reply needs a
    // valid pointer. A reply that finds a value other than 1 is read unswapped and sets it to 1
    // for the next call.
    if (broadcast || *hostOrder == 1) {
        SwapMboRecord(message);
        SwapAuctionFields(m);
    } else {
        *hostOrder = 1;
    }
    const std::span<const uint8_t> c = message;
    const int32_t token = MboDecodeAt<int32_t>(c, 40);
    const int16_t bookType = MboDecodeAt<int16_t>(c, 44);
    const int16_t auctionNumber = MboDecodeAt<int16_t>(c, 74);
    // The key is compared after the swap, when the fields can be read, and before the view is
    // changed. A null key accepts any contract.
    if (key &&
        (token != key->token || bookType != key->bookType || auctionNumber != key->auctionNumber))
        return 0;

    MboSummary& s = view->summary;
    // This runs before the contract lookup, so an unknown token returns 0 with the previous
    // contents already cleared.
    ClearMboView(&s, view->shown);
    ContractRecord contract{};
    if (gLocalDB->GetSecurityData(token, &contract) != 0) return 0;
    CopyFieldText(s.instrument, contract.instrumentName);
    CopyFieldText(s.symbol, contract.symbol);
    CopyFieldText(s.series, contract.series);
    s.expiry = contract.expiryDate;
    s.strike = contract.strikePrice;
    CopyFieldText(s.optionType, contract.optionType);
    s.bookType = bookType;
    // Book types 1 to 4 share the first market entry, and 5, 6 and 7 use entries 1, 2 and 3. For
    // any other type the status is not set here.
    if (bookType >= 1 && bookType <= 7)
        s.tradingStatus = contract.marketTypes[bookType <= 4 ? 0 : bookType - 4].status;
    view->statusLetter = MboStatusLetter(s.tradingStatus, view->statusLetter);

    s.totalTradedQuantity = MboDecodeAt<int32_t>(c, 48);
    // The broadcast holds the high and low 108 bytes further on than the reply, but the total
    // quantities below only 100 further on.
    s.highPrice = MboDecodeAt<int32_t>(c, broadcast ? 402 : 294);
    s.lowPrice = MboDecodeAt<int32_t>(c, broadcast ? 406 : 298);
    s.lastTradedPrice = MboDecodeAt<int32_t>(c, 52);
    s.netChangeIndicator = char(c[56]);
    s.percentChange = MboDecodeAt<int32_t>(c, 58);
    s.averageTradePrice = MboDecodeAt<int32_t>(c, 70);
    s.auctionNumber = auctionNumber;
    s.auctionStatus = gHandler.CodeToLetter(MboDecodeAt<int16_t>(c, 76));
    s.initiatorSide = MboDecodeAt<int16_t>(c, 78) == 1 ? 'B' : 'S';
    s.initiatorPrice = MboDecodeAt<int32_t>(c, 80);
    s.initiatorQuantity = MboDecodeAt<int32_t>(c, 84);
    s.auctionPrice = MboDecodeAt<int32_t>(c, 88);
    s.auctionQuantity = MboDecodeAt<int32_t>(c, 92);
    s.totalBuyQuantity = MboDecodeAt<double>(c, broadcast ? 376 : 276);
    s.totalSellQuantity = MboDecodeAt<double>(c, broadcast ? 384 : 284);

    for (int k = 0; k < 5; ++k) {
        MboBookRow& row = view->incoming[k];
        row = MboBookRow{};
        // TakeEntry reverses the entry inside the message, so each entry may be taken only once.
        row.buy = TakeEntry(m + MboLayout::kBuyOrdersAt + size_t(k) * sizeof(MboOrderEntry), 1);
        row.sell = TakeEntry(m + MboLayout::kSellOrdersAt + size_t(k) * sizeof(MboOrderEntry), 2);
    }
    for (int k = 0; k < 5; ++k)
        view->shown[k] = view->incoming[k];
    return 1;
}
