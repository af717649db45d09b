/*
 * Drives the pairing facade through complete and failing pairings against scripted radio peers, a
 * scripted device link and a clock that tests move by hand. The fixture ties three parts together:
 * the state machine, the facade under test and a fake controller that is the delegate of both.
 * Requests go in through onEngine or as controller events, time is moved with advance or
 * runUntilIdle, and results are read back from journals of calls, recovery steps, notifications
 * and radio operations. Since work is queued, a test must pump the queue before it checks
 * anything. Times in advance are seconds and are chosen around the facade's timers.
 */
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
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXPairingStates.h"
#include "registry/statemachine/VXRecoveryStep.h"
#include "registry/statemachine/VXStateMachineNames.h"

namespace {

using Mode = VXTethraPairingMode;
// Dereferences the parsed result without a check, so the text must be a well-formed UUID. It has
// to stand above the constants, whose initialisers call it.
KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kPairingID = uuidOf("DDDDDDDD-0000-4000-8000-000000000001");
const KQUUID kGhostPairingID = uuidOf("DDDDDDDD-0000-4000-8000-000000000002");
const KQUUID kCentral = uuidOf("EEEEEEEE-0000-4000-8000-000000000001");
// Sixteen bytes, each 0x5A. It is also the key that oobPairing expects by default, so discovering
// with kKey matches a watch scripted with no other key.
const KQData kKey(16, 0x5A);
// The sixth character picks the strategy: 'C' here gives Sequential, 'B' in the next name gives
// Simultaneous. Only a Sequential watch is sent the strategy record.
const std::string kSequentialName = "WatchCAA";    // "v" 2
const std::string kSimultaneousName = "WatchBAA";  // "v" 1

class RecordingRecovery : public VXRecoveryRequesting {
public:
    void setRecoveryRequested(bool) override {}
    // Only the class name is kept, in the order of arrival, so a test can compare the whole
    // sequence as strings and repeated steps stay visible as repeated entries.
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
    // Completions here and below run before the call returns, and an empty one is skipped. The
    // facade therefore sees its answers inside its own call, not on a later turn of the queue.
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
    // The journal entry is made at once but the machine gets the event on a later turn of the
    // factory queue, so callers need runUntilIdle before they look at the machine. The machine is
    // captured weakly: an event still queued when freshMachine drops the old machine is lost
    // instead of reaching the new one.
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
    // Journals the length and not the bytes, so a 32-byte key reads "oobKeyChanged 32". Tests that
    // care about the content ask the facade for its key.
    void sendQIPCOOBKeyChanged(const std::vector<uint8_t>& key) override {
        calls.push_back("oobKeyChanged " + std::to_string(key.size()));
    }
    // Hands out kPairingID for whatever name is asked, which is why the later activation is
    // expected under that identifier.
    void createDeviceFromPairingRequestWithBlock(const std::string& name,
                                                 std::function<void(std::optional<KQUUID>)> block) override {
        calls.push_back("createDevice " + name);
        if (block) block(kPairingID);
    }
    void connectQLXDuringPairing() override { calls.push_back("connectQLXDuringPairing"); }
    // Answers with ghostPairingID, which is empty unless a test sets it; empty means that no
    // paired device is known for the Bluetooth identifier.
    void getPairedPairingIDForBluetoothIDCompletion(const KQUUID& bluetoothID,
                                                    std::function<void(std::optional<KQUUID>)> completion) override {
        calls.push_back("getPairedPairingID " + bluetoothID.UUIDString());
        if (completion) completion(ghostPairingID);
    }
    void unpairVXDeviceWithDeviceID(const KQUUID& id) override { calls.push_back("unpairVXDevice " + id.UUIDString()); }
    // The block receives storeMade, so a test makes the store creation fail by clearing that flag
    // before pairing starts. The notify argument goes into the journal as YES or NO.
    void createLocalPairingStoreAndNotifyPairingBeginningWithBlock(const KQUUID&, bool notify,
                                                                   std::function<void(bool)> block) override {
        calls.push_back(std::string("createLocalPairingStore ") + (notify ? "YES" : "NO"));
        if (block) block(storeMade);
    }

