// The outstanding-order engine's host pages: request 1040 with the boundary orders of the page
// shown and the paging action, and the page of reply 1041. The host keeps the paging position.

#include "inquiry/OrderQuery.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <climits>
#include <cstring>

int CFOOrderQuery::StartHost(int32_t& error) {
    // Book type 0 covers all books and is allowed only for the user's own orders. User 7 asking
    // for user 9 is refused with book type 0 but passes with book type 1. Both refusals here
    // return 0 with a string id in error before anything is sent.
    if (m_criteria->userId != m_userId && m_bookType == 0) {
        error = IDS_OO_ALL_BOOKS_OWN_USER_ONLY;
        return 0;
    }
    ContractRecord record{};
    if (!LookupContract(&record)) {
        error = IDS_ORDER_CONTRACT_INVALID;
        return 0;
    }
    // SendInquiry puts m_token into each request, so the token has to be set before the first call
    // and then serves the later pages too.
    m_token = record.token;
    SendInquiry(' ', error);
    return 1;
}

void CFOOrderQuery::SendInquiry(char action, int32_t& error) {
    // The flags tell what the last request asked for. A second 'H' or 'E' in a row is therefore
    // answered here with a string id, and the host is not asked again.
    if (action == 'H' && m_hostAtStart) {
        error = IDS_FIRST_PAGE_VIEWED;
        return;
    }
    if (action == 'E' && m_hostAtEnd) {
        error = IDS_END_OF_LIST;
        return;
    }
    // OnReply reads m_action to tell an empty page at an end of the list from an inquiry that
    // found nothing. Both flags are overwritten with each request, so a 'U' after an 'E' clears
    // m_hostAtEnd and a later 'E' is sent again.
    m_action = action;
    m_hostAtStart = action == 'H';
    m_hostAtEnd = action == 'E';

    const OrderInquiryCriteria& k = *m_criteria;
    OrderInquiryRequest r{};
    r.header.transCode = TransCode::OutstandingOrders;
    r.header.length = int16_t(sizeof r);
    r.userType = ToWire(m_userType);
    r.token = ToWire(m_token);
    // The clamp keeps the book type to one digit character: 3 becomes '3', 12 becomes '9' and -1
    // becomes '0'.
    r.bookType = char('0' + std::clamp<int16_t>(m_bookType, 0, 9));
    r.openClose = k.openClose;
    const QByteArrayView member = FieldText(k.memberId, sizeof r.memberId);
    std::memcpy(r.memberId, member.data(), size_t(member.size()));
    std::memcpy(r.memberId2, member.data(), size_t(member.size()));
    r.branch = ToWire(k.branch);
    r.userId = ToWire(k.userId);
    std::memcpy(r.account, k.account, sizeof r.account);
    // The account goes out padded with spaces, while the unused end of the two member fields stays
    // zero from r{}.
    std::replace(std::begin(r.account), std::end(r.account), '\0', ' ');
    r.auctionNumber = ToWire(int16_t(FieldNumber(Contract().auctionNo)));
    r.action = action;
    if (action == 'D' || action == 'U') {
        // Each side's boundary: the page's last (or first) row, or the side's remembered row
        // when the page has none on that side.
        for (int i = 0; i < 2; ++i) {
            // The two sides are paged independently. For 'D', a side showing three rows sends
            // rows[2], while a side with none sends the last row it showed earlier, so its
            // position is not lost.
            const Side& s = m_side[i];
            const OrderRow& row = s.count == 0
                                      ? (action == 'D' ? s.rememberedLast : s.rememberedFirst)
                                  : action == 'D' ? s.rows[s.count - 1]
                                                  : s.rows[0];
            // ReplyRow keeps a stop-loss order's price in TriggerPrice and leaves Price at zero,
            // so the boundary has to be read from the same member.
            const int32_t price = row.BookType == kStopLossBookType ? row.TriggerPrice : row.Price;
            // Prices of the first side travel negated: 4525 is sent as -4525. ReplyRow turns the
            // sign back, and the two must change together.
            r.price[i] = ToWire(i == 0 ? -price : price);
            r.proClient[i] = ToWire(row.ProClient);
            r.lastModified[i] = ToWire(row.LastModified);
            r.orderNumber[i] = ToWire(row.OrderNumber);
        }
    }
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    const bool posted =
        link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, &r, int(sizeof r)) != 0;
    error = posted ? OrderQueryError::kAwaitingHost : IDS_OO_REQUEST_NOT_SENT;
}

