/*
 * Drives the shared voicemail player through load, play, pause, failure and reset, and checks what
 * can be seen from outside: its status, notifications, log lines and use of the audio session. The
 * fixture holds the player and counts both the notifications, by name, and the ticks of the time
 * observer that load() installs. The tests steer time themselves: runUntilIdle() lets queued work
 * finish and advance() moves the clock, so the place of an expectation between these calls is part
 * of what it checks. On the receiver a start also waits for the proximity sensor, which the later
 * tests script.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "phone/incall/PHAudioDeviceController.h"
#include "platform/media/MDAudioSession.h"
#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXDeviceTesting.h"

namespace {

class GreetingPlayerTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The callbacks capture this fixture, so the tokens must be kept and removed in TearDown;
        // an observer that stayed registered would write into a destroyed object.
        for (const char* name : {kPHVoicemailPlayerControllerStatusChangedNotification,
                                 kPHVoicemailPlayerControllerRateChangedNotification,
                                 kPHVoicemailPlayerControllerDidStartPlayingNotification,
                                 kPHVoicemailPlayerControllerDidPlayToEndNotification,
                                 PHVoicemailPlayerControllerMediaServicesResetNotification})
            tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, nullptr, [this](const KQNotification& n) { ++posted[n.name]; }));
    }
    void TearDown() override
    {
        for (const auto& t : tokens) KQNotificationCenter::defaultCenter().removeObserver(t);
        // Let go before the environment resets: the player's last release
        // ends its interruption, which must not reach the next test's journal.
        player.reset();
        KQTestEnvironment::TearDown();
    }
    // The media is scripted under its path before the asset is made from that path, so a duration
    // is already there when the player asks for it.
    MDAssetRef asset(const std::string& name, double seconds)
    {
        std::string path = root() + "/" + name;
        MDPlayerTesting::scriptMedia(path, {seconds, nullptr, 0});
        return MDAsset::assetWithURL(KQURL::fileURLWithPath(path));
    }
    void pickReceiver()
    {
        auto receiver = WXAudioSystemTesting::route("Receiver", "r", true, true);
        WXAudioSystemTesting::setBestGuessRoutes({receiver});
        WXAudioSystemTesting::setRoutesForCategoryMode("Voicemail", std::nullopt, {receiver});
        // Clearing comes last: routes cached before the two calls above would otherwise still
        // answer, and the receiver would not be seen as picked.
        PHAudioDeviceController::sharedAudioDeviceController()->clearCachedRoutes();
    }
    // An observer interval of 1/100 second makes ticks a rough clock of played time, about 100 for
    // each second.
    void load(const MDAssetRef& a) { player->loadAudioWithObserverForIntervalUsingBlock(a, MDTimeMake(1, 100), [this](MDTime) { ++ticks; }); }
    std::shared_ptr<PHVoicemailPlayerController> player = PHVoicemailPlayerController::sharedPlayerController();
    // Reading a name that was never posted yields 0, because operator[] inserts a zero count, so
    // tests can compare without looking the name up first.
    std::map<std::string, int> posted;
    std::vector<KQObserverToken> tokens;
    int ticks = 0;
};

TEST_F(GreetingPlayerTest, PlayBeforeALoadDoesNothingAndTakesNoSession)
{
    EXPECT_EQ(player, PHVoicemailPlayerController::sharedPlayerController());
    player->play();
    EXPECT_TRUE(MDAudioSessionTesting::journal().empty());
    EXPECT_FALSE(player->audioPlayer());
    EXPECT_EQ(player->currentTime(), MDTime{});
    player->loadAudioWithObserverForIntervalUsingBlock(nullptr, kMDTimeZero, nullptr);
    EXPECT_EQ(player->status(), 0) << "no asset: nothing";
    // Ending without a successful begin answers false. The log count below covers the whole test
    // up to here, the early play() and the load without an asset included.
    EXPECT_FALSE(player->endInterruption());
    EXPECT_EQ(log().count("INTERRUPT: PHVoicemailPlayerController"), 1u) << "only the first line";
}

TEST_F(GreetingPlayerTest, ALoadResetsDurationPostsStatusAndCountsAsAtTheEnd)
{
    load(asset("a.wav", 5));
    EXPECT_EQ(player->status(), 1);
    EXPECT_EQ(posted[kPHVoicemailPlayerControllerStatusChangedNotification], 1);
    EXPECT_TRUE(MDTimeIsIndefinite(player->duration()));
    EXPECT_TRUE(player->isAtEnd()) << "the indefinite duration counts as 0 seconds";
    EXPECT_TRUE(log().contains("PHVoicemailPlayerController: Loading voicemail asset: "));

    std::vector<double> durations;
    // The first request comes before the duration is known, so its block is kept and runs during
    // runUntilIdle(). The second runs inside the call itself, which is why no further wait stands
    // before the comparison with {5, 5}. The blocks hold durations by reference, so it has to
    // outlive that wait.
    player->currentAssetDurationWithBlock([&](MDTime d) { durations.push_back(MDTimeGetSeconds(d)); });
    EXPECT_TRUE(durations.empty()) << "loaded asynchronously";
    runUntilIdle();
    player->currentAssetDurationWithBlock([&](MDTime d) { durations.push_back(MDTimeGetSeconds(d)); });
    EXPECT_EQ(durations, (std::vector<double>{5, 5})) << "then answered at once";
    // With the duration known, position 0 lies before 5 seconds, so the same position no longer
    // counts as the end.
    EXPECT_FALSE(player->isAtEnd());
}

TEST_F(GreetingPlayerTest, PlaybackTakesTheSessionTellsItsStartAndGivesTheSessionUpAtTheEnd)
{
    load(asset("a.wav", 2));
    player->play();
    // The session is taken inside play() itself, before any queued work has run; isPlaying() is
    // checked only after the wait.
    EXPECT_TRUE(player->interrupted());
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryVoiceMail);
    runUntilIdle();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(posted[kPHVoicemailPlayerControllerRateChangedNotification], 1);
    advance(0.4);
    EXPECT_EQ(posted[kPHVoicemailPlayerControllerDidStartPlayingNotification], 1);
    // 0.4 seconds at 1/100 second make 40 ticks; 39 leaves room for one at the edge.
    EXPECT_GE(ticks, 39);
    // 0.4 + 2 = 2.4 seconds, past the 2-second asset, so the end is reached without a call to
    // pause().
    advance(2);
    EXPECT_EQ(posted[kPHVoicemailPlayerControllerDidPlayToEndNotification], 1);
    EXPECT_FALSE(player->interrupted());
    EXPECT_EQ(MDAudioSessionTesting::journal().back().what, "inactive notify-others");
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(GreetingPlayerTest, ASecondLoadKeepsTheFirstItemPlayingUntilPlaySwapsItIn)
{
    auto first = asset("a.wav", 10), second = asset("b.wav", 10);
    load(first);
    player->play();
    advance(3);
    // Kept to tell the item really in the player from the one loaded next. After the second load,
    // currentAsset() already names the new asset while the player still holds this item, and
    // play() brings the two together.
    auto playing = player->audioPlayer()->currentItem();
    load(second);
    EXPECT_EQ(player->audioPlayer()->currentItem(), playing);
    EXPECT_EQ(MDTimeGetSeconds(player->currentTime()), 0) << "sought back to its start";
    advance(1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->currentAsset(), second);
    player->play();
    EXPECT_EQ(player->audioPlayer()->currentItem(), player->playerItem());
}

TEST_F(GreetingPlayerTest, OnTheReceiverPlaybackWaitsForTheEarOrTwoSeconds)
{
    pickReceiver();
    struct Case {
        const char* what;
        bool near;
        // Pausing during the wait must cancel the pending start. In that case pause() comes at 1
        // second, and at 2.5 seconds nothing plays.
        bool pauseFirst;
        bool plays;
    } cases[] = {{"two seconds", false, false, true}, {"near", true, false, true}, {"paused", false, true, false}};
    for (const auto& c : cases) {
        load(asset("a.wav", 30));
        // The load is settled before play(), so that the wait for the sensor is what holds
        // playback back at 1 second.
        runUntilIdle();
        player->play();
        EXPECT_TRUE(player->isWaitingForProximitySensor()) << c.what;
        EXPECT_TRUE(UXDevice::currentDevice()->isProximityMonitoringEnabled()) << c.what;
        advance(1);
        EXPECT_FALSE(player->isPlaying()) << c.what;
        if (c.near) {
            UXDeviceTesting::setProximityState(true);
            EXPECT_TRUE(player->isPlaying()) << c.what << ": at once";
        }
        if (c.pauseFirst) player->pause();
        // 1 + 1.5 = 2.5 seconds since play(), past the two-second limit. The first case starts by
        // that limit, while the near case has been playing since 1 second.
        advance(1.5);
        EXPECT_EQ(player->isPlaying(), c.plays) << c.what;
        EXPECT_FALSE(player->isWaitingForProximitySensor()) << c.what;
        // The cases share one player and one device, so playback and the sensor are put back
        // before the next case expects a fresh wait.
        player->pause();
        UXDeviceTesting::setProximityState(false);
    }
}

TEST_F(GreetingPlayerTest, APendingStartDoesNotRestartWhatWasPausedAfterANearStart)
{
    pickReceiver();
    load(asset("a.wav", 30));
    runUntilIdle();
    player->play();
    UXDeviceTesting::setProximityState(true);
    ASSERT_TRUE(player->isPlaying());
    // Pausing the inner player goes round the controller's own pause(), so that call cannot be
    // what cancels the pending start. At 2.5 seconds the two-second limit has passed, and the
    // player must still be paused.
    player->audioPlayer()->pause();  // as an interruption would
    advance(2.5);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(GreetingPlayerTest, AMediaServicesResetEmptiesThePlayerAndTheNextLoadMakesANewOne)
{
    load(asset("a.wav", 5));
    runUntilIdle();
    auto first = player->audioPlayer();
    // A failure from another domain is logged and nothing more: the status stays 1 and the player
    // is kept. Only the media services error further down empties it.
    MDPlayerTesting::setStatus(first, MDPlayerStatus::Failed, KQError::make("Other", 1));
    EXPECT_EQ(player->status(), 1) << "another failure leaves the status";
    EXPECT_TRUE(log().contains("PHVoicemailPlayerController encountered an error while loading: "));
    // Going back to Unknown makes the next Failed a change of value again, rather than a repeat of
    // the one already set.
    MDPlayerTesting::setStatus(first, MDPlayerStatus::Unknown);
    MDPlayerTesting::setStatus(first, MDPlayerStatus::Failed,
                               KQError::make(MDErrorDomain, int64_t(MDErrorCode::MediaServicesWereReset)));
    EXPECT_EQ(player->status(), 2);
    EXPECT_FALSE(player->audioPlayer());
    EXPECT_FALSE(player->playerItem());
    EXPECT_EQ(posted[PHVoicemailPlayerControllerMediaServicesResetNotification], 1);
    runUntilIdle();
    load(asset("a.wav", 5));
    ASSERT_TRUE(player->audioPlayer());
    EXPECT_NE(player->audioPlayer(), first);
    EXPECT_EQ(player->status(), 1);
}

TEST_F(GreetingPlayerTest, AnUnknownPlayerStatusIsLoggedAndReadsUnknown)
{
    load(asset("a.wav", 5));
    runUntilIdle();
    // The load has posted status changes of its own, so the check below compares with this count
    // and not with a fixed number.
    int before = posted[kPHVoicemailPlayerControllerStatusChangedNotification];
    // 7 is cast in from outside the named values to reach the fallback, which warns, sets the
    // status to 0 and still posts the change.
    MDPlayerTesting::setStatus(player->audioPlayer(), MDPlayerStatus(7));
    EXPECT_EQ(player->status(), 0);
    EXPECT_TRUE(log().contains("[WARN] PHVoicemailPlayerController encountered an MDPlayerStatus that is not known: 7. "
                               "Setting status to unknown."));
    EXPECT_EQ(posted[kPHVoicemailPlayerControllerStatusChangedNotification], before + 1);
}

TEST_F(GreetingPlayerTest, InterruptionsAnswerWhetherTheSessionWasTakenAndGivenBack)
{
    MDAudioSessionTesting::refuseCategory(MDAudioSessionCategoryVoiceMail);
    EXPECT_FALSE(player->beginInterruption());
    EXPECT_TRUE(log().contains("INTERRUPT: PHVoicemailPlayerController: Failed to set category: "));
    // Lifts the refusal, so that the next attempt gets past the category and fails at activation
    // instead. The two steps log different messages.
    MDAudioSessionTesting::reset();
    MDAudioSessionTesting::failNextSetActive(true, KQError::make(MDAudioSessionErrorDomain, 9));
    EXPECT_FALSE(player->beginInterruption());
    EXPECT_TRUE(log().contains("INTERRUPT: PHVoicemailPlayerController: Failed to begin interruption: "));
    // The scripted failure covered one activation, so the same call now succeeds without another
    // reset.
    EXPECT_TRUE(player->beginInterruption());
    EXPECT_TRUE(log().contains("INTERRUPT: PHVoicemailPlayerController: Successful interruption"));
    MDAudioSessionTesting::failNextSetActive(false, KQError::make(MDAudioSessionErrorDomain, 9));
    EXPECT_FALSE(player->endInterruption());
    EXPECT_FALSE(player->interrupted()) << "cleared either way";
    EXPECT_TRUE(log().contains("INTERRUPT: PHVoicemailPlayerController: Failed to end interruption: "));
}

TEST_F(GreetingPlayerTest, OnlyRouteChangeReasonsOneToFourUpdateProximity)
{
    pickReceiver();
    load(asset("a.wav", 60));
    runUntilIdle();
    player->play();
    UXDeviceTesting::setProximityState(true);
    ASSERT_TRUE(player->isPlaying());
    struct Case {
        std::optional<uint64_t> reason;
        bool updates;
    } cases[] = {{1, true}, {4, true}, {5, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        // Switched off by hand, so that finding monitoring on after the route change proves that
        // an update ran.
        UXDevice::currentDevice()->setProximityMonitoringEnabled(false);
        MDAudioSessionTesting::postRouteChange(c.reason);
        // 99 merely labels the case without a reason in a failure message.
        EXPECT_EQ(UXDevice::currentDevice()->isProximityMonitoringEnabled(), c.updates) << c.reason.value_or(99);
    }
    player->pause();
    EXPECT_FALSE(UXDevice::currentDevice()->isProximityMonitoringEnabled()) << "not playing";
}

}  // namespace