    // Matches by prefix, so "startRecovery" needs the bare name while "oobKeyChanged" counts
    // changes of any key length and "oobKeyChanged 32" only those of that length. A name that
    // begins another journalled name would count both.
    size_t count(const std::string& prefix) const {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); });
    }

    // Weak, so the controller does not keep a replaced machine alive; users must lock it and cope
    // with null.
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
    // The order matters: states are registered before a machine is made, and the machine has its
    // delegate before it resumes. The journals are cleared last, after the queue has drained, so
    // that counts in a test start from zero. The recovery steps are not cleared here.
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
    // The facade is detached from the machine and released inside onEngine while the controller
    // still exists. The 150 s that follow exceed both the 90 s and the 120 s pairing timers, so
    // whatever was still scheduled comes due before the base fixture is taken down.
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
    // Compares whole names, unlike the prefix match of the controller's count.
    size_t posts(const std::string& name) {
        auto names = KQKelpraTesting::postedNames();
        return std::count(names.begin(), names.end(), name);
    }

    // A watch advertising `name`, with the pairing service (its pairing
    // characteristic and the two of the extended exchange), asking to pair as scripted.
    KQUUID addPairingWatch(int n, const std::string& name, RVTestPairing pairing) {
        auto uuid = addPairingServiceWatch(
            n, name, {scriptedCharacteristic(*KQUUID::initWithUUIDString(KWPairingCharacteristicUUIDString))});
        // The script is attached by identifier, so the watch has to be added first to learn it. It
        // decides how the peer behaves once pairing is tried.
        RVTesting::setPairing(uuid, pairing);
        return uuid;
    }
    // The expected key is a parameter because in the advertising direction the phone generates the
    // key, and the peer's script must then be given that one in place of kKey.
    static RVTestPairing oobPairing(std::optional<KQData> expected = kKey) {
        RVTestPairing pairing;
        pairing.type = RVPairingType::OutOfBand;
        pairing.expectedOOBKey = std::move(expected);
        return pairing;
    }
    // Each write becomes "length:strategy". A record is four tag bytes, then strategy, then style,
    // so index 4 is the strategy: 'V','X','P','S',2,1 reads "6:2". Data of another length is shown
    // with 0, which also keeps the index in range for short data.
    std::vector<std::string> strategyWrites() {
        std::vector<std::string> out;
        for (const auto& entry : RVTesting::journal("write")) {
            auto data = entry.details.get("data").dataValue();
            out.push_back(std::to_string(data.size()) + ":" + std::to_string(data.size() == 6 ? data[4] : 0));
        }
        return out;
    }

    // A new machine for the next pairing of a test.
    void freshMachine() {
        machine = VXStateMachine::init();
        controller->machine = machine;
        machine->setDelegate(controller);
        onEngine([&] { tethra->resetWithMachine(machine); });
    }
    // The phone discovers `name` with the key, as the client asks.
    void discover(const std::string& name) {
        controller->processEvent(VXStateMachineEventQIPCCompanionOOBPairRequest);
        runUntilIdle();
        onEngine([&] { tethra->discoverAndPairWithAdvertisedNameAndOOBKey(name, kKey); });
    }
    // Starts the facade directly, with no machine event before it, and uses the Simultaneous name
    // in both advertising modes. An empty block is allowed.
    void advertise(Mode mode, std::function<void()> block = {}) {
        onEngine([&] {
            tethra->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(kSimultaneousName, mode, block);
        });
    }
    // Gives -1 when no error is recorded, so "no error" can be checked with the same comparison as
    // a code.
    int64_t errorCode() {
        auto error = context()->pairingError();
        return error ? error->code() : -1;
    }
    // One entry for each answer given to the pairing agent, as type and decision: an accepted
    // request of type 2 reads "2 yes". An empty list means that requests were left unanswered.
    std::vector<std::string> agentAnswers() {
        std::vector<std::string> out;
        for (const auto& entry : RVTesting::journal("respondToPairing"))
            out.push_back(std::to_string(entry.details.get("type").integerValue()) +
                          (entry.details.get("accept").boolValue() ? " yes" : " no"));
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
    // Strategy and style are judged separately: strategy 3 is unknown and gives 0 while its style
    // 2 is kept, and style 9 gives 0 while strategy 2 is kept. A wrong length, seven bytes or
    // five, or a wrong tag makes both 0, and so does empty data.
    const struct {
        KQData data;
        uint64_t strategy, style;
    } cases[] = {{{'V', 'X', 'P', 'S', 1, 1}, 1, 1}, {{'V', 'X', 'P', 'S', 3, 2}, 0, 2},
                 {{'V', 'X', 'P', 'S', 2, 9}, 2, 0}, {{'V', 'X', 'P', 'S', 1, 1, 0}, 0, 0},
                 {{'V', 'X', 'P', 'S', 1}, 0, 0},    {{'X', 'X', 'P', 'S', 1, 1}, 0, 0},
                 {{}, 0, 0}};
    for (const auto& c : cases) {
        // Seeded with a real style, so the rows that expect 0 prove that the reader writes the out
        // parameter even when it rejects the data.
        VXTethraPairingStyle style = VXTethraPairingStyle::OOB;
        EXPECT_EQ(static_cast<uint64_t>(VXPairingStrategyFromDataAndStyle(c.data, &style)), c.strategy);
        EXPECT_EQ(static_cast<uint64_t>(style), c.style);
    }
}

