// The radio across processes: this binary is a phone process whose radio
// reaches the watch that the simulator hosts through run/radio.sock.

#include <mutex>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// kWatch names the simulated watch in the simulator requests, while kService serves both sides: it
// is in the watch's table, filters the phone's scan and identifies the service the phone publishes
// in the advertising test.
const KQUUID kWatch = *KQUUID::initWithUUIDString("5A1D0E2C-0000-4000-8000-0000000B1E01");
const KQUUID kService = *KQUUID::initWithUUIDString("7E570001-0000-4000-8000-000000000001");
const KQUUID kCharacteristic = *KQUUID::initWithUUIDString("7E570001-0000-4000-8000-000000000002");

KQData bytesOf(const std::string& text) { return KQData(text.begin(), text.end()); }

// Records what the radio reports on the phone's queue so the test thread can look at it later.
// Callbacks store their result under the mutex and then signal events. The test waits for the next
// signal and reads the fields. One object serves as central, peripheral and pairing delegate, so
// one counter orders all three kinds of event.
class Phone : public RVCentralManagerDelegate, public RVPeripheralDelegate, public RVPairingAgentDelegate {
public:
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>& p,
                                                                  const KQDictionary& ad, int64_t) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the first advertisement counts. A repeated one returns without a signal, so it
            // can't be mistaken for the connection event that the test waits for next.
            if (peripheral) return;
            peripheral = p;
            advertisedName = ad[RVAdvertisementDataLocalNameKey].stringValue();
        }
        // Signalled after the lock is released, so the woken test thread can take the mutex
        // without waiting for this callback to leave its block.
        events.signal();
    }
    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>&) override {
        events.signal();
    }
    // Sends no signal of its own but goes straight on to the characteristics. One discoverServices
    // call therefore costs the test one signal, given when both steps are done. The at(0) relies
    // on the watch publishing a service, which startWatch() sees to.
    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& p, const KQErrorRef&) override {
        p->discoverCharacteristicsForService(std::nullopt, p->services().at(0));
    }
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>& s,
                                                            const KQErrorRef&) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The table set up by startWatch() has a single characteristic, so the first one is
            // the one that the tests read and write.
            characteristic = s->characteristics().at(0);
        }
        events.signal();
    }
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>& c,
                                                       const KQErrorRef& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A failed read is stored as empty data, so the test can tell it from a value left
            // over from an earlier read.
            readValue = error ? KQData{} : c->value();
        }
        events.signal();
    }
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                      const std::shared_ptr<RVCharacteristic>&,
                                                      const KQErrorRef& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            writeFailed = bool(error);
        }
        events.signal();
    }
    // Answers the watch's pairing request with whatever key the test put in answerKey. It accepts
    // even when the key is wrong, because the verdict is meant to come back through the completion
    // or failure callback. The type is echoed unchanged and kept for the test to check.
    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>& agent,
                                                      const std::shared_ptr<RVPeer>& peer, RVPairingType type,
                                                      std::optional<uint32_t>) override {
        KQData key;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requestedType = type;
            key = answerKey;
        }
        // Called outside the lock. If the agent reported the outcome from within this call,
        // finish() would lock the same mutex again, and std::mutex isn't recursive.
        agent->respondToPairingRequestTypeAcceptData(peer, type, true, KQDictionary{{RVPairingDataOOBTKKey, key}});
    }
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override {
        finish(nullptr);
    }
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&,
                                                       const KQErrorRef& error) override {
        finish(error);
    }
    // Counts unpairings begun by either side: the phone's own unpairPeer() ends here as well as
    // one pushed by the watch.
    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++unpairs;
        }
        events.signal();
    }
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&,
                                                    const KQErrorRef& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            disconnectError = error;
        }
        events.signal();
    }
    // Shared end of both pairing outcomes. A null error means success, and it also overwrites the
    // error of an earlier failed attempt, so pair() needs to reset only pairingEnded.
    void finish(const KQErrorRef& error) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pairingError = error;
            pairingEnded = true;
        }
        events.signal();
    }

    // Counts all callbacks of this object together, so a test has to wait for each expected event
    // in turn, including those whose result it doesn't check.
    KQSignalCounter events;
    // Guards the fields below, which callbacks write on the queue while the test thread reads or
    // sets them.
    std::mutex mutex;
    std::shared_ptr<RVPeripheral> peripheral;
    std::shared_ptr<RVCharacteristic> characteristic;
    std::string advertisedName;
    KQData readValue;
    // Starts as true so that a write counts as successful only after its callback has cleared it.
    bool writeFailed = true;
    // Has to be set before pairing starts, since the request callback copies it when the watch
    // asks.
    KQData answerKey;
    std::optional<RVPairingType> requestedType;
    // Needed beside pairingError, because a null error alone could mean either success or that
    // nothing has ended yet.
    bool pairingEnded = false;
    KQErrorRef pairingError;
    int unpairs = 0;
    KQErrorRef disconnectError;
};

