#pragma once

// CInquiryTask: one inquiry of the common inquiry window on its way to the window that shows
// the answer. The window resolves the contract, makes the task for the inquiry kind and starts
// it; the task answers from the local database when it can, else sends the request to the
// host on the currency-derivatives link, and once the answer is there opens (or reuses) the
// result window and posts the answer to it as the host's reply would come. Tasks live on the
// GUI thread.

#include "inquiry/InquiryRequests.h"
#include "services/ContractCriteria.h"

#include <QByteArrayView>

#include <cstdint>

class CMDIChildView;

class CInquiryTask {
public:
    virtual ~CInquiryTask() = default;

    // Non-zero when the reply completed the task; nothing calls it.
    virtual int OnReply(QByteArrayView reply, int16_t selector) = 0;
    // Nothing calls it.
    virtual int StartAlternative(ContractCriteria criteria, int* answeredLocally) = 0;
    // The two-leg kinds: 1 started, 0 failed; result tells how the start went.
    virtual int StartSpread(const ContractCriteria legs[2], int size, int16_t* result) = 0;
    // The single-contract kinds: 1 started, 0 failed; answeredLocally 1 when the local
    // database answered.
    virtual int Start(ContractCriteria criteria, int* answeredLocally) = 0;
    // Keeps the reply's data; false, nothing kept, for a reply shorter than the task's record.
    virtual bool TakeReply(QByteArrayView reply) = 0;
    // Non-zero when the result was handed to a result window.
    virtual int ShowResult() = 0;

    // The request key of a criteria: its token, the book type code of its book-type text and
    // its auction number (0 when empty), in local order.
    static void SetRequestKey(const ContractCriteria& criteria, MbpRequest* request);

    int32_t m_nInquiryKind = 0;

    // The criteria window gives way to the result: hidden, its slot free.
    static void ReleaseCriteriaWindow();

protected:
    // The first free window of the kind among its first `limit` slots (taken: no longer free),
    // null when none is free.
    static CMDIChildView* FreeView(int kind, int limit);
    // Makes the window of a result kind through its window creator when none exists yet; false
    // when there still is none.
    static bool EnsureWindowOfKind(int kind);
    // Shows "Can not display more tasks" and answers 0.
    static int NoWindow(const char* text);
    // Posts a request to the currency-derivatives interactive network window (1224, sub-code
    // 0); non-zero when posted.
    static int PostToHost(const void* request, int length);
    // Whether the currency-derivatives market is logged on.
    static bool IsLoggedOn();
};

// The tasks of one contract (market by price, market inquiry): the operations nothing calls
// answer 1, and they are never started for two legs.
class CSingleContractTask : public CInquiryTask {
public:
    int OnReply(QByteArrayView, int16_t) override { return 1; }
    int StartAlternative(ContractCriteria, int*) override { return 1; }
    int StartSpread(const ContractCriteria*, int, int16_t*) override { return 1; }
};

// The tasks of two legs: started with StartSpread alone, and done when it returns.
class CTwoLegTask : public CInquiryTask {
public:
    int OnReply(QByteArrayView, int16_t) override { return 0; }
    int StartAlternative(ContractCriteria, int*) override { return 0; }
    int Start(ContractCriteria, int*) override { return 0; }
    bool TakeReply(QByteArrayView) override { return false; }
    int ShowResult() override { return 0; }
};
