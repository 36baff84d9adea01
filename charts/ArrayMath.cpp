/*
 * Arithmetic on series that keeps every result at the index of its input, so that index i goes on
 * meaning the same chart point. Operations on two series go through Zip; the moving deviation,
 * maximum and minimum go through MovingWindow, while movAvg keeps a running sum of its own.
 * Nothing is held between calls.
 */
#include "charts/ArrayMath.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

namespace charts::ArrayMath {

namespace {

// Runs a window of the last n values over the series; each full window gives fold(window).
Series MovingWindow(const Series& values, int n,
                    const std::function<double(const std::deque<double>&)>& fold) {
    // Starting from all no value leaves gaps and the first points marked without further work:
    // with n = 3, the values 1, gap, 2, 3 give a result at index 3 alone, folded over 1, 2, 3.
    Series out(values.size(), kNoValue);
    if (n < 1) return out;
    std::deque<double> window;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!IsValue(values[i])) continue;
        window.push_back(values[i]);
        // Dropping the oldest before the size test means fold sees exactly n values, never an
        // empty window.
        if (static_cast<int>(window.size()) > n) window.pop_front();
        if (static_cast<int>(window.size()) == n) out[i] = fold(window);
    }
    return out;
}

Series Zip(const Series& a, const Series& b, const std::function<double(double, double)>& op) {
    const std::size_t n = std::min(a.size(), b.size());
    Series out(n, kNoValue);
    for (std::size_t i = 0; i < n; ++i)
        if (IsValue(a[i]) && IsValue(b[i])) out[i] = op(a[i], b[i]);
    return out;
}

} // namespace

Series delta(const Series& values, int offset) {
    Series out(values.size(), kNoValue);
    // Without this a negative offset would become a huge index in the cast below.
    if (offset < 1) offset = 1;
    for (std::size_t i = static_cast<std::size_t>(offset); i < values.size(); ++i)
        if (IsValue(values[i]) && IsValue(values[i - offset]))
            out[i] = values[i] - values[i - offset];
    return out;
}

Series abs(Series values) {
    for (double& v : values)
        if (IsValue(v)) v = std::fabs(v);
    return values;
}

// Zero is replaced too: -2, 0, 3 with fill 1 gives 1, 1, 3.
Series selectGTZ(Series values, double fill) {
    for (double& v : values)
        if (IsValue(v) && !(v > 0)) v = fill;
    return values;
}

Series financeDiv(const Series& a, const Series& b, double zeroByZero) {
    return Zip(a, b, [zeroByZero](double x, double y) {
        // Tested before dividing, so that a zero divisor yields the marker or the caller's choice
        // and not an infinity or NaN.
        if (y == 0) return x == 0 ? zeroByZero : kNoValue;
        return x / y;
    });
}

Series add(const Series& a, const Series& b) {
    return Zip(a, b, std::plus<double>());
}
Series sub(const Series& a, const Series& b) {
    return Zip(a, b, std::minus<double>());
}

Series add(Series a, double k) {
    for (double& v : a)
        if (IsValue(v)) v += k;
    return a;
}

// The marker must be skipped: 1.7e308 times 0.5 is 8.5e307, which IsValue would accept as a real
// value.
Series mul(Series a, double k) {
    for (double& v : a)
        if (IsValue(v)) v *= k;
    return a;
}

Series movAvg(const Series& values, int n) {
    // One pass: the window's sum gains each value met and loses the one that leaves.
    Series out(values.size(), kNoValue);
    if (n < 1 || static_cast<std::size_t>(n) > values.size()) return out;
    const std::size_t width = static_cast<std::size_t>(n);
    std::vector<double> window(width); // the last n values, the oldest at slot met % n
    double sum = 0;
    std::size_t met = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!IsValue(values[i])) continue;
        double& slot = window[met % width];
        // Once the window is full the slot holds the oldest value, so it must be read here before
        // the next line overwrites it. With n = 2, the values 1, 3, 5 give sums 1, 4, 8 and
        // averages none, 2, 4.
        sum += met < width ? values[i] : values[i] - slot;
        slot = values[i];
        if (++met >= width) out[i] = sum / static_cast<double>(n);
    }
    return out;
}

// Two passes over each full window, the mean first and then the squared distances: 2 and 4 give
// mean 3 and deviation 1. With n = 1 each result is 0.
Series movStdDev(const Series& values, int n) {
    return MovingWindow(values, n, [](const std::deque<double>& w) {
        double s = 0;
        for (double v : w)
            s += v;
        const double mean = s / static_cast<double>(w.size());
        double q = 0;
        for (double v : w)
            q += (v - mean) * (v - mean);
        return std::sqrt(q / static_cast<double>(w.size()));
    });
}

// Rescans the whole window at each value, so the cost grows with n, unlike movAvg.
Series movMax(const Series& values, int n) {
    return MovingWindow(values, n, [](const std::deque<double>& w) {
        return *std::max_element(w.begin(), w.end());
    });
}

Series movMin(const Series& values, int n) {
    return MovingWindow(values, n, [](const std::deque<double>& w) {
        return *std::min_element(w.begin(), w.end());
    });
}

Series expAvg(const Series& values, double factor) {
    Series out(values.size(), kNoValue);
    bool started = false;
    double e = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!IsValue(values[i])) continue;
        // The average carries over gaps: factor 0.5 over 10, 20, gap, 30 gives 10, 15, none, 22.5.
        e = started ? e + factor * (values[i] - e) : values[i];
        started = true;
        out[i] = e;
    }
    return out;
}

// The first value overwrites whatever the caller passed in; when there is none, lo and hi are left
// untouched.
bool Range(const Series& values, double& lo, double& hi) {
    bool any = false;
    for (double v : values) {
        if (!IsValue(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    return any;
}

int LastValueIndex(const Series& values) {
    for (int i = static_cast<int>(values.size()) - 1; i >= 0; --i)
        if (IsValue(values[i])) return i;
    return -1;
}

} // namespace charts::ArrayMath
