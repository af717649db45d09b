/*
 * Drives the file transfer controller against a simulated Bluetooth stack: a scripted watch
 * appears, asks to pair, and streams a zip that is unpacked into a folder. The fixture's helpers
 * follow that order: addWatch, start, pairWith, openPipe, send. Work waits on queues, so the
 * helpers that act on the controller run them until idle before returning. Recorder turns delegate
 * callbacks into words, and the checks compare the words gathered since the last take(), which
 * proves their order as well as their presence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/internal/ZEBDiagnosticsSettings.h"
#include "companion/internal/ZEBFileTransferController.h"
#include "platform/bluetooth/RVPeerPairingTesting.h"
#include "platform/bluetooth/RVPipeInputStream.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-0000000000A1");
const KQUUID kOther = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-0000000000A2");
constexpr uint32_t kShown = 482913;

// Text that does not compress, so its archive spans several reads.
std::string noise(size_t n) {
    std::string out;
    // The seed is the same on each call, so a test can call noise(5000) again to get the text it
    // expects in the unpacked file.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245 + 12345;
        // The letter comes from the upper 16 bits, as the low bits of such a generator repeat
        // quickly. The first step gives x = 3554416254, whose upper bits are 54236, a multiple of
        // 26, so the text starts with 'a'. The unsigned multiplication wraps by definition.
        out += static_cast<char>('a' + (x >> 16) % 26);
    }
    return out;
}

class Recorder : public ZEBFileTransferControllerDelegate {
public:
    Events events;
    void beganAwaitingPasskey() override { events.push_back("awaiting"); }
    void timeoutAwaitingPasskey() override { events.push_back("timeout"); }
    void pairingFailed() override { events.push_back("pairingFailed"); }
    void pairingFailedWithIncorrectPasskey() override { events.push_back("retry"); }
    void didCompletePairing() override { events.push_back("paired"); }
    void didConnectPeripheral() override { events.push_back("connected"); }
    void didDisconnectPeripheral() override { events.push_back("disconnected"); }
    void didUnpair() override { events.push_back("unpaired"); }
    void transferDone() override { events.push_back("done"); }
    void transferFailed() override { events.push_back("failed"); }
    void extractionProgressChanged(double f) override { events.push_back(KQFormat("progress %.0f", f * 100)); }
    // Hands over the words and leaves an empty list, so the next check does not see them again.
    Events take() { return std::exchange(events, {}); }
};

class ZEBFileTransferTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        destination = root() + "/logs";
        recorder = std::make_shared<Recorder>();
    }

    // With present false the peer is known to the stack but does not advertise until a test calls
    // RVTesting::appear.
    void addWatch(const KQUUID& id = kWatch, bool present = true) {
        RVTestPeer peer;
        peer.identifier = id;
        peer.name = "Watch";
        peer.services = {*KQUUID::initWithUUIDString(ZEBSnagbookReportServiceUUID())};
        peer.pairing.type = RVPairingType::PasskeyEntry;
        peer.pairing.passkey = kShown;
        // The watch reports a wrong passcode with code 0.
        peer.pairing.answerHandler = [](RVPairingType, bool, const KQValue& passkey, const KQValue&) -> KQErrorRef {
            if (passkey.unsignedValue() == kShown) return nullptr;
            // Domain and code matter here: this pair lets the controller offer another try, while
            // the rejection scripted in OtherPairingCodesFailAtOnce ends the transfer at once.
            return KQError::make(RVErrorDomain, 0, {{KQLocalizedDescriptionKey, "Wrong passkey"}});
        };
        RVTesting::addPeer(peer);
        if (present) RVTesting::appear(id);
    }

    // Path, handler and delegate are set before the wait begins, so the first callbacks are
    // already recorded. With acceptFirst, a watch that already advertises is connected by the time
    // this returns, provided the radio is on.
    std::shared_ptr<ZEBFileTransferController> start(bool acceptFirst = true) {
        auto t = ZEBFileTransferController::initWithServiceUUIDStringAndQueueAcceptFirstDiscoveredPeer(
            ZEBSnagbookReportServiceUUID(), nullptr, acceptFirst);
        t->setFilePath(destination);
        t->setFileCleanupHandler([this] { ++cleanups; });
        t->setDelegate(recorder);
        t->beginAwaitingTransfer();
        runUntilIdle();
        return t;
    }

    // A correct passkey completes the pairing (the script checks it).
    void pairWith(const std::shared_ptr<ZEBFileTransferController>& t, uint32_t passkey = kShown) {
        // The watch has to ask before a passkey can answer it. On failure ASSERT_TRUE leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(RVTesting::peerRequestPairing(kWatch));
        runUntilIdle();
        t->connectWithPasskey(passkey);
        runUntilIdle();
    }

    // Each call packs a new numbered folder (source1, source2), so files of an earlier archive do
    // not slip into a later one.
    KQData zipOf(const std::map<std::string, std::string>& files) {
        const std::string dir = root() + "/source" + std::to_string(++zips);
        for (const auto& [name, text] : files) writeFile(dir + "/" + name, text);
        return *KQZipArchive::zippedDataForPath(dir);
    }

    // A one-byte archive comment: the blocks no longer end in the bare end
    // record, so only the end of the stream completes the extraction.
    static KQData withComment(KQData zip) {
        // A zip's end record closes with a two-byte little-endian comment length. Setting its low
        // byte to 1 and appending one byte keeps the archive valid; this holds only for a zip that
        // had no comment.
        zip[zip.size() - 2] = 1;
        zip.push_back('c');
        return zip;
    }

    uint64_t openPipe() {
        const uint64_t pipe = RVTesting::openPipe(kWatch, ZEBFileTransferEndpoint);
        runUntilIdle();
        return pipe;
    }

    // Running the queues after each block lets the controller read it before the next is sent. The
    // last block is clipped: 1500 bytes go as 700, 700 and 100.
    void send(uint64_t pipe, const KQData& data, size_t chunk = 700) {
        for (size_t at = 0; at < data.size(); at += chunk) {
            RVTesting::pipeSend(pipe, KQData(data.begin() + at, data.begin() + std::min(data.size(), at + chunk)));
            runUntilIdle();
        }
    }

    std::string destination;
    std::shared_ptr<Recorder> recorder;
    int cleanups = 0;
    int zips = 0;
};

TEST_F(ZEBFileTransferTests, PairsByTheShownPasskeyAndUnpacksTheStreamedZip) {
    addWatch();
    auto t = start();
    // Starting already runs the cleanup handler once, before a byte has arrived.
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(RVTesting::registeredEndpoints(), std::vector<std::string>{ZEBFileTransferEndpoint});
    EXPECT_EQ(recorder->take(), Events{"connected"});
    pairWith(t);
    EXPECT_EQ(recorder->take(), (Events{"awaiting", "paired"}));
    EXPECT_TRUE(t->pairingCompleted());

    const KQData zip = zipOf({{"a.log", "watch log"}, {"sub/b.log", noise(5000)}});
    const uint64_t pipe = openPipe();
    send(pipe, zip, 3000);  // blocks larger than one read
    runUntilIdle();
    EXPECT_EQ(recorder->take(), (Events{"progress 0", "progress 100", "done"}));
    EXPECT_TRUE(t->didFinishTransfer());
    EXPECT_EQ(readFile(destination + "/a.log"), "watch log");
    EXPECT_EQ(readFile(destination + "/sub/b.log"), noise(5000));

    // After the end nothing more is reported.
    RVTesting::closePipe(pipe);
    // Closing the pipe in mid-transfer is a failure, as the last case of
    // StreamEndsAndFaultsAsTheyCome shows; here the transfer is complete, so it stays silent.
    runUntilIdle();
    EXPECT_TRUE(recorder->take().empty());

    // The options, scan and answer the stack saw.
    auto responses = RVTesting::journal("respondToPairing");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].details["type"].integerValue(), 2);
    EXPECT_EQ(RVTesting::journal("registerEndpoint")[0].details,
              (KQDictionary{{"endpoint", ZEBFileTransferEndpoint}, {"type", 1}, {"priority", 2}}));
}

TEST_F(ZEBFileTransferTests, TheLaterOfEndpointAndPeerStartsTheOneConnection) {
    // Peer later than the endpoint.
    addWatch(kWatch, false);
    auto t = start();
    // The endpoint is registered but no peer has been seen, so there is nothing to connect to yet.
    EXPECT_TRUE(RVTesting::journal("connect").empty());
    RVTesting::appear(kWatch);
    runUntilIdle();
    EXPECT_EQ(RVTesting::journal("connect").size(), 1u);
    t->cleanup();
    runUntilIdle();

    // A peer already advertising: discovery and registration race at start.
    RVTesting::clearJournal();
    addWatch(kOther);
    auto u = start();
    // Time for a second connection to show itself, should both triggers start one.
    advance(1);
    EXPECT_EQ(RVTesting::journal("connect").size(), 1u);
}

TEST_F(ZEBFileTransferTests, TwoWrongPasskeysReconnectAndTheThirdFails) {
    addWatch();
    auto t = start();
    recorder->take();
    // The first two wrong passkeys leave the transfer alive: once the link drops, the controller
    // connects again without a new start. The third, sent after the loop, ends in "failed" where
    // "retry" stood.
    for (int round = 0; round < 2; ++round) {
        pairWith(t, 111111);
        EXPECT_EQ(recorder->take(), (Events{"awaiting", "pairingFailed", "retry"})) << round;
        RVTesting::dropLink(kWatch);
        runUntilIdle();
        EXPECT_EQ(recorder->take(), (Events{"disconnected", "connected"})) << round;
    }
    pairWith(t, 111111);
    EXPECT_EQ(recorder->take(), (Events{"awaiting", "pairingFailed", "failed"}));
    EXPECT_EQ(t->errorTitle(), "Bluetooth Error");
    // The disconnection that follows reports nothing more.
    RVTesting::dropLink(kWatch);
    runUntilIdle();
    EXPECT_EQ(recorder->take(), Events{"disconnected"});
}

TEST_F(ZEBFileTransferTests, OtherPairingCodesFailAtOnce) {
    addWatch();
    auto script = RVTestPairing{};
    script.type = RVPairingType::PasskeyDisplay;
    script.passkey = kShown;
    script.outcome = RVTestPairingOutcome::Fail;
    script.failError = KQError::make(RVInternalErrorDomain, RVInternalErrorPairingRejected);
    // Replaces the script from addWatch before the controller starts. Its outcome is fixed, so
    // pairWith fails although it sends the passkey the watch shows, and "failed" comes on the
    // first attempt with no "retry".
    RVTesting::setPairing(kWatch, script);
    auto t = start();
    recorder->take();
    pairWith(t);
    EXPECT_EQ(recorder->take(), (Events{"awaiting", "pairingFailed", "failed"}));
}

TEST_F(ZEBFileTransferTests, NoPasskeyIn35SecondsSendsTheWrongOne) {
    addWatch();
    auto t = start();
    recorder->take();
    ASSERT_TRUE(RVTesting::peerRequestPairing(kWatch));
    runUntilIdle();
    advance(34);
    EXPECT_EQ(recorder->take(), Events{"awaiting"});
    EXPECT_TRUE(RVTesting::journal("respondToPairing").empty());
    advance(1.5);
    EXPECT_EQ(RVTesting::journal("respondToPairing").size(), 1u);
    // The timeout uses up an answer: the wrong passkey goes out, its failure is reported like a
    // mistyped one, and "timeout" follows last.
    EXPECT_EQ(recorder->take(), (Events{"pairingFailed", "retry", "timeout"}));
    // A passkey in time disarms the timer.
    RVTesting::dropLink(kWatch);
    runUntilIdle();
    pairWith(t);
    // Well past another 35 seconds. The two answers are the timer's and the typed one; a timer
    // still running would add a third.
    advance(60);
    EXPECT_EQ(RVTesting::journal("respondToPairing").size(), 2u);
}

TEST_F(ZEBFileTransferTests, StreamEndsAndFaultsAsTheyCome) {
    struct Case {
        const char* name;
        std::function<void(uint64_t pipe, const KQData& zip)> drive;
        Events expected;
        std::string title;
    };
    std::vector<Case> cases = {
        {"zero-byte read ends the stream",
         [&](uint64_t pipe, const KQData& zip) {
             send(pipe, withComment(zip));
             RVPipeInputStream::endForTesting(pipe, true);
             runUntilIdle();
         },
         {"progress 0", "progress 100", "done"}, ""},
        {"end event ends the stream, after every byte sent before it",
         [&](uint64_t pipe, const KQData& zip) {
             // Sent in one piece without running the queues, so the end event is raised while the
             // bytes still wait to be read.
             RVTesting::pipeSend(pipe, withComment(zip));
             RVPipeInputStream::endForTesting(pipe);
             runUntilIdle();
         },
         {"progress 0", "progress 100", "done"}, ""},
        {"end of stream before the archive is whole",
         [&](uint64_t pipe, const KQData& zip) {
             // The end record sits at the tail of a zip, so the first 40 bytes can start the
             // extraction but not complete it.
             send(pipe, KQData(zip.begin(), zip.begin() + 40));
             RVPipeInputStream::endForTesting(pipe);
             runUntilIdle();
         },
         {"progress 0", "failed"}, "Zip Extractor Error"},
        {"negative read",
         [&](uint64_t pipe, const KQData& zip) {
             // Armed before sending, because it makes the next read fail; extraction does not
             // start, hence no "progress 0".
             RVPipeInputStream::failNextReadForTesting(pipe, KQError::make("T", 1));
             send(pipe, zip);
         },
         {"failed"}, "Transfer Error"},
        {"stream error event",
         [&](uint64_t pipe, const KQData&) {
             RVPipeInputStream::failForTesting(pipe, KQError::make("T", 2));
             runUntilIdle();
         },
         {"failed"}, "Transport Error"},
        {"pipe disconnected",
         [&](uint64_t pipe, const KQData&) {
             RVTesting::closePipe(pipe);
             runUntilIdle();
         },
         {"failed"}, "Bluetooth Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the unpacked files and the journal of the previous case
        // are cleared first.
        std::filesystem::remove_all(destination);
        RVTesting::clearJournal();
        addWatch();
        auto t = start();
        pairWith(t);
        recorder->take();
        const KQData zip = zipOf({{"only.log", "text"}});
        const uint64_t pipe = openPipe();
        // A second pipe is ignored.
        RVTesting::openPipe(kWatch, ZEBFileTransferEndpoint);
        c.drive(pipe, zip);
        EXPECT_EQ(recorder->take(), c.expected);
        EXPECT_EQ(t->errorTitle(), c.title);
        t->cleanup();
        runUntilIdle();
        // Whatever cleanup reports belongs to this case and must not reach the next one's check.
        recorder->take();
    }
}

TEST_F(ZEBFileTransferTests, AnArchiveEscapingTheFolderFailsTheTransfer) {
    addWatch();
    auto t = start();
    pairWith(t);
    recorder->take();
    // A link entry would let later entries land outside the folder.
    const std::string dir = root() + "/evil";
    std::filesystem::create_directories(dir);
    writeFile(dir + "/ok.log", "fine");
    KQData zip = *KQZipArchive::zippedDataForPath(dir);
    // Rename the entry to "../ok.log" in both headers (same length as "ok.log" + 3: rebuild instead).
    std::string bytes(zip.begin(), zip.end());
    // The entry's name becomes the absolute path "/k.log" wherever it occurs, in the local header
    // and the central directory. Both names have six characters, so the archive's offsets and name
    // lengths stay right. The replacement does not contain "ok.log", so the search moves on and
    // ends.
    for (size_t at = bytes.find("ok.log"); at != std::string::npos; at = bytes.find("ok.log", at + 1))
        bytes.replace(at, 6, "/k.log");
    const uint64_t pipe = openPipe();
    send(pipe, KQData(bytes.begin(), bytes.end()));
    runUntilIdle();
    EXPECT_EQ(recorder->take(), (Events{"progress 0", "failed"}));
    EXPECT_EQ(t->errorTitle(), "Transport Error");
    EXPECT_FALSE(std::filesystem::exists("/k.log"));
}

TEST_F(ZEBFileTransferTests, WithoutAcceptingTheFirstPeerEachIsStashedOnceUntilChosen) {
    addWatch(kWatch);
    addWatch(kOther);
    // With acceptFirst false, finding a peer only lists it; the connection waits for
    // attemptPairingWith.
    auto t = start(false);
    advance(1);  // several advertisements of each
    EXPECT_EQ(t->discoveredDevices().size(), 2u);
    EXPECT_TRUE(RVTesting::journal("connect").empty());
    t->attemptPairingWith(t->discoveredDevices()[0]);
    runUntilIdle();
    EXPECT_EQ(RVTesting::journal("connect").size(), 1u);
}

TEST_F(ZEBFileTransferTests, PoweredOffRadioFailsOnceAndCleanupUnpairs) {
    addWatch();
    RVTesting::setState(RVManagerState::PoweredOff);
    auto t = start();
    EXPECT_EQ(recorder->take(), Events{"failed"});
    EXPECT_EQ(t->errorTitle(), "Bluetooth Error");
    RVTesting::setState(RVManagerState::PoweredOn);
    runUntilIdle();
    t->cleanup();

    auto u = start();
    advance(1);
    pairWith(u);
    // Checked first so that the unpaired state below can be put down to cleanup.
    EXPECT_TRUE(RVTesting::isPaired(kWatch));
    u->cleanup();
    runUntilIdle();
    EXPECT_FALSE(RVTesting::isPaired(kWatch));
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());
}

}  // namespace
