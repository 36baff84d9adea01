/*
 * Decides what the contract controls offer and accept, working on plain values so that the widgets
 * stay with the callers. The two keystroke checks run after a change: they look at the character
 * before the caret, take it out when it does not fit, and report whether the caller has to write
 * text and caret back. The other functions turn database records, descriptors and expiry texts
 * into display texts or host times, and a pair of calls brackets the filling of a contract list.
 */
#include "controls/ContractSelRules.h"

#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "services/ContractDescriptorLayout.h"
#include "services/DateText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTreeWidget>

#include <cstring>

namespace {

constexpr int kStrikeIntegerDigits = 3;
constexpr int kStrikeAfterPoint = 8;  // the caret this far past the '.' is an eighth decimal
constexpr int kDialogStrikeCaret = 3; // a fourth integer digit typed before the '.'
constexpr int kPageStrikeCaret = 8;   // the eighth character
constexpr int kPagePointFirst = 2;    // '.' positions that leave the eighth character alone
constexpr int kPagePointLast = 6;
constexpr int kPointTrailing = 2; // characters a typed '.' may have after it
constexpr int kDayEnd = 3;        // caret positions of the day, month and year
constexpr int kMonthEnd = 5;
constexpr int kYearStart = 6;
constexpr int kDateLength = 9;
constexpr char kExpiryTime[] = "14:30:00";

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Takes out the character before the caret; the caret stays behind the character before it.
bool Refuse(QString& text, int& caret) {
    // The caret has to be at least 1 here; both checks return early for a caret at 0.
    text.remove(caret - 1, 1);
    --caret;
    return true;
}

// The text of a descriptor field.
QString FieldText(const ContractDescriptor& d, Descriptor::Field field) {
    return QString::fromLatin1(DescriptorField(d, field));
}

} // namespace

