#pragma once

// What an inquiry task asks of the window that shows its answer, before it posts the answer to
// it (message 1225, in the layout of the host's reply). The market-by-price windows, the
// market-by-order window, the market-inquiry window, the spread market-by-price window and the
// spread outstanding orders window implement them beside their view class; a task finds the
// window by its kind and uses it only on the GUI thread.

#include "protocol/MessageHeader.h"
#include "services/ContractCriteria.h"
#include "services/MbpRecords.h"

#include <cstdint>

#pragma pack(push, 1)
// The underlying asset of a market-by-price inquiry, in the shape of a 1020 request: its token,
// book type 1, auction number 0 and the asset record's deal price.
struct MbpAssetKey {
    MessageHeader header;
    int32_t token;
    int16_t bookType;
    int16_t auctionNumber;
    int32_t dealPrice;
};
static_assert(sizeof(MbpAssetKey) == 52);
#pragma pack(pop)

// Where the answer came from, as the result windows are told.
namespace InquirySource {
inline constexpr int kLocal = 0;
inline constexpr int kHost = 1;
} // namespace InquirySource

// The market-by-price windows (regular and treasury-bill).
class CMbpResultView {
public:
    virtual ~CMbpResultView() = default;
    // Blanks the header labels and the depth grid.
    virtual void ClearDisplay() = 0;
    virtual void SetToken(int32_t token) = 0;
    // The book of the inquiry; it replaces the one a reused window showed.
    virtual void InitBookType(int16_t bookType) = 0;
    virtual void SetRequestKey(const MbpAssetKey& key) = 0;
    virtual void SetContract(ContractCriteria criteria, int source) = 0;
    virtual void SetPriceDecimals(int decimals) = 0;
};

// The market-inquiry window.
class CMktInqResultView {
public:
    virtual ~CMktInqResultView() = default;
    virtual void SetContract(ContractCriteria criteria, int source) = 0;
    virtual void SetPriceDecimals(int decimals) = 0;
    // Renews the title line with the exchange time.
    virtual void UpdateTitle() = 0;
};

// The spread market-by-price window; message 1250 (0, 0) shows what it holds.
class CSpdMbpResultView {
public:
    virtual ~CSpdMbpResultView() = default;
    virtual void SetLegs(const ContractCriteria legs[2]) = 0;
    virtual void ClearSpreadMbp() = 0;
    virtual void SetSpreadMbp(const SpreadMbpView& view) = 0;
    // Keeps up to 75 characters of the text when flag is not 0, else clears it.
    virtual void SetStatusMessage(const char* text, int flag) = 0;
};

// The spread outstanding orders window; message 1250 (0, 0) runs its inquiry.
class CSpdOrdersResultView {
public:
    virtual ~CSpdOrdersResultView() = default;
    virtual void SetLegs(const ContractCriteria legs[2]) = 0;
    virtual void SetStatusMessage(const char* text, int flag) = 0;
    // The contract tokens of the two legs it shows; false while it is hidden. Asked from the
    // message formatter's thread: the window keeps what it answers atomic.
    virtual bool GetLegTokens(int32_t tokens[2]) const = 0;
};

// The market-by-order window; the task posts it the reply 1011 (sub-code 0).
class CMboResultView {
public:
    virtual ~CMboResultView() = default;
    // The key's token, book type and auction number, each taken only while unset.
    virtual void SetToken(int32_t token) = 0;
    virtual void InitBookType(int16_t bookType) = 0;
    virtual void InitAuctionNumber(int16_t auctionNumber) = 0;
    // hostOrder 0: the reply that follows was built from the local database.
    virtual void SetContract(ContractCriteria criteria, int hostOrder) = 0;
    virtual void ShowCaptionTime() = 0;
    virtual void SetPriceDecimals(int decimals) = 0;
};

// The spread activity log; it reads and shows the pair's activities itself.
class CSpdActivityResultView {
public:
    virtual ~CSpdActivityResultView() = default;
    virtual void ShowActivities(const ContractCriteria legs[2]) = 0;
};
