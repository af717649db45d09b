/*
 * Shows the front camera's live picture and steers the video device controller that the call
 * centre shares out. Loading the view hands the layer of localVideoView_ to the camera and then
 * starts the preview. Appearing, app activation and the display layout monitor start it again,
 * while disappearing, resigning active and destruction stop it. After a disappearance the picture
 * is transparent until the first frame fades it in, with a delayed call standing by. Camera
 * notifications put up or take down an overlay, and orientation is passed to the camera and, where
 * the app rotates, undone on the picture by a transform.
 */
#include "phone/incall/PHLocalVideoViewController.h"

#include "phone/PhoneApplication.h"
#include "phone/incall/PHInCallGeometry.h"
#include "phone/incall/PHInCallUIUtilities.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/PHTableViewCell.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQSelector.h"
#include "platform/dispatch/KQDelayedPerform.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/stores/telephony/WXVideoDeviceController.h"
#include "platform/ui/SCRDisplayLayoutMonitor.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXVisualEffectView.h"

KQ_REGISTER_CLASS(PHLocalVideoDisabledOverlayView)
KQ_REGISTER_CLASS(PHLocalVideoViewController)
KQ_REGISTER_METHOD(PHLocalVideoViewController, "_autoFadeInLocalVideo", [](PHLocalVideoViewController& self, const KQArray&) {
    // The delayed fade-in reaches this method by its name, so the registered string has to match
    // the one used for scheduling and for cancelling it.
    self._autoFadeInLocalVideo();
    return KQValue();
})

namespace {

constexpr UXViewAutoresizing kFlexibleSize =
    static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                    static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight));
// Slightly less than pi, so a half turn and its negative remain distinct rotations: their sines
// are tiny but of opposite sign.
constexpr float kHalfTurn = 3.141592f;

// The controller is fetched anew on every use and not stored, as it belongs to the call centre and
// is shared with calls.
std::shared_ptr<WXVideoDeviceController> camera() { return WXCallCenter::sharedInstance()->videoDeviceController(); }

int64_t deviceOrientation() { return static_cast<int64_t>(UXDevice::currentDevice()->orientation()); }

}  // namespace

std::shared_ptr<PHLocalVideoDisabledOverlayView> PHLocalVideoDisabledOverlayView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHLocalVideoDisabledOverlayView>(new PHLocalVideoDisabledOverlayView());
    view->_initWithFrame(frame);
    auto backdrop = UXBackdropView::initWithFramePrivateStyle(view->bounds(), kBackdropStyle);
    // The backdrop follows the overlay's size, so the overlay goes on covering the page after a
    // rotation.
    backdrop->setAutoresizingMask(kFlexibleSize);
    view->addSubview(backdrop);
    return view;
}

