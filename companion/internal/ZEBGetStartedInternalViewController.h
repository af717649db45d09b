#pragma once

// The root page inside the welcome navigation controller: it owns the
// welcome view, keeps it the size of the page and its greeting current, and
// records whether the view may animate (on screen, app not suspended).

#include <memory>

#include "companion/setup/ZEBGetStartedView.h"
#include "platform/ui/UXViewController.h"

class ZEBGetStartedInternalViewController : public UXViewController {
    KQ_CLASS(ZEBGetStartedInternalViewController, UXViewController)

public:
    static std::shared_ptr<ZEBGetStartedInternalViewController> init();
    ~ZEBGetStartedInternalViewController() override;

    const std::shared_ptr<ZEBGetStartedView>& getStartedView() const { return getStartedView_; }
    bool wantsToAnimate() const { return wantsToAnimate_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void _startAnimating();
    void _stopAnimating() { wantsToAnimate_ = false; }

protected:
    ZEBGetStartedInternalViewController() = default;

private:
    std::shared_ptr<ZEBGetStartedView> getStartedView_;
    bool wantsToAnimate_ = false;
};
