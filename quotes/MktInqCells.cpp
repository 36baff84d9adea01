/*
 * Turns one market inquiry record into the label and value texts of a grid, and works out the
 * figures the record lacks. Take does the work in a fixed order: byte order first, then the
 * starting texts, the updates of the local database, the percentages, the carry cost or implied
 * volatility, and last the value cells. It relies on the criteria, the swap flag and the decimals
 * set beforehand. Values that cannot be worked out stay starred or blank instead of showing a
 * misleading number.
 */
#include "quotes/MktInqCells.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/PricingInputs.h"
#include "localdb/TmpOrdRecords.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/OptionType.h"
#include "services/PriceMove.h"
#include "shell/AppData.h"

#include <QtEndian>

#include <cmath>

namespace {

using Pair = CMktInqCells::Pair;

// Each entry is a label, its tip and whether a value belongs to it. Pair p fills columns 2p and 2p
// + 1, so "Chg. %" in row 3, pair 2, has its value in cell (3, 5); moving an entry means moving
// the matching cell in Take. The third pair of row 0 has no label but still holds the series.
constexpr std::array<std::array<Pair, 6>, CMktInqCells::kRows> kPairs{{
    {{{"INST.", "Instrument", true},
      {"SYMBOL", "Symbol", true},
      {"", "", true},
      {"EXPIRY", "Expiry", true},
      {"Strike", "Strike", true},
      {"Option", "Option", true}}},
    {{{"Sec.Stat.", "Security Status", true},
      {"Sec. Ind.", "Security Indicator", true},
      {"Close", "Closing Price", true},
      {"Open", "Opening Price", true},
      {"High", "High Price", true},
      {"Low", "Low Price", true}}},
    {{{"Life HI Pr", "Life High Price", true},
      {"Life LO Pr", "Life Low Price", true},
      {"LTT", "Last Traded Time", true},
      {"LTD", "Last Traded Date", true},
      {"LTQ", "Last Traded Quantity", true},
      {"LTP", "Last Traded Price", true}}},
    {{{"Tr.Qty.", "Traded Quantity", true},
      {"Chg.Ind", "NetChgFromCPInd", true},
      {"Chg. %", "NetChgFromCP", true},
      {"CL.OI", "Closing OI", true},
      {"Opn.OI", "Opening OI", true},
      {"Cur OI", "Current OI", true}}},
    {{{"Dy Hi OI", "Day High OI", true},
      {"Dy Lo OI", "Day Low OI", true},
      {"Life Hi OI", "Life High OI", true},
      {"Life Lo OI", "Life Low OI", true},
      {"OI Ind.", "NetChg. OI Indicator", true},
      {"Chg.%", "NetChg. OI Value Indicator", true}}},
    {{{"", "", false},
      {"CC.", "Carry Cost", true},
      {"Imp.Vol", "Implied Volatility", true},
      {"Div.", "Dividend", true},
      {"Int.", "Interest Rate", true},
      {"", "", false}}},
    // The best quantities' labels on one line, beside their values.
    {{{"", "", false},
      {"Best Buy Qty", "Best Buy Quantity", true},
      {"Buy Pr", "Buy Price", true},
      {"Sell Pr", "Sell Price", true},
      {"Best Sell Qty", "Best Sell Quantity", true},
      {"", "", false}}},
    {{{"", nullptr, false},
      {"", nullptr, false},
      {"", nullptr, false},
      {"", nullptr, false},
      {"", nullptr, false},
      {"", nullptr, false}}},
}};

constexpr int32_t kCountLimit = 1000000000;
constexpr double kHundredthsLimit = 999999.99;
// Stands for "no value" in the open interest figures and for "no strike" in a contract; 0 is a
// real value and is shown.
constexpr int32_t kMktInqCellsNone = -1;
constexpr int32_t kAto = -1;
// Tokens from 1 to this one are looked up as assets; only a contract with a higher token gets
// carry cost or volatility.
constexpr int32_t kLastAssetToken = 1000;
// Turns a stored price into a plain number for the pricing formulas: 835000000 becomes 83.5.
constexpr double kMktInqCellsPriceUnit = 1e-7;
constexpr const char* kPreOpenLetter = "p"; // first letter of "pre-opening at"

void Reverse(int32_t& v) {
    v = qbswap(v);
}

// The numbers of a reply in the host's byte order turned into local order.
void ToLocalOrder(MktInqRecord& r) {
    // Every number that Take reads has to be turned here; one left out would show with its bytes
    // reversed. The net change indicator is a single character and needs no turning.
    Reverse(r.token);
    r.status = qbswap(r.status);
    for (int32_t* v :
         {&r.volumeTradedToday, &r.lastTradedPrice, &r.lastTradeQuantity, &r.lastTradeTime,
          &r.closingPrice, &r.openingPrice, &r.highPrice, &r.lowPrice, &r.value84, &r.value88,
          &r.bestBuyPrice, &r.bestBuyQuantity, &r.bestSellPrice, &r.bestSellQuantity})
        Reverse(*v);
    for (int32_t& v : r.values)
        Reverse(v);
}

QString Latin1(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

} // namespace

const Pair& CMktInqCells::PairAt(int row, int pair) {
    return kPairs[size_t(row)][size_t(pair)];
}

const char* CMktInqCells::TipAt(int row, int column) {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return nullptr;
    // Label and value share one tip: columns 4 and 5 both lead to pair 2.
    const Pair& p = PairAt(row, column / 2);
    if (row == kRows - 1 && column % 2) return nullptr;
    return p.tip;
}

// 999999999 is still written out, 1000000000 and more is starred.
QString CMktInqCells::Count(int32_t value) {
    return value >= kCountLimit ? QString::fromLatin1(kStarred) : QString::number(value);
}

// Cuts after two decimals and does not round: 1234.9 becomes 12.349 and shows as 12.34. A caller
// that wants rounding adds 0.5 to the value first.
QString CMktInqCells::Hundredths(double value) {
    const double scaled = value * 0.01;
    if (scaled > kHundredthsLimit) return QString::fromLatin1(kStarred);
    QString text = QString::asprintf("%f", scaled);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) text.truncate(point + 3);
    return text;
}

