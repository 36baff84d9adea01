// The common inquiry window takes the contract selected in a market watch: as the criteria it
// opens with, and (message 1272) leg by leg into a spread inquiry, which it then submits.

#include "controls/GEdit.h"
#include "inquiry/ComInquiryWnd.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "marketwatch/MarketWatch.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/SelectedContractSource.h"
#include "shell/UserTypes.h"

#include <cstring>

namespace {

QString Part(const ContractDescriptor& d, Descriptor::Field f) {
    return QString::fromLatin1(DescriptorField(d, f));
}

// The book type of a market-type letter; empty for another letter.
QString BookOfLetter(const QString& letter) {
    if (letter == QLatin1String("N")) return QStringLiteral("Regular Lot");
    if (letter == QLatin1String("O")) return QStringLiteral("Odd Lot");
    if (letter == QLatin1String("D")) return QStringLiteral("Retail Debt");
    if (letter == QLatin1String("A")) return QStringLiteral("Auction");
    return {};
}

} // namespace

// The descriptor is value-initialised before the call, so whatever the source does not write is
// zero and not a leftover of an earlier selection.
ContractDescriptor CComInquiryWnd::SelectedContract() {
    ContractDescriptor d{};
    GetCurrentSelectedContract(d);
    return d;
}

// A spread is told by its kind letter alone. FillFromSelectedContract and OnContractSelected
// branch on it before they read an instrument, because the two legs of a spread come from the
// market watch's token pair and not from this descriptor.
bool CComInquiryWnd::IsSpreadDescriptor(const ContractDescriptor& d) {
    return DescriptorField(d, Descriptor::kKind) == QByteArrayView("S");
}

// The leg is named by its instrument field: kLeg2InstrumentField addresses the second row, another
// value the first. The instrument id picks the set-up of the row, and -1 for an unknown instrument
// falls into the underlying branch.
void CComInquiryWnd::FillLegFromDescriptor(const ContractDescriptor& d, int leg, int instrumentId) {
    // A leg 2 field sits 10 places after its leg 1 twin, so one set of constants serves both rows.
    const int base = leg == kLeg2InstrumentField ? 10 : 0;
    const QString letter = Part(d, Descriptor::kKind);
    SetText(kMarketField, letter);
    SelectEditItem(kInstrumentField + base, Part(d, Descriptor::kInstrument), 0, 0);
    SetText(kSymbolField + base, Part(d, Descriptor::kSymbol));
    const QString book = BookOfLetter(letter);
    // A letter without a book type leaves the book type field as it was.
    if (!book.isEmpty()) SelectEditItem(kBookTypeField + base, book, 0, 0);
    // The letter of the book types the kind's inquiry answers for.
    if (m_nInquiryKind == kMarketByPrice || m_nInquiryKind == kTreasuryBillMbp) {
        // This runs after the raw letter went into the field: a contract with letter A or O is
        // asked for as N here, while its book type still shows Auction or Odd Lot.
        if (book == QLatin1String("Auction") || book == QLatin1String("Odd Lot"))
            SetText(kMarketField, QStringLiteral("N"));
        else if (book == QLatin1String("Retail Debt"))
            SetText(kMarketField, QStringLiteral("D"));
    } else if (m_nInquiryKind == kMarketInquiry) {
        // Unlike the branch above, this one replaces the letter in each case: D and O stay, while
        // A or an unknown letter becomes N.
        SetText(kMarketField, book == QLatin1String("Retail Debt") ? QStringLiteral("D")
                              : book == QLatin1String("Odd Lot")   ? QStringLiteral("O")
                                                                   : QStringLiteral("N"));
    }
    if (instrumentId > 1000) {
        // The set-up has to come first. It writes placeholders into the expiry and strike and
        // preselects an option type, which the descriptor's values then replace; the other way
        // round they would be lost.
        SetOptionsFields(leg);
        SetText(kExpiryField + base, Part(d, Descriptor::kExpiry));
        SetText(kStrikeField + base, Part(d, Descriptor::kStrike));
        SetText(kOptionTypeField + base, Part(d, Descriptor::kOptionType));
    } else if (instrumentId > 200) {
        SetFuturesFields(leg);
        SetText(kExpiryField + base, Part(d, Descriptor::kExpiry));
    } else {
        SetUnderlyingFields(leg);
        SetText(kSeriesField + base, Part(d, Descriptor::kSeries));
    }
}