void CFOOrderQuery::OnReply(QByteArrayView message, int32_t& error, OrderQueryResult& result,
                            char (&errorText)[129]) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    const bool reply = header && header->transCode == TransCode::OutstandingOrdersReply;
    // A refusal is reported as kAwaitingHost with the host's words in errorText. OnHostReply shows
    // that text and leaves the page alone.
    if (reply && header->errorCode != 0) {
        QByteArray text;
        gHandler.GetReplyErrorTextBuf(message.data(), int(message.size()), text, 1, true);
        SetFieldText(errorText, text);
        error = OrderQueryError::kAwaitingHost;
        return;
    }
    // A reply that cannot be read leaves the page as it was, as another message does.
    const std::optional<HostPage> page = reply ? ReadReply(message) : std::nullopt;
    // Without a readable page, the sides already held decide whether there is anything to show, so
    // a list on screen is built again from the same rows.
    const bool empty = page ? page->count[0] == 0 && page->count[1] == 0
                            : m_side[0].count == 0 && m_side[1].count == 0;
    if (empty && (m_action == 'U' || m_action == 'D')) {
        // The page on screen stays, and with it the boundaries of the next request.
        error = m_action == 'U' ? IDS_FIRST_PAGE_VIEWED : IDS_END_OF_LIST;
        return;
    }
    // An empty first page is taken as well, and its zero counts let the window say that there are
    // no orders.
    if (page) TakeHostPage(*page);
    BuildResult(result);
    error = 0;
}

// Everything is read into a local HostPage and handed over only when complete, so a reply given up
// halfway leaves m_side, m_status and m_totals unchanged.
std::optional<CFOOrderQuery::HostPage> CFOOrderQuery::ReadReply(QByteArrayView message) const {
    const std::optional<OrderInquiryReply> reply = ReadMessage<OrderInquiryReply>(message);
    if (!reply) {
        gHandler.WriteApplicationLog("Outstanding orders reply of " +
                                     QByteArray::number(message.size()) +
                                     " bytes is too short; the page is kept.");
        return std::nullopt;
    }
    HostPage page;
    for (int i = 0; i < 2; ++i) {
        page.count[i] = FromWire(reply->count[i]);
        // The counts come from the message and bound the loop over rows and entry below, so a
        // negative count or one above kPageRows must be refused before either array is indexed.
        if (page.count[i] < 0 || page.count[i] > kPageRows) {
            gHandler.WriteApplicationLog("Outstanding orders reply counts " +
                                         QByteArray::number(page.count[i]) + " entries of side " +
                                         QByteArray::number(i + 1) + "; the page is kept.");
            return std::nullopt;
        }
    }
    // The decimals are needed before the rows, because ReplyRow writes the price text with them.
    page.decimals = gHandler.GetTokenDecimals(FromWire(reply->token));
    for (int i = 0; i < 4; ++i)
        page.status[i] = FromWire(reply->status[i]);
    for (int i = 0; i < 2; ++i) {
        for (int n = 0; n < page.count[i]; ++n)
            page.rows[i][n] = ReplyRow(reply->entry[i][n], int16_t(i + 1), page.decimals);
        page.total[i] = FromWire(reply->total[i]);
    }
    return page;
}

OrderRow CFOOrderQuery::ReplyRow(const OrderInquiryEntry& e, int16_t side, int decimals) const {
    OrderRow row{};
    row.UserId = FromWire(e.userId);
    row.BookType = e.bookType >= '0' && e.bookType <= '9' ? int16_t(e.bookType - '0') : 0;
    const int32_t wirePrice = FromWire(e.price);
    // The value is widened before its sign is turned. A wire price of -2147483648 becomes
    // 2147483648, which does not fit 32 bits. The row's number is then capped at 2147483647, while
    // the price text is made from the full value.
    const int64_t price = side == kBuy ? -int64_t{wirePrice} : wirePrice;
    const int32_t shown = int32_t(std::min<int64_t>(price, INT32_MAX));
    const bool stopLoss = row.BookType == kStopLossBookType;
    if (stopLoss)
        row.TriggerPrice = shown;
    else
        row.Price = shown;
    SetPriceText(row, side, stopLoss ? 0 : price, stopLoss ? price : 0, decimals);
    row.ProClient = FromWire(e.proClient);
    row.OrderNumber = FromWire(e.orderNumber);
    row.LastModified = FromWire(e.lastModified);
    row.TotalVolRemaining = FromWire(e.quantity);
    QByteArray letters;
    gHandler.BookTypeCode(row.BookType, 0, letters);
    SetFieldText(row.BookTypeText, letters);
    SetFieldText(row.AccountNumber, TrimmedRight(FieldText(e.account, sizeof e.account)));
    row.OpenClose = e.openClose;
    row.CoverUncover = 'U';
    return row;
}

void CFOOrderQuery::TakeHostPage(const HostPage& page) {
    m_priceDecimals = page.decimals;
    for (int i = 0; i < 2; ++i) {
        Side& s = m_side[i];
        std::copy(std::begin(page.rows[i]), std::end(page.rows[i]), s.rows);
        s.count = page.count[i];
        // A side without rows keeps its remembered rows, which SendInquiry uses as that side's
        // boundary. With two rows, rows[0] and rows[1] are remembered.
        if (s.count >= 1 && s.count <= 3) {
            s.rememberedFirst = s.rows[0];
            s.rememberedLast = s.rows[s.count - 1];
        }
    }
    for (int i = 0; i < 4; ++i) {
        m_status[i] = page.status[i];
        gHandler.MarketStatusLetter(m_statusLetter[i], m_status[i], 1);
    }
    m_totals = BookTotals{page.total[0], page.total[1]};
}