// The phone's end of the watch's pipes: it echoes what arrives, upper-cased.
class PipeEnd : public RVScalablePipeManagerDelegate {
public:
    // The error isn't kept. The signal only tells the test that registration has been answered.
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&, const std::string&,
                                                     const KQErrorRef&) override {
        events.signal();
    }
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>& pipe) override {
        // The handler is stored in the pipe itself. A shared_ptr captured there would make the
        // pipe own itself and never be freed, so the handler holds a weak one and skips the echo
        // once the pipe is gone.
        std::weak_ptr<RVScalablePipe> weak = pipe;
        pipe->setDataHandler([this, weak](const KQData& data) {
            // The echo is a copy, so received keeps the bytes as they came: "hello" is stored
            // while "HELLO" goes back.
            KQData echo = data;
            for (auto& byte : echo) byte = static_cast<uint8_t>(std::toupper(byte));
            if (auto p = weak.lock()) p->writeData(echo);
            {
                std::lock_guard<std::mutex> lock(mutex);
                received.insert(received.end(), data.begin(), data.end());
            }
            // Comes after the write and the store. A test woken by this signal finds the data in
            // received and knows that the echo has already been handed to the pipe.
            events.signal();
        });
        events.signal();
    }
    void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>&, const KQErrorRef&) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            disconnected = true;
        }
        events.signal();
    }

    KQSignalCounter events;
    std::mutex mutex;
    // Grows by appending, so data that arrives in several pieces still compares equal to the whole
    // message.
    KQData received;
    bool disconnected = false;
};

// The phone's peripheral role: it takes what centrals write and answers success.
class PhonePeripheral : public RVPeripheralManagerDelegate {
public:
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                   const KQErrorRef& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            advertisingError = error;
        }
        events.signal();
    }
    void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>& manager,
                                                  const std::vector<std::shared_ptr<RVATTRequest>>& requests) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Values are joined in request order, and writer ends up as the central of the last
            // request.
            for (const auto& request : requests) {
                const KQData value = request->value();
                written.insert(written.end(), value.begin(), value.end());
                writer = request->central()->identifier();
            }
        }
        // One response, given through the first request, answers the whole batch. It goes out
        // before the signal, but its arrival at the watch is a separate event that the test has to
        // poll for.
        manager->respondToRequestWithResult(requests.front(), RVATTErrorSuccess);
        events.signal();
    }

    KQSignalCounter events;
    std::mutex mutex;
    KQErrorRef advertisingError;
    KQData written;
    std::optional<KQUUID> writer;
};

