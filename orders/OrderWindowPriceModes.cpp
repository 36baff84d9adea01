// The interest-rate futures in the order window: a treasury-bill future's price typed as a
// quote price, a yield or a valuation price, with the labels showing it in all three forms, and
// the yield field of the other interest-rate futures.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "orders/OrderSession.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/BondDataMap.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <cmath>

namespace {

// Turns a typed futures price into its other forms and keeps the price fields in step with
// instrument, book and mode. When the price loses focus, OnPriceFocusLost sends rate and bond
// futures to ShowYieldForPrice and bill futures in the RL book to UpdatePriceModeLabels, which
// computes only after CheckTBillPrice returns 1. That check goes by m_strPriceMode, while the
// labels go by the mode field, so OnPriceModeChanged copies the field into the member.
// LeaveAuctionState rebuilds the fields from the saved values or the preset.
const QString kQuotePricePlaceholder = QStringLiteral("QUOTE PRC");
const QString kYieldPlaceholder = QStringLiteral("  YIELD ");
const QString kValuationPlaceholder = QStringLiteral("VAL PRC");
const QString kOrderWindowPriceModesQuotePriceMode = QStringLiteral("QP");
const QString kOrderWindowPriceModesYieldMode = QStringLiteral("YD");
const QString kOrderWindowPriceModesValuationMode = QStringLiteral("VP");
const QString kOrderWindowPriceModesTreasuryBillFuture = QStringLiteral("FUTIRT");
const QString kBondFuture = QStringLiteral("FUTIRC");
const QString kRateFuture = QStringLiteral("FUTIRD");
// Upper bound on a contract's decimals before ShowYieldForPrice uses them as a text width.
constexpr int kMaxDecimals = 7;

QString OrderWindowPriceModesFixed4(double value) {
    return QString::asprintf("%.4lf", value);
}

} // namespace

QString COrderWindow::JoinedPrice() const {
    QByteArray joined;
    gHandler.JoinDecimalParts(FieldText(kPriceWhole).toLatin1().constData(),
                              FieldText(kPriceDecimals).toLatin1().constData(), joined);
    return QString::fromLatin1(joined);
}

// Zero means that the contract was not found or that its own tick is zero; CheckTBillPrice accepts
// no price in either case.
std::int32_t COrderWindow::GetTickSize() const {
    ContractRecord contract{};
    return ReadFieldContract(&contract, QString()) ? contract.tickSize : 0;
}

// Returns 1 for a usable price, 2 when both parts read as zero (empty text included), 3 for a
// quote price of 100 or more, and 4 when there is no tick or a quote price is off the tick. Yields
// and valuation prices need a tick to exist but are not tested against it.
int COrderWindow::CheckTBillPrice() const {
    if (FieldText(kPriceWhole).toInt() == 0 && FieldText(kPriceDecimals).toInt() == 0) return 2;
    const QString price = JoinedPrice();
    if (m_strPriceMode == kOrderWindowPriceModesQuotePriceMode && price.toDouble() >= 100) return 3;
    const std::int32_t tick = GetTickSize();
    // The text is rewritten in place as an integer, so the tick test is exact integer arithmetic:
    // with a tick of 25, a value ending in 50 passes and one ending in 60 gives 4. Testing tick
    // for zero first also keeps the remainder from dividing by zero.
    QByteArray implied = price.toLatin1();
    const bool read = gHandler.ToImpliedDecimalText(implied);
    if (tick != 0 && (m_strPriceMode != kOrderWindowPriceModesQuotePriceMode ||
                      (read && implied.toLongLong() % tick == 0)))
        return 1;
    return 4;
}

void COrderWindow::ShowPriceModePlaceholders() {
    SetLabelText(kQuotePriceLabel, kQuotePricePlaceholder);
    SetLabelText(kYieldLabel, kYieldPlaceholder);
    SetLabelText(kValuationLabel, kValuationPlaceholder);
}

