/*
 * Builds and arranges the app's layers inside one clear root view: the local video preview at the
 * back and, above it, a content view holding an optional backdrop and the base controller's view.
 * The content view is made on first use and either fills the screen or is a sidebar that slides or
 * fades in and out. What is shown follows the application's answers, such as tabBarFillsScreen(),
 * tabBarCanSlide() and alwaysShowLocalVideo(), asked again at each step. Appearance callbacks to
 * the preview are sent by hand around its insertion and removal.
 */
#include "phone/PhoneRootViewController.h"

#include <cmath>

#include "phone/PhoneApplication.h"
#include "phone/PhoneTabBarController.h"
#include "phone/PhoneTabStandIns.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/PHUIConfiguration.h"
#include "platform/core/KQAssert.h"
#include "platform/device/KQLockState.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(PhoneRootView)
KQ_REGISTER_CLASS(PhoneContentView)
KQ_REGISTER_CLASS(PhoneBackdropView)
KQ_REGISTER_CLASS(PhoneRootViewController)
KQ_REGISTER_CLASS(XNRootViewController)

namespace {

// The flags are joined as plain integers and cast back, since a scoped enum has no built-in |
// operator.
UXViewAutoresizing flexible(std::initializer_list<UXViewAutoresizing> parts) {
    uint64_t mask = 0;
    for (auto part : parts) mask |= static_cast<uint64_t>(part);
    return static_cast<UXViewAutoresizing>(mask);
}

const UXViewAutoresizing kFlexibleSize = flexible({UXViewAutoresizing::FlexibleWidth, UXViewAutoresizing::FlexibleHeight});

constexpr double kSlideDuration = 0.3;

}  // namespace

// Objects here are made in two steps: shared_from_this() works only once a shared_ptr owns the
// object, so the set-up that may need it runs after construction.
std::shared_ptr<PhoneRootView> PhoneRootView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PhoneRootView>(new PhoneRootView());
    view->_initWithFrame(frame);
    return view;
}

// A touch that lands on no subview would return the root view itself. Null is returned instead, so
// the empty, transparent area does not swallow touches meant for what lies behind.
std::shared_ptr<UXView> PhoneRootView::hitTestWithEvent(GRPoint point, const UXEvent* event) {
    auto hit = UXView::hitTestWithEvent(point, event);
    return hit.get() == this ? nullptr : hit;
}

std::shared_ptr<PhoneContentView> PhoneContentView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PhoneContentView>(new PhoneContentView());
    view->_initWithFrame(frame);
    return view;
}

std::shared_ptr<PhoneBackdropView> PhoneBackdropView::initWithStyle(int64_t style) {
    auto view = std::shared_ptr<PhoneBackdropView>(new PhoneBackdropView());
    view->_initWithFrame({});
    view->style_ = style;
    return view;
}

