// The host's answers that reach the order window (message 1225): read through the window's
// request object, they move its step and, with details, fill its fields through message 1250.

#include "orders/OrderRequest.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "orders/SentRequest.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/MDIChild.h"

#include <QByteArrayView>

namespace {

constexpr int kDerivativesMarket = 1;
constexpr int kAuctionNumberErrorField = 25;

} // namespace

bool COrderWindow::TakeRefusalOfSent(QByteArrayView message) {
    if (!CSentRequest::IsRefusal(message, {TransCode::OrderRejected, TransCode::CancelRejected}))
        return false;
    // Another window's, or a request's this window no longer speaks of: not this window's.
    if (m_nStepState != Complete || !m_SentRequest.TakeRefusal(message)) return true;
    // As a request that did not leave: the fields are the user's again.
    RestoreEntryFields();
    m_nStepState = Rejected;
    ShowFieldError(QString::fromLatin1(CSentRequest::kRefusedText), -1);
    return true;
}

win::LRESULT COrderWindow::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    if (!m_pPreset) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    }
    m_pPreset->market = std::int16_t(wParam & 0xFF);
    std::uint8_t* data = nullptr;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    // A closed window's frame is hidden.
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !GetFrame() ||
        GetFrame()->isHidden()) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    }

    if (TakeRefusalOfSent(QByteArrayView(reinterpret_cast<const char*>(data), length))) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 1;
    }

    // What the window is doing, for the reading of the reply.
    OrderEntryRecord probe{};
    probe.operation = m_pPreset->operation;
    probe.side = m_pPreset->side;
    const bool fieldBook = GetOperation() == PresetOp::kOrderEntry ||
                           (GetOperation() == PresetOp::kQuickCancellation && BookIs(IDS_BOOK_AU));
    probe.bookType = BookTypeCodeOf(
        fieldBook ? FieldText(kBookType) : QString::fromLatin1(::FieldText(m_pPreset->bookType)));

    constexpr int kNoAction = -1;
    int verdict = kNoAction;
    int code = 0;
    QString text;
    if (m_pPreset->market == kDerivativesMarket && m_pRequest) {
        SpreadDetailsRecord orderArea{};
        verdict = m_pRequest->InterpretReplyInto(
            QByteArrayView(reinterpret_cast<const char*>(data), length), &probe, &orderArea, &code,
            &text);
    }

    if (verdict == 1) {
        if (GetOperation() == PresetOp::kQuickCancellation && !text.isEmpty()) {
            SetStepState(AwaitingConfirm);
            SetLabelText(kPromptLine, text);
            ShowLabel(kPromptLine, true);
            for (int i = 0; i < kFieldCount; ++i)
                EnableField(i, false);
            // The fields are disabled: the window itself takes the keys that confirm or leave.
            setFocus(Qt::OtherFocusReason);
            if (code == TransCode::QuickCancelRequested) m_nStepState = Sending;
        }
        int subCode = 0;
        if (code == TransCode::ModificationDetailsReply) subCode = kModificationDetails;
        if (code == TransCode::CancellationDetailsReply) subCode = kCancellationDetails;
        if (code == TransCode::AuctionDetailsReply) subCode = kAuctionDetails;
        if (subCode)
            gHandler.PostDataMessage(this, Msg::OpenOrPreset, std::uint16_t(subCode), &probe,
                                     int(sizeof probe));
    } else if (verdict == 0) {
        ShowFieldError(text,
                       code == TransCode::AuctionDetailsReply ? kAuctionNumberErrorField : -1);
        m_nStepState = Ready;
    }
    m_bAuctionInquiryPending = 0;
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}
