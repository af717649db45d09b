// The compatibility state: from the watch's versions and the pairing state,
// its traffic classes, the sends to the watch with their 2 s fold, the
// watch's mode requests, the version-4 workaround and the override lines.

#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXRecoveryManager.h"

namespace {

// The tables pass this for a version the watch did not report. In one field it leaves the decision
// to the other field; in both, the expected state is 0.
constexpr uint64_t kNR = 0x7FFFFFFFFFFFFFFFull;

class VXPairingDaemonCompatibilityTest : public VXPairingDaemonTest {
protected:
    // The identifier is random and the link state empty, so a state computed from this device can
    // come only from the two versions.
    static VXImmutableQLXDeviceRef versions(uint64_t maximum, uint64_t protocol) {
        QLXDeviceProperties properties;
        properties.maxCompatibilityVersion = maximum;
        properties.pairingProtocolVersion = protocol;
        return VXImmutableQLXDevice::initWithQLXDevice(
            QLXDevice::initWithBluetoothIdentifier(KQUUID::random(), "service", properties, {}));
    }
    // The daemon with a paired watch on the device link and a class D peer that records mode requests.
    void startWithWatch(const std::string& stateName = "paired") {
        // The peer is added before the daemon starts, so the requests the launch itself sends are
        // already in its list. Tests that count sends have to subtract them.
        link = QLXTestLink::install();
        watch = VXPairTestWatch(*link);
        peer = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassD::kServiceName);
        link->addPeer(watch, peer);
        startWithLinkedWatch(watch, stateName);
    }
    // The pairing modes the watch was asked for, oldest first.
    std::vector<uint32_t> modesSent() {
        std::vector<uint32_t> modes;
        // The peer's list grows from the launch on and can hold other messages. A payload that
        // does not decode as a mode request is skipped.
        for (const auto& m : peer->received())
            if (auto request = VXPBPairingModeRequest::initWithData(m.payload)) modes.push_back(request->pairingMode());
        return modes;
    }

    // Only startWithWatch fills these. A test that uses plain start() has a null peer and must not
    // call modesSent.
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    KQUUID watch;
};

// The rows fix the accepted range at 10 to 11: a maximum of 11 or a protocol version of 10 gives
// 4, while 12 and 9 give 2. A reported maximum is used first; the protocol version counts when the
// maximum is kNR.
TEST_F(VXPairingDaemonCompatibilityTest, TheStateFromTheWatchsVersions) {
    struct Case {
        const char* name;
        uint64_t maximum, protocol;
        uint16_t expected;
    };
    // The last two rows have the top bit set. Neither equals kNR, so they count as reported
    // versions outside the range and give 2, not 0.
    const std::vector<Case> cases = {
        {"inside the range", 11, kNR, 4},
        {"above the range", 12, kNR, 2},
        {"below the range", 9, 3, 2},
        {"nothing reported", kNR, kNR, 0},
        {"the protocol version in range", kNR, 10, 4},
        {"the protocol version below", kNR, 9, 2},
        {"compared unsigned", 0x8000000000000001ull, kNR, 2},
        {"a huge protocol version", kNR, 0xFFFFFFFFFFFFFFF0ull, 2},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daemon->compatibilityStateWithQLXDeviceShouldForce(versions(c.maximum, c.protocol), false),
                  c.expected);
    }
    // No device at all gives the same 0 as a watch that reported nothing.
    EXPECT_EQ(daemon->compatibilityStateWithQLXDeviceShouldForce(nullptr, false), 0);
}

// The smaller number wins in each row. A machine without a state contributes 1, "configure" 3 and
// "paired" 4, so "configure" with version state 4 gives 3. A running recovery caps the result at
// 3, which leaves a version state of 2 as it is.
TEST_F(VXPairingDaemonCompatibilityTest, TheCombinedStateTakesTheMoreRestrictive) {
    struct Case {
        const char* name;
        std::optional<std::string> stateName;
        uint16_t version;
        uint16_t expected;
        bool recovering = false;
    };
    const std::vector<Case> cases = {
        {"paired, update needed", "paired", 2, 2},
        {"no state yet, compatible", std::nullopt, 4, 1},
        {"configure, compatible", "configure", 4, 3},
        {"an idle recovery manager changes nothing", "paired", 4, 4},
        {"a running recovery holds a paired watch at configure", "paired", 4, 3, true},
        {"a running recovery never loosens the version's state", "paired", 2, 2, true},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machineIn(c.stateName);
        auto recovery = VXRecoveryManager::init();
        if (c.recovering) {
            // The pending step goes in before the activation, so the recovery has work that keeps
            // it active while the queues drain. The assertion stops the row if it has already
            // ended.
            recovery->addRecoveryStep(VXPendingRecoveryStep::init());
            recovery->setRecoveryActive(true);
            runUntilIdle();
            ASSERT_TRUE(recovery->isRecoveryActive());
        }
        daemon->setActiveRecoveryManager(recovery);
        EXPECT_EQ(daemon->combinedCompatibilityStateWithVersionCompatibilityState(c.version), c.expected);
        // The manager is taken away before the clock moves, so the next row starts with neither
        // this recovery nor its timer.
        daemon->setActiveRecoveryManager(nullptr);
        advance(61);  // the step's minute ends the recovery
    }
}

