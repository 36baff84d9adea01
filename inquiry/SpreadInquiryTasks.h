#pragma once

#include "inquiry/InquiryTask.h"
#include "services/MbpRecords.h"

// The spread market by price of two legs (kind 3): the local database's latest picture of the
// pair, else request 1022, whose reply the spread market-by-price window (kind 8) takes itself.
class CSpdMbpTask : public CTwoLegTask {
public:
    // The results of StartSpread beside its answer.
    static constexpr int16_t kShown = 1;         // the local picture is shown
    static constexpr int16_t kRequested = 0;     // request 1022 went to the host
    static constexpr int16_t kNotRequested = -1; // it could not be sent

    int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) override;

    SpreadMbpView m_View{};
    ContractCriteria m_Legs[2]{};
};

// The spread outstanding orders of two legs (kind 5): opens the spread outstanding orders
// window (kind 31), which runs the inquiry itself.
class CSpdOrdersTask : public CTwoLegTask {
public:
    int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) override;

    ContractCriteria m_Legs[2]{};
};

// The spread activity log of two legs (kind 8): opens the log (kind 39), which reads the pair's
// activities from the local database itself.
class CSpdActivityTask : public CTwoLegTask {
public:
    int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) override;
};
