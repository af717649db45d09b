#include "daemons/nearfindd/JEQRemoteFindLocally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/dispatch/KQClock.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/launch/KQSpawn.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDAudioSession.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const KQUUID kWatch = *KQUUID::initWithUUIDString("5A1D0E2C-0000-4000-8000-00000000A11C");

// A local client of the finder: gives its identifier and keeps the answers.
class TestClient : public JEQWhereIsMyCompanionConnectionProtocol {
public:
    explicit TestClient(std::string identifier) : identifier_(std::move(identifier)) {}
    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override { reply(identifier_); }
    void playedSound(bool didPlay) override { sounds.push_back(didPlay); }
    void playedSoundAndLED(bool didPlay) override { flashes.push_back(didPlay); }
    std::vector<bool> sounds, flashes;

private:
    std::string identifier_;
};

class FinderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        std::filesystem::create_directories(std::filesystem::path(JEQSeekwellBundlePath()).parent_path());
        std::filesystem::copy(KQ_TEST_SEEKWELL_LIBRARY, JEQSeekwellBundlePath(),
                              std::filesystem::copy_options::recursive);
        link_ = QLXTestLink::install();
        link_->pairWatch(kWatch);
        watch_ = std::make_shared<QLXScriptedPeer>(JEQSeekwellServiceName);
        link_->addPeer(kWatch, watch_);
        finder_ = JEQRemoteFindLocally::init();
        runUntilIdle();
    }
    void TearDown() override {
        for (auto& c : clients_) c->invalidate();
        runUntilIdle();
        finder_.reset();
        runUntilIdle();
        KQSpawnTesting::waitForExits();
        KQTestEnvironment::TearDown();
    }
    double now1970() const { return KQClock::now(KQClockKind::Wall) + 978307200; }
    // The watch asks; answers the phone's didPlay.
    std::optional<bool> watchAsks(bool flash, double age) {
        KQData bytes;
        if (flash) {
            auto r = JEQProtoPlaySoundAndFlashLEDRequest::init();
            r->setTimeStamp(now1970() - age);
            bytes = r->data();
        } else {
            auto r = JEQProtoPlaySoundRequest::init();
            r->setTimeStamp(now1970() - age);
            bytes = r->data();
        }
        const size_t before = watch_->received().size();
        watch_->sendProtobuf(flash ? JEQPlaySoundAndFlashMessageType : JEQPlaySoundMessageType, bytes);
        runUntilIdle();
        const auto received = watch_->received();
        if (received.size() <= before || !received.back().isResponse) return std::nullopt;
        if (flash) return JEQProtoDidPlaySoundAndFlashLEDResponse::initWithData(received.back().payload)->didPlay();
        return JEQProtoDidPlaySoundResponse::initWithData(received.back().payload)->didPlay();
    }
    std::shared_ptr<TestClient> connectClient(const std::string& identifier, int32_t pid, bool entitled,
                                              std::shared_ptr<KQQIPCConnection>* out = nullptr) {
        KQDictionary entitlements;
        if (entitled) entitlements.set(JEQFindLocalDeviceEntitlementName, true);
        auto connection = KQQIPCTesting::connectAs(JEQFindLocalDeviceServerName,
                                                   KQPeerIdentity::withBundleIdentifier(identifier, entitlements, pid));
        auto client = std::make_shared<TestClient>(identifier);
        connection->setRemoteObjectInterface(JEQSeekwellControllerQIPCInterface());
        connection->setExportedInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
        connection->setExportedObject(std::static_pointer_cast<JEQWhereIsMyCompanionConnectionProtocol>(client));
        connection->resume();
        clients_.push_back(connection);
        if (out) *out = connection;
        runUntilIdle();
        return client;
    }
    size_t torchToggles() const { return KQCaptureDeviceTesting::torchModes().size(); }

    std::shared_ptr<QLXTestLink> link_;
    std::shared_ptr<QLXScriptedPeer> watch_;
    std::shared_ptr<JEQRemoteFindLocally> finder_;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients_;
};