TEST_F(VXPairingStrategyRecordTest, TheVersionDigitChoosesTheStrategy) {
    // The deciding character is at index 5: 'A' gives Unknown, 'B' Simultaneous, 'C' and '0'
    // Sequential. "short" has only five characters, so there is nothing at that index and the
    // answer is Unknown.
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
    // A single record of six bytes with strategy 2, Sequential, as the 'C' in the name demands.
    EXPECT_EQ(strategyWrites(), std::vector<std::string>{"6:2"});
    // The machine's discovering state, the set-up and the first request each record the obliteration.
    EXPECT_EQ(steps(), (std::vector<std::string>{"VXRecoveryStepObliterate", "VXRecoveryStepObliterate",
                                                 "VXRecoveryStepObliterate", "VXRecoveryStepUnpairBluetooth", "VXRecoveryStepQLXUnpair",
                                                 "VXRecoveryStepQLXUnpairStartQS", "VXRecoveryStepRemoteUnpair",
                                                 "VXRecoveryStepDeletePairingStore"}));
    EXPECT_EQ(controller->count("createLocalPairingStore YES"), 1u);
    EXPECT_EQ(controller->count("connectQLXDuringPairing"), 1u);
    EXPECT_EQ(posts(VXTethraBeginningToPairNotification), 1u);
    // Bluetooth pairing alone does not end the job: the timer keeps running and the machine stays
    // in its completing state until the remaining milestones are reported.
    EXPECT_TRUE(onEngine([&] { return tethra->pairingTimerRunning(); }));
    EXPECT_EQ(context()->currentStateName(), VXStateNameCompleteBTQLXPairing);

    // These two reports are the milestones still open. With both in, the facade activates the
    // device, sends the jump event and reaches Finish without asking for recovery.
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
    // The facade has let go of the machine, so later events are handled by the machine's own
    // states again.
    EXPECT_EQ(machine->puppetDelegate(), nullptr);
    EXPECT_EQ(tethra->pairingMode(), Mode::Finish);
}

TEST_F(VXTethraTest, ThePhoneAdvertisesTheWatchPairsWithTheKeyAndTheMachineIsHandedBack) {
    controller->processEvent(VXStateMachineEventQIPCTrovikOOBPairRequest);
    runUntilIdle();
    // Counts runs of the get-started block: it must run once when advertising is up and must not
    // run again when the facade finishes, which the last check of the test covers.
    int started = 0;
    onEngine([&] {
        tethra->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(kSimultaneousName, Mode::AdvertiseOOB,
                                                                                    [&] { ++started; });
    });
    advance(5);
    ASSERT_NE(onEngine([&] { return tethra->advertiser(); }), nullptr);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(RVTesting::phoneAdvertisement().dictionaryValue().get(RVAdvertisementDataLocalNameKey).stringValue(),
              kSimultaneousName);
    const auto key = onEngine([&] { return tethra->oobKey(); });
    ASSERT_TRUE(key);
    EXPECT_EQ(controller->count("oobKeyChanged 32"), 1u);
    EXPECT_EQ(context()->currentStateName(), VXStateNameBluetoothAdvertising);

    // The watch connects, tells its strategy and asks to pair with the phone's key.
    RVTesting::setPairing(kCentral, oobPairing(*key));
    ASSERT_TRUE(RVTesting::centralConnect(kCentral));
    // The ticket is only a handle; its result can be read after the queue has run.
    auto ticket = RVTesting::centralWrite(kCentral, KWSwitchModesCharacteristicUUID(),
                                          VXDataFromPairingStrategyAndStyle(VXPairingStrategy::Simultaneous,
                                                                            VXTethraPairingStyle::OOB));
    runUntilIdle();
    EXPECT_EQ(RVTesting::result(ticket)->att, RVATTErrorSuccess);
    EXPECT_EQ(onEngine([&] { return tethra->pairingStrategy(); }), VXPairingStrategy::Simultaneous);
    RVTesting::centralRequestPairing(kCentral);
    advance(10);

    EXPECT_TRUE(RVTesting::isPaired(kCentral));
    const auto linkJournal = QLXDeviceLinkTesting::journal();
    // Adding and connecting on the device link are each expected exactly once, for the central's
    // own Bluetooth identifier.
    EXPECT_EQ(std::count(linkJournal.begin(), linkJournal.end(), "QLXLocalPairingAddPairedDevice " + kCentral.UUIDString()), 1);
    EXPECT_EQ(std::count(linkJournal.begin(), linkJournal.end(), "QLXLocalPairingConnectPairedDevice " + kCentral.UUIDString()), 1);
    EXPECT_EQ(controller->count("connectQLXDuringPairing"), 1u);
    // Once the watch is paired the advertiser is gone, and the factory is told that the phone is
    // no longer available to pair.
    EXPECT_EQ(onEngine([&] { return tethra->advertiser(); }), nullptr);
    EXPECT_TRUE(factory->advertiserNotAvailableToPair());

    onEngine([&] {
        tethra->accountAndDeviceReady();
        tethra->propertiesReceived();
    });
    runUntilIdle();
    EXPECT_EQ(controller->count("event tethraJumpToCheckState"), 1u);
    EXPECT_TRUE(log().contains("Switching from state completeBTQLXPairing to state compatibilityCheckState"));
    EXPECT_EQ(started, 1);
}


