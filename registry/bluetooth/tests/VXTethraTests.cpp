#include "registry/bluetooth/VXTethra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/KQString.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpraTesting.h"
#include "registry/bluetooth/tests/KWDevicesTest.h"
#include "registry/devicelink/wire/VXPBWatchPairingExtendedMetadata.h"
#include "registry/statemachine/VXPairingStates.h"
#include "registry/statemachine/VXRecoveryStep.h"
#include "registry/statemachine/VXStateMachineNames.h"

namespace {

using Mode = VXTethraPairingMode;
KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kPairingID = uuidOf("DDDDDDDD-0000-4000-8000-000000000001");
const KQUUID kGhostPairingID = uuidOf("DDDDDDDD-0000-4000-8000-000000000002");
const KQUUID kCentral = uuidOf("EEEEEEEE-0000-4000-8000-000000000001");
const KQData kKey(16, 0x5A);
const std::string kSequentialName = "WatchCAA";    // "v" 2
const std::string kSimultaneousName = "WatchBAA";  // "v" 1

class RecordingRecovery : public VXRecoveryRequesting {
public:
    void setRecoveryRequested(bool) override {}
    void addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) override { steps.push_back(step->className()); }
    std::vector<std::string> steps;
};

// The daemon controller: journals what the facade asks and answers as scripted.
class FakeController : public KQObject, public VXStateMachineDelegate {
    KQ_CLASS(FakeController, KQObject)

public:
    static std::shared_ptr<FakeController> make() { return std::shared_ptr<FakeController>(new FakeController()); }

    void forceEndAdvertising() override {}
    void forceEndDiscovery() override {}
    void enableDaemons() override {}
    void setIsPairedWithPairingIDWithCompletion(bool, const KQUUID&, Completion completion) override {
        if (completion) completion();
    }
    void notifyStateChangedWithCompletion(Completion completion) override {
        if (auto m = machine.lock()) states.push_back(m->state()->currentStateName().value_or("(none)"));
        if (completion) completion();
    }
    void QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)>) override {}
    void clearStateMachineTimeouts() override {}
    void displayRunZizaziDialog() override {}
    void requestTrovikTransitionToCompatibilityState(uint16_t) override {}
    std::shared_ptr<VXRecoveryRequesting> sharedRecoveryManager() override { return recovery; }
    void startRecovery() override { calls.push_back("startRecovery"); }
    std::string _pathToVeskaRegistryStateDirectory() override { return "/var/owner/Library/DeviceRegistry"; }
    int64_t maxPairingCompatibilityVersion() override { return 20; }
    void clearPairingTransaction() override {}
    bool isDeviceUnlocked() override { return true; }
    void clearRedisplayRunZizaziAlertTimer() override {}
    void pushVersion4CompatibilityMessageIfNeeded() override {}
    void processEvent(const std::string& event) override {
        calls.push_back("event " + event);
        KWFactory::queue()->async([weak = machine, event] {
            if (auto m = weak.lock()) m->processEvent(event);
        });
    }

    void activateDeviceWithCompletion(const KQUUID& id, Completion completion) override {
        calls.push_back("activateDevice " + id.UUIDString());
        if (completion) completion();
    }
    void cleanUpDevicesWithCompletion(bool, Completion completion) override {
        calls.push_back("cleanUpDevices");
        if (completion) completion();
    }
    void sendQIPCDeviceNeedsPasscodeMessagePasscode(const KQUUID&, const std::string& passcode) override {
        calls.push_back("needsPasscode " + passcode);
    }
    void sendQIPCOOBKeyChanged(const std::vector<uint8_t>& key) override {
        calls.push_back("oobKeyChanged " + std::to_string(key.size()));
    }
    void createDeviceFromPairingRequestWithBlock(const std::string& name,
                                                 std::function<void(std::optional<KQUUID>)> block) override {
        calls.push_back("createDevice " + name);
        if (block) block(kPairingID);
    }
    void connectQLXDuringPairing() override { calls.push_back("connectQLXDuringPairing"); }
    void getPairedPairingIDForBluetoothIDCompletion(const KQUUID& bluetoothID,
                                                    std::function<void(std::optional<KQUUID>)> completion) override {
        calls.push_back("getPairedPairingID " + bluetoothID.UUIDString());
        if (completion) completion(ghostPairingID);
    }
    void unpairVXDeviceWithDeviceID(const KQUUID& id) override { calls.push_back("unpairVXDevice " + id.UUIDString()); }
    void createLocalPairingStoreAndNotifyPairingBeginningWithBlock(const KQUUID&, bool notify,
                                                                   std::function<void(bool)> block) override {
        calls.push_back(std::string("createLocalPairingStore ") + (notify ? "YES" : "NO"));
        if (block) block(storeMade);
    }

    size_t count(const std::string& prefix) const {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); });
    }

    std::weak_ptr<VXStateMachine> machine;
    std::shared_ptr<RecordingRecovery> recovery = std::make_shared<RecordingRecovery>();
    std::vector<std::string> calls;
    std::vector<std::string> states;
    std::optional<KQUUID> ghostPairingID;
    bool storeMade = true;