TEST_F(FinderTest, AFreshRequestPlaysAndAnOldOneIsAnsweredNo) {
    EXPECT_TRUE(log().contains("########### SETUP COMP-SIDE DAEMON"));
    const struct {
        double age;
        bool plays;
    } cases[] = {{0, true}, {29.9, true}, {-60, true}, {30, false}, {45, false}};
    size_t plays = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(watchAsks(false, c.age), c.plays) << c.age;
        plays += c.plays;
        EXPECT_EQ(MDQueuePlayerTesting::plays().size(), plays) << c.age;
        const auto send = JEQSeekwellTesting::sends().back();
        EXPECT_EQ(send.type, JEQPlaySoundMessageType);
        EXPECT_TRUE(send.isResponse);
        EXPECT_EQ(send.priority, 300);
        EXPECT_FALSE(send.expectsResponse);
        EXPECT_EQ(send.retryCount, 0);
        EXPECT_EQ(send.retryInterval, 0);
    }
    EXPECT_TRUE(log().contains("########### Dropped (Sound); too old."));
    const auto play = MDQueuePlayerTesting::plays().back();
    EXPECT_EQ(play.clientName, "LocatePhone");
    EXPECT_EQ(play.category, MDAudioSessionCategorySeekwellPhone);
    EXPECT_EQ(play.priority, 10);
    EXPECT_NE(play.session, "shared");
    // Nothing flashes for the sound alone.
    EXPECT_EQ(torchToggles(), 0u);
}

TEST_F(FinderTest, TheSoundPlaysOnceAndEndsOnItsEndOrAnInterruption) {
    ASSERT_EQ(watchAsks(false, 0), true);
    auto player = finder_->avQueuePlayer();
    ASSERT_TRUE(player && player->isPlaying());
    ASSERT_GT(player->duration(), 0);
    advance(player->duration() + 0.1);
    runUntilIdle();
    EXPECT_FALSE(finder_->avQueuePlayer());
    EXPECT_TRUE(log().contains("Playback state changed: MDPlayerItemDidPlayToEndTimeNotification"));

    // A second request replaces the player and starts over; an interruption ends it.
    ASSERT_EQ(watchAsks(false, 0), true);
    ASSERT_EQ(watchAsks(false, 0), true);
    EXPECT_EQ(MDQueuePlayerTesting::playingCount(), 1u);
    MDQueuePlayerTesting::interruptPlaying();
    runUntilIdle();
    EXPECT_FALSE(finder_->avQueuePlayer());
    EXPECT_EQ(MDQueuePlayerTesting::playingCount(), 0u);

    // A sound asked for while the last one's end is still being handled keeps its own observers.
    ASSERT_EQ(watchAsks(false, 0), true);
    auto ending = finder_->avQueuePlayer();
    finder_->playbackStateChanged(KQNotification{MDPlayerItemDidPlayToEndTimeNotification, ending.get(), ending});
    ASSERT_TRUE(finder_->_playFindLocallySound());
    runUntilIdle();
    const size_t heard = log().count("Playback state changed: ");
    advance(finder_->avQueuePlayer()->duration() + 0.1);
    runUntilIdle();
    EXPECT_FALSE(finder_->avQueuePlayer()) << "the new player's end was heard";
    EXPECT_EQ(log().count("Playback state changed: "), heard + 1);

    // In a video call the sound yields a little.
    WXTelephonyTesting::addCall("+15550100", false, true, WXCallStatus::Active);
    runUntilIdle();
    ASSERT_EQ(watchAsks(false, 0), true);
    EXPECT_EQ(MDQueuePlayerTesting::plays().back().priority, 9);
    EXPECT_TRUE(log().contains("User is in a Ocutel Video Call."));
}

TEST_F(FinderTest, ARefusedAudioCategoryOrAMissingSoundAnswersNo) {
    MDAudioSessionTesting::refuseCategory(MDAudioSessionCategorySeekwellPhone);
    EXPECT_EQ(watchAsks(false, 0), false);
    EXPECT_TRUE(log().contains("Unable to Category MDAudioSessionCategorySeekwellPhone"));
    MDAudioSessionTesting::reset();
    std::filesystem::remove(JEQSeekwellBundlePath() + "/ping.aiff");
    EXPECT_EQ(watchAsks(false, 0), false);
    EXPECT_TRUE(MDQueuePlayerTesting::plays().empty());
}

