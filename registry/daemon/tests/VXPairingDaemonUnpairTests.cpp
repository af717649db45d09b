// Unpair requests: reason names, the marks they leave in each watch's
// recovery database, the client's options and the store unpair.

#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"

namespace {

class VXPairingDaemonUnpairTest : public VXPairingDaemonTest {
protected:
    // A database holding every step class the requests may drop.
    static void fillSteps(const KQUUID& id) {
        auto manager = stored(id);
        manager->addRecoveryStep(VXRecoveryStepRemoteUnpair::init());
        manager->addRecoveryStep(VXRecoveryStepTriggerHealthSync::init());
        manager->addRecoveryStep(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(KQUUID::random()));
        manager->addRecoveryStep(VXRecoveryStepNimbrelDeletePaymentCards::init());
        manager->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
        ASSERT_TRUE(manager->writeRecoveryDatabase());
    }
    template <class Step>
    static bool has(const std::shared_ptr<VXRecoveryManager>& manager) {
        return manager->objectForKeyedSubscript(Step::kqClass()) != nullptr;
    }
};

TEST_F(VXPairingDaemonUnpairTest, ReasonsAreNamed) {
    const std::vector<std::pair<uint64_t, std::string>> names = {
        {0, "unexpectedReason0"}, {1, "unexpectedReason1"},        {2, "other"},
        {3, "unpairTriggerFileMissing"}, {4, "watchRestrictionRG"}, {5, "unexpectedReason5"}, {9, "unexpectedReason9"}};
    for (const auto& [reason, name] : names) EXPECT_EQ(VXPairingDaemon::unpairReasonString(reason), name);
}

TEST_F(VXPairingDaemonUnpairTest, MarkingStripsStepsByReasonAndArchiveAndWritesTheRequest) {
    start();
    const auto pairing = holdIdleSettle();
    const KQUUID paired = seed({"Paired", true}), archived = seed({"Archived", false, false, true}),
                 kept = seed({"Kept", true});
    for (const auto& id : {paired, archived, kept}) fillSteps(id);
    runUntilIdle();
    int answers = 0;
    onDaemonQueue([&] {
        daemon->unpairDeviceIDsBecauseLaterWithCompletion({paired, archived}, 5, true, [&](KQErrorRef) { ++answers; });
        daemon->unpairDeviceIDsBecauseLaterWithCompletion({kept}, 0, true, [&](KQErrorRef) { ++answers; });
    });
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(log().containsLine("Recovering because reason 'unexpectedReason5'"));
    EXPECT_EQ(daemon->lastUnpairReason(), 0u);
    EXPECT_FALSE(daemon->nothingNeedsToBeUnpaired());
    EXPECT_NE(std::find(neighbours->alertCalls.begin(), neighbours->alertCalls.end(),
                        "reset RepeatingAlertPairedWatchDidNotReset"),
              neighbours->alertCalls.end());

    auto p = stored(paired), a = stored(archived), k = stored(kept);
    for (const auto& m : {p, a, k}) EXPECT_TRUE(m->isRecoveryRequested());
    EXPECT_FALSE(has<VXRecoveryStepRemoteUnpair>(p));  // reason 5: the watch is not told
    EXPECT_TRUE(has<VXRecoveryStepTriggerHealthSync>(p));
    EXPECT_TRUE(has<VXRecoveryStepRemoteUnpair>(k));  // reason 0 keeps it
    for (bool left : {has<VXRecoveryStepRemoteUnpair>(a), has<VXRecoveryStepDeleteAccounts>(a),
                      has<VXRecoveryStepTriggerHealthSync>(a), has<VXRecoveryStepUnpairBluetooth>(a),
                      has<VXRecoveryStepNimbrelDeletePaymentCards>(a)})
        EXPECT_FALSE(left);
    EXPECT_TRUE(has<VXRecoveryStepObliterate>(a));

    // An empty list only answers.
    answers = 0;
    onDaemonQueue([&] { daemon->unpairDeviceIDsBecauseLaterWithCompletion({}, 2, false, [&](KQErrorRef) { ++answers; }); });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(log().contains("Recovering because reason 'other'"));
}

TEST_F(VXPairingDaemonUnpairTest, DuplicatesEverythingAndTheStoreUnpair) {
    start();
    const auto pairing = holdIdleSettle();
    const KQUUID first = seed({"First", true}), second = seed({"Second", true}), loose = seed({"Loose"});
    runUntilIdle();
    const KQUUID unknown = KQUUID::random();
    onDaemonQueue([&] {
        daemon->unpairVXDeviceWithDeviceID(unknown);
        daemon->unpairVXDeviceWithDeviceID(loose);
    });
    EXPECT_TRUE(log().containsLine("unpairVXDeviceWithDeviceID: could not find duplicate device " + unknown.UUIDString()));
    EXPECT_TRUE(stored(loose)->isRecoveryRequested());
    EXPECT_FALSE(stored(first)->isRecoveryRequested());

    onDaemonQueue([&] { daemon->unpairEverythingBecauseWithBlock(4, nullptr); });
    EXPECT_TRUE(stored(first)->isRecoveryRequested());
    EXPECT_TRUE(stored(second)->isRecoveryRequested());
    EXPECT_EQ(daemon->lastUnpairReason(), 4u);

    auto manager = stored(KQUUID::random());
    manager->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
    manager->addRecoveryStep(VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(first));
    manager->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    onDaemonQueue([&] { daemon->modifyManagerForStoreUnpair(manager); });
    EXPECT_FALSE(has<VXRecoveryStepObliterate>(manager));
    EXPECT_FALSE(has<VXRecoveryStepDeletePairingStore>(manager));
    EXPECT_TRUE(has<VXRecoveryStepDeleteAccounts>(manager));
    EXPECT_TRUE(VXPairingDaemon::storeMode());
}

TEST_F(VXPairingDaemonUnpairTest, ClientOptionsObliterateByDefaultAndConfigureTheRemoteStep) {
    struct Case {
        const char* name;
        KQDictionary options;
        bool obliterate, brick, eSim;
    };
    const char* eSim = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";
    const std::vector<Case> cases = {
        {"empty", {}, true, false, false},
        {"strings are ignored", {{VXUnpairOptionObliterate, "NO"}, {VXUnpairOptionBrick, "YES"}}, true, false, false},
        {"brick", {{VXUnpairOptionBrick, true}}, true, true, false},
        {"keep the eSIM", {{eSim, 1}}, true, false, true},
        {"no obliteration", {{VXUnpairOptionObliterate, false}, {eSim, true}}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = VXPairingDaemon::unpairOptionsFromDictionary(c.options);
        EXPECT_EQ(chosen.obliterate, c.obliterate);
        EXPECT_EQ(chosen.brick, c.brick);
        EXPECT_EQ(chosen.preserveESim, c.eSim);
    }

    // Through the operation: obliteration with brick and eSIM on the step; neither leaves it alone.
    start();
    const auto pairing = holdIdleSettle();
    const KQUUID told = seed({"Told", true}), untold = seed({"Untold", true});
    for (const auto& id : {told, untold}) fillSteps(id);
    runUntilIdle();
    std::vector<KQErrorRef> answers;
    onDaemonQueue([&] {
        daemon->qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(told, {{VXUnpairOptionBrick, true}, {eSim, true}},
                                                                   [&](KQErrorRef e) { answers.push_back(e); });
        daemon->qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(
            untold, {{VXUnpairOptionObliterate, false}, {eSim, true}}, [&](KQErrorRef e) { answers.push_back(e); });
    });
    EXPECT_EQ(answers, (std::vector<KQErrorRef>{nullptr, nullptr}));
    EXPECT_TRUE(log().contains("qipcUnpairWithDeviceID: deviceID=" + told.UUIDString() +
                               " shouldObliterate=YES shouldBrick=YES shouldStore=NO shouldPreserveESim=YES"));
    auto step = [&](const KQUUID& id) {
        return std::dynamic_pointer_cast<VXRecoveryStepRemoteUnpair>(
            stored(id)->objectForKeyedSubscript(VXRecoveryStepRemoteUnpair::kqClass()));
    };
    ASSERT_TRUE(step(told));
    EXPECT_TRUE(step(told)->isObliterationEnabled());
    EXPECT_TRUE(step(told)->isBrickEnabled());
    EXPECT_TRUE(step(told)->isPreserveESimEnabled());
    ASSERT_TRUE(step(untold));
    EXPECT_FALSE(step(untold)->isBrickEnabled());
    EXPECT_FALSE(step(untold)->isPreserveESimEnabled());
    EXPECT_TRUE(stored(told)->isRecoveryRequested());
    EXPECT_TRUE(stored(untold)->isRecoveryRequested());
}

}  // namespace
