// The multi-leg order window opened with a preset for entry: the leg it fills, its contracts
// checked before anything is shown, its contract, quantity and price in the inputs, and the
// cross-currency mode, whose two legs are a market watch's cross-currency row with leg 2's
// quantity linked to leg 1's by the row's cross rate.

#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "localdb/InstrumentRecords.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/MultiLegTexts.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/PresetCodes.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"

namespace {

// The market watch filled the preset.
constexpr std::int16_t kWatchSource = 1;
constexpr int kMultiLegOrderPresetsStrikeDecimals = 7; // a strike in units of 1e-7
// The spread-row mark that leaves the price difference empty.
constexpr std::int32_t kMarkNoDifference = 3;

// A spread order started with its side (buy or sell) rather than the spread command alone.
bool SideFixed(const OrderPreset& preset) {
    // Both show methods lock the order type when this holds, since the type already expresses the
    // side.
    return preset.origin == PresetSide::kSpreadBuy || preset.origin == PresetSide::kSpreadSell;
}

// Compared with the side inputs' text in ApplyPreset, so both side words must match the entries of
// those lists exactly.
const QString kMultiLegOrderPresetsBuy = QStringLiteral("BUY");
const QString kSell = QStringLiteral("SELL");
// A symbol input showing this text counts as empty when the next leg to fill is chosen.
const QString kSymbolText = QStringLiteral("SYMBOL");
const QString kQuantityText = QStringLiteral("ORD QTY");
using MultiLegText::kPriceDiffText;
using MultiLegText::kPriceModes;
using MultiLegText::kPriceText;
using MultiLegText::kValuationCaption;
using MultiLegText::kYieldCaption;

QString Text(QByteArrayView field) {
    return QString::fromLatin1(field);
}

// A preset from a book brings its own spread price and quantity; for other sources ApplyPreset
// leaves the price difference alone.
bool FromBook(const OrderPreset& p) {
    return p.source == PresetSource::kMarketByPrice ||
           p.source == PresetSource::kTBillMarketByPriceToo;
}

// Decides whether a spread takes the preset's quantity, and so whether the first focus goes to the
// price or the quantity.
bool DefaultsOn() {
    return gApp.m_OrderEntryModes[kMarketCD].a == 1;
}

// A preset leg: the contract as the checks read it.
void SetPresetLeg(SpreadDetailsLeg& leg, QByteArrayView instrument, QByteArrayView symbol,
                  QByteArrayView expiry, QByteArrayView strike, QByteArrayView optionType) {
    // Clears what the leg held before, so nothing of an earlier contract survives in a field not
    // set below.
    leg = SpreadDetailsLeg{};
    SetFieldText(leg.instrument, instrument);
    SetFieldText(leg.symbol, symbol);
    // The copy gives the parser a zero-terminated string, which a view does not guarantee.
    leg.expiry = std::int32_t(
        gHandler.ParseExpiryDate(QByteArray(expiry.data(), expiry.size()).constData()));
    // No strike, or one that is no number, names no option.
    leg.strike = gHandler.TextToUnits(strike, kMultiLegOrderPresetsStrikeDecimals).value_or(-1);
    SetFieldText(leg.optionType, optionType.empty() ? QByteArrayView("XX") : optionType);
    leg.level = 99;
}

} // namespace

// Looks at the row selected in the market watch now, not at the preset alone, so it must be asked
// while the preset's row is still selected.
bool CMultiLegOrderWindow::IsCrossCurrencyPreset(const OrderPreset& p) {
    return p.operation == PresetOp::kSpreadOrder && p.source == kWatchSource &&
           gHandlerShell.GetMarketWatchSelectedRowKind() == WatchRowKind::kCrossCurrency;
}

