/*
 * Checks that policies are kept apart by manager, alert type and account, and that a pair which
 * was never set reads 0.
 */
#include <gtest/gtest.h>

#include "platform/kits/tones/KQToneManagers.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQToneManagersTest : public KQTestEnvironment {};

TEST_F(KQToneManagersTest, EachManagerKeepsItsOwnPolicyPerAlertTypeAndAccount) {
    auto tones = KQToneManager::sharedToneManager();
    auto vibrations = KQVibrationManager::sharedVibrationManager();
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, "a"), 0);
    tones->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(1, 10, "a");
    tones->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(2, 10, "b");
    // Type 1 with account "a" is set after type 10 with the same account, so a table keyed by
    // account alone would return 3 for type 10 instead of 1.
    tones->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(3, 1, "a");
    vibrations->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(2, 10, "a");
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, "a"), 1);
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, "b"), 2);
    EXPECT_EQ(tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(1, "a"), 3);
    EXPECT_EQ(vibrations->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(10, "a"), 2);
    // The tone manager holds 2 for this same pair, so reading 0 here shows that the two tables do
    // not share entries.
    EXPECT_EQ(vibrations->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(10, "b"), 0);
    // Kept in the domain, so another process (the watch's settings) reads them.
    EXPECT_EQ(KQToneManager::sharedToneManager()->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(10, "b"), 2);
}

}  // namespace
