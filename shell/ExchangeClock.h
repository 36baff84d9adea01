#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

// The exchange's time: the workstation's clock plus an offset learnt at the first sign-on of a
// run. Ticks once a second on the thread that started it, keeping the time, its texts and the
// caption text, and asks the main frame to repaint the caption. Times are seconds since
// 1970-01-01 00:00 UTC, 64-bit; texts are in the exchange's time zone. The workstation's clock
// is the one the exchange-time operations read (tests install their own there).
class CExchangeClock {
public:
    CExchangeClock();
    virtual ~CExchangeClock();
    CExchangeClock(const CExchangeClock&) = delete;
    CExchangeClock& operator=(const CExchangeClock&) = delete;

    // Starts the once-a-second tick on the calling thread (a thread timer of its event loop);
    // Stop (or destruction), on the same thread, ends it. False when the thread cannot run
    // timers.
    bool Start();
    void Stop();

    // offset = host time as a platform time value - the workstation's time.
    void SetHostTime(std::int64_t hostTime);
    // SetHostTime the first time in the run only (the first sign-on's reply); later calls, after
    // a logoff too, change nothing. True when it set the offset.
    bool LearnHostTime(std::int64_t hostTime);
    // The workstation's time plus the offset, live.
    std::int64_t GetExchangeTime() const;
    // The time of the last tick.
    std::int64_t GetTime() const;
    // "HH:MM:SS" of the last tick.
    QString GetTimeText() const;
    // "DD Mon YYYY" of the last tick; the tick's thread only.
    QString GetDateText() const { return m_strDateText; }
    // Twelve blanks, the date text, four blanks, the time text; the tick's thread only.
    QString GetCaptionText() const { return m_strCaption; }
    std::int64_t GetOffset() const;

    // One tick: does nothing within the second of the last tick.
    void OnTick();
    void RepaintCaption(const QString& timeText);

    // Set by the main frame while it exists: repaints the caption strip from GetCaptionText.
    std::function<void()> m_fnRepaintCaption;

private:
    // Sets the offset from a host time and marks it learnt; m_offsetLock is held.
    void SetOffsetLocked(std::int64_t hostTime);

    mutable std::mutex m_textLock;   // guards m_strTimeText
    mutable std::mutex m_tickLock;   // guards m_nTickTime
    mutable std::mutex m_offsetLock; // guards m_nOffset
    std::int64_t m_nTickTime = 0;
    std::int64_t m_nOffset = 0;
    bool m_bHostTimeLearnt = false; // under m_offsetLock
    std::int64_t m_nLastSecond = 0; // the tick's thread only
    QString m_strTimeText;
    QString m_strDateText;
    QString m_strCaption;
    std::uintptr_t m_nTimerId = 0; // the tick's thread only
};
