/*
 * Exercises the leash monitor from outside: the tests move the link up and down, let test time
 * pass, and compare the alerts, played sounds, log lines and endpoint journal. Since warnings are
 * shown from a global queue, each step runs the queues until idle before anything is checked. Some
 * breaks are made by calling the delegate method directly, which gives a second break without a
 * restore between.
 */
#include "daemons/leashwatchd/LPCompanionProximity.h"

#include <gtest/gtest.h>

#include "platform/bluetooth/RVTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDAudioSession.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/KQSystemSoundTesting.h"

namespace {

const KQUUID kWatch = *KQUUID::initWithUUIDString("5A1D0E2C-0000-4000-8000-00000000A11C");

class LeashTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link_ = QLXTestLink::install();
        link_->pairWatch(kWatch);
    }
    void TearDown() override {
        // The monitor goes first, and the queues then run dry while the environment that their
        // work relies on still exists.
        monitor_.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    void start(bool userStudy = false) {
        if (userStudy) {
            // The switch has to be stored before init, which reads it once. A failed ASSERT here
            // leaves only this helper, not the calling test.
            ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(LPUserStudyDomain, LPLeashDataCollectionModeKey, true));
        }
        monitor_ = LPCompanionProximity::init();
        runUntilIdle();
    }
    // The link stays down long enough to count as a break.
    void breakLeash() {
        link_->setLinkUp(kWatch, false);
        // Half a second past the threshold, so the result does not hang on how an exact tie is
        // treated.
        advance(JEQLeashBreakSeconds + 0.5);
        runUntilIdle();
    }
    void restoreLeash() {
        link_->setLinkUp(kWatch, true);
        runUntilIdle();
    }
    size_t alertSounds() const {
        size_t n = 0;
        for (uint32_t sound : KQSystemSoundTesting::playedSounds()) n += sound == LPAlertSoundIdentifier;
        return n;
    }

    std::shared_ptr<QLXTestLink> link_;
    std::shared_ptr<LPCompanionProximity> monitor_;
};

TEST_F(LeashTest, ABreakWarnsOnceWithASoundAndARestoreTakesTheWarningAway) {
    start();
    EXPECT_EQ(monitor_->leashManager()->leashMode(), 0);
    // A drop shorter than the threshold is no break.
    link_->setLinkUp(kWatch, false);
    // Half the threshold passes before the link returns, so no break may be reported.
    advance(JEQLeashBreakSeconds / 2);
    restoreLeash();
    EXPECT_FALSE(log().contains("Showed disconnection warning."));

    breakLeash();
    // An ASSERT, because calling back() on an empty list of alerts would be undefined.
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    const auto shown = KQUserAlertTesting::alerts().back();
    EXPECT_EQ(shown.header, "Warning!");
    EXPECT_EQ(shown.message, "Leash signal is weak. Please be sure you are not leaving your device behind.");
    EXPECT_EQ(shown.defaultButtonTitle, "Okay");
    EXPECT_TRUE(shown.topMost);
    EXPECT_EQ(shown.level, LPAlertCreationFlags);
    EXPECT_EQ(alertSounds(), 1u);
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(monitor_->isShowingWarning());

    // Another break while it shows: logged, but no second warning and no sound.
    monitor_->leashBroke();
    runUntilIdle();
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    EXPECT_EQ(alertSounds(), 1u);
    // One line from breakLeash and one from the direct call, although just one alert was made: the
    // line is logged before the check for duplicates.
    EXPECT_EQ(log().count("Showed disconnection warning."), 2u);

    restoreLeash();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    EXPECT_FALSE(monitor_->isShowingWarning());
    breakLeash();
    // alerts() keeps those already taken down, so the second warning makes two, while
    // pendingAlertCount had gone back to 0.
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 2u);
    EXPECT_EQ(alertSounds(), 2u);
    // "%f" prints six decimals, which is why the expected text ends in zeros.
    EXPECT_TRUE(log().contains("RSSI: -100.000000"));
    EXPECT_TRUE(log().contains("RSSI: -55.000000"));

    // The user answers: the slot is cleared by the waiting side, and a restore finds nothing to take down.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    // No restore has happened since the answer, so the slot can only have been cleared by
    // showWarning after its wait.
    EXPECT_FALSE(monitor_->isShowingWarning());
    restoreLeash();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
}

TEST_F(LeashTest, UserStudyModeAsksAtEveryBreakAndLogsNoSignalStrength) {
    start(true);
    EXPECT_EQ(monitor_->leashManager()->leashMode(), LPUserStudyLeashMode);
    EXPECT_FALSE(RVTesting::journal("registerEndpoint").empty());
    // The study endpoint is registered inside init, so it stands first in the journal.
    EXPECT_EQ(RVTesting::journal("registerEndpoint").front().details.get("endpoint").stringValue(), JEQFindTrovikIdentifier);

    breakLeash();
    monitor_->leashBroke();
    runUntilIdle();
    // Two breaks without a restore between give two questionnaires and, below, two sounds: the
    // limit of one warning at a time does not apply in this mode.
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 2u);
    for (const auto& asked : KQUserAlertTesting::alerts()) {
        EXPECT_EQ(asked.header, "Leash Break?");
        EXPECT_EQ(asked.message, "Was this a real leash break?");
        EXPECT_EQ(asked.alternateButtonTitle, "Yes");
        EXPECT_EQ(asked.otherButtonTitle, "No");
        EXPECT_EQ(asked.defaultButtonTitle, "Dismiss");
    }
    EXPECT_EQ(alertSounds(), 2u);
    // Questionnaires do not fill the warning slot, however many are open.
    EXPECT_FALSE(monitor_->isShowingWarning());
    EXPECT_FALSE(log().contains("RSSI:"));
    // A restore leaves the questionnaires to the user.
    restoreLeash();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 2u);
}

TEST_F(LeashTest, ARefusedAudioCategoryStillWarnsSilently) {
    // Refused before the break, so playAlertSound returns early and the warning has to appear
    // without it.
    MDAudioSessionTesting::refuseCategory(MDAudioSessionCategoryPlayAndRecord);
    start();
    breakLeash();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    EXPECT_EQ(alertSounds(), 0u);
}

TEST_F(LeashTest, EveryPowerOnRegistersTheUnlockEndpointAgain) {
    start();
    // Counts by endpoint name, as the journal records registrations of other endpoints too.
    auto unlockRegistrations = [] {
        size_t n = 0;
        for (const auto& entry : RVTesting::journal("registerEndpoint"))
            n += entry.details.get("endpoint").stringValue() == JEQUnlockIdentifier;
        return n;
    };
    // Starting may already have registered the endpoint, so the checks compare with this count and
    // not with a fixed number.
    const size_t before = unlockRegistrations();
    RVTesting::setPipeState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_EQ(unlockRegistrations(), before);
    RVTesting::setPipeState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(unlockRegistrations(), before + 1);
    EXPECT_TRUE(log().contains("-[LPCompanionProximity scalablePipeManagerDidUpdateState:] -- 5"));

    // No warning is waiting here to keep the monitor alive, so this runs its destructor, whose
    // unregistration becomes the journal's last entry.
    monitor_.reset();
    runUntilIdle();
    EXPECT_EQ(RVTesting::journal("unregisterEndpoint").back().details.get("endpoint").stringValue(), JEQUnlockIdentifier);
}

}  // namespace
