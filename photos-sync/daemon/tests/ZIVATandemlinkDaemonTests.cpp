/*
 * Runs the daemon in-process against a test link, a scripted watch peer and a test coordinator,
 * with time moved by hand through advance() and runUntilIdle(). The fixture puts link, peer and
 * coordinator in place before a test makes the daemon. A test then schedules a sync or begins a
 * session, and reads the result from the peer's recorded messages, the coordinator's events, the
 * log and the open transactions. The fixture owns the fake collections because the daemon holds
 * them only weakly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"
#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/stores/photos/PXImageManager.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

// A collection of the test's choosing: a real library collection and fetch
// result, and the answer it gives to a library change.
class FakeCollection : public ZIVASyncableCollection {
public:
    // When the lookup yields no collection, result_ stays null too, and both getters then hand out
    // null.
    FakeCollection(int64_t target, const std::string& localIdentifier, bool changes = false) : target_(target), changes_(changes) {
        auto found = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({localIdentifier}, nullptr);
        collection_ = found->at<PXAssetCollection>(0);
        if (collection_) result_ = PXAsset::fetchAssetsInAssetCollectionOptions(*collection_, nullptr);
    }
    // The change is ignored and the answer is fixed at construction, which is why a test can pass
    // a null change through the daemon.
    bool updateFetchResultWithChange(const PXChangeRef&) override { return changes_; }
    int64_t collectionTarget() override { return target_; }
    PXAssetCollectionRef assetCollection() override { return collection_; }
    PXFetchResultRef fetchResult() override { return result_; }
    std::optional<KQUUID> keyAssetUUID() override { return std::nullopt; }

private:
    int64_t target_;
    bool changes_;
    PXAssetCollectionRef collection_;
    PXFetchResultRef result_;
};

// The watch: answers each message 8 with its own snapshot, takes files,
// and can hold their acknowledgements back.
class WatchPeer : public QLXPeer {
public:
    using QLXPeer::QLXPeer;
    // The library each answer carries. Left empty, it makes every photo of the snapshot count as
    // missing; set to the request's own library, it makes the watch up to date.
    std::shared_ptr<ZIVALibrary> holds = ZIVALibrary::init();
    bool answers = true;
    bool holdFiles = false;
    std::vector<QLXPeerMessage> requests, files, heldFiles;

    // Works on a copy and clears the list first, because an acknowledgement can let the next send
    // start, and a file arriving then would be appended to heldFiles during the loop. holdFiles
    // stays as it was, so later files are held again while it is set.
    void releaseFiles() {
        auto held = heldFiles;
        heldFiles.clear();
        for (const auto& m : held) acknowledge(m);
    }

protected:
    void didReceive(const QLXPeerMessage& message) override {
        if (message.kind == QLXPeerMessageKind::Resource) {
            files.push_back(message);
            if (holdFiles) heldFiles.push_back(message);
            else acknowledge(message);
            return;
        }
        // Delivery is acknowledged even when `answers` is false, so a silent watch is one that got
        // the request and never replied, not a failed transfer.
        acknowledge(message);
        auto frame = ZEKParseRequestFrame(message.payload);
        // Frames that do not parse or carry another message ID are acknowledged but not recorded,
        // so `requests` counts snapshots only.
        if (!frame || frame->messageID != ZIVASyncMessageID) return;
        requests.push_back(message);
        if (!answers) return;
        auto response = ZIVASyncResponse::init();
        response->setLibrary(holds);
        replyData(message, ZEKResponseFrame(ZIVASyncMessageID, response->data()));
    }
};

class TandemlinkDaemonTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(linkWatch, {}, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<WatchPeer>(ZIVAPhotosServiceIdentifier);
        link->addPeer(linkWatch, peer);
        coordinator = XTYTestCoordinator::initWithServiceName(ZIVASyncClientServiceName);
        writeFile("/photos/p.jpg", ziva_test::jpeg(64, 48));
    }
    // The daemon goes before its collections, and the queues are drained while the base fixture
    // still stands, so work left over from the test does not run into a dismantled environment.
    void TearDown() override {
        daemon.reset();
        collections.clear();
        runUntilIdle();
        VXPairedWatchTest::TearDown();
    }
    // An album of `count` photos; the UUIDs of those that have no image fail to export.
    std::string album(size_t count, const std::set<size_t>& withoutImage = {}) {
        std::vector<std::string> uuids;
        for (size_t i = 0; i < count; ++i) {
            PXAssetProperties p;
            p.uuid = KQUUID::random().UUIDString();
            // The dates rise by one second per photo (1000, 1001, 1002), so no two photos of an
            // album share one.
            p.creationDate = KQDate(1000.0 + static_cast<double>(i));
            if (!withoutImage.count(i)) p.imagePath = pathUnderRoot("/photos/p.jpg");
            PXPhotoLibraryTesting::addAsset(p);
            uuids.push_back(p.uuid);
        }
        auto identifier = PXPhotoLibraryTesting::addCollection(KQUUID::random().UUIDString(), PXAssetCollectionType::SmartAlbum,
                                                               PXAssetCollectionSubtypeSmartAlbumFavorites, "Favourites", uuids);
        runUntilIdle();
        return identifier;
    }
    // Registers the collections before the setup mark, then moves them into the fixture, whose
    // references keep them alive for the daemon's weak ones. With `setUp` false the daemon stays
    // unmarked and the test chooses the moment.
    void start(std::vector<std::shared_ptr<FakeCollection>> with, bool setUp = true) {
        daemon = ZIVATandemlinkDaemon::init();
        for (const auto& c : with) daemon->addSyncableCollection(c);
        collections = std::move(with);
        if (setUp) daemon->markSetupComplete();
        runUntilIdle();
    }
    void startWithAlbum(size_t count, const std::set<size_t>& withoutImage = {}) {
        start({std::make_shared<FakeCollection>(1, album(count, withoutImage))});
    }
    // The first drain lets the session's begin reach the sync queue, 1.1 s passes the one-second
    // scheduling delay, and the last drain runs the sync as far as it gets without further help,
    // for instance up to files the watch holds back.
    void beginSession() {
        coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
        runUntilIdle();
        advance(1.1);
        runUntilIdle();
    }
    std::vector<std::string> events() const { return coordinator->events(); }
    static bool has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    // std::filesystem::is_empty throws for a path that does not exist, so this also relies on the
    // directory having been made.
    bool temporaryDirectoryIsEmpty() const { return std::filesystem::is_empty(ZIVATemporaryDirectory()); }

    const KQUUID linkWatch = *KQUUID::initWithUUIDString("22222222-2222-4222-8222-222222222222");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<WatchPeer> peer;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    std::vector<std::shared_ptr<FakeCollection>> collections;
    std::shared_ptr<ZIVATandemlinkDaemon> daemon;
};

TEST_F(TandemlinkDaemonTest, ABurstOfSchedulingsStartsOneSyncOneSecondAfterTheLast) {
    startWithAlbum(1);
    peer->answers = false;
    // Schedulings fall at 0, 0.3 and 0.6 s and the loop ends at 0.9 s. The next step reaches 1.55
    // s, when the first two would have fired (1.0 and 1.3 s) had the last not replaced them; the
    // step after it reaches 1.65 s, past the 1.6 s at which the last is due.
    for (int i = 0; i < 3; ++i) {
        daemon->startSync();
        advance(0.3);
    }
    EXPECT_TRUE(daemon->hasSyncTransaction());
    advance(0.65);  // 0.95 s after the last
    EXPECT_TRUE(peer->requests.empty());
    advance(0.1);
    runUntilIdle();
    ASSERT_EQ(peer->requests.size(), 1u);
    // Five more seconds show that the replaced schedulings do not fire late.
    advance(5);
    EXPECT_EQ(peer->requests.size(), 1u);
    // No answer: the sync transaction stays.
    EXPECT_TRUE(daemon->hasSyncTransaction());
}

TEST_F(TandemlinkDaemonTest, NothingStartsBeforeSetupAndSetupStartsWhatWasAskedFor) {
    // Out of reach, so that only the test schedules (a connecting watch schedules too).
    link->setLinkUp(linkWatch, false);
    // Counts log lines rather than requests, since with the link down no request could reach the
    // peer. The log spans both daemons of this test, so the count is cumulative.
    auto begun = [this] { return log().count("-[ZIVATandemlinkDaemon _beginSync] ("); };
    start({std::make_shared<FakeCollection>(1, album(1))}, false);
    daemon->startSync();
    advance(2);
    EXPECT_EQ(begun(), 0u);
    // A scheduling before setup is only remembered; it takes no sync transaction that would have
    // to be ended later.
    EXPECT_FALSE(daemon->hasSyncTransaction());
    daemon->markSetupComplete();
    EXPECT_TRUE(log().contains("markSetupComplete: _scheduleSync was called before; do it now instead"));
    advance(1.1);
    EXPECT_EQ(begun(), 1u);

    // A setup without an earlier scheduling starts nothing.
    daemon.reset();
    runUntilIdle();
    // Nothing was asked of this second daemon before its setup mark, so the total must remain at
    // the one sync of the first.
    start({std::make_shared<FakeCollection>(1, album(1))});
    advance(2);
    EXPECT_EQ(begun(), 1u);
}

TEST_F(TandemlinkDaemonTest, WithoutASyncedAlbumNothingIsSentTheSyncTransactionEndsAndTheSessionCompletes) {
    const std::string memories = album(2);
    // Only targets 2 and 3 are present. The synced album is the collection with target 1, so the
    // sync begins, finds none and bails, yet the session must still be answered with success.
    start({std::make_shared<FakeCollection>(2, memories), std::make_shared<FakeCollection>(3, memories)});
    beginSession();
    EXPECT_TRUE(peer->requests.empty());
    EXPECT_FALSE(daemon->hasSyncTransaction());
    EXPECT_TRUE(log().contains("There is no synced album (yet), bailing"));
    EXPECT_EQ(ZIVATransaction::transactionCount(), 0u);
    EXPECT_EQ(events(), (std::vector<std::string>{"begin YES"}));
}

TEST_F(TandemlinkDaemonTest, TheRestrictionHoldsBackASyncOutsideASessionButNotTheClientsOwnSession) {
    startWithAlbum(2);
    coordinator->publishRestriction();
    runUntilIdle();
    daemon->startSync();
    runUntilIdle();
    advance(1.1);
    runUntilIdle();
    EXPECT_TRUE(peer->requests.empty());
    EXPECT_TRUE(log().contains("Sync restriction in place, bailing"));

    // Paired sync runs under the restriction; its session for this client sends the photos.
    beginSession();
    // The count covers the whole test, so exactly one request also proves that the restricted
    // attempt before the session sent nothing.
    ASSERT_EQ(peer->requests.size(), 1u);
    EXPECT_EQ(peer->files.size(), 2u);
    EXPECT_TRUE(has(events(), "begin YES"));
}

TEST_F(TandemlinkDaemonTest, TheSnapshotGoesOutAsMessage8AndAMatchingAnswerCompletesTheSession) {
    startWithAlbum(2);
    beginSession();
    EXPECT_TRUE(log().contains("Did receive syncCoordinator:beginSyncSession: from coordinator with service name: \"" +
                               std::string(ZIVASyncClientServiceName) + "\""));
    // The watch holds nothing yet: the first session sends both photos.
    ASSERT_EQ(peer->requests.size(), 1u);
    // Refers into peer->requests, which may reallocate when the next session adds a request, so it
    // must not be read after that.
    const QLXPeerMessage& sent = peer->requests[0];
    EXPECT_EQ(sent.priority, ZEKDeviceLinkPriority(2, ZEKFlavour::Photos));
    EXPECT_TRUE(sent.expectsPeerResponse);
    auto request = ZIVASyncRequest::initWithData(ZEKParseRequestFrame(sent.payload)->body);
    ASSERT_TRUE(request && request->library() && request->collectionTargetMap());
    EXPECT_EQ(request->library()->assetsCount(), 2u);
    ASSERT_EQ(request->collectionTargetMap()->collectionTargetMapEntriesCount(), 1u);
    EXPECT_EQ(request->collectionTargetMap()->collectionTargetMapEntriesAtIndex(0)->collectionTarget(), 1);
    EXPECT_EQ(peer->files.size(), 2u);
    EXPECT_TRUE(has(events(), "begin YES"));

    // Now the watch holds the snapshot: the next session completes without files.
    peer->holds = request->library();
    // Without this the first session's progress and completion events would remain in the list
    // compared below.
    coordinator->clearEvents();
    beginSession();
    // Both counts are cumulative: a second snapshot went out, but the two files are still those of
    // the first session.
    EXPECT_EQ(peer->requests.size(), 2u);
    EXPECT_EQ(peer->files.size(), 2u);
    EXPECT_EQ(events(), (std::vector<std::string>{"begin YES"}));
    EXPECT_TRUE(log().contains("Reporting sync complete (no assets to send)"));
    EXPECT_FALSE(daemon->hasSyncTransaction());
}

TEST_F(TandemlinkDaemonTest, AnExportFailureIsReportedOnceAtTheEndWithTheFirstError) {
    // Photo 2 of the five has no image path, so its export fails while the other four go through.
    startWithAlbum(5, {2});
    beginSession();
    auto progress = coordinator->progressReports();
    // Every photo's outcome gives a report, the failed one included, but only successes raise the
    // fraction: it ends at 4 / 5 = 0.8 and never reaches 1.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_FLOAT_EQ(progress.back(), 0.8f);
    auto all = events();
    EXPECT_FALSE(has(all, "sending complete"));
    EXPECT_EQ(all.back(), "begin NO " + std::string(PXErrorDomain) + " " + std::to_string(static_cast<int64_t>(PXErrorCode::NoImage)));
    // Matches events that start with "begin": the session is answered once, not once per failure.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("begin", 0) == 0; }), 1);
    // A failed batch keeps the sync transaction, unlike a completed or cancelled one.
    EXPECT_TRUE(daemon->hasSyncTransaction());

    // Every file that went out carries its metadata and is gone once its transfer ended.
    ASSERT_EQ(peer->files.size(), 4u);
    for (const auto& file : peer->files) {
        EXPECT_EQ(file.metadata.get("mt"), KQValue(int64_t(1)));
        EXPECT_EQ(file.metadata.get(ZEKFileMessageIDKey).unsignedValue(), ZIVAAssetFileMessageID);
        EXPECT_TRUE(GRImageSource::createWithData(file.payload));
    }
    EXPECT_TRUE(temporaryDirectoryIsEmpty());
}

TEST_F(TandemlinkDaemonTest, ARestrictionCancelsTheBatchWaitsForRunningSendsAndReportsNothing) {
    startWithAlbum(6);
    peer->holdFiles = true;
    beginSession();
    // Two sends run (held by the watch); the other exports are done and wait to be sent.
    EXPECT_EQ(peer->files.size(), 2u);
    EXPECT_EQ(daemon->exportAssetsQueue()->maxConcurrentOperationCount(), 3);
    EXPECT_EQ(daemon->sendAssetsQueue()->maxConcurrentOperationCount(), 2);
    EXPECT_EQ(daemon->exportAssetsQueue()->name(), "com.orvane.zivacompaniond.export-assets-queue");
    EXPECT_EQ(daemon->sendAssetsQueue()->name(), "com.orvane.zivacompaniond.send-assets-queue");
    // Progress is booked when a transfer ends, not when an export does, so nothing is reported
    // while the watch holds both files.
    EXPECT_TRUE(coordinator->progressReports().empty());

    coordinator->publishRestriction();
    runUntilIdle();  // the sync queue now waits for the two running sends
    peer->releaseFiles();
    runUntilIdle();
    // The four photos that had not started sending never go out, even though the release freed
    // both send slots.
    EXPECT_EQ(peer->files.size(), 2u);
    EXPECT_TRUE(coordinator->progressReports().empty());
    // Cancelling ends the sync transaction although the session got no report.
    EXPECT_FALSE(daemon->hasSyncTransaction());
    // The cancelled sends took their exported files with them, and nothing holds the daemon alive.
    EXPECT_TRUE(temporaryDirectoryIsEmpty());
    EXPECT_EQ(ZIVATransaction::transactionCount(), 0u);
}

TEST_F(TandemlinkDaemonTest, LibraryChangesScheduleOnceForAnyCollectionThatCaresAndDisconnectsOnlyLog) {
    const std::string a = album(1), b = album(1);
    start({std::make_shared<FakeCollection>(1, a, true), std::make_shared<FakeCollection>(2, b, true),
           std::make_shared<FakeCollection>(3, b, false)});
    peer->answers = false;
    daemon->photoLibraryDidChange(nullptr);
    // Two of the three collections answer yes and both are logged, so the daemon asks them all
    // instead of stopping at the first; the single request below shows that this still makes one
    // sync.
    EXPECT_EQ(log().count("Photo library did change; collection "), 2u);
    advance(1.1);
    EXPECT_EQ(peer->requests.size(), 1u);

    // Collections are held weakly: those let go drop out.
    collections = {std::make_shared<FakeCollection>(3, b, false)};
    daemon->addSyncableCollection(collections[0]);
    daemon->addSyncableCollection(collections[0]);  // the same one again: still one
    EXPECT_EQ(daemon->_getSyncableCollections().size(), 1u);
    advance(5);
    daemon->photoLibraryDidChange(nullptr);
    EXPECT_TRUE(log().contains("Photo library did change, but we don't care about the changes."));

    // The watch going away only logs; coming back schedules.
    ASSERT_TRUE(daemon->messageCenter());
    auto requestsBefore = peer->requests.size();
    const char* scheduling = "-[ZIVATandemlinkDaemon _scheduleSync]";
    // Earlier steps have logged schedulings too, so the checks below compare with this count
    // instead of zero.
    const size_t schedulingsBefore = log().count(scheduling);
    EXPECT_TRUE(daemon->messageCenterDidChangeConnectedState(*daemon->messageCenter(), false));
    EXPECT_TRUE(log().contains("isConnected: 0"));
    advance(2);
    EXPECT_EQ(peer->requests.size(), requestsBefore);
    EXPECT_EQ(log().count(scheduling), schedulingsBefore);
    daemon->messageCenterDidChangeConnectedState(*daemon->messageCenter(), true);
    EXPECT_EQ(log().count(scheduling), schedulingsBefore + 1);
}

}  // namespace
