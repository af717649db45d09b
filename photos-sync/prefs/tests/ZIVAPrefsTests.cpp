/*
 * Checks the preference layer through its visible effects: what is stored, which notifications are
 * posted and in what order, and what is logged. A second accessor, or KQPreferences directly,
 * plays the part of another process, so a value that never left the shared accessor's cache would
 * not pass. The watch tests change the active device and run until idle before looking at the
 * shared accessor again, since it is dropped by notification.
 */
#include <gtest/gtest.h>

#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class ZIVAPrefsTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        VXPairedDeviceRegistry::sharedInstance();  // follows the registry from here on
        runUntilIdle();
        // Set-up may post notifications of its own; clearing them lets tests compare the whole
        // list of posted names.
        KQKelpraTesting::clearPostedNames();
    }
    static std::vector<std::string> posted() { return KQKelpraTesting::postedNames(); }
    // What another process sees of the active watch's synced domain.
    KQValue stored(const std::string& key) {
        // A new accessor does not share the cache of the one under test, so it sees a write only
        // once that has been synchronized.
        auto other = QEJDomainAccessor::initWithDomain(ZIVAPrefsDomain);
        return other ? other->objectForKey(key) : KQValue();
    }
};

TEST_F(ZIVAPrefsTest, EveryWriteOfTheSyncedDomainStoresAndPostsItsNotification) {
    EXPECT_EQ(ZIVAPrefsSyncCount(), 100u);
    EXPECT_EQ(ZIVAPrefsDiskPressureMissingImageCount(), 0u);
    auto limit = ZIVAPreference::syncedPhotosLimitPreference();
    // The integer type matters: the count is read back only from a stored number.
    limit->setValue(int64_t(500));
    limit->setValue(int64_t(500));  // unchanged: posted all the same
    EXPECT_EQ(stored("SyncCount"), KQValue(int64_t(500)));
    EXPECT_EQ(ZIVAPrefsSyncCount(), 500u);
    ZIVAPreference::diskPressureMissingPhotoCountPreference()->setValue(int64_t(7));
    EXPECT_EQ(ZIVAPrefsDiskPressureMissingImageCount(), 7u);
    ZIVAPreference::syncedAlbumIdentifierPreference()->removeValue();  // never set
    limit->removeValue();
    EXPECT_TRUE(stored("SyncCount").isNil());
    // Five writes give five posts in call order: the limit twice, the disk pressure count, the
    // removal of the unset album key, and the removal of the limit.
    EXPECT_EQ(posted(), (std::vector<std::string>{"com.orvane.veskaphotos.prefs.photoslimit", "com.orvane.veskaphotos.prefs.photoslimit",
                                                  "com.orvane.veskaphotos.prefs.diskpressure",
                                                  "com.orvane.veskaphotos.prefs.syncedalbum",
                                                  "com.orvane.veskaphotos.prefs.photoslimit"}));
}

TEST_F(ZIVAPrefsTest, AnObserverRunsOnItsQueueAndReadsAnotherWritersValue) {
    auto queue = KQQueue::serial("observer");
    std::vector<KQValue> seen;
    bool onQueue = true;
    auto limit = ZIVAPreference::syncedPhotosLimitPreference();
    // This read must come before the other writer's store. It fills the cache with "no value", so
    // the observer can see 250 only if it synchronizes first.
    EXPECT_TRUE(limit->value().isNil());  // the shared accessor caches the empty domain
    auto observer = limit->changeObserverInQueueWithBlock(queue, [&] {
        seen.push_back(ZIVAPreference::syncedPhotosLimitPreference()->value());
        // Folded with && so that a single run on the wrong queue makes the final check fail.
        onQueue = onQueue && KQQueue::current() == queue;
    });
    ASSERT_TRUE(observer);
    // Another process writes and posts.
    QEJDomainAccessor::initWithDomain(ZIVAPrefsDomain)->setObjectForKey(int64_t(250), "SyncCount");
    KQKelpra::post(ZIVAPrefsSyncedPhotosLimitChangedNotificationName);
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<KQValue>{int64_t(250)}));
    EXPECT_TRUE(onQueue);

    observer.reset();  // ends the registration
    KQKelpra::post(ZIVAPrefsSyncedPhotosLimitChangedNotificationName);
    runUntilIdle();
    // The second post arrives after the observer is gone, so the count stays at 1.
    EXPECT_EQ(seen.size(), 1u);

    // Affects the next registration only; the caller gets a null observer and the log gets the
    // error line.
    KQKelpraTesting::failNextRegistration();
    EXPECT_FALSE(limit->changeObserverInQueueWithBlock(queue, nullptr));
    EXPECT_TRUE(log().contains(
        "Falied to register observer for notification: com.orvane.veskaphotos.prefs.photoslimit with status: 4"));
}

