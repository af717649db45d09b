#include "registry/store/VXCoupraSyncNotifier.h"
#include "registry/store/VXTwinSyncAdvisor.h"

#include <gtest/gtest.h>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestSyncStateServer.h"
#include "registry/store/VXOSTransactionLogger.h"
#include "registry/store/VXPreferences.h"

namespace {

const KQUUID kWatch = KQUUID::initWithUUIDString("5A5A5A5A-1111-4222-8333-944455556666").value();
const KQUUID kOtherWatch = KQUUID::initWithUUIDString("5A5A5A5A-1111-4222-8333-944455557777").value();
constexpr const char* kOkayToSync = VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification;

class StatusRecorder : public VXTwinSyncAdvisorObserverProtocol {
public:
    std::vector<std::optional<uint64_t>> statuses;
    void twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>&,
                                                   std::optional<uint64_t> status) override {
        statuses.push_back(status);
    }
};

class VXTwinSyncAdvisorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        server = XTYTestSyncStateServer::init();
        server->startListening();
    }
    void TearDown() override {
        server->invalidate();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<VXTwinSyncAdvisor> makeAdvisor() {
        auto advisor = VXTwinSyncAdvisor::sharedInstance();
        runUntilIdle();
        return advisor;
    }
    // Connected, unlocked and compatible: only the sync status decides.
    std::shared_ptr<VXTwinSyncAdvisor> readyAdvisor() {
        auto advisor = makeAdvisor();
        advisor->setIsConnected(true);
        advisor->setIsFirstUnlockComplete(true);
        advisor->setCompatibilityState(4);
        runUntilIdle();
        return advisor;
    }
    // Ready, with the watch's first query held at the coordinator.
    std::shared_ptr<VXTwinSyncAdvisor> advisorWithAHeldQuery() {
        auto advisor = readyAdvisor();
        server->setHoldsAnswers(true);
        advisor->setActiveDeviceIDIsArchived(kWatch, false);
        runUntilIdle();
        EXPECT_EQ(server->heldAnswerCount(), 3u);
        return advisor;
    }
    uint64_t published() {
        int token = KQKelpra::registerCheck(kOkayToSync);
        uint64_t state = 99;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state;
    }
    size_t posts() {
        auto names = KQKelpraTesting::postedNames();
        return static_cast<size_t>(std::count(names.begin(), names.end(), kOkayToSync));
    }
    bool keepAliveHeld(const std::string& name = "SyncAdvisor") {
        for (const auto& [key, live] : VXOSTransactionLogger::sharedInstance()->outstandingTransactions()) {
            if (live.rfind(name + ".KeepAlive.", 0) == 0) return true;
        }
        return false;
    }

    std::shared_ptr<XTYTestSyncStateServer> server;
};

