#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace win {

// A first-in first-out queue over one growing buffer. Unlike std::deque it keeps its storage
// once grown, so a steady stream of posts allocates nothing.
template <typename T> class RingQueue {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    void push_back(const T& value) {
        if (m_count == m_slots.size()) Grow();
        m_slots[Slot(m_count)] = value;
        ++m_count;
    }

    T& front() { return m_slots[m_head]; }

    void pop_front() {
        m_head = Slot(1);
        --m_count;
    }

    // The first queued value (from the front) for which pred holds, moved into out and taken
    // out of the queue when remove is set. False when none matches.
    template <typename Pred> bool Find(Pred pred, T& out, bool remove) {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (!pred(m_slots[Slot(i)])) continue;
            out = m_slots[Slot(i)];
            if (remove) {
                // The shorter side closes the gap: taking the front costs nothing however long
                // the queue is.
                if (i < m_count / 2) {
                    for (std::size_t j = i; j > 0; --j)
                        m_slots[Slot(j)] = std::move(m_slots[Slot(j - 1)]);
                    pop_front();
                } else {
                    for (std::size_t j = i; j + 1 < m_count; ++j)
                        m_slots[Slot(j)] = std::move(m_slots[Slot(j + 1)]);
                    --m_count;
                }
            }
            return true;
        }
        return false;
    }

    // Hands every queued value, front first, to fn and leaves the queue empty.
    template <typename Fn> void Drain(Fn fn) {
        while (m_count > 0) {
            T value = std::move(front());
            pop_front();
            fn(value);
        }
    }

    void swap(RingQueue& other) noexcept {
        m_slots.swap(other.m_slots);
        std::swap(m_head, other.m_head);
        std::swap(m_count, other.m_count);
    }

private:
    std::size_t Slot(std::size_t i) const { return (m_head + i) & (m_slots.size() - 1); }

    void Grow() {
        std::vector<T> bigger(m_slots.empty() ? 64 : m_slots.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_slots[Slot(i)]);
        m_slots.swap(bigger);
        m_head = 0;
    }

    std::vector<T> m_slots; // size is zero or a power of two
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

} // namespace win