// States 1 to 4 map to one class each. 0 and the unknown 9 give an empty set instead of falling
// back to a neighbouring state.
TEST_F(VXPairingDaemonCompatibilityTest, TrafficClassesPerState) {
    const std::vector<std::pair<uint16_t, std::set<std::string>>> cases = {
        {0, {}},
        {1, {"com.orvane.qlx.trafficclass.veskaregistry.check"}},
        {2, {"com.orvane.qlx.trafficclass.veskaregistry.update"}},
        {3, {"com.orvane.qlx.trafficclass.veskaregistry.configure"}},
        {4, {"com.orvane.qlx.trafficclass.all"}},
        {9, {}},
    };
    for (const auto& [state, classes] : cases) {
        SCOPED_TRACE(state);
        auto record = VXPairingDaemon::trafficClassesWithCompatibilityState(state);
        EXPECT_EQ(record->trafficClasses(), classes);
        // Only the update state drops what does not match. States 0 and 9 have no classes either,
        // but leave the flag off.
        EXPECT_EQ(record->shouldDropUnmatchingTraffic(), state == 2);
    }
}

TEST_F(VXPairingDaemonCompatibilityTest, SendsFoldARepeatWithinTwoSecondsIntoOneResend) {
    startWithWatch();
    // Forget what the launch sent.
    machine->state()->setLastCompatibilityStateSentToTrovik(0);
    // State, date and pending timer are all reset. A remaining one of them could make the first
    // request for 4 below count as a repeat.
    machine->state()->setLastCompatibilityStateDateSentToTrovik(0);
    onDaemonQueue([&] { daemon->cancelSendCompatibilityState(); });
    const size_t before = modesSent().size();
    // Returns what was sent since the count was taken. The min keeps the start iterator inside the
    // list even if it were shorter than that count.
    auto sent = [&] {
        auto all = modesSent();
        return std::vector<uint32_t>(all.begin() + std::min(before, all.size()), all.end());
    };
    // State 0 is not something the watch can be asked for, so the request ends without a message.
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(0); });
    EXPECT_TRUE(sent().empty());
    // A resend with nothing ever sent sends nothing.
    onDaemonQueue([&] { daemon->_resendCompatibilityState(); });
    EXPECT_TRUE(sent().empty());

    // Counted from the first send at 0 s: the repeat at 1 s arms the timer, 2.9 s still shows one
    // message, and 3.1 s shows two. The two seconds therefore run from the repeat, not from the
    // first send.
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(4); });
    advance(1);
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(4); });
    EXPECT_EQ(sent(), std::vector<uint32_t>{4});
    ASSERT_NE(daemon->trovikSetCompatibilityStateTimer(), nullptr);
    advance(1.9);
    EXPECT_EQ(sent(), std::vector<uint32_t>{4});
    advance(0.2);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(daemon->trovikSetCompatibilityStateTimer(), nullptr);

    // Past the two seconds a repeat goes at once (the resend kept the first date).
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(4); });
    // The first date is now 3.1 s old, so this goes out directly. Had the resend stored its own
    // date, about 0.1 s ago, the request would have been folded again.
    EXPECT_EQ(sent(), (std::vector<uint32_t>{4, 4, 4}));
    // Another state goes at once and cancels a pending resend.
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(4); });
    // The direct send just before renewed the date, so this repeat falls inside the two seconds
    // and arms the timer again.
    ASSERT_NE(daemon->trovikSetCompatibilityStateTimer(), nullptr);
    onDaemonQueue([&] { daemon->requestTrovikTransitionToCompatibilityState(3); });
    EXPECT_EQ(daemon->trovikSetCompatibilityStateTimer(), nullptr);
    // Five seconds are well past the cancelled timer's due time. The list ending in a single 3
    // shows that no late 4 followed it.
    advance(5);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{4, 4, 4, 3}));
    EXPECT_EQ(machine->state()->lastCompatibilityStateSentToTrovik(), 3);
}

