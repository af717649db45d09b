/*
 * Exercises the client side of the watch registry against VXTestRegistry, a daemon side that each
 * test fills and scripts. A test adds devices, calls startListening so that clients can reach
 * them, takes the shared VXPairedDeviceRegistry, then changes the registry or sends requests and
 * compares what was read, posted or recorded. Notifications and request answers come
 * asynchronously, so runUntilIdle stands between a change and its check; an earlier one lets the
 * client take its first look, so that only later changes count as news. Version packing, the
 * dropout counter, per-watch preference domains, discovery and the client's shutdown at process
 * exit are covered as well.
 */
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <gtest/gtest.h>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairingFailureNotification.h"
#include "platform/kits/registry/VXConnectivitySubscriber.h"
#include "platform/kits/registry/VXMigrator.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class VXPairedDeviceRegistryTests : public KQTestEnvironment {
protected:
    // The called flag tells a completion that ran without a path from one that never ran, since
    // both leave the optionals empty.
    struct Waited {
        bool called = false;
        std::optional<std::string> path;
        std::optional<KQUUID> pairingID;
        double seconds = 0;
    };
    // The completion writes to a local by reference and no queue is run afterwards, so the wait
    // has to finish inside the call. Callers compare seconds exactly, which works only on a clock
    // that does not move by itself while code runs.
    Waited waitForPath() {
        Waited w;
        double start = KQClock::now(KQClockKind::Uptime);
        VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
            [&](const std::optional<std::string>& path, const std::optional<KQUUID>& id) {
                w.called = true;
                w.path = path;
                w.pairingID = id;
            });
        w.seconds = KQClock::now(KQClockKind::Uptime) - start;
        return w;
    }
};

TEST_F(VXPairedDeviceRegistryTests, ReadsTheRegistryInItsOrder) {
    auto registry = VXTestRegistry::init();
    // The first record is added as inactive, which leaves "Second", added by name alone, as the
    // active watch.
    VXTestRegistryDevice first;
    first.name = "First";
    first.active = false;
    KQUUID a = registry->addDevice(first);
    KQUUID b = registry->addDevice("Second");
    // This third record is not paired, so getPairedDevices returns two of the three.
    VXTestRegistryDevice unpaired;
    unpaired.paired = false;
    unpaired.active = false;
    registry->addDevice(unpaired);
    registry->startListening();

    auto client = VXPairedDeviceRegistry::sharedInstance();
    auto devices = client->getPairedDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->pairingID(), a);
    EXPECT_EQ(devices[1]->pairingID(), b);
    EXPECT_EQ(client->getActivePairedDevice()->pairingID(), b);
    EXPECT_EQ(client->pairingID(), b);
    EXPECT_EQ(client->deviceForPairingID(a)->valueForProperty(VXDevicePropertyName).stringValue(), "First");
    EXPECT_EQ(client->deviceForPairingID(KQUUID::random()), nullptr);
    // Only growth is checked, so the test does not depend on how many switches came before.
    uint32_t index = client->switchIndex();
    registry->setActiveDevice(a);
    EXPECT_GT(client->switchIndex(), index);

    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    // The wait follows the switch just made: it answers with a, although b was active when the
    // client was first asked.
    EXPECT_EQ(w.pairingID, a);
    EXPECT_EQ(w.path, registry->pairingDataStorePath(a));
    // A path that is already there is handed over without any waiting.
    EXPECT_EQ(w.seconds, 0);

    // The synced domains of the active watch are the registry's active watch's.
    auto accessor = QEJDomainAccessor::initWithDomain("com.orvane.twinsync");
    ASSERT_TRUE(accessor);
    EXPECT_EQ(accessor->pairingID(), a);
    EXPECT_EQ(accessor->pairingDataStore(), registry->pairingDataStorePath(a));

    // Any one watch's copy, whichever is active; a record without a data store has none.
    auto second = QEJDomainAccessor::initWithDomainPairedDevice("com.orvane.twinsync", client->deviceForPairingID(b));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pairingID(), b);
    EXPECT_EQ(second->pairingDataStore(), registry->pairingDataStorePath(b));
    // The value goes into the second watch's copy, and the accessor bound to the first must not
    // see it.
    ASSERT_TRUE(second->setBoolForKey(true, "Written"));
    EXPECT_FALSE(accessor->boolForKey("Written"));
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainPairedDevice("com.orvane.twinsync", VXDevice::init()));
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainPairedDevice("com.orvane.twinsync", nullptr));
}

// No test registry is created here, so every call meets a daemon that is not there.
TEST_F(VXPairedDeviceRegistryTests, UnreachableRegistryAnswersEmptyAtOnce) {
    auto client = VXPairedDeviceRegistry::sharedInstance();
    EXPECT_TRUE(client->getPairedDevices().empty());
    EXPECT_FALSE(client->pairingID());
    // Zero is the index read without a registry; it comes with no error.
    EXPECT_EQ(client->switchIndex(), 0u);
    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    EXPECT_FALSE(w.path);
    EXPECT_FALSE(w.pairingID);
    // The wait does not use up its bound when there is no registry to wait for. With a reachable
    // but empty registry it does, as the next test shows.
    EXPECT_EQ(w.seconds, 0);
    EXPECT_FALSE(QEJDomainAccessor::initWithDomain("com.orvane.twinsync"));
}

