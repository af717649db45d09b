// The clients' pairing requests: refusals, the companion and advertise roads,
// the options and report decision, the stand-alone check, the metadata wait,
// aborts, the passcode, and the pre-checks.

#include "platform/device/KQDeviceManagement.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/workflows/KWWatchPusher.h"

namespace {

const KQDictionary kPairUnpair{{VXRegistryEntitlementPairUnpairObliterate, true}};

class VXPairingDaemonPairingTest : public VXPairingDaemonConnectedTest {
protected:
    struct Answer {
        int answers = 0;
        KQErrorRef error;
        int64_t code() const { return error ? error->code() : 0; }
    };
    VXQIPCPairingDelegate::ErrorReply into(Answer& a) {
        return [&a](KQErrorRef e) {
            ++a.answers;
            a.error = std::move(e);
        };
    }
    Answer companion(VXQIPCPairingDelegate& client, KQDictionary options = {}) {
        Answer a;
        client.qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
            "Watch", KQData{1, 2, 3}, std::move(options), into(a));
        runUntilIdle();
        return a;
    }
    bool holdsPairing(const std::shared_ptr<KQObject>& proxy) { return daemon->pairingClients()->containsObject(proxy); }
};

TEST_F(VXPairingDaemonPairingTest, RefusalsAnswerTheirErrorAndAllButAlreadyPairingLetTheClientGo) {
    using Request = std::function<Answer(VXQIPCPairingDelegate&)>;
    const Request oob = [this](auto& c) { return companion(c); };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Request request;
        int64_t code;
        bool stays;  // the refused client still holds pairing
    };
    // In this order: the last case leaves a paired watch behind.
    const Case cases[] = {
        {"a second request from the same client", [] {},
         [this](auto& c) {
             companion(c);
             return companion(c);
         },
         21, true},
        {"a middle state", [this] { machineIn("bluetoothDiscovering"); }, oob, 3, false},
        {"the device-management restriction",
         [] {
             KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch,
                                             static_cast<int32_t>(KQRestrictionValue::Forbidden));
         },
         oob, 30, false},
        {"a passcode request for an unknown watch", [] {},
         [this](auto& c) {
             Answer a;
             c.qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID::random(), {}, into(a));
             runUntilIdle();
             return a;
         },
         4, false},
        {"a paired watch below the quick-switch minimum",
         [this] {
             const KQUUID old = seed({"Old", true, true});
             auto diff = VXDeviceCollectionDiff::initWithDevice(
                 old, {{VXDevicePropertyMaxPairingCompatibilityVersion, VXDevicePropertyDiffType::setValue(int64_t(1))}},
                 VXDiffChangeType::Add);
             daemon->grabHistoryWithWriteBlock(
                 [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
         },
         oob, 36, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machineIn(std::nullopt);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch,
                                        static_cast<int32_t>(KQRestrictionValue::Allowed));
        c.arrange();
        runUntilIdle();
        auto client = connect(kPairUnpair);
        auto proxy = endpoint();
        log().clear();
        const Answer a = c.request(*client);
        EXPECT_EQ(a.answers, 1);
        ASSERT_NE(a.error, nullptr);
        EXPECT_EQ(a.error->domain(), VXPairingErrorDomain);
        EXPECT_EQ(a.code(), c.code);
        EXPECT_EQ(holdsPairing(proxy), c.stays);
        EXPECT_EQ(log().contains("Already pairing"), c.code == 21);
        // A refusal for a pairing under way aborts it as the user would.
        EXPECT_EQ(log().contains("abortPairingUserRequested: called"), c.code == 3);
        if (c.code == 4) {
            // Discovery ended and stray records cleaned up before the answer.
            EXPECT_LT(logIndexOf("_companionPasscodePairWithDeviceID with unknown device ignored"),
                      logIndexOf("Cleaning up extra devices"));
            EXPECT_LT(logIndexOf("Cleaning up extra devices"), log().texts().size());
        }
        onDaemonQueue([&] { daemon->pairingClients()->removeAllObjects(); });
    }
}

