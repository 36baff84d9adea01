#pragma once

// A window of the order log's or the trade log's kind, registered as the program registers its
// logs: it records the answers it takes, the runs they came in, and whether the local database
// held each then (an order confirmation: the order's current state; a fill: its trade).

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "platform/win/MsgTarget.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/LogAnswers.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <cstring>
#include <vector>

class LogStandIn : public win::CMsgTarget {
public:
    static constexpr int16_t kMarket = 1;

    struct Taken {
        int16_t code;
        bool stored;
        int32_t fill; // of a fill, else 0
    };

    explicit LogStandIn(int kind) : m_kind(kind) {
        OnMessage(Msg::LogAnswers, [this](win::WPARAM w, win::LPARAM l) {
            const LogAnswerRun run = TakeLogAnswers(w, l);
            runs.push_back(run.size());
            for (const QByteArray& m : run)
                Take(m);
            return win::LRESULT(0);
        });
        CreateHandle();
        gApp.m_WindowKinds.Register(kind, this);
    }
    ~LogStandIn() override {
        const int slot = gApp.m_WindowKinds.FindWindowIndex(m_kind, this);
        if (slot >= 0) gApp.m_WindowKinds.Unregister(m_kind, slot);
    }
    LogStandIn(const LogStandIn&) = delete;
    LogStandIn& operator=(const LogStandIn&) = delete;

    std::vector<Taken> taken;
    std::vector<size_t> runs; // the answers of each message, in their order

private:
    void Take(QByteArrayView m) {
        int16_t code = 0;
        std::memcpy(&code, m.data() + offsetof(MessageHeader, transCode), sizeof code);
        bool stored = false;
        int32_t fill = 0;
        if (code == 2222 && m.size() >= qsizetype(sizeof(TradeMessage))) {
            TradeMessage t;
            std::memcpy(&t, m.data(), sizeof t);
            fill = FromWire(t.lFillNumber);
            const OrderTradeIndexL key{FromWire(t.lFillNumber), LatestStatus::kTrade,
                                       FromWire(t.iBuySell)};
            stored = gLocalDB->CheckForDuplicateTrade(key, kMarket) == 1;
        } else if (m.size() >= qsizetype(sizeof(OrderMessage))) {
            OrderMessage o;
            std::memcpy(&o, m.data(), sizeof o);
            const OrderTradeIndexB key = CurrentOrderKey(FromWire(o.dOrderNumber));
            OrderTradeRecord state;
            stored = gLocalDB->ReadOrderTradeIndexB(&key, &state, kMarket, 0) == 0;
        }
        taken.push_back({code, stored, fill});
    }

    int m_kind;
};
