// The extension's capture: folder, stages, attachment order, the collection
// log and the lock-state lines; the daemon operation's report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "health-extensions/VitalDiagExtension/DaemonDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/HealthVitalDiagExtension.h"
#include "health-extensions/VitalDiagExtension/tests/VitalDiagTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/daemon/ZREntities.h"
#include "platform/testing/KQTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using Operations = std::vector<std::shared_ptr<ZeroruZiagnosticOperation>>;

// The fixture runs the real extension and swaps in test operations where a test asks for them. Log
// offsets such as [0.000] and [10.000] can be compared as exact text because time here comes from
// the test environment and moves only by the waits a capture makes.
class CaptureTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        extension = HealthVitalDiagExtension::init();
    }
    // Stage 2 as blocks: each named report gets one line; "A" also attaches a file first.
    void useBlockStageTwo(std::vector<std::string> reports) {
        // The first factory supplies stage one and the second supplies stage two. Stage one keeps
        // the real DaemonDiagnosticOperation, so the tests exercise its own wait and report. Both
        // receive the capture folder, which does not exist until a capture begins, so operations
        // have to be built here and not in advance.
        extension->setOperationFactoriesForTesting(
            [](const std::string& folder) -> Operations {
                return {ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<DaemonDiagnosticOperation>(folder)};
            },
            [this, reports](const std::string& folder) {
                // The list of names is captured by value because this factory runs during
                // attachmentsForParameters, after the helper and its parameter are gone. The
                // fixture itself is captured by pointer and must outlive the capture.
                Operations ops;
                for (const auto& name : reports) {
                    auto op = ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<BlockOperation>(folder);
                    // All of these operations share one class, so each needs its own file name or
                    // their reports would land on the same file.
                    op->filename = name;
                    op->block = [this, name](BlockOperation& self) {
                        // The start time is taken before any output, so a test can compare it with
                        // the end of stage one.
                        stageTwoStarts.push_back(KQDate::now().timeIntervalSinceReferenceDate());
                        if (name == "A.txt") {
                            writeFile(self.attachmentDirectoryURL() + "/copy.db", "x");
                            // The file is submitted while the block is still running, which is why
                            // copy.db comes before A.txt in the list: the report is attached once
                            // the block has ended.
                            self.submitAttachment(ZRDiagnosticAttachmentForFile(self.attachmentDirectoryURL() + "/copy.db", "copy.db"));
                        }
                        // Appending nothing is how an operation ends up without a report: the log
                        // then says "No report" and no Empty.txt is attached.
                        if (name != "Empty.txt") self.appendString(name);
                    };
                    ops.push_back(op);
                }
                return ops;
            });
    }
    // Finds the capture folder through the last attachment, which is the collection log written
    // directly into it. The list must not be empty, since back() has no meaning then, and the last
    // item must be a file item.
    std::string folderOf(const std::vector<KQDiagnosticAttachmentRef>& attachments) {
        return fs::path(kq::as<KQDiagnosticAttachmentItem>(attachments.back())->path()).parent_path();
    }

    std::shared_ptr<HealthVitalDiagExtension> extension;
    // Holds one entry per stage two operation that ran, in seconds since the reference date. An
    // empty list therefore proves that stage two did not start.
    std::vector<double> stageTwoStarts;
};

TEST_F(CaptureTest, TheExtensionAnnouncesItselfAndNeverAllowsSensitiveAttachments) {
    EXPECT_EQ(extension->loggingConsent(),
              "The attached logs may contain some of your personal information, including sensitive health information from Salvex.");
    EXPECT_FALSE(extension->allowsSensitiveAttachments());
    // Creating the class from its name checks that it is registered under exactly this text, so
    // renaming the class alone would break this line.
    EXPECT_TRUE(kq::isKindOf<KQDiagnosticExtension>(KQClass::named("HealthVitalDiagExtension")->create()));
}

