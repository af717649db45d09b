#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQSecurityDefaults.h"

namespace {

class XQSecurityDefaultsTests : public KQTestEnvironment {};

TEST_F(XQSecurityDefaultsTests, PropertiesAndKeysAgreeAndSurviveSynchronizing) {
    auto defaults = XQSecurityDefaults::init();
    EXPECT_EQ(defaults->domain(), "com.orvane.twinunlock");
    for (const char* key : {XQDefaultKeyDeviceLockPendingWipe, XQDefaultKeyBlockedForPasscode,
                            XQDefaultKeyNumberOfFailedPasscodeAttempts, XQDefaultKeyUnblockTimeIntervalSinceReferenceDate,
                            XQDefaultKeyDeviceLockBlockStateGeneration})
        EXPECT_TRUE(defaults->deviceLockDefaultForKey(key).isNil()) << key;

    defaults->setNumberOfFailedPasscodeAttempts(int64_t(4));
    EXPECT_EQ(defaults->deviceLockDefaultForKey(XQDefaultKeyNumberOfFailedPasscodeAttempts).integerValue(), 4);
    defaults->setDeviceLockDefaultForKey(int64_t(12), XQDefaultKeyDeviceLockBlockStateGeneration);
    EXPECT_EQ(defaults->blockStateGeneration().integerValue(), 12);
    defaults->setPendingWipe(true);
    defaults->synchronizeDefaults();

    auto again = XQSecurityDefaults::init();
    EXPECT_EQ(again->numberOfFailedPasscodeAttempts().integerValue(), 4);
    EXPECT_EQ(again->blockStateGeneration().integerValue(), 12);
    EXPECT_TRUE(again->pendingWipe().boolValue());

    again->setDeviceLockDefaultForKey({}, XQDefaultKeyDeviceLockPendingWipe);
    EXPECT_TRUE(again->pendingWipe().isNil());
    again->synchronizeDefaults();
    EXPECT_TRUE(XQSecurityDefaults::init()->pendingWipe().isNil());
}

}  // namespace
