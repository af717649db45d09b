#pragma once

// The city list container: owns the list, hands it to the pages and the card
// list, and is the one place where cities are loaded, added, deleted,
// exchanged, saved and announced; it schedules the weather updates and keeps
// the local city.

#include <functional>
#include <memory>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherKit.h"
#include "platform/notify/KQNotificationCenter.h"
#include "weather/shell/YBCollectionControllers.h"
#include "weather/shell/YBCardCollectionViewController.h"
#include "weather/shell/YBCollectionViewTransitionManager.h"
#include "weather/shell/YBPageCollectionViewController.h"

class YBContainerViewController;

class YBContainerViewControllerDelegate {
public:
    virtual ~YBContainerViewControllerDelegate() = default;
    virtual void containerViewControllerRebuildViewControllerHierarchyForTraitCollection(YBContainerViewController&) {}
};

// "com.orvane.weather.WeatherCityListPrefsChangedNotification"
extern const char* const YBCityListPrefsChangedNotification;

class YBContainerViewController : public UXViewController,
                                  public WeatherCityUpdaterDelegate,
                                  public YBPageCollectionViewControllerDelegate,
                                  public YBCardCollectionViewControllerDelegate {
    KQ_CLASS(YBContainerViewController, UXViewController)

public:
    using ChangeBlock = std::function<void(UXCollectionView& collectionView)>;
    using AnimatePredicate = std::function<bool(UXCollectionView& collectionView)>;

    static std::shared_ptr<YBContainerViewController> init();
    static std::shared_ptr<YBContainerViewController> initWithPreferences(std::shared_ptr<WeatherPreferences> preferences);
    ~YBContainerViewController() override;

    std::shared_ptr<YBContainerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBContainerViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<YBPageCollectionViewController>& pageController() const { return pageController_; }
    const std::shared_ptr<YBCardCollectionViewController>& cardController() const { return cardController_; }
    const std::shared_ptr<YBCollectionViewTransitionManager>& transitionManager() const { return transitionManager_; }
    const std::shared_ptr<WeatherPreferences>& preferences() const { return preferences_; }
    const CityList& cities() const { return cities_; }
    bool performedInitialCityLoad() const { return performedInitialCityLoad_; }
    bool hasViewAppeared() const { return hasViewAppeared_; }
    const KQTimerRef& updateTimer() const { return updateTimer_; }

    void viewDidLoad() override;
    // The pages fill the container.
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // The list.
    void loadCities();
    void setCities(CityList cities) { setCitiesReloadUI(std::move(cities), false); }
    void setCitiesReloadUI(CityList cities, bool reload);
    void saveStateToDisk();
    void _notifyOfCityListPrefChange();
    void discardOldData();
    void purgeTransientCities();
    void reloadCities();
    void reloadCitiesFromPrefs();
    void reloadCitiesAfterExternalAddition();
    void addAndUpdateViewsForCity(const std::shared_ptr<City>& city);
    void deleteCity(const std::shared_ptr<City>& city) { deleteCityAnimateCompletion(city, true, {}); }
    void deleteCityAnimateCompletion(const std::shared_ptr<City>& city, bool animate, std::function<void()> completion);
    void deleteCityAtIndex(int64_t index) { _deleteCityAtIndexAnimateCompletion(index, true, {}); }
    void _deleteCityAtIndexAnimateCompletion(int64_t index, bool animate, std::function<void()> completion);
    void exchangeCityAtIndexWithCityAtIndex(int64_t a, int64_t b) { _exchangeCityAtIndexWithCityAtIndexSaveImmediately(a, b, true); }
    void _exchangeCityAtIndexWithCityAtIndexSaveImmediately(int64_t a, int64_t b, bool save);
    void _updateCollectionViewsForChangeCompletion(ChangeBlock change, std::function<void(bool)> completion);
    void _updateCollectionViewsForChangeShouldAnimateBlockCompletion(ChangeBlock change, AnimatePredicate animate,
                                                                    std::function<void(bool)> completion);
    std::shared_ptr<YBAbstractCollectionViewController> controllerForCollectionView(const UXCollectionView& view) const;
    void setActiveCity(const std::shared_ptr<City>& city) { pageController_->setActiveCity(city); }
    std::shared_ptr<City> activeCity() const { return pageController_->activeCity(); }
    void setActiveCityIndex(int64_t index) { pageController_->setActiveCityIndex(index); }
    void cityPickerViewControllerDidPickLocation(const std::shared_ptr<WeatherLocation>& location);
    void cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(int64_t a, int64_t b) override
    {
        _exchangeCityAtIndexWithCityAtIndexSaveImmediately(a, b, false);
    }
    void cardCollectionViewControllerDeleteCityAtIndex(int64_t index) override { deleteCityAtIndex(index); }
    void cardCollectionViewControllerDidFinishReorder() override;
    // Showing the page lands with the container's layout: the city becomes active and the list leaves.
    void cardCollectionViewControllerShowCityAtIndex(YBCardCollectionViewController&, int64_t index) override
    {
        setActiveCityIndex(index);
        showingCardList_ = false;
    }
    void cardCollectionViewControllerShowCityAtIndexAnimated(YBCardCollectionViewController& controller, int64_t index,
                                                             bool) override
    {
        cardCollectionViewControllerShowCityAtIndex(controller, index);
    }
    void cardCollectionViewControllerShowCityPickerAnimated(YBCardCollectionViewController&, bool animated) override
    {
        showCityPickerAnimated(animated);
    }
    void cardCollectionViewControllerPreviewDidDismiss() override { pageController_->resetAssetLoaderDelegate(); }
    std::optional<KQDictionary> _cityOverrides() const;

    // Showing the card list and the picker land with the container's layout; recorded here.
    void showCardListFromIndexAnimated(int64_t index, bool animated);
    void pageCollectionViewControllerShowCardListFromCityAtIndex(YBPageCollectionViewController&, uint64_t index) override
    {
        showCardListFromIndexAnimated(int64_t(index), true);
    }
    void showCityPickerAnimated(bool animated);
    void hideCityPickerAnimatedCompletion(bool animated, std::function<void()> completion);
    bool isShowingCardList() const { return showingCardList_; }
    bool isShowingCityPicker() const { return showingPicker_; }
    int _cardListShows() const { return cardListShows_; }

    // Updates.
    void _startUpdateTimer();
    void _stopUpdateTimer();
    void updateAllCities();
    void reloadFailedCities();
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
    YBContainerViewController() = default;

private:
    void updateNonLocalCities(bool activeOnlyWhenThere);
    CityList nonLocalCities() const;

    bool shouldReloadCardCitiesAfterReorder_ = false;
    bool shouldSetCardCitiesAfterReorder_ = false;
    bool performedInitialCityLoad_ = false;
    bool hasViewAppeared_ = false;
    std::weak_ptr<YBContainerViewControllerDelegate> delegate_;
    std::shared_ptr<YBPageCollectionViewController> pageController_;
    std::shared_ptr<YBCardCollectionViewController> cardController_;
    std::shared_ptr<YBCollectionViewTransitionManager> transitionManager_;
    CityList cities_;
    KQTimerRef updateTimer_;
    std::shared_ptr<WeatherPreferences> preferences_;
    bool showingCardList_ = false;
    bool showingPicker_ = false;
    int cardListShows_ = 0;
    uint64_t reachabilityToken_ = 0;
    KQObserverToken trackingObserver_;
};

// The process-wide last known reachability (starts reachable).
namespace YBReachabilityTesting {
void reset();
}
