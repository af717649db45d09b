#include <atomic>
#include <regex>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry-privileged/VXLaunchDaemon.h"
#include "registry/statemachine/VXRootCommander.h"

namespace {

const KQUUID kStore = *KQUUID::initWithUUIDString("ABCDEF01-2345-4678-9ABC-DEF012345678");
const KQUUID kKeep = *KQUUID::initWithUUIDString("10000000-2000-4000-8000-300000000000");

// The real privileged daemon in process, with scripted enable and backup-hash replies.
class ScriptedLaunchDaemon : public VXLaunchDaemon {
public:
    static std::shared_ptr<ScriptedLaunchDaemon> start() {
        auto daemon = std::shared_ptr<ScriptedLaunchDaemon>(new ScriptedLaunchDaemon());
        daemon->qipcStartListener();
        return daemon;
    }
    void qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable, std::function<void(KQErrorRef)> completion) override {
        enables.push_back(enable);
        completion(enableReply);
    }
    void qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray keep, std::function<void(KQErrorRef)> completion) override {
        ++cleanups;
        if (cleanupReply) return completion(cleanupReply);
        VXLaunchDaemon::qipcCleanupPairingStoreWithUUIDsWithCompletion(std::move(keep), std::move(completion));
    }
    void qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) override {
        completion(KQData{1, 2, 3}, nullptr);
    }
    // The process ends: its clients see an interruption and nothing serves the name.
    void stop() {
        qipcListener()->invalidate();
        KQQIPCTesting::interruptService(VXLaunchDaemonServiceName);
    }

    std::vector<bool> enables;
    KQErrorRef enableReply;
    int cleanups = 0;
    KQErrorRef cleanupReply;
};

class VXRootCommanderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, true);
        KQQIPCTesting::setCurrentProcessIdentity(
            KQPeerIdentity::withBundleIdentifier("com.orvane.veskaregistryd", {{VXLaunchDaemonEntitlement, true}}));
        commander = VXRootCommander::init();
    }
    void TearDown() override {
        if (daemon) daemon->stop();
        KQTestEnvironment::TearDown();
    }

    // The error the completion got, after everything ran.
    KQErrorRef enable(bool on) {
        KQErrorRef result = KQError::make("unanswered", 0);
        commander->enableVeskaDaemonsWithBoolWithQueueWithCompletion(on, KQQueue::main(), [&](KQErrorRef e) { result = e; });
        runUntilIdle();
        return result;
    }
    KQErrorRef cleanup(uint64_t index) {
        KQErrorRef result = KQError::make("unanswered", 0);
        commander->cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion({kKeep}, index, KQQueue::main(),
                                                                               [&](KQErrorRef e) { result = e; });
        runUntilIdle();
        return result;
    }
    KQErrorRef deleteStore(std::optional<KQUUID> uuid) {
        KQErrorRef result = KQError::make("unanswered", 0);
        commander->deletePairedStoreWithUUIDWithQueueWithCompletion(uuid, nullptr, [&](KQErrorRef e) { result = e; });
        runUntilIdle();
        return result;
    }
    int64_t stored(const char* key) {
        return KQPreferences::sharedInstance()->valueForKey(VXRootCommander::kVolatileDomain, key).integerValue();
    }
    static bool isError5(const KQErrorRef& e) { return e && e->domain() == VXPairingErrorDomain && e->code() == 5; }
    std::string store(const KQUUID& uuid) { return VXDataFilePaths::pathToPairingDataStore(uuid); }

    std::shared_ptr<VXRootCommander> commander;
    std::shared_ptr<ScriptedLaunchDaemon> daemon;
};

TEST_F(VXRootCommanderTest, EnablingTwiceInOneBootSendsOneRequestAndDisablingThenSendsOne) {
    daemon = ScriptedLaunchDaemon::start();
    EXPECT_EQ(enable(true), nullptr);
    EXPECT_EQ(enable(true), nullptr);
    EXPECT_EQ(log().count("Skipping VeskaLaunchDaemon setup because already set"), 1u);
    EXPECT_EQ(enable(false), nullptr);
    EXPECT_EQ(daemon->enables, (std::vector<bool>{true, false}));
    EXPECT_EQ(stored(VXRootCommander::kDaemonsEnabledKey), 1);
    EXPECT_EQ(commander->_daemonConnection()->options(), KQQIPCConnectionOptions::Privileged);
}