// --- Driver ------------------------------------------------------------------------------

TEST_F(VXTethraTest, EachModeRecordsItsStartAndBuildsItsRoles) {
    // The roles follow the direction and the key type. Discovering needs only the discoverer and
    // pipe type 1; advertising needs an advertiser and an unpairer and pipe type 0. The generator
    // appears only in AdvertiseOOB, the one mode where the phone makes the key. Pairing type is 1
    // for a key and 2 for a passkey.
    const struct {
        Mode mode;
        const char* event;
        uint32_t pairingType;
        bool discoverer, advertiser, generator, unpairer;
        int64_t pipeType;
    } cases[] = {
        {Mode::DiscoverOOB, "QIPCCompanionOOBPairRequest", 1, true, false, false, false, 1},
        {Mode::DiscoverPasskey, "QIPCCompanionPasscodePairRequest", 2, true, false, false, false, 1},
        {Mode::AdvertiseOOB, "QIPCTrovikOOBPairRequest", 1, false, true, true, true, 0},
        {Mode::AdvertisePasskey, "QIPCTrovikPasscodePairRequest", 2, false, true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        onEngine([&] {
            if (c.mode == Mode::DiscoverOOB)
                tethra->discoverAndPairWithAdvertisedNameAndOOBKey(kSequentialName, kKey);
            else if (c.mode == Mode::DiscoverPasskey)
                tethra->discoverAndPairWithAdvertisedNameAndDeviceID(kSequentialName, kPairingID);
            else
                tethra->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(kSimultaneousName, c.mode, {});
        });
        advance(3);
        onEngine([&] {
            EXPECT_EQ(context()->pairingStartEventName(), std::string(c.event));
            EXPECT_EQ(context()->pairingReport()->pairingType(), c.pairingType);
            EXPECT_EQ(tethra->discoverer() != nullptr, c.discoverer);
            EXPECT_EQ(tethra->advertiser() != nullptr, c.advertiser);
            EXPECT_EQ(tethra->generator() != nullptr, c.generator);
            EXPECT_EQ(tethra->unpairer() != nullptr, c.unpairer);
            // ASSERT leaves only the enclosing lambda, which is enough to protect the two
            // dereferences that follow.
            ASSERT_NE(tethra->pipeManager(), nullptr);
            EXPECT_EQ(tethra->pipeManager()->type(), c.pipeType);
            EXPECT_EQ(tethra->pipeManager()->name(), "com.orvane.kw");
            // Puts the facade back before the next row, so roles seen there were built by that
            // row's mode. The check after the loop step shows that the reset also clears the
            // recorded start event.
            tethra->resetWithMachine(machine);
        });
        runUntilIdle();
        EXPECT_EQ(context()->pairingStartEventName(), std::nullopt);
    }
}

TEST_F(VXTethraTest, TheAdvertiserWaitsForTheUnpairerAndInModeThreeForTheKey) {
    RVTesting::setLocalOOBData(KQData{});  // no key comes
    advertise(Mode::AdvertiseOOB);
    advance(5);
    EXPECT_NE(onEngine([&] { return tethra->unpairer(); }), nullptr);
    // The unpairer is at work from the start, but with no key the advertiser is not built even
    // after five seconds.
    EXPECT_EQ(onEngine([&] { return tethra->advertiser(); }), nullptr);
    onEngine([&] { tethra->resetWithMachine(machine); });
    advance(1);

    const KQUUID stale = watchUUID(7);
    RVTestPairing ignores;
    // A paired peer that ignores the unpair request keeps the unpairer busy until it gives up. At
    // 1 s the advertiser must still be missing, at 3 s it must exist. Passkey mode is used so that
    // no key is waited for.
    ignores.ignoresUnpair = true;
    RVTesting::setPairing(stale, ignores);
    RVTesting::setPaired(stale, true);
    advertise(Mode::AdvertisePasskey);
    advance(1);
    EXPECT_EQ(onEngine([&] { return tethra->advertiser(); }), nullptr);
    advance(2);  // the unpairer gives up after 2 s
    EXPECT_NE(onEngine([&] { return tethra->advertiser(); }), nullptr);
}

TEST_F(VXTethraTest, AKeyChangeInModeThreeUpdatesTheKeyAndTellsTheControllerOncePerChange) {
    advertise(Mode::AdvertiseOOB);
    advance(3);
    const auto first = onEngine([&] { return tethra->oobKey(); });
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->count("oobKeyChanged"), 1u);
    // This only changes what the next generation will yield; the facade keeps its first key until
    // the generator is cleared on the following line.
    RVTesting::setLocalOOBData(KQData(32, 0x11));
    onEngine([&] { tethra->generator()->clear(); });
    advance(1);
    EXPECT_EQ(onEngine([&] { return tethra->oobKey(); }), KQData(32, 0x11));
    // Cleared, then the new key: two changes, two messages.
    EXPECT_EQ(controller->count("oobKeyChanged"), 3u);
}

