/*
 * Runs the retrieval operations against test registries and checks what they deliver, how often
 * they ask, how long they pause and what they log. The fixture puts an operation on a serial queue
 * and drives the platform until it is quiet, while a recording delegate keeps the deliveries in
 * order. One subclass replaces the pairing registry with scripted answers, for states that are
 * hard to set up otherwise. Request counters and the log build up within a test, so later
 * expectations in the same test include the earlier steps.
 */
#include "watchapp-connectivity/monitor/JVDOperations.h"

#include "platform/core/KQException.h"
#include "platform/kits/faces/ZLVActiveComplications.h"
#include "platform/kits/registry/VXDevice.h"
#include "watchapp-connectivity/monitor/tests/JVDTestSupport.h"

namespace {

// Records what the operations deliver, in order.
class RecordingDelegate : public JVDOperationDelegate {
public:
    // Filled by position from the delegate arguments, so the field order has to follow the order
    // used in push_back.
    struct Pairing {
        bool paired;
        std::optional<std::string> pairingID, information;
        std::optional<JVDStringSet> pairingIDs;
    };
    // Also filled by position. Three fields are string sets and two are string maps, so a swapped
    // pair would still compile and only show up as wrong test results.
    struct Installed {
        KQDictionary info;
        JVDStringSet containing;
        JVDStringMap extensions;
        JVDStringSet installed;
        JVDStringMap uniqueIDs;
        JVDStringSet complications;
    };
    void onqueue_retrievedPairingStateIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
        bool paired, const std::optional<std::string>& id, const std::optional<std::string>& info,
        const std::optional<JVDStringSet>& ids) override {
        calls.push_back("pairing");
        pairings.push_back({paired, id, info, ids});
    }
    void onqueue_retrievedKovraApplicationsContainingActiveComplications(const JVDStringSet& set) override {
        calls.push_back("active");
        active.push_back(set);
    }
    void
    onqueue_retrievedInstalledAppsListCurrentlyInstalledAppsKovraApplicationsContainingWatchAppKovraAppBundleIDToExtensionBundleIDKovraApplicationsWithWatchAppInstalledKovraAppBundleIDToUniqueInstallIDKovraApplicationsContainingComplications(
        const KQDictionary& info, const JVDStringSet& containing, const JVDStringMap& extensions,
        const JVDStringSet& installedSet, const JVDStringMap& uniqueIDs, const JVDStringSet& complications) override {
        calls.push_back("installed");
        installed.push_back({info, containing, extensions, installedSet, uniqueIDs, complications});
    }
    // One list across all three kinds of delivery, which is what lets a test check their relative
    // order. The typed lists below hold the contents.
    std::vector<std::string> calls;
    std::vector<Pairing> pairings;
    std::vector<JVDStringSet> active;
    std::vector<Installed> installed;
};

// A registry that answers what the test gives it; records when it was asked.
class CannedPairedList : public JVDRetrievePairedListOperation {
    KQ_CLASS(CannedPairedList, JVDRetrievePairedListOperation)

public:
    using Answer = RegistryAnswer;
    static std::shared_ptr<CannedPairedList> init(std::weak_ptr<JVDOperationDelegate> d,
                                                  std::function<RegistryAnswer()> answer) {
        // The queue argument stays empty. The inherited constructor keeps its base access, so
        // construction happens inside this member function rather than through make_shared.
        auto operation = std::shared_ptr<CannedPairedList>(new CannedPairedList(std::move(d), {}));
        // Must be set before the operation is queued, since askRegistry() calls it without a check
        // and an empty std::function throws.
        operation->answer_ = std::move(answer);
        return operation;
    }
    // Uptime of each request. The size gives the number of attempts and the differences give the
    // pauses between them.
    std::vector<double> asked;

protected:
    using JVDRetrievePairedListOperation::JVDRetrievePairedListOperation;
    RegistryAnswer askRegistry() override {
        asked.push_back(KQClock::now(KQClockKind::Uptime));
        return answer_();
    }

private:
    std::function<RegistryAnswer()> answer_;
};

std::shared_ptr<const VXDevice> watchWithPairingID(std::optional<KQUUID> id) {
    KQDictionary properties{{KQValue(VXDevicePropertyName), KQValue("Watch")}};
    // Without an ID the property is left out altogether instead of being stored as an empty value;
    // that is the state the missing-ID test needs.
    if (id) properties.set(KQValue(VXDevicePropertyPairingID), KQValue(*id));
    return VXDevice::initWithProperties(properties);
}