TEST_F(VXPairedDeviceRegistryTests, WaitEndsWithoutAPathAfterTheBound) {
    auto registry = VXTestRegistry::init();
    // The registry answers but holds no watch, which is the case that makes the wait run to its
    // end.
    registry->startListening();
    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    EXPECT_FALSE(w.path);
    EXPECT_DOUBLE_EQ(w.seconds, VXDefaultPairingStorePathWaitSeconds);

    // The shared instance already exists from the first wait, so the second one shows that the
    // bound is read for each wait and not once at creation.
    KQPreferences::sharedInstance()->setValueForKey(VXPairedDeviceRegistryPreferencesDomain,
                                                    VXPairingStorePathWaitSecondsKey, 5);
    EXPECT_DOUBLE_EQ(waitForPath().seconds, 5);
}

TEST_F(VXPairedDeviceRegistryTests, WaitGetsAWatchPairedMeanwhile) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    KQUUID watch;
    // The block runs while the test is still inside waitForPath(). Twelve seconds must lie within
    // the default bound, or the wait would end without a path before the watch is added.
    KQQueue::serial("test.pairing")->after(12, [&] { watch = registry->addDevice("Late"); });
    auto w = waitForPath();
    EXPECT_EQ(w.pairingID, watch);
    EXPECT_EQ(w.path, registry->pairingDataStorePath(watch));
    // Exactly 12 means that the wait ends with the pairing itself, not at a later check or at the
    // bound.
    EXPECT_DOUBLE_EQ(w.seconds, 12);
}

TEST_F(VXPairedDeviceRegistryTests, DropoutCounterSplitsCountAndDownFlag) {
    // The odd starting value shows that the counter is written, here with 0, even when the result
    // is false.
    uint64_t counter = 99;
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 0u);
    int token = KQKelpra::registerCheck(VXDropoutCounterKelpraNotification);
    // The top bit is the down flag and the bits below hold the count, so this state must read as
    // true with a count of 7.
    KQKelpra::setState(token, (uint64_t{1} << 63) | 7);
    EXPECT_TRUE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 7u);
    KQKelpra::setState(token, 8);
    // With the top bit clear, 8 reads as false with a count of 8. The false here reports the flag,
    // not a failed read, because the count is still delivered.
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 8u);
    // The output pointer may be null; the flag is still clear from the state set above.
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(nullptr));
    KQKelpra::cancel(token);
}

}  // namespace

namespace {

TEST(VXBriselVersion, PacksMajorInTheUpperSixteenBitsAndComparesAsTheText) {
    struct Case {
        const char* text;
        uint32_t packed;
    };
    // The major number goes above bit 16, the minor into the next byte and the patch into the
    // lowest, so "3.2.1" gives 0x30201 and "10.1" gives 0xA0100. Absent parts count as 0. A part
    // that is no number adds nothing, so "4.x" equals "4", and text without any number gives 0.
    for (const Case& c : {Case{"2.0", 0x20000}, Case{"4.0", 0x40000}, Case{"4", 0x40000}, Case{"3.2.1", 0x30201},
                          Case{"10.1", 0xA0100}, Case{"4.x", 0x40000}, Case{"", 0}, Case{"beta", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VXBriselVersionFromString(c.text), c.packed);
    }
    EXPECT_TRUE(VXVersionIsGreaterThanOrEqual(VXBriselVersionFromString("4.0"), 0x40000));
    // As plain text "10.0" would sort before "9.3"; packed, 0xA0000 is greater than 0x90300.
    EXPECT_TRUE(VXVersionIsGreaterThanOrEqual(VXBriselVersionFromString("10.0"), VXBriselVersionFromString("9.3")));
    EXPECT_FALSE(VXVersionIsGreaterThanOrEqual(VXBriselVersionFromString("3.2.1"), 0x40000));
    EXPECT_FALSE(VXVersionIsGreaterThanOrEqual(VXBriselVersionFromString("1.9"), 0x20000));
    // No device gives version 0, which falls short of any minimum above zero.
    EXPECT_EQ(VXBriselVersionForRemoteDevice(nullptr), 0u);
}

TEST(VXBriselVersion, APhoneVersionStandsForTheWatchVersionOfItsMajorRelease) {
    struct Case {
        const char* product;
        const char* text;
        uint32_t packed;
    };
    // A phone version keeps only its major number, less 7: "8.2.1" gives 0x10000, "9.3" gives
    // 0x20000 and "7.1" gives 0. An empty product name is read as the watch's own, so "2.1" is
    // packed unchanged as 0x20100.
    for (const Case& c : {Case{VXBriselProductName, "8.2.1", 0x80201}, Case{"", "2.1", 0x20100},
                          Case{VXPhoneSystemProductName, "8.2.1", 0x10000}, Case{VXPhoneSystemProductName, "9.3", 0x20000},
                          Case{VXPhoneSystemProductName, "7.1", 0}, Case{VXPhoneSystemProductName, "", 0}}) {
        SCOPED_TRACE(std::string(c.product) + " " + c.text);
        EXPECT_EQ(VXBriselVersion(c.product, c.text), c.packed);
    }
    // The two differ by one: a phone on 8.4 stands for 0x10000, while watch version 1.0.1 packs to
    // 0x10001.
    EXPECT_LT(VXBriselVersion(VXPhoneSystemProductName, "8.4"), VXBriselVersion(VXBriselProductName, "1.0.1"));
}

}  // namespace

class VXPairedDeviceGatesTests : public VXPairedDeviceRegistryTests {};

TEST_F(VXPairedDeviceGatesTests, CapabilitiesVersionsAndModelOfTheActiveWatch) {
    const std::string wheelchair = "E5E86144-6C47-4545-8F52-A5D468C1DA85";
    auto client = VXPairedDeviceRegistry::sharedInstance();
    // There is no registry yet and so no active watch. The helpers take that in place of a device
    // and answer false and nil, which spares callers a check of their own.
    EXPECT_FALSE(VXDeviceSupportsCapability(client->getActivePairedDevice(), wheelchair));
    EXPECT_TRUE(VXDeviceValueForProperty(client->getActivePairedDevice(), VXDevicePropertyHWModelString).isNil());

    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch", {wheelchair});
    registry->setSystemVersion(watch, "4.1");
    registry->setHardwareModel(watch, "W1,2");
    registry->startListening();
    auto device = client->getActivePairedDevice();
    EXPECT_TRUE(VXDeviceSupportsCapability(device, wheelchair));
    EXPECT_FALSE(VXDeviceSupportsCapability(device, "4AA3FF3B-3224-42E6-995E-481F49AE9260"));
    // The version text "4.1" set above is packed the same way as any other: 4 in the upper half, 1
    // in the next byte.
    EXPECT_EQ(VXBriselVersionForRemoteDevice(device), 0x40100u);
    EXPECT_EQ(VXDeviceValueForProperty(device, VXDevicePropertyHWModelString), KQValue("W1,2"));
}

// Observers that touch views take them as they come: every one is posted on the main queue.
TEST_F(VXPairedDeviceGatesTests, UnpairAndActiveChangesArePostedInProcessOnTheMainQueue) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    KQUUID second = registry->addDevice("Second");
    registry->startListening();
    std::vector<std::pair<std::string, KQUUID>> seen;
    auto& center = KQNotificationCenter::defaultCenter();
    std::vector<KQObserverToken> tokens;
    for (const char* name : {VXPairedDeviceRegistryDeviceDidUnpairNotification, VXPairedDeviceRegistryDeviceDidBecomeActive,
                             VXPairedDeviceRegistryDeviceDidBecomeInactive, VXPairedDeviceRegistryDeviceDidPairNotification})
        tokens.push_back(center.addObserverForName(name, nullptr, nullptr, [&seen](const KQNotification& n) {
            // The observers are added without a queue of their own, so this checks where the
            // poster runs and not where the center forwarded the block.
            EXPECT_TRUE(KQQueue::main()->isCurrent()) << n.name;
            seen.emplace_back(n.name, n.userInfo.get(VXPairedDeviceRegistryPairingIDKey).uuidValue());
        }));
    // Taking the shared instance starts the following of changes. The devices found at that first
    // look must not be announced, hence the empty list.
    VXPairedDeviceRegistry::sharedInstance();
    runUntilIdle();
    EXPECT_TRUE(seen.empty());

