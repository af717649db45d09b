/*
 * Connects a feature's banner view to the custom card presentation. The controller acts as its own
 * transitioning delegate, handing out a new animator for each direction and a presentation
 * controller for the card, and as the banner's delegate, passing button taps on to its own
 * listener. A subclass supplies the banner class, which loadView turns into the controller's view.
 */
#include "health/ViewControllers/QVFeatureSetupModalViewController.h"

#include "health/ViewControllers/QVCustomModalPresentationAnimator.h"
#include "health/ViewControllers/QVCustomModalPresentationController.h"
#include "platform/core/KQAbstractMethod.h"

KQ_REGISTER_CLASS(QVFeatureSetupModalViewController)

void QVFeatureSetupModalViewController::_init() {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    setModalPresentationStyle(UXModalPresentationStyleCustom);
    // shared_from_this() needs an existing shared owner, so this body must run after construction,
    // from a factory, and not from a constructor. The delegate is handed over as a weak pointer,
    // so the controller does not own itself.
    auto self = std::static_pointer_cast<QVFeatureSetupModalViewController>(shared_from_this());
    UXViewControllerSetTransitioningDelegate(*this, std::weak_ptr<UXViewControllerTransitioningDelegate>(self));
}

const KQClass* QVFeatureSetupModalViewController::modalViewClass() const {
    KQRaiseAbstractMethod(className(), "modalViewClass");
}

void QVFeatureSetupModalViewController::loadView() {
    // The virtual call picks the subclass's banner class; the base version raises, so a subclass
    // without an override fails here when its view is first loaded.
    auto banner = QVFeatureSetupBannerModalView::bannerOfClass(modalViewClass());
    auto self = std::static_pointer_cast<QVFeatureSetupModalViewController>(shared_from_this());
    banner->setDelegate(std::weak_ptr<QVFeatureSetupBannerModalViewDelegate>(self));
    setView(banner);
}

std::shared_ptr<QVFeatureSetupBannerModalView> QVFeatureSetupModalViewController::setupModalView() {
    // The cast is unchecked and relies on loadView having installed a banner. An override of
    // loadView must keep setting a view of that type.
    return std::static_pointer_cast<QVFeatureSetupBannerModalView>(view());
}

UXInterfaceOrientationMask QVFeatureSetupModalViewController::supportedInterfaceOrientations() const {
    return UXInterfaceOrientationMask::Portrait;
}

void QVFeatureSetupModalViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // Runs on each appearance, after the base class has handled it, so the inset is also refreshed
    // when the view comes back.
    setupModalView()->updateScrollViewContentInset();
}

std::shared_ptr<UXViewControllerAnimatedTransitioning>
QVFeatureSetupModalViewController::animationControllerForPresentedControllerPresentingControllerSourceController(
    const std::shared_ptr<UXViewController>&, const std::shared_ptr<UXViewController>&,
    const std::shared_ptr<UXViewController>&) {
    return QVCustomModalPresentationAnimator::initForPresenting(true);
}

std::shared_ptr<UXViewControllerAnimatedTransitioning>
QVFeatureSetupModalViewController::animationControllerForDismissedController(const std::shared_ptr<UXViewController>&) {
    return QVCustomModalPresentationAnimator::initForPresenting(false);
}

std::shared_ptr<UXPresentationController>
QVFeatureSetupModalViewController::presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
    const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
    const std::shared_ptr<UXViewController>&) {
    return QVCustomModalPresentationController::initWithPresentedViewControllerPresentingViewController(presented,
                                                                                                         presenting);
}

void QVFeatureSetupModalViewController::didTapOnboardingButton() {
    // The listener is held weakly; locking it keeps it alive for the call, and a tap after it has
    // gone is dropped.
    if (auto listener = delegate()) listener->didTapOnboardingButton();
}

void QVFeatureSetupModalViewController::didTapDismissButton() {
    if (auto listener = delegate()) listener->didTapDismissButton();
}
