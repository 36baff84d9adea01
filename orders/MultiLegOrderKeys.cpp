// The multi-leg order window's keys in its inputs: where Tab and Shift+Tab go, the account checks
// on leaving the account, Up and Down on the leg prices, the price digits a leg takes, and the
// treasury-bill legs' prices typed as a quote price, a yield or a valuation price.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/MultiLegTexts.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"
#include "shell/UserTypes.h"

#include <algorithm>

namespace {

using namespace MultiLegText;
using StringTable::LoadString;
using MultiLegOrderKeysW = CMultiLegOrderWindow;

// Handles leaving, stepping and converting the leg inputs of the multi-leg window. On Tab an
// emptied input gets its default, the base class handles the notification, a treasury-bill price
// is converted or the account checked, and TabTarget may then name a different input for the
// focus. Stepping works in whole units of 1e-7, so tick checks are exact integer arithmetic. Bill
// prices are worked out by ConvertTBillPrice, which leaves its results in the leg's three labels;
// ConvertLegForEntry later reads the quote label into the entry record, so the conversion must run
// before that read.
constexpr qint64 kLargestPriceUnits = 2147483647; // 214.7483647 in units of 1e-7
constexpr qint64 kRateStep = 1000;                // 0.0001: a bill's yield or valuation step
// Caps the leg 2 quantity that FillCrossCurrencyQuantity computes at nine digits.
constexpr int kLargestQuantity = 999999999;
constexpr int kPriceIntegerDigits = 3;
// Room for the sign, the integer digits and the point beside the decimals.
constexpr int kPriceTextExtra = 5;
// Error numbers of the account left as its placeholder: back to the pro/cli input, or on to
// the participant.
constexpr int kAccountBackError = 11;
constexpr int kAccountOnError = 19;
// The Enter step's error number when leg 1's bill contract is unknown.
constexpr int kLeg1ContractError = 2;
// Must equal the text ApplyPreset selects in the pro/cli input, because TabTarget compares the two
// as strings.
const QString kPro = QStringLiteral("PRO");
const QString kPriceNotValid = QStringLiteral("Price not valid");
const QString kPriceNotTick = QStringLiteral("Price is not in multiple of ticksize");

// Also serves as the test for "is this a leg price": callers take -1 as a sign that the input is
// something else.
int LegOfPrice(int input) {
    for (int leg = 0; leg < 3; ++leg)
        if (MultiLegOrderKeysW::LegPrice(leg) == input) return leg;
    return -1;
}

// Pads as well as rounds: 98.5 becomes "98.5000".
QString Fixed4(double value) {
    return QString::asprintf("%.4lf", value);
}

} // namespace

// --- Tab and Shift+Tab ---

win::LRESULT CMultiLegOrderWindow::OnLegTab(int input, win::WPARAM wParam, win::LPARAM notify) {
    // The key state is negative while the key is held down, so this reads Shift at the moment of
    // the Tab.
    const bool back = win::GetKeyState(win::VK_SHIFT) < 0;
    // An emptied input gets its default; a button has no text to empty.
    if (Field(input) && FieldText(input).isEmpty()) {
        if (input < kPriceWhole || (input >= kProClient && input <= kRemarks))
            ResetField(input);
        else
            RestoreFieldDefault(input);
    }
    // Comes before the checks below, so a focus set by them or by TabTarget is the last one set.
    CMDIChildView::OnNotify(wParam, notify);

    const int type = CurrentOrderType();
    // Only outright legs are converted, since a spread holds a price difference. A failure drops
    // its message here and just calls ShowLegCaptions; ConvertLegForEntry is where the same
    // failure is shown as an error.
    if (const int leg = LegOfPrice(input);
        leg >= 0 && (type == kTwoLeg || type == kThreeLeg) && LegIsTBill(leg)) {
        QString message;
        if (!ConvertTBillPrice(input, &message)) ShowLegCaptions(leg, true);
    }
    if (input == kQuantity) FillCrossCurrencyQuantity();
    if (input == kAccount) {
        if (FieldIs(kAccount, IDS_ACCOUNT_PLACEHOLDER)) {
            // The next key clears the error as after any other shown error.
            m_nEntryState = 2;
            ShowError(LoadString(IDS_ORDER_ACCOUNT_MISSING),
                      back ? kAccountBackError : kAccountOnError);
            // Returns before TabTarget is asked, so no further focus change follows the error.
            return 1;
        }
        CheckClientAccount(0);
    }
    // TabTarget may name an input without testing it, such as kPriceWhole, hence the Usable check
    // before the focus moves.
    const int target = TabTarget(input, back);
    if (target >= 0 && Usable(target)) FocusInput(target);
    return 1;
}

