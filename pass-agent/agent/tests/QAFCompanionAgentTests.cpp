/*
 * Runs a companion agent against test versions of the device link, pass library, preferences, lock
 * state and bulletin service, and judges it by the messages, log lines and journal entries it
 * leaves behind. The tests share one fixture that makes the agent, feeds it events and drains the
 * queues before anything is checked. Order matters: whatever start-up reads, such as the lock
 * state, the sync restriction or the linked watch, has to be in place before the agent is made.
 * Much of the evidence is text, so rewording a log line in the agent breaks tests here. Journals
 * outlast a single step, so a test clears them or notes a count before the step it measures.
 */
#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAWBackgroundTask.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/bulletins/KQBulletinService.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

// Holds the agent under test and, where a test asks for one, the simulated device link. No agent
// exists after SetUp: a test chooses its surroundings first and then calls start(), or makes the
// agent itself when it must look before the queue has run.
class CompanionAgentTest : public VXPairedWatchTest {
protected:
    // The base class goes first because the steps after it work in the environment it builds. The
    // journals are cleared last, so entries left by an earlier test or by the base set-up do not
    // count.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        // The agent's own texts, as the daemon finds them beside it.
        QAFCompanionAgentSetStringBundlePath(KQ_TEST_PASS_AGENT_RESOURCES);
        QAFStandInClearJournal();
        QEJManager::clearJournal();
    }
    // The agent is released before anything else is undone, so that its destruction still finds
    // the test environment in place. The journal is cleared after that, which also discards
    // whatever the release itself recorded.
    void TearDown() override {
        agent.reset();
        QAFStandInClearJournal();
        QAFCompanionAgentSetStringBundlePath("");
        VXPairedWatchTest::TearDown();
    }

    // Making the agent only begins its start-up; part of the work is queued and has happened once
    // runUntilIdle returns. State that start-up is meant to see must therefore be set before this
    // call.
    void start() {
        agent = QAFCompanionAgent::init();
        runUntilIdle();
    }
    // A watch that answers on the general service, so the agent's messages do not time out.
    std::shared_ptr<QLXPeer> linkWatch() {
        // The link's device gets a random identifier that has nothing to do with the registry's
        // watch. A test that needs the agent to see both as one watch must also store this
        // identifier as the registry watch's Bluetooth identifier. The peer answers on the general
        // service alone; other services need peers of their own.
        link = QLXTestLink::install();
        const KQUUID device = KQUUID::random();
        link->pairWatch(device, QLXDeviceProperties{});
        auto peer = std::make_shared<QLXPeer>(QAFGeneralServiceName);
        link->addPeer(device, peer);
        return peer;
    }
    // Null until linkWatch() runs. Two tests install a link of their own in a local variable of
    // the same name, which hides this one.
    std::shared_ptr<QLXTestLink> link;
    // The coordinator's restriction: a session starting or running limits push.
    void setRestricted(bool restricted) {
        // The token serves just to write the state and is given back at once. The state is written
        // before the post, so that a listener woken by the notification reads the new value and
        // not the old one. Before start() no agent is listening, and a new one has to learn of the
        // restriction from the state alone.
        int token = KQKelpra::registerCheck(XTYLastSyncSwitchIDNotification);
        KQKelpra::setState(token, restricted ? XTYLastSyncSwitchIDSyncing : 3);
        KQKelpra::cancel(token);
        KQKelpra::post(XTYLastSyncSwitchIDNotification);
        runUntilIdle();
    }
    // Hands the event straight to the agent's handler in the dictionary shape it expects, with
    // name, object and user info, and not through a notification centre. An agent must exist. The
    // queue is drained so that the handler's follow-up work is finished on return.
    void distributed(const std::string& name, KQDictionary userInfo = {}) {
        agent->handleDistributedNotificationEvent(
            KQDictionary{{"Name", name}, {"Object", "passdaemon"}, {"UserInfo", std::move(userInfo)}});
        runUntilIdle();
    }
    // The same shortcut for the other kind of launch event, which carries nothing but its name.
    void kelpra(const std::string& name) {
        agent->handleKelpraEvent(KQDictionary{{KQLaunchEventNameKey, name}});
        runUntilIdle();
    }
    // The stand-in calls whose entries begin with `prefix`, in order.
    static std::vector<std::string> calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& entry : QAFStandInJournal())
            if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
        return out;
    }
    static size_t count(const std::string& entry) {
        auto journal = QAFStandInJournal();
        return size_t(std::count(journal.begin(), journal.end(), entry));
    }
    static size_t indexOf(const std::string& entry) {
        auto journal = QAFStandInJournal();
        return size_t(std::find(journal.begin(), journal.end(), entry) - journal.begin());
    }
    // The first log line containing `text`, or the number of lines.
    size_t lineOf(const std::string& text) {
        // A text that is not found gives the number of lines, which sorts after each line that was
        // found. With 10 lines a missing text gives 10, so a comparison such as 4 < 10 would pass.
        // A chain of order checks therefore ends by comparing its last index with the size, where
        // 10 < 10 fails.
        auto texts = log().texts();
        return size_t(std::find_if(texts.begin(), texts.end(),
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
                      texts.begin());
    }
    // Shows (null) where a resync ID would stand, so counting this text counts the full syncs made
    // without one.
    static constexpr const char* kFullSync = "Notice: Performing full sync with resync ID (null)";
    static std::string libraryChanged(const std::string& name) { return "Companion pass library changed (" + name + ")"; }

    // Empty until start() or a direct init. Some tests reset it and start again to see how a fresh
    // agent reads changed surroundings.
    std::shared_ptr<QAFCompanionAgent> agent;
};

// MARK: - Start-up and deferred work

TEST_F(CompanionAgentTest, UnlockedStartMakesEveryComponentAndPostsTheListenerNotificationLast) {
    // The watch is linked first so that the messages sent during start-up get an answer.
    linkWatch();
    // Both tokens are taken before the agent starts, because a post made before the registration
    // would go unseen.
    int resumed = KQKelpra::registerCheck(QKCompanionAgentServiceListenerResumedNotification);
    int started = KQKelpra::registerCheck(QAWCompanionAgentStartedKelpraNotificationName);
    start();
    bool changed = false;
    KQKelpra::check(resumed, &changed);
    EXPECT_TRUE(changed);
    KQKelpra::check(started, &changed);
    EXPECT_TRUE(changed);

    EXPECT_EQ(agent->workQueue()->name(), QAFCompanionAgentWorkQueueName);
    EXPECT_TRUE(agent->workQueue()->takeOutTransactions());
    EXPECT_FALSE(agent->wasLimitPush());
    EXPECT_TRUE(agent->isInitialized());
    EXPECT_TRUE(agent->companionPaymentPassDatabase() && agent->trovikDatabase() && agent->qejManager());
    EXPECT_TRUE(agent->qipcListener() && agent->libraryListener() && agent->relevancyService());
    EXPECT_TRUE(agent->generalService());  // paired sync allowed: the device link is set up at once
    // An empty watch database means a full sync without resync ID first.
    EXPECT_TRUE(log().contains("Notice: No passes in library; doing full sync"));
    // The full sync has to come before the incremental one: with an empty watch database there is
    // nothing yet for an incremental sync to compare with.
    EXPECT_LT(lineOf(kFullSync), lineOf("Notice: Sync requested"));
    EXPECT_EQ(KQPreferences::sharedInstance()->valueForKey(QEJGlobalDomain, "QKEnableQuarrowSettings"), KQValue(true));

    // The drop timer is armed for never.
    advance(30 * 86400.0);
    // Thirty days are 2,592,000 seconds, far beyond the drop window of about 300 seconds tested
    // further down. A timer armed by mistake would have fired by now and caused a second full
    // sync, so the count has to stay at the one from start-up.
    EXPECT_EQ(log().count(kFullSync), 1u);
    EXPECT_FALSE(agent->shouldDropQLXMessages());
}

