/*
 * Hosts the card list and the city pages in one split view and owns the city list that both of
 * them display. A change to the list lands in cities_ and reaches the two controllers either as a
 * full reload or as batch updates on their collection views, after which the state is saved and
 * announced. Moves between list and pages first arm the shared transition manager and then push or
 * pop; the navigation controller calls back here for the animation. Weather is refreshed by an
 * hourly timer, on regained network and on resume, while the local city follows its own path
 * through the location services.
 */
#include "weather/shell/YBContainerViewController.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/location/KQLocation.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/kits/weather/WeatherInternalTools.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "weather/shell/YBCityPicker.h"
#include "weather/shell/YBCityPickerPresentation.h"

// The posts in this file come after saveStateToDisk, so a listener that rereads the saved list on
// this notification finds the change already there. Keep that order when adding a new post.
const char* const YBCityListPrefsChangedNotification = "com.orvane.weather.WeatherCityListPrefsChangedNotification";

namespace {

// Shared by every container of the process.
std::atomic<bool>& lastReachable()
{
    // Allocated once and never freed, so a reachability callback that arrives while the process
    // shuts down still finds a live object. It starts as true, which means a first report of
    // "reachable" counts as no change and triggers no reload.
    static std::atomic<bool>* reachable = [] {
        auto* made = new std::atomic<bool>(true);
        kq::detail::addTestResetHook([made] { made->store(true); });
        return made;
    }();
    return *reachable;
}

// The saved active city's index, the first city when it is out of the list.
int64_t activeIndexWithin(int32_t saved, size_t count) { return saved >= 0 && saved < static_cast<int64_t>(count) ? saved : 0; }

bool locationServicesOn() { return KQLocationManager::locationServicesEnabled(); }

// The shared collection view asks the controller it serves now.
void serveCollectionView(UXCollectionView& view, const std::shared_ptr<YBAbstractCollectionViewController>& controller)
{
    // Delegate and data source change together. controllerForCollectionView later reads the data
    // source to tell which controller a shared view belongs to, so a view with only one of them
    // switched would be credited to the wrong controller.
    view.setDelegate(controller);
    view.setDataSource(controller);
}

// Gives an empty string when the base URL does not parse; viewDidAppear then registers no
// reachability observer.
std::string providerHost()
{
    auto url = KQURL::URLWithString(kWeatherProviderBaseURL);
    return url ? url->host() : std::string();
}

}  // namespace

// Puts the flag back to its starting value, so a test does not inherit the network state of the
// one before it.
void YBReachabilityTesting::reset() { lastReachable() = true; }

std::shared_ptr<YBContainerViewController> YBContainerViewController::init()
{
    return initWithPreferences(WeatherPreferences::sharedPreferences());
}

// Builds a container around the given preferences, with both child controllers in place but no
// views loaded by this code. The split view, the transition manager and the cities follow in
// viewDidLoad.
std::shared_ptr<YBContainerViewController> YBContainerViewController::initWithPreferences(
    std::shared_ptr<WeatherPreferences> preferences)
{
    auto made = std::shared_ptr<YBContainerViewController>(new YBContainerViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // The updater is shared by the whole process and takes one delegate here, so the container
    // made last replaces an earlier one.
    WeatherCityUpdater::sharedCityUpdater()->setDelegate(made);
    made->preferences_ = std::move(preferences);
    // Made with the container (not at its view load) so its list operations never meet a missing one.
    made->pageController_ = YBPageCollectionViewController::init();
    made->cardController_ = YBCardCollectionViewController::init();
    // The card controller can report from here on. The page controller gets its delegate later,
    // when viewDidLoad passes it through setPageController.
    made->cardController_->setDelegate(made);
    return made;
}

// The reachability token is tested because it stays unset when the container never appeared or the
// provider has no host. The repeating timer has to be invalidated explicitly; dropping the
// reference alone would not stop its schedule.
YBContainerViewController::~YBContainerViewController()
{
    if (reachabilityToken_) KQNetworkReachabilityObserver::sharedObserver().removeObserver(reachabilityToken_);
    KQNotificationCenter::defaultCenter().removeObserver(trackingObserver_);
    _stopUpdateTimer();
}

// Builds the hierarchy in a fixed order: navigation, the two controllers, the split view, its
// display mode and finally the cities. Later steps use members that earlier ones set.
void YBContainerViewController::viewDidLoad()
{
    auto self = std::static_pointer_cast<YBContainerViewController>(shared_from_this());
    // The card controller goes into its navigation controller before setCardController runs,
    // because that method looks up the navigation controller to make this container its delegate.
    // In the other order the lookup would find none and the custom transitions would never be
    // asked for.
    auto navigation = UXNavigationController::initWithRootViewController(cardController_);
    navigation->setNavigationBarHidden(true);
    // Both setters receive the members made in initWithPreferences. The calls replace nothing;
    // they wire up the delegate, the cities and the transition manager. cities_ is still empty
    // here and is filled by loadCities below.
    setCardController(cardController_);
    setPageController(pageController_);
    auto split = UXSplitViewController::init();
    // The pages' view loads here, with a parent, so it builds its toolbar at once.
    split->setViewControllers({navigation, pageController_});
    // Containment runs in the order the toolkit expects: add the child, insert its view, then tell
    // the child that it has moved to its parent.
    addChildViewController(split);
    auto& root = *view();
    auto& splitView = *split->view();
    splitView.setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(split->view());
    UXLayoutConstraint::activateConstraints({splitView.topAnchor().constraintEqualToAnchor(root.topAnchor()),
                                             splitView.bottomAnchor().constraintEqualToAnchor(root.bottomAnchor()),
                                             splitView.leadingAnchor().constraintEqualToAnchor(root.leadingAnchor()),
                                             splitView.trailingAnchor().constraintEqualToAnchor(root.trailingAnchor())});
    split->didMoveToParentViewController(self);
    setSplitViewController(split);
    _updateSplitViewPreferredDisplayMode();
    root.setBackgroundColor(UXColor::clearColor());
    splitView.setBackgroundColor(UXColor::clearColor());
    // Comes last because loading the cities asks whether the split view is collapsed, uses the
    // transition manager and may set the active page.
    loadCities();
}

void YBContainerViewController::viewWillAppear(bool animated)
{
    // The size class override is brought up to date before the superclass handles the appearance,
    // since the bounds may have changed since the view was loaded.
    _updateOverrideTraitCollectionWithSize(view()->bounds().size);
    UXViewController::viewWillAppear(animated);
}

// Tells whether the saved state asks for the card list. It reads the preference afresh on each
// call and does not look at what is on screen; isShowingCardList does that.
bool YBContainerViewController::showingCardListSaved() const
{
    // Stored as a number; a boolean reads the same.
    KQValue showingCards = preferences_->readDefaultValueForKey(kShowingCardListKey);
    // Accepts a true boolean or a number equal to 1, so a stored 2 reads as off. The second test
    // excludes booleans because a boolean value may also answer yes to isNumber.
    const bool on = (showingCards.isBool() && showingCards.boolValue()) ||
                    (showingCards.isNumber() && !showingCards.isBool() && showingCards.integerValue() == 1);
    // A test launch always gets the answer no, so it starts on the pages whatever an earlier run
    // has saved.
    return on && !UXApplication::sharedApplication()->launchedToTest();
}

void YBContainerViewController::viewDidAppear(bool animated)
{
    // Taken before the flag is set: the observers below are registered on the first appearance
    // only, whereas the timer is restarted on every one.
    bool first = !hasViewAppeared_;
    hasViewAppeared_ = true;
    UXViewController::viewDidAppear(animated);
    // Until the first appearance setCitiesReloadUI withholds the list from the cards unless the
    // card list is the saved screen. This is where the cards catch up in the other case.
    if (!showingCardListSaved()) {
        cardController_->setCities(cities_);
        cardController_->reloadData();
    }
    _startUpdateTimer();
    if (!first) return;
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // The block receives the container through a weak reference, so the registration does not keep
    // it alive. The destructor removes the observer.
    trackingObserver_ = KQNotificationCenter::defaultCenter().addObserver<YBContainerViewController>(
        weak, kWeatherLocationManagerDidBeginTrackingNotification, nullptr, KQQueue::main(),
        [](YBContainerViewController& self, const KQNotification&) { self._updateLocalWeather(); });
    std::string host = providerHost();
    if (!host.empty())
        reachabilityToken_ = KQNetworkReachabilityObserver::sharedObserver().addObserverForHost(
            host, KQQueue::main(), [weak](const KQDictionary& info) {
                if (auto self = weak.lock()) self->_reachabilityChanged(info);
            });
}

UXInterfaceOrientationMask YBContainerViewController::supportedInterfaceOrientations() const
{
    return WeatherSupportsLandscape() ? UXInterfaceOrientationMask::All : UXInterfaceOrientationMask::Portrait;
}

// Rotation is held back while the manager has a transition mode set, because a change of bounds
// would disturb the morph between the two layouts. Before the manager exists nothing can be in
// transition and rotation is allowed.
bool YBContainerViewController::shouldAutorotate() const { return !transitionManager_ || !transitionManager_->isTransitioning(); }

bool YBContainerViewController::prefersStatusBarHidden() const { return UXApplication::shouldMakeUIForDefaultPNG(); }

void YBContainerViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                                  const UXTransitionCoordinatorRef& coordinator)
{
    // Read before the override is updated, since that call can change the size class straight
    // away. The completion block needs the old value to tell whether the class has really changed.
    const auto before = splitViewController_->traitCollection().horizontalSizeClass;
    _updateOverrideTraitCollectionWithSize(size);
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // Without a coordinator there is no running size change to attach to, so both blocks are
    // skipped and only the override above and the superclass call take effect.
    if (coordinator)
        coordinator->animateAlongsideTransitionCompletion(
            [weak](const UXViewControllerTransitionCoordinator&) {
                auto self = weak.lock();
                if (self && WeatherUsesLargeTabletLayoutForSize(self->view()->frame().size))
                    self->splitViewController_->setPreferredDisplayMode(UXSplitViewControllerDisplayMode::AllVisible);
            },
            [weak, before](const UXViewControllerTransitionCoordinator&) {
                auto self = weak.lock();
                // The delegate rebuilds the hierarchy only when the width class differs at the
                // end. A turn from regular to compact triggers it, while a resize that stays
                // regular does not.
                if (!self || self->splitViewController_->traitCollection().horizontalSizeClass == before) return;
                if (auto delegate = self->delegate())
                    delegate->containerViewControllerRebuildViewControllerHierarchyForTraitCollection(*self);
            });
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
}