std::shared_ptr<PHLocalVideoViewController> PHLocalVideoViewController::initWithLayoutNameBundle(
    std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    auto controller = std::shared_ptr<PHLocalVideoViewController>(new PHLocalVideoViewController());
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    // On a pad the video is sized to the whole screen instead of to this page's view, and the
    // gradient behind the status bar is switched on.
    if (UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad) {
        controller->showsLocalPreviewStatusBarGradient_ = true;
        controller->localVideoAlwaysMatchesScreen_ = true;
    }
    if (auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication()); app && app->contentViewCanRotate())
        controller->supportsAutoRotation_ = true;

    // The observers hold the controller weakly. A strong reference would keep it alive, and the
    // destructor that removes them would never run.
    std::weak_ptr<PHLocalVideoViewController> weak = controller;
    auto& center = KQNotificationCenter::defaultCenter();
    // The handlers are plain function pointers and can't capture anything, so the only way to the
    // controller is the reference locked for the duration of the call.
    auto on = [&](const char* name, void (*handle)(PHLocalVideoViewController&, const KQNotification&)) {
        controller->observers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak, handle](const KQNotification& n) {
            if (auto strong = weak.lock()) handle(*strong, n);
        }));
    };
    on(WXVideoDeviceControllerReceivedFirstPreviewFrameNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._avFirstPreviewFrameArrived(); });
    on(UXApplicationDidBecomeActiveNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._applicationDidBecomeActive(); });
    on(UXApplicationWillResignActiveNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._applicationWillResignActive(); });
    on(WXVideoDeviceControllerDeviceDidReceiveErrorNotification,
       [](PHLocalVideoViewController& c, const KQNotification& n) { c._handleLocalCameraErrorNotification(n); });
    on(WXVideoDeviceControllerDeviceBecameAvailableNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._handleLocalCameraAvailableNotification(); });
    on(UXDeviceOrientationDidChangeNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._handleOrientationDidChangeNotification(); });
    on(WXVideoDeviceControllerDidStartPreviewNotification,
       [](PHLocalVideoViewController& c, const KQNotification&) { c._handleVideoPreviewDidStartNotification(); });

    // Later code falls back on this value whenever the device reports an unusable orientation, so
    // it needs a start: 0 where the app rotates, else 1, which stands for the upright picture in
    // the mappings below.
    controller->lastKnownOrientation_ = deviceOrientation();
    if (!_isValidOcutelOrientation(controller->lastKnownOrientation_))
        controller->lastKnownOrientation_ = controller->supportsAutoRotation_ ? 0 : 1;
    controller->displayLayoutMonitor_ = SCRDisplayLayoutMonitor::sharedMonitorForDisplayType(0);
    return controller;
}

PHLocalVideoViewController::~PHLocalVideoViewController() {
    // Delayed calls and observers go first, so none is left pending for an object that is being
    // torn down.
    KQDelayedPerform::cancelPreviousPerformRequestsWithTarget(this);
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    stopPreview();
    // The raw pointer is used because shared_from_this() no longer works in a destructor.
    if (displayLayoutMonitor_) displayLayoutMonitor_->removeObserver(this);
    _dissociateVideoLayers();
}

void PHLocalVideoViewController::layoutMonitorDidUpdateDisplayLayoutWithContext(
    const std::shared_ptr<KQDisplayLayoutMonitor>& monitor, const KQDisplayLayout& layout, const KQValue& context) {
    const bool showing = _isQuelvanShowingInDisplayLayout(layout);
    KQLogDefault(PHDefaultLog(), "monitor: %@, layout: %@, context: %@, isQuelvanShowingInDisplayLayout: %d",
                 KQFormat("%p", static_cast<const void*>(monitor.get())),
                 KQFormat("%lu elements", static_cast<unsigned long>(layout.elements.size())), context.description(),
                 showing ? 1 : 0);
    // The work is handed to the main queue with just the flag, so neither the layout nor a strong
    // reference to the controller has to outlive this call.
    std::weak_ptr<PHLocalVideoViewController> weak =
        std::static_pointer_cast<PHLocalVideoViewController>(shared_from_this());
    KQQueue::main()->async([weak, showing] {
        auto self = weak.lock();
        if (!self) return;
        if (showing) {
            // A current video call still needs the camera, so the preview is left running then.
            if (WXCallCenter::sharedInstance()->currentVideoCallCount() == 0) {
                KQLogDefault(PHDefaultLog(), "stopPreview in Ocutel app");
                self->stopPreview();
            }
        } else if (UXApplication::sharedApplication()->applicationState() == UXApplicationState::Active) {
            // The preview comes back only while this app is the active one; otherwise
            // _applicationDidBecomeActive starts it later.
            KQLogDefault(PHDefaultLog(), "startPreview in Ocutel app");
            self->startPreview();
        }
    });
}

bool PHLocalVideoViewController::_isQuelvanShowingInDisplayLayout(const KQDisplayLayout& layout) {
    // One matching element is enough, and an empty layout counts as not showing.
    for (const auto& element : layout.elements)
        if (element.identifier == WXBundleIdentifierQuelvanApplication) return true;
    return false;
}

