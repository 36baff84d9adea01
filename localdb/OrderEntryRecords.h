#pragma once

// Records of the individual database that a user keeps from one day to the next for order
// entry and the portfolio monitor: the order-entry defaults (ORDER_ENTRY_DEFAULTS, 10014) and
// the transaction cost rates per instrument (TRANSACTION_COST, 10025). Texts are
// NUL-terminated within their width.

#include <cstddef>
#include <cstdint>

// What ORDER_ENTRY_DEFAULTS's quantity choice means.
namespace DefaultQuantity {
inline constexpr int16_t kRegularLot = 0;
inline constexpr int16_t kFromMarketWatch = 1;
inline constexpr int16_t kTyped = 2;
} // namespace DefaultQuantity

// What ORDER_ENTRY_DEFAULTS's pro/client choice means; only a client default has an account.
namespace DefaultProClient {
inline constexpr int16_t kPro = 1;
inline constexpr int16_t kClient = 2;
} // namespace DefaultProClient

#pragma pack(push, 1)

// The defaults as the Order Entry Default dialog passes them: the stored fields, then three
// bytes the operations ignore.
struct OrderEntryDefaults {
    char defaultQuantity[10]; // "REG LOT", or the quantity the user typed
    char remarks[24];
    int16_t zero34;         // always 0
    int16_t quantityChoice; // DefaultQuantity
    int16_t marketType;     // position of the choice in the dialog's list, plus 1
    int16_t proClient;      // position of the choice in the dialog's list, plus 1
    char accountNumber[11];
    uint8_t ignored53[3];
};
static_assert(sizeof(OrderEntryDefaults) == 56);
static_assert(offsetof(OrderEntryDefaults, zero34) == 34);
static_assert(offsetof(OrderEntryDefaults, quantityChoice) == 36);
static_assert(offsetof(OrderEntryDefaults, accountNumber) == 42);

// The stored record: the same fields in 54 bytes.
struct OrderEntryDefaultsRecord {
    char defaultQuantity[10];
    char remarks[24];
    int16_t zero34;
    int16_t quantityChoice;
    int16_t marketType;
    int16_t proClient;
    char accountNumber[11];
    uint8_t reserved53;
};
static_assert(sizeof(OrderEntryDefaultsRecord) == 54);
static_assert(offsetof(OrderEntryDefaultsRecord, accountNumber) == 42);

// Rates of one kind of order, in percent.
struct TransactionCostRates {
    double stt;
    double stampDuty;
    double transactionCharges;
    double total; // the sum of the three, below 100
};
static_assert(sizeof(TransactionCostRates) == 32);

struct TransactionCostRecord {
    char instrumentName[8]; // up to 6 characters
    TransactionCostRates proBuy;
    TransactionCostRates proSell;
    TransactionCostRates clientBuy;
    TransactionCostRates clientSell;
};
static_assert(sizeof(TransactionCostRecord) == 136);
static_assert(offsetof(TransactionCostRecord, proBuy) == 8);
static_assert(offsetof(TransactionCostRecord, clientSell) == 104);

#pragma pack(pop)

// The instrument class of ReadTransactionCostFromDBFirstRecord.
namespace CostInstrumentKind {
inline constexpr int32_t kFutures = 0;
inline constexpr int32_t kOptions = 1;
} // namespace CostInstrumentKind
