/*
 * Starts recovery steps against scripted test doubles for Bluetooth, the device link, the health
 * store and the soft-linked clients, then checks the seconds returned by start, the number of
 * finish reports, the journalled calls and the log lines. Most tests go through run(), which
 * starts one step on a serial queue, drains the queues, moves the virtual clock and hands back
 * both numbers. The last test gives eleven steps to a manager and reads their order back from the
 * log. The doubles keep global state, so they have to be scripted before a step starts.
 */
#include "platform/bluetooth/RVTesting.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestSoftLinkedClients.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/statemachine/tests/VXRecoveryTestSupport.h"


namespace {


// Adds a paired device and a journal of device-link calls to the shared recovery fixture. Steps
// and counters used through run() are kept until the test ends.
class VXRecoveryStepsTest : public RecoveryTest {
protected:
    void SetUp() override {
        RecoveryTest::SetUp();
        // The device has to be paired before the steps act on the link. The queues are drained
        // before the reset, so the journal that linkCalls() reads starts without this pairing
        // call.
        QLXLocalPairingAddPairedDevice(kBluetooth, nullptr, nullptr);
        runUntilIdle();
        QLXDeviceLinkTesting::reset();
    }
    // Calls start on a serial queue as a run would; the answer, and the
    // reports counted by `after` virtual seconds later.
    std::pair<double, int> run(const std::shared_ptr<VXRecoveryStep>& step, double after = 0) {
        // Each run gets its own counter, so reports of an earlier step can't be added to those of
        // a later one.
        auto counter = std::make_shared<ReportCounter>();
        // No step is expected to answer -1, so a block that did not run shows up as a wrong answer
        // and isn't mistaken for a real 0.
        double answer = -1;
        // The block writes to a local by reference. That works because the drain on the next line
        // runs it before this function returns.
        KQQueue::serial("com.test.step")->async([&] { answer = step->start(counter); });
        runUntilIdle();
        // The first drain finishes what start could do at the current virtual time. The second
        // picks up work that became due while the clock moved; with `after` at 0 just the
        // immediate work counts.
        advance(after);
        runUntilIdle();
        // Step and counter outlive the call, so a report that arrives after run() has returned
        // still has a target. The 120 second delete test relies on this when it reads
        // delegates_.back().
        steps_.push_back(step);
        delegates_.push_back(counter);
        return {answer, counter->reports.load()};
    }
    // The name matches the advertised name given to the remote unpair step in the last test.
    static RVTestPeer peer(const KQUUID& id) {
        RVTestPeer p;
        p.identifier = id;
        p.name = "Watch";
        return p;
    }
    size_t errorLinesStartingWith(const std::string& prefix) {
        size_t n = 0;
        // rfind with position 0 can match at the very start of the line and nowhere else, so a
        // prefix in the middle of a line isn't counted. The comparison adds 1 or 0.
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) n += line.fullText.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> linkCalls() { return QLXDeviceLinkTesting::journal(); }
    // Builds a journal entry as the device link writes it: function name, one space, then the UUID
    // string. Tests compare whole entries, so a call for the wrong device fails as well.
    std::string call(const char* function, const KQUUID& id = kBluetooth) { return std::string(function) + " " + id.UUIDString(); }

    std::vector<std::shared_ptr<VXRecoveryStep>> steps_;
    std::vector<std::shared_ptr<ReportCounter>> delegates_;
};

TEST_F(VXRecoveryStepsTest, EqualityAndHashFollowWhatEachKindCarries) {
    auto btA = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kBluetooth);
    auto btA2 = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kBluetooth);
    auto btB = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kNewBluetooth);
    auto unpairA = VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(kBluetooth);
    // Two steps without a UUID are unequal even though they carry the same nothing, while one such
    // step still equals itself. Both table rows are needed: comparing the optionals alone would
    // make the first pair equal.
    auto btNone = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(std::nullopt);
    auto btNone2 = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(std::nullopt);
    auto storeA = VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(kWatch);
    auto backupA = VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch);
    auto oblit = VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/state");
    auto oblit2 = VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/state");
    auto oblitOther = VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/other");
    struct Case {
        const char* name;
        std::shared_ptr<VXRecoveryStep> a, b;
        bool equal;
    } cases[] = {
        {"class only", VXRecoveryStepDeleteAccounts::init(), VXRecoveryStepDeleteAccounts::init(), true},
        {"other class", VXRecoveryStepDeleteAccounts::init(), VXRecoveryStepDisableDaemons::init(), false},
        {"same UUID", btA, btA2, true},
        {"other UUID", btA, btB, false},
        {"same UUID, other class", btA, unpairA, false},
        {"pairing ID, other class", storeA, backupA, false},
        {"no UUID", btNone, btNone2, false},
        {"itself without UUID", btNone, btNone, true},
        {"same path", oblit, oblit2, true},
        {"other path", oblit, oblitOther, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.name;
        // Hashes are compared for equal pairs and no others, because unequal objects may share a
        // hash.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.name;
        }
    }
    // A step that carries nothing hashes to 0, and a Bluetooth step hashes to exactly its UUID's
    // hash, with no class mixed in. Telling classes apart is therefore the work of isEqual.
    EXPECT_EQ(VXRecoveryStepDeleteAccounts::init()->hash(), 0u);
    EXPECT_EQ(btA->hash(), kBluetooth.hash());
}