// Names the input only where the order differs from the usual one; -1 leaves the focus where the
// base class handling put it. It reads the window's state and changes nothing.
int CMultiLegOrderWindow::TabTarget(int input, bool back) const {
    // Visibility relative to this window, so it also holds while the window itself is hidden. An
    // input that is shown but disabled passes here.
    const auto shown = [this](int i) {
        const QWidget* w = GetInput(i);
        return w && w->isVisibleTo(this);
    };
    const auto first = [this](std::initializer_list<int> inputs) {
        for (const int i : inputs)
            if (Usable(i)) return i;
        return -1;
    };
    // The first usable input of a range, one input left out.
    const auto firstOf = [this](int from, int to, int except) {
        // Walks the input numbers upwards, so the result depends on the order in which the inputs
        // are numbered.
        for (int i = from; i <= to; ++i)
            if (i != except && Usable(i)) return i;
        return -1;
    };
    const bool pro = FieldText(kProClient) == kPro;
    if (!back) {
        switch (input) {
        case kPriceWhole:
            return firstOf(kLeg2Side, kImmediateButton, -1);
        case kProClient:
            // A pro order goes straight to the leg's inputs, leaving out the book type; a client
            // order keeps the usual order.
            return pro ? firstOf(kSide, kPriceWhole, kBookType) : -1;
        case kParticipant:
            return firstOf(kSide, kPriceWhole, kBookType);
        case kAllOrNoneButton:
            // With the Col button unusable, the case below runs as if that button had just been
            // left.
            if (Usable(kColButton)) return kColButton;
            [[fallthrough]];
        case kColButton:
            return shown(kPriceModeList) ? kPriceModeList : firstOf(kProClient, kRemarks, -1);
        case kPriceModeList:
            return kProClient;
        default:
            return -1;
        }
    }
    // Back from the first leg's side goes to the client fields of the order line.
    const int beforeSide = pro ? kProClient : kParticipant;
    switch (input) {
    case kSide:
        return beforeSide;
    case kInstrument: {
        // Tried in this order: with the order type disabled and open/close usable, the focus goes
        // to open/close.
        const int i = first({kOrderType, kOpenClose, kSide});
        return i >= 0 ? i : beforeSide;
    }
    case kQuantity:
        // In cross-currency mode the contract inputs ahead of the quantity are disabled, so going
        // back skips them to the client fields.
        return m_bCrossCurrency || GetOperation() == PresetOp::kMultiLegModification ? beforeSide
                                                                                     : -1;
    case kProClient:
        return shown(kPriceModeList) ? kPriceModeList
               : Usable(kColButton)  ? kColButton
                                     : kAllOrNoneButton;
    case kLeg2Side:
        return kPriceWhole;
    case kLeg2Instrument: {
        const int i = first({kLeg2Cover, kLeg2OpenClose, kLeg2Side});
        return i >= 0 ? i : kPriceWhole;
    }
    case kLeg2Symbol:
        return Usable(kLeg2Instrument) ? -1 : kPriceWhole;
    case kLeg2Quantity:
        return m_bCrossCurrency ? kPriceWhole : -1;
    case kImmediateButton: {
        // The nearest usable input counts, so a two-leg order without a usable leg 3 price goes
        // back to leg 2's price.
        const int i = first({kOrderTypeList, kLeg3Price, kLeg2Price});
        if (i >= 0) return i;
        return GetOperation() == PresetOp::kSpreadOrder ? kLeg2Expiry : kPriceWhole;
    }
    case kColButton:
    case kPriceModeList:
        return kAllOrNoneButton;
    default:
        return -1;
    }
}