TEST_F(VXTethraTest, SettingTheCurrentModeAgainRunsOnlyTheRoleAndReadinessSteps) {
    advertise(Mode::AdvertisePasskey);
    advance(3);
    auto advertiser = onEngine([&] { return tethra->advertiser(); });
    // The name is wiped as a marker: a real mode change would write it again, so finding it still
    // empty shows that none ran.
    context()->setPairingStartEventName(std::nullopt);
    int ran = 0;
    onEngine([&] {
        tethra->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(kSimultaneousName,
                                                                                    Mode::AdvertisePasskey, [&] { ++ran; });
        // The same mode set once more through the plain setter must also be harmless; the
        // advertiser has to be the very same object afterwards.
        tethra->setPairingMode(Mode::AdvertisePasskey);
    });
    runUntilIdle();
    EXPECT_EQ(context()->pairingStartEventName(), std::nullopt);  // no mode change ran
    EXPECT_EQ(onEngine([&] { return tethra->advertiser(); }), advertiser);
    EXPECT_EQ(ran, 1);  // the readiness step ran
}

TEST_F(VXTethraTest, GetStartedBlocksRunOnceAtReadinessOrAtTearDown) {
    // With no local key AdvertiseOOB never becomes ready, so the block stays pending until
    // something else releases it.
    RVTesting::setLocalOOBData(KQData{});
    int ran = 0;
    advertise(Mode::AdvertiseOOB, [&] { ++ran; });
    advance(5);
    EXPECT_EQ(ran, 0);
    // Resetting releases the pending block, so a waiting caller gets its answer even though
    // advertising never started. The further five seconds show that it is not run a second time.
    onEngine([&] { tethra->resetWithMachine(machine); });
    runUntilIdle();
    EXPECT_EQ(ran, 1);
    advance(5);
    EXPECT_EQ(ran, 1);

    // A discoverer's report that Bluetooth may have failed counts as ready.
    advertise(Mode::AdvertiseOOB, [&] { ++ran; });
    advance(1);
    // Reported with a null error. The second block runs although there is still no key, which
    // takes the count from 1 to 2.
    onEngine([&] { tethra->discovererBluetoothMayHaveFailed(nullptr); });
    runUntilIdle();
    EXPECT_EQ(ran, 2);
}

TEST_F(VXTethraTest, FinishingWithoutEveryMilestoneStartsRecoveryAndKeepsTheMachine) {
    discover(kSequentialName);
    advance(1);
    // No watch was added, so Bluetooth pairing has not happened; only the account milestone is
    // reported before the finish is forced. The finish must then ask for recovery and must neither
    // activate a device nor send the jump event.
    onEngine([&] {
        tethra->accountAndDeviceReady();
        tethra->setPairingMode(Mode::Finish);
    });
    runUntilIdle();
    EXPECT_EQ(controller->count("startRecovery"), 1u);
    EXPECT_EQ(controller->count("activateDevice"), 0u);
    EXPECT_EQ(controller->count("event tethraJumpToCheckState"), 0u);
    EXPECT_EQ(onEngine([&] { return tethra->discoverer(); }), nullptr);
}

