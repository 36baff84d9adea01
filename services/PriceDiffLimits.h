#pragma once

// The dealer's own price-difference limits for spread and two-leg orders: one binary record of
// 48 bytes in the machine's order, kept in the currency-derivatives user's database folder
// ("Pricediff<id>.dat") and copied to the system folder ("Pricediff<id>CD.dat") when the order
// limits sheet closes; each logon copies that copy back. Order entry reads the user-folder file
// before it sends a spread or two-leg order.

#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PriceDiffLimitRecord {
    double buySpreadLimit = 0;      // "BSP PD", rupees
    double sellSpreadLimit = 0;     // "SSP PD", rupees
    std::int32_t quantityLimit = 0; // spread quantity limit
    char unused20[4]{};
    double valueLimit = 0; // spread order value limit, lakhs
    std::int16_t buySpreadOn = 0;
    std::int16_t sellSpreadOn = 0;
    std::int16_t quantityOn = 0;
    std::int16_t valueOn = 0;
    char unused40[8]{};
};
#pragma pack(pop)
static_assert(sizeof(PriceDiffLimitRecord) == 48);
static_assert(offsetof(PriceDiffLimitRecord, sellSpreadLimit) == 8 &&
              offsetof(PriceDiffLimitRecord, quantityLimit) == 16 &&
              offsetof(PriceDiffLimitRecord, valueLimit) == 24 &&
              offsetof(PriceDiffLimitRecord, buySpreadOn) == 32 &&
              offsetof(PriceDiffLimitRecord, sellSpreadOn) == 34 &&
              offsetof(PriceDiffLimitRecord, quantityOn) == 36 &&
              offsetof(PriceDiffLimitRecord, valueOn) == 38);

namespace PriceDiffLimits {

// Where the limits leave the record for the next logon.
inline constexpr char kSystemFolder[] = "C:\\WINDOWS";

// The user-folder file of the currency-derivatives user, and its system-folder copy.
QString UserFile(std::int32_t cdUserId);
QString SystemCopy(std::int32_t cdUserId);

// The record a file holds: its first 48 bytes as they are, a shorter file leaving the rest
// zero. False, the record untouched, when there is no file or it cannot be read.
bool Read(const QString& path, PriceDiffLimitRecord* record);
// The record written as the file's whole content; true only when all 48 bytes were written.
bool Write(const QString& path, const PriceDiffLimitRecord& record);

} // namespace PriceDiffLimits