// Sets leg 2's quantity to the cross rate times leg 1's: rate 1.25 and quantity 100 give 125. If
// either text is no number, such as a placeholder, leg 2 keeps what it has.
void CMultiLegOrderWindow::FillCrossCurrencyQuantity() {
    if (!m_bCrossCurrency) return;
    bool rateRead = false;
    bool quantityRead = false;
    const double rate = FieldText(kCrossValue).toDouble(&rateRead);
    const double quantity = FieldText(kQuantity).toDouble(&quantityRead);
    if (!rateRead || !quantityRead) return;
    int product = 0;
    // A failed multiplication and a product that is too large both end at the cap: 2.0 times
    // 600000000 is 1200000000, which becomes 999999999.
    if (!gHandler.MultiplyAndRound(rate, quantity, product) || product > kLargestQuantity)
        product = kLargestQuantity;
    SetText(kLeg2Quantity, QString::asprintf("%d", product));
}

// --- Up and Down on the prices ---

bool CMultiLegOrderWindow::StepLegPrice(int input, bool up) {
    const int leg = LegOfPrice(input);
    if (leg < 0) return false;
    const int type = CurrentOrderType();
    const bool spread = type == kBuySpread || type == kSellSpread;
    if (!spread && type != kTwoLeg && type != kThreeLeg) return false;
    // A spread trades the price difference in leg 1's price input.
    const int steppedLeg = spread ? 0 : leg;
    const int price = LegPrice(steppedLeg);
    const QString text = FieldText(price);
    if (text == kMarketText) return false;
    const QByteArray symbol = FieldText(LegInstrument(steppedLeg) + 1).toLatin1();
    qint64 tick = 0;
    // A bill leg typed as a yield or valuation has no contract tick, so it moves by 0.0001; other
    // prices move by the contract's tick.
    if (!spread && LegIsTBill(steppedLeg) && m_strLegPriceMode != kPriceModes[0]) {
        tick = kRateStep;
    } else {
        // Starts zeroed, so a tick that is not filled in stays 0 and is refused below.
        ContractParams params{};
        gHandler.GetSymbolContractParams(symbol, params);
        tick = params.value92;
    }
    // A placeholder steps from 0.
    qint64 units = 0;
    if (!COrderRequest::PriceUnits(text.toLatin1(), units)) units = 0;
    // A price off the tick is not moved. With a tick of 25000 units, 101.0000 (1010000000) may
    // step to 101.0025, while 101.0010 leaves a remainder of 10000 and stays. Testing the tick
    // first also avoids a division by zero.
    if (tick <= 0 || units % tick != 0) return false;
    const qint64 next = up ? units + tick : units - tick;
    // Only a spread may go to zero or below, as a difference can be negative. An outright price at
    // one tick does not step down, and a placeholder can only step up.
    const bool within = up       ? next <= kLargestPriceUnits
                        : spread ? next >= -kLargestPriceUnits
                                 : next > 0;
    if (within) {
        const int decimals = std::max<int>(gHandler.GetSymbolDecimals(symbol), 0);
        SetText(price, QString::number(double(next) * 1e-7, 'f', decimals));
    }
    // Selected even when the step is refused, so the next typed character replaces the price.
    if (CGEdit* e = Field(price)) e->selectAll();
    return within;
}

// Sets the input's length and digits from the leg's symbol, so the symbol must be in place first.
// With 4 decimals the limit is 9 characters, enough for "-214.7475".
void CMultiLegOrderWindow::FitLegPriceDigits(int leg) {
    const int price = LegPrice(leg);
    CGEdit* e = Field(price);
    if (!e) return;
    const int decimals =
        std::max<int>(gHandler.GetSymbolDecimals(FieldText(LegInstrument(leg) + 1).toLatin1()), 0);
    LimitText(price, decimals + kPriceTextExtra);
    e->SetDigits(kPriceIntegerDigits, decimals);
    // The three placeholder texts are words, so they skip the numeric check.
    QString text = FieldText(price);
    // A price difference keeps its sign.
    if (text != kPriceDiffText && text != kMarketText && text != kPriceText &&
        !gHandler.ValidateNumericText(text, kPriceIntegerDigits, decimals, true, true))
        SetText(price, text);
    e->selectAll();
}

// --- treasury-bill prices ---

