/*
 * Drives one controller of the local origin against a scripted media service and checks what it
 * hands to a recording delegate. A test sets up the queue, client and commands of service origin
 * 1, creates the controller, posts change notifications, moves time on with advance and then
 * counts or decodes the recorded messages. Timing carries much of the meaning: changes are
 * gathered for 0.1 s before a set-state message goes out, while get-state, artwork and command
 * requests are answered without that wait. The later tests feed delivery outcomes back in to
 * follow what the controller counts as already sent.
 */
#include <gtest/gtest.h>

#include "daemons/veskamedialinkagent/QOBLinkAgentOriginController.h"
#include "daemons/veskamedialinkagent/tests/QOBMediaLinkTestSupport.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLogTesting.h"

namespace {

// The service content is prepared in SetUp, but the controller stays null until a test creates it,
// so a test can still replace the queue or the delegate's behaviour before the start-up burst
// reads them.
class OriginControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQMediaRemoteTesting::setOrigins({localOrigin(), denOrigin()});
        artwork = testJPEG(600, 400);
        // Item a carries a 600 by 400 JPEG and item b has none. The 3:2 shape gives the artwork
        // tests a height to check as well as a width.
        KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Song A", 10), artwork),
                                           KQNowPlayingContentItem::create("b", playingInfo("Song B", 0))});
        KQMediaRemoteTesting::setClient(1, KQNowPlayingClient{"com.orvane.Music", "Music", 321});
        KQMediaRemoteTesting::setPlaybackState(1, 1);
        KQMediaRemoteTesting::setSupportedCommands(1, KQArray{KQDictionary{{"Command", 0}, {"Enabled", true}}});
        delegate = std::make_shared<QOBRecordingControllerDelegate>();
    }
    void TearDown() override {
        // The controller is released while the environment still exists, and work already queued
        // gets to run before the base class tears down.
        controller.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    // The first item's artwork as the service answers a request of that square size.
    KQData servedArtwork(double side) {
        auto request = KQNowPlayingPlaybackQueueRequest::range(0, 1);
        request.artworkWidth = request.artworkHeight = side;
        // The callback writes to this local by reference, so the queue must be drained before the
        // return. It stays empty when the request fails, the queue has no items or the first item
        // has no artwork.
        KQData out;
        KQMediaRemote::sharedInstance()->requestPlaybackQueueForPlayerPath(
            {localOrigin(), std::nullopt}, request, KQQueue::main(), [&](KQNowPlayingPlaybackQueueRef queue, KQErrorRef) {
                if (queue && !queue->items.empty() && queue->items[0]->artworkData()) out = *queue->items[0]->artworkData();
            });
        runUntilIdle();
        return out;
    }
    // A controller of the local origin whose start-up burst has gone out.
    void start() {
        controller = QOBLinkAgentOriginController::initWithOriginExternalOriginIdentifier(
            QOBOrigin::initWithMediaRemoteOrigin(localOrigin()), QOBLocalOriginIdentifier);
        // The delegate is set before time moves. The first send is due 0.1 s after the start-up
        // changes, so it finds the delegate in place, and one second is ample for it to go out.
        controller->setDelegate(delegate);
        advance(1);
    }
    size_t setStateCount() {
        std::lock_guard lock(delegate->mutex);
        return delegate->setStates.size();
    }
    // Needs at least one recorded message, as back() on an empty vector is undefined. Tests
    // therefore check the count first or rely on start() having sent one.
    QOBRazorezavSetStateMessage lastSetState() {
        std::lock_guard lock(delegate->mutex);
        return delegate->setStates.back();
    }
    std::string lastTitle() {
        // A message without a now-playing part is decoded as empty data. If decoding yields
        // nothing, the title comes back as an empty string instead of failing here.
        auto info = QOBNowPlayingInfoFromProtobuf(lastSetState().nowPlayingInfo.value_or(KQData{}));
        return info ? (*info)[KQNowPlayingInfoTitle].stringValue() : "";
    }
    // The playing item changes by itself (the service tells of content changes).
    void changePlayingItem(KQDictionary info) {
        // The identifier stays "a", so the controller sees the same item with new content, not a
        // move to another item. Item b is listed again because setQueue takes the whole queue.
        KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", std::move(info), artwork),
                                           KQNowPlayingContentItem::create("b", playingInfo("Song B", 0))});
        KQMediaRemoteTesting::post(KQNowPlayingContentItemsChangedNotification, 1, {"a"});
        // Half a second covers the 0.1 s gathering delay, so a resulting message is already
        // recorded on return. This half second also counts as playing time in tests that compare
        // elapsed times.
        advance(0.5);
    }
    void getState(const QOBRazorezavGetStateMessage& request) {
        controller->handleRazorezavGetStateMessage(incoming(QOBMessageTypeGetState, request.protobufData()));
        // Draining the queue does not move time past the gathering delay, so a message seen after
        // this call is a direct answer and not a delayed update.
        runUntilIdle();
    }

    KQData artwork;
    std::shared_ptr<QOBRecordingControllerDelegate> delegate;
    std::shared_ptr<QOBLinkAgentOriginController> controller;
};

