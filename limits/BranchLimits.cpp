/*
 * Supplies the branch version of the value limit page. The constructor hands the base class a
 * layout, the overrides send requests through m_pRequest, and OnReply takes the answers.
 * RequestList fetches the branch ids, SendView one branch's amounts, and Modify sends typed
 * amounts back. MakeRequest has to run before these, since they use m_pRequest unchecked.
 * m_nModifyState tells the two sources of changes apart: 1 after Modify, 2 after an upload row.
 */
#include "limits/BranchLimits.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Per row (futures buy, futures sell, options buy, options sell): the set and used amounts.
constexpr int kBranchLimitsSet[4] = {kSetFutBuy, kSetFutSell, kSetOptBuy, kSetOptSell};
constexpr int kBranchLimitsUsed[4] = {kUsedFutBuy, kUsedFutSell, kUsedOptBuy, kUsedOptSell};

// Each market is judged by its own session, so a corporate manager logged on to one market alone
// opens that market's limits and not the other's.
bool BranchLimitsOpenFor(int market) {
    const CMarketSession& s = gApp.m_Sessions[market];
    return s.m_bLoggedOn == 1 && s.m_nUserType == kUserCorpMgr;
}

CValueLimitPage::Layout BranchLimitsLayout() {
    CValueLimitPage::Layout l{};
    l.templateId = CBranchLimits::kIdTemplate;
    l.caption = "Branch Order Value Limit";
    l.kind = kWndBranchLimits;
    l.upload = CLimitUpload::Kind::Branch;
    l.listLabel = "Branch Id";
    l.listId = CBranchLimits::kIdList;
    l.okId = CBranchLimits::kIdOk;
    l.okText = "&Ok";
    l.modifyId = CBranchLimits::kIdModify;
    l.groupTitle = "Branch Limits";
    // Rows 0 and 1 are futures, 2 and 3 options, in the order of the amount tables above.
    l.rowLabels[0] = l.rowLabels[2] = "Buy Limit Value";
    l.rowLabels[1] = l.rowLabels[3] = "Sell Limit Value";
    l.branchColumns = false;
    l.futuresBoxId = 1121;
    l.optionsBoxId = 1122;
    l.optionLabelIds[0] = 1128;
    l.optionLabelIds[1] = 1130;
    l.identity = {{CBranchLimits::kIdBranchId, "Branch Id"},
                  {CBranchLimits::kIdBranchName, "Branch Name"}};
    l.uploadSaved = {1099, 1135, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1, 1092, 2};
    l.printTitle = "BRANCH ORDER VALUE LIMIT";
    l.dashes = 92;
    return l;
}

} // namespace

CBranchLimits::CBranchLimits() : CValueLimitPage(BranchLimitsLayout()) {}

CBranchLimits::~CBranchLimits() = default;

bool CBranchLimits::CDOpen() const {
    return BranchLimitsOpenFor(kMarketCD);
}

bool CBranchLimits::CMOpen() const {
    return BranchLimitsOpenFor(kMarketCM);
}

void CBranchLimits::MakeRequest() {
    m_pRequest = std::make_unique<CBranchLimitRequest>();
}

// The buttons stay off until answers arrive: OnReply enables Ok once a list is taken, ShowRecord
// enables Modify and Print once there are amounts to act on.
void CBranchLimits::RequestList() {
    EnableNewLimits(true);
    if (m_pRequest->SendBranchListRequest()) ListAsked();
    AwaitHost(LimitCode::kBranchListReply);
    m_pOk->setEnabled(false);
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(false);
}

void CBranchLimits::SendView(int32_t id) {
    m_pRequest->SendViewRequest(id);
    AwaitHost(LimitCode::kBranchViewReply);
}

bool CBranchLimits::SendUploadRow(const LimitUploadRow& row) {
    if (!m_pRequest || !m_pRequest->SendUploadRow(row)) return false;
    m_nModifyState = 2;
    return true;
}

