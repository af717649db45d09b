// The clients' switch requests, their assertions and the switch history, and
// the daemon's reactions to switch progress.

#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/launch/KQProcessTableTesting.h"
#include "platform/notify/KQKelpra.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"

namespace {

constexpr const char kCapability[] = "B8365B0F-C979-491B-86E3-EBAE195F1755";

class VXPairingDaemonSwitchRequestsTest : public VXPairingDaemonTest {
protected:
    using AssertionAnswer = std::pair<KQErrorRef, std::optional<std::string>>;

    std::vector<AssertionAnswer> assertionRequest(const std::optional<KQUUID>& target, int32_t pid) {
        std::vector<AssertionAnswer> answers;
        onDaemonQueue([&] {
            daemon->qipcSwitchActiveDeviceWithDeviceIDRequestorPIDWithAssertionHandler(
                target, pid, [&](KQErrorRef error, std::optional<std::string> id) { answers.emplace_back(error, id); });
        });
        return answers;
    }
    std::optional<std::vector<std::string>> outstanding() {
        std::optional<std::vector<std::string>> ids;
        KQQueue::main()->async([&] { ids = VXActiveDeviceAssertionManager::sharedInstance()->activeAssertions(); });
        runUntilIdle();
        return ids;
    }
    void progress(VXSwitchProgress value, const KQUUID& switchID) {
        onDaemonQueue([&] { daemon->switchProgressTrackerDidChangeProgressToForSwitchID(nullptr, value, switchID); });
    }
};

TEST_F(VXPairingDaemonSwitchRequestsTest, AutomaticSwitchRefusalsComeInTheirOrder) {
    const KQUUID first = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-000000000001");
    const KQUUID second = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-000000000002");
    struct Watch {
        KQUUID id;
        bool active;
        bool capable;
        int64_t compatibility = 4;
        bool remoteUnpairing = false;
    };
    struct Case {
        const char* name;
        std::vector<Watch> watches;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"no active watch", {{first, false, true}, {second, false, true}}, "No active device"},
        {"not normal", {{first, true, true, 3}, {second, false, true}}, "Active device not in Normal compatibility state"},
        {"remote unpairing", {{first, true, true, 4, true}, {second, false, true}},
         "Active device has started remote unpairing"},
        {"one paired watch without the capability", {{first, true, false}}, "Less then two paired devices"},
        {"the first walked lacks it", {{first, true, false}, {second, false, true}}, "Less then two paired devices"},
        {"the second lacks it", {{first, true, true}, {second, false, false}}, "Not all paired watches have capability"},
        {"allowed", {{first, true, true}, {second, false, true}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto collection = VXMutableDeviceCollection::init();
        for (const auto& w : c.watches) {
            VXDevicePropertyDiffs diffs = {
                {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(true)},
                {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(w.active)},
                {VXDevicePropertyCompatibilityState, VXDevicePropertyDiffType::setValue(w.compatibility)},
                {VXDevicePropertyRemoteUnpairingStarted, VXDevicePropertyDiffType::setValue(w.remoteUnpairing)}};
            if (w.capable)
                diffs[VXDevicePropertyCapabilities] = VXDevicePropertyDiffType::setValue(KQSet{KQValue(std::string(kCapability))});
            collection->applyDiff(*VXDeviceCollectionDiff::initWithDevice(w.id, std::move(diffs), VXDiffChangeType::Update));
        }
        EXPECT_EQ(VXPairingDaemon::magicSwitchRefusalInCollection(collection), c.reason);
    }

    // Refused through the service: error 39 and the reason in the log.
    start();
    std::vector<KQErrorRef> answers;
    onDaemonQueue([&] {
        daemon->qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(
            KQUUID::random(), true, [&](KQErrorRef error) { answers.push_back(error); });
    });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->code(), 39);
    EXPECT_TRUE(log().containsLine("Denying MagicSwitch for reason: (No active device)"));
}

TEST_F(VXPairingDaemonSwitchRequestsTest, AssertionRequestsNameTheProcessAndGrantTheActiveWatchAtOnce) {
    startWithLinkedWatch(VXPairTestWatch(*QLXTestLink::install()), "paired");
    const int32_t known = KQProcessTableTesting::addProcess("settings", "/usr/libexec/settingsd");

    auto answers = assertionRequest(pairingID, known);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, nullptr);
    ASSERT_TRUE(answers[0].second);
    EXPECT_EQ(outstanding(), std::optional<std::vector<std::string>>({*answers[0].second}));
    EXPECT_TRUE(log().contains("settingsd"));
    EXPECT_TRUE(neighbours->trackerRequests.empty());

    // Another watch while this one is pinned: 34, no switch. The unknown process is named "(unknown)".
    const KQUUID other = KQUUID::random();
    answers = assertionRequest(other, 4242);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first->code(), 34);
    EXPECT_FALSE(answers[0].second);
    EXPECT_TRUE(log().containsLine("Denying switching assertion request for pairingID: (" + other.UUIDString() +
                                   "); Existing assertion: (" + pairingID.UUIDString() + ")"));
    EXPECT_TRUE(neighbours->trackerRequests.empty());

    // Given back (by anyone) on the main queue; the asserted state follows.
    bool onMain = false;
    const std::string held = outstanding()->front();
    onDaemonQueue([&] {
        daemon->qipcInvalidateSwitchAssertionWithIdentifierBlock(held, [&](KQErrorRef error) {
            onMain = KQQueue::main()->isCurrent() && !error;
        });
    });
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(outstanding());
}

