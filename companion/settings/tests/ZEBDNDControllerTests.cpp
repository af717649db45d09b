/*
 * Checks the Do Not Disturb page: the mirror switch, the workout switch that needs a watch
 * capability, and the footer text built from the phone's own state. Switches are tested through
 * their three effects, which are the stored value, the key pushed to the watch and the
 * notification posted. The footer is tested by setting the phone's state first and making a new
 * pane afterwards.
 */
#include <gtest/gtest.h>

#include "companion/settings/dnd/ZEBDNDController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/kits/setupsupport/QDRGatewayManager.h"
#include "platform/notify/KQKelpra.h"

namespace {

class ZEBDNDControllerTests : public ZEBSettingsListTestBase {
protected:
    // No watch is started here, because the tests need different capabilities; each one calls
    // startWatch itself before making a pane.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        QEJManager::clearJournal();
    }
    static std::string footer(const std::shared_ptr<ZEBDNDController>& pane) {
        return pane->specifierForID("DND_ID")->propertyForKey(XTFooterTextGroupKey).stringValue();
    }
};

TEST_F(ZEBDNDControllerTests, DefaultsAndTheWorkoutGroupOnlyWithItsCapability) {
    startWatch();
    auto pane = ZEBDNDController::init();
    EXPECT_FALSE(has(pane->specifiers(), "[DND_WORKOUT_ID]"));
    EXPECT_FALSE(has(pane->specifiers(), "WORKOUT_DND_ID"));
    EXPECT_TRUE(pane->valueForSpecifier(pane->specifierForID("MIRROR_DND_ID")).boolValue()) << "mirror on when absent";
    // The getter is given no row, so it has to read the stored setting without one. The two
    // settings have opposite defaults: mirror is on when nothing is stored, workout is off.
    EXPECT_FALSE(pane->doNotDisturbWorkoutState(nullptr).boolValue()) << "workout off when absent";
    EXPECT_FALSE(ZEBAirplaneModeController::isMirroring());

    // The capability arrives after the first pane was built, and the rows are checked on a new
    // one.
    registry->setCapabilities(*watch->pairingID(), {ZEBWorkoutDNDCapability});
    runUntilIdle();
    auto capable = ZEBDNDController::init();
    EXPECT_TRUE(has(capable->specifiers(), "WORKOUT_DND_ID"));
    EXPECT_EQ(capable->specifierForID("DND_WORKOUT_ID")->propertyForKey(XTFooterTextGroupKey).stringValue(),
              "Do not disturb turns on during a workout.");
}

TEST_F(ZEBDNDControllerTests, EachSwitchWritesPushesItsKeyAndPostsItsNotification) {
    startWatch({ZEBWorkoutDNDCapability});
    auto pane = ZEBDNDController::init();
    pane->specifiers();
    int mirror = 0, workout = 0;
    // The tokens are kept because both handlers count in locals by reference and must be cancelled
    // before the test ends.
    const int a = KQKelpra::registerDispatch(XKTMirrorDNDStateChangedNotification, KQQueue::main(), [&](int) { ++mirror; });
    const int b = KQKelpra::registerDispatch(XKTWorkoutDNDStateChangedNotification, KQQueue::main(), [&](int) { ++workout; });
    // Each switch is set to the opposite of its default, so reading it back cannot pass on the
    // default alone.
    pane->setDoNotDisturbMirrorStateSpecifier(false, pane->specifierForID("MIRROR_DND_ID"));
    pane->setWorkoutDoNotDisturbStateSpecifier(true, pane->specifierForID("WORKOUT_DND_ID"));
    runUntilIdle();
    std::vector<std::string> pushes;
    for (const auto& request : QEJManager::journal())
        for (const auto& key : request.keys) pushes.push_back(request.domain + " " + key);
    EXPECT_EQ(pushes, (std::vector<std::string>{"com.orvane.donotdisturb mirrorPhoneDND", "com.orvane.donotdisturb workoutDND"}));
    // Exactly one of each also shows that neither switch posts the other's notification.
    EXPECT_EQ(mirror, 1);
    EXPECT_EQ(workout, 1);
    EXPECT_FALSE(pane->doNotDisturbMirrorState(nullptr).boolValue());
    EXPECT_TRUE(pane->doNotDisturbWorkoutState(nullptr).boolValue());
    KQKelpra::cancel(a);
    KQKelpra::cancel(b);

    auto before = pane->domainAccessor();
    // The accessor belongs to the watch that was paired, so it must not be used further once that
    // watch is gone.
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidUnpairNotification);
    runUntilIdle();
    EXPECT_NE(pane->domainAccessor(), before) << "an unpair drops the accessor; the next use makes a new one";
}

TEST_F(ZEBDNDControllerTests, TheFooterNamesWhoMayCallAndTheScheduleTimesFirst) {
    startWatch();
    struct Case {
        int64_t sender;
        const char* callers;
    };
    // The group name is set in all the cases but may appear just for type 5. Type 2 and the
    // unlisted 0 and 9 all read "no one", so an unknown value never claims that calls get through.
    for (const Case& c : {Case{1, "everyone"}, Case{3, "your favourites"}, Case{4, "your contacts"}, Case{5, "Family"},
                          Case{2, "no one"}, Case{0, "no one"}, Case{9, "no one"}}) {
        QDRDNDState state;
        state.privilegedSenderType = c.sender;
        state.allowedGroupName = "Family";
        state.repeatedCalls = true;
        QDRGatewayManagerTesting::setPhoneDNDState(state);
        // A new pane per case, so the text is built from the state just set.
        EXPECT_EQ(footer(ZEBDNDController::init()), std::string("Calls allowed from ") + c.callers + "; repeated calls on.") << c.sender;
    }
    QDRDNDState scheduled;
    scheduled.scheduled = true;
    scheduled.from.hour = 22;
    scheduled.from.minute = 0;
    scheduled.to.hour = 7;
    scheduled.to.minute = 0;
    QDRGatewayManagerTesting::setPhoneDNDState(scheduled);
    auto pane = ZEBDNDController::init();
    const std::string text = footer(pane);
    // rfind with position 0 matches at the very start or not at all, so this is a prefix check.
    EXPECT_EQ(text.rfind("Scheduled from ", 0), 0u) << text;
    // Hour 22 is expected as "10:00" and hour 7 as "7:00", the twelve-hour form; just the digits
    // are searched, so the text around them may vary.
    const size_t late = text.find("10:00"), early = text.find("7:00");
    ASSERT_NE(late, std::string::npos) << text;
    ASSERT_NE(early, std::string::npos) << text;
    EXPECT_LT(late, early) << "start time first";
    // Neither the sender type nor repeated calls was set, so this part shows the defaults of the
    // state.
    EXPECT_NE(text.find("no one; repeated calls off."), std::string::npos) << text;
    EXPECT_TRUE(pane->timeFormatter());
}

}  // namespace
