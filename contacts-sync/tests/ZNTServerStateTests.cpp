/*
 * Checks the state kept by the contacts daemon in a property list, the reporting of sync progress
 * to a coordinator session, and the paths of files that belong to a pairing. The state tests
 * compare the object in memory with the file as it is on disk after each step. The reporter tests
 * need a real session, which a fake coordinator opens under the same service name as the client.
 * Callbacks and completions arrive through the queue, so those tests call runUntilIdle before they
 * look at results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contacts-sync/JYWServerState.h"
#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTProgressReporter.h"
#include "platform/core/KQDate.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "contacts-sync/tests/ZNTPairedTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

constexpr const char* kStatePath = "/var/owner/Library/Cardfile/ServerState.plist";

class JYWServerStateTest : public KQTestEnvironment {
protected:
    // Reads the file anew on each call, so a test can tell a saved value from one that exists in
    // memory alone. The path is mapped into the test root first.
    KQDictionary onDisk() const { return KQPlist::read(pathUnderRoot(kStatePath)).dictionaryValue(); }
};

TEST_F(JYWServerStateTest, FirstStartWritesOnlyTheStamp) {
    // Puts the directory in place without creating a state file, which makes this a first start.
    writeFile("/var/owner/Library/Cardfile/placeholder", "");
    // The result is not needed: creating the object already writes the file. The save date equals
    // the start of the test clock, as no time has passed.
    JYWServerState::initWithPath(std::string(kStatePath));
    auto file = onDisk();
    EXPECT_EQ(file.allKeys(), (KQArray{"processIdentifier", "saveDate"}));
    EXPECT_EQ(file.get("processIdentifier").stringValue(), JYWServerState::processUUID());
    EXPECT_EQ(file.get("saveDate").dateValue().timeIntervalSinceReferenceDate(), kStartWallTime);
}

TEST_F(JYWServerStateTest, UnreadableFileStartsEmptyAndIsWrittenOut) {
    // The second text is a well-formed property list, but an array at the top level is as useless
    // as garbage. Either way the state starts empty, and the file on disk is replaced by one with
    // the two stamp keys.
    for (const std::string contents : {"not a plist", "<plist><array/></plist>"}) {
        SCOPED_TRACE(contents);
        writeFile(kStatePath, contents);
        auto state = JYWServerState::initWithPath(std::string(kStatePath));
        EXPECT_EQ(state->getIntegerValueForKeyDefault("failureCount", -1), -1);
        EXPECT_EQ(onDisk().count(), 2u);
    }
}

TEST_F(JYWServerStateTest, TypedValuesConvertSaveAtOnceAndNilRemoves) {
    writeFile("/var/owner/Library/Cardfile/placeholder", "");
    auto state = JYWServerState::initWithPath(std::string(kStatePath));
    state->setIntegerValueForKey(3, "failureCount");
    state->setDoubleValueForKey(2.75, "deltaRate");
    EXPECT_EQ(onDisk().get("failureCount"), KQValue(int64_t(3)));
    EXPECT_EQ(onDisk().get("deltaRate"), KQValue(2.75));

    // A second object on the same path gets its values from the file, so the table below tests
    // what was saved and not what the first object remembers.
    auto reloaded = JYWServerState::initWithPath(std::string(kStatePath));
    struct Case {
        const char* key;
        int64_t integer;
        double real;
    };
    const Case cases[] = {
        {"failureCount", 3, 3.0},
        {"deltaRate", 2, 2.75},  // a double read as an integer truncates
        {"fullRate", -7, -0.5},  // absent: the defaults
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reloaded->getIntegerValueForKeyDefault(c.key, -7), c.integer);
        EXPECT_EQ(reloaded->getDoubleValueForKeyDefault(c.key, -0.5), c.real);
    }

    // The typed setters save by themselves, but setValueForKey changes memory only. The nil
    // removes the key there at once, and from the file at the next save.
    reloaded->setValueForKey(KQValue(), "deltaRate");
    EXPECT_TRUE(reloaded->valueForKey("deltaRate").isNil());
    EXPECT_TRUE(onDisk().contains("deltaRate"));  // not saved yet
    reloaded->save();
    EXPECT_FALSE(onDisk().contains("deltaRate"));
    EXPECT_EQ(onDisk().get("failureCount"), KQValue(int64_t(3)));
}

TEST_F(JYWServerStateTest, FailedWriteKeepsTheOldFileAndTheValuesInMemory) {
    writeFile("/var/owner/Library/Cardfile/placeholder", "");
    auto state = JYWServerState::initWithPath(std::string(kStatePath));
    state->setIntegerValueForKey(1, "sessionEdition");
    auto before = readFile(kStatePath);
    // Not a property-list value: the whole write fails.
    state->setValueForKey(KQValue(std::static_pointer_cast<KQObject>(XTYSyncOptions::init())), "bad");
    // The typed setter tries to save, which fails because of the bad value stored next to it. The
    // file stays byte for byte as before, while the new number 2 is kept in memory.
    state->setIntegerValueForKey(2, "sessionEdition");
    EXPECT_EQ(readFile(kStatePath), before);
    EXPECT_EQ(state->getIntegerValueForKeyDefault("sessionEdition", 0), 2);

    // Without a path there is nowhere to save, yet values can still be set and read back.
    auto unpaired = JYWServerState::initWithPath(std::nullopt);
    unpaired->setIntegerValueForKey(5, "failureCount");
    EXPECT_EQ(unpaired->getIntegerValueForKeyDefault("failureCount", 0), 5);
}

// A coordinator session for the reporters, begun by the fake coordinator.
class SessionCatcher : public XTYSyncCoordinatorDelegate {
public:
    std::shared_ptr<XTYServiceSyncSession> session;
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                         const std::shared_ptr<XTYServiceSyncSession>& s) override {
        session = s;
    }
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}
};

class ZNTProgressReporterTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        client = XTYSyncCoordinator::syncCoordinatorWithServiceName("com.kq.test.cardfilesync");
        // The delegate must be in place before the fake begins a session, or the catcher would
        // miss the callback that runUntilIdle delivers.
        client->setDelegate(catcher);
        fake = XTYTestCoordinator::initWithServiceName("com.kq.test.cardfilesync");
        fake->beginSyncSessionOfType(XTYSyncSessionType::Initial);
        runUntilIdle();
        ASSERT_TRUE(catcher->session);
    }
    void TearDown() override {
        // Invalidation may queue further work, so the queue is emptied before the base class takes
        // the environment down.
        client->invalidate();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<SessionCatcher> catcher = std::make_shared<SessionCatcher>();
    std::shared_ptr<XTYSyncCoordinator> client;
    std::shared_ptr<XTYTestCoordinator> fake;
};

TEST_F(ZNTProgressReporterTest, WitnessPassesEveryValueOnAndLogsStepsAndSetbacks) {
    auto testifier = ZNTProgressTestifier::initWithSession(catcher->session);
    for (double p : {0.0, 0.01, 0.025, 0.03, 0.02}) testifier->bearWitness(p);
    runUntilIdle();
    EXPECT_EQ(fake->progressReports(), (std::vector<float>{0.0f, 0.01f, 0.025f, 0.03f, 0.02f}));
    // All five values reach the coordinator, but the log is thinned out. 0.01 is too small a step
    // from the start and 0.025 is enough; 0.03 is again too close to 0.025 to be logged.
    EXPECT_EQ(log().count("Progress: "), 1u);
    EXPECT_TRUE(log().containsLine("Progress: 0.0250"));
    // Setbacks are measured against the last logged value, so the line names 0.0250 and not
    // 0.0300. The setback does not lower lastProgress.
    EXPECT_TRUE(log().containsLine(
        "Progress went backwards (0.0250 => 0.0200). It's no big deal but I thought you might want to know."));
    EXPECT_EQ(testifier->lastProgress(), 0.025);
}

TEST_F(ZNTProgressReporterTest, CompletionRunsOnceOnTheMainQueueAndOnlyWhenNotifying) {
    auto reporter = ZNTProgressReporter::initWithSession(catcher->session);
    // With false the call changes nothing: the completion flag stays down and the session remains
    // active.
    reporter->doneForRealNotifyingTwinSync(false);
    runUntilIdle();
    EXPECT_FALSE(reporter->calledDidComplete());
    EXPECT_TRUE(client->activeSyncSession());  // still open

    reporter->doneForRealNotifyingTwinSync(true);
    const auto live = KQOSTransaction::liveNames();
    // The transaction is held from the call until the completion has run on the main queue, so the
    // work is covered while it waits.
    EXPECT_NE(std::find(live.begin(), live.end(), "-[ZNTProgressReporter doneForRealNotifyingTwinSync:]"), live.end());
    // A second request before the first has run must not complete the session twice; the single
    // log line below proves it.
    reporter->doneForRealNotifyingTwinSync(true);
    runUntilIdle();
    EXPECT_TRUE(reporter->calledDidComplete());
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"begin YES"}));
    EXPECT_EQ(log().count("Declaring sync done to XTYServiceSyncSession."), 1u);
    EXPECT_EQ(KQOSTransaction::count(), 0u);

    // A reporter without a session accepts progress and still marks itself complete, so callers
    // need no special case.
    auto sessionless = ZNTProgressTestifier::initWithSession(nullptr);
    sessionless->bearWitness(0.5);
    sessionless->doneForRealNotifyingTwinSync(true);
    runUntilIdle();
    EXPECT_TRUE(sessionless->calledDidComplete());
}

using ZNTDatabaseFileManagerTest = ZNTPairedTest;

TEST_F(ZNTDatabaseFileManagerTest, FilesLiveInTheCardfileDirectoryOfThePairing) {
    auto path = ZNTDatabaseFileManager::syncStateDBPathFor("ServerState.plist");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, registry->pairingDataStorePath(watch) + "/Cardfile/ServerState.plist");
    // Asking for the path also leaves the Cardfile directory in place, so a caller can write the
    // file straight away.
    EXPECT_TRUE(fileExists(registry->pairingDataStorePath(watch) + "/Cardfile"));
    EXPECT_EQ(ZNTDatabaseFileManager::pairingID(), watch.UUIDString());
    EXPECT_EQ(ZNTDatabaseFileManager::pairingStorePath(), registry->pairingDataStorePath(watch));
}

TEST_F(ZNTDatabaseFileManagerTest, WithoutAPairingThereIsNoPath) {
    // No active watch means no directory to put the file in. The result is empty, and the log
    // states that sync states are not stored for now.
    registry->setActiveDevice(std::nullopt);
    EXPECT_FALSE(ZNTDatabaseFileManager::syncStateDBPathFor("ServerState.plist"));
    EXPECT_TRUE(log().containsLine(
        "No device available from VeskaRegistry at present -- will not store sync states until pairing completes."));
}

}  // namespace
