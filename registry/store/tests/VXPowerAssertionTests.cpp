#include "registry/store/VXPowerAssertion.h"

#include "platform/core/KQAssert.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Activity = std::shared_ptr<VXPowerAssertionActivity>;

class VXPowerAssertionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        VXPowerAssertionActivity::addActivityGroup({"qlxConnected", "syncActive", "firstUnlocked"});
        VXPowerAssertionActivity::addActivityGroup({"KWDiscoverer"});
        runUntilIdle();
    }
    void TearDown() override {
        activities.clear();
        KQTestEnvironment::TearDown();
    }
    Activity start(const std::string& name) {
        auto activity = VXPowerAssertionActivity::activityWithName(name);
        activities.push_back(activity);
        return activity;
    }
    void end(Activity& activity) {
        activities.erase(std::remove(activities.begin(), activities.end(), activity), activities.end());
        activity.reset();
        runUntilIdle();
    }
    std::vector<std::string> heldNames() {
        runUntilIdle();
        std::vector<std::string> names;
        for (const auto& held : KQPowerTesting::heldAssertions()) names.push_back(held.name);
        return names;
    }
    bool transactionHeld() {
        runUntilIdle();
        return VXPowerAssertion::sharedInstance()->hasTransaction();
    }
    std::shared_ptr<VXPowerAssertion> shared() { return VXPowerAssertion::sharedInstance(); }

    std::vector<Activity> activities;
};

