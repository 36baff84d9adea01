#pragma once

// A value of the program's global state (the application data's fields, a hook) that a test
// changes: the value the test found is put back when the scope ends, so that no later test of
// the process reads what this one left.

#include <atomic>
#include <utility>

template <class T> class ScopedValue {
public:
    explicit ScopedValue(T& value) : m_value(value), m_found(value) {}
    ScopedValue(T& value, T now) : ScopedValue(value) { m_value = std::move(now); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { m_value = std::move(m_found); }

private:
    T& m_value;
    T m_found;
};

// The same for a value that another thread reads.
template <class T> class ScopedValue<std::atomic<T>> {
public:
    explicit ScopedValue(std::atomic<T>& value) : m_value(value), m_found(value.load()) {}
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { m_value = m_found; }

private:
    std::atomic<T>& m_value;
    T m_found;
};