void YBContainerViewController::traitCollectionDidChange(const UXTraitCollection& previous)
{
    UXViewController::traitCollectionDidChange(previous);
    // Traits can change before viewDidLoad has made the split view, and the update method
    // dereferences it without a check of its own.
    if (splitViewController_) _updateSplitViewPreferredDisplayMode();
}

// MARK: - Structure and modes

void YBContainerViewController::_makeTransitionManagerIfNeeded()
{
    // Whichever of the two controller setters runs first creates the manager, and the other one
    // reuses it. The manager holds its delegate weakly, so the container owning it makes no
    // reference cycle.
    if (transitionManager_) return;
    transitionManager_ = YBCollectionViewTransitionManager::init();
    transitionManager_->setDelegate(std::static_pointer_cast<YBContainerViewController>(shared_from_this()));
}

// Makes a page controller the current one and gives it the delegate, the cities and its place in
// the transition manager. It serves both the controller made at init and the fresh one made when
// the split view separates. A null controller is stored and nothing else is touched.
void YBContainerViewController::setPageController(const std::shared_ptr<YBPageCollectionViewController>& controller)
{
    pageController_ = controller;
    if (!controller) return;
    controller->setDelegate(std::static_pointer_cast<YBContainerViewController>(shared_from_this()));
    controller->setCities(cities_);
    _makeTransitionManagerIfNeeded();
    transitionManager_->setPageController(controller);
}

void YBContainerViewController::setCardController(const std::shared_ptr<YBCardCollectionViewController>& controller)
{
    cardController_ = controller;
    if (!controller) return;
    auto self = std::static_pointer_cast<YBContainerViewController>(shared_from_this());
    controller->setDelegate(self);
    // The navigation controller is found through the card controller, so the container becomes its
    // delegate only when the card controller is already embedded.
    if (auto navigation = controller->navigationController()) navigation->setDelegate(self);
    controller->setCities(cities_);
    _makeTransitionManagerIfNeeded();
    // The card list's own collection view becomes the shared one that the manager morphs between
    // the card layout and the page layout.
    transitionManager_->setCollectionView(controller->collectionView());
    transitionManager_->setCardController(controller);
}

void YBContainerViewController::setSplitViewController(const std::shared_ptr<UXSplitViewController>& controller)
{
    splitViewController_ = controller;
    if (controller) controller->setDelegate(std::static_pointer_cast<YBContainerViewController>(shared_from_this()));
}

// The limit is inclusive and applies to phones only: a phone 896 points wide passes, one 897
// points wide does not, and a tablet fails at any width.
bool YBContainerViewController::isValidPhoneDeviceWithSize(GRSize size) const
{
    return size.width <= 896 && UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Phone;
}

// Counts as collapsed as soon as one of several signs says so, which is broader than the split
// view's own isCollapsed. Code that picks between a push and a side-by-side view relies on this
// wider answer.
bool YBContainerViewController::_splitViewIsCollapsed() const
{
    // Before viewDidLoad there is no split view, and the single-column answer is the one callers
    // get.
    if (!splitViewController_) return true;
    if (splitViewController_->isCollapsed()) return true;
    if (splitViewController_->traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Compact) return true;
    if (!WeatherSupportsLandscape()) return true;
    // Uses viewIfLoaded so that merely asking the question does not load the view. Until the view
    // exists, the screen size stands in for it.
    return isValidPhoneDeviceWithSize(viewIfLoaded() ? viewIfLoaded()->bounds().size : UXScreen::mainScreen()->bounds().size);
}

void YBContainerViewController::_updateOverrideTraitCollectionWithSize(GRSize size)
{
    if (!splitViewController_) return;
    if (isValidPhoneDeviceWithSize(size)) {
        UXTraitCollection compact;
        compact.horizontalSizeClass = UXUserInterfaceSizeClass::Compact;
        setOverrideTraitCollectionForChildViewController(compact, splitViewController_);
    } else {
        // An empty override removes an earlier one, so a phone that has turned wider than the
        // limit goes back to the traits it inherits.
        setOverrideTraitCollectionForChildViewController(std::nullopt, splitViewController_);
    }
    _traitCollectionMayHaveChanged();
}

void YBContainerViewController::_updateSplitViewPreferredDisplayMode()
{
    // Stays automatic while collapsed, because with a single column there is no second one to show
    // or hide. Otherwise the size decides whether the list stays visible beside the page.
    UXSplitViewControllerDisplayMode mode = UXSplitViewControllerDisplayMode::Automatic;
    if (!_splitViewIsCollapsed())
        mode = WeatherUsesLargeTabletLayoutForSize(view()->bounds().size) ? UXSplitViewControllerDisplayMode::AllVisible
                                                                          : UXSplitViewControllerDisplayMode::PrimaryHidden;
    splitViewController_->setPreferredDisplayMode(mode);
}

// Prepares the shared collection view for a first push of the pages that runs without the
// transition manager: the page layout is installed and the page controller serves the view before
// it appears.
void YBContainerViewController::_prepareToShowPageViewControllerForInitialAppSetup()
{
    auto layout = YBPageCollectionViewController::setupNewPageLayout();
    auto current = pageController_->pageLayout();
    const GRSize size = current ? current->itemSize : GRSize{};
    // The item size is carried over from the current page layout. When there is no layout, or its
    // size is still 0 by 0, the new one starts with 50 by 50, so the items never begin with an
    // empty size.
    layout->itemSize = size.width == 0 && size.height == 0 ? GRSize{50, 50} : size;
    if (const auto& shared = transitionManager_->collectionView()) {
        shared->setCollectionViewLayout(layout);
        serveCollectionView(*shared, pageController_);
    }
    KQLogDefault(YBLogForCategory(0), "Adjusting layout-to-layout transition for pageController %@", pageController_->description());
    pageController_->setUseLayoutToLayoutNavigationTransitions(true);
}

bool YBContainerViewController::isShowingCardList() const
{
    // Side by side, the list has a column of its own and the answer is yes even if that column is
    // hidden at the moment. Only the collapsed case looks at the navigation stack.
    if (!_splitViewIsCollapsed()) return true;
    auto navigation = cardNavigationController();
    return navigation && navigation->topViewController() == cardController_;
}