QStringList CMktInqCells::PrintLines(const QStringList& block) {
    QStringList lines;
    for (const QString& line : block)
        lines << QString() << line;
    return lines;
}

void CMktInqCells::SetContract(const ContractCriteria& criteria, int swapFlag) {
    m_Criteria = criteria;
    m_nSwapFlag = swapFlag;
}

QString CMktInqCells::Price(int32_t value) const {
    QByteArray text;
    gHandler.FormatPriceInt(value, text, m_nDecimals, 1);
    return QString::fromLatin1(text);
}

// Resets the whole grid, so nothing of an earlier record survives in a cell that Take leaves
// alone. A pair with a value starts starred, one without starts blank.
void CMktInqCells::Layout() {
    for (int row = 0; row < kRows; ++row)
        for (int pair = 0; pair < 6; ++pair) {
            const Pair& p = PairAt(row, pair);
            m_Cells[size_t(row)][size_t(2 * pair)] = QString::fromLatin1(p.label);
            m_Cells[size_t(row)][size_t(2 * pair + 1)] =
                p.hasValue ? QString::fromLatin1(kStarred) : QString();
        }
}

// The criteria use "XX" for no series or option type and "-1" for no strike; these show as blanks.
// Only odd columns are written, the labels being in place from Layout.
void CMktInqCells::ShowContract() {
    auto& row = m_Cells[0];
    const QString series = FieldString(m_Criteria.series);
    const QString strike = FieldString(m_Criteria.strike);
    const QString option = FieldString(m_Criteria.optionType);
    row[1] = FieldString(m_Criteria.instrumentName);
    row[3] = FieldString(m_Criteria.symbol);
    row[5] = series == QLatin1String("XX") ? QString() : series;
    row[7] = FieldString(m_Criteria.expiry);
    row[9] = strike == QLatin1String("-1") ? QString() : strike;
    row[11] = option == QLatin1String("XX") ? QString() : option;
}