// Both legs are looked up through the token pair the market watch keeps for its selected spread.
// When the local database is absent or does not know the pair, the fields keep what they held.
void CComInquiryWnd::FillFromSelectedSpread() {
    const int32_t* tokens = CMarketWatch::Process().spreadTokens;
    SpdContractRecord spread{};
    if (!gLocalDB || gLocalDB->GetSpdContractInfo(tokens[0], tokens[1], &spread) != 0) return;
    OrderPreset legs{};
    // The spread record is split into the texts of two legs here, and the code below copies them
    // field by field. Strikes and book types are not among the copied texts.
    gHandlerDB.FormatSpreadContractLegs(spread, legs);
    auto text = [](QByteArrayView v) { return QString::fromLatin1(v); };
    SetText(kSymbolField, text(::FieldText(legs.symbol)));
    SelectEditItem(kInstrumentField, text(::FieldText(legs.instrument)), 0, 0);
    SetText(kSeriesField, text(::FieldText(legs.series)));
    SetText(kExpiryField, text(::FieldText(legs.expiry)));
    SetText(kOptionTypeField, text(::FieldText(legs.optionType)));
    SetText(kLeg2SymbolField, text(::FieldText(legs.leg2Symbol)));
    SelectEditItem(kLeg2InstrumentField, text(::FieldText(legs.leg2Instrument)), 0, 0);
    SetText(kLeg2SeriesField, text(::FieldText(legs.leg2Series)));
    SetText(kLeg2ExpiryField, text(::FieldText(legs.leg2Expiry)));
    SetText(kLeg2OptionTypeField, text(::FieldText(legs.leg2OptionType)));
}

void CComInquiryWnd::FillFromSelectedContract() {
    const ContractDescriptor d = SelectedContract();
    if (IsSpreadDescriptor(d)) {
        // A selected spread fills the two legs of a spread inquiry, no single contract.
        if (IsSpreadKind(m_nInquiryKind) && gApp.m_Sessions[kMarketCD].m_bLoggedOn.load())
            FillFromSelectedSpread();
        // Nothing is filled when the window's kind is not a spread or the derivatives session is
        // not logged on.
        return;
    }
    InstrumentName name{};
    const QByteArrayView instrument = DescriptorField(d, Descriptor::kInstrument);
    // At most six characters are copied into the zeroed name, and a shorter instrument keeps zeros
    // behind it.
    std::memcpy(name.name, instrument.data(), std::min<size_t>(6, size_t(instrument.size())));
    InstrumentRecord record{};
    const bool known = gLocalDB && gLocalDB->GetInstrumentInfo(name, &record) == 0;
    // Spread inquiries take futures and options, whose ids start at 201. An instrument the
    // database does not know passes this test, since there is no id to compare.
    if (IsSpreadKind(m_nInquiryKind) && known && record.instrumentId < 201) {
        SetStatusText(IDS_INQ_NOT_AVAILABLE);
        return;
    }
    // Without a symbol there is no contract to show, so the criteria keep their placeholders.
    if (DescriptorField(d, Descriptor::kSymbol).isEmpty()) return;
    FillLegFromDescriptor(d, kInstrumentField, known ? record.instrumentId : -1);
}

// This differs from the market watch path in that a chain without a symbol still hands over its
// instrument, so the user has just the rest to type.
void CComInquiryWnd::FillFromOptionChain() {
    const ContractDescriptor d = SelectedContract();
    const QByteArrayView instrument = DescriptorField(d, Descriptor::kInstrument);
    if (instrument.isEmpty()) return; // no chain, or it names nothing
    InstrumentName name{};
    std::memcpy(name.name, instrument.data(), std::min<size_t>(6, size_t(instrument.size())));
    InstrumentRecord record{};
    const bool known = gLocalDB && gLocalDB->GetInstrumentInfo(name, &record) == 0;
    if (!DescriptorField(d, Descriptor::kSymbol).isEmpty()) {
        FillLegFromDescriptor(d, kInstrumentField, known ? record.instrumentId : -1);
        return;
    }
    // No leg set-up runs in this case; the market letter and the instrument are the two fields
    // touched.
    SetText(kMarketField, Part(d, Descriptor::kKind));
    SelectEditItem(kInstrumentField, Part(d, Descriptor::kInstrument), 0, 0);
}

