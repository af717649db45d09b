/*
 * Drives the page host through launches, touches, frames and location events, and checks which
 * page is shown, what is saved and what keeps running. Each test launches the app first and then
 * reads the host's state. Some set up the library, the motion sample or the snapshot flag before
 * launching, because the launch is what picks those up. The saved page in the user defaults links
 * one launch to the next.
 */
#include "compass/tests/CompassTestSupport.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXApplicationTesting.h"

class CompassControllerTests : public CompassTest {
protected:
    KQValue savedPage() { return KQUserDefaults::standardUserDefaults()->objectForKey(kCompassPageKey); }
    // Needs a page view controller with a page in it, so it must not be used where orientation
    // tracking leaves the compass as the sole page.
    std::shared_ptr<UXViewController> shown() { return host().pageViewController()->viewControllers().front(); }
    // Going from 300 to 100 drags leftwards and turns to the level page; from 100 to 300 turns
    // back. Running until idle lets the page turn finish before the checks.
    void swipe(double fromX, double toX)
    {
        UXTestDriver::touchDown({fromX, 300});
        UXTestDriver::touchMove({(fromX + toX) / 2, 300});
        UXTestDriver::touchUp({toX, 300});
        runUntilIdle();
    }
};

TEST_F(CompassControllerTests, WithOrientationTrackingThereIsOnlyTheCompassPage)
{
    installOrientationTracking(true);
    launch();
    EXPECT_EQ(host().pageControl(), nullptr);
    EXPECT_EQ(host().levelPageController(), nullptr);
    EXPECT_EQ(host().pageViewController(), nullptr);
    // With no second page, neither selecting nor saving may leave a value in the defaults.
    host().selectPage(1);
    host().saveCompassPage();
    EXPECT_TRUE(savedPage().isNil());
    holdUpright(90);
    UXFeedbackTesting::fireFrames(30);
    // A bound instead of an exact 90 leaves room for the angle still settling after 30 frames.
    EXPECT_GT(compassPage().currentCompassAngle(), 80);
}

TEST_F(CompassControllerTests, WithoutTheLibraryOneLineAndTheLevelPageIsOffered)
{
    launch();
    ASSERT_NE(host().levelPageController(), nullptr);
    EXPECT_EQ(host().pageControl()->numberOfPages(), 2);
    EXPECT_TRUE(host().pageControl()->defersCurrentPageDisplay());
    // The failed load must leave a trace in the log as well as bring in the second page.
    EXPECT_TRUE(log().contains("Soft link of the orientation-tracking library failed"));
    EXPECT_TRUE(CompassController::offersLevelPage());
}

TEST_F(CompassControllerTests, SwipingSavesThePageAndARelaunchOpensOnIt)
{
    installOrientationTracking(false);
    launch();
    EXPECT_EQ(shown(), host().compassPageController());
    swipe(300, 100);
    EXPECT_EQ(shown(), host().levelPageController());
    EXPECT_EQ(host().pageControl()->currentPage(), 1);
    EXPECT_EQ(host().pageControl()->displayedPage(), 1);
    EXPECT_EQ(savedPage().integerValue(), 1);
    EXPECT_FALSE(host().sharedLocManager()->isUpdatingLocation());  // the compass page went away

    UXTestDriver::enterBackground();
    // Drops the old delegate so that the second launch builds a new host, which can know the page
    // only from the defaults.
    delegate_ = nullptr;
    launch();
    EXPECT_EQ(shown(), host().levelPageController());
    // Becoming active again must not restart location updates while the level page is showing.
    UXApplication::sharedApplication()->_resignActive();
    UXApplication::sharedApplication()->_becomeActive();
    EXPECT_FALSE(host().sharedLocManager()->isUpdatingLocation());
    swipe(100, 300);
    EXPECT_EQ(shown(), host().compassPageController());
    EXPECT_EQ(savedPage().integerValue(), 0);
    EXPECT_TRUE(host().sharedLocManager()->isUpdatingLocation());
}

TEST_F(CompassControllerTests, ASavedPageOutsideTheTwoIsIgnored)
{
    // One value above and one below the valid pages 0 and 1.
    for (int64_t page : {5, -1}) {
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(page), kCompassPageKey);
        launch();
        EXPECT_EQ(shown(), host().compassPageController()) << page;
        EXPECT_EQ(host().pageControl()->currentPage(), 0);
        // Ends this run before the loop launches again.
        UXTestDriver::enterBackground();
    }
}