    registry->setActiveDevice(first);
    runUntilIdle();
    // Second, added last, was the active watch. Its loss is told before first's gain, so an
    // observer never hears of two active watches at once.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, KQUUID>>{{VXPairedDeviceRegistryDeviceDidBecomeInactive, second},
                                                                  {VXPairedDeviceRegistryDeviceDidBecomeActive, first}}));
    seen.clear();
    registry->removeDevice(first);
    runUntilIdle();
    // The unpairing comes first, then the loss of the active role. No "active" notice follows,
    // because removing the active watch does not promote the other one.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, KQUUID>>{{VXPairedDeviceRegistryDeviceDidUnpairNotification, first},
                                                                  {VXPairedDeviceRegistryDeviceDidBecomeInactive, first}}));
    seen.clear();
    KQUUID third = registry->addDevice("Third");
    runUntilIdle();
    // Nothing was active after the removal, so there is no "inactive" notice ahead of these two.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, KQUUID>>{{VXPairedDeviceRegistryDeviceDidPairNotification, third},
                                                                  {VXPairedDeviceRegistryDeviceDidBecomeActive, third}}));
    for (const auto& t : tokens) center.removeObserver(t);
}

// An observer that switches the active watch while a change is being posted: every observer of that
// change reads the watch the change made active, and the switch's own notifications come after, read
// the same way.
TEST_F(VXPairedDeviceGatesTests, TheActiveWatchAnObserverReadsFollowsTheNotificationsOrder) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    KQUUID second = registry->addDevice("Second");
    registry->startListening();
    auto kit = VXPairedDeviceRegistry::sharedInstance();
    runUntilIdle();
    std::vector<std::string> seen;  // notification, its watch, the active watch read then
    // Turns an ID into a readable word, so that a failed comparison shows which watch was read.
    auto name = [&](const std::optional<KQUUID>& id) {
        return !id ? std::string("none") : *id == first ? std::string("first") : *id == second ? std::string("second") : "other";
    };
    auto& center = KQNotificationCenter::defaultCenter();
    std::vector<KQObserverToken> tokens;
    // Makes the switch back happen once. Without it, each later notification would ask the
    // registry for that switch again.
    bool switchBack = true;
    for (const char* notification : {VXPairedDeviceRegistryDeviceDidBecomeInactive, VXPairedDeviceRegistryDeviceDidBecomeActive})
        tokens.push_back(center.addObserverForName(notification, nullptr, nullptr, [&](const KQNotification& n) {
            const KQUUID id = n.userInfo.get(VXPairedDeviceRegistryPairingIDKey).uuidValue();
            // Read inside the observer on purpose: the registry itself may already have moved on
            // to another watch by now.
            auto active = kit->getActivePairedDevice();
            seen.push_back(std::string(n.name == VXPairedDeviceRegistryDeviceDidBecomeActive ? "active " : "inactive ") +
                           name(id) + ", reads " + name(active ? active->pairingID() : std::nullopt));
            // The first observer of the first change moves the registry on at once.
            if (std::exchange(switchBack, false)) registry->setActiveDevice(second);
        }));
    registry->setActiveDevice(first);
    runUntilIdle();
    // The switch to first queues two notices. During the first of them the registry goes back to
    // second, yet "active first" still reads first; only the two notices of the switch back read
    // second.
    EXPECT_EQ(seen, (std::vector<std::string>{"inactive second, reads first", "active first, reads first",
                                              "inactive first, reads second", "active second, reads second"}));
    // All posted: the registry's own answer.
    EXPECT_EQ(kit->getActivePairedDevice()->pairingID(), second);
    for (const auto& t : tokens) center.removeObserver(t);
}