// The first four factories return a null pointer when the identifier is absent, so a caller has to
// test the result before adding it. The last two accept an absent value and still return a step.
TEST_F(VXRecoveryStepsTest, StepsThatNeedAnIdentifierAreNotMadeWithoutOne) {
    EXPECT_FALSE(VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(std::nullopt));
    EXPECT_FALSE(VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(std::nullopt));
    EXPECT_FALSE(VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(std::nullopt));
    EXPECT_FALSE(VXRecoveryStepBackup::initWithPairedVXDeviceID(std::nullopt));
    EXPECT_TRUE(VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(std::nullopt));
    EXPECT_TRUE(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
}

TEST_F(VXRecoveryStepsTest, DescriptionsNameTheClassAndWhatItCarries) {
    const std::string bt = kBluetooth.UUIDString(), watch = kWatch.UUIDString();
    // The separators are part of the expected text and differ by class: "BluetoothPairingID: "
    // ends in a space, "btID:" does not. The class name is followed by a space wherever more text
    // comes, and the order test below cuts log lines at that space.
    const std::pair<std::shared_ptr<VXRecoveryStep>, std::string> cases[] = {
        {VXRecoveryStepDisableDaemons::init(), "VXRecoveryStepDisableDaemons"},
        {VXRecoveryStepQLXUnpairStart::init(), "VXRecoveryStepQLXUnpairStart [DEPRECATED]"},
        {VXRecoveryStepQLXFinalize::init(), "VXRecoveryStepQLXFinalize [DEPRECATED]"},
        {VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(kBluetooth), "VXRecoveryStepQLXUnpair BluetoothPairingID: " + bt},
        {VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kBluetooth), "VXRecoveryStepQLXUnpairStartQS btID:" + bt},
        {VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(kBluetooth), "VXRecoveryStepQLXFinalizeQS btID:" + bt},
        {VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch), "VXRecoveryStepBackup VXPairingID: " + watch},
    };
    for (const auto& [step, text] : cases) EXPECT_EQ(step->description(), text);
}

TEST_F(VXRecoveryStepsTest, EachStartAnswersItsTimeOutAndReportsWhenItsCallCompletes) {
    // Both clients must be present before the table runs. Without them the payment card and backup
    // steps answer 0 where the table expects 20 and 10.
    KQTestSoftLinkedClients::installCompanionAgentConnection();
    KQTestSoftLinkedClients::installBackupManager();
    struct Case {
        std::shared_ptr<VXRecoveryStep> step;
        double answer;
        int reports;
    } cases[] = {
        {VXRecoveryStepDisableDaemons::init(), 10, 1},
        {VXRecoveryStepResetNVRAM::init(), 0, 0},
        {VXRecoveryStepTriggerHealthSync::init(), 20, 1},
        {VXRecoveryStepDeleteAccounts::init(), 60, 1},
        {VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kBluetooth), 20, 1},
        {VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kBluetooth), 60, 1},  // not paired: at once
        {VXRecoveryStepNimbrelDeletePaymentCards::init(), 20, 1},
        {VXRecoveryStepQLXUnpairStart::init(), 0, 0},
        {VXRecoveryStepQLXFinalize::init(), 0, 0},
        {VXRecoveryStepQuarrowReset::init(), 0, 0},
        {VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(kWatch), 60, 1},
        {VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch), 10, 1},
        {VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/state"), 0, 0},
        {VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(kBluetooth), 100, 1},
        {VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(kBluetooth), 120, 1},
    };
    // No extra seconds are passed, so a count of 1 means the work completed without the test
    // moving the clock. In this table the steps that answer 0 are also the ones that make no
    // report.
    for (const auto& c : cases) {
        auto [answer, reports] = run(c.step);
        EXPECT_EQ(answer, c.answer) << c.step->description();
        EXPECT_EQ(reports, c.reports) << c.step->description();
    }
    // The doubles collect over the whole table, so these totals are read once after the loop. Each
    // total is 1 because the table starts each kind of step once.
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u);
    EXPECT_TRUE(XJHealthStoreTesting::lastPullRequest());
    EXPECT_EQ(KQTestSoftLinkedClients::pendingUnpairingCount(), 1u);
    EXPECT_EQ(KQTestSoftLinkedClients::backupRequests(), std::vector<KQUUID>{kWatch});
    // The entries follow table order. UnpairStartQS gives the first, FinalizeQS the next two
    // (stop, unpair), and QLXUnpair the last three (delete, stop, unpair). Reordering the table
    // rows changes this list.
    EXPECT_EQ(linkCalls(), (std::vector<std::string>{call("QLXLocalPairingUnpairStartForDevice"),
                                                     call("QLXLocalPairingStopForDevice"),
                                                     call("QLXLocalPairingUnpairForDevice"),
                                                     call("QLXLocalPairingDeletePairedDevice"),
                                                     call("QLXLocalPairingStopForDevice"),
                                                     call("QLXLocalPairingUnpairForDevice")}));
    for (const char* line : {"VXRecovery: NVRAM reset not implemented on companion or simulator",
                             "VXRecovery: Quarrow reset not implemented on companion or simulator",
                             "VXRecovery: Obliteration not implemented on companion or simulator",
                             "VXRecovery: Nimbrel card deletion complete"})
        EXPECT_EQ(log().count(line), 1u) << line;
}