std::shared_ptr<PhoneRootViewController> PhoneRootViewController::init() {
    auto controller = std::shared_ptr<PhoneRootViewController>(new PhoneRootViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

PhoneRootViewController::~PhoneRootViewController() {
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(foregroundObserver_);
    centre.removeObserver(statusBarObserver_);
}

std::shared_ptr<PhoneApplication> PhoneRootViewController::application() const {
    return kq::as<PhoneApplication>(UXApplication::sharedApplication());
}

// Gives zero until both the application and the tab bar controller exist. Voicemail is counted
// through a factory function and not through its screen, while the Recents part asks the tab's
// screen and is added once, however many of the three call kinds are badged.
PHBadge PhoneRootViewController::applicationBadge() {
    PHBadge badge = PHBadgeZero;
    auto app = application();
    auto tabs = kq::as<PhoneTabBarController>(baseViewController());
    if (!app || !tabs) return badge;
    auto badgeOf = [&](int64_t type) {
        auto* badgeable = dynamic_cast<const PhoneBadgeable*>(tabs->viewControllerForTabViewType(type).get());
        return badgeable ? badgeable->badge() : PHBadgeZero;
    };
    if (app->showsPhoneVoicemail()) {
        const auto& voicemailClassBadge = PhoneTabFactories().voicemailClassBadge;
        if (voicemailClassBadge) badge = PHBadgeAdd(badge, voicemailClassBadge());
    }
    if (app->badgesMissedTelephonyCalls() || app->badgesMissedOcutelVideo() || app->badgesMissedOcutelAudio())
        badge = PHBadgeAdd(badge, badgeOf(PhoneTabViewTypeRecents));
    return badge;
}

// The view is clear and not opaque, so whatever lies behind it shows wherever no subview draws.
void PhoneRootViewController::loadView() {
    auto root = PhoneRootView::initWithFrame(UXScreen::mainScreen()->bounds());
    root->setBackgroundColor(UXColor::clearColor());
    root->setOpaque(false);
    setView(root);
}

// Builds the content view on first use, with animations off so the set-up is not seen moving.
// contentView_ is assigned before the rest is filled in, so a nested call during the build returns
// the same view and does not start a second build.
const std::shared_ptr<PhoneContentView>& PhoneRootViewController::contentView() {
    if (contentView_) return contentView_;
    auto app = application();
    UXView::performWithoutAnimation([&] {
        contentView_ = PhoneContentView::initWithFrame({});
        if (!app) return;
        // One of the two set-ups must run before the base view is placed, because they give the
        // content view its bounds and the base view is sized from them.
        if (app->tabBarFillsScreen()) setupContentViewFullSize();
        else setupContentViewSidebar();
        int64_t style = app->userInterfaceStyle();
        if ((style == 1 || style == 2) && !backdropView_) {
            // A backdrop style of -2 is replaced by 0; other values pass unchanged. The backdrop
            // is added before the base view and so lies beneath it.
            backdropView_ = PhoneBackdropView::initWithStyle(app->backdropStyle() == -2 ? 0 : app->backdropStyle());
            backdropView_->groupName = "RootControllerBackgroundBackdrop";
            backdropView_->setUserInteractionEnabled(true);
            if (style == 1) backdropView_->maskMode = 0;
            contentView_->addSubview(backdropView_);
        }
        // With the unified interface the base controller's view is not placed in the content view
        // here.
        if (!app->usesUnifiedInterface()) {
            if (auto base = baseViewController()) {
                const auto& baseView = base->view();
                GRRect content = contentView_->bounds();
                if (app->tabBarFillsScreen()) {
                    baseView->setFrame(content);
                } else {
                    GRSize size = content.size;
                    baseView->setBounds({0, 0, size.width, size.height});
                    // For content of 375 by 667 at the origin the centre is 375 - floor(187.5) =
                    // 188 across and floor(333.5) = 333 down, so the centre keeps whole numbers at
                    // odd sizes.
                    baseView->setCenter({content.maxX() - std::floor(size.width / 2), std::floor(size.height / 2)});
                }
                baseView->setAutoresizingMask(kFlexibleSize);
                contentView_->addSubview(baseView);
            }
        }
        // The details controller becomes a child here, but its view is neither loaded nor added by
        // this step.
        if (auto details = detailsViewController()) {
            details->willMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
            addChildViewController(details);
            details->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
        }
    });
    return contentView_;
}

void PhoneRootViewController::setupContentViewFullSize() {
    contentView_->setOpaque(false);
    contentView_->setBackgroundColor(UXColor::clearColor());
    contentView_->setAutoresizingMask(kFlexibleSize);
    _ensureProperPositionForContentView();
}

// A sidebar starts off screen and hidden; showContentViewAnimated() brings it in. The position
// must be set before the hidden position, because the distance moved is read from the bounds set
// there.
void PhoneRootViewController::setupContentViewSidebar() {
    contentView_->setBackgroundColor(UXColor::clearColor());
    contentView_->setAutoresizingMask(
        flexible({UXViewAutoresizing::FlexibleRightMargin, UXViewAutoresizing::FlexibleHeight}));
    _ensureProperPositionForContentView();
    setContentViewHiddenPosition();
    contentView_->setHidden(true);
}

// The width depends only on the configured size class, not on the size passed in: 1 gives 315, 3
// gives 375 and the rest 320.
double PhoneRootViewController::_contentViewWidthForApplicationBoundsSize(GRSize) const {
    switch (PHUIConfiguration::contentViewSizeForOcutel()) {
    case 1: return 315;
    case 3: return 375;
    default: return 320;
    }
}

// Sets bounds and centre and leaves the transform alone, so a sidebar that is slid away stays away
// while its resting place is updated. Nothing happens before the content view exists.
void PhoneRootViewController::_ensureProperPositionForContentView() {
    if (!contentView_) return;
    auto app = application();
    const auto& root = view();
    GRRect bounds = root->bounds();
    if (!app || app->tabBarFillsScreen()) {
        contentView_->setBounds(bounds);
        contentView_->setCenter(root->center());
        return;
    }
    double width = _contentViewWidthForApplicationBoundsSize(bounds.size);
    contentView_->setBounds({0, 0, width, bounds.height()});
    // The sidebar rests at the leading edge. In a root 1024 wide, a 320 wide sidebar is centred at
    // 160 for left-to-right and at 1024 - 160 = 864 for right-to-left.
    double x = UXIsRightToLeft() ? std::floor(bounds.width() - width / 2) : std::floor(width / 2);
    contentView_->setCenter({x, std::floor(bounds.height() / 2)});
}

void PhoneRootViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                               const UXTransitionCoordinatorRef& coordinator) {
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    std::weak_ptr<PhoneRootViewController> weak = kq::weakSelf(this);
    auto reposition = [weak](const UXViewControllerTransitionCoordinator&) {
        if (auto self = weak.lock()) self->_ensureProperPositionForContentView();
    };
    // The new position moves with the size change when the coordinator takes the block. Without a
    // coordinator, or when it declines, the position is set at once so that the content never
    // keeps the old size's place.
    if (!coordinator || !coordinator->animateAlongsideTransitionCompletion(reposition, {})) _ensureProperPositionForContentView();
}

bool PhoneRootViewController::shouldAutorotate() const {
    auto app = application();
    return app && app->contentViewCanRotate();
}

// Undoes setContentViewHiddenPosition() and must choose by the same setting: fading touches only
// alpha and moving only the transform, so a mismatch would leave the view transparent or off
// screen.
void PhoneRootViewController::setContentViewNormalPosition() {
    if (!contentView_) return;
    auto app = application();
    if (app && app->contentViewAnimationsFadeInsteadOfMove()) contentView_->setAlpha(1);
    else contentView_->setTransform(GRAffineTransform::identity());
}

// Moves the content by exactly its own size. A 320 wide sidebar goes to -320 for left-to-right and
// +320 for right-to-left, while offscreen edge 1 moves it down by its height instead.
void PhoneRootViewController::setContentViewHiddenPosition() {
    if (!contentView_) return;
    auto app = application();
    if (app && app->contentViewAnimationsFadeInsteadOfMove()) {
        contentView_->setAlpha(0);
        return;
    }
    GRRect bounds = contentView_->bounds();
    if (app && app->contentViewOffscreenEdge() == 1) {
        contentView_->setTransform(GRAffineTransform::translation(0, bounds.height()));
    } else {
        double distance = UXIsRightToLeft() ? bounds.width() : -bounds.width();
        contentView_->setTransform(GRAffineTransform::translation(distance, 0));
    }
}

void PhoneRootViewController::showContentViewAnimated(bool animated, std::function<void(bool)> completion) {
    auto app = application();
    // Callers must check tabBarCanSlide() first. Otherwise an inconsistency is reported, nothing
    // moves and the completion is not called.
    if (!app || !app->tabBarCanSlide()) {
        KQHandleInternalInconsistency("Requested tab bar slide animation when not supported");
        return;
    }
    const auto& content = contentView();
    // Unhidden before the animation, since a hidden view would slide in unseen and only appear at
    // the end.
    content->setHidden(false);
    if (content->superview() != view()) {
        // The first insertion is kept out of animation, so the content takes its place at once and
        // only the slide or fade that follows is seen.
        UXView::performWithoutAnimation([&] {
            _ensureProperPositionForContentView();
            view()->addSubview(content);
        });
    }
    showOcutelFirstRunViewIfNeeded();
    std::weak_ptr<PhoneRootViewController> weak = kq::weakSelf(this);
    UXView::animateWithDurationDelayOptions(
        animated ? kSlideDuration : 0, 0, UXViewAnimationOptions::None,
        [weak] {
            if (auto self = weak.lock()) self->setContentViewNormalPosition();
        },
        [weak, completion = std::move(completion)](bool finished) {
            // The transform is checked because a hide may have begun while this animation ran. The
            // view then no longer has the identity transform, and its hidden flag is left for the
            // hide to settle.
            if (auto self = weak.lock(); self && self->contentView_ && self->contentView_->transform().isIdentity())
                self->contentView_->setHidden(false);
            if (completion) completion(finished);
        });
}

void PhoneRootViewController::hideContentViewAnimated(bool animated, std::function<void(bool)> completion) {
    auto app = application();
    if (!app || !app->tabBarCanSlide()) {
        KQHandleInternalInconsistency("Requested tab bar slide animation when not supported");
        return;
    }
    // Reads the member and not contentView(), so a request to hide never builds the content; with
    // nothing built it returns without calling the completion.
    if (!contentView_) return;
    std::weak_ptr<PhoneRootViewController> weak = kq::weakSelf(this);
    UXView::animateWithDurationDelayOptions(
        animated ? kSlideDuration : 0, 0, UXViewAnimationOptions::None,
        [weak] {
            if (auto self = weak.lock()) self->setContentViewHiddenPosition();
        },
        [weak, completion = std::move(completion)](bool finished) {
            // A show that began during the slide has already put the identity transform back. This
            // late completion then leaves the view visible instead of hiding it under the newer
            // animation.
            if (auto self = weak.lock(); self && self->contentView_ && !self->contentView_->transform().isIdentity())
                self->contentView_->setHidden(true);
            if (completion) completion(finished);
        });
}

// Made on first use and kept. When no preview controller can be made the member stays null, so the
// next call tries again.
std::shared_ptr<UXViewController> PhoneRootViewController::localVideoViewController() {
    if (!localVideoViewController_) {
        localVideoViewController_ = PhoneMakeLocalVideoViewController();
        if (localVideoViewController_) addChildViewController(localVideoViewController_);
    }
    return localVideoViewController_;
}

std::shared_ptr<UXViewController> PhoneRootViewController::_childViewControllerForWhitePointAdaptivityStyle() {
    auto app = application();
    return app && app->alwaysShowLocalVideo() ? localVideoViewController() : nullptr;
}

void PhoneRootViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    auto app = application();
    // The preview starts only when the device always shows local video, no call is in progress and
    // the application is not suspended.
    if (app && app->alwaysShowLocalVideo() && !app->inCall() && !app->isSuspended()) {
        KQLogDefault(PHDefaultLog(), "Starting preview via PhoneRootViewController viewWillAppear");
        if (auto* preview = dynamic_cast<PhoneLocalVideoControlling*>(localVideoViewController().get()))
            preview->startPreview();
    }
    // This method can run many times, so the token guards against registering a second observer
    // that would handle each foreground notification twice.
    if (!foregroundObserver_) {
        std::weak_ptr<PhoneRootViewController> weak = kq::weakSelf(this);
        foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserver<PhoneRootViewController>(
            weak, UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
            [](PhoneRootViewController& self, const KQNotification&) { self.handleApplicationWillEnterForegroundNotification(); });
    }
}

