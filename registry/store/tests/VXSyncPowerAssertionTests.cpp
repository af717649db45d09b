#include "registry/store/VXSyncPowerAssertion.h"

#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXPowerAssertion.h"

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestProgressService.h"
#include "platform/testing/XTYTestSyncStateServer.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const KQUUID kWatch = *KQUUID::initWithUUIDString("CCCCCCCC-0000-4000-8000-000000000003");
const KQUUID kOther = *KQUUID::initWithUUIDString("DDDDDDDD-0000-4000-8000-000000000004");

// Stands in for the paired-sync service: answers each sync-state request as scripted.
struct SyncService {
    bool complete = false;
    KQErrorRef error;
    std::vector<KQUUID> asked;
    VXSyncPowerAssertion::SyncStateRequester requester() {
        return [this](const KQUUID& id, VXSyncPowerAssertion::SyncStateReply reply) {
            asked.push_back(id);
            reply(complete, error);
        };
    }
};

class VXSyncPowerAssertionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXRegistryServer::init();
        queue = VXQueue::registryDaemonQueue();
    }
    void TearDown() override {
        sync.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    void storeWatch(const KQUUID& id, bool paired, bool active, bool archived = false) {
        registry->grabRegistryWithWriteBlockAsync([=](auto&&...) {
            VXDevicePropertyDiffs diffs = VXMutableDevice::diffsToPair(paired, KQDate::now());
            diffs.merge(VXMutableDevice::diffsToActivate(active, KQDate::now()));
            diffs[VXDevicePropertyIsArchived] = VXDevicePropertyDiffType::setValue(archived);
            return VXDeviceCollectionDiff::initWithDevice(id, diffs, VXDiffChangeType::Update);
        });
        runUntilIdle();
    }
    void create() {
        sync = VXSyncPowerAssertion::sharedInstanceWithRegistryWithQueue(registry, queue, service.requester());
        runUntilIdle();
    }
    void connect(bool connected) {
        queue->dispatchAsync([this, connected] { sync->setIsConnected(connected); });
        runUntilIdle();
    }
    size_t held() {
        runUntilIdle();
        return KQPowerTesting::heldAssertions().size();
    }

    std::shared_ptr<VXRegistryServer> registry;
    std::shared_ptr<VXQueue> queue;
    std::shared_ptr<VXSyncPowerAssertion> sync;
    SyncService service;
};

TEST_F(VXSyncPowerAssertionTest, ConnectedWatchStillSyncingAfterFirstUnlockTakesTheAssertion) {
    storeWatch(kWatch, true, true);
    create();
    EXPECT_THAT(service.asked, ElementsAre(kWatch));
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
    EXPECT_TRUE(sync->holdsFirstUnlockedActivity());
    EXPECT_EQ(held(), 0u);  // two of three

    connect(true);
    EXPECT_EQ(held(), 1u);
    connect(false);
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(VXSyncPowerAssertion::sharedInstanceIfCreated(), sync);
}

