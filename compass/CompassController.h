/*
 * Sets up the app's shell around two owners. CompassAppDelegate holds the window and one
 * CompassController, and that controller holds the pages, their page host, the page control, the
 * display link and the location manager. By implementing the host's data source and delegate and
 * the location manager's delegate, the controller can receive page turns, permission changes and
 * fixes in one place. The free functions serve the pages too: the compass page logs through
 * CompassLog and puts its Maps link to CompassURLMayBeOpened before opening it.
 */
#pragma once

// The compass app's shell: the delegate, the page host with the one shared
// location manager and the display link, the rule that drops the level page
// where orientation tracking is offered, the log handle and the link check.

#include <memory>
#include <vector>

#include "compass/CompassPageViewController.h"
#include "compass/LevelPageViewController.h"
#include "platform/core/KQURL.h"
#include "platform/location/KQLocation.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "platform/ui/UXPageViewController.h"

// Subsystem "com.orvane.mossleaf", category "Compass.app".
const KQLogHandle& CompassLog();

// Only https and "maps:" links leave the app.
bool CompassURLMayBeOpened(const KQURL& url);

// Whether the phone offers orientation tracking: asked once of the library
// opened at its system path, else its internal path; when neither opens,
// one log line and "not supported".
bool CompassOrientationTrackingIsSupported();
namespace CompassOrientationTrackingTesting {
// Forgets the answer and the library, so the next question opens it again.
void reset();
}

// "kCompassPage".
inline constexpr const char* kCompassPageKey = "kCompassPage";

// One object takes four roles: a view controller that also meets three callback interfaces. The
// constructor is private, so outside code gets a controller from init, already held by a shared
// pointer.
class CompassController : public UXViewController,
                          public KQLocationManagerDelegate,
                          public UXPageViewControllerDataSource,
                          public UXPageViewControllerDelegate {
    KQ_CLASS(CompassController, UXViewController)

public:
    static std::shared_ptr<CompassController> init();
    ~CompassController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    int64_t preferredStatusBarStyle() const override { return 1; }
    bool prefersStatusBarHidden() const override;

    void startAnimations();
    void stopAnimations();
    void updateDisplay();
    // Not const, unlike the plain getters further down, so it can't be called on a const
    // controller and a caller must allow for it changing the object.
    const std::shared_ptr<KQLocationManager>& sharedLocManager();
    void setSharedLocManager(std::shared_ptr<KQLocationManager> manager);
    void selectPage(int64_t index);
    // Returns nothing, so it can't be used to ask which page is showing.
    void selectedPage();
    void saveCompassPage();
    void startLocationUpdatesIfNecessary();
    void stopLocationUpdates();
    // Whether the level page is offered.
    static bool offersLevelPage() { return !CompassOrientationTrackingIsSupported(); }

    std::shared_ptr<UXViewController> pageViewControllerViewControllerBeforeViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) override;
    std::shared_ptr<UXViewController> pageViewControllerViewControllerAfterViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) override;
    void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UXPageViewController& pageViewController, bool finished,
        const std::vector<std::shared_ptr<UXViewController>>& previousViewControllers, bool completed) override;

    // The compass page asks for permission in its viewWillAppear when none has been decided, and
    // starts no location updates in that case. The answer reaches the manager's delegate through
    // this callback.
    void locationManagerDidChangeAuthorizationStatus(KQLocationManager& manager, KQAuthorizationStatus status) override;
    void locationManagerDidFailWithError(KQLocationManager& manager, const KQErrorRef& error) override;
    void locationManagerDidUpdateToLocationFromLocation(KQLocationManager& manager,
                                                        const std::shared_ptr<KQLocation>& newLocation,
                                                        const std::shared_ptr<KQLocation>& oldLocation) override;
    bool locationManagerShouldDisplayHeadingCalibration(KQLocationManager& manager) override;

    // These getters hand out references to the members themselves. Copy the pointer to keep the
    // object beyond a reassignment or the end of the controller.
    const std::shared_ptr<CompassPageViewController>& compassPageController() const { return compassPageController_; }
    const std::shared_ptr<LevelPageViewController>& levelPageController() const { return levelPageController_; }
    const std::shared_ptr<UXPageViewController>& pageViewController() const { return pageViewController_; }
    const std::shared_ptr<UXPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<UXDisplayLink>& displayLink() const { return displayLink_; }

private:
    CompassController() = default;
    void _setSharedLocationManagerOnPagesIfNeeded();
    std::shared_ptr<UXViewController> shownPage() const;

    // Members are released in reverse order of declaration: the display link's reference goes
    // first, then the pages', and this one last. The compass page tests its own manager pointer
    // for null before each use, so it can run without one.
    std::shared_ptr<KQLocationManager> sharedLocManager_;
    std::shared_ptr<CompassPageViewController> compassPageController_;
    std::shared_ptr<LevelPageViewController> levelPageController_;
    std::shared_ptr<UXPageViewController> pageViewController_;
    std::shared_ptr<UXPageControl> pageControl_;
    // Pointers to the base type let both kinds of page sit in one ordered list. A page in it is
    // kept alive by the list as well as by its own member above, so dropping a page means clearing
    // both.
    std::vector<std::shared_ptr<UXViewController>> pages_;
    std::shared_ptr<UXDisplayLink> displayLink_;
};

// Holds the window and the controller by shared pointer, so each lives at least as long as the
// delegate keeps it. The window can be replaced from outside, while the controller has a getter
// only.
class CompassAppDelegate : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(CompassAppDelegate, UXResponder)

public:
    static std::shared_ptr<CompassAppDelegate> init();
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    // Taken by value and moved in, so a caller that gives up its pointer passes ownership without
    // a copy. Null lets go of the present window.
    void setWindow(std::shared_ptr<UXWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<CompassController>& compassController() const { return compassController_; }

    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;
    void applicationWillEnterForeground(UXApplication& application) override;
    void applicationDidBecomeActive(UXApplication& application) override;

protected:
    // Protected rather than private as in CompassController, so a subclass can be built on it;
    // other code goes through init.
    CompassAppDelegate() = default;

private:
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<CompassController> compassController_;
};