// Has two paths. Collapsed with another controller on top, it arms the manager and pops, and the
// completion runs when the transition is over. Otherwise no navigation happens and the completion
// runs before this method returns.
void YBContainerViewController::showCardListFromCityAtIndexAnimatedCompletion(int64_t index, bool animated,
                                                                             std::function<void()> completion)
{
    auto navigation = cardNavigationController();
    if (_splitViewIsCollapsed() && navigation && navigation->topViewController() != cardController_) {
        // Already on the way to the list: this request's completion follows the running one's.
        if (transitionManager_->transitionMode() == YBCollectionViewTransitionManager::kModePageToCardList) {
            // A second request during the same transition does not start another pop. Its
            // completion is chained behind the stored one, so with A stored and B arriving, A runs
            // first and B second. The index and the animated flag of the second request are not
            // used.
            auto running = transitionManager_->transitionCompletion();
            transitionManager_->setTransitionCompletion([running, completion = std::move(completion)] {
                if (running) running();
                if (completion) completion();
            });
            return;
        }
        // Must come before the pop. The navigation controller asks for an animation controller
        // during the pop and gets the manager only if a transition mode is already set.
        _armTransition(YBCollectionViewTransitionManager::kModePageToCardList, index, animated, std::move(completion));
        // Animated even when the caller asked for no animation. The custom transition takes part
        // in an animated pop, and the type set by _armTransition tells the manager whether to run
        // it or to jump to the end.
        navigation->popViewControllerAnimated(true);
        return;
    }
    if (const auto& button = splitViewController_->displayModeButtonItem()) button->_tap();
    pageController_->setActiveCityIndex(index);
    if (completion) completion();
}

// Loads the manager with everything it needs for one transition. Setting the mode makes
// isTransitioning true, which blocks rotation and hands out the manager as animation controller,
// so a push or pop has to follow at once.
void YBContainerViewController::_armTransition(uint64_t mode, int64_t index, bool animated, std::function<void()> completion)
{
    transitionManager_->setPivotCityIndex(index);
    transitionManager_->setTransitionMode(mode);
    transitionManager_->setTransitionType(animated ? YBCollectionViewTransitionManager::kTypeAnimated
                                                   : YBCollectionViewTransitionManager::kTypeImmediate);
    // Overwrites the completion that was stored before. A caller that wants to keep it has to
    // chain it, as showCardListFromCityAtIndexAnimatedCompletion does.
    transitionManager_->setTransitionCompletion(std::move(completion));
}

// Covers three situations: the pages are already visible, the container has not appeared yet, or
// the pages have to be brought in. Each one decides for itself when the completion runs.
void YBContainerViewController::showPageForCityAtIndexAnimatedCompletion(int64_t index, bool animated,
                                                                        std::function<void()> completion)
{
    const bool collapsed = _splitViewIsCollapsed();
    auto navigation = cardNavigationController();
    const auto& shownControllers = splitViewController_->viewControllers();
    // Collapsed, the pages count as shown when they are on top of the stack; side by side, when
    // they are among the split view's controllers.
    const bool shown = collapsed ? navigation && navigation->topViewController() == pageController_
                                 : std::find(shownControllers.begin(), shownControllers.end(), pageController_) != shownControllers.end();
    if (shown) {
        // Setting the index is skipped when it is already current, so a repeated request for the
        // same city does not disturb the page. The completion still runs.
        if (int64_t(pageController_->activeCityIndex()) != index) pageController_->setActiveCityIndex(index);
        if (completion) completion();
        return;
    }
    // During launch there is nothing on screen to animate from. The page layout is set up
    // directly, and the show request ends in splitViewControllerShowDetailViewControllerSender,
    // which pushes without animation.
    if (!hasViewAppeared_ && collapsed) {
        _prepareToShowPageViewControllerForInitialAppSetup();
        pageController_->prepareForReuse();
        pageController_->setActiveCityIndex(index);
        splitViewController_->showDetailViewControllerSender(pageController_, cardController_);
        if (completion) completion();
        return;
    }
    // The pages are reset before they get a new index, so nothing of the last visit shows through
    // when they come in.
    pageController_->prepareForReuse();
    // Collapsed, the transition sets the page.
    pageController_->setActiveCityIndex(collapsed ? YBNotFoundIndex : index);
    pageController_->setUseLayoutToLayoutNavigationTransitions(collapsed);
    // The completion is copied here, not moved, because the last line of this method still tests
    // and calls it. In the collapsed case the transition runs it; side by side it runs right after
    // the pages are shown.
    if (collapsed) _armTransition(YBCollectionViewTransitionManager::kModeCardListToPage, index, animated, completion);
    splitViewController_->showDetailViewControllerSender(pageController_, cardController_);
    if (!collapsed && completion) completion();
}

// Hands out the manager only between two collection view controllers and only while a transition
// is armed. A null answer leaves the navigation controller with its standard animation.
std::shared_ptr<UXViewControllerAnimatedTransitioning>
YBContainerViewController::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
    const std::shared_ptr<UXViewController>& to)
{
    const bool collections = kq::as<YBAbstractCollectionViewController>(from) && kq::as<YBAbstractCollectionViewController>(to);
    return collections && transitionManager_->isTransitioning() ? transitionManager_ : nullptr;
}

// Only a pinch gets an interaction controller. For an animated or immediate transition the null
// answer lets the animation controller work alone.
std::shared_ptr<UXViewControllerInteractiveTransitioning>
YBContainerViewController::navigationControllerInteractionControllerForAnimationController(
    UXNavigationController&, const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animationController)
{
    // The manager inherits from several interfaces, so it is first converted to the one the
    // argument has. The two pointers then refer to the same base.
    const bool manager = animationController == std::static_pointer_cast<UXViewControllerAnimatedTransitioning>(transitionManager_);
    return manager && transitionManager_->transitionType() == YBCollectionViewTransitionManager::kTypeInteractive
               ? transitionManager_
               : nullptr;
}

// Runs after every push or pop and settles which controller serves the shared collection view,
// including those that went past the transition manager.
void YBContainerViewController::navigationControllerDidShowViewControllerAnimated(UXNavigationController&,
                                                                                const std::shared_ptr<UXViewController>& shown,
                                                                                bool animated)
{
    if (auto collection = kq::as<YBAbstractCollectionViewController>(shown); collection && transitionManager_->collectionView())
        serveCollectionView(*transitionManager_->collectionView(), collection);
    // An unanimated change does not go through the animation controller, so a completion that is
    // still stored would otherwise be left waiting. It is run here instead.
    if (!animated && transitionManager_->transitionCompletion()) {
        auto completion = transitionManager_->transitionCompletion();
        // Cleared before the call: a completion may itself start a new transition and store its
        // own completion, which a later reset would wipe out.
        transitionManager_->setTransitionCompletion(nullptr);
        completion();
    }
}

// Turns a pinch into a push or pop. The answer tells the manager whether a transition may run, and
// on a yes the navigation has already been started from here.
bool YBContainerViewController::collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(
    YBCollectionViewTransitionManager& manager, int64_t index, UXPinchGestureRecognizer& pinch)
{
    // The toolkit's own collapsed state only.
    if (!splitViewController_->isCollapsed()) return false;
    auto navigation = cardNavigationController();
    const auto top = navigation ? navigation->topViewController() : nullptr;
    uint64_t mode = YBCollectionViewTransitionManager::kModeNone;
    // The pinch's direction has to match the screen. On the pages a velocity of -1.5, fingers
    // closing, leads to the card list; on the list +1.5, fingers opening, leads to the page. Any
    // other pairing leaves the mode at none.
    if (top == pageController_ && pinch.velocity() < 0) mode = YBCollectionViewTransitionManager::kModePageToCardList;
    else if (top == cardController_ && pinch.velocity() > 0) mode = YBCollectionViewTransitionManager::kModeCardListToPage;
    // Both controllers have a say, since each of them takes part in the morph. This is asked
    // before the manager is changed, so a refusal leaves its state untouched.
    if (!cardController_->canStartTransitionToMode(mode) || !pageController_->canStartTransitionToMode(mode)) return false;
    // The pivot, the type and the mode are all set before the push or pop below, which makes the
    // navigation controller ask for the animation and interaction controllers. The interactive
    // type is what makes the second of these non-null.
    manager.setPivotCityIndex(index);
    manager.setTransitionType(YBCollectionViewTransitionManager::kTypeInteractive);
    manager.setTransitionMode(mode);
    if (mode == YBCollectionViewTransitionManager::kModePageToCardList) {
        navigation->popViewControllerAnimated(true);
    } else if (mode == YBCollectionViewTransitionManager::kModeCardListToPage) {
        if (!pageController_) KQLogDefault(YBLogForCategory(0), "Sanity check to make sure pagecontroller is already initialized");
        pageController_->prepareForReuse();
        // The layout-to-layout flag is changed only while the pages have no parent, so it is in
        // place before they go onto the navigation stack.
        if (!pageController_->parentViewController()) pageController_->setUseLayoutToLayoutNavigationTransitions(true);
        splitViewController_->showDetailViewControllerSender(pageController_, cardController_);
    }
    return true;
}