TEST_F(OriginControllerTest, StartUpChangesWithin100msGiveOneSetStateWithEveryPart) {
    controller = QOBLinkAgentOriginController::initWithOriginExternalOriginIdentifier(
        QOBOrigin::initWithMediaRemoteOrigin(localOrigin()), QOBLocalOriginIdentifier);
    controller->setDelegate(delegate);
    // Start-up work runs here without time passing. The changes are noted, which shows as non-zero
    // flags, but nothing is sent yet.
    runUntilIdle();
    EXPECT_EQ(setStateCount(), 0u);
    EXPECT_NE(controller->eagerUpdateFlags(), 0u);
    advance(0.099);
    EXPECT_EQ(setStateCount(), 0u);
    // Time now stands at 0.101 s, just past the 0.1 s limit that the 0.099 s check stayed under.
    advance(0.002);
    ASSERT_EQ(setStateCount(), 1u);
    // The flags are cleared by the send, so the next change starts a new wait.
    EXPECT_EQ(controller->eagerUpdateFlags(), 0u);
    auto message = lastSetState();
    EXPECT_EQ(message.originIdentifier, QOBLocalOriginIdentifier);
    EXPECT_EQ(lastTitle(), "Song A");
    // The parts are optional and are dereferenced below, so the test stops here if one is missing.
    ASSERT_TRUE(message.applicationInfo && message.supportedCommands && message.playbackQueue);
    auto app = QOBNowPlayingApplicationInfo::initWithProtobufData(*message.applicationInfo);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->companionBundleIdentifier, "com.orvane.Music");
    EXPECT_EQ(app->processID, 321);
    EXPECT_EQ(app->playbackState, 1u);
    auto queue = QOBPlaybackQueueData::decode(*message.playbackQueue);
    // Messages the controller sends by itself carry a delta queue. Nothing has been delivered so
    // far, yet the identifiers still list the whole queue in order.
    ASSERT_TRUE(queue && queue->isDelta);
    EXPECT_EQ(queue->identifiers, (std::vector<std::string>{"a", "b"}));
    // The playing item came from the system music app.
    auto info = QOBNowPlayingInfoFromProtobuf(*message.nowPlayingInfo);
    EXPECT_TRUE((*info)[KQNowPlayingInfoIsMusicApp].boolValue());
    // With no change pending, further waiting must not bring a second message.
    advance(5);
    EXPECT_EQ(setStateCount(), 1u);
}

