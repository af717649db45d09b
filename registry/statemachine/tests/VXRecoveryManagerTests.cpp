#include <sys/stat.h>

#include <regex>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/launch/KQPowerTesting.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/statemachine/tests/VXRecoveryTestSupport.h"
#include "registry/store/VXDataFileHelpers.h"

KQ_REGISTER_SECURE_CODING(VXTestRecoveryStep)

namespace {

using Script = VXTestRecoveryStep::Script;

std::shared_ptr<VXRecoveryStep> bluetooth(const KQUUID& id) { return VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(id); }

class VXRecoveryManagerTest : public RecoveryTest {};

TEST_F(VXRecoveryManagerTest, TheFileExistsExactlyWhileThereAreStepsOrRecoveryIsRequested) {
    auto m = manager();
    EXPECT_FALSE(exists(path));
    m->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    ASSERT_TRUE(exists(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(path), "none");

    // An equal step (every step of a class-only kind is equal) writes nothing.
    const size_t before = writes();
    m->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    m->addRecoveryStep(nullptr);
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(m->recoverySteps().size(), 1u);

    m->removeRecoveryStepClass(VXRecoveryStepDeleteAccounts::kqClass());
    EXPECT_FALSE(exists(path));
    m->setRecoveryRequested(true);
    runUntilIdle();
    ASSERT_TRUE(exists(path));

    // After the request nothing more is added or removed.
    m->addRecoveryStep(VXRecoveryStepDisableDaemons::init());
    EXPECT_FALSE(m->containsSteps());
    auto loaded = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, std::nullopt, "check");
    EXPECT_TRUE(loaded->isRecoveryRequested());
    EXPECT_FALSE(loaded->containsSteps());
    EXPECT_EQ(loaded->deviceID(), kWatch);
}

TEST_F(VXRecoveryManagerTest, AnUnchangedArchiveIsSkippedAtTheSamePathAndWrittenToAnother) {
    auto m = manager();
    m->addRecoveryStep(bluetooth(kBluetooth));
    const size_t first = writes();
    EXPECT_TRUE(m->writeRecoveryDatabase());
    EXPECT_EQ(writes(), first);
    EXPECT_TRUE(log().containsLine(KQFormat("VXRecovery: VXRecoveryManager[%p]: Recovery manager has not changed", m.get())));

    const std::string other = pathUnderRoot("/var/owner/Library/Elsewhere/deep/copy.recovery");
    EXPECT_TRUE(m->writeRecoveryDatabaseToPath(other));  // makes the parent folders
    EXPECT_EQ(writes(), first + 1);
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(other), *KQFileManager::defaultManager()->contentsAtPath(path));

    // A manager made for an existing file knows its digest but not the path, so the first write writes.
    auto reopened = VXRecoveryManager::initWithPath(path);
    EXPECT_TRUE(reopened->writeRecoveryDatabase());
}

TEST_F(VXRecoveryManagerTest, AFailedWriteLeavesMemoryAsItWasAndTheNextChangeWritesAgain) {
    auto m = manager();
    m->addRecoveryStep(bluetooth(kBluetooth));
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC);
    m->addRecoveryStep(bluetooth(kNewBluetooth));
    EXPECT_TRUE(log().count("VXRecovery: Failed to write recovery database") > 0);
    EXPECT_EQ(m->recoverySteps().size(), 2u);  // the list keeps the step; the file is one behind
    EXPECT_TRUE(m->writeRecoveryDatabase());
    EXPECT_EQ(VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, std::nullopt, "check")->recoverySteps().size(), 2u);

    KQFileManagerTesting::failNextCallsWithErrno("createDirectoryAtPath", 1, EACCES);
    EXPECT_FALSE(m->writeRecoveryDatabaseToPath(pathUnderRoot("/var/owner/Library/Denied/x.recovery")));
    EXPECT_TRUE(log().count("VXRecovery: Failed to create directory") > 0);
}