// A yes tells the split view that the collapse has been dealt with, so the pages are dropped and
// the card list stays. A no lets it put the pages on top of the list, for which the shared view is
// prepared first.
bool YBContainerViewController::splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
    UXSplitViewController&, const std::shared_ptr<UXViewController>&, const std::shared_ptr<UXViewController>&)
{
    if (showingCardListSaved()) return true;
    _prepareToShowPageViewControllerForInitialAppSetup();
    return false;
}

std::shared_ptr<UXViewController> YBContainerViewController::splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
    UXSplitViewController&, const std::shared_ptr<UXViewController>& primary)
{
    // The old pages leave the card list's stack; the new ones keep their active city.
    const uint64_t active = pageController_->activeCityIndex();
    if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(primary);
        navigation && navigation->topViewController() == pageController_)
        navigation->popViewControllerAnimated(false);
    // A new page controller is made for the second column, because the old one was showing the
    // shared collection view that now goes back to the list. setPageController then replaces the
    // old one in this container and in the manager.
    auto pages = YBPageCollectionViewController::initWithInitialActiveCityIndex(active);
    setPageController(pages);
    pages->loadViewIfNeeded();
    if (const auto& shared = cardController_->collectionView()) {
        // The shared view may still carry the page layout from the collapsed state. It gets the
        // card layout and the card controller back before the list appears in its own column.
        shared->setCollectionViewLayout(cardController_->cardLayout());
        serveCollectionView(*shared, cardController_);
    }
    // Loaded without a parent: its creator builds its toolbar.
    if (!pages->tabScrollIndicatorView()) pages->setupViews();
    return pages;
}

// Steps in only before the first appearance in the collapsed state and then pushes without
// animation. From then on it answers no and the split view shows the controller itself. The launch
// path of showPageForCityAtIndexAnimatedCompletion depends on this.
bool YBContainerViewController::splitViewControllerShowDetailViewControllerSender(UXSplitViewController&,
                                                                                const std::shared_ptr<UXViewController>& controller,
                                                                                const std::shared_ptr<KQObject>&)
{
    if (!_splitViewIsCollapsed() || hasViewAppeared_) return false;
    if (auto navigation = cardNavigationController()) navigation->pushViewControllerAnimated(controller, false);
    return true;
}

// Turns the display mode button into a toggle between a visible and a hidden list. From any mode
// other than these two it leaves the choice to the split view.
UXSplitViewControllerDisplayMode YBContainerViewController::targetDisplayModeForActionInSplitViewController(UXSplitViewController& split)
{
    switch (split.displayMode()) {
    case UXSplitViewControllerDisplayMode::AllVisible: return UXSplitViewControllerDisplayMode::PrimaryHidden;
    case UXSplitViewControllerDisplayMode::PrimaryHidden: return UXSplitViewControllerDisplayMode::AllVisible;
    default: return UXSplitViewControllerDisplayMode::Automatic;
    }
}

// MARK: - The city picker

void YBContainerViewController::showLocationPickerAnimated(bool animated)
{
    // With the list full the picker does not open at all, as nothing could be added from it.
    if (static_cast<int64_t>(cities_.size()) >= kMaxAllowedCitiesCount) return;
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // Kept as a block because it may run late: from the pages the card list has to be reached
    // first. By then the container may be gone or another picker may be open, and both are tested
    // again inside.
    auto present = [weak, animated] {
        auto self = weak.lock();
        if (!self || self->cityPickerViewController_) return;
        auto presentation = YBCityPickerPresentation::make(self);
        self->cityPickerViewController_ = presentation.picker;
        // The members hold the picker, its navigation controller and its delegate for as long as
        // it is on screen. A picker that is set also blocks a second one from opening.
        self->cityPickerNavigationController_ = presentation.navigationController;
        self->pickerDelegate_ = presentation.delegate;
        const bool regular = self->splitViewController_->traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Regular;
        presentation.navigationController->setModalPresentationStyle(regular ? 2 : 17);
        std::weak_ptr<YBCityPickerViewController> picker = presentation.picker;
        self->presentViewControllerAnimatedCompletion(presentation.navigationController, animated, [picker] {
            if (auto shown = picker.lock()) YBCityPickerPresentation::didShow(*shown);
        });
    };
    auto navigation = cardNavigationController();
    if (navigation && navigation->topViewController() == pageController_) {
        uint64_t active = pageController_->activeCityIndex();
        // The picker opens over the card list. The block travels as the transition's completion,
        // so presenting does not collide with the running pop.
        showCardListFromCityAtIndexAnimatedCompletion(int64_t(active), animated, present);
    } else {
        present();
    }
}

void YBContainerViewController::hideLocationPickerAnimatedCompletion(bool animated, std::function<void()> completion)
{
    // With no picker open this returns at once and does not run the completion. suspend can
    // therefore call it without asking first.
    if (!cityPickerViewController_) return;
    YBCityPickerPresentation::willHide(*cityPickerViewController_);
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // The picker and its delegate live until the completion has run: it may be the picker's own report.
    auto keep = std::make_pair(cityPickerViewController_, pickerDelegate_);
    cityPickerNavigationController_->dismissViewControllerAnimatedCompletion(animated, [weak, keep, completion = std::move(completion)] {
        // The members are cleared when the dismissal has ended, not when it begins. Until then
        // showLocationPickerAnimated still sees a picker and presents no other on top of the one
        // that is leaving.
        if (auto self = weak.lock()) {
            self->cityPickerViewController_.reset();
            self->cityPickerNavigationController_.reset();
            self->pickerDelegate_.reset();
        }
        if (completion) completion();
    });
}

// MARK: - The list

void YBContainerViewController::loadCities()
{
    // One load per container: a second run would replace cities that have been changed since and
    // reset the active page.
    if (performedInitialCityLoad_) {
        KQLogDefault(YBLogForCategory(0), "sanity check to make sure -loadCities is only called once per launch");
        return;
    }
    performedInitialCityLoad_ = true;
    CityList saved = preferences_->loadSavedCities();
    std::string names;
    for (const auto& city : saved) names += (names.empty() ? "" : ", ") + city->name();
    KQLogDefault(YBLogForCategory(0), "savedCities=%@", names);
    bool launchedForTest = UXApplication::sharedApplication()->launchedToTest();
    // Overrides apply only on an internal install, and there only in demo mode or in a test
    // launch. Elsewhere the cities keep the values and the lock state they were loaded with.
    if (WeatherInternalPreferences::isInternalInstall() &&
        (WeatherInternalPreferences::boolForKey("DemoOverrideMode") || launchedForTest)) {
        auto overrides = _cityOverrides();
        for (size_t i = 0; i < saved.size(); ++i) {
            // Overrides are keyed by position in the list, written as text: the entry "0" belongs
            // to the first saved city whatever its name is.
            KQValue entry = overrides ? overrides->get(KQValue(std::to_string(i))) : KQValue();
            const auto& city = saved[i];
            if (entry.isDictionary()) {
                const auto& e = entry.dictionaryValue();
                KQValue enabled = e.get(KQValue(kForcedCityEnabledKey)), name = e.get(KQValue(kForcedCityNameKey)),
                        condition = e.get(KQValue(kForcedCityConditionKey)), day = e.get(KQValue(kForcedCityIsDayKey));
                // Each value type-checked: an override is read from outside.
                if (enabled.isBool() && enabled.boolValue()) {
                    if (name.isString()) city->setName(name.stringValue());
                    if (condition.isNumber() && !condition.isBool()) city->setConditionCode(condition.integerValue());
                    if (day.isBool()) city->setIsDay(day.boolValue());
                    city->setLockedForDemoMode(true);
                    // Skips the unlock below. A city without an enabled override reaches that
                    // line, so a lock left from an earlier demo does not stay on it.
                    continue;
                }
            }
            city->setLockedForDemoMode(false);
        }
    }
    // Assigned before discardOldData, which walks cities_ and would otherwise look at an empty
    // list. The old data is dropped before the list goes to the controllers.
    cities_ = saved;
    discardOldData();
    setCitiesReloadUI(saved, true);
    if (!saved.empty()) {
        // When the launch ends on the card list, the pages are not given an active city here. In
        // the other cases they are, and collapsed they take over the shared collection view first,
        // so the index applies to the right content.
        if (!(_splitViewIsCollapsed() && showingCardListSaved())) {
            if (_splitViewIsCollapsed() && transitionManager_ && transitionManager_->collectionView())
                serveCollectionView(*transitionManager_->collectionView(), pageController_);
            // The saved index is checked against the list just loaded. With 5 cities a saved 4 is
            // kept, while a saved 7 or -1 falls back to 0.
            pageController_->setActiveCityIndex(activeIndexWithin(preferences_->loadActiveCity(), saved.size()));
        }
    } else {
        pageController_->setActiveCity(nullptr);
        std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
        // With no cities there is no page to show, so the card list is opened a moment later,
        // after this load has returned. The weak reference covers a container that goes away in
        // between.
        KQQueue::main()->after(0.1, [weak] {
            if (auto self = weak.lock()) self->showCardListFromCityAtIndexAnimatedCompletion(YBNotFoundIndex, true, {});
        });
    }
}

