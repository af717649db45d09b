/*
 * Drives the daemon's start-up against a paired test watch and checks the recorded steps, the log,
 * the files on disk and the launch notification. The fixture installs the test link and registers
 * for the notification before any start-up runs. The cases cover the normal order, the clean-up
 * interval, the exit without the companion app and the snapshot mode. Time moves through the
 * fixture's clock, so the ten-second exit needs no real wait.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/daemon/QELDDaemon.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/QELDCollectionStore.h"
#include "faces/sync/QELDSyncController.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using Steps = std::vector<std::string>;

class FaceDaemonTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch);
        launched = KQKelpra::registerCheck(QELDaemonDidLaunchKelpraNotification);
        bool changed = false;
        // Uses up whatever the new registration reports, so that didLaunch() answers for posts
        // made after this point.
        KQKelpra::check(launched, &changed);
    }
    void TearDown() override {
        KQKelpra::cancel(launched);
        // peek() looks for a controller without making one; tests that never start sync, such as
        // the snapshot mode, have nothing to invalidate.
        if (auto controller = KQShared<QELDSyncController>::peek())
            controller->tandemlinkWrapper()->syncCoordinator()->invalidate();
        VXPairedWatchTest::TearDown();
    }
    // Installs the app before run(), since the mode is chosen from it, then drains the queues so
    // the start-up has finished on return.
    void runWithApp(bool installed) {
        if (installed) KQApplicationTesting::installApplication("com.orvane.Zizazi");
        QELDDaemon::run();
        runUntilIdle();
    }
    // Each check resets the token's changed state, so a second call without a new post in between
    // answers false.
    bool didLaunch() {
        bool changed = false;
        KQKelpra::check(launched, &changed);
        return changed;
    }
    // Writes the date under the activity's preference key, as if it had last run that many days
    // ago: 4 gives now minus 345600 s.
    void lastRan(const std::string& identifier, double daysAgo) {
        KQPreferences::sharedInstance()->setValueForKey(
            QELDaemonPreferencesDomain, "DateOfLastActivity_" + identifier,
            KQDate(KQDate::now().timeIntervalSinceReferenceDate() - daysAgo * 86400));
    }
    static bool ran(const std::string& step) {
        auto steps = QELDDaemon::startupStepsForTesting();
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

    std::shared_ptr<QLXTestLink> link;
    int launched = KQKelpra::kInvalidToken;
};

TEST_F(FaceDaemonTest, TheNormalStartUpRunsEveryStepInOrder) {
    // A first launch: both clean-ups are due.
    runWithApp(true);
    EXPECT_TRUE(log().contains("daemon is running"));
    EXPECT_EQ(QELDDaemon::startupStepsForTesting(),
              (Steps{"activity tracker", "orphan clean-up", "pre-migrator", "curators", "collection server",
                     "resource clean-up", "complication store server", "sync controller", "post-migrator",
                     "app library", "snapshot server", "did launch"}));
    EXPECT_TRUE(didLaunch());
    // The controller observes the stores the services hand out.
    EXPECT_TRUE(log().contains("applying incoming message lists"));
}

TEST_F(FaceDaemonTest, TheOrphanCleanUpRunsByItsIntervalWithTheRegistrysDevices) {
    struct Case {
        double daysAgo;
        bool runs;
    };
    // The cases lie on either side of the 5-day interval. The one that must not run comes first,
    // because recorded steps pile up within a test: after the 6-day case ran() would stay true.
    for (const Case& c : {Case{4, false}, Case{6, true}}) {
        SCOPED_TRACE(c.daysAgo);
        auto gone = KQUUID::random();
        auto fm = KQFileManager::defaultManager();
        // The paired watch and a random unpaired device get the same directories, so what differs
        // afterwards comes from the pairing alone. A new random UUID in each round keeps the
        // rounds apart.
        for (const auto& uuid : {watch, gone}) {
            fm->createDirectoryAtPath(QELDCollectionStore::storesRootDirectory() + "/PerDeviceStores/" + uuid.UUIDString() + "/LibraryFaces",
                                      true, {});
            fm->createDirectoryAtPath(QELDSyncController::syncDirectoryForDeviceUUID(uuid), true, {});
        }
        lastRan("CleanupUnpairedDevices", c.daysAgo);
        // One day is well within the 30-day interval, which keeps the resource clean-up out of
        // both rounds.
        lastRan("CleanupResources", 1);
        // Called directly, which passes over the check for the companion app that run() makes.
        QELDDaemon::runDaemon();
        runUntilIdle();
        EXPECT_EQ(ran("orphan clean-up"), c.runs);
        EXPECT_FALSE(ran("resource clean-up"));
        EXPECT_TRUE(fm->fileExistsAtPath(QELDSyncController::syncDirectoryForDeviceUUID(watch)));
        EXPECT_TRUE(fm->fileExistsAtPath(QELDCollectionStore::storesRootDirectory() + "/PerDeviceStores/" + watch.UUIDString()));
        // Existence must be the opposite of c.runs: the unpaired device's directory is gone after
        // a clean-up and still there without one.
        EXPECT_NE(fm->fileExistsAtPath(QELDSyncController::syncDirectoryForDeviceUUID(gone)), c.runs);
        EXPECT_NE(fm->fileExistsAtPath(QELDCollectionStore::storesRootDirectory() + "/PerDeviceStores/" + gone.UUIDString() +
                                       "/LibraryFaces"),
                  c.runs);
        if (c.runs) {
            EXPECT_TRUE(log().contains("Cleaning up orphaned stores and sync data with current device uuids: {(" +
                                       watch.UUIDString() + ")}"));
        } else {
            EXPECT_TRUE(log().contains("not performing activity for identifier CleanupUnpairedDevices"));
        }
    }
}

TEST_F(FaceDaemonTest, WithoutTheCompanionAppTheProcessServesNothingAndExitsAfterTenSeconds) {
    std::optional<int> exitStatus;
    // Stands in for the real process exit, which would end the test program as well.
    QELDDaemon::setExitHandler([&](int status) { exitStatus = status; });
    runWithApp(false);
    EXPECT_TRUE(log().contains("veskatimekitcompaniond should not be running because zizazi is not installed--killing process!"));
    // An exact comparison: no start-up step of the serving modes may appear, just the three
    // listeners and then the three event streams.
    EXPECT_EQ(QELDDaemon::startupStepsForTesting(),
              (Steps{QELCollectionConnService, QELComplicationStoreConnService, QELFaceSnapshotConnService,
                     "com.orvane.tollerd.matching", "com.orvane.fanoutd.matching", "com.orvane.qipc.activity"}));
    EXPECT_FALSE(didLaunch());
    // No home directory means that the exit path has not begun to create any stores.
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(QELHomeDirectory()));
    // At 9.5 s the 10 s timer must still be waiting; one more second brings the clock to 10.5 s,
    // past its firing time.
    advance(9.5);
    EXPECT_FALSE(exitStatus);
    advance(1);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(log().contains("daemon exiting"));
}

TEST_F(FaceDaemonTest, TheSnapshotTestModeStartsOnlyTheSnapshotService) {
    // Both preferences are set before run(), which reads them during start-up.
    KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, "RunningSnapshotTestingTool", true);
    KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, "LocaleOverride", "fr_FR");
    // The app has to be installed here too, or run() would take the exit path before looking at
    // the snapshot setting.
    runWithApp(true);
    EXPECT_TRUE(log().contains("SNAPSHOT TEST MODE: all nonessential features are disabled"));
    EXPECT_EQ(QELDDaemon::startupStepsForTesting(), (Steps{"locale override", "snapshot server", "did launch"}));
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "fr_FR");
    EXPECT_TRUE(didLaunch());
}

}  // namespace