// Chooses the leg from the symbols already shown. In a visible two-leg window the first preset
// goes to leg 1 and the second to leg 2; a third replaces leg 2, because leg 3 is disabled. The
// result changes as soon as a symbol is written.
int CMultiLegOrderWindow::TargetLeg() const {
    auto empty = [this](int input) {
        const QString t = FieldText(input);
        return t.isEmpty() || t == kSymbolText;
    };
    // A hidden window counts as empty whatever text its inputs still hold.
    if (!isVisible() || empty(kSymbol)) return 0;
    const CGEdit* leg3Symbol = Field(kLeg3Symbol);
    if (empty(kLeg2Symbol) || !leg3Symbol->isEnabled()) return 1;
    return 2;
}

// Clears the legs, then picks the type and lays the window out for it. An active option chain
// starts a two-leg order; otherwise a sell preset starts a sell spread and any other side a buy
// spread.
void CMultiLegOrderWindow::ResetForPreset(const OrderPreset& preset) {
    ResetLegs();
    const bool chain = gApp.GetOptionChainActive() != 0;
    const int type = chain ? kTwoLeg : preset.side == PresetSide::kSell ? kSellSpread : kBuySpread;
    SelectOrderType(type);
    ApplyLayout(type);
}

// Gathers the legs for the contract check without writing the preset's contract to the inputs. It
// returns the index of the new leg, the last one filled in the array.
int CMultiLegOrderWindow::BuildPresetLegs(const OrderPreset& preset, SpreadDetailsLeg (&legs)[3]) {
    // A shown window keeps its order type, even with leg 1 still empty: successive presets fill
    // its legs in turn.
    if (!isVisible()) ResetForPreset(preset);
    const int leg = TargetLeg();
    // Read after a possible reset, so the earlier legs are those the window really shows. A preset
    // for leg 2 is thus checked together with the leg 1 on screen.
    const SpreadDetailsRecord shown = BuildEntryRecord();
    for (int i = 0; i < leg; ++i)
        legs[i] = shown.legs[i];
    SetPresetLeg(legs[leg], ::FieldText(preset.instrument), ::FieldText(preset.symbol),
                 ::FieldText(preset.expiry), ::FieldText(preset.strike),
                 ::FieldText(preset.optionType));
    return leg;
}

// Returns 1, the index of the pair's last leg, so both contracts are checked together.
int CMultiLegOrderWindow::BuildCrossCurrencyPresetLegs(const OrderPreset& preset,
                                                       SpreadDetailsLeg (&legs)[3]) {
    // A cross-currency order is always the row's own pair: whatever legs the window shows are
    // replaced, so that neither contract lands on the other's leg.
    ResetLegs();
    SelectOrderType(kTwoLeg);
    ApplyLayout(kTwoLeg);
    // Puts leg 2 into the inputs ahead of the check; leg 1 follows in ApplyPreset once the check
    // has passed.
    ShowPresetSecondLeg(preset);
    SetPresetLeg(legs[0], ::FieldText(preset.instrument), ::FieldText(preset.symbol),
                 ::FieldText(preset.expiry), ::FieldText(preset.strike),
                 ::FieldText(preset.optionType));
    SetPresetLeg(legs[1], ::FieldText(preset.leg2Instrument), ::FieldText(preset.leg2Symbol),
                 ::FieldText(preset.leg2Expiry), ::FieldText(preset.leg2Strike),
                 ::FieldText(preset.leg2OptionType));
    return 1;
}

// Does nothing for a preset without a second instrument. The instrument goes first because the
// series, strike and option type are filled only if its layout shows or enables them.
void CMultiLegOrderWindow::ShowPresetSecondLeg(const OrderPreset& preset) {
    if (::FieldText(preset.leg2Instrument).empty()) return;
    Select(kLeg2Instrument, Text(::FieldText(preset.leg2Instrument)));
    ShowLegFields(kLeg2Instrument);
    SetText(kLeg2Symbol, Text(::FieldText(preset.leg2Symbol)));
    if (!Field(kLeg2Series)->isHidden()) SetText(kLeg2Series, Text(::FieldText(preset.leg2Series)));
    SetText(kLeg2Expiry, Text(::FieldText(preset.leg2Expiry)));
    if (Field(kLeg2Strike)->isEnabled()) {
        SetText(kLeg2Strike, Text(::FieldText(preset.leg2Strike)));
        Select(kLeg2OptionType, Text(::FieldText(preset.leg2OptionType)));
    }
}

