/*
 * Queues posts per receiver and retries them from a single timer. Wait starts the timer with the
 * first post queued, OnTimer stops it with the last one gone, and m_nWaiting must match the
 * queues' total for that.
 */
#include "services/WaitingPosts.h"

#include "platform/win/Timers.h"

#include <QDebug>

CWaitingPosts::~CWaitingPosts() {
    if (m_hTimerOwner) win::KillTimer(m_hTimerOwner, m_nTimerId);
}

void CWaitingPosts::Wait(win::HWND owner, win::HWND to, Post post) {
    if (m_nWaiting == 0)
        qWarning() << "message blocks run short: answers wait to be posted again";
    m_waiting[to].push_back(std::move(post));
    ++m_nWaiting;
    if (!m_hTimerOwner) {
        win::SetTimer(owner, m_nTimerId, kRetryMs);
        m_hTimerOwner = owner;
    }
}

bool CWaitingPosts::OnTimer(win::HWND owner, uintptr_t id) {
    if (id != m_nTimerId || owner != m_hTimerOwner) return false;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        std::deque<Post>& posts = it->second;
        const bool gone = !win::IsWindow(it->first);
        // A gone receiver's posts are dropped uncalled; otherwise the first post returning 0 stays
        // in front, which keeps the order.
        while (!posts.empty() && (gone || posts.front()())) {
            posts.pop_front();
            --m_nWaiting;
        }
        // Send takes a key's mere presence as posts waiting, so an emptied queue must go.
        it = posts.empty() ? m_waiting.erase(it) : std::next(it);
    }
    if (m_nWaiting == 0) {
        win::KillTimer(m_hTimerOwner, m_nTimerId);
        m_hTimerOwner = 0;
        qInfo() << "message blocks to be had again: the waiting answers are posted";
    }
    return true;
}
