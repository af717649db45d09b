/*
 * Checks the marker file, the first-unlock wait, the cache directory and the log handles and clock
 * against a simulated platform. The tests change the device state, the registered watches or the
 * time, let queued work settle with runUntilIdle, and then look at files, log lines and counters.
 * Several depend on order: the state has to be set up before the code under test first looks at
 * it.
 */
#include <atomic>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "photos-sync/support/ZIVALogging.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "photos-sync/support/ZIVATransaction.h"

namespace {

// Spelled out instead of joined from the header's constants, so a change to either constant makes
// these tests fail.
constexpr const char kMarker[] = "/var/owner/Library/VeskaPhotos/KeepAlive";

class ZIVASupportTest : public KQTestEnvironment {};

}  // namespace

TEST_F(ZIVASupportTest, TheMarkerExistsExactlyWhileATransactionLivesInAnyReleaseOrder) {
    // Covers both release orders; the first check of the second round also shows that the first
    // left no marker behind.
    for (bool firstGoesFirst : {true, false}) {
        EXPECT_FALSE(fileExists(kMarker));
        auto first = ZIVATransaction::initWithDescription("com.orvane.zivacompaniond.sync");
        EXPECT_TRUE(fileExists(kMarker));
        auto second = ZIVATransaction::initWithDescriptionUserInfoContext("com.orvane.zivacompaniond.export-asset",
                                                                          {{KQValue("localIdentifier"), KQValue("a")}},
                                                                          nullptr);
        // The marker alone cannot tell one transaction from two, so the count is checked as well.
        EXPECT_EQ(ZIVATransaction::transactionCount(), 2u);
        (firstGoesFirst ? first : second).reset();
        EXPECT_TRUE(fileExists(kMarker));
        (firstGoesFirst ? second : first).reset();
        EXPECT_FALSE(fileExists(kMarker));
        EXPECT_EQ(readFile(kMarker), std::nullopt);
    }
    EXPECT_TRUE(log().contains("Transaction count: 1 created: "));
    // Matches the layout of description(): the transaction's own text in brackets, then the user
    // info.
    EXPECT_TRUE(log().contains("(com.orvane.zivacompaniond.sync) ("));
    EXPECT_TRUE(log().contains("Transaction count: 0 destroyed: "));
    EXPECT_TRUE(log().linesAtLevel(KQLogLevel::Error).empty());
}

TEST_F(ZIVASupportTest, AnOldMarkerAndAMissingOneGiveNoError) {
    // Stands for a marker left by an earlier process, which creation accepts without writing.
    writeFile(kMarker, "");
    auto transaction = ZIVATransaction::init();
    EXPECT_TRUE(fileExists(kMarker));
    EXPECT_EQ(KQOSTransaction::count(), 1u);
    transaction->setNeedsMoreTime();
    EXPECT_EQ(KQOSTransaction::namesNeedingMoreTime().size(), 1u);
    EXPECT_TRUE(log().contains("Transaction needs more time: "));
    // The count goes from 1 to 0, which removes the old marker although this process never wrote
    // it.
    transaction.reset();
    ZIVATransaction::_deleteKeepAliveFile();  // nothing there: silent
    EXPECT_TRUE(log().linesAtLevel(KQLogLevel::Error).empty());
    EXPECT_EQ(KQOSTransaction::count(), 0u);
}

TEST_F(ZIVASupportTest, TheFirstUnlockWaitReturnsAtOnceOrOnTheUnlock) {
    ZIVAFirstUnlockProtection::waitUntilFirstUnlock();  // unlocked since boot
    EXPECT_FALSE(log().contains("Will wait for first unlock..."));

    // Has to come before the worker starts, or its wait would return at once.
    KQDeviceTesting::setLockedSinceBoot();
    std::atomic<bool> returned{false};
    // The wait blocks its thread, so it runs on a worker; on this thread the unlock below would
    // never be reached.
    KQQueue::global()->async([&] {
        ZIVAFirstUnlockProtection::waitUntilFirstUnlock();
        returned = true;
    });
    runUntilIdle();
    // The worker is now parked in the wait, having logged that it will wait.
    EXPECT_FALSE(returned);
    EXPECT_TRUE(log().contains("Will wait for first unlock..."));
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(log().contains("Received first unlock notification."));
}

TEST_F(ZIVASupportTest, TheCacheDirectoryFollowsTheActiveWatchAndAChangeIsPostedOnce) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    int posts = 0;
    // Observes before the shared listener is first used, so a post made while it is being built
    // would be counted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZIVASyncCacheDirectoryChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });

    // The first use builds the listener; with no watch paired it falls back to the user's caches.
    EXPECT_EQ(ZIVASyncCacheDirectory(), root() + "/var/owner/Library/Caches/com.orvane.VeskaPhotos");
    EXPECT_TRUE(log().contains("Could not find paired device"));
    EXPECT_EQ(posts, 0);  // the first directory is no change
    runUntilIdle();        // the registry client has had its first look

    KQUUID first = registry->addDevice("First");
    runUntilIdle();
    std::string firstDir = registry->pairingDataStorePath(first) + "/com.orvane.VeskaPhotos";
    // The new watch has become the active one, so the path moves into its pairing store.
    EXPECT_EQ(ZIVASyncCacheDirectory(), firstDir);
    EXPECT_TRUE(fileExists(firstDir));
    EXPECT_EQ(ZIVALastSyncFilePath(), firstDir + "/lastsync");
    EXPECT_EQ(posts, 1);

    ZIVAPairingListener::sharedListener()->_updateDirectory();  // same directory: nothing posted
    EXPECT_EQ(posts, 1);
    KQUUID second = registry->addDevice("Second");
    runUntilIdle();
    EXPECT_EQ(ZIVASyncCacheDirectory(), registry->pairingDataStorePath(second) + "/com.orvane.VeskaPhotos");
    // Only a lower bound, as one added watch can bring more than one registry notification.
    EXPECT_GE(posts, 2);
    // The block refers to the local counter, so it must not outlive this test.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZIVASupportTest, LogHandlesAreMadeOnceAndTheClockFollowsVirtualTime) {
    KQLogHandle fromWorker;
    KQQueue::global()->async([&] { fromWorker = veskaphotos_log_sync(); });
    KQLogHandle here = veskaphotos_log_sync();
    // The worker writes fromWorker through a reference, so it has to finish before the comparison.
    runUntilIdle();
    EXPECT_EQ(fromWorker, here);
    EXPECT_EQ(here.subsystem(), "com.orvane.VeskaPhotos");
    EXPECT_EQ(here.category(), "sync");
    EXPECT_EQ(veskaphotos_log_app().category(), "app");
    EXPECT_EQ(veskaphotos_log_zizazi().category(), "zizazi");

    double before = veskaphotos_monotonic_seconds();
    advance(1);
    // The tolerance absorbs floating-point rounding in the tick conversion.
    EXPECT_NEAR(veskaphotos_monotonic_seconds() - before, 1.0, 1e-6);
}