TEST_F(CompanionAgentTest, TheFirstUnlockIsHandledOnlyOnTheMainQueue) {
    start();
    // Turns a failed assertion into an exception, which the block on the other queue can catch
    // instead of the process ending.
    setAssertionsThrow(true);
    // Three outcomes are kept apart: empty means the block did not run, false means it ran without
    // an assertion, true means the assertion fired. The final comparison accepts just the last
    // one.
    std::optional<bool> threw;
    KQQueue::global()->async([&] {
        try {
            agent->_handleFirstDeviceUnlock();
            threw = false;
        } catch (const std::exception&) {
            threw = true;
        }
    });
    runUntilIdle();
    EXPECT_EQ(threw, true);
}

TEST_F(CompanionAgentTest, LimitPushAtStartIsRemembered) {
    // Set before the agent exists, so the agent can know of it only by reading the state while
    // starting, not from the notification.
    setRestricted(true);
    start();
    EXPECT_TRUE(agent->wasLimitPush());
}

TEST_F(CompanionAgentTest, LockedStartWaitsForProtectedDataAndRunsTheFullInitialisationFirst) {
    // Must come before start(): the agent decides during start-up whether it may open its
    // databases or has to wait for the first unlock.
    KQDeviceTesting::setLockedSinceBoot();
    start();
    EXPECT_FALSE(agent->isInitialized());
    EXPECT_FALSE(agent->companionPaymentPassDatabase() || agent->qipcListener() || agent->relevancyService() ||
                 agent->generalService());
    EXPECT_TRUE(QAFStandInJournal().empty());
    // The one entry is the remaining initialisation. Work that needs paired sync as well as the
    // unlock is counted in a separate list, which the two library notifications below fill.
    EXPECT_EQ(agent->deferredUnlockCount(), 1u);
    // Preference notifications are still served.
    kelpra(QKQuarrowPreferencesChangedNotification);
    EXPECT_TRUE(log().contains("Notice: Quarrow preferences changed; synchronizing to watch"));
    // An add and a remove are used because their order matters: handled the other way round, they
    // could leave the watch with a different set of passes.
    distributed(QKPassLibraryDidAddPassNotification);
    distributed(QKPassLibraryDidRemovePassNotification);
    EXPECT_TRUE(log().contains("Notice: deferring work until device unlocked and paired sync allowed"));
    EXPECT_EQ(agent->deferredUnlockAndTwinSyncCount(), 2u);

    // A lock-state change while still locked keeps everything waiting, and the registration.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    // A lock-state event is a reason to look again, not proof of an unlock. Had the agent dropped
    // its registration here, the real unlock below would go unnoticed and the work would wait for
    // ever.
    EXPECT_FALSE(agent->isInitialized());
    EXPECT_TRUE(log().contains("Notice: Lock or paired sync status changed, but work still deferred (protected data available = 0)"));

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    ASSERT_TRUE(agent->isInitialized());
    // Both lists must be empty, since an entry left behind would run a second time at a later
    // change of state.
    EXPECT_EQ(agent->deferredUnlockCount() + agent->deferredUnlockAndTwinSyncCount(), 0u);
    ASSERT_TRUE(agent->bulletinManager());
    ASSERT_TRUE(agent->bulletinScheduler());
    const size_t added = lineOf(libraryChanged(QKPassLibraryDidAddPassNotification));
    const size_t removed = lineOf(libraryChanged(QKPassLibraryDidRemovePassNotification));
    EXPECT_LT(added, removed);
    // Closes the chain: removed below the size proves that its line exists, and added below
    // removed then proves the same for the other line.
    EXPECT_LT(removed, log().texts().size());
}

TEST_F(CompanionAgentTest, UnderARestrictionLinksPaymentConfigurationAndNotificationsWaitThenRunInOrder) {
    // The device is unlocked in this test, so the databases and listeners are made as usual and
    // just the parts that need paired sync wait. That is why the agent counts as initialised while
    // it has no general service.
    setRestricted(true);
    start();
    EXPECT_TRUE(agent->isInitialized());
    EXPECT_FALSE(agent->generalService());
    EXPECT_EQ(log().count("Payment web service call: configure"), 0u);
    distributed(QKPassLibraryCatalogDidChangeNotification);
    distributed(QKPassLibraryRelevantPassesDidChangeNotification);
    EXPECT_EQ(log().count("Companion pass library changed"), 0u);

    // Lifting the restriction runs the waiting work in the order it was queued: the payment
    // configuration from start-up first, then the two notifications as they arrived.
    setRestricted(false);
    EXPECT_TRUE(agent->generalService());
    const size_t configured = lineOf("Payment web service call: configure");
    const size_t catalog = lineOf(libraryChanged(QKPassLibraryCatalogDidChangeNotification));
    const size_t relevant = lineOf("Notice: Relevant passes changed (notification " +
                                   std::string(QKPassLibraryRelevantPassesDidChangeNotification) + "), fetching...");
    EXPECT_LT(configured, catalog);
    EXPECT_LT(catalog, relevant);
    EXPECT_LT(relevant, log().texts().size());
}

TEST_F(CompanionAgentTest, TheGateHoldsPassMessagesUntilTheRestrictionLifts) {
    auto peer = linkWatch();
    setRestricted(true);
    start();
    auto& messages = agent->passMessages();
    // Handed to the real message sender while the restriction holds. The gate has to keep it,
    // neither sending it nor losing it, as the empty inbox and the later count show.
    messages.sendMessage(QAFGeneralMessageType::NewLibraryHash,
                         messages.serializedNewLibraryHashSyncIDResyncID(KQData{1, 2}, std::nullopt, std::nullopt));
    runUntilIdle();
    EXPECT_TRUE(peer->received().empty());
    // This one and the start-up full sync's new-hash message.
    setRestricted(false);
    ASSERT_EQ(peer->received().size(), 2u);
    // The two messages have the same type and priority and may arrive in either order, so ours is
    // recognised by its hash bytes 1 and 2. The total must be exactly one: none would mean the
    // gate lost it, two that it was sent twice.
    size_t ours = 0;
    for (const auto& message : peer->received()) {
        EXPECT_EQ(message.type, 8);
        EXPECT_EQ(message.priority, QAFPassMessages::kPriority);
        auto sent = QAFProtoNewLibraryHashRequest::initWithData(message.payload);
        ASSERT_TRUE(sent);
        if (sent->hasLibraryHash() && sent->libraryHash()->hashData() == KQData{1, 2}) ++ours;
    }
    EXPECT_EQ(ours, 1u);
}

