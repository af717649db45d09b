/*
 * Tests the characteristic reader, the characteristic writer and the device's own write against
 * watches with scripted GATT tables. The fixture takes a central manager, adds a watch and builds
 * its device record; the start helpers then place a reader or writer on an observer of that
 * device, so a watch has to be added before either is called. Connection, discovery and transfer
 * happen while `advance` lets time pass. Reader outcomes collect in `recorder` and writer
 * callbacks in `events`, as text, so one comparison covers content, order and number.
 */
#include "platform/bluetooth/RVDefines.h"
#include "registry/bluetooth/KWCharacteristicReader.h"
#include "registry/bluetooth/KWCharacteristicWriter.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/tests/KWDevicesTest.h"

namespace {

KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }
std::string text(const KQData& data) { return std::string(data.begin(), data.end()); }

KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kService = uuidOf("11111111-0000-4000-8000-000000000001");
const KQUUID kOtherService = uuidOf("11111111-0000-4000-8000-000000000002");
const KQUUID kChar = uuidOf("22222222-0000-4000-8000-000000000001");
const KQUUID kOtherChar = uuidOf("22222222-0000-4000-8000-000000000002");

// Keeps the outcomes as text. "read none" is a read that ended without data, which the reader
// reports through the success callback; "failed" lines carry the error's domain and code.
class KWReadRecorder : public KWCharacteristicReaderDelegate {
public:
    void characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>&,
                                     const std::optional<KQData>& data) override {
        outcomes.push_back(data ? "read " + text(*data) : "read none");
    }
    void characteristicReaderDidFailWithError(const std::shared_ptr<KWCharacteristicReader>&,
                                              const KQErrorRef& error) override {
        outcomes.push_back("failed " + error->domain() + " " + std::to_string(error->code()));
    }
    std::vector<std::string> outcomes;
};

class KWCharacteristicTest : public KWDevicesTest {
protected:
    // The base fixture goes first because the factory used here comes from it. The central manager
    // has to exist before a watch is added, since the device record is built from its platform
    // object.
    void SetUp() override {
        KWDevicesTest::SetUp();
        holder = KWTestOwner::make("central");
        central = onEngine([&] { return factory->newCentralManagerWithDelegate(holder->owner()); });
        runUntilIdle();
    }
    // The users of the device go before the device, and the device before the central manager. The
    // wait lets delayed disconnects finish before the base fixture ends.
    void TearDown() override {
        onEngine([&] {
            reader.reset();
            writer.reset();
            device.reset();
            central.reset();
        });
        advance(5);
        KWDevicesTest::TearDown();
    }

    // A watch whose GATT table is `gatt`, with its device record.
    KQUUID addWatchWithGatt(std::vector<RVTestService> gatt, int n = 1) {
        RVTestPeer peer;
        peer.identifier = watchUUID(n);
        peer.name = "Watch";
        peer.services = {KWPairingServiceUUID()};
        peer.gatt = std::move(gatt);
        // The peer has to be registered before it can appear or be retrieved by its identifier.
        RVTesting::addPeer(peer);
        RVTesting::appear(peer.identifier);
        // Builds the record straight from the platform peripheral, without a discoverer, using an
        // empty advertisement and a signal of -50. It replaces the previous `device`, so the start
        // helpers work on the watch added last.
        device = onEngine([&] {
            auto p = central->manager()->retrievePeripheralsWithIdentifiers({peer.identifier}).at(0);
            return KWDeviceInfo::initWithPeer(p)->newPeripheralDeviceWithAdvertisementDataRSSI({}, -50);
        });
        return peer.identifier;
    }
    static RVTestService service(const KQUUID& uuid, std::vector<RVTestCharacteristic> characteristics) {
        return RVTestService{uuid, std::move(characteristics)};
    }
    static RVTestCharacteristic characteristic(const KQUUID& uuid, const std::string& value) {
        RVTestCharacteristic c;
        c.uuid = uuid;
        c.value = bytes(value);
        return c;
    }

