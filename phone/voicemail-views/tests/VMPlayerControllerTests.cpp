/*
 * Runs a VMPlayerController against a scripted player, audio session and device, and checks what
 * it tells its delegate and what state it leaves behind. Most tests start from loaded(), which
 * finishes loading a 20-second message and clears the recorder, so an expected event list holds
 * just what the test itself caused. System events are simulated through the testing helpers or
 * posted as notifications, and the effects are read from the recorder, the session journal, the
 * log and the proximity flag. Order matters: ports and scripted failures have to be in place
 * before the play() or deactivation they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "phone/voicemail-views/MDAudioSession+VoicemailUI.h"
#include "phone/voicemail-views/VMPlayerController.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDPlayer.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXDeviceTesting.h"
#include "platform/ui/UXScreen.h"

namespace {

// Turns callbacks into an ordered list of texts, so one comparison checks both the values and
// their order. The rate callbacks also note the rate the controller holds at that moment, which
// tells whether the new value was stored before or after the call. Time ticks are only counted,
// because they would swamp the list during playback.
struct Recorder : VMPlayerControllerDelegate {
    std::vector<std::string> events;
    int ticks = 0;
    // %g drops trailing zeros and keeps six significant digits, so 1.0f reads "1" and 12.6f reads
    // "12.6" despite the float's rounding error.
    void add(const std::string& what, double value) { events.push_back(what + " " + KQFormat("%g", value)); }
    void playerControllerDidReset(VMPlayerController&) override { events.push_back("reset"); }
    void playerControllerDidChangeToCurrentTime(VMPlayerController&, float) override { ++ticks; }
    void playerControllerDidChangeToDuration(VMPlayerController&, double d) override { add("duration", d); }
    void playerControllerWillChangeToRate(VMPlayerController& c, float r) override { add("will rate", r), add("held", c.rate()); }
    void playerControllerDidChangeToRate(VMPlayerController& c, float r) override { add("did rate", r), add("held", c.rate()); }
    void playerControllerWillChangeToStatus(VMPlayerController&, int64_t s) override { add("will status", s); }
    void playerControllerDidChangeToStatus(VMPlayerController&, int64_t s) override { add("did status", s); }
    void playerControllerWillChangeToTimeControlStatus(VMPlayerController&, int64_t s) override { add("will control", s); }
    void playerControllerDidChangeToTimeControlStatus(VMPlayerController&, int64_t s) override { add("did control", s); }
    void playerControllerWillSeekToTime(VMPlayerController&, float t) override { add("will seek", t); }
    void playerControllerDidSeekToTime(VMPlayerController&, float t) override { add("did seek", t); }
};

class PlayerControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        url = KQURL::fileURLWithPath(root() + "/message.amr");
        // The script is registered under the message's path and must be there before a player item
        // is made from url. Its 20.0 comes back later as the event "duration 20".
        MDPlayerTesting::scriptMedia(url.path(), {20.0, nullptr, 0});
    }
    // A controller with its item loaded and a recorder as delegate.
    VMPlayerControllerRef loaded()
    {
        auto controller = VMPlayerController::initWithURL(url);
        // The delegate is attached before the queue runs, and loading reports only during that
        // run.
        controller->setDelegate(recorder);
        runUntilIdle();
        // Drops the duration and status events of loading, and with them whatever an earlier loop
        // case left in the shared recorder.
        recorder->events.clear();
        return controller;
    }
    // Keeps just the text of each session change, in order, so back() is the latest one.
    std::vector<std::string> journal()
    {
        std::vector<std::string> whats;
        for (const auto& change : MDAudioSessionTesting::journal()) whats.push_back(change.what);
        return whats;
    }
    // A placeholder until SetUp builds the real path from root().
    KQURL url = KQURL::fileURLWithPath("/");
    // Held by the fixture for the whole test, so it can still be read after a controller has been
    // reset.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Uses a controller without a player, so the events can come only from the setters themselves. The
// "held" entries show the store falls between the two calls: 0 during will, 1 during did.
TEST_F(PlayerControllerTest, MirrorSettersTellWillThenStoreThenDidAndNothingForAnEqualValue)
{
    auto controller = VMPlayerController::initWithPlayer(nullptr);
    controller->setDelegate(recorder);
    // A new controller already holds 0 in all three, so these calls are repeats and must stay
    // silent.
    controller->setRate(0);
    controller->setStatus(0);
    controller->setTimeControlStatus(0);
    EXPECT_TRUE(recorder->events.empty());
    controller->setRate(1);
    controller->setStatus(2);
    controller->setTimeControlStatus(1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will rate 1", "held 0", "did rate 1", "held 1", "will status 2",
                                                          "did status 2", "will control 1", "did control 1"}));
    // Without a player or an item the times are not-a-number rather than 0, so callers must test
    // with isnan, since such a value never equals anything.
    EXPECT_TRUE(std::isnan(controller->currentTime())) << "no player";
    EXPECT_TRUE(std::isnan(controller->duration())) << "no item";
}

// 12.6 lands on 13, so the fraction is not simply cut off. The delegate hears 12.6 in both calls,
// and before seekToTime returns, as nothing here runs the queue.
TEST_F(PlayerControllerTest, SeeksToAWholeSecondButReportsTheAskedTimeAtOnce)
{
    auto controller = loaded();
    controller->seekToTime(12.6f);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will seek 12.6", "did seek 12.6"}));
    EXPECT_EQ(MDTimeGetSeconds(controller->player()->currentTime()), 13);
}

TEST_F(PlayerControllerTest, LoadingReportsStatusAndDurationAndPlayFollowsThePlayer)
{
    auto controller = VMPlayerController::initWithURL(url);
    controller->setDelegate(recorder);
    // Loading needs the queue to run, so straight after creation the duration is still unknown.
    EXPECT_TRUE(std::isnan(controller->duration()));
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"duration 20", "will status 1", "did status 1"}));
    recorder->events.clear();
    controller->play();
    EXPECT_TRUE(controller->isAudioSessionActive());
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryVoiceMail);
    // Nothing runs the queue after play(), so the rate and control changes are reported before it
    // returns, the rate first.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will rate 1", "held 0", "did rate 1", "held 1",
                                                          "will control 2", "did control 2"}));
}

// Each case breaks one step that play() depends on. The player must then stay at rate 0 and the
// delegate hear nothing, leaving the log line as the trace of the failure. The log is not cleared
// between cases, but the two lines differ, so one cannot pass for the other.
TEST_F(PlayerControllerTest, AFailedActivationOrCategoryPlaysNothing)
{
    struct Case {
        const char* what;
        bool refuseCategory;
        const char* line;
    } cases[] = {{"activation", false, "Failed to activate voicemail audio session: "},
                 {"category", true, "Failed to set audio category to MDAudioSessionCategoryVoicemail: "}};
    for (const auto& c : cases) {
        // Gives each case a fresh session, so that only its own scripted failure is in force.
        MDAudioSessionTesting::reset();
        // The first argument of failNextSetActive picks the direction that fails: true is
        // activation here, false is deactivation in the next test.
        if (c.refuseCategory)
            MDAudioSessionTesting::refuseCategory(MDAudioSessionCategoryVoiceMail);
        else
            MDAudioSessionTesting::failNextSetActive(true, KQError::make(MDAudioSessionErrorDomain, 7));
        auto controller = loaded();
        controller->play();
        EXPECT_FALSE(controller->isAudioSessionActive()) << c.what;
        EXPECT_EQ(controller->player()->rate(), 0) << c.what;
        EXPECT_TRUE(recorder->events.empty()) << c.what;
        EXPECT_TRUE(log().contains(c.line)) << c.what;
    }
}

// A busy error answers true and any other code, here 42, answers false. Each case checks both log
// lines, so exactly one of them may appear.
TEST_F(PlayerControllerTest, OnlyTheBusyDeactivationFailureCountsAsSuccess)
{
    struct Case {
        int64_t code;
        bool answer;
    } cases[] = {{MDAudioSessionErrorCodeIsBusy, true}, {42, false}};
    auto session = MDAudioSession::sharedInstance();
    for (const auto& c : cases) {
        // Activates first, so there is a session to deactivate when the scripted failure strikes.
        ASSERT_TRUE(session->setActive(true));
        MDAudioSessionTesting::failNextSetActive(false, KQError::make(MDAudioSessionErrorDomain, c.code));
        log().clear();
        EXPECT_EQ(deactivateVoicemailAudioSession(*session), c.answer) << c.code;
        EXPECT_EQ(log().contains("Audio session deactivation was unsucessful, but error code was 560030580 so treating as success"),
                  c.answer);
        EXPECT_EQ(log().contains("Failed to deactivate voicemail audio session"), !c.answer);
    }
    // The last case used up its scripted failure, so this call goes through and the journal shows
    // that other audio is to be notified.
    EXPECT_TRUE(deactivateVoicemailAudioSession(*session));
    EXPECT_EQ(journal().back(), "inactive notify-others");
}

TEST_F(PlayerControllerTest, InterruptionsPauseAndDeactivateAndResumeOnlyWhenAsked)
{
    auto controller = loaded();
    controller->play();
    MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType::Began);
    EXPECT_FALSE(controller->isAudioSessionActive());
    EXPECT_TRUE(controller->isPaused());
    EXPECT_TRUE(log().contains(" is handling <MDAudioSessionInterruptionNotification>"));
    // Inactive, the controller no longer hears the session; activate it again to hear the end.
    controller->activateAudioSession();
    MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType::Ended);
    EXPECT_TRUE(controller->isPaused()) << "no resume option";
    // Here the option is present but 0, while the call before carried none at all. Both must leave
    // the player paused.
    MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType::Ended, 0);
    EXPECT_TRUE(controller->isPaused());
    MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType::Ended,
                                            MDAudioSessionInterruptionOptionShouldResume);
    EXPECT_TRUE(controller->isPlaying());
}

// The receiver turns monitoring on by itself, the speaker only with the screen reader running, and
// headphones not even then. Port and screen reader are set before play(), after which the flag is
// read.
TEST_F(PlayerControllerTest, ProximityFollowsTheReceiverAndTheSpeakerOnlyWithTheScreenReader)
{
    struct Case {
        const char* port;
        bool screenReader, on;
    } cases[] = {{MDAudioSessionPortBuiltInReceiver, false, true},
                 {MDAudioSessionPortBuiltInSpeaker, false, false},
                 {MDAudioSessionPortBuiltInSpeaker, true, true},
                 {MDAudioSessionPortHeadphones, true, false}};
    auto controller = loaded();
    EXPECT_FALSE(controller->shouldEnableProximityMonitoring()) << "no session";
    for (const auto& c : cases) {
        MDAudioSessionTesting::setOutputPorts({c.port});
        UXAccessibilityTesting::setScreenReaderRunning(c.screenReader);
        controller->play();
        EXPECT_EQ(UXDevice::currentDevice()->isProximityMonitoringEnabled(), c.on) << c.port << c.screenReader;
        // Stopping switches monitoring off, so the next case starts from off and cannot inherit a
        // true.
        controller->stop();
        EXPECT_FALSE(UXDevice::currentDevice()->isProximityMonitoringEnabled());
    }
    // This setting lives outside the controller and the fixture, so it is put back by hand.
    UXAccessibilityTesting::setScreenReaderRunning(false);
}

// Playback starts on the speaker, which leaves monitoring off, then the port becomes the receiver.
// Monitoring can turn on only if the posted reason makes the controller look again: reason 3 does,
// while 0, 5, 8 and a notice without a reason do not.
TEST_F(PlayerControllerTest, OnlyRouteChangeReasonsOneToFourUpdateProximity)
{
    struct Case {
        std::optional<uint64_t> reason;
        bool updates;
    } cases[] = {{1, true}, {2, true}, {3, true}, {4, true}, {0, false}, {5, false}, {8, false}, {std::nullopt, false}};
    auto controller = loaded();
    for (const auto& c : cases) {
        MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortBuiltInSpeaker});
        controller->play();
        ASSERT_FALSE(UXDevice::currentDevice()->isProximityMonitoringEnabled());
        MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortBuiltInReceiver});
        MDAudioSessionTesting::postRouteChange(c.reason);
        // The 99 is just a label for the missing reason in a failure message.
        EXPECT_EQ(UXDevice::currentDevice()->isProximityMonitoringEnabled(), c.updates) << c.reason.value_or(99);
        controller->stop();
    }
}

TEST_F(PlayerControllerTest, NearPlaysAndFarPausesOnlyWhileTheSessionIsActive)
{
    MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortBuiltInReceiver});
    auto controller = loaded();
    controller->play();
    // Unlike stop(), pausing keeps the session active, which is why the next near signal can
    // resume playback.
    controller->pause();
    UXDeviceTesting::setProximityState(true);
    EXPECT_TRUE(controller->isPlaying()) << "to the ear";
    UXDeviceTesting::setProximityState(false);
    EXPECT_TRUE(controller->isPaused()) << "away from the ear";
    controller->setAudioSessionActive(false);
    UXDeviceTesting::setProximityState(true);
    EXPECT_TRUE(controller->isPaused()) << "session inactive";
}

TEST_F(PlayerControllerTest, TheEndOrFailureOfTheCurrentItemStopsAndOfAnotherIsIgnored)
{
    auto controller = loaded();
    // Made from the same URL, so a notice about it can be told apart only by the item object, not
    // by its address.
    auto other = MDPlayerItem::playerItemWithURL(url);
    struct Case {
        const char* what;
        const char* name;
    } cases[] = {{"end", MDPlayerItemDidPlayToEndTimeNotification},
                 {"failure", MDPlayerItemFailedToPlayToEndTimeNotification}};
    for (const auto& c : cases) {
        controller->play();
        // Moves off the start, so the position of 0 checked below proves a rewind.
        advance(2);
        KQNotificationCenter::defaultCenter().postNotificationName(c.name, other.get());
        EXPECT_TRUE(controller->isPlaying()) << c.what;
        KQNotificationCenter::defaultCenter().postNotificationName(c.name, controller->player()->currentItem().get());
        EXPECT_TRUE(controller->isPaused()) << c.what;
        EXPECT_FALSE(controller->isAudioSessionActive()) << c.what;
        EXPECT_EQ(MDTimeGetSeconds(controller->player()->currentTime()), 0) << c.what;
    }
    controller->play();
    // Thirty seconds run past the end of the 20-second message, so the player itself posts the
    // notice this time.
    advance(30);
    EXPECT_FALSE(controller->isAudioSessionActive()) << "a real end stops too";

    controller->play();
    MDPlayerTesting::failCurrentItem(controller->player(), KQError::make("PlaybackDomain", 3));
    EXPECT_TRUE(log().contains("Error Domain=PlaybackDomain Code=3"));
    EXPECT_FALSE(controller->isAudioSessionActive());
}

TEST_F(PlayerControllerTest, MediaServicesLostStopsAndResetReachesTheDelegate)
{
    auto controller = loaded();
    controller->play();
    MDAudioSessionTesting::postMediaServicesWereReset();
    // play() has already recorded rate and control events, so only the last entry is compared.
    EXPECT_EQ(recorder->events.back(), "reset");
    MDAudioSessionTesting::postMediaServicesWereLost();
    EXPECT_FALSE(controller->isAudioSessionActive());
    EXPECT_TRUE(controller->isPaused());
}

TEST_F(PlayerControllerTest, NoticesFromAnotherThreadAreHandledOnMain)
{
    auto controller = loaded();
    controller->play();
    KQQueue::serial("elsewhere")->async([] { MDAudioSessionTesting::postMediaServicesWereLost(); });
    // Lets the other queue post and the controller react. Checking earlier would race with the
    // notice.
    runUntilIdle();
    EXPECT_FALSE(controller->isAudioSessionActive());
}

// A tenth of a second holds ten steps of ten milliseconds, and the tick at the start makes eleven.
TEST_F(PlayerControllerTest, TheTimeObserverTicksEveryTenMillisecondsUntilTheControllerGoes)
{
    auto controller = loaded();
    auto player = controller->player();
    controller->play();
    advance(0.1);
    EXPECT_EQ(recorder->ticks, 11) << "once as playback starts, then every ten milliseconds";
    controller.reset();
    // The local reference keeps the player alive without its controller. Playing it directly makes
    // time move again, so an unchanged count means the observer is gone.
    player->play();
    advance(0.1);
    EXPECT_EQ(recorder->ticks, 11);
}

// The player is made here and handed in, so it outlives the controller and its observer counts can
// be read after teardown.
TEST_F(PlayerControllerTest, TeardownDeactivatesAndDropsEveryObservation)
{
    MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortBuiltInReceiver});
    auto player = MDPlayer::playerWithPlayerItem(MDPlayerItem::playerItemWithURL(url));
    auto controller = VMPlayerController::initWithPlayer(player);
    controller->setDelegate(recorder);
    runUntilIdle();
    controller->play();
    ASSERT_TRUE(UXDevice::currentDevice()->isProximityMonitoringEnabled());
    controller.reset();
    EXPECT_EQ(journal().back(), "inactive notify-others");
    EXPECT_FALSE(UXDevice::currentDevice()->isProximityMonitoringEnabled());
    EXPECT_EQ(player->rateObservable().observerCount(), 0u);
    EXPECT_EQ(player->statusObservable().observerCount(), 0u);
    EXPECT_EQ(player->timeControlStatusObservable().observerCount(), 0u);
    EXPECT_EQ(player->currentItem()->durationObservable().observerCount(), 0u);
    // Forgets what teardown itself reported. The pause and the reset notice that follow would each
    // show up if an observation were left.
    recorder->events.clear();
    player->pause();
    MDAudioSessionTesting::postMediaServicesWereReset();
    EXPECT_TRUE(recorder->events.empty());
}

// An equal URL must keep the very same item object, so loading does not start over. Setting none
// removes the item and makes the duration unknown again, and playURL then builds a new one.
TEST_F(PlayerControllerTest, SettingTheSameURLKeepsTheItemAndNoneEmptiesIt)
{
    auto controller = loaded();
    auto item = controller->player()->currentItem();
    controller->setURL(url);
    EXPECT_EQ(controller->player()->currentItem(), item);
    controller->setURL(std::nullopt);
    EXPECT_FALSE(controller->player()->currentItem());
    EXPECT_TRUE(std::isnan(controller->duration()));
    controller->playURL(url);
    EXPECT_TRUE(controller->player()->currentItem());
}

TEST_F(PlayerControllerTest, DescriptionNamesURLSessionAndStatuses)
{
    auto controller = loaded();
    std::string text = controller->description();
    // Searching backwards from position 0 can match only at the start, so 0 means the text begins
    // with this prefix. The address after it differs from run to run, which is why only the prefix
    // and the tail are compared.
    EXPECT_EQ(text.rfind("<VMPlayerController 0x", 0), 0u) << text;
    std::string tail = " url=" + url.absoluteString() + " audioSessionActive=0 status=1 timeControlStatus=0>";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