TEST_F(VXPairedDeviceGatesTests, AnEndedKitLetsItsWorkFinishAndFollowsNoMoreChanges) {
    auto registry = VXTestRegistry::init();
    registry->addDevice("First");
    registry->startListening();
    int paired = 0;
    auto& center = KQNotificationCenter::defaultCenter();
    auto token = center.addObserverForName(VXPairedDeviceRegistryDeviceDidPairNotification, nullptr, KQQueue::main(),
                                           [&paired](const KQNotification&) { ++paired; });
    // The weak pointer leaves the kit to its shared owner alone, so that expired() can show
    // whether ending it really released it.
    std::weak_ptr<VXPairedDeviceRegistry> kit = VXPairedDeviceRegistry::sharedInstance();
    runUntilIdle();
    registry->addDevice("Second");  // a change the kit is still following when it ends
    VXPairedDeviceRegistry::endSharedInstance();
    EXPECT_TRUE(kit.expired());  // nothing of it is left to run once the process's statics go
    runUntilIdle();
    // Whether "Second" was still announced is left open, so the count is taken as it stands and
    // only has to stay the same afterwards.
    const int before = paired;
    registry->addDevice("Third");
    runUntilIdle();
    EXPECT_EQ(paired, before);
    center.removeObserver(token);
}

// A process that exits ends the kit first, wherever the exit comes from (the main thread, or a
// block on one of the kit's own queues, here an active-device assertion's handler, which then
// waits for the kit's other queue only): nothing of it runs while the statics go.
TEST_F(VXPairedDeviceGatesTests, TheKitEndsItselfBeforeTheProcesssStaticsGo) {
    // In this style the child process runs the test binary afresh up to the statement, instead of
    // going on from a fork of a process that may have running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool fromKitQueue : {false, true}) {
        SCOPED_TRACE(fromKitQueue ? "from a queue of the kit" : "from the main thread");
        // The exit code tells what happened: 0 when the shared kit was gone by the time the last
        // handler ran, 3 when it was still there, and 4 when the assertion handler was never
        // called.
        EXPECT_EXIT(
            {
                // Registered first, so it runs after the kit's own exit handler.
                std::atexit([] { std::_Exit(KQShared<VXPairedDeviceRegistry>::peek() ? 3 : 0); });
                auto registry = VXTestRegistry::init();
                registry->addDevice("Watch");
                registry->startListening();
                auto kit = VXPairedDeviceRegistry::sharedInstance();
                runUntilIdle();
                if (fromKitQueue) {
                    // The handler calls exit from the queue it is delivered on, so the kit has to
                    // shut down while one of its own blocks is still on the stack.
                    kit->setActivePairedDeviceWithActiveDeviceAssertionHandler(kit->getActivePairedDevice(),
                                                                               [](KQErrorRef, auto) { std::exit(0); });
                    // Drops the test's own reference, so that the exit from the handler does not
                    // find the kit held by this block as well.
                    kit.reset();
                    runUntilIdle();
                    std::_Exit(4);  // the handler never ran
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(VXPairedDeviceGatesTests, StatusAndCompatibilityAreReadAndPostedOnTheMainQueue) {
    auto client = VXPairedDeviceRegistry::sharedInstance();
    // Without a registry the status is 0, which keeps "cannot be reached" apart from the idle
    // value 2 checked below.
    EXPECT_EQ(client->status(), 0);
    EXPECT_EQ(client->compatibilityState(), 0u);

    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    EXPECT_EQ(client->status(), 2) << "a registry with nothing published is idle";
    runUntilIdle();

    std::vector<std::string> seen;
    auto& center = KQNotificationCenter::defaultCenter();
    auto statusToken = center.addObserverForName(VXPairedDeviceRegistryStatusDidChange, nullptr, nullptr,
                                                 [&](const KQNotification& n) {
                                                     EXPECT_TRUE(KQQueue::main()->isCurrent());
                                                     seen.push_back("status " + n.userInfo.get(VXPairedDeviceRegistryStatusKey).description());
                                                 });
    auto compatibilityToken = center.addObserverForName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr, nullptr, [&](const KQNotification& n) {
            auto device = kq::as<const VXDevice>(n.userInfo.get(VXPairedDeviceRegistryDevice).objectValue());
            // The notice carries the device object itself, so an observer need not look the watch
            // up again.
            EXPECT_TRUE(device && device->pairingID() == watch);
            seen.push_back("compatibility " + n.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).description());
        });
    // The second argument is the status and the third the compatibility state. Both change here,
    // and the status is posted first.
    registry->publishStatus(watch, 1, 2);
    runUntilIdle();
    EXPECT_EQ(client->status(), 1);
    EXPECT_EQ(client->compatibilityState(), 2u);
    // The compatibility state is still 2, so only the status is posted. Each value is announced
    // when it changes, not each time something is published.
    registry->publishStatus(watch, 2, 2);
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"status 1", "compatibility 2", "status 2"}));
    center.removeObserver(statusToken);
    center.removeObserver(compatibilityToken);
}

