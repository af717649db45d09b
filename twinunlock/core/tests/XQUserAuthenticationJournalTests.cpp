#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/KQDate.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQUserAuthenticationJournal.h"

namespace {

struct RecordingDelegate : XQUserAuthenticationModelDelegate {
    int changes = 0;
    int wipes = 0;
    bool wipedOnMain = false;
    void deviceLockStateMayHaveChangedForModel(XQUserAuthenticationModel&) override { ++changes; }
    void deviceLockModelRequestsDeviceWipe(XQUserAuthenticationModel&) override {
        ++wipes;
        wipedOnMain = KQQueue::current() == KQQueue::main();
    }
};

class XQUserAuthenticationJournalTests : public KQTestEnvironment {
protected:
    std::shared_ptr<XQUserAuthenticationJournal> makeJournal() {
        auto journal = XQUserAuthenticationJournal::init();
        runUntilIdle();
        return journal;
    }
    void fail(XQUserAuthenticationJournal& journal) {
        journal.notePasscodeEntryBegan();
        journal.notePasscodeUnlockFailedWithError(nullptr);
        runUntilIdle();
    }
    KQDictionary journalFile() const { return KQPlist::read(KQRoot::resolve(XQLockoutJournalPath)).dictionaryValue(); }
    void writePlist(const char* path, const KQDictionary& values) {
        writeFile(path, *KQPlist::dataFromValue(KQValue(values), KQPlistFormat::XML));
    }
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
    static double distantPast() { return KQDate::distantPast().timeIntervalSinceReferenceDate(); }
};

TEST_F(XQUserAuthenticationJournalTests, FailuresFollowTheBlockScheduleUpToThePermanentBlock) {
    auto journal = makeJournal();
    EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), distantPast());
    const struct {
        int attempts;
        int seconds;  // -1: permanent
    } schedule[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 60}, {7, 300}, {8, 900}, {9, 3600}, {10, 3600}, {11, -1}};
    for (const auto& step : schedule) {
        SCOPED_TRACE(step.attempts);
        double before = now();
        fail(*journal);
        EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), step.attempts);
        EXPECT_EQ(XQUserAuthenticationJournal::secondsToBlockForNumberOfFailedAttempts(step.attempts), step.seconds);
        if (step.seconds > 0) {
            EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), before + step.seconds);  // absolute
            EXPECT_TRUE(journal->isTemporarilyBlocked());
            advance(step.seconds);
            EXPECT_FALSE(journal->isTemporarilyBlocked());
        } else if (step.seconds == 0) {
            EXPECT_FALSE(journal->isTemporarilyBlocked());
        }
        EXPECT_EQ(journal->isPermanentlyBlocked(), step.seconds < 0);
    }
    EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), distantPast());
    EXPECT_TRUE(log().containsLine("set failed passcode attempts 6 (secondsToBlock=60)"));
    EXPECT_TRUE(log().containsLine("Loading lock state. pendingWipe=NO permanentlyBlocked=YES"));

    // A successful unlock clears the count and the stored block; the flag follows at the next load.
    ASSERT_NE(journal->securityDefaults()->blockedForPasscode().integerValue(), 0);
    journal->notePasscodeUnlockSucceeded();
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 0);
    EXPECT_EQ(journal->securityDefaults()->blockedForPasscode().integerValue(), 0) << "the stored block, by the unlock alone";
    EXPECT_TRUE(journal->isPermanentlyBlocked()) << "until the next load";
    EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), distantPast());
    EXPECT_FALSE(log().containsLine("Clearing lock state."));
    journal->clearBlockedState();
    EXPECT_FALSE(journal->isPermanentlyBlocked());
    EXPECT_TRUE(log().containsLine("Clearing lock state."));
}

