/*
 * Exercises how XTDSyncInitiator decides whether to sync, which session type and clients it picks,
 * and what it stores as a session moves along. The tests share a fixture: clients, advice,
 * preferences and registry values go in first, then start() builds an initiator, resumes it and
 * drains the queues. Results are read from the shared scheduler's session, the initiator's state,
 * the recorded relaunch answers, the log and the resume context on disk. Some tests skip the
 * scheduler and call the session callbacks or the decision methods directly, to pin one step on
 * its own.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "twinsync/core/XTDResumeContext.h"
#include "twinsync/core/XTDSyncInitiator.h"
#include "twinsync/core/XTDSyncStateManager.h"
#include "twinsync/core/tests/XTDTwinSyncTestSupport.h"

namespace {

// Keeps repeats and arrival order, so a test can tell one notification from two that carry the
// same value.
class RecordingDelegate : public XTDSyncInitiatorDelegate {
public:
    std::vector<uint64_t> states;
    void syncInitiatorStateChangedTo(uint64_t state) override { states.push_back(state); }
};

class XTDSyncInitiatorTests : public XTDTwinSyncTestFixture {
protected:
    void SetUp() override {
        XTDTwinSyncTestFixture::SetUp();
        scheduler = XTDScheduler::sharedScheduler();
    }
    // The initiator goes first because its relaunch handler holds a raw pointer to this fixture.
    // Both references are dropped before the base fixture takes down its own set-up.
    void TearDown() override {
        initiator.reset();
        scheduler.reset();
        XTDTwinSyncTestFixture::TearDown();
    }
    // Builds an initiator without resuming it, for tests that look at the time before resume() or
    // call a method directly.
    void make() {
        initiator = XTDSyncInitiator::init();
        initiator->setShouldRelaunchHandler([this](bool v) { relaunches.push_back(v); });
    }
    void start() {
        make();
        initiator->resume();
        runUntilIdle();
    }
    // Marks the paired watch as already synced, so that later decisions are about reunion or
    // migration instead of an initial sync.
    void completeInitialSync() {
        XTDSyncStateManager::sharedSyncStateManager()->setSyncCompleteForPairingIDWithBlock(watch, nullptr);
        runUntilIdle();
    }
    uint32_t switchIndex() { return VXPairedDeviceRegistry::sharedInstance()->switchIndex(); }
    XTYSyncSessionRef scheduled() { return scheduler->syncSession(); }

    std::shared_ptr<XTDScheduler> scheduler;
    std::shared_ptr<XTDSyncInitiator> initiator;
    // One entry for each handler call, oldest first. It isn't cleared when a test builds another
    // initiator, so a second start() adds to the first one's entries.
    std::vector<bool> relaunches;
};

TEST_F(XTDSyncInitiatorTests, NothingRunsBeforeResumeThenTheQueuedDecisionRunsFirst) {
    registerClient("a");
    advise(1, false);
    make();
    advise(1);
    // Draining the queues here shows that the advice posted above has no effect until resume():
    // the state stays Unknown and the relaunch handler isn't called.
    runUntilIdle();
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateUnknown);
    EXPECT_TRUE(relaunches.empty());
    EXPECT_FALSE(scheduled());

    initiator->resume();
    runUntilIdle();
    ASSERT_TRUE(scheduled());
    EXPECT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Initial);
    // The posted decision followed and found the session scheduled.
    EXPECT_TRUE(log().contains("Don't need to trigger a new sync because a syncSession is actively in progress"));
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncing);
    EXPECT_EQ(relaunches, (std::vector<bool>{true, true}));
}

TEST_F(XTDSyncInitiatorTests, WithoutAdviceANeededSyncWaitsForThePostedAdvice) {
    registerClient("a");
    advise(0, false);
    start();
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncing);
    // The state is already Syncing although no session exists: it records that a sync is needed,
    // while the relaunch answer of false records that it can't start yet.
    EXPECT_TRUE(log().containsLine("XTDSyncInitiator - startSyncIfNeeded - needs sync - can't sync."));
    EXPECT_EQ(relaunches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scheduled());

    advise(1);
    runUntilIdle();
    ASSERT_TRUE(scheduled());
    EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(scheduled()->pairingIdentifier(), watch);
    EXPECT_EQ(relaunches.back(), true);
}

TEST_F(XTDSyncInitiatorTests, AStoredRunningSessionResumesUnchangedAndACompleteOneIsReplaced) {
    registerClient("a");
    // The stored session names a client other than the registered "a", and is a Reunion where a
    // new one would be Initial. Label and type therefore both show whether the stored session was
    // taken up or a new one built.
    clients["old"] = XTDFakeSyncClient::serve("com.test.activity.old", XTDFakeSyncClient::Mode::Hold);
    advise(1, false);
    for (auto state : {XTYSyncSessionState::Running, XTYSyncSessionState::Complete}) {
        SCOPED_TRACE(int(state));
        auto stored = session({info("old")}, XTYSyncSessionType::Reunion, state);
        auto context = XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL());
        context->setSyncSession(stored);
        ASSERT_TRUE(context->save(nullptr));
        start();
        ASSERT_TRUE(scheduled());
        if (state == XTYSyncSessionState::Running) {
            EXPECT_EQ(scheduled()->sessionIdentifier(), stored->sessionIdentifier());
            EXPECT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Reunion);
            EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"old"}));
            // Both passes share one scheduler, so the first pass's session has to be gone before
            // the second pass checks what was scheduled.
            scheduler->cancelSyncSession();
            runUntilIdle();
        } else {
            EXPECT_NE(scheduled()->sessionIdentifier(), stored->sessionIdentifier());
            EXPECT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Initial);
            EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"a"}));
        }
        initiator.reset();
    }
}

// Three rounds on one set of clients, each with a new initiator. The expected labels show the
// screening: a client registered without a type list joins a migration but not a reunion, and one
// listing only 0 joins a migration too.
TEST_F(XTDSyncInitiatorTests, ReunionAndMigrationAreChosenAndScreenedByType) {
    registerClient("all");
    registerClient("reunion", KQArray{1});
    registerClient("initial", KQArray{0});
    registerClient("migration", KQArray{2});
    advise(1, false);
    completeInitialSync();

    // Unchanged switch index and migration count: nothing to do.
    setPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()));
    start();
    EXPECT_FALSE(scheduled());
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncComplete);
    EXPECT_EQ(relaunches, (std::vector<bool>{true, false}));
    initiator.reset();

    // A stored index one below the current one, say 0 against 1, reads as a switch of device and
    // leads to a reunion.
    setPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()) - 1);
    start();
    ASSERT_TRUE(scheduled());
    EXPECT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Reunion);
    EXPECT_FALSE(scheduled()->supportsMigrationSync());
    EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"reunion"}));
    scheduler->cancelSyncSession();
    runUntilIdle();
    initiator.reset();

    registry->setCapabilities(watch, {XTDMigrationCapability});
    registry->setProperty(watch, VXDevicePropertyMigrationCount, int64_t(2));
    // The index is made current again so that a reunion no longer applies. What remains is the
    // migration count, 2 in the registry against a stored "1".
    setPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()));
    setPreference(XTYTwinSyncDomainName, XTYPairingIDMigrationCountDictionaryKey, KQDictionary{{watch.UUIDString(), "1"}});
    start();
    ASSERT_TRUE(scheduled());
    EXPECT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Migration);
    EXPECT_TRUE(scheduled()->supportsMigrationSync());
    // Directory order, as no preferred ordering is set.
    EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"all", "initial", "migration"}));
}

// Each step adds a value and leaves the earlier ones in place, so the order shows which one wins:
// a legacy switch index overrides a legacy pairing identifier that doesn't match, and an index in
// the current domain overrides the legacy index. With a current index of 1, the last step stores 4
// and the answer turns true again.
TEST_F(XTDSyncInitiatorTests, LegacyValuesAndTheirAbsenceInTheReunionTest) {
    make();
    completeInitialSync();
    EXPECT_FALSE(initiator->_hasLastKnownDeviceChanged());
    setPreference(XTDLegacyDomainName, XTDLastPairingIDKey, KQUUID::random().UUIDString());
    EXPECT_TRUE(initiator->_hasLastKnownDeviceChanged());
    setPreference(XTDLegacyDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()));
    EXPECT_FALSE(initiator->_hasLastKnownDeviceChanged());
    setPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()) + 3);
    EXPECT_TRUE(initiator->_hasLastKnownDeviceChanged());
}

TEST_F(XTDSyncInitiatorTests, NoRegistrationForTheTypeLeavesTheSyncingState) {
    registerClient("initialOnly", KQArray{0});
    advise(1, false);
    completeInitialSync();
    // Here the stored index is ahead of the current one, which counts as a change just as a lower
    // one does.
    setPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(switchIndex()) + 1);
    start();
    EXPECT_FALSE(scheduled());
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncing);
    EXPECT_EQ(relaunches, (std::vector<bool>{true, false}));
}

TEST_F(XTDSyncInitiatorTests, SortingPutsUnknownLabelsLastAndClientJobsKeepDirectoryOrder) {
    make();
    setPreference(XTYTwinSyncDomainName, "preferredActivityOrdering", KQArray{"c", "a"});
    auto sorted = initiator->sortedActivityInfos({info("x"), info("a"), info("y"), info("c")});
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0]->label(), "c");
    EXPECT_EQ(sorted[1]->label(), "a");
    // Compared as a set because the order among labels missing from the preference isn't pinned.
    EXPECT_EQ((std::set<std::string>{sorted[2]->label(), sorted[3]->label()}), (std::set<std::string>{"x", "y"}));

    for (const char* label : {"a", "b", "c"}) registerClient(label);
    auto options = XTYSyncOptions::init();
    options->setJobs(KQArray{"b", "a"});
    options->setSyncSessionType(XTYSyncSessionType::Migration);
    initiator->startExternalSyncWithOptions(options);
    // Checked without draining the queues, so the session must be scheduled by the time the call
    // returns. "c" is left out because the jobs don't name it.
    ASSERT_TRUE(scheduled());
    EXPECT_EQ(labels(scheduled()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(scheduled()->supportsMigrationSync());
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateUnknown);
}

TEST_F(XTDSyncInitiatorTests, TheDelegateIsToldOnceAndThenOnEverySetState) {
    start();
    auto delegate = std::make_shared<RecordingDelegate>();
    initiator->setDelegate(delegate);
    runUntilIdle();
    // Setting the delegate alone brings one report. The size is asserted first because the last
    // check reads states[0], whose value is left open.
    ASSERT_EQ(delegate->states.size(), 1u);
    initiator->setState(2);
    initiator->setState(2);
    runUntilIdle();
    EXPECT_EQ(delegate->states, (std::vector<uint64_t>{delegate->states[0], 2, 2}));
}

TEST_F(XTDSyncInitiatorTests, TheRestrictionReadsAllOnesWhileASessionRunsThenTheSwitchIndex) {
    auto notifier = XTDSyncRestrictionNotifier::init();
    auto s = session({info("a")});
    notifier->schedulerWillStartSyncSession(scheduler, s);
    // A 32-bit switch index widened to 64 bits is at most 0x00000000FFFFFFFF, so all ones can't be
    // mistaken for a real index.
    EXPECT_EQ(stateOf(XTYLastSyncSwitchIDNotification), 0xFFFFFFFFFFFFFFFFull);
    bool called = false;
    notifier->schedulerDidClearSyncSessionWithBlock(scheduler, s, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(stateOf(XTYLastSyncSwitchIDNotification), uint64_t(switchIndex()));
}

// Calls the callbacks in the order of a session's life. The context is loaded from its URL for
// each check, so the file's content is what counts.
TEST_F(XTDSyncInitiatorTests, SessionEventsPersistTheSwitchIndexResumeContextAndCompletion) {
    start();
    auto s = session({info("a")}, XTYSyncSessionType::Initial, XTYSyncSessionState::Running);
    initiator->schedulerWillStartSyncSession(scheduler, s);
    runUntilIdle();
    EXPECT_EQ(KQPreferences::sharedInstance()->valueForKey(XTYTwinSyncDomainName, XTDLastSwitchIndexKey), KQValue(int64_t(1)));
    EXPECT_TRUE(XTYSessionsEqual(XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL())->syncSession(), s));

    auto done = s->syncSessionByUpdatingSyncSessionState(XTYSyncSessionState::Complete);
    initiator->schedulerDidUpdateSyncSessionWithUpdate(scheduler, XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(s, done));
    runUntilIdle();
    EXPECT_TRUE(XTYSessionsEqual(XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL())->syncSession(), done));
    // A Complete session is saved but doesn't yet mark the pairing as synced; that comes with the
    // clearing below, which also empties the context.
    EXPECT_FALSE(XTDSyncStateManager::sharedSyncStateManager()->isSyncCompleteForPairingID(watch));

    bool called = false;
    initiator->schedulerDidClearSyncSessionWithBlock(scheduler, done, [&] { called = true; });
    runUntilIdle();
    EXPECT_TRUE(called);
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncComplete);
    EXPECT_TRUE(XTDSyncStateManager::sharedSyncStateManager()->isSyncCompleteForPairingID(watch));
    EXPECT_FALSE(XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL())->syncSession());
}

// The resume context's error may carry the file's path: the log gets its domain and code only.
TEST_F(XTDSyncInitiatorTests, AResumeContextThatCannotBeSavedIsLoggedWithoutItsPath) {
    start();
    const std::string path = XTDResumeContext::defaultURL().path();
    KQFileManager::defaultManager()->removeItemAtPath(path, nullptr);
    // A folder at the file's path makes the save fail.
    ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(path, true, {}, nullptr)) << "a folder in its place";
    KQLogCapture capture;
    initiator->schedulerWillStartSyncSession(
        scheduler, session({info("a")}, XTYSyncSessionType::Initial, XTYSyncSessionState::Running));
    runUntilIdle();
    const auto lines = capture.linesAtLevel(KQLogLevel::Error);
    auto line = std::find_if(lines.begin(), lines.end(), [](const KQLogLine& l) {
        return l.fullText.find("Could not save resume context after starting sync session: Error Domain=") != std::string::npos;
    });
    // Stops the test before the iterator is dereferenced if no such line was logged.
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->fullText.find("resumeContext.dat"), std::string::npos) << line->fullText;
}

// A link event checks whether a sync is needed right after the session completed and said so, while
// the finished session is still the resume context's: it is no interrupted session, and no second
// initial sync starts.
TEST_F(XTDSyncInitiatorTests, ALinkEventBetweenASessionsEndAndItsClearingStartsNoSecondSync) {
    registerClient("a");
    advise(1, false);
    start();
    ASSERT_TRUE(scheduled());
    ASSERT_EQ(scheduled()->syncSessionType(), XTYSyncSessionType::Initial);
    // Posted on the scheduler's queue between the end's announcement and the session's clearing.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        XTDSchedulerDidCompleteNotification, nullptr, nullptr, [this](const KQNotification&) { initiator->startSyncIfNeeded(); });
    // Lets the held client answer, so the session can finish and the observer above run.
    clients["a"]->answerHeld();
    runUntilIdle();
    // The observer's block captures this fixture, so it must not stay registered after the test.
    KQNotificationCenter::defaultCenter().removeObserver(token);
    // The description is evaluated only when the check fails, and then a session exists to
    // describe.
    EXPECT_FALSE(scheduled()) << "a second session: " << scheduled()->description();
    EXPECT_EQ(clients["a"]->begins, 1);
    EXPECT_FALSE(log().contains("needs sync because sync was in progress and then was interrupted"));
    EXPECT_TRUE(XTDSyncStateManager::sharedSyncStateManager()->isInitialSyncCompleteForPairingID(watch));
    EXPECT_EQ(initiator->state(), XTDSyncInitiatorStateSyncComplete);
    EXPECT_FALSE(XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL())->syncSession());
}

}  // namespace