TEST_F(VXRecoveryManagerTest, ADamagedOrForeignDatabaseLoadsAsAFreshUnrequestedManager) {
    // Not an archive; an archive naming a class outside the step list; a root of another class.
    auto foreign = VXRecoveryManager::initWithPath(path);
    foreign->setRecoveryRequested(true);
    foreign->addRecoveryStep(step("intruder"));  // ignored: requested
    runUntilIdle();
    KQArray intruders{KQValue(std::static_pointer_cast<KQObject>(step("intruder")))};
    auto archiver = KQKeyedArchiver::initRequiringSecureCoding();
    auto root = KQDictionary{{"recoverySteps", intruders}};
    const std::vector<std::pair<const char*, KQData>> cases = {
        {"garbage", KQData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}},
        {"dictionary root", *KQKeyedArchiver::archivedDataWithRootObject(KQValue(root))},
        {"test step root", *KQKeyedArchiver::archivedDataWithRootObject(intruders.get(0))},
    };
    for (const auto& [name, bytes] : cases) {
        ASSERT_TRUE(KQFileManager::defaultManager()->writeData(bytes, path)) << name;
        auto loaded = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, kWatch, "damaged");
        EXPECT_FALSE(loaded->isRecoveryRequested()) << name;
        EXPECT_FALSE(loaded->containsSteps()) << name;
        EXPECT_EQ(loaded->recoveryStepsPath(), path) << name;
        EXPECT_EQ(loaded->deviceID(), kWatch) << name;
    }
    // A manager archive whose list holds an unlisted class is refused too.
    auto m = manager();
    m->addRecoveryStep(step("intruder"));
    auto loaded = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, kWatch, "foreign step");
    EXPECT_FALSE(loaded->containsSteps());
    EXPECT_TRUE(log().count("VXRecovery: Failed to unarchive with error") > 0);
}

TEST_F(VXRecoveryManagerTest, TheDatabaseRoundTripsAndTheDescriptionNumbersOldestHighest) {
    auto m = manager();
    m->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath("/var/owner/Library/DeviceRegistry.state"));
    m->addRecoveryStep(bluetooth(kBluetooth));
    m->addRecoveryStep(VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(kWatch));
    auto loaded = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, std::nullopt, "reload");
    const std::string expected = KQFormat("VXRecoveryManager[%p]: %@\n", loaded.get(), kWatch.UUIDString()) +
                                 "3 VXRecoveryStepObliterate ObliterationEnabled: NO BrickEnabled: NO "
                                 "DeviceRegistryStatePath: /var/owner/Library/DeviceRegistry.state PreserveESimEnabled: NO\n"
                                 "2 VXRecoveryStepUnpairBluetooth BluetoothPairingID: " + kBluetooth.UUIDString() + "\n"
                                 "1 VXRecoveryStepDeletePairingStore VXPairingID: " + kWatch.UUIDString();
    EXPECT_EQ(loaded->description(), expected);
    auto newest = loaded->objectForKeyedSubscript(VXRecoveryStepUnpairBluetooth::kqClass());
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->isEqual(*bluetooth(kBluetooth)));
}

TEST_F(VXRecoveryManagerTest, DeletingAnEmptyUnrequestedDatabaseRemovesTheFileItWroteTo) {
    auto m = manager();
    const std::string other = pathUnderRoot("/var/owner/Library/Elsewhere/copy.recovery");
    m->addRecoveryStep(bluetooth(kBluetooth));
    ASSERT_TRUE(m->writeRecoveryDatabaseToPath(other));
    m->removeRecoveryStep(bluetooth(kBluetooth));  // writes (deletes) at the manager's own path
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(m->writeRecoveryDatabaseToPath(other));
    EXPECT_FALSE(exists(other));
}