struct RegistryCase {
    const char* name;
    bool storeWatch, paired, archived, syncComplete;
    bool syncActiveAfterCheck;
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class VXSyncPowerAssertionCheckTest : public VXSyncPowerAssertionTest,
                                      public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(VXSyncPowerAssertionCheckTest, FirstCheckDecidesWhetherTheSyncCountsAsActive) {
    const auto& c = GetParam();
    if (c.storeWatch) storeWatch(kWatch, c.paired, true, c.archived);
    if (c.storeWatch && !c.paired) storeWatch(kOther, true, false);  // keeps the registry paired
    service.complete = c.syncComplete;
    create();
    EXPECT_EQ(sync->holdsSyncActiveActivity(), c.syncActiveAfterCheck);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, VXSyncPowerAssertionCheckTest,
    ::testing::Values(RegistryCase{"NotPaired", false, false, false, false, false},
                      RegistryCase{"ActiveWatchUnpaired", true, false, false, false, false},
                      RegistryCase{"ActiveWatchArchived", true, true, true, false, false},
                      RegistryCase{"SyncComplete", true, true, false, true, false},
                      RegistryCase{"SyncRunning", true, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VXSyncPowerAssertionTest, QueryErrorLeavesTheSyncActivityAsItWas) {
    storeWatch(kWatch, true, true);
    service.complete = true;
    service.error = KQError::make("sync", 1);
    create();
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
}

TEST_F(VXSyncPowerAssertionTest, SyncCompletionEndsTheActivityOnlyForTheActiveWatch) {
    storeWatch(kWatch, true, true);
    create();
    sync->initialSyncStateObserverSyncDidCompleteForPairingIdentifier(kOther);
    runUntilIdle();
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
    sync->initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(kWatch);
    runUntilIdle();
    EXPECT_FALSE(sync->holdsSyncActiveActivity());

    // A retry signal asks again; the service now says a sync runs.
    sync->initialSyncStateObserverClientCanRetryFailedRequests();
    runUntilIdle();
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
}

TEST_F(VXSyncPowerAssertionTest, RegistryChangeToAPairedActiveWatchRunsTheCheck) {
    create();
    EXPECT_FALSE(sync->holdsSyncActiveActivity());
    EXPECT_THAT(service.asked, IsEmpty());
    storeWatch(kWatch, true, true);
    EXPECT_THAT(service.asked, ::testing::Contains(kWatch));
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
}

TEST_F(VXSyncPowerAssertionTest, FirstUnlockActivityStartsAtTheFirstUnlockAndStays) {
    KQDeviceTesting::setLockedSinceBoot();
    storeWatch(kWatch, true, true);
    create();
    connect(true);
    EXPECT_FALSE(sync->holdsFirstUnlockedActivity());
    EXPECT_EQ(held(), 0u);

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_TRUE(sync->holdsFirstUnlockedActivity());
    EXPECT_EQ(held(), 1u);

    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_TRUE(sync->holdsFirstUnlockedActivity());
}

// The coordinator's progress service tells of each change of its session: an activity that
// finishes renames the held assertion after itself; one still running, or one that had
// finished before the instance checked in, renames nothing.
TEST_F(VXSyncPowerAssertionTest, EachActivityTheCoordinatorFinishesRenamesTheHeldAssertion) {
    auto activity = [](const char* label, XTYSyncSessionActivityState state) {
        return XTYSyncSessionActivity::initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
            XTYActivityInfo::initWithLabel(label, std::string("com.test.") + label), 0.5, nullptr, state, false, 0, 0, false);
    };
    const KQUUID sessionID = KQUUID::random();
    auto session = [&](XTYSyncSession::Activities activities) {
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            kWatch, 1, sessionID, XTYSyncSessionType::Initial, false, std::move(activities), XTYSyncSessionState::Running);
    };
    using S = XTYSyncSessionActivityState;
    auto progress = XTYTestProgressService::init();
    progress->running = session({activity("contacts", S::Finished), activity("photos", S::Running), activity("faces", S::NotStarted)});
    progress->startListening();
    storeWatch(kWatch, true, true);
    create();
    connect(true);
    ASSERT_EQ(held(), 1u);
    EXPECT_EQ(KQPowerTesting::heldAssertions()[0].name, "com.orvane.veskaregistry");

    ASSERT_TRUE(progress->client());
    progress->client()->updateSyncSession(
        session({activity("contacts", S::Finished), activity("photos", S::Running), activity("faces", S::Running)}));
    ASSERT_EQ(held(), 1u);
    EXPECT_EQ(KQPowerTesting::heldAssertions()[0].name, "com.orvane.veskaregistry");

    progress->client()->updateSyncSession(
        session({activity("contacts", S::Finished), activity("photos", S::Finished), activity("faces", S::Running)}));
    ASSERT_EQ(held(), 1u);
    EXPECT_EQ(KQPowerTesting::heldAssertions()[0].name, "com.orvane.veskaregistry.photos");

    progress->client()->updateSyncSession(
        session({activity("contacts", S::Finished), activity("photos", S::Finished), activity("faces", S::Finished)}));
    ASSERT_EQ(held(), 1u);
    EXPECT_EQ(KQPowerTesting::heldAssertions()[0].name, "com.orvane.veskaregistry.faces");
    sync.reset();
    progress->invalidate();
}

// Without a requester handed to it, the daemon's own instance asks the
// coordinator's sync-state service and hears its signals.
TEST_F(VXSyncPowerAssertionTest, WithoutARequesterTheCoordinatorsSyncStateDecides) {
    auto server = XTYTestSyncStateServer::init();
    server->setInitialSyncComplete(kWatch, false);
    server->startListening();
    storeWatch(kWatch, true, true);
    sync = VXSyncPowerAssertion::sharedInstanceWithRegistryWithQueue(registry, queue);
    runUntilIdle();
    EXPECT_THAT(server->requestedPairingIDs(), ::testing::Contains(kWatch));
    EXPECT_TRUE(sync->holdsSyncActiveActivity());

    // Another watch's completion changes nothing.
    server->setInitialSyncComplete(kWatch, true);
    server->sendDidUpdateSync(kOther);
    runUntilIdle();
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
    server->sendDidUpdateSync(kWatch);
    runUntilIdle();
    EXPECT_FALSE(sync->holdsSyncActiveActivity());

    // A coordinator that comes back lets failed requests be retried: the check runs again.
    server->setInitialSyncComplete(kWatch, false);
    server->interruptClients();
    runUntilIdle();
    EXPECT_TRUE(sync->holdsSyncActiveActivity());
    sync.reset();
    server->invalidate();
}

} // namespace
