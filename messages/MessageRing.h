#pragma once

// The last twelve lines of a message window, with the market each came for. New lines
// overwrite the oldest; a line longer than a slot holds is cut to the slot.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <array>
#include <cstdint>

class CMessageRing {
public:
    static constexpr int kLines = 12;
    static constexpr int kSlotSize = 151; // 150 characters and the NUL

    CMessageRing() { Clear(); }

    // Stores one line in the next slot.
    void Add(QByteArrayView line, int market);
    // Stores the first `count` lines of a text in which each line ends with a line feed, at
    // most `size` bytes long (it may end earlier with a NUL); answers the lines stored.
    int AddText(const char* text, int size, int count, int market);
    // Every slot empty, every market -1.
    void Clear();
    // The ring holds the lines given newest first, oldest in slot 0.
    void Load(const QStringList& newestFirst, int market);

    int Count() const { return m_nLineCount; }
    int NextSlot() const { return m_nNextSlot; }
    // The line `back` places before the newest (0: the newest) and its market.
    QByteArray Line(int back) const;
    int MarketOf(int back) const;

private:
    int SlotOf(int back) const { return (m_nNextSlot - 1 - back + 2 * kLines) % kLines; }

    std::array<std::array<char, kSlotSize>, kLines> m_Lines{};
    std::array<int32_t, kLines> m_LineMarkets{};
    int16_t m_nNextSlot = 0;
    int16_t m_nLineCount = 0;
};