TEST_F(CompanionAgentTest, TheCatalogIsHandedOnOnlyWhenItChanged) {
    start();
    auto catalog = QKCatalog::initWithGroups({{"A", "B"}});
    QKPassLibrary::sharedInstance().setCatalog(catalog);
    std::vector<std::shared_ptr<QKCatalog>> answers;
    // The same catalog is asked for twice. The first answer is the catalog and the second is null,
    // yet the callback runs both times, so a caller must read null as unchanged and not as a
    // missing answer.
    for (int i = 0; i < 2; ++i) {
        agent->fetchCatalogIfChanged([&](std::shared_ptr<QKCatalog> answer) { answers.push_back(answer); });
        runUntilIdle();
    }
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0]);
    EXPECT_TRUE(answers[0]->isEqual(*catalog));
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(log().contains("Notice: Catalog update not required"));
}

TEST_F(CompanionAgentTest, DistributedNotificationsGoToTheirHandlers) {
    start();
    // The call field selects the evidence. Empty means the sync road's library-changed line for
    // that name, a text beginning with log: means that line without its four-character prefix, and
    // other text means exactly that one journal entry.
    struct Case {
        const char* name;
        KQDictionary userInfo;
        std::string call;
    } cases[] = {
        {QKPassLibraryDidUpdatePassNotification, {}, ""},
        {QKPassSettingsDidChangeNotification, {}, ""},
        {QKBulletinWillSendToWatchNotification, {{"sectionID", "com.x.section"}},
         "log:Notice: Bulletin distributor will send bulletin to watch for section ID com.x.section (has candidates 0)"},
        {QKPassDaemonSharedPeerPaymentWebServiceDidChangeNotification, {},
         "log:Notice: Companion peer payment web service context changed"},
    };
    for (const auto& c : cases) {
        // Journal and log are both emptied for each case, so that a line left by the previous
        // notification cannot satisfy this one.
        QAFStandInClearJournal();
        log().clear();
        distributed(c.name, c.userInfo);
        if (c.call.empty()) EXPECT_TRUE(log().contains(libraryChanged(c.name))) << c.name;  // the sync road's
        else if (c.call.rfind("log:", 0) == 0) EXPECT_TRUE(log().contains(c.call.substr(4))) << c.name;
        else EXPECT_EQ(QAFStandInJournal(), std::vector<std::string>{c.call}) << c.name;
    }
    QAFStandInClearJournal();
    // An unknown name must leave the journal untouched and still be reported, so that a
    // notification without a handler is noticed.
    distributed("com.x.unknown");
    EXPECT_TRUE(QAFStandInJournal().empty());
    EXPECT_TRUE(log().contains("Error: QIPC stream callback is unhandled!  This is an error."));
}

TEST_F(CompanionAgentTest, DebugDumpListsTheSecureElementsOnInternalInstalls) {
    // The identifiers are set before start() because the dump is written while the agent starts.
    // The primary element comes first and the additional ones follow, which gives SE-1, SE-2.
    KQDeviceTesting::setInternalInstall(true);
    registry->setProperty(watch, VXDevicePropertySEID, "SE-1");
    registry->setProperty(watch, VXDevicePropertyAdditionalSEIDs, KQArray{"SE-2"});
    KQDeviceTesting::setAnswer("SecureElementIdentifiers", KQArray{"PHONE-SE"});
    runUntilIdle();
    start();
    EXPECT_TRUE(log().contains("Notice: Current pairing ID: " + watch.UUIDString()));
    EXPECT_TRUE(log().contains("Notice: Current SEIDs: SE-1, SE-2"));
    // With a single paired watch there are no others to list, so the heading for them must be
    // absent too.
    EXPECT_FALSE(log().contains("Other pairing IDs and SEIDs"));
    EXPECT_TRUE(log().contains("Notice: Companion SEID: PHONE-SE"));
}

// MARK: - Device links

TEST_F(CompanionAgentTest, TheModeFollowsWhetherTheWatchIsStandalone) {
    start();
    auto general = agent->generalService();
    ASSERT_TRUE(general);
    // This call may be repeated freely: while the watch's mode is unchanged it has to keep the
    // existing service object, because a new one would lose the connection state of the old.
    agent->_createSyncServiceIfNecessary();
    EXPECT_EQ(agent->generalService(), general);  // same mode, nothing new
    EXPECT_FALSE(agent->passSyncService());

    // Becoming standalone: the engine is told the library changed, the general service goes.
    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    runUntilIdle();
    // Called by hand because a change of the standalone property alone does not wake the agent, as
    // a later test shows.
    agent->_createSyncServiceIfNecessary();
    ASSERT_TRUE(agent->passSyncService());
    // After a change of mode the engine is started, told that the library changed and then asked
    // to suggest a sync. A watch that is standalone from the beginning gets initiateSync instead,
    // as the next test expects.
    EXPECT_EQ(agent->passSyncService()->journal(), (std::vector<std::string>{"start", "handlePassLibraryChanged", "suggestSync"}));
    EXPECT_FALSE(agent->generalService());
    EXPECT_TRUE(log().contains("Notice: Tearing down general service now that paired device is standalone"));

    // The reverse is unsupported: logged, the engine dropped, a general service made.
    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, false);
    runUntilIdle();
    agent->_createSyncServiceIfNecessary();
    // Exactly one of the two services exists at a time, here the general one again. Keeping both
    // would let two roads send the same pass to the watch.
    EXPECT_TRUE(agent->generalService());
    EXPECT_FALSE(agent->passSyncService());
    EXPECT_TRUE(log().contains("Error: Paired device downgraded to non-standalone. This is not a supported configuration!"));
}

TEST_F(CompanionAgentTest, AStandaloneWatchAtFirstSetUpGetsAnInitialSync) {
    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    runUntilIdle();
    start();
    EXPECT_FALSE(agent->generalService());
    ASSERT_TRUE(agent->passSyncService());
    // The engine's first sync, then the start-up's full and incremental syncs.
    const auto journal = agent->passSyncService()->journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "initiateSync"), 3);

    // The engine asks the agent for a pass's settings and hands it the watch's.
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "card-s";
    pass->settings = 1;
    ASSERT_TRUE(agent->trovikDatabase()->savePassIsLocalPass(pass, false));
    // The engine holds no settings of its own here: the value 1 comes from the pass just saved in
    // the watch database, reached through the agent.
    EXPECT_EQ(agent->passSyncService()->settingsForPassWithUniqueID("card-s"), 1);
    // The opposite direction: the watch reports 9, and the stored pass must change from 1 to 9
    // once the queue has run.
    agent->passSyncService()->_receiveSettingsForPassWithUniqueID(9, "card-s");
    runUntilIdle();
    EXPECT_EQ(agent->trovikDatabase()->passForUniqueID("card-s")->settings, 9u);
}

TEST_F(CompanionAgentTest, OnlyTheBuildVersionWakesThePropertyObserver) {
    start();
    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    runUntilIdle();
    EXPECT_TRUE(agent->generalService());  // not observed
    // The new build version makes the agent look at the watch again, and it then finds the
    // standalone flag that was set earlier without effect.
    registry->setSystemBuildVersion(watch, "17A1");
    runUntilIdle();
    EXPECT_TRUE(log().contains(std::string("Notice: Got property did change notification (property: ") +
                               VXDevicePropertySystemBuildVersion + ")"));
    EXPECT_FALSE(agent->generalService());
    EXPECT_TRUE(agent->passSyncService());
}

