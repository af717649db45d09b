#include <gtest/gtest.h>

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"
#include "twinsync/core/XTDSyncSessionObserver.h"
#include "twinsync/core/XTDSyncStateManager.h"
#include "twinsync/core/tests/XTDTwinSyncTestSupport.h"

namespace {

// The progress service as the daemon serves it.
class ProgressService : public KQQIPCListenerDelegate {
public:
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        XTDSyncSessionObserver::initWithQIPCConnection(connection);
        return true;
    }
};

class RemoteObserver : public XTYSyncSessionObserverInterface {
public:
    std::vector<std::string> events;
    void syncSessionWillStart(XTYSyncSessionRef s) override { events.push_back("start " + labelOf(s)); }
    void updateSyncSession(XTYSyncSessionRef s) override { events.push_back("update " + labelOf(s)); }
    void invalidateSyncSession(XTYSyncSessionRef s) override { events.push_back("end " + labelOf(s)); }
    static std::string labelOf(const XTYSyncSessionRef& s) {
        return s ? KQFormat("%@", int(s->syncSessionState())) : std::string("none");
    }
};

class XTDSyncSessionObserverTests : public XTDTwinSyncTestFixture {
protected:
    void SetUp() override {
        XTDTwinSyncTestFixture::SetUp();
        scheduler = XTDScheduler::sharedScheduler();
        listener = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
        listener->setDelegate(service);
        listener->resume();
    }
    void TearDown() override {
        for (auto& c : connections) c->invalidate();
        listener->invalidate();
        runUntilIdle();
        scheduler.reset();
        XTDTwinSyncTestFixture::TearDown();
    }
    std::shared_ptr<XTYSyncSessionProviderInterface> connect(bool entitled, std::shared_ptr<RemoteObserver> remote) {
        KQDictionary entitlements;
        if (entitled) entitlements.set(XTYProgressObserverEntitlement, true);
        auto c = KQQIPCTesting::connectAs(XTYProgressConnServiceName,
                                          KQPeerIdentity::withBundleIdentifier("com.test.companion", entitlements));
        c->setRemoteObjectInterface(XTYSyncSessionProviderQIPCInterface());
        c->setExportedInterface(XTYSyncSessionObserverQIPCInterface());
        c->setExportedObject(std::shared_ptr<XTYSyncSessionObserverInterface>(remote));
        c->resume();
        connections.push_back(c);
        return c->remoteObjectProxy<XTYSyncSessionProviderInterface>();
    }

    std::shared_ptr<XTDScheduler> scheduler;
    std::shared_ptr<ProgressService> service = std::make_shared<ProgressService>();
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};

TEST_F(XTDSyncSessionObserverTests, AnUnentitledClientIsRefusedAndHearsNothing) {
    auto remote = std::make_shared<RemoteObserver>();
    auto provider = connect(false, remote);
    std::optional<bool> checkedIn;
    provider->checkin([&](bool ok) { checkedIn = ok; });
    KQErrorRef error;
    bool answered = false;
    provider->requestActiveSyncSessionWithCompletion([&](XTYSyncSessionRef s, std::optional<KQSet> synced, KQErrorRef e) {
        answered = !s && !synced;
        error = e;
    });
    registerClient("a");
    scheduler->scheduleSyncSession(session({info("a")}));
    runUntilIdle();
    EXPECT_EQ(checkedIn, false);
    EXPECT_TRUE(answered);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), XTYErrorDomain);
    EXPECT_EQ(error->code(), XTYErrorMissingEntitlement);
    EXPECT_NE(error->localizedDescription().find("is missing entitlement com.orvane.twinsync.progressObserver"),
              std::string::npos);
    EXPECT_TRUE(remote->events.empty());
    EXPECT_TRUE(log().contains("is not entitled to be a progress observer"));
}

TEST_F(XTDSyncSessionObserverTests, AnEntitledClientHearsTheSessionInOrderAndCheckInSendsOnlyChanges) {
    XTDSyncStateManager::sharedSyncStateManager()->setSyncCompleteForPairingIDWithBlock(watch, nullptr);
    auto remote = std::make_shared<RemoteObserver>();
    auto provider = connect(true, remote);
    std::optional<KQSet> synced;
    provider->requestActiveSyncSessionWithCompletion(
        [&](XTYSyncSessionRef s, std::optional<KQSet> ids, KQErrorRef) { synced = s ? std::nullopt : ids; });
    std::optional<bool> checkedIn;
    provider->checkin([&](bool ok) { checkedIn = ok; });
    runUntilIdle();
    EXPECT_EQ(checkedIn, true);
    EXPECT_EQ(synced, (KQSet{watch}));
    EXPECT_TRUE(remote->events.empty());  // idle, nothing sent before: nothing after the reply

    registerClient("a");
    scheduler->scheduleSyncSession(session({info("a")}));
    runUntilIdle();
    provider->checkin([](bool) {});
    runUntilIdle();
    const auto beforeEnd = remote->events;
    ASSERT_GE(beforeEnd.size(), 2u);
    EXPECT_EQ(beforeEnd.front(), "start 0");
    EXPECT_EQ(beforeEnd.back(), "update 1");  // the check-in found nothing new

    clients["a"]->answerHeld(true);
    runUntilIdle();
    EXPECT_EQ(remote->events.back(), "end 2");
}