TEST_F(VXPairingDaemonPairingTest, AnotherClientOrNoRecordedEndpointIsRefusedWithTwentyOne) {
    start();
    auto first = connect(kPairUnpair);
    EXPECT_EQ(companion(*first).answers, 1);
    auto firstProxy = endpoint();
    auto second = connect(kPairUnpair);
    const Answer refused = companion(*second);
    EXPECT_EQ(refused.code(), 21);
    // "Already pairing" changes nothing else: the first client keeps the pairing.
    EXPECT_TRUE(holdsPairing(firstProxy));
    const auto& calls = neighbours->tethra->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "discoverOOB Watch"), 1);
    // Without a recorded caller the counter takes no holder.
    Answer a;
    onDaemonQueue([&] {
        daemon->qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun("Watch", {}, {},
                                                                                                          into(a));
    });
    EXPECT_EQ(a.code(), 21);
}

TEST_F(VXPairingDaemonPairingTest, TheCompanionRoadRunsInOrderAndTakesTheTransactionAndTheVote) {
    start();
    auto client = connect(kPairUnpair);
    auto proxy = endpoint();
    daemon->pushingClients()->addObject(proxy);
    runUntilIdle();
    log().clear();
    neighbours->tethra->calls.clear();
    const Answer a = companion(*client, {{VXPairOptionTrovikPairingVersion, int64_t(7)}, {"other", "x"}});
    EXPECT_EQ(a.answers, 1);
    EXPECT_EQ(a.error, nullptr);
    EXPECT_TRUE(holdsPairing(proxy));
    EXPECT_FALSE(daemon->pushingClients()->containsObject(proxy));
    ASSERT_NE(daemon->pairingTransaction(), nullptr);
    EXPECT_EQ(daemon->pairingTransaction()->name().substr(0, 7), "pairing");
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodePairing);
    EXPECT_TRUE(log().containsLine("Switching active device to: (null) forceVXSwitch=YES"));
    auto state = daemon->activeMachine()->state();
    EXPECT_EQ(state->qipcPairRequestAdvertisedName(), std::optional<std::string>("Watch"));
    EXPECT_EQ(state->qipcPairingRequestOOBKey(), std::optional<KQData>(KQData{1, 2, 3}));
    EXPECT_TRUE(state->pairingStartTime());
    EXPECT_EQ(state->pairingReport()->trovikMaxPairingVersion(), 7);
    // The switch to no watch installs a fresh machine before the engine pairs.
    EXPECT_EQ(neighbours->tethra->calls, (std::vector<std::string>{"reset machine", "discoverOOB Watch"}));
    // Its order: the switch, then the engine, then the answer.
    EXPECT_LT(logIndexOf("OOB pairing started"), logIndexOf("Starting"));
    EXPECT_LT(logIndexOf("Starting"), logIndexOf("Switching active device to:"));

    // The state machine ends the transaction.
    onDaemonQueue([&] { daemon->clearPairingTransaction(); });
    EXPECT_EQ(daemon->pairingTransaction(), nullptr);
    EXPECT_EQ(daemon->pairingStatusCodeVote(), nullptr);
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
}

TEST_F(VXPairingDaemonPairingTest, OnlyANumberUnderThePairingVersionKeyIsTaken) {
    struct Case {
        const char* name;
        KQDictionary options;
        int32_t version;
    };
    const Case cases[] = {
        {"a number", {{VXPairOptionTrovikPairingVersion, int64_t(9)}}, 9},
        {"a string", {{VXPairOptionTrovikPairingVersion, "9"}}, 0},
        {"absent", {}, 0},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machineIn(std::nullopt);
        daemon->activeMachine()->state()->setPairingReport(VXPairingReport::init());
        auto client = connect(kPairUnpair);
        EXPECT_EQ(companion(*client, c.options).error, nullptr);
        EXPECT_EQ(daemon->activeMachine()->state()->pairingReport()->trovikMaxPairingVersion(), c.version);
        onDaemonQueue([&] { daemon->pairingClients()->removeAllObjects(); });
    }
}

