/*
 * Drives the sync objects through the registry, the sync coordinator and the scripted watch, and
 * checks which full syncs they request. The build recorded in the pairing folder links the
 * start-up cases: a start compares it with the build the registry reports, and a finished sync
 * writes it anew. Most tests therefore prepare that file before they create the object, run the
 * queues until idle, and then read the request count, the cache and the record. The prelaunch and
 * start-up tests look at session events, transactions and log order instead.
 */
#include "daemons/iconferryd/ZUKSync.h"

#include <gtest/gtest.h>

#include "daemons/iconferryd/ZUKMain.h"
#include "daemons/iconferryd/tests/ZUKIconFerryTestSupport.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class ZUKSyncTest : public ZUKIconFerryTest {
protected:
    void SetUp() override {
        ZUKIconFerryTest::SetUp();
        // The build the watch reports by default: a test that records the same one has nothing to
        // sync at start, while 15A1 counts as outdated.
        registry->setSystemBuildVersion(pairingID, "16R200");
        folder = storePath + "/" + ZUKPairingFolderName;
    }
    // Scripts one fixed icon as the answer to a full sync, whatever variants were asked. It has to
    // be called before the sync starts; the byte 7 lets a test recognise this icon in the cache.
    void answerFullSyncs() {
        auto response = ZUKPBFullSyncResponse::init();
        auto icon = ZUKPBIcon::init();
        icon->setBundleID(std::string("com.x.watchapp"));
        icon->setIconVariant(47);
        icon->setData(KQData{7});
        response->addIcons(icon);
        peer->replyToRequest(ZUKFullSyncMessageType, ZUKFullSyncMessageType, response->data());
    }
    size_t fullSyncRequests() const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise. The count runs from the start of the
        // test and is never reset, so later checks use totals or differences.
        for (const auto& m : peer->received()) n += m.type == ZUKFullSyncMessageType && !m.isResponse;
        return n;
    }
    // Stands in for an earlier completed sync, so it must be written before the sync object is
    // created. The archive format has to match what recordedBuild reads.
    void recordBuild(const std::string& build) {
        writeFile(folder + "/" + ZUKTrovikBuildFileName,
                  *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(build), true));
    }
    // Gives nullopt both when there is no file and when the archive does not hold a string.
    std::optional<std::string> recordedBuild() {
        auto text = readFile(folder + "/" + ZUKTrovikBuildFileName);
        if (!text) return std::nullopt;
        KQValue value = KQKeyedUnarchiver::unarchivedObjectOfClass(KQValueClasses::string(),
                                                                   KQData(text->begin(), text->end()));
        return value.isString() ? std::optional(value.stringValue()) : std::nullopt;
    }
    std::string folder;
};

TEST_F(ZUKSyncTest, AFirstStartDropsTheIconFolderSyncsEveryIconAndRecordsTheBuild) {
    answerFullSyncs();
    // An old icon with no build file beside it makes this a first start with a used folder.
    writeFile(folder + "/Icons/com.x.stale-47.icon", "old");
    auto sync = ZUKSync::init();
    EXPECT_TRUE(log().contains("iconferryd startup blocked for"));
    // Checked before the queues run: the folder is already gone when init returns, so the removal
    // cannot wipe icons that the sync brings in later.
    EXPECT_FALSE(fileExists(folder + "/Icons/com.x.stale-47.icon"));
    runUntilIdle();
    EXPECT_EQ(fullSyncRequests(), 1u);
    EXPECT_EQ(cached("com.x.watchapp", 47), KQData{7});
    EXPECT_EQ(recordedBuild(), "16R200");
    EXPECT_EQ(sync->trovikBuild(), "16R200");
    // No transaction may outlive the sync, or the process would go on counting as busy.
    EXPECT_TRUE(KQOSTransaction::liveNames().empty());

    // The next start finds the build it synced for: nothing to do.
    auto again = ZUKSync::init();
    runUntilIdle();
    EXPECT_EQ(fullSyncRequests(), 1u);
    EXPECT_EQ(cached("com.x.watchapp", 47), KQData{7});

    // A build the registry reports later syncs once more.
    registry->setSystemBuildVersion(pairingID, "17A100");
    runUntilIdle();
    // One request came from the first start, and sync and again, both still alive, add one each
    // for the new build: 1 + 2 = 3.
    EXPECT_EQ(fullSyncRequests(), 3u);  // both objects follow the watch
    EXPECT_EQ(recordedBuild(), "17A100");
}

