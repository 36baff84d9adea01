/*
 * Derives the exchange's time from the workstation's clock and a stored offset, and turns it into
 * texts once a second. A thread timer drives OnTick, which publishes the time and its text under
 * separate locks for readers on other threads, then builds the caption and calls the repaint
 * callback. The offset has its own lock, so it can be set from another thread while the clock
 * runs.
 */
#include "shell/ExchangeClock.h"

#include "services/DateText.h"
#include "services/ExchangeTime.h"
#include "shell/HostCodes.h"

#include "platform/win/Timers.h"

namespace {
constexpr int kTickMs = 1000;
} // namespace

CExchangeClock::CExchangeClock() = default;

// Called on the tick's thread, as the timer must be killed there.
CExchangeClock::~CExchangeClock() {
    Stop();
}

bool CExchangeClock::Start() {
    // Ends an earlier timer first, so that a second Start does not leave two running. The callback
    // holds this object's address, hence the Stop in the destructor.
    Stop();
    m_nTimerId = win::SetThreadTimer(kTickMs, [this] { OnTick(); });
    return m_nTimerId != 0;
}

void CExchangeClock::Stop() {
    if (m_nTimerId != 0) win::KillThreadTimer(m_nTimerId);
    m_nTimerId = 0;
}

void CExchangeClock::SetHostTime(std::int64_t hostTime) {
    std::lock_guard guard(m_offsetLock);
    SetOffsetLocked(hostTime);
}

bool CExchangeClock::LearnHostTime(std::int64_t hostTime) {
    std::lock_guard guard(m_offsetLock);
    // SetHostTime marks the offset learnt as well, so a call after it also returns false.
    if (m_bHostTimeLearnt) return false;
    SetOffsetLocked(hostTime);
    return true;
}

void CExchangeClock::SetOffsetLocked(std::int64_t hostTime) {
    // The host's time is first brought to the Unix epoch. If that gives 1000 while the workstation
    // reads 970, the offset is 30, and a later reading of 975 yields 1005.
    m_nOffset = hostTime + kHostEpochOffset - ExchangeTime::NowUnix();
    m_bHostTimeLearnt = true;
}

std::int64_t CExchangeClock::GetOffset() const {
    std::lock_guard guard(m_offsetLock);
    return m_nOffset;
}

std::int64_t CExchangeClock::GetExchangeTime() const {
    return ExchangeTime::NowUnix() + GetOffset();
}

std::int64_t CExchangeClock::GetTime() const {
    std::lock_guard guard(m_tickLock);
    return m_nTickTime;
}

QString CExchangeClock::GetTimeText() const {
    std::lock_guard guard(m_textLock);
    return m_strTimeText;
}

void CExchangeClock::OnTick() {
    const std::int64_t now = GetExchangeTime();
    // A timer may fire twice within one second; the texts would be the same, so no repaint is
    // asked for.
    if (now == m_nLastSecond) return;
    m_nLastSecond = now;

    // The exchange's zone is a fixed offset from UTC: no daylight saving ever shifts the texts.
    const ExchangeTime::Civil local = ExchangeTime::FromUnix(now);
    const QString timeText =
        QString::asprintf("%02d:%02d:%02d", local.hour, local.minute, local.second);
    m_strDateText = QString::asprintf("%02d %.3s %04d", local.day,
                                      DateText::MonthName(local.month).constData(), local.year);
    {
        std::lock_guard guard(m_tickLock);
        m_nTickTime = now;
    }
    {
        std::lock_guard guard(m_textLock);
        m_strTimeText = timeText;
    }
    // Called with no lock held, so the callback may use the getters.
    RepaintCaption(timeText);
}

void CExchangeClock::RepaintCaption(const QString& timeText) {
    if (!m_fnRepaintCaption) return; // no main frame yet, or no longer
    // Stored before the callback runs, as that reads it through GetCaptionText.
    m_strCaption =
        QString(12, QLatin1Char(' ')) + m_strDateText + QString(4, QLatin1Char(' ')) + timeText;
    m_fnRepaintCaption();
}