// Fixture in which the test process plays the phone and the simulator hosts the watch. Calls on
// the radio objects are run on queue, the same queue their delegates are given, and the test
// thread then waits on a signal counter. Simulator requests are made directly from the test thread
// and show the watch's view of the same events.
class RadioIntegrationTest : public KQIntegrationTest {
protected:
    void startWatch() {
        // Describes the watch's radio: the service the phone scans for, an attribute table with
        // one characteristic that starts as "v1", and out-of-band pairing. The tests expect these
        // same values back, so a change here has to be made there too.
        KQDictionary radio{
            {"services", KQArray{kService.UUIDString()}},
            {"gatt", KQArray{KQDictionary{
                         {"uuid", kService.UUIDString()},
                         {"characteristics",
                          KQArray{KQDictionary{{"uuid", kCharacteristic.UUIDString()}, {"value", bytesOf("v1")}}}}}}},
            {"pairing", KQDictionary{{"type", static_cast<int64_t>(RVPairingType::OutOfBand)}}}};
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kWatch.UUIDString()},
                                                         {"Name", "Watch 1E01"},
                                                         {"Default", true},
                                                         {"Radio", radio}}}}});
    }

    // Scans, connects and discovers the watch's attribute table.
    void connectToWatch() {
        // Three signals are used up here: discovery, connection, and the combined service and
        // characteristic discovery. After a full run signals is 3, and the caller's next wait is
        // for the fourth.
        queue->sync([&] {
            manager = RVCentralManager::initWithDelegateQueueOptions(phone, queue);
            manager->scanForPeripheralsWithServicesOptions({kService}, {});
        });
        ASSERT_TRUE(phone->events.waitFor(++signals));
        // Read without the mutex, because once peripheral is set the discovery callback returns
        // before it writes either field.
        EXPECT_EQ(phone->advertisedName, "Watch 1E01");
        EXPECT_EQ(phone->peripheral->identifier(), kWatch);

        queue->sync([&] {
            manager->stopScan();
            // The peripheral's delegate is separate from the manager's. Without it the discovery,
            // read and write results would not reach phone.
            phone->peripheral->setDelegate(phone);
            manager->connectPeripheralOptions(phone->peripheral);
        });
        ASSERT_TRUE(phone->events.waitFor(++signals));

        queue->sync([&] { phone->peripheral->discoverServices(std::nullopt); });
        ASSERT_TRUE(phone->events.waitFor(++signals));
    }

    // Returns once the read has been answered, whether it succeeded or not. The result is in
    // phone->readValue, where empty data stands for an error.
    void read() {
        queue->sync([&] { phone->peripheral->readValueForCharacteristic(phone->characteristic); });
        ASSERT_TRUE(phone->events.waitFor(++signals));
    }

    // The watch's own view of its radio, taken from the first entry in the simulator's status. A
    // failed request gives an empty dictionary.
    static KQDictionary watchRadio() {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("radio").arrayValue().firstObject().dictionaryValue() : KQDictionary{};
    }

    // Pairs with `key` and answers whether the phone heard completion.
    bool pair(const KQData& key) {
        {
            // Both fields are set before pairPeer() runs: the key has to be ready when the request
            // arrives, and clearing pairingEnded keeps an earlier attempt from passing for this
            // one.
            std::lock_guard<std::mutex> lock(phone->mutex);
            phone->answerKey = key;
            phone->pairingEnded = false;
        }
        queue->sync([&] {
            auto agent = manager->sharedPairingAgent();
            agent->setDelegate(phone);
            agent->setOOBPairingEnabledForPeer(true, phone->peripheral);
            agent->pairPeer(phone->peripheral);
        });
        // EXPECT is used in this method because the ASSERT macros return without a value and so
        // compile only in void functions.
        EXPECT_TRUE(phone->events.waitFor(++signals));
        std::lock_guard<std::mutex> lock(phone->mutex);
        EXPECT_TRUE(phone->pairingEnded);
        EXPECT_EQ(phone->requestedType, std::optional<RVPairingType>(RVPairingType::OutOfBand));
        // False covers both a pairing that never ended and one that ended with an error. The
        // expectation on pairingEnded above tells the two apart by failing the test in the first
        // case.
        return phone->pairingEnded && !phone->pairingError;
    }

    void TearDown() override {
        // The manager is released on its own queue and before the base class tears down. Tests
        // that never connected have no manager, hence the check.
        if (manager) queue->sync([&] { manager.reset(); });
        KQIntegrationTest::TearDown();
    }

    // Declared before manager, so it is destroyed after it.
    KQQueueRef queue = KQQueue::serial("com.kq.test.radio.phone");
    std::shared_ptr<Phone> phone = std::make_shared<Phone>();
    std::shared_ptr<RVCentralManager> manager;
    // Number of phone events the test has waited for so far. Each wait uses ++signals to ask for
    // one more, so an event that isn't waited for would satisfy the next wait too early.
    int signals = 0;
};