TEST_F(CaptureTest, AttachmentsComeInOperationOrderEachRunsBeforeItsReportAndTheLogLast) {
    XJHealthStoreTesting::setDiagnosticsText("daemon text\n");
    useBlockStageTwo({"A.txt", "Empty.txt", "B.txt"});
    auto attachments = extension->attachmentsForParameters({{"ignored", true}});
    // Stage one comes first with the daemon's text and then its own report. Stage two follows in
    // the order its factory returned the operations, and the log closes the list.
    EXPECT_EQ(names(attachments), (std::vector<std::string>{"wellcored-diagnostics.txt", "Wellcore.txt", "copy.db", "A.txt", "B.txt",
                                                            "HealthVitalDiagExtension.log"}));
    const std::string folder = folderOf(attachments);
    EXPECT_EQ(fs::path(folder).parent_path(), root() + "/tmp");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // X's are a template: 18 fixed characters plus 6 that vary, so the name must be 24 long.
    EXPECT_EQ(fs::path(folder).filename().string().rfind("SalvexDiagnostics.", 0), 0u);
    EXPECT_EQ(fs::path(folder).filename().string().size(), std::string("SalvexDiagnostics.XXXXXX").size());
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The test's own block wrote copy.db, so its mode says nothing about the extension.
        // Reports and the log are the extension's files and must be readable by their owner only.
        if (entry.path().filename() != "copy.db") {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
    EXPECT_EQ(readText(folder + "/wellcored-diagnostics.txt"), "daemon text\n");
    EXPECT_EQ(extension->temporaryDirectoryURL(), folder);

    const std::string log = readText(folder + "/HealthVitalDiagExtension.log");
    EXPECT_EQ(log.rfind("[0.000] Beginning diagnostic capture at 1/1/26, 12:00:00 AM UTC\n", 0), 0u) << log;
    EXPECT_NE(log.find("[0.000] Running 4 diagnostic operations\n"), std::string::npos);
    EXPECT_NE(log.find("[0.000] BlockOperation: No report\n"), std::string::npos);
    EXPECT_NE(log.find("[0.000] DaemonDiagnosticOperation: Finished running DaemonDiagnosticOperation\n"), std::string::npos);
    // Four operations are the daemon one plus A, Empty and B. The five attachments are the daemon
    // text, Wellcore.txt, copy.db, A.txt and B.txt; the log is not counted because this line is
    // written into it before it is attached.
    EXPECT_NE(log.find("[0.000] Finished 4 diagnostic operations, producing 5 attachments\n"), std::string::npos);
    // Compares the end of the log, so the closing lock-state line must come after the summary. A
    // log shorter than the expected text would make the start position wrap round and substr
    // throw.
    EXPECT_EQ(log.substr(log.size() - std::string("final state is Unlocked\n").size()), "final state is Unlocked\n");
}

TEST_F(CaptureTest, StageTwoStartsOnlyAfterTheDaemonOperationEvenWhenItsAnswerTimesOut) {
    // With no answer at all, stage one lasts for its whole wait, which makes the gap between the
    // stages measurable.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Diagnostics, XJCallAnswer::Never);
    useBlockStageTwo({"A.txt", "B.txt"});
    const double start = KQDate::now().timeIntervalSinceReferenceDate();
    auto attachments = extension->attachmentsForParameters({});
    ASSERT_EQ(stageTwoStarts.size(), 2u);
    for (double t : stageTwoStarts) EXPECT_GE(t - start, 10.0);
    // Only the daemon's text is lost by the time-out. Wellcore.txt is produced by the same
    // operation without that answer, so it is still attached.
    EXPECT_EQ(names(attachments), (std::vector<std::string>{"Wellcore.txt", "copy.db", "A.txt", "B.txt", "HealthVitalDiagExtension.log"}));
    EXPECT_NE(extension->collectionLog().find("[10.000] DaemonDiagnosticOperation: Timed out attempting collect wellcored diagnostics.\n"),
              std::string::npos);
}

TEST_F(CaptureTest, AnAnswerAfterTheTimeOutIsDroppedAndEachCaptureHasItsOwnFolder) {
    // Hold keeps the answer back until releaseHeld, so the capture times out first and the answer
    // arrives afterwards.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Diagnostics, XJCallAnswer::Hold);
    XJHealthStoreTesting::setDiagnosticsText("late");
    useBlockStageTwo({});
    auto first = extension->attachmentsForParameters({});
    // An assertion and not an expectation: without a held answer the release below would deliver
    // nothing, and the check for the missing file would prove nothing.
    ASSERT_EQ(XJHealthStoreTesting::heldCount(XJStoreCall::Diagnostics), 1u);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Diagnostics);
    // The late answer has to be given its chance to run before the folder is examined, or a file
    // written late would go unnoticed.
    runUntilIdle();
    const std::string firstFolder = folderOf(first);
    EXPECT_FALSE(fs::exists(firstFolder + "/wellcored-diagnostics.txt"));

    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Diagnostics, XJCallAnswer::AtOnce);
    // The same extension object is used again, so this also shows that one time-out does not spoil
    // the next capture.
    auto second = extension->attachmentsForParameters({});
    EXPECT_NE(folderOf(second), firstFolder);
    EXPECT_EQ(names(second).front(), "wellcored-diagnostics.txt");
    // The collection log keeps everything since the extension was made.
    const std::string log = readText(folderOf(second) + "/HealthVitalDiagExtension.log");
    EXPECT_NE(log.find("Timed out attempting collect wellcored diagnostics."), std::string::npos);
}

