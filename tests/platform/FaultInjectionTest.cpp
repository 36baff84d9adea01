/*
 * Checks that an armed fault point fails just the calls asked for and counts them.
 */
#include "platform/fault/FaultInjection.h"

#include <gtest/gtest.h>

TEST(FaultInjection, ArmedPointFailsOnItsNthCallOnly) {
    fault::ScopedReset reset;
    EXPECT_FALSE(fault::ShouldFail("file.write"));
    // Starting at call 3, two calls fail: 3 and 4. The call made before arming is not among the 5
    // counted.
    fault::FailOnCall("file.write", 3, 2);
    const bool expected[] = {false, false, true, true, false};
    for (bool e : expected)
        EXPECT_EQ(fault::ShouldFail("file.write"), e);
    EXPECT_EQ(fault::CallCount("file.write"), 5);
    EXPECT_FALSE(fault::ShouldFail("db.commit")); // other points unaffected
    fault::Reset();
    EXPECT_FALSE(fault::ShouldFail("file.write"));
    EXPECT_EQ(fault::CallCount("file.write"), 0);
}