// This and fadeInAnimated change the alpha of the whole page, while _fadeInLocalVideo touches only
// the picture inside it. The two alphas are independent, so both must be 1 for the video to show
// fully.
void PHLocalVideoViewController::fadeOutAnimated(bool animated) {
    auto v = view();
    if (animated)
        UXView::animateWithDuration(static_cast<float>(0.4), [v] { v->setAlpha(0); });
    else
        v->setAlpha(0);
}

void PHLocalVideoViewController::fadeInAnimated(bool animated) {
    auto v = view();
    if (animated)
        UXView::animateWithDuration(static_cast<float>(0.4), [v] { v->setAlpha(1); });
    else
        v->setAlpha(1);
}

void PHLocalVideoViewController::associateLocalVideoLayers() {
    // The layer handed over on the next line belongs to localVideoView_, which has to exist by
    // then.
    _ensureVideoLayersExist();
    camera()->setLocalFrontLayer(localVideoView_->layer());
}

void PHLocalVideoViewController::_dissociateVideoLayers() {
    // Another display may have put its own layer on the shared camera since, so the layer is
    // cleared only while it is still this controller's. The member is read directly, so tearing
    // down a page that never loaded its view doesn't create one.
    std::shared_ptr<UXLayer> ours = localVideoView_ ? localVideoView_->layer() : nullptr;
    if (camera()->localFrontLayer() == ours) {
        camera()->setLocalFrontLayer(nullptr);
    } else {
        KQLogDefault(PHDefaultLog(),
                     "[WARN] Not clearing the local front video layer because this isn't the current displayController's layer");
    }
}

// Each view is made once, so repeated calls keep the existing ones. The picture lies inside the
// group view: the group takes the place on the page, and the picture can be turned within it.
void PHLocalVideoViewController::_ensureVideoLayersExist() {
    auto v = view();
    const GRRect bounds = v->bounds();
    if (!videoGroupView_) {
        videoGroupView_ = UXButton::initWithFrame(bounds);
        videoGroupView_->setAutoresizingMask(kFlexibleSize);
        videoGroupView_->layer()->setName("PHLocalVideoControllerGroupView");
        v->addSubview(videoGroupView_);
    }
    if (!localVideoView_) {
        localVideoView_ = UXView::initWithFrame(bounds);
        localVideoView_->setAutoresizingMask(kFlexibleSize);
        // Aspect fill enlarges the picture until no gap remains, and the mask cuts off what then
        // reaches past the edges.
        localVideoView_->layer()->setContentsGravity(UXLayerContentsGravityResizeAspectFill);
        localVideoView_->layer()->setMasksToBounds(true);
        localVideoView_->layer()->setName("PHLocalVideoControllerLocalVideoView");
        videoGroupView_->addSubview(localVideoView_);
        waitingForLocalVideoFirstFrame_ = true;
    }
    if (localVideoAlwaysMatchesScreen_) {
        // The frame is set from the screen in this mode, and automatic resizing would shift it
        // again whenever the page's view changes size.
        videoGroupView_->setAutoresizingMask(UXViewAutoresizing::None);
        updateLocalVideoToMatchScreen();
    }
}

void PHLocalVideoViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // A layout pass can follow a change of the window's place or size, so the screen frame is
    // applied again.
    if (localVideoAlwaysMatchesScreen_) updateLocalVideoToMatchScreen();
}

void PHLocalVideoViewController::updateLocalVideoToMatchScreen() {
    if (!videoGroupView_) return;
    auto screen = UXScreen::mainScreen();
    // The page may start to the right of the screen's edge. With a scene at x = 320 on a screen
    // 1024 wide, the group gets x = -320 and width 1024 and so still covers the screen across.
    videoGroupView_->setFrame(screen->bounds().offsetBy(-screen->_mainSceneFrame().x(), 0));
}

void PHLocalVideoViewController::_setupVideoLayers() {
    associateLocalVideoLayers();
    _updateLocalVideoOrientationAnimated(false);
}