// Keeps a copy of the preset, builds its legs, checks their contracts and only then lets one of
// the two show methods fill the window. m_bCrossCurrency must be set before the call, as it
// chooses both the builder and the show method.
void CMultiLegOrderWindow::OpenPreset(const OrderPreset& preset) {
    *m_pPreset = preset;
    m_pPreset->market = kMarketCD;
    // Details fetched for an earlier preset must not be taken for this one's.
    m_pFetched.reset();
    m_pFetchedDetails.reset();
    m_nLastDetailsCode = kPlainPreset;
    SpreadDetailsLeg legs[3]{};
    const int leg = m_bCrossCurrency ? BuildCrossCurrencyPresetLegs(preset, legs)
                                     : BuildPresetLegs(preset, legs);
    m_pLegRequest = std::make_unique<COrderRequest>();
    // A preset with an empty or placeholder expiry names no complete contract, so it opens without
    // the check.
    if (const QByteArrayView expiry = ::FieldText(preset.expiry);
        !expiry.empty() && expiry != "DDMMMYYYY") {
        const int type = CurrentOrderType();
        // A negative type means that none is chosen; the check then treats the order as a buy
        // spread.
        if (const int code =
                m_pLegRequest->ValidateLegContracts(legs, leg, type < 0 ? kBuySpread : type)) {
            // On a refused contract the window still opens, to show the error, but ApplyPreset is
            // not reached and the preset's quantity and price are not filled in.
            if (GetFrame()) GetFrame()->ShowFrame(1);
            show();
            FocusInput(kOrderTypeList);
            SetEntryState(0);
            ShowRequestError(code);
            return;
        }
    }
    if (m_bCrossCurrency)
        ShowPresetCrossCurrency(preset);
    else
        ShowPresetEntry(preset);
}

void CMultiLegOrderWindow::ShowPresetEntry(const OrderPreset& preset) {
    const QString leg1 = FieldText(kSymbol);
    // Leg 2 is filled after the reset, which would otherwise clear it.
    if (!isVisible() && (leg1.isEmpty() || leg1 == kSymbolText)) {
        ResetForPreset(preset);
        ShowPresetSecondLeg(preset);
    }
    // A disabled leg 1 symbol, as ShowPresetCrossCurrency leaves it, could not be edited, so the
    // window starts again as a buy spread.
    if (!Field(kSymbol)->isEnabled()) {
        ResetLegs();
        SelectOrderType(kBuySpread);
        ApplyLayout(kBuySpread);
    }
    if (!ApplyPreset(preset)) {
        CloseView();
        return;
    }
    if (GetFrame()) GetFrame()->ShowFrame(1);
    // Shown after ApplyPreset, because TargetLeg takes a hidden window as empty and so puts a
    // first preset on leg 1.
    show();
    FocusInput(kOrderTypeList);
    // A spread started with its side fixes the order type; a spread row of leg type 2 or 3
    // makes it immediate-or-cancel.
    if (SideFixed(preset)) {
        EnableField(kOrderTypeList, false);
        // The focus must leave the order type just disabled. With defaults on, the quantity is
        // already filled and the price comes next.
        FocusInput(DefaultsOn() ? kPriceWhole : kQuantity);
    }
    if (preset.multiLegValue == 2 || preset.multiLegValue == 3)
        SetButtonChecked(kImmediateButton, true);
    SetEntryState(0);
}

