#include "services/AwaitedReply.h"

#include "platform/win/Timers.h"
#include "protocol/WholePart.h"

int CAwaitedReply::s_nLimitMs = 30000;

std::int64_t CAwaitedReply::OrderKey(double orderNumber) {
    // A number beyond 64 bits (or none at all) names no order: a key that matches none.
    const std::optional<std::int64_t> key = Wire::WholePart<std::int64_t>(orderNumber);
    return key && *key != kNoKey ? *key : kNoKey + 1;
}

void CAwaitedReply::Sent(win::HWND window, std::int16_t replyCode, std::int64_t key) {
    if (m_hWindow && m_hWindow != window) win::KillTimer(m_hWindow, m_nTimerId);
    m_hWindow = window;
    m_nCode = replyCode;
    m_nKey = key;
    m_nWanted = ++m_nSent;
    Watch();
}

CAwaitedReply::Match CAwaitedReply::Take(std::int16_t code, std::int64_t key, bool last) {
    if (code != m_nCode || m_nAnswered == m_nSent) return kOther;
    const std::uint32_t serial = m_nAnswered + 1;
    const bool wanted = serial == m_nWanted;
    // Numbered as the latest request's, but about another contract or order: a stray reply
    // (one given up long ago), which moves no serial.
    if (serial == m_nSent && key != kNoKey && m_nKey != kNoKey && key != m_nKey) return kOther;
    if (last) m_nAnswered = serial;
    Watch();
    return wanted ? kCurrent : kReplaced;
}

bool CAwaitedReply::OnTimer(win::UINT_PTR id) {
    if (id != m_nTimerId) return false;
    const bool waited = Waiting();
    m_nAnswered = m_nSent;
    m_nWanted = 0;
    Watch();
    return waited;
}

void CAwaitedReply::Watch() {
    if (!m_hWindow) return;
    // The limit runs from the last sign of the host: a request sent or a packet taken.
    if (m_nAnswered != m_nSent)
        win::SetTimer(m_hWindow, m_nTimerId, win::UINT(s_nLimitMs));
    else
        win::KillTimer(m_hWindow, m_nTimerId);
}