TEST_F(VXPairingDaemonPairingTest, ThePasscodeRoadSignsOutAndPairsTheStoredName) {
    start();
    // Archived, so the settle's clean-ups leave the record alone.
    const KQUUID watch = seed({"Record", false, false, true});
    // Archived just now, so it is not stale either.
    auto diff = VXDeviceCollectionDiff::initWithDevice(
        watch, {{VXDevicePropertyAdvertisedName, VXDevicePropertyDiffType::setValue(std::string("Stored"))},
                {VXDevicePropertyLastInactiveDate, VXDevicePropertyDiffType::setValue(KQDate::now())}},
        VXDiffChangeType::Add);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
    auto client = connect(kPairUnpair);
    neighbours->tethra->calls.clear();
    Answer a;
    client->qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(watch, {}, into(a));
    runUntilIdle();
    EXPECT_EQ(a.answers, 1);
    EXPECT_EQ(a.error, nullptr);
    EXPECT_EQ(neighbours->tethra->calls, (std::vector<std::string>{"reset machine", "discoverID Stored"}));
    auto state = daemon->activeMachine()->state();
    EXPECT_EQ(state->qipcPairRequestDeviceID(), std::optional<KQUUID>(watch));
    EXPECT_EQ(state->qipcPairRequestAdvertisedName(), std::optional<std::string>("Stored"));
    EXPECT_FALSE(state->qipcPairingRequestOOBKey());
}

// What the radio's discovery hands over as the watch's peer.
class RadioPeer : public KQObject {};

// A client that starts the daemon by scanning, finds the watch, ends the scan and asks to
// pair while the launch still runs: the request is held until the launch is Ready, then goes
// ahead of a settle that would take the unpaired watch for a stray.
TEST_F(VXPairingDaemonPairingTest, APasscodeRequestMadeWhileTheDaemonStartsPairsTheWatchItsScanFound) {
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    auto client = connectWithoutRunning(kPairUnpair);
    Answer a;
    KQUUID found;
    client->qipcBeginDiscoveryWithBlock([&] {
        VXQueue::registryDaemonQueue()->dispatchAsync([&] {
            // The scan's record of the watch.
            found = seed({"Found"});
            auto named = VXDeviceCollectionDiff::initWithDevice(
                found, {{VXDevicePropertyAdvertisedName, VXDevicePropertyDiffType::setValue(std::string("Found"))}},
                VXDiffChangeType::Add);
            daemon->grabHistoryWithWriteBlock(
                [&](const auto& history, const auto&) { return history->applyDiff(*named) != nullptr; });
            daemon->pairingIDToBluetoothPeer()[found] = std::make_shared<RadioPeer>();
            client->qipcEndDiscoveryWithBlock([] {});
            client->qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(found, {}, into(a));
        });
    });
    runUntilIdle();
    EXPECT_EQ(a.answers, 1);
    EXPECT_EQ(a.error, nullptr) << a.code();
    EXPECT_NE(daemon->collection()->objectForKeyedSubscript(found), nullptr);
    EXPECT_FALSE(log().contains("unpair requested for [" + found.UUIDString()));
    const auto& calls = neighbours->tethra->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "discoverID Found"), calls.end());
    EXPECT_TRUE(log().contains(", releasing the delayed pairing requests"));
}

TEST_F(VXPairingDaemonPairingTest, AdvertiseRequestsAreNotRefusedForAnotherClientAndAnswerWhenAdvertisingBegins) {
    start();
    auto first = connect(kPairUnpair);
    EXPECT_EQ(companion(*first).error, nullptr);
    auto second = connect(kPairUnpair);
    neighbours->tethra->calls.clear();
    log().clear();
    for (const bool outOfBand : {true, false}) {
        SCOPED_TRACE(outOfBand ? "out of band" : "passcode");
        Answer a;
        if (outOfBand)
            second->qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun("Phone", into(a));
        else
            second->qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun("Phone", into(a));
        runUntilIdle();
        EXPECT_EQ(a.answers, 0);  // not before advertising has begun
        ASSERT_TRUE(neighbours->tethra->getStarted);
        neighbours->tethra->getStarted();
        runUntilIdle();
        EXPECT_EQ(a.answers, 1);
        EXPECT_EQ(a.error, nullptr);
    }
    EXPECT_EQ(neighbours->tethra->calls, (std::vector<std::string>{"advertise Phone 3", "advertise Phone 4"}));
    EXPECT_EQ(log().count("qipcTrovikOOBAdvertiseAndPairWithName: Signed out of accounts"), 1u);
    EXPECT_FALSE(log().contains("Switching active device to:"));

    // Only the out-of-band request is refused while the engine pairs.
    neighbours->tethra->pairing = true;
    Answer busy, passcode;
    second->qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun("Phone", into(busy));
    second->qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun("Phone", into(passcode));
    runUntilIdle();
    EXPECT_EQ(busy.code(), 3);
    EXPECT_EQ(passcode.answers, 0);
}