private:
    FakeController() = default;
};

class VXTethraTest : public KWDevicesTest {
protected:
    void SetUp() override {
        KWDevicesTest::SetUp();
        VXRegisterPairingStates();
        machine = VXStateMachine::init();
        controller->machine = machine;
        machine->setDelegate(controller);
        onEngine([&] {
            machine->resume();
            tethra = VXTethra::initWithFactory(factory);
            tethra->setDelegate(controller);
            tethra->resetWithMachine(machine);
        });
        runUntilIdle();
        controller->calls.clear();
        controller->states.clear();
    }
    void TearDown() override {
        onEngine([&] {
            tethra->resetWithMachine(nullptr);
            tethra.reset();
        });
        advance(150);
        KWDevicesTest::TearDown();
    }

    std::shared_ptr<VXStateMachineState> context() { return machine->state(); }
    std::vector<std::string>& steps() { return controller->recovery->steps; }
    size_t posts(const std::string& name) {
        auto names = KQKelpraTesting::postedNames();
        return std::count(names.begin(), names.end(), name);
    }

    // A watch advertising `name`, with the pairing service (its pairing
    // characteristic and the two of the extended exchange), asking to pair as scripted.
    KQUUID addPairingWatch(int n, const std::string& name, RVTestPairing pairing) {
        auto uuid = addPairingServiceWatch(n, name, {scriptedCharacteristic(*KQUUID::initWithUUIDString(KWPairingCharacteristicUUIDString))});
        RVTesting::setPairing(uuid, pairing);
        return uuid;
    }
    static RVTestPairing oobPairing(std::optional<KQData> expected = kKey) {
        RVTestPairing pairing;
        pairing.type = RVPairingType::OutOfBand;
        pairing.expectedOOBKey = std::move(expected);
        return pairing;
    }
    std::vector<std::string> strategyWrites() {
        std::vector<std::string> out;
        for (const auto& entry : RVTesting::journal("write")) {
            auto data = entry.details.get("data").dataValue();
            out.push_back(std::to_string(data.size()) + ":" + std::to_string(data.size() == 6 ? data[4] : 0));
        }
        return out;
    }

    std::shared_ptr<FakeController> controller = FakeController::make();
    std::shared_ptr<VXStateMachine> machine;
    std::shared_ptr<VXTethra> tethra;
};

// --- Records and names ------------------------------------------------------------

class VXPairingStrategyRecordTest : public KQTestEnvironment {};