TEST_F(VXTethraTest, PuppetEventsRecordTheirErrorOnceAndStartRecovery) {
    // Each listed event maps to one pairing error code, for example diskFull to 27.
    const struct {
        const char* event;
        int64_t code;
    } cases[] = {{"initialPropertiesSendFailure", 22}, {"diskFull", 27}, {"QIPCAbortPairing", 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The first error recorded is kept, so without a new machine every later row would read
        // the code of the first.
        freshMachine();
        controller->calls.clear();
        onEngine([&] { tethra->discoverAndPairWithAdvertisedNameAndOOBKey(kSequentialName, kKey); });
        runUntilIdle();
        controller->processEvent(c.event);
        runUntilIdle();
        EXPECT_EQ(errorCode(), c.code);
        EXPECT_EQ(controller->count("startRecovery"), 2u);  // the event's, then the finish's
        EXPECT_EQ(tethra->pairingMode(), Mode::Finish);
    }
    // A listed event again keeps the recorded error but starts the recovery and asks for the finish again.
    controller->calls.clear();
    // Called directly on the facade, bypassing the machine. The last row left 29, and diskFull
    // would stand for 27, so still reading 29 shows that a recorded error is not replaced.
    onEngine([&] { tethra->stateMachineDidReceiveEvent(machine, "diskFull"); });
    runUntilIdle();
    EXPECT_EQ(errorCode(), 29);
    EXPECT_GE(controller->count("startRecovery"), 1u);

    // Any other event changes nothing: no error, no recovery, no finish.
    freshMachine();
    controller->calls.clear();
    onEngine([&] { tethra->discoverAndPairWithAdvertisedNameAndOOBKey(kSequentialName, kKey); });
    runUntilIdle();
    const auto modeBefore = tethra->pairingMode();
    // Cleared again just before the unlisted event, so the recovery count covers that event alone.
    controller->calls.clear();
    onEngine([&] { tethra->stateMachineDidReceiveEvent(machine, "qlxLocalPairingSetupCompleted"); });
    runUntilIdle();
    EXPECT_EQ(errorCode(), -1);
    EXPECT_EQ(controller->count("startRecovery"), 0u);
    EXPECT_EQ(tethra->pairingMode(), modeBefore);
    EXPECT_NE(modeBefore, Mode::Finish);
}

// --- Exchange ----------------------------------------------------------------------------

TEST_F(VXTethraTest, OnlyTheNamedWatchIsPairedAndAStalePairingIsRemovedFirst) {
    // This watch has the same strategy letter and the same key as the wanted one, so nothing but
    // the name can keep it from being paired.
    addPairingWatch(2, "OtherCAA", oobPairing());
    const KQUUID watch = addPairingWatch(1, kSequentialName, oobPairing());
    RVTesting::setPaired(watch, true);
    discover(kSequentialName);
    advance(10);
    // Unpaired first, and paired only once found again after the reset.
    std::vector<std::string> order;
    // Keeps only the first two pair or unpair operations; later retries do not matter for the
    // order being checked.
    for (const auto& entry : RVTesting::journal())
        if ((entry.operation == "unpair" || entry.operation == "pair") && order.size() < 2) order.push_back(entry.operation);
    EXPECT_EQ(order, (std::vector<std::string>{"unpair", "pair"}));
    EXPECT_TRUE(RVTesting::isPaired(watch));
    EXPECT_FALSE(RVTesting::isPaired(watchUUID(2)));
    for (const auto& entry : RVTesting::journal("pair"))
        EXPECT_EQ(entry.details.get("peer").uuidValue(), watch);
    EXPECT_TRUE(log().contains("VXTethra: Unpaired " + watch.UUIDString()));
}

TEST_F(VXTethraTest, TheStrategyRecordIsNeverWrittenForSimultaneousAndAFailedWriteDoesNotStopPairing) {
    addPairingWatch(1, kSimultaneousName, oobPairing());
    discover(kSimultaneousName);
    advance(10);
    EXPECT_TRUE(RVTesting::isPaired(watchUUID(1)));
    EXPECT_TRUE(strategyWrites().empty());
    onEngine([&] { tethra->resetWithMachine(machine); });
    runUntilIdle();

    // A watch without the pairing service: the write times out, pairing goes on.
    addPairingServiceWatch(3, "BareWCAA", {});
    RVTesting::setPairing(watchUUID(3), oobPairing());
    discover("BareWCAA");
    advance(45);
    EXPECT_TRUE(log().contains("BT Characteristic write failed to"));
    EXPECT_TRUE(RVTesting::isPaired(watchUUID(3)));
}

TEST_F(VXTethraTest, PasskeyRequestsAskTheClientAndTheAnswerGoesToThePairer) {
    RVTestPairing pairing;
    pairing.type = RVPairingType::PasskeyEntry;
    pairing.expectedPasskey = 123456;
    addPairingWatch(1, kSequentialName, pairing);
    controller->processEvent(VXStateMachineEventQIPCCompanionPasscodePairRequest);
    runUntilIdle();
    onEngine([&] { tethra->discoverAndPairWithAdvertisedNameAndDeviceID(kSequentialName, kPairingID); });
    advance(5);
    EXPECT_EQ(controller->count("needsPasscode "), 1u);
    EXPECT_EQ(onEngine([&] { return tethra->pairingStyle(); }), VXTethraPairingStyle::Passkey);
    // Style 2: neither the record write nor the pairer's begin posted it.
    EXPECT_EQ(posts(VXTethraBeginningToPairNotification), 0u);

    // The client's number travels through the facade to the pairer that asked. It equals the
    // scripted passkey, so the agent logs "2 yes" and the beginning notification is posted only
    // now.
    onEngine([&] { tethra->respondWithPasscode(123456); });
    advance(3);
    EXPECT_TRUE(RVTesting::isPaired(watchUUID(1)));
    EXPECT_EQ(agentAnswers(), std::vector<std::string>{"2 yes"});
    EXPECT_EQ(posts(VXTethraBeginningToPairNotification), 1u);

    // After Bluetooth pairing a request is refused, without asking the client.
    auto pairer = onEngine([&] { return tethra->pairers().at(0); });
    // Plays a late passkey request on the pairer that has already finished. The count of client
    // questions must stay at 1.
    onEngine([&] { tethra->pairerRequestWithTypePasskey(pairer, 2, 1); });
    runUntilIdle();
    EXPECT_TRUE(pairer->shouldRespond());
    EXPECT_EQ(controller->count("needsPasscode "), 1u);
}

TEST_F(VXTethraTest, AnOutOfBandRequestWithoutAKeyGetsNoAnswer) {
    advertise(Mode::AdvertisePasskey);
    advance(3);
    // The watch wants a key, but the passkey mode builds no generator, so the phone has none to
    // give. The pairer is created and the request then stays unanswered, neither accepted nor
    // refused.
    RVTesting::setPairing(kCentral, oobPairing());
    RVTesting::centralConnect(kCentral);
    RVTesting::centralRequestPairing(kCentral);
    advance(5);
    EXPECT_EQ(onEngine([&] { return tethra->pairers().size(); }), 1u);
    EXPECT_TRUE(agentAnswers().empty());
    EXPECT_FALSE(RVTesting::isPaired(kCentral));
}

TEST_F(VXTethraTest, ThePushAndMetadataCharacteristics) {
    // The device answers and the obliteration flag are set before advertising begins, so they are
    // in place when the central reads the metadata.
    KQDeviceTesting::setAnswer("ProductType", "VP74,12");
    KQDeviceTesting::setAnswer("ChipID", 0xA1E6);
    onEngine([&] { tethra->setPostFailsafeObliteration(true); });
    advertise(Mode::AdvertisePasskey);
    advance(3);
    RVTesting::centralConnect(kCentral);
    const KQUUID push = uuidOf(VXTethraPushCharacteristicUUIDString);
    const KQUUID metadata = uuidOf(VXTethraMetadataCharacteristicUUIDString);

    // The value must be the whole word "push". The three-byte beginning "pus" is refused with an
    // ATT error and posts nothing; the four bytes are accepted and post one notification.
    auto refused = RVTesting::centralWrite(kCentral, push, KQData{'p', 'u', 's'});
    runUntilIdle();
    EXPECT_EQ(RVTesting::result(refused)->att, RVATTErrorWriteNotPermitted);
    EXPECT_EQ(posts(VXWatchSetupPushKelpraNotification), 0u);
    auto taken = RVTesting::centralWrite(kCentral, push, KQData{'p', 'u', 's', 'h'});
    runUntilIdle();
    EXPECT_EQ(RVTesting::result(taken)->att, RVATTErrorSuccess);
    EXPECT_EQ(posts(VXWatchSetupPushKelpraNotification), 1u);

    auto read = RVTesting::centralRead(kCentral, metadata);
    runUntilIdle();
    // Decoding the bytes that were read checks the wire form as well as the values; null would
    // mean that they do not parse.
    auto record = VXPBWatchPairingExtendedMetadata::initWithData(RVTesting::result(read)->value);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->productType(), "VP74,12");
    EXPECT_EQ(record->chipID(), 0xA1E6);
    EXPECT_TRUE(record->postFailsafeObliteration());
}