// A marker and not an expected text. The loop below compares it by address, so a case has to use
// this constant itself; a literal with the same letters need not compare equal.
constexpr const char* kTermsBulletin = "terms bulletin";

TEST_F(CompanionAgentTest, IncomingRequestsAreDispatchedByServiceAndType) {
    // This link is local and replaces the fixture's, because the test needs two peers on one
    // device, one for each service the agent listens on.
    auto link = QLXTestLink::install();
    const KQUUID device = KQUUID::random();
    link->pairWatch(device, QLXDeviceProperties{});
    auto general = std::make_shared<QLXPeer>(QAFGeneralServiceName);
    auto relevancy = std::make_shared<QLXPeer>(QAFRelevancyServiceName);
    link->addPeer(device, general);
    link->addPeer(device, relevancy);
    start();
    ASSERT_TRUE(agent->generalService());
    // With candidates, the watch's relevant-passes request asks the library for a fresh list.
    QKPassLibrary::sharedInstance()._setRelevantPassUniqueIDs({"A"});
    // The candidate flag is worked out from the library's relevant passes when this check runs, so
    // the passes are set first. Without the flag, the watch's relevance request would not lead to
    // the low-power update that the table expects.
    agent->syncRoad().checkHasCandidateRelevantPasses(nullptr);
    runUntilIdle();
    // A case is met either by its log line, by the bulletin marker or, when both are null, by the
    // report of an unhandled message. The relevance request of type 3 appears twice because one
    // case can hold just one line and that request must produce two.
    struct Case {
        std::shared_ptr<QLXPeer> peer;
        uint16_t type;
        const char* call;  // nullptr: logged and dropped
        const char* line = nullptr;  // the sync road's: its log line
    } cases[] = {
        {general, 6, nullptr, "Notice: Trovik sent us a delete request for pass with ID "},
        {general, 9, nullptr, "Notice: Heard back from trovik that it received the newest hash"},
        {general, 10, nullptr, "Notice: Trovik sent us an add pass request"},
        {general, 40, kTermsBulletin},
        {relevancy, 3, nullptr, "Notice: Telling QKPassLibrary to do low-power update of relevant passes"},
        {relevancy, 3, nullptr, "Notice: Received relevant passes needed request from trovik"},
        {general, 5, nullptr},
        {relevancy, 4, nullptr},
    };
    for (const auto& c : cases) {
        QAFStandInClearJournal();
        log().clear();
        // The payload is empty on purpose: the case tests the choice of handler by service and
        // type, and the handlers must still cope with a message that has no fields set.
        c.peer->sendProtobuf(c.type, KQData{});
        runUntilIdle();
        const std::string label = c.peer->service() + " " + std::to_string(c.type);
        if (c.call == kTermsBulletin) {
            EXPECT_TRUE(QAFStandInJournal().empty()) << label;
            // The newest entry is taken, because bulletins from earlier steps may still be in this
            // journal; it is not emptied by the clearing at the top of the loop.
            auto journal = KQBulletinServiceTesting::journal();
            ASSERT_FALSE(journal.empty());
            const KQDictionary bulletin = journal.back().get("bulletin").dictionaryValue();
            EXPECT_EQ(journal.back().get("call").stringValue(), "add");
            EXPECT_EQ(bulletin.get("sectionID").stringValue(), "com.orvane.Zizazi");
            EXPECT_EQ(bulletin.get("defaultAction").dictionaryValue().get("launchURL").stringValue(),
                      "zizazi:root=com.orvane.VeskaLedgraZizaziSettings&path=ACCEPT_PP_TC");
            EXPECT_EQ(bulletin.get("title").stringValue(), "Orvane Watch");
            EXPECT_EQ(bulletin.get("message").stringValue(),
                      "Review and accept the new terms and conditions to keep using cards on Orvane Watch.");
            EXPECT_TRUE(bulletin.get("buttons").isNil());
        } else if (c.line) {
            EXPECT_TRUE(log().contains(c.line)) << label;
        } else if (c.call) {
            EXPECT_EQ(QAFStandInJournal(), std::vector<std::string>{c.call}) << label;
        } else {
            EXPECT_TRUE(QAFStandInJournal().empty()) << label;
            // The line names the envelope itself, not only its type.
            EXPECT_TRUE(log().contains(" type=" + std::to_string(c.type) + " response=0 length=0 ")) << label;
            EXPECT_TRUE(log().contains("Error: QLX service incoming unhandled protobuf")) << label;
        }
    }

    // A devices change names the devices, not how many there are.
    const KQUUID second = KQUUID::random();
    link->pairWatch(second, QLXDeviceProperties{});
    runUntilIdle();
    const auto texts = log().texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& line) {
        return line.find("Notice: QLX service devices changed: (") != std::string::npos &&
               line.find(second.UUIDString()) != std::string::npos;
    }));
}

TEST_F(CompanionAgentTest, AFailedRelevancySendLogsTheEnvelopeAndTheError) {
    auto link = QLXTestLink::install();
    const KQUUID device = KQUUID::random();
    link->pairWatch(device, QLXDeviceProperties{});
    auto relevancy = std::make_shared<QLXPeer>(QAFRelevancyServiceName);
    link->addPeer(device, relevancy);
    start();
    QKPassLibrary::sharedInstance()._setRelevantPassUniqueIDs({"A"});
    agent->syncRoad().checkHasCandidateRelevantPasses(nullptr);
    runUntilIdle();
    // Armed after the agent is idle and directly before the request, so that the refusal hits the
    // agent's answer and not some message from start-up. The request has type 3, and the answer
    // that fails has type 2.
    QLXDeviceLinkTesting::refuseNextSend(KQError::make("QLXErrorDomain", 7));
    relevancy->sendProtobuf(3, KQData{});
    runUntilIdle();
    // Stays empty when no such line was logged, and both searches below then fail and print the
    // empty text.
    std::string line;
    for (const std::string& text : log().texts())
        if (text.find("Error: QLX failed to send protobuf ") != std::string::npos) line = text;
    EXPECT_NE(line.find(" type=2 response=0 length=0 "), std::string::npos) << line;
    EXPECT_NE(line.find("QLXErrorDomain"), std::string::npos) << line;
}

