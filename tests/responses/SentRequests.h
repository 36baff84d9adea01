#pragma once

// A test window standing in for the interactive network window: every request posted to it is
// copied out of its pool block (which is freed) into `sent`, in the order posted.

#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

inline void KeepSentRequests(wintest::Target& network, std::vector<QByteArray>& sent) {
    network.OnMessage(Msg::SendRequest, [&sent](win::WPARAM w, win::LPARAM block) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock);
        sent.emplace_back(reinterpret_cast<const char*>(data), int(win::HIWORD(w)));
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    });
    network.CreateHandle();
}
