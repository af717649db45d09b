/*
 * Runs the mass unpairer and the peripheral processor against simulated Bluetooth peers and checks
 * what they report and that they let go of themselves afterwards. Both are created on the engine
 * queue and kept by the tests only as weak pointers, so an expired pointer shows that the object
 * has ended its own life. Callbacks turn into strings in an event list, which lets one comparison
 * cover content, order and count. Simulated time moves only through the fixture's calls.
 */
#include <algorithm>

#include "registry/bluetooth/KWPeripheralProcessor.h"
#include "registry/bluetooth/tests/KWEngineTest.h"
#include "registry/workflows/KWMassUnpairer.h"

namespace {

// The number fills the last twelve digits, so peerUUID(11) ends in 000000000011. The part before
// it is 24 characters long, which is why substr(24) elsewhere gives just the number.
KQUUID peerUUID(int n) { return *KQUUID::initWithUUIDString(KQFormat("CCCCCCCC-0000-4000-8000-%012d", n)); }

class KWUnpairRecorder : public KWMassUnpairerDelegate {
public:
    void unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>& unpairer,
                                           const std::set<KQUUID>& unpaired) override {
        std::string line = "finished";
        // The set iterates in ascending order, so the line is the same whatever order the
        // confirmations came in; the expected numbers must be listed ascending too.
        for (const auto& uuid : unpaired) line += " " + uuid.UUIDString().substr(24);
        events.push_back(line);
        // Read inside the callback, since the unpairer may be gone by the time the test looks.
        finishedFlag = unpairer->finished();
    }
    void unpairerBluetoothMayHaveFailed(const std::shared_ptr<KWMassUnpairer>&) override {
        events.push_back("may have failed");
    }
    std::vector<std::string> events;
    bool finishedFlag = false;
};

class KWMassUnpairerTest : public KWEngineTest {
protected:
    void addPaired(int n, bool confirms = true) {
        RVTestPeer peer;
        peer.identifier = peerUUID(n);
        peer.name = "Watch";
        // A peer that doesn't confirm stays paired and drives the time-out case.
        peer.pairing.ignoresUnpair = !confirms;
        RVTesting::addPeer(peer);
        RVTesting::setPaired(peer.identifier, true);
    }
    std::weak_ptr<KWMassUnpairer> start(std::optional<std::set<KQUUID>> uuids) {
        return onEngine([&] { return std::weak_ptr<KWMassUnpairer>(KWMassUnpairer::initWithDelegate(recorder, uuids)); });
    }
    std::shared_ptr<KWUnpairRecorder> recorder = std::make_shared<KWUnpairRecorder>();
};

TEST_F(KWMassUnpairerTest, ReportsOnceWhatTheAgentConfirmedAndThenGoesAway) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> paired;  // peer, confirms
        std::optional<std::vector<int>> requested;
        std::vector<int> reported;
        bool timesOut;
    };
    const Case cases[] = {
        {"nothing matches", {{1, true}}, std::vector<int>{9}, {}, false},
        {"unpaired request ignored", {{1, true}, {2, true}}, std::vector<int>{1, 9}, {1}, false},
        {"every paired peer", {{1, true}, {2, true}}, std::nullopt, {1, 2}, false},
        {"one stays silent", {{1, true}, {2, true}, {3, false}}, std::nullopt, {1, 2}, true},
    };
    int base = 0;
    for (const auto& c : cases) {
        // Each case gets its own block of numbers, so the fourth uses peers 41 to 43 and can't
        // meet leftovers of the first three.
        base += 10;
        recorder->events.clear();
        recorder->finishedFlag = false;
        for (const auto& [n, confirms] : c.paired) addPaired(base + n, confirms);
        std::optional<std::set<KQUUID>> requested;
        if (c.requested) {
            requested.emplace();
            for (int n : *c.requested) requested->insert(peerUUID(base + n));
        } else {
            // Peers of earlier cases are no longer paired, except the silent one.
            for (int n = 1; n < base; ++n) RVTesting::setPaired(peerUUID(n), false);
        }
        std::vector<std::string> expected;
        if (c.timesOut) expected.push_back("may have failed");
        std::string line = "finished";
        for (int n : c.reported) line += " " + peerUUID(base + n).UUIDString().substr(24);
        expected.push_back(line);

        auto unpairer = start(requested);
        // The silent case is checked at 1.9 s, when nothing may have been reported, and again at
        // 2.9 s, so its time-out has to fall between the two. The other cases get 1.1 s in all.
        advance(c.timesOut ? 1.9 : 0.1);
        if (c.timesOut) {
            EXPECT_TRUE(recorder->events.empty()) << c.name;
        }
        advance(1);
        EXPECT_EQ(recorder->events, expected) << c.name;
        EXPECT_TRUE(recorder->finishedFlag) << c.name;
        EXPECT_TRUE(unpairer.expired()) << c.name;
        for (const auto& [n, confirms] : c.paired) {
            // A peer ends unpaired only if it was both asked and willing. In the second case peer
            // 2 was not requested and stays paired; in the fourth, peer 3 was asked but stays
            // silent and remains paired too.
            const bool asked = !c.requested || std::find(c.requested->begin(), c.requested->end(), n) !=
                                                   c.requested->end();
            EXPECT_EQ(RVTesting::isPaired(peerUUID(base + n)), !asked || !confirms) << c.name << " " << n;
        }
    }
    // The forwarding lines name the delegate that is called, as the engine's other forwarding lines do.
    for (const char* call : {"unpairerBluetoothMayHaveFailed:", "unpairerDidFinishUnpairing:"})
        EXPECT_TRUE(log().contains(KQFormat("Calling %@ on %@[%p]", std::string(call), KWClassNameOf(*recorder),
                                            static_cast<const void*>(recorder.get()))))
            << call;
}

// --- Peripheral processor -------------------------------------------------------

TEST_F(KWMassUnpairerTest, ProcessorRunsItsBlockPerKnownPeripheralOnceTheCentralIsUp) {
    RVTestPeer peer;
    peer.identifier = peerUUID(1);
    RVTesting::addPeer(peer);
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();

    std::vector<std::string> events;
    auto processor = onEngine([&] {
        // Peer 7 was never added to the radio, so the block must skip it and still reach the
        // closing call.
        return std::weak_ptr<KWPeripheralProcessor>(KWPeripheralProcessor::initWithDeviceIDs(
            {peerUUID(7), peerUUID(1)}, [&](const auto& p) { events.push_back(p->identifier().UUIDString().substr(24)); },
            [&] { events.push_back("done"); }));
    });
    // With no identifiers there is nothing to look up, yet the closing call still has to wait for
    // the central.
    auto empty = onEngine([&] {
        return std::weak_ptr<KWPeripheralProcessor>(KWPeripheralProcessor::initWithDeviceIDs(
            {}, [&](const auto&) { events.push_back("never"); }, [&] { events.push_back("empty done"); }));
    });
    // No time-out: it waits as long as the central stays off.
    advance(600);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(processor.expired());

    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{peerUUID(1).UUIDString().substr(24), "done", "empty done"}));
    EXPECT_TRUE(processor.expired());
    EXPECT_TRUE(empty.expired());
    // A second power cycle must add no events, which shows that neither processor still listens to
    // the central.
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(events.size(), 3u);
}

}  // namespace
