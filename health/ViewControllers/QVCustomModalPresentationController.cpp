/*
 * Builds and owns the two views around a presented controller: a clipping card that holds its
 * view, and a dimming view behind the card. The will-begin hooks start the fades beside the
 * transition, and the did-end hooks drop both views when a presentation is abandoned or a
 * dismissal completes; the opposite outcomes leave them in place. The card's size comes from one
 * method, which the frame method centres in the container and each container layout applies again.
 */
#include "health/ViewControllers/QVCustomModalPresentationController.h"

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXDeviceClass.h"
#include "platform/ui/UXMotionEffect.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(QVCustomModalPresentationController)

std::shared_ptr<QVCustomModalPresentationController>
QVCustomModalPresentationController::initWithPresentedViewControllerPresentingViewController(
    const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting) {
    auto made = std::shared_ptr<QVCustomModalPresentationController>(new QVCustomModalPresentationController());
    made->_initWithPresentedViewControllerPresentingViewController(presented, presenting);
    return made;
}

void QVCustomModalPresentationController::presentationTransitionWillBegin() {
    auto presented = presentedViewController();
    auto container = containerView();
    // presentedView() returns null until this line has run. The card is not added to the container
    // here: the animator does that with its incoming view, and so the card lands above the dimming
    // view added below.
    presentationWrappingView_ = UXView::initWithFrame(frameOfPresentedViewInContainerView());
    presentationWrappingView_->setBackgroundColor(UXColor::whiteColor());
    presentationWrappingView_->setCornerRadius(XJUIViewDefaultCornerRadius);
    presentationWrappingView_->setClipsToBounds(true);
    const auto& content = presented->view();
    // Without this, constraints derived from the view's autoresizing mask would compete with the
    // four edge constraints that pin it to the card.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    presentationWrappingView_->addSubview(content);
    UXLayoutConstraint::activateConstraints({
        content->leadingAnchor().constraintEqualToAnchor(presentationWrappingView_->leadingAnchor()),
        content->trailingAnchor().constraintEqualToAnchor(presentationWrappingView_->trailingAnchor()),
        content->topAnchor().constraintEqualToAnchor(presentationWrappingView_->topAnchor()),
        content->bottomAnchor().constraintEqualToAnchor(presentationWrappingView_->bottomAnchor()),
    });

    // Starts clear: a new view would otherwise flash fully black before the fade.
    dimmingView_ = UXView::initWithFrame(container ? container->bounds() : GRRect{});
    dimmingView_->setBackgroundColor(UXColor::blackColor());
    dimmingView_->setAlpha(0);
    if (container) container->addSubview(dimmingView_);

    // The completion block gets a weak reference, so a pending transition does not keep this
    // controller alive. The fade needs nothing but the dimming view and holds that directly.
    std::weak_ptr<QVCustomModalPresentationController> weak =
        std::static_pointer_cast<QVCustomModalPresentationController>(shared_from_this());
    auto dimming = dimmingView_;
    if (auto coordinator = presented->transitionCoordinator()) {
        coordinator->animateAlongsideTransitionCompletion(
            [dimming](const auto&) { dimming->setAlpha(kDimmedAlpha); },
            [weak](const auto&) {
                if (auto self = weak.lock()) self->_setUpMotionEffects();
            });
    } else {
        // With no coordinator there is no transition to run alongside, so the final dimming and
        // the tilt effect are applied at once.
        dimming->setAlpha(kDimmedAlpha);
        _setUpMotionEffects();
    }
}

void QVCustomModalPresentationController::presentationTransitionDidEnd(bool completed) {
    // A finished presentation keeps both views, because layout and the later dismissal still use
    // them.
    if (completed) return;
    if (dimmingView_) dimmingView_->removeFromSuperview();
    if (presentationWrappingView_) presentationWrappingView_->removeFromSuperview();
    dimmingView_.reset();
    presentationWrappingView_.reset();
}

void QVCustomModalPresentationController::dismissalTransitionWillBegin() {
    auto dimming = dimmingView_;
    // With no dimming view, nothing was set up or it has already been torn down, so there is
    // nothing to fade.
    if (!dimming) return;
    auto presented = presentedViewController();
    if (auto coordinator = presented ? presented->transitionCoordinator() : nullptr)
        coordinator->animateAlongsideTransitionCompletion([dimming](const auto&) { dimming->setAlpha(0); }, nullptr);
    else
        dimming->setAlpha(0);
}

void QVCustomModalPresentationController::dismissalTransitionDidEnd(bool completed) {
    // A cancelled dismissal leaves the card on screen, so its views must survive for the next
    // attempt.
    if (!completed) return;
    if (dimmingView_) dimmingView_->removeFromSuperview();
    if (presentationWrappingView_) presentationWrappingView_->removeFromSuperview();
    dimmingView_.reset();
    presentationWrappingView_.reset();
}

GRSize QVCustomModalPresentationController::sizeForChildContentContainerWithParentContainerSize(
    const UXViewController& child, GRSize parentSize) {
    // The comparison is by object identity: a child other than the presented controller falls
    // through to the base class's size.
    if (&child != presentedViewController().get())
        return UXPresentationController::sizeForChildContentContainerWithParentContainerSize(child, parentSize);
    return {parentSize.width - 32, UXDeviceHas4InchScreen() ? 504.0 : 595.0};
}

GRRect QVCustomModalPresentationController::frameOfPresentedViewInContainerView() {
    auto container = containerView();
    auto presented = presentedViewController();
    if (!container || !presented) return {};
    const GRRect bounds = container->bounds();
    const GRSize size = sizeForChildContentContainerWithParentContainerSize(*presented, bounds.size);
    // Centres the card. A 375 by 812 container on a screen that is not 4-inch gives a size of 343
    // by 595, so x is 187.5 − 171.5 = 16 and y is 406 − 297.5 = 108.5.
    return {bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height};
}

void QVCustomModalPresentationController::preferredContentSizeDidChangeForChildContentContainer(
    const UXViewController& child) {
    if (&child != presentedViewController().get()) return;
    // This only requests a layout pass; the frame itself is recomputed in
    // containerViewWillLayoutSubviews.
    if (auto container = containerView()) container->setNeedsLayout();
}

void QVCustomModalPresentationController::containerViewWillLayoutSubviews() {
    UXPresentationController::containerViewWillLayoutSubviews();
    auto container = containerView();
    if (dimmingView_ && container) dimmingView_->setFrame(container->bounds());
    // Computed afresh on each pass, so the card stays centred when the container's bounds change.
    if (presentationWrappingView_) presentationWrappingView_->setFrame(frameOfPresentedViewInContainerView());
}

void QVCustomModalPresentationController::_setUpMotionEffects() {
    // The transition's completion block can arrive when the card has already been dropped, and
    // then there is nothing to tilt.
    if (!presentationWrappingView_) return;
    auto effect = [](const char* keyPath, UXInterpolatingMotionEffectType type) {
        auto made = UXInterpolatingMotionEffect::initWithKeyPathType(keyPath, type);
        made->setMinimumRelativeValue(-kMotionAmplitude);
        made->setMaximumRelativeValue(kMotionAmplitude);
        return made;
    };
    auto group = UXMotionEffectGroup::init();
    group->setMotionEffects({effect("center.x", UXInterpolatingMotionEffectType::TiltAlongHorizontalAxis),
                             effect("center.y", UXInterpolatingMotionEffectType::TiltAlongVerticalAxis)});
    UXViewAddMotionEffect(*presentationWrappingView_, group);
}
