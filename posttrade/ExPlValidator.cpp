/*
 * Checks a request against the local database, the sign-on data of the session and today's date.
 * Each check returns 1, or returns 0 through Fail, which keeps the text and the control id until
 * TakeError collects them. A later success does not clear an older failure, so the return value
 * decides and the stored text only explains it. ValidateContract also fills the contract record
 * and rewrites the strike in the criteria, so its place among the calls matters to code that reads
 * either. The sheet link is used only when a participant is not found.
 */
#include "posttrade/ExPlValidator.h"

#include "localdb/LocalDB.h"
#include "posttrade/ExPlCriteria.h"
#include "posttrade/ExPlSheetLink.h"
#include "posttrade/ExPlSession.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

namespace {

constexpr int16_t kFirstFutures = 201;
constexpr int16_t kLastFutures = 1000;
// A record with a lower token counts as no contract, even when the lookup succeeded.
constexpr int32_t kFirstToken = 1001;
constexpr int16_t kAnyCaLevel = 99;
constexpr char kNotEligible = '0';

QString LatinText(const char* text) {
    return QString::fromLatin1(text);
}

bool ClearingMemberType(int memberType) {
    return memberType == 3 || memberType == 4;
}

// Today's date at 00:00 in host time.
qint64 Today() {
    // The date is written as text and read back to drop the time of day, so comparisons with
    // contract dates work in whole days.
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    return gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr);
}

} // namespace

int16_t CExPlValidator::GetInstrumentId(const char* instrument) const {
    InstrumentName name{};
    // At most 6 characters are read, so a full field without a terminating zero is fine.
    SetFieldText(name.name, QByteArrayView(instrument, qstrnlen(instrument, 6)));
    InstrumentRecord rec{};
    if (!gLocalDB || gLocalDB->GetInstrumentInfo(name, &rec) != 0) return -1;
    return rec.instrumentId;
}

int CExPlValidator::LookupContract(const ExPlCriteria& criteria, ContractRecord* out) const {
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(criteria.instrument));
    SetFieldText(key.symbol, FieldText(criteria.symbol));
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(gHandler.ParseExpiryDate(criteria.expiry));
    // The strike as typed, converted exactly to units of 1e-7: a double scaled and cut would
    // miss "2.0014" (20013999) and "0.2507" (2506999).
    QByteArray units(FieldText(criteria.strike).toByteArray());
    const bool exact = gHandler.ToImpliedDecimalText(units);
    const qint64 strike = exact ? units.toLongLong() : 0;
    // "82.5" becomes 825000000 and is looked up with its option type. The key holds 32 bits, so
    // 214.7483647 is the largest strike that fits. An empty, zero or unreadable strike takes the
    // other branch, whose key of -1 and "XX" describes a contract without strike and option type.
    if (strike > 0 && strike <= INT32_MAX) {
        key.strikePrice = int32_t(strike);
        SetFieldText(key.optionType, FieldText(criteria.optionType));
    } else {
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
    }
    key.caLevel = kAnyCaLevel;
    // Without a local database the answer is the same as for an unknown contract.
    if (!gLocalDB) return 0;
    return gLocalDB->LDBSecurityStatusInfo(&key, out) == 0 ? 1 : 0;
}

int CExPlValidator::ValidateContract(ExPlCriteria& criteria, ContractRecord* out) {
    using namespace ExPlContract;
    const bool exercise = criteria.explKind == 1;
    const int16_t instrumentId = GetInstrumentId(criteria.instrument);
    // Tested before the lookup so that futures get their own message. An unknown instrument has id
    // -1, passes here and is left to the lookup.
    if (exercise && instrumentId >= kFirstFutures && instrumentId <= kLastFutures)
        return Fail(LatinText("Exercise not allowed for futures security"), ExPlControl::kSymbol);
    if (!LookupContract(criteria, out) || out->token < kFirstToken)
        return Fail(LatinText("Invalid Contract"), ExPlControl::kSymbol);
    // From here on the criteria hold units instead of the typed strike, also when a later check
    // fails. Another call needs the typed text again: "82.5" is now "825000000", which
    // LookupContract would scale a second time.
    SetFieldText(criteria.strike, QByteArray::number(out->strikePrice));
    if (out->marketTypes[0].eligibility == kNotEligible)
        return Fail(StringTable::LoadString(IDS_ORDER_CONTRACT_NOT_NORMAL), ExPlControl::kSymbol);
    // Choice 1 asks to exercise and choice 2 asks not to; each needs its own flag in the contract,
    // and position liquidation is tested by a third one.
    if (exercise && criteria.exerciseChoice == 1 && !ExerciseAllowed(*out))
        return Fail(LatinText("Exercise not allowed for this security"), ExPlControl::kSymbol);
    if (exercise && criteria.exerciseChoice == 2 && !DoNotExerciseAllowed(*out))
        return Fail(LatinText("Do not exercise facility not allowed for this security"),
                    ExPlControl::kSymbol);
    if (!exercise && PosLiqRestricted(*out))
        return Fail(LatinText("Pos. Liq. not allowed for this security"), ExPlControl::kSymbol);
    const qint64 today = Today();
    if (exercise && today < ExerciseStartDate(*out))
        return Fail(LatinText("Exercise Request before Exercise Start Date is not Possible"),
                    ExPlControl::kSymbol);
    // Today is midnight, so the end date itself still passes, even if it is stored with a time of
    // day.
    if (exercise && today > ExerciseEndDate(*out))
        return Fail(LatinText("Exercise Request after Exercise End Date is not Possible"),
                    ExPlControl::kSymbol);
    if (AdmissionDate(*out) > today)
        return Fail(StringTable::LoadString(IDS_ORDER_CONTRACT_NOT_ADMITTED), ExPlControl::kSymbol);
    const int32_t expelled = ExpulsionDate(*out);
    const int32_t readmitted = ReadmissionDate(*out);
    // A contract expelled on the 1st and readmitted on the 10th is refused from the 1st to the 9th
    // and passes again on the 10th. A readmission date of 0 means none is set, so the expulsion
    // lasts.
    if (expelled != 0 && expelled <= today && (readmitted == 0 || readmitted > today))
        return Fail(StringTable::LoadString(IDS_ORDER_CONTRACT_EXPELLED), ExPlControl::kSymbol);
    return 1;
}