    // Requires `device` to be set. The reader looks for kService and kChar whatever the table
    // holds, so a test changes the table to play missing pieces.
    void startReader(double timeout = 30) {
        reader = onEngine([&] {
            return KWCharacteristicReader::initWithDelegateTimeout(recorder, timeout, device->newObserverWithDelegate({}),
                                                                   kService, kChar);
        });
    }
    void startWriter() {
        writer = onEngine(
            [&] { return KWCharacteristicWriter::initWithPeripheral(device->newObserverWithDelegate({}), kService, kChar); });
    }
    // Queues a write that notes its begin and completion in `events`.
    void queue(const std::string& name, double timeout = 30, bool withCompletion = true) {
        onEngine([&] {
            // Stays empty when no completion is wanted. That is more than a missing notice: the
            // writer treats such writes differently after a reconnect.
            KWWriteCompletion completion;
            if (withCompletion)
                completion = [this, name](const KQErrorRef& error) {
                    // A success reads "a done", a failure "a 555". The name is also the payload,
                    // so these lines can be matched against what `written` returns.
                    events.push_back(name + (error ? " " + std::to_string(error->code()) : " done"));
                };
            writer->writeDataTimeout(bytes(name), timeout, [this, name] { events.push_back(name + " begin"); },
                                     std::move(completion));
        });
    }
    std::shared_ptr<KWTestOwner> holder;
    std::shared_ptr<KWCentralManager> central;
    std::shared_ptr<KWDevice> device;
    // A test resets this pointer to play a delegate that leaves while the reader is still at work.
    std::shared_ptr<KWReadRecorder> recorder = std::make_shared<KWReadRecorder>();
    std::shared_ptr<KWCharacteristicReader> reader;
    std::shared_ptr<KWCharacteristicWriter> writer;
    std::vector<std::string> events;
};

// --- Reader ---------------------------------------------------------------------

TEST_F(KWCharacteristicTest, ReaderTakesTheWholeRoadAndReportsOnce) {
    // The wanted characteristic comes second in the table, so taking the first one would give "no"
    // instead of "hello".
    auto uuid = addWatchWithGatt({service(kService, {characteristic(kOtherChar, "no"), characteristic(kChar, "hello")})});
    startReader();
    advance(3);
    EXPECT_EQ(recorder->outcomes, std::vector<std::string>{"read hello"});
    EXPECT_EQ(count("discoverServices"), 1u);
    EXPECT_EQ(count("discoverCharacteristics"), 1u);
    EXPECT_EQ(count("read"), 1u);
    // A late callback for the characteristic reaches nobody.
    onEngine([&] {
        auto p = kq::as<RVPeripheral>(device->peer());
        auto c = p->services().at(0)->characteristics().at(0);
        reader->peripheralDidUpdateValueForCharacteristicError(p, c, nullptr);
    });
    runUntilIdle();
    EXPECT_EQ(recorder->outcomes.size(), 1u);
    // The owner ends it; the reader lets the connection go.
    onEngine([&] { reader->invalidate(); });
    runUntilIdle();
    EXPECT_EQ(recorder->outcomes.size(), 1u);
    // Invalidating returns the reader to idle without a further outcome.
    EXPECT_EQ(reader->state(), KWCharacteristicReaderState::Idle);
    // The link is not checked at once, because it may outlive its last user for a short time.
    advance(3);
    EXPECT_FALSE(RVTesting::isConnected(uuid));
}

TEST_F(KWCharacteristicTest, ReaderSearchesEveryInstanceAndReportsMissingPiecesWithoutData) {
    struct Case {
        const char* name;
        std::vector<RVTestService> gatt;
        std::string outcome;
        size_t characteristicDiscoveries;
    };
    // The last column follows the search. Without the service there is nothing to look into, so 0;
    // one instance without the characteristic gives 1; and when only the second instance has it,
    // both are searched, so 2.
    const Case cases[] = {
        {"no service", {service(kOtherService, {characteristic(kChar, "x")})}, "read none", 0},
        {"no characteristic", {service(kService, {characteristic(kOtherChar, "x")})}, "read none", 1},
        {"second instance",
         {service(kService, {characteristic(kOtherChar, "x")}), service(kService, {characteristic(kChar, "two")})},
         "read two",
         2},
    };
    // A new number for each case gives each watch its own identifier, so that the tables do not
    // mix.
    int n = 1;
    for (const auto& c : cases) {
        RVTesting::clearJournal();
        recorder->outcomes.clear();
        addWatchWithGatt(c.gatt, n++);
        startReader();
        advance(3);
        EXPECT_EQ(recorder->outcomes, std::vector<std::string>{c.outcome}) << c.name;
        EXPECT_EQ(count("discoverCharacteristics"), c.characteristicDiscoveries) << c.name;
        onEngine([&] { reader.reset(); });
    }
}