// The record comes by value, so turning its bytes leaves the caller's copy alone. A flag of 0
// holds for one record only.
void CMktInqCells::Take(MktInqRecord r) {
    if (m_nSwapFlag == 1)
        ToLocalOrder(r);
    else
        m_nSwapFlag = 1; // the next record is the host's unless the task says otherwise
    Layout();

    const int32_t token = r.token;
    YearHighLowRecord yearly{};
    yearly.token = token;
    yearly.yearHigh = r.value84;
    yearly.yearLow = r.value88;
    // Has to follow the byte order step, or reversed numbers would be stored. The same two values
    // are shown in row 2 as the life high and low.
    gLocalDB->UpdateYearHighLowData(token, &yearly);

    char corpAction[9] = "        ";
    gLocalDB->GetCorpActionText(token, corpAction);

    // The size of the move alone: "Chg.Ind" tells its direction.
    const double changePercent = std::fabs(PriceMoveOf(r.lastTradedPrice, r.closingPrice).percent);

    const int32_t openingOi = r.values[0], closingOi = r.values[1], currentOi = r.values[2];
    // Kept in hundredths of a percent, as Hundredths expects: from 2000 to 2500 gives 500 / 2000 *
    // 10000 = 2500, shown as 25.00. An opening figure of 0 gives 0 and avoids the division. The
    // sign is told apart by oiIndicator.
    const double oiChange =
        openingOi == 0 ? 0 : std::fabs(double(currentOi) - double(openingOi)) / openingOi * 10000;
    const char* oiIndicator = currentOi > openingOi ? "+" : currentOi == openingOi ? " " : "-";
    TmpOrdValueRecord oi{};
    oi.token = token;
    oi.value[0] = openingOi;
    oi.value[1] = closingOi;
    oi.value[2] = currentOi;
    oi.value[3] = r.values[3];
    oi.value[4] = r.values[4];
    oi.value[5] = kMktInqCellsNone;
    oi.value[6] = r.values[6];
    gLocalDB->UpdateTmpOrdValue(token, &oi, 1);

    // Status 1 or 4 shows the pre-open letter, 3 the first letter of a resource string; another
    // status leaves the cell blank, replacing the stars.
    QString status;
    if (r.status == 1 || r.status == 4)
        status = QString::fromLatin1(kPreOpenLetter);
    else if (r.status == 3)
        status = StringTable::LoadString(IDS_STATUS1_S).left(1);

    double carry = 0, volatility = 0;
    int32_t dividend = 0;
    if (token > kLastAssetToken) {
        ContractRecord contract{};
        // Set before the lookup, so a contract for which no strike is filled in counts as one
        // without a strike and takes the carry cost branch below.
        contract.strikePrice = kMktInqCellsNone;
        gLocalDB->GetSecInfoFields(token, &contract);
        QByteArray lastDay;
        gHandler.FormatHostDate(PricingDate(contract), lastDay);
        // The carry cost uses t0, the plain years to expiry; the volatility uses t, derived from
        // it for option pricing.
        const double t0 = gHandler.YearsToExpiry(lastDay.constData());
        const double t = gHandler.OptionPricingYears(t0);

        // Stays 0 when the lookup fails. With a dividend of 0 or more the test below then refuses
        // the carry cost, which remains starred.
        int32_t spot = 0;
        if (contract.assetToken >= 1 && contract.assetToken <= kLastAssetToken) {
            AssetRecord asset{};
            if (gLocalDB->ReadAssetInfo(contract.assetToken, &asset) == 0) spot = asset.dealPrice;
        } else {
            MktInfoRecord info{};
            if (gLocalDB->GetSpotFromMktInfo(contract.assetToken, &info) == 0)
                spot = info.lastTradedPrice;
        }

        DivIrateRecord typed{};
        gLocalDB->GetDivIrate(token, &typed, kMarketCD);
        dividend = typed.dividendYield;
        const int32_t interest = typed.interestRate;
        const int32_t ltp = r.lastTradedPrice;

        if (contract.strikePrice == kMktInqCellsNone) {
            // The log needs a positive base: no figure once the dividend reaches the spot.
            if (double(spot) - double(dividend) > 0 && t0 != 0 && ltp > 0)
                carry = gHandler.ContinuousRate(dividend, spot, ltp, t0);
        } else {
            // A typed interest rate wins; when it is 0 and the option has traded, the rate from
            // the pricing inputs takes its place. A rate of 650 enters the formulas as 0.065 and
            // shows as 6.50.
            m_nDomesticRate = interest;
            if (ltp != 0) {
                const PricingInputs in = ChoosePricingInputs(*gLocalDB, contract.assetToken);
                m_nDomesticRate = interest != 0 ? interest : in.domesticRate;
                // Spot, strike and premium must be in the same unit, as the models compare them
                // with each other.
                const double S = spot * kMktInqCellsPriceUnit,
                             K = contract.strikePrice * kMktInqCellsPriceUnit,
                             P = ltp * kMktInqCellsPriceUnit;
                const double rd = m_nDomesticRate * 0.0001, rf = in.foreignRate * 0.0001;
                const bool call = OptionType::IsCall(FieldText(m_Criteria.optionType));
                // Model 'B' takes one net rate, the others both rates apart: with 0.065 and 0.05,
                // 'B' gets 0.015. Call or put follows the option type of the criteria, not the
                // contract read from the database.
                if (in.model == 'B')
                    volatility = call ? gHandler.ImpliedVolatilityCall(S, K, rd - rf, t, P)
                                      : gHandler.ImpliedVolatilityPut(S, K, rd - rf, t, P);
                else
                    volatility = call ? gHandler.ImpliedVolatilityCallTwoRate(S, K, rd, rf, t, P)
                                      : gHandler.ImpliedVolatilityPutTwoRate(S, K, rd, rf, t, P);
                // An infinite or undefined result becomes 0, which the cell below shows as stars.
                if (!std::isfinite(volatility)) volatility = 0;
            }
        }
    }

    ShowContract();
    auto cell = [this](int row, int column) -> QString& {
        return m_Cells[size_t(row)][size_t(column)];
    };
    cell(1, 1) = status;
    cell(1, 3) = Latin1(FieldText(corpAction));
    cell(1, 5) = Price(r.closingPrice);
    cell(1, 7) = Price(r.openingPrice);
    cell(1, 9) = Price(r.highPrice);
    cell(1, 11) = Price(r.lowPrice);
    cell(2, 1) = Price(r.value84);
    cell(2, 3) = Price(r.value88);
    // Zero means no trade time; formatting it would show a date and time that never belonged to a
    // trade.
    if (r.lastTradeTime == 0) {
        cell(2, 5) = cell(2, 7) = QStringLiteral("    ");
    } else {
        QByteArray date, time;
        gHandler.FormatHostDateTime(r.lastTradeTime, &date, &time);
        cell(2, 5) = QString::fromLatin1(time.left(5));
        QByteArray day;
        gHandler.FormatHostDate(r.lastTradeTime, day);
        cell(2, 7) = QString::fromLatin1(day);
    }
    cell(2, 9) = Count(r.lastTradeQuantity);
    cell(2, 11) = Price(r.lastTradedPrice);
    cell(3, 1) = Count(r.volumeTradedToday);
    // A zero byte gives an empty text, not a string holding a null character.
    cell(3, 3) = r.netChangeIndicator ? QString(QLatin1Char(r.netChangeIndicator)) : QString();
    cell(3, 5) = QString::asprintf("%.2f", changePercent);
    // Without the test a missing figure would show as -1. The indicator and change in row 4 are
    // blanked on the opening figure, since they are measured against it.
    cell(3, 7) = closingOi == kMktInqCellsNone ? QString() : Count(closingOi);
    cell(3, 9) = openingOi == kMktInqCellsNone ? QString() : Count(openingOi);
    cell(3, 11) = Count(currentOi);
    cell(4, 1) = Count(r.values[3]);
    cell(4, 3) = Count(r.values[4]);
    cell(4, 5) = r.values[5] == kMktInqCellsNone ? QString() : QString::number(r.values[5]);
    cell(4, 7) = r.values[6] == kMktInqCellsNone ? QString() : Count(r.values[6]);
    cell(4, 9) = openingOi == kMktInqCellsNone ? QString() : QString::fromLatin1(oiIndicator);
    cell(4, 11) = openingOi == kMktInqCellsNone ? QString() : Hundredths(oiChange);
    // For this instrument the cell keeps the stars from Layout. Otherwise the carry cost is cut to
    // two decimals, not rounded: 7.259 shows as 7.25.
    if (FieldText(m_Criteria.instrumentName) != kFutIrt)
        cell(5, 3) = carry == 0 ? QString::fromLatin1(kStarred)
                                : QString::asprintf("%3.2f", std::trunc(carry * 100) * 0.01);
    // The added 0.5 makes the cut in Hundredths round: 0.2345678 becomes 2345.678 + 0.5 = 2346.178
    // and shows as 23.46, where cutting alone would give 23.45.
    cell(5, 5) =
        volatility == 0 ? QString::fromLatin1(kStarred) : Hundredths(volatility * 10000 + 0.5);
    cell(5, 7) = Hundredths(dividend);
    cell(5, 9) = Hundredths(m_nDomesticRate);
    cell(6, 3) = Count(r.bestBuyQuantity);
    cell(6, 5) = r.bestBuyPrice == kAto ? QStringLiteral("ATO") : Price(r.bestBuyPrice);
    cell(6, 7) = r.bestSellPrice == kAto ? QStringLiteral("ATO") : Price(r.bestSellPrice);
    cell(6, 9) = Count(r.bestSellQuantity);
}