// A test launch gets three fixed entries for the first three positions, which keeps its screens
// the same from run to run. Otherwise the entries come from the internal preferences and may be
// absent, in which case loadCities unlocks every city.
std::optional<KQDictionary> YBContainerViewController::_cityOverrides() const
{
    if (UXApplication::sharedApplication()->launchedToTest()) {
        auto entry = [](const char* name, int64_t code) {
            return KQValue(KQDictionary{{KQValue(kForcedCityEnabledKey), KQValue(true)},
                                        {KQValue(kForcedCityIsDayKey), KQValue(true)},
                                        {KQValue(kForcedCityNameKey), KQValue(name)},
                                        {KQValue(kForcedCityConditionKey), KQValue(code)}});
        };
        return KQDictionary{{KQValue("0"), entry("Harbourtown", 30)},
                            {KQValue("1"), entry("Ridgeford", 32)},
                            {KQValue("2"), entry("Lakemoor", 20)}};
    }
    return WeatherInternalPreferences::dictionaryForKey("DemoOverrideModeValues");
}

// The central way to replace the list. The pages get it at once; the cards get it only when they
// are not being reordered and are due to have it. With reload false the caller is expected to tell
// the collection views about the change itself.
void YBContainerViewController::setCitiesReloadUI(CityList list, bool reload)
{
    // Changing the cards' data under a drag would break the reorder in progress. The change is
    // noted and cardCollectionViewControllerDidFinishReorder applies it; with several calls during
    // one drag the last reload value counts.
    if (cardController_->isReordering()) {
        shouldSetCardCitiesAfterReorder_ = true;
        shouldReloadCardCitiesAfterReorder_ = reload;
    }
    cities_ = std::move(list);
    pageController_->setCities(cities_);
    // Before the first appearance the cards are left alone unless they are the saved screen;
    // viewDidAppear hands them the list later.
    bool toCards = !cardController_->isReordering() && (hasViewAppeared_ || showingCardListSaved());
    if (toCards) cardController_->setCities(cities_);
    if (reload) {
        pageController_->reloadData();
        if (toCards) cardController_->reloadData();
    }
}

void YBContainerViewController::saveStateToDisk()
{
    int64_t active = pageController_->activeCityIndex();
    // "Not found" is not a position that could be restored, so it is stored as 0, the first city.
    preferences_->saveToDiskWithCitiesActiveCity(cities_, active == YBNotFoundIndex ? 0 : active);
}

void YBContainerViewController::_notifyOfCityListPrefChange() { KQKelpra::post(YBCityListPrefsChangedNotification); }

void YBContainerViewController::discardOldData()
{
    for (const auto& city : cities_) city->discardDataIfNeeded();
}

void YBContainerViewController::purgeTransientCities()
{
    int64_t active = pageController_->activeCityIndex();
    int64_t computed = active;
    // The second counter holds the transient cities ahead of the active one. With A, T, B, C,
    // where T is transient and C at index 3 is active, it ends at 1 and the index drops to 2,
    // where C stands in the shortened list.
    int64_t found = 0, before = 0;
    CityList kept;
    for (size_t i = 0; i < cities_.size(); ++i) {
        if (!cities_[i]->isTransient()) {
            kept.push_back(cities_[i]);
            continue;
        }
        ++found;
        if (static_cast<int64_t>(i) == active) computed = static_cast<int64_t>(i) - found;
        else if (static_cast<int64_t>(i) < active) ++before;
    }
    // Without a transient city nothing has changed, so the reload and the write to disk are both
    // spared.
    if (found == 0) return;
    // The active city's index drops by the transient cities before it.
    if (computed == active && active != YBNotFoundIndex) computed = active - before;
    // The shortened list goes in first, because the index set next counts positions in it and not
    // in the old one.
    setCitiesReloadUI(kept, true);
    pageController_->setActiveCityIndex(computed);
    saveStateToDisk();
}

void YBContainerViewController::reloadCities()
{
    setCitiesReloadUI(preferences_->loadSavedCities(), true);
    if (!cities_.empty()) updateAllCities();
    else showLocationPickerAnimated(true);
    pageController_->setActiveCity(nullptr);
}

// Takes over a list changed elsewhere and disturbs as little as it can: the same places in the
// same order keep their City objects and only receive new data, while any other list replaces the
// old one.
void YBContainerViewController::reloadCitiesFromPrefs()
{
    CityList saved = preferences_->loadSavedCities();
    // Running updates are cancelled first, since they were started for the list that may be
    // replaced below.
    WeatherCityUpdater::sharedCityUpdater()->cancel();
    bool same = saved.size() == cities_.size();
    for (size_t i = 0; same && i < saved.size(); ++i) {
        // The comparison goes position by position, so the same cities in another order count as a
        // different list. Cities filled before the first mismatch do no harm, as the whole list is
        // then replaced.
        if (saved[i]->locationID() != cities_[i]->locationID()) {
            same = false;
            break;
        }
        cities_[i]->populateWithDataFromCity(*saved[i]);
    }
    if (!same) setCities(saved);
    if (!cities_.empty()) {
        // The list may have become shorter, so the saved index is checked again and falls back to
        // the first city when it no longer fits.
        pageController_->setActiveCity(cities_[activeIndexWithin(preferences_->loadActiveCity(), cities_.size())]);
        pageController_->reloadData();
        cardController_->reloadData();
        updateAllCities();
    } else {
        pageController_->setActiveCity(nullptr);
        pageController_->reloadData();
        cardController_->reloadData();
    }
}

// Expects the additions at the end of the saved list. With 4 cities in memory and 6 saved, only
// entries 4 and 5 are looked at; changes among the first 4 are not picked up. The last city added
// becomes the active one.
void YBContainerViewController::reloadCitiesAfterExternalAddition()
{
    CityList saved = preferences_->loadSavedCities();
    CityList copy = cities_;
    std::shared_ptr<City> last;
    for (size_t i = cities_.size(); i < saved.size(); ++i) {
        // A local weather city is not appended, because it belongs at the front of the list and is
        // managed by addLocalWeatherCityIfNeeded.
        if (saved[i]->isLocalWeatherCity()) continue;
        copy.push_back(saved[i]);
        last = saved[i];
    }
    setCitiesReloadUI(copy, true);
    if (last) setActiveCity(last);
}

