/*
 * Drives the controller that shows the user's own camera picture, from loading through appearing
 * and disappearing to destruction. Test doubles deliver camera frames and errors, display layouts
 * and transitions, and the tests read back alpha, overlay, transforms, and the camera's start and
 * stop counts. Much of the work is posted to the run loop or delayed, so a test delivers an event
 * and then calls runUntilIdle or advance before it looks at the result. Screen, device orientation
 * and absent classes are set before make(), because the controller reads them while it is being
 * built or loaded.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/incall/PHLocalVideoViewController.h"
#include "phone/shared/PHTableViewCell.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/dispatch/KQDelayedPerform.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/stores/telephony/WXVideoDeviceController.h"
#include "platform/ui/SCRDisplayLayoutMonitor.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXVisualEffectView.h"

namespace {

class LocalVideoTest : public PhoneAppTest {
protected:
    std::shared_ptr<PHLocalVideoViewController> preview;

    void TearDown() override {
        // The controller goes first: its destructor still talks to the shared camera controller,
        // which the base class may be about to reset.
        preview.reset();
        PhoneAppTest::TearDown();
    }
    // A plain build with neither layout name nor bundle. The view is not loaded here, so tests can
    // still change settings such as auto-rotation first.
    void make() {
        preview = PHLocalVideoViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
        ASSERT_TRUE(preview);
    }
    // Begin and end together form one complete appearance without animation. They have to stay
    // paired, as the two calls in disappear() do.
    void appear() {
        preview->beginAppearanceTransition(true, false);
        preview->endAppearanceTransition();
    }
    void disappear() {
        preview->beginAppearanceTransition(false, false);
        preview->endAppearanceTransition();
    }
    // These are running totals. Where earlier steps have already moved them, a test notes the
    // value first and checks the difference.
    static int64_t starts() { return WXVideoDeviceControllerTesting::startCount(); }
    static int64_t stops() { return WXVideoDeviceControllerTesting::stopCount(); }
};

TEST_F(LocalVideoTest, LoadingBindsTheFrontCameraToItsLayerAndStarts) {
    // The device is laid flat before the controller is made, because the orientation is taken
    // during construction.
    UXTestDriver::rotate(UXDeviceOrientation::FaceUp);
    make();
    EXPECT_EQ(preview->lastKnownOrientation(), 1) << "face up without auto-rotation reads as portrait";
    EXPECT_FALSE(preview->supportsAutoRotation());
    preview->loadViewIfNeeded();
    auto camera = WXVideoDeviceController::sharedInstance();
    // The camera draws straight into the preview's own layer, so the same layer object is
    // expected, not a copy.
    EXPECT_EQ(camera->localFrontLayer(), preview->localVideoView()->layer());
    EXPECT_EQ(camera->currentInputDevice()->position(), 2);
    EXPECT_TRUE(log().contains("Resetting camera on WXVideoDeviceController to be front-facing"));
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(preview->videoGroupView()->layer()->name(), "PHLocalVideoControllerGroupView");
    EXPECT_EQ(preview->localVideoView()->layer()->name(), "PHLocalVideoControllerLocalVideoView");
    EXPECT_TRUE(preview->waitingForLocalVideoFirstFrame());
    EXPECT_FALSE(preview->localVideoStatusBarGradientView()) << "no gradient on a phone";

    // Another layer takes over the camera before the preview is destroyed. The destructor clears
    // the camera's layer only if it is still its own; otherwise it would blank the new owner's
    // picture.
    auto other = UXLayer::layer();
    camera->setLocalFrontLayer(other);
    preview.reset();
    EXPECT_EQ(camera->localFrontLayer(), other) << "another controller's layer stays";
    EXPECT_TRUE(log().contains(
        "[WARN] Not clearing the local front video layer because this isn't the current displayController's layer"));
}

TEST_F(LocalVideoTest, TheRootMakesAWorkingPreviewByClassName) {
    auto made = kq::as<PHLocalVideoViewController>(PhoneMakeLocalVideoViewController());
    ASSERT_TRUE(made);
    // The display monitor is set up by the controller's own initialiser, so its presence shows
    // that making by name did not skip that step.
    EXPECT_TRUE(made->displayLayoutMonitor()) << "made through its own initialiser";
    EXPECT_EQ(made->lastKnownOrientation(), 1);
}

TEST_F(LocalVideoTest, TheFirstFrameFadesInAndCancelsTheAutomaticFade) {
    make();
    // Loading leaves the picture visible, so the first appearance ends the wait with no fade. That
    // is why the tests of the fade appear, disappear and appear again.
    preview->loadViewIfNeeded();
    appear();
    EXPECT_FALSE(preview->waitingForLocalVideoFirstFrame()) << "already visible: nothing to wait for";
    EXPECT_EQ(KQDelayedPerform::pendingRequestCount(), 0u);

    // Going away hides the picture and starts the wait for a new first frame; coming back then
    // schedules one automatic fade in case no frame arrives.
    disappear();
    EXPECT_EQ(preview->localVideoView()->alpha(), 0);
    EXPECT_TRUE(preview->waitingForLocalVideoFirstFrame());
    appear();
    EXPECT_EQ(KQDelayedPerform::pendingRequestCount(), 1u);
    // Earlier records are dropped so that the single fade counted below is the one the frame
    // caused.
    UXAnimationTesting::clearRecords();
    WXVideoDeviceControllerTesting::deliverFirstPreviewFrame();
    runUntilIdle();
    EXPECT_EQ(preview->localVideoView()->alpha(), 1);
    EXPECT_EQ(KQDelayedPerform::pendingRequestCount(), 0u) << "the automatic fade is cancelled";
    auto fades = UXAnimationTesting::recordsChanging(*preview->localVideoView(), "alpha");
    ASSERT_EQ(fades.size(), 1u);
    // The duration is single precision: 0.3f is about 0.300000012, so comparing it with the double
    // 0.3 would fail.
    EXPECT_EQ(fades[0].duration, static_cast<float>(0.3));

    // A full second is let pass here, longer than the automatic delay, so a late second fade would
    // also be caught.
    WXVideoDeviceControllerTesting::deliverFirstPreviewFrame();
    advance(1);
    EXPECT_EQ(UXAnimationTesting::recordsChanging(*preview->localVideoView(), "alpha").size(), 1u)
        << "a frame while not waiting does nothing";
    EXPECT_EQ(log().count("First frame arrived: fading in local video"), 1u);
}

TEST_F(LocalVideoTest, WithoutAFrameTheAutomaticFadeComesHalfASecondLater) {
    make();
    preview->loadViewIfNeeded();
    appear();
    disappear();
    appear();
    // The two steps enclose the half second: at 0.4 the picture is still hidden, and at 0.6 it has
    // come in.
    advance(0.4);
    EXPECT_EQ(preview->localVideoView()->alpha(), 0);
    advance(0.2);
    EXPECT_EQ(preview->localVideoView()->alpha(), 1);
    EXPECT_FALSE(preview->waitingForLocalVideoFirstFrame());
}

TEST_F(LocalVideoTest, ATakenCameraIsCoveredUntilThePreviewStartsAgain) {
    make();
    preview->loadViewIfNeeded();
    runUntilIdle();
    // Code 7 is tried first, while there is no overlay, so the overlay seen later is known to come
    // from the camera-taken code.
    WXVideoDeviceControllerTesting::deliverErrorWithCode(7);
    runUntilIdle();
    EXPECT_FALSE(preview->disabledOverlayView()) << "other codes are ignored";
    // Both errors are delivered before the loop runs, so the second is handled when the first has
    // already put up the overlay.
    WXVideoDeviceControllerTesting::deliverErrorWithCode(PHLocalVideoViewController::kCameraPreemptedErrorCode);
    WXVideoDeviceControllerTesting::deliverErrorWithCode(PHLocalVideoViewController::kCameraPreemptedErrorCode);
    runUntilIdle();
    auto overlay = preview->disabledOverlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), preview->view());
    size_t overlays = 0;
    // Counted by type among the subviews, because disabledOverlayView() returns one reference and
    // could not reveal a second overlay in the view.
    for (const auto& sub : preview->view()->subviews()) overlays += kq::isKindOf<PHLocalVideoDisabledOverlayView>(sub);
    EXPECT_EQ(overlays, 1u) << "a second error makes no second overlay";
    ASSERT_EQ(overlay->subviews().size(), 1u);
    auto backdrop = kq::as<UXBackdropView>(overlay->subviews()[0]);
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->privateStyle(), 2030);

    // The overlay goes in two ways: at once when the preview is started, and by way of the run
    // loop when the device reports that it is available again.
    preview->startPreview();
    EXPECT_FALSE(preview->disabledOverlayView());
    EXPECT_FALSE(overlay->superview());
    WXVideoDeviceControllerTesting::deliverErrorWithCode(PHLocalVideoViewController::kCameraPreemptedErrorCode);
    runUntilIdle();
    ASSERT_TRUE(preview->disabledOverlayView());
    WXVideoDeviceControllerTesting::deliverDeviceBecameAvailable();
    runUntilIdle();
    EXPECT_FALSE(preview->disabledOverlayView());
}

TEST_F(LocalVideoTest, TheInCallScreenPausesThePreviewUnlessAVideoCallRuns) {
    launch();
    make();
    preview->loadViewIfNeeded();
    appear();
    runUntilIdle();
    KQDisplayLayout inCall;
    inCall.elements.push_back({std::string(WXBundleIdentifierQuelvanApplication)});

    // Loading and appearing have already moved the counters, so the number is taken just before
    // the layout is published.
    int64_t stopped = stops();
    KQDisplayLayoutTesting::publishLayout(inCall);
    runUntilIdle();
    EXPECT_EQ(stops(), stopped + 1);
    EXPECT_TRUE(log().contains("stopPreview in Ocutel app"));

    // The third argument makes this a video call. With it active, the same in-call layout must not
    // stop the camera, which the call itself is using.
    WXTelephonyTesting::addCall("+15550100", true, true, WXCallStatus::Active);
    stopped = stops();
    KQDisplayLayoutTesting::publishLayout(inCall);
    runUntilIdle();
    EXPECT_EQ(stops(), stopped) << "a video call keeps the preview";

    int64_t started = starts();
    KQDisplayLayoutTesting::publishLayout(KQDisplayLayoutTesting::appInFront());
    runUntilIdle();
    EXPECT_EQ(starts(), started + 1) << "leaving the in-call screen while active starts it";

    // Leaving the screen ends the observation, so later layout changes cannot start the camera for
    // a preview that is not shown.
    disappear();
    EXPECT_EQ(KQDisplayLayoutTesting::observerCount(), 0u);
}

TEST_F(LocalVideoTest, WithoutTheMonitorClassThereIsNoCoupling) {
    // The class is made absent before make(), because the controller gets its monitor while it is
    // constructed. Without one the controller loads and appears as usual and just registers no
    // observer.
    SCRDisplayLayoutMonitorTesting::setAbsent(true);
    make();
    EXPECT_FALSE(preview->displayLayoutMonitor());
    preview->loadViewIfNeeded();
    appear();
    EXPECT_EQ(KQDisplayLayoutTesting::observerCount(), 0u);
}

TEST_F(LocalVideoTest, AutoRotationCounterTurnsThePicture) {
    make();
    // Counter-turning depends on this switch, which is off by default, so it is set before the
    // view loads.
    preview->setSupportsAutoRotation(true);
    preview->loadViewIfNeeded();
    const GRRect group = preview->videoGroupView()->bounds();
    preview->updateViewControllerForOrientation(3);
    auto video = preview->localVideoView();
    // The picture is turned about its centre, so its bounds must be swapped to fill the group: a
    // group of 375 by 667 would need 667 by 375. The minus sign of b shows a turn against the
    // interface's.
    EXPECT_EQ(video->bounds(), (GRRect{0, 0, group.height(), group.width()})) << "a quarter turn swaps the bounds";
    EXPECT_NEAR(video->transform().b, -1, 1e-9) << "-pi/2";
    EXPECT_EQ(video->center(), (GRPoint{group.width() * 0.5, group.height() * 0.5}));

    preview->updateViewControllerForOrientation(2);
    // An exact comparison: the angle starts as a float and is widened to double, and the cosine of
    // a double-precision pi would not be equal.
    EXPECT_EQ(video->transform().a, std::cos(static_cast<double>(3.141592f))) << "the literal, in single precision";
    EXPECT_EQ(video->bounds(), group);

    auto turn = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(preview->view(), 0.4);
    turn->_setTargetTransform({-1, 0, 0, -1, 0, 0});
    // Taken before the call, because the correction is applied on top of the transform in force
    // and not from the identity.
    const GRAffineTransform before = video->transform();
    preview->_applyAutoRotationCorrectionForOrientationWithTransitionCoordinator(1, turn.get());
    const double back = -static_cast<double>(3.141592f);
    // With the picture already half turned, before.a is about -1 and before.c about 0. Turning
    // back by pi gives -1 * -1 + 0, so about 1: the picture is upright again.
    EXPECT_NEAR(video->transform().a, std::cos(back) * before.a + std::sin(back) * before.c, 1e-12)
        << "a half-turn transition turns the current transform back";
}

TEST_F(LocalVideoTest, OnATabletThePictureMatchesTheScreenWithAGradient) {
    UXScreenTesting::configureMainScreen({768, 1024}, 2);
    // The scene takes the right-hand part of the screen, from 320 to 320 + 448 = 768. Moving the
    // group by -320 puts its left edge back on the screen's, so the picture stays the size of the
    // whole screen behind the narrower scene.
    UXScreenTesting::setMainSceneFrame({320, 0, 448, 1024});
    make();
    EXPECT_TRUE(preview->localVideoAlwaysMatchesScreen());
    preview->loadViewIfNeeded();
    EXPECT_EQ(preview->videoGroupView()->frame(), (GRRect{-320, 0, 768, 1024})) << "side by side: moved by the scene's x";
    auto gradient = preview->localVideoStatusBarGradientView();
    ASSERT_TRUE(gradient);
    // The gradient follows the width of the controller's view, not that of the wider group, since
    // it belongs under the part of the status bar above this scene.
    EXPECT_EQ(gradient->frame(), (GRRect{0, 0, preview->view()->bounds().width(), 40}));
    EXPECT_EQ(gradient->alpha(), 1);
}

}  // namespace