TEST_F(VXPairedDeviceGatesTests, PairedCountAndMatchersKeepRegistryOrder) {
    auto registry = VXTestRegistry::init();
    VXTestRegistryDevice archived;
    archived.name = "Old";
    archived.paired = false;
    archived.active = false;
    archived.archived = true;
    registry->addDevice(archived);
    registry->addDevice("First");
    registry->startListening();
    auto client = VXPairedDeviceRegistry::sharedInstance();
    // A null matcher lets every record through, the archived one included, in the order they were
    // added.
    auto all = client->getAllDevicesWithArchivedDevicesMatching(nullptr);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0]->isArchived());
    auto paired = client->getDevicesMatching(VXPairedDeviceRegistry::pairedDevicesSelectorBlock());
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_FALSE(paired[0]->isArchived());
    EXPECT_TRUE(client->pairedDeviceCountIsLessThanMaxPairedDevices());
    // The loop starts at 1 because "First" already counts as one paired watch. The archived record
    // does not count, so the total lands exactly on the maximum, and "less than" has to turn false
    // there.
    for (size_t i = 1; i < VXMaxPairedDeviceCount; ++i) registry->addDevice("More");
    EXPECT_FALSE(client->pairedDeviceCountIsLessThanMaxPairedDevices());
}

TEST_F(VXPairedDeviceGatesTests, DeviceForBluetoothIDMatchesTheDevicesBluetoothUUID) {
    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch");
    KQUUID bluetooth = KQUUID::random();
    // The Bluetooth ID is a random UUID apart from the pairing ID, so a lookup that compared the
    // wrong one of the two would find nothing.
    registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(bluetooth));
    registry->startListening();
    auto client = VXPairedDeviceRegistry::sharedInstance();
    auto device = client->deviceForBTDeviceID(bluetooth.UUIDString());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->pairingID(), watch);
    EXPECT_FALSE(client->deviceForBTDeviceID(KQUUID::random().UUIDString()));
    // Text that does not parse as a UUID finds no device, the same as an unknown ID.
    EXPECT_FALSE(client->deviceForBTDeviceID("not a uuid"));
}

// The registry's record of switches, as a diagnostic report walks it: each switch to a watch, from an index on.
TEST_F(VXPairedDeviceGatesTests, SwitchEventsListEachSwitchToAWatchFromAnIndexOn) {
    auto client = VXPairedDeviceRegistry::sharedInstance();
    using Events = std::vector<std::pair<uint32_t, KQUUID>>;
    std::vector<KQDate> dates;
    // The callback runs inside the call, so the captured locals are complete when it returns and
    // no runUntilIdle is needed. The dates are cleared each time and belong to the latest call
    // only.
    auto events = [&](uint32_t from) {
        Events out;
        dates.clear();
        client->getSwitchEventsFromIndexInlineCallback(from, [&](uint32_t index, const KQDate& date, const KQUUID& watch) {
            out.emplace_back(index, watch);
            dates.push_back(date);
        });
        return out;
    };
    EXPECT_EQ(events(0), Events{}) << "no registry";
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    registry->startListening();
    KQUUID second = registry->addDevice("Second");
    // Having no active watch is a switch too and takes index 3, although no event is listed for
    // it.
    registry->setActiveDevice(std::nullopt);
    advance(60);
    registry->setActiveDevice(first);
    EXPECT_EQ(events(0), (Events{{1, first}, {2, second}, {4, first}})) << "the switch to no watch is no event";
    ASSERT_EQ(dates.size(), 3u);
    // The minute passed between the switch to second and the one back to first, so these dates are
    // those of the switches and not of the query.
    EXPECT_GE(dates[2].timeIntervalSinceDate(dates[1]), 60);
    // The start index is inclusive. Index 3 has no event to show, so the list begins at 4.
    EXPECT_EQ(events(3), (Events{{4, first}}));
    // A start beyond the last switch gives an empty list.
    EXPECT_EQ(events(5), Events{});
}

