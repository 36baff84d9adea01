#pragma once

// The market-by-aggregate inquiry: one of six requests for one contract of the currency-derivatives
// market in the regular-lot book, and the reply or broadcast that answers it turned into five
// display levels a side (cumulative quantity, weighted average price, cumulative value, impact
// cost against the mid price, price).

#include <cstdint>
#include <span>

// The criteria of one request, as the market-by-aggregate window fills them.
struct MbaRequestParams {
    int32_t token = 0;
    char symbol[12]{};    // NUL-terminated; its first two bytes go into bytes 8 and 9 of the header
    int16_t side = 0;     // 1 buy, 2 sell (user-defined views)
    double value = 0;     // hundredths of the currency unit (view 4)
    int32_t quantity = 0; // view 5
    int32_t wap = 0;      // units of 1e-7 (view 6)
    int32_t multiplier = 0;
};

// One display level; row 0 is the best. Prices and WAPs in units of 1e-7, values in whole
// currency units, impact costs in units of 1e-4 per cent.
struct MbaLevelRow {
    int32_t buyQuantity;
    int32_t buyWap;
    double buyValue;
    int32_t buyImpact;
    int32_t buyCumQuantity;
    int32_t buyPrice;
    int16_t sideMark; // 1 a buy level was written into the row, 2 a sell level (the later wins)
    int32_t midPrice; // row 0 only
    int32_t sellQuantity;
    int32_t sellCumQuantity;
    int32_t sellWap;
    double sellValue;
    int32_t sellImpact;
    int32_t sellPrice;
    char buyPriceText[13];  // NUL-terminated
    char sellPriceText[13]; // NUL-terminated
};

// The views of the window, by the ids its view field carries.
namespace MbaView {
inline constexpr int kBestFive = 1;
inline constexpr int kStdCumQty = 2;
inline constexpr int kStdCumValue = 3;
inline constexpr int kUserCumValue = 4;
inline constexpr int kUserCumQty = 5;
inline constexpr int kUserWap = 6;
} // namespace MbaView

class CMbaInquiry {
public:
    static constexpr int kLevels = 5;
    static constexpr int16_t kRegularLot = 1;

    virtual ~CMbaInquiry() = default;

    // Builds the request of the view (1 to 6) and posts it to the currency-derivatives
    // interactive network window; 1 posted, 0 not (no such view, no block, no window).
    int Send(const MbaRequestParams& params, int view);
    // The request of the view in wire order, as Send posts it; empty for an unknown view.
    static std::span<const uint8_t> BuildRequest(const MbaRequestParams& params, int view,
                                                 uint8_t (&buffer)[64]);

    // Takes a received message (header in local order, body as from the wire) into the
    // caller's zero-filled table: 0 taken (or a code this inquiry does not read), -1 not of the
    // current request key or too short for its layout.
    int OnReply(std::span<const uint8_t> message, MbaLevelRow (&table)[kLevels]);

    void ResetRequestKey() {
        m_nBookType = -1;
        m_nToken = -1;
    }
    int32_t GetToken() const { return m_nToken; }
    int16_t GetBookType() const { return m_nBookType; }
    int GetBuyLevels() const { return m_nBuyLevels; }
    int GetSellLevels() const { return m_nSellLevels; }
    void SetPriceDecimals(int decimals) { m_nDecimals = decimals; }
    int GetPriceDecimals() const { return m_nDecimals; }
    const MbaRequestParams& GetParams() const { return m_Params; }

private:
    struct DepthLevel {
        int32_t quantity;
        int32_t price;
    };
    bool TakeBestFive(const uint8_t* levels, int stride, MbaLevelRow (&table)[kLevels]);
    bool TakeCumulative(std::span<const uint8_t> m, int countAt, int midAt, int levelsAt,
                        MbaLevelRow (&table)[kLevels]);
    bool TakeUserDefined(std::span<const uint8_t> m, MbaLevelRow (&table)[kLevels]);
    void PriceText(int32_t price, char (&text)[13]) const;

    MbaRequestParams m_Params;
    int16_t m_nBookType = -1;
    int32_t m_nToken = -1;
    int m_nBuyLevels = 0;
    int m_nSellLevels = 0;
    int m_nDecimals = 4;
};
