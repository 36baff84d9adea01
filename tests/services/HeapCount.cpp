/*
 * Replaces the program's global operator new and delete with malloc and free and counts a thread's
 * allocations while a HeapCount lives on it. The counters are thread_local, so other threads
 * neither disturb a count nor make a lock necessary. The total only grows, and a HeapCount
 * subtracts the value it started with, so nested ones each see their own part.
 */
#include "tests/services/HeapCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int tCounting = 0;     // HeapCounts alive on the thread
thread_local long tAllocations = 0; // counted allocations of the thread

void* Allocate(std::size_t size) {
    if (tCounting) ++tAllocations;
    // malloc(0) may return null, which the callers would take for a failure, so an empty request
    // takes one byte.
    return std::malloc(size ? size : 1);
}
} // namespace

HeapCount::HeapCount() : m_start(tAllocations) {
    ++tCounting;
}
HeapCount::~HeapCount() {
    --tCounting;
}
long HeapCount::Allocations() const {
    return tAllocations - m_start;
}

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
