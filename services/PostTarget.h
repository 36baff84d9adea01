#pragma once

#include <cstdint>
#include <functional>

// What CGlobalHandler::PostDataMessage needs of the window it posts to.
// Stand-in for platform/win's window object, IsWindow and PostMessage until that layer exists:
// a target names its window handle (and, for network windows, its market and link), and the
// post goes through the installed poster.
class CPostTarget {
public:
    virtual ~CPostTarget() = default;
    virtual uint32_t WindowHandle() const = 0;
    // Network windows: the market index, and whether the link is TCP (X.25 links are not paced
    // by send invitations).
    virtual int GetMarketIndex() const { return -1; }
    virtual bool HasTcpLink() const { return false; }
};

// Stand-in for platform/win's IsWindow and PostMessage (see above).
struct MessagePoster {
    std::function<bool(uint32_t hwnd)> isWindow;
    std::function<bool(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)> post;
};
void SetMessagePoster(MessagePoster poster);
