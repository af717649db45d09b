/*
 * Ties the card list, the pages, the city picker, the split view and the weather updater together
 * by being the delegate of them all. Requests from the child controllers arrive as overrides, and
 * the inline ones mostly forward to the same index-based methods that outside callers use, so a
 * tap and a direct call take one path. The city list is held here and read through cities(), while
 * the active city is kept by the page controller and only passed through. The page and card
 * controllers must therefore be set before the accessors that go through them are used. Work that
 * may finish later takes a completion, which is often passed empty.
 */
#pragma once

// The city list container: owns the list, hands it to the pages and the card
// list, and is the one place where cities are loaded, added, deleted,
// exchanged, saved and announced; it schedules the weather updates and keeps
// the local city. It shows the list as a split view: the card list in a
// navigation controller beside the pages, or, collapsed (a phone, a compact
// width), one of them at a time with the pages pushed on the card list; and
// it presents and dismisses the city picker.

#include <functional>
#include <memory>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherURLHandler.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXSplitViewController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "weather/shell/YBCollectionControllers.h"
#include "weather/shell/YBCardCollectionViewController.h"
#include "weather/shell/YBCityPickerPresentation.h"
#include "weather/shell/YBCollectionViewTransitionManager.h"
#include "weather/shell/YBPageCollectionViewController.h"

// Declared ahead because the delegate below takes the container by reference and the container in
// turn holds the delegate.
class YBContainerViewController;

class YBContainerViewControllerDelegate {
public:
    virtual ~YBContainerViewControllerDelegate() = default;
    // The empty body makes this optional: a delegate that does not override it simply ignores the
    // request. The container passes itself, so one delegate can tell several containers apart.
    virtual void containerViewControllerRebuildViewControllerHierarchyForTraitCollection(YBContainerViewController&) {}
};

// "com.orvane.weather.WeatherCityListPrefsChangedNotification"
extern const char* const YBCityListPrefsChangedNotification;