TEST_F(FinderTest, FlashRunsOnlyWhenLockedAndAddsTenTogglesPerRequestToOneTimer) {
    KQHomeScreenTesting::setLocked(true);
    ASSERT_EQ(watchAsks(true, 0), true);
    ASSERT_TRUE(finder_->flashScheduler());
    const auto timer = finder_->flashScheduler();
    advance(1);
    ASSERT_EQ(watchAsks(true, 0), true);
    EXPECT_EQ(finder_->flashScheduler(), timer);
    advance(5);
    runUntilIdle();
    EXPECT_FALSE(finder_->flashScheduler());
    EXPECT_FALSE(finder_->flashEnabled());
    auto modes = KQCaptureDeviceTesting::torchModes();
    ASSERT_EQ(modes.size(), 21u);  // 20 toggles and the clearing
    EXPECT_EQ(modes.back(), KQCaptureTorchMode::Off);
    EXPECT_TRUE(log().contains("########### Cleared Flash"));
    const auto send = JEQSeekwellTesting::sends().back();
    EXPECT_EQ(send.type, JEQPlaySoundAndFlashMessageType);
    EXPECT_TRUE(send.isResponse);
    EXPECT_EQ(send.priority, 300);

    // The helper ran from its fixed path, with no arguments.
    KQSpawnTesting::waitForExits();
    const auto spawned = KQSpawnTesting::records();
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0].path, JEQFindMeHelperPath());
    EXPECT_TRUE(spawned[0].arguments.empty());
    EXPECT_EQ(spawned[0].exitStatus, 0);

    // Unlocked, or with the camera or the video-call app in front: sound, no flash.
    const size_t toggles = torchToggles();
    KQHomeScreenTesting::setLocked(false);
    EXPECT_EQ(watchAsks(true, 0), true);
    KQHomeScreenTesting::setLocked(true);
    for (const char* front : {JEQCameraApplication, JEQVideoCallApplication}) {
        KQHomeScreenService::applicationCameToFront(front);
        EXPECT_EQ(watchAsks(true, 0), true) << front;
    }
    advance(3);
    EXPECT_EQ(torchToggles(), toggles);
    EXPECT_FALSE(finder_->flashScheduler());
}

TEST_F(FinderTest, ACallChangeStopsSoundAndTorchAndALaterRequestStartsAgain) {
    KQHomeScreenTesting::setLocked(true);
    ASSERT_EQ(watchAsks(true, 0), true);
    advance(0.5);
    ASSERT_TRUE(finder_->flashScheduler());
    auto call = WXTelephonyTesting::addCall("+15550100", false, false, WXCallStatus::Ringing);
    WXTelephonyTesting::setCallStatus(call, WXCallStatus::Ringing);
    runUntilIdle();
    EXPECT_FALSE(finder_->flashScheduler());
    EXPECT_FALSE(finder_->avQueuePlayer());
    EXPECT_EQ(finder_->flashCount(), 0);
    EXPECT_EQ(KQCaptureDeviceTesting::torchModes().back(), KQCaptureTorchMode::Off);
    WXTelephonyTesting::setCallStatus(call, WXCallStatus::Idle);
    runUntilIdle();
    ASSERT_EQ(watchAsks(true, 0), true);
    EXPECT_TRUE(finder_->flashScheduler());

    // Without a torch the run still counts down, and says so.
    KQCaptureDeviceTesting::setHasTorch(false);
    advance(3);
    EXPECT_TRUE(log().contains("########### No Torch!"));
    EXPECT_FALSE(finder_->flashScheduler());
}

