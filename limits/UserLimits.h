#pragma once

// CUserLimits: "User Order Value Limit" (template 194), the order value limits the host keeps
// for one user of the member, beside those of the user's branch. A dealer sees his own; a
// corporate or branch manager picks a user the host lists, changes the user's set limits
// (never below the used limit or above the branch's) and can upload a file of limits. The
// window of kind 54 while it lives.

#include "limits/ValueLimitPage.h"
#include "limits/ValueLimitRequest.h"

#include <memory>

class CUserLimits : public CValueLimitPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 194;
    static constexpr int kIdList = 1000;
    static constexpr int kIdOk = 1010;
    static constexpr int kIdModify = 1011;
    static constexpr int kIdUserId = 1095;
    static constexpr int kIdUserName = 1007;
    static constexpr int kIdBranchId = 1003;

    CUserLimits();
    ~CUserLimits() override;

    CUserLimitRequest* Request() const { return m_pRequest.get(); }
    bool SendUploadRow(const LimitUploadRow& row) override;

protected:
    bool IsManager() const override;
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

    std::unique_ptr<CUserLimitRequest> m_pRequest;
};