TEST_F(VXRecoveryManagerTest, MovingTheDatabaseTakesTheFileWheneverThereIsOne) {
    const std::string moved = VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kNewBluetooth);
    auto empty = manager();
    empty->setRecoveryStepsPath(moved);  // nothing to move
    EXPECT_EQ(empty->recoveryStepsPath(), moved);
    EXPECT_FALSE(exists(moved));

    // A requested manager without steps still has a file: it moves, flag and all.
    auto requested = manager();
    requested->setRecoveryRequested(true);
    runUntilIdle();
    requested->setRecoveryStepsPath(moved);
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(moved, std::nullopt, "moved")->isRecoveryRequested());

    auto withSteps = manager();
    withSteps->addRecoveryStep(bluetooth(kBluetooth));
    KQFileManagerTesting::failNextCallsWithErrno("moveItemAtPath", 1, EACCES);
    withSteps->setRecoveryStepsPath(moved);
    EXPECT_EQ(withSteps->recoveryStepsPath(), path);
    EXPECT_TRUE(log().count("VXRecovery: Failed to move recovery steps:") > 0);
    withSteps->setRecoveryStepsPath(moved);
    EXPECT_EQ(withSteps->recoveryStepsPath(), moved);
    EXPECT_TRUE(VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(moved, std::nullopt, "moved")->containsSteps());
}

TEST_F(VXRecoveryManagerTest, MigrationReplacesDeprecatedStepsInPlaceAndWritesNothingForAnUnchangedUUID) {
    auto m = manager();
    m->addRecoveryStep(VXRecoveryStepQLXUnpairStart::init());
    m->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    m->addRecoveryStep(VXRecoveryStepQLXFinalize::init());
    m->setRecoveryRequested(true);  // migration still runs
    runUntilIdle();
    ASSERT_TRUE(m->shouldMigrateRecoveryManagerQS());
    m->migrateRecoveryManagerQSWithBTUUID(kBluetooth);
    auto steps = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, std::nullopt, "migrated")->recoverySteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0]->isEqual(*VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kBluetooth)));
    EXPECT_TRUE(steps[1]->isEqual(*VXRecoveryStepDeleteAccounts::init()));
    EXPECT_TRUE(steps[2]->isEqual(*VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(kBluetooth)));

    const size_t before = writes();
    m->migrateRecoveryManagerQSWithBTUUID(kBluetooth);
    EXPECT_EQ(writes(), before);
    m->migrateRecoveryManagerQSWithBTUUID(kNewBluetooth);
    EXPECT_EQ(writes(), before + 1);
    EXPECT_TRUE(m->recoverySteps()[0]->isEqual(*VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kNewBluetooth)));
}

TEST_F(VXRecoveryManagerTest, AnEmptyRecoveryTellsTheDelegateInOrderAndKeepsTheFlag) {
    auto m = manager();
    recover(m);
    EXPECT_EQ(journal->events(), (std::vector<std::string>{"active@0", "did-begin@0", "did-end@0"}));
    EXPECT_FALSE(m->isRecoveryActive());
    EXPECT_TRUE(m->isRecoveryRequested());
    EXPECT_TRUE(exists(path));
    EXPECT_TRUE(log().containsLine(KQFormat("VXRecovery: VXRecoveryManager[%p]: Setting isRecoveryActive=ACTIVE", m.get())));
    m->setRecoveryActive(false);  // only logs
    EXPECT_TRUE(log().containsLine(KQFormat("VXRecovery: VXRecoveryManager[%p]: Setting isRecoveryActive=NOT ACTIVE", m.get())));
    // The fixed words are the format's, so the public log keeps them.
    std::vector<std::string> delegateLines;
    for (const KQLogLine& line : log().lines())
        if (line.publicText.find("recoveryManagerDid") != std::string::npos) delegateLines.push_back(line.publicText);
    const std::string tag = KQFormat("VXRecovery: VXRecoveryManager[%p]: ", m.get());
    EXPECT_EQ(delegateLines, (std::vector<std::string>{tag + "calling recoveryManagerDidBeginRecovery:",
                                                       tag + "recoveryManagerDidBeginRecovery: finished",
                                                       tag + "calling recoveryManagerDidEndRecovery:",
                                                       tag + "recoveryManagerDidEndRecovery: finished"}));
}

