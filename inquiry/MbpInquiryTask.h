#pragma once

#include "inquiry/InquiryRequests.h"
#include "inquiry/InquiryTask.h"
#include "services/InquiryResultViews.h"
#include "services/MbpRecords.h"

// The market-by-price inquiry (kinds 1 and 11): the local database's picture of the contract's
// book, else request 1020; shown in a market-by-price window (kind 5, two of them) or the
// treasury-bill market-by-price window (kind 74).
class CMbpInquiryTask : public CSingleContractTask {
public:
    CMbpInquiryTask() = default;

    int Start(ContractCriteria criteria, int* answeredLocally) override;
    bool TakeReply(QByteArrayView reply) override;
    int ShowResult() override;

    // Which of the two market-by-price windows takes an answer when neither is free: the first
    // and the second by turns, for the whole application.
    static void ResetWindowToggle();

    int m_nSource = InquirySource::kHost;
    ContractCriteria m_Criteria{};
    MbpReply m_Record{}; // a reply 1021, or the local picture made to look like one
    MbpRequest m_RequestKey{};
    MbpRequest m_SendBuffer{};
    MbpAssetKey m_AssetKey{};
    int m_bReady = 0; // a record is loaded or a request is out, until the result is shown
};
