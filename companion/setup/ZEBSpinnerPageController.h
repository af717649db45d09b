#pragma once

// The wait page pushed while a held page keeps the user waiting: a spinner
// over a text. Its back button offers to start setup over; once another page
// is pushed on top it leaves the stack, so going back never returns to it.

#include <memory>
#include <string>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/ui/UXViewController.h"

class UXActivityIndicatorView;
class UXAlertController;
class UXLabel;
class UXView;

class ZEBSpinnerPageController : public UXViewController,
                                 public ZEBPathmateController,
                                 public ZEBLabelledPathmateController {
    KQ_CLASS(ZEBSpinnerPageController, UXViewController)

public:
    static std::shared_ptr<ZEBSpinnerPageController> init() { return initWithLabel(""); }
    static std::shared_ptr<ZEBSpinnerPageController> initWithLabel(const std::string& text);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void back();
    // The engine's text for the wait.
    void setLabel(const std::string& text) override;

    const std::shared_ptr<UXLabel>& label() const { return label_; }
    const std::shared_ptr<UXView>& containerView() const { return containerView_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<UXAlertController>& alertController() const { return alertController_; }

protected:
    ZEBSpinnerPageController() = default;

private:
    std::shared_ptr<UXLabel> label_;
    std::shared_ptr<UXView> containerView_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<UXAlertController> alertController_;
};
