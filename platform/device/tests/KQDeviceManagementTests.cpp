/*
 * Exercises the shared KQDeviceManagement connection: restrictions, passcode facts and the user's
 * own choices, as read from the device file, from KQDeviceTesting and from state files that
 * processes share. Restrictions are numbers, where 1 allows and 2 forbids. Another process is
 * imitated by dropping the in-memory answers, so that the next question has to be answered from
 * what was stored. The same connection object is used before and after such a reset.
 */
#include "platform/device/KQDeviceManagement.h"

#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"

#include <sys/stat.h>
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class DeviceManagementTest : public KQTestEnvironment {};

TEST_F(DeviceManagementTest, RestrictionsComeFromTheDeviceFile) {
    // Two usable values and two that must not count: 5 lies outside the known numbers, and "2" is
    // text, which is not converted. Both read as NotSet, just like allowUnknown, which the file
    // does not mention.
    KQDictionary restrictions{{"allowPairedWatch", 2}, {"allowCamera", 1}, {"allowOdd", 5}, {"allowText", "2"}};
    auto data = KQPlist::dataFromValue(KQValue(KQDictionary{{"Restrictions", restrictions}}), KQPlistFormat::XML, nullptr);
    ASSERT_TRUE(data);
    writeFile("/etc/device.plist", *data);

    struct Case {
        const char* setting;
        KQRestrictionValue expected;
    };
    const Case cases[] = {
        {KQDeviceManagementSettingAllowPairedWatch, KQRestrictionValue::Forbidden},
        {"allowCamera", KQRestrictionValue::Allowed},
        {"allowOdd", KQRestrictionValue::NotSet},
        {"allowText", KQRestrictionValue::NotSet},
        {"allowUnknown", KQRestrictionValue::NotSet},
    };
    auto connection = KQDeviceManagement::sharedConnection();
    for (const auto& c : cases) EXPECT_EQ(connection->effectiveBoolValueForSetting(c.setting), c.expected) << c.setting;
}

TEST_F(DeviceManagementTest, ChangingARestrictionPostsEffectiveSettingsChanged) {
    auto connection = KQDeviceManagement::sharedConnection();
    std::vector<KQRestrictionValue> seen;
    // The observer is tied to this connection as the sender, and its handler runs on the main
    // queue.
    KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, connection.get(), KQQueue::main(),
        [&](const KQNotification&) {
            // Reading the setting inside the handler, instead of just counting calls, shows that
            // the new value is already in place when the notification arrives.
            seen.push_back(connection->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowPairedWatch));
        });
    EXPECT_EQ(connection->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowPairedWatch),
              KQRestrictionValue::NotSet);
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 2);
    runUntilIdle();
    // Comparing the whole vector also checks the count: one change gives one notification.
    EXPECT_EQ(seen, std::vector<KQRestrictionValue>{KQRestrictionValue::Forbidden});
}

}  // namespace

namespace {

TEST_F(DeviceManagementTest, PasscodeAnswersComeFromTheDeviceFileAndTheTestFace) {
    auto connection = KQDeviceManagement::sharedConnection();
    // With no device file there is no passcode, the screen type is 0, and the attempt limit is
    // absent rather than zero.
    EXPECT_FALSE(connection->isPasscodeSet());
    EXPECT_EQ(connection->unlockScreenType(), 0);
    EXPECT_EQ(connection->maximumFailedPasscodeAttempts(), std::nullopt);

    KQDictionary passcode{{"PasscodeSet", true}, {"UnlockScreenType", 2}, {"MaximumFailedPasscodeAttempts", 4}};
    auto data = KQPlist::dataFromValue(KQValue(KQDictionary{{"Passcode", passcode}}), KQPlistFormat::XML, nullptr);
    ASSERT_TRUE(data);
    writeFile("/etc/device.plist", *data);
    // The questions above were asked before the file existed. The reset makes the connection,
    // fetched earlier, answer from the file now.
    KQDeviceTesting::reset();
    EXPECT_TRUE(connection->isPasscodeSet());
    EXPECT_EQ(connection->unlockScreenType(), 2);
    EXPECT_EQ(connection->maximumFailedPasscodeAttempts(), 4);

    // Here nullopt is itself the answer "no limit" and hides the 4 in the file. That differs from
    // setInternalInstall(std::nullopt), which only takes its override away.
    KQDeviceTesting::setMaximumFailedPasscodeAttempts(std::nullopt);
    KQDeviceTesting::setPasscodeSet(false);
    EXPECT_FALSE(connection->isPasscodeSet());
    EXPECT_EQ(connection->maximumFailedPasscodeAttempts(), std::nullopt);

    EXPECT_FALSE(connection->isWristDetectionRequired());
    // For a setting that forces something, 1 means the requirement is on.
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingForceWristDetection, 1);
    EXPECT_TRUE(connection->isWristDetectionRequired());
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowEraseContentAndSettings, 2);
    EXPECT_EQ(connection->effectiveEraseContentAndSettings(), KQRestrictionValue::Forbidden);
}

}  // namespace

namespace {

TEST_F(DeviceManagementTest, AppInstallationOnTheDeviceIsAllowedUnlessForbidden) {
    auto connection = KQDeviceManagement::sharedConnection();
    EXPECT_TRUE(connection->isOnDeviceAppInstallationAllowed());  // not set
    // Only 2 forbids. 1 allows, and 7 is no known value, so it ends up allowed like a restriction
    // that is not set.
    for (auto [value, allowed] : {std::pair{1, true}, std::pair{2, false}, std::pair{7, true}}) {
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowOnDeviceAppInstallation, value);
        EXPECT_EQ(connection->isOnDeviceAppInstallationAllowed(), allowed) << value;
    }
}

}  // namespace

