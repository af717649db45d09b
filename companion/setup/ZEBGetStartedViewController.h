/*
 * Links the welcome view to the app object by being the delegate of the first and calling the
 * second. Both delegate links are weak, so neither keeps its target alive. The internal controller
 * is owned here and gives access to the view, so it has to exist before the busy flag, layout mode
 * or animation can be touched; init sees to that.
 */
#pragma once

// The welcome page's navigation controller: it watches the registry's
// status and tells the welcome view whether pairing is still busy, relays
// the view's taps to its delegate (the app object) and shows the
// "get connected" alert when the view asks for it.

#include <memory>

#include "companion/internal/ZEBGetStartedInternalViewController.h"
#include "companion/setup/ZEBGetStartedView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"

// The outlet for taps. It has no counterpart to showConnectivityAlert, because the controller
// handles that request itself.
class ZEBGetStartedViewControllerDelegate {
public:
    virtual ~ZEBGetStartedViewControllerDelegate() = default;
    virtual void tappedStart() = 0;
    virtual void tappedStartInternal() = 0;
    virtual void tappedSubmitSnagbook() = 0;
};

class ZEBGetStartedViewController : public UXNavigationController, public ZEBGetStartedDelegate {
    KQ_CLASS(ZEBGetStartedViewController, UXNavigationController)

public:
    static std::shared_ptr<ZEBGetStartedViewController> init();
    ~ZEBGetStartedViewController() override;

    std::shared_ptr<ZEBGetStartedViewControllerDelegate> getStartedDelegate() const { return getStartedDelegate_.lock(); }
    // Stores only a weak pointer, so the caller must keep the delegate alive; once it is gone the
    // getter returns null and taps are ignored.
    void setGetStartedDelegate(std::weak_ptr<ZEBGetStartedViewControllerDelegate> delegate) {
        getStartedDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<ZEBGetStartedInternalViewController>& internalController() const { return internalController_; }
    bool didRegisterVXObserver() const { return didRegisterVXObserver_; }

    void startAnimating();
    void stopAnimating();
    void userTappedStart() override;
    void tappedStartInternal() override;
    void userTappedSubmitSnagbook() override;
    void showConnectivityAlert() override;
    void presentUnpairingViewControllerAnimated(bool animated);
    void veskaRegistryStatusChanged(const KQNotification& notification);
    void _registerVXObserver();
    void _unregisterVXObserver();
    void _setOrientationModeForSize(GRSize size);

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;

protected:
    // Leaves internalController_ null, so a controller is usable only after init has filled it.
    ZEBGetStartedViewController() = default;

private:
    // Follows internalController_ without a null check and is therefore valid only once init has
    // set it.
    std::shared_ptr<ZEBGetStartedView> getStartedView() const { return internalController_->getStartedView(); }

    std::weak_ptr<ZEBGetStartedViewControllerDelegate> getStartedDelegate_;
    std::shared_ptr<ZEBGetStartedInternalViewController> internalController_;
    // Changes together with statusObserver_: the flag stops a second registration, and the token
    // is what removal needs.
    bool didRegisterVXObserver_ = false;
    KQObserverToken statusObserver_;
};