// The label of the current mode repeats the text as typed and the other two are calculated from
// it. convertedQuote counts only while m_bConvertedPrice is set, and only in the yield and
// valuation modes.
void COrderWindow::UpdatePriceModeLabels(double convertedQuote) {
    if (CheckTBillPrice() != 1) {
        ShowPriceModePlaceholders();
        return;
    }
    const QString typed = JoinedPrice();
    const double p = typed.toDouble();
    const int decimals = gHandler.GetSymbolDecimals(FieldText(kSymbol).toLatin1());
    const std::int32_t tick = GetTickSize();
    const QString mode = FieldText(kPriceMode);
    // The precision comes from the symbol: with 4 decimals, 97.5 is shown as 97.5000.
    const auto quoteText = [decimals](double q) { return QString::asprintf("%3.*f", decimals, q); };
    const auto valuationText = [](double v) {
        // Both limits are exclusive, so a result of exactly 0 or 100 shows the placeholder, as
        // does a calculation that yields NaN.
        return v > 0 && v < 100 ? OrderWindowPriceModesFixed4(v) : kValuationPlaceholder;
    };
    const auto yieldText = [](double y) {
        return y > 0 ? OrderWindowPriceModesFixed4(y) : kYieldPlaceholder;
    };
    if (mode == kOrderWindowPriceModesQuotePriceMode) {
        SetLabelText(kQuotePriceLabel, typed);
        SetLabelText(kYieldLabel,
                     yieldText(gHandler.RoundTo4Decimals(gHandler.TBillYieldFromQuotePrice(p))));
        SetLabelText(kValuationLabel, valuationText(gHandler.RoundTo4Decimals(
                                          gHandler.TBillValuationFromQuotePrice(p))));
    } else if (mode == kOrderWindowPriceModesYieldMode) {
        SetLabelText(kYieldLabel, typed);
        QString quote = kQuotePricePlaceholder;
        // An already converted quote is shown as passed in, without rounding or a range test.
        if (m_bConvertedPrice) {
            quote = quoteText(convertedQuote);
        } else {
            // Rounding comes before the range test here, so a quote that rounds to 0 or 100 leaves
            // the placeholder in place.
            const double q = gHandler.RoundToTick(gHandler.TBillQuotePriceFromYield(p), tick);
            if (q > 0 && q < 100) quote = quoteText(gHandler.RoundToTick(q, tick));
        }
        SetLabelText(kQuotePriceLabel, quote);
        SetLabelText(kValuationLabel,
                     valuationText(gHandler.RoundTo4Decimals(gHandler.TBillValuationFromYield(p))));
    } else if (mode == kOrderWindowPriceModesValuationMode) {
        SetLabelText(kValuationLabel, typed);
        QString quote = kQuotePricePlaceholder;
        if (m_bConvertedPrice) {
            quote = quoteText(convertedQuote);
        } else {
            const double q = gHandler.TBillQuotePriceFromValuation(p);
            if (q > 0 && q < 100) {
                const double rounded = gHandler.RoundToTick(q, tick);
                // The upper limit is tested again because the value has been rounded since the
                // first test; a result of 100 keeps the placeholder.
                if (rounded < 100) quote = quoteText(rounded);
            }
        }
        SetLabelText(kQuotePriceLabel, quote);
        SetLabelText(kYieldLabel,
                     yieldText(gHandler.RoundTo4Decimals(gHandler.TBillYieldFromValuation(p))));
    }
}

