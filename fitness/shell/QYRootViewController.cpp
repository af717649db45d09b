/*
 * Hosts the tab bar controller's view at full size and shows a panel over it while the health
 * store reports a cloud restore. The factory starts the wait at once; a progress callback builds
 * the panel on first use, and the final status fades it out. shouldCheckCloudStatus_ links the
 * two: completion clears it, and progress blocks still queued then do nothing. The store's
 * callbacks hop to the main queue and hold the controller weakly, so a pending wait does not keep
 * it alive. The bar appearance helpers are applied when the view loads.
 */
#include "fitness/shell/QYRootViewController.h"

#include <cmath>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJCloudSyncWait.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXVisualEffectView.h"

KQ_REGISTER_CLASS(QYTabBarController)
KQ_REGISTER_CLASS(QYLightContentStatusBarViewController)
KQ_REGISTER_CLASS(QYRootViewController)

void SetNavigationBarAppearanceStyle(int64_t barStyle) {
    UXAppearance::setValueForKey(UXNavigationBar::kqClass(), {}, "barStyle", barStyle);
}
void SetNavigationBarAppearanceDark() { SetNavigationBarAppearanceStyle(1); }
void SetNavigationBarAppearanceDefault() { SetNavigationBarAppearanceStyle(0); }

void SetTabBarAppearanceDark() {
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "barStyle", int64_t(1));
    UXAppearance::setValueForKey(UXTabBar::kqClass(), {}, "translucent", true);
}

std::shared_ptr<QYTabBarController> QYTabBarController::init() {
    struct Made : QYTabBarController {};
    auto controller = std::make_shared<Made>();
    controller->_initTabBarController();
    return controller;
}

std::shared_ptr<QYLightContentStatusBarViewController> QYLightContentStatusBarViewController::init() {
    struct Made : QYLightContentStatusBarViewController {};
    auto controller = std::make_shared<Made>();
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

std::shared_ptr<QYRootViewController> QYRootViewController::initWithTabBarControllerHealthStoreQueryManager(
    std::shared_ptr<UXTabBarController> tabBarController, const std::shared_ptr<XJHealthStore>& healthStore,
    std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager) {
    struct Made : QYRootViewController {};
    auto root = std::make_shared<Made>();
    root->_initWithLayoutNameBundle(std::nullopt, nullptr);
    root->tabBarController_ = std::move(tabBarController);
    root->healthStore_ = healthStore;
    root->queryManager_ = std::move(queryManager);
    root->shouldCheckCloudStatus_ = true;
    // Comes last because it reads the store and the flag and calls shared_from_this(), which works
    // only once a shared_ptr owns the object.
    root->beginListeningForCloudStatusUpdates();
    return root;
}

void QYRootViewController::_setupGlobalAppearanceProxies() {
    SetNavigationBarAppearanceDark();
    SetTabBarAppearanceDark();
}

void QYRootViewController::_fitTabBarControllerView() {
    if (tabBarController_) tabBarController_->view()->setFrame(view()->bounds());
}

void QYRootViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    _setupGlobalAppearanceProxies();
    if (!tabBarController_) return;
    _fitTabBarControllerView();
    addChildViewController(tabBarController_);
    view()->addSubview(tabBarController_->view());
    tabBarController_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void QYRootViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    // The bounds can change after loading, so the hosted view is fitted again on each layout pass.
    _fitTabBarControllerView();
}

void QYRootViewController::beginListeningForCloudStatusUpdates() {
    KQLogDefault(XJLogActivity(),
                 "[cloud-restore] begin listening for health cloud restore status updates. _shouldCheckCloudStatus=%{BOOL}d",
                 shouldCheckCloudStatus_);
    if (!shouldCheckCloudStatus_) return;
    auto store = healthStore_.lock();
    if (!store) return;
    std::weak_ptr<QYRootViewController> weak = std::static_pointer_cast<QYRootViewController>(shared_from_this());
    store->waitOnHealthCloudSyncWithProgress(
        [weak](std::shared_ptr<KQProgress> progress) {
            // The quarter second keeps a short restore from flashing a panel: if progress arrives
            // at 0 s and the wait ends at 0.1 s, completeCloudRestore() has cleared the flag and
            // the block due at 0.25 s does nothing.
            KQQueue::main()->after(0.25, [weak, progress] {
                auto self = weak.lock();
                if (self && self->shouldCheckCloudStatus_) self->showCloudStatusWithProgress(progress);
            });
        },
        [weak](int64_t status) {
            KQOperationQueue::mainQueue()->addOperationWithBlock([weak, status] {
                auto self = weak.lock();
                if (!self) return;
                KQLogDefault(XJLogActivity(), "[cloud-restore] cloud restore ended with status=%@",
                             XJCloudSyncWaitStatusToString(status));
                // WaitAgain is not an end, so the wait is registered anew while the flag and a
                // panel already shown stay as they are; every other status ends the display.
                if (status == XJCloudSyncWaitStatusWaitAgain)
                    self->beginListeningForCloudStatusUpdates();
                else
                    self->completeCloudRestore();
            });
        });
}

