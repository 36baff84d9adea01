// Cancelling from the outstanding orders list: Delete cancels the selected order, Ctrl+Delete all
// of the user's orders the criteria match; the host's confirmation marks the order "CXL".

#include "inquiry/OutstandingOrdersInq.h"

#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "orders/OrderRequest.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// This is the number of rows looked through in each grid when a confirmed order is to be marked.
constexpr int kOutstandingOrdersCancelRows = 4;
// This operation code marks an entry that cancels by criteria; a single order uses
// EntryCode::kCancellation instead.
constexpr int16_t kCancelOrders = 6;
constexpr int kFirstOptionsInstrument = 1001;

// The book type codes of the criteria's "Book Type" text.
int16_t BookCode(const QString& text) {
    struct Entry {
        const char* text;
        int16_t code;
    };
    static const Entry kBooks[] = {
        {"Regular Lot", EntryCode::kBookRegularLot},
        {"Special Terms", EntryCode::kBookSpecialTerms},
        {"SL/MIT", EntryCode::kBookStopLoss},
        {"Negotiated", EntryCode::kBookNegotiated},
        {"Odd Lot", EntryCode::kBookOddLot},
        {"Retail Debt", EntryCode::kBookRetailDebt},
        {"Auction", EntryCode::kBookAuction},
        {"MKT IF TOUCHED", EntryCode::kBookMarketIfTouched},
    };
    // The text must match a table entry exactly, including case. The word for all books comes from
    // the string table and is tried afterwards, giving 8; a text that matches neither gives 0.
    for (const Entry& e : kBooks)
        if (text == QLatin1String(e.text)) return e.code;
    if (text == StringTable::LoadString(IDS_SIDE_ALL)) return 8;
    return 0;
}

} // namespace

void COutstandingOrdersInq::CancelSelectedOrder() {
    if (m_nMarket != kMarketCD) return;
    const auto [grid, row] = SelectedOrder();
    // A number of 0 stands for no order in the row, so Delete on an empty row does nothing.
    const double number = OrderNumberAt(grid, row);
    if (number == 0) return;
    COrderRequest request;
    OrderEntryRecord entry{};
    entry.operation = EntryCode::kCancellation;
    char text[32];
    // The order number is held as a double. "%16.0f" prints it without fraction or exponent,
    // padded on the left to 16 characters, and trimmed() takes the padding off: 12345 is printed
    // after 11 spaces.
    std::snprintf(text, sizeof text, "%16.0f", number);
    const QByteArray book = List(grid)->GetItemText(row, kBookColumn).toLatin1();
    // The switch belongs to the class and not to this request, so it is put back right after the
    // lookup, ahead of the return for a failed one. Left on, it would reach other requests too.
    COrderRequest::SetLocalOnly(1);
    const int answer =
        TrimmedRight(QByteArrayView(book)) == StringTable::LoadString(IDS_BOOK_AU).toLatin1()
            ? request.PrepareCancelByNumber(QByteArrayView(text).trimmed(), &entry)
            : request.CheckOrderNumber(QByteArrayView(text).trimmed(), &entry);
    COrderRequest::SetLocalOnly(0);
    if (answer != 1) {
        ShowStatus(QStringLiteral("Cannot cancel order"));
        return;
    }
    // The lookup was given the whole entry to fill, so the operation is set again before the entry
    // is validated and sent.
    entry.operation = EntryCode::kCancellation;
    request.Validate(entry);
    request.Send();
}