TEST_F(ZUKSyncTest, AStartWithoutAFolderOrWithARestrictionIsReleasedAtOnce) {
    // No folder yet: removing it is no error.
    answerFullSyncs();
    { auto sync = ZUKSync::init(); runUntilIdle(); }
    EXPECT_EQ(fullSyncRequests(), 1u);

    // The first start has logged too, so the log is emptied to let the checks below see the second
    // start alone.
    log().clear();
    // 15A1 differs from the reported 16R200, so a sync would be due; that the count and the record
    // stay as they are shows that the restriction held it back.
    recordBuild("15A1");
    // The restriction is published under another service's name and still holds back the icon
    // sync.
    auto coordinator = XTYTestCoordinator::initWithServiceName("com.x.unrelated");
    coordinator->publishRestriction();
    auto sync = ZUKSync::init();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Not checking if we should do sync because inital sync is not done yet"));
    EXPECT_FALSE(log().contains("timed out blocking the daemon"));
    EXPECT_EQ(fullSyncRequests(), 1u);
    EXPECT_EQ(recordedBuild(), "15A1");
}

TEST_F(ZUKSyncTest, SessionsSyncEveryIconAFullOneAfterEmptyingTheCache) {
    // With the reported build already recorded the start requests nothing, so every request
    // counted below belongs to a session.
    recordBuild("16R200");
    answerFullSyncs();
    auto sync = ZUKSync::init();
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZUKSyncServiceName);
    // What a session type should do: whether icons cached earlier survive it, and how many full
    // syncs it requests. Migration requests none and still has to end well.
    struct Case {
        XTYSyncSessionType type;
        bool keepsCache;
        size_t requests;
    } cases[] = {
        {XTYSyncSessionType::Initial, false, 1},
        {XTYSyncSessionType::Reunion, true, 1},
        {XTYSyncSessionType::Migration, true, 0},
    };
    for (const auto& c : cases) {
        // The total keeps growing over the rounds, going 0 to 1, 1 to 2 and then staying at 2, so
        // each round compares with its own starting value.
        const size_t before = fullSyncRequests();
        // The scripted answer holds only com.x.watchapp, so a sync cannot bring this icon back,
        // and its presence afterwards tells whether the cache was emptied. It is planted anew each
        // round because the Initial session removes it.
        ZUKResourceCache::sharedInstance()->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(
            {1}, 48, "com.x.old", storePath);
        coordinator->clearEvents();
        coordinator->beginSyncSessionOfType(c.type);
        runUntilIdle();
        const auto events = coordinator->events();
        ASSERT_FALSE(events.empty()) << int(c.type);
        EXPECT_EQ(events.back(), "begin YES") << int(c.type);
        EXPECT_EQ(fullSyncRequests() - before, c.requests) << int(c.type);
        EXPECT_EQ(cached("com.x.old", 48).has_value(), c.keepsCache) << int(c.type);
        if (c.requests) {
            EXPECT_NE(std::find(events.begin(), events.end(), "sending complete"), events.end());
        }
    }
}

TEST_F(ZUKSyncTest, AFailedSessionSyncFailsTheSessionAndStillRecordsTheBuild) {
    recordBuild("15A1");
    // Holds back the start's own sync for the outdated 15A1, so that the session below is what has
    // to sync and record.
    auto restriction = XTYTestCoordinator::initWithServiceName("com.x.unrelated");
    restriction->publishRestriction();
    auto sync = ZUKSync::init();
    runUntilIdle();
    restriction->liftRestrictionWithSwitchIndex(1);
    // Must come before the session begins: with no answer from the watch, the sync can only end by
    // running out of time.
    peer->setSilent(true);
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZUKSyncServiceName);
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    advance(121);
    ASSERT_FALSE(coordinator->events().empty());
    // A prefix test, because the event may carry more text after "begin NO".
    EXPECT_EQ(coordinator->events().back().rfind("begin NO", 0), 0u) << coordinator->events().back();
    // The record moves from 15A1 to 16R200 although the sync failed, so the next start finds a
    // matching build and does not sync for it again.
    EXPECT_EQ(recordedBuild(), "16R200");
}