namespace {

// Another process reads the shared state afresh: the in-memory answers are forgotten.
void asAnotherProcess() { kq::detail::resetDeviceManagement(); }

// Setup's diagnostics and wheelchair choices are read by other processes (the backup daemon, the health app).
TEST_F(DeviceManagementTest, TheUsersValuesReachAnotherProcessAndAProfileLockStandsOverThem) {
    // Seeds diagnostics with 1, a yes, so that the user's no below has something to stand over.
    writeFile("/etc/device.plist", *KQPlist::dataFromValue(
                                       KQValue(KQDictionary{{"Restrictions", KQDictionary{{"allowDiagnosticSubmission", 1}}}}),
                                       KQPlistFormat::XML, nullptr));
    auto connection = KQDeviceManagement::sharedConnection();
    // Whether a choice was ever made is kept apart from the choice itself, so an unanswered
    // question can be told from a no.
    EXPECT_FALSE(connection->hasWheelchairDataSubmissionAllowedBeenSet());
    connection->setBoolValueForSetting(false, KQDeviceManagementSettingAllowDiagnosticSubmission);
    connection->setWheelchairDataSubmissionAllowed(true);
    // From here on the answers have to come from the stored user settings, since nothing set above
    // is left in memory.
    asAnotherProcess();
    EXPECT_FALSE(connection->isDiagnosticSubmissionAllowed()) << "the user's no stands over the seeded yes";
    EXPECT_TRUE(connection->hasWheelchairDataSubmissionAllowedBeenSet());
    EXPECT_TRUE(connection->isWheelchairDataSubmissionAllowed());

    // What the other process writes later is seen here without a restart.
    const std::string path = KQDeviceManagementUserSettingsPath;
    // The stored dictionary is read, changed in one entry and written back whole. Starting from an
    // empty dictionary would lose the user's diagnostics choice.
    KQDictionary written = KQPlist::read(KQRoot::resolve(path)).dictionaryValue();
    // Stored choices use the same numbers as restrictions: 2 is a no, which turns the earlier yes
    // around.
    written.set(KQValue(KQDeviceManagementSettingAllowWheelchairDataSubmission), KQValue(int64_t(2)));
    writeFile(path, *KQPlist::dataFromValue(KQValue(written), KQPlistFormat::Binary, nullptr));
    EXPECT_FALSE(connection->isWheelchairDataSubmissionAllowed());

    // A profile that locks the setting keeps its value and takes no other.
    KQDeviceTesting::setSettingLockedDown(KQDeviceManagementSettingAllowDiagnosticSubmission, true);
    // The lock brings back the 1 from the device file, even though the user's no is still stored.
    EXPECT_TRUE(connection->isDiagnosticSubmissionAllowed());
    // The call reports nothing when the setting is locked; the refusal shows only in the unchanged
    // answer.
    connection->setBoolValueForSetting(false, KQDeviceManagementSettingAllowDiagnosticSubmission);
    EXPECT_TRUE(connection->isDiagnosticSubmissionAllowed());
}

TEST_F(DeviceManagementTest, APasscodeSetHereIsCheckedInAnotherProcessWithoutBeingWrittenDown) {
    auto connection = KQDeviceManagement::sharedConnection();
    KQErrorRef error;
    // An empty current passcode is the right one as long as none is set.
    ASSERT_TRUE(connection->changePasscodeFromTo("", "482913", &error)) << error;
    asAnotherProcess();
    EXPECT_TRUE(connection->isPasscodeSet());
    EXPECT_FALSE(connection->unlockDeviceWithPasscode("000000", &error));
    // A missing error is compared as 0 instead of being dereferenced, so it shows up as a test
    // failure and not as a crash.
    EXPECT_EQ(error ? error->code() : 0, KQDeviceManagementErrorPasscodeIncorrect);
    EXPECT_TRUE(connection->unlockDeviceWithPasscode("482913", nullptr));

    // The state file holds a verifier, not the passcode, and only its owner may read it.
    const std::string path = KQRoot::resolve(KQDeviceManagementPasscodeStatePath);
    // If the file cannot be read, the passcode itself is searched instead, so it is found and the
    // check fails. A missing file therefore cannot pass for one that keeps the passcode out.
    EXPECT_EQ(readFile(KQDeviceManagementPasscodeStatePath).value_or("482913").find("482913"), std::string::npos);
    struct stat st {};
    // stat() needs the real path on the host, which is why the path was resolved through KQRoot,
    // while readFile() takes the path as the device sees it.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits, leaving the permissions: read and write for the owner
    // and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Cutting the path at its last slash gives the directory, which must be closed to others as
    // well.
    ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A change made by the other process is seen here, and removing the passcode is too.
    ASSERT_TRUE(connection->changePasscodeFromTo("482913", "1234", &error)) << error;
    asAnotherProcess();
    // The old passcode stopped being valid with the change above, so it can no longer be used to
    // remove the new one.
    EXPECT_FALSE(connection->changePasscodeFromTo("482913", "", &error));
    ASSERT_TRUE(connection->changePasscodeFromTo("1234", "", &error)) << error;
    asAnotherProcess();
    EXPECT_FALSE(connection->isPasscodeSet());
    // Once no passcode is set, unlocking succeeds with whatever text is given.
    EXPECT_TRUE(connection->unlockDeviceWithPasscode("anything", nullptr));
}

}  // namespace