TEST_F(RadioIntegrationTest, PhoneDiscoversConnectsAndPairsWithTheKeyTheWatchShows) {
    startWatch();
    auto shown = simulator({{"op", "radioPairingData"}, {"peer", kWatch.UUIDString()}});
    ASSERT_TRUE(shown);
    const KQData key = shown->get("oobKey").dataValue();
    ASSERT_EQ(key.size(), 16u);

    connectToWatch();
    // The attribute table lives in the watch: a write there is what the next read sees.
    read();
    EXPECT_EQ(phone->readValue, bytesOf("v1"));
    queue->sync([&] {
        phone->peripheral->writeValueForCharacteristicType(bytesOf("v2"), phone->characteristic,
                                                           RVCharacteristicWriteType::WithResponse);
    });
    ASSERT_TRUE(phone->events.waitFor(++signals));
    EXPECT_FALSE(phone->writeFailed);
    read();
    EXPECT_EQ(phone->readValue, bytesOf("v2"));

    // The watch judges the key: a wrong one leaves it unpaired, the shown one pairs it.
    KQData wrong = key;
    // Flipping all bits of one byte gives a different key whatever the byte was, for instance 0x00
    // becomes 0xFF, and the length stays 16.
    wrong[0] ^= 0xFF;
    EXPECT_FALSE(pair(wrong));
    EXPECT_FALSE(watchRadio().get("paired").boolValue());
    EXPECT_TRUE(pair(key));
    const KQDictionary state = watchRadio();
    EXPECT_TRUE(state.get("paired").boolValue());
    // Both attempts count, the refused one and the accepted one.
    EXPECT_EQ(state.get("pairingAttempts").integerValue(), 2);

    // The watch logs the answers, never the key.
    const std::string log = readRootFile("/var/log/watchsim.log");
    // Shows that the log does hold pairing entries, so the two searches below can't pass merely
    // because it is empty.
    EXPECT_NE(log.find("Pairing answer"), std::string::npos);
    EXPECT_EQ(log.find(KQDataHexString(key)), std::string::npos);
    // The key is looked for as raw bytes as well as in hex. The string is built from a range, so a
    // zero byte in the key doesn't cut the search short.
    EXPECT_EQ(log.find(std::string(key.begin(), key.end())), std::string::npos);
}

TEST_F(RadioIntegrationTest, WhatEitherSideDoesByItselfReachesTheOther) {
    startWatch();
    auto shown = simulator({{"op", "radioPairingData"}, {"peer", kWatch.UUIDString()}});
    ASSERT_TRUE(shown);
    const KQData key = shown->get("oobKey").dataValue();
    connectToWatch();
    ASSERT_TRUE(pair(key));
    // Asks the phone's agent, on its queue, for its own view of the pairing. The tests compare it
    // with the watch's view from watchRadio().
    auto agentSays = [&] {
        bool paired = false;
        queue->sync([&] { paired = manager->sharedPairingAgent()->isPeerPaired(phone->peripheral); });
        return paired;
    };

    // The phone unpairs: the watch hears it.
    queue->sync([&] { manager->sharedPairingAgent()->unpairPeer(phone->peripheral); });
    // The phone's own unpairing is also reported to its delegate. This wait uses up that signal
    // and leaves unpairs at 1.
    ASSERT_TRUE(phone->events.waitFor(++signals));
    KQDictionary state = watchRadio();
    EXPECT_FALSE(state.get("paired").boolValue());
    EXPECT_EQ(state.get("phoneUnpairs").integerValue(), 1);

    // The watch unpairs itself after a second pairing: the phone's agent hears it.
    ASSERT_TRUE(pair(key));
    EXPECT_TRUE(agentSays());
    auto pushed = simulator({{"op", "radioEvent"}, {"peer", kWatch.UUIDString()}, {"event", "unpaired"}});
    ASSERT_TRUE(pushed && pushed->get("ok").boolValue());
    ASSERT_TRUE(phone->events.waitFor(++signals));
    {
        std::lock_guard<std::mutex> lock(phone->mutex);
        // One from the phone's own unpairing earlier and one from the event pushed by the watch.
        EXPECT_EQ(phone->unpairs, 2);
    }
    EXPECT_FALSE(agentSays());
    EXPECT_FALSE(watchRadio().get("paired").boolValue());

    // The watch drops the link: the phone's connection ends with a time-out.
    pushed = simulator({{"op", "radioEvent"}, {"peer", kWatch.UUIDString()}, {"event", "linkDrop"}});
    ASSERT_TRUE(pushed && pushed->get("ok").boolValue());
    ASSERT_TRUE(phone->events.waitFor(++signals));
    {
        std::lock_guard<std::mutex> lock(phone->mutex);
        // ASSERT rather than EXPECT, since the next line dereferences the error.
        ASSERT_TRUE(phone->disconnectError);
        EXPECT_EQ(phone->disconnectError->code(), RVErrorConnectionTimeout);
    }

    // Only known peers and events are pushed.
    for (const auto& [peer, event] : {std::pair<std::string, std::string>{kWatch.UUIDString(), "explode"},
                                      {KQUUID::random().UUIDString(), "linkDrop"}}) {
        // Each case has one wrong part: a known watch with an unknown event, then an unknown watch
        // with a valid event.
        auto refused = simulator({{"op", "radioEvent"}, {"peer", peer}, {"event", event}});
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->get("ok").boolValue()) << event;
    }
}