TEST_F(KWCharacteristicTest, ReaderWaitsForThePowerAndRetriesAfterReconnectCode) {
    int reads = 0;
    auto c = characteristic(kChar, "late");
    c.readHandler = [&reads] {
        RVTestAttResult result;
        // Only the first read is told to come back after a reconnect; the second succeeds.
        if (++reads == 1) result.att = RVATTErrorRetryAfterReconnect;
        result.value = bytes("late");
        return result;
    };
    addWatchWithGatt({service(kService, {c})});
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();
    startReader(10);
    // Six times the reader's time-out of 10 passes with the radio off and nothing is reported: the
    // time-out does not run while the reader waits for power.
    advance(60);
    EXPECT_TRUE(recorder->outcomes.empty());
    EXPECT_EQ(reader->state(), KWCharacteristicReaderState::Idle);
    EXPECT_EQ(count("connect"), 0u);

    RVTesting::setCentralState(RVManagerState::PoweredOn);
    advance(5);
    EXPECT_EQ(recorder->outcomes, std::vector<std::string>{"read late"});
    // The first read met the reconnect code and the second gave the data; the owner heard only of
    // the second.
    EXPECT_EQ(reads, 2);
}

TEST_F(KWCharacteristicTest, ReaderTimeOutIsFinalAndInvalidateIsSilent) {
    auto c = characteristic(kChar, "slow");
    // The answer needs 100, far more than the time-out of 10, so the time-out comes first.
    c.readHandler = [] { return RVTestAttResult{RVATTErrorSuccess, bytes("slow"), 100}; };
    addWatchWithGatt({service(kService, {c})});
    startReader(10);
    advance(11);
    // 555 is the code for a time-out, here in the reader's own error domain.
    EXPECT_EQ(recorder->outcomes,
              std::vector<std::string>{std::string("failed ") + KWCharacteristicReaderErrorDomain + " 555"});
    // Takes in the moment when the delayed answer is due; it must not add a second outcome.
    advance(100);
    EXPECT_EQ(recorder->outcomes.size(), 1u);

    // Invalidated while reading: the owner hears nothing more.
    recorder->outcomes.clear();
    onEngine([&] { reader.reset(); });
    startReader(10);
    advance(3);
    onEngine([&] { reader->invalidate(); });
    // Long enough for both the time-out at 10 and the answer at 100, so either of them would be
    // noticed.
    advance(120);
    EXPECT_TRUE(recorder->outcomes.empty());
}

TEST_F(KWCharacteristicTest, ReaderIgnoresOtherPeripheralsAndAnsweringAfterTheDelegateLeftTearsDown) {
    auto c = characteristic(kChar, "v");
    // A delay of 10 holds the reader in the reading state while the test interferes with it.
    c.readHandler = [] { return RVTestAttResult{RVATTErrorSuccess, bytes("v"), 10}; };
    auto uuid = addWatchWithGatt({service(kService, {c})});
    auto other = addWatch(7, "Other");
    startReader();
    advance(3);
    ASSERT_EQ(reader->state(), KWCharacteristicReaderState::Reading);
    // These callbacks announce a finished read and a finished service discovery, but for another
    // peripheral, so the state must not move.
    onEngine([&] {
        auto p = central->manager()->retrievePeripheralsWithIdentifiers({other}).at(0);
        reader->peripheralDidUpdateValueForCharacteristicError(p, nullptr, nullptr);
        reader->peripheralDidDiscoverServices(p, nullptr);
        EXPECT_EQ(reader->state(), KWCharacteristicReaderState::Reading);
    });
    // The delegate leaves: the answer changes nothing, the next availability
    // change tears the reader down without a word.
    recorder.reset();
    // The answer arrives within this time but finds no delegate, and the reader stays where it is.
    advance(20);
    EXPECT_EQ(reader->state(), KWCharacteristicReaderState::Reading);
    // Losing the link is the availability change that makes the reader notice the missing delegate
    // and let go.
    RVTesting::dropLink(uuid);
    runUntilIdle();
    EXPECT_EQ(reader->state(), KWCharacteristicReaderState::Idle);
    advance(3);
    EXPECT_FALSE(RVTesting::isConnected(uuid));
}

