#pragma once

#include "inquiry/InquiryTask.h"
#include "services/MbpRecords.h"

// The spread market by price of two legs (kind 3): the local database's latest picture of the
// pair, else request 1022, whose reply the spread market-by-price window (kind 8) takes itself.
class CSpdMbpTask : public CInquiryTask {
public:
    // The results of StartSpread beside its answer.
    static constexpr int16_t kShown = 1;       // the local picture is shown
    static constexpr int16_t kRequested = 0;   // request 1022 went to the host
    static constexpr int16_t kNotRequested = -1; // it could not be sent

    int OnReply(QByteArrayView, int16_t) override { return 0; }
    int StartAlternative(ContractCriteria, int*) override { return 0; }
    int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) override;
    int Start(ContractCriteria, int*) override { return 0; }
    void TakeReply(QByteArrayView) override {}
    int ShowResult() override { return 0; }

    SpreadMbpView m_View{};
    ContractCriteria m_Legs[2]{};
};

// The spread outstanding orders of two legs (kind 5): opens the spread outstanding orders
// window (kind 31), which runs the inquiry itself.
class CSpdOrdersTask : public CInquiryTask {
public:
    int OnReply(QByteArrayView, int16_t) override { return 0; }
    int StartAlternative(ContractCriteria, int*) override { return 0; }
    int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) override;
    int Start(ContractCriteria, int*) override { return 0; }
    void TakeReply(QByteArrayView) override {}
    int ShowResult() override { return 0; }

    ContractCriteria m_Legs[2]{};
};
