#pragma once

// The two presentations of the city list: their common base and, in their
// first form, the page and card controllers, which show real city cells.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewController.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"
#include "weather/citypage/YBWeatherCollectionViewCell.h"

// The not-found index: no city.
inline constexpr int64_t YBNotFoundIndex = std::numeric_limits<int64_t>::max();

// Where `city` stands in `cities`, or the not-found index.
inline int64_t YBIndexOfCity(const CityList& cities, const std::shared_ptr<City>& city)
{
    auto found = city ? std::find(cities.begin(), cities.end(), city) : cities.end();
    return found == cities.end() ? YBNotFoundIndex : int64_t(found - cities.begin());
}

class YBAbstractCollectionViewController;
class YBCollectionViewLayoutProtocol;

// The transition manager, as the controllers reach it.
class YBCollectionViewCellTransitionDelegate {
public:
    virtual ~YBCollectionViewCellTransitionDelegate() = default;
    // 0 none, 1 page to card list, 2 card list to page.
    virtual uint64_t transitionModeForCollectionViewController(YBAbstractCollectionViewController& controller) = 0;
    virtual std::optional<UXIndexPath> transitionPivotIndexPathForCollectionViewController(
        YBAbstractCollectionViewController& controller) = 0;
    virtual void collectionViewControllerConfigureTransitionLayoutForCellIndexPath(
        YBAbstractCollectionViewController& controller, YBWeatherCollectionViewCell& cell, UXIndexPath indexPath) = 0;
};

inline constexpr const char* kYBWeatherCollectionViewCellID = "YBWeatherCollectionViewCellID";
inline constexpr const char* kYBWeatherCollectionViewFooterCellID = "YBWeatherCollectionViewFooterCellID";

// What the page and card presentations share: the cities, one section of city cells and a footer, the
// configuration of a cell, the pan offset that holds a city's text while the collection scrolls, the
// transition hooks, the status-bar shadow and the stacking rule for large text.
class YBAbstractCollectionViewController : public UXCollectionViewController,
                                           public UXCollectionViewDataSource,
                                           public YBWeatherCollectionViewCellLayoutDelegate,
                                           public YBWeatherCollectionViewCellDelegate {
    KQ_CLASS(YBAbstractCollectionViewController, UXCollectionViewController)

public:
    const CityList& cities() const { return cities_; }
    // Decides the stacking again.
    virtual void setCities(CityList cities);
    bool shouldStackViewInCardLayout();
    bool shouldStackCityInCard() const { return shouldStackCityInCard_; }
    // Subclasses say; here an error line and page mode.
    virtual int64_t weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell& cell, UXIndexPath indexPath);
    void configureCellAtIndexPath(const std::shared_ptr<YBWeatherCollectionViewCell>& cell, UXIndexPath indexPath);
    void configureCellWithLayoutAttributes(YBWeatherCollectionViewCell& cell, const UXLayoutAttributesRef& attributes) override;
    void updateContentOffsetForCellIndexPath(YBWeatherCollectionViewCell& cell, UXIndexPath indexPath);
    std::shared_ptr<YBWeatherCollectionViewCell> weatherCellForItemAtIndexPath(UXIndexPath indexPath);
    std::shared_ptr<YBWeatherCollectionViewCell> visibleCellForCity(const std::shared_ptr<City>& city);
    // Refreshes the cell of `city` when it has one.
    void updateUIForCity(const std::shared_ptr<City>& city);
    virtual void reloadData();
    virtual void configureCollectionView();
    void showStatusBarShadowAnimate(bool show, bool animate);
    uint64_t transitionMode() override;
    virtual void orderSubviews() {}
    virtual void didUpdateWeather() {}
    virtual void prepareForReuse() {}
    void animateDeletionOfRowWithCell(YBWeatherCollectionViewCell& cell) override { (void)cell; }
    virtual bool canStartTransitionToMode(uint64_t mode) { (void)mode; return true; }
    // Every visible cell takes its pan offset again.
    void scrollViewDidScroll();

    // One per process: the user's unit, the degree sign unless on the China edition.
    static WeatherTemperatureFormatter& temperatureFormatter();
    // Measured once per process: the text for 101 °F in the thin 60-point temperature font.
    static GRSize temperatureStringSize();

    virtual uint64_t activeCityIndex() const { return activeCityIndex_; }
    virtual void setActiveCityIndex(int64_t index) { activeCityIndex_ = uint64_t(index); }
    std::shared_ptr<YBCollectionViewCellTransitionDelegate> transitionDelegate() const { return transitionDelegate_.lock(); }
    void setTransitionDelegate(const std::shared_ptr<YBCollectionViewCellTransitionDelegate>& delegate)
    {
        transitionDelegate_ = delegate;
    }
    bool hasViewAppeared() const { return hasViewAppeared_; }
    bool updateIsNeeded() const { return updateIsNeeded_; }
    void setUpdateIsNeeded(bool needed) { updateIsNeeded_ = needed; }
    int64_t endMode() const { return endMode_; }
    void setEndMode(int64_t mode) { endMode_ = mode; }
    bool isTransitioningSizes() const { return isTransitioningSizes_; }
    const std::shared_ptr<UXImageView>& statusBarShadow() const { return statusBarShadow_; }
    const std::shared_ptr<UXCollectionReusableView>& footerCell() const { return footerCell_; }

    int _reloadCount() const { return reloads_; }
    int _uiUpdates() const { return uiUpdates_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    int64_t preferredStatusBarStyle() const override { return 1; }
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath indexPath) override;
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) override;
    void collectionViewDidEndDisplayingSupplementaryViewForElementOfKindAtIndexPath(
        UXCollectionView& view, UXCollectionReusableView& supplementary, const std::string& kind,
        UXIndexPath indexPath) override;
    std::shared_ptr<UXCollectionViewTransitionLayout> collectionViewTransitionLayoutForOldLayoutNewLayout(
        std::shared_ptr<UXCollectionViewLayout> oldLayout, std::shared_ptr<UXCollectionViewLayout> newLayout) override;
    std::optional<UXIndexPath> _indexPathOfReferenceItemForLayoutTransition() override;

protected:
    YBAbstractCollectionViewController() = default;
    virtual bool horizontal() const = 0;
    // The layout the collection view starts with; none: one cell the size of the view per item.
    virtual std::shared_ptr<UXCollectionViewLayout> makeLayout() { return nullptr; }
    std::shared_ptr<UXCollectionView> makeCollectionView() override;
    void collectionViewDidLoad() override;
    void setHasViewAppeared(bool appeared) { hasViewAppeared_ = appeared; }
    std::shared_ptr<YBAbstractCollectionViewController> self()
    {
        return std::static_pointer_cast<YBAbstractCollectionViewController>(shared_from_this());
    }

private:
    CityList cities_;
    std::weak_ptr<YBCollectionViewCellTransitionDelegate> transitionDelegate_;
    uint64_t activeCityIndex_ = 0;
    bool hasViewAppeared_ = false;
    bool updateIsNeeded_ = false;
    int64_t endMode_ = -1;
    bool isTransitioningSizes_ = false;
    std::shared_ptr<UXImageView> statusBarShadow_;
    std::shared_ptr<UXCollectionReusableView> footerCell_;
    bool shouldStackCityInCard_ = false;
    int reloads_ = 0;
    int uiUpdates_ = 0;
};