TEST_F(VXPairedDeviceGatesTests, APanesAccessorStaysWithItsWatchAcrossASwitch) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    registry->startListening();
    // The accessor is bound here, while first is the only watch and therefore the active one.
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch("com.orvane.stocks.zizazi");
    ASSERT_TRUE(accessor && accessor->isBound());
    // Adding a watch by name makes it active, which is the switch this test needs.
    KQUUID second = registry->addDevice("Second");
    EXPECT_EQ(VXPairedDeviceRegistry::sharedInstance()->pairingID(), second);
    // Written after the switch, yet meant for first, because the binding does not follow the
    // active watch.
    accessor->setIntegerForKey(5, "k");
    EXPECT_EQ(accessor->pairingID(), first);
    // Reads the value back through an accessor opened for first by its ID and data store, which
    // does not depend on the active watch.
    EXPECT_EQ(QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.orvane.stocks.zizazi", first,
                                                                         registry->pairingDataStorePath(first))
                  ->integerForKey("k"),
              5);
    // A new accessor binds to second, the active watch now, and finds no such key in that copy.
    EXPECT_TRUE(QEJDomainAccessor::initWithDomainOrNoWatch("com.orvane.stocks.zizazi")->objectForKey("k").isNil());
}

namespace {

class VXPairedDevicePairingTests : public VXPairedDeviceRegistryTests {
protected:
    // Keeps the fact of being called apart from the error, since a null error means success.
    struct Answer {
        bool called = false;
        bool onMain = false;
        KQErrorRef error;
    };
    // The block refers to the given Answer, so that object has to outlive the request: callers run
    // the queues idle before it goes out of scope.
    VXPairedDeviceRegistry::OperationHasBegun into(Answer& answer) {
        return [&answer](KQErrorRef error) {
            answer.called = true;
            answer.onMain = KQQueue::main()->isCurrent();
            answer.error = error;
        };
    }
};

TEST_F(VXPairedDevicePairingTests, AUserSwitchTheUnpairDialogAndMigrationConsentReachTheRegistry) {
    KQUUID first;
    // Adds one active watch, already listening, and hands its pairing ID back through the
    // argument.
    auto registry = VXTestRegistry::initListeningWithWatch(first);
    VXTestRegistryDevice second;
    second.name = "Second";
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    // This record is not paired, as a watch must be to count as migratable; all it lacks is the
    // consent given below.
    VXTestRegistryDevice moving;
    moving.name = "Moving";
    moving.paired = false;
    moving.active = false;
    const KQUUID migrating = registry->addDevice(moving);
    auto client = VXPairedDeviceRegistry::sharedInstance();
    EXPECT_TRUE(VXMigrator::sharedMigrator()->migratableDevices().empty()) << "no consent yet";

    Answer switched;
    client->setActivePairedDeviceOperationHasCompleted(client->deviceForPairingID(other), into(switched));
    client->retriggerUnpairInfoDialog();
    client->setMigrationConsentedForDevice(client->deviceForPairingID(migrating), true);
    runUntilIdle();
    EXPECT_TRUE(switched.called && switched.onMain);
    EXPECT_EQ(switched.error, nullptr);
    ASSERT_NE(client->getActivePairedDevice(), nullptr);
    EXPECT_EQ(client->getActivePairedDevice()->pairingID(), std::optional<KQUUID>(other));
    // The registry keeps the requests as text, so the kind of switch can be checked and not only
    // its result.
    auto requests = registry->pairingRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "switch " + other.UUIDString()), requests.end())
        << "a user's switch, not an automatic one";
    EXPECT_NE(std::find(requests.begin(), requests.end(), "retriggerUnpairInfoDialog"), requests.end());
    EXPECT_EQ(registry->migrationConsent(migrating), std::optional<bool>(true));
    auto movable = VXMigrator::sharedMigrator()->migratableDevices();
    ASSERT_EQ(movable.size(), 1u) << "consented and not paired";
    EXPECT_EQ(movable[0]->pairingID(), std::optional<KQUUID>(migrating));

    // From here on the scripted error answers the requests, so the next switch is refused by the
    // daemon and not by the client.
    registry->setPairingAnswer(vxGetPairingError(21));
    Answer refused;
    client->setActivePairedDeviceOperationHasCompleted(client->deviceForPairingID(first), into(refused));
    runUntilIdle();
    EXPECT_NE(refused.error, nullptr);
    EXPECT_EQ(client->getActivePairedDevice()->pairingID(), std::optional<KQUUID>(other)) << "the refused switch changes nothing";
}

