/*
 * Keeps recent message lines in a circular array of NUL-terminated slots. Add writes at
 * m_nNextSlot and moves it on, while Line and MarketOf count back from it through SlotOf, so 0
 * stays the newest line after the ring wraps.
 */
#include "messages/MessageRing.h"

#include <algorithm>
#include <cstring>

void CMessageRing::Add(QByteArrayView line, int market) {
    auto& slot = m_Lines[size_t(m_nNextSlot)];
    // A line of 200 bytes keeps 150, with the NUL at index 150.
    const size_t n = std::min<size_t>(size_t(line.size()), kSlotSize - 1);
    std::memcpy(slot.data(), line.data(), n);
    slot[n] = '\0';
    m_LineMarkets[size_t(m_nNextSlot)] = market;
    if (m_nLineCount < kLines) ++m_nLineCount;
    m_nNextSlot = int16_t((m_nNextSlot + 1) % kLines);
}

int CMessageRing::AddText(const char* text, int size, int count, int market) {
    if (!text || size <= 0) return 0;
    const char* end = text + strnlen(text, size_t(size));
    int stored = 0;
    for (const char* p = text; stored < count && p < end; ++stored) {
        const char* feed = std::find(p, end, '\n');
        // A last line without a feed counts too: "A\nB" stores two lines.
        Add(QByteArrayView(p, feed - p), market);
        p = feed == end ? end : feed + 1;
    }
    return stored;
}

void CMessageRing::Clear() {
    for (auto& slot : m_Lines)
        slot.fill('\0');
    m_LineMarkets.fill(-1);
    m_nNextSlot = 0;
    m_nLineCount = 0;
}

void CMessageRing::Load(const QStringList& newestFirst, int market) {
    Clear();
    const int n = std::min<int>(int(newestFirst.size()), kLines);
    // Of 15 lines, indexes 11 down to 0 are added, so the newest goes in last.
    for (int i = n - 1; i >= 0; --i)
        Add(newestFirst[i].toLatin1(), market);
}

QByteArray CMessageRing::Line(int back) const {
    if (back < 0 || back >= m_nLineCount) return {};
    // With next slot 3, back 5 gives (3 - 1 - 5 + 24) % 12 = 9.
    const auto& slot = m_Lines[size_t(SlotOf(back))];
    return QByteArray(slot.data(), qsizetype(strnlen(slot.data(), kSlotSize)));
}

int CMessageRing::MarketOf(int back) const {
    return back < 0 || back >= m_nLineCount ? -1 : m_LineMarkets[size_t(SlotOf(back))];
}
