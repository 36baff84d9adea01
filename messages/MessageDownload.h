#pragma once

// The message-area download request (transaction 7000): after logon the work station asks the
// host for the messages of each download part (stream) after the newest one it holds. Posting
// the request can fail (no interactive network window yet, no message block free); a request
// that did not go is kept and posted again until it goes, because the replies that the network
// window holds back are passed on only when the download has ended.

#include "platform/win/Win.h"

#include <QByteArray>

#include <cstdint>

namespace MessageDownload {

inline constexpr int16_t kRequestCode = 7000;
inline constexpr int16_t kStart = 7011;   // the host starts the download
inline constexpr int16_t kMessage = 7021; // one message of the download, wrapped
inline constexpr int16_t kPartEnd = 7031; // a download part is over
inline constexpr int kRequestLength = 48;
inline constexpr int kStartOffset = 40;

// The 48-byte request, header in local order, the start sequence most-significant byte first.
// part 0 leaves header bytes 8 and 9 blank; part n writes n's first decimal digit at 8.
QByteArray BuildRequest(uint64_t start, int part);

// The 64-bit sequence of a stored message's two words (low first).
inline uint64_t Sequence(const int32_t words[2]) {
    return (uint64_t(uint32_t(words[1])) << 32) | uint32_t(words[0]);
}

} // namespace MessageDownload

// A download request on its way to the market's interactive network window. Owned by a window
// whose timer kTimerId drives the retries; lives on that window's thread.
class CDownloadRequestSender {
public:
    static constexpr uintptr_t kTimerId = 7000;
    static constexpr unsigned kRetryMs = 1000;

    // Posts the request for market; when the post fails the request is kept, the failure is
    // written to the application log and the owner's timer started. A kept earlier request
    // is replaced.
    bool Send(win::HWND owner, int market, const QByteArray& request);
    // The owner's timer: posts the kept request again; the timer stops once it went, or when
    // the request is no longer wanted (the session ended, or its download did).
    void OnTimer(win::HWND owner, bool wanted);
    bool Pending() const { return !m_Request.isEmpty(); }

private:
    bool Post();

    // The owner's thread only.
    int m_nMarket = 0;
    QByteArray m_Request; // the request that did not go yet
};
