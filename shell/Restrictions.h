#pragma once

#include <initializer_list>
#include <span>

// The user classes whose users may not reach certain guarded commands, each with the function
// ids it refuses. Which class applies is decided from the logged-on sessions.
struct RestrictionClass {
    int nClass;
    std::initializer_list<int> functionIds;
};
extern const std::span<const RestrictionClass> kRestrictionClasses;

constexpr int kRestrictionClassCount = 5;
constexpr int kRestrictionWords = 3;
constexpr int kNoRestrictionClass = -1;
