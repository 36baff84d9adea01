#pragma once
// Fault injection at the platform seam. A platform call that can fail (a file write, a rename,
// an fsync, a database step or commit, a socket call) asks ShouldFail with its point's name
// before doing the real work and, when told to, fails as the real call would. Tests arm a point
// so that its Nth call from now fails; production code never arms one, and an unarmed process
// pays one relaxed atomic load per call.
#include <string_view>

namespace fault {

// The Nth call (1 = the next one) of `point` from now fails; with `times` > 1 that call and the
// following `times` - 1 calls fail. Re-arming a point replaces its previous setting.
void FailOnCall(std::string_view point, int n, int times = 1);

// True when this call of `point` must fail. Thread safe.
bool ShouldFail(std::string_view point);

// How many times `point` was called since it was armed (0 when it never was).
int CallCount(std::string_view point);

// Disarms every point.
void Reset();

// Disarms every point when it goes out of scope, so a failing test leaves nothing armed.
class ScopedReset {
  public:
    ScopedReset() = default;
    ~ScopedReset() { Reset(); }
    ScopedReset(const ScopedReset &) = delete;
    ScopedReset &operator=(const ScopedReset &) = delete;
};

} // namespace fault