// Nothing is installed here, so the lookup of each client fails. The steps answer 0 where they
// answer 20 and 10 with the clients present.
TEST_F(VXRecoveryStepsTest, MissingSoftLinkedClientsEndTheirStepsAtOnceWithTheirLogLines) {
    EXPECT_EQ(run(VXRecoveryStepNimbrelDeletePaymentCards::init()).first, 0);
    EXPECT_EQ(log().count("VXRecovery: Failed to soft link VeskaCardvane QAFCompanionAgentConnection"), 1u);
    EXPECT_EQ(run(VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch)).first, 0);
    EXPECT_EQ(log().count("VXRecovery: VXRecoveryStepBackup Soft link failure"), 1u);
}

TEST_F(VXRecoveryStepsTest, AConnectionThatCannotBeMadeEndsThePaymentCardStepAtOnce) {
    // With `false` the class can be found but a connection can't be created, which is a separate
    // path with its own log line: "create" here, "soft link" in the test above.
    KQTestSoftLinkedClients::installCompanionAgentConnection(false);
    EXPECT_EQ(run(VXRecoveryStepNimbrelDeletePaymentCards::init()).first, 0);
    EXPECT_EQ(log().count("VXRecovery: Failed to create VeskaCardvane QAFCompanionAgentConnection"), 1u);
}

TEST_F(VXRecoveryStepsTest, ABackupErrorIsLoggedAndStillReports) {
    KQTestSoftLinkedClients::installBackupManager();
    KQTestSoftLinkedClients::setBackupAnswer(KQTestClientAnswer::AtOnce, KQError::make("com.test.backup", 7));
    EXPECT_EQ(run(VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch)).second, 1);
    // The expected text stops at the opening bracket, so the check doesn't depend on how the error
    // itself is printed.
    EXPECT_EQ(log().count("VXRecovery: VXRecoveryStepBackup Backup error: ("), 1u);
}

TEST_F(VXRecoveryStepsTest, TheHealthSyncReportsWhenTheStoreAnswers) {
    const std::tuple<XJForcedSyncAnswer, double, int> cases[] = {
        {XJForcedSyncAnswer::AtOnce, 0, 1}, {XJForcedSyncAnswer::Later, 5, 0}, {XJForcedSyncAnswer::Never, 0, 0}};
    // start is called directly and not through run(), so the counter can be read on both sides of
    // the clock move. For `Later` with 5 seconds it goes from 0 to 1; for `AtOnce` it is 1 both
    // times, and for `Never` it stays 0.
    for (const auto& [answer, delay, reportsAtOnce] : cases) {
        XJHealthStoreTesting::setForcedSyncAnswer(answer, delay);
        auto counter = std::make_shared<ReportCounter>();
        auto step = VXRecoveryStepTriggerHealthSync::init();
        // The answer is 20 in all three cases: the time-out doesn't depend on how the store will
        // respond.
        EXPECT_EQ(step->start(counter), 20);
        runUntilIdle();
        EXPECT_EQ(counter->reports.load(), reportsAtOnce);
        advance(5);
        EXPECT_EQ(counter->reports.load(), answer == XJForcedSyncAnswer::Never ? 0 : 1);
    }
}

