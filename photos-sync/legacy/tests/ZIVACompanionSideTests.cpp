/*
 * Runs the phone side of the legacy protocol against a simulated watch on a test device link. The
 * fixture fills a photo library first, then pairs the watch and starts the side, and the tests
 * move a simulated clock with advance or drain queued work with runUntilIdle before they look at
 * results. Outcomes are read from four places: the messages the watch recorded, the coordinator's
 * events, the log, and the files and state on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "photos-sync/legacy/ZIVACompanionSide.h"
#include "photos-sync/legacy/ZIVASyncState.h"
#include "photos-sync/library/KQData+Extras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

// A watch of the legacy protocol: it takes the phone's sync-needed messages
// and files, keeps the phone's answers by the request they answer, and asks.
class LegacyWatch : public QLXPeer {
public:
    using QLXPeer::QLXPeer;
    std::vector<QLXPeerMessage> syncNeeded, files;
    // Keyed by the identifier that ask returned, so a test can match an answer to its request even
    // after several exchanges.
    std::map<std::string, QLXPeerMessage> answers;

    // A null body goes out as an empty payload, which is how the sync-finished message is sent
    // below.
    std::string ask(uint16_t id, const std::shared_ptr<WPCodable>& body, bool expectsResponse = true) {
        return sendData(ZEKRequestFrame(id, 0, body ? body->data() : KQData{}), {}, expectsResponse);
    }
    template <class T>
    std::shared_ptr<T> answer(const std::string& identifier) const {
        // Gives null both when no answer came and when its frame does not parse, so tests assert
        // the pointer before they read a field.
        auto found = answers.find(identifier);
        if (found == answers.end()) return nullptr;
        auto frame = ZEKParseResponseFrame(found->second.payload);
        return frame ? T::initWithData(frame->body) : nullptr;
    }

protected:
    void didReceive(const QLXPeerMessage& message) override {
        acknowledge(message);
        // The order of the checks sorts the traffic: files first, then whatever answers an earlier
        // request, and last the phone's own requests, of which just message 3 is kept. Another
        // message id is acknowledged and then dropped.
        if (message.kind == QLXPeerMessageKind::Resource) files.push_back(message);
        else if (!message.incomingResponseIdentifier.empty()) answers[message.incomingResponseIdentifier] = message;
        else if (auto frame = ZEKParseRequestFrame(message.payload); frame && frame->messageID == ZIVALegacySyncNeededMessageID)
            syncNeeded.push_back(message);
    }
};

class CompanionSideTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        writeFile("/photos/p.jpg", ziva_test::jpeg(64, 48));
        std::filesystem::create_directories(ZIVASyncCacheDirectory());
        coordinator = XTYTestCoordinator::initWithServiceName(ZIVASyncClientServiceName);
        advance(120);  // decisions are spaced from a start of 0
    }
    void TearDown() override {
        // The side goes first, and its queued work is drained while the link, the coordinator and
        // the base fixture still exist.
        side.reset();
        runUntilIdle();
        VXPairedWatchTest::TearDown();
    }
    // Installs a fresh link and a fresh LegacyWatch, so a second call within one test starts with
    // empty recordings. The major version decides the protocol: 3 gives the legacy one, 4 the
    // newer one.
    void startWatch(int64_t majorVersion) {
        link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.operatingSystemVersion.majorVersion = majorVersion;
        link->pairWatch(linkWatch, properties, {.makeDefault = true, .linkUp = true});
        watch = std::make_shared<LegacyWatch>(ZIVAPhotosServiceIdentifier);
        link->addPeer(linkWatch, watch);
    }
    // The favourites (the default synced album) with `count` photos, oldest first.
    std::vector<KQUUID> favourites(size_t count, const std::set<size_t>& withoutImage = {}, std::optional<size_t> live = std::nullopt) {
        std::vector<KQUUID> uuids;
        std::vector<std::string> texts;
        for (size_t i = 0; i < count; ++i) {
            PXAssetProperties p;
            uuids.push_back(KQUUID::random());
            p.uuid = uuids.back().UUIDString();
            // Creation times rise by one second per photo, which fixes both the order and the
            // expected list dates: photo 50 is created at 1050 s and appears in the list as
            // 1050000 ms.
            p.creationDate = KQDate(1000.0 + static_cast<double>(i));
            // A photo without an image path is still part of the album and of the list; it fails
            // later, when its image is requested.
            if (!withoutImage.count(i)) p.imagePath = pathUnderRoot("/photos/p.jpg");
            // An empty optional equals no index, so without the argument no photo becomes a live
            // photo.
            if (live == i) {
                p.mediaSubtypes = PXAssetMediaSubtypePhotoLive;
                // The first two numbers return in the video file's metadata, 0.5 as "sdt" and 1.5
                // as "vd".
                p.livePhoto = PXLivePhotoProperties{0.5, 1.5, 1};
                p.videoPath = pathUnderRoot("/photos/live.mov");
                EXPECT_TRUE(MDTesting::writeTestVideo(*p.videoPath, 64, 48, 3, 10));
            }
            PXPhotoLibraryTesting::addAsset(p);
            texts.push_back(p.uuid);
        }
        PXPhotoLibraryTesting::addCollection(KQUUID::random().UUIDString(), PXAssetCollectionType::SmartAlbum,
                                             PXAssetCollectionSubtypeSmartAlbumFavorites, "Favourites", texts);
        // Lets the library's changes settle before a test creates the side, so they do not count
        // as a later change of the list.
        runUntilIdle();
        return uuids;
    }
    void start(int64_t majorVersion = 3) {
        startWatch(majorVersion);
        side = ZIVACompanionSide::init();
        side->markSetupComplete();
        runUntilIdle();
    }
    // One scheduling, past the one-second coalescing and any decision spacing.
    void decide() {
        side->scheduleSync();
        advance(61);
    }
    // Counts decisions by the log line of the deciding method, so renaming that method or changing
    // its log prefix makes this return 0.
    size_t decisions() { return log().count("-[ZIVACompanionSide _sendSyncNeededMessageNowIfNeededWithCompletion:] ("); }
    std::string ask(uint16_t id, const std::shared_ptr<WPCodable>& body) {
        std::string identifier = watch->ask(id, body);
        runUntilIdle();
        return identifier;
    }
    std::shared_ptr<ZIVALegacyAssetRequest> assetRequest(const KQUUID& uuid, uint32_t progress, uint32_t total) {
        auto request = ZIVALegacyAssetRequest::init();
        request->setUuid(KQUUIDUuidData(uuid));
        request->setProgress(progress);
        request->setProgressTotal(total);
        return request;
    }
    // Empty when no list has been stored, which is distinct from a stored list of zero bytes.
    std::optional<KQData> lastSyncFile() const { return KQFileManager::defaultManager()->contentsAtPath(ZIVALastSyncFilePath()); }

    const KQUUID linkWatch = *KQUUID::initWithUUIDString("33333333-3333-4333-8333-333333333333");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<LegacyWatch> watch;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    std::shared_ptr<ZIVACompanionSide> side;
};

TEST_F(CompanionSideTest, TheWatchsVersionChoosesTheProtocolAtItsConnect) {
    favourites(1);
    start(3);
    EXPECT_FALSE(side->connectedDeviceIsRunningQuorvelOrGreater());
    // A legacy watch gets no message 8 from a scheduling: it gets message 3.
    side->startSync();
    advance(61);
    EXPECT_EQ(watch->syncNeeded.size(), 1u);
    // The first side must be gone before start(4) installs another link and creates a second side.
    side.reset();
    runUntilIdle();

    start(4);
    EXPECT_TRUE(side->connectedDeviceIsRunningQuorvelOrGreater());
    EXPECT_TRUE(side->hasSyncTransaction());  // the base's scheduling of the connect
    side->scheduleSync();
    advance(61);
    EXPECT_TRUE(log().contains("Not sending sync needed request since we're connected to a device that can handle the new protocol."));
    // The second start replaced the watch object, so this zero covers the new connection alone and
    // not the message 3 counted earlier.
    EXPECT_EQ(watch->syncNeeded.size(), 0u);
}

TEST_F(CompanionSideTest, SchedulingsFoldIntoOneAndDecisionsAreAMinuteApart) {
    favourites(2);
    start();
    side->scheduleSync();
    side->scheduleSync();
    runUntilIdle();
    // The log is read from the start of the test, so the count shows that startup and both calls
    // together led to one scheduling.
    EXPECT_EQ(log().count("-[ZIVACompanionSide _scheduleSyncWithCompletion:] ("), 1u);
    // Just past the one second during which schedulings are gathered, so the decision has been
    // made.
    advance(1.1);
    EXPECT_EQ(decisions(), 1u);
    ASSERT_EQ(watch->syncNeeded.size(), 1u);  // the list changed: the dirty bit goes out
    EXPECT_EQ(watch->syncNeeded[0].priority, ZEKDeviceLinkPriority(2, ZEKFlavour::Photos));
    // The list on disk holds the same bytes as the one in memory, which later hash comparisons
    // with the watch rely on.
    EXPECT_EQ(lastSyncFile(), side->lastSync()->data());

    advance(10);
    side->scheduleSync();
    // The second scheduling's own second of gathering is long over here; what still holds its
    // decision back is the minute since the first. Two more seconds release it.
    advance(48);  // 59 s after the decision
    EXPECT_EQ(decisions(), 1u);
    advance(2);
    EXPECT_EQ(decisions(), 2u);
    EXPECT_TRUE(log().contains("Sync list had not changed"));
    // The second decision did run, but an unchanged list sends nothing, so the count stays at 1.
    EXPECT_EQ(watch->syncNeeded.size(), 1u);
}

TEST_F(CompanionSideTest, AnUnchangedListAnnouncesAgainOnlyAfterHalfAnHourAndASessionAlwaysAnnounces) {
    favourites(2);
    start();
    decide();
    ASSERT_EQ(watch->syncNeeded.size(), 1u);
    auto state = ZIVASyncState::sharedState();
    struct Case {
        double age;
        size_t sent;
    } cases[] = {{1799, 1}, {1801, 2}};
    for (const Case& c : cases) {
        // The stored value is the time the dirty bit was last sent. Backdating it stands in for
        // waiting: an age of 1799 s leaves the count at 1, and 1801 s passes the half hour and
        // raises it to 2.
        state->setObjectForKey(KQDate::now().dateByAddingTimeInterval(-c.age), ZIVASyncStateDirtyBitSentKey);
        decide();
        EXPECT_EQ(watch->syncNeeded.size(), c.sent) << c.age;
    }
    EXPECT_TRUE(log().contains("It's been >1800s since last sent dirty bit and nothing's happened. Sending another."));

    // A new session forgets the list, so it announces even an unchanged one.
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    advance(61);
    // The photos are the same as before, so the step from 2 to 3 comes from the session and not
    // from a changed list.
    EXPECT_EQ(watch->syncNeeded.size(), 3u);
    EXPECT_TRUE(side->hasLegacySyncTransaction());

    // Restriction 1 sends nothing.
    coordinator->publishRestriction();
    // The restriction has to reach the side before the session begins, or the session could still
    // announce the list.
    runUntilIdle();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    advance(61);
    EXPECT_EQ(watch->syncNeeded.size(), 3u);
    EXPECT_TRUE(log().contains("Sync restriction in place. Bailing."));
}

TEST_F(CompanionSideTest, TheListHoldsTheNewestPhotosUpToTheLimitAndAMatchingHashIsRedundant) {
    auto uuids = favourites(150);
    start();
    decide();
    auto list = side->lastSync();
    ASSERT_TRUE(list);
    // Of 150 photos the newest 100 are listed, oldest first, so the list runs from index 50 to
    // 149.
    EXPECT_EQ(list->assetUUIDArray(), std::vector<KQUUID>(uuids.begin() + 50, uuids.end()));
    // Photo 50 was created at 1000 + 50 s, and the test sets no modification date, so the list
    // shows 1050 s as 1050000 ms.
    EXPECT_EQ(list->modificationDateAtIndex(0), 1050000);
    EXPECT_EQ(lastSyncFile(), list->data());
    EXPECT_FALSE(ZIVASyncState::sharedState()->objectForKey(ZIVASyncStateDirtyBitSentKey).isNil());

    // The watch asks without a hash: the list; the dirty bit is cleared.
    auto plain = watch->answer<ZIVALegacySyncResponse>(ask(ZIVALegacySyncMessageID, ZIVALegacySyncRequest::init()));
    ASSERT_TRUE(plain && plain->sync());
    EXPECT_TRUE(plain->sync()->isEqual(*list));
    EXPECT_FALSE(plain->hasSyncRedundant());
    // The watch's question proves that the announcement arrived, so the time of sending is dropped
    // and the half-hour resend has nothing left to measure.
    EXPECT_TRUE(ZIVASyncState::sharedState()->objectForKey(ZIVASyncStateDirtyBitSentKey).isNil());
    // Handing over the list sets the remaining count to its full length, before the first photo
    // has been requested.
    EXPECT_EQ(side->assetsRemaining(), 100);

    // The digest covers the serialised list, so both sides must produce identical bytes for the
    // same list; equal fields in another encoding would not match.
    const ZIVAMD5Digest digest = KQDataMd5sum(list->data());
    struct Case {
        const char* name;
        KQData hash;
        bool redundant;
    } cases[] = {
        {"the list's digest", KQData(digest.bytes.begin(), digest.bytes.end()), true},
        {"another digest", KQData(16, 1), false},
        {"15 bytes", KQData(15, 0), false},
    };
    // A hash that does not match, whether by value or by its length of 15 bytes, is no error: the
    // watch gets the full list, as if it had sent none.
    for (const Case& c : cases) {
        auto request = ZIVALegacySyncRequest::init();
        request->setLastSyncHash(c.hash);
        auto answer = watch->answer<ZIVALegacySyncResponse>(ask(ZIVALegacySyncMessageID, request));
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->syncRedundant(), c.redundant) << c.name;
        // The answer holds either the redundant mark or the list, so a watch told that its list is
        // current receives no second copy.
        EXPECT_EQ(answer->hasSync(), !c.redundant) << c.name;
    }
    EXPECT_TRUE(log().contains("Remote and local sync hashes are equal"));
}

TEST_F(CompanionSideTest, PhotoRequestsReportProgressAndTheEndCompletesTheSession) {
    // Photo 1 has no image; it is the one that fails to load further down.
    auto uuids = favourites(3, {1});
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    advance(61);
    ask(ZIVALegacySyncMessageID, ZIVALegacySyncRequest::init());

    auto first = watch->answer<ZIVALegacyAssetResponse>(ask(ZIVALegacyAssetMessageID, assetRequest(uuids[0], 1, 3)));
    ASSERT_TRUE(first && first->asset());
    EXPECT_EQ(first->asset()->uuid(), KQUUIDUuidData(uuids[0]));
    // The record repeats the date from the list, so the watch can store the photo under the same
    // date that it compares lists by.
    EXPECT_EQ(first->asset()->modificationDate(), side->lastSync()->modificationDateAtIndex(0));
    EXPECT_TRUE(first->asset()->representation()->image());
    // The remaining count is the total minus the progress in the request, here 3 - 1 = 2.
    EXPECT_EQ(side->assetsRemaining(), 2);

    // Outside the list: an answer without a record.
    auto outside = watch->answer<ZIVALegacyAssetResponse>(ask(ZIVALegacyAssetMessageID, assetRequest(KQUUID::random(), 2, 3)));
    ASSERT_TRUE(outside);
    // The answer itself still arrives, so the watch can tell an unknown photo from a lost request.
    EXPECT_FALSE(outside->asset());

    // A photo that does not load: no record, and its date is zeroed in the stored list.
    auto broken = watch->answer<ZIVALegacyAssetResponse>(ask(ZIVALegacyAssetMessageID, assetRequest(uuids[1], 3, 3)));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->asset());
    auto stored = ZIVALegacyFullSync::initWithData(*lastSyncFile());
    // The dates are those of photos 0 to 2 in milliseconds. With the middle one at 0, the stored
    // list no longer matches the photo's real date, while its neighbours keep theirs.
    EXPECT_EQ(stored->modificationDates(), (std::vector<int64_t>{1000000, 0, 1002000}));

    auto progress = coordinator->progressReports();
    // Three requests give three reports although two of them returned no photo: progress follows
    // the watch's counters, not the photos delivered.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_FLOAT_EQ(progress[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(progress[2], 1.0f);
    // Reaching 3 of 3 ends the sending, but the session completes later, when the watch reports
    // the end of its sync.
    EXPECT_EQ(coordinator->events()[3], "sending complete");

    ask(ZIVALegacySyncFinishedMessageID, nullptr);
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    EXPECT_FALSE(side->hasLegacySyncTransaction());

    // A watch whose counters run past the total: the 32-bit difference, never done.
    ask(ZIVALegacyAssetMessageID, assetRequest(uuids[0], 4, 3));
    // The subtraction 3 - 4 wraps in unsigned 32-bit arithmetic to 4294967295, and the result is
    // kept in a wider type, so it does not read as -1.
    EXPECT_EQ(side->assetsRemaining(), 4294967295);
}

TEST_F(CompanionSideTest, ALivePhotoVideoRequestIsAnsweredThenItsFileFollows) {
    auto uuids = favourites(2, {}, 1);
    start();
    decide();
    auto request = ZIVALegacyGlimraVideoRequest::init();
    request->setUuid(KQUUIDUuidData(uuids[1]));
    auto answer = watch->answer<ZIVALegacyGlimraVideoResponse>(ask(ZIVALegacyGlimraVideoMessageID, request));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success());
    // Draining the queue inside ask delivers both the answer and the file that follows it, so no
    // further wait is needed.
    ASSERT_EQ(watch->files.size(), 1u);
    const QLXPeerMessage& file = watch->files[0];
    EXPECT_EQ(file.resourceName, uuids[1].UUIDString() + ".mov");
    // A file has no request frame, so the message id travels in its metadata next to the video's
    // details.
    EXPECT_EQ(file.metadata.get(ZEKFileMessageIDKey).unsignedValue(), ZIVALegacyGlimraVideoFileMessageID);
    EXPECT_EQ(file.metadata.get("uuid"), KQValue(KQUUIDUuidData(uuids[1])));
    EXPECT_EQ(file.metadata.get("sdt"), KQValue(0.5));
    EXPECT_EQ(file.metadata.get("vd"), KQValue(1.5));
    EXPECT_TRUE(std::filesystem::is_empty(ZIVATemporaryDirectory()));  // deleted once sent

    // A photo without a video answers NO; a UUID of other than 16 bytes gets no answer at all.
    request->setUuid(KQUUIDUuidData(uuids[0]));
    auto none = watch->answer<ZIVALegacyGlimraVideoResponse>(ask(ZIVALegacyGlimraVideoMessageID, request));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->success());
    request->setUuid(KQData(15, 1));
    const std::string unanswered = ask(ZIVALegacyGlimraVideoMessageID, request);
    // The missing key is the whole check: answer would also return null for a frame that does not
    // parse.
    EXPECT_FALSE(watch->answers.count(unanswered));
}

TEST_F(CompanionSideTest, SendErrorsFailTheSessionExceptAReplacedDirtyBitAndDiskPressureIsStored) {
    favourites(1);
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    advance(61);
    side->handleSyncNeededRequestError(KQError::make(QLXErrorDomain, QLXErrorMessageReplaced));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Dirty bit replaced (not an error)"));
    // No event means that the session is still open, neither failed nor completed, which is why
    // the next error can still end it.
    EXPECT_TRUE(coordinator->events().empty());
    side->handleAssetResponseError(KQError::make("SendFailure", 9));
    runUntilIdle();
    ASSERT_FALSE(coordinator->events().empty());
    EXPECT_EQ(coordinator->events().back(), "begin NO SendFailure 9");

    auto disk = ZIVALegacyDiskFullRequest::init();
    disk->setMissingPhotosCount(4);
    // Sent through the watch directly, because the fixture's ask would expect a response and this
    // message has none.
    watch->ask(ZIVALegacyDiskPressureMessageID, disk, false);
    runUntilIdle();
    EXPECT_EQ(ZIVAPreference::diskPressureMissingPhotoCountPreference()->value().integerValue(), 4);
    EXPECT_TRUE(log().contains("Disk full missing image count changed to 4"));
}

}  // namespace
