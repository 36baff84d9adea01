#pragma once

// The exchange simulator of a benchmark, on a thread of its own: set up by the caller, then
// listening on loopback until the object ends.

#include "tools/hostsim/HostSimulator.h"

#include <QThread>

#include <functional>

class BenchExchange {
public:
    explicit BenchExchange(const std::function<void(CHostSimulator&)>& setup) {
        setup(sim);
        sim.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &sim, [this] { sim.Listen(); }, Qt::BlockingQueuedConnection);
        port = sim.InteractivePort();
    }
    ~BenchExchange() {
        QMetaObject::invokeMethod(
            &sim, [this] { sim.deleteLater(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    BenchExchange(const BenchExchange&) = delete;
    BenchExchange& operator=(const BenchExchange&) = delete;

    QThread thread;
    CHostSimulator& sim = *new CHostSimulator;
    quint16 port = 0;
};