TEST_F(VXPairedDevicePairingTests, PairingRequestsReachTheRegistryAndAnswerOnTheMainQueue) {
    auto client = VXPairedDeviceRegistry::sharedInstance();
    Answer unreachable;
    client->companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun("W", {}, {},
                                                                                                    into(unreachable));
    // The error is known early when nothing listens, but it is still delivered later, so a caller
    // never gets its block run before the call returns.
    EXPECT_FALSE(unreachable.called) << "never answers inside the call";
    runUntilIdle();
    EXPECT_TRUE(unreachable.called);
    EXPECT_NE(unreachable.error, nullptr);

    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    auto device = client->deviceForPairingID(watch);
    // The first round scripts no error and the second a refusal. All three kinds of request must
    // pass the daemon's answer on unchanged.
    for (KQErrorRef scripted : {KQErrorRef(), vxGetPairingError(21)}) {
        SCOPED_TRACE(scripted ? "refused" : "began");
        registry->setPairingAnswer(scripted);
        Answer oob, passcode, unpair;
        client->companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
            "Watch 1A", KQData{1, 2}, {{VXPairOptionTrovikPairingVersion, int64_t(3)}}, into(oob));
        client->companionPasscodePairWithDeviceWithOptionsOperationHasBegun(device, {}, into(passcode));
        client->unpairWithDeviceWithOptionsOperationHasBegun(device, {{VXUnpairOptionObliterate, true}}, into(unpair));
        runUntilIdle();
        for (const Answer* a : {&oob, &passcode, &unpair}) {
            EXPECT_TRUE(a->called && a->onMain);
            EXPECT_EQ(a->error != nullptr, scripted != nullptr);
        }
    }
    // A pairing without a device ends in an error, and the request count below shows that nothing
    // was sent for it.
    Answer noDevice;
    client->companionPasscodePairWithDeviceWithOptionsOperationHasBegun(nullptr, {}, into(noDevice));
    runUntilIdle();
    EXPECT_NE(noDevice.error, nullptr);

    // These five calls take no completion, so the recorded requests are the only evidence that
    // they arrived.
    client->notifyPasscodeForDevice("123456", device);
    client->notifyPairingShouldContinue();
    client->enterCompatibilityStateForDevice(4, device);
    client->startWatchSetupPush();
    client->stopWatchSetupPush();
    runUntilIdle();
    auto requests = registry->pairingRequests();
    // Two rounds of three pairing requests and the five calls above make 11. Neither the call made
    // before the registry existed nor the one without a device is among them.
    ASSERT_EQ(requests.size(), 11u);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
    // the options follow in the rest of the text.
    EXPECT_EQ(requests[0].rfind("oobPair Watch 1A ", 0), 0u);
    EXPECT_NE(requests[0].find("trovikPairingVersion"), std::string::npos);
    EXPECT_EQ(requests[1].rfind("passcodePair " + watch.UUIDString(), 0), 0u);
    EXPECT_EQ(requests[2].rfind("unpair " + watch.UUIDString(), 0), 0u);
    EXPECT_NE(requests[2].find("obliterate"), std::string::npos);
    // The last five are compared as a list because their order counts as well.
    EXPECT_EQ(std::vector<std::string>(requests.end() - 5, requests.end()),
              (std::vector<std::string>{"passcode 123456 " + watch.UUIDString(), "pairingShouldContinue",
                                        "compatibilityState 4 " + watch.UUIDString(), "startWatchSetupPush",
                                        "stopWatchSetupPush"}));
}

TEST_F(VXPairedDevicePairingTests, MetadataWaitAnswersTheWatchsMetadataOrNone) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    registry->setPairingMetadata(
        "Watch 1A", VXWatchPairingExtendedMetadata::initWithProductTypeChipIDPostFailsafeObliteration("Wrist67,11", 0x1301, true));
    auto client = VXPairedDeviceRegistry::sharedInstance();
    std::map<std::string, std::shared_ptr<VXWatchPairingExtendedMetadata>> answers;
    // The name is copied into the block, since the loop variable is gone before the answers come.
    for (std::string name : {"Watch 1A", "Other"})
        client->waitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(name, [&answers, name](auto metadata) {
            EXPECT_TRUE(KQQueue::main()->isCurrent());
            answers[name] = metadata;
        });
    runUntilIdle();
    // Has to come before the lookups, because operator[] would add an absent key. Two entries
    // prove that "Other" was answered too, with null.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_NE(answers["Watch 1A"], nullptr);
    EXPECT_EQ(answers["Watch 1A"]->chipID(), 0x1301u);
    EXPECT_EQ(answers["Watch 1A"]->postFailsafeObliteration(), std::optional<bool>(true));
    EXPECT_EQ(answers["Other"], nullptr);
}

class RecordingPropertyObserver : public VXDevicePropertyObserver {
public:
    std::vector<std::string> seen;
    // Only the old value is passed in. The new one is read from the device, which must already
    // hold it when the observer is called.
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& from) override {
        // Gives text such as "isPaired 0 -> 1". A call on another queue adds a suffix, so it fails
        // the same comparison.
        seen.push_back(property + " " + from.description() + " -> " + device->valueForProperty(property).description() +
                       (KQQueue::main()->isCurrent() ? "" : " off the main queue"));
    }
};