class YBContainerViewController : public UXViewController,
                                  public WeatherCityUpdaterDelegate,
                                  public WeatherCityContainer,
                                  public YBPageCollectionViewControllerDelegate,
                                  public YBCardCollectionViewControllerDelegate,
                                  public UXSplitViewControllerDelegate,
                                  public UXNavigationControllerDelegate,
                                  public YBCollectionViewTransitionDelegate,
                                  public YBCityPickerPresenter,
                                  public UXInterfaceOrientationSource {
    KQ_CLASS(YBContainerViewController, UXViewController)

public:
    using ChangeBlock = std::function<void(UXCollectionView& collectionView)>;
    using AnimatePredicate = std::function<bool(UXCollectionView& collectionView)>;

    static std::shared_ptr<YBContainerViewController> init();
    static std::shared_ptr<YBContainerViewController> initWithPreferences(std::shared_ptr<WeatherPreferences> preferences);
    ~YBContainerViewController() override;

    // Gives a null pointer once the delegate has been destroyed or when none was set, so test the
    // result before calling through it. Holding the returned pointer keeps the delegate alive for
    // the length of the call.
    std::shared_ptr<YBContainerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Kept weakly, so the caller must own the delegate elsewhere. One passed as a temporary with
    // no other owner is gone as soon as the statement ends.
    void setDelegate(const std::shared_ptr<YBContainerViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // This and the similar getters return a reference to the member itself, not a copy. Copy the
    // shared pointer if it has to survive a later call to the setter.
    const std::shared_ptr<YBPageCollectionViewController>& pageController() const { return pageController_; }
    const std::shared_ptr<YBCardCollectionViewController>& cardController() const { return cardController_; }
    const std::shared_ptr<YBCollectionViewTransitionManager>& transitionManager() const { return transitionManager_; }
    const std::shared_ptr<WeatherPreferences>& preferences() const { return preferences_; }
    // Refers to the live list, so a loop that adds, deletes or exchanges cities as it goes should
    // run over a copy.
    const CityList& cities() const override { return cities_; }
    const std::shared_ptr<UXSplitViewController>& splitViewController() const { return splitViewController_; }
    // Looked up through the card controller at each call instead of being stored, so it follows
    // that controller when it is replaced. The card controller must be set.
    std::shared_ptr<UXNavigationController> cardNavigationController() const { return cardController_->navigationController(); }
    const std::shared_ptr<YBCityPickerViewController>& cityPickerViewController() const { return cityPickerViewController_; }
    const std::shared_ptr<UXNavigationController>& cityPickerNavigationController() const
    {
        return cityPickerNavigationController_;
    }
    bool performedInitialCityLoad() const { return performedInitialCityLoad_; }
    bool hasViewAppeared() const { return hasViewAppeared_; }
    const KQTimerRef& updateTimer() const { return updateTimer_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const;
    int64_t preferredStatusBarStyle() const override { return 1; }
    bool prefersStatusBarHidden() const override;
    static bool _shouldForwardViewWillTransitionToSize() { return true; }
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    // The toolkit tells of trait changes after the fact: the display mode follows there.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    // Structure and modes.
    void setPageController(const std::shared_ptr<YBPageCollectionViewController>& controller);
    void setCardController(const std::shared_ptr<YBCardCollectionViewController>& controller);
    void setSplitViewController(const std::shared_ptr<UXSplitViewController>& controller);
    bool isValidPhoneDeviceWithSize(GRSize size) const;
    bool _splitViewIsCollapsed() const;
    void _updateOverrideTraitCollectionWithSize(GRSize size);
    void _updateSplitViewPreferredDisplayMode();
    void _prepareToShowPageViewControllerForInitialAppSetup();
    // The pages' list button arrives here with an empty completion. Calling an empty std::function
    // throws std::bad_function_call, so the completion has to be tested before it is run.
    void showCardListFromCityAtIndexAnimatedCompletion(int64_t index, bool animated, std::function<void()> completion);
    // Card taps reach this through the two show-city overrides below, also with an empty
    // completion, so the same test is needed here.
    void showPageForCityAtIndexAnimatedCompletion(int64_t index, bool animated, std::function<void()> completion) override;
    void showLocationPickerAnimated(bool animated);
    void hideLocationPickerAnimatedCompletion(bool animated, std::function<void()> completion);
    // Collapsed: the card list is the top of its navigation controller; else it is always on screen.
    bool isShowingCardList() const;
    // The pointer is the whole test. It has to be reset when the picker goes away, or the
    // container keeps reporting a picker that is no longer there.
    bool isShowingCityPicker() const { return cityPickerViewController_ != nullptr; }

    // The list.
    void loadCities();
    // Forwards with reload false. A caller that wants the interface reloaded as well uses the
    // two-argument form with true.
    void setCities(CityList cities) { setCitiesReloadUI(std::move(cities), false); }
    void setCitiesReloadUI(CityList cities, bool reload);
    void saveStateToDisk();
    void _notifyOfCityListPrefChange();
    void discardOldData();
    void purgeTransientCities();
    void reloadCities();
    void reloadCitiesFromPrefs();
    void reloadCitiesAfterExternalAddition();
    void addAndUpdateViewsForCity(const std::shared_ptr<City>& city) override;
    void deleteCity(const std::shared_ptr<City>& city) { deleteCityAnimateCompletion(city, true, {}); }
    void deleteCityAnimateCompletion(const std::shared_ptr<City>& city, bool animate, std::function<void()> completion);
    // An index is a position in the list at the time of the call, and a deletion shifts those
    // after it. To delete positions 1 and 3 of five cities, take 3 first: deleting 1 first would
    // move the city at 3 to 2, and the second call would hit its neighbour.
    void deleteCityAtIndex(int64_t index) { _deleteCityAtIndexAnimateCompletion(index, true, {}); }
    void _deleteCityAtIndexAnimateCompletion(int64_t index, bool animate, std::function<void()> completion);
    // Asks for the save at once, unlike exchanges coming from the card list, which pass false.
    void exchangeCityAtIndexWithCityAtIndex(int64_t a, int64_t b) { _exchangeCityAtIndexWithCityAtIndexSaveImmediately(a, b, true); }
    void _exchangeCityAtIndexWithCityAtIndexSaveImmediately(int64_t a, int64_t b, bool save);
    // The change block is handed the collection view to work on, so one block can serve both the
    // cards and the pages. Keep edits to the city list out of it, since they would be repeated for
    // each view it is run on.
    void _updateCollectionViewsForChangeCompletion(ChangeBlock change, std::function<void(bool)> completion);
    // The predicate also receives the view, so whether to animate can be decided separately for
    // each one.
    void _updateCollectionViewsForChangeShouldAnimateBlockCompletion(ChangeBlock change, AnimatePredicate animate,
                                                                    std::function<void(bool)> completion);
    // Leads from a view back to its controller, which a change block or predicate needs because it
    // is given only the view.
    std::shared_ptr<YBAbstractCollectionViewController> controllerForCollectionView(const UXCollectionView& view) const;
    // The active city is not stored in the container, so there is no second copy to keep in step
    // with the pages. These pass-throughs dereference the page controller without a test, so it
    // must be set first.
    void setActiveCity(const std::shared_ptr<City>& city) { pageController_->setActiveCity(city); }
    // (the card list's and the picker's requests, and the pages' list button, are below)
    std::shared_ptr<City> activeCity() const { return pageController_->activeCity(); }
    void setActiveCityIndex(int64_t index) { pageController_->setActiveCityIndex(index); }
    void cityPickerViewControllerDidPickLocation(const std::shared_ptr<WeatherLocation>& location) override;
    void cityPickerViewControllerHideLocationPickerAnimatedCompletion(bool animated, std::function<void()> completion) override
    {
        // The completion was taken by value, so moving it hands it on without copying whatever it
        // has captured.
        hideLocationPickerAnimatedCompletion(animated, std::move(completion));
    }
    void cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(YBCardCollectionViewController&, int64_t a,
                                                                        int64_t b) override
    {
        // Save is false because one drag can lead to several exchanges. The end of the drag is
        // reported separately, through cardCollectionViewControllerDidFinishReorder.
        _exchangeCityAtIndexWithCityAtIndexSaveImmediately(a, b, false);
    }
    void cardCollectionViewControllerDeleteCityAtIndex(YBCardCollectionViewController&, int64_t index) override
    {
        deleteCityAtIndex(index);
    }
    void cardCollectionViewControllerDidFinishReorder(YBCardCollectionViewController& controller) override;
    void cardCollectionViewControllerShowCityAtIndex(YBCardCollectionViewController&, int64_t index) override
    {
        // This form has no animation flag and always animates; the variant below passes on the
        // caller's choice.
        showPageForCityAtIndexAnimatedCompletion(index, true, {});
    }
    void cardCollectionViewControllerShowCityAtIndexAnimated(YBCardCollectionViewController&, int64_t index,
                                                             bool animated) override
    {
        showPageForCityAtIndexAnimatedCompletion(index, animated, {});
    }
    void cardCollectionViewControllerShowCityPickerAnimated(YBCardCollectionViewController&, bool animated) override
    {
        showLocationPickerAnimated(animated);
    }
    // The end of a preview in the card list concerns the pages too: they reset their asset loader
    // delegate, with the container as the link between the two.
    void cardCollectionViewControllerPreviewDidDismiss() override { pageController_->resetAssetLoaderDelegate(); }
    // An empty optional can be told apart from a dictionary without entries, so check for a value
    // before reading it.
    std::optional<KQDictionary> _cityOverrides() const;
    // The pages count with unsigned indices and the container with signed ones, hence the cast. A
    // request from page 2 becomes showCardListFromCityAtIndexAnimatedCompletion(2, true, {}).
    void pageCollectionViewControllerShowCardListFromCityAtIndex(YBPageCollectionViewController&, uint64_t index) override
    {
        showCardListFromCityAtIndexAnimatedCompletion(int64_t(index), true, {});
    }

    // Navigation and split view.
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                           const std::shared_ptr<UXViewController>& shown,
                                                           bool animated) override;
    bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& secondary,
        const std::shared_ptr<UXViewController>& primary) override;
    // The reverse of the collapse above. The same page and card controllers serve both layouts, so
    // a change to how one callback arranges them has to be matched in the other.
    std::shared_ptr<UXViewController> splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& primary) override;
    bool splitViewControllerShowDetailViewControllerSender(UXSplitViewController& splitView,
                                                          const std::shared_ptr<UXViewController>& controller,
                                                          const std::shared_ptr<KQObject>& sender) override;
    UXSplitViewControllerDisplayMode targetDisplayModeForActionInSplitViewController(UXSplitViewController& splitView) override;

    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to) override;
    // Receives the animation controller picked for the same navigation, so the answer can depend
    // on which transition is about to run.
    std::shared_ptr<UXViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UXNavigationController& navigationController,
        const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animationController) override;
    bool collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(YBCollectionViewTransitionManager& manager,
                                                                                    int64_t index,
                                                                                    UXPinchGestureRecognizer& pinch) override;

    // Updates.
    void _startUpdateTimer();
    // There is room for one timer handle. Starting again while a timer still runs would overwrite
    // the handle needed to stop the first.
    void _stopUpdateTimer();
    void updateAllCities();
    void reloadFailedCities();
    // Both arguments reach the completion by reference, so code that needs them after it returns
    // should copy them.
    void updateUserCitiesWithCompletion(std::function<void(const CityList&, const KQErrorRef&)> completion);
    void cityDidUpdateWeather(const std::shared_ptr<City>& city) override;
    void cityFailedToUpdateWithError(const std::shared_ptr<City>& city, const KQErrorRef& error) override;
    void suspend();
    void resume();
    void refreshForLocaleChange();
    void _reachabilityChanged(const KQDictionary& userInfo);

    // The local city.
    std::shared_ptr<City> displayedLocalWeatherCity() const;
    void reloadLocalCity();
    void setLocalWeatherEnabled(bool enabled);
    void addLocalWeatherCityIfNeeded(std::function<void()> completion);
    void _updateLocalWeather();
    void updateLocalCityWithCompletion(std::function<void(const KQErrorRef&)> completion);