TEST_F(VXRecoveryManagerTest, StayingAwakeHoldsOneNoIdleSleepAssertionUntilReleased) {
    auto m = manager();
    m->queue()->sync([&] {
        m->_stayAwake(true);
        m->_stayAwake(true);
    });
    auto held = KQPowerTesting::heldAssertions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].type, "NoIdleSleepAssertion");
    EXPECT_EQ(held[0].name, "com.orvane.veskaregistryd.recoverymanager");
    EXPECT_EQ(m->assertionID(), held[0].identifier);
    m->queue()->sync([&] { m->_stayAwake(false); });
    EXPECT_TRUE(KQPowerTesting::heldAssertions().empty());
    EXPECT_EQ(m->assertionID(), 0u);
}

TEST_F(VXRecoveryManagerTest, FiveStepsRunAtOnceNewestFirstAndTheSixthWhenOneIsDone) {
    auto m = manager();
    for (int i = 1; i <= 7; ++i) m->addRecoveryStep(step("s" + std::to_string(i), {.answer = 100, .reportAfter = 10.0 * (8 - i)}));
    recover(m);
    std::vector<std::string> starts;
    for (const auto& e : journal->events())
        if (e.find(" start@") != std::string::npos) starts.push_back(e);
    // s7 (newest) reports first, at 10 s, letting s2 start; s6 at 20 s lets s1 start.
    EXPECT_EQ(starts, (std::vector<std::string>{"s7 start@0", "s6 start@0", "s5 start@0", "s4 start@0", "s3 start@0",
                                                "s2 start@10", "s1 start@20"}));
    EXPECT_FALSE(m->containsSteps());
    auto events = journal->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "did-end@90"), events.end());
}

TEST_F(VXRecoveryManagerTest, ADependencyWaitsOnlyForTheNewestQueuedStepOfTheNamedClass) {
    auto m = manager();
    const VXRecoveryStep::ClassSet waitsForBluetooth{VXRecoveryStepUnpairBluetooth::kqClass()};
    const VXRecoveryStep::ClassSet waitsForAbsent{VXRecoveryStepBackup::kqClass()};
    // The UnpairBluetooth steps never see a powered-on radio here: they end at their 60 s time-out.
    m->addRecoveryStep(bluetooth(kBluetooth));
    m->addRecoveryStep(step("waits", {.dependencies = waitsForBluetooth}));
    m->addRecoveryStep(step("free", {.dependencies = waitsForAbsent}));
    m->addRecoveryStep(bluetooth(kNewBluetooth));
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    recover(m);
    EXPECT_EQ(journal->events(), (std::vector<std::string>{"active@0", "did-begin@0", "free start@0", "free invalidate@0",
                                                           "waits start@60", "waits invalidate@60", "did-end@60"}));
}

TEST_F(VXRecoveryManagerTest, ADependentStartsWhenTheNewestStepOfItsClassEndsNotTheOlderOnes) {
    auto m = manager();
    const VXRecoveryStep::ClassSet waitsForTestSteps{VXTestRecoveryStep::kqClass()};
    m->addRecoveryStep(step("waits", {.dependencies = waitsForTestSteps}));
    m->addRecoveryStep(step("older", {.answer = 100, .reportAfter = 50}));
    m->addRecoveryStep(step("newer", {.answer = 100, .reportAfter = 10}));
    recover(m);
    std::vector<std::string> starts;
    for (const auto& e : journal->events())
        if (e.find(" start@") != std::string::npos) starts.push_back(e);
    EXPECT_EQ(starts, (std::vector<std::string>{"newer start@0", "older start@0", "waits start@10"}));
}

