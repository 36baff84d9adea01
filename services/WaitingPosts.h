#pragma once

#include "platform/win/MsgTarget.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

// The host's answers that a posting window could not post for want of a message block (their
// pools at their limit): kept per receiver in their order and posted again on a timer of the
// posting window, so that an answer comes late rather than never. A post to a receiver with
// posts waiting goes behind them; the posts waiting for a receiver that has gone go with it.
// Used on the posting window's thread only.
class CWaitingPosts {
public:
    // One post: non-zero when posted.
    using Post = std::function<int()>;
    static constexpr uint32_t kRetryMs = 50;

    // timerId: the id of the posting window's timer that OnTimer is to have.
    explicit CWaitingPosts(uintptr_t timerId) : m_nTimerId(timerId) {}
    CWaitingPosts(const CWaitingPosts&) = delete;
    CWaitingPosts& operator=(const CWaitingPosts&) = delete;
    ~CWaitingPosts();

    // Posts through `post` unless posts wait for `to`; when they do, or when the post finds no
    // block while `to` lives, what `keep()` makes (a Post that owns what it posts) waits.
    template <class Now, class Keep>
    void Send(win::HWND owner, win::HWND to, Now&& post, Keep&& keep) {
        if (!m_waiting.contains(to) && std::forward<Now>(post)()) return;
        if (win::IsWindow(to)) Wait(owner, to, std::forward<Keep>(keep)());
    }
    // The timer's turn: each receiver's posts in order, up to one that finds no block again;
    // the timer stops once nothing waits. False for another timer.
    bool OnTimer(win::HWND owner, uintptr_t id);
    size_t Waiting() const { return m_nWaiting; }

private:
    void Wait(win::HWND owner, win::HWND to, Post post);

    std::map<win::HWND, std::deque<Post>> m_waiting; // receivers with posts waiting
    size_t m_nWaiting = 0;
    uintptr_t m_nTimerId;
    win::HWND m_hTimerOwner = 0; // the window whose timer runs, 0 when none
};
