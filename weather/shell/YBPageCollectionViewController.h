#pragma once

// The saved cities one per full-screen page, side by side in a horizontally
// paging collection view, over one shared condition background and under the
// bottom toolbar (divider, page indicator, list and logo buttons); it keeps
// the viewed city's user activity current.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherPageBackground.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXUserActivity.h"
#include "weather/shell/YBCollectionControllers.h"
#include "weather/shell/YBPageLayouts.h"
#include "weather/shell/YBTouchButton.h"

class YBPageCollectionViewController;

class YBPageCollectionViewControllerDelegate {
public:
    virtual ~YBPageCollectionViewControllerDelegate() = default;
    virtual void pageCollectionViewControllerShowCardListFromCityAtIndex(YBPageCollectionViewController& controller,
                                                                         uint64_t index) = 0;
};

// The 80 entries the simulation steps through, a new list each call.
std::vector<std::string> _YBDebugSupportedFlintaConditions();

// Stress tool of internal builds: every 0.1 s it asks the asset loader for ten random condition
// animations. Nothing in the app makes one.
class YBFenwaCrasher : public KQObject {
    KQ_CLASS(YBFenwaCrasher, KQObject)

public:
    static std::shared_ptr<YBFenwaCrasher> init();
    void parseRandomFile();
    const KQTimerRef& timer() const { return timer_; }

protected:
    YBFenwaCrasher() = default;

private:
    KQTimerRef timer_;
};

// Trace points of a scroll starting from rest and of a scroll ending.
inline constexpr uint32_t kYBTraceScrollBegan = 0x2B35000C;
inline constexpr uint32_t kYBTraceScrollEnded = 0x2B350010;