TEST_F(CompanionAgentTest, ErrorThirtyTwoOnTheGeneralServiceOpensAWindowThatALaterOneMoves) {
    linkWatch();
    start();
    auto error = [](int64_t code) { return KQError::make("QLXErrorDomain", code); };
    // Reports a send result directly to the agent's delegate method, so no message has to fail on
    // the link. The service is passed in because the agent treats the general service differently
    // from the others.
    auto sent = [&](const QLXServiceRef& service, bool success, KQErrorRef e) {
        agent->serviceAccountIdentifierDidSendWithSuccessError(service, nullptr, "MSG", success, e);
        runUntilIdle();
    };
    // Nothing opens it but a failed general send with code 32.
    sent(agent->relevancyService(), false, error(32));
    sent(agent->generalService(), false, error(31));
    sent(agent->generalService(), true, nullptr);
    // This service has the right name but is another object. The agent must compare the object, or
    // a late error from a service it has already replaced would open the window.
    sent(QLXService::initWithService(QAFGeneralServiceName), false, error(32));  // not the current one
    EXPECT_FALSE(agent->shouldDropQLXMessages());

    log().clear();
    sent(agent->generalService(), false, error(32));
    EXPECT_TRUE(agent->shouldDropQLXMessages());
    // The first error would close the window at 300 seconds. The second, at 200, moves the end to
    // 500: after 299 more the clock stands at 499 and messages are still dropped, and after
    // another 2 it stands at 501 and the window is closed.
    advance(200);
    sent(agent->generalService(), false, error(32));
    advance(299);
    EXPECT_TRUE(agent->shouldDropQLXMessages());
    EXPECT_EQ(log().count(kFullSync), 0u);
    advance(2);
    EXPECT_FALSE(agent->shouldDropQLXMessages());
    // Messages were dropped while the window was open, so its closing must bring one full sync to
    // make up for them. Two errors still make one window and therefore one sync.
    EXPECT_EQ(log().count(kFullSync), 1u);
    advance(1000);
    EXPECT_EQ(log().count(kFullSync), 1u);
}

TEST_F(CompanionAgentTest, AWindowClosingWithoutAWatchWaitsForOneBeforeItsFullSync) {
    linkWatch();
    start();
    // The watch goes away before the window opens, so that there is none to sync with when it
    // closes.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    log().clear();
    agent->serviceAccountIdentifierDidSendWithSuccessError(agent->generalService(), nullptr, "MSG", false,
                                                           KQError::make("QLXErrorDomain", 32));
    advance(301);
    EXPECT_FALSE(agent->shouldDropQLXMessages());
    EXPECT_TRUE(log().contains("Notice: No watch to sync with; the full sync waits for one"));
    // The wait has no timer: however long it lasts, nothing is sent until a watch becomes active.
    advance(3000);
    EXPECT_EQ(log().count(kFullSync), 0u);
    registry->setActiveDevice(watch);
    runUntilIdle();
    EXPECT_EQ(log().count(kFullSync), 1u);
    // Only once: a later switch finds nothing waiting.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    registry->setActiveDevice(watch);
    runUntilIdle();
    EXPECT_EQ(log().count(kFullSync), 1u);
}

TEST_F(CompanionAgentTest, EverySendResultNotesTheDelivery) {
    start();
    auto store = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    // A failed send must clear the record just as a successful one does, since no further result
    // will come for that message ID.
    for (bool success : {true, false}) {
        const std::string id = success ? "SENT" : "FAILED";
        store->noteDeletionPendingForUniqueID("P-" + id);
        // Ties the pending deletion to a message ID, under which the record is kept. The same ID
        // is then given to the agent as the identifier of the finished send, and that is how the
        // record is found.
        store->noteDeletionSentForUniqueIDMessageID("P-" + id, id);
        ASSERT_TRUE(store->outstandingMessageRecords().objectForKey(id).isDictionary());
        agent->serviceAccountIdentifierDidSendWithSuccessError(agent->generalService(), nullptr, id, success,
                                                               success ? nullptr : KQError::make("x", 1));
        runUntilIdle();
        EXPECT_TRUE(store->outstandingMessageRecords().objectForKey(id).isNil()) << id;
    }
}

TEST_F(CompanionAgentTest, ResyncNeededSendsChangedAndRemovesWatchOnlyPasses) {
    linkWatch();
    start();
    auto database = agent->trovikDatabase();
    ASSERT_TRUE(database);
    log().clear();
    for (const char* id : {"SAME", "CHANGED", "NOHASH"}) {
        auto pass = QKPass::init();
        pass->uniqueID = id;
        pass->serialNumber = id;
        ASSERT_TRUE(database->savePassIsLocalPass(pass, false));
    }
    runUntilIdle();
    EXPECT_EQ(log().count("Notice: Companion sync database changed"), 3u);
    // The expected hashes are read back from the database and not written out, so the test does
    // not depend on their bytes. The differing ones are made from single bytes.
    auto hashes = database->manifestHashesForBriselMajorVersion(QAFCompanionAgent::versionForCompleteHash());
    ASSERT_EQ(hashes.size(), 3u);

    // In the first case SAME matches and is left alone, CHANGED has another hash and is sent,
    // NOHASH is missing from the watch's list and is sent, and WATCHONLY is unknown to the phone
    // and is removed. IDs and hashes are paired by position, so in the last case the spare hash 9
    // belongs to no ID and is ignored.
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::vector<KQData> hashes;
        std::optional<uint32_t> resyncID;
        std::string call;
    } cases[] = {
        {"differences", {"SAME", "CHANGED", "WATCHONLY"}, {hashes["SAME"], KQData{1}, KQData{2}}, 4,
         "pass updates: {CHANGED, NOHASH} removals: {WATCHONLY}"},
        {"all equal", {"SAME", "CHANGED", "NOHASH"}, {hashes["SAME"], hashes["CHANGED"], hashes["NOHASH"]}, std::nullopt,
         "pass updates: {} removals: {}"},
        {"fewer hashes: an ID without one counts as changed", {"SAME", "NOHASH", "GONE"}, {hashes["SAME"]}, 1,
         "pass updates: {CHANGED, NOHASH} removals: {GONE}"},
        {"more hashes than IDs", {"SAME"}, {hashes["SAME"], KQData{9}}, 2, "pass updates: {CHANGED, NOHASH} removals: {}"},
    };
    for (const auto& c : cases) {
        QAFStandInClearJournal();
        auto request = QAFProtoResyncNeededRequest::init();
        request->setUniqueIDs(c.ids);
        request->setManifestHashes(c.hashes);
        if (c.resyncID) request->setResyncID(*c.resyncID);
        agent->resyncNeededRequest(QLXProtobuf::initWithProtobufData(request->data(), 4, false));
        // Cleared after the call and before the queue runs, so the expected line must come from
        // the queued work and not from the call itself.
        log().clear();
        runUntilIdle();
        EXPECT_TRUE(log().contains(c.call)) << c.name;
        // The stored ID follows each request, also when a request has none: the second case has to
        // replace the 4 of the first with an empty value.
        EXPECT_EQ(agent->lastKnownResyncID(), c.resyncID) << c.name;
    }
    // Each resync holds the serial work queue until it has handed on its messages. Work left
    // pending here would mean that one of them did not let go, and later syncs would be stuck
    // behind it.
    EXPECT_EQ(agent->workQueue()->pendingCount(), 0u);

    // A full resync skips the comparison; an undecodable message is dropped.
    log().clear();
    auto full = QAFProtoResyncNeededRequest::init();
    full->setFullResyncNeeded(true);
    agent->resyncNeededRequest(QLXProtobuf::initWithProtobufData(full->data(), 4, false));
    // Bytes that do not decode must not be taken for an empty request, which would count all
    // passes as missing from the watch. Of these two requests just the first leads to a full sync.
    agent->resyncNeededRequest(QLXProtobuf::initWithProtobufData(KQData{0xff, 0xff, 0xff}, 4, false));
    runUntilIdle();
    EXPECT_EQ(log().count(kFullSync), 1u);
    EXPECT_TRUE(log().contains("Warning: Full resync requested"));
    EXPECT_TRUE(log().contains("Error: Could not decode resync needed request; dropping it"));
}

