#pragma once

// The full-screen page that covers the app while a watch is being unpaired:
// title, explanatory text, a spinning indicator and a status word. No buttons.

#include <memory>

#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"

class ZEBUnpairingViewController : public ZEBSetupPageViewController {
    KQ_CLASS(ZEBUnpairingViewController, ZEBSetupPageViewController)

public:
    static std::shared_ptr<ZEBUnpairingViewController> init();

    const std::shared_ptr<UXLabel>& headerLabel() const { return headerLabel_; }
    void setHeaderLabel(std::shared_ptr<UXLabel> label) { headerLabel_ = std::move(label); }
    const std::shared_ptr<UXLabel>& activityLabel() const { return activityLabel_; }
    void setActivityLabel(std::shared_ptr<UXLabel> label) { activityLabel_ = std::move(label); }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(std::shared_ptr<UXActivityIndicatorView> indicator) {
        activityIndicator_ = std::move(indicator);
    }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    // Wrapped in a setup navigation controller, over the full screen, without
    // animation; after the controller's running transition, if any.
    void presentWithController(const std::shared_ptr<UXViewController>& controller);

protected:
    ZEBUnpairingViewController() = default;

private:
    std::shared_ptr<UXLabel> headerLabel_;
    std::shared_ptr<UXLabel> activityLabel_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
};