TEST_F(OriginControllerTest, ARepeatOfAPendingKindKeepsTheFireTimeAndAnotherKindMovesIt) {
    // Both cases post a first change at 0 s and a second at 0.05 s. A repeat of the same kind
    // leaves the send at 0.1 s; a new kind restarts the wait, which gives 0.05 + 0.1 = 0.15 s.
    struct Case {
        const char* second;
        double sentAfter;  // seconds after the first change
    } cases[] = {{KQNowPlayingSupportedCommandsChangedNotification, 0.1}, {KQNowPlayingApplicationPlaybackStateChangedNotification, 0.15}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        const size_t before = setStateCount();
        // The commands themselves are unchanged; the notification alone is enough to cause a send.
        KQMediaRemoteTesting::post(KQNowPlayingSupportedCommandsChangedNotification, 1);
        advance(0.05);
        KQMediaRemoteTesting::post(c.second, 1);
        // Stops 2 ms before the expected send and then steps 4 ms across it. For 0.15 s the two
        // checks fall at 0.148 s and 0.152 s.
        advance(c.sentAfter - 0.05 - 0.002);
        EXPECT_EQ(setStateCount(), before);
        advance(0.004);
        EXPECT_EQ(setStateCount(), before + 1);
        // Both posts end up in one message, so nothing may follow later.
        advance(1);
        EXPECT_EQ(setStateCount(), before + 1);
    }
}

TEST_F(OriginControllerTest, ElapsedTimeOnlyUpdatesFollowTheDriftAndSilenceLimits) {
    start();
    // Each step builds on the ones before it, since a sent update becomes the reference for the
    // next comparison. The order and the waits must be kept together when a row is changed.
    struct Step {
        double wait;       // seconds before the update
        double elapsed;    // the item's new elapsed time
        double duration;   // 0: none
        const char* title;
        bool sent;
    };
    // The item starts at 10 s of 200 s, playing at rate 1.
    const Step steps[] = {
        {10, 20, 200, "Song A", false},   // as expected
        {10, 30.5, 200, "Song A", false}, // within 5 s of the expected 30
        {5, 20, 200, "Song A", true},     // a seek backwards always goes
        {10, 37, 200, "Song A", true},    // more than 5 s ahead of the expected 30
        {0, 37, 200, "Song B", true},     // a changed title goes at once
        {10, 47, 200, "Song B", false},   // first suppressed update of a run…
        {10, 57, 200, "Song B", false},
        {21, 78.5, 200, "Song B", true},  // …more than 30 s after it, one goes through
    };
    // The 0.5 s inside changePlayingItem adds to each wait. After 20 is sent, 10.5 s pass, so
    // about 30.5 is expected and 37 is 6.5 s ahead. The last row comes 0.5 + 10 + 0.5 + 21 = 32 s
    // after the first suppressed one; its 78.5 is close to the expected time, so the 30 s silence
    // limit is what lets it through.
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.elapsed) + " " + step.title);
        advance(step.wait);
        // Counted after the wait, so that a message sent during the wait is not credited to this
        // update.
        const size_t before = setStateCount();
        changePlayingItem(playingInfo(step.title, step.elapsed, step.duration));
        EXPECT_EQ(setStateCount(), before + (step.sent ? 1 : 0));
    }
    EXPECT_TRUE(log().contains("Suppressing now-playing update with only elapsed time difference"));
    EXPECT_TRUE(log().contains("Allowing now-playing update with only elapsed time difference"));
}

TEST_F(OriginControllerTest, AnItemWithoutDurationIsNoLongerSuppressedPastFiveSeconds) {
    // Replaced before start(), so the start-up message already describes an item whose duration is
    // 0.
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Live", 0, 0), artwork)});
    start();
    advance(4);
    size_t before = setStateCount();
    changePlayingItem(playingInfo("Live", 4, 0));
    EXPECT_EQ(setStateCount(), before);
    advance(2);
    // 6.5 s fits the time that has passed, so drift does not explain this send. Without a duration
    // the suppression ends after five seconds, which is why the update at 4 s was still held back.
    changePlayingItem(playingInfo("Live", 6.5, 0));
    EXPECT_EQ(setStateCount(), before + 1);
}