class HeardSessions : public XTYSyncSessionObserverDelegate {
public:
    std::vector<std::string> heard;
    void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                const XTYSyncSessionRef& s) override {
        heard.push_back("start " + RemoteObserver::labelOf(s));
    }
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& u) override {
        heard.push_back("update " + RemoteObserver::labelOf(u->updatedSession()));
    }
    void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                     const XTYSyncSessionRef& s) override {
        heard.push_back("end " + RemoteObserver::labelOf(s));
    }
};

// The kit's observer checks in again with no completion of its own when the
// service goes away; the daemon's check-in is what tells its delegate of the
// session then running.
TEST_F(XTDSyncSessionObserverTests, AClientCheckingInAgainAfterTheServiceWentAwayHearsTheRunningSession) {
    KQQIPCTestingIdentityScope identity(
        KQPeerIdentity::withBundleIdentifier("com.test.companion", {{XTYProgressObserverEntitlement, true}}));
    auto delegate = std::make_shared<HeardSessions>();
    auto observer = XTYSyncSessionObserver::init();
    observer->setDelegate(delegate);
    XTYSyncSessionRef answered;
    observer->startObservingSyncSessionsWithCompletion([&](XTYSyncSessionRef s) { answered = s; });
    runUntilIdle();
    EXPECT_FALSE(answered);
    registerClient("a");
    scheduler->scheduleSyncSession(session({info("a")}));
    runUntilIdle();
    ASSERT_FALSE(delegate->heard.empty());
    ASSERT_EQ(delegate->heard.back(), "update 1");

    delegate->heard.clear();
    KQQIPCTesting::interruptService(XTYProgressConnServiceName);
    runUntilIdle();
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"update 1"});
    observer->invalidate();
    clients["a"]->answerHeld(true);
    runUntilIdle();
}

class XTDSwitchAssertionTests : public XTDTwinSyncTestFixture {
protected:
    void SetUp() override {
        XTDTwinSyncTestFixture::SetUp();
        scheduler = XTDScheduler::sharedScheduler();
        manager = XTDSwitchAssertionManager::init();
    }
    void TearDown() override {
        manager.reset();
        scheduler.reset();
        XTDTwinSyncTestFixture::TearDown();
    }
    void clear(const XTYSyncSessionRef& s) {
        bool called = false;
        manager->schedulerDidClearSyncSessionWithBlock(scheduler, s, [&] { called = true; });
        EXPECT_TRUE(called);
    }
    std::shared_ptr<XTDScheduler> scheduler;
    std::shared_ptr<XTDSwitchAssertionManager> manager;
};

TEST_F(XTDSwitchAssertionTests, InitialAndMigrationSessionsPinTheWatchUntilCleared) {
    for (auto type : {XTYSyncSessionType::Initial, XTYSyncSessionType::Migration, XTYSyncSessionType::Reunion}) {
        SCOPED_TRACE(int(type));
        auto s = session({info("a")}, type);
        manager->schedulerWillStartSyncSession(scheduler, s);
        runUntilIdle();
        EXPECT_EQ(registry->activeDeviceAssertions().size(), type == XTYSyncSessionType::Reunion ? 0u : 1u);
        clear(s);
        runUntilIdle();
        EXPECT_TRUE(registry->activeDeviceAssertions().empty());
    }
}

TEST_F(XTDSwitchAssertionTests, AnAssertionArrivingAfterTheClearIsReleasedAndAnUnknownWatchTakesNone) {
    auto s = session({info("a")});
    manager->schedulerWillStartSyncSession(scheduler, s);
    clear(s);  // before the registry's answer arrives
    runUntilIdle();
    EXPECT_FALSE(manager->assertion());
    EXPECT_TRUE(registry->activeDeviceAssertions().empty());

    auto stranger = XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID::random(), 1, KQUUID::random(), XTYSyncSessionType::Initial, false, {}, XTYSyncSessionState::NotStarted);
    manager->schedulerWillStartSyncSession(scheduler, stranger);
    runUntilIdle();
    EXPECT_TRUE(registry->activeDeviceAssertions().empty());
    EXPECT_TRUE(log().contains("XTDSwitchAssertionManager: Could not find VXDevice for sync"));
}

}  // namespace