// Adds nothing to the base class, so calling its work method reaches the base implementation.
class BareOperation : public JVDAsyncOperation {
    KQ_CLASS(BareOperation, JVDAsyncOperation)

public:
    static std::shared_ptr<BareOperation> init() { return std::shared_ptr<BareOperation>(new BareOperation({}, {})); }

protected:
    using JVDAsyncOperation::JVDAsyncOperation;
};

class JVDOperationsTest : public JVDPlatformTest {
protected:
    // The override replaces the base set-up, so it has to call it explicitly, and does so before
    // it creates the queue.
    void SetUp() override {
        JVDPlatformTest::SetUp();
        delegate = std::make_shared<RecordingDelegate>();
        queue = newSerialOperationQueue();
    }
    // A failed ASSERT in here returns from this helper only; the calling test carries on with its
    // own expectations.
    void run(const std::shared_ptr<KQOperation>& operation) {
        queue->addOperation(operation);
        runUntilQuiet();
        ASSERT_TRUE(operation->isFinished());
    }
    // Operations hold their delegate weakly, so this reference is what keeps it alive through the
    // test.
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<KQOperationQueue> queue;
};

}  // namespace

TEST_F(JVDOperationsTest, PairedListDeliversTheActiveWatchItsInformationAndEveryPairingID) {
    KQUUID first = pairWatch("First");
    // The watch paired last is the active one here, as no other call selects it. The expected
    // pairing ID is therefore this one, while the set has to hold both.
    KQUUID active = pairWatch("Ann's Watch");
    // Accounts for the "Internal: " prefix in the expected information text.
    registry->setProperty(active, VXDevicePropertyIsInternalInstall, KQValue(true));
    registry->startListening();
    auto operation = JVDRetrievePairedListOperation::initWithDelegateQueue(delegate, queue);
    run(operation);
    ASSERT_EQ(delegate->pairings.size(), 1u);
    const auto& p = delegate->pairings[0];
    EXPECT_TRUE(p.paired);
    EXPECT_TRUE(operation->paired());
    EXPECT_EQ(p.pairingID, active.UUIDString());
    EXPECT_EQ(p.information, "Internal: B7 (Wrist66,11), Brisel 9.1 (9T120), \"Ann's Watch\"");
    EXPECT_EQ(p.pairingIDs, (JVDStringSet{first.UUIDString(), active.UUIDString()}));
    EXPECT_FALSE(operation->failed());
}

TEST_F(JVDOperationsTest, NoActiveWatchIsAnUnpairedResultNotAFailure) {
    pairWatch();
    // A watch stays paired but none is active. The result is still delivered, yet it leaves out
    // the set of pairing IDs too, even though the list is not empty.
    registry->setActiveDevice(std::nullopt);
    registry->startListening();
    auto operation = JVDRetrievePairedListOperation::initWithDelegateQueue(delegate, queue);
    run(operation);
    ASSERT_EQ(delegate->pairings.size(), 1u);
    EXPECT_FALSE(delegate->pairings[0].paired);
    EXPECT_FALSE(delegate->pairings[0].pairingID);
    EXPECT_FALSE(delegate->pairings[0].information);
    EXPECT_FALSE(delegate->pairings[0].pairingIDs);
    EXPECT_FALSE(operation->failed());
}

TEST_F(JVDOperationsTest, AnActiveWatchMissingFromThePairedListIsRetriedFourTimesThenFails) {
    // The active watch and the listed one get separate random IDs on every request, so they never
    // match and each attempt fails the same check.
    auto operation = CannedPairedList::init(delegate, [] {
        return CannedPairedList::Answer{watchWithPairingID(KQUUID::random()),
                                                              {watchWithPairingID(KQUUID::random())}};
    });
    run(operation);
    ASSERT_EQ(operation->asked.size(), 5u);
    // Five requests have four gaps, which must last 1, 2, 3 and 4 seconds: the pause grows by one
    // second with each retry, 10 seconds in total.
    for (size_t i = 1; i < 5; ++i) EXPECT_DOUBLE_EQ(operation->asked[i] - operation->asked[i - 1], double(i));
    EXPECT_TRUE(operation->failed());
    EXPECT_EQ(operation->retryCount(), 4u);
    EXPECT_TRUE(delegate->calls.empty());
    // Each of the five attempts logs the mismatch, including the last one, which then logs that
    // the retries are used up.
    EXPECT_EQ(log().count("getPairedDevices does not contain getActivePairedDevice due to Error Domain=KQPOSIXErrorDomain "
                          "Code=35 "),
              5u);
    EXPECT_TRUE(log().contains("error getPairedDevices does not contain getActivePairedDevice. Already retried max times"));
}