TEST_F(VXTwinSyncAdvisorTest, DecisionRuleNeedsEveryConditionOnceTheStatusIsKnown) {
    struct Case {
        const char* name;
        VXTwinSyncAdvisorDecisionInputs inputs;
        std::optional<bool> advise;
    };
    const VXTwinSyncAdvisorDecisionInputs ready{true, true, true, false, true, 4};
    auto with = [&](auto change) {
        auto inputs = ready;
        change(inputs);
        return inputs;
    };
    const std::vector<Case> cases = {
        {"all met", ready, true},
        {"status unknown", with([](auto& i) { i.isSyncStatusKnown = false; }), std::nullopt},
        {"not connected", with([](auto& i) { i.isConnected = false; }), false},
        {"not unlocked since boot", with([](auto& i) { i.isFirstUnlockComplete = false; }), false},
        {"sync already complete", with([](auto& i) { i.isSyncCompleteForActiveDevice = true; }), false},
        {"no active watch", with([](auto& i) { i.hasActiveDevice = false; }), false},
        {"compatibility 3", with([](auto& i) { i.compatibilityState = 3; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(VXTwinSyncAdvisor::advisingFor(c.inputs), c.advise) << c.name;
}

TEST_F(VXTwinSyncAdvisorTest, OnlyAPublicationOfOnePosts) {
    auto advisor = readyAdvisor();
    EXPECT_EQ(published(), 0u);
    advisor->setActiveDeviceIDIsArchived(kWatch, false);
    runUntilIdle();
    EXPECT_EQ(advisor->syncStatus(), 7u);
    EXPECT_EQ(advisor->advising(), true);
    EXPECT_EQ(published(), 1u);
    EXPECT_EQ(posts(), 1u);
    advisor->adviseSyncIfNeeded();
    EXPECT_EQ(posts(), 2u);

    advisor->setCompatibilityState(3);
    runUntilIdle();
    EXPECT_EQ(published(), 0u);
    EXPECT_EQ(posts(), 2u);

    // The coordinator finishes: the state goes back to 0 without a post.
    advisor->setCompatibilityState(4);
    runUntilIdle();
    ASSERT_EQ(published(), 1u);
    server->setInitialSyncComplete(kWatch, true);
    server->sendDidUpdateSync(kWatch);
    runUntilIdle();
    EXPECT_EQ(advisor->syncStatus(), 0u);
    EXPECT_EQ(advisor->advising(), false);
    EXPECT_EQ(published(), 0u);
    EXPECT_EQ(posts(), 3u);
}

TEST_F(VXTwinSyncAdvisorTest, TestModeComputesButNeverPublishes) {
    auto preferences = VXPreferences::initWithDomain("com.orvane.VeskaRegistry");
    preferences->setObjectForKeyedSubscript(KQValue(true), "blockSyncTestMode");
    preferences->synchronize();
    runUntilIdle();
    auto advisor = readyAdvisor();
    EXPECT_TRUE(log().containsLine("Blocking TwinSync start? Test mode default set to 1 (KQNumber) == YES"));
    advisor->setActiveDeviceIDIsArchived(kWatch, false);
    runUntilIdle();
    EXPECT_EQ(advisor->advising(), true);
    advisor->adviseSyncIfNeeded();
    EXPECT_EQ(published(), 0u);
    EXPECT_EQ(posts(), 0u);
    EXPECT_TRUE(log().contains("Not updating twinsync sync advisor notification TwinSync because test mode default is set"));
}

TEST_F(VXTwinSyncAdvisorTest, AnswersMeetInAnyOrderAndAnErrorLeavesTheStatusUnknown) {
    auto advisor = advisorWithAHeldQuery();
    EXPECT_TRUE(keepAliveHeld());
    // Last asked first.
    for (size_t index : {2u, 0u}) {
        server->releaseHeldAnswer(index);
        runUntilIdle();
        EXPECT_FALSE(advisor->syncStatus());
    }
    server->releaseHeldAnswer(0);
    runUntilIdle();
    EXPECT_EQ(advisor->syncStatus(), 7u);
    EXPECT_EQ(published(), 1u);

    // The coordinator resets; its answers now fail.
    server->setHoldsAnswers(false);
    server->setFailsRequestsForPairingID(kWatch, true);
    server->sendDidResetSync(kWatch);
    runUntilIdle();
    EXPECT_FALSE(advisor->syncStatus());
    EXPECT_FALSE(advisor->advising());
    EXPECT_EQ(published(), 0u);
    EXPECT_EQ(log().count("TwinSyncAdvisor: Error querying device sync state (reunion)"), 1u);
    EXPECT_EQ(log().count("TwinSyncAdvisor: Error querying device sync state (initial)"), 1u);
    EXPECT_EQ(log().count("TwinSyncAdvisor: Error querying device sync state (non-migration)"), 1u);
    EXPECT_TRUE(keepAliveHeld());

    // Every re-decision while unknown asks again; so does a coordinator launch.
    const size_t asked = server->requestedPairingIDs().size();
    advisor->setIsConnected(true);
    runUntilIdle();
    EXPECT_EQ(server->requestedPairingIDs().size(), asked + 3);
    server->setFailsRequestsForPairingID(kWatch, false);
    server->setInitialSyncComplete(kWatch, true);
    server->postDaemonDidLaunch();
    runUntilIdle();
    EXPECT_EQ(advisor->syncStatus(), 0u);
    EXPECT_FALSE(keepAliveHeld());
}

// The coordinator relaunches (as a watch switch restarts it) while a query is out, and one answer is lost with
// the old process: the relaunch's retry signal, which came during that query, asks again once it has failed.
TEST_F(VXTwinSyncAdvisorTest, ARetrySignalDuringAQueryThatFailsAsksAgainOnceItEnds) {
    auto advisor = advisorWithAHeldQuery();
    server->postDaemonDidLaunch();
    runUntilIdle();
    EXPECT_EQ(server->requestedPairingIDs().size(), 3u) << "one query at a time";
    server->setHoldsAnswers(false);
    server->releaseHeldAnswer(0);
    server->releaseHeldAnswer(0);
    server->failHeldAnswer(0);
    runUntilIdle();
    EXPECT_EQ(server->requestedPairingIDs().size(), 6u);
    EXPECT_EQ(advisor->syncStatus(), 7u);
    EXPECT_EQ(published(), 1u);

    // With no signal during the failed query, the advisor waits for the next one.
    server->setHoldsAnswers(true);
    server->sendDidResetSync(kWatch);
    runUntilIdle();
    ASSERT_EQ(server->heldAnswerCount(), 3u);
    server->failHeldAnswer(0);
    server->failHeldAnswer(0);
    server->failHeldAnswer(0);
    runUntilIdle();
    EXPECT_EQ(server->requestedPairingIDs().size(), 9u);
    EXPECT_FALSE(advisor->syncStatus());
}

TEST_F(VXTwinSyncAdvisorTest, AStaleResultIsDiscardedAndAnArchivedWatchNeedsNoQuery) {
    auto advisor = readyAdvisor();
    server->setInitialSyncComplete(kOtherWatch, true);
    server->setHoldsAnswers(true);
    advisor->setActiveDeviceIDIsArchived(kWatch, false);
    advisor->setActiveDeviceIDIsArchived(kOtherWatch, false);
    runUntilIdle();
    // One query at a time: the second watch waits for the first's answers.
    EXPECT_EQ(server->heldAnswerCount(), 3u);
    for (int i = 0; i < 3; i++) server->releaseHeldAnswer(0);
    runUntilIdle();
    ASSERT_EQ(server->heldAnswerCount(), 3u);
    EXPECT_FALSE(advisor->syncStatus());
    server->setHoldsAnswers(false);
    for (int i = 0; i < 3; i++) server->releaseHeldAnswer(0);
    runUntilIdle();
    EXPECT_EQ(advisor->syncStatus(), 0u);
    auto asked = server->requestedPairingIDs();
    EXPECT_EQ(asked, (std::vector<KQUUID>{kWatch, kWatch, kWatch, kOtherWatch, kOtherWatch, kOtherWatch}));

    // An archived watch is known at once; the initial flags stay as they were.
    server->setInitialSyncComplete(kWatch, false);
    advisor->setActiveDeviceIDIsArchived(kWatch, false);
    runUntilIdle();
    ASSERT_EQ(advisor->syncStatus(), 7u);
    advisor->setActiveDeviceIDIsArchived(kOtherWatch, true);
    runUntilIdle();
    EXPECT_EQ(server->requestedPairingIDs().size(), asked.size() + 3);
    EXPECT_EQ(advisor->syncStatus(), 5u);
    EXPECT_EQ(advisor->advising(), false);
    EXPECT_TRUE(keepAliveHeld());

    // No watch: nothing outstanding, no keep-alive.
    advisor->setActiveDeviceIDIsArchived(std::nullopt, false);
    runUntilIdle();
    EXPECT_FALSE(advisor->syncStatus());
    EXPECT_FALSE(keepAliveHeld());
}

TEST_F(VXTwinSyncAdvisorTest, ObserversHearEveryStatusOnTheirQueueAndTheLogNamesTheBits) {
    struct Case {
        std::optional<uint64_t> status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "???"},
        {0, "Blocking:COMPLETE Reunion:COMPLETE Initial:COMPLETE NO "},
        {1, "Blocking:NEEDED Reunion:COMPLETE Initial:COMPLETE "},
        {2, "Blocking:COMPLETE Reunion:NEEDED Initial:COMPLETE "},
        {4, "Blocking:COMPLETE Reunion:COMPLETE Initial:NEEDED "},
        {7, "Blocking:NEEDED Reunion:NEEDED Initial:NEEDED "},
    };
    for (const auto& c : cases) EXPECT_EQ(VXTwinSyncAdvisor::syncStatusDescription(c.status), c.text);

    auto advisor = readyAdvisor();
    auto recorder = std::make_shared<StatusRecorder>();
    auto queue = KQQueue::serial("observer");
    advisor->addObserverWithQueue(recorder, queue);
    advisor->setActiveDeviceIDIsArchived(kWatch, false);
    runUntilIdle();
    ASSERT_FALSE(recorder->statuses.empty());
    EXPECT_EQ(recorder->statuses.front(), std::nullopt);
    EXPECT_EQ(recorder->statuses.back(), 7u);
    EXPECT_TRUE(log().containsLine("TwinSyncAdvisor: Notifying observers: Blocking:NEEDED Reunion:NEEDED Initial:NEEDED syncs are needed"));

    advisor->removeObserver(recorder);
    runUntilIdle();
    const size_t heard = recorder->statuses.size();
    advisor->setActiveDeviceIDIsArchived(std::nullopt, false);
    runUntilIdle();
    EXPECT_EQ(recorder->statuses.size(), heard);
}

TEST_F(VXTwinSyncAdvisorTest, CoupraNotifierAnnouncesBySyncStatusBits) {
    auto notifier = VXCoupraSyncNotifier::sharedInstance();
    runUntilIdle();
    // The first configuration always runs, even with nothing active.
    auto journal = QLXDeviceLinkTesting::journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "QLXLocalPairingReunionSyncCompletedForServices *"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "QLXInitialLocalSyncCompletedForServices *"), 1);
    EXPECT_TRUE(log().contains("CoupraSyncNotifier: Coupra notifier keep alive initialized"));

    struct Case {
        std::optional<uint64_t> status;
        std::vector<std::string> calls;
        bool keepAlive;
    };
    const std::vector<Case> cases = {
        {2, {"QLXLocalPairingReunionSyncStartedForServices *"}, true},
        {7, {"QLXInitialLocalSyncStartedForServices *"}, true},
        {1, {}, true},  // same state as before: nothing sent
        {0, {"QLXLocalPairingReunionSyncCompletedForServices *", "QLXInitialLocalSyncCompletedForServices *"}, false},
        {6, {"QLXLocalPairingReunionSyncStartedForServices *"}, true},
        {std::nullopt, {"QLXLocalPairingReunionSyncCompletedForServices *", "QLXInitialLocalSyncCompletedForServices *"}, false},
    };
    auto advisor = VXTwinSyncAdvisor::sharedInstance();
    for (const auto& c : cases) {
        const size_t before = QLXDeviceLinkTesting::journal().size();
        notifier->twinSyncAdvisorSyncStatusMayHaveChangedTo(advisor, c.status);
        runUntilIdle();
        auto all = QLXDeviceLinkTesting::journal();
        std::vector<std::string> calls(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(calls, c.calls) << (c.status ? std::to_string(*c.status) : "none");
        EXPECT_EQ(keepAliveHeld("CoupraNotifier"), c.keepAlive);
    }

    // The advisor itself tells the notifier it registered: a watch that needs every sync, then none.
    auto heard = [&](const std::function<void()>& change) {
        const size_t before = QLXDeviceLinkTesting::journal().size();
        change();
        runUntilIdle();
        auto all = QLXDeviceLinkTesting::journal();
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    EXPECT_EQ(heard([&] { advisor->setActiveDeviceIDIsArchived(kWatch, false); }),
              std::vector<std::string>{"QLXInitialLocalSyncStartedForServices *"});
    EXPECT_TRUE(keepAliveHeld("CoupraNotifier"));
    EXPECT_EQ(heard([&] { advisor->setActiveDeviceIDIsArchived(std::nullopt, false); }),
              (std::vector<std::string>{"QLXLocalPairingReunionSyncCompletedForServices *",
                                        "QLXInitialLocalSyncCompletedForServices *"}));
    EXPECT_FALSE(keepAliveHeld("CoupraNotifier"));
}

}  // namespace