TEST_F(VXRootCommanderTest, AfterARebootTheFirstEnableIsSentAgain) {
    daemon = ScriptedLaunchDaemon::start();
    EXPECT_EQ(enable(true), nullptr);
    simulateReboot();
    kq::detail::resetSharedInstancesForTesting();  // the registry daemon starts anew after the boot
    commander = VXRootCommander::init();
    EXPECT_EQ(enable(true), nullptr);
    EXPECT_EQ(daemon->enables, (std::vector<bool>{true, true}));
}

TEST_F(VXRootCommanderTest, EnableRepliesCountAsDoneOnlyForThePairingDomainCode5) {
    daemon = ScriptedLaunchDaemon::start();
    daemon->enableReply = vxGetPairingError(5);
    EXPECT_EQ(enable(true), nullptr);
    EXPECT_EQ(stored(VXRootCommander::kDaemonsEnabledKey), 2);
    EXPECT_FALSE(log().linesAtLevel(KQLogLevel::Error).empty());

    const KQErrorRef others[] = {vxGetPairingError(6), KQError::make("com.test.other", 5)};
    for (const auto& reply : others) {
        daemon->enableReply = reply;
        KQErrorRef error = enable(false);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), reply->domain());
        EXPECT_EQ(error->code(), reply->code());
        EXPECT_EQ(stored(VXRootCommander::kDaemonsEnabledKey), 0);
    }
    EXPECT_EQ(daemon->enables.size(), 3u);  // a stored 0 sends the next request again
}