void CBranchLimits::OnReply(QByteArrayView message) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return;
    const int16_t code = header->transCode;
    // After an upload row the state is 2, so a modify reply is dropped here and doesn't replace
    // the record on show.
    if (code == LimitCode::kBranchModifyReply && m_nModifyState != 1) return;
    if (code != LimitCode::kBranchListReply && code != LimitCode::kBranchViewReply &&
        code != LimitCode::kBranchModifyReply)
        return;
    // The code is compared first, so view and modify replies don't reach TakeListAnswer.
    if (code == LimitCode::kBranchListReply && !TakeListAnswer()) return;
    if (header->errorCode != 0) {
        m_pRequest->TakeErrorText(message);
        SetStatus(m_pRequest->m_strError);
        // Modify switched its button off when it sent the change; a refusal turns it on again so
        // the user can retry.
        if (code == LimitCode::kBranchModifyReply) m_pModify->setEnabled(true);
    } else if (code == LimitCode::kBranchListReply) {
        std::vector<int32_t> ids;
        const LimitListResult result = m_pRequest->TakeBranchList(message, ids);
        if (result == LimitListResult::Taken) {
            AddListIds(ids);
            m_pList->setFocus();
            if (m_pList->count() > 0) m_pList->setCurrentIndex(0);
            SetStatus(QString());
            m_pOk->setEnabled(true);
        } else {
            SetStatus(QString::fromLatin1(result == LimitListResult::TooLong ? kListTooLong
                                                                             : kFaultyReply));
        }
    } else {
        if (m_pRequest->TakeLimitsReply(message)) ShowRecord();
        SetStatus(code == LimitCode::kBranchModifyReply ? StringTable::LoadString(IDS_LMT_MODIFIED)
                                                        : QString());
    }
    // Refusals and faulty lists come through here too; the early returns above leave the controls
    // as they were.
    EnableUploadControls(true);
}

// Serves view and modify replies alike, showing the amounts that TakeLimitsReply has put into the
// request.
void CBranchLimits::ShowRecord() {
    const CBranchLimitRequest& q = *m_pRequest;
    SetIdentity(0, QString::number(q.m_nBranchId));
    SetIdentity(1, QString::fromLatin1(TrimmedFieldText(q.m_szBranchName)));
    for (int r = 0; r < 4; ++r)
        ShowRow(r, q.m_dAmounts[kBranchLimitsSet[r]], q.m_dAmounts[kBranchLimitsUsed[r]], 0, 0);
    NewLimit(0)->setFocus();
    m_pModify->setEnabled(true);
    m_pPrint->setEnabled(true);
}

void CBranchLimits::Modify() {
    CBranchLimitRequest& q = *m_pRequest;
    // Sent as typed: the host alone judges branch limits. A text that is no number changes
    // nothing.
    double values[4];
    // All four texts are read into a local array before any is stored, so a bad text in row 3
    // doesn't leave rows 0 to 2 changed in the request.
    for (int r = 0; r < 4; ++r)
        if (!NewSetLimit(r, q.m_dAmounts[kBranchLimitsSet[r]], values[r])) return;
    for (int r = 0; r < 4; ++r)
        q.m_dAmounts[kBranchLimitsSet[r]] = values[r];
    // The call takes no amounts, so the new values must already be in m_dAmounts.
    q.SendModifyRequest();
    m_nModifyState = 1;
    AwaitHost(LimitCode::kBranchModifyReply);
    m_pModify->setEnabled(false);
    m_pPrint->setEnabled(true);
}

QString CBranchLimits::PrintIdentityLine() const {
    return QString(30, QLatin1Char(' ')) + StringTable::LoadString(IDS_LMT_BRANCH_ID) + "  " +
           CellText(kIdBranchId) + "    " + StringTable::LoadString(IDS_LMT_BRANCH_NAME) + "  " +
           CellText(kIdBranchName);
}