TEST_F(OriginControllerTest, AChangedArtworkDigestIsSentEvenWithTheSameTimes) {
    // One dictionary serves both queues, so title, times and duration are identical and the
    // artwork bytes are the sole difference.
    const KQDictionary info = playingInfo("Song A", 10);
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", info, artwork)});
    start();
    const size_t before = setStateCount();
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", info, testJPEG(20, 20))});
    KQMediaRemoteTesting::post(KQNowPlayingContentItemArtworkChangedNotification, 1, {"a"});
    advance(0.5);
    EXPECT_EQ(setStateCount(), before + 1);
}

TEST_F(OriginControllerTest, NotificationsOfAnotherOriginChangeNothing) {
    start();
    const size_t before = setStateCount();
    // The queue of origin 1 really changes here. A controller that reacted to a notification of
    // origin 42 would fetch "Other" and send it, so the test does not pass merely because there
    // was nothing new.
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Other", 10), artwork)});
    for (const char* name : {KQNowPlayingContentItemsChangedNotification, KQNowPlayingPlaybackQueueChangedNotification,
                             KQNowPlayingSupportedCommandsChangedNotification, KQNowPlayingApplicationChangedNotification})
        KQMediaRemoteTesting::post(name, 42, {"a"});
    advance(1);
    EXPECT_EQ(setStateCount(), before);
}

TEST_F(OriginControllerTest, AStaleArtworkAnswerIsDropped) {
    start();
    // Holding must begin before the notification, so that the artwork request for item a is the
    // one left unanswered while the queue moves on.
    KQMediaRemoteTesting::setHoldsPlaybackQueueRequests(true);
    KQMediaRemoteTesting::post(KQNowPlayingContentItemArtworkChangedNotification, 1, {"a"});
    runUntilIdle();
    // The refresh transaction stays open as long as its request has no answer.
    EXPECT_EQ(KQOSTransaction::liveNames(), (std::vector<std::string>{"com.orvane.veskamedialinkagent.refresh"}));
    // This affects later requests alone. The one already held stays held, so the fetch for item c
    // can finish first.
    KQMediaRemoteTesting::setHoldsPlaybackQueueRequests(false);
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("c", playingInfo("Song C", 0), testJPEG(8, 8))});
    KQMediaRemoteTesting::post(KQNowPlayingPlaybackQueueChangedNotification, 1);
    advance(0.5);
    EXPECT_EQ(lastTitle(), "Song C");
    const size_t before = setStateCount();
    // The late answer belongs to item a while c is playing. Applying it would put the artwork of
    // one song on another, so it is dropped and no message follows.
    EXPECT_EQ(KQMediaRemoteTesting::releaseHeldPlaybackQueueRequests(), 1u);
    advance(0.5);
    EXPECT_TRUE(log().contains("Skipped updating artwork because item has changed."));
    EXPECT_EQ(setStateCount(), before);
    // A dropped answer must still end its transaction.
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());
}

TEST_F(OriginControllerTest, AFailedQueueRequestKeepsTheStateAndCompletes) {
    start();
    const size_t before = setStateCount();
    // Set before the notification, because the next queue request is the one that fails.
    KQMediaRemoteTesting::failNextPlaybackQueueRequest();
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("z", playingInfo("Song Z", 0))});
    KQMediaRemoteTesting::post(KQNowPlayingPlaybackQueueChangedNotification, 1);
    advance(0.5);
    EXPECT_TRUE(log().contains("Failed to fetch now playing playback queue with error"));
    EXPECT_TRUE(log().contains("Finished fetching now playing info."));
    // The queue's change still goes; the now-playing info stays as it was.
    ASSERT_EQ(setStateCount(), before + 1);
    // The message after the failure still carries the earlier info, so a failed fetch neither
    // clears the title nor shows the new one.
    EXPECT_EQ(lastTitle(), "Song A");
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());
}

