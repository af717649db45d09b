/*
 * Runs the launch steps one at a time from a queue with a fixed order. The manager takes the first
 * component and calls its presentIfNecessary; the component ends in _complete, which calls the
 * manager back through the delegate and so starts the next. A step with nothing to show completes
 * inside presentIfNecessary, the others from a later callback. The flow is over when the queue is
 * empty and no component is current.
 */
#include "health/IntroFlow/QVIntroFlowManager.h"

#include "health/IntroFlow/QVContactConsolidationController.h"
#include "health/IntroFlow/QVSplashScreenViewController.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowPages.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "platform/core/KQException.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(QVIntroFlowComponent)
KQ_REGISTER_CLASS(QVPathmateIntroFlowComponent)
KQ_REGISTER_CLASS(QVSplashScreenIntroFlowComponent)
KQ_REGISTER_CLASS(QVContactConsolidationIntroFlowComponent)
KQ_REGISTER_CLASS(QVDataCollectionIntroFlowComponent)
KQ_REGISTER_CLASS(QVIntroFlowManager)

namespace {

template <class T>
std::shared_ptr<T> makeComponent(std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root) {
    // std::make_shared cannot reach a component's protected constructor, but a derived struct can.
    // The profile and root are set afterwards, as that constructor takes no arguments.
    struct Made : T {};
    std::shared_ptr<T> component = std::make_shared<Made>();
    component->_initWithProfileRootViewController(std::move(profile), std::move(root));
    return component;
}

}  // namespace

// ---- components

void QVIntroFlowComponent::_initWithProfileRootViewController(std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root) {
    profile_ = std::move(profile);
    rootViewController_ = std::move(root);
}

void QVIntroFlowComponent::presentIfNecessary() {
    // The base class has no step of its own. Returning quietly would leave the manager waiting for
    // a completion that does not come.
    KQ_RAISE(KQInternalInconsistencyException, "-[%@ presentIfNecessary] must be overridden", std::string(objectClass()->name()));
}

void QVIntroFlowComponent::_complete() {
    // Keeps the component alive while the manager drops it.
    auto self = shared_from_this();
    // Without a delegate the chain stops here, since this call is what starts the next step.
    if (auto owner = delegate()) owner->introFlowComponentDidComplete(*this);
}

std::shared_ptr<QVPathmateIntroFlowComponent> QVPathmateIntroFlowComponent::initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                                             std::shared_ptr<UXViewController> root) {
    return makeComponent<QVPathmateIntroFlowComponent>(std::move(profile), std::move(root));
}

void QVPathmateIntroFlowComponent::presentIfNecessary() {
    if (!_XJBehavior::shouldShowPathmate()) return _complete();
    navigation_ = XJNavigationController::initWithRootViewController(QVPathmateFlowOnboardingViewController::initWithProfile(profile()));
    // No completion is passed: the step stays open until dismissPathmate is called, however long
    // the user takes.
    rootViewController()->presentViewControllerAnimatedCompletion(navigation_, true, nullptr);
    if (XJBehavior::isOrvaneInternalInstall()) _XJBehavior::disableForcePathmate();
}

void QVPathmateIntroFlowComponent::dismissPathmate() {
    // Marked before completing, because completion starts the splash step, which asks about this
    // same version.
    XJSplashScreenViewController::markSplashScreenAtVersion(QVSplashScreenVersion);
    auto self = std::static_pointer_cast<QVPathmateIntroFlowComponent>(shared_from_this());
    if (!navigation_) return _complete();
    // The strong capture keeps the component until the animation ends, even if the manager lets go
    // of it meanwhile.
    navigation_->dismissViewControllerAnimatedCompletion(true, [self] { self->_complete(); });
}

std::shared_ptr<QVSplashScreenIntroFlowComponent> QVSplashScreenIntroFlowComponent::initWithProfileRootViewController(
    std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root) {
    return makeComponent<QVSplashScreenIntroFlowComponent>(std::move(profile), std::move(root));
}

void QVSplashScreenIntroFlowComponent::presentIfNecessary() {
    splash_ = QVSplashScreenViewController::splashScreenForSplashScreenVersion(QVSplashScreenVersion);
    // No screen for this version means there is nothing to show, and the flow moves on at once.
    if (!splash_) return _complete();
    // Wired up before the screen is presented, since the tap on this button is what ends the step.
    splash_->continueButton()->addTargetActionForControlEvents(std::static_pointer_cast<QVSplashScreenIntroFlowComponent>(shared_from_this()),
                                                               &QVSplashScreenIntroFlowComponent::_didTapDismissButton,
                                                               UXControlEvents::TouchUpInside);
    rootViewController()->presentViewControllerAnimatedCompletion(splash_, true, nullptr);
}

void QVSplashScreenIntroFlowComponent::_didTapDismissButton(UXControl&) {
    auto self = std::static_pointer_cast<QVSplashScreenIntroFlowComponent>(shared_from_this());
    splash_->dismissViewControllerAnimatedCompletion(true, [self] { self->_complete(); });
}

