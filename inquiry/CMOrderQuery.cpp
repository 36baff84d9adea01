/*
 * Supplies the cash-market steps that the inherited order query calls on while it looks up a
 * contract, reads pages and totals, and moves to another contract. The inquiry's criteria are
 * turned into a lookup key or a book record with fixed series and expiry, and the book reads go to
 * the local database with the base's selector. The auction number enters by two ways, the book
 * record and the showing rules, which treat it differently.
 */
#include "inquiry/CMOrderQuery.h"

#include "inquiry/InquiryRequests.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

namespace {

constexpr char kCashSeries[] = "GS";
constexpr int32_t kCashExpiry = -1;
constexpr int16_t kCashLookupCaLevel = 99;
constexpr int16_t kCashAuctionBook = 7;
constexpr int16_t kCashAllMarkets = 9;
constexpr int kCashPageRows = 4;

// The market names a page's title begins with for a book type, and the last market named (1
// normal, 2 odd lot, 3 spot, 4 auction; 0 none).
struct CashTitleMarkets {
    const char* names;
    int market;
};
// Book types 1 to 4 share the normal market; an unlisted type gives an empty name and market 0, so
// a title can still be built.
CashTitleMarkets CashMarketsOf(int16_t bookType) {
    if (bookType >= 1 && bookType <= 4) return {"Normal\t", 1};
    switch (bookType) {
    case 5:
        return {"OddLot\t", 2};
    case 6:
        return {"Spot\t", 3};
    case kCashAuctionBook:
        return {"AUCTION\t", 4};
    case kCashAllMarkets:
        return {"Normal\tOddLot\tSpot\tAUCTION\t", 0};
    default:
        return {"", 0};
    }
}

} // namespace

int16_t CCMOrderQuery::AuctionNumber() const {
    return int16_t(FieldNumber(Contract().auctionNo));
}

bool CCMOrderQuery::LookupContract(ContractRecord* record) const {
    const ContractCriteria& c = Contract();
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(c.instrumentName));
    SetFieldText(key.symbol, FieldText(c.symbol));
    SetFieldText(key.series, kCashSeries);
    key.expiryDate = kCashExpiry;
    // A strike text that cannot be converted does not stop the lookup: the key then carries -1.
    if (!InquiryRequests::StrikeUnits(c.strike, &key.strikePrice)) key.strikePrice = -1;
    SetFieldText(key.optionType, FieldText(c.optionType));
    key.caLevel = kCashLookupCaLevel;
    return gLocalDB->LDBSecurityStatusInfo(&key, record) == 0;
}

// The base fills the record first, so its series and expiry must be overwritten afterwards. The
// auction number is set for book type 7 and is 0 for the others.
OrderTradeBook CCMOrderQuery::ContractBook(int16_t marker, int32_t price, int32_t time) const {
    OrderTradeBook b = CFOOrderQuery::ContractBook(marker, price, time);
    SetFieldText(b.cSeries, kCashSeries);
    b.lExpiryDate = kCashExpiry;
    b.iAuctionNumber = BookTypeCode() == kCashAuctionBook ? AuctionNumber() : int16_t(0);
    return b;
}

// Unlike the book record, this carries the inquiry's auction number whatever the book type.
OrderShowing CCMOrderQuery::Showing() const {
    OrderShowing s = CFOOrderQuery::Showing();
    s.auctionNumber = AuctionNumber();
    return s;
}

// No order is turned away for its token.
bool CCMOrderQuery::TakesToken(int32_t) const {
    return true;
}

int16_t CCMOrderQuery::ReadBookPage(int16_t mode, const OrderTradeBook& key, int16_t side) {
    return gLocalDB->GetAllCMLDBOORecords(mode, key, kCashPageRows, side, *this, Bounds(),
                                          BookSelector());
}

int16_t CCMOrderQuery::ReadBookTotals(const OrderTradeBook& key) {
    return gLocalDB->GetCMOOTotals(key, &Totals(), BookSelector(), *this);
}

int16_t CCMOrderQuery::MoveInBook(int16_t direction, const OrderTradeBook& key,
                                  ContractCriteria* found, int32_t* message) {
    return gLocalDB->GetNewSecurityCMAuction(direction, key, found, BookSelector(), message,
                                             *this);
}

int32_t CCMOrderQuery::BookRecordType() const {
    return IdvRec::AUCTION_ORDER_TRADE;
}

// The title is tab-separated and keeps its columns when a part is missing. Book type 5 gives
// "OddLot", an empty column, the letter of market 2, instrument, symbol, "GS" and a closing tab;
// type 9 names four markets and leaves the letter's column empty.
void CCMOrderQuery::BuildResult(OrderQueryResult& result) const {
    const ContractCriteria& c = Contract();
    const CashTitleMarkets markets = CashMarketsOf(BookTypeCode());
    QByteArray title = markets.names;
    title.append('\t');
    if (markets.market) title.append(StatusLetter(markets.market));
    for (QByteArrayView part :
         {FieldText(c.instrumentName), FieldText(c.symbol), QByteArrayView(kCashSeries)})
        title.append('\t').append(part);
    title.append('\t');
    SetFieldText(result.title, title);
    CopyRows(result);
}