TEST_F(VXRootCommanderTest, AnUnreachablePrivilegedDaemonGivesError5AndRecordsNothing) {
    EXPECT_TRUE(isError5(enable(true)));
    EXPECT_EQ(stored(VXRootCommander::kDaemonsEnabledKey), 0);
    EXPECT_TRUE(isError5(deleteStore(kStore)));
    EXPECT_TRUE(isError5(cleanup(7)));
    EXPECT_EQ(stored(VXRootCommander::kCleanupIndexKey), 0);
    EXPECT_GE(log().count("Could not connect to root daemon"), 3u);
    EXPECT_GE(log().count("QIPC error \"setting veska daemon state\":"), 1u);
    // The public log gets the error's domain and code only, never its details.
    for (const KQLogLine& line : log().lines())
        if (line.fullText.starts_with("QIPC error")) {
            EXPECT_TRUE(std::regex_match(line.publicText, std::regex(R"(QIPC error "[^"]*": Error Domain=\S+ Code=-?\d+)")))
                << line.publicText;
        }

    // A privileged daemon that comes up later is reached: the dropped connection is made again.
    daemon = ScriptedLaunchDaemon::start();
    writeFile(store(kKeep) + "/data", "kept watch");
    EXPECT_EQ(enable(true), nullptr);
    EXPECT_EQ(cleanup(7), nullptr);
}

TEST_F(VXRootCommanderTest, ACleanUpDoneThisBootCompletesAtOnceAndAReplyErrorStillRecordsIt) {
    daemon = ScriptedLaunchDaemon::start();
    writeFile(store(kStore) + "/data", "old watch");
    writeFile(store(kKeep) + "/data", "kept watch");
    EXPECT_EQ(cleanup(41), nullptr);
    EXPECT_FALSE(fileExists(store(kStore)));
    EXPECT_TRUE(fileExists(store(kKeep)));
    EXPECT_EQ(stored(VXRootCommander::kCleanupIndexKey), 42);
    EXPECT_EQ(cleanup(41), nullptr);
    EXPECT_EQ(daemon->cleanups, 1);
    EXPECT_EQ(log().count("Skipping cleanup, looks like we've already completed it"), 1u);

    daemon->cleanupReply = KQError::make("com.test.fs", 13);
    KQErrorRef error = cleanup(50);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 13);
    EXPECT_EQ(cleanup(50), nullptr);
    EXPECT_EQ(daemon->cleanups, 2);
}

TEST_F(VXRootCommanderTest, ADeleteWithoutAStoreUUIDIsRefusedAndRemovesNothing) {
    daemon = ScriptedLaunchDaemon::start();
    writeFile(store(kStore) + "/data", "watch");
    EXPECT_TRUE(isError5(deleteStore(std::nullopt)));
    EXPECT_TRUE(fileExists(store(kStore)));
    EXPECT_EQ(deleteStore(kStore), nullptr);
    EXPECT_FALSE(fileExists(store(kStore)));
}

TEST_F(VXRootCommanderTest, WithoutTheCompanionCapabilityStoresAreDeletedLocallyAndTheRestNeedsNoDaemon) {
    KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, false);
    kq::detail::resetSharedInstancesForTesting();  // the capability is worked out once per process
    commander = VXRootCommander::init();
    writeFile(store(kStore) + "/data", "watch");
    writeFile(store(kKeep) + "/data", "other");
    EXPECT_EQ(deleteStore(kStore), nullptr);
    EXPECT_FALSE(fileExists(store(kStore)));
    EXPECT_TRUE(fileExists(store(kKeep)));
    KQErrorRef missing = deleteStore(kStore);
    ASSERT_TRUE(missing);  // the file system's own error
    EXPECT_TRUE(isError5(deleteStore(std::nullopt)));
    EXPECT_TRUE(fileExists(store(kKeep)));

    EXPECT_TRUE(isError5(cleanup(1)));
    EXPECT_EQ(enable(true), nullptr);
    KQErrorRef quarantined = KQError::make("unanswered", 0);
    commander->quarantineDataWithStoreUUIDServicesQueueCompletion(kKeep, std::nullopt, KQQueue::main(),
                                                                  [&](KQErrorRef e) { quarantined = e; });
    bool deleted = false;
    commander->deleteQuarantinedDataWithStoreUUIDQueueCompletion(kKeep, KQQueue::main(), [&] { deleted = true; });
    runUntilIdle();
    EXPECT_TRUE(isError5(quarantined));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(commander->backupHash(), std::nullopt);
}

TEST_F(VXRootCommanderTest, RecoveryFlagChecksAnswerNotFlaggedAsynchronouslyOnTheGivenQueue) {
    auto queue = KQQueue::serial("com.test.caller");
    bool called = false, onQueue = false, flagged = true;
    commander->checkIfFlaggedForRecoveryWithQueueCompletion(queue, [&](bool f, KQErrorRef e) {
        called = true;
        onQueue = queue->isCurrent();
        flagged = f || e;
    });
    EXPECT_FALSE(called);
    runUntilIdle();
    EXPECT_TRUE(called && onQueue);
    EXPECT_FALSE(flagged);
    commander->checkIfFlaggedForRecoveryWithQueueCompletion(queue, nullptr);
    KQErrorRef cleared = KQError::make("unanswered", 0);
    commander->clearRecoveryFlagWithQueueCompletion(queue, [&](KQErrorRef e) { cleared = e; });
    runUntilIdle();
    EXPECT_EQ(cleared, nullptr);
}

TEST_F(VXRootCommanderTest, TheBackupHashWaitsForARestartingDaemonAndHonoursTheRetryLimit) {
    std::optional<KQData> hash;
    std::atomic<bool> done = false;
    KQQueue::serial("com.test.controller")->async([&] {
        hash = commander->backupHash();
        done = true;
    });
    advance(2.5);
    EXPECT_FALSE(done);
    daemon = ScriptedLaunchDaemon::start();
    runUntilQuiet();
    ASSERT_TRUE(done);
    EXPECT_EQ(hash, (KQData{1, 2, 3}));
    EXPECT_EQ(log().count("Recursing due to qipc failure"), 3u);

    daemon->stop();
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry",
                                                                VXRootCommander::kBackupHashRetryLimitKey, int64_t(2)));
    done = false;
    KQQueue::serial("com.test.controller")->async([&] {
        hash = commander->backupHash();
        done = true;
    });
    runUntilQuiet();
    ASSERT_TRUE(done);
    EXPECT_EQ(hash, std::nullopt);
    EXPECT_EQ(log().count("Giving up on backupHash after 2 attempts"), 1u);
}

TEST_F(VXRootCommanderTest, TheBackupHashIsNeverAskedForOnTheRootCommanderQueue) {
    bool refused = false;
    VXRootCommander::rootCommanderQueue()->async([&] {
        try {
            commander->backupHash();
        } catch (const KQAssertionFailure&) {
            refused = true;
        }
    });
    runUntilIdle();
    EXPECT_TRUE(refused);
}

}  // namespace
