#pragma once

// The compass on a fresh root: the en_US locale, a 375 x 667 screen, and
// the orientation-tracking library installed or not.

#include <filesystem>

#include <gtest/gtest.h>

#include "compass/CompassController.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocale.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/motion/KQMotionTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

class CompassTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        KQLocale::setCurrentLocaleIdentifier("en_US");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }

    // The library at its system path; whether the device answers that it tracks orientation.
    void installOrientationTracking(bool supported)
    {
        std::filesystem::path target = KQRoot::resolve(KQ_TEST_ORIENTATION_TRACKING_SYSTEM_PATH);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::create_symlink(KQ_TEST_ORIENTATION_TRACKING_LIBRARY, target);
        KQDeviceTesting::setAnswer(KQDeviceAnswerSupportsOrientationTracking, KQValue(supported));
    }

    // Launches the app as its delegate does; authorised for when in use unless told otherwise.
    void launch(KQAuthorizationStatus status = KQAuthorizationStatus::AuthorizedWhenInUse)
    {
        KQLocationTesting::setAuthorizationStatus(status);
        delegate_ = CompassAppDelegate::init();
        ASSERT_TRUE(UXTestDriver::launch(delegate_));
        runUntilIdle();
    }

    CompassController& host() { return *delegate_->compassController(); }
    CompassPageViewController& compassPage() { return *host().compassPageController(); }

    // The device held upright, its top at `heading`, and the platform's heading too.
    void holdUpright(double heading, bool platformHeading = true)
    {
        KQMotionTesting::setDeviceMotion(KQMotionTesting::sampleFromAngles(90, 0, heading));
        if (platformHeading) KQLocationTesting::deliverHeading(heading, heading);
    }

    std::shared_ptr<CompassAppDelegate> delegate_;
};