class YBPageCollectionViewController : public YBAbstractCollectionViewController,
                                       public UXScrollViewDelegate,
                                       public UXGestureRecognizerDelegate,
                                       public WeatherAssetLoaderDelegate {
    KQ_CLASS(YBPageCollectionViewController, YBAbstractCollectionViewController)

public:
    static std::shared_ptr<YBPageCollectionViewController> init();
    static std::shared_ptr<YBPageCollectionViewController> initWithInitialActiveCityIndex(uint64_t index);
    static std::shared_ptr<YBPagedFlowLayout> setupNewPageLayout();
    ~YBPageCollectionViewController() override;

    std::shared_ptr<YBPageCollectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBPageCollectionViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // The active city.
    std::shared_ptr<City> activeCity() const { return activeCity_; }
    void setActiveCity(const std::shared_ptr<City>& city) { setActiveCityShouldScroll(city, true); }
    void setActiveCityShouldScroll(const std::shared_ptr<City>& city, bool shouldScroll);
    // Of the active city in the list (by identity); the not-found index when none.
    uint64_t activeCityIndex() const override;
    // Before the first layout only remembered; after it an index past the list is ignored; not-found: none.
    void setActiveCityIndex(int64_t index) override;
    uint64_t initialActiveCityIndex() const { return initialActiveCityIndex_; }
    bool hasPerformedInitialLayout() const { return hasPerformedInitialLayout_; }
    // Saves, and returns, the index of the city at a location (0 for the local city or none); the
    // controller's own active city stays.
    uint64_t setActiveCityWithCoordinateLocalCity(KQLocationCoordinate2D coordinate, bool localCity);
    void updateAndDisplayActiveCity();
    void reflowConditions();
    void didUpdateWeather() override;
    void updateExtendedWeatherOnVisibleCells();
    int64_t weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell& cell, UXIndexPath indexPath) override;

    // Pages and offsets: the page under a horizontal offset (halves away from zero; mirrored right to
    // left with two or more cities; 0 while the view has no width) and the offset of a page.
    int32_t _documentForOffset(float offset);
    float _offsetForDocument(int64_t page);
    void _setScrollPointToActiveCity();

    // The toolbar.
    void setupViews();
    void setupTabScrollIndicatorView();
    void resetTabScrollIndicator();
    void reloadIndicatorView(std::optional<UXIndexPath> indexPath);
    void _tileWithFrame(GRRect frame) { _reLayoutBottomToolbarWithFrame(frame); }
    void _reLayoutBottomToolbarWithFrame(GRRect frame);
    void _relayoutIndicatorView();
    const std::shared_ptr<TabScrollIndicatorView>& tabScrollIndicatorView() const { return indicator_; }
    const std::shared_ptr<YBTouchButton>& infoButton() const { return infoButton_; }
    const std::shared_ptr<YBTouchButton>& providerLogoButton() const { return logoButton_; }
    const std::shared_ptr<UXView>& bottomDivider() const { return divider_; }
    const std::shared_ptr<WeatherPageBackgroundView>& conditionBackgroundView() const { return background_; }
    const std::shared_ptr<UXTapGestureRecognizer>& pageSwitchRecognizer() const { return pageSwitchRecognizer_; }
    std::shared_ptr<YBPagedFlowLayout> pageLayout();
    bool pageControlUsed() const { return pageControlUsed_; }

    // One-page moves and buttons.
    void switchPages(UXGestureRecognizer& recognizer);
    void indicatorSelectionChanged(UXPageControl& control);
    // True: to the previous page; false: to the next.
    void _animateSlideLeft(bool left);
    const std::vector<bool>& _slides() const { return slides_; }
    void infoButtonPressed();
    void cityViewPressedInfoButton();
    void providerLogoButtonPressed();

    // Page / list transition hooks.
    void setChromeAlphaWithProgressTransitionMode(double progress, uint64_t mode);
    void addExtraViewsToCellAtIndexPathTransitionMode(YBWeatherCollectionViewCell& cell, UXIndexPath indexPath,
                                                      uint64_t mode);
    void removeExtraViewsFromCell(YBWeatherCollectionViewCell& cell);
    void putBackConditionViewFromCell(YBWeatherCollectionViewCell* cell);
    void updateBackground();
    void _resetActiveCityPanOffset();
    void resetAssetLoaderDelegate();
    void prepareForReuse() override;

    // Size transitions.
    void willTransitionToSize(GRSize size);
    void createTransitionCellForOldViewSize(GRSize size);
    void animateTransitionToSize(GRSize size);
    void didTransitionToSize(GRSize size);
    void discardTransitionCell();
    const std::shared_ptr<YBWeatherCollectionViewCell>& transitionCell() const { return transitionCell_; }
    const std::shared_ptr<UXCollectionView>& transitionView() const { return transitionView_; }

    // The viewed-city activity.
    void donateUserActionWithCity(const std::shared_ptr<City>& city);
    void stopDonateCity(const std::shared_ptr<City>& city);
    void deleteDonationOfCity(const std::shared_ptr<City>& city);
    void executeDonationExecutions();
    std::shared_ptr<City> previousActiveCity() const;
    std::shared_ptr<UXUserActivity> donatingActivity() const;
    const KQQueueRef& donatingQueue();
    size_t _heldBackDonations() const { return donationExecutionArray_.size(); }

    // Toolkit overrides.
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    void reloadData() override;
    void orderSubviews() override;
    void configureCollectionView() override;
    void setCities(CityList cities) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UXView& scrollView) override;
    void scrollViewDidScroll(UXView& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(UXView& scrollView) override;
    bool gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const override;
    const CityList& cities() const override { return YBAbstractCollectionViewController::cities(); }

    // Internal installs: the debug overlay (a two-finger tap), the condition simulation and the
    // background-update report (YBPageCollectionViewControllerDebug.cpp).
    std::string _debugString();
    void updateLocInformation();
    void _updateDebugDisplay();
    void _setLocationState();
    void _setNetworkState();
    void _setRestState();
    void _showLocation();
    void _nextCondition() { _iterateConditions(true); }
    void _previousCondition() { _iterateConditions(false); }
    void _iterateConditions(bool forward);
    void setDebugConditionCodeIsNight(int64_t code, bool night);
    void _updateBackgroundForSunHeightChange(const KQValue& object);
    void updateCOUPRADebugMessageUserCitiesUpdateErrorLocalWeatherUpdateError(int64_t result, const KQErrorRef& userCitiesError,
                                                                             const KQErrorRef& localWeatherError);
    const std::shared_ptr<UXLabel>& debugLabel() const { return debugLabel_; }
    const std::string& debugState() const { return debugState_; }
    const std::shared_ptr<KQLocation>& debugLocation() const { return debugLocation_; }
    const std::shared_ptr<UXTapGestureRecognizer>& debugModeRecognizer() const { return debugModeRecognizer_; }
    const std::shared_ptr<UXTapGestureRecognizer>& debugShowInMapsRecognizer() const { return debugShowInMapsRecognizer_; }
    const std::shared_ptr<UXLabel>& conditionLabel() const { return conditionLabel_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }

protected:
    YBPageCollectionViewController() = default;
    bool horizontal() const override { return true; }
    std::shared_ptr<UXCollectionViewLayout> makeLayout() override { return initialLayout_; }

private:
    std::shared_ptr<YBPageCollectionViewController> pageSelf()
    {
        return std::static_pointer_cast<YBPageCollectionViewController>(shared_from_this());
    }
    void _updateScrollerViews();
    void _updateScrollerViewsLater();
    void placeDonation(std::function<void()> work);
    void _registerDebugObservers();
    void _observeDebugNotification(const char* name,
                                   std::function<void(YBPageCollectionViewController&, const KQNotification&)> handler);
    void _setupDebugViews();
    void endDonation();
    void donate(const std::shared_ptr<City>& city);
    GRRect safeAreaLayoutFrame();
    bool isRightToLeft() const;

    std::weak_ptr<YBPageCollectionViewControllerDelegate> delegate_;
    std::shared_ptr<YBPagedFlowLayout> initialLayout_;
    std::shared_ptr<City> activeCity_;
    std::shared_ptr<City> nextCity_;
    std::shared_ptr<WeatherPageBackgroundView> background_;
    std::shared_ptr<TabScrollIndicatorView> indicator_;
    std::shared_ptr<YBTouchButton> infoButton_;
    std::shared_ptr<YBTouchButton> logoButton_;
    std::shared_ptr<UXView> divider_;
    std::shared_ptr<UXTapGestureRecognizer> pageSwitchRecognizer_;
    std::shared_ptr<YBWeatherCollectionViewCell> transitionCell_;
    std::shared_ptr<UXCollectionView> transitionView_;
    uint64_t initialActiveCityIndex_ = YBNotFoundIndex;
    bool hasPerformedInitialLayout_ = false;
    bool pageControlUsed_ = false;
    bool needsLoadingWeatherCondition_ = false;
    std::vector<bool> slides_;

    std::shared_ptr<UXTapGestureRecognizer> debugModeRecognizer_;
    std::shared_ptr<UXTapGestureRecognizer> debugShowInMapsRecognizer_;
    std::shared_ptr<UXLabel> debugLabel_;
    std::shared_ptr<KQLocation> debugLocation_;
    std::string debugState_;
    std::shared_ptr<UXLabel> conditionLabel_;
    std::shared_ptr<UXLabel> descriptionLabel_;
    std::vector<KQObserverToken> debugObservers_;

    // Written on the donating queue, read on the main thread: one lock over both.
    mutable std::mutex donationMutex_;
    std::shared_ptr<City> previousActiveCity_;
    std::shared_ptr<UXUserActivity> donatingActivity_;
    KQQueueRef donatingQueue_;
    std::vector<std::function<void()>> donationExecutionArray_;
};
