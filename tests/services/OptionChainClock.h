#pragma once

#include "services/GlobalHandler.h"
#include "tests/services/FixedClock.h"

// The clock of the option chain's tests: 14 Jun 2024 15:20 at the exchange.
class OptionChainChecks : public FixedClock {
protected:
    static constexpr qint64 kDay = 86400;
    void SetUp() override {
        FixedClock::SetUp();
        SetNow(ExchangeMs(2024, 6, 14, 15, 20, 0));
    }
    void TearDown() override {
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
        FixedClock::TearDown();
    }
    // 14 Jun 2024 00:00 exchange time as host time, computed apart from the code tested.
    static qint64 Today() { return ExchangeMs(2024, 6, 14, 0, 0, 0) / 1000 - 315513000; }
};