TEST_F(FinderTest, OnlyEntitledClientsAreServedAndTheWatchsAnswerReachesTheClientThatAsked) {
    watch_->onProtobuf(JEQPlaySoundMessageType, [](QLXScriptedPeer& peer, const QLXPeerMessage& message) {
        auto r = JEQProtoDidPlaySoundResponse::init();
        r->setDidPlay(true);
        peer.replyProtobuf(message, JEQPlaySoundMessageType, r->data());
    });
    // A connection is made with its first call.
    std::shared_ptr<KQQIPCConnection> strangerConnection, firstConnection, secondConnection;
    auto stranger = connectClient("com.example.stranger", 70, false, &strangerConnection);
    strangerConnection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
    runUntilIdle();
    EXPECT_TRUE(log().contains("########### Warning: Missing entitlement to play sounds on Companion."));
    EXPECT_TRUE(finder_->localConnections().empty());
    EXPECT_TRUE(watch_->received().empty());

    auto first = connectClient("com.example.first", 71, true, &firstConnection);
    auto second = connectClient("com.example.second", 72, true, &secondConnection);
    firstConnection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
    runUntilIdle();
    EXPECT_TRUE(log().contains("########### Added application: com.example.first with process ID: 71"));
    const auto asked = watch_->received().back();
    EXPECT_FALSE(asked.isResponse);
    EXPECT_EQ(asked.priority, 300);
    auto request = JEQProtoPlaySoundRequest::initWithData(asked.payload);
    ASSERT_TRUE(request);
    EXPECT_NEAR(request->timeStamp(), now1970(), 1);
    const auto send = JEQSeekwellTesting::sends().back();
    EXPECT_EQ(send.retryCount, 1);
    EXPECT_EQ(send.retryInterval, 0.25);
    EXPECT_FALSE(send.expectsResponse);
    EXPECT_EQ(first->sounds, std::vector<bool>{true});

    // The second client asks: the answer is its own, not the first connected client's.
    secondConnection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
    runUntilIdle();
    EXPECT_EQ(finder_->localConnections().size(), 2u);
    EXPECT_EQ(second->sounds, std::vector<bool>{true});
    EXPECT_EQ(first->sounds, std::vector<bool>{true});

    // The asker gone before the watch answers, the answer falls back to a connected client.
    std::optional<QLXPeerMessage> held;
    watch_->onProtobuf(JEQPlaySoundMessageType, [&](QLXScriptedPeer&, const QLXPeerMessage& message) { held = message; });
    firstConnection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
    runUntilIdle();
    ASSERT_TRUE(held);
    firstConnection->invalidate();
    runUntilIdle();
    EXPECT_TRUE(log().contains("########### Invalidate process ID: 71"));
    EXPECT_EQ(finder_->localConnections().size(), 1u);
    auto r = JEQProtoDidPlaySoundResponse::init();
    r->setDidPlay(false);
    watch_->replyProtobuf(*held, JEQPlaySoundMessageType, r->data());
    runUntilIdle();
    EXPECT_EQ(second->sounds, (std::vector<bool>{true, false}));
    EXPECT_EQ(first->sounds, std::vector<bool>{true});
    EXPECT_TRUE(stranger->sounds.empty());
}

