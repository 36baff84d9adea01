#pragma once

// The record that opens or presets an order, trade or status window: filled by the window the
// order starts from and posted with the window's open message. Zero-filled by every caller
// before use; texts are NUL-terminated within their width.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct OrderPreset {
    int16_t side;      // 1 buy, 2 sell for order entry
    int16_t operation; // 1 to 16
    uint8_t unused4[4];
    double orderNumber; // 0 when none
    int32_t tradeNumber;
    int16_t source;   // the kind of window that built the preset
    int16_t market;   // 0 capital market, 1 currency derivatives
    char bookType[3]; // book type, or the one-letter market type of leg 1
    char instrument[7];
    char symbol[11];
    char series[3];
    char expiry[12]; // DDMMMYYYY
    char strike[12];
    char optionType[3];
    char quantity[10];
    char price[13];
    int16_t proClient; // 1 PRO, 2 CLI
    char account[10];
    int16_t auctionNumber;
    char remarks[28];
    int32_t fetchAtOnce;
    // Who started the order: a depth grid's click (1) or key (-1), or the spread-order command's
    // pending side (2 buy, 3 sell, 4 none). The multi-leg window reads the latter as its leg
    // form: 4 offers two- and three-leg orders, 2 or 3 fix the spread's order type.
    int32_t origin;
    uint8_t unused148[4];
    char leg2Instrument[7];
    char leg2Symbol[11];
    char leg2Series[3];
    char leg2Expiry[12];
    char leg2Strike[12];
    char leg2OptionType[3];
    int32_t multiLegValue; // a market watch's spread row: its leg type, 1 to 3
    char secondQuantity[10];
    char multiLegText[14];
    int32_t colOrder;
};
#pragma pack(pop)
static_assert(sizeof(OrderPreset) == 232);
static_assert(offsetof(OrderPreset, orderNumber) == 8);
static_assert(offsetof(OrderPreset, bookType) == 24);
static_assert(offsetof(OrderPreset, instrument) == 27);
static_assert(offsetof(OrderPreset, expiry) == 48);
static_assert(offsetof(OrderPreset, quantity) == 75);
static_assert(offsetof(OrderPreset, proClient) == 98);
static_assert(offsetof(OrderPreset, remarks) == 112);
static_assert(offsetof(OrderPreset, origin) == 144);
static_assert(offsetof(OrderPreset, leg2Instrument) == 152);
static_assert(offsetof(OrderPreset, leg2OptionType) == 197);
static_assert(offsetof(OrderPreset, secondQuantity) == 204);
static_assert(offsetof(OrderPreset, colOrder) == 228);