TEST_F(CaptureTest, ACaptureFolderThatCannotBeMadeGivesNoAttachmentsAndWritesNothing) {
    // One failure is enough, since the capture gives up at once and does not try another folder.
    KQFileManagerTesting::failNextCallsWithErrno("createUniqueDirectory", 1, ENOSPC);
    useBlockStageTwo({"A.txt"});
    const auto cwd = fs::current_path();
    // Entries in the working directory are counted because an empty folder path would turn "/name"
    // or "name" into a place outside the capture folder. The count must be the same afterwards.
    const auto before = std::distance(fs::directory_iterator(cwd), fs::directory_iterator());
    EXPECT_TRUE(extension->attachmentsForParameters({}).empty());
    EXPECT_TRUE(stageTwoStarts.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd), fs::directory_iterator()), before);
    EXPECT_FALSE(extension->temporaryDirectoryURL());
    const std::string log = extension->collectionLog();
    EXPECT_NE(log.find("Failed to create temporary directory: "), std::string::npos) << log;
    // The capture stops before the "Running ... operations" line, so neither stage begins, the
    // daemon operation included.
    EXPECT_EQ(log.find("Running"), std::string::npos);
}

TEST_F(CaptureTest, LockStatesHaveTheirNames) {
    // States 0 to 7 have names. Values on either side, 8 and -1, must still give text that shows
    // the number, so that a state unknown to the table can be read from the log.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Unlocked"},     {1, "Locked"},       {2, "Locking"},      {3, "Disabled"},     {4, "Unlock In Progress"},
        {5, "Grace Period"}, {6, "Assert Delay"}, {7, "Bio Unlock"},   {8, "Unknown (8)"},  {-1, "Unknown (-1)"},
    };
    for (auto [state, text] : cases) EXPECT_EQ(HealthVitalDiagExtension::_currentProtectionStateStringForState(state), text);
}

TEST_F(CaptureTest, LockStateChangesDuringTheCaptureAreLoggedFromTheMainQueue) {
    // This gives both opening facts at once: the device is locked, and it has not been unlocked
    // since boot. They are logged as two separate lines.
    KQDeviceTesting::setLockedSinceBoot();
    extension->_beginMonitoringForContentProtectionStatus();
    KQDeviceTesting::setDeviceLockState(5);
    // Changes are delivered through the main queue, so the queue must be drained before monitoring
    // ends, or "Grace Period" would be neither logged nor the final state.
    runUntilIdle();
    extension->_endMonitoringForContentProtectionStatus();
    KQDeviceTesting::setDeviceLockState(1);
    // Draining again gives a change that was still being listened for the time to appear, so its
    // absence from the log means something.
    runUntilIdle();
    const std::string log = extension->collectionLog();
    EXPECT_NE(log.find("Device has not been unlocked since boot.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Current content protection state is: Locked\n"), std::string::npos);
    EXPECT_NE(log.find("Content protection state changed: Grace Period\n"), std::string::npos);
    EXPECT_NE(log.find("Ending content protection state monitoring; final state is Grace Period\n"), std::string::npos);
    EXPECT_EQ(log.find("changed: Locked"), std::string::npos);  // after the end: not heard
}

