/*
 * Shows one user's order value limits beside those of the user's branch and lets a manager change
 * them, within the widgets and control flow of CValueLimitPage. Choosing the currency-derivatives
 * market creates the request object; RequestList then asks the host for user ids or, for a dealer,
 * enters his own. OK leads to SendView, and OnReply lets the request object take in the answer
 * before ShowRecord reads it. Modify checks and sends the amounts held there. m_nModifyState tells
 * a manual change (1) from an upload row (2), which decides whether one of the modify replies is
 * accepted.
 */
#include "limits/UserLimits.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Per row (futures buy, futures sell, options buy, options sell): the amounts shown.
struct UserLimitsRowSlots {
    int set, used, branchSet, branchUsed;
};
// Indexes into m_dAmounts, which follows the host record's order (UserAmount), not the order of
// the rows on screen. Row 2, options buy, is {12, 14, 8, 10}: the record puts the branch's amounts
// before the user's.
constexpr UserLimitsRowSlots kUserLimitsRows[4] = {
    {kUserSetFutBuy, kUserUsedFutBuy, kBranchSetFutBuy, kBranchUsedFutBuy},
    {kUserSetFutSell, kUserUsedFutSell, kBranchSetFutSell, kBranchUsedFutSell},
    {kUserSetOptBuy, kUserUsedOptBuy, kBranchSetOptBuy, kBranchUsedOptBuy},
    {kUserSetOptSell, kUserUsedOptSell, kBranchSetOptSell, kBranchUsedOptSell},
};

bool UserLimitsOpenFor(int market) {
    const CMarketSession& s = gApp.m_Sessions[market];
    return s.m_bLoggedOn == 1 && (s.m_nUserType == kUserDealer || s.m_nUserType == kUserCorpMgr ||
                                  s.m_nUserType == kUserBrMgr);
}

// A free function, because the base constructor needs the finished layout before any part of
// CUserLimits exists.
CValueLimitPage::Layout UserLimitsLayout() {
    CValueLimitPage::Layout l{};
    l.templateId = CUserLimits::kIdTemplate;
    l.caption = "User Order Value Limit";
    l.kind = kWndUserLimits;
    l.upload = CLimitUpload::Kind::User;
    l.listLabel = "User Id";
    l.listId = CUserLimits::kIdList;
    l.okId = CUserLimits::kIdOk;
    l.okText = "&OK";
    l.modifyId = CUserLimits::kIdModify;
    l.groupTitle = "User Limits";
    l.rowLabels[0] = l.rowLabels[2] = "Buy Limit";
    l.rowLabels[1] = l.rowLabels[3] = "Sell Limit";
    l.branchColumns = true;
    l.futuresBoxId = 1025;
    l.optionsBoxId = 1122;
    l.optionLabelIds[0] = 1136;
    l.optionLabelIds[1] = 1052;
    // The order gives the indexes ShowRecord passes to SetIdentity: 0 id, 1 name, 2 branch.
    l.identity = {{CUserLimits::kIdUserId, "User Id"},
                  {CUserLimits::kIdUserName, "User Name"},
                  {CUserLimits::kIdBranchId, "Branch Id"}};
    // Controls that are disabled while an upload runs and then get their earlier state back: 1000
    // is the list, 1010 OK, 1011 Modify.
    l.uploadSaved = {1000, 1010, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1011, 1092};
    l.printTitle = "USER ORDER VALUE LIMIT";
    l.dashes = 90;
    return l;
}

} // namespace

CUserLimits::CUserLimits() : CValueLimitPage(UserLimitsLayout()) {}

CUserLimits::~CUserLimits() = default;

// Depends on the market now chosen, so m_nMarket must be set before MarketReset leads to
// RequestList.
bool CUserLimits::IsManager() const {
    const short type = gApp.m_Sessions[m_nMarket].m_nUserType;
    return type == kUserCorpMgr || type == kUserBrMgr;
}

bool CUserLimits::CDOpen() const {
    return UserLimitsOpenFor(kMarketCD);
}

bool CUserLimits::CMOpen() const {
    return UserLimitsOpenFor(kMarketCM);
}

void CUserLimits::MakeRequest() {
    m_pRequest = std::make_unique<CUserLimitRequest>();
}

void CUserLimits::RequestList() {
    if (IsManager()) {
        // Noted as asked only when the send succeeds, since TakeListAnswer lets a list reply
        // through only while one is awaited.
        if (m_pRequest->SendUserListRequest()) ListAsked();
        AwaitHost(LimitCode::kUserListReply);
        m_pModify->setEnabled(false);
        m_pOk->setEnabled(false);
        m_pPrint->setEnabled(false);
        EnableNewLimits(true);
        return;
    }
    // A dealer sees his own limits: no list to ask for.
    {
        // The first item put into an empty combo box becomes current by itself; the blocker keeps
        // that from running OnListChanged.
        const QSignalBlocker quiet(m_pList);
        m_pList->addItem(QString::number(gApp.m_Sessions[m_nMarket].m_nUserIdCopy));
        m_pList->setCurrentIndex(0);
    }
    m_pOk->setEnabled(true);
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(false);
    for (int r = 0; r < 4; ++r) {
        NewLimit(r)->setEnabled(false);
        Unlimited(r)->setEnabled(false);
    }
}

void CUserLimits::SendView(int32_t id) {
    m_pRequest->SendViewRequest(id);
    AwaitHost(LimitCode::kUserViewReply);
}

// Without a request object, as on the capital market side, the row counts as not sent. State 2
// makes OnReply ignore kUserModifyReplyToo until the next manual change.
bool CUserLimits::SendUploadRow(const LimitUploadRow& row) {
    if (!m_pRequest || !m_pRequest->SendUploadRow(row)) return false;
    m_nModifyState = 2;
    return true;
}