TEST_F(VXTethraTest, LinkAndStoreFailuresRecordTheirPairingError) {
    // A null name means that the link works and the store is what fails. Either link call failing
    // gives 33, a store that could not be made gives 27.
    const struct {
        const char* failing;
        bool storeMade;
        int64_t code;
    } cases[] = {{"QLXLocalPairingAddPairedDevice", true, 33},
                 {"QLXLocalPairingConnectPairedDevice", true, 33},
                 {nullptr, false, 27}};
    int n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        freshMachine();
        controller->calls.clear();
        controller->storeMade = c.storeMade;
        // Has to be armed before discovery starts, because it fails the next call of that name,
        // made once Bluetooth has paired.
        if (c.failing) QLXDeviceLinkTesting::failNextCall(c.failing, KQError::make(QLXErrorDomain, 1));
        const std::string name = "Watch" + std::string(1, static_cast<char>('A' + n)) + "CAA";
        addPairingWatch(n++, name.substr(0, 5) + "CAA", oobPairing());
        discover(name.substr(0, 5) + "CAA");
        advance(10);
        EXPECT_EQ(errorCode(), c.code);
        EXPECT_EQ(controller->count("startRecovery"), 1u);
        EXPECT_EQ(tethra->pairingMode(), Mode::Finish);
        EXPECT_EQ(controller->count("connectQLXDuringPairing"), 0u);
        // n was already incremented when the watch was added, so n - 1 is the watch of this row.
        // It leaves so that the next row does not find it.
        RVTesting::disappear(watchUUID(n - 1));
    }
}