struct GroupCase {
    const char* name;
    std::vector<std::string> live;
    bool held;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class VXPowerAssertionGroupTest : public VXPowerAssertionTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(VXPowerAssertionGroupTest, AssertionIsHeldExactlyWhileSomeGroupIsFullyLive) {
    for (const auto& name : GetParam().live) start(name);
    EXPECT_EQ(heldNames().size(), GetParam().held ? 1u : 0u);
    EXPECT_EQ(transactionHeld(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, VXPowerAssertionGroupTest,
    ::testing::Values(GroupCase{"TwoOfTheSyncGroup", {"qlxConnected", "syncActive"}, false},
                      GroupCase{"WholeSyncGroup", {"qlxConnected", "syncActive", "firstUnlocked"}, true},
                      GroupCase{"SingleNameGroup", {"KWDiscoverer"}, true},
                      GroupCase{"UnregisteredName", {"recoveryManager"}, false},
                      GroupCase{"OneNameTwiceIsStillOneName", {"syncActive", "syncActive", "firstUnlocked"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VXPowerAssertionTest, TakenAssertionCarriesTheStatedProperties) {
    start("KWDiscoverer");
    runUntilIdle();
    auto events = KQPowerTesting::assertionEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties, (KQDictionary{{"AssertName", "com.orvane.veskaregistry"},
                                                  {"TimeoutSeconds", 480},
                                                  {"TimeoutAction", "TimeoutActionRelease"},
                                                  {"AssertType", "PreventUserIdleSystemSleep"}}));
    EXPECT_NE(shared()->assertion(), 0u);
    EXPECT_TRUE(log().containsLine("VXPowerAssertion creating lockout timer"));
}

TEST_F(VXPowerAssertionTest, EndingOneOfTwoSameNamedActivitiesKeepsTheNameLive) {
    auto first = start("KWDiscoverer");
    auto second = start("KWDiscoverer");
    end(first);
    EXPECT_EQ(heldNames().size(), 1u);
    end(second);
    EXPECT_THAT(heldNames(), IsEmpty());
    EXPECT_FALSE(transactionHeld());
    EXPECT_FALSE(shared()->hasLockoutTimer());
    EXPECT_TRUE(log().containsLine("VXPowerAssertion activities: -KWDiscoverer"));
    EXPECT_TRUE(log().containsLine(
        "Assertion timer reset! No power assertion called for, VXPowerAssertion releasing transaction"));
}

TEST_F(VXPowerAssertionTest, LockoutReleasesAfter456SecondsAndNothingRetakesUntilTheRuleLapses) {
    auto discovery = start("KWDiscoverer");
    advance(455);
    EXPECT_EQ(heldNames().size(), 1u);
    advance(1);
    EXPECT_THAT(heldNames(), IsEmpty());
    EXPECT_TRUE(shared()->assertionLockoutTimerDidTimeOut());
    EXPECT_TRUE(transactionHeld());  // the work goes on, only the assertion is withheld
    EXPECT_TRUE(log().containsLine(
        "Assertion lockout timer: VXPowerAssertion power assertion released, _assertionLockoutTimerDidTimeOut set"));

    auto more = start("KWDiscoverer");
    advance(1000);
    EXPECT_THAT(heldNames(), IsEmpty());
    EXPECT_TRUE(
        log().containsLine("Not creating VXPowerAssertion power assertion because the lockout timer has timed out!"));

    end(more);
    end(discovery);
    EXPECT_FALSE(shared()->assertionLockoutTimerDidTimeOut());
    EXPECT_FALSE(transactionHeld());

    // A new stretch: a new assertion and a fresh lockout.
    auto again = start("KWDiscoverer");
    advance(455);
    EXPECT_EQ(heldNames().size(), 1u);
    advance(1);
    EXPECT_THAT(heldNames(), IsEmpty());
    // The platform's own time-out never had to act.
    for (const auto& event : KQPowerTesting::assertionEvents()) {
        EXPECT_NE(event.kind, KQPowerAssertionEventKind::TimedOut);
    }
}

TEST_F(VXPowerAssertionTest, RenameRetakesAHeldAssertionUnderTheLabelUntilItIsReleased) {
    VXPowerAssertionActivity::renameAssertionWithSuffix("ignored");
    EXPECT_THAT(heldNames(), IsEmpty());

    auto discovery = start("KWDiscoverer");
    VXPowerAssertionActivity::renameAssertionWithSuffix("photos");
    EXPECT_THAT(heldNames(), ElementsAre("com.orvane.veskaregistry.photos"));

    end(discovery);
    auto next = start("KWDiscoverer");
    EXPECT_THAT(heldNames(), ElementsAre("com.orvane.veskaregistry"));
}

TEST_F(VXPowerAssertionTest, FailedCreateIsRetriedByTheNextActivityChange) {
    KQPowerTesting::failNextCreate();
    start("KWDiscoverer");
    EXPECT_THAT(heldNames(), IsEmpty());
    EXPECT_EQ(shared()->assertion(), 0u);
    EXPECT_TRUE(transactionHeld());
    start("syncActive");
    EXPECT_EQ(heldNames().size(), 1u);
}

TEST_F(VXPowerAssertionTest, RemovingNothingOrAnUnknownActivityChangesNothing) {
    start("KWDiscoverer");
    runUntilIdle();
    shared()->removeActivityWithUUID(std::nullopt);
    shared()->removeActivityWithUUID(KQUUID::random());
    EXPECT_EQ(heldNames().size(), 1u);
}

TEST_F(VXPowerAssertionTest, EmptyGroupIsRefusedSoItCannotHoldTheAssertionForEver) {
    VXPowerAssertionActivity::addActivityGroup({});
    runUntilIdle();
    EXPECT_EQ(shared()->activityGroups().size(), 2u);
    start("recoveryManager");
    EXPECT_THAT(heldNames(), IsEmpty());
}

TEST_F(VXPowerAssertionTest, StartingAnActivityOnTheAssertionQueueFailsLoudly) {
    bool asserted = false;
    shared()->queue()->async([&] {
        try {
            VXPowerAssertionActivity::activityWithName("KWDiscoverer");
        } catch (const KQAssertionFailure&) {
            asserted = true;
        }
    });
    runUntilIdle();
    EXPECT_TRUE(asserted);
}

} // namespace