TEST_F(VXPairedDevicePairingTests, APairingErrorOnAWatchNotPairedIsPostedOnceAsAFailureWithItsCode) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    VXTestRegistryDevice fresh;
    fresh.paired = false;
    fresh.active = false;
    // The error is in the record before the client first looks at it, so it must be taken as the
    // starting point and not as a failure.
    fresh.properties = KQDictionary{{VXDevicePropertyLastPairingError, int64_t(3)}};
    const KQUUID newWatch = registry->addDevice(fresh);
    auto client = VXPairedDeviceRegistry::sharedInstance();
    runUntilIdle();
    std::vector<int64_t> codes;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidFailToPairNotification, nullptr, nullptr, [&](const KQNotification& n) {
            EXPECT_EQ(n.userInfo.get(VXPairedDeviceRegistryPairingIDKey).uuidValue(), newWatch);
            auto error = n.userInfo.get(VXPairedDeviceRegistryErrorKey).objectAs<KQError>();
            // A notice without an error, or with one from another domain, is recorded as -1 and so
            // cannot pass for an expected code.
            codes.push_back(error && error->domain() == VXPairingErrorDomain ? error->code() : -1);
        });
    // Changing another property makes the client look at the record again while the old error is
    // still in it.
    registry->setProperty(newWatch, VXDevicePropertyName, std::string("Renamed"));
    runUntilIdle();
    EXPECT_TRUE(codes.empty()) << "an error there at the first look is no news";
    registry->setProperty(newWatch, VXDevicePropertyLastPairingError, int64_t(28));
    runUntilIdle();
    // The error 28 is still in the record here; reporting it again would put a second entry in the
    // list.
    registry->setProperty(newWatch, VXDevicePropertyName, std::string("Again"));
    runUntilIdle();
    EXPECT_EQ(codes, std::vector<int64_t>{28}) << "a new error, told once";
    // The daemon's own record holds the error object, not a bare code.
    registry->setProperty(newWatch, VXDevicePropertyLastPairingError,
                          KQValue(std::shared_ptr<const KQObject>(KQError::make(VXPairingErrorDomain, 7, {}))));
    runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int64_t>{28, 7}));
    // Leaves one known entry, so that the size check below shows whether anything was added.
    codes = {28};
    registry->setProperty(watch, VXDevicePropertyLastPairingError, int64_t(5));
    runUntilIdle();
    EXPECT_EQ(codes.size(), 1u) << "a paired watch's error is no pairing failure";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(VXPairedDevicePairingTests, PasscodeRequestsBluetoothRequestsPairingStartAndObservedPropertiesArePosted) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    VXTestRegistryDevice fresh;
    fresh.name = "New";
    fresh.paired = false;
    fresh.active = false;
    fresh.properties = KQDictionary{{VXDevicePropertyAdvertisedName, std::string("Watch 2B")}};
    KQUUID newWatch = registry->addDevice(fresh);
    auto client = VXPairedDeviceRegistry::sharedInstance();
    runUntilIdle();

    std::vector<std::string> seen;
    auto& center = KQNotificationCenter::defaultCenter();
    std::vector<KQObserverToken> tokens;
    for (const char* name : {VXPairedDeviceRegistryDeviceNeedsPasscode, VXPairedDeviceRegistryDeviceDidBeginPairingNotification,
                             VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification})
        tokens.push_back(center.addObserverForName(name, nullptr, nullptr, [&seen, name](const KQNotification& n) {
            EXPECT_TRUE(KQQueue::main()->isCurrent());
            // A notice without a device is recorded by its name alone, which then fails the
            // comparison with the expected watch name.
            auto device = kq::as<const VXDevice>(n.userInfo.get(VXPairedDeviceRegistryDevice).objectValue());
            seen.push_back(std::string(name) + (device ? " " + device->valueForProperty(VXDevicePropertyName).stringValue() : ""));
        }));
    auto observer = std::make_shared<RecordingPropertyObserver>();
    // The observer asks for one property only, so the Bluetooth change made further down must not
    // reach it.
    client->deviceForPairingID(newWatch)->addPropertyObserverForPropertyChanges(observer, {VXDevicePropertyIsPaired});

    // The passkey request goes to the client that sent the last pairing request.
    client->startWatchSetupPush();
    runUntilIdle();
    registry->requestPasscode(newWatch);
    runUntilIdle();
    registry->publishStatus(watch, 1, 4);  // the active record is the one pairing, and goes with the notice
    runUntilIdle();
    // The client turns this property change into the Bluetooth request notice, which names the new
    // watch and not the active one.
    registry->setProperty(newWatch, VXDevicePropertyPairingStatusBluetoothPaired, true);
    runUntilIdle();
    registry->setProperty(newWatch, VXDevicePropertyIsPaired, true);
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(VXPairedDeviceRegistryDeviceNeedsPasscode) + " New",
                                              std::string(VXPairedDeviceRegistryDeviceDidBeginPairingNotification) + " Watch",
                                              std::string(VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification) + " New"}));
    // One entry: the passcode request, the status and the Bluetooth flag did not reach the
    // observer.
    EXPECT_EQ(observer->seen, (std::vector<std::string>{"isPaired 0 -> 1"}));
    // An empty list here takes the observer off the property it was added for, as the unchanged
    // count after the next change shows.
    client->deviceForPairingID(newWatch)->removePropertyObserverForPropertyChanges(observer, {});
    registry->setProperty(newWatch, VXDevicePropertyIsPaired, false);
    runUntilIdle();
    EXPECT_EQ(observer->seen.size(), 1u);
    for (const auto& t : tokens) center.removeObserver(t);
}

TEST_F(VXPairedDevicePairingTests, DiscoveryListsUnpairedWatchesByAdvertisedName) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    // Both records are unpaired, but the one with an empty advertised name cannot be told apart by
    // name and is left out of the list.
    for (const char* name : {"Watch 2B", ""}) {
        VXTestRegistryDevice d;
        d.paired = false;
        d.active = false;
        d.properties = KQDictionary{{VXDevicePropertyAdvertisedName, std::string(name)}};
        registry->addDevice(d);
    }
    auto discovery = VXDeviceDiscoveryController::init();
    discovery->begin();
    // A second begin is harmless: the requests at the end hold a single "beginDiscovery".
    discovery->begin();
    auto found = discovery->discoveredDevices();
    ASSERT_EQ(found.size(), 1u);
    auto named = discovery->deviceWithAdvertisedName("Watch 2B");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->pairingID(), found[0]->pairingID());
    // The whole name has to match; a leading part of it is not enough.
    EXPECT_EQ(discovery->deviceWithAdvertisedName("Watch"), nullptr);
    // Nothing calls an end method, so the release of the controller is what sends "endDiscovery".
    discovery.reset();
    runUntilIdle();
    EXPECT_EQ(registry->pairingRequests(), (std::vector<std::string>{"beginDiscovery", "endDiscovery"}));
}

}  // namespace