TEST_F(VXPairingDaemonPairingTest, TheReportDecisionLooksForTheCompanionAppInTheLowerCasedPath) {
    start();
    const std::pair<const char*, bool> cases[] = {
        {"/Applications/Zizazi.app/Zizazi", true}, {"/apps/ZIZAZI", true}, {"/usr/bin/setupclient", false}, {"", false}};
    for (const auto& [path, report] : cases) {
        SCOPED_TRACE(path);
        onDaemonQueue([&] { daemon->decideWhetherToReportPairingAttempt(path); });
        EXPECT_EQ(daemon->activeMachine()->state()->pairingReport()->shouldFilePairingReport(), report);
    }
}

TEST_F(VXPairingDaemonPairingTest, TheStandAloneCheckRunsOnceAndClearsTheFlag) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(VXPairingDaemon::kBluetoothDebugDomain, "Clingor",
                          KQValue(KQDictionary{{"DisableWatchConnection", true}, {"Other", int64_t(1)}}));
    start();
    onDaemonQueue([&] {
        daemon->checkAndDisableStandAloneMode();
        daemon->checkAndDisableStandAloneMode();
    });
    EXPECT_EQ(log().count("Checking for standalone mode..."), 1u);
    EXPECT_TRUE(log().contains("Standalone mode found, disabling."));
    const KQValue left = prefs->valueForKey(VXPairingDaemon::kBluetoothDebugDomain, "Clingor");
    EXPECT_FALSE(left.dictionaryValue().contains("DisableWatchConnection"));
    EXPECT_TRUE(left.dictionaryValue().contains("Other"));
    EXPECT_EQ(neighbours->alertCalls, (std::vector<std::string>{"reset StandAloneMode", "present"}));
    const auto& enabled = neighbours->alertsEnabled;
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), std::make_pair(true, std::string("StandAloneMode"))),
              enabled.end());
}

class VXPairingDaemonMetadataTest : public VXPairingDaemonPairingTest {
protected:
    std::shared_ptr<KWWatchPusher> pusherKnowing(const std::string& name,
                                                 std::shared_ptr<VXPBWatchPairingExtendedMetadata> record) {
        std::shared_ptr<KWWatchPusher> pusher;
        KWFactory::queue()->async([&] {
            pusher = KWWatchPusher::init();
            if (record) pusher->readResult(record->data(), name, KQUUID::random());
        });
        runUntilIdle();
        return pusher;
    }
    struct Waited {
        int answers = 0;
        bool success = false;
        std::shared_ptr<VXWatchPairingExtendedMetadata> metadata;
    };
    Waited wait(const std::string& name) {
        Waited w;
        onDaemonQueue([&] {
            daemon->qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
                name, [&](bool ok, std::shared_ptr<VXWatchPairingExtendedMetadata> m) {
                    ++w.answers;
                    w.success = ok;
                    w.metadata = std::move(m);
                });
        });
        return w;
    }
};

TEST_F(VXPairingDaemonMetadataTest, ThePreviousPusherAnswersFirstAndAFailureMakesOneFreshPush) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "pushDisabled", KQValue(true));
    start();
    // No pusher at all: pushing is off, so there is nobody to ask.
    Waited none = wait("Watch");
    EXPECT_EQ(none.answers, 1);
    EXPECT_FALSE(none.success);

    auto full = VXPBWatchPairingExtendedMetadata::init();
    full->setProductType("Wrist67,11");
    full->setChipID(0x1301);
    full->setPostFailsafeObliteration(true);
    daemon->setWatchPushers(nullptr, pusherKnowing("Watch", full));
    log().clear();
    Waited known = wait("Watch");
    EXPECT_EQ(known.answers, 1);
    EXPECT_TRUE(known.success);
    ASSERT_NE(known.metadata, nullptr);
    EXPECT_EQ(known.metadata->productType(), "Wrist67,11");
    EXPECT_EQ(known.metadata->chipID(), 0x1301u);
    EXPECT_EQ(known.metadata->postFailsafeObliteration(), std::optional<bool>(true));
    EXPECT_FALSE(log().contains("Starting to push watches"));

    // On an automated device the obliteration flag is dropped.
    KQDeviceTesting::setAnswer("AutomatedDevice", true);
    EXPECT_EQ(wait("Watch").metadata->postFailsafeObliteration(), std::nullopt);
    KQDeviceTesting::setAnswer("AutomatedDevice", KQValue());

    // A record without a chip ID is success without metadata.
    auto partial = VXPBWatchPairingExtendedMetadata::init();
    partial->setProductType("Wrist67,11");
    daemon->setWatchPushers(nullptr, pusherKnowing("Other", partial));
    Waited bare = wait("Other");
    EXPECT_TRUE(bare.success);
    EXPECT_EQ(bare.metadata, nullptr);

    // The previous pusher fails: exactly one fresh push, and then (NO, none).
    auto ended = pusherKnowing("Gone", nullptr);
    KWFactory::queue()->async([&] { ended->invalidate(); });
    runUntilIdle();
    daemon->setWatchPushers(nullptr, ended);
    log().clear();
    Waited failed = wait("Gone");
    EXPECT_EQ(failed.answers, 1);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(log().count("Starting to push watches"), 1u);
    EXPECT_EQ(log().count("Stopping watch pushing"), 1u);
}