void QYRootViewController::_setupCloudRestoreUI() {
    auto label = UXLabel::initWithFrame(GRRect{});
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCaption1));
    label->setTextColor(UXColor::whiteColor());
    label->setNumberOfLines(0);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText(qy::detail::localizedAppString("RESTORING_FROM_NIMBREL"));

    progressView_ = UXProgressView::initWithFrame(GRRect{});

    auto stack = UXStackView::initWithArrangedSubviews({label, progressView_});
    stack->setAxis(UXLayoutConstraintAxis::Vertical);
    stack->setDistribution(UXStackViewDistribution::Fill);
    stack->setAlignment(UXStackViewAlignment::Center);
    stack->setSpacing(8);
    stack->setBaselineRelativeArrangement(true);
    stack->setDirectionalLayoutMargins({11.5, 0, 11.5, 0});
    stack->setLayoutMarginsRelativeArrangement(true);
    // Both views are placed by the constraints below, which constraints derived from their frames
    // would contradict.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    cloudRestoreStackView_ = stack;

    if (UXAccessibility::isReduceTransparencyEnabled()) {
        stack->setBackgroundColor(UXColor::blackColor());
    } else {
        stack->setBackgroundColor(UXColor::clearColor());
        auto blur = UXVisualEffectView::initWithEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark));
        // The stack has not been laid out yet; the flexible width and height let the blur follow
        // its size once the constraints are resolved.
        blur->setFrame(stack->bounds());
        blur->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                  static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
        // Inserted at index 0 as a plain subview, so it lies behind the label and the bar and is
        // not arranged as a third row.
        stack->insertSubviewAtIndex(blur, 0);
    }

    const auto& root = view();
    root->addSubview(stack);
    // Rounded down so that no gap can open above the tab bar: a height of 49.5 puts the panel's
    // bottom 49 points up, overlapping by half a point. It is read once, when the panel is built.
    const GRFloat tabBarHeight =
        tabBarController_ ? std::floor(tabBarController_->tabBar()->layer()->frame().size.height) : 0;
    // The stack has to be in the root's hierarchy by now, since constraints need a common
    // ancestor. With 22 points off each side, a panel 375 wide leaves 331 for the progress bar.
    UXLayoutConstraint::activateConstraints({
        stack->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor(), -tabBarHeight),
        stack->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        stack->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        progressView_->leadingAnchor().constraintEqualToAnchor(stack->leadingAnchor(), 22),
        progressView_->trailingAnchor().constraintEqualToAnchor(stack->trailingAnchor(), -22),
    });
}

void QYRootViewController::showCloudStatusWithProgress(const std::shared_ptr<KQProgress>& progress) {
    if (!cloudRestoreStackView_) _setupCloudRestoreUI();
    // Later calls keep the panel and only swap the progress object it follows.
    progressView_->setObservedProgress(progress);
}

void QYRootViewController::completeCloudRestore() {
    // Cleared before the early return, since a delayed progress block may still be queued when no
    // panel has been built.
    shouldCheckCloudStatus_ = false;
    if (!cloudRestoreStackView_) return;
    std::weak_ptr<QYRootViewController> weak = std::static_pointer_cast<QYRootViewController>(shared_from_this());
    // The local copy keeps the panel alive through the fade and lets the completion block tell it
    // from a newer one.
    auto stack = cloudRestoreStackView_;
    UXView::animateWithDurationDelayOptions(
        0.4, 0, UXViewAnimationOptions::CurveEaseOut, [stack] { stack->setAlpha(0); },
        [weak, stack](bool) {
            stack->removeFromSuperview();
            if (auto self = weak.lock()) {
                // A later restore display would have made its own panel.
                if (self->cloudRestoreStackView_ == stack) {
                    // With the stack pointer empty again, showCloudStatusWithProgress() would
                    // build a fresh panel instead of feeding the removed one.
                    self->cloudRestoreStackView_.reset();
                    self->progressView_.reset();
                }
            }
        });
}

// The search begins with the parent, so a root passed in does not find itself.
std::shared_ptr<QYRootViewController> qy_rootViewController(const UXViewController& controller) {
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController())
        if (auto root = std::dynamic_pointer_cast<QYRootViewController>(parent)) return root;
    return nullptr;
}