TEST_F(ZUKSyncTest, ThePrelaunchStageOfANewWatchStaysOpenUntilItsEndAndForwardsProgress) {
    QEJTesting::installWatchCopy();
    auto prelaunch = ZUKPrelaunchSync::init();
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZUKPrelaunchSyncServiceName);

    // At 2.2 the session succeeds at once with no stage: no transaction is held and no StartDate
    // reaches the watch. At 3.0, further down, the same session opens one.
    registry->setSystemVersion(pairingID, "2.2");
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    EXPECT_EQ(coordinator->events(), (std::vector<std::string>{"begin YES"}));
    EXPECT_FALSE(prelaunch->holdsTransaction());
    EXPECT_TRUE(QEJTesting::watchDomain(pairingID, ZUKPrelaunchDomain).get("StartDate").isNil());

    // Without an open stage the end changes nothing.
    KQKelpra::post(ZUKPrelaunchEndDateChangedNotification);
    runUntilIdle();

    registry->setSystemVersion(pairingID, "3.0");
    coordinator->clearEvents();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    // No event means the session has not been answered yet; the transaction is held for as long as
    // it stays open.
    EXPECT_TRUE(coordinator->events().empty());
    EXPECT_TRUE(prelaunch->holdsTransaction());
    EXPECT_EQ(QEJTesting::watchDomain(pairingID, ZUKPrelaunchDomain).get("StartDate").doubleValue(),
              kStartWallTime);
    // The notification carries no value, so the preference has to be in place before it is posted.
    // 0.5 is exact as both double and float, which allows the plain comparison below.
    QEJTesting::setWatchValue(pairingID, storePath, ZUKPrelaunchDomain, "Progress", 0.5);
    KQKelpra::post(ZUKPrelaunchProgressChangedNotification);
    runUntilIdle();
    EXPECT_EQ(coordinator->progressReports(), (std::vector<float>{0.5f}));

    coordinator->clearEvents();
    KQKelpra::post(ZUKPrelaunchEndDateChangedNotification);
    runUntilIdle();
    // The end notification is what answers the waiting session, and it releases the transaction
    // with it.
    EXPECT_EQ(coordinator->events(), (std::vector<std::string>{"begin YES"}));
    EXPECT_FALSE(prelaunch->holdsTransaction());

    // A second stage replaces an open one: one transaction.
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    const auto live = KQOSTransaction::liveNames();
    // Counted by name, since a first stage that was not let go would leave two live transactions.
    EXPECT_EQ(std::count(live.begin(), live.end(), "com.orvane.veskaiconferry.twinsync"), 1);
}

TEST_F(ZUKSyncTest, StartUpSetsUpSignalsThenTheSyncsThenTheDaemon) {
    // A matching record keeps a full sync out of this test, which is about the order of starting.
    recordBuild("16R200");
    auto started = ZUKStartServing();
    ASSERT_TRUE(started.sync && started.prelaunch && started.daemon);
    EXPECT_TRUE(log().contains("setting up signal handler for 15"));
    EXPECT_TRUE(KQQIPCTesting::isListening(VeskaIconServiceName));
    EXPECT_TRUE(KQQIPCTesting::isListening(ZUKSyncServiceName));
    EXPECT_TRUE(KQQIPCTesting::isListening(ZUKPrelaunchSyncServiceName));
    const auto lines = log().texts();
    // Finds the first log line containing the text, or gives lines.size() when there is none.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    };
    EXPECT_LT(at("setting up signal handler"), at("iconferryd startup blocked"));
    // Needed besides the order check: a missing "startup blocked" line would give lines.size(),
    // and the comparison above would still pass.
    EXPECT_LT(at("iconferryd startup blocked"), lines.size());
}

}  // namespace
