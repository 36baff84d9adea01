#pragma once

// What the exercise and position-liquidation record handler and validator ask of the sheet they
// work for (CExPlSheet): the wait for the host, the pages' controls, the inquiry list and the
// contract the last check found. A handler or validator made without a sheet asks nothing.

#include "localdb/SecurityRecords.h"

struct ExPlCriteria;
struct ExPlListRecord;

class CExPlSheetLink {
public:
    virtual ~CExPlSheetLink() = default;
    // Ends the wait for the host: the mouse released, the cursor set back.
    virtual void EndWait() = 0;
    // Enables or disables the active page's controls from first to last (in control order).
    virtual void EnableControlRange(bool enable, int first, int last) = 0;
    // One row of the inquiry list.
    virtual void AddListRecord(const ExPlListRecord& record) = 0;
    // The criteria's contract into the inquiry page's fields.
    virtual void SetInquiryContract(const ExPlCriteria& criteria) = 0;
    // The contract the last contract check found (the sheet's copy).
    virtual ContractRecord& SelectedContract() = 0;
};

// Control ids of the entry page that the checks and answers focus, enable or disable.
namespace ExPlControl {
inline constexpr int kSave = 3;
inline constexpr int kSymbol = 1040;
inline constexpr int kAccount = 1100;
inline constexpr int kInquiryList = 1103; // the inquiry page's control the rows enable
inline constexpr int kPro = 1110;
inline constexpr int kQuantity = 1113;
inline constexpr int kRemarks = 1122;
inline constexpr int kParticipant = 1124;
inline constexpr int kModify = 1126;
inline constexpr int kDelete = 1127;
} // namespace ExPlControl