std::shared_ptr<QVContactConsolidationIntroFlowComponent> QVContactConsolidationIntroFlowComponent::initWithProfileRootViewController(
    std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root) {
    return makeComponent<QVContactConsolidationIntroFlowComponent>(std::move(profile), std::move(root));
}

void QVContactConsolidationIntroFlowComponent::presentIfNecessary() {
    // Stored before the check starts. The controller refers to itself weakly during its fetch, so
    // this member keeps it alive until the answer arrives.
    controller_ = QVContactConsolidationController::initWithProfilePresentingViewController(profile(), rootViewController());
    // The controller stores the handler and this component stores the controller, so a strong
    // capture would make a cycle.
    std::weak_ptr<QVContactConsolidationIntroFlowComponent> weak =
        std::static_pointer_cast<QVContactConsolidationIntroFlowComponent>(shared_from_this());
    controller_->presentContactConsolidationAlertWithCompletionHandler([weak] {
        if (auto self = weak.lock()) self->_complete();
    });
}

std::shared_ptr<QVDataCollectionIntroFlowComponent> QVDataCollectionIntroFlowComponent::initWithProfileRootViewController(
    std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root) {
    return makeComponent<QVDataCollectionIntroFlowComponent>(std::move(profile), std::move(root));
}

void QVDataCollectionIntroFlowComponent::presentIfNecessary() {
    if (!QVFitnessDiagnosticsRequestViewController::needsRequestedPermission()) return _complete();
    request_ = QVFitnessDiagnosticsRequestViewController::fitnessDiagnosticsRequestViewController();
    // This step is last in the queue, so its completion ends the flow while the request may still
    // be on screen.
    auto self = std::static_pointer_cast<QVDataCollectionIntroFlowComponent>(shared_from_this());
    // Done once the request is up, not when the user answers.
    rootViewController()->presentViewControllerAnimatedCompletion(request_, true, [self] { self->_complete(); });
}

// ---- manager

std::shared_ptr<QVIntroFlowManager> QVIntroFlowManager::initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                        std::shared_ptr<UXViewController> root) {
    std::shared_ptr<QVIntroFlowManager> manager(new QVIntroFlowManager());
    manager->profile_ = std::move(profile);
    manager->rootViewController_ = std::move(root);
    // Has to wait until the manager is owned by a shared_ptr, because it calls shared_from_this.
    manager->_setUpIntroFlowComponents();
    return manager;
}

void QVIntroFlowManager::_setUpIntroFlowComponents() {
    // The manager owns the components, so they point back weakly to avoid a cycle.
    std::weak_ptr<QVIntroFlowComponentDelegate> self = std::static_pointer_cast<QVIntroFlowManager>(shared_from_this());
    // The array order is the running order. Pathmate comes before the splash screen, so the
    // version mark made in dismissPathmate is in place when the splash step asks.
    const std::shared_ptr<QVIntroFlowComponent> components[] = {
        QVPathmateIntroFlowComponent::initWithProfileRootViewController(profile_, rootViewController_),
        QVSplashScreenIntroFlowComponent::initWithProfileRootViewController(profile_, rootViewController_),
        QVContactConsolidationIntroFlowComponent::initWithProfileRootViewController(profile_, rootViewController_),
        QVDataCollectionIntroFlowComponent::initWithProfileRootViewController(profile_, rootViewController_),
    };
    for (const auto& component : components) {
        component->setDelegate(self);
        remainingComponents_.push_back(component);
    }
}

void QVIntroFlowManager::_continueIntroFlow() {
    if (remainingComponents_.empty()) {
        currentComponent_ = nullptr;
        return;
    }
    currentComponent_ = remainingComponents_.front();
    // Removed before it is started, because presentIfNecessary may complete at once and re-enter
    // this method. With four queued and nothing to show for the first, the outer call leaves
    // three, and the nested call takes the splash step and leaves two.
    remainingComponents_.erase(remainingComponents_.begin());
    // A nested call replaces currentComponent_, so this copy keeps the component alive until its
    // presentIfNecessary has returned.
    auto component = currentComponent_;
    component->presentIfNecessary();
}

// The sender is not compared with currentComponent_, so each component must report once; a second
// report would start the next step too early.
void QVIntroFlowManager::introFlowComponentDidComplete(QVIntroFlowComponent&) { _continueIntroFlow(); }

void QVIntroFlowManager::openHealthAppURL(const KQURL& url) {
    if (auto owner = delegate()) owner->openHealthAppURL(url);
}

void QVIntroFlowManager::dismissPathmate() {
    // Does nothing unless the Pathmate step is the current one; the cast also gives null when no
    // step is current.
    if (auto pathmate = std::dynamic_pointer_cast<QVPathmateIntroFlowComponent>(currentComponent_)) pathmate->dismissPathmate();
}

void QVIntroFlowManager::dismissAll() {
    // The root is asked to dismiss only while a step is current, so a finished flow leaves alone
    // whatever the root shows later.
    if (currentComponent_) rootViewController_->dismissViewControllerAnimatedCompletion(true, nullptr);
    currentComponent_ = nullptr;
    // A completion that arrives after this finds the queue empty and starts nothing.
    remainingComponents_.clear();
}