int CMultiLegOrderWindow::ConvertTBillPrice(int input, QString* message) {
    // An input that is no leg price returns 0 with this empty message; the other failures set a
    // text.
    message->clear();
    const int leg = LegOfPrice(input);
    if (leg < 0) return 0;
    const int instrument = LegInstrument(leg);
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(instrument).toLatin1());
    SetFieldText(key.symbol, FieldText(instrument + 1).toLatin1());
    SetFieldText(key.series, "XX");
    key.expiryDate =
        std::int32_t(gHandler.ParseExpiryDate(FieldText(instrument + 3).toLatin1().constData()));
    // With the "XX" option type, -1 names a contract that is no option.
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    key.caLevel = -1;
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0) {
        *message = LoadString(IDS_TRD_DATA_NOT_AVAILABLE);
        return 0;
    }
    const QString text = FieldText(input).trimmed();
    bool read = false;
    const double typed = text.toDouble(&read);
    // Zero is refused along with text that is no number.
    if (!read || typed == 0) {
        *message = kPriceNotValid;
        return 0;
    }
    const std::int32_t tick = contract.tickSize;
    const bool quoteMode = m_strLegPriceMode == kPriceModes[0];
    const bool yieldMode = m_strLegPriceMode == kPriceModes[1];
    double quote = typed;
    double yield = typed;
    double valuation = typed;
    if (quoteMode) {
        if (typed >= 100) {
            *message = LoadString(IDS_ORDER_PRICE_OVER_FACE_VALUE);
            return 0;
        }
        QByteArray units = text.toLatin1();
        // The tick is tested before the remainder, so a contract with a tick of zero is refused
        // instead of dividing by it.
        if (!gHandler.ToImpliedDecimalText(units) || tick <= 0 || units.toLongLong() % tick != 0) {
            *message = kPriceNotTick;
            return 0;
        }
        yield = gHandler.RoundTo4Decimals(gHandler.TBillYieldFromQuotePrice(typed));
        valuation = gHandler.RoundTo4Decimals(gHandler.TBillValuationFromQuotePrice(typed));
    } else if (yieldMode) {
        // Only the quote is rounded to the tick. The valuation comes from the typed yield, not
        // from that rounded quote, so it carries no tick rounding.
        quote = gHandler.RoundToTick(gHandler.TBillQuotePriceFromYield(typed), tick);
        valuation = gHandler.RoundTo4Decimals(gHandler.TBillValuationFromYield(typed));
    } else {
        quote = gHandler.RoundToTick(gHandler.TBillQuotePriceFromValuation(typed), tick);
        yield = gHandler.RoundTo4Decimals(gHandler.TBillYieldFromValuation(typed));
    }
    // The typed value as it is, a computed one only where it makes sense.
    const bool valuationMode = !quoteMode && !yieldMode;
    // A computed price of 100.25 shows the caption instead, while the typed one is shown
    // unconditionally.
    const auto price = [](double v, bool typedValue, const QString& placeholder) {
        return typedValue || (v > 0 && v < 100) ? Fixed4(v) : placeholder;
    };
    // Each leg has three consecutive labels: quote, yield, valuation. Leg 2's begin at
    // kLeg1QuotePrice + 3.
    const int label = kLeg1QuotePrice + leg * 3;
    SetLabelText(label, price(quote, quoteMode, kQuoteCaption));
    SetLabelText(label + 1, yieldMode || yield > 0 ? Fixed4(yield) : kYieldCaption);
    SetLabelText(label + 2, price(valuation, valuationMode, kValuationCaption));
    return 1;
}

// Returns true at once for a leg that is no bill or is priced at market, leaving the entry's price
// alone. False means the error is already shown, so the caller only has to stop.
bool CMultiLegOrderWindow::ConvertLegForEntry(int leg, int errorNumber) {
    const int price = LegPrice(leg);
    if (!LegIsTBill(leg) || FieldText(price).compare(kMarketText, Qt::CaseInsensitive) == 0)
        return true;
    QString message;
    if (!ConvertTBillPrice(price, &message)) {
        ShowLegCaptions(leg, true);
        // Leg 1's unknown contract replaces the caller's error number; other failures keep it.
        if (leg == 0 && message == LoadString(IDS_TRD_DATA_NOT_AVAILABLE))
            errorNumber = kLeg1ContractError;
        m_nEntryState = 2;
        ShowError(message, errorNumber);
        return false;
    }
    // Read from the label because the input may hold a yield or a valuation, while the entry takes
    // the quote.
    const CGLabel* quote = GetLabel(kLeg1QuotePrice + leg * 3);
    SetFieldText(m_Entry.legs[leg].price, quote->text().left(12).toLatin1());
    return true;
}