TEST_F(VXRecoveryManagerTest, EachAnswerOfStartEndsTheStepAsItSays) {
    auto m = manager();
    m->addRecoveryStep(step("quick"));
    m->addRecoveryStep(step("silent", {.answer = 10}));
    m->addRecoveryStep(step("inside", {.answer = 30, .reportInStart = true}));
    m->addRecoveryStep(step("stuck", {.answer = 5, .blockFor = 25}));
    m->addRecoveryStep(step("reports", {.answer = 30, .reportAfter = 3}));
    recover(m);
    auto events = journal->events();
    auto has = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) != events.end(); };
    EXPECT_TRUE(has("quick invalidate@0"));
    EXPECT_TRUE(has("inside invalidate@0"));
    EXPECT_TRUE(has("reports report@3") && has("reports invalidate@3"));
    EXPECT_TRUE(has("silent timeoutHandler@10") && has("silent invalidate@10"));
    // Abandoned at 20 s; its late answer of 5 s arms nothing.
    EXPECT_TRUE(has("stuck invalidate@20"));
    EXPECT_FALSE(has("stuck timeoutHandler@30"));
    EXPECT_TRUE(log().count("step start timed out: test stuck") > 0);
    // Every line of a step's operation keeps its tag and both addresses in public.
    const std::regex operationLine(KQFormat(R"(VXRecovery: %p-[^\[]+\[0x[0-9a-f]+\]: )", m.get()) +
                                   "(Calling step|step start timed out): test stuck");
    size_t operationLines = 0;
    for (const KQLogLine& line : log().lines())
        if (std::regex_match(line.publicText, operationLine)) ++operationLines;
    EXPECT_EQ(operationLines, 2u);
    EXPECT_TRUE(has("did-end@20"));
    EXPECT_FALSE(m->containsSteps());
}

TEST_F(VXRecoveryManagerTest, EachDoneStepLeavesTheFileAtOnceAndARestartRunsWhatRemains) {
    RVTesting::setCentralState(RVManagerState::PoweredOff);  // the Bluetooth step waits for its 60 s time-out
    auto m = manager();
    m->addRecoveryStep(bluetooth(kBluetooth));
    m->addRecoveryStep(VXRecoveryStepResetNVRAM::init());
    m->setRecoveryRequested(true);
    m->recover();
    advance(10);
    // What a daemon restarted now would find.
    auto afterCrash = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, kWatch, "restart");
    EXPECT_TRUE(afterCrash->isRecoveryRequested());
    EXPECT_FALSE(afterCrash->isRecoveryActive());
    ASSERT_EQ(afterCrash->recoverySteps().size(), 1u);
    EXPECT_TRUE(afterCrash->recoverySteps()[0]->isEqual(*bluetooth(kBluetooth)));
    runUntilQuiet();
    EXPECT_FALSE(m->containsSteps());

    // The restarted manager runs the remaining step again from its beginning.
    afterCrash->setDelegateQueue(delegateQueue);
    afterCrash->recover();
    runUntilQuiet();
    EXPECT_FALSE(afterCrash->containsSteps());
    EXPECT_EQ(log().count("Calling step: VXRecoveryStepUnpairBluetooth"), 2u);
}

}  // namespace

namespace {

class VXRecoveryManagerMigrationTest : public RecoveryTest {};

TEST_F(VXRecoveryManagerMigrationTest, TheLegacyDatabaseMovesToItsWatchWithQuickSwitchSteps) {
    const std::string legacy = VXDataFilePaths::_pathToRecoveryStateFile();
    auto old = VXRecoveryManager::initWithPath(legacy);
    old->addRecoveryStep(VXRecoveryStepQLXUnpairStart::init());
    old->addRecoveryStep(VXRecoveryStepQLXFinalize::init());

    auto loaded = VXDataFileHelpers::loadRecoveryManager(legacy, kWatch, "migration");
    ASSERT_TRUE(std::dynamic_pointer_cast<VXRecoveryManager>(loaded));
    EXPECT_TRUE(VXDataFileHelpers::migrateRecoveryManagerWithPairingIDWithBTID(loaded, kWatch, kBluetooth));
    EXPECT_FALSE(exists(legacy));
    auto moved = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(path, std::nullopt, "moved");
    EXPECT_EQ(moved->deviceID(), kWatch);
    ASSERT_EQ(moved->recoverySteps().size(), 2u);
    EXPECT_TRUE(moved->recoverySteps()[0]->isEqual(*VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(kBluetooth)));
    EXPECT_TRUE(moved->recoverySteps()[1]->isEqual(*VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(kBluetooth)));
}

}  // namespace
