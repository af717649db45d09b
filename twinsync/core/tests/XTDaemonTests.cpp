/*
 * Drives the daemon inside the test process. A test prepares clients, files or the sync advice,
 * starts the shared daemon, and calls runUntilIdle between a trigger and the checks that depend on
 * queued work. Results are read from what the daemon leaves behind: the keep-alive file, the live
 * syncing transactions, the scheduler's session, posted notifications and the log. A replaced exit
 * handler collects status codes, so the SIGTERM paths can be followed without ending the process.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "twinsync/core/XTDSyncStateManager.h"
#include "twinsync/core/XTDaemon.h"
#include "twinsync/core/tests/XTDTwinSyncTestSupport.h"

namespace {

// gtest builds a new fixture object for each test, so the recorded exits and connections start
// empty every time.
class XTDaemonTests : public XTDTwinSyncTestFixture {
protected:
    void SetUp() override {
        XTDTwinSyncTestFixture::SetUp();
        KeepAliveManager::resetForTesting();
        // The handler captures this fixture, so TearDown has to clear it: a call after the object
        // is gone would write into a destroyed vector.
        XTDaemon::setExitHandler([this](int status) { exits.push_back(status); });
    }
    void TearDown() override {
        // The fixture's reference goes first, while the exit handler and the base fixture's
        // environment are still in place.
        daemon.reset();
        XTDaemon::setExitHandler(nullptr);
        XTDTwinSyncTestFixture::TearDown();
    }
    // Kept apart from SetUp so that a test can first register clients, set the advice or leave
    // files for the daemon to find at start-up.
    void start() {
        daemon = XTDaemon::sharedInstance();
        runUntilIdle();
    }
    bool keepAliveExists() { return fileExists(KQRoot::resolve(XTDKeepAlivePath)); }
    // Counts the transactions of this name instead of only looking for one, so a second one held
    // at the same time shows as 2.
    static size_t syncingTransactions() {
        auto names = KQOSTransaction::liveNames();
        return size_t(std::count(names.begin(), names.end(), std::string(XTDSyncingTransactionName)));
    }
    // Opens a connection under a test identity that carries just the given entitlements. The
    // connection is kept in the vector, so it outlives the call and a test can ask
    // connections.back() whether the service invalidated it. The error handler keeps the failure
    // pointer, so its target must live as long as the proxy.
    template <class P>
    std::shared_ptr<P> connect(const char* service, std::shared_ptr<KQQIPCInterface> iface, const KQDictionary& entitlements,
                               KQErrorRef* failure = nullptr) {
        auto c = KQQIPCTesting::connectAs(service, KQPeerIdentity::withBundleIdentifier("com.test.client", entitlements));
        c->setRemoteObjectInterface(iface);
        c->resume();
        connections.push_back(c);
        return c->remoteObjectProxyWithErrorHandler<P>([failure](KQErrorRef e) {
            if (failure) *failure = e;
        });
    }

    std::shared_ptr<XTDaemon> daemon;
    std::vector<int> exits;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};

TEST_F(XTDaemonTests, StartUpAnnouncesItselfOnceAndLeavesTheSyncingStateWhenItCannotSync) {
    registerClient("a");
    advise(0, false);
    // Drops posts made during the set-up, so the single launch notification counted below must
    // come from start().
    KQKelpraTesting::clearPostedNames();
    start();
    auto posted = KQKelpraTesting::postedNames();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(XTYDaemonDidLaunchKelpraNotification)), 1);
    // The initiator's state and the daemon's relaunch state are separate. The initiator already
    // says Syncing while the advice holds the sync back; the relaunch flag, the file and the
    // transaction follow only once a session runs.
    EXPECT_EQ(XTDSyncInitiator::sharedSyncInitiator()->state(), XTDSyncInitiatorStateSyncing);
    EXPECT_FALSE(daemon->shouldRelaunch());
    EXPECT_FALSE(keepAliveExists());
    EXPECT_EQ(syncingTransactions(), 0u);

    // The advice starts the session: syncing, with the file and transaction.
    advise(1);
    runUntilIdle();
    EXPECT_TRUE(XTDScheduler::sharedScheduler()->syncSession());
    EXPECT_TRUE(daemon->shouldRelaunch());
    EXPECT_TRUE(daemon->shouldNotDieSuddenly());
    EXPECT_TRUE(keepAliveExists());
    EXPECT_EQ(syncingTransactions(), 1u);
    // The test client leaves this begin unanswered, which keeps the session open for these checks
    // until answerHeld.
    EXPECT_EQ(clients["a"]->begins, 1);

    // The session ends: idle again, and the watch is recorded synced.
    clients["a"]->answerHeld(true);
    runUntilIdle();
    EXPECT_FALSE(XTDScheduler::sharedScheduler()->syncSession());
    EXPECT_FALSE(daemon->shouldRelaunch());
    EXPECT_FALSE(keepAliveExists());
    EXPECT_EQ(syncingTransactions(), 0u);
    EXPECT_TRUE(XTDSyncStateManager::sharedSyncStateManager()->isSyncCompleteForPairingID(watch));
    EXPECT_EQ(XTDSyncInitiator::sharedSyncInitiator()->state(), XTDSyncInitiatorStateSyncComplete);
    // Compares the published number with the registry's current switch index; a post with a stale
    // index would fail.
    EXPECT_EQ(stateOf(XTYLastSyncSwitchIDNotification), uint64_t(VXPairedDeviceRegistry::sharedInstance()->switchIndex()));
}

TEST_F(XTDaemonTests, OnlyTheInitiatorsEndStatesMarkTheWatchSynced) {
    advise(0, false);
    start();
    runUntilIdle();
    auto manager = XTDSyncStateManager::sharedSyncStateManager();
    // A watch that already counts as synced would make the checks in the loop fail for a reason
    // unrelated to the states, so the test stops here.
    ASSERT_FALSE(manager->isSyncCompleteForPairingID(watch));
    // The flow reaches "sync complete" itself; the others are checked here, in the order the initiator goes.
    for (const uint64_t state : {XTDSyncInitiatorStateUnknown, XTDSyncInitiatorStateSyncing}) {
        // Calls the daemon's callback directly and bypasses the initiator, so only the daemon's
        // reaction to each value is measured.
        daemon->syncInitiatorStateChangedTo(state);
        runUntilIdle();
        EXPECT_FALSE(manager->isSyncCompleteForPairingID(watch)) << state;
    }
    // No session has run, yet the watch gets marked: having nothing to sync ends the work just as
    // a finished sync does.
    daemon->syncInitiatorStateChangedTo(XTDSyncInitiatorStateNoSyncNeeded);
    runUntilIdle();
    EXPECT_TRUE(manager->isSyncCompleteForPairingID(watch));
}

TEST_F(XTDaemonTests, EveryStatisticsObserverSeesACompletedSession) {
    registerClient("a");
    advise(0, false);
    start();
    advise(1);
    runUntilIdle();
    clients["a"]->answerHeld(true);
    runUntilIdle();

    auto journal = QLXDeviceLinkTesting::journal();
    // The entries are compared as whole strings, the asterisk included, and a count of 1 catches a
    // repeated notice as well as a missing one.
    for (const char* notice : {"QLXInitialLocalSyncStartedForServices *", "QLXInitialLocalSyncCompletedForServices *"})
        EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string(notice)), 1) << notice;
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("twinsync.a.SyncTime.activityCount"), 1);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("twinsync.initialSyncSession.SyncTime.activityCount"), 1);
    std::vector<std::string> events;
    for (const auto& e : KQPowerTesting::powerLogEvents())
        events.push_back(e.eventName + " " + e.payload.get("state").stringValue());
    // The order is part of the check: the session's start and end must enclose those of its
    // activity.
    EXPECT_EQ(events, (std::vector<std::string>{"InitialSync start", "InitialSyncActivity start",
                                                "InitialSyncActivity end", "InitialSync end"}));
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(0x3E0000).size(), 2u);  // the activity and the session
    EXPECT_FALSE(fileExists(storageDirectory() + "/OWDLogger.dat"));
    EXPECT_FALSE(fileExists(storageDirectory() + "/riluLogger.dat"));
}

TEST_F(XTDaemonTests, TheSyncingStateHoldsOneTransactionAndSigtermWaitsForIdle) {
    start();
    // Forgets anything recorded during start-up, so that the later checks see only what SIGTERM
    // causes.
    exits.clear();
    daemon->setShouldRelaunch(true);
    // Repeating the value must not take another transaction: the count below stays 1, not 2.
    daemon->setShouldRelaunch(true);
    runUntilIdle();
    EXPECT_EQ(syncingTransactions(), 1u);
    EXPECT_TRUE(keepAliveExists());

    // While syncing, the signal is only remembered: no exit is recorded, and exitPending keeps it
    // for later.
    daemon->sigTermHandler();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(daemon->exitPending());
    EXPECT_TRUE(log().contains("XTDaemon has received a SIGTERM, but is not idle, not exiting for now"));

    // Turning idle carries out the pending exit. The expected {0} means exactly one exit, with
    // status 0.
    daemon->setShouldRelaunch(false);
    runUntilIdle();
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_FALSE(keepAliveExists());
    EXPECT_EQ(syncingTransactions(), 0u);
}

TEST_F(XTDaemonTests, SigtermWhileIdleExitsAndALeftOverKeepAliveFileIsRemoved) {
    // Plays the part of a file left by an earlier run. No session is running after the start, so
    // the file has to go.
    writeFile(KQRoot::resolve(XTDKeepAlivePath), "");
    start();
    EXPECT_FALSE(keepAliveExists());
    // The daemon is idle, so the exit happens within this call and needs no runUntilIdle before
    // the check.
    daemon->sigTermHandler();
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_TRUE(log().contains("XTDaemon has received a SIGTERM, and is idle, exiting"));
}

TEST_F(XTDaemonTests, ToolAndClientServicesCheckEntitlementsAndListRegistrationsUnsorted) {
    // Registered as z, b and also preferred as z, b further down, while the tool is expected to
    // list b, z: the listing follows neither order.
    registerClient("z");
    registerClient("b");
    // Three entries that must not pass for registrations: a plist whose root is an array, a file
    // with another extension, and a plist inside a directory that is itself named like one.
    writeFile(XTYGetClientListDirectory() + "/array.plist", *KQPlist::dataFromValue(KQArray{"x"}, KQPlistFormat::XML));
    writeFile(XTYGetClientListDirectory() + "/other.txt", "Label");
    writeFile(XTYGetClientListDirectory() + "/dir.plist/inside.plist", "");
    setPreference(XTYTwinSyncDomainName, "preferredActivityOrdering", KQArray{"z", "b"});
    start();

    auto refused = connect<XTYToolInterface>(XTYToolConnServiceName, XTYToolInterfaceQIPCInterface(), {});
    refused->cancelSyncSession();
    runUntilIdle();
    EXPECT_TRUE(connections.back()->isInvalidated());
    EXPECT_TRUE(log().contains("is missing entitlement"));

    // The refusal above logged the very phrase that must be absent after the next one.
    log().clear();
    // The client service also drops a caller without the entitlement, but without that log line,
    // and the request starts no session.
    auto client = connect<XTYConnectionInterface>(XTYClientConnServiceName, XTYConnectionQIPCInterface(), {});
    client->startSyncWithOptions(XTYSyncOptions::init());
    runUntilIdle();
    EXPECT_TRUE(connections.back()->isInvalidated());
    EXPECT_FALSE(log().contains("missing entitlement"));
    EXPECT_FALSE(XTDScheduler::sharedScheduler()->syncSession());

    auto tool = connect<XTYToolInterface>(XTYToolConnServiceName, XTYToolInterfaceQIPCInterface(), {{XTYToolEntitlement, true}});
    std::vector<std::string> listed;
    tool->getOrderedActivityInfosWithCompletion([&](KQArray infos) {
        for (const auto& i : infos) listed.push_back(i.objectAs<XTYActivityInfo>()->label());
    });
    // These options name no jobs and no session comes of the call, unlike the entitled client's
    // request below, which names one.
    tool->startSyncWithOptions(XTYSyncOptions::init());
    runUntilIdle();
    EXPECT_EQ(listed, (std::vector<std::string>{"b", "z"}));
    EXPECT_FALSE(XTDScheduler::sharedScheduler()->syncSession());

    // An entitled client's request runs its jobs.
    auto entitled = connect<XTYConnectionInterface>(XTYClientConnServiceName, XTYConnectionQIPCInterface(),
                                                    {{XTYClientEntitlement, true}});
    auto options = XTYSyncOptions::init();
    // Two clients are registered but only z is asked for, so the session must hold z alone.
    options->setJobs(KQArray{"z"});
    entitled->startSyncWithOptions(options);
    runUntilIdle();
    ASSERT_TRUE(XTDScheduler::sharedScheduler()->syncSession());
    EXPECT_EQ(labels(XTDScheduler::sharedScheduler()->syncSession()), (std::vector<std::string>{"z"}));
}

}  // namespace
