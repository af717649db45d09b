#pragma once

// The root of the phone app's interface: a content view holding the base
// view controller (the tab bar), with a local video preview behind it, a
// details view and a registration view for other calling front ends. It
// asks the shared application (a PhoneApplication) how to lay itself out:
// full size when the tab bar fills the screen, else a sidebar that slides.

#include <functional>
#include <memory>
#include <mutex>

#include "phone/PHBadge.h"
#include "phone/PhoneBaseViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class PhoneApplication;

// The root view: touches on its bare area fall through to what lies beneath.
class PhoneRootView : public UXView {
    KQ_CLASS(PhoneRootView, UXView)

public:
    static std::shared_ptr<PhoneRootView> initWithFrame(GRRect frame);
    std::shared_ptr<UXView> hitTestWithEvent(GRPoint point, const UXEvent* event) override;

protected:
    PhoneRootView() = default;
};

class PhoneContentView : public UXView {
    KQ_CLASS(PhoneContentView, UXView)

public:
    static std::shared_ptr<PhoneContentView> initWithFrame(GRRect frame);

protected:
    PhoneContentView() = default;
};

// The blurred backdrop behind the content for interface styles 1 and 2 (data only).
class PhoneBackdropView : public UXView {
    KQ_CLASS(PhoneBackdropView, UXView)

public:
    static std::shared_ptr<PhoneBackdropView> initWithStyle(int64_t style);
    int64_t style() const { return style_; }
    std::string groupName;
    int64_t maskMode = -1;

protected:
    PhoneBackdropView() = default;

private:
    int64_t style_ = 0;
};

class PhoneRootViewController : public UXViewController {
    KQ_CLASS(PhoneRootViewController, UXViewController)

public:
    static std::shared_ptr<PhoneRootViewController> init();
    ~PhoneRootViewController() override;

    // The whole app's badge: the Voicemail class's when the app shows voicemail (its tab may be
    // hidden), plus the Recents tab's once when it badges any kind of missed call.
    PHBadge applicationBadge();
    const std::shared_ptr<PhoneContentView>& contentView();
    bool isContentViewLoaded() const { return contentView_ != nullptr; }
    void loadView() override;
    std::shared_ptr<UXViewController> localVideoViewController();
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    bool shouldAutorotate() const;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void handleApplicationWillEnterForegroundNotification() { showOcutelFirstRunViewIfNeeded(); }
    std::shared_ptr<UXViewController> _childViewControllerForWhitePointAdaptivityStyle();
    void _ensureProperPositionForContentView();
    double _contentViewWidthForApplicationBoundsSize(GRSize size) const;
    void setupContentViewSidebar();
    void setupContentViewFullSize();
    void setContentViewNormalPosition();
    void setContentViewHiddenPosition();
    void showContentViewAnimated(bool animated, std::function<void(bool)> completion);
    void hideContentViewAnimated(bool animated, std::function<void(bool)> completion);
    void showVideoConferenceBackgroundViewAnimated(bool animated);
    void hideVideoConferenceBackgroundViewAnimated(bool animated);
    void showDetailsViewController();
    void hideDetailsViewController();
    void ensureBaseViewControllerIsShowing();
    void animateInUI();
    void _constrainRegistrationView();
    void createOcutelFirstRunViewIfNeeded() {}
    void showOcutelFirstRunViewIfNeeded() {}
    void destroyFirstRunController();
    uint64_t supportedInterfaceOrientations() const { return 30; }
    static bool _shouldForwardViewWillTransitionToSize() { return true; }

    const std::shared_ptr<PhoneBackdropView>& backdropView() const { return backdropView_; }
    // The base class holds none.
    virtual std::shared_ptr<UXViewController> baseViewController() { return baseViewController_; }
    std::shared_ptr<UXViewController> ocutelRootViewController() const { return nullptr; }
    std::shared_ptr<UXViewController> detailsViewController() const;
    void setDetailsViewController(std::shared_ptr<UXViewController> controller);
    const std::shared_ptr<UXViewController>& registrationController() const { return registrationController_; }
    void _setRegistrationController(std::shared_ptr<UXViewController> controller) { registrationController_ = std::move(controller); }

protected:
    PhoneRootViewController() = default;
    std::shared_ptr<PhoneApplication> application() const;

private:
    std::shared_ptr<PhoneContentView> contentView_;
    std::shared_ptr<UXViewController> registrationController_;
    std::shared_ptr<UXViewController> localVideoViewController_;
    bool ocutelRegistrationViewIsShowing_ = false;
    std::shared_ptr<UXViewController> baseViewController_;
    std::shared_ptr<PhoneBackdropView> backdropView_;
    mutable std::mutex detailsMutex_;
    std::shared_ptr<UXViewController> detailsViewController_;
    KQObserverToken foregroundObserver_;
    KQObserverToken statusBarObserver_;
};

// The phone app's root: its base view controller is the tab bar controller, made on first use.
class XNRootViewController : public PhoneRootViewController {
    KQ_CLASS(XNRootViewController, PhoneRootViewController)

public:
    static std::shared_ptr<XNRootViewController> init();
    std::shared_ptr<UXViewController> baseViewController() override;

protected:
    XNRootViewController() = default;

private:
    std::shared_ptr<UXViewController> baseViewController_;
};