TEST_F(VXTethraTest, TimeOutsFollowTheMilestones) {
    // Nothing found while discovering.
    discover(kSequentialName);
    // One second past the 90 s timer. With nothing found the error is 32.
    advance(91);
    EXPECT_EQ(errorCode(), 32);
    EXPECT_EQ(controller->count("startRecovery"), 2u);

    // Bluetooth paired, the device link never came: the 120 s timer.
    freshMachine();
    addPairingWatch(1, kSequentialName, oobPairing());
    discover(kSequentialName);
    advance(10);
    ASSERT_TRUE(context()->isBluetoothPairComplete());
    // 110 s have now passed since discovery began, so a 90 s timer would have fired. The 120 s
    // timer started at some point in the first 10 s, so it ends between 120 s and 130 s, and the
    // next 20 s reach that limit with error 13.
    advance(100);
    EXPECT_EQ(errorCode(), -1);  // the 90 s timer was replaced by one of 120 s
    advance(20);
    EXPECT_EQ(errorCode(), 13);
}

TEST_F(VXTethraTest, ATimeOutDuringAnAttemptWaitsForItsFailure) {
    RVTestPairing silent = oobPairing();
    // The peer never answers, so each attempt can end only by its own time-out.
    silent.outcome = RVTestPairingOutcome::Silent;
    addPairingWatch(1, kSequentialName, silent);
    // Attempts end in their 14 s time-out and start again a second later; the
    // timer is armed 7 s early so that one is at work when the 90 s pass.
    onEngine([&] { tethra->setPairingTimer(); });
    advance(7);
    discover(kSequentialName);
    advance(5);
    ASSERT_EQ(onEngine([&] { return tethra->pairers().size(); }), 1u);
    // Brings the clock to 92 s: the timer has fired, yet no error is recorded and the mode is
    // unchanged, because the running attempt is allowed to end first.
    advance(80);
    EXPECT_TRUE(log().contains("In the middle of pairing. Will cancel after next failure."));
    EXPECT_EQ(errorCode(), -1);
    EXPECT_EQ(tethra->pairingMode(), Mode::DiscoverOOB);
    advance(20);  // that attempt's failure ends the pairing
    // The attempt's own failure code is what gets recorded, not the 32 of a search that found
    // nothing.
    EXPECT_EQ(errorCode(), 7);
    // Seven attempts on one watch, one strategy record.
    EXPECT_EQ(strategyWrites(), std::vector<std::string>{"6:2"});
    EXPECT_EQ(tethra->pairingMode(), Mode::Finish);
}

TEST_F(VXTethraTest, AnAlreadyPairedErrorUnpairsTheGhost) {
    const KQUUID ghost = watchUUID(9);
    RVTesting::setPaired(ghost, true);
    // Lets the controller translate the ghost's Bluetooth identifier into a pairing identifier;
    // left empty, there would be no paired device to name in unpairVXDevice.
    controller->ghostPairingID = kGhostPairingID;
    RVTestPairing pairing = oobPairing();
    pairing.outcome = RVTestPairingOutcome::AlreadyPaired;
    // The already-paired error carries the identifier under which the watch was paired before, and
    // this is how the facade learns which peer to remove.
    pairing.earlierIdentifier = ghost;
    addPairingWatch(1, kSequentialName, pairing);
    discover(kSequentialName);
    advance(6);
    EXPECT_FALSE(RVTesting::isPaired(ghost));
    // The ghost is removed twice over, as a Bluetooth peer and as a paired device. At least one
    // call is asked for, not exactly one, since further attempts within the six seconds may repeat
    // the lookup.
    EXPECT_GE(controller->count("getPairedPairingID " + ghost.UUIDString()), 1u);
    EXPECT_GE(controller->count("unpairVXDevice " + kGhostPairingID.UUIDString()), 1u);
}

}  // namespace