TEST_F(JVDOperationsTest, AListedWatchWithoutPairingIDIsAFaultWithoutRetry) {
    const KQUUID id = KQUUID::random();
    struct Case {
        const char* name;
        std::function<CannedPairedList::Answer()> answer;
    };
    for (const Case& c : {Case{"active watch without an identifier",
                               [] {
                                   // The same watch is both active and listed, so the missing ID
                                   // is the only thing wrong with this answer.
                                   auto active = watchWithPairingID(std::nullopt);
                                   return CannedPairedList::Answer{active, {active}};
                               }},
                          Case{"another listed watch without one", [id] {
                                   // Here the active watch has an ID and is in the list, so the
                                   // membership check can pass. The fault comes from the second
                                   // entry, which shows that every listed watch needs an ID and
                                   // not just the active one.
                                   auto active = watchWithPairingID(id);
                                   return CannedPairedList::Answer{
                                       active, {active, watchWithPairingID(std::nullopt)}};
                               }}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the second one could pass on the line logged by the first.
        log().clear();
        auto operation = CannedPairedList::init(delegate, c.answer);
        run(operation);
        // A single request shows that a missing ID is not treated like the mismatch above, which
        // is worth asking about again.
        EXPECT_EQ(operation->asked.size(), 1u);
        EXPECT_TRUE(operation->failed());
        EXPECT_TRUE(delegate->calls.empty());
        EXPECT_TRUE(log().contains(
            "EXCEPTION: -[JVDRetrievePairedListOperation doWorkWithCompletionHandler:]: pairingID cannot be nil."));
    }
}

TEST_F(JVDOperationsTest, InstalledAppsAreSortedByKitVersionContainerInstallStatusAndUniqueID) {
    // Each entry breaks at most one condition. Kit version 1 and a missing container drop an app
    // from every derived result; a missing extension drops it from the extension map only. Install
    // status 1, or no unique ID, keeps it out of the installed set and the ID map. "com.lower"
    // passes everything with version 3 and status 3.
    KQDictionary installed{
        {KQValue("old.watchapp"), KQValue(appInfo(1, "com.old", "com.old.ext", 2, "o1"))},
        {KQValue("noparent.watchapp"), KQValue(KQTestWatchAppRegistry::appInfo(2, std::nullopt, "x", 2, "n1"))},
        {KQValue("noext.watchapp"), KQValue(appInfo(2, "com.noext", std::nullopt, 2, "e1"))},
        {KQValue("pending.watchapp"), KQValue(appInfo(2, "com.pending", "com.pending.ext", 1, "p1"))},
        {KQValue("lower.watchapp"), KQValue(appInfo(3, "com.lower", "com.lower.ext", 3, "ab-cd"))},
        {KQValue("noid.watchapp"), KQValue(appInfo(2, "com.noid", "com.noid.ext", 2, std::nullopt))},
    };
    apps->setInstalledApplications(installed);
    // The second key has no entry among the installed apps, so it cannot be traced to a containing
    // app. It is logged and skipped, and the rest is still delivered.
    apps->setInstalledComplications(KQDictionary{{KQValue("lower.watchapp"), KQValue(KQDictionary())},
                                                 {KQValue("stranger.watchapp"), KQValue(KQDictionary())}});
    run(JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue));
    ASSERT_EQ(delegate->installed.size(), 1u);
    const auto& r = delegate->installed[0];
    // The raw dictionary is passed on whole, including the apps that the derived sets leave out.
    EXPECT_EQ(KQValue(r.info), KQValue(installed));
    EXPECT_EQ(r.containing, (JVDStringSet{"com.noext", "com.pending", "com.lower", "com.noid"}));
    EXPECT_EQ(r.extensions, (JVDStringMap{{"com.pending", "com.pending.ext"},
                                          {"com.lower", "com.lower.ext"},
                                          {"com.noid", "com.noid.ext"}}));
    EXPECT_EQ(r.installed, (JVDStringSet{"com.noext", "com.lower"}));
    // Unique IDs come out in upper case: "ab-cd" becomes "AB-CD" and "e1" becomes "E1".
    EXPECT_EQ(r.uniqueIDs, (JVDStringMap{{"com.noext", "E1"}, {"com.lower", "AB-CD"}}));
    EXPECT_EQ(r.complications, (JVDStringSet{"com.lower"}));
    EXPECT_TRUE(log().contains("error getting extension bundle ID for Kovra app bundle ID com.noext"));
    EXPECT_TRUE(log().contains("error getting Kovra app bundle ID for watch app bundle ID stranger.watchapp in appInfo"));
}

