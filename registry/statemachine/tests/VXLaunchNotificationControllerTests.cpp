#include "registry/statemachine/VXLaunchNotificationController.h"

#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/store/VXVolatilePreferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::IsEmpty;
using Rules = std::vector<std::pair<std::string, std::string>>;

class VXLaunchNotificationControllerTest : public KQTestEnvironment {
protected:
    Rules registered() { return KQLaunchTesting::matchingRules(KQLaunchMatchingStream); }
    static Rules allFour() {
        Rules rules;
        for (const auto& name : VXLaunchNotificationController::launchNotifications()) rules.emplace_back(name, name);
        return rules;
    }
    int64_t stored() {
        runUntilIdle();
        return VXLaunchNotificationController::prefs()
            ->objectForKeyedSubscript(VXLaunchNotificationController::kNotificationsEnabledKey)
            .integerValue();
    }
    void store(KQValue value) {
        VXLaunchNotificationController::prefs()->setObjectForKeyedSubscript(
            std::move(value), VXLaunchNotificationController::kNotificationsEnabledKey);
        runUntilIdle();
    }
    // Counts how often the events were applied.
    size_t applications() { return log().count("VXLaunchNotificationController: enabling launch notifications") +
                                   log().count("VXLaunchNotificationController: disabling launch notifications"); }

    std::shared_ptr<VXLaunchNotificationController> controller = VXLaunchNotificationController::init();
};

TEST_F(VXLaunchNotificationControllerTest, RegistersOnceAndRemovesOnChange) {
    controller->setNotificationsEnabled(true);
    EXPECT_EQ(registered(), allFour());
    EXPECT_EQ(stored(), VXLaunchNotificationController::kStateEnabled);
    EXPECT_TRUE(log().contains("VXLaunchNotificationController: enabling launch notification "
                               "com.orvane.mobile.cofferd.first_unlock"));

    controller->setNotificationsEnabled(true);
    EXPECT_EQ(applications(), 1u);
    EXPECT_TRUE(log().contains("VXLaunchNotificationController: prefs value: 2"));

    controller->setNotificationsEnabled(false);
    EXPECT_THAT(registered(), IsEmpty());
    EXPECT_EQ(stored(), VXLaunchNotificationController::kStateDisabled);
    EXPECT_EQ(applications(), 2u);
}

TEST_F(VXLaunchNotificationControllerTest, StoredValueDecidesWhetherToApply) {
    store(KQValue(int64_t{0}));  // a change was cut short: apply again
    controller->setNotificationsEnabled(false);
    EXPECT_EQ(applications(), 1u);
    EXPECT_EQ(stored(), VXLaunchNotificationController::kStateDisabled);

    store(KQValue(int64_t{7}));  // not ours: leave everything as it is
    controller->setNotificationsEnabled(true);
    EXPECT_EQ(applications(), 1u);
    EXPECT_THAT(registered(), IsEmpty());
    EXPECT_EQ(stored(), 7);
}

TEST_F(VXLaunchNotificationControllerTest, ARebootEmptiesTheDomainSoTheFirstCallApplies) {
    // What the daemon stored on the last boot.
    auto before = VXVolatilePreferences::initWithDomain(VXLaunchNotificationController::kPrefsDomain);
    before->setObjectForKeyedSubscript(KQValue(VXLaunchNotificationController::kStateEnabled),
                                       VXLaunchNotificationController::kNotificationsEnabledKey);
    runUntilIdle();
    advance(100);
    simulateReboot();

    controller->setNotificationsEnabled(true);  // the first use of the store on this boot
    EXPECT_EQ(applications(), 1u);
    EXPECT_EQ(registered(), allFour());
}

}  // namespace