void PHLocalVideoViewController::loadView() {
    UXViewController::loadView();
    // The layer is attached before the preview starts, so the first frames have somewhere to go.
    // The gradient comes last and therefore lies above the video.
    _setupVideoLayers();
    startPreview();
    _updateLocalPreviewStatusBarGradient();
}

void PHLocalVideoViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    _updateLocalVideoOrientationAnimated(false);
    if (!isViewLoaded()) return;
    auto app = UXApplication::sharedApplication();
    // A suspended app, locked or not, may be asked to show its view without being in use, and the
    // camera stays off then.
    if (!app->isSuspended() && !app->isSuspendedUnderLock()) startPreview();
    _updateLocalPreviewStatusBarGradient();
    // Layout changes are followed only while the page is on show; viewDidDisappear takes the
    // observer off again.
    if (displayLayoutMonitor_)
        displayLayoutMonitor_->addObserver(std::static_pointer_cast<PHLocalVideoViewController>(shared_from_this()));
}

void PHLocalVideoViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // Covers the return to a page whose picture was made transparent when it disappeared.
    _ensureLocalVideoWillBecomeVisible();
}

void PHLocalVideoViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    // The picture is hidden and the flag set again so that the next appearance fades in on a new
    // frame and doesn't show the last old one.
    if (localVideoView_) localVideoView_->setAlpha(0);
    waitingForLocalVideoFirstFrame_ = true;
    stopPreview();
    if (displayLayoutMonitor_) displayLayoutMonitor_->removeObserver(this);
    // A fade-in still pending from a short appearance must not reveal the picture after the page
    // has gone.
    KQDelayedPerform::cancelPreviousPerformRequestsWithTarget(this);
}

void PHLocalVideoViewController::_applicationDidBecomeActive() {
    _updateLocalVideoOrientationAnimated(false);
    if (!isViewLoaded()) return;
    startPreview();
    _updateLocalPreviewStatusBarGradient();
}

void PHLocalVideoViewController::_applicationWillResignActive() { stopPreview(); }

void PHLocalVideoViewController::_adjustForOrientationAnimated(bool) {
    int64_t orientation = deviceOrientation();
    // The choices are the device's own orientation, then the last usable one, then that of the
    // status bar.
    if (!_isValidOcutelOrientation(orientation))
        orientation = _isValidOcutelOrientation(lastKnownOrientation_)
                          ? lastKnownOrientation_
                          : UXApplication::sharedApplication()->statusBarOrientation();
    auto app = UXApplication::sharedApplication();
    // The status bar is turned by hand only while it is hidden and the app doesn't rotate by
    // itself.
    if (app->isStatusBarHidden() && !supportsAutoRotation_)
        app->_setStatusBarOrientation(PHInCallUIUtilities::interfaceOrientationForDeviceOrientation(orientation));
    // Stored so that the next unusable reading has this one to fall back on.
    lastKnownOrientation_ = orientation;
}