protected:
    // Protected, so outside code gets a container from init or initWithPreferences, both of which
    // return a shared pointer, while subclasses can still be built. The constructor itself creates
    // no controllers: the pointers start out null.
    YBContainerViewController() = default;

private:
    void updateNonLocalCities(bool activeOnlyWhenThere);
    void _makeTransitionManagerIfNeeded();
    // The next navigation runs the manager's transition of `mode` about the city at `index`.
    void _armTransition(uint64_t mode, int64_t index, bool animated, std::function<void()> completion);
    // The saved showing-card-list flag, not counted when launched for a test.
    bool showingCardListSaved() const;
    // Returned by value, so adding to or removing from the result leaves the container's own list
    // as it was.
    CityList nonLocalCities() const;

    // This mark and the next are plain flags, so several requests during one reorder merge into a
    // single piece of work afterwards.
    bool shouldReloadCardCitiesAfterReorder_ = false;
    bool shouldSetCardCitiesAfterReorder_ = false;
    bool performedInitialCityLoad_ = false;
    bool hasViewAppeared_ = false;
    // Weak, so a delegate that owns the container does not form a cycle that would keep both
    // alive.
    std::weak_ptr<YBContainerViewControllerDelegate> delegate_;
    std::shared_ptr<YBPageCollectionViewController> pageController_;
    std::shared_ptr<YBCardCollectionViewController> cardController_;
    std::shared_ptr<YBCollectionViewTransitionManager> transitionManager_;
    CityList cities_;
    KQTimerRef updateTimer_;
    std::shared_ptr<WeatherPreferences> preferences_;
    std::shared_ptr<UXSplitViewController> splitViewController_;
    // Set and clear this together with the navigation controller below. isShowingCityPicker()
    // looks only at this one, so clearing just the other leaves it answering true.
    std::shared_ptr<YBCityPickerViewController> cityPickerViewController_;
    std::shared_ptr<UXNavigationController> cityPickerNavigationController_;
    // Holds an object alive without this header naming its type. A shared_ptr<void> remembers the
    // deleter it was made with, so the object is still destroyed properly. Nothing can be called
    // through it without a cast.
    std::shared_ptr<void> pickerDelegate_;
    uint64_t reachabilityToken_ = 0;
    KQObserverToken trackingObserver_;
};

// The process-wide last known reachability (starts reachable).
namespace YBReachabilityTesting {
// The reachability state belongs to the process and outlives any one container. Without a reset
// between tests, an unreachable state left by one would carry over into the next.
void reset();
}