TEST_F(KWCharacteristicTest, ReaderRetriesTheFirstThreeFailuresAndReportsTheFourth) {
    struct Case {
        int failures;
        std::string outcome;
        int reads;
    };
    // Two failures use up two retries, and the third read succeeds: 3 reads. With ten scripted
    // failures, the first three are retried and the fourth is reported: 4 reads, ending with the
    // peer's own error code 14.
    const Case cases[] = {{2, "read v", 3}, {10, std::string("failed ") + RVATTErrorDomain + " 14", 4}};
    int n = 1;
    for (const auto& c : cases) {
        recorder->outcomes.clear();
        int reads = 0;
        auto ch = characteristic(kChar, "v");
        // `failures` is copied into the handler, while `reads` is shared by reference so that the
        // test can count the calls afterwards.
        ch.readHandler = [&reads, failures = c.failures] {
            RVTestAttResult result;
            if (++reads <= failures) result.att = RVATTErrorUnlikelyError;
            result.value = bytes("v");
            return result;
        };
        addWatchWithGatt({service(kService, {ch})}, n++);
        startReader();
        advance(5);
        EXPECT_EQ(recorder->outcomes, std::vector<std::string>{c.outcome}) << c.failures;
        EXPECT_EQ(reads, c.reads) << c.failures;
        onEngine([&] { reader.reset(); });
        // Gives the link of this watch time to go before the next case starts.
        advance(3);
    }
}

TEST(KWCharacteristicNamesTest, StateNamesAndTheUnknownValue) {
    EXPECT_EQ(KWCharacteristicReader::stringForKWCharacteristicReaderState(0), "KWCharacteristicReaderStateIdle");
    EXPECT_EQ(KWCharacteristicReader::stringForKWCharacteristicReaderState(6), "KWCharacteristicReaderStateReading");
    // One past the last state, 6: numbers outside the range give a fixed text.
    EXPECT_EQ(KWCharacteristicReader::stringForKWCharacteristicReaderState(7), "KWCharacteristicReaderState unknown");
    EXPECT_EQ(KWCharacteristicWriter::stringForKWCharacteristicWriterState(6), "KWCharacteristicWriterStateWriting");
    EXPECT_EQ(KWCharacteristicWriter::stringForKWCharacteristicWriterState(99), "KWCharacteristicWriterState unknown");
}

// --- Writer ---------------------------------------------------------------------

