#pragma once

// CActivityQuery: the engine behind the activity log inquiry. For one contract it pages through
// everything that happened to the orders and trades matching the criteria, four activities a
// page: from the local database when the activities asked for are the user's own (local mode),
// else by asking the host (1050, answered by 1051). The mode is chosen once, by Start. The
// window makes a new engine for every inquiry and reads the page, the row count, the mode and
// the error text after every call. The engine lives on the GUI thread and uses that thread's
// database task.

#include "localdb/OrderTradeQueries.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "protocol/MessageHeader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// The criteria of one inquiry, filled by the window; NUL-terminated texts.
struct ActivityLogCriteria {
    char marketType[2];
    char instrument[7];
    char symbol[11];
    char series[3];
    char expiry[12]; // "DDMMMYYYY"
    char strike[12]; // "-1" when there is none
    char optionType[3];
    char position[6]; // "ALL", "OPEN" or "CLOSE"
    char userId[8];
    char memberId[6];
    char branchId[8];
    char account[11]; // "ALL", "CLIENT A/C", "ALL CLIENT", "PRO" or an account code
};

// One line of the activity log.
struct ActivityRow {
    int32_t userId;
    char participant[13];
    double orderNumber;
    int16_t buySell; // 1 buy
    int32_t quantity;
    int32_t price;  // units of 1e-7, positive
    uint16_t terms; // ActivityTerms
    int32_t goodTillDate;
    int32_t disclosedQuantity;
    int32_t minFillQuantity;
    int32_t triggerPrice; // units of 1e-7, positive
    int32_t tradeNumber;
    char activityType[3]; // "  ", "OM", "OC" orders; "B ", "S ", "TM", "TC" trades
    int32_t activityTime;
    char continuationKey[8]; // the host's, sent back unchanged
    char priceType;          // ActivityPriceType
    int16_t recordType;      // of the stored record (local mode)
    char openClose;
    char coverUncover;
    int16_t proClient; // ProClient
    int16_t colOrderType;
};

// Whether an activity type is an order's ("  ", "OM", "OC") or a trade's ("B ", "S ", "TM",
// "TC").
bool IsOrderActivity(const char (&type)[3]);
bool IsTradeActivity(const char (&type)[3]);

// The position of a local page read: the contract and market type, then the record it starts
// after (or before).
using ActivityKey = OrderTradeActivity;

#pragma pack(push, 1)

// Request 1050: the header in local order, the body in wire order.
struct ActivityLogRequest {
    MessageHeader header;
    int32_t token;
    int16_t marketType;
    char memberId[5];
    char zero51;
    int16_t branchId;
    int32_t userId;
    char account[10];
    char userType; // '0' to '6'
    char openClose;
    unsigned char orderNumber[8]; // a double, most significant byte first
    char continuationKey[8];
    char direction; // 'H' first, 'E' last, 'D' next, 'U' previous page
    char zero87;
};
static_assert(sizeof(ActivityLogRequest) == 88);
static_assert(offsetof(ActivityLogRequest, token) == 40);
static_assert(offsetof(ActivityLogRequest, memberId) == 46);
static_assert(offsetof(ActivityLogRequest, branchId) == 52);
static_assert(offsetof(ActivityLogRequest, account) == 58);
static_assert(offsetof(ActivityLogRequest, userType) == 68);
static_assert(offsetof(ActivityLogRequest, orderNumber) == 70);
static_assert(offsetof(ActivityLogRequest, continuationKey) == 78);
static_assert(offsetof(ActivityLogRequest, direction) == 86);

// One record of reply 1051, numbers in wire order.
struct ActivityReplyRecord {
    int32_t userId;
    char participant[12];
    char unused16;
    char openClose;
    char coverUncover;
    char unused19;
    unsigned char orderNumber[8];
    int16_t buySell;
    int32_t quantity;
    int32_t price; // negative for buy
    uint8_t terms1;
    uint8_t terms2;
    int32_t goodTillDate;
    int32_t disclosedQuantity;
    int32_t minFillQuantity;
    int32_t triggerPrice; // negative for buy
    int32_t tradeNumber;
    char activityType[2];
    int32_t activityTime;
    char continuationKey[8];
};
static_assert(sizeof(ActivityReplyRecord) == 74);
static_assert(offsetof(ActivityReplyRecord, orderNumber) == 20);
static_assert(offsetof(ActivityReplyRecord, terms1) == 38);
static_assert(offsetof(ActivityReplyRecord, tradeNumber) == 56);
static_assert(offsetof(ActivityReplyRecord, activityTime) == 62);

#pragma pack(pop)

