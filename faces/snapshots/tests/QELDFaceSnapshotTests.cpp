/*
 * Runs the snapshot controller, and the client service built on it, on a paired watch with a clock
 * that tests move by hand. A typical test checks out a collection store, fills it with faces,
 * starts a controller and drains the queues, then compares the rendered styles, the cached image
 * keys and the log. Preferences, the image cache and the list of rendered styles outlive a
 * controller, so a second one started in the same test continues from what the first left behind.
 * Settings that affect startup must therefore be written before the controller or the server
 * starts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/complications/QELDComplicationStore.h"
#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "faces/services/tests/QELDServiceTestSupport.h"
#include "faces/snapshots/QELDComplicationCollectionFeeder.h"
#include "faces/snapshots/QELDFaceSnapshotController.h"
#include "faces/snapshots/QELDFaceSnapshotCoordinator.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/intl/KQLocale.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQCalendarDayNotification.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using Controller = QELDFaceSnapshotController;
// Equals the default of the entitlement setting, which these tests leave unset; a peer with any
// other entitlement is refused.
const char* const kEntitlement = "com.orvane.veskatimekit.facesnapshot-client";

class Pushes : public QELDFaceSnapshotControllerObserver {
public:
    std::vector<std::string> keys;
    void faceSnapshotChangedForKey(const std::string& key) override { keys.push_back(key); }
};

// Two calls with the same arguments give faces with the same snapshot keys. Tests rely on this
// when they compare a stored face's key with that of a newly built face(1), or request face(7)
// again without keeping the first object.
std::shared_ptr<QELFace> face(int64_t style, const std::string& top = "date") {
    auto f = QELFace::faceWithStyle(style);
    f->setComplicationForSlot(QELComplication::complicationWithIdentifier(top), "top");
    return f;
}

class SnapshotTest : public VXPairedWatchTest {
protected:
    // With the testing tool setting on, rendering starts without the fifteen second delay, so
    // draining the queues is enough to see results. Tests about the delay switch it off again
    // before they create a controller or start the server.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        setFacePref("RunningSnapshotTestingTool", true);
        QELDInstallComplicationCollectionFeeder();
    }
    void setFacePref(const std::string& key, const KQValue& value) {
        KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, key, value);
    }
    KQValue daemonPref(const std::string& key) {
        return KQPreferences::sharedInstance()->valueForKey(QELDaemonPreferencesDomain, key);
    }
    // Without a device the store belongs to the fixture's watch. The handler fills `out` by
    // reference, so the queues must be drained before returning; if the handler never ran, the
    // result would be empty.
    QELDCollectionStoreRef checkout(const std::string& collection, std::optional<KQUUID> device = std::nullopt) {
        QELDCollectionStoreRef out;
        QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            collection, device ? device : std::optional<KQUUID>(watch), [&](const QELDCollectionStoreRef& s) { out = s; });
        runUntilIdle();
        return out;
    }
    // Adds the faces in order; the one at `selected` (if any) is selected.
    std::vector<KQUUID> fill(const QELDCollectionStoreRef& store, const std::vector<std::shared_ptr<QELFace>>& faces,
                             std::optional<size_t> selected = std::nullopt) {
        std::vector<KQUUID> uuids;
        for (const auto& f : faces) {
            uuids.push_back(KQUUID::UUID());
            store->addFaceForUUID(f, uuids.back());
        }
        // `selected` is an index into `faces`, not a style: with faces 1, 2, 3 the value 2 selects
        // face 3. It must be below the number of faces, as nothing checks it.
        if (selected) store->setSelectedUUID(uuids[*selected]);
        store->synchronize();
        return uuids;
    }
    // Returns once the startup work that needs no passing of time is done. Writing
    // `start().reset()` gives up the test's reference straight away, so that the next `start()`
    // builds a controller from the stored state.
    std::shared_ptr<Controller> start() {
        auto controller = Controller::init();
        runUntilIdle();
        return controller;
    }
    // The list grows through the whole test, across controllers, in rendering order. Tests that
    // care about one step note the size beforehand and look only at what follows.
    static std::vector<int64_t> rendered() { return QELFaceSnapshotter::renderedStylesForTesting(); }
    static long renderedCount(int64_t style) {
        const auto all = rendered();
        return std::count(all.begin(), all.end(), style);
    }
    // Sorted, so that whole lists can be compared whatever order the cache reports its keys in.
    // Entries put in directly by a test, such as "orphan", are included.
    static std::vector<std::string> cachedKeys() {
        auto keys = QELSnapshotMappedImageCache()->allKeys();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::vector<QELDFaceSnapshotObjectRef> objectsFor(const std::shared_ptr<Controller>& c,
                                                      const std::shared_ptr<QELFace>& f, bool templateChanged = false) {
        std::vector<QELDFaceSnapshotObjectRef> out;
        // The method is called on the controller's own queue, as its `_queue_` prefix asks. `sync`
        // blocks until the block has run, which makes the captures by reference valid and `out`
        // complete on return. It only computes what is stale; nothing is rendered here.
        c->queue()->sync([&] { out = c->_queue_snapshotObjectsForFace(f, templateChanged); });
        return out;
    }
};

// ---- start, persistence, staleness -----------------------------------------------------------------

TEST_F(SnapshotTest, RenderingWaitsFifteenSecondsWhileRequestsPileUpAndSequenceIdsAreStoredAtOnce) {
    // Must come before the controller is created, since the fifteen second delay begins with it.
    setFacePref("RunningSnapshotTestingTool", false);
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto controller = Controller::init();
    runUntilIdle();
    fill(library, {face(1)});
    controller->updateAllSnapshots();
    // One second short of the delay: both requests are already waiting, yet nothing may be
    // rendered. The live transaction checked below is held for as long as the delay lasts.
    advance(14);
    EXPECT_TRUE(rendered().empty());
    auto live = KQOSTransaction::liveNames();
    EXPECT_NE(std::find(live.begin(), live.end(), "delaying-snapshots"), live.end());
    EXPECT_TRUE(log().contains("Delaying snapshots for 15s"));

    // Brings the total to 16 seconds, just past the 15 second limit.
    advance(2);
    EXPECT_TRUE(log().contains("Snapshot delay elapsed; starting"));
    EXPECT_EQ(rendered(), std::vector<int64_t>{1});  // the add and the refresh meet in one batch
    EXPECT_EQ(cachedKeys(), std::vector<std::string>{face(1)->dailySnapshotKey()});
    // The stored sequence number tells a later controller how far it has followed this store. Were
    // it missing, the next start would hear the whole library again, which the test of unreadable
    // archives uses on purpose.
    EXPECT_EQ(daemonPref(Controller::_preferencesKeyForCollectionStore(*library)).unsignedValue(), library->seqId());
}

TEST_F(SnapshotTest, RefreshOfAllRendersTheActiveLibrarySelectedFirstThenCleansUnusedKeys) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto gallery = checkout("GalleryA");
    KQUUID other = registry->addDevice("Other");
    // The expected order depends on which watch is active, so the first one is made active
    // explicitly after the second device is added.
    registry->setActiveDevice(watch);
    runUntilIdle();
    auto otherLibrary = checkout(QELCollectionIdentifierLibraryFaces, other);
    fill(library, {face(1), face(2), face(3)}, 2);
    fill(gallery, {face(4)});
    fill(otherLibrary, {face(5)});
    auto pushes = std::make_shared<Pushes>();
    auto controller = start();
    controller->addObserver(pushes);
    runUntilIdle();
    EXPECT_EQ(cachedKeys().size(), 5u);

    // A stale key nobody uses goes with the refresh of all; so do its images.
    QELSnapshotMappedImageCache()->setImageForKeyWithCompletion(std::make_shared<KQBitmap>(KQBitmap{1, 1, 1, true, {0, 0, 0, 0}}),
                                                                "orphan", nullptr);
    runUntilIdle();
    // A locale change makes all five snapshots stale. Without it the refresh would find current
    // contexts and render nothing, and there would be no order to check.
    KQLocale::setCurrentLocaleIdentifier("fr_FR");
    const size_t before = rendered().size();
    controller->updateAllSnapshots();
    runUntilIdle();
    const auto all = rendered();
    std::vector<int64_t> order(all.begin() + static_cast<long>(before), all.end());
    // Face 3 leads because index 2 was selected, then come the active library's 2 and 1, then the
    // other watch's 5, and the gallery's 4 last.
    EXPECT_EQ(order, (std::vector<int64_t>{3, 2, 1, 5, 4}));
    // Six keys were cached with the orphan added; five remain, so cleaning removed the orphan and
    // kept those of the inactive watch and the gallery.
    EXPECT_EQ(cachedKeys().size(), 5u);
    const auto keys = cachedKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "orphan"), 0);
    EXPECT_TRUE(daemonPref("DateOfLastActivity_CleanAllFaceSnapshots").isDate());
    EXPECT_GE(pushes->keys.size(), 5u);

    // Current contexts: a second refresh renders nothing.
    controller->updateAllSnapshots();
    runUntilIdle();
    EXPECT_EQ(rendered().size(), before + 5);
    EXPECT_TRUE(log().contains("No snapshots taken. Not setting daemon to exit when clean"));
}

TEST_F(SnapshotTest, StalenessOfDailyAndUnadornedKeys) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto photos = face(22);
    fill(library, {photos});
    auto controller = start();
    // A photos face yields two renderings, and the one without adornments is recorded under the
    // negated style, here -22.
    ASSERT_EQ(rendered(), (std::vector<int64_t>{22, -22}));
    auto cache = QELSnapshotMappedImageCache();
    // Deletes the file behind the cache's back, so staleness has to be noticed from the missing
    // image while the stored context is still current.
    auto dropImage = [&](const std::string& key) { std::remove(cache->pathForKey(key)->c_str()); };

    struct Case {
        const char* name;
        std::function<void()> change;
        bool templateChanged;
        bool daily, unadorned;
    } cases[] = {
        {"current", [] {}, false, false, false},
        {"template changed", [] {}, true, true, true},
        {"unadorned image gone", [&] { dropImage(photos->unadornedSnapshotKey()); }, false, false, true},
        {"daily image gone", [&] { dropImage(photos->dailySnapshotKey()); }, false, true, true},
        {"locale", [] { KQLocale::setCurrentLocaleIdentifier("de_DE"); }, false, true, true},
        {"next day", [&] { advance(86400); }, false, true, true},
        {"snapshotting off", [&] { setFacePref("DebugDisableSnapshotting", true); }, true, false, false},
    };
    // The cases share one controller and run in order, each starting from the state the last one
    // left. A missing daily image makes both snapshots stale, while a missing unadorned one
    // affects only itself. The case that turns snapshotting off has to stay last, because the
    // setting remains on and would stop the repair after it; it also passes a changed template to
    // show that the setting wins.
    for (const auto& c : cases) {
        c.change();
        auto objects = objectsFor(controller, photos, c.templateChanged);
        ASSERT_EQ(objects.size(), 2u) << c.name;
        EXPECT_EQ(objects[0]->snapshotStale, c.daily) << c.name;
        EXPECT_EQ(objects[1]->snapshotStale, c.unadorned) << c.name;
        EXPECT_EQ(objects[1]->options.get(QELSnapshotUnadornedContentKey).boolValue(), true);
        controller->updateSnapshotForFace(photos);  // puts things right for the next case
        runUntilIdle();
    }
    EXPECT_EQ(objectsFor(controller, face(1)).size(), 1u);  // only photos faces keep an unadorned snapshot
}

TEST_F(SnapshotTest, UnreadableArchivesAreDeletedAndEverythingIsRenderedAgain) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    fill(library, {face(1)});
    // This first run leaves valid archives on disk and one rendering in the list. The files are
    // then overwritten with junk before a second controller reads them.
    start().reset();
    runUntilIdle();
    ASSERT_EQ(rendered().size(), 1u);
    const std::string contexts = QELCacheDirectory() + "/" + Controller::kContextsFile;
    writeFile(contexts, std::string("not an archive"));
    writeFile(QELCacheDirectory() + "/" + Controller::kBlankKeysFile, std::string("junk"));
    // Forget the store's number so the new controller hears the whole library again.
    KQPreferences::sharedInstance()->removeValueForKey(QELDaemonPreferencesDomain,
                                                       Controller::_preferencesKeyForCollectionStore(*library));
    auto controller = start();
    EXPECT_TRUE(log().contains("Error decoding face snapshot contexts"));
    EXPECT_TRUE(log().contains("Error decoding snapshot keys with blank complications"));
    // One rendering from the first run and one from the second: with the contexts lost, the face
    // counts as stale although its image still exists.
    EXPECT_EQ(rendered().size(), 2u);
    EXPECT_EQ(controller->snapshotContextsForTesting().size(), 1u);
}

TEST_F(SnapshotTest, ABuildOrLocaleChangeBetweenRunsRefreshesAllOnceAndCacheCleaningWaitsFiveDays) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    fill(library, {face(1), face(2)});
    start().reset();
    runUntilIdle();
    QELSnapshotMappedImageCache()->setImageForKeyWithCompletion(std::make_shared<KQBitmap>(KQBitmap{1, 1, 1, true, {0, 0, 0, 0}}),
                                                                "orphan", nullptr);
    runUntilIdle();

    // Same build and locale, cleaned less than five days ago: nothing happens.
    start().reset();
    runUntilIdle();
    EXPECT_EQ(rendered().size(), 2u);
    EXPECT_EQ(cachedKeys().size(), 3u);

    // One minute past the five day limit, so cache cleaning is due at the same start that sees the
    // new build.
    advance(5 * 86400 + 60);
    KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductBuildVersion", "NEXT1"}});
    const size_t refreshesBefore = log().count("Updating snapshots for library on active trovik");
    start().reset();
    runUntilIdle();
    // Exactly one more refresh, even though several reasons for one coincide. Both faces render
    // again, taking the total from 2 to 4, and cleaning takes the cached keys from 3 to 2 by
    // dropping the orphan.
    EXPECT_EQ(log().count("Updating snapshots for library on active trovik"), refreshesBefore + 1);
    EXPECT_TRUE(log().contains("Clean snapshot caches due not having been cleaned in the last 5 days"));
    EXPECT_EQ(rendered().size(), 4u);
    EXPECT_EQ(cachedKeys().size(), 2u);
}

// ---- batches ------------------------------------------------------------------------------------------

TEST_F(SnapshotTest, BatchesSkipWhatRendersMergeWhatWaitsAndCallEveryCompletion) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto a = face(1), b = face(2);
    fill(library, {a, b});
    // A rendering now takes a second of test time, which draining the queues doesn't supply.
    // `start()` therefore returns in the middle of the first batch, with the dirty setting still
    // on.
    QELFaceSnapshotter::setLatencyForTesting(1);
    auto controller = start();  // batch one renders a face, the other waits
    EXPECT_EQ(daemonPref("QELFaceSnapshotsAreDirtyKey").boolValue(), true);

    std::vector<std::string> done;
    // All three requests are made from a single block on the controller's queue, while the first
    // batch is still rendering. `f` is captured by value because the completions run after the
    // loop has ended; `done` can be a reference since the test waits for them.
    controller->queue()->async([&] {
        for (const auto& f : {a, b}) {
            auto objects = controller->_queue_snapshotObjectsForFace(f);
            controller->_queue_updateSnapshots(objects, [&done, f] { done.push_back(std::to_string(f->faceStyle())); });
        }
        controller->_queue_updateSnapshots({}, [&done] { done.push_back("empty"); });
    });
    advance(10);
    // Two renderings in total: asking again for a face that is being rendered, or already waits,
    // adds none.
    EXPECT_EQ(rendered().size(), 2u);
    // Both faces' completions ran: the one rendering at the time with its batch, the one that
    // waited already with the next batch; the empty request with the batch that was running.
    EXPECT_EQ(done.size(), 3u);
    EXPECT_EQ(done.back(), std::to_string(rendered().back()));
    EXPECT_EQ(daemonPref("QELFaceSnapshotsAreDirtyKey").boolValue(), false);
    EXPECT_TRUE(log().contains("Setting daemon to exit when clean"));
}

TEST_F(SnapshotTest, AtMostFourImageWritesAreInFlightAndAFailedRenderingStaysStale) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    fill(library, {face(1), face(2), face(3), face(4), face(5), face(6), face(7)});
    // Slow writes let renderings get ahead of the disk. Six images have to be stored, more than
    // the limit of four, so the highest count seen must reach exactly 4.
    QELSnapshotMappedImageCache()->setWriteLatencyForTesting(5);
    QELFaceSnapshotter::setFailingStylesForTesting({7});
    auto controller = start();
    advance(60);
    EXPECT_EQ(QELSnapshotMappedImageCache()->maxWritesInFlightForTesting(), 4);
    EXPECT_EQ(cachedKeys().size(), 6u);
    // A failed rendering leaves no context behind. That is what keeps face 7 stale, so the plain
    // request below renders it without any other change.
    EXPECT_EQ(controller->snapshotContextsForTesting().count(face(7)->dailySnapshotKey()), 0u);
    QELFaceSnapshotter::setFailingStylesForTesting({});
    controller->updateSnapshotForFace(face(7));
    advance(60);
    EXPECT_EQ(cachedKeys().size(), 7u);
}

TEST_F(SnapshotTest, BlankComplicationsRenderAgainUntilTheAppsTemplateArrives) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto remote = QELFace::faceWithStyle(3);
    remote->setComplicationForSlot(QELRemoteComplication::complicationWithClientIdentifier("com.app.weather"), "top");
    auto plain = face(4);
    fill(library, {remote, plain});
    auto controller = start();
    const std::string key = remote->dailySnapshotKey();
    EXPECT_EQ(controller->snapshotKeysWithBlankComplicationsForTesting(), std::vector<std::string>{key});
    EXPECT_TRUE(fileExists(QELCacheDirectory() + "/" + Controller::kBlankKeysFile));
    // Nothing has changed since the first rendering, so an ordinary face would be skipped here.
    // The key's place in the blank list forces the second rendering.
    controller->updateSnapshotForFace(remote);
    runUntilIdle();
    EXPECT_EQ(renderedCount(3), 2);

    // The app's template reaches the watch's complication store: its faces render again, now whole.
    QELDComplicationStoreRef store;
    QELDComplicationStoreCoordinator::sharedInstance()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
        QELComplicationColletionIdentiferRemoteComplications, watch, [&](const QELDComplicationStoreRef& s) { store = s; });
    runUntilIdle();
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(
        ZLVComplicationTemplate::templateWithFamilyTexts(ZLVComplicationFamily::GridSmall, {{"body", "21"}}),
        "com.app.weather", ZLVComplicationFamily::GridSmall);
    runUntilIdle();
    // The third rendering of the remote face comes from the template's arrival alone, with no
    // request from the test. The plain face stays at one, which shows that only faces affected by
    // the template are rendered, and the key then leaves the blank list.
    EXPECT_EQ(renderedCount(3), 3);
    EXPECT_EQ(renderedCount(4), 1);
    EXPECT_TRUE(controller->snapshotKeysWithBlankComplicationsForTesting().empty());
}

TEST_F(SnapshotTest, WithoutAnActiveWatchNothingIsRendered) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    fill(library, {face(1)});
    // Cleared before the controller starts, so neither the startup work, the refresh of all nor
    // the request for a single face has a watch to render for. The dirty setting must stay off
    // too, or the next start would refresh everything for no reason.
    registry->setActiveDevice(std::nullopt);
    auto controller = start();
    controller->updateAllSnapshots();
    controller->updateSnapshotForFace(face(2));
    runUntilIdle();
    EXPECT_TRUE(rendered().empty());
    EXPECT_FALSE(daemonPref("QELFaceSnapshotsAreDirtyKey").boolValue());
}

TEST_F(SnapshotTest, ClientRenderingsOfTheSelectedOrFirstFace) {
    auto controller = start();
    // Checks that the completion is called even when there is nothing to snapshot; a null image is
    // then the answer, not silence.
    auto ask = [&](std::optional<KQUUID> device) {
        QELSnapshotImage image;
        bool called = false;
        controller->snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(device, {}, [&](QELSnapshotImage i) {
            image = i;
            called = true;
        });
        runUntilIdle();
        EXPECT_TRUE(called);
        return image;
    };
    EXPECT_EQ(ask(std::nullopt), nullptr);
    EXPECT_TRUE(log().contains("nil deviceUUID. Nothing to snapshot."));
    EXPECT_EQ(ask(watch), nullptr);
    EXPECT_TRUE(log().contains("doesn't have any faces. Nothing to snapshot."));

    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    // No face is selected, so the first one, style 8, is expected below.
    fill(library, {face(8), face(9)});
    runUntilIdle();
    const size_t before = rendered().size();
    auto image = ask(watch);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, QELFaceSnapshotter::kWidth);
    EXPECT_EQ(rendered().back(), 8);
    // Face 8 was already cached, yet the request renders it anew: client renderings don't answer
    // from the cache, nor do they add to it.
    EXPECT_EQ(rendered().size(), before + 1);
    EXPECT_EQ(cachedKeys().size(), 2u);  // nothing stored for a client rendering
}

// ---- the service ----------------------------------------------------------------------------------------

class RecordingClient : public QELFaceSnapshotClient {
public:
    std::vector<std::string> keys;
    void faceSnapshotChangedForKey(std::string key) override { keys.push_back(key); }
};

class SnapshotServiceTest : public SnapshotTest {
protected:
    void SetUp() override {
        SnapshotTest::SetUp();
        // Called twice to show that the second call is harmless: a further coordinator would
        // disturb the client and refresh counts checked below.
        QELDFaceSnapshotCoordinator::runSnapshotServer();
        QELDFaceSnapshotCoordinator::runSnapshotServer();
        runUntilIdle();
    }
    QELFaceSnapshotConnection connect(std::shared_ptr<RecordingClient> client,
                                      KQPeerIdentity identity = entitledPeer(kEntitlement)) {
        auto c = QELFaceSnapshotConnection::connect(KQQIPCTesting::connectAs(QELFaceSnapshotConnService, identity),
                                                    std::move(client));
        // The server's implementation of this method is empty, so the call serves only to make the
        // listener decide on the connection. Without it the client counts and the refusal could
        // not be checked yet.
        c.server->registerForUpdates();  // the first message opens the connection
        runUntilIdle();
        return c;
    }
    std::shared_ptr<QELDFaceSnapshotCoordinator> coordinator() { return QELDFaceSnapshotCoordinator::sharedInstance(); }
};

TEST_F(SnapshotServiceTest, EntitledClientsGetPushesUntilTheyLeaveAndUnentitledOnesAreRefused) {
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    auto first = std::make_shared<RecordingClient>(), second = std::make_shared<RecordingClient>(),
         stranger = std::make_shared<RecordingClient>();
    auto one = connect(first);
    auto two = connect(second);
    auto refused = connect(stranger, entitledPeer("com.orvane.other"));
    // A refused peer learns of it through the invalidated connection, and it never enters the
    // client set, which holds 2 and not 3.
    EXPECT_TRUE(refused.connection->isInvalidated());
    EXPECT_EQ(coordinator()->clientCount(), 2u);

    fill(library, {face(1)});
    runUntilIdle();
    EXPECT_EQ(first->keys, std::vector<std::string>{face(1)->dailySnapshotKey()});
    EXPECT_EQ(second->keys, first->keys);
    EXPECT_TRUE(stranger->keys.empty());

    // Leaving needs no message to the service: invalidating the connection is enough for the
    // handler to be dropped from the set. The next push then reaches only the first client, whose
    // keys go from 1 to 2.
    two.connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(coordinator()->clientCount(), 1u);
    one.server->requestSnapshotOfFace(face(2));
    runUntilIdle();
    EXPECT_EQ(first->keys.size(), 2u);
    EXPECT_EQ(second->keys.size(), 1u);

    // An image of the selected face crosses as bitmap bytes.
    std::optional<KQData> image;
    one.server->snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(watch, {}, [&](std::optional<KQData> d) { image = d; });
    runUntilIdle();
    ASSERT_TRUE(image);
    EXPECT_NE(KQBitmapFromFileData(image->data(), image->size()), nullptr);
}

TEST_F(SnapshotServiceTest, SystemChangesEachRefreshAllOnce) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
        unsigned refreshes;
    } cases[] = {
        {"LanguageChange", [] { KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "LanguageChange"}}); }, 1},
        {"LocaleChange", [] { KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "LocaleChange"}}); }, 1},
        {"SignificantTimeChange",
         [] { KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "SignificantTimeChange"}}); }, 1},
        {"other event", [] { KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "BatteryLow"}}); }, 0},
        {"calendar day", [] { KQNotificationCenter::defaultCenter().postNotificationName(KQCalendarDayChangedNotification); }, 1},
        {"current locale", [] { KQNotificationCenter::defaultCenter().postNotificationName(KQCurrentLocaleDidChangeNotification); }, 1},
    };
    // Counts are taken as differences, since the coordinator is shared and earlier cases have
    // already added to its total. The unrelated event must add 0, which shows that event names are
    // told apart.
    for (const auto& c : cases) {
        const unsigned before = coordinator()->refreshCountForTesting();
        c.trigger();
        runUntilIdle();
        EXPECT_EQ(coordinator()->refreshCountForTesting() - before, c.refreshes) << c.name;
    }
}

// Derives from SnapshotTest and not SnapshotServiceTest, whose SetUp would start the server before
// the test has written the dirty setting.
class DirtyStartTest : public SnapshotTest {};

TEST_F(DirtyStartTest, ADaemonThatEndedWhileSnapshottingRefreshesAllOnceTheDelayIsOver) {
    setFacePref("RunningSnapshotTestingTool", false);
    auto library = checkout(QELCollectionIdentifierLibraryFaces);
    // Imitates a daemon that ended in the middle of a batch: the setting is turned on when
    // rendering begins and off when it finishes, so finding it on at startup means work was cut
    // short.
    KQPreferences::sharedInstance()->setValueForKey(QELDaemonPreferencesDomain, "QELFaceSnapshotsAreDirtyKey", true);
    QELDFaceSnapshotCoordinator::runSnapshotServer();
    EXPECT_TRUE(log().contains("Update all snapshots due to daemon exiting while snapshotting"));
    // The decision to refresh is logged at startup, but the refresh itself waits for the delay. At
    // 10 seconds it must not have begun; the next 10 pass the 15 second mark, and it runs once.
    advance(10);
    EXPECT_FALSE(log().contains("Updating snapshots for library on active trovik"));
    advance(10);
    EXPECT_EQ(log().count("Updating snapshots for library on active trovik"), 1u);
}

}  // namespace
