#pragma once

// The two presentations of the city list in their first form: exactly what
// the container relies on. Each shows one collection view whose cells are
// placeholders with the city's name, until the city cell lands.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/kits/weather/WeatherKit.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

// The not-found index: no city.
inline constexpr int64_t YBNotFoundIndex = std::numeric_limits<int64_t>::max();

class YBPlaceholderCityCell : public UXCollectionViewCell {
    KQ_CLASS(YBPlaceholderCityCell, UXCollectionViewCell)

public:
    const std::shared_ptr<UXLabel>& nameLabel();
    void setCity(const std::shared_ptr<City>& city);
    std::shared_ptr<City> city() const { return city_.lock(); }
    void prepareForReuse() override { setCity(nullptr); }
    void layoutSubviews() override;

protected:
    YBPlaceholderCityCell() = default;

private:
    std::shared_ptr<UXLabel> nameLabel_;
    std::weak_ptr<City> city_;
};

class YBAbstractCollectionViewController : public UXViewController, public UXCollectionViewDataSource {
    KQ_CLASS(YBAbstractCollectionViewController, UXViewController)

public:
    const CityList& cities() const { return cities_; }
    virtual void setCities(CityList cities) { cities_ = std::move(cities); }
    void reloadData();
    // Refreshes the cell of `city` when it has one.
    void updateUIForCity(const std::shared_ptr<City>& city);
    const std::shared_ptr<UXCollectionView>& collectionView();
    int _reloadCount() const { return reloads_; }
    int _uiUpdates() const { return uiUpdates_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath indexPath) override;

protected:
    YBAbstractCollectionViewController() = default;
    virtual bool horizontal() const = 0;

private:
    CityList cities_;
    std::shared_ptr<UXCollectionView> collectionView_;
    int reloads_ = 0;
    int uiUpdates_ = 0;
};

// Full-screen pages, one city each.
class YBPageCollectionViewController : public YBAbstractCollectionViewController {
    KQ_CLASS(YBPageCollectionViewController, YBAbstractCollectionViewController)

public:
    static std::shared_ptr<YBPageCollectionViewController> init();

    std::shared_ptr<City> activeCity() const;
    void setActiveCity(const std::shared_ptr<City>& city);
    // The not-found index when there is none.
    int64_t activeCityIndex() const;
    // An index outside the list means no active city.
    void setActiveCityIndex(int64_t index);
    // The index of the city at this coordinate with this local flag, or the not-found index.
    int64_t indexOfCityWithCoordinateLocalCity(KQLocationCoordinate2D coordinate, bool local) const;
    void setCities(CityList cities) override;

    // The viewed-city donation lands later: recorded.
    void donateUserActionWithCity(const std::shared_ptr<City>& city);
    void stopDonateCity(const std::shared_ptr<City>& city);
    void deleteDonationOfCity(const std::shared_ptr<City>& city);
    void resetTabScrollIndicator() { ++indicatorResets_; }
    const std::vector<std::string>& _donations() const { return donations_; }
    // Performance tests slide one page.
    void _animateSlideLeft(bool left);
    const std::vector<bool>& _slides() const { return slides_; }

protected:
    YBPageCollectionViewController() = default;
    bool horizontal() const override { return true; }

private:
    std::weak_ptr<City> active_;
    std::vector<std::string> donations_;
    std::vector<bool> slides_;
    int indicatorResets_ = 0;
};

// The card list.
class YBCardCollectionViewController : public YBAbstractCollectionViewController {
    KQ_CLASS(YBCardCollectionViewController, YBAbstractCollectionViewController)

public:
    static std::shared_ptr<YBCardCollectionViewController> init();
    // A card drag in progress.
    bool isReordering() const { return reordering_; }
    void _setReordering(bool reordering) { reordering_ = reordering; }

protected:
    YBCardCollectionViewController() = default;
    bool horizontal() const override { return false; }

private:
    bool reordering_ = false;
};