TEST_F(RadioIntegrationTest, TheWatchsPipeReachesThePhonesEndpointBothWays) {
    startWatch();
    auto end = std::make_shared<PipeEnd>();
    std::shared_ptr<RVScalablePipeManager> pipes;
    queue->sync([&] {
        pipes = RVScalablePipeManager::initWithDelegateQueue(end, queue);
        pipes->registerEndpointTypePriority("com.kq.test.pipe", 0, 0);
    });
    // PipeEnd has its own counter, so this test waits for fixed totals: 1 registered, 2 connected,
    // 3 data, 4 disconnected, 5 the later pipe connected.
    ASSERT_TRUE(end->events.waitFor(1));  // registered

    auto opened = simulator({{"op", "radioPipeOpen"}, {"peer", kWatch.UUIDString()}, {"endpoint", "com.kq.test.pipe"}});
    ASSERT_TRUE(opened && opened->get("ok").boolValue());
    const int64_t pipe = opened->get("pipe").integerValue();
    ASSERT_TRUE(end->events.waitFor(2));  // connected
    auto sent = simulator({{"op", "radioPipeSend"}, {"pipe", pipe}, {"data", bytesOf("hello")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    ASSERT_TRUE(end->events.waitFor(3));
    {
        std::lock_guard<std::mutex> lock(end->mutex);
        EXPECT_EQ(end->received, bytesOf("hello"));
    }
    // The echo was written before the phone counted the data: the watch has it by the next status.
    auto pipeState = [&](int64_t n) {
        auto status = simulator({{"op", "status"}});
        for (const auto& p : status ? status->get("radioPipes").arrayValue() : KQArray{})
            if (p.dictionaryValue().get("pipe").integerValue() == n) return p.dictionaryValue();
        return KQDictionary{};
    };
    // Upper case can only have come from the phone's handler, so this proves the way back as well
    // as the way out.
    EXPECT_EQ(pipeState(pipe).get("received").dataValue(), bytesOf("HELLO"));

    auto closed = simulator({{"op", "radioPipeClose"}, {"pipe", pipe}});
    ASSERT_TRUE(closed && closed->get("ok").boolValue());
    ASSERT_TRUE(end->events.waitFor(4));
    {
        std::lock_guard<std::mutex> lock(end->mutex);
        EXPECT_TRUE(end->disconnected);
    }
    EXPECT_FALSE(pipeState(pipe).get("open").boolValue());
    auto late = simulator({{"op", "radioPipeSend"}, {"pipe", pipe}, {"data", bytesOf("late")}});
    ASSERT_TRUE(late);
    // The simulator still answers a send on a closed pipe, but with ok false.
    EXPECT_FALSE(late->get("ok").boolValue());

    // An endpoint nobody holds: the phone closes the watch's pipe at once. The phone takes the
    // watch's events in order, so once a later pipe has connected the refusal has been sent.
    auto stray = simulator({{"op", "radioPipeOpen"}, {"peer", kWatch.UUIDString()}, {"endpoint", "com.kq.test.nobody"}});
    ASSERT_TRUE(stray && stray->get("ok").boolValue());
    auto later = simulator({{"op", "radioPipeOpen"}, {"peer", kWatch.UUIDString()}, {"endpoint", "com.kq.test.pipe"}});
    ASSERT_TRUE(later && later->get("ok").boolValue());
    // The stray pipe never reaches the delegate, so the fifth event is the connection of the later
    // one.
    ASSERT_TRUE(end->events.waitFor(5));
    EXPECT_FALSE(pipeState(stray->get("pipe").integerValue()).get("open").boolValue());
    EXPECT_TRUE(pipeState(later->get("pipe").integerValue()).get("open").boolValue());
    // Released on the queue it was created with, while end is still alive, because the data
    // handlers use end through a raw pointer.
    queue->sync([&] { pipes.reset(); });
}

TEST_F(RadioIntegrationTest, WatchThatIsGoneFailsTheOperationsInsteadOfHangingThem) {
    startWatch();
    connectToWatch();
    stopSimulator();
    // Put there so that an empty value afterwards proves the read's callback ran and reported an
    // error.
    phone->readValue = bytesOf("stale");
    read();
    EXPECT_TRUE(phone->readValue.empty());
    // pair() itself still expects the request and an end to the pairing, so false has to come from
    // a reported error and not from silence.
    EXPECT_FALSE(pair(KQData(16, 1)));
}

TEST_F(RadioIntegrationTest, TheWatchConnectsToTheAdvertisingPhoneWritesAndPairsWithTheKeyThePhoneShows) {
    startWatch();
    const KQUUID phoneCharacteristic = *KQUUID::initWithUUIDString("7E570001-0000-4000-8000-000000000003");
    const KQData phoneKey(16, 0x5a);
    // Set before the pairing delegate is attached below, so the key is in place for any request
    // the watch makes.
    phone->answerKey = phoneKey;
    auto peripheral = std::make_shared<PhonePeripheral>();
    std::shared_ptr<RVPeripheralManager> advertiser;
    queue->sync([&] {
        advertiser = RVPeripheralManager::initWithDelegateQueueOptions(peripheral, queue);
        // The characteristic is created with no value of its own. What the watch writes arrives at
        // PhonePeripheral as write requests.
        auto characteristic = RVMutableCharacteristic::initWithTypePropertiesValuePermissions(
            phoneCharacteristic, RVCharacteristicPropertyWrite, std::nullopt, RVAttributePermissionWriteable);
        auto service = RVMutableService::initWithTypePrimary(kService, true);
        service->setCharacteristics({characteristic});
        // The service gets its characteristic before it is added, and is added before advertising
        // starts, so the watch finds a complete table when it connects.
        advertiser->addService(service);
        advertiser->startAdvertising({{RVAdvertisementDataLocalNameKey, "Phone"}});
        advertiser->sharedPairingAgent()->setDelegate(phone);
    });
    ASSERT_TRUE(peripheral->events.waitFor(1));
    ASSERT_FALSE(peripheral->advertisingError);

    // Sends one command to the watch in its central role and tells whether the simulator accepted
    // it. The peer defaults to kWatch unless the request names one, which the unknown-watch case
    // below relies on. The request is taken by value because it is completed here.
    auto central = [](KQDictionary request) {
        request.set("op", "radioCentral");
        if (!request.contains("peer")) request.set("peer", kWatch.UUIDString());
        auto answer = simulator(request);
        return answer && answer->get("ok").boolValue();
    };
    // Requests the simulator refuses: an unknown action or watch, an empty key.
    EXPECT_FALSE(central({{"action", "fly"}}));
    EXPECT_FALSE(central({{"action", "connect"}, {"peer", KQUUID::random().UUIDString()}}));
    EXPECT_FALSE(central({{"action", "connect"}, {"oobKey", KQData{}}}));

    // The watch scanned the phone's key, connects, writes and asks to pair.
    ASSERT_TRUE(central({{"action", "connect"}, {"oobKey", phoneKey}}));
    ASSERT_TRUE(central({{"action", "write"}, {"characteristic", phoneCharacteristic.UUIDString()}, {"data", bytesOf("mode")}}));
    // The first event was the start of advertising, so the second is the write.
    ASSERT_TRUE(peripheral->events.waitFor(2));
    {
        std::lock_guard<std::mutex> lock(peripheral->mutex);
        EXPECT_EQ(peripheral->written, bytesOf("mode"));
        EXPECT_EQ(peripheral->writer, std::optional<KQUUID>(kWatch));
    }
    // The phone's answer reaches the watch.
    ASSERT_TRUE(kqPollUntil([] { return !watchRadio().get("centralResults").arrayValue().empty(); }));
    EXPECT_EQ(watchRadio().get("centralResults").arrayValue().firstObject().dictionaryValue().get("att").integerValue(),
              RVATTErrorSuccess);

    // Carries no key, so the one given with connect is what the watch checks the phone's answer
    // against.
    ASSERT_TRUE(central({{"action", "pair"}}));
    // Pairing is reported to phone, whose counter has not moved in this test, so this waits for
    // its first event.
    ASSERT_TRUE(phone->events.waitFor(++signals));
    {
        std::lock_guard<std::mutex> lock(phone->mutex);
        EXPECT_TRUE(phone->pairingEnded);
        EXPECT_FALSE(phone->pairingError);
        EXPECT_EQ(phone->requestedType, std::optional<RVPairingType>(RVPairingType::OutOfBand));
    }
    EXPECT_TRUE(watchRadio().get("paired").boolValue());

    // Scanned wrong: the watch's check refuses the phone's key.
    phone->pairingEnded = false;
    // This request brings its own key of 0x11 bytes, while the phone still answers with 0x5a
    // bytes, so the two can't match.
    ASSERT_TRUE(central({{"action", "pair"}, {"oobKey", KQData(16, 0x11)}}));
    ASSERT_TRUE(phone->events.waitFor(++signals));
    {
        std::lock_guard<std::mutex> lock(phone->mutex);
        // The flag was cleared before the request, so true here belongs to the second attempt, and
        // the error shows that it was refused.
        EXPECT_TRUE(phone->pairingEnded);
        EXPECT_TRUE(phone->pairingError);
    }
    // Released on its queue, as TearDown() does for manager, because TearDown() doesn't know this
    // local object.
    queue->sync([&] { advertiser.reset(); });
}

TEST_F(RadioIntegrationTest, ThePairingCodeTheWatchShowsCarriesItsNameAndTheKeyItJudges) {
    startWatch();
    auto shown = simulator({{"op", "radioPairingData"}, {"peer", kWatch.UUIDString()}});
    auto code = simulator({{"op", "radioMagicCode"}, {"peer", kWatch.UUIDString()}});
    ASSERT_TRUE(shown && code);
    const auto components = QDRZizaziMagicCodeDecoder::componentsOfCode(code->get("code").stringValue());
    // Has to hold before the components are indexed below, so it ends the test on failure.
    ASSERT_EQ(components.size(), 7u);
    EXPECT_EQ(components[1], "11");
    EXPECT_EQ(components[2], "Watch 1E01");
    // The key was fetched by a separate request, so this also shows that both requests give the
    // same key.
    EXPECT_EQ(QDROOBDataFromHexString(components[3]), shown->get("oobKey").dataValue());
    // value_or turns a missing answer into an empty dictionary, so the check passes whether the
    // simulator gives no answer or one without a code.
    EXPECT_FALSE(simulator({{"op", "radioMagicCode"}, {"peer", "nobody"}}).value_or(KQDictionary{}).get("code").isString());
}

}  // namespace
