/*
 * Runs pairing attempts against scripted outcomes and checks which delegates hear what. A test
 * installs a script for a peer, starts the attempt through a pairing agent, lets the queues run
 * until the request arrives and then answers it. Two central managers on separate queues share the
 * same pairing state, so an attempt or an unpairing made through one is also heard by the other's
 * delegate. The key and passkey tests search the log as well, since the secrets must not appear in
 * it.
 */
#include <chrono>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/bluetooth/tests/RVRecorder.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
// This identifier is never added as a peer. It appears only as a pairing that exists already or as
// the earlier identity named in an error.
const KQUUID kGhost = *KQUUID::initWithUUIDString("DDDDDDDD-0000-4000-8000-000000000004");
// This device takes the central role and connects to the phone itself, so it is not added as a
// peer to scan for either.
const KQUUID kCentralWatch = *KQUUID::initWithUUIDString("EEEEEEEE-0000-4000-8000-000000000005");

// Holds two managers, each with its own queue, recorder and agent delegate, and one peer in range
// that both can pair with.
class RVPairingTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.kq.test.bluetooth");
        // The engine's manager and a recovery step's own manager, as in the daemon.
        engine = RVRecorder::make(queue);
        engineManager = RVCentralManager::initWithDelegateQueueOptions(engine->as<RVCentralManagerDelegate>(), queue);
        stepQueue = KQQueue::serial("com.kq.test.bluetooth.step");
        step = RVRecorder::make(stepQueue);
        stepManager = RVCentralManager::initWithDelegateQueueOptions(step->as<RVCentralManagerDelegate>(), stepQueue);
        engineAgent = engineManager->sharedPairingAgent();
        // A manager's delegate and its agent's delegate are set separately. The same recorder
        // takes both roles, so state reports and pairing events end up in one ordered list.
        engineAgent->setDelegate(engine->as<RVPairingAgentDelegate>());
        stepManager->sharedPairingAgent()->setDelegate(step->as<RVPairingAgentDelegate>());
        RVTestPeer peer;
        peer.identifier = kWatch;
        peer.name = "Watch";
        RVTesting::addPeer(peer);
        RVTesting::appear(kWatch);
        // Lets both managers deliver their first state report, which is then dropped so that the
        // lists in the tests start empty.
        runUntilIdle();
        engine->take();
        step->take();
        // Peer objects belong to the manager that returned them, so this one goes with
        // engineAgent. The step manager has a different object for the same device.
        watch = engineManager->retrievePeripheralsWithIdentifiers({kWatch}).at(0);
    }

    KQQueueRef queue;
    KQQueueRef stepQueue;
    std::shared_ptr<RVRecorder> engine;
    std::shared_ptr<RVRecorder> step;
    std::shared_ptr<RVCentralManager> engineManager;
    std::shared_ptr<RVCentralManager> stepManager;
    std::shared_ptr<RVPairingAgent> engineAgent;
    std::shared_ptr<RVPeripheral> watch;
};