// MARK: - Preferences

TEST_F(CompanionAgentTest, StartUpRemovesOldLoggingKeysOnlyOnInternalInstallsAndMirrorsNothing) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(QKManagedPreferencesDomain, QKCPLogLevelKey, int64_t(3));
    // The ordinary install has to come first: the log level key is set once before the loop and
    // must survive that round, and the internal round then removes it. The keys set inside the
    // loop are written again for both rounds.
    for (bool internal : {false, true}) {
        KQDeviceTesting::setInternalInstall(internal);
        for (const char* key : {"Log", "Log.General", "Log.Quarrow", "Log.Relevance"})
            prefs->setValueForKey(QAFDefaultsDomain, key, true);
        prefs->setValueForKey(QKQuarrowDomain, "LogCrashReporter", true);
        QEJManager::clearJournal();
        // Made directly and not through start(), because the removal is to be checked before the
        // queue has run. The empty mirror journal shows that the clean-up does not go out to the
        // watch.
        agent = QAFCompanionAgent::init();
        const bool kept = !prefs->valueForKey(QAFDefaultsDomain, "Log.General").isNil();
        EXPECT_EQ(kept, !internal);
        EXPECT_EQ(prefs->valueForKey(QKQuarrowDomain, "LogCrashReporter").isNil(), internal);
        EXPECT_EQ(QEJDomainAccessor::initWithDomain(QKManagedPreferencesDomain)->objectForKey(QKCPLogLevelKey).isNil(),
                  !internal);
        EXPECT_TRUE(QEJManager::journal().empty()) << internal;  // no manager yet
        runUntilIdle();
        // The agent is released and the queue drained before the next round, so that leftover work
        // of this one cannot write into the next round's journal.
        agent.reset();
        runUntilIdle();
    }
}

TEST_F(CompanionAgentTest, PreferenceNotificationsMirrorTheirKeys) {
    start();
    // Of the 14 mirrored keys this is the one given a value. All 14 are named in the request while
    // the values hold just this one, so a key without a value is passed on by name alone.
    KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "EnvironmentName", "Test");
    QEJManager::clearJournal();
    kelpra(QKQuarrowPreferencesChangedNotification);
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, QKQuarrowDomain);
    EXPECT_TRUE(journal[0].userDefaults);
    EXPECT_EQ(journal[0].keys.size(), 14u);
    EXPECT_EQ(journal[0].values, (KQDictionary{{"EnvironmentName", "Test"}}));

    QEJManager::clearJournal();
    kelpra(QKGlobalPreferencesChangedNotification);
    journal = QEJManager::journal();
    // One notification covers two domains, so two entries are expected, the global one first.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].domain, QEJGlobalDomain);
    EXPECT_EQ(journal[0].keys.size(), 7u);
    EXPECT_EQ(journal[1].domain, QKPassDaemonDomain);
    EXPECT_EQ(journal[1].keys, std::vector<std::string>{"QKNFCPassKeyOptional"});

    QEJManager::clearJournal();
    kelpra(QKLoggingPreferencesChangedNotification);
    journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_FALSE(journal[0].userDefaults);
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{QKCPLogLevelKey});

    QEJManager::clearJournal();
    QAFStandInClearJournal();
    // Payment options do not pass through the preference mirror but through the remote
    // administration's device. The unknown name after it must leave both journals as they are.
    kelpra(QKPaymentOptionsDefaultsChangedNotification);
    kelpra("com.x.other");
    EXPECT_TRUE(QEJManager::journal().empty());
    EXPECT_EQ(agent->remoteAdminConnectionServiceAgent()->targetDevice()->journal(),
              std::vector<std::string>{"sendPaymentOptionsDefaultsToWatch"});
}

}  // namespace

namespace {

TEST_F(CompanionAgentTest, PaymentSetupRequestsPostABulletinWithOrWithoutTheApplicationName) {
    start();
    ASSERT_TRUE(agent->isInitialized());
    agent->didReceivePaymentSetupRequestForApplicationName(std::string("Bank"));
    agent->didReceivePaymentSetupRequestForApplicationName(std::nullopt);
    runUntilIdle();
    std::vector<std::string> messages;
    for (const auto& entry : KQBulletinServiceTesting::journal()) {
        const KQDictionary bulletin = entry.get("bulletin").dictionaryValue();
        // Other bulletins can be in the same journal, so just the added ones with the set-up title
        // are collected.
        if (entry.get("call").stringValue() != "add" || bulletin.get("title").stringValue() != "Set Up Payments")
            continue;
        messages.push_back(bulletin.get("message").stringValue());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Bank would like to add a card to Orvane Watch.",
                                                  "An app would like to add a card to Orvane Watch."}));
    // A pass that the watch database does not hold yields 0 and no failure, so the caller cannot
    // tell it from a pass whose settings are 0.
    EXPECT_EQ(agent->companionPassSyncServiceSettingsForPassWithUniqueID("not on the watch"), 0);
}

TEST_F(CompanionAgentTest, OnlyTheStandardListenerServesClientsAndOtherListenersAreRefused) {
    start();
    ASSERT_TRUE(agent->qipcListener());
    auto other = KQQIPCListener::initWithServiceName("com.test.other");
    auto connection = KQQIPCConnection::initWithServiceName("com.test.unused");
    const size_t before = log().count("QAFCompanionAgent");
    // The foreign listener is turned away before the connection's entitlement is looked at, which
    // is why the number of log lines naming the client entitlement's service stays the same. The
    // agent's own listener refuses the same connection for lack of the entitlement and says so.
    EXPECT_FALSE(agent->listenerShouldAcceptNewConnection(other, connection));
    EXPECT_EQ(log().count("QAFCompanionAgent"), before);
    EXPECT_FALSE(agent->listenerShouldAcceptNewConnection(agent->qipcListener(), connection));
    EXPECT_TRUE(log().contains("lacks the \"com.orvane.QAFCompanionAgent.client\" entitlement"));
}

}  // namespace

