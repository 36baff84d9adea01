// Cancelling from the spread outstanding orders window: Delete cancels the selected spread
// order, Ctrl+Delete every listed one in turn, each after the host's result of the one before.
// The host's changes to a listed order (cancellations, modifications, fills) reach the lists.

#include "inquiry/SpdOutOrdDetails.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "orders/OrderRequest.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kCannotCancel[] = "Cannot cancel order.";
constexpr int16_t kClientOrder = 1;

bool IsSpreadCancellation(int code) {
    return code == TransCode::SpreadOrderCancelled || code == TransCode::TwoLegOrderCancelled ||
           code == TransCode::ThreeLegOrderCancelled || code == TransCode::SpreadSystemCancellation;
}

} // namespace

CSpdOutOrdDetails::CancelOutcome CSpdOutOrdDetails::SendCancellation(double orderNumber,
                                                                     int clientWord) {
    COrderRequest request;
    SpreadDetailsRecord entry{};
    char text[32];
    std::snprintf(text, sizeof text, "%16.0f", orderNumber);
    // Only the local book is looked in: nothing is asked of the host for a listed order.
    COrderRequest::SetLocalOnly(1);
    const int found = request.LookupOrderNumber(QByteArrayView(text).trimmed(), &entry);
    COrderRequest::SetLocalOnly(0);
    if (!found) return kNotFound;
    entry.noCheck = SpreadOperation::kCancellation;
    entry.proClient = int16_t(clientWord >= 0 ? clientWord : entry.proClient == kClientOrder);
    if (request.ValidateSpreadLegs(&entry) != 0 || request.ValidateSecondLegPrice(&entry) != 0 ||
        request.ValidateAndSendSpreadOrder(&entry) != 0) {
        QString reason;
        int field = 0;
        if (request.GetErrorText(&reason, &field) && !reason.isEmpty()) ShowStatus(reason);
        return kRefused;
    }
    return kSent;
}

void CSpdOutOrdDetails::CancelSelectedOrder() {
    int grid = kBuyGridId, row = m_pBuy->GetCurRow();
    if (row < 0) {
        grid = kSellGridId;
        row = m_pSell->GetCurRow();
    }
    if (row < 0) {
        grid = kBuyGridId;
        row = 0;
        m_pBuy->SelectRow(0);
    }
    const double number = OrderNumberAt(grid, row);
    if (number == 0) return;
    const QByteArray account =
        List(grid)->GetItemText(row, kAccountColumn).left(10).trimmed().toLatin1();
    const QByteArrayView member = TrimmedRight(FieldText(gApp.m_Sessions[kMarketCD].m_szMemberId));
    if (SendCancellation(number, account != member ? 1 : 0) == kNotFound)
        ShowStatus(QString::fromLatin1(kCannotCancel));
}

void CSpdOutOrdDetails::CancelAllOrders() {
    const QString user = static_cast<CGEdit*>(GetInput(kUserEdit))->text();
    if (user.trimmed() != QString::number(gApp.m_Sessions[kMarketCD].m_nUserId)) {
        ShowStatus(QString::fromLatin1(kCannotCancel));
        return;
    }
    if (m_bCancelAll) return;
    for (int i = 0; i < 4; ++i) {
        m_EditsEnabled[i] = GetInput(kMemberEdit + i)->isEnabled();
        GetInput(kMemberEdit + i)->setEnabled(false);
    }
    m_CancelOrders.clear();
    for (const int grid : {kBuyGridId, kSellGridId})
        for (int row = 0; row < RowCount(grid); ++row)
            if (const double number = OrderNumberAt(grid, row); number != 0)
                m_CancelOrders.push_back(number);
    m_bCancelAll = true;
    m_nCancelIndex = 0;
    CancelNextOrder();
}

void CSpdOutOrdDetails::CancelNextOrder() {
    while (m_bCancelAll && m_nCancelIndex < int(m_CancelOrders.size())) {
        // An order that is not found, or that the order request object refuses, gets no result
        // from the host: the next one goes at once.
        if (SendCancellation(m_CancelOrders[size_t(m_nCancelIndex)], -1) == kSent) return;
        ++m_nCancelIndex;
    }
    EndCancelAll();
}

void CSpdOutOrdDetails::EndCancelAll() {
    if (!m_bCancelAll) return;
    m_bCancelAll = false;
    m_CancelOrders.clear();
    m_nCancelIndex = 0;
    for (int i = 0; i < 4; ++i)
        GetInput(kMemberEdit + i)->setEnabled(m_EditsEnabled[i]);
}

win::LRESULT CSpdOutOrdDetails::OnCancelResult(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    double number = 0;
    const bool read = gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data &&
                      int(win::HIWORD(static_cast<std::uint32_t>(wParam))) >= int(sizeof number);
    if (read) std::memcpy(&number, data, sizeof number);
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    if (!read) return 0;
    const int code = int(int16_t(win::LOWORD(static_cast<std::uint32_t>(wParam))));
    // The user's own lists are read again from the local database, which holds the change: a
    // modified or partly traded order shows what it now is, a cancelled or filled one leaves,
    // and the totals follow. A list of the host's marks a cancelled order "CXL" and leaves it
    // out of its side's total.
    if (code != TransCode::SpreadCancelRejected) {
        if (m_bOwn)
            ReadLocalOrdersAgain();
        else if (IsSpreadCancellation(code))
            MarkCancelled(number);
    }
    if (m_bCancelAll &&
        (code == TransCode::SpreadOrderCancelled || code == TransCode::SpreadCancelRejected)) {
        ++m_nCancelIndex;
        CancelNextOrder();
    }
    return 0;
}

void CSpdOutOrdDetails::MarkCancelled(double orderNumber) {
    if (orderNumber == 0) return;
    for (const int grid : {kBuyGridId, kSellGridId})
        for (int row = 0; row < RowCount(grid); ++row)
            if (OrderNumberAt(grid, row) == orderNumber) {
                CGGrid* list = List(grid);
                if (list->GetItemText(row, kCancelColumn).isEmpty()) {
                    int64_t& total = grid == kBuyGridId ? m_nBuyTotal : m_nSellTotal;
                    total -= list->GetItemText(row, kQuantityColumn).trimmed().toLongLong();
                    GetLabel(grid == kBuyGridId ? kTotalBuy : kTotalSell)
                        ->setText(QString::number(total));
                }
                list->SetItemText(row, kCancelColumn, QStringLiteral("CXL"), 1);
                list->viewport()->update();
                return;
            }
}
