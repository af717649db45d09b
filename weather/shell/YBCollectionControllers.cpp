#include "weather/shell/YBCollectionControllers.h"

#include <algorithm>

#include "platform/ui/UXColor.h"

namespace {
constexpr const char* kPlaceholderIdentifier = "YBPlaceholderCityCell";
}

const std::shared_ptr<UXLabel>& YBPlaceholderCityCell::nameLabel()
{
    if (!nameLabel_) {
        nameLabel_ = UXLabel::initWithFrame(bounds());
        nameLabel_->setTextAlignment(UXTextAlignment::Center);
        nameLabel_->setTextColor(UXColor::whiteColor());
        addSubview(nameLabel_);
    }
    return nameLabel_;
}

void YBPlaceholderCityCell::setCity(const std::shared_ptr<City>& city)
{
    city_ = city;
    nameLabel()->setText(city ? std::optional<std::string>(city->name()) : std::nullopt);
}

void YBPlaceholderCityCell::layoutSubviews() { nameLabel()->setFrame(bounds()); }

void YBAbstractCollectionViewController::viewDidLoad()
{
    collectionView();
}

const std::shared_ptr<UXCollectionView>& YBAbstractCollectionViewController::collectionView()
{
    if (!collectionView_) {
        collectionView_ = UXCollectionView::initWithFrame(view()->bounds(), horizontal());
        collectionView_->registerClassForCellWithReuseIdentifier(YBPlaceholderCityCell::kqClass(), kPlaceholderIdentifier);
        view()->addSubview(collectionView_);
        collectionView_->setDataSource(
            std::static_pointer_cast<YBAbstractCollectionViewController>(shared_from_this()));
    }
    return collectionView_;
}

void YBAbstractCollectionViewController::viewDidLayoutSubviews()
{
    if (collectionView_) collectionView_->setFrame(view()->bounds());
}

void YBAbstractCollectionViewController::reloadData()
{
    ++reloads_;
    if (isViewLoaded()) collectionView()->reloadData();
}

void YBAbstractCollectionViewController::updateUIForCity(const std::shared_ptr<City>& city)
{
    ++uiUpdates_;
    if (!isViewLoaded() || !city) return;
    auto found = std::find(cities_.begin(), cities_.end(), city);
    if (found == cities_.end()) return;
    auto cell = kq::as<YBPlaceholderCityCell>(
        collectionView()->cellForItemAtIndexPath({0, static_cast<int64_t>(found - cities_.begin())}));
    if (cell) cell->setCity(city);
}

int64_t YBAbstractCollectionViewController::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section)
{
    return section == 0 ? static_cast<int64_t>(cities_.size()) : 0;
}

std::shared_ptr<UXCollectionViewCell> YBAbstractCollectionViewController::collectionViewCellForItemAtIndexPath(
    UXCollectionView& view, UXIndexPath indexPath)
{
    auto cell = kq::as<YBPlaceholderCityCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(kPlaceholderIdentifier, indexPath));
    if (cell && indexPath.item >= 0 && indexPath.item < static_cast<int64_t>(cities_.size()))
        cell->setCity(cities_[static_cast<size_t>(indexPath.item)]);
    return cell;
}

// MARK: - Pages

std::shared_ptr<YBPageCollectionViewController> YBPageCollectionViewController::init()
{
    auto made = std::shared_ptr<YBPageCollectionViewController>(new YBPageCollectionViewController());
    made->_initWithNibNameBundle(std::nullopt, nullptr);
    return made;
}

std::shared_ptr<City> YBPageCollectionViewController::activeCity() const
{
    auto city = active_.lock();
    if (!city || std::find(cities().begin(), cities().end(), city) == cities().end()) return nullptr;
    return city;
}

void YBPageCollectionViewController::setActiveCity(const std::shared_ptr<City>& city) { active_ = city; }

int64_t YBPageCollectionViewController::activeCityIndex() const
{
    auto city = activeCity();
    if (!city) return YBNotFoundIndex;
    return static_cast<int64_t>(std::find(cities().begin(), cities().end(), city) - cities().begin());
}

void YBPageCollectionViewController::setActiveCityIndex(int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(cities().size())) {
        active_.reset();
        return;
    }
    active_ = cities()[static_cast<size_t>(index)];
    if (isViewLoaded())
        collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
            {0, index}, UXCollectionViewScrollPosition::CenteredHorizontally, false);
}

int64_t YBPageCollectionViewController::indexOfCityWithCoordinateLocalCity(KQLocationCoordinate2D coordinate,
                                                                          bool local) const
{
    for (size_t i = 0; i < cities().size(); ++i) {
        const auto& c = cities()[i];
        if (c->latitude() == coordinate.latitude && c->longitude() == coordinate.longitude &&
            c->isLocalWeatherCity() == local)
            return static_cast<int64_t>(i);
    }
    return YBNotFoundIndex;
}

void YBPageCollectionViewController::setCities(CityList list) { YBAbstractCollectionViewController::setCities(std::move(list)); }

void YBPageCollectionViewController::donateUserActionWithCity(const std::shared_ptr<City>& city)
{
    if (city) donations_.push_back("donate " + city->name());
}

void YBPageCollectionViewController::stopDonateCity(const std::shared_ptr<City>& city)
{
    if (city) donations_.push_back("stop " + city->name());
}

void YBPageCollectionViewController::deleteDonationOfCity(const std::shared_ptr<City>& city)
{
    if (city) donations_.push_back("delete " + city->name());
}

void YBPageCollectionViewController::_animateSlideLeft(bool left) { slides_.push_back(left); }

std::shared_ptr<YBCardCollectionViewController> YBCardCollectionViewController::init()
{
    auto made = std::shared_ptr<YBCardCollectionViewController>(new YBCardCollectionViewController());
    made->_initWithNibNameBundle(std::nullopt, nullptr);
    return made;
}

KQ_REGISTER_CLASS(YBPlaceholderCityCell)