namespace {

TEST_F(CompanionAgentTest, LostModeExitGoesToTheWatchAsTypeElevenAndTheWatchsReachabilityIsItsLinks) {
    auto general = linkWatch();
    // A standalone watch answers only on its sync engine's service.
    auto engine = std::make_shared<QLXPeer>(QAFPassSyncServiceName);
    link->addPeer(general->watch(), engine);
    // The registry's watch is the link's device through its radio identifier.
    registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(general->watch()));
    // Counts requests of the lost-mode type and leaves out responses, so that an answer of the
    // same type is not taken for a second request.
    auto lostModeExits = [](const QLXPeer& peer) {
        const auto received = peer.received();
        return std::count_if(received.begin(), received.end(), [](const QLXPeerMessage& m) {
            return m.type == QAFLostModeExitAuthorisationType && !m.isResponse;
        });
    };
    for (bool standalone : {false, true}) {
        SCOPED_TRACE(standalone ? "standalone" : "served by the general service");
        // The old agent goes before the property changes, so the new one starts in the wanted mode
        // and does not switch into it. The link has to be brought up again because the previous
        // round ended with it down.
        agent.reset();
        registry->setProperty(watch, QAFDevicePropertyPassesStandalone, standalone);
        link->setLinkUp(general->watch(), true);
        runUntilIdle();
        start();
        ASSERT_EQ(bool(agent->passSyncService()), standalone);
        EXPECT_TRUE(agent->_isTrovikConnected());
        // The peers keep what they received through both rounds, so just the growth since this
        // point is compared.
        const auto before = std::make_pair(lostModeExits(*general), lostModeExits(*engine));
        // Two levels of empty: no value means that the reply did not come, and a value holding a
        // null error means that it came and reports success.
        std::optional<KQErrorRef> reply;
        agent->clientService()->initiateLostModeExitAuthWithCompletion([&](KQErrorRef error) { reply = error; });
        runUntilIdle();
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(*reply);
        EXPECT_EQ(lostModeExits(*general) - before.first, standalone ? 0 : 1);
        EXPECT_EQ(lostModeExits(*engine) - before.second, standalone ? 1 : 0);
        link->setLinkUp(general->watch(), false);
        runUntilIdle();
        EXPECT_FALSE(agent->_isTrovikConnected());
    }
}

}  // namespace

namespace {

TEST_F(CompanionAgentTest, DeferredCardEventsWaitForTheSyncPermissionThenAreStored) {
    linkWatch();
    start();
    // The restriction begins after start-up, so the databases exist and nothing but the missing
    // sync permission can be holding the events back.
    setRestricted(true);
    agent->paymentPassWithUniqueIdentifierDidUpdateWithBalances("C1", KQArray{"10"});
    agent->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState("C1", KQDictionary{{"balance", "5"}});
    runUntilIdle();
    EXPECT_TRUE(agent->trovikDatabase()->balancesForPassWithUniqueID("C1").empty());
    // Each event is logged at once by its own line, the wait it is subject to named.
    for (const char* head : {"Notice: (QKPaymentBalance set) Got updated balances ", "Notice: Got updated transit applet state "}) {
        std::vector<std::string> found;
        for (const auto& text : log().texts())
            if (text.find(head) != std::string::npos) found.push_back(text);
        ASSERT_EQ(found.size(), 1u) << head;
        // Just the beginning and the end of the line are compared; the printed balances and state
        // in between are left out, so their formatting may change.
        const std::string tail = " for pass with unique ID C1. Processing subject to first unlock and paired sync.";
        EXPECT_TRUE(found[0].size() >= tail.size() && found[0].compare(found[0].size() - tail.size(), tail.size(), tail) == 0)
            << found[0];
    }
    setRestricted(false);
    runUntilIdle();
    EXPECT_EQ(agent->trovikDatabase()->balancesForPassWithUniqueID("C1"), KQArray{"10"});
    // Stored although the watch database holds no such pass.
    EXPECT_EQ(agent->trovikDatabase()->transitStateForPassWithUniqueID("C1"), (KQDictionary{{"balance", "5"}}));
}

}  // namespace

namespace {

TEST_F(CompanionAgentTest, RemoteAdministrationsRequestsReachTheAgentAndTheWatchsPeerPaymentCheckIsAnswered) {
    KQLocale::setCurrentLocaleIdentifier("en_US");
    start();
    auto remoteAdmin = agent->remoteAdminConnectionServiceAgent();
    ASSERT_TRUE(remoteAdmin);
    // The phone is registered for peer payment and the watch is not: the watch is told.
    QKPeerPaymentWebService::_setSharedService(QKPeerPaymentWebService::initWithContextTargetDevice(
        KQDictionary{{QKPeerPaymentWebServiceContextRegistrationDateKey, KQDate::dateWithTimeIntervalSinceReferenceDate(1)}},
        nullptr));
    remoteAdmin->checkCompanionPeerPaymentRegistrationState();
    runUntilIdle();
    auto journal = remoteAdmin->targetDevice()->journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "handleCompanionPeerPaymentRegistration"), 1);
    // The service is shared by the whole process, so it is taken away again before it can make the
    // phone look registered in a later test.
    QKPeerPaymentWebService::_setSharedService(nullptr);

    // A set-up request without an application name.
    remoteAdmin->showPaymentSetupForAppDisplayName("");
    runUntilIdle();
    bool posted = false;
    for (const auto& entry : KQBulletinServiceTesting::journal())
        posted = posted || entry.get("bulletin").dictionaryValue().get("message").stringValue() == "An app would like to add a card to Orvane Watch.";
    EXPECT_TRUE(posted);
}

TEST_F(CompanionAgentTest, AWatchCardAwaitsVerificationByTheStateItsOwnSecureElementReports) {
    start();
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE-W"});
    runUntilIdle();
    auto card = QKPaymentPass::init();
    card->uniqueID = "C1";
    // The card's own state and that of its application differ on purpose, 0 against 1, so the
    // answer shows which of the two the agent used.
    card->activationState = 0;
    card->devicePaymentApplications = KQArray{KQDictionary{{"secureElementIdentifier", "SE-W"}, {"activationState", int64_t(1)}}};
    const std::string folder = root() + "/incoming/C1";
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    // The pass is given a bundle written to disk, so that it has data behind it when the database
    // stores it. The folder must exist before the bundle is written.
    card->setDataAccessor(QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*QKPassWriteBundle(*card, folder))));
    agent->companionPaymentPassDatabase()->savePaymentPassRequireExistingRequireNewerCompletion(card, false, false, nullptr);
    runUntilIdle();
    ASSERT_TRUE(agent->hasWatchPaymentPassWithUniqueID("C1"));
    EXPECT_TRUE(agent->hasAnyWatchPaymentPasses());
    // It reached the watch awaiting verification: both verification reminders wait.
    EXPECT_TRUE(QAWBackgroundTaskCopyTask("QAWSetupReminders", "watch-C1"));
    EXPECT_TRUE(QAWBackgroundTaskCopyTask("QAWSetupReminders", "2nd-watch-C1"));
    struct Case {
        const char* name;
        KQValue seids;
        bool verifying;
    };
    // Without known secure elements the card's own state 0 decides, giving false. With SE-W the
    // matching application reports 1, giving true. With SE-X no application of the card matches,
    // so the 1 from the other element must not count.
    const std::vector<Case> cases = {
        {"no secure elements: the card's own state", KQValue(), false},
        {"the watch's element reports it", KQArray{"SE-W"}, true},
        {"another element", KQArray{"SE-X"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, c.seids);
        runUntilIdle();
        EXPECT_EQ(agent->hasWatchPaymentPassRequiringVerificationWithUniqueID("C1"), c.verifying);
    }
    EXPECT_FALSE(agent->hasWatchPaymentPassRequiringVerificationWithUniqueID("missing"));
    EXPECT_FALSE(agent->hasWatchPaymentPassWithUniqueID("missing"));
}

