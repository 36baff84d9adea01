#pragma once

// The whole part of a figure that came as a double, checked against the integer type it goes to.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace Wire {

// The whole part of a figure that came as a double (a host field, a file, a typed text) in an
// integer type when it fits there; none for a figure beyond the type or no number at all. A
// cast alone is undefined for those.
template <std::integral T> std::optional<T> WholePart(double value) {
    // Both ends are powers of two, held exactly: [min, max + 1).
    constexpr double lowest = double(std::numeric_limits<T>::min());
    constexpr double beyond = double(std::numeric_limits<T>::max() / 2 + 1) * 2;
    const double whole = std::trunc(value);
    if (!(whole >= lowest && whole < beyond)) return std::nullopt;
    return T(whole);
}

} // namespace Wire
