/*
 * Plays scripted items and real WAV files against a test clock and checks time, status,
 * notifications and the samples written out. An item's duration is unknown until a player has
 * loaded it, so play first waits and starts once queued work has run. After that, advance moves
 * the position, fires observers and renders frames into a memory output. The same fixture covers
 * the queue player, and a separate group checks activation, routes and interruptions of the audio
 * session.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/KZCarLinkAudio.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDItemQueuePlayer.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PlayerTest : public KQTestEnvironment {
protected:
    // A scripted item of `seconds`.
    MDPlayerItemRef item(const std::string& name, double seconds)
    {
        std::string path = root() + "/" + name;
        // The script is registered under the path before the item is made and takes the place of a
        // file, so nothing is written there.
        MDPlayerTesting::scriptMedia(path, {seconds, nullptr, 0});
        return MDPlayerItem::playerItemWithURL(KQURL::fileURLWithPath(path));
    }
};

TEST_F(PlayerTest, TimesKnowZeroInvalidAndIndefinite)
{
    EXPECT_TRUE(MDTimeIsValid(kMDTimeZero));
    EXPECT_FALSE(MDTimeIsValid(kMDTimeInvalid));
    EXPECT_TRUE(MDTimeIsValid(kMDTimeIndefinite));
    EXPECT_TRUE(MDTimeIsIndefinite(kMDTimeIndefinite));
    // An indefinite time counts as valid yet has no number, so checking validity alone does not
    // make its seconds usable.
    EXPECT_TRUE(std::isnan(MDTimeGetSeconds(kMDTimeIndefinite)));
    EXPECT_EQ(MDTimeGetSeconds(MDTimeMake(13, 1)), 13);
    // Rounds to the nearest unit of the timescale; cutting off the fraction would give 12.
    EXPECT_EQ(MDTimeMakeWithSeconds(12.6, 1).value, 13);
}

TEST_F(PlayerTest, PlaybackFollowsTheClockAndPausesAtTheEnd)
{
    auto playerItem = item("a.wav", 3);
    EXPECT_TRUE(MDTimeIsIndefinite(playerItem->duration())) << "unknown until a player takes it";
    auto player = MDPlayer::playerWithPlayerItem(playerItem);
    player->setActionAtItemEnd(MDPlayerActionAtItemEnd::Pause);
    std::vector<std::string> events;
    auto t1 = player->timeControlStatusObservable().addObserver(nullptr, [&](const int64_t&, const int64_t& v, void*) {
        events.push_back("control " + std::to_string(v));
    });
    auto t2 = player->statusObservable().addObserver(nullptr, [&](const int64_t&, const int64_t& v, void*) {
        events.push_back("status " + std::to_string(v));
    });
    // The handler reads the rate when it is called, so the text it records shows whether the
    // player had already stopped by then.
    auto end = KQNotificationCenter::defaultCenter().addObserverForName(
        MDPlayerItemDidPlayToEndTimeNotification, playerItem.get(), nullptr,
        [&](const KQNotification&) { events.push_back("end, rate " + std::to_string(int(player->rate()))); });

    player->play();
    // The item is not loaded yet, so the request to play is remembered and takes effect when the
    // queue runs.
    EXPECT_EQ(player->timeControlStatus(), MDPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
    runUntilIdle();
    EXPECT_EQ(MDTimeGetSeconds(playerItem->duration()), 3);
    EXPECT_EQ(player->timeControlStatus(), MDPlayerTimeControlStatus::Playing);
    advance(1.5);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 1.5);
    player->pause();
    advance(10);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 1.5);
    player->play();
    // 1.5 plus 2 would be 3.5; the position stops at the duration of 3.
    advance(2);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 3);
    // Play waits (1), the player becomes ready, playback runs (2) and pause stops it (0). The
    // second play goes straight to 2 because the item is already loaded. At the end the player
    // pauses before the notification is sent, hence rate 0.
    EXPECT_EQ(events, (std::vector<std::string>{"control 1", "status 1", "control 2", "control 0", "control 2",
                                                "control 0", "end, rate 0"}));
    KQNotificationCenter::defaultCenter().removeObserver(end);
}

TEST_F(PlayerTest, TimeObserversTickWhileTimeMovesAndStopWhenRemoved)
{
    auto player = MDPlayer::playerWithPlayerItem(item("b.wav", 1));
    int ticks = 0, starts = 0;
    double last = -1;
    // Keeps the last reported time as well as the count, so the test can tell which position a
    // tick was for.
    auto periodic = player->addPeriodicTimeObserverForIntervalQueueUsingBlock(MDTimeMake(1, 100), KQQueue::main(),
                                                                              [&](MDTime time) { ++ticks, last = MDTimeGetSeconds(time); });
    auto boundary = player->addBoundaryTimeObserverForTimesQueueUsingBlock({MDTimeMake(1, 3)}, KQQueue::main(),
                                                                            [&] { ++starts; });
    runUntilIdle();
    advance(1);
    EXPECT_EQ(ticks, 0) << "paused: no ticks";
    player->play();
    advance(0.1);
    // Ticks at 0.00, 0.01 and so on up to 0.10 make 11.
    EXPECT_EQ(ticks, 11) << "once as playback starts, then every hundredth";
    EXPECT_EQ(starts, 0);
    // The position goes from 0.1 to 0.4 and passes one third once.
    advance(0.3);
    EXPECT_EQ(starts, 1);
    // Stopping and a jump are each told once, with the time they leave, whatever the ticks' phase.
    player->pause();
    player->seekToTime(MDTimeMake(3, 4));
    runUntilIdle();
    // 41 ticks for 0.00 to 0.40, plus one for the jump.
    EXPECT_EQ(ticks, 42) << "the stop is superseded by the jump that follows it at once";
    EXPECT_DOUBLE_EQ(last, 0.75);
    player->play();
    advance(0.01);
    player->removeTimeObserver(periodic);
    advance(0.1);
    // One tick at 0.75 as playback starts again and one at 0.76. The 0.1 seconds after the removal
    // add none.
    EXPECT_EQ(ticks, 44);
    // The jump back over one third does not count as passing it; only playing forward from 0 to
    // 0.5 does.
    player->seekToTime(kMDTimeZero);
    advance(0.5);
    EXPECT_EQ(starts, 2) << "passing the boundary again after a seek";
}

TEST_F(PlayerTest, AHeldClockKeepsAPlayingPlayerAtItsPositionUntilReleased)
{
    auto playerItem = item("held.wav", 2);
    auto player = MDPlayer::playerWithPlayerItem(playerItem);
    player->setActionAtItemEnd(MDPlayerActionAtItemEnd::Pause);
    int ends = 0, boundaries = 0;
    auto end = KQNotificationCenter::defaultCenter().addObserverForName(
        MDPlayerItemDidPlayToEndTimeNotification, playerItem.get(), nullptr, [&](const KQNotification&) { ++ends; });
    auto boundary = player->addBoundaryTimeObserverForTimesQueueUsingBlock({MDTimeMake(1, 1)}, KQQueue::main(),
                                                                            [&] { ++boundaries; });
    player->play();
    runUntilIdle();
    advance(0.5);
    MDPlayerTesting::holdClock(true);
    // Far longer than the 2 second item, so a clock that was not held would have reached both the
    // boundary and the end.
    advance(5);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 0.5);
    EXPECT_EQ(player->timeControlStatus(), MDPlayerTimeControlStatus::Playing);
    EXPECT_EQ(ends + boundaries, 0) << "neither the end nor a boundary comes while the time stands";
    MDPlayerTesting::holdClock(false);
    // Playback goes on from 0.5 to 0.9; the time spent on hold is not made up.
    advance(0.4);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 0.9);
    EXPECT_EQ(boundaries, 0);
    advance(0.2);
    EXPECT_EQ(boundaries, 1);
    // 1.1 plus 1 passes the end, so the position stays at 2 and the end is told once.
    advance(1);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 2);
    EXPECT_EQ(ends, 1);

    // A hold due at a time of the item comes when playback reaches it, whenever it was asked.
    player->seekToTime(kMDTimeZero);
    player->play();
    advance(0.2);
    // The second argument is a position in the item, not a delay. Playback is at 0.2 when this is
    // called, still runs at 0.7, and stands at 1.5 although the clock moves on by 5.
    MDPlayerTesting::holdClock(true, 1.5);
    advance(0.5);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 0.7);
    advance(5);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(player->currentTime()), 1.5);
    EXPECT_EQ(ends, 1);
    MDPlayerTesting::holdClock(false);
    // 1.5 plus 0.5 reaches the end exactly, and that is enough to send the notification.
    advance(0.5);
    EXPECT_EQ(ends, 2);
    KQNotificationCenter::defaultCenter().removeObserver(end);
}

// A mono 16-bit WAV of `frames` frames at 8000 Hz whose samples count up from 0.
std::string countingWav(const std::string& path, int frames) {
    // Each sample's value is its own frame number, so a rendered sample tells which part of the
    // file it came from. A short ends at 32767, so the numbering holds for at most 32768 frames.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<short>(i);
    sf_writef_short(file, samples.data(), frames);
    // Closing completes the file, and a player must not open it before that. The path is returned
    // so that the call can be nested in making the URL.
    sf_close(file);
    return path;
}

// Reads everything rendered since the last useMemory as 16-bit samples, two bytes each. The check
// for empty keeps memcpy from being handed a null pointer.
std::vector<short> outputSamples() {
    auto bytes = KZCarLinkAudio::memoryOutput();
    std::vector<short> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST_F(PlayerTest, ASoundFileRendersItsFramesAtTheClocksPaceAndExactlyToItsEnd)
{
    // Each call starts with an empty output, so the later parts of this test count from zero
    // again.
    KZCarLinkAudio::useMemory();
    auto player = MDPlayer::playerWithURL(KQURL::fileURLWithPath(countingWav(root() + "/m.wav", 8000)));
    player->setActionAtItemEnd(MDPlayerActionAtItemEnd::Pause);
    runUntilIdle();
    EXPECT_EQ(MDTimeGetSeconds(player->currentItem()->duration()), 1) << "the duration is the file's";
    player->play();
    advance(0.25);
    // A quarter second at 8000 Hz is 2000 frames. The allowance is for a player still running;
    // pausing brings the output to the exact count.
    EXPECT_NEAR(double(outputSamples().size()), 2000, 200) << "frames follow the clock";
    player->pause();
    EXPECT_EQ(outputSamples().size(), 2000u) << "up to the paused position";
    advance(5);
    EXPECT_EQ(outputSamples().size(), 2000u) << "nothing while paused";

    // 0.75 is 450/600, so the seek lands exactly on frame 6000.
    player->seekToTime(MDTimeMakeWithSeconds(0.75, 600));
    player->play();
    advance(2);
    auto samples = outputSamples();
    ASSERT_EQ(samples.size(), 4000u) << "the skipped quarter is never written, the end is";
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(samples[i], short(i));
    // Output index 2000 must hold 6000, the first frame after the seek, which is where the offset
    // of 4000 comes from.
    for (size_t i = 2000; i < 4000; ++i) ASSERT_EQ(samples[i], short(i + 4000)) << "from the seek on";
    EXPECT_EQ(KZCarLinkAudio::framesDropped(), 0u);

    // Muted: silent while muted, the sound resumes where time has got to.
    KZCarLinkAudio::useMemory();
    auto muted = MDPlayer::playerWithURL(KQURL::fileURLWithPath(countingWav(root() + "/q.wav", 8000)));
    runUntilIdle();
    muted->setMuted(true);
    muted->play();
    advance(0.5);
    EXPECT_TRUE(outputSamples().empty());
    EXPECT_NEAR(MDTimeGetSeconds(muted->currentTime()), 0.5, 1e-6);
    muted->setMuted(false);
    advance(0.25);
    samples = outputSamples();
    ASSERT_NEAR(double(samples.size()), 2000, 200);
    // Half a second passed while muted, so sound comes back at frame 0.5 × 8000 = 4000 and not at
    // the start of the file.
    EXPECT_EQ(samples[0], short(4000));
    // Stops this player from adding frames to the output used by the next part.
    muted->pause();

    // A scripted item stays silent.
    KZCarLinkAudio::useMemory();
    auto scripted = MDPlayer::playerWithPlayerItem(item("s.wav", 1));
    scripted->play();
    advance(2);
    EXPECT_TRUE(outputSamples().empty());
}

TEST_F(PlayerTest, AnUnreadableFileFailsTheItemAndThePlayer)
{
    auto player = MDPlayer::playerWithURL(KQURL::fileURLWithPath(root() + "/missing.wav"));
    player->play();
    runUntilIdle();
    EXPECT_EQ(player->status(), MDPlayerStatus::Failed);
    EXPECT_EQ(player->currentItem()->status(), MDPlayerItemStatus::Failed);
    ASSERT_TRUE(player->error());
    // The failure shows in both statuses and the error, while the earlier request to play still
    // stands as waiting.
    EXPECT_EQ(player->timeControlStatus(), MDPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
}

TEST_F(PlayerTest, AssetsLoadTheirDurationAsynchronously)
{
    std::string path = root() + "/c.wav";
    MDPlayerTesting::scriptMedia(path, {4.5, nullptr, 0});
    auto asset = MDAsset::assetWithURL(KQURL::fileURLWithPath(path));
    bool called = false;
    asset->loadValuesAsynchronouslyForKeysCompletionHandler({"duration"}, [&] { called = true; });
    // Checked before the queue runs: the call only begins the load, and the handler comes later.
    EXPECT_EQ(asset->statusOfValueForKeyError("duration"), MDKeyValueStatus::Loading);
    runUntilIdle();
    EXPECT_TRUE(called);
    EXPECT_EQ(asset->statusOfValueForKeyError("duration"), MDKeyValueStatus::Loaded);
    EXPECT_EQ(MDTimeGetSeconds(asset->durationTime()), 4.5);

    auto missing = MDAsset::assetWithURL(KQURL::fileURLWithPath(root() + "/none.wav"));
    // The handler is optional. The result can still be asked for by key afterwards, together with
    // its error.
    missing->loadValuesAsynchronouslyForKeysCompletionHandler({"duration"}, nullptr);
    runUntilIdle();
    KQErrorRef error;
    EXPECT_EQ(missing->statusOfValueForKeyError("duration", &error), MDKeyValueStatus::Failed);
    EXPECT_TRUE(error);
}

using AudioSessionNoticesTest = KQTestEnvironment;

TEST_F(AudioSessionNoticesTest, ActivationCanFailOnceAndDeactivationNotifiesOthers)
{
    auto session = MDAudioSession::sharedInstance();
    auto busy = KQError::make(MDAudioSessionErrorDomain, MDAudioSessionErrorCodeIsBusy);
    // The first argument picks which change fails. Activating therefore still succeeds and leaves
    // the failure waiting for the next deactivation.
    MDAudioSessionTesting::failNextSetActive(false, busy);
    ASSERT_TRUE(session->setActive(true));
    KQErrorRef error;
    EXPECT_FALSE(session->setActiveWithOptions(false, MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation, &error));
    EXPECT_EQ(error, busy);
    EXPECT_TRUE(session->isActive());
    // The same call now succeeds, as the planned failure is used up by one attempt.
    EXPECT_TRUE(session->setActiveWithOptions(false, MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation));
    std::vector<std::string> whats;
    for (const auto& change : MDAudioSessionTesting::journal()) whats.push_back(change.what);
    EXPECT_EQ(whats, (std::vector<std::string>{"active", "failed inactive", "inactive notify-others"}));

    EXPECT_EQ(session->currentRoute().outputs.at(0).portType, MDAudioSessionPortBuiltInSpeaker);
    MDAudioSessionTesting::setOutputPorts({MDAudioSessionPortBuiltInReceiver});
    // The route is read anew on each call, so the session needs no update after the ports change.
    EXPECT_EQ(session->currentRoute().outputs.at(0).portType, MDAudioSessionPortBuiltInReceiver);

    KQDictionary seen;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        MDAudioSessionInterruptionNotification, session.get(), nullptr, [&](const KQNotification& n) { seen = n.userInfo; });
    MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType::Ended, MDAudioSessionInterruptionOptionShouldResume);
    // Read without running the queue, so the handler has already run when postInterruption
    // returns. An ended interruption is type 0, and the option to resume is 1.
    EXPECT_EQ(seen.get(MDAudioSessionInterruptionTypeKey).integerValue(), 0);
    EXPECT_EQ(seen.get(MDAudioSessionInterruptionOptionKey).integerValue(), 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

namespace {

// Uses the fixture from above: unnamed namespaces in one source file are the same namespace, so
// closing and reopening it changes nothing.
TEST_F(PlayerTest, AQueuePlaysItsItemsInOrderAndAdvancesOnlyWhenToldTo)
{
    auto first = item("first.mov", 2), second = item("second.mov", 3), third = item("third.mov", 1);
    auto queue = MDItemQueuePlayer::queuePlayerWithItems({});
    EXPECT_EQ(queue->currentItem(), nullptr);
    queue->insertItemAfterItem(first, nullptr);
    queue->insertItemAfterItem(third, first);
    // Inserting after the first item puts this one ahead of the third, which was added earlier in
    // the same place. A null predecessor was fine for the empty queue.
    queue->insertItemAfterItem(second, first);
    EXPECT_EQ(queue->items(), (std::vector<MDPlayerItemRef>{first, second, third}));
    EXPECT_EQ(queue->player()->currentItem(), first);
    queue->play();
    // Two seconds finish the first item and the rest goes into the second.
    advance(2.5);
    EXPECT_EQ(queue->currentItem(), second) << "advances at the end of the first";
    queue->setActionAtItemEnd(MDPlayerActionAtItemEnd::None);
    // The second item lasts 3 seconds and is about 0.5 in, so this runs past its end.
    advance(3.5);
    EXPECT_EQ(queue->currentItem(), second) << "stays at the end";
    queue->seekToTime(MDTimeMakeWithSeconds(1, 600));
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(queue->currentTime()), 1);
    // Moving on by hand works even though the action at the item's end is None.
    queue->advanceToNextItem();
    EXPECT_EQ(queue->player()->currentItem(), third);
    queue->setMuted(true);
    queue->setAllowsExternalPlayback(false);
    EXPECT_TRUE(queue->isMuted());
    // Settings made on the queue reach the player it wraps.
    EXPECT_FALSE(queue->player()->allowsExternalPlayback());
    auto layer = MDItemQueuePlayerLayer::playerLayerWithPlayer(queue);
    layer->setFrame({0, 0, 135, 169});
    EXPECT_EQ(layer->player(), queue);
    queue->removeAllItems();
    EXPECT_EQ(queue->player()->currentItem(), nullptr);
}

}  // namespace