TEST_F(CompanionAgentTest, AVerifyReminderNamesTheWatchCardAndIsPostedWithoutADescriptionForOneThatIsGone) {
    start();
    auto card = QKPaymentPass::init();
    card->uniqueID = "C1";
    card->localizedDescription = "Travel Card";
    const std::string folder = root() + "/incoming/C1";
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    card->setDataAccessor(QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*QKPassWriteBundle(*card, folder))));
    agent->companionPaymentPassDatabase()->savePaymentPassRequireExistingRequireNewerCompletion(card, false, false, nullptr);
    runUntilIdle();
    // Saving the card can post bulletins of its own, so just the entries after this point are
    // examined.
    const size_t before = KQBulletinServiceTesting::journal().size();
    agent->postVerifyReminderNotificationForPassWithUniqueID("C1");
    agent->postVerifyReminderNotificationForPassWithUniqueID("gone");
    runUntilIdle();
    std::vector<std::string> messages;
    const auto journal = KQBulletinServiceTesting::journal();
    for (size_t at = before; at < journal.size(); ++at)
        if (const auto& entry = journal[at]; entry.get("call").stringValue() == "add") {
            const KQDictionary bulletin = entry.get("bulletin").dictionaryValue();
            EXPECT_EQ(bulletin.get("title").stringValue(), "Orvane Watch");
            messages.push_back(bulletin.get("message").stringValue());
        }
    // For the card that is gone the description is empty, which leaves two spaces in the text. The
    // reminder is posted all the same and not suppressed.
    EXPECT_EQ(messages, (std::vector<std::string>{"Verify Travel Card on Orvane Watch to start using it.",
                                                  "Verify  on Orvane Watch to start using it."}));
}

TEST_F(CompanionAgentTest, AnyPassOfThatUniqueIDOnThePhoneCounts) {
    start();
    auto card = QKPaymentPass::init();
    card->uniqueID = "CARD";
    auto ticket = QKPass::init();
    ticket->uniqueID = "TICKET";
    QKPassLibrary::sharedInstance()._setPasses({card, ticket});
    EXPECT_TRUE(agent->hasCompanionPaymentPassWithUniqueID("CARD"));
    // The ticket is a plain pass and no payment pass, yet the answer is yes: the lookup goes by
    // unique ID and does not test the kind of pass.
    EXPECT_TRUE(agent->hasCompanionPaymentPassWithUniqueID("TICKET"));
    EXPECT_FALSE(agent->hasCompanionPaymentPassWithUniqueID("missing"));
    // The library is shared by the process, so its passes are removed again for the tests that
    // follow.
    QKPassLibrary::sharedInstance()._reset();
}

TEST_F(CompanionAgentTest, AnAddReminderIsPostedOnlyForAnActivatedPhoneCardWhileAWatchIsPaired) {
    start();
    auto card = [](const char* id, int64_t activationState) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        pass->localizedDescription = std::string("Card ") + id;
        pass->activationState = activationState;
        return pass;
    };
    auto ticket = QKPass::init();
    // State 0 is a card ready for use and 1 is one still being verified. With the ticket and an
    // unknown ID this covers each reason for staying silent while a watch is paired.
    ticket->uniqueID = "TICKET";
    QKPassLibrary::sharedInstance()._setPasses({card("ACTIVE", 0), card("VERIFYING", 1), ticket});
    // The messages of the reminders posted for a pass.
    auto reminders = [](const std::string& id) {
        std::vector<std::string> messages;
        for (const auto& entry : KQBulletinServiceTesting::journal()) {
            const KQDictionary bulletin = entry.get("bulletin").dictionaryValue();
            if (entry.get("call").stringValue() == "add" &&
                bulletin.get("context").dictionaryValue().get(QKLedgraBulletinPassUniqueIdentifierKey).stringValue() == id)
                messages.push_back(bulletin.get("message").stringValue());
        }
        return messages;
    };
    const std::vector<std::string> posted{"Add Card ACTIVE to Orvane Watch to pay with your watch."};
    struct Case {
        const char* id;
        std::vector<std::string> messages;
    };
    for (const Case& c : {Case{"ACTIVE", posted}, Case{"VERIFYING", {}}, Case{"TICKET", {}}, Case{"missing", {}}}) {
        SCOPED_TRACE(c.id);
        agent->postAddReminderNotificationForPassWithUniqueID(c.id);
        runUntilIdle();
        EXPECT_EQ(reminders(c.id), c.messages);
    }

    // With no watch paired nor being paired there is nothing to add the card to.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    // Confirms the precondition, as a watch still in the middle of pairing would count too and the
    // reminder would then be right.
    ASSERT_FALSE(QAFPairedOrPairingDevice());
    agent->postAddReminderNotificationForPassWithUniqueID("ACTIVE");
    runUntilIdle();
    // The journal still holds the reminder posted in the loop, so exactly one message means that
    // the last request added none.
    EXPECT_EQ(reminders("ACTIVE"), posted);
    QKPassLibrary::sharedInstance()._reset();
}

}  // namespace

namespace {

// One card reaches its preferred application both ways: the wallet's choice through the client service, and the
// watch's own report through remote administration. Both find the card's applications by the same key.
TEST_F(CompanionAgentTest, ThePreferredApplicationOfOneCardIsFoundByTheClientAndByTheWatch) {
    auto general = linkWatch();
    registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(general->watch()));
    link->setLinkUp(general->watch(), true);
    runUntilIdle();
    start();
    ASSERT_TRUE(agent->_isTrovikConnected());
    auto card = QKPaymentPass::init();
    card->uniqueID = "C1";
    // Both applications sit on the same secure element, so just the application identifier can
    // tell them apart.
    card->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A1"}, {"secureElementIdentifier", "SE-W"}},
                                              KQDictionary{{"applicationIdentifier", "A2"}, {"secureElementIdentifier", "SE-W"}}};
    ASSERT_TRUE(agent->trovikDatabase()->savePassIsLocalPass(card, false));
    // Drains the queue itself, so a change made directly before the call has taken effect when the
    // answer is read. The text none stands for the callback giving no application.
    auto preferred = [&] {
        std::optional<KQDictionary> application;
        agent->clientService()->defaultPaymentApplicationForPassWithUniqueIDCompletion("C1", [&](auto answer) { application = answer; });
        runUntilIdle();
        if (!application) return std::string("none");
        // The card's own entry, not a stand-in made from the AID alone.
        EXPECT_EQ(application->get("secureElementIdentifier").stringValue(), "SE-W");
        return application->get("applicationIdentifier").stringValue();
    };
    bool replied = false;
    // The client passes just the identifier. The agent must find the card's full entry by it, and
    // the check on the secure element in the helper above would fail if this short dictionary came
    // back.
    agent->clientService()->setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
        KQDictionary{{"applicationIdentifier", "A2"}}, "C1", [&](auto) { replied = true; });
    runUntilIdle();
    EXPECT_TRUE(replied);
    EXPECT_EQ(preferred(), "A2") << "the client's path";
    agent->remoteAdminConnectionServiceAgent()->handlePreferredAIDForPassWithUniqueID("A1", "C1");
    EXPECT_EQ(preferred(), "A1") << "the watch's path";
    // A9 belongs to neither entry of the card. The earlier choice A1 must not survive such a
    // report, so the answer becomes empty and does not fall back to the previous application.
    agent->remoteAdminConnectionServiceAgent()->handlePreferredAIDForPassWithUniqueID("A9", "C1");
    EXPECT_EQ(preferred(), "none") << "an AID the card does not have clears the preference";
}

}  // namespace