void PhoneRootViewController::viewDidAppear(bool animated) {
    // The status bar reads its look from the key window's root at every ask, so nothing needs refreshing.
    UXViewController::viewDidAppear(animated);
}

void PhoneRootViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    auto app = application();
    if (app && app->alwaysShowLocalVideo()) {
        KQLogDefault(PHDefaultLog(), "Stopping preview via PhoneRootViewController viewDidDisappear");
        if (auto* preview = dynamic_cast<PhoneLocalVideoControlling*>(localVideoViewController().get()))
            preview->stopPreview();
    }
    // Clearing the tokens matters as much as removing the observers: viewWillAppear() registers
    // again only when foregroundObserver_ is empty.
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(foregroundObserver_);
    centre.removeObserver(statusBarObserver_);
    foregroundObserver_ = nullptr;
    statusBarObserver_ = nullptr;
}

void PhoneRootViewController::showVideoConferenceBackgroundViewAnimated(bool animated) {
    auto app = application();
    if (!app || !app->alwaysShowLocalVideo()) {
        KQHandleInternalInconsistency("Requested show of video conference controller when not supported");
        return;
    }
    auto preview = localVideoViewController();
    if (!preview) return;
    const auto& previewView = preview->view();
    previewView->setFrame(view()->bounds());
    // The preview must stay behind the content. When the content is in this view the preview goes
    // directly beneath it, otherwise to the very back.
    if (contentView_ && contentView_->superview() == view()) view()->insertSubviewBelowSubview(previewView, contentView_);
    else view()->insertSubviewAtIndex(previewView, 0);
    // The preview's view is inserted by hand, so the appearance callbacks are sent by hand too:
    // this one before the fade and viewDidAppear() once it ends.
    preview->viewWillAppear(animated);
    std::weak_ptr<UXViewController> weakPreview = preview;
    UXView::animateWithDuration(
        animated ? kSlideDuration : 0, [previewView] { previewView->setAlpha(1); },
        [weakPreview, animated](bool) {
            if (auto p = weakPreview.lock()) p->viewDidAppear(animated);
        });
}

