#pragma once

// CBranchLimits: "Branch Order Value Limit" (template 189), for corporate managers: the set
// and used limits of one of the member's branches, new set limits sent as typed, print and
// upload of a file of branch limits. The window of kind 53 while it lives.

#include "limits/ValueLimitPage.h"
#include "limits/ValueLimitRequest.h"

#include <memory>

class CBranchLimits : public CValueLimitPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 189;
    static constexpr int kIdList = 1099;
    static constexpr int kIdOk = 1135;
    static constexpr int kIdModify = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdBranchId = 1100;
    static constexpr int kIdBranchName = 1101;

    CBranchLimits();
    ~CBranchLimits() override;

    CBranchLimitRequest* Request() const { return m_pRequest.get(); }
    bool SendUploadRow(const LimitUploadRow& row) override;

protected:
    bool IsManager() const override { return true; }
    bool CDOpen() const override;
    bool CMOpen() const override;
    void MakeRequest() override;
    void DropRequest() override { m_pRequest.reset(); }
    bool HasRequest() const override { return m_pRequest != nullptr; }
    void RequestList() override;
    void SendView(int32_t id) override;
    void OnReply(QByteArrayView message) override;
    void Modify() override;
    QString PrintIdentityLine() const override;

private:
    void ShowRecord();

    std::unique_ptr<CBranchLimitRequest> m_pRequest;
};