// Tries the same out-of-band exchange with a wrong key, a refusal and the right key, then checks
// that the key was not written to the log or the journal.
TEST_F(RVPairingTest, OutOfBandAnswerCompletesOnlyWithTheExpectedKey) {
    // Passing no peer gives the same key as asking for a particular one, as the comparison with
    // the step manager's agent shows.
    const KQData key = engineAgent->localOOBDataForPeer(nullptr);
    ASSERT_EQ(key.size(), RVLocalOOBDataLength);
    EXPECT_EQ(stepManager->sharedPairingAgent()->localOOBDataForPeer(watch), key);  // one agent behind both
    EXPECT_EQ(engineManager->sharedPairingAgent(), engineAgent);

    KQData wrong = key;
    // Inverting the bits of one byte changes it whatever its value, so the wrong key has the right
    // length but can never equal the real one.
    wrong[0] ^= 0xFF;
    struct Case {
        const char* name;
        KQData answer;
        bool accept;
        Events heard;
    };
    const std::vector<Case> cases = {
        {"wrong key", wrong, true, {"pairing request type 5", "pairing failed error RVInternalErrorDomain 2"}},
        {"refused", key, false, {"pairing request type 5", "pairing failed error RVInternalErrorDomain 3"}},
        {"right key", key, true, {"pairing request type 5", "paired"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RVTestPairing script;
        script.type = RVPairingType::OutOfBand;
        script.expectedOOBKey = key;
        RVTesting::setPairing(kWatch, script);
        engine->take();
        step->take();
        engineAgent->setOOBPairingEnabledForPeer(true, watch);
        engineAgent->pairPeer(watch);
        // The request has to be delivered before it can be answered. An answer given with no
        // request waiting is only logged and would leave the attempt open.
        runUntilIdle();
        engineAgent->respondToPairingRequestTypeAcceptData(watch, RVPairingType::OutOfBand, c.accept,
                                                          {{RVPairingDataOOBTKKey, c.answer}});
        runUntilIdle();
        EXPECT_EQ(engine->events, c.heard);
        EXPECT_EQ(step->events, c.heard);  // every agent's delegate hears every peer
    }
    EXPECT_TRUE(engineAgent->isOOBPairingEnabledForPeer(watch));
    EXPECT_TRUE(RVTesting::isPaired(kWatch));

    // The key never reaches the log or the journal in the clear.
    const auto answers = RVTesting::journal("respondToPairing");
    ASSERT_EQ(answers.size(), 3u);
    // The third answer is the accepted one with the right key. Its entry records the length of the
    // key in place of its bytes.
    EXPECT_EQ(answers[2].details.get("oobKeyLength").integerValue(), static_cast<int64_t>(RVLocalOOBDataLength));
    for (const auto& entry : RVTesting::journal()) {
        for (const auto& [k, v] : entry.details) EXPECT_NE(v.dataValue(), key) << entry.operation;
    }
    std::string hex;
    // Each byte becomes two lowercase hex digits, so 0x0A gives "0a". The log is searched for this
    // form and for the raw bytes.
    for (uint8_t b : key) hex += KQFormat("%02x", b);
    for (const auto& line : log().lines()) {
        EXPECT_EQ(line.fullText.find(hex), std::string::npos);
        EXPECT_EQ(line.fullText.find(std::string(key.begin(), key.end())), std::string::npos);
    }
}

// Plays three scripts in turn on the same peer: a passkey answered twice, a peer already paired
// under an earlier identifier, and a plain failure. Each setPairing call replaces the script
// before it.
TEST_F(RVPairingTest, PasskeyAlreadyPairedAndAnswersWithoutARequest) {
    RVTestPairing passkey;
    passkey.type = RVPairingType::PasskeyEntry;
    passkey.passkey = 123456;
    passkey.expectedPasskey = 123456;
    RVTesting::setPairing(kWatch, passkey);
    engineAgent->pairPeer(watch);
    runUntilIdle();
    engineAgent->respondToPairingRequestTypeAcceptData(watch, RVPairingType::PasskeyEntry, true,
                                                      {{RVPairingDataPasskeyKey, 123456}});
    // A second answer finds no request waiting and is only logged.
    engineAgent->respondToPairingRequestTypeAcceptData(watch, RVPairingType::PasskeyEntry, true,
                                                      {{RVPairingDataPasskeyKey, 123456}});
    runUntilIdle();
    // The first answer uses up the request at once, so the second is already too late although the
    // queue has not run in between. One "paired" and one log line are the result.
    EXPECT_EQ(engine->events, (Events{"pairing request type 2 passkey 123456", "paired"}));
    EXPECT_EQ(log().count("No pairing request"), 1u);
    for (const auto& line : log().lines()) EXPECT_EQ(line.fullText.find("123456"), std::string::npos);

    RVTestPairing ghost;
    ghost.outcome = RVTestPairingOutcome::AlreadyPaired;
    ghost.earlierIdentifier = kGhost;
    RVTesting::setPairing(kWatch, ghost);
    engine->take();
    engineAgent->pairPeer(watch);
    runUntilIdle();
    EXPECT_EQ(engine->events, Events{"pairing failed error RVInternalErrorDomain 1"});
    ASSERT_EQ(engine->errors.size(), 1u);
    // The error's user info names the identifier of the earlier pairing, here kGhost, so the
    // delegate can tell which record stands in the way.
    EXPECT_EQ(engine->errors[0]->userInfo().get(RVErrorEarlierPeerIdentifierKey).stringValue(), kGhost.UUIDString());

    RVTestPairing justWorks;
    justWorks.outcome = RVTestPairingOutcome::Fail;
    justWorks.failError = KQError::make(RVErrorDomain, RVErrorPeripheralDisconnected);
    RVTesting::setPairing(kWatch, justWorks);
    engine->take();
    engineAgent->pairPeer(watch);
    runUntilIdle();
    // The scripted error reaches the delegate with its own domain and code. It is not turned into
    // an RVInternalErrorDomain error like the failures above.
    EXPECT_EQ(engine->events, Events{"pairing failed error RVErrorDomain 7"});
}

// Checks that pairing and tags belong to the device, not to a manager: what one manager changes,
// the other sees through its own peer object.
TEST_F(RVPairingTest, PairedPeersUnpairAndTagsBehaveAsScripted) {
    RVTesting::setPaired(kGhost, true);
    engineAgent->pairPeer(watch);  // just works
    runUntilIdle();
    auto paired = engineAgent->retrievePairedPeers();
    ASSERT_EQ(paired.size(), 2u);
    // The ghost was marked as paired first yet comes second, so the list is not in the order in
    // which pairings were made.
    EXPECT_EQ(paired[0]->identifier(), kWatch);
    EXPECT_EQ(paired[1]->identifier(), kGhost);
    EXPECT_EQ(paired[0], watch);  // this manager's own peer object

    engine->take();
    step->take();
    auto stepAgent = stepManager->sharedPairingAgent();
    auto stepPeers = stepAgent->retrievePairedPeers();
    ASSERT_EQ(stepPeers.size(), 2u);
    EXPECT_NE(stepPeers[0], watch);
    stepAgent->unpairPeer(stepPeers[0]);
    // The first call has removed the pairing, so this one must stay silent. Both delegates
    // therefore expect exactly one "unpaired".
    stepAgent->unpairPeer(stepPeers[0]);  // no longer paired: nothing to report
    runUntilIdle();
    EXPECT_EQ(step->events, Events{"unpaired"});
    EXPECT_EQ(engine->events, Events{"unpaired"});
    EXPECT_FALSE(engineAgent->isPeerPaired(watch));
    EXPECT_EQ(engineAgent->retrievePairedPeers().size(), 1u);

    engineAgent->tagPeer(watch, "IsOrvaneWatch");
    // The tag was set through the engine's object and is read through the step's, on a watch that
    // is no longer paired. Neither the manager nor the pairing state limits it.
    EXPECT_TRUE(stepPeers[0]->hasTag("IsOrvaneWatch"));
    EXPECT_EQ(RVTesting::tags(kWatch), std::vector<std::string>{"IsOrvaneWatch"});
    EXPECT_EQ(RVTesting::journal("tag").size(), 1u);
}

TEST_F(RVPairingTest, ALongScriptedWaitCostsNoRealTime) {
    RVTestPairing slow;
    slow.type = RVPairingType::PasskeyDisplay;
    slow.passkey = 42;
    slow.requestDelay = 120;
    RVTesting::setPairing(kWatch, slow);
    // Measures real time next to virtual time. The script waits 120 virtual seconds, so staying
    // under 60 real ones shows that the test did not sleep through the delay.
    const auto started = std::chrono::steady_clock::now();
    engineAgent->pairPeer(watch);
    // One second short of the delay nothing may be heard; the next second reaches 120 and brings
    // the request.
    advance(119);
    EXPECT_TRUE(engine->events.empty());
    advance(1);
    EXPECT_EQ(engine->events, Events{"pairing request type 1 passkey 42"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the delay ran on virtual time";

    // Powering the central role off ends the attempt: a late answer finds nothing.
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    engineAgent->respondToPairingRequestTypeAcceptData(watch, RVPairingType::PasskeyDisplay, true, {});
    runUntilIdle();
    // The power-off adds its state report and nothing else: the abandoned attempt is not reported
    // as failed, and the late answer does not complete it.
    EXPECT_EQ(engine->events, (Events{"pairing request type 1 passkey 42", "state 4"}));
    EXPECT_FALSE(RVTesting::isPaired(kWatch));
}

// Covers the opposite direction, where a connected central starts the pairing and the phone
// answers through the agent of its peripheral manager.
TEST_F(RVPairingTest, ACentralAsksThePhoneToPairThroughThePeripheralRole) {
    auto advertiser = RVRecorder::make(queue);
    auto peripheralManager =
        RVPeripheralManager::initWithDelegateQueueOptions(advertiser->as<RVPeripheralManagerDelegate>(), queue);
    auto agent = peripheralManager->sharedPairingAgent();
    agent->setDelegate(advertiser->as<RVPairingAgentDelegate>());
    runUntilIdle();
    advertiser->take();
    engine->take();

    RVTestPairing script;
    script.type = RVPairingType::NumericComparison;
    script.passkey = 654321;
    RVTesting::setPairing(kCentralWatch, script);
    RVTesting::centralRequestPairing(kCentralWatch);  // not connected: nothing happens
    ASSERT_TRUE(RVTesting::centralConnect(kCentralWatch));
    // The same request made before the connection was ignored, so exactly one pairing request is
    // expected although two were made. The engine's delegate hears it too, even though it belongs
    // to a central manager.
    RVTesting::centralRequestPairing(kCentralWatch);
    runUntilIdle();
    EXPECT_EQ(advertiser->events, Events{"pairing request type 4 passkey 654321"});
    EXPECT_EQ(engine->events, Events{"pairing request type 4 passkey 654321"});

    ASSERT_EQ(advertiser->pairingPeers.size(), 1u);
    // The delegate receives a general peer object. The cast gives null if it is not an RVCentral,
    // so it is checked before use.
    const auto central = kq::as<RVCentral>(advertiser->pairingPeers[0]);
    ASSERT_TRUE(central);
    EXPECT_EQ(central->identifier(), kCentralWatch);
    agent->respondToPairingRequestTypeAcceptData(central, RVPairingType::NumericComparison, true, {});
    runUntilIdle();
    EXPECT_EQ(advertiser->events.back(), "paired");
    EXPECT_TRUE(RVTesting::isPaired(kCentralWatch));
    ASSERT_EQ(agent->retrievePairedPeers().size(), 1u);
    // The agent returns the same object that came with the request, not a second one for the same
    // device.
    EXPECT_EQ(agent->retrievePairedPeers()[0], central);
}

}  // namespace