TEST_F(CompassControllerTests, AuthorizationIsAskedAndADenialStopsUpdatesAndClearsTheLocation)
{
    launch(KQAuthorizationStatus::NotDetermined);
    EXPECT_EQ(KQLocationTesting::authorizationRequestCount(), 1);
    EXPECT_TRUE(host().sharedLocManager()->isUpdatingLocation());  // the answer came: when in use
    KQLocationTesting::deliverLocation(51.5, -0.1275, 20);
    runUntilIdle();
    // An assertion that stops the test: without a location here, the null check after the denial
    // would pass without proving anything.
    ASSERT_NE(compassPage().userLocation(), nullptr);
    EXPECT_FALSE(compassPage().coordinatesLabel()->isHidden());
    // Denial arrives while updates are running, so it has to stop them, clear the location and
    // hide the label together.
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::Denied);
    EXPECT_FALSE(host().sharedLocManager()->isUpdatingLocation());
    EXPECT_EQ(compassPage().userLocation(), nullptr);
    EXPECT_TRUE(compassPage().coordinatesLabel()->isHidden());
    EXPECT_EQ(KQLocationTesting::askHeadingCalibration(), 1);
}

TEST_F(CompassControllerTests, AFailureClearsTheLocation)
{
    launch();
    KQLocationTesting::deliverLocation(1, 2);
    // Makes sure there is a location for the error to clear.
    ASSERT_NE(compassPage().userLocation(), nullptr);
    KQLocationTesting::deliverError(KQError::make(KQLocationErrorDomain, 0));
    EXPECT_EQ(compassPage().userLocation(), nullptr);
}

TEST_F(CompassControllerTests, TheDisplayLinkDrivesOnlyThePagesOnScreenAndStopsInTheBackground)
{
    launch();
    // A pitch of 90 is an upright, level phone, so each frame that reaches the level page adds one
    // to its count.
    KQMotionTesting::setDeviceMotion(KQMotionTesting::sampleFromAngles(90, 0, 0));
    UXFeedbackTesting::fireFrames(3);
    EXPECT_EQ(host().levelPageController()->framesLevel(), 0);  // not on screen
    swipe(300, 100);
    UXFeedbackTesting::fireFrames(3);
    // Three frames give a count of exactly 3, which also shows that the earlier frames never
    // reached the page while it was hidden.
    EXPECT_EQ(host().levelPageController()->framesLevel(), 3);
    EXPECT_EQ(UXFeedbackTesting::scheduledDisplayLinkCount(), 1);
    UXTestDriver::enterBackground();
    EXPECT_EQ(UXFeedbackTesting::scheduledDisplayLinkCount(), 0);
    UXTestDriver::enterForeground();
    // Still 1 after coming back: the link is scheduled again, not doubled.
    EXPECT_EQ(UXFeedbackTesting::scheduledDisplayLinkCount(), 1);
}

TEST_F(CompassControllerTests, TheLaunchSnapshotHidesTheIndicatorAndTheReadouts)
{
    // Has to be set before the launch, which builds the pages and decides what they hide.
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    launch();
    EXPECT_TRUE(host().pageControl()->isHidden());
    EXPECT_TRUE(compassPage().compassView()->backgroundView()->isLaunchSnapshotVariant());
    EXPECT_TRUE(compassPage().compassView()->labelsView()->isHidden());
    EXPECT_TRUE(compassPage().placeLabel()->isHidden());
}

TEST_F(CompassControllerTests, ThePageControlTurnsThePagesBothWays)
{
    launch();
    auto control = host().pageControl();
    GRRect frame = control->frame();
    // Two points inside the control's right edge, where a tap means the next page; the left edge
    // means the previous one.
    UXTestDriver::tap({frame.maxX() - 2, frame.midY()});
    runUntilIdle();
    EXPECT_EQ(shown(), host().levelPageController());
    EXPECT_EQ(host().pageViewController()->lastDirection(), UXPageViewControllerNavigationDirection::Forward);
    // Turning by the control has to save the page just as a swipe does.
    EXPECT_EQ(savedPage().integerValue(), 1);
    UXTestDriver::tap({frame.minX() + 2, frame.midY()});
    runUntilIdle();
    EXPECT_EQ(shown(), host().compassPageController());
    EXPECT_EQ(host().pageViewController()->lastDirection(), UXPageViewControllerNavigationDirection::Reverse);
    EXPECT_EQ(savedPage().integerValue(), 0);
}
