#pragma once

// What CGlobalHandler::PostDataMessage asks of a target window that takes send requests (1224):
// its market and whether its link is TCP; only TCP links are paced by the host's send
// invitations. The interactive network windows implement it beside win::CMsgTarget.
class CHostSendTarget {
public:
    virtual ~CHostSendTarget() = default;
    virtual int GetMarketIndex() const = 0;
    virtual bool HasTcpLink() const = 0;
};
