#pragma once

// The portfolio record of the individual database (PORTFOLIO, 10002): one record for each
// contract of a named portfolio, the exchange's ('E') or the user's ('U'); and the entry of the
// host's portfolio download.

#include <cstddef>
#include <cstdint>

inline constexpr char kExchangePortfolio = 'E';
inline constexpr char kUserPortfolio = 'U';

#pragma pack(push, 1)

struct PortfolioRecord {
    char name[11]; // up to 10 characters, trailing blanks cut
    char type;     // kExchangePortfolio or kUserPortfolio
    int32_t token;
    int16_t listKind; // 1 for the exchange's; the set-up page's list (1, 2 or 3) for the user's
    uint8_t reserved18[2];
    int32_t updateTime; // host time of the exchange's last change of the portfolio
};
static_assert(sizeof(PortfolioRecord) == 24);
static_assert(offsetof(PortfolioRecord, token) == 12);
static_assert(offsetof(PortfolioRecord, listKind) == 16);
static_assert(offsetof(PortfolioRecord, updateTime) == 20);

// Names a portfolio; the type is not part of any lookup.
struct PortfolioKey {
    char name[11];
    char type;
};
static_assert(sizeof(PortfolioKey) == 12);

// Lookup value of PORTFOLIO_NAME_TOKEN.
struct PortfolioNameToken {
    char name[11];
    uint8_t reserved11;
    int32_t token;
};
static_assert(sizeof(PortfolioNameToken) == 16);

// One entry of the host's portfolio download, as it travels (numbers most significant byte
// first).
struct ExchPortfEntry {
    char name[10]; // blank-padded
    uint8_t token[4];
    uint8_t updateTime[4];
    char deleteFlag; // 'Y' delete the entry
    char spare;
};
static_assert(sizeof(ExchPortfEntry) == 20);

#pragma pack(pop)