TEST_F(VXPairingStrategyRecordTest, TheRecordIsReadWithLengthAndTagChecks) {
    EXPECT_EQ(VXDataFromPairingStrategyAndStyle(VXPairingStrategy::Sequential, VXTethraPairingStyle::Passkey),
              (KQData{'V', 'X', 'P', 'S', 2, 2}));
    const struct {
        KQData data;
        uint64_t strategy, style;
    } cases[] = {{{'V', 'X', 'P', 'S', 1, 1}, 1, 1}, {{'V', 'X', 'P', 'S', 3, 2}, 0, 2},
                 {{'V', 'X', 'P', 'S', 2, 9}, 2, 0}, {{'V', 'X', 'P', 'S', 1, 1, 0}, 0, 0},
                 {{'V', 'X', 'P', 'S', 1}, 0, 0},    {{'X', 'X', 'P', 'S', 1, 1}, 0, 0},
                 {{}, 0, 0}};
    for (const auto& c : cases) {
        VXTethraPairingStyle style = VXTethraPairingStyle::OOB;
        EXPECT_EQ(static_cast<uint64_t>(VXPairingStrategyFromDataAndStyle(c.data, &style)), c.strategy);
        EXPECT_EQ(static_cast<uint64_t>(style), c.style);
    }
}

TEST_F(VXPairingStrategyRecordTest, TheVersionDigitChoosesTheStrategy) {
    EXPECT_EQ(VXTethra::pairingStrategyFromAdvertisedName("WatchAAA"), VXPairingStrategy::Unknown);
    EXPECT_EQ(VXTethra::pairingStrategyFromAdvertisedName("WatchBAA"), VXPairingStrategy::Simultaneous);
    EXPECT_EQ(VXTethra::pairingStrategyFromAdvertisedName("WatchCAA"), VXPairingStrategy::Sequential);
    EXPECT_EQ(VXTethra::pairingStrategyFromAdvertisedName("Watch0AA"), VXPairingStrategy::Sequential);
    EXPECT_EQ(VXTethra::pairingStrategyFromAdvertisedName("short"), VXPairingStrategy::Unknown);
}

// --- End to end -------------------------------------------------------------------------

TEST_F(VXTethraTest, ThePhoneDiscoversPairsWithTheKeyAndHandsTheMachineBack) {
    addPairingWatch(1, kSequentialName, oobPairing());
    controller->processEvent(VXStateMachineEventQIPCCompanionOOBPairRequest);
    runUntilIdle();
    onEngine([&] { tethra->discoverAndPairWithAdvertisedNameAndOOBKey(kSequentialName, kKey); });
    advance(10);

    EXPECT_TRUE(RVTesting::isPaired(watchUUID(1)));
    EXPECT_EQ(strategyWrites(), std::vector<std::string>{"6:2"});
    // The machine's discovering state, the set-up and the first request each record the obliteration.
    EXPECT_EQ(steps(), (std::vector<std::string>{"VXRecoveryStepObliterate", "VXRecoveryStepObliterate",
                                                 "VXRecoveryStepObliterate", "VXRecoveryStepUnpairBluetooth", "VXRecoveryStepQLXUnpair",
                                                 "VXRecoveryStepQLXUnpairStartQS", "VXRecoveryStepRemoteUnpair",
                                                 "VXRecoveryStepDeletePairingStore"}));
    EXPECT_EQ(controller->count("createLocalPairingStore YES"), 1u);
    EXPECT_EQ(controller->count("connectQLXDuringPairing"), 1u);
    EXPECT_EQ(posts(VXTethraBeginningToPairNotification), 1u);
    EXPECT_TRUE(onEngine([&] { return tethra->pairingTimerRunning(); }));
    EXPECT_EQ(context()->currentStateName(), VXStateNameCompleteBTQLXPairing);

    onEngine([&] {
        tethra->accountAndDeviceReady();
        tethra->propertiesReceived();
    });
    runUntilIdle();
    EXPECT_EQ(controller->count("activateDevice " + kPairingID.UUIDString()), 2u);
    EXPECT_EQ(controller->count("event tethraJumpToCheckState"), 1u);
    EXPECT_EQ(controller->count("startRecovery"), 0u);
    // Handed back in the compatibility check, which moves on at once.
    EXPECT_TRUE(log().contains("Switching from state completeBTQLXPairing to state compatibilityCheckState because of "
                               "event tethraJumpToCheckState"));
    EXPECT_EQ(machine->puppetDelegate(), nullptr);
    EXPECT_EQ(tethra->pairingMode(), Mode::Finish);
}

}  // namespace