TEST_F(JVDOperationsTest, AComplicationsFetchErrorRepeatsTheWholeWork) {
    seedApps();
    // Two failures, then success, which makes three attempts.
    apps->failInstalledComplications(2, KQError::make("test", 9));
    double start = uptime();
    run(JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue));
    // The installed apps are fetched again on each attempt although only the second fetch failed,
    // so both halves of the delivered result come from the same attempt.
    EXPECT_EQ(apps->installedApplicationsRequests(), 3u);
    EXPECT_EQ(apps->installedComplicationsRequests(), 3u);
    EXPECT_DOUBLE_EQ(uptime() - start, 3.0);  // pauses of 1 and 2 seconds
    // The failed attempts deliver nothing; the delegate hears only of the successful one.
    ASSERT_EQ(delegate->installed.size(), 1u);
    EXPECT_EQ(delegate->installed[0].complications, (JVDStringSet{"com.b"}));
    EXPECT_EQ(log().count("fetchInstalledComplicationsWithErrorCompletion due to"), 2u);
}

TEST_F(JVDOperationsTest, FailedFetchesEndFailedAndMissingAnswersAreFaultsWithoutRetry) {
    // Five failures use up exactly the first attempt and its four retries, so none is left over to
    // disturb the next operation.
    apps->failInstalledApplications(5, KQError::make("test", 1));
    auto failing = JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue);
    run(failing);
    EXPECT_TRUE(failing->failed());
    EXPECT_EQ(apps->installedApplicationsRequests(), 5u);
    EXPECT_TRUE(log().contains("error fetchInstalledApplicationsWithErrorCompletion. Already retried max times"));

    // An answer with neither an error nor a dictionary. It ends the operation at once, so the
    // running total goes from 5 to 6 requests.
    apps->setInstalledApplications(std::nullopt);
    auto missing = JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue);
    run(missing);
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(apps->installedApplicationsRequests(), 6u);
    EXPECT_TRUE(log().containsLine(
        "EXCEPTION: -[JVDRetrieveInstalledAppsListOperation doWorkWithCompletionHandler:]: "
        "installedApplicationsInformation cannot be nil."));

    // Puts the app list back so that the work gets past the first fetch and meets the missing
    // complications answer.
    seedApps();
    apps->setInstalledComplications(std::nullopt);
    run(JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue));
    EXPECT_TRUE(log().contains("complicationsInfo cannot be nil."));
    // Covers all three operations of this test, since the list of calls is not cleared between
    // them.
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(JVDOperationsTest, ActiveComplicationsSkipEmptyIDsAndLeaveOutWhatTheRegistryCannotResolve) {
    seedApps();
    // Three different cases: an empty ID, one the registry knows and one it does not.
    ZLVActiveComplicationsTesting::setActiveComplications({"", "com.b.watchapp", "unknown.watchapp"});
    auto operation = JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(delegate, queue);
    run(operation);
    // The empty ID never reaches the registry, and the others are asked for in their given order.
    EXPECT_EQ(apps->infoRequests(), (std::vector<std::string>{"com.b.watchapp", "unknown.watchapp"}));
    ASSERT_EQ(delegate->active.size(), 1u);
    EXPECT_EQ(delegate->active[0], (JVDStringSet{"com.b"}));
    EXPECT_TRUE(log().contains("error getting Kovra app bundle ID for watch app bundle ID unknown.watchapp ("));
    // An ID that cannot be resolved is only left out of the set; the operation as a whole still
    // succeeds.
    EXPECT_FALSE(operation->failed());
}

