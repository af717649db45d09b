#include "registry/statemachine/VXZizaziBadger.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

class VXZizaziBadgerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQApplicationTesting::installApplication(VXZizaziBundleIdentifier);
        registry = VXRegistryServer::init();
        tracker = VXSwitchProgressTracker::init(false);
        tracker->setReportSubmitter(nullptr);
        badger = VXZizaziBadger::initWithTracker(tracker);
        runUntilIdle();
    }
    void TearDown() override {
        badger.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    std::string dataStore(const KQUUID& watch) const { return root() + "/stores/" + watch.UUIDString(); }
    // Stores (or updates) a watch; only the properties given change.
    void storeWatch(const KQUUID& id, VXDevicePropertyDiffs diffs, VXDiffChangeType type = VXDiffChangeType::Update) {
        registry->grabRegistryWithWriteBlockAsync([=](auto&&...) {
            return VXDeviceCollectionDiff::initWithDevice(id, diffs, type);
        });
        runUntilIdle();
    }
    void addActiveWatch(const KQUUID& id, bool paired, uint16_t compatibilityState, bool active = true) {
        VXDevicePropertyDiffs diffs = VXMutableDevice::diffsToPair(paired, KQDate::now());
        diffs.merge(VXMutableDevice::diffsToActivate(active, KQDate::now()));
        diffs[VXDevicePropertyLocalPairingDataStorePath] = VXDevicePropertyDiffType::setValue(dataStore(id));
        diffs[VXDevicePropertyCompatibilityState] = VXDevicePropertyDiffType::setValue(int64_t{compatibilityState});
        storeWatch(id, diffs);
    }
    void setUpdateFlag(const KQUUID& id, KQValue value) {
        auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(VXZizaziBundleIdentifier, id,
                                                                                 dataStore(id));
        accessor->setObjectForKey(value, VXBadgedForSoftwareUpdateKey);
        accessor->synchronize();
    }
    // The badge values set so far.
    std::vector<int64_t> badges() {
        runUntilIdle();
        std::vector<int64_t> values;
        for (const auto& r : KQApplicationTesting::requests())
            if (r.kind == KQApplicationRequestKind::SetBadge) values.push_back(r.badge.integerValue());
        return values;
    }
    int64_t lastBadge() {
        auto all = badges();
        return all.empty() ? -1 : all.back();
    }
    void attach() {
        badger->setRegistry(registry);
        runUntilIdle();
    }

    KQUUID watch = KQUUID::random();
    KQUUID second = KQUUID::random();
    std::shared_ptr<VXRegistryServer> registry;
    std::shared_ptr<VXSwitchProgressTracker> tracker;
    std::shared_ptr<VXZizaziBadger> badger;
};

TEST_F(VXZizaziBadgerTest, BadgeFollowsTheActiveWatch) {
    struct Case {
        const char* what;
        bool paired;
        uint16_t compatibility;
        KQValue flag;
        int64_t badge;
    };
    for (const Case& c : {
             Case{"needs a compatibility update", false, 2, KQValue(false), 1},
             Case{"update waiting", true, 4, KQValue(true), 1},
             Case{"no update waiting", true, 4, KQValue(false), 0},
             Case{"flag missing", true, 4, KQValue(), 0},
             Case{"state 3 ignores the flag", true, 3, KQValue(true), 0},
             Case{"not paired ignores the flag", false, 4, KQValue(true), 0},
         }) {
        SCOPED_TRACE(c.what);
        if (!badger->registry()) attach();
        const KQUUID id = KQUUID::random();
        setUpdateFlag(id, c.flag);
        addActiveWatch(id, c.paired, c.compatibility);
        badger->refreshUpdateBadge();
        EXPECT_EQ(lastBadge(), c.badge);
        storeWatch(id, {}, VXDiffChangeType::Remove);
    }
}

TEST_F(VXZizaziBadgerTest, NoActiveWatchClearsAndASecondRegistryIsRefused) {
    attach();
    EXPECT_THAT(badges(), ElementsAre(0));
    EXPECT_EQ(badger->registry(), registry);

    auto other = VXRegistryServer::init();
    badger->setRegistry(other);
    EXPECT_TRUE(log().contains("Attempted to set the registry twice. Ignoring."));
    EXPECT_EQ(badger->registry(), registry);
    badger->setRegistry(registry);  // the same one again: nothing
    EXPECT_THAT(badges(), ElementsAre(0));
}

TEST_F(VXZizaziBadgerTest, DiffsRefreshOnUnpairActivationAndCompatibilityButNotOnPairing) {
    setUpdateFlag(watch, KQValue(true));
    addActiveWatch(watch, false, 3);
    attach();
    EXPECT_EQ(lastBadge(), 0);
    const size_t before = badges().size();

    storeWatch(watch, VXMutableDevice::diffsToPair(true, KQDate::now()), VXDiffChangeType::Add);
    EXPECT_EQ(badges().size(), before);  // becoming paired alone refreshes nothing

    storeWatch(watch, {{VXDevicePropertyCompatibilityState, VXDevicePropertyDiffType::setValue(int64_t{4})}},
               VXDiffChangeType::Add);
    EXPECT_EQ(badges().size(), before + 1);
    EXPECT_EQ(lastBadge(), 1);

    storeWatch(watch, VXMutableDevice::diffsToPair(false, KQDate::now()), VXDiffChangeType::Add);
    EXPECT_EQ(badges().size(), before + 2);
    EXPECT_EQ(lastBadge(), 0);
}

TEST_F(VXZizaziBadgerTest, SwitchingClearsThenRefreshesWithTheNewWatchsDomain) {
    setUpdateFlag(watch, KQValue(true));
    setUpdateFlag(second, KQValue(false));
    addActiveWatch(watch, true, 4);
    attach();
    EXPECT_EQ(lastBadge(), 1);
    ASSERT_TRUE(badger->zizaziDomainAccessor());
    EXPECT_EQ(badger->zizaziDomainAccessor()->pairingID(), watch);

    tracker->receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(second, second, 0);
    EXPECT_EQ(lastBadge(), 0);  // the start clears

    // The switch moved activity; the badger hears that only as a diff, refreshed in turn.
    storeWatch(watch, VXMutableDevice::diffsToActivate(false, KQDate::now()), VXDiffChangeType::Add);
    addActiveWatch(second, true, 4);
    setUpdateFlag(second, KQValue(true));
    tracker->calledQLXSwitchWithDeviceID(second);
    tracker->receivedQLXSwitchCompletion();
    tracker->receivedQLXDevicesChangedNotificationWithDPDDeviceID(second);  // connecting: refresh
    EXPECT_EQ(lastBadge(), 1);
    EXPECT_EQ(badger->zizaziDomainAccessor()->pairingID(), second);

    tracker->receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(watch, watch, 0);
    auto all = badges();
    // The abort and the new start both clear.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 1], 0);
    EXPECT_EQ(all[all.size() - 2], 0);
}

}  // namespace