// Fills the entry from the fields on screen and returns false when they name another branch or
// user. The entry is filled by then all the same, so a caller must go by the return value.
bool COutstandingOrdersInq::MatchingOrdersCriteria(OrderEntryRecord* entry) {
    OrderEntryRecord& e = *entry;
    e = OrderEntryRecord{};
    e.operation = kCancelOrders;
    auto text = [&](int field, int limit) { return FieldText(field).left(limit).toLatin1(); };
    const QByteArray symbol = text(kSymbolField, 10), expiry = text(kExpiryField, 11);
    // Instrument, symbol and expiry are taken together or not at all. A symbol with an empty
    // expiry gives the three placeholder texts, so the entry does not name half a contract.
    if (symbol.isEmpty() || expiry.isEmpty() || symbol == "SYMBOL") {
        SetFieldText(e.instrument, "INSTR");
        SetFieldText(e.symbol, "SYMBOL");
        SetFieldText(e.expiry, "DDMMMYYYY");
    } else {
        SetFieldText(e.instrument, text(kInstrumentField, 6));
        SetFieldText(e.symbol, symbol);
        SetFieldText(e.expiry, expiry);
    }
    InstrumentName name{};
    SetFieldText(name.name, text(kInstrumentField, 6));
    InstrumentRecord instrument{};
    // Strike and option type count only for instrument ids from 1001. Id 1000, an instrument that
    // is not found or a missing local database all give the placeholders "STRIKE" and "OP".
    const bool options = gLocalDB && gLocalDB->GetInstrumentInfo(name, &instrument) == 0 &&
                         instrument.instrumentId >= kFirstOptionsInstrument;
    if (options) {
        SetFieldText(e.strike, text(kStrikeField, 11));
        SetFieldText(e.optionType, text(kOptionTypeField, 2));
    } else {
        SetFieldText(e.strike, "STRIKE");
        SetFieldText(e.optionType, "OP");
    }
    SetFieldText(e.series, text(kSeriesField, 2));
    e.bookType = BookCode(FieldText(kBookTypeField));
    if (e.bookType == EntryCode::kBookStopLoss) e.triggerKind = EntryCode::kTriggerStopLoss;
    const QString scope = FieldText(kForField);
    e.accountKind = scope == QLatin1String("PRO")   ? EntryCode::kProprietary
                    : scope == QLatin1String("ALL") ? 4
                                                    : EntryCode::kClient;
    // "ALL CLIENT" is exactly ten characters, so the cut to ten leaves it whole for the comparison
    // below.
    const QByteArray account = text(kForField, 10);
    SetFieldText(e.accountCriterion,
                 account == "ALL CLIENT" ? QByteArrayView("ACCOUNT") : QByteArrayView(account));
    const QByteArray branch = text(kBranchField, 3), user = text(kDealerField, 5);
    SetFieldText(e.branchCriterion, branch);
    SetFieldText(e.userCriterion, user);
    // '0': open and close orders alike.
    e.selection = e.openClose = e.carriedFlag = e.criteriaFlag = '0';
    // The comparison is made on text, so for user 7 neither an empty field nor "07" passes.
    const CMarketSession& s = gApp.m_Sessions[kMarketCD];
    if (branch != QByteArray::number(s.m_nBranch) || user != QByteArray::number(s.m_nUserId)) {
        ShowStatus(QStringLiteral("Cannot cancel orders"));
        return false;
    }
    return true;
}

void COutstandingOrdersInq::CancelMatchingOrders() {
    if (m_nMarket != kMarketCD) return;
    OrderEntryRecord entry{};
    if (!MatchingOrdersCriteria(&entry)) return;
    COrderRequest request;
    CHostTransaction* host = GetHostTransaction();
    // The criteria are checked before the switch goes on, and it goes off right after the call, so
    // it covers this one cancellation.
    host->SetCancelCountSwitch(1);
    request.CancelAllOrders(entry, kWndOutstandingOrdersInq);
    host->SetCancelCountSwitch(0);
}

// The low word of wParam is the transaction code and the high word the length. lParam is a pool
// block that begins with the order number as an eight-byte double in wire order.
int COutstandingOrdersInq::OnCancelConfirmed(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    double number = 0;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    const bool read = gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data &&
                      length >= int(sizeof number);
    if (read) std::memcpy(&number, data, sizeof number);
    // The block is given back whether or not it could be read. The number has been copied out by
    // then, and data must not be used after this.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    if (!read) return 0;
    number = FromWire(number);
    // The user's own list is read again from the local database, which holds the change
    // already: a modified or partly traded order shows its new quantity and price, a cancelled,
    // closed or filled one leaves the list, and the title tells the time of the reading. A page
    // of the host marks a cancelled or closed order "CXL".
    if (ReadOwnOrdersAgain()) return 0;
    const auto code = std::int16_t(win::LOWORD(static_cast<std::uint32_t>(wParam)));
    // A modified or traded order is still open, so on a host page it gets no mark.
    if (code == TransCode::OrderModified || code == TransCode::TradeConfirmed) return 0;
    for (const int grid : {kBuyGridId, kSellGridId}) {
        for (int r = 0; r < kOutstandingOrdersCancelRows; ++r) {
            // An empty row gives number 0, so a confirmation carrying 0 must not match one. The
            // first match ends the search.
            if (OrderNumberAt(grid, r) != number || number == 0) continue;
            List(grid)->SetItemText(r, kCancelColumn, QStringLiteral("CXL"), 0);
            List(grid)->viewport()->update();
            return 0;
        }
    }
    return 0;
}

bool COutstandingOrdersInq::ReadOwnOrdersAgain() {
    // Returns false when the list cannot be read again here: no list is shown, or the page came
    // from the host. The caller then marks the row instead.
    if (m_nDisplayState != kListShown || !m_pQuery || m_bHostAsked) return false;
    OrderQueryResult page{};
    int32_t error = 0;
    // The engine writes into a local page, so m_Page is replaced only after a reading that
    // succeeded.
    if (!m_pQuery->Start(&m_Query, error, page) || error == OrderQueryError::kAwaitingHost)
        return false;
    if (page.buyCount == 0 && page.sellCount == 0) {
        // Nothing left: as a new inquiry that finds nothing.
        const bool focused = isAncestorOf(QApplication::focusWidget());
        // The focus was looked up first, because hiding the grids can move it. It goes to the
        // instrument field only if it was inside this window, so a confirmation does not pull the
        // user out of another one. HideList also drops the engine, so m_pQuery is gone from here
        // on.
        HideList();
        SetStatusText(IDS_NO_OUTSTANDING_ORDERS);
        if (focused) FocusField(kInstrumentField);
        return true;
    }
    m_Page = page;
    ShowPageAgain();
    return true;
}