TEST_F(VXPairingDaemonPairingTest, AbortsSetTheirErrorOnlyWhileNoneIsSetAndRecoverOrTellTheMachine) {
    struct Case {
        const char* name;
        std::string app, reason;
        bool steps, presetError;
        int64_t error;
        bool recovers;
    };
    // The report records the client's abort first (29 only for the companion app's user abort).
    const Case cases[] = {
        {"the companion app's user abort", "/Applications/Zizazi.app/Zizazi",
         VXPairedDeviceRegistryAbortPairingUserRequested, true, false, 29, true},
        {"another client's own reason", kApp, "changed my mind", true, false, 19, true},
        {"an error already set", kApp, VXPairedDeviceRegistryAbortPairingUserRequested, true, true, 3, true},
        {"no steps: the machine hears of it", kApp, "changed my mind", false, false, 19, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = machineIn("configure");
        if (c.presetError) m->state()->setPairingError(vxGetPairingError(3));
        auto manager = VXRecoveryManager::init();
        if (c.steps) manager->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
        daemon->setActiveRecoveryManager(manager);
        auto client = connect(kPairUnpair, c.app);
        auto proxy = endpoint();
        onDaemonQueue([&] { daemon->pairingClients()->addObject(proxy); });
        log().clear();
        int done = 0;
        client->qipcAbortPairingReasonWithBlock(c.reason, [&] { ++done; });
        runUntilIdle();
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(daemon->pairingClients()->containsObject(proxy));
        const auto error = m->state()->pairingError();
        EXPECT_EQ(error ? error->code() : 0, c.error);
        EXPECT_EQ(log().contains("startRecovery"), c.recovers);
        EXPECT_EQ(log().contains("QIPCAbortPairing"), !c.recovers);
        EXPECT_TRUE(log().contains("Attempting to set pairing abort reason"));
    }
}

TEST_F(VXPairingDaemonPairingTest, AbortsAreIgnoredWithoutAPairingClientOrWhenPairedUnpairedOrRecovering) {
    start();
    auto client = connect(kPairUnpair);
    // Nobody holds pairing: only the block.
    int done = 0;
    log().clear();
    client->qipcAbortPairingReasonWithBlock("why", [&] { ++done; });
    runUntilIdle();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(log().contains("Attempting to set pairing abort reason"));
    auto proxy = endpoint();
    for (const char* state : {"paired", "unpaired"}) {
        SCOPED_TRACE(state);
        machineIn(state);
        onDaemonQueue([&] { daemon->pairingClients()->addObject(proxy); });
        log().clear();
        client->qipcAbortPairingReasonWithBlock("why", [&] { ++done; });
        runUntilIdle();
        EXPECT_TRUE(log().contains("qipcAbortPairingReason called: ignoring because already paired or unpaired"));
    }
    EXPECT_EQ(done, 3);
    // The internal aborts: ignored when paired; with steps they set their own error.
    machineIn("paired");
    log().clear();
    onDaemonQueue([&] { daemon->abortPairingDevicesNotCompatible(); });
    EXPECT_TRUE(log().contains("abortPairingDevicesNotCompatible: called: ignoring because already paired or unpaired"));
    auto m = machineIn("configure");
    auto manager = VXRecoveryManager::init();
    manager->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    daemon->setActiveRecoveryManager(manager);
    onDaemonQueue([&] { daemon->abortPairingDevicesNotCompatible(); });
    ASSERT_NE(m->state()->pairingError(), nullptr);
    EXPECT_EQ(m->state()->pairingError()->code(), 35);
}

TEST_F(VXPairingDaemonPairingTest, ThePasscodeAndTheContinueGoToTheMachineAndTheEngine) {
    start();
    auto m = machineIn("configure");
    auto client = connect(kPairUnpair);
    const KQUUID watch = KQUUID::random();
    log().clear();
    client->qipcNotifyPasscodeWithDeviceID("123456", watch);
    runUntilIdle();
    EXPECT_EQ(m->state()->qipcPasscodeResponseDeviceID(), std::optional<KQUUID>(watch));
    EXPECT_EQ(m->state()->qipcPasscodeResponsePasscode().stringValue(), "123456");
    EXPECT_EQ(neighbours->tethra->calls.back(), "passcode 123456");
    // The passcode never reaches the log in the clear.
    for (const auto& line : log().lines()) EXPECT_EQ(line.publicText.find("123456"), std::string::npos) << line.publicText;
    EXPECT_TRUE(log().contains("QIPCPasscodeResponse"));

    log().clear();
    onDaemonQueue([&] { daemon->qipcPairingShouldContinue(); });
    EXPECT_TRUE(log().contains("QIPCPairingShouldContinueResponse"));
    const auto traces = log().tracePoints();
    EXPECT_NE(std::find_if(traces.begin(), traces.end(), [](const auto& t) { return t.code == 733610440u; }),
              traces.end());
}

TEST_F(VXPairingDaemonPairingTest, TheNeedsPasscodeAndNewKeyMessagesReachEveryPairingClient) {
    struct Client : VXQIPCPairingClientDelegate {
        std::vector<std::string> got;
        void qipcDeviceIDNeedsPasscode(KQUUID, std::string passcode) override { got.push_back("passcode " + passcode); }
        void qipcHasNewOOBKey(KQData key) override { got.push_back("key " + std::to_string(key.size())); }
    };
    start();
    auto exported = std::make_shared<Client>();
    connect(kPairUnpair, kApp, exported);
    auto proxy = endpoint();
    onDaemonQueue([&] { daemon->pairingClients()->addObject(proxy); });
    log().clear();
    onDaemonQueue([&] {
        daemon->sendQIPCDeviceNeedsPasscodeMessagePasscode(KQUUID::random(), "4711");
        daemon->sendQIPCOOBKeyChanged({1, 2});
    });
    EXPECT_EQ(exported->got, (std::vector<std::string>{"passcode 4711", "key 2"}));
    EXPECT_TRUE(log().contains("passcode=present"));
    for (const auto& line : log().lines()) EXPECT_EQ(line.fullText.find("4711"), std::string::npos) << line.fullText;
}

TEST_F(VXPairingDaemonPairingTest, AnotherWatchMayBePairedWhenTheLargestVersionReachesTheMinimumComparedUnsigned) {
    const int64_t minimum =
        VXPairingCompatibilityVersionInfo::systemVersions()->minQuickSwitchPairingCompatibilityVersionForChipID(0);
    struct Case {
        const char* name;
        std::vector<std::pair<bool, KQValue>> devices;  // paired, max version (nil: none; then the plain version)
        bool canPair;
    };
    const Case cases[] = {
        {"nothing paired", {{false, KQValue(int64_t(0))}}, true},
        {"below the minimum", {{true, KQValue(minimum - 1)}}, false},
        {"one reaches it", {{true, KQValue(minimum - 1)}, {true, KQValue(minimum)}}, true},
        {"the top bit set counts as large", {{true, KQValue(int64_t(-1))}}, true},
        {"no version at all", {{true, KQValue()}}, minimum <= 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto collection = VXMutableDeviceCollection::init();
        for (const auto& [paired, version] : c.devices) {
            VXDevicePropertyDiffs diffs = {{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(paired)}};
            if (!version.isNil()) diffs[VXDevicePropertyMaxPairingCompatibilityVersion] = VXDevicePropertyDiffType::setValue(version);
            collection->applyDiff(*VXDeviceCollectionDiff::initWithDevice(KQUUID::random(), std::move(diffs),
                                                                          VXDiffChangeType::Update));
        }
        EXPECT_EQ(VXPairingDaemon::canPairAnotherDeviceInCollection(collection, 0), c.canPair);
    }
}

}  // namespace
