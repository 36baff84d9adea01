/*
 * Builds the download request and keeps it until a post succeeds. A non-empty stored request means
 * one is still waiting, and the owner's timer retries it.
 */
#include "messages/MessageDownload.h"

#include "platform/win/Timers.h"
#include "protocol/MessageHeader.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <cstring>

namespace MessageDownload {

QByteArray BuildRequest(uint64_t start, int part) {
    QByteArray request(kRequestLength, '\0');
    MessageHeader header{};
    header.twoChars[0] = part > 0 ? QByteArray::number(part).at(0) : ' ';
    header.twoChars[1] = ' ';
    header.transCode = kRequestCode;
    header.length = kRequestLength;
    std::memcpy(request.data(), &header, sizeof header);
    // Most significant byte first: a start of 0x0102 puts 01 in byte 46 and 02 in byte 47.
    for (int i = 0; i < 8; ++i)
        request[kStartOffset + i] = char(start >> (8 * (7 - i)));
    return request;
}

} // namespace MessageDownload

bool CDownloadRequestSender::Send(win::HWND owner, int market, const QByteArray& request) {
    m_nMarket = market;
    m_Request = request;
    // A timer left from an earlier failure is not stopped here; its next tick finds the request
    // empty and ends it.
    if (Post()) return true;
    gHandler.WriteApplicationLog("Message download request could not be sent; it is sent again.");
    win::SetTimer(owner, kTimerId, kRetryMs);
    return false;
}

void CDownloadRequestSender::OnTimer(win::HWND owner, bool wanted) {
    // Clearing first makes the test below stop the timer without posting.
    if (!wanted) m_Request.clear();
    if (m_Request.isEmpty() || Post()) win::KillTimer(owner, kTimerId);
}

bool CDownloadRequestSender::Post() {
    if (!gHandler.PostDataMessage(gHandler.GetInteractiveWindow(m_nMarket), Msg::SendRequest, 0,
                                  m_Request.constData(), int(m_Request.size())))
        return false;
    m_Request.clear();
    return true;
}