// A client asks far faster than the main queue takes its requests: past its bound the rest are answered
// NO (and counted in the log), never queued; the daemon goes on answering it, and another client's
// requests are not its to bound.
TEST_F(FinderTest, AClientPastItsBoundOfWaitingRequestsIsAnsweredNoAndTheDaemonStillAnswers) {
    watch_->onProtobuf(JEQPlaySoundMessageType, [](QLXScriptedPeer& peer, const QLXPeerMessage& message) {
        auto r = JEQProtoDidPlaySoundResponse::init();
        r->setDidPlay(true);
        peer.replyProtobuf(message, JEQPlaySoundMessageType, r->data());
    });
    std::shared_ptr<KQQIPCConnection> busyConnection, otherConnection;
    auto busy = connectClient("com.example.busy", 71, true, &busyConnection);
    auto other = connectClient("com.example.other", 72, true, &otherConnection);
    auto ask = [](const std::shared_ptr<KQQIPCConnection>& c, bool flash) {
        auto proxy = c->remoteObjectProxy<JEQSeekwellController>();
        flash ? proxy->playSoundAndFlashRemotely() : proxy->playSoundRemotely();
    };
    // Connected by their first calls.
    ask(busyConnection, false);
    ask(otherConnection, true);
    runUntilIdle();
    ASSERT_EQ(busy->sounds, std::vector<bool>{true});
    const size_t before = watch_->received().size();

    constexpr int64_t kExcess = 10;
    for (int64_t i = 0; i < JEQClientWaitingLimit + kExcess; ++i) {
        ask(busyConnection, false);
        if (i < 2) ask(otherConnection, true);
    }
    ask(busyConnection, true);
    runUntilIdle();
    const auto count = [](const std::vector<bool>& answers, bool value) { return std::count(answers.begin(), answers.end(), value); };
    EXPECT_EQ(count(busy->sounds, false), kExcess);
    EXPECT_EQ(count(busy->sounds, true), JEQClientWaitingLimit + 1);
    EXPECT_EQ(busy->flashes, std::vector<bool>{false});
    EXPECT_EQ(watch_->received().size(), before + size_t(JEQClientWaitingLimit) + 2);
    ask(busyConnection, false);
    runUntilIdle();
    EXPECT_EQ(count(busy->sounds, true), JEQClientWaitingLimit + 2);
    EXPECT_EQ(watch_->received().size(), before + size_t(JEQClientWaitingLimit) + 3);

    // A second burst within the window: the first refusal of all was told at once, the rest of both
    // bursts are one count when the window is over, never a line a burst.
    for (int64_t i = 0; i < JEQClientWaitingLimit + kExcess; ++i) ask(busyConnection, false);
    runUntilIdle();
    EXPECT_EQ(count(busy->sounds, false), 2 * kExcess);
    const auto refusals = [&] {
        std::vector<std::string> told;
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error))
            if (line.fullText.rfind("Refused a request of process ID 71:", 0) == 0) told.push_back(line.fullText);
        return told;
    };
    EXPECT_EQ(refusals(),
              std::vector<std::string>{"Refused a request of process ID 71: 64 of its requests were waiting already"});
    advance(KQCallerLineWindowSeconds);
    EXPECT_EQ(refusals().size(), 2u);
    EXPECT_NE(refusals().back().find("(20 times since the last such line)"), std::string::npos) << refusals().back();
    EXPECT_FALSE(log().contains("process ID 72:"));
}

// Any process may connect as often as it likes: 20,000 connections without the entitlement leave the
// daemon's start-up line in its log and add a few lines to it, each kind of refusal line counted.
TEST_F(FinderTest, TwentyThousandRefusedConnectionsLeaveTheStartUpLineAndAddAFewLines) {
    // A daemon started afresh with its file log, as the launch host starts it.
    finder_.reset();
    runUntilIdle();
    const std::string path = pathUnderRoot("/var/log/nearfindd.log");
    ASSERT_TRUE(KQLogAddFileSink(path));
    finder_ = JEQRemoteFindLocally::init();
    runUntilIdle();
    constexpr int kConnections = 20000;
    std::vector<std::shared_ptr<KQQIPCConnection>> batch;
    for (int i = 0; i < kConnections; ++i) {
        auto connection = KQQIPCTesting::connectAs(JEQFindLocalDeviceServerName,
                                                   KQPeerIdentity::withBundleIdentifier("com.example.stranger", {}));
        connection->setRemoteObjectInterface(JEQSeekwellControllerQIPCInterface());
        connection->resume();
        connection->remoteObjectProxy<JEQSeekwellController>()->playSoundRemotely();
        batch.push_back(connection);
        if (batch.size() == 500 || i == kConnections - 1) {
            runUntilIdle();
            for (auto& c : batch) c->invalidate();
            batch.clear();
        }
    }
    runUntilIdle();
    advance(KQCallerLineWindowSeconds);
    KQLogRemoveFileSink(path);

    const std::string text = readFile("/var/log/nearfindd.log").value_or("");
    EXPECT_NE(text.find("########### SETUP COMP-SIDE DAEMON"), std::string::npos) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 8) << text;
    const std::string rest = " (" + std::to_string(kConnections - 1) + " times since the last such line)";
    EXPECT_NE(text.find("Missing entitlement to play sounds on Companion." + rest), std::string::npos) << text;
    EXPECT_NE(text.find("refused a connection to " + std::string(JEQFindLocalDeviceServerName)), std::string::npos)
        << text;
    EXPECT_EQ(log().count("Missing entitlement to play sounds on Companion."), size_t(kConnections) + 1);
    EXPECT_TRUE(watch_->received().empty());
}

}  // namespace
