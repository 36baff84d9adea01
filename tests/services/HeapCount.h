#pragma once

// Counts the heap allocations (operator new) that the calling thread makes while a
// HeapCount lives; the test program replaces the global operator new for it.
class HeapCount {
public:
    HeapCount();
    ~HeapCount();
    HeapCount(const HeapCount&) = delete;
    HeapCount& operator=(const HeapCount&) = delete;

    long Allocations() const;

private:
    long m_start;
};