void PhoneRootViewController::hideVideoConferenceBackgroundViewAnimated(bool animated) {
    auto app = application();
    if (!app || !app->alwaysShowLocalVideo()) {
        KQHandleInternalInconsistency("Requested hide of video conference controller when not supported");
        return;
    }
    // Takes the member and not localVideoViewController(), so hiding never creates a preview; one
    // whose view was never loaded has nothing to fade.
    auto preview = localVideoViewController_;
    if (!preview || !preview->isViewLoaded()) return;
    preview->viewWillDisappear(animated);
    auto previewView = preview->viewIfLoaded();
    std::weak_ptr<UXViewController> weakPreview = preview;
    UXView::animateWithDuration(
        animated ? kSlideDuration : 0, [previewView] { previewView->setAlpha(0); },
        [weakPreview, previewView, animated](bool) {
            previewView->removeFromSuperview();
            if (auto p = weakPreview.lock()) p->viewDidDisappear(animated);
        });
}

// Returns its own shared pointer, copied under the lock, so the controller stays valid for the
// caller even if another thread sets a different one straight afterwards.
std::shared_ptr<UXViewController> PhoneRootViewController::detailsViewController() const {
    std::lock_guard lock(detailsMutex_);
    return detailsViewController_;
}

void PhoneRootViewController::setDetailsViewController(std::shared_ptr<UXViewController> controller) {
    std::lock_guard lock(detailsMutex_);
    detailsViewController_ = std::move(controller);
}

