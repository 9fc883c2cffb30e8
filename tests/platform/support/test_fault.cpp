/*
 * Arms failures by operation name and then asks for them as the platform's own calls would,
 * checking which call fails and with what code. A result that tests false means that the call goes
 * ahead. Armed failures outlive the test that set them, so the fixture clears them after each one.
 */
#include <gtest/gtest.h>

#include "platform/support/fault.h"

using platform::InjectedFailure;

class FaultTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::ClearInjectedFailures(); }
};

TEST_F(FaultTest, TheNthCallFailsOnceWithTheGivenOrUsualCode) {
    platform::InjectFailure("Blt", 3, platform::DDERR_SURFACELOST);
    // With no count or code given, the first call fails with the usual code that the caller passes
    // in.
    platform::InjectFailure("Flip");
    EXPECT_FALSE(InjectedFailure("Blt", platform::E_FAIL));
    EXPECT_FALSE(InjectedFailure("Blt", platform::E_FAIL));
    EXPECT_EQ(InjectedFailure("Blt", platform::E_FAIL), platform::DDERR_SURFACELOST);
    EXPECT_FALSE(InjectedFailure("Blt", platform::E_FAIL));
    EXPECT_EQ(InjectedFailure("Flip", platform::DDERR_GENERIC), platform::DDERR_GENERIC);
    EXPECT_FALSE(InjectedFailure("Flip", platform::DDERR_GENERIC));
}

TEST_F(FaultTest, OtherOperationsAreNotCounted) {
    platform::InjectFailure("Poll", 2);
    EXPECT_FALSE(InjectedFailure("Blt", platform::E_FAIL));
    EXPECT_FALSE(InjectedFailure("Poll", platform::E_FAIL));
    EXPECT_TRUE(InjectedFailure("Poll", platform::E_FAIL));
}

// "Object.Op" counts that object's calls only; the plain name keeps counting
// every object's.
TEST_F(FaultTest, AnObjectsNameCountsOnlyItsOwnCalls) {
    // Both counters run side by side. The plain name counts Mouse, Keyboard, Mouse and fails the
    // third call with E_FAIL. The full name counts only the keyboard's calls and fails its second,
    // the fourth call overall.
    platform::InjectFailure("Keyboard.Acquire", 2);
    platform::InjectFailure("Acquire", 3, platform::E_FAIL);
    EXPECT_FALSE(InjectedFailure("Mouse.Acquire", platform::DIERR_NOTACQUIRED));
    EXPECT_FALSE(InjectedFailure("Keyboard.Acquire", platform::DIERR_NOTACQUIRED));
    EXPECT_EQ(InjectedFailure("Mouse.Acquire", platform::DIERR_NOTACQUIRED), platform::E_FAIL);
    EXPECT_EQ(InjectedFailure("Keyboard.Acquire", platform::DIERR_NOTACQUIRED), platform::DIERR_NOTACQUIRED);
    EXPECT_FALSE(InjectedFailure("Keyboard.Acquire", platform::DIERR_NOTACQUIRED));
}

TEST(ResultNames, KnowTheGameCodes) {
    platform::HResult r = 0;
    ASSERT_TRUE(platform::ResultFromName("DDERR_SURFACELOST", &r));
    EXPECT_EQ(r, platform::DDERR_SURFACELOST);
    EXPECT_FALSE(platform::ResultFromName("NO_SUCH_CODE", &r));
}
