#pragma once

// The request objects of the order value limit pages: one for the limits of a user, one for
// the limits of a branch. Each builds its page's requests, posts them to the currency-
// derivatives host, takes its page's replies apart (after checking their length) and keeps the
// last limits record the host sent, so that a modification sends the whole record back.

#include "limits/ValueLimitMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// What a list reply gave.
enum class LimitListResult { Taken, TooLong, Faulty };

// The text of an amount in lakhs as the pages show it: two decimals, leading blanks removed;
// -1.0 is "Unlimited" in a set-limit cell and empty in a used-limit cell.
QString FormatLimitAmount(double amount, bool setLimit, double unitsPerLakh = kLakhUnits);

class CUserLimitRequestBase {
public:
    virtual bool TakeLimitsReply(QByteArrayView reply) = 0;
    virtual bool SendViewRequest(int32_t userId) = 0;
    virtual LimitListResult TakeUserList(QByteArrayView reply, std::vector<int32_t>& ids) = 0;
    virtual bool SendUserListRequest() = 0;
    virtual ~CUserLimitRequestBase() = default;
    virtual void TakeErrorText(QByteArrayView reply) = 0;
    virtual bool SendModifyRequest() = 0;
    virtual bool SendUploadRow(const LimitUploadRow& row) = 0;
};

class CUserLimitRequest : public CUserLimitRequestBase {
public:
    bool TakeLimitsReply(QByteArrayView reply) override;
    bool SendViewRequest(int32_t userId) override;
    LimitListResult TakeUserList(QByteArrayView reply, std::vector<int32_t>& ids) override;
    bool SendUserListRequest() override;
    void TakeErrorText(QByteArrayView reply) override;
    bool SendModifyRequest() override;
    bool SendUploadRow(const LimitUploadRow& row) override;

    int32_t m_nUserId = 0;
    char m_szUserName[26]{};
    int32_t m_nBranchId = 0;
    double m_dAmounts[kUserAmounts]{};
    QString m_strError;
};

class CBranchLimitRequestBase {
public:
    virtual bool SendViewRequest(int32_t branchId) = 0;
    virtual bool SendModifyRequest() = 0;
    virtual bool TakeLimitsReply(QByteArrayView reply) = 0;
    virtual LimitListResult TakeBranchList(QByteArrayView reply, std::vector<int32_t>& ids) = 0;
    virtual void TakeErrorText(QByteArrayView reply) = 0;
    virtual bool SendBranchListRequest() = 0;
    virtual ~CBranchLimitRequestBase() = default;
    virtual bool SendUploadRow(const LimitUploadRow& row) = 0;
};

class CBranchLimitRequest : public CBranchLimitRequestBase {
public:
    bool SendViewRequest(int32_t branchId) override;
    bool SendModifyRequest() override;
    bool TakeLimitsReply(QByteArrayView reply) override;
    LimitListResult TakeBranchList(QByteArrayView reply, std::vector<int32_t>& ids) override;
    void TakeErrorText(QByteArrayView reply) override;
    bool SendBranchListRequest() override;
    bool SendUploadRow(const LimitUploadRow& row) override;

    int32_t m_nBranchId = 0;
    char m_szBranchName[26]{};
    double m_dAmounts[kBranchAmounts]{};
    QString m_strError;
};

// --- shared by the limit pages ---

// A typed or uploaded limit in lakhs as units of 10^-lakhDecimals lakh (kLakhDecimals on the
// value limits' wire, kCollateralLakhDecimals for collateral and capital-market limits), digit
// for digit: "1.07" is 1.07 x 10^12 exactly, equal to the host's 1.07 lakh. False for a text
// that is no number of lakhs ("", ".", "1..5", "1,500.00", a sign), which is never a limit of 0.
bool LimitLakhsToUnits(QByteArrayView text, int lakhDecimals, double& units);
// What a limit page says of a new limit typed that is no number.
constexpr char kInvalidNewLimit[] = "Invalid New Limit Value";
// The logged-on member id of the currency-derivatives session (at most five characters).
QByteArray LimitMemberId();
// Posts a finished request to the currency-derivatives host; false when it could not be posted.
bool PostLimitRequest(const void* request, int length);
// A request header: blanks in bytes 8 and 9, the code and the length, every other byte zero.
MessageHeader LimitRequestHeader(int16_t code, int length);
// The host's rejection text of a reply, cut after its last '.'.
QString LimitErrorText(QByteArrayView reply);
