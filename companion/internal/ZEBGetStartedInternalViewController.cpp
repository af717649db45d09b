#include "companion/internal/ZEBGetStartedInternalViewController.h"

#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"

KQ_REGISTER_CLASS(ZEBGetStartedInternalViewController)
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedInternalViewController, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    return KQValue(ZEBAutomationOneButtonView("AutomationButton", "ZEBTrovikCaptureViewController"));
})
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedInternalViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(KQArray{KQArray{std::string("ZEBGetStartedInternalViewController"), std::string(UXAutomationDefaultView)}});
})
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedInternalViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) { return KQValue(std::string("This is the internal starting screen")); })
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedInternalViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })

std::shared_ptr<ZEBGetStartedInternalViewController> ZEBGetStartedInternalViewController::init() {
    auto page = std::shared_ptr<ZEBGetStartedInternalViewController>(new ZEBGetStartedInternalViewController());
    page->getStartedView_ = ZEBGetStartedView::initWithFrame({});
    return page;
}

ZEBGetStartedInternalViewController::~ZEBGetStartedInternalViewController() {
    if (getStartedView_) getStartedView_->stopUpdatingWelcomeText();
}

void ZEBGetStartedInternalViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->addSubview(getStartedView_);
}

void ZEBGetStartedInternalViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    getStartedView_->setFrame(bounds);
    view()->setFrame({view()->frame().origin, bounds.size});
}

void ZEBGetStartedInternalViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    _startAnimating();
    getStartedView_->updateWelcomeText();
}

void ZEBGetStartedInternalViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    _stopAnimating();
}

void ZEBGetStartedInternalViewController::_startAnimating() {
    auto app = UXApplication::sharedApplication();
    if (app && (app->isSuspended() || app->isSuspendedUnderLock())) return;
    wantsToAnimate_ = true;
}
