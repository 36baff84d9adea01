#pragma once

// Price and quantity alerts apart from their dialog: the alert record and its file, the limits,
// the typing rules of the percentage and trigger fields, the trigger's units, and the test of an
// alert against a contract's last traded price and traded quantity with the texts it raises.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct ContractRecord;

#pragma pack(push, 1)

// One alert, the same in memory and in "Alerts.dat" (little-endian).
struct AlertRecord {
    int16_t marketType; // 1 "NORMAL"; -1 when none was selected (never matches)
    uint8_t reserved2[2];
    int32_t token;
    int32_t enabled;
    int16_t alertType; // AlertType
    uint8_t reserved14[2];
    double percentage;
    int32_t triggerValue; // a price in the market's units (Alerts::PriceUnit), or a quantity
    int16_t severity;     // 0 high, 1 medium, 2 low
    uint8_t reserved30[2];
    int32_t warningSound;
    int32_t oneTime;
    int16_t autoCloseSeconds; // 0: the popup stays until closed
    uint8_t reserved42[2];
    int32_t spare;
};
static_assert(sizeof(AlertRecord) == 48);
static_assert(offsetof(AlertRecord, token) == 4);
static_assert(offsetof(AlertRecord, enabled) == 8);
static_assert(offsetof(AlertRecord, alertType) == 12);
static_assert(offsetof(AlertRecord, percentage) == 16);
static_assert(offsetof(AlertRecord, triggerValue) == 24);
static_assert(offsetof(AlertRecord, severity) == 28);
static_assert(offsetof(AlertRecord, warningSound) == 32);
static_assert(offsetof(AlertRecord, oneTime) == 36);
static_assert(offsetof(AlertRecord, autoCloseSeconds) == 40);
static_assert(offsetof(AlertRecord, spare) == 44);

#pragma pack(pop)

namespace Alerts {

inline constexpr int kMaxAlerts = 50;
inline constexpr int kMaxEnabled = 10;
inline constexpr const char* kFileName = "Alerts.dat";

// The alert types; the odd ones take a percentage.
enum AlertType : int16_t {
    kLtpAbove = 0,
    kLtpAbovePercent = 1,
    kLtpBelow = 2,
    kLtpBelowPercent = 3,
    kQuantityAbove = 4,
    kQuantityAbovePercent = 5,
};
inline constexpr int kAlertTypes = 6;
inline constexpr int kSeverities = 3;
// The texts of the alert-type and severity lists, by value.
extern const char* const kAlertTypeTexts[kAlertTypes];
extern const char* const kSeverityTexts[kSeverities];

inline bool IsPercentType(int type) {
    return type % 2 == 1;
}
inline bool IsQuantityType(int type) {
    return type == kQuantityAbove || type == kQuantityAbovePercent;
}

// What a severity raises: its sound file (below the capital market's data folder) and the
// popup's colours.
struct SeverityLook {
    const char* soundFile;
    QColor text;
    QColor back;
};
SeverityLook LookOf(int severity);

// --- the file ---

struct LoadResult {
    std::vector<AlertRecord> alerts;
    int enabled = 0;         // enabled alerts taken
    bool enabledCut = false; // more than ten were enabled: the rest taken disabled
    int damaged = 0;         // records refused: a short tail, an unknown alert type
};
// The records of the file's bytes: at most fifty, at most ten of them enabled.
LoadResult ReadAlerts(const QByteArray& bytes);
QByteArray WriteAlerts(const std::vector<AlertRecord>& alerts);
int EnabledCount(const std::vector<AlertRecord>& alerts);

// --- prices ---

// The unit of a market's prices: hundredths in the capital market (index 0), 1e-7 in the
// currency-derivatives market.
double PriceUnit(int market);
// The decimals a price of the contract is typed and shown with in the market.
int PriceDecimals(int market, const ContractRecord& contract);
// A price in the market's units as text: "%.2f" in hundredths, else the fixed-point form of
// width 3 with the decimals.
QString PriceText(int market, int decimals, int32_t price);
// The typed trigger value in the alert type's units (the market's price units or a quantity),
// converted exactly; an empty text is 0; none when it is no number or does not fit.
std::optional<int32_t> TriggerFromText(const QString& text, int alertType, int market);
// The trigger value as the field shows it.
QString TriggerText(const AlertRecord& alert, int market, int decimals);

// --- typing ---

// The percentage field: digits while there is no point or at most two digits follow it, one
// point. The trigger field: a point never for a quantity; digits while at most `decimals`
// follow the point. A refused character (the one before the caret) is taken out and the caret
// put back; true when the text changed.
bool CheckPercentText(QString& text, int& caret);
bool CheckTriggerText(QString& text, int& caret, bool quantity, int decimals);

// --- checking ---

// The contract as an alert names it: market-type letter, instrument and symbol, then for a
// contract token above 1000 the expiry, the strike (with its symbol's decimals) when it has one,
// and the option type; for a smaller token the series.
QString ContractText(int marketType, const ContractRecord& contract);
// The condition text of the alert when the last traded price and the traded quantity meet it
// (LTP and trigger prices in the market's units), none otherwise.
std::optional<QString> ConditionText(const AlertRecord& alert, int32_t ltp, int32_t quantity,
                                     int market, int decimals);
// The popup's text of an alert text and severity.
QString PopupText(const QString& alertText, int severity);

} // namespace Alerts