// Applies only to interface styles 1 and 2. The details stay as they are while they present
// another controller or while the registration view is showing, and a view that is not loaded is
// not loaded for this.
void PhoneRootViewController::showDetailsViewController() {
    auto app = application();
    int64_t style = app ? app->userInterfaceStyle() : 0;
    if (style != 1 && style != 2) return;
    auto details = detailsViewController();
    if (!details || details->presentedViewController() || ocutelRegistrationViewIsShowing_ || !details->isViewLoaded())
        return;
    details->viewIfLoaded()->setAlpha(1);
}

void PhoneRootViewController::hideDetailsViewController() {
    auto app = application();
    int64_t style = app ? app->userInterfaceStyle() : 0;
    if (style != 1 && style != 2) return;
    if (auto details = detailsViewController(); details && details->isViewLoaded()) details->viewIfLoaded()->setAlpha(0);
}

// Does nothing where local video is always shown. Elsewhere the base controller is reset on each
// call, even when the content is already in place, and the content is positioned before it is
// added.
void PhoneRootViewController::ensureBaseViewControllerIsShowing() {
    auto app = application();
    if (app && app->alwaysShowLocalVideo()) return;
    if (auto* base = PhoneBaseViewControllerOf(baseViewController())) base->resetViewController();
    const auto& content = contentView();
    if (content->superview() != view()) {
        _ensureProperPositionForContentView();
        view()->addSubview(content);
    }
}