void CMultiLegOrderWindow::ShowPresetCrossCurrency(const OrderPreset& preset) {
    if (!ApplyPreset(preset)) {
        CloseView();
        return;
    }
    if (GetFrame()) GetFrame()->ShowFrame(1);
    show();
    if (SideFixed(preset)) EnableField(kOrderTypeList, false);
    // Set for a cross-currency order whatever the preset's leg type, unlike in ShowPresetEntry.
    SetButtonChecked(kImmediateButton, true);
    SetEntryState(0);
    // The row fixes both contracts and their sides: only quantities and prices are typed.
    for (int i = 0; i <= kOptionType; ++i)
        EnableField(i, false);
    // Both ranges stop at the option type, five places after the leg's instrument. The quantity is
    // the sixth and stays open for typing.
    for (int i = kLeg2Side; i <= kLeg2OptionType; ++i)
        EnableField(i, false);
    // Tests the application's flag, not the window's m_bCrossCurrency, which is already true
    // whenever OpenPreset calls this.
    FocusInput(gApp.m_bCrossCurrency ? int(kPriceWhole) : int(kQuantity));
}

bool CMultiLegOrderWindow::ApplyPreset(const OrderPreset& preset) {
    // Taken once, before anything is written: after leg 1's symbol is filled in a visible window,
    // TargetLeg would answer leg 2.
    const int leg = TargetLeg();
    const int i = LegInstrument(leg);
    // Zero leaves the client fields as they are, 1 selects pro and any other value client. The
    // account is written after the selection handler, so the preset's account or the placeholder
    // is what remains.
    if (preset.proClient != 0) {
        const bool pro = preset.proClient == 1;
        Select(kProClient, pro ? QStringLiteral("PRO") : QStringLiteral("CLI"));
        if (pro)
            OnProSelected();
        else
            OnClientSelected();
        const QByteArrayView account = ::FieldText(preset.account);
        SetText(kAccount, account.empty() ? QStringLiteral("ACCOUNT") : Text(account));
    }
    const int id = OrderSession::InstrumentId(::FieldText(preset.instrument));
    // Instrument ids run cash, futures, options, so two bounds tell them apart. A cash instrument
    // cannot fill a leg: the window is left as an empty spread on the preset's side.
    if (id <= InstrumentIds::kLastCash) {
        ResetLegs();
        const int type = preset.side == PresetSide::kSell ? kSellSpread : kBuySpread;
        SelectOrderType(type);
        ApplyLayout(type);
        return true;
    }
    Select(i, Text(::FieldText(preset.instrument)));
    if (id > InstrumentIds::kLastFutures) {
        ShowOptionFields(i);
        // Positions counted from the leg's instrument: 1 symbol, 3 expiry, 4 strike, 5 option
        // type, 6 quantity. The same offsets serve all three legs.
        SetText(i + 4, Text(::FieldText(preset.strike)));
        Select(i + 5, Text(::FieldText(preset.optionType)));
    } else {
        ShowLegFutures(i);
    }
    SetText(i + 3, Text(::FieldText(preset.expiry)));
    SetText(i + 1, Text(::FieldText(preset.symbol)));

    // The preset's own quantity and price are its side's (what a buy takes when it buys, what
    // a sell takes when it sells); the second pair is the other side's.
    const QString ownQuantity = Text(::FieldText(preset.quantity));
    const QString otherQuantity = Text(::FieldText(preset.secondQuantity));
    const QString ownPrice = Text(::FieldText(preset.price));
    // Despite its name, this field carries the other side's price.
    const QString otherPrice = Text(::FieldText(preset.multiLegText));
    const auto putLeg = [this](int leg, const QString& quantity, const QString& price) {
        SetText(LegInstrument(leg) + 6, quantity);
        SetText(LegPrice(leg), price.isEmpty() ? kPriceText : price);
    };
    const int type = CurrentOrderType();
    if (m_bCrossCurrency) {
        // Leg 1 trades the row's side, leg 2 the other.
        const bool sell = preset.side == PresetSide::kSell;
        Select(kSide, sell ? kSell : kMultiLegOrderPresetsBuy);
        Select(kLeg2Side, sell ? kMultiLegOrderPresetsBuy : kSell);
        putLeg(0, ownQuantity, ownPrice);
        putLeg(1, otherQuantity, otherPrice);
    } else if (type == kTwoLeg || type == kThreeLeg) {
        const int sides[] = {kSide, kLeg2Side, kLeg3Side};
        const QString presetSide =
            preset.side == PresetSide::kSell ? kSell : kMultiLegOrderPresetsBuy;
        // The side already chosen for the leg decides. If a buy preset holds 10 at 99.50 and 5 at
        // 99.40 for the other side, a leg set to SELL takes 5 at 99.40.
        const bool own = FieldText(sides[leg]) == presetSide;
        putLeg(leg, own ? ownQuantity : otherQuantity, own ? ownPrice : otherPrice);
    } else {
        // Without one of these three sources the quantity shows its placeholder and has to be
        // typed.
        const bool quantity =
            FromBook(preset) || DefaultsOn() ||
            gHandlerShell.GetMarketWatchSelectedRowKind() == WatchRowKind::kSpread;
        SetText(kQuantity, quantity ? ownQuantity : kQuantityText);
        if (FromBook(preset) && ownPrice != kPriceDiffText && !ownPrice.isEmpty())
            ShowPriceDifference(ownPrice);
        SetButtonChecked(kColButton, preset.colOrder == 1);
    }
    UpdateTBillCaptions();
    if (type == kTwoLeg || type == kThreeLeg)
        for (int l = 0; l < (type == kThreeLeg ? 3 : 2); ++l)
            if (l == leg || (m_bCrossCurrency && l == 1)) ShowPresetTBillPrice(l);
    SetText(kRemarks, QString());
    EnableField(kRemarks, false);
    return true;
}

