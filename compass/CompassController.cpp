/*
 * Hosts the compass page and, where offersLevelPage() allows it, a level page beside it in a
 * swipeable pager with a page indicator. A single location manager, made on first use, reports to
 * the controller, which forwards positions to the compass page, while a display link redraws
 * whichever pages are visible. The indicator's index is the common state: taps, swipes and the
 * saved preference all pass through it, and it also decides whether location updates may start.
 * The app delegate switches location and animation on and off as the app changes state. Support
 * for orientation tracking is found by loading a library at run time and remembering the answer.
 */
#include "compass/CompassController.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/libs/orientationtracking/OrientationTracking.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

const KQLogHandle& CompassLog()
{
    // A function-local static is built on the first call, so code that runs during static
    // initialisation can log without depending on the order of source files.
    static const KQLogHandle handle = KQLogCreate("com.orvane.mossleaf", "Compass.app");
    return handle;
}

namespace {
// Made while the program loads, as the app's handle always was.
[[maybe_unused]] const KQLogHandle& kLoadTimeHandle = CompassLog();

// An empty supported means nobody has asked yet, which differs from a stored false. The library
// handle is kept so that reset() can close it.
struct TrackingAnswer {
    std::mutex mutex;
    std::optional<bool> supported;
    void* library = nullptr;
};

TrackingAnswer& trackingAnswer()
{
    // Allocated once and not deleted, so the mutex stays valid even for callers running during
    // program exit. The reset hook is registered in the same initialiser, which keeps it to one
    // registration.
    static TrackingAnswer* answer = [] {
        auto* made = new TrackingAnswer();
        kq::detail::addTestResetHook([] { CompassOrientationTrackingTesting::reset(); });
        return made;
    }();
    return *answer;
}

// The comparisons are strict, so rectangles that merely touch do not count. With a host spanning x
// 0 to 320, a neighbouring page at 320 to 640 fails 320 < 320 and is not drawn.
bool intersects(GRRect a, GRRect b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

bool CompassURLMayBeOpened(const KQURL& url) { return url.scheme() == "https" || url.scheme() == "maps"; }

// The lock is held through the load, so simultaneous first callers wait for one answer instead of
// loading twice. A failure is remembered as well, so later calls return false without trying the
// paths again.
bool CompassOrientationTrackingIsSupported()
{
    TrackingAnswer& answer = trackingAnswer();
    std::lock_guard lock(answer.mutex);
    if (answer.supported) return *answer.supported;
    for (const char* path : {KQ_ORIENTATION_TRACKING_SYSTEM_PATH, KQ_ORIENTATION_TRACKING_INTERNAL_PATH}) {
        answer.library = dlopen(KQRoot::resolve(path).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (answer.library) break;
    }
    if (!answer.library) {
        KQLogError(CompassLog(), "Soft link of the orientation-tracking library failed");
        answer.supported = false;
        return false;
    }
    auto entry = reinterpret_cast<OrientationTrackingIsSupportedFunction>(dlsym(answer.library, KQ_ORIENTATION_TRACKING_ENTRY));
    // The null test comes first, so a library lacking the entry point counts as unsupported and
    // nothing is called.
    answer.supported = entry != nullptr && entry();
    return *answer.supported;
}

// Clears both the handle and the answer, so the next query loads the library again. It takes the
// same lock as the query, so the library cannot be closed while its entry point is running there.
void CompassOrientationTrackingTesting::reset()
{
    TrackingAnswer& answer = trackingAnswer();
    std::lock_guard lock(answer.mutex);
    if (answer.library) dlclose(answer.library);
    answer.library = nullptr;
    answer.supported.reset();
}

// MARK: - Page host

std::shared_ptr<CompassController> CompassController::init()
{
    auto made = std::shared_ptr<CompassController>(new CompassController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return made;
}

CompassController::~CompassController()
{
    // Uses the member directly: sharedLocManager() could create a manager here and call
    // shared_from_this(), which throws once the object is being destroyed.
    if (sharedLocManager_) sharedLocManager_->stopUpdatingLocation();
    if (displayLink_) displayLink_->invalidate();
}

void CompassController::loadView()
{
    GRRect bounds = UXScreen::mainScreen()->bounds();
    auto root = UXView::initWithFrame(bounds);
    root->_accessibilitySetInterfaceStyleIntent(2);
    setView(root);
    auto self = std::static_pointer_cast<CompassController>(shared_from_this());
    auto flexible = static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                    static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight));
    // In the single-page form pageViewController_, pageControl_ and pages_ stay unset, and the
    // other methods test for that.
    if (!offersLevelPage()) {
        compassPageController_ = CompassPageViewController::init();
        compassPageController_->setSharedLocationManager(sharedLocManager());
        addChildViewController(compassPageController_);
        auto& page = compassPageController_->view();
        page->setFrame(root->bounds());
        page->setAutoresizingMask(flexible);
        root->addSubview(page);
        compassPageController_->didMoveToParentViewController(self);
        return;
    }
    pageViewController_ = UXPageViewController::initWithTransitionStyleNavigationOrientationOptions(
        UXPageViewControllerTransitionStyle::Scroll, UXPageViewControllerNavigationOrientation::Horizontal);
    compassPageController_ = CompassPageViewController::init();
    levelPageController_ = LevelPageViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
    compassPageController_->setSharedLocationManager(sharedLocManager());
    // The order here is the index used by the indicator and the saved preference: 0 is the
    // compass, 1 is the level.
    pages_ = {compassPageController_, levelPageController_};
    pageViewController_->setViewControllersDirectionAnimatedCompletion({compassPageController_},
                                                                      UXPageViewControllerNavigationDirection::Forward, false);
    pageViewController_->setDelegate(self);
    pageViewController_->setDataSource(self);
    addChildViewController(pageViewController_);

    pageControl_ = UXPageControl::initWithFrame({});
    pageControl_->setNumberOfPages(2);
    // The indicator holds back its display of a new index until updateCurrentPageDisplay() is
    // called, which happens when a page transition ends.
    pageControl_->setDefersCurrentPageDisplay(true);
    pageControl_->sizeToFit();
    pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The controller owns the indicator and the indicator owns this action, so a strong capture
    // would keep both alive forever.
    std::weak_ptr<CompassController> weak = self;
    pageControl_->addValueChangedAction([weak](UXPageControl&) {
        if (auto host = weak.lock()) host->selectedPage();
    });
    auto& pagesView = pageViewController_->view();
    pagesView->setFrame(root->bounds());
    pagesView->setAutoresizingMask(flexible);
    root->addSubview(pagesView);
    root->addSubview(pageControl_);
    // Constraints are data here: the frame below is where they put the indicator.
    double width = bounds.width() * 0.2, height = pageControl_->bounds().height();
    // For bounds of 400 by 800 and an indicator 20 high, the width is 80, x is (400 - 80) / 2 =
    // 160 and y is 800 - 8 - 5 - 20 = 767.
    pageControl_->setFrame({(bounds.width() - width) / 2, bounds.height() - 8 - 5 - height, width, height});
    UXLayoutConstraint::activateConstraints({
        pageControl_->bottomAnchor().constraintEqualToAnchor(root->layoutMarginsGuide()->bottomAnchor(), -5),
        pageControl_->widthAnchor().constraintEqualToAnchorMultiplier(root->widthAnchor(), 0.2),
        pageControl_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
    });
    pageViewController_->didMoveToParentViewController(self);
    if (UXApplication::shouldMakeUIForDefaultPNG()) pageControl_->setHidden(true);
}

void CompassController::viewDidLoad()
{
    startLocationUpdatesIfNecessary();
    KQValue saved = KQUserDefaults::standardUserDefaults()->objectForKey(kCompassPageKey);
    // A missing, non-numeric or boolean preference falls back to page 0.
    selectPage(saved.isNumber() && !saved.isBool() ? saved.integerValue() : 0);
    startAnimations();
}

void CompassController::viewWillDisappear(bool)
{
    // Animation stops only when the controller is leaving its parent; merely being covered leaves
    // the display link running.
    if (isMovingFromParentViewController()) stopAnimations();
}

bool CompassController::prefersStatusBarHidden() const
{
    if (!pageViewController_) return compassPageController_ && compassPageController_->prefersStatusBarHidden();
    auto shown = shownPage();
    return shown && shown->prefersStatusBarHidden();
}

void CompassController::startAnimations()
{
    // A link that already exists is kept, so repeated calls do not produce two redraws per frame.
    if (displayLink_) return;
    std::weak_ptr<CompassController> weak = kq::weakSelf(this);
    displayLink_ = UXDisplayLink::displayLinkWithTarget([weak](UXDisplayLink&) {
        if (auto host = weak.lock()) host->updateDisplay();
    });
    displayLink_->addToRunLoopForCommonModes();
}

void CompassController::stopAnimations()
{
    if (displayLink_) displayLink_->invalidate();
    // Clearing the pointer is what lets startAnimations() make a new link later.
    displayLink_ = nullptr;
}

void CompassController::updateDisplay()
{
    // Asking for view() would load it, so a tick that arrives early must stop here.
    if (!isViewLoaded()) return;
    if (!pageViewController_) {
        if (compassPageController_) compassPageController_->updateDisplay();
        return;
    }
    auto& hostView = view();
    // Copied: a page may turn while it draws.
    auto children = pageViewController_->childViewControllers();
    for (const auto& child : children) {
        auto childView = child->viewIfLoaded();
        if (!childView || !childView->window()) continue;
        // The child's bounds are converted to the host's coordinates before comparing. Halfway
        // through a swipe both pages overlap the host, so both are updated; at rest the page off
        // to the side is skipped.
        if (!intersects(childView->convertRectToView(childView->bounds(), hostView.get()), hostView->bounds())) continue;
        if (auto compass = kq::as<CompassPageViewController>(child)) compass->updateDisplay();
        else if (auto level = kq::as<LevelPageViewController>(child)) level->updateDisplay();
    }
}

// Creates the manager on first use. The controller must already be owned by a shared_ptr, because
// it makes itself the delegate through shared_from_this().
const std::shared_ptr<KQLocationManager>& CompassController::sharedLocManager()
{
    if (!sharedLocManager_) {
        sharedLocManager_ = KQLocationManager::init();
        sharedLocManager_->setDelegate(std::static_pointer_cast<CompassController>(shared_from_this()));
        _setSharedLocationManagerOnPagesIfNeeded();
    }
    return sharedLocManager_;
}

void CompassController::setSharedLocManager(std::shared_ptr<KQLocationManager> manager)
{
    // Only stores the manager: the delegate is set and the compass page informed just for one that
    // sharedLocManager() creates itself. Storing null makes the next access create a new one.
    sharedLocManager_ = std::move(manager);
}

void CompassController::_setSharedLocationManagerOnPagesIfNeeded()
{
    if (compassPageController_) compassPageController_->setSharedLocationManager(sharedLocManager_);
}

std::shared_ptr<UXViewController> CompassController::shownPage() const
{
    if (!pageViewController_ || pageViewController_->viewControllers().empty()) return nullptr;
    return pageViewController_->viewControllers().front();
}

void CompassController::selectPage(int64_t index)
{
    // A saved index outside the two pages is ignored.
    if (!offersLevelPage() || index < 0 || index >= 2 || !pageControl_) return;
    pageControl_->setCurrentPage(index);
    selectedPage();
}

// Moves the pager to the indicator's index, whether that came from a tap or from selectPage(). The
// indicator must therefore be set before this is called.
void CompassController::selectedPage()
{
    if (!offersLevelPage() || !pageViewController_) return;
    int64_t targetIndex = pageControl_->currentPage();
    auto target = pages_[static_cast<size_t>(targetIndex)];
    auto shown = shownPage();
    int64_t shownIndex = shown == pages_[1] ? 1 : 0;
    std::weak_ptr<UXPageControl> control = pageControl_;
    pageViewController_->setViewControllersDirectionAnimatedCompletion(
        {target},
        targetIndex < shownIndex ? UXPageViewControllerNavigationDirection::Reverse
                                 : UXPageViewControllerNavigationDirection::Forward,
        true, [control](bool) {
            if (auto c = control.lock()) c->updateCurrentPageDisplay();
        });
    // Saves only on a real change, so restoring page 0 while the compass is already showing writes
    // nothing.
    if (target != shown) saveCompassPage();
}

void CompassController::saveCompassPage()
{
    if (!offersLevelPage() || !pageControl_) return;
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(pageControl_->currentPage()), kCompassPageKey);
}

std::shared_ptr<UXViewController> CompassController::pageViewControllerViewControllerBeforeViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>& viewController)
{
    // The compass is the first page, so asking for the one before it gives null and ends the swipe
    // there.
    return viewController == levelPageController_ ? std::static_pointer_cast<UXViewController>(compassPageController_)
                                                  : nullptr;
}

