#pragma once

// CAwaitedReply: the host reply a window waits for, so that it takes only the answer to the
// request it sent last. A reply must match three things: its transaction code; the key the
// request named, when the reply carries it back (a contract token, an order number); and the
// request's serial. Requests are numbered as they go out, and the host answers the requests of
// its link in order, so the n-th reply to come whole (its last packet, or a refusal) answers
// the n-th request: a reply owed to a request that a later one replaced is dropped when it comes,
// even when it carries nothing that tells it apart. A reply that does not come within the time
// limit is given up (a timer of the window: the window hands its WM_TIMER on), after which
// nothing is owed. Lives on the window's thread; no lock.

#include "platform/win/Win.h"

#include <cstdint>

class CAwaitedReply {
public:
    // A reply that carries no key of its request, or a request that names none.
    static constexpr std::int64_t kNoKey = INT64_MIN;
    static int s_nLimitMs; // 30 s; tests shorten it
    // What a window that says it is sending a request says when its reply was given up.
    static constexpr char kNoReplyText[] = "No reply from the host; try again.";

    enum Match : int {
        kCurrent = 0,  // the reply of the request the window waits for
        kReplaced = 1, // the reply of an earlier request, owed still: drop it
        kOther = 2,    // nothing the window asked for: drop it
    };

    // The key of an order number (a whole number of up to 16 digits).
    static std::int64_t OrderKey(double orderNumber);

    // The timer the time limit runs on: an id of the window's own timers.
    explicit CAwaitedReply(win::UINT_PTR timerId) : m_nTimerId(timerId) {}

    // A request went out from `window`, answered by `replyCode` carrying `key`; an earlier
    // request still owed a reply is replaced. Starts the time limit.
    void Sent(win::HWND window, std::int16_t replyCode, std::int64_t key = kNoKey);
    // What a message of `code` carrying `key` is. `last`: the message ends its reply (a reply
    // in one message, the last packet, a refusal). The serials move on only with a last message.
    Match Take(std::int16_t code, std::int64_t key, bool last = true);
    // Whether the window waits for the reply of its latest request.
    bool Waiting() const { return m_nWanted != 0 && m_nWanted > m_nAnswered; }
    // The window no longer wants its request's reply (closed, or starting over): the replies
    // still owed are dropped when they come.
    void Drop() { m_nWanted = 0; }
    // The window's WM_TIMER: true when `id` is the time limit's and the reply the window waited
    // for was given up (the window says so). Nothing is owed afterwards.
    bool OnTimer(win::UINT_PTR id);

private:
    void Watch();

    win::UINT_PTR m_nTimerId;
    win::HWND m_hWindow = 0;
    std::int16_t m_nCode = 0;
    std::int64_t m_nKey = kNoKey;
    std::uint32_t m_nSent = 0;     // serial of the latest request sent
    std::uint32_t m_nAnswered = 0; // serial of the latest request whose reply came whole
    std::uint32_t m_nWanted = 0;   // serial of the request the window waits for; 0 none
};
