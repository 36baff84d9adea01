#pragma once

#include "inquiry/InquiryTask.h"
#include "protocol/MessageHeader.h"
#include "services/InquiryResultViews.h"

#include <memory>

#pragma pack(push, 1)
// The market inquiry's answer (reply 1001), 144 bytes; the local database's picture is made to
// look like one. Numbers are as the reply carries them.
struct MktInqRecord {
    MessageHeader header;
    int32_t token;
    uint8_t reserved44[2];
    int16_t status; // the contract's status in the inquired market; -1 when unknown
    int32_t volumeTradedToday;
    int32_t lastTradedPrice;
    char netChangeIndicator;
    char netChangeSign;
    uint8_t netPriceChange[2];
    int32_t lastTradeQuantity;
    int32_t lastTradeTime;
    int32_t closingPrice;
    int32_t openingPrice;
    int32_t highPrice;
    int32_t lowPrice;
    int32_t value84;
    int32_t value88;
    int32_t bestBuyTrader;    // most significant byte first
    int32_t bestBuyPrice;     // most significant byte first
    int32_t bestBuyQuantity;  // most significant byte first
    int32_t bestSellTrader;   // most significant byte first
    int32_t bestSellPrice;    // most significant byte first
    int32_t bestSellQuantity; // most significant byte first
    int32_t values[7];        // the temporary order values 1 to 7
};
static_assert(sizeof(MktInqRecord) == 144);
static_assert(offsetof(MktInqRecord, status) == 46);
static_assert(offsetof(MktInqRecord, netPriceChange) == 58);
static_assert(offsetof(MktInqRecord, bestBuyTrader) == 92);
static_assert(offsetof(MktInqRecord, values) == 116);
#pragma pack(pop)

// The market inquiry (kind 2): the local picture of the contract with its temporary order
// values and year's high and low, else request 1000; shown in the market-inquiry window (kind
// 11). The interest and dividend typed with it are stored for the contract first.
class CMktInqTask : public CSingleContractTask {
public:
    CMktInqTask() = default;

    int Start(ContractCriteria criteria, int* answeredLocally) override;
    bool TakeReply(QByteArrayView reply) override;
    int ShowResult() override;

    // A decimal text as a whole number of hundredths, exactly: "0.29" is 29. An empty text is
    // 0; false for a text that is no such number (a third decimal, other characters, beyond
    // the int32 range).
    static bool Hundredths(const char* text, size_t width, int32_t* value);
    // The contract's status in the market of a book type, from its security record found by
    // the criteria's descriptor (the typed strike converted exactly); -1 when unknown.
    static int16_t ContractStatus(const ContractCriteria& criteria, int bookType);

    std::unique_ptr<MktInqRecord> m_pReply; // made on first use
    int m_nSource = InquirySource::kHost;
    ContractCriteria m_Criteria{};

private:
    int SendRequest();
};
