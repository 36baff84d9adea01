#pragma once

#include "inquiry/InquiryRequests.h"
#include "inquiry/InquiryTask.h"
#include "services/InquiryResultViews.h"
#include "services/MboRecords.h"

// The market-by-order inquiry (kind 0): the local database's picture of the contract's orders,
// else request 1010; shown in the market-by-order window (kind 12, one of it).
class CMboInquiryTask : public CSingleContractTask {
public:
    int Start(ContractCriteria criteria, int* answeredLocally) override;
    bool TakeReply(QByteArrayView reply) override;
    int ShowResult() override;

    int m_bHostOrder = 1; // 0: the reply was built from the local database
    int m_bPending = 0;   // a result waits to be shown
    ContractCriteria m_Criteria{};
    MboRecord m_Reply{};
    MbpRequest m_RequestKey{};
    MboRequest m_Request{};

private:
    bool AnswerFromLocalDatabase();
    int SendRequest();
};