// Tells OnContractSelected whether leg 1 is already complete. The key is built from the texts on
// screen and not from m_Criteria, which is filled later, in Submit.
bool CComInquiryWnd::Leg1IsKnownContract() const {
    auto text = [&](int field) { return FieldText(field).toLatin1(); };
    ContractKey key{};
    auto put = [](char* out, size_t size, const QByteArray& value) {
        // One byte less than the field is copied, so the zeroed key keeps its closing NUL.
        std::memcpy(out, value.constData(), std::min(size - 1, size_t(value.size())));
    };
    put(key.instrumentName, sizeof key.instrumentName, text(kInstrumentField));
    put(key.symbol, sizeof key.symbol, text(kSymbolField));
    const QByteArray series = text(kSeriesField);
    // An empty series or option type is looked up as "XX" and an empty strike as -1, the values
    // LegKey uses for futures.
    put(key.series, sizeof key.series, series.isEmpty() ? QByteArray("XX") : series);
    key.expiryDate = int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, text(kExpiryField).constData(), nullptr, nullptr)));
    const QByteArray strike = text(kStrikeField);
    key.strikePrice = -1;
    // A strike that cannot be converted makes the leg unknown, and the next selection then fills
    // leg 1 again.
    if (!strike.isEmpty() && !StrikeUnits(strike.constData(), &key.strikePrice)) return false;
    const QByteArray option = text(kOptionTypeField);
    put(key.optionType, sizeof key.optionType, option.isEmpty() ? QByteArray("XX") : option);
    ContractRecord record{};
    return gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &record, -1) == 0;
}

// The first contract picked goes into leg 1. Once leg 1 names a contract the database knows, the
// next one goes into leg 2 and the inquiry is sent if the expiries are in order. Returns 0 when
// the pick is refused, otherwise 1, also for a kind that has no legs.
int CComInquiryWnd::OnContractSelected() {
    if (!IsSpreadKind(m_nInquiryKind)) return 1;
    const ContractDescriptor d = SelectedContract();
    if (IsSpreadDescriptor(d)) {
        FillFromSelectedSpread();
        FocusField(kSymbolField);
        return 1;
    }
    const int id = gHandler.LookupInstrumentId(DescriptorField(d, Descriptor::kInstrument));
    if (id < 201) {
        SetStatusText(IDS_INQ_NOT_VALID_CONTRACT);
        return 0;
    }
    const bool hasSymbol = !DescriptorField(d, Descriptor::kSymbol).isEmpty();
    if (!Leg1IsKnownContract()) {
        if (hasSymbol) FillLegFromDescriptor(d, kInstrumentField, id);
        FocusField(kSymbolField);
        return 1;
    }
    if (hasSymbol) FillLegFromDescriptor(d, kLeg2InstrumentField, id);
    const QByteArray expiry1 = FieldText(kExpiryField).left(11).toLatin1();
    const QByteArray expiry2 = FieldText(kLeg2ExpiryField).left(11).toLatin1();
    // The expiries are stored here just for the comparison below; Submit clears the criteria and
    // reads the fields again.
    std::memset(m_Criteria[0].expiry, 0, sizeof m_Criteria[0].expiry);
    std::memcpy(m_Criteria[0].expiry, expiry1.constData(), size_t(expiry1.size()));
    std::memset(m_Criteria[1].expiry, 0, sizeof m_Criteria[1].expiry);
    std::memcpy(m_Criteria[1].expiry, expiry2.constData(), size_t(expiry2.size()));
    // Equal expiries pass. If leg 2 expires before leg 1, nothing is sent and the focus goes to
    // the leg 2 expiry.
    if (ExpiryTime(m_Criteria[1].expiry) >= ExpiryTime(m_Criteria[0].expiry)) {
        Submit();
        return 1;
    }
    SetStatusText(IDS_INQ_LATER_EXPIRY);
    FocusField(kLeg2ExpiryField);
    return 0;
}