TEST_F(OriginControllerTest, GetStateAnswersOnlyWhenADigestDiffers) {
    start();
    const size_t before = setStateCount();
    // A request without digests matches nothing, so it brings the whole state.
    getState({});
    ASSERT_EQ(setStateCount(), before + 1);
    const auto full = lastSetState();
    ASSERT_TRUE(full.nowPlayingInfo && full.applicationInfo && full.supportedCommands && full.playbackQueue);
    auto queue = QOBPlaybackQueueData::decode(*full.playbackQueue);
    ASSERT_TRUE(queue);
    // An answer to a request holds the full queue, unlike the delta in an update the controller
    // sends by itself. The requester may have no earlier state to apply a delta to.
    EXPECT_FALSE(queue->isDelta);
    QOBRazorezavGetStateMessage matching;
    // The digests are taken over the encoded parts of the last answer. The match therefore depends
    // on unchanged state being encoded to the same bytes again.
    matching.nowPlayingInfoDigest = QOBCreateDigestForData(full.nowPlayingInfo);
    matching.applicationInfoDigest = QOBCreateDigestForData(full.applicationInfo);
    matching.supportedCommandsDigest = QOBCreateDigestForData(full.supportedCommands);
    matching.playbackQueueDigest = QOBCreateDigestForData(full.playbackQueue);
    getState(matching);
    EXPECT_EQ(setStateCount(), before + 1);
    auto stale = matching;
    // Three digests still match. A single difference is enough to send all four parts, not just
    // the one that differs.
    stale.supportedCommandsDigest = KQData(32, 0);
    getState(stale);
    ASSERT_EQ(setStateCount(), before + 2);
    const auto answer = lastSetState();
    EXPECT_EQ(answer.nowPlayingInfo, full.nowPlayingInfo);
    EXPECT_EQ(answer.playbackQueue, full.playbackQueue);
    EXPECT_TRUE(answer.applicationInfo && answer.supportedCommands);
    // A malformed request is dropped with a line.
    controller->handleRazorezavGetStateMessage(incoming(QOBMessageTypeGetState, KQData{0x12, 0x40, 0x01}));
    runUntilIdle();
    EXPECT_EQ(setStateCount(), before + 2);
    EXPECT_TRUE(log().contains("Dropping malformed get-state request"));
}

TEST_F(OriginControllerTest, TheServiceFitsStoredArtworkIntoTheRequestedSizeAndKeepsSmallerArtwork) {
    // No controller is involved; this pins down what the service returns, which the artwork test
    // below builds on. Fitting 600 by 400 into 312 gives a height of 400 * 312 / 600 = 208.
    auto served = GRImageSource::createWithData(servedArtwork(312));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->pixelWidth(), 312u);
    EXPECT_EQ(served->pixelHeight(), 208u);
    // At its own size the artwork comes back byte for byte, without being encoded again.
    EXPECT_EQ(servedArtwork(600), artwork);
    const KQData small = testJPEG(20, 20);
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Song A", 10), small)});
    // Artwork smaller than the request is not enlarged.
    EXPECT_EQ(servedArtwork(312), small);
    // Bytes that are no image go as they are.
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Song A", 10), KQData{'n', 'o'})});
    EXPECT_EQ(servedArtwork(312), (KQData{'n', 'o'}));
}