TEST_F(VXRecoveryStepsTest, TheDeviceLinkUnpairGoesOnAfterFailuresAndAfterA120SecondDelete) {
    // Two of the three link calls fail, one error line is logged for each, and the step still
    // makes exactly one report.
    QLXDeviceLinkTesting::failNextCall("QLXLocalPairingDeletePairedDevice", KQError::make("QLXErrorDomain", 1));
    QLXDeviceLinkTesting::failNextCall("QLXLocalPairingStopForDevice", KQError::make("QLXErrorDomain", 2));
    auto step = VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(kBluetooth);
    EXPECT_EQ(run(step).second, 1);
    EXPECT_EQ(errorLinesStartingWith("Error "), 2u);

    // Clears the calls of the first half, so the lists below hold the second run alone. The same
    // step object is started again.
    QLXDeviceLinkTesting::reset();
    QLXDeviceLinkTesting::holdNextCall("QLXLocalPairingDeletePairedDevice");
    // At 119 seconds the held delete is still being waited for: no report, and neither stop nor
    // unpair has been called. One more second reaches 120 and lets both go ahead.
    auto [answer, reportsEarly] = run(step, 119);
    EXPECT_EQ(reportsEarly, 0);
    EXPECT_EQ(linkCalls(), std::vector<std::string>{call("QLXLocalPairingDeletePairedDevice")});
    advance(1);
    runUntilIdle();
    EXPECT_EQ(delegates_.back()->reports.load(), 1);
    EXPECT_EQ(linkCalls(), (std::vector<std::string>{call("QLXLocalPairingDeletePairedDevice"),
                                                     call("QLXLocalPairingStopForDevice"),
                                                     call("QLXLocalPairingUnpairForDevice")}));
}

TEST_F(VXRecoveryStepsTest, TheBluetoothUnpairRemovesAPairedPeerAndReportsOnTheAgentsCallback) {
    RVTesting::addPeer(peer(kBluetooth));
    RVTesting::setPaired(kBluetooth, true);
    // The second paired peer shows that the step removes the device it was given and leaves the
    // other alone.
    RVTesting::addPeer(peer(kNewBluetooth));
    RVTesting::setPaired(kNewBluetooth, true);
    auto step = VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kBluetooth);
    EXPECT_EQ(run(step).second, 1);
    EXPECT_FALSE(RVTesting::isPaired(kBluetooth));
    EXPECT_TRUE(RVTesting::isPaired(kNewBluetooth));
    EXPECT_EQ(RVTesting::journal("unpair").size(), 1u);
    step->invalidate();

    // Never powered on: nothing happens; the run's 60 s time-out ends the step.
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    // run() has no manager behind it, so nobody enforces the 60 seconds. Even after 120 the count
    // is 0, which shows that the step doesn't report a time-out by itself.
    EXPECT_EQ(run(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kNewBluetooth), 120).second, 0);
    EXPECT_TRUE(RVTesting::isPaired(kNewBluetooth));
}