// Takes the input's text as a quote price and replaces it with the yield or valuation the window
// is set to, so it may run only once per filled price.
void CMultiLegOrderWindow::ShowPresetTBillPrice(int leg) {
    if (!LegIsTBill(leg)) return;
    const int input = LegPrice(leg);
    const double quote = FieldText(input).toDouble();
    const auto fixed = [](double v, const QString& placeholder) {
        return v > 0 ? QString::asprintf("%.4lf", v) : placeholder;
    };
    // Placeholder text also reads as 0 and ends here.
    if (quote == 0) {
        SetText(input, kPriceText);
        return;
    }
    // In quote mode the input already holds the right figure.
    if (m_strLegPriceMode == kPriceModes[0]) return;
    const QString yield = fixed(gHandler.TBillYieldFromQuotePrice(quote), kYieldCaption);
    const QString valuation =
        fixed(gHandler.TBillValuationFromQuotePrice(quote), kValuationCaption);
    const int caption = kLeg1QuotePrice + leg * 3;
    // Must come before the input is overwritten below, as the quote is read from there.
    SetLabelText(caption, FieldText(input));
    SetLabelText(caption + 1, yield);
    SetLabelText(caption + 2, valuation);
    SetText(input, m_strLegPriceMode == kPriceModes[1] ? yield : valuation);
}

// Asks the market watch for the difference on the preset's side and falls back to the placeholder
// if there is no preset, no price or a row marked to have none. A preset whose quantity is still
// the placeholder does not ask, nor does a book preset unless m_bDefaultFromMW is set.
QString CMultiLegOrderWindow::PresetPriceDifference() const {
    QString difference;
    if (m_pPreset && ::FieldText(m_pPreset->quantity) != kQuantityText.toLatin1() &&
        (!FromBook(*m_pPreset) || gApp.m_bDefaultFromMW))
        gHandlerShell.GetSelSpreadPriceFromMW(difference, m_pPreset->side);
    if (m_pPreset && m_pPreset->multiLegValue == kMarkNoDifference) difference.clear();
    return difference.isEmpty() ? kPriceDiffText : difference;
}

// Puts the selected row's rate for the preset's side, or the buy side without a preset, into the
// cross value input. FillCrossCurrencyQuantity reads it from there, so leg 2's quantity depends on
// this having run.
void CMultiLegOrderWindow::ShowCrossRate() {
    QString rate;
    gHandlerShell.GetSelCrossPriceFromMW(rate, m_pPreset ? m_pPreset->side : PresetSide::kBuy);
    ShowDisabled(kCrossValue, rate.trimmed());
}