TEST_F(OriginControllerTest, ArtworkGoesAsAJPEGOfAtMost312PixelsAndEmptyArtworkWithoutImage) {
    start();
    controller->handleRazorezavGetArtworkMessage(incoming(QOBMessageTypeGetArtwork, {}));
    runUntilIdle();
    {
        // The lock lasts for this block alone, so the delegate can record the second artwork
        // message further down.
        std::lock_guard lock(delegate->mutex);
        ASSERT_EQ(delegate->artworks.size(), 1u);
        const auto& message = delegate->artworks[0];
        ASSERT_TRUE(message.jpegArtwork);
        auto source = GRImageSource::createWithData(*message.jpegArtwork);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->type(), "type.jpeg");
        EXPECT_EQ(source->pixelWidth(), 312u);
        EXPECT_EQ(source->pixelHeight(), 208u);
        // The service already fit the stored artwork into the 312-pixel request.
        const KQData served = servedArtwork(312);
        EXPECT_EQ(*message.jpegArtwork, QOBLinkAgentOriginController::watchArtworkFromData(served));
        // The digest covers the bytes the service returned, not the stored 600 by 400 image and
        // not the JPEG that is sent.
        EXPECT_EQ(message.originalDigest, QOBCreateDigestForData(served));
        EXPECT_EQ(message.originIdentifier, QOBLocalOriginIdentifier);
    }
    EXPECT_TRUE(log().contains("Resized JPEG from"));

    // Item n has no artwork. The request is still answered, with both the image and its digest
    // left unset, so the requester learns that there is none.
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("n", playingInfo("No Art", 0))});
    KQMediaRemoteTesting::post(KQNowPlayingPlaybackQueueChangedNotification, 1);
    advance(0.5);
    controller->handleRazorezavGetArtworkMessage(incoming(QOBMessageTypeGetArtwork, {}));
    runUntilIdle();
    std::lock_guard lock(delegate->mutex);
    ASSERT_EQ(delegate->artworks.size(), 2u);
    EXPECT_FALSE(delegate->artworks[1].jpegArtwork);
    EXPECT_FALSE(delegate->artworks[1].originalDigest);
}

TEST_F(OriginControllerTest, CommandsSetTheLaunchBitFallBackToTheDestinationAndPassResultsThrough) {
    start();
    KQMediaRemoteTesting::setCommandResult(5, KQArray{int64_t(1), int64_t(3)});
    // Commands 0, 2 and 122 add bit 1 to the application options and command 1 does not. The bit
    // is combined with options from the request: command 2 with 4 gives 4 | 1 = 5. The last row
    // has no bundle identifier, so the target comes from the destination option.
    struct Case {
        uint32_t command;
        std::optional<std::string> bundleID;
        KQDictionary options;
        uint32_t applicationOptions;
        std::string target;
    } cases[] = {
        {0, "com.x.player", {}, 1, "com.x.player"},
        {2, "com.x.player", {}, 1, "com.x.player"},
        {122, "com.x.player", {}, 1, "com.x.player"},
        {1, "com.x.player", {}, 0, "com.x.player"},
        {1, "com.x.player", {{KQNowPlayingCommandOptionSendOptionsNumber, 4}}, 4, "com.x.player"},
        {2, std::nullopt, {{KQNowPlayingCommandOptionSendOptionsNumber, 4}, {KQNowPlayingCommandOptionDestinationAppIdentifier, "com.x.dest"}},
         5, "com.x.dest"},
    };
    // Sent commands and results pile up over the cases, so the index gives both the expected
    // totals and the identifier each reply must name.
    size_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        QOBSendCommandMessage request;
        request.command = c.command;
        request.bundleID = c.bundleID;
        request.options = c.options;
        controller->handleRazorezavCommandRequestMessage(
            incoming(QOBMessageTypeSendCommand, request.protobufData(), "cmd-" + std::to_string(index)));
        runUntilIdle();
        auto sent = KQMediaRemoteTesting::sentCommands();
        ASSERT_EQ(sent.size(), index + 1);
        EXPECT_EQ(sent.back().command, c.command);
        EXPECT_EQ(sent.back().applicationOptions, c.applicationOptions);
        EXPECT_EQ(sent.back().applicationIdentifier, c.target);
        // The service knows the local origin as 1, while the reply below carries
        // QOBLocalOriginIdentifier. The controller has to translate between the two.
        EXPECT_EQ(sent.back().originIdentifier, 1);
        std::lock_guard lock(delegate->mutex);
        ASSERT_EQ(delegate->results.size(), index + 1);
        // A failing command is still answered, with the service's error code and handler statuses
        // passed on unchanged.
        EXPECT_EQ(delegate->results.back().errorCode, 5);
        EXPECT_EQ(delegate->results.back().handlerReturnStatuses, (std::vector<int64_t>{1, 3}));
        EXPECT_EQ(delegate->results.back().originIdentifier, QOBLocalOriginIdentifier);
        EXPECT_EQ(delegate->replyTo.back(), "cmd-" + std::to_string(index));
        ++index;
    }
    EXPECT_TRUE(log().contains("with error code 5, handlerReturnStatuses: [1,3]."));
}