TEST_F(JVDOperationsTest, ALookUpWaitsAtMostThreeSecondsAndALateAnswerIsNotUsed) {
    seedApps();
    // Longer than the three seconds a look-up waits, so both look-ups time out.
    apps->setInfoAnswerDelay(4);
    ZLVActiveComplicationsTesting::setActiveComplications({"com.a.watchapp", "com.b.watchapp"});
    double start = uptime();
    // Queued directly rather than through run(), which would go on until the late answers arrive
    // and so spoil the time check below.
    queue->addOperation(JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(delegate, queue));
    // The look-ups run one after the other, 3 seconds each. The first answer arrives at 4 seconds,
    // in the middle of the second wait, and must not be taken for the second one's answer, which
    // is due at 7.
    advance(6);
    runUntilIdle();
    ASSERT_EQ(delegate->active.size(), 1u);
    // A timeout counts as an unresolved ID, so the delegate gets an empty set instead of no call.
    EXPECT_TRUE(delegate->active[0].empty());
    EXPECT_DOUBLE_EQ(uptime() - start, 6.0);
    runUntilQuiet();  // the late answers arrive and touch nothing
}

TEST_F(JVDOperationsTest, ACancelledOperationNeverCallsItsDelegateAndAlwaysFinishes) {
    // Everything is prepared so that each operation would have something to deliver if it were not
    // cancelled.
    seedApps();
    pairWatch();
    registry->startListening();
    ZLVActiveComplicationsTesting::setActiveComplications({"com.b.watchapp"});
    std::vector<std::shared_ptr<JVDAsyncOperation>> operations{
        JVDRetrievePairedListOperation::initWithDelegateQueue(delegate, queue),
        JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(delegate, queue),
        JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(delegate, queue)};
    for (const auto& operation : operations) {
        // Cancelled before it is queued. It still has to reach the finished state, because a
        // serial queue would otherwise never get to the next operation.
        operation->cancel();
        run(operation);
        EXPECT_FALSE(operation->isExecuting());
    }
    EXPECT_TRUE(delegate->calls.empty());

    // Cancelled while its registry request is outstanding.
    apps->setInfoAnswerDelay(2);
    auto waiting = JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(delegate, queue);
    queue->addOperation(waiting);
    // One second in, the request is out and its answer is due at 2 seconds, so the cancellation
    // falls inside the wait. The answer that follows must not lead to a delivery.
    advance(1);
    waiting->cancel();
    runUntilQuiet();
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(JVDOperationsTest, TheBaseWorkIsAProgrammingError) {
    auto bare = BareOperation::init();
    try {
        // Called directly, without a queue, so that the exception reaches this test. The empty
        // completion handler does not matter, because the call throws before using it.
        bare->doWorkWithCompletionHandler({});
        FAIL() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInternalInconsistencyException);
        // The reason names the concrete subclass, not the base class that throws.
        EXPECT_EQ(e.reason(), "Subclass BareOperation must override doWorkWithCompletionHandler:");
    }
}

TEST_F(JVDOperationsTest, InitialStateRunsOnlyWhatThePairingAllowsAndFailsWhenASubOperationFailed) {
    // Apps are available from the start, so the zero requests below result from the missing watch
    // and not from an empty registry.
    seedApps();
    registry->startListening();
    auto unpaired = JVDRetrieveInitialStateOperation::initWithDelegate(delegate);
    run(unpaired);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"pairing"}));
    EXPECT_EQ(apps->installedApplicationsRequests(), 0u);
    EXPECT_FALSE(unpaired->failed());
    // The sub-operation was not created, and the log shows it as null.
    EXPECT_TRUE(log().contains("activeComplicationsOperation: (null)"));

    pairWatch();
    // Drops the delivery of the unpaired run, so that the next comparison sees only the order of
    // this one.
    delegate->calls.clear();
    auto paired = JVDRetrieveInitialStateOperation::initWithDelegate(delegate);
    run(paired);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"pairing", "active", "installed"}));
    EXPECT_FALSE(paired->failed());
    EXPECT_TRUE(log().contains("installedAppsListOperation: JVDRetrieveInstalledAppsListOperation"));

    // Enough failures to use up every attempt of the installed-apps sub-operation, whose failure
    // then has to show on the enclosing operation although pairing succeeded.
    apps->failInstalledApplications(5, KQError::make("test", 2));
    auto failing = JVDRetrieveInitialStateOperation::initWithDelegate(delegate);
    run(failing);
    EXPECT_TRUE(failing->failed());
}