// The stages hold 3, 2, 2, 3 and 1 steps, eleven in all. Steps within one stage may start in
// either order, so the checks compare stages and not exact positions.
TEST_F(VXRecoveryStepsTest, AFullyPairedWatchUnpairsInFiveStagesWithBluetoothLast) {
    KQTestSoftLinkedClients::installCompanionAgentConnection();
    KQTestSoftLinkedClients::installBackupManager();
    // The peer has to be paired beforehand, or the isPaired check after the run would pass without
    // any unpairing.
    RVTesting::addPeer(peer(kBluetooth));
    RVTesting::setPaired(kBluetooth, true);
    auto m = manager();
    // In the order pairing adds them.
    m->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/state"));
    // This step is added second and yet has to start last, so the order checked below can't come
    // from the order of adding.
    m->addRecoveryStep(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(kBluetooth));
    m->addRecoveryStep(VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(kBluetooth));
    m->addRecoveryStep(VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kBluetooth));
    m->addRecoveryStep(VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Watch", kBluetooth));
    m->addRecoveryStep(VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(kWatch));
    m->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    m->addRecoveryStep(VXRecoveryStepBackup::initWithPairedVXDeviceID(kWatch));
    m->addRecoveryStep(VXRecoveryStepDisableDaemons::init());
    m->addRecoveryStep(VXRecoveryStepNimbrelDeletePaymentCards::init());
    m->addRecoveryStep(VXRecoveryStepTriggerHealthSync::init());
    recover(m);
    EXPECT_FALSE(m->containsSteps());
    EXPECT_FALSE(RVTesting::isPaired(kBluetooth));

    // Start order, from the run's own log lines.
    std::vector<std::string> started;
    for (const std::string& text : log().texts()) {
        auto at = text.find("Calling step: VXRecoveryStep");
        if (at == std::string::npos) continue;
        // "Calling step: " is 14 characters long, so the text now begins at the class name.
        // "VXRecoveryStepBackup VXPairingID: ..." is then cut at the first space to
        // "VXRecoveryStepBackup"; a description without a space is kept whole.
        std::string name = text.substr(at + 14);
        started.push_back(name.substr(0, name.find(' ')));
    }
    ASSERT_EQ(started.size(), 11u);
    // A name that isn't found gets the index started.size(), here 11, and before(a, missing) would
    // then be true. A step that simply dropped out fails the size check above first.
    auto index = [&](const char* name) { return std::find(started.begin(), started.end(), name) - started.begin(); };
    auto before = [&](const char* a, const char* b) { return index(a) < index(b); };
    // 1: no prerequisites.
    for (const char* first : {"VXRecoveryStepQLXUnpairStartQS", "VXRecoveryStepNimbrelDeletePaymentCards", "VXRecoveryStepBackup"})
        EXPECT_LT(index(first), 3) << first;
    // 2 to 5.
    EXPECT_TRUE(before("VXRecoveryStepQLXUnpairStartQS", "VXRecoveryStepTriggerHealthSync"));
    EXPECT_TRUE(before("VXRecoveryStepQLXUnpairStartQS", "VXRecoveryStepDeleteAccounts"));
    // Both steps of the second stage must come before both of the third. Nothing is asserted about
    // the order inside either pair.
    for (const char* prior : {"VXRecoveryStepTriggerHealthSync", "VXRecoveryStepDeleteAccounts"}) {
        EXPECT_TRUE(before(prior, "VXRecoveryStepRemoteUnpair")) << prior;
        EXPECT_TRUE(before(prior, "VXRecoveryStepDisableDaemons")) << prior;
    }
    // In the fourth stage the link unpair is tied to the remote unpair, the pairing store to the
    // daemons, and the obliteration to both.
    EXPECT_TRUE(before("VXRecoveryStepRemoteUnpair", "VXRecoveryStepQLXUnpair"));
    EXPECT_TRUE(before("VXRecoveryStepDisableDaemons", "VXRecoveryStepDeletePairingStore"));
    EXPECT_TRUE(before("VXRecoveryStepRemoteUnpair", "VXRecoveryStepObliterate"));
    EXPECT_TRUE(before("VXRecoveryStepDisableDaemons", "VXRecoveryStepObliterate"));
    EXPECT_EQ(started.back(), "VXRecoveryStepUnpairBluetooth");

    // The watch is told before the device link forgets it: the link's unpair starts only once the remote one ended.
    const auto texts = log().texts();
    // Works on one copy of the log, so positions can be compared with each other. No match gives
    // texts.size().
    auto lineIndex = [&](const std::function<bool(const std::string&)>& match) {
        return std::find_if(texts.begin(), texts.end(), match) - texts.begin();
    };
    // Completion and time-out both count as the end of the remote unpair, because the next stage
    // may start after either.
    const auto remoteEnded = lineIndex([](const std::string& t) {
        return t.find("VXRecoveryStepRemoteUnpair") != std::string::npos &&
               (t.find("step completed") != std::string::npos || t.find("Timeout on step") != std::string::npos);
    });
    // The space or the end of the line is needed: "VXRecoveryStepQLXUnpairStartQS" begins with the
    // same letters and starts in the first stage, so a plain search would find the wrong line.
    const auto linkStarted = lineIndex([](const std::string& t) {
        return t.find("Calling step: VXRecoveryStepQLXUnpair ") != std::string::npos ||
               t.ends_with("Calling step: VXRecoveryStepQLXUnpair");
    });
    // Both lines must exist before they are compared. A missing link start would have the index
    // texts.size() and let the last check pass.
    ASSERT_LT(remoteEnded, static_cast<std::ptrdiff_t>(texts.size()));
    ASSERT_LT(linkStarted, static_cast<std::ptrdiff_t>(texts.size()));
    EXPECT_LT(remoteEnded, linkStarted);
}

}  // namespace