std::shared_ptr<UXViewController> CompassController::pageViewControllerViewControllerAfterViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>& viewController)
{
    return viewController == compassPageController_ ? std::static_pointer_cast<UXViewController>(levelPageController_)
                                                    : nullptr;
}

void CompassController::pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
    UXPageViewController&, bool, const std::vector<std::shared_ptr<UXViewController>>&, bool completed)
{
    // A swipe that was let go and sprang back changes nothing, so the indicator and preference
    // keep their values.
    if (!completed) return;
    // The index must be updated before saving, since saveCompassPage() reads it from the
    // indicator.
    pageControl_->setCurrentPage(shownPage() == compassPageController_ ? 0 : 1);
    pageControl_->updateCurrentPageDisplay();
    saveCompassPage();
}

void CompassController::locationManagerDidChangeAuthorizationStatus(KQLocationManager&, KQAuthorizationStatus status)
{
    switch (status) {
    case KQAuthorizationStatus::NotDetermined:
    case KQAuthorizationStatus::AuthorizedAlways:
    case KQAuthorizationStatus::AuthorizedWhenInUse: startLocationUpdatesIfNecessary(); break;
    case KQAuthorizationStatus::Restricted:
    case KQAuthorizationStatus::Denied:
        // Once permission is gone, the last position is cleared too, so the compass page does not
        // keep an outdated one.
        stopLocationUpdates();
        if (compassPageController_) compassPageController_->setUserLocation(nullptr);
        break;
    }
}