TEST_F(VXPairingDaemonSwitchRequestsTest, AFailedSwitchReleasesTheAssertionItTook) {
    start();
    // A watch without a record or a slot: the switch fails.
    const auto answers = assertionRequest(KQUUID::random(), 0);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_NE(answers[0].first, nullptr);
    EXPECT_FALSE(answers[0].second);
    EXPECT_TRUE(log().contains("Switching failed; Cancelling assertion: ("));
    EXPECT_TRUE(log().contains("(unknown)"));
    EXPECT_FALSE(outstanding());
}

TEST_F(VXPairingDaemonSwitchRequestsTest, TheAssertedStateHidesAssertionsForNoWatchAndTheHistoryAnswers) {
    start({{"Watch", true, true}});
    std::vector<std::pair<std::optional<KQUUID>, std::optional<KQArray>>> states;
    auto ask = [&] {
        onDaemonQueue([&] {
            daemon->qipcActiveDeviceAssertions(
                [&](std::optional<KQUUID> id, std::optional<KQArray> ids) { states.emplace_back(id, ids); });
        });
    };
    ASSERT_TRUE(takeAssertion(std::nullopt));
    ask();
    KQQueue::main()->async([] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAllAssertions(); });
    const auto pinned = takeAssertion(seeded[0]);
    ask();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[0].first);
    EXPECT_FALSE(states[0].second);
    EXPECT_EQ(states[1].first, std::optional<KQUUID>(seeded[0]));
    ASSERT_TRUE(states[1].second);
    EXPECT_EQ(states[1].second->size(), 1u);

    std::vector<uint64_t> indexes;
    daemon->qipcGetLastSwitchIndex([&](uint64_t index, KQErrorRef error) {
        if (!error) indexes.push_back(index);
    });
    daemon->qipcGetLastSwitchIndex(nullptr);
    EXPECT_EQ(indexes, std::vector<uint64_t>{0});

    std::optional<KQUUID> recorded;
    uint32_t switchIndex = 0;
    daemon->grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        switchIndex = history->switchIndex();
        recorded = history->deviceIDAtSwitchIndex(switchIndex);
    });
    std::optional<KQUUID> answered;
    daemon->qipcDeviceIDAtSwitchIndexWithBlock(switchIndex,
                                               [&](std::optional<KQUUID> id, std::optional<KQDate>) { answered = id; });
    EXPECT_EQ(answered, recorded);
}

TEST_F(VXPairingDaemonSwitchRequestsTest, ProgressTellsThePublisherAndAnArrivalPingsAndAnnouncesUnlessSkipped) {
    KQDeviceTesting::setInternalInstall(true);
    auto link = QLXTestLink::install();
    const KQUUID watch = VXPairTestWatch(*link);
    startWithLinkedWatch(watch, "paired");
    // The watch answers every ping.
    auto peer = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassD::kServiceName);
    auto pong = VXPBPingResponse::init();
    pong->setResponseDate(1);
    peer->replyToRequest(5, 5, pong->data());
    link->addPeer(watch, peer);
    auto publisher = daemon->connectivityPublisher();
    const KQUUID switchID = KQUUID::random();
    int posted = 0;
    auto token = KQKelpra::registerDispatch(VXPairedDeviceRegistryWatchDidBecomeActiveKelpraNotification,
                                            KQQueue::main(), [&](int) { ++posted; });

    progress(VXSwitchProgressStartingSwitch, switchID);
    EXPECT_FALSE(publisher->isConnected());
    progress(VXSwitchProgressConnecting, switchID);
    EXPECT_TRUE(publisher->isConnected());

    progress(VXSwitchProgressSyncing, switchID);
    EXPECT_TRUE(log().containsLine(switchID.UUIDString() + ": Pinging..."));
    EXPECT_TRUE(log().contains(switchID.UUIDString() + ": Trovik URGENT ping time: ("));
    EXPECT_TRUE(log().contains(switchID.UUIDString() + ": Trovik DEFAULT ping time: ("));
    EXPECT_EQ(posted, 1);

    // The switch back after an unpair is not announced, once; the default ping still goes.
    daemon->setActiveRecoveryManager(nullptr);  // a reload names the watch as the switch's target
    onDaemonQueue([&] {
        daemon->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(pairingID, false, 1, nullptr);
    });
    ASSERT_EQ(daemon->switchTargetDevice(), std::optional<KQUUID>(pairingID));
    onDaemonQueue([&] { daemon->setUnpairSwitchbackWatchBecameActiveAlertSkipDeviceID(pairingID); });
    log().clear();
    progress(VXSwitchProgressSyncing, switchID);
    EXPECT_TRUE(log().containsLine(switchID.UUIDString() +
                                   ": Post-unpair switchback, skipping watch-did-become-active alert ping and local "
                                   "notification"));
    EXPECT_FALSE(log().contains("Trovik URGENT"));
    EXPECT_TRUE(log().contains("Trovik DEFAULT ping time"));
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(daemon->unpairSwitchbackWatchBecameActiveAlertSkipDeviceID().has_value());
    KQKelpra::cancel(token);
}

}  // namespace