TEST_F(VXPairingDaemonCompatibilityTest, TheWatchsModeRequests) {
    startWithWatch("paired");
    onDaemonQueue([&] { machine->resume(); });
    log().clear();
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(4, pairingID); });
    EXPECT_TRUE(log().contains("QIPCPairingModeRequestNormal"));
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(2, pairingID); });
    EXPECT_TRUE(log().containsLine("_enterCompatibilityState ignoring request for compatibility state 2"));
    // A client's number that would wrap into "normal" is refused as itself.
    log().clear();
    // 65540 is 65536 + 4, so cut to 16 bits it would read as 4, the normal mode. The check must
    // run on the full number, and the log line must show it uncut.
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(65540, pairingID); });
    EXPECT_TRUE(log().containsLine("_enterCompatibilityState ignoring request for compatibility state 65540"));
    EXPECT_FALSE(log().contains("QIPCPairingModeRequestNormal"));
    const KQUUID stranger = KQUUID::random();
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(4, stranger); });
    EXPECT_TRUE(log().containsLine("_enterCompatibilityState with unknown device " + stranger.UUIDString() + " ignored"));

    // Configure: outside a pairing it is reported, during a mismatched pairing it aborts.
    machine->state()->setRemotePairingVersion(VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion() + 3);
    // The remote version is now three above the phone's maximum, a mismatch, but the machine is
    // still in "paired", so the request is reported without an abort.
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(3, pairingID); });
    EXPECT_TRUE(log().contains("QIPCPairingModeRequestConfigure"));
    EXPECT_FALSE(log().contains("abortPairingDevicesNotCompatible"));
    // Only the state name changes between the two requests. The log is not cleared, and the line
    // before proved the abort absent, so its appearance belongs to the second request.
    machine->state()->setCurrentStateName("configure");
    onDaemonQueue([&] { daemon->qipcEnterCompatibilityStateWithDeviceID(3, pairingID); });
    EXPECT_TRUE(log().contains("abortPairingDevicesNotCompatible"));
}

// For a remote version of 4 the phone's own version becomes 0 and the properties are pushed. The
// second row expects 4 again after the first left 0, so the change must not outlive the remote
// version that caused it.
TEST_F(VXPairingDaemonCompatibilityTest, TheVersionFourWorkaround) {
    struct Case {
        int64_t remote;
        int64_t legacy;
        bool pushed;
    };
    startWithWatch("paired");
    for (const auto& c : std::vector<Case>{{4, 0, true}, {5, 4, false}}) {
        SCOPED_TRACE(c.remote);
        machine->state()->setRemotePairingVersion(c.remote);
        log().clear();
        onDaemonQueue([&] { daemon->pushVersion4CompatibilityMessageIfNeeded(); });
        EXPECT_EQ(VXPairingCompatibilityVersionInfo::systemVersions()->pairingCompatibilityVersion(), c.legacy);
        EXPECT_EQ(log().contains("Sending properties"), c.pushed);
    }
}

TEST_F(VXPairingDaemonCompatibilityTest, OverrideLinesAndTheDeviceLinkDomainReadOnce) {
    // Set before start() because the daemon reads this domain during the launch. The minimum has
    // no entry and is therefore printed as 0.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.qlx", "pairedMaxCompatibilityVersion", 15);
    start();
    EXPECT_EQ(log().count("Remote compatibility versions have been overridden via defaults at com.orvane.qlx. min: 0  "
                          "max: 15."),
              1u);
    // Read once, told at every call: a later change of the domain is not seen.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.qlx", "pairedMaxCompatibilityVersion", 16);
    onDaemonQueue([&] { daemon->logIfVersionsAreOverridden(); });
    EXPECT_EQ(log().count("Remote compatibility versions have been overridden via defaults at com.orvane.qlx. min: 0  "
                          "max: 15."),
              2u);
    EXPECT_FALSE(log().contains("max: 16."));
    EXPECT_FALSE(log().contains("Local compatibility versions have been overridden"));
    // Unlike the device-link domain, this key is set after the launch and still shows up at the
    // next call. The line gives the built-in value first, then the override.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "minPairingCompatibilityVersion", 8);
    onDaemonQueue([&] { daemon->logIfVersionsAreOverridden(); });
    EXPECT_TRUE(log().contains("Local compatibility versions have been overridden via defaults at "
                               "com.orvane.VeskaRegistry. min: 10->8"));
}

}  // namespace