TEST_F(ZIVAPrefsTest, AWatchSwitchOrUnpairBindsANewAccessorToTheWatchActiveThen) {
    // Holding `first` keeps its address in use, so the later inequality check cannot be fooled by
    // a new accessor allocated in the same place.
    auto first = QEJDomainAccessor_ziva_sharedDomain();
    EXPECT_EQ(QEJDomainAccessor_ziva_sharedDomain(), first);
    EXPECT_EQ(first->pairingID(), watch);
    ZIVAPreference::syncedPhotosLimitPreference()->setValue(int64_t(25));

    KQUUID second = registry->addDevice("Second");
    registry->setActiveDevice(second);
    // The drop happens when the registry's notification is delivered, so the accessor is fetched
    // only after this.
    runUntilIdle();
    auto next = QEJDomainAccessor_ziva_sharedDomain();
    EXPECT_NE(next, first);
    EXPECT_EQ(next->pairingID(), second);
    // The 25 was stored for the first watch. The second has no value of its own, so the default of
    // 100 comes back.
    EXPECT_EQ(ZIVAPrefsSyncCount(), 100u);  // the second watch's own domain

    registry->removeDevice(second);
    runUntilIdle();
    // Shows only that the removed watch's accessor is no longer handed out, not which watch, if
    // any, comes next.
    EXPECT_NE(QEJDomainAccessor_ziva_sharedDomain(), next);
}

TEST_F(ZIVAPrefsTest, TheLocalDomainTakesOnlyStringsAndArrays) {
    auto keyAsset = ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference();
    // Both the number and the nil are refused before anything is stored or posted.
    keyAsset->setValue(int64_t(3));
    keyAsset->setValue(KQValue());
    EXPECT_TRUE(keyAsset->value().isNil());
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(log().contains("ZIVAGlobalPreference(PhotosFaceMemoryKeyAsset): value is not a supported type: 3"));

    keyAsset->setValue("A/L0/001");
    auto history = ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference();
    // Only the outer type is checked, so an array may hold dictionaries with numbers inside.
    KQArray list{KQDictionary{{"localIdentifier", "M"}, {"timestamp", 10.0}}};
    history->setValue(list);
    // Reading with literal domain and key names pins the storage location as well as the value.
    EXPECT_EQ(KQPreferences::sharedInstance()->valueForKey("com.orvane.zivacompaniond", "PhotosFaceMemoryKeyAsset"),
              KQValue("A/L0/001"));
    EXPECT_EQ(history->value(), KQValue(list));
    history->removeValue();
    EXPECT_TRUE(history->value().isNil());
    // One post for the key asset and two for the history, from its store and its removal. The two
    // refused writes add none.
    EXPECT_EQ(posted(), (std::vector<std::string>{"com.orvane.veskaphotos.prefs.photosfacememorykeyasset",
                                                  "com.orvane.veskaphotos.prefs.photosfacememoryhistorylist",
                                                  "com.orvane.veskaphotos.prefs.photosfacememoryhistorylist"}));
}

TEST_F(ZIVAPrefsTest, TheSyncedAlbumFallsBackToTheFavouritesAndForgetsAMissingOne) {
    EXPECT_FALSE(ZIVAPrefsIdentifierForSyncedAlbum());
    EXPECT_FALSE(ZIVAPrefsSyncedAlbum());
    // With no identifier at all the lookup ends before any fetch, so nothing is reported as
    // missing.
    EXPECT_FALSE(log().contains("synced album is missing"));

    std::string favorites = PXPhotoLibraryTesting::addCollection("F", PXAssetCollectionType::SmartAlbum,
                                                                 PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites");
    std::string trip = PXPhotoLibraryTesting::addCollection("T", PXAssetCollectionType::Album, 2, "Trip");
    EXPECT_EQ(ZIVAPrefsIdentifierForSyncedAlbum(), favorites);
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(trip);
    EXPECT_EQ(ZIVAPrefsSyncedAlbum()->localizedTitle(), "Trip");

    PXPhotoLibraryTesting::removeCollection(trip);
    // Drops the post made by choosing "Trip", so the single name expected below can come only from
    // the removal of the stale identifier.
    KQKelpraTesting::clearPostedNames();
    EXPECT_EQ(ZIVAPrefsSyncedAlbum()->localIdentifier(), favorites);
    EXPECT_TRUE(log().contains("synced album is missing"));
    EXPECT_TRUE(stored("SyncAlbum").isNil());
    EXPECT_EQ(posted(), (std::vector<std::string>{"com.orvane.veskaphotos.prefs.syncedalbum"}));
}

}  // namespace

TEST_F(ZIVAPrefsTest, AUseWithNoActiveWatchLeavesTheNextUseFreeToBindTheWatchThatBecomesActive) {
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    // This use finds no watch. If the null were kept, the later reads would go on giving 100 after
    // a watch became active.
    EXPECT_FALSE(QEJDomainAccessor_ziva_sharedDomain());
    EXPECT_EQ(ZIVAPrefsSyncCount(), 100u);

    KQUUID second = registry->addDevice("Second");
    registry->setActiveDevice(second);
    runUntilIdle();
    QEJDomainAccessor::initWithDomain(ZIVAPrefsDomain)->setObjectForKey(int64_t(25), "SyncCount");
    // The 25 was written through another accessor, so reading it here proves that the shared one
    // is now bound to the second watch.
    EXPECT_EQ(ZIVAPrefsSyncCount(), 25u);
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue("album-1");
    // The write direction is checked too: the identifier reaches the new watch's domain and is
    // visible from outside the shared accessor.
    EXPECT_EQ(stored("SyncAlbum"), KQValue("album-1"));
}