void YBContainerViewController::addAndUpdateViewsForCity(const std::shared_ptr<City>& city)
{
    CityList list = cities_;
    list.push_back(city);
    // The weather request starts before the city is inserted, so it does not wait for the
    // animation.
    city->update();
    auto index = static_cast<int64_t>(list.size()) - 1;
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    _updateCollectionViewsForChangeCompletion(
        [weak, list, index](UXCollectionView& view) {
            // The list changes inside the batch because the collection view compares its item
            // counts before and after with the insertions reported. Setting it earlier would make
            // the counts disagree. No reload is asked for, since the insertion draws the new item.
            if (auto self = weak.lock()) self->setCitiesReloadUI(list, false);
            view.insertItemsAtIndexPaths({{0, index}});
        },
        [weak, city](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->setActiveCity(city);
            // A transient city is shown and made active, but neither saved nor announced to
            // listeners.
            if (!city->isTransient()) {
                self->saveStateToDisk();
                self->_notifyOfCityListPrefChange();
            }
        });
}

void YBContainerViewController::deleteCityAnimateCompletion(const std::shared_ptr<City>& city, bool animate,
                                                            std::function<void()> completion)
{
    auto found = std::find(cities_.begin(), cities_.end(), city);
    // A city that is not in the list becomes -1, which the method below treats as nothing to
    // delete. Its closing steps and the completion still run.
    int64_t index = found == cities_.end() ? -1 : static_cast<int64_t>(found - cities_.begin());
    _deleteCityAtIndexAnimateCompletion(index, animate, std::move(completion));
}

// Works out the shortened list and the city to show afterwards before anything changes, then
// applies both, with or without animation. The two ways end in the same finish block.
void YBContainerViewController::_deleteCityAtIndexAnimateCompletion(int64_t index, bool animate,
                                                                   std::function<void()> completion)
{
    CityList copy = cities_;
    auto show = pageController_->activeCity();
    bool inList = index >= 0 && index < static_cast<int64_t>(copy.size());
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // Sets the city to show, saves, announces and only then reports to the caller. When the
    // container is gone, the caller's completion is not run either.
    auto finish = [weak, completion](const std::shared_ptr<City>& toShow) {
        auto self = weak.lock();
        if (!self) return;
        self->setActiveCity(toShow);
        self->saveStateToDisk();
        self->_notifyOfCityListPrefChange();
        if (completion) completion();
    };
    if (!inList) {
        finish(show);
        return;
    }
    auto victim = copy[static_cast<size_t>(index)];
    // The donations for this city are stopped and deleted while it is still in the list, before
    // the controllers lose sight of it.
    pageController_->stopDonateCity(victim);
    pageController_->deleteDonationOfCity(victim);
    if (copy.size() == 1) {
        copy.clear();
        show = nullptr;
    } else {
        copy.erase(copy.begin() + index);
        // Deleting the active city passes the role to its successor, or to the new last city when
        // it stood at the end. In A, B, C, deleting an active B shows C, and deleting an active C
        // shows B. Deleting another city leaves the active one as it is.
        if (victim == show) show = index < static_cast<int64_t>(copy.size()) ? copy[static_cast<size_t>(index)] : copy.back();
    }
    if (!animate) {
        // Without animation the views reload as a whole, so no deletion has to be reported and
        // finish can run at once.
        setCitiesReloadUI(copy, true);
        finish(show);
        return;
    }
    _updateCollectionViewsForChangeCompletion(
        [weak, copy, index](UXCollectionView& view) {
            if (auto self = weak.lock()) self->setCitiesReloadUI(copy, false);
            view.deleteItemsAtIndexPaths({{0, index}});
        },
        [finish, show](bool) { finish(show); });
}

void YBContainerViewController::_exchangeCityAtIndexWithCityAtIndexSaveImmediately(int64_t a, int64_t b, bool save)
{
    auto count = static_cast<int64_t>(cities_.size());
    // An index outside the list is ignored without a completion, a save or a notification.
    if (a < 0 || a >= count || b < 0 || b >= count) return;
    CityList copy = cities_;
    std::swap(copy[static_cast<size_t>(a)], copy[static_cast<size_t>(b)]);
    if (pageController_->activeCity() == cities_[static_cast<size_t>(a)]) setActiveCity(cities_[static_cast<size_t>(b)]);
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    auto cardView = cardController_->isViewLoaded() ? cardController_->collectionView().get() : nullptr;
    // Only the card list's view animates the move; any other view takes it without animation. The
    // captured pointer serves for comparing addresses and is never dereferenced.
    _updateCollectionViewsForChangeShouldAnimateBlockCompletion(
        [weak, copy, a, b](UXCollectionView& view) {
            if (auto self = weak.lock()) self->setCitiesReloadUI(copy, false);
            view.moveItemAtIndexPathToIndexPath({0, a}, {0, b});
        },
        [cardView](UXCollectionView& view) { return &view == cardView; },
        [weak, save](bool) {
            auto self = weak.lock();
            // A caller can leave out the save for steps in between and write to disk just once, at
            // the end.
            if (!self || !save) return;
            self->saveStateToDisk();
            self->_notifyOfCityListPrefChange();
        });
}

void YBContainerViewController::_updateCollectionViewsForChangeCompletion(ChangeBlock change,
                                                                          std::function<void(bool)> completion)
{
    _updateCollectionViewsForChangeShouldAnimateBlockCompletion(std::move(change), [](UXCollectionView&) { return true; },
                                                                std::move(completion));
}

// Applies one change to each collection view that is in use and reports once, after all of them
// have finished. Controllers that hold an outdated list but have no view to update are reloaded at
// the end.
void YBContainerViewController::_updateCollectionViewsForChangeShouldAnimateBlockCompletion(
    ChangeBlock change, AnimatePredicate animate, std::function<void(bool)> completion)
{
    // Shared by the completion blocks, which may run after this method has returned. One
    // unfinished batch is enough to turn the overall result to false.
    auto allFinished = std::make_shared<bool>(true);
    auto group = KQGroup::create();
    std::vector<std::shared_ptr<UXCollectionView>> views;
    std::vector<std::shared_ptr<YBAbstractCollectionViewController>> reloadList;
    // Asking for the collection view could load it, so this happens only for a controller whose
    // view exists already.
    std::shared_ptr<UXCollectionView> cardView = cardController_->isViewLoaded() ? cardController_->collectionView() : nullptr;
    std::shared_ptr<UXCollectionView> pageView = pageController_->isViewLoaded() ? pageController_->collectionView() : nullptr;
    if (cardView && cardController_->parentViewController()) views.push_back(cardView);
    // Both controllers may use the same collection view. It then gets the change once, because a
    // second insertion or deletion on the same view would no longer match its item count.
    if (pageView && pageView == cardView) {
        if (cardController_->cities() != cities_) reloadList.push_back(cardController_);
    } else if (pageView) {
        // Pages outside the hierarchy are not sent through a batch update. If their list differs
        // from cities_ at this point, they are set down for a plain reload.
        if (pageController_->parentViewController()) views.push_back(pageView);
        else if (pageController_->cities() != cities_) reloadList.push_back(pageController_);
    }
    for (const auto& view : views) {
        group->enter();
        auto batch = [view, change, allFinished, group] {
            // The update block borrows the change and the view by reference and is meant to run
            // before the call returns. The completion block comes later and therefore holds its
            // own copies.
            view->performBatchUpdatesCompletion([&] { change(*view); }, [allFinished, group](bool finished) {
                if (!finished) *allFinished = false;
                group->leave();
            });
        };
        if (animate && !animate(*view)) UXView::performWithoutAnimation(batch);
        else batch();
    }
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    // Runs on the main queue once each entered batch has left the group. With no view to update
    // nothing has entered, and the completion still gets its call.
    group->notify(KQQueue::main(), [weak, reloadList, allFinished, completion = std::move(completion)] {
        if (auto self = weak.lock())
            for (const auto& controller : reloadList) {
                controller->setCities(self->cities_);
                controller->reloadData();
            }
        // Outside the test for the container, so the caller is told the result even when the
        // container has gone in the meantime.
        if (completion) completion(*allFinished);
    });
}

std::shared_ptr<YBAbstractCollectionViewController> YBContainerViewController::controllerForCollectionView(
    const UXCollectionView& view) const
{
    // A shared collection view belongs to the controller it serves now.
    auto source = view.dataSource();
    // The controllers are converted to the data source interface before the comparison, because
    // that base may lie at another address than the object itself. The data source is tested
    // first, as a shared view would match both controllers further down.
    if (source && source.get() == static_cast<UXCollectionViewDataSource*>(cardController_.get())) return cardController_;
    if (source && source.get() == static_cast<UXCollectionViewDataSource*>(pageController_.get())) return pageController_;
    if (pageController_->isViewLoaded() && pageController_->collectionView().get() == &view) return pageController_;
    if (cardController_->isViewLoaded() && cardController_->collectionView().get() == &view) return cardController_;
    return nullptr;
}