class CActivityQuery : public ActivityConsumer {
public:
    // Directions of the page operations.
    enum Direction : int { kPrevPage = 1, kNextPage = 2, kFirstPage = 3, kLastPage = 4 };
    // Answers of Start.
    enum StartResult : int {
        kStarted = 0,
        kContractUnknown = 1,
        kTokenTooLow = 2,
        kNotPosted = 3, // host mode: the first request could not be posted (the error text says)
    };
    static constexpr int kPageRows = 4;
    // The records of a 1051 reply start here, 74 bytes each.
    static constexpr int kReplyRecordsAt = 42;

    // 0 the page was replaced (the row count may be 0); 1 rejected, the error text says why.
    virtual int OnReply(QByteArrayView message) = 0;
    // Host mode: asks the host for a page. True when posted; false when a request is pending
    // (nothing sent) or the request could not be posted (the error text says so).
    virtual bool SendPageRequest(int direction) = 0;
    // Local mode: reads a page at once.
    virtual void ReadLocalPage(int direction) = 0;
    // Host mode: the pending request will not be answered (none came within the reply time
    // limit): the next page request goes out.
    void GiveUpRequest() { m_bRequestPending = 0; }
    virtual int Start(const ActivityLogCriteria& criteria) = 0;
    ~CActivityQuery() override = default;

    int32_t GetToken() const { return m_Security.token; }

    // --- read by the window ---
    QByteArray m_strError;
    int32_t m_nRowCount = -1;
    ActivityRow m_Rows[kPageRows]{};
    int32_t m_nMarketType = -1;
    int32_t m_bLocalMode = 1;
    ActivityLogCriteria m_Criteria{};
    int32_t m_nLastRow = -1;
    int32_t m_nFirstRow = -1;
    char m_cOpenClose = 'A';
    int32_t m_bRequestPending = 0;
    ContractRecord m_Security{};
    ActivityLogRequest m_Request{};
};

class CFOActivityQuery : public CActivityQuery {
public:
    int OnReply(QByteArrayView message) override;
    bool SendPageRequest(int direction) override;
    void ReadLocalPage(int direction) override;
    int Start(const ActivityLogCriteria& criteria) override;
    int MatchRecord(const OrderTradeRecord& record, const ActivityKey& key) override;

    // Whether a user type and logon kind keep the inquiry in the local database, for the
    // criteria's user and branch ids and the session's.
    static bool LocalMode(short userType, short logonKind, int32_t askedUser, int32_t ownUser,
                          int32_t askedBranch, int32_t ownBranch);

private:
    // Where a stored record stands in the log (key 8064 within the contract): its key values,
    // and among the records of equal key (kept in the order they were stored) its index, counted
    // from the first of them or, for a record read going back, from the last.
    struct Place {
        double orderNumber = 0;
        int32_t lastModified = 0;
        int16_t recordType = 0;
        int32_t tradeNumber = 0;
        int32_t tradeTime = 0;
        uint32_t index = 0;
        bool fromLast = false;
        bool SameKey(const Place& o) const;
        bool KeyBefore(const Place& o) const;
        static Place Of(const OrderTradeRecord& record);
    };
    // What a local read does with the records it meets.
    enum class Reading { kPage, kCount };

    ActivityKey PageKey() const;
    void RowFromRecord(const OrderTradeRecord& record, ActivityRow& row) const;
    void RowFromReply(const ActivityReplyRecord& record, ActivityRow& row) const;
    void BuildRequest();
    // A page read from a position: the records accepted, filled from `fill` on.
    int ReadFrom(const ActivityKey& key, int fill, bool forward);
    // A page read next to a row's place, forward (after it) or back (before it): the records of
    // the row's own key on the far side of it come first, every record once.
    int ReadBeside(Place place, int fill, bool forward);
    // The number of stored records of a place's key.
    uint32_t CountKey(const Place& place);
    // The key of a local read that starts at the first record of a place's key (forward) or at
    // its last (back).
    ActivityKey KeyAt(const Place& place, bool forward) const;

    // The order number of the request's position, in local order.
    double m_dRequestOrderNumber = 0;
    // The rows of the last page that was not empty, where 'D' and 'U' take their positions.
    int32_t m_nShownRows = 0;
    // Local mode: the places of the page's rows, and the state of the read under way.
    Place m_Places[kPageRows]{};
    Reading m_Reading = Reading::kPage;
    bool m_bReadForward = true;
    bool m_bInRun = false;
    Place m_Run{};          // the key of the records last met, with their count so far
    bool m_bBeside = false; // a read beside `m_Beside`: its key's records up to it are passed
    Place m_Beside{};
    uint32_t m_nCounted = 0; // Reading::kCount: the records of `m_Beside`'s key
};
