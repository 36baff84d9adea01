#pragma once

// The record view of the spread order status window: one spread, two-leg or three-leg order held
// as a SpdOrderStatusRecord, the texts of its legs and prices, its read from the local database,
// and which leg each of its stored trades filled with the legs' quantities.

#include "localdb/OrderTradeQueries.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/OrderRecordView.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// What the spread order status window posts to itself to show: the asking session's user type,
// the market index and the order's stored record.
struct SpdOrderStatusRecord {
    int16_t userType;
    int16_t marketIndex; // always the currency-derivatives market
    uint8_t zero4[4];
    SpdOrderRecord order;
};
static_assert(sizeof(SpdOrderStatusRecord) == 368);
static_assert(offsetof(SpdOrderStatusRecord, order.lPriceDifference) == 268);

#pragma pack(pop)

class CSpdOrderRecordView : public COrderRecordView, public SpreadOrderView {
public:
    static constexpr int kLegs = 3;

    // One leg's quantities as the totals grid shows them.
    struct SpdLegFill {
        int32_t traded = 0;
        int32_t cancelled = 0; // cancelled today, trade cancellations included
        int32_t total = 0;     // the order quantity
    };
    using LegFills = std::array<SpdLegFill, kLegs>;

    // The texts of one leg as the legs grid shows them.
    struct LegTexts {
        QString side, openClose, coverUncover, instrument, symbol, expiry, strike, optionType;
    };

    CSpdOrderRecordView() = default;
    ~CSpdOrderRecordView() override;

    int CheckMarketLoggedOn(int market, int* textId) override;
    // 1 with the order's current record behind the caller's prefix, else 0 and out untouched.
    int ReadSpreadOrder(double orderNumber, int market, SpdOrderStatusRecord* out);
    // The order's stored trades appended to `trades`, and each leg's quantities. The legs' total
    // quantities in `record` are worked on: the window passes the record it shows.
    void CollectSpreadFills(std::vector<SpreadTradeRow>& trades, LegFills& fills,
                            SpdOrderStatusRecord& record);
    // Leg 0 to 2; another leg writes nothing.
    void GetLegText(int leg, const SpdOrderStatusRecord& record, LegTexts& out);
    // The price difference of a spread (one leg), with the sign the host's confirmation carries;
    // else the price of leg 0 to 2, "MARKET" for a market price or another leg.
    void GetLegPriceText(int16_t legs, int leg, const SpdOrderStatusRecord& record, QString& out);
    // The price decimals of leg 1's symbol, kept for the order's trade prices.
    int LegDecimals(const SpdOrderStatusRecord& record);

    // SpreadOrderView: leg 1 or 2 by its contract and side; what matches neither is leg 3's.
    int MatchLeg(const OrderTradeRecord& trade) override;
    void AddEarlierStateQty(int leg, const OrderTradeRecord& trade, int32_t& firstDone) override;
    void SetLegFill(int leg, int32_t quantity, int32_t firstDone) override;

    // A leg's (1 to 3) quantities from what its trades stand at and what they were when done;
    // the record's total of the leg becomes what was not traded. A negative traded quantity
    // leaves both alone.
    static void ApplyLegFill(SpdOrderRecord& record, int leg, int32_t quantity, int32_t firstDone,
                             SpdLegFill& fill);

private:
    bool MatchesLeg(const OrderTradeRecord& trade, int leg) const;

    // What CollectSpreadFills works on while the database walks the trades.
    SpdOrderStatusRecord* m_pRecord = nullptr;
    LegFills* m_pFills = nullptr;
};