// The error code is written on failure only; after a 1 it still holds whatever the caller had in
// it.
int CExPlValidator::ValidateQuantity(int32_t quantity, int32_t baseQuantity, int32_t regularLot,
                                     int& error) {
    const auto notLot = [&] {
        error = ExPlQuantityError::kNotLotMultiple;
        return Fail(StringTable::LoadString(IDS_ORDER_QUANTITY_NOT_LOT), ExPlControl::kQuantity);
    };
    if (quantity <= 0) {
        error = ExPlQuantityError::kMissing;
        return Fail(StringTable::LoadString(IDS_ORDER_QUANTITY_MISSING), ExPlControl::kQuantity);
    }
    if (regularLot != 0) {
        // The quantity must be the base quantity plus whole lots. With base 100 and lot 25, 150
        // leaves 50 and passes, 160 leaves 60 and fails, and 75 lies below the base and fails. The
        // subtraction is done in 64 bits so that it cannot overflow.
        const qint64 beyond = qint64(quantity) - baseQuantity;
        if (beyond < 0 || beyond % regularLot != 0) return notLot();
        return 1;
    }
    // No lot in the contract: the market's; no lot there either leaves nothing to divide by.
    const int32_t marketLot = ExPlSession().m_nDefaultLot;
    // The market's lot is applied to the whole quantity, without the base.
    if (marketLot != 0 && quantity % marketLot != 0) return notLot();
    return 1;
}

int CExPlValidator::ValidateAccount(const ExPlCriteria& criteria) {
    const QByteArrayView account = TrimmedRight(FieldText(criteria.account));
    const bool client = criteria.proCli == ExPlPro::kClient;
    // A client request may not name the member's own id as its account; the focus goes to the pro
    // control, not to the account.
    if (client && account == OwnMemberId())
        return Fail(StringTable::LoadString(IDS_ORDER_ACCOUNT_IS_MEMBER), ExPlControl::kPro);
    // Only an exercise request that is not for a client may go without an account. A leading blank
    // counts as missing, and the empty test must come first because front() needs a character.
    if ((client || criteria.explKind != 1) && (account.isEmpty() || account.front() == ' '))
        return Fail(LatinText("Account number must be entered"), ExPlControl::kAccount);
    return 1;
}

int CExPlValidator::ValidateParticipant(const ExPlCriteria& criteria, bool pro) {
    const QByteArrayView participant = TrimmedRight(FieldText(criteria.participant));
    const QByteArrayView own = OwnMemberId();
    const int memberType = ExPlSession().m_nMemberCategory;
    if (ClearingMemberType(memberType)) {
        if (participant.isEmpty())
            return Fail(StringTable::LoadString(IDS_ORDER_PARTICIPANT_INVALID),
                        ExPlControl::kParticipant);
        const QByteArrayView member = TrimmedRight(FieldText(criteria.tradingMember));
        // Letter case is ignored here but counts in the comparisons with the participant. A
        // request of another trading member passes with any participant that is not empty.
        if (member.compare(own, Qt::CaseInsensitive) != 0) return 1;
        // Type 4 may name itself without a lookup, while type 3 must be found in the database even
        // then.
        if (memberType == 4 && participant == own) return 1;
        return CheckParticipantExists(criteria.participant, pro);
    }
    if (participant == own) return 1;
    return CheckParticipantExists(criteria.participant, pro);
}

int CExPlValidator::CheckParticipantExists(const char* participant, bool pro) {
    ParticipantKey key{};
    key.market = kMarketCD;
    SetFieldText(key.participantId,
                 TrimmedRight(QByteArrayView(participant, qstrnlen(participant, 12))));
    ParticipantRecord rec{};
    if (gLocalDB && gLocalDB->GetParticpantInfo(key, &rec) == 0) return 1;
    // The result of Fail is not returned at once, because the controls still have to be set for
    // the correction: the account is closed for a pro request, and otherwise the pro control is
    // closed and the account opened.
    Fail(StringTable::LoadString(IDS_ORDER_PARTICIPANT_INVALID), ExPlControl::kParticipant);
    if (m_pSheet) {
        m_pSheet->EnableControlRange(true, ExPlControl::kQuantity, ExPlControl::kRemarks);
        if (pro) {
            m_pSheet->EnableControlRange(false, ExPlControl::kAccount, ExPlControl::kAccount);
        } else {
            m_pSheet->EnableControlRange(false, ExPlControl::kPro, ExPlControl::kPro);
            m_pSheet->EnableControlRange(true, ExPlControl::kAccount, ExPlControl::kAccount);
        }
    }
    return 0;
}

void CExPlValidator::TakeError(int& focusId, QString& text) {
    focusId = m_nFocusId;
    text = m_strError;
    // Cleared after the handover, so a second call yields 0 and an empty text instead of the same
    // failure again.
    m_nFocusId = 0;
    m_strError.clear();
}

// The 0 lets a check record its failure and leave in a single return statement.
int CExPlValidator::Fail(const QString& text, int focusId) {
    m_strError = text;
    m_nFocusId = focusId;
    return 0;
}