TEST_F(XQUserAuthenticationJournalTests, TheMaximumMarksAWipePendingAndAsksTheDelegateOnTheMainQueue) {
    const struct {
        const char* name;
        bool erasePreference;
        std::optional<int32_t> configured;
        int32_t eraseRestriction;
        int wipeAt;  // 0: never within 10
    } cases[] = {
        {"erase preference, no configured maximum", true, std::nullopt, 0, 10},
        {"erase preference, erasing forbidden", true, std::nullopt, 2, 0},
        {"configured maximum applies even when forbidden", false, 4, 2, 4},
        {"neither", false, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::reset();
        KQPreferences::sharedInstance()->clearDomain(XQSecurityDefaultsDomain);
        ::unlink(KQRoot::resolve(XQLockoutJournalPath).c_str());
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskasystemsettings", "erase-data-enabled",
                                                        c.erasePreference);
        KQDeviceTesting::setMaximumFailedPasscodeAttempts(c.configured);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowEraseContentAndSettings, c.eraseRestriction);
        auto journal = makeJournal();
        auto delegate = std::make_shared<RecordingDelegate>();
        journal->setDelegate(delegate);
        log().clear();
        for (int attempt = 1; attempt <= 10; ++attempt) {
            fail(*journal);
            bool pending = journal->securityDefaults()->pendingWipe().boolValue();
            EXPECT_EQ(pending, c.wipeAt && attempt >= c.wipeAt) << attempt;
            if (c.wipeAt && attempt == c.wipeAt) {
                EXPECT_EQ(delegate->wipes, 1);
                EXPECT_TRUE(delegate->wipedOnMain);
                EXPECT_TRUE(log().containsLine("Wiping device"));
                break;
            }
        }
        if (!c.wipeAt) {
            EXPECT_EQ(delegate->wipes, 0);
        }
        EXPECT_GE(delegate->changes, 1);
    }
}

TEST_F(XQUserAuthenticationJournalTests, SpeculativeChargesCountOnceAndRollBack) {
    for (int i = 0; i < 6; ++i) fail(*makeJournal());
    auto journal = makeJournal();
    double blockedUntil = journal->timeUntilUnblockedSinceReferenceDate();
    EXPECT_GT(blockedUntil, now());  // recomputed from the stored count at creation

    journal->notePasscodeEntryBegan();
    journal->notePasscodeEntryBegan();
    runUntilIdle();
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 7);
    EXPECT_TRUE(log().containsLine("Beginning speculative charge. Has failure charge outstanding=YES"));
    journal->notePasscodeEntryCancelled();
    runUntilIdle();
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 6);
    EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), blockedUntil);

    // A passing password test cancels the charge as well.
    journal->notePasscodeEntryBegan();
    runUntilIdle();
    journal->performPasswordTest([](bool& passed) { passed = true; });
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 6);

    // A failure without a charge still counts.
    journal->notePasscodeUnlockFailedWithError(nullptr);
    runUntilIdle();
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 7);
    EXPECT_TRUE(log().contains("A passcode attempt failed without a corresponding speculative failure charge. Callstack "));

    auto delegate = std::make_shared<RecordingDelegate>();
    journal->setDelegate(delegate);
    journal->notePasscodeEntryBegan();
    journal->notePasscodeUnlockSucceeded();
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 0);
    EXPECT_FALSE(journal->isTemporarilyBlocked());
    EXPECT_EQ(journal->timeUntilUnblockedSinceReferenceDate(), distantPast());
}