TEST_F(OriginControllerTest, QueueChangesBetweenSendAndDeliveryStayCountedForTheNextDelta) {
    start();
    // The start-up state went as "msg-1"; it awaits its outcome.
    EXPECT_EQ(controller->pendingSendRecordCount(), 1u);
    controller->updatePlaybackQueuePendingRecordsWithIdentifierSuccess("unknown", true);
    // An outcome for an identifier the controller did not send leaves its records alone.
    runUntilIdle();
    EXPECT_EQ(controller->pendingSendRecordCount(), 1u);
    // Nothing counts as sent before a delivery has been confirmed.
    EXPECT_FALSE(controller->playbackQueueSentData());

    // Item b changes before msg-1 is delivered.
    KQMediaRemoteTesting::setQueue(1, {KQNowPlayingContentItem::create("a", playingInfo("Song A", 10), artwork),
                                       KQNowPlayingContentItem::create("b", playingInfo("Song B (live)", 0))});
    KQMediaRemoteTesting::post(KQNowPlayingContentItemsChangedNotification, 1, {"b"});
    // The change to b is noted, but its own message is still waiting for the delay. The outcome of
    // msg-1 thus arrives in between and must not mark b as delivered.
    runUntilIdle();
    controller->updatePlaybackQueuePendingRecordsWithIdentifierSuccess("msg-1", true);
    runUntilIdle();
    EXPECT_TRUE(controller->playbackQueueSentData());
    advance(0.2);
    // The delta compares with what msg-1 delivered: b changed after that and is listed, a did not
    // and is left out.
    auto delta = QOBPlaybackQueueData::decode(*lastSetState().playbackQueue);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->metadata.count("b"), 1u);
    EXPECT_EQ(delta->metadata.count("a"), 0u);

    // That delta's delivery fails: the next one still lists b.
    const auto sentBefore = controller->playbackQueueSentData();
    // The delegate numbers its messages from msg-1, so the message count names the latest one. A
    // failure removes the record but leaves the confirmed state as it was.
    controller->updatePlaybackQueuePendingRecordsWithIdentifierSuccess("msg-" + std::to_string(setStateCount()), false);
    runUntilIdle();
    EXPECT_EQ(controller->playbackQueueSentData(), sentBefore);
    EXPECT_EQ(controller->pendingSendRecordCount(), 0u);
    KQMediaRemoteTesting::post(KQNowPlayingPlaybackQueueChangedNotification, 1);
    advance(0.5);
    auto again = QOBPlaybackQueueData::decode(*lastSetState().playbackQueue);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->metadata.count("b"), 1u);

    // Delivered: b is no longer counted, and an unchanged queue sends no queue part.
    controller->updatePlaybackQueuePendingRecordsWithIdentifierSuccess("msg-" + std::to_string(setStateCount()), true);
    runUntilIdle();
    // A commands change forces a message although the queue is unchanged, which makes the missing
    // queue part visible.
    KQMediaRemoteTesting::post(KQNowPlayingSupportedCommandsChangedNotification, 1);
    advance(0.5);
    EXPECT_FALSE(lastSetState().playbackQueue);
}

TEST_F(OriginControllerTest, NoMessageIdentifierLeavesNoSendRecord) {
    // Set before start(), so the start-up message goes out without an identifier. No outcome could
    // be matched to it, so no record is kept.
    delegate->giveIdentifiers = false;
    start();
    EXPECT_EQ(setStateCount(), 1u);
    EXPECT_EQ(controller->pendingSendRecordCount(), 0u);
}

}  // namespace