void CompassController::locationManagerDidFailWithError(KQLocationManager&, const KQErrorRef&)
{
    // Drops the position but leaves updates running, so a later fix fills it in again.
    if (compassPageController_) compassPageController_->setUserLocation(nullptr);
}

void CompassController::locationManagerDidUpdateToLocationFromLocation(KQLocationManager&,
                                                                       const std::shared_ptr<KQLocation>& newLocation,
                                                                       const std::shared_ptr<KQLocation>&)
{
    if (!compassPageController_) return;
    compassPageController_->setUserLocation(newLocation);
    compassPageController_->updateConsole();
}

bool CompassController::locationManagerShouldDisplayHeadingCalibration(KQLocationManager&) { return true; }

void CompassController::startLocationUpdatesIfNecessary()
{
    // Updates do not start while the level page is selected. Without a level page there is no
    // indicator and this test lets the call through.
    if (offersLevelPage() && pageControl_ && pageControl_->currentPage() != 0) return;
    switch (KQLocationManager::authorizationStatus()) {
    // This only asks for permission. When the user's answer arrives, the authorization callback
    // calls this method again and updates can then start.
    case KQAuthorizationStatus::NotDetermined: sharedLocManager()->requestWhenInUseAuthorization(); break;
    case KQAuthorizationStatus::AuthorizedAlways:
    case KQAuthorizationStatus::AuthorizedWhenInUse: sharedLocManager()->startUpdatingLocation(); break;
    default: break;
    }
}