void YBContainerViewController::cityPickerViewControllerDidPickLocation(const std::shared_ptr<WeatherLocation>& location)
{
    if (!location) return;
    // This city serves only to look for a duplicate and to check the location. The one that is
    // added is built anew below from the name and the coordinates.
    auto candidate = City::init();
    candidate->setWeatherLocation(location);
    candidate->setLocation(location->geoLocation());
    candidate->setName(location->displayName());
    KQLogDefault(YBLogForCategory(0), "weatherLocation.displayName: %{private}@", location->displayName());
    auto duplicate = std::find_if(cities_.begin(), cities_.end(), [&](const auto& c) { return c->isDuplicateOfCity(*candidate); });
    // A place already in the list is scrolled to and made active, and the list stays as it is.
    // This is tested before the limit, so it also works when the list is full.
    if (duplicate != cities_.end()) {
        KQLogDefault(YBLogForCategory(0),
                     "Added a city that already exists in the list. Showing existing city instead of creating duplicate.");
        auto existing = *duplicate;
        auto index = static_cast<int64_t>(duplicate - cities_.begin());
        std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
        _updateCollectionViewsForChangeCompletion(
            [index](UXCollectionView& view) {
                view.scrollToItemAtIndexPathAtScrollPositionAnimated({0, index},
                                                                     UXCollectionViewScrollPosition::CenteredVertically, true);
            },
            [weak, existing](bool) {
                if (auto self = weak.lock()) self->setActiveCity(existing);
            });
        return;
    }
    // Cities are compared by location ID when the saved list is reloaded, so one without an ID
    // could not be recognised again and is refused.
    if (candidate->locationID().empty()) {
        KQLogDefault(YBLogForCategory(0), "Cannot add city. City does not have location ID and is not valid");
        return;
    }
    // Tested here as well as when the picker opens, because the list may have grown while the
    // picker was on screen.
    if (static_cast<int64_t>(cities_.size()) >= kMaxAllowedCitiesCount) {
        KQLogDefault(YBLogForCategory(0), "Cannot add city: the maximum of %lld cities is reached",
                     static_cast<long long>(kMaxAllowedCitiesCount));
        return;
    }
    auto coordinate = location->coordinate();
    auto city = City::initWithNameLatitudeLongitude(location->displayName(), coordinate.latitude, coordinate.longitude);
    city->setTimeZone(location->timeZone());
    city->setWeatherLocation(location);
    addAndUpdateViewsForCity(city);
}

void YBContainerViewController::cardCollectionViewControllerDidFinishReorder(YBCardCollectionViewController&)
{
    saveStateToDisk();
    _notifyOfCityListPrefChange();
    // Makes up for what setCitiesReloadUI held back during the drag. The cities are set before the
    // reload so that it draws the new list, and each flag is cleared so that the next reorder
    // starts afresh.
    if (shouldSetCardCitiesAfterReorder_) {
        cardController_->setCities(cities_);
        shouldSetCardCitiesAfterReorder_ = false;
    }
    if (shouldReloadCardCitiesAfterReorder_) {
        cardController_->reloadData();
        shouldReloadCardCitiesAfterReorder_ = false;
    }
}

// MARK: - Updates

void YBContainerViewController::_startUpdateTimer()
{
    // Stopping first leaves one timer at most, however often this is called. The next refresh is
    // then a full hour, 3600 seconds, from the latest start.
    _stopUpdateTimer();
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    updateTimer_ = KQTimer::scheduledTimer(3600, true, [weak](const KQTimerRef&) {
        if (auto self = weak.lock()) self->updateAllCities();
    });
}

void YBContainerViewController::_stopUpdateTimer()
{
    if (updateTimer_) updateTimer_->invalidate();
    updateTimer_ = nullptr;
}

CityList YBContainerViewController::nonLocalCities() const
{
    CityList out;
    for (const auto& city : cities_)
        if (!city->isLocalWeatherCity()) out.push_back(city);
    return out;
}

void YBContainerViewController::updateNonLocalCities(bool)
{
    // The local city is left out because its weather depends on the device's position and is
    // updated through the location updater.
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCities(nonLocalCities());
    auto active = pageController_->activeCity();
    if (active && !active->isLocalWeatherCity()) active->update();
}

void YBContainerViewController::updateAllCities() { updateNonLocalCities(false); }

void YBContainerViewController::reloadFailedCities() { updateNonLocalCities(true); }

// Cancels whatever the shared updater is doing, so the completion reports on this request. An
// empty completion is accepted.
void YBContainerViewController::updateUserCitiesWithCompletion(
    std::function<void(const CityList&, const KQErrorRef&)> completion)
{
    auto updater = WeatherCityUpdater::sharedCityUpdater();
    updater->cancel();
    updater->updateWeatherForCitiesWithCompletionHandler(
        nonLocalCities(), [completion = std::move(completion)](const CityList& cities, const KQErrorRef& error) {
            if (completion) completion(cities, error);
        });
}

void YBContainerViewController::cityDidUpdateWeather(const std::shared_ptr<City>& city)
{
    KQLogDefault(YBLogForCategory(0), "City:%{private}@ did update weather, now updating UI for it", city->name());
    // Fresh weather starts the hour again, so the timer fires 3600 seconds after the last city
    // that came in and not shortly after a refresh.
    _startUpdateTimer();
    KQLogDefault(YBLogForCategory(0), "Updating city: %{private}@ page UI", city->name());
    pageController_->updateUIForCity(city);
    KQLogDefault(YBLogForCategory(0), "Updating city: %{private}@ card UI", city->name());
    cardController_->updateUIForCity(city);
}

void YBContainerViewController::cityFailedToUpdateWithError(const std::shared_ptr<City>& city, const KQErrorRef& error)
{
    KQLogError(YBLogForCategory(4), "Error updating '%{private}@': %@", city->name(), error ? error->description() : "");
}

void YBContainerViewController::suspend()
{
    // The picker is closed without animation, since the app is about to leave the screen. resume
    // starts the timer again.
    hideLocationPickerAnimatedCompletion(false, {});
    _stopUpdateTimer();
}

void YBContainerViewController::resume()
{
    // The stored data of the local city is taken over first, so the screen shows it while the
    // requests for the other cities are still running.
    reloadLocalCity();
    updateAllCities();
    _startUpdateTimer();
}

void YBContainerViewController::refreshForLocaleChange()
{
    // Requests started under the old locale are dropped before the new ones go out at the end. In
    // between, the views redraw the data they have with the new settings.
    WeatherCityUpdater::sharedCityUpdater()->cancel();
    pageController_->reloadData();
    cardController_->reloadData();
    for (const auto& city : cities_) city->setUpdateTime(std::nullopt);
    updateAllCities();
    _startUpdateTimer();
}

void YBContainerViewController::_reachabilityChanged(const KQDictionary& userInfo)
{
    KQValue flag = userInfo.get(KQValue(KQNetworkReachabilityReachableKey));
    // A report without a boolean flag is ignored and leaves the remembered state unchanged.
    if (!flag.isBool()) return;
    bool reachable = flag.boolValue();
    // Stores the new state and reads the old one in a single step. Only a change from unreachable
    // to reachable counts: of the reports yes, no, yes, yes the third alone starts a reload.
    if (lastReachable().exchange(reachable) != reachable && reachable) {
        reloadFailedCities();
        if (locationServicesOn() && preferences_->isLocalWeatherEnabled())
            WeatherLocationManager::sharedWeatherLocationManager()->forceLocationUpdate();
    }
    // The picker tells the user when its search cannot reach the network.
    if (cityPickerViewController_) cityPickerViewController_->setNetworkReachable(reachable);
}

// MARK: - The local city

std::shared_ptr<City> YBContainerViewController::displayedLocalWeatherCity() const
{
    bool enabled = preferences_->isLocalWeatherEnabled();
    KQLogDebug(YBLogForCategory(4), "preference isLocalWeatherEnabled=%{public}@", std::string(enabled ? "YES" : "NO"));
    if (!enabled) return nullptr;
    // Has to precede the look at the first entry, which an empty list does not have. The local
    // city is sought at index 0 only, where addLocalWeatherCityIfNeeded puts it.
    if (cities_.empty()) return nullptr;
    KQLogDebug(YBLogForCategory(4), "First city = %{private}@, isLocalWeatherCity = %{public}@", cities_[0]->name(),
               std::string(cities_[0]->isLocalWeatherCity() ? "YES" : "NO"));
    return cities_[0]->isLocalWeatherCity() ? cities_[0] : nullptr;
}

