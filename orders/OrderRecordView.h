#pragma once

// The record views of the order status windows: one order held as an OrderStatusRecord and
// every text the windows show of it, its reads from the local database, the order status
// request to the host and the intake of the host's answer. COrderRecordView holds what both
// windows share; COrdStatusRecordView adds the order status window's pro/client text,
// indicators, fills and host path.

#include "localdb/OrderTradeRecords.h"
#include "protocol/MessageHeader.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// What a status window posts to itself to show: the asking session's user type, the market
// index and the order's stored record.
struct OrderStatusRecord {
    int16_t userType;
    int16_t marketIndex; // 0 the capital market, 1 the currency-derivatives market
    uint8_t zero4[4];
    OrderTradeRecord order;
};
static_assert(sizeof(OrderStatusRecord) == 304);

// The order status request (1030).
struct OrderStatusRequest {
    MessageHeader header;
    int16_t userType;
    char memberId[5];
    uint8_t zero47;
    int16_t branch;
    double orderNumber;
    int32_t continuation[2];
    int16_t side;
    char requestLetter;
    uint8_t zero69;
};
static_assert(sizeof(OrderStatusRequest) == 70);

#pragma pack(pop)

// The order status reply (1031): offsets of its fields, numbers in wire order.
namespace StatusReplyAt {
inline constexpr int kBookType = 42;
inline constexpr int kToken = 44;
inline constexpr int kPrice = 48;
inline constexpr int kTriggerPrice = 52;
inline constexpr int kMinFillQty = 56;
inline constexpr int kGoodTillDate = 60;
inline constexpr int kFilledToday = 64;
inline constexpr int kTerms = 68;
inline constexpr int kOrderNumber = 70;
inline constexpr int kSide = 78;
inline constexpr int kOpenClose = 79;
inline constexpr int kAccount = 80;
inline constexpr int kDisclosedQty = 90;
inline constexpr int kDisclosedRemaining = 94;
inline constexpr int kRemainingQty = 98;
inline constexpr int kProClient = 102;
inline constexpr int kParticipant = 104;
inline constexpr int kFillCount = 118;
inline constexpr int kFills = 120;
inline constexpr int kFillSize = 30;
// Within a fill entry.
inline constexpr int kFillNumber = 0;
inline constexpr int kFillQty = 4;
inline constexpr int kFillPrice = 8;
inline constexpr int kFillTime = 20;
} // namespace StatusReplyAt

// One trade of the order shown.
struct OrderFillItem {
    int32_t fillNumber = 0;
    int32_t fillQty = 0;
    int32_t fillPrice = 0; // as stored: 1e-7 units
    int32_t fillTime = 0;  // host time
};
using OrderFillList = std::vector<OrderFillItem>;

// The four indicator texts of an order.
struct OrderIndicators {
    QString modified, cancelled, traded, rejected;
};

class COrderRecordView {
public:
    COrderRecordView();
    virtual ~COrderRecordView();

    virtual void SetRecord(const OrderStatusRecord& record);
    virtual void GetStrikeText(QString& out);
    virtual void GetOrderNumberText(QString& out);
    virtual void GetSideText(QString& out);
    virtual void GetOpenCloseText(QString& out);
    // Turns a stored buy price positive in the record, as the windows show it.
    virtual void GetPriceText(QString& out);
    virtual void GetProCliText(QString& out);
    virtual void GetDisclosedQtyText(QString& out);
    virtual void GetOrderTermsText(QString& out);
    virtual void GetMinFillQtyText(QString& out);
    virtual void GetTriggerPriceText(QString& out);
    virtual void GetDurationText(QString& out);
    virtual void GetGoodTillDateText(QString& out);
    virtual void GetStatusIndicators(OrderIndicators& out);
    virtual void GetTradedTodayText(QString& out);
    // A cancellation's remaining quantity becomes 0 in the record first.
    virtual void GetOutstandingQtyText(QString& out);
    virtual void CollectFills(OrderFillList& fills, QString& tradedText);
    // 1 with the order's latest record behind the caller's prefix, else 0 and out untouched.
    virtual int ReadOrder(double orderNumber, int market, OrderStatusRecord* out);
    // 1 when the market's session is logged on, else 0 with the text id of the refusal.
    virtual int CheckMarketLoggedOn(int market, int* textId);
    virtual int SendStatusInquiry(double orderNumber);
    // 1 with the record built from a good reply; 0 leaves the record for a refusal or a reply
    // that cannot be read, with the status text in `failure` when there is one to show.
    virtual int TakeStatusReply(QByteArrayView reply, QString* failure);
    virtual void TakeReplyFills(QByteArrayView reply, OrderFillList& fills);
    virtual void FormatPriceText(int32_t price, QString& out);

    void GetOrderTypeText(QString& out) const;
    // The COL order-type text of a code: one blank for none.
    static QString OrderTypeText(int code);
    const OrderStatusRecord& Record() const { return m_Record; }
    // The price decimals of the record's symbol.
    int Decimals();

protected:
    OrderStatusRecord m_Record;
    int32_t m_nDecimals = 7;
};

class COrdStatusRecordView : public COrderRecordView {
public:
    COrdStatusRecordView() = default;
    ~COrdStatusRecordView() override;

    void GetProCliText(QString& out) override;
    void GetStatusIndicators(OrderIndicators& out) override;
    void CollectFills(OrderFillList& fills, QString& tradedText) override;
    int CheckMarketLoggedOn(int market, int* textId) override;
    int SendStatusInquiry(double orderNumber) override;
    int TakeStatusReply(QByteArrayView reply, QString* failure) override;
    void TakeReplyFills(QByteArrayView reply, OrderFillList& fills) override;

    // The order status request of the currency-derivatives session for an order.
    static OrderStatusRequest BuildStatusRequest(double orderNumber);
    // Whether the reply's fill entries lie within it; a reply claiming more is refused.
    static bool FillsFit(QByteArrayView reply);
};