// Goes through the accessor, so a stop before any start creates the manager first.
void CompassController::stopLocationUpdates() { sharedLocManager()->stopUpdatingLocation(); }

// MARK: - Delegate

std::shared_ptr<CompassAppDelegate> CompassAppDelegate::init()
{
    return std::shared_ptr<CompassAppDelegate>(new CompassAppDelegate());
}

// The window and its root controller stand in for the app's interface file.
bool CompassAppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&)
{
    window_ = UXWindow::init();
    window_->setBackgroundColor(UXColor::blackColor());
    window_->setRootViewController(CompassController::init());
    window_->makeKeyAndVisible();
    compassController_ = kq::as<CompassController>(window_->rootViewController());
    return true;
}

void CompassAppDelegate::applicationWillResignActive(UXApplication&)
{
    // Losing active status stops location but not drawing; the display link runs on until the app
    // enters the background.
    if (compassController_) compassController_->stopLocationUpdates();
}

void CompassAppDelegate::applicationDidEnterBackground(UXApplication&)
{
    if (compassController_) compassController_->stopAnimations();
}

void CompassAppDelegate::applicationWillEnterForeground(UXApplication&)
{
    if (compassController_) compassController_->startAnimations();
}

void CompassAppDelegate::applicationDidBecomeActive(UXApplication&)
{
    // Goes through the same page and permission checks as at launch, so returning to the app on
    // the level page does not start location.
    if (compassController_) compassController_->startLocationUpdatesIfNecessary();
}

KQ_REGISTER_CLASS(CompassController)
KQ_REGISTER_CLASS(CompassAppDelegate)