void YBContainerViewController::reloadLocalCity()
{
    KQLogDebug(YBLogForCategory(4), "%s", "-[YBContainerViewController reloadLocalCity]");
    if (!preferences_->isLocalWeatherEnabled()) return;
    auto shown = displayedLocalWeatherCity();
    auto candidate = preferences_->localWeatherCity();
    if (shown)
        KQLogDebug(YBLogForCategory(4), "currentLocalCity=%{private}@, dayForecast=%lld, hourlyForecast=%lld, updateTime=%@",
                   shown->name(), static_cast<long long>(shown->dayForecasts().size()),
                   static_cast<long long>(shown->hourlyForecasts().size()),
                   shown->updateTime() ? shown->updateTime()->description() : std::string("(none)"));
    if (candidate)
        KQLogDebug(YBLogForCategory(4),
                   "newLocalCityCandidate=%{private}@, dayForecast=%lld, hourlyForecast=%lld, updateTime=%@",
                   candidate->name(), static_cast<long long>(candidate->dayForecasts().size()),
                   static_cast<long long>(candidate->hourlyForecasts().size()),
                   candidate->updateTime() ? candidate->updateTime()->description() : std::string("(none)"));
    // This method refreshes a local city that is already shown. Adding or removing one is left to
    // setLocalWeatherEnabled.
    if (!shown || !candidate) return;
    if (shown->locationID() != candidate->locationID() || shown->weatherDataAge() == 2) {
        // The data is copied into the existing City object, so the controllers go on holding the
        // right one. If the location ID still differs after that, the name, the ID and the
        // position are carried over too.
        shown->populateWithDataFromCity(*candidate);
        if (shown->locationID() != candidate->locationID()) {
            shown->setName(candidate->name());
            shown->setLocationID(candidate->locationID());
            shown->setCoordinate(candidate->latitude(), candidate->longitude());
            shown->setLocation(candidate->location());
        }
        pageController_->updateUIForCity(shown);
        cardController_->updateUIForCity(shown);
    }
}

void YBContainerViewController::setLocalWeatherEnabled(bool enabled)
{
    // Worked out before the list is touched. If the first city is local and true comes in, nothing
    // changes; an empty list changes only when the switch goes on.
    bool changed = cities_.empty() ? enabled : cities_[0]->isLocalWeatherCity() != enabled;
    std::weak_ptr<YBPageCollectionViewController> page = pageController_;
    // Passed on to run after the list has changed. It holds the page controller weakly, as that
    // one can be replaced when the split view separates.
    auto block = [page] {
        if (auto p = page.lock()) {
            p->reloadData();
            p->resetTabScrollIndicator();
        }
    };
    if (enabled) {
        addLocalWeatherCityIfNeeded(block);
    } else if (!cities_.empty() && cities_[0]->isLocalWeatherCity()) {
        deleteCityAnimateCompletion(cities_[0], false, block);
    }
    // Only a real change is saved and sent on to other processes, so a repeated call with the same
    // value stays silent.
    if (changed) {
        saveStateToDisk();
        KQDistributedNotificationCenter::defaultCenter().postNotificationName(
            kWeatherPrefAppToPrefsDidUpdate, KQDistributedNotificationCenter::processName(), {}, true);
    }
}

void YBContainerViewController::addLocalWeatherCityIfNeeded(std::function<void()> completion)
{
    // A local city already at the front means there is nothing to add, and the completion is not
    // run in this case.
    if (!cities_.empty() && cities_[0]->isLocalWeatherCity()) return;
    auto local = City::init();
    local->setIsLocalWeatherCity(true);
    // The stored local city supplies a name, a position and its last weather, so the new card has
    // content before the update started below brings fresh data.
    if (auto stored = preferences_->localWeatherCity()) {
        local->setName(stored->name());
        local->setLocationID(stored->locationID());
        local->setCoordinate(stored->latitude(), stored->longitude());
        local->populateWithDataFromCity(*stored);
    }
    local->update();
    // Remembered as a city and not as an index, because the insertion at the front moves each
    // position up by one.
    auto remembered = pageController_->activeCity();
    CityList copy = cities_;
    copy.insert(copy.begin(), local);
    bool trimmed = static_cast<int64_t>(copy.size()) > kMaxAllowedCitiesCount;
    if (trimmed) copy.pop_back();
    // Assigned before the batch starts, so the update method can see which controllers still hold
    // the old list.
    cities_ = copy;
    auto last = static_cast<int64_t>(copy.size());
    std::weak_ptr<YBContainerViewController> weak = kq::weakSelf(this);
    _updateCollectionViewsForChangeCompletion(
        [weak, copy, trimmed, last](UXCollectionView& view) {
            auto self = weak.lock();
            if (!self) return;
            // Each view's own controller gets the list inside that view's batch, which keeps the
            // item count in step with the insertion and deletion reported below.
            if (auto controller = self->controllerForCollectionView(view)) controller->setCities(copy);
            view.insertItemsAtIndexPaths({{0, 0}});
            // Deletions count positions as they were before the batch. With a limit of 20, say, a
            // full list has items 0 to 19; the trimmed copy again has 20 entries, so last - 1 is
            // 19, the old last city that was pushed out.
            if (trimmed) view.deleteItemsAtIndexPaths({{0, last - 1}});
        },
        [weak, remembered, completion = std::move(completion)](bool) {
            auto self = weak.lock();
            if (self && remembered) self->setActiveCity(remembered);
            if (completion) completion();
        });
    // Controllers whose view was not updated hold the list too.
    pageController_->setCities(cities_);
}

void YBContainerViewController::_updateLocalWeather()
{
    if (auto local = displayedLocalWeatherCity()) local->localWeatherDidBeginUpdate();
}

void YBContainerViewController::updateLocalCityWithCompletion(std::function<void(const KQErrorRef&)> completion)
{
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    // Each way out of this method goes through this block, so location tracking is switched off
    // whether the update succeeded, failed or was not needed.
    auto finish = [manager, completion](const KQErrorRef& error) {
        KQLogDefault(YBLogForCategory(4), "In updateLocalCityWithCompletion, setting location tracking to be inactive");
        manager->setLocationTrackingActive(false);
        if (completion) completion(error);
    };
    auto updater = WeatherLocationUpdater::sharedLocationUpdater();
    bool authorised = locationServicesOn() && manager->localWeatherAuthorized();
    if (!authorised) {
        KQLogDefault(YBLogForCategory(4), "Local weather not authorized");
        auto current = updater->currentCity();
        // Without permission the caller gets error 3, together with the location ID of the
        // updater's current city when there is one.
        finish(KQError::make(kWeatherErrorDomain, 3,
                             current ? KQDictionary{{KQValue("City"), KQValue(current->locationID())}} : KQDictionary{}));
        return;
    }
    // Local weather that is still fresh counts as success: the completion gets no error and no
    // position is requested.
    if (!manager->isLocalStaleOrOutOfDate()) {
        finish(nullptr);
        return;
    }
    // An earlier request is dropped before tracking is made ready, so the result reported belongs
    // to this call.
    updater->cancel();
    KQLogDefault(YBLogForCategory(4), "In updateLocalCityWithCompletion, setting location tracking ready");
    manager->setLocationTrackingReadyActivelyTrackingWatchExtension(true, true, false);
    manager->forceLocationUpdate();
    // Tries three sources in turn: the city the updater already knows, then the device's position
    // together with the displayed local city. If neither is there, no request can be made and
    // error 4 is reported.
    if (auto current = updater->currentCity()) {
        current->setIsRequestedByFrameworkClient(false);
        updater->updateWeatherForCitiesWithCompletionHandler({current}, finish);
    } else if (auto location = manager->location(); location && displayedLocalWeatherCity()) {
        KQLogDefault(YBLogForCategory(4), "In updateLocalCityWithCompletion, location is: %{private}@", location->description());
        updater->updateWeatherForLocationCity(location, displayedLocalWeatherCity(), finish);
    } else {
        finish(KQError::make(kWeatherErrorDomain, 4));
    }
}

KQ_REGISTER_CLASS(YBContainerViewController)
