#pragma once

// CExPlValidator: the checks of an exercise or position-liquidation request before it is sent:
// the contract exists and allows the operation today, the quantity fits its lots, the account
// and the participant suit the kind of request and the member type. Each check stops at the
// first failure with an error text and the control to focus; nothing is shown here.

#include "localdb/SecurityRecords.h"

#include <QString>

#include <cstdint>

class CExPlSheetLink;
struct ExPlCriteria;

// What the checks read of a contract record beyond its named fields.
namespace ExPlContract {
inline int32_t BaseQuantity(const ContractRecord& c) {
    return c.contractValue;
} // offset 84
inline int32_t AdmissionDate(const ContractRecord& c) {
    return c.value112;
}
inline int32_t ExpulsionDate(const ContractRecord& c) {
    return c.value116;
}
inline int32_t ReadmissionDate(const ContractRecord& c) {
    return c.value120;
}
inline int32_t ExerciseStartDate(const ContractRecord& c) {
    return c.value160;
}
inline int32_t ExerciseEndDate(const ContractRecord& c) {
    return c.value164;
}
// The contract's flags as the logon's contract stream stores them: the exercise style ('A' or
// 'E'), then exercise allowed, do-not-exercise allowed and position liquidation restricted.
inline bool ExerciseAllowed(const ContractRecord& c) {
    return c.flags[1] == 'Y';
}
inline bool DoNotExerciseAllowed(const ContractRecord& c) {
    return c.flags[2] == 'Y';
}
inline bool PosLiqRestricted(const ContractRecord& c) {
    return c.flags[3] == 'Y';
}
} // namespace ExPlContract

// Error codes of the quantity check.
namespace ExPlQuantityError {
inline constexpr int kNotLotMultiple = 529;
inline constexpr int kMissing = 1566;
} // namespace ExPlQuantityError

class CExPlValidator {
public:
    CExPlValidator() = default;
    explicit CExPlValidator(CExPlSheetLink* sheet) : m_pSheet(sheet) {}

    // The instrument's id (1-200 cash, 201-1000 futures, above options); -1 when unknown.
    int16_t GetInstrumentId(const char* instrument) const;
    // 1 with the contract of the criteria in out; 0 when there is none.
    int LookupContract(const ExPlCriteria& criteria, ContractRecord* out) const;
    // 1 valid (the criteria's strike text then holds the contract's strike in units of 1e-7);
    // 0 failed.
    int ValidateContract(ExPlCriteria& criteria, ContractRecord* out);
    int ValidateQuantity(int32_t quantity, int32_t baseQuantity, int32_t regularLot, int& error);
    int ValidateAccount(const ExPlCriteria& criteria);
    int ValidateParticipant(const ExPlCriteria& criteria, bool pro);
    int CheckParticipantExists(const char* participant, bool pro);
    // Hands over the focus id and the text of the last failure and clears both.
    void TakeError(int& focusId, QString& text);

    const QString& ErrorText() const { return m_strError; }
    int FocusId() const { return m_nFocusId; }

private:
    int Fail(const QString& text, int focusId);

    QString m_strError;
    int m_nFocusId = 0;
    CExPlSheetLink* m_pSheet = nullptr;
};