namespace ContractSel {

std::vector<InstrumentItem> InstrumentItems(const std::vector<InstrumentRecord>& list,
                                            uint32_t flags, bool full) {
    std::vector<InstrumentItem> items;
    if (full && (flags & ContractFill::All))
        items.push_back({(flags & ContractFill::EmptyAll) ? QString() : QStringLiteral("ALL"), 0});
    for (const InstrumentRecord& rec : list) {
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is still read correctly.
        const QString name = QString::fromLatin1(
            rec.instrumentName, qsizetype(strnlen(rec.instrumentName, sizeof rec.instrumentName)));
        const int16_t id = rec.instrumentId;
        bool taken = false;
        // Ids are tested in rising order: up to kLastCash is cash, from there to kLastFutures
        // futures, and the rest options.
        if (id <= InstrumentIds::kLastCash) {
            const uint32_t cashFlags =
                full ? ContractFill::Cash | ContractFill::EquityOnly : ContractFill::Cash;
            // In a full fill EquityOnly wins over Cash: with both set, a cash instrument other
            // than "EQUITY" is still left out. A plain fill ignores EquityOnly altogether.
            taken = (flags & cashFlags) &&
                    (!full || !(flags & ContractFill::EquityOnly) || name == u"EQUITY");
        } else if (id <= InstrumentIds::kLastFutures) {
            taken = flags & ContractFill::Futures;
        } else {
            taken = flags & ContractFill::Options;
        }
        if (taken) items.push_back({name, id});
    }
    return items;
}

QStringList OptionTypeItems(bool all) {
    QStringList items{QStringLiteral("CA"), QStringLiteral("CE"), QStringLiteral("PA"),
                      QStringLiteral("PE")};
    if (all) items.prepend(QStringLiteral("ALL"));
    return items;
}

FieldStates EnabledFields(int t) {
    return {t != 0, t > 0 && t <= InstrumentIds::kLastCash, t > InstrumentIds::kLastCash,
            t > InstrumentIds::kLastFutures, t > InstrumentIds::kLastFutures};
}

bool CheckStrikeText(QString& text, int& caret, StrikeRule rule) {
    if (caret <= 0) return false;
    bool changed = false;
    // Cuts text without a '.' to three digits: "1234" with the caret at 4 becomes "123" with the
    // caret at 3. The caret has to be pulled back too, because text[p - 1] is read next.
    if (!text.contains(QLatin1Char('.')) && text.size() > kStrikeIntegerDigits) {
        text.truncate(kStrikeIntegerDigits);
        caret = std::min(caret, int(text.size()));
        changed = true;
    }
    const int p = caret;
    const QChar c = text[p - 1];
    const int point = int(text.indexOf(QLatin1Char('.')));
    bool refused = false;
    if (IsDigit(c)) {
        // The nth decimal has the caret n + 1 past the point. In "12.12345678" the caret is at 11
        // and the point at 2, so 9 > 8 refuses the eighth decimal, while the seventh gives 8 and
        // stays.
        if (point >= 0 && p - point > kStrikeAfterPoint)
            refused = true;
        else if (rule == StrikeRule::Dialog)
            refused = p == kDialogStrikeCaret && point >= 2;
        else
            refused =
                p == kPageStrikeCaret && !(point >= kPagePointFirst && point <= kPagePointLast);
    } else if (c == QLatin1Char('.')) {
        // indexOf finds the first point, so a '.' typed behind an earlier one is refused. So is
        // one with more than two characters after it: ".123" goes back to "123", but "1.23"
        // stands.
        refused = point != p - 1 || int(text.size()) - p > kPointTrailing;
    } else {
        refused = true;
    }
    // Refuse stands left of the || so that it still runs when the cut above has already changed
    // the text.
    return (refused && Refuse(text, caret)) || changed;
}

bool CheckDateText(QString& text, int& caret) {
    const int p = caret, length = int(text.size());
    if (p <= 0) return false;
    const QChar c = text[p - 1];
    bool refused = false;
    // The kind of character is checked while the text is typed from left to right: "1A" loses its
    // 'A'. A character inserted into the day or month of a longer text falls through to the last
    // branch, where just the length counts, so a tenth character is taken out wherever it was
    // typed.
    if ((p < kDayEnd && length < kDayEnd) ||
        (p >= kYearStart && p <= kDateLength && length >= kYearStart && length <= kDateLength))
        refused = !IsDigit(c);
    else if (p >= kDayEnd && p <= kMonthEnd && length <= kMonthEnd)
        refused = !IsLetter(c);
    else
        refused = p > kDateLength || length > kDateLength;
    return refused && Refuse(text, caret);
}

DescriptorFields ReadDescriptor(const ContractDescriptor& d) {
    using namespace Descriptor;
    // The values follow the member order of DescriptorFields. All are QStrings, so the compiler
    // would not notice two of them swapped.
    return {FieldText(d, kKind),   FieldText(d, kInstrument), FieldText(d, kSymbol),
            FieldText(d, kExpiry), FieldText(d, kStrike),     FieldText(d, kOptionType)};
}

int64_t ExpiryHostTime(const QString& text) {
    const QByteArray date = text.toUpper().toLatin1();
    // The text is checked before the conversion, so -1 is returned for a non-date without asking
    // the handler.
    if (!DateText::Read(std::string_view(date.constData(), size_t(date.size())))) return -1;
    return gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, kExpiryTime);
}

ContractColumns ContractColumnTexts(const ContractRecord& c, int strikeWidth) {
    const auto shown = [](const QString& text) {
        return text == QLatin1String("XX") ? QString() : text;
    };
    ContractColumns out;
    out.instrument = FieldString(c.instrumentName);
    out.symbol = FieldString(c.symbol);
    out.series = shown(FieldString(c.series));
    if (c.expiryDate != -1) {
        QByteArray date;
        gHandler.FormatHostDate(c.expiryDate, date);
        out.expiry = QString::fromLatin1(date);
    }
    if (c.strikePrice != -1) {
        QByteArray format;
        BuildFloatFormat(format, strikeWidth,
                         gHandler.GetSymbolDecimals(TrimmedFieldText(c.symbol)), 0);
        // The stored strike counts ten-millionths: 12500000 becomes 1.25 before the symbol's
        // decimals are applied.
        out.strike = QString::asprintf(format.constData(), c.strikePrice * 1e-7);
    }
    out.optionType = shown(FieldString(c.optionType));
    return out;
}

void BeginContractListing(QTreeWidget* list, QLabel* status) {
    list->clear();
    list->setUpdatesEnabled(false);
    // Override cursors stack, so each call needs its EndContractListing, or the wait cursor and
    // the unpainted list remain.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    status->setText(QStringLiteral("   Please Wait  ..."));
}

void EndContractListing(QTreeWidget* list, QLabel* status) {
    list->setUpdatesEnabled(true);
    list->setFocus();
    status->clear();
    QGuiApplication::restoreOverrideCursor();
    // This comes after the status was cleared, otherwise the message would be wiped at once.
    if (list->topLevelItemCount() == 0) status->setText(QStringLiteral("No records found."));
}

} // namespace ContractSel
