/*
 * Holds the rules of an alert apart from any window. Text typed into a field is checked after each
 * edit by the two Check functions, and on saving TriggerFromText turns it into an integer in the
 * market's price units or a plain quantity; PriceText and TriggerText go the other way. ReadAlerts
 * applies the limits and refusals that the rest relies on, above all an alert type that can index
 * the text table. ConditionText compares a trade with an alert in those same integer units and
 * gives the text to show, or none.
 */
#include "messages/Alerts.h"

#include "controls/ContractSelRules.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Alerts {

// The index is the alert's type value, so the order must follow the AlertType enum. Rows and the
// type list index it unchecked, which holds because ReadAlerts refuses types outside the range.
const char* const kAlertTypeTexts[kAlertTypes] = {
    "LTP >= Trigger Price",
    "LTP >= % of Trigger Price",
    "LTP <= Trigger Price",
    "LTP <= % of Trigger Price",
    "Traded Quantity >= Trigger Quantity",
    "Traded Quantity >= % of Trigger Quantity",
};

const char* const kSeverityTexts[kSeverities] = {"HIGH", "MEDIUM", "LOW"};

namespace {

constexpr int kAlertsCapitalMarket = 0;
constexpr int kAlertsLastMarketToken = 1000;
// The implied decimals of a typed price (ToImpliedDecimalText) over those of hundredths.
constexpr qint64 kAlertsImpliedPerHundredth = 100000;

// Values are worked out in 64 bits and tested here before they are narrowed, so a number too large
// is refused instead of wrapping.
bool AlertsFits(qint64 value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The character before the caret taken out again.
bool AlertsRefuse(QString& text, int& caret) {
    // The caller has made sure that the caret lies between 1 and the text's length, so there is a
    // character before it.
    text.remove(caret - 1, 1);
    --caret;
    return true;
}

// Judges just the character before the caret, so it has to run after every edit. True means that
// text and caret were changed and must be written back to the field.
bool AlertsCheckDecimal(QString& text, int& caret, bool pointAllowed, int decimals) {
    if (caret <= 0 || caret > text.size()) return false;
    const QChar typed = text.at(caret - 1);
    if (typed.isDigit()) {
        const int point = text.indexOf(QLatin1Char('.'));
        // With two decimals, "12.34" has two characters after the point and stays; "12.345" has
        // three, so the digit just typed is refused.
        if (point < 0 || text.size() - point - 1 <= decimals) return false;
        return AlertsRefuse(text, caret);
    }
    // The count includes the point just typed, so 1 means there was none before it.
    if (typed == QLatin1Char('.') && pointAllowed && text.count(QLatin1Char('.')) == 1)
        return false;
    // Whatever is neither a digit nor an allowed point ends here, a minus sign included.
    return AlertsRefuse(text, caret);
}

} // namespace

// The default look is reachable: ReadAlerts does not check the severity of a record. Each sound
// path starts with a backslash because the caller appends it to a folder path.
SeverityLook LookOf(int severity) {
    switch (severity) {
    case 0:
        return {"\\Sound\\high.wav", QColor(255, 255, 0), QColor(255, 0, 0)};
    case 1:
        return {"\\Sound\\medium.wav", QColor(0, 255, 255), QColor(0, 0, 255)};
    case 2:
        return {"\\Sound\\low.wav", QColor(255, 255, 0), QColor(0, 155, 30)};
    default:
        return {"\\Sound\\low.wav", QColor(0, 255, 0), QColor(255, 255, 0)};
    }
}

LoadResult ReadAlerts(const QByteArray& bytes) {
    LoadResult out;
    const qsizetype whole = bytes.size() / qsizetype(sizeof(AlertRecord));
    // A short tail is no record.
    if (bytes.size() % qsizetype(sizeof(AlertRecord)) != 0) ++out.damaged;
    // The limit counts the records taken, not those read, so a damaged record uses up no place.
    for (qsizetype i = 0; i < whole && int(out.alerts.size()) < kMaxAlerts; ++i) {
        AlertRecord alert;
        std::memcpy(&alert, bytes.constData() + i * qsizetype(sizeof(AlertRecord)), sizeof alert);
        // A NaN percentage must not get through: every comparison with the share in ConditionText
        // would be false, and the alert would count as met on each trade.
        if (alert.alertType < 0 || alert.alertType >= kAlertTypes ||
            !std::isfinite(alert.percentage)) {
            ++out.damaged;
            continue;
        }
        // The first ten enabled records in file order stay enabled. Later ones are kept but
        // switched off, so nothing the user entered is lost.
        if (alert.enabled != 0) {
            if (out.enabled >= kMaxEnabled) {
                alert.enabled = 0;
                out.enabledCut = true;
            } else {
                ++out.enabled;
            }
        }
        out.alerts.push_back(alert);
    }
    return out;
}

// The records go out byte for byte, which works because the packed layout is the file's layout. An
// empty list gives an empty file.
QByteArray WriteAlerts(const std::vector<AlertRecord>& alerts) {
    return QByteArray(reinterpret_cast<const char*>(alerts.data()),
                      qsizetype(alerts.size() * sizeof(AlertRecord)));
}

int EnabledCount(const std::vector<AlertRecord>& alerts) {
    int n = 0;
    for (const AlertRecord& a : alerts)
        n += a.enabled != 0 ? 1 : 0;
    return n;
}

double PriceUnit(int market) {
    return market == kAlertsCapitalMarket ? 0.01 : 1e-7;
}

int PriceDecimals(int market, const ContractRecord& contract) {
    if (market == kAlertsCapitalMarket) return 2;
    return gHandler.GetSymbolDecimals(TrimmedFieldText(contract.symbol));
}

QString PriceText(int market, int decimals, int32_t price) {
    QByteArray format;
    if (market == kAlertsCapitalMarket)
        format = "%.2f";
    else
        BuildFloatFormat(format, -1, decimals, 1);
    // A price of 12345 in the capital market gives 123.45; 835000000 in the other market stands
    // for 83.5.
    return QString::asprintf(format.constData(), price * PriceUnit(market));
}

std::optional<int32_t> TriggerFromText(const QString& text, int alertType, int market) {
    const QByteArray typed = text.trimmed().toLatin1();
    if (typed.isEmpty()) return 0;
    qint64 value = 0;
    if (IsQuantityType(alertType)) {
        bool ok = false;
        value = typed.toLongLong(&ok);
        if (!ok || value < 0) return std::nullopt;
    } else {
        // The implied text carries seven decimals. "12.34" becomes 123400000 and, in hundredths,
        // 1234; "12.345" becomes 123450000, which leaves a remainder of 50000 and is refused
        // rather than rounded.
        QByteArray implied = typed;
        if (!gHandler.ToImpliedDecimalText(implied)) return std::nullopt;
        bool ok = false;
        value = implied.toLongLong(&ok);
        if (!ok) return std::nullopt;
        if (market == kAlertsCapitalMarket) {
            if (value % kAlertsImpliedPerHundredth != 0) return std::nullopt;
            value /= kAlertsImpliedPerHundredth;
        }
    }
    // In units of 1e-7 the largest price that fits is 214.7483647.
    if (!AlertsFits(value)) return std::nullopt;
    return int32_t(value);
}

QString TriggerText(const AlertRecord& alert, int market, int decimals) {
    if (IsQuantityType(alert.alertType))
        return QString::asprintf("%.0f", double(alert.triggerValue));
    return PriceText(market, decimals, alert.triggerValue);
}

bool CheckPercentText(QString& text, int& caret) {
    return AlertsCheckDecimal(text, caret, true, 2);
}

bool CheckTriggerText(QString& text, int& caret, bool quantity, int decimals) {
    return AlertsCheckDecimal(text, caret, !quantity, decimals);
}

QString ContractText(int marketType, const ContractRecord& contract) {
    const ContractSel::ContractColumns columns = ContractSel::ContractColumnTexts(contract, 3);
    // The three texts are filled in by one arg() call, so a percent sign inside a symbol is not
    // taken for a place marker.
    QString text =
        QStringLiteral("%1 %2 %3 ")
            .arg(gHandler.MarketTypeToText(marketType), columns.instrument, columns.symbol);
    if (contract.token > kAlertsLastMarketToken) {
        text += columns.expiry;
        if (contract.strikePrice >= 0) text += QLatin1Char(' ') + columns.strike + QLatin1Char(' ');
        text += columns.optionType;
    } else {
        text += FieldString(contract.series);
    }
    return text;
}

std::optional<QString> ConditionText(const AlertRecord& alert, int32_t ltp, int32_t quantity,
                                     int market, int decimals) {
    // 105 percent of a trigger of 20000 gives a share of 21000, in the same units as the trigger.
    // It is kept as a double, so no fraction is cut off before the comparison.
    const double share = alert.percentage * alert.triggerValue * 0.01;
    const QString ltpText = PriceText(market, decimals, ltp);
    const QString triggerText = PriceText(market, decimals, alert.triggerValue);
    const QString percent = QString::asprintf("%.2f%%", alert.percentage);
    // Each case returns early when its condition fails. Equality counts as met, as the >= and <=
    // of the type texts say.
    switch (alert.alertType) {
    case kLtpAbove:
        if (ltp < alert.triggerValue) return std::nullopt;
        return QStringLiteral("\n\nLTP (%1) exceeded Trigger Price (%2)").arg(ltpText, triggerText);
    case kLtpAbovePercent:
        if (ltp < share) return std::nullopt;
        return QStringLiteral("\n\nLTP (%1) exceeded %2 of Trigger Price (%3)")
            .arg(ltpText, percent, triggerText);
    case kLtpBelow:
        if (ltp > alert.triggerValue) return std::nullopt;
        return QStringLiteral("\n\nLTP (%1) fell below Trigger Price (%2)")
            .arg(ltpText, triggerText);
    case kLtpBelowPercent:
        if (ltp > share) return std::nullopt;
        return QStringLiteral("\n\nLTP (%1) fell below %2 of Trigger Price (%3)")
            .arg(ltpText, percent, triggerText);
    case kQuantityAbove:
        if (quantity < alert.triggerValue) return std::nullopt;
        return QStringLiteral("\n\nTraded Quantity (%1) exceeded Trigger Quantity (%2)")
            .arg(QString::number(quantity), QString::number(alert.triggerValue));
    case kQuantityAbovePercent:
        if (quantity < share) return std::nullopt;
        return QStringLiteral("\n\nTraded Quantity (%1) exceeded %2 of Trigger Quantity (%3)")
            .arg(QString::number(quantity), percent, QString::number(alert.triggerValue));
    default:
        return std::nullopt;
    }
}

// A severity outside the list leaves the level empty instead of reading past the table.
QString PopupText(const QString& alertText, int severity) {
    const QString level = severity >= 0 && severity < kSeverities
                              ? QString::fromLatin1(kSeverityTexts[severity])
                              : QString();
    return alertText + QStringLiteral("\n\nSeverity: ") + level;
}

} // namespace Alerts
