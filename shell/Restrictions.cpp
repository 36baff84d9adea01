#include "shell/Restrictions.h"

namespace {

const RestrictionClass kRestrictionsClasses[] = {
    // capital-market inquiry users
    {0, {17, 20, 21, 22, 23, 26, 29, 31, 34, 38, 39, 40, 41, 45, 51, 53, 55, 57, 77}},
    // currency-derivatives inquiry users
    {1, {17, 20, 21, 22, 23, 26, 29, 34, 38, 40, 41, 46, 49, 51, 52, 53, 55, 57}},
    // corporate managers of a restricted member category
    {2, {20, 21, 22, 26, 31, 38, 39, 40, 41, 44, 46, 49, 51, 52}},
    // dealers of a restricted member category
    {3, {20, 21, 22, 23, 26, 31, 38, 39, 40, 41, 44, 45, 46, 49, 51, 52, 53, 55, 57}},
    // administrators
    {4, {11, 20, 21, 22, 23, 26, 29, 30, 31, 32, 35, 38,
         39, 40, 41, 44, 45, 46, 49, 51, 52, 53, 55, 57}},
};

} // namespace

const std::span<const RestrictionClass> kRestrictionClasses(kRestrictionsClasses);
