#pragma once

#include "services/ExchangeTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

// Fixture that fixes the clock the time operations read, gives them the market's clock offset
// and the exchange clock's text of its own, and restores the system clock after.
class FixedClock : public ::testing::Test {
protected:
    void SetUp() override {
        ExchangeTime::SetClockInputs(
            {[this] { return marketClockOffset; }, [this] { return clockText; }});
    }
    void TearDown() override {
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
    }
    int marketClockOffset = 0;
    QByteArray clockText;
    static void SetNow(qint64 unixMs) {
        ExchangeTime::SetClock([unixMs] { return unixMs; });
    }
};

// Unix milliseconds of an exchange-local time (UTC+05:30), computed apart from the code tested.
inline qint64 ExchangeMs(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone(19800));
    return t.toMSecsSinceEpoch();
}