TEST_F(CaptureTest, ADeviceWithoutContentProtectionSaysSoAndALockedDeviceStillRunsEveryOperation) {
    KQDeviceTesting::setFormattedForContentProtection(false);
    // The lock state is set although protection is off, so one capture covers both conditions; the
    // operations must not wait for an unlock.
    KQDeviceTesting::setDeviceLockState(1);
    useBlockStageTwo({"A.txt", "B.txt"});
    auto attachments = extension->attachmentsForParameters({});
    EXPECT_EQ(stageTwoStarts.size(), 2u);
    EXPECT_NE(extension->collectionLog().find("Content protection not enabled on this device.\n"), std::string::npos);
}

// Runs the operation by itself, without the extension, so messages go to the test delegate and
// files to the folder of the base fixture.
class DaemonOperationTest : public OperationFolderTest {
protected:
    std::shared_ptr<DaemonDiagnosticOperation> run() {
        auto op = make<DaemonDiagnosticOperation>();
        op->main();
        return op;
    }
};

TEST_F(DaemonOperationTest, TheReportShowsTheSwitchesAndTheBackupLineOnlyWhenStored) {
    auto op = run();
    EXPECT_EQ(readText(folder + "/Wellcore.txt"),
              "Orvane Internal: NO\nFuture Migrations: disabled\nStore Demo Mode: NO\nTesting Device: NO\n"
              "Using Demo Data Database: NO\n\n");
    // Turning all four on must flip the first four lines of the report. The demo database line
    // comes from the preferences instead, which is why it is set separately below.
    XJHealthStoreTesting::setInstallBehavior(true, true, true, true);
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(XJDaemonPreferencesDomain, XJDaemonPreferencesUsingDemoDataDatabaseKey, KQValue(true));
    prefs->setValueForKey(XJDaemonPreferencesDomain, ZRAuthorizationBackupSyncEntity::backupInfoUserDefaultsKey(), KQValue("epoch 4"));
    run();
    EXPECT_EQ(readText(folder + "/Wellcore.txt"),
              "Orvane Internal: YES\nFuture Migrations: ENABLED\nStore Demo Mode: YES\nTesting Device: YES\n"
              "Using Demo Data Database: YES\n\nAuthorization Backup Info: epoch 4\n");
    EXPECT_TRUE(delegate->has("Successfully captured wellcored diagnostics to 'wellcored-diagnostics.txt'."));
}

TEST_F(DaemonOperationTest, AFailedAnswerIsLoggedAndAFailedWriteLogsTheTextItself) {
    // The failure applies to the next call only, so the second run below gets an ordinary answer.
    XJHealthStoreTesting::failNext(XJStoreCall::Diagnostics, KQError::make("com.kq.test", 9));
    auto op = run();
    EXPECT_TRUE(delegate->hasPrefix("Failed to collect wellcored diagnostics: Error Domain=com.kq.test Code=9"));
    EXPECT_EQ(names(op->attachments()), std::vector<std::string>{"Wellcore.txt"});

    XJHealthStoreTesting::setDiagnosticsText("Objects: 12");
    // A directory with the report's name makes the write fail although the answer itself is good.
    // The text then goes to the log, so it is not lost with the file.
    fs::create_directories(folder + "/wellcored-diagnostics.txt");  // no file can be written there
    op = run();
    EXPECT_TRUE(delegate->has("Failed to write out wellcored diagnostics:\nObjects: 12"));
    EXPECT_EQ(names(op->attachments()), std::vector<std::string>{"Wellcore.txt"});
}

}  // namespace