void CUserLimits::OnReply(QByteArrayView message) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return;
    const int16_t code = header->transCode;
    const bool modifyReply =
        code == LimitCode::kUserModifyReplyToo || code == LimitCode::kUserModifyReply;
    // This code answers the page only after its own Modify (state 1); kUserModifyReply is taken in
    // any state.
    if (code == LimitCode::kUserModifyReplyToo && m_nModifyState != 1) return;
    if (code != LimitCode::kUserListReply && code != LimitCode::kUserViewReply && !modifyReply)
        return;
    // The user list goes to every window that may ask for one: only the answer to this page's
    // own request is taken.
    if (code == LimitCode::kUserListReply && !TakeListAnswer()) return;
    // A rejection leaves the shown record alone. Modify was disabled when the change was sent, so
    // it is enabled again for another try.
    if (header->errorCode != 0) {
        m_pRequest->TakeErrorText(message);
        SetStatus(m_pRequest->m_strError);
        if (modifyReply) m_pModify->setEnabled(true);
        if (IsManager()) EnableUploadControls(true);
        return;
    }
    if (code == LimitCode::kUserListReply) {
        std::vector<int32_t> ids;
        const LimitListResult result = m_pRequest->TakeUserList(message, ids);
        if (result == LimitListResult::Taken) {
            AddListIds(ids);
            m_pList->setFocus();
            if (m_pList->count() > 0) m_pList->setCurrentIndex(0);
            // SetStatus moves the focus to OK if that is enabled. OK is still off when the first
            // list arrives, so the list keeps the focus it was just given.
            SetStatus(QString());
            m_pOk->setEnabled(true);
        } else {
            SetStatus(QString::fromLatin1(result == LimitListResult::TooLong ? kListTooLong
                                                                             : kFaultyReply));
        }
    } else {
        if (m_pRequest->TakeLimitsReply(message)) ShowRecord();
        SetStatus(modifyReply ? StringTable::LoadString(IDS_LMT_MODIFIED) : QString());
    }
    if (IsManager()) {
        EnableUploadControls(true);
    } else {
        // ShowRow enables the new limit field of each row that is not unlimited, so a dealer's
        // fields must be shut again after it.
        for (int r = 0; r < 4; ++r) {
            NewLimit(r)->setEnabled(false);
            Unlimited(r)->setEnabled(false);
        }
    }
}

void CUserLimits::ShowRecord() {
    const CUserLimitRequest& q = *m_pRequest;
    SetIdentity(0, QString::number(q.m_nUserId));
    SetIdentity(1, QString::fromLatin1(TrimmedFieldText(q.m_szUserName)));
    SetIdentity(2, QString::number(q.m_nBranchId));
    // Row r on screen finds its four amounts through the slot table: row 0 reads set 4, used 6,
    // branch set 0 and branch used 2.
    for (int r = 0; r < 4; ++r) {
        const UserLimitsRowSlots& s = kUserLimitsRows[r];
        ShowRow(r, q.m_dAmounts[s.set], q.m_dAmounts[s.used], q.m_dAmounts[s.branchSet],
                q.m_dAmounts[s.branchUsed]);
    }
    NewLimit(0)->setFocus();
    m_pModify->setEnabled(IsManager());
    m_pPrint->setEnabled(true);
}

// Goes through the rows in order and stops at the first that is unreadable or refused; nothing is
// sent unless all four pass. An empty field keeps the amount already held.
void CUserLimits::Modify() {
    CUserLimitRequest& q = *m_pRequest;
    for (int r = 0; r < 4; ++r) {
        const UserLimitsRowSlots& s = kUserLimitsRows[r];
        double value = 0;
        if (!NewSetLimit(r, q.m_dAmounts[s.set], value)) return;
        q.m_dAmounts[s.set] = value;
        const bool buy = r % 2 == 0;
        const bool unlimited = value == kUnlimitedAmount;
        const double used = q.m_dAmounts[s.used];
        const double branch = q.m_dAmounts[s.branchSet];
        const bool branchUnlimited = branch == kUnlimitedAmount;
        int refusal = 0;
        // Unlimited is -1, below any real amount, so it must be exempt here and needs its own
        // clause against a limited branch below. With 3 lakh used, a new limit of 2 gives 2e12 <
        // 3e12 and is refused; with a branch limit of 5, a new limit of 8 is refused too.
        if (value < used && !unlimited)
            refusal = buy ? IDS_LMT_BUY_BELOW_USED : IDS_LMT_SELL_BELOW_USED;
        else if ((branch < value && !branchUnlimited) || (unlimited && !branchUnlimited))
            refusal = buy ? IDS_LMT_BUY_OVER_BRANCH : IDS_LMT_SELL_OVER_BRANCH;
        if (refusal) {
            SetStatus(StringTable::LoadString(std::uint16_t(refusal)));
            NewLimit(r)->setFocus();
            return;
        }
    }
    q.SendModifyRequest();
    m_nModifyState = 1;
    AwaitHost(LimitCode::kUserModifyReply);
    // Stays off until the reply, so the same change is not sent twice; ShowRecord or a rejection
    // turns it on again.
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(true);
}

QString CUserLimits::PrintIdentityLine() const {
    return QString(25, QLatin1Char(' ')) + StringTable::LoadString(IDS_LMT_USER_ID) + "  " +
           CellText(kIdUserId) + "    " + StringTable::LoadString(IDS_LMT_USER_NAME) + "  " +
           CellText(kIdUserName) + "    " + QStringLiteral("Branch Id") + "  " +
           CellText(kIdBranchId);
}
