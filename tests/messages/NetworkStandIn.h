#pragma once

// A window on the test's thread in the place of the currency-derivatives interactive network
// window: it keeps the requests posted to it (1224) and counts the replays it is asked for
// (1232).

#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QByteArray>
#include <QList>

class NetworkStandIn : public win::CMsgTarget {
public:
    NetworkStandIn() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.append(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return win::LRESULT(0);
        });
        OnMessage(Msg::ReRoute, [this](win::WPARAM, win::LPARAM) {
            ++replays;
            return win::LRESULT(0);
        });
    }
    // Takes the market's place: requests and replays come here.
    void Enter(int market) {
        gHandler.SetInteractiveWindow(market, this);
        gApp.m_hInteractiveNetworkWnd[market] = CreateHandle();
    }
    ~NetworkStandIn() override {
        for (int market = 0; market < 2; ++market)
            if (gHandler.GetInteractiveWindow(market) == this) {
                gHandler.SetInteractiveWindow(market, nullptr);
                gApp.m_hInteractiveNetworkWnd[market] = 0;
            }
    }

    // The request's start sequence (bytes 40 to 47, most significant first).
    static quint64 Start(const QByteArray& request) {
        quint64 start = 0;
        for (int i = 40; i < 48; ++i)
            start = (start << 8) | uchar(request[i]);
        return start;
    }

    QList<QByteArray> requests;
    int replays = 0;
};