TEST_F(KWCharacteristicTest, WriterSendsQueuedWritesInOnePassAndAtOnceWhileWriting) {
    auto c = characteristic(kChar, "");
    // Each answer takes 1, so at 0.5 the three writes have been sent but none is confirmed.
    c.writeHandler = [](const KQData&) { return RVTestAttResult{RVATTErrorSuccess, {}, 1}; };
    auto uuid = addWatchWithGatt({service(kService, {c})});
    startWriter();
    queue("a");
    queue("b");
    queue("c");
    // Queuing alone sends nothing, since the writer has to connect and discover first.
    EXPECT_TRUE(events.empty());
    advance(0.5);
    // The writer does not wait for one answer before it sends the next write.
    EXPECT_EQ(written(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(events, (std::vector<std::string>{"a begin", "b begin", "c begin"}));
    ASSERT_EQ(writer->state(), KWCharacteristicWriterState::Writing);

    queue("d");
    // In the writing state the begin callback runs during the call itself, with no time passing in
    // between.
    EXPECT_EQ(events.back(), "d begin");
    EXPECT_EQ(written().size(), 4u);
    advance(5);
    EXPECT_EQ(events, (std::vector<std::string>{"a begin", "b begin", "c begin", "d begin", "a done", "b done",
                                                "c done", "d done"}));
    // An empty queue gives the connection up.
    EXPECT_EQ(writer->state(), KWCharacteristicWriterState::Idle);
    advance(3);
    EXPECT_FALSE(RVTesting::isConnected(uuid));
}

TEST_F(KWCharacteristicTest, AfterAReconnectOnlyWritesWithACompletionGoOutAgain) {
    auto c = characteristic(kChar, "");
    // With answers 10 away, both writes are still open when the link drops.
    c.writeHandler = [](const KQData&) { return RVTestAttResult{RVATTErrorSuccess, {}, 10}; };
    auto uuid = addWatchWithGatt({service(kService, {c})});
    startWriter();
    // Queued without a completion, so nobody would learn of its loss and it is not sent again.
    queue("quiet", 30, false);
    queue("loud");
    advance(0.5);
    ASSERT_EQ(written(), (std::vector<std::string>{"quiet", "loud"}));
    RVTesting::dropLink(uuid);
    // Rediscovery waits behind the write the radio was still answering.
    advance(12);
    // Only "loud" is there twice. A write with a completion may thus reach the peer more than once
    // when the link drops before its answer.
    EXPECT_EQ(written(), (std::vector<std::string>{"quiet", "loud", "loud"}));
}

TEST_F(KWCharacteristicTest, WithoutTheServiceEachWriteWaitsOutItsOwnTimeOut) {
    // The characteristic exists, but under a different service, so the writer must not use it.
    addWatchWithGatt({service(kOtherService, {characteristic(kChar, "")})});
    startWriter();
    queue("a", 5);
    queue("b", 10);
    // Each write has its own clock: at 5.5 only the 5 of "a" has run out, and at 10.5 the 10 of
    // "b" has as well.
    advance(5.5);
    EXPECT_EQ(events, std::vector<std::string>{"a 555"});
    advance(5);
    EXPECT_EQ(events, (std::vector<std::string>{"a 555", "b 555"}));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(writer->state(), KWCharacteristicWriterState::Idle);
}

TEST_F(KWCharacteristicTest, InvalidateFinishesEveryWriteOnceInOrderAndLaterOnesAtOnce) {
    addWatchWithGatt({service(kService, {characteristic(kChar, "")})});
    // With the radio off the writes stay in the queue, so `invalidate` finds both of them
    // unfinished.
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();
    startWriter();
    queue("a");
    queue("b");
    onEngine([&] {
        writer->invalidate();
        writer->writeData(bytes("c"), nullptr, [this](const KQErrorRef& error) {
            events.push_back("c " + std::to_string(error->code()));
        });
        // Neither `invalidate` nor the later write calls a completion directly. They run after
        // this block, so a caller is not re-entered from within its own call.
        EXPECT_TRUE(events.empty());
    });
    advance(60);
    // 666 marks writes ended by invalidation, including "c", which was queued afterwards. The wait
    // of 60 exceeds the time-out of 30, so a second completion for "a" or "b" would show up here.
    EXPECT_EQ(events, (std::vector<std::string>{"a 666", "b 666", "c 666"}));
}

TEST_F(KWCharacteristicTest, DeviceWritesThePairingCharacteristicWithoutBeingHeld) {
    KQData received;
    RVTestCharacteristic c;
    c.uuid = *KQUUID::initWithUUIDString(KWPairingCharacteristicUUIDString);
    c.writeHandler = [&received](const KQData& data) {
        received = data;
        return RVTestAttResult{};
    };
    auto uuid = addWatchWithGatt({RVTestService{KWPairingServiceUUID(), {c}}});
    onEngine([&] {
        // The test keeps no writer object: the write has to stay alive by itself until its
        // completion has run.
        device->writeData(bytes("strategy"), [this] { events.push_back("begin"); },
                          [this](const KQErrorRef& error) { events.push_back(error ? "failed" : "done"); });
    });
    advance(3);
    EXPECT_EQ(text(received), "strategy");
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "done"}));
    advance(3);
    // With the write finished, nothing is left that needs the link, so it is given up.
    EXPECT_FALSE(RVTesting::isConnected(uuid));
}

}  // namespace