TEST_F(XQUserAuthenticationJournalTests, EachJournaledUpdateReplacesTheFileWithTheNextGeneration) {
    auto journal = makeJournal();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        journal->notePasscodeEntryBegan();
        runUntilIdle();
        KQDictionary file = journalFile();
        int64_t generation = journal->securityDefaults()->blockStateGeneration().integerValue();
        EXPECT_EQ(file.get(XQDefaultKeyDeviceLockBlockStateGeneration).integerValue(), generation);
        EXPECT_EQ(file.get(XQDefaultKeyNumberOfFailedPasscodeAttempts).integerValue(), attempt);
        EXPECT_FALSE(file.contains(XQDefaultKeyUnblockTimeIntervalSinceReferenceDate));
        journal->notePasscodeUnlockFailedWithError(nullptr);
        runUntilIdle();
    }
    struct stat st {};
    ASSERT_EQ(::stat(KQRoot::resolve(XQLockoutJournalPath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(KQRoot::resolve("/var/owner/Library/TwinUnlock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Defaults lost in a crash come back from the journal's higher generation.
    KQPreferences::sharedInstance()->clearDomain(XQSecurityDefaultsDomain);
    auto after = makeJournal();
    EXPECT_EQ(after->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 2);
    EXPECT_TRUE(log().contains("defaultsGeneration = 0. Updating defaults from journal"));
}

TEST_F(XQUserAuthenticationJournalTests, CreationLoadsOnlyAHigherWellTypedJournal) {
    auto prefs = KQPreferences::sharedInstance();
    const struct {
        const char* name;
        KQDictionary file;
        int64_t expectedAttempts;
    } cases[] = {
        {"higher generation", {{XQDefaultKeyDeviceLockBlockStateGeneration, 9}, {XQDefaultKeyNumberOfFailedPasscodeAttempts, 3}}, 3},
        {"equal generation", {{XQDefaultKeyDeviceLockBlockStateGeneration, 5}, {XQDefaultKeyNumberOfFailedPasscodeAttempts, 3}}, 1},
        {"lower generation", {{XQDefaultKeyDeviceLockBlockStateGeneration, 2}, {XQDefaultKeyNumberOfFailedPasscodeAttempts, 3}}, 1},
        {"wrong type", {{XQDefaultKeyDeviceLockBlockStateGeneration, 9}, {XQDefaultKeyNumberOfFailedPasscodeAttempts, "3"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->clearDomain(XQSecurityDefaultsDomain);
        prefs->setValueForKey(XQSecurityDefaultsDomain, XQDefaultKeyDeviceLockBlockStateGeneration, int64_t(5));
        prefs->setValueForKey(XQSecurityDefaultsDomain, XQDefaultKeyNumberOfFailedPasscodeAttempts, int64_t(1));
        prefs->setValueForKey(XQSecurityDefaultsDomain, XQDefaultKeyDeviceLockPendingWipe, true);
        writePlist(XQLockoutJournalPath, c.file);
        auto journal = makeJournal();
        EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), c.expectedAttempts);
        // A loaded journal replaces all four values: the missing ones are removed.
        EXPECT_EQ(journal->securityDefaults()->pendingWipe().isNil(), c.expectedAttempts == 3);
    }
    EXPECT_TRUE(log().containsLine(
        "Loading journal key XQDefaultKeyNumberOfFailedPasscodeAttempts found object 3 of type string but expected type "
        "number. Aborting journal loading."));

    writeFile(XQLockoutJournalPath, "not a property list");
    prefs->setValueForKey(XQSecurityDefaultsDomain, XQDefaultKeyDeviceLockBlockStateGeneration, int64_t(0));
    writePlist(XQOldLockoutJournalPath, {{"XRVDeviceLockFailedAttempts", 4}});
    EXPECT_EQ(makeJournal()->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 1);
    EXPECT_TRUE(log().containsLine("Lockout journal is not a dictionary; ignoring it"));
}

TEST_F(XQUserAuthenticationJournalTests, TheOldJournalIsImportedOnlyWithoutAJournalAtGenerationZero) {
    auto prefs = KQPreferences::sharedInstance();
    writePlist(XQOldLockoutJournalPath, {{"XRVDeviceLockFailedAttempts", 4}, {"XRVDeviceLockInLockout", "yes"}});
    prefs->setValueForKey(XQSecurityDefaultsDomain, XQDefaultKeyDeviceLockBlockStateGeneration, int64_t(3));
    EXPECT_TRUE(makeJournal()->securityDefaults()->numberOfFailedPasscodeAttempts().isNil());
    EXPECT_FALSE(log().contains("Importing old journal"));

    prefs->clearDomain(XQSecurityDefaultsDomain);
    auto journal = makeJournal();
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 4);
    EXPECT_TRUE(journal->securityDefaults()->blockedForPasscode().isNil());
    EXPECT_TRUE(log().containsLine("Importing old journal"));
    EXPECT_TRUE(log().containsLine("failed attempts = 4"));
    EXPECT_EQ(journalFile().get(XQDefaultKeyNumberOfFailedPasscodeAttempts).integerValue(), 4);
    EXPECT_EQ(prefs->integerForKey(XQSecurityDefaultsDomain, XQDefaultKeyNumberOfFailedPasscodeAttempts), 4);

    // With a journal present the old one is left alone.
    prefs->clearDomain(XQSecurityDefaultsDomain);
    writePlist(XQLockoutJournalPath, {{XQDefaultKeyDeviceLockBlockStateGeneration, 0}});
    log().clear();
    makeJournal();
    EXPECT_FALSE(log().contains("Importing old journal"));
}

TEST_F(XQUserAuthenticationJournalTests, AFolderThatCannotBeMadeLeavesTheFileUnwrittenWhileTheDefaultsChange) {
    writeFile("/var/owner/Library/TwinUnlock", "a file in the folder's place");
    auto journal = makeJournal();
    fail(*journal);
    EXPECT_EQ(journal->securityDefaults()->numberOfFailedPasscodeAttempts().integerValue(), 1);
    EXPECT_FALSE(fileExists(XQLockoutJournalPath));
}

}  // namespace
