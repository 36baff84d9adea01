/*
 * Answers a market-by-price inquiry from the local database or from the host and shows it in a
 * market-by-price or treasury-bill window. Start also prepares the key of the contract's
 * underlying asset, which goes to the window with the result. Both sources leave their answer in
 * m_Record: the local path calls ShowResult itself, while on the host path TakeReply has to come
 * first. Unlike a task that gives up when its windows are busy, this one takes over a busy window.
 */
#include "inquiry/MbpInquiryTask.h"

#include "localdb/LocalDB.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <optional>

namespace {

constexpr int kTreasuryBillKind = 11; // the inquiry kind of the treasury-bill window
constexpr int16_t kAssetBook = 1;

int g_nNextBusyWindow = 0; // GUI thread

} // namespace

void CMbpInquiryTask::ResetWindowToggle() {
    g_nNextBusyWindow = 0;
}

int CMbpInquiryTask::Start(ContractCriteria criteria, int* answeredLocally) {
    m_Criteria = criteria;
    CInquiryTask::SetRequestKey(m_Criteria, &m_RequestKey);

    ContractRecord security{};
    // The asset key is an extra: when the security or asset is not found the inquiry goes on, with
    // whatever part of the key was filled.
    if (gLocalDB->GetSecRecordByToken(m_Criteria.token, &security) == 0) {
        m_AssetKey.token = security.assetToken;
        m_AssetKey.bookType = kAssetBook;
        m_AssetKey.auctionNumber = 0;
        AssetRecord asset{};
        if (gLocalDB->ReadAssetInfo(security.assetToken, &asset) == 0)
            m_AssetKey.dealPrice = asset.dealPrice;
    }

    *answeredLocally = 1;
    m_Record = MbpReply{};
    if (gLocalDB->GetMBPInfoFO(m_RequestKey.token, MktInfoBook::Key(m_RequestKey.bookType),
                               &m_Record) == 0) {
        m_nSource = InquirySource::kLocal;
        // The database supplies the book but the window expects a reply, so the header and token
        // are written as a host reply would have them.
        m_Record.header.transCode = TransCode::MarketByPriceReply;
        m_Record.header.errorCode = 0;
        m_Record.header.length = int16_t(sizeof m_Record);
        m_Record.token = m_RequestKey.token;
        // ShowResult returns at once without this, so it is set before the call.
        m_bReady = 1;
        ShowResult();
        return 1;
    }

    *answeredLocally = 0;
    if (!IsLoggedOn()) return 0;
    m_SendBuffer = InquiryRequests::MarketByPrice(m_RequestKey, m_Criteria);
    if (!PostToHost(&m_SendBuffer, sizeof m_SendBuffer)) return 0;
    m_bReady = 1;
    return 1;
}

bool CMbpInquiryTask::TakeReply(QByteArrayView reply) {
    const std::optional<MbpReply> record = ReadMessage<MbpReply>(reply);
    if (record) m_Record = *record;
    return record.has_value();
}

int CMbpInquiryTask::ShowResult() {
    if (!m_bReady) return 0;
    const bool bill = m_nInquiryKind == kTreasuryBillKind;
    const int kind = bill ? kWnd91TBillMBP : kWndMBP;
    CMDIChildView* view = FreeView(kind, bill ? 1 : 2);
    // Remembered because a window taken over while busy still shows another inquiry and must be
    // cleared below.
    const bool wasFree = view != nullptr;
    if (!view) {
        int slot = 0;
        if (!bill) {
            slot = g_nNextBusyWindow;
            // Alternates between 0 and 1: the first takeover uses slot 0, the next slot 1, then
            // slot 0 again. The treasury-bill kind has one slot and leaves the turn alone.
            g_nNextBusyWindow = 1 - g_nNextBusyWindow;
        }
        view = CMDIChildView::InSlot(kind, slot);
    }
    auto* window = dynamic_cast<CMbpResultView*>(view);
    if (!window) return NoWindow("Can not display more tasks");
    if (!wasFree) {
        // Wipes the former contract's figures, so that they do not stand under the new contract
        // until the posted record arrives.
        window->ClearDisplay();
        view->update();
    }
    if (CMDIChild* frame = view->GetFrame()) frame->ShowFrame(1);
    gApp.m_bAssetWindowMarker = 0;

    window->SetToken(m_RequestKey.token);
    window->InitBookType(m_RequestKey.bookType);
    window->SetRequestKey(m_AssetKey);
    window->SetContract(m_Criteria, m_nSource);
    window->SetPriceDecimals(gHandler.GetTokenDecimals(m_RequestKey.token));

    ReleaseCriteriaWindow();
    m_bReady = 0;
    return gHandler.PostDataMessage(view, Msg::HostMessage, kMarketCD, &m_Record,
                                    int(sizeof m_Record));
}