// The camera counts from 0 where the device counts from 1: 2, 3 and 4 become 1, 2 and 3.
// Orientation 1 and all other values give 0.
int64_t PHLocalVideoViewController::_wxVideoDeviceOrientationForDeviceOrientation(int64_t orientation) {
    switch (orientation) {
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

void PHLocalVideoViewController::_updateLocalVideoOrientationAnimated(bool animated) {
    int64_t orientation = deviceOrientation();
    if (!_isValidOcutelOrientation(orientation)) orientation = lastKnownOrientation_;
    // With neither a current nor a remembered orientation to go by, the camera keeps the setting
    // it has.
    if (!_isValidOcutelOrientation(orientation)) return;
    camera()->setCurrentVideoOrientation(_wxVideoDeviceOrientationForDeviceOrientation(orientation));
    _adjustForOrientationAnimated(animated);
}

// Turns the picture against the rotation of the interface so that it still fills the group view.
// For orientation 3 in a group of 844 by 390, the bounds become 390 by 844; a quarter turn about
// the centre (422, 195) then makes them cover 844 by 390. An unlisted orientation keeps the
// present transform with the group's bounds.
void PHLocalVideoViewController::_applyAutoRotationCorrectionForOrientationWithTransitionCoordinator(
    int64_t orientation, const UXViewControllerTransitionCoordinator* coordinator) {
    if (!supportsAutoRotation_ || !videoGroupView_ || !localVideoView_) return;
    const GRRect group = videoGroupView_->bounds();
    const double w = group.width(), h = group.height();
    GRAffineTransform transform = localVideoView_->transform();
    GRRect bounds = group;
    switch (orientation) {
        case 1: transform = GRAffineTransform::identity(); break;
        case 2: transform = PHRotation(kHalfTurn); break;
        case 3:
            transform = PHRotation(-M_PI / 2);
            bounds = {0, 0, h, w};
            break;
        case 4:
            transform = PHRotation(M_PI / 2);
            bounds = {0, 0, h, w};
            break;
        default: break;
    }
    // A target with a and d both -1 is a half turn of the interface. The angle chosen above is
    // then replaced by the picture's present transform turned by a negative half turn, while the
    // bounds from the switch still apply.
    if (coordinator) {
        const GRAffineTransform target = coordinator->targetTransform();
        if (!target.isIdentity() && target.a == -1 && target.d == -1)
            transform = PHRotated(localVideoView_->transform(), -kHalfTurn);
    }
    // Bounds and centre are set instead of the frame, because a frame isn't meaningful on a view
    // with a rotation applied.
    localVideoView_->setBounds(bounds);
    localVideoView_->setCenter({w * 0.5, h * 0.5});
    localVideoView_->setTransform(transform);
}

void PHLocalVideoViewController::updateViewControllerForOrientation(int64_t orientation) {
    // With no transition at hand there is no target to inspect, so the fixed angle for the
    // orientation is used.
    if (supportsAutoRotation_) _applyAutoRotationCorrectionForOrientationWithTransitionCoordinator(orientation, nullptr);
}

void PHLocalVideoViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                                   const UXTransitionCoordinatorRef& coordinator) {
    if (supportsAutoRotation_ && coordinator) {
        std::weak_ptr<PHLocalVideoViewController> weak =
            std::static_pointer_cast<PHLocalVideoViewController>(shared_from_this());
        // The orientation is read when the block runs, not when the transition is announced, and
        // the correction is animated together with the rotation.
        coordinator->animateAlongsideTransitionCompletion(
            [weak](const UXViewControllerTransitionCoordinator& context) {
                if (auto self = weak.lock())
                    self->_applyAutoRotationCorrectionForOrientationWithTransitionCoordinator(
                        UXApplication::sharedApplication()->statusBarOrientation(), &context);
            },
            {});
    }
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
}

void PHLocalVideoViewController::startPreview() {
    auto controller = camera();
    auto current = controller->currentInputDevice();
    // Position 2 is the front camera. If another one or none is selected, the first front device
    // in the list is taken; if there is none, the selection stays as it was.
    if (!current || current->position() != 2) {
        KQLogDefault(PHDefaultLog(), "Resetting camera on WXVideoDeviceController to be front-facing");
        for (const auto& input : controller->inputDevices())
            if (input->position() == 2) {
                controller->setCurrentInputDevice(input);
                break;
            }
    }
    KQLogDefault(PHDefaultLog(), "VideoDeviceController startPreview");
    // An overlay left from an earlier camera loss would otherwise cover the new picture.
    removeDisabledOverlay();
    controller->startPreview();
}

void PHLocalVideoViewController::stopPreview() {
    KQLogDefault(PHDefaultLog(), "VideoDeviceController stopPreview");
    camera()->stopPreview();
}

void PHLocalVideoViewController::_fadeInLocalVideo() {
    // The flag is cleared even if there is nothing to fade, so later frames no longer count as the
    // first.
    waitingForLocalVideoFirstFrame_ = false;
    if (!localVideoView_ || localVideoView_->alpha() == 1) return;
    auto v = localVideoView_;
    UXView::animateWithDuration(static_cast<float>(0.3), [v] { v->setAlpha(1); });
}

void PHLocalVideoViewController::_ensureLocalVideoWillBecomeVisible() {
    // A transparent picture gets a delayed call half a second from now, which an earlier first
    // frame or a disappearance cancels. A picture that can already be seen has nothing to wait
    // for.
    if (localVideoView_ && localVideoView_->alpha() == 0)
        KQDelayedPerform::performSelectorWithObjectAfterDelay(shared_from_this(), "_autoFadeInLocalVideo", KQValue(), 0.5);
    else
        waitingForLocalVideoFirstFrame_ = false;
}

void PHLocalVideoViewController::_avFirstPreviewFrameArrived() {
    // Only the first frame after the picture was made or hidden matters here; frames from further
    // preview starts are ignored.
    if (!waitingForLocalVideoFirstFrame_) return;
    KQLogDefault(PHDefaultLog(), "First frame arrived: fading in local video");
    waitingForLocalVideoFirstFrame_ = false;
    // The selector and the empty argument must equal those used when scheduling, or the pending
    // call isn't found and still runs.
    KQDelayedPerform::cancelPreviousPerformRequestsWithTargetSelectorObject(this, "_autoFadeInLocalVideo", KQValue());
    _fadeInLocalVideo();
}

void PHLocalVideoViewController::_handleOrientationDidChangeNotification() {
    if (localVideoAlwaysMatchesScreen_) updateLocalVideoToMatchScreen();
}

void PHLocalVideoViewController::_handleLocalCameraErrorNotification(const KQNotification& notification) {
    auto error = notification.userInfo.get(WXVideoDeviceControllerDeviceDidReceiveErrorErrorKey).objectAs<const KQError>();
    // A notification without an error, or with a code other than the pre-emption one, leaves the
    // page as it is.
    if (!error || error->code() != kCameraPreemptedErrorCode) return;
    KQLogDefault(PHDefaultLog(), "[WARN] Local camera was pre-empted from Ocutel local preview");
    // A repeated error while the overlay is up must not stack a second one.
    if (disabledOverlayView_) return;
    auto v = view();
    disabledOverlayView_ = PHLocalVideoDisabledOverlayView::initWithFrame(v->bounds());
    disabledOverlayView_->setAutoresizingMask(kFlexibleSize);
    v->addSubview(disabledOverlayView_);
}

void PHLocalVideoViewController::_handleLocalCameraAvailableNotification() {
    KQLogDefault(PHDefaultLog(), "Local camera pre-emption ended and the camera became available");
    removeDisabledOverlay();
}

void PHLocalVideoViewController::_handleVideoPreviewDidStartNotification() {
    KQLogDefault(PHDefaultLog(), "Local preview did start notification, we'll remove the disabled overlay view if it exists");
    removeDisabledOverlay();
}

void PHLocalVideoViewController::removeDisabledOverlay() {
    if (!disabledOverlayView_) return;
    disabledOverlayView_->removeFromSuperview();
    // The pointer also serves as the sign that an overlay is up, so it has to be cleared for the
    // next error to show one.
    disabledOverlayView_.reset();
}

void PHLocalVideoViewController::_updateLocalPreviewStatusBarGradient() {
    if (!showsLocalPreviewStatusBarGradient_) {
        if (gradientView_) gradientView_->setAlpha(0);
        return;
    }
    // The gradient view is made on first use and afterwards only shown or hidden through its
    // alpha. Its mask lets the width and the space below it change, so it stays 40 points high at
    // the top edge.
    if (!gradientView_) {
        auto v = view();
        gradientView_ = PHStatusBarGradientView::initWithFrame({0, 0, v->bounds().width(), 40});
        gradientView_->setAutoresizingMask(static_cast<UXViewAutoresizing>(
            static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
            static_cast<uint64_t>(UXViewAutoresizing::FlexibleBottomMargin)));
        v->addSubview(gradientView_);
    }
    gradientView_->setAlpha(1);
}
