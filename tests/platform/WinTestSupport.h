#pragma once

// Helpers of the window-message tests: a target with a public message map, a worker thread
// that runs closures sent to it, an event pump with a guard time and a watchdog.

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace wintest {

// A key pressed and let go in a widget, sent at once (the right-hand Ctrl: scan code 105).
inline void PressAndRelease(QObject* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                            quint32 scan = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scan, 0, 0);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, scan, 0, 0);
    QCoreApplication::sendEvent(to, &release);
}

// Message numbers the tests use among themselves.
constexpr win::UINT MSG_RUN = win::WM_USER + 900; // lParam: const std::function<void()>*
constexpr win::UINT MSG_MARKER = win::WM_USER + 901; // DeliverPosted's marker

class Handlers : public win::CMsgTarget {
public:
    using win::CMsgTarget::OnMessage;
};
using Target = win::Final<Handlers>;

// A worker whose thread window runs the closures sent to it, on the worker.
class Worker : public win::CUIThread {
public:
    ~Worker() override { Stop(); }
    void Run(const std::function<void()>& work) {
        win::SendMessage(ThreadWindow(), MSG_RUN, 0, reinterpret_cast<win::LPARAM>(&work));
    }

protected:
    std::unique_ptr<win::CMsgTarget> CreateThreadWindow() override {
        auto window = std::make_unique<Target>();
        window->OnMessage(MSG_RUN, [](win::WPARAM, win::LPARAM work) {
            (*reinterpret_cast<const std::function<void()>*>(work))();
            return 1;
        });
        return window;
    }
};

// Runs the calling (GUI) thread's events until done() holds; false when the guard time passed
// first. A periodic wake-up lets it see conditions that other threads set without a message.
inline bool PumpUntil(const std::function<bool()>& done, int guardMs = 60000) {
    QDeadlineTimer guard(guardMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the calling (GUI) thread's events until every message posted to its targets before the
// call has been dispatched, however loaded the machine: the thread's posted messages are handled
// in the order they were posted, so a marker posted last is waited for (a single pass of the event
// loop handles only as many as fit in its time slice). False when the guard time passed first.
inline bool DeliverPosted(int guardMs = 60000) {
    Target marker;
    bool reached = false;
    marker.OnMessage(MSG_MARKER, [&reached](win::WPARAM, win::LPARAM) {
        reached = true;
        return win::LRESULT(1);
    });
    marker.CreateHandle();
    return win::PostMessage(marker.GetSafeHwnd(), MSG_MARKER, 0, 0) &&
           PumpUntil([&reached] { return reached; }, guardMs);
}

// Ends the test program with a message when its scope is not left within the guard time: the
// failure of a test whose fault is a thread waiting for ever.
class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds guard = std::chrono::seconds(60))
        : m_thread([this, what, guard] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, guard, [this] { return m_left; })) {
                  std::fprintf(stderr, "watchdog: %s did not end\n", what);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_left = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex; // guards m_left
    std::condition_variable m_cv;
    bool m_left = false;
    std::thread m_thread;
};

} // namespace wintest
