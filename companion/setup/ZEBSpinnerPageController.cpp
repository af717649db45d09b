/*
 * Shows a spinner above a centred text and takes the page out of the navigation stack once another
 * page covers it. The factory makes the label and spinner up front, so the text can change before
 * the view loads; loading only puts them into a container. The appear and disappear callbacks run
 * the spinner, and the layout pass centres both views as one block.
 */
#include "companion/setup/ZEBSpinnerPageController.h"

#include <cmath>

#include "companion/optins/ZEBOptinViewController.h"
#include "companion/optins/ZEBPasscodePages.h"
#include "platform/core/KQClassHooks.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBSpinnerPageController)
KQ_REGISTER_CONFORMANCE(ZEBSpinnerPageController, XKTPathmateController)

std::shared_ptr<ZEBSpinnerPageController> ZEBSpinnerPageController::initWithLabel(const std::string& text) {
    auto page = std::shared_ptr<ZEBSpinnerPageController>(new ZEBSpinnerPageController());
    page->label_ = UXLabel::initWithFrame({});
    page->label_->setNumberOfLines(0);
    page->label_->setTextAlignment(UXTextAlignment::Center);
    page->label_->setTextColor(UXColor::whiteColor());
    page->label_->setText(text);
    page->spinner_ = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});  // the small style's size
    page->spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    page->navigationItem()->setTitle("");
    // The page owns the button through its navigation item, so a strong capture in the handler
    // would make the page keep itself alive.
    std::weak_ptr<ZEBSpinnerPageController> weak = page;
    page->navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(ZEBOptinString("BACK"), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->back();
                                                  }),
        false);
    return page;
}

void ZEBSpinnerPageController::setLabel(const std::string& text) { label_->setText(text); }

void ZEBSpinnerPageController::loadView() {
    containerView_ = UXView::initWithFrame({});
    containerView_->addSubview(label_);
    containerView_->addSubview(spinner_);
    setView(containerView_);
}

void ZEBSpinnerPageController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    spinner_->startAnimating();
}

void ZEBSpinnerPageController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    spinner_->stopAnimating();
}

void ZEBSpinnerPageController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    // A page that is itself being popped is already leaving the stack; the edit below is for one
    // that another page has covered.
    if (isMovingFromParentViewController()) return;
    auto navigation = navigationController();
    if (!navigation) return;
    auto stack = navigation->viewControllers();
    // The edit works on a copy of the stack and matches by identity, so other spinner pages stay.
    std::erase_if(stack, [this](const std::shared_ptr<UXViewController>& c) { return c.get() == this; });
    navigation->setViewControllersAnimated(stack, false);
}

void ZEBSpinnerPageController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRSize size = view()->bounds().size;
    const double W = size.width, H = size.height;
    const double h = label_->sizeThatFits({W - 90, 1e9}).height;
    const GRSize spin = spinner_->bounds().size;
    // With H 600, a spinner 20 high and a text 40 high, the block is 20 + 10 + 40 = 70, so the
    // spinner starts at 300 - 35 = 265 and the text at 295.
    const double top = std::round(H / 2 - (spin.height + 10 + h) / 2);
    spinner_->setFrame({std::round(W / 2 - spin.width / 2), top, spin.width, spin.height});
    label_->setFrame({45, top + spin.height + 10, W - 90, h});
}

void ZEBSpinnerPageController::back() {
    alertController_ = ZEBOfferToStartSetupOver(std::static_pointer_cast<UXViewController>(shared_from_this()),
                                                {"User Backed Out Past a Spinner Waiting Page",
                                                 "User Reset Pathmate from Spinner Page!",
                                                 "User Did Not Reset Pathmate (at Spinner Page)."});
}