void PhoneRootViewController::animateInUI() {
    auto app = application();
    if (!app) return;
    if (app->alwaysShowLocalVideo() && !UXApplication::shouldMakeUIForDefaultPNG()) {
        if (auto preview = localVideoViewController()) {
            const auto& previewView = preview->view();
            // Read before the insertion below, because afterwards the superview is always this
            // view. The appearance callbacks are sent only when the preview was not here yet, so
            // repeated calls do not announce it twice.
            bool inserted = previewView->superview() != view();
            if (inserted) preview->viewWillAppear(false);
            // Runs even for a preview already in this view, which puts it back at the bottom of
            // the stack.
            view()->insertSubviewAtIndex(previewView, 0);
            if (inserted) preview->viewDidAppear(false);
            previewView->setTransform(GRAffineTransform::identity());
            previewView->setAlpha(1);
            previewView->setFrame(view()->bounds());
            previewView->setAutoresizingMask(kFlexibleSize);
            if (auto* controls = dynamic_cast<PhoneLocalVideoControlling*>(preview.get())) {
                controls->updateViewControllerForOrientation(app->statusBarOrientation());
                controls->fadeInAnimated(true);
            }
        }
    }
    if (!app->tabBarCanSlide()) return;
    // On a locked device the method stops here, after the preview has been set up but before the
    // content is shown.
    if (!KQLockState::isUnlockedState(KQLockState::deviceLockState({{KQValue(KQLockStateExtendedOptionKey), KQValue(true)}}))) {
        KQLogDefault(PHDefaultLog(),
                     "[PhoneRootViewController: Preventing presentation of the content view as a passcode is required to unlock");
        return;
    }
    showContentViewAnimated(false, {});
}

void PhoneRootViewController::_constrainRegistrationView() {
    if (!registrationController_) return;
    const auto& content = contentView();
    const auto& registration = registrationController_->view();
    double statusBar = UXApplication::sharedApplication()->statusBarFrame().height();
    // The view is added before the constraints are activated, since constraints between two views
    // need them in the same hierarchy. Its autoresizing mask is turned off so that it adds no
    // conflicting constraints.
    content->addSubview(registration);
    registration->setTranslatesAutoresizingMaskIntoConstraints(false);
    UXLayoutConstraint::activateConstraints({
        registration->widthAnchor().constraintEqualToAnchor(content->widthAnchor()),
        registration->heightAnchor().constraintEqualToAnchor(content->heightAnchor(), -statusBar),
        registration->centerXAnchor().constraintEqualToAnchor(content->centerXAnchor()),
        registration->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor(), statusBar),
    });
}

void PhoneRootViewController::destroyFirstRunController() {
    if (!registrationController_) return;
    KQNotificationCenter::defaultCenter().removeObserver(statusBarObserver_);
    statusBarObserver_ = nullptr;
    if (auto registrationView = registrationController_->viewIfLoaded()) registrationView->removeFromSuperview();
    registrationController_ = nullptr;
    // The flag must be cleared before the call below, because showDetailsViewController() returns
    // early while the registration view counts as showing.
    ocutelRegistrationViewIsShowing_ = false;
    showDetailsViewController();
}

std::shared_ptr<XNRootViewController> XNRootViewController::init() {
    auto controller = std::shared_ptr<XNRootViewController>(new XNRootViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

// Created on first use and made a child controller at once; contentView() later takes its view. If
// nothing can be made the result is null and the next call tries again, so a class or maker
// registered later is still picked up.
std::shared_ptr<UXViewController> XNRootViewController::baseViewController() {
    if (!baseViewController_) {
        baseViewController_ = PhoneMakeBaseViewController();
        if (baseViewController_) addChildViewController(baseViewController_);
    }
    return baseViewController_;
}