void COrderWindow::ShowYieldForPrice() {
    // An untouched zero price leaves the yield field as it is.
    if (JoinedPrice() == QLatin1String("000.0000000")) return;
    const QString yieldPlaceholder = StringTable::LoadString(IDS_YIELD_PLACEHOLDER);
    ContractRecord contract{};
    if (!ReadFieldContract(&contract, QString())) {
        SetText(kYield, yieldPlaceholder);
        return;
    }
    QString whole = FieldText(kPriceWhole);
    // Drops one leading zero from a three-character whole part: 097 becomes 97, 005 becomes 05,
    // and 100 stays. The joined text is the lookup key below, so its exact form matters.
    if (whole.size() == 3 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    // Padded or cut to the contract's decimals: with 4 of them, 25 becomes 2500 and 2500000
    // becomes 2500. A count outside 0 to 7 leaves the text alone.
    QString decimals = FieldText(kPriceDecimals);
    if (contract.priceDecimals >= 0 && contract.priceDecimals <= kMaxDecimals)
        decimals = decimals.leftJustified(contract.priceDecimals, QLatin1Char('0'), true);
    QByteArray joined;
    gHandler.JoinDecimalParts(whole.toLatin1().constData(), decimals.toLatin1().constData(),
                              joined);
    const QString text = QString::fromLatin1(joined);
    const double p = text.toDouble();
    const QString instrument = FieldText(kInstrument);
    // Rate futures take their yield from a map keyed by price text, with the placeholder for a
    // missing key. A zero price goes the same way, which keeps it out of the bond calculation.
    if (instrument == kRateFuture || p == 0) {
        SetText(kYield, gApp.m_PriceYieldMap.value(text, yieldPlaceholder));
        return;
    }
    const std::optional<BondData> bond = gApp.m_BondDataMap.Find(contract.token);
    if (!bond) {
        SetText(kYield, yieldPlaceholder);
        return;
    }
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    // Two dates are needed: s1, counted from today, locates the last coupon, while s2, counted
    // from the contract's pricing date, goes into the yield calculation.
    const QByteArray s1 = gHandler.GetNextWorkingDay(today, gApp.m_HolidayList);
    QByteArray lastDay;
    gHandler.FormatHostDateTime(PricingDate(contract), &lastDay, nullptr);
    const QByteArray s2 = gHandler.GetNextWorkingDay(lastDay, gApp.m_HolidayList);
    // The last coupon date must be found first, because the coupon list is built from it up to the
    // bond's maturity.
    const QByteArray lastCoupon = gHandler.GetLastCouponDate(bond->maturity.left(5), s1);
    const QList<qint64> coupons = gHandler.FillCouponDates(lastCoupon, bond->maturity);
    // The bond data keep the coupon in hundredths of a percent.
    const double y = gHandler.BondYieldFromPrice(bond->coupon * 0.01, p, s2, lastCoupon, coupons);
    SetText(kYield, OrderWindowPriceModesFixed4(y));
}

void COrderWindow::OnPriceFocusLost() {
    const QString instrument = FieldText(kInstrument);
    if ((instrument == kRateFuture || instrument == kBondFuture) && !m_bMarketPrice) {
        ShowYieldForPrice();
    } else if (instrument == kOrderWindowPriceModesTreasuryBillFuture && BookIs(IDS_BOOK_RL)) {
        if (!m_bMarketPrice) {
            // Cleared before the labels are updated, so that the quote is worked out from the
            // price just typed and the 0 passed along is not displayed.
            m_bConvertedPrice = 0;
            UpdatePriceModeLabels(0);
        } else {
            ShowPriceModePlaceholders();
        }
    }
    // Kept for LeaveAuctionState, which puts this whole part back.
    m_strPriceWhole = FieldText(kPriceWhole);
}

// The same digits mean something else in another mode, so the price restarts at zero and
// CheckTBillPrice returns 2 until a new one is typed.
void COrderWindow::OnPriceModeChanged() {
    m_strPriceMode = FieldText(kPriceMode);
    SetText(kPriceWhole, QStringLiteral("000"));
    SetText(kPriceDecimals, QStringLiteral("0000000"));
    ShowPriceModePlaceholders();
    if (CGEdit* e = Field(kPriceMode)) e->selectAll();
}

void COrderWindow::LeaveAuctionState() {
    const int op = GetOperation();
    const bool entry = op == PresetOp::kOrderEntry;
    const bool modification = op == PresetOp::kOrderModification;
    // Order entry, or a window without a preset, returns to the saved symbol; other operations
    // take the preset's. An empty one leaves the field unchanged.
    const QString symbol = entry || !m_pPreset
                               ? m_strSavedSymbol
                               : QString::fromLatin1(::FieldText(m_pPreset->symbol));
    if (!symbol.isEmpty()) SetText(kSymbol, symbol);
    EnableField(kSymbol, true);
    ShowField(kExpiry, true);
    EnableField(kQuantity, true);
    EnableField(kPriceWhole, true);
    // A modification keeps the price now in the field.
    if (!modification && !m_strPriceWhole.isEmpty()) SetText(kPriceWhole, m_strPriceWhole);
    ShowField(kPriceDecimals, true);
    EnableField(kProClient, true);
    const bool client = FieldIs(kProClient, IDS_PROCLI_CLI);
    EnableField(kAccount, client);
    EnableField(kParticipant, client);
    EnableField(kInstrument, true);
    ShowField(kOrderType, true);
    ShowField(kOpenClose, true);
    ShowField(kSeries, false);
    const QString instrument = entry || !m_pPreset
                                   ? m_strSavedInstrument
                                   : QString::fromLatin1(::FieldText(m_pPreset->instrument));
    if (!instrument.isEmpty()) Select(kInstrument, instrument);
    ShowField(kAuctionValue, false);

    // Read back only after the instrument has been reselected, since the yield and price mode
    // branches below depend on it.
    const QString name = FieldText(kInstrument);
    if (name == kRateFuture || name == kBondFuture) {
        SetText(kYield, StringTable::LoadString(IDS_YIELD_PLACEHOLDER));
    } else {
        SetText(kYield, QString());
        ShowField(kYield, false);
    }
    if (name == kOrderWindowPriceModesTreasuryBillFuture && BookIs(IDS_BOOK_RL)) {
        ShowField(kPriceMode, true);
        EnableField(kPriceMode, true);
        Select(kPriceMode, m_strPriceMode);
        ShowPriceModePlaceholders();
        for (const int label : {kQuotePriceLabel, kYieldLabel, kValuationLabel})
            ShowLabel(label, true);
    } else {
        // A bill future outside the RL book has no price modes: it gets a plain zero price and
        // loses its market price flag.
        if (name == kOrderWindowPriceModesTreasuryBillFuture) {
            ShowField(kPriceWhole, true);
            ShowLabel(kPricePoint, true);
            m_bMarketPrice = 0;
            SetText(kPriceWhole, StringTable::LoadString(IDS_PRICE_WHOLE_ZERO));
            SetText(kPriceDecimals, QStringLiteral("0000000"));
            FitPriceDecimals();
        }
        ShowField(kPriceMode, false);
        for (const int label : {kQuotePriceLabel, kYieldLabel, kValuationLabel}) {
            SetLabelText(label, QString());
            ShowLabel(label, false);
        }
    }
    // Without a preset the id is -1, which fails both range tests and leaves strike and option
    // type untouched.
    const int id = m_pPreset ? OrderSession::InstrumentId(::FieldText(m_pPreset->instrument)) : -1;
    if (id > InstrumentIds::kLastCash && id <= InstrumentIds::kLastFutures) {
        for (const int field : {kStrike, kOptionType}) {
            ShowField(field, false);
            EnableField(field, false);
        }
    } else if (id > InstrumentIds::kLastFutures && !modification) {
        for (const int field : {kStrike, kOptionType}) {
            ShowField(field, true);
            EnableField(field, true);
        }
    }
    // Must come last, because both fields were enabled further up; a modification may not change
    // them.
    if (modification) {
        EnableField(kInstrument, false);
        EnableField(kSymbol, false);
    }
}
