/*
 * Shared behaviour of the controllers that show a list of cities in a collection view, one city
 * per item of section 0, with the item number as the index into the list. Cells are dequeued, then
 * given their layout options, city, display mode and scroll offset; later scrolling passes the new
 * offset to the cells that exist. Replacing the cities does not refresh the view, so reloadData
 * has to follow for the cells to match. An optional transition delegate supplies the mode and the
 * pivot item and has the last word on each configured cell.
 */
#include "weather/shell/YBCollectionControllers.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UXColor.h"

#include "platform/core/KQShared.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXResizableImage.h"
#include "weather/citypage/YBWeatherCollectionFooterViewCell.h"
#include "weather/shell/YBCardLayouts.h"
#include "weather/shell/YBPageLayouts.h"

// MARK: - Base

void YBAbstractCollectionViewController::setCities(CityList cities)
{
    cities_ = std::move(cities);
    // Computed after the new list is stored, because the check reads cities_. Cell configuration
    // uses this stored answer, which reflects the view width and text size of this moment.
    shouldStackCityInCard_ = shouldStackViewInCardLayout();
}

// One answer serves all cities: a single name too wide for its row stacks every cell, so the cards
// stay alike. With a view 375 wide and a temperature 130.2 wide, the room is 375 - 131 - 48 = 196;
// a name of 196.4 rounds up to 197 and stacks, one of 196 fits. Text sizes outside the
// accessibility range never stack.
bool YBAbstractCollectionViewController::shouldStackViewInCardLayout()
{
    if (cities_.empty()) return false;
    if (!UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory()))
        return false;
    const auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1);
    // A view that is not loaded counts as width 0 and is not loaded just for this measurement. The
    // room is then negative, so at accessibility sizes any name is too wide.
    const double room = (isViewLoaded() ? view()->bounds().size.width : 0) - std::ceil(temperatureStringSize().width) - 48;
    for (const auto& city : cities_)
        if (std::ceil(font->widthOfText(city->name())) > room) return true;
    return false;
}

// Subclasses override this to choose the mode. The base logs an error and answers 0, so cell
// configuration still runs to its end.
int64_t YBAbstractCollectionViewController::weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell&, UXIndexPath)
{
    KQLogError(YBLogForCategory(0), "%@ to be implemented by subclass", std::string("weatherModeForCell:atIndexPath:"));
    return 0;
}

void YBAbstractCollectionViewController::configureCellAtIndexPath(const std::shared_ptr<YBWeatherCollectionViewCell>& cell,
                                                                  UXIndexPath indexPath)
{
    if (!cell) return;
    // An item beyond the cities is ignored, never indexed.
    if (indexPath.item() < 0 || indexPath.item() >= int64_t(cities_.size())) return;
    cell->setLayoutDelegate(self());
    cell->setDelegate(self());
    if (cell->cityView())
        cell->cityView()->setLayoutOptions(
            YBWeatherCityViewLayoutOptions::initWithViewSize(view()->bounds().size, traitCollection()));
    const auto& city = cities_[size_t(indexPath.item())];
    // Comes before the city is handed to the cell, so the cell is filled from the state this call
    // leaves behind.
    city->discardDataIfNeeded();
    // Until hasViewAppeared_ is set, just the active city's cell counts as active; afterwards
    // every configured cell does. The cast to unsigned is sound because negative items were turned
    // away above.
    cell->setIsActiveCell(uint64_t(indexPath.item()) == activeCityIndex() || hasViewAppeared_);
    cell->setCityAndMode(city, weatherModeForCellAtIndexPath(*cell, indexPath));
    // During a size change the offset is left alone here, until the transition's completion clears
    // the flag.
    if (!isTransitioningSizes_) updateContentOffsetForCellIndexPath(*cell, indexPath);
    // Runs last, so the delegate adjusts a cell that already has its city and mode.
    if (auto delegate = transitionDelegate())
        delegate->collectionViewControllerConfigureTransitionLayoutForCellIndexPath(*this, *cell, indexPath);
}

// The lighter counterpart of configureCellAtIndexPath, driven by layout attributes. It refreshes
// options, stacking, city and mode, but leaves the cell's delegates, active state and scroll
// offset as they were.
void YBAbstractCollectionViewController::configureCellWithLayoutAttributes(YBWeatherCollectionViewCell& cell,
                                                                           const UXLayoutAttributesRef& attributes)
{
    if (!attributes) return;
    const UXIndexPath indexPath = attributes->indexPath();
    if (indexPath.item() < 0 || indexPath.item() >= int64_t(cities_.size())) return;
    auto options = YBWeatherCityViewLayoutOptions::initWithViewSize(view()->bounds().size, traitCollection());
    if (cell.cityView()) {
        const auto& current = cell.cityView()->layoutOptions();
        // The comparison must come before the new options are stored, or the old ones would be
        // lost. A cell with no options, or with different ones, is marked for a UI update; equal
        // options spare it that work.
        if (!current || !current->isEqual(*options)) cell.setNeedsUIUpdateAfterReuse(true);
        cell.cityView()->setLayoutOptions(options);
    }
    cell.setShouldStackView(shouldStackCityInCard_);
    cell.setCityAndMode(cities_[size_t(indexPath.item())], weatherModeForCellAtIndexPath(cell, indexPath));
    if (auto delegate = transitionDelegate())
        delegate->collectionViewControllerConfigureTransitionLayoutForCellIndexPath(*this, cell, indexPath);
}

void YBAbstractCollectionViewController::updateContentOffsetForCellIndexPath(YBWeatherCollectionViewCell& cell,
                                                                             UXIndexPath indexPath)
{
    auto& view = *collectionView();
    const GRPoint offset = view.contentOffset();
    double pan = 0;
    // The cast gives null for a layout that does not implement the protocol, and the pan then
    // stays 0.
    if (auto* layout = dynamic_cast<YBCollectionViewLayoutProtocol*>(view.collectionViewLayout().get()))
        pan = layout->cityViewPanOffsetForCellIndexPathContentOffset(cell, indexPath, offset);
    cell.setContentOffsetCityViewPanOffset(offset, pan);
}

std::shared_ptr<YBWeatherCollectionViewCell> YBAbstractCollectionViewController::weatherCellForItemAtIndexPath(
    UXIndexPath indexPath)
{
    return kq::as<YBWeatherCollectionViewCell>(collectionView()->cellForItemAtIndexPath(indexPath));
}

// Cities are compared by pointer, so another City object for the same place is not found. The
// result is null when the city has no visible cell or the view is not loaded.
std::shared_ptr<YBWeatherCollectionViewCell> YBAbstractCollectionViewController::visibleCellForCity(
    const std::shared_ptr<City>& city)
{
    if (!isViewLoaded() || !city) return nullptr;
    for (const auto& cell : collectionView()->visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->city() == city) return weather;
    return nullptr;
}

// The counter rises on every call, even when no visible cell shows the city and nothing is
// redrawn.
void YBAbstractCollectionViewController::updateUIForCity(const std::shared_ptr<City>& city)
{
    ++uiUpdates_;
    if (auto cell = visibleCellForCity(city); cell && cell->cityView()) cell->cityView()->updateUI();
}

void YBAbstractCollectionViewController::reloadData()
{
    ++reloads_;
    // Returning early loses nothing: the item count and the cells are read from cities_ when the
    // collection view asks for them.
    if (!isViewLoaded()) return;
    collectionView()->reloadData();
    orderSubviews();
}

// Runs at load and again each time the view is about to appear, so whatever is added here must
// bear repeating.
void YBAbstractCollectionViewController::configureCollectionView()
{
    auto& view = *collectionView();
    view.setBackgroundColor(UXColor::clearColor());
    view.setShowsHorizontalScrollIndicator(false);
    view.setShowsVerticalScrollIndicator(false);
    view.registerClassForCellWithReuseIdentifier(YBWeatherCollectionViewCell::kqClass(), kYBWeatherCollectionViewCellID);
    view.registerClassForSupplementaryViewOfKindWithReuseIdentifier(
        YBWeatherCollectionFooterViewCell::kqClass(), UXCollectionElementKindSectionFooter,
        kYBWeatherCollectionViewFooterCellID);
    orderSubviews();
}

void YBAbstractCollectionViewController::showStatusBarShadowAnimate(bool show, bool animate)
{
    // A controller that had no parent when its view loaded has no shadow strip, and the call does
    // nothing.
    if (!statusBarShadow_) return;
    // The closure captures the shadow view itself rather than this controller, so a running
    // animation does not depend on the controller's lifetime.
    auto shadow = statusBarShadow_;
    auto change = [shadow, show] { shadow->setAlpha(show ? 1 : 0); };
    if (!animate) return change();
    // Starting from the current state lets a show that interrupts a hide continue from the alpha
    // on screen instead of jumping.
    UXView::animateWithDurationDelayOptions(
        0.2, 0, UXViewAnimationOptions::BeginFromCurrentState | UXViewAnimationOptions::AllowUserInteraction, change);
}

uint64_t YBAbstractCollectionViewController::transitionMode()
{
    auto delegate = transitionDelegate();
    return delegate ? delegate->transitionModeForCollectionViewController(*this) : 0;
}

void YBAbstractCollectionViewController::scrollViewDidScroll()
{
    if (!isViewLoaded()) return;
    auto& view = *collectionView();
    // Items without a weather cell come back null and are skipped, so just the existing cells
    // receive the new offset.
    for (int64_t i = 0; i < view.numberOfItemsInSection(0); ++i)
        if (auto cell = weatherCellForItemAtIndexPath({0, i})) updateContentOffsetForCellIndexPath(*cell, {0, i});
}

// One formatter is shared by all callers, and its settings are read afresh on each call, so a
// changed temperature unit takes effect at the next call. A caller that holds on to the reference
// sees those changes too.
WeatherTemperatureFormatter& YBAbstractCollectionViewController::temperatureFormatter()
{
    struct Shared {
        WeatherTemperatureFormatter formatter;
    };
    static Shared shared;
    shared.formatter.outputUnit = WeatherUserTemperatureUnit();
    shared.formatter.includeDegreeSymbol = !WeatherIsChinaDeviceRunningSimplifiedChinese();
    return shared.formatter;
}

GRSize YBAbstractCollectionViewController::temperatureStringSize()
{
    struct Measured {
        GRSize size;
    };
    auto measured = KQShared<Measured>::get([] {
        auto made = std::make_shared<Measured>();
        // The sample has three digits when the unit is Fahrenheit. In Celsius the same temperature
        // is (101 - 32) * 5 / 9, about 38, so the measured text is shorter.
        const std::string text =
            temperatureFormatter().stringForTemperature(WeatherTemperature{101, kWeatherUnitFahrenheit}).value_or("");
        auto font = UXFont::fontWithDescriptorSize(UXFont::systemFontOfSizeWeight(60, UXFontWeight::Thin)
                                                       ->fontDescriptor()
                                                       .fontDescriptorByAddingFeature({6, 1})
                                                       .fontDescriptorByAddingFeature({17, kWeatherPunctuationSelector}),
                                                   60);
        made->size = {font->widthOfText(text), font->lineHeight()};
        return made;
    });
    return measured->size;
}

std::shared_ptr<UXCollectionView> YBAbstractCollectionViewController::makeCollectionView()
{
    auto made = UXCollectionView::initWithFrame(view()->bounds(), horizontal());
    // When makeLayout returns nothing, the collection view keeps the layout it was created with.
    if (auto layout = makeLayout()) made->setCollectionViewLayout(layout);
    return made;
}

void YBAbstractCollectionViewController::collectionViewDidLoad()
{
    configureCollectionView();
    // Set after the cell and footer classes are registered, so a dequeue for the data source finds
    // its identifier known.
    collectionView()->setDataSource(self());
}

void YBAbstractCollectionViewController::viewDidLoad()
{
    collectionView();
    // The rest applies to a controller that already has a parent, so it must be added to its
    // container before its view loads. Otherwise it gets neither the inset change nor the shadow
    // strip.
    if (!parentViewController()) return;
    // The first card reaches under the status bar itself (its text pushed down by the card layout).
    collectionView()->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
    // Set ahead of viewDidAppear, so the first cells of a contained controller are configured as
    // active whatever their index.
    hasViewAppeared_ = true;
    updateIsNeeded_ = false;
    endMode_ = -1;
    // The app's shadow strip, stretched across (its own drawing, 20 points, when the bundle has none).
    auto shadow = UXResizableImage::resizableImageWithCapInsetsResizingMode(YBBundleImageNamed("Titlebar-ShadowPhone", {1, 20}),
                                                                           UXEdgeInsets{0, 1, 0, 0}, UXImageResizingMode::Tile);
    statusBarShadow_ = UXImageView::initWithImage(shadow);
    // Without an image the strip gets height 0 and takes no room.
    statusBarShadow_->setFrame({0, 0, view()->bounds().size.width, shadow ? shadow->size().height : 0});
    statusBarShadow_->setAutoresizingMask(static_cast<UXViewAutoresizing>(
        uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleBottomMargin)));
    view()->addSubview(statusBarShadow_);
}

void YBAbstractCollectionViewController::viewWillAppear(bool animated)
{
    configureCollectionView();
    UXViewController::viewWillAppear(animated);
}

void YBAbstractCollectionViewController::viewDidAppear(bool animated)
{
    UXViewController::viewDidAppear(animated);
    hasViewAppeared_ = true;
}

void YBAbstractCollectionViewController::viewDidLayoutSubviews()
{
    // Asks for the collection view only if it exists, so a layout pass does not create one.
    auto* collection = collectionViewIfLoaded();
    if (!collection) return;
    collection->setFrame(view()->bounds());
    // A flow layout's items take the view's size.
    if (auto flow = kq::as<UXCollectionViewFlowLayout>(collection->collectionViewLayout())) {
        // Layout passes can repeat with nothing changed, so the layout is invalidated just for a
        // new size. Going from 375 x 667 to 667 x 375 updates the items once; another pass at that
        // size does nothing. The frame is set first because the item size is taken from the
        // resulting bounds.
        if (flow->itemSize != collection->bounds().size) {
            flow->itemSize = collection->bounds().size;
            flow->invalidateLayout();
        }
    }
}

void YBAbstractCollectionViewController::viewWillTransitionToSizeWithTransitionCoordinator(
    GRSize size, const UXTransitionCoordinatorRef& coordinator)
{
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    isTransitioningSizes_ = true;
    std::weak_ptr<YBAbstractCollectionViewController> weak = self();
    // With no coordinator there is no completion to clear the flag, so it is cleared at once. Left
    // set, it would keep cell configuration from updating offsets.
    if (!coordinator) {
        isTransitioningSizes_ = false;
        return;
    }
    coordinator->animateAlongsideTransitionCompletion(
        [weak](const UXViewControllerTransitionCoordinator&) {
            // Not animated separately, because this block already runs inside the transition's
            // animation and the alpha changes along with it. The weak reference lets the
            // controller go away in the meantime.
            if (auto controller = weak.lock())
                controller->showStatusBarShadowAnimate(!UXApplication::sharedApplication()->isStatusBarHidden(), false);
        },
        [weak](const UXViewControllerTransitionCoordinator&) {
            if (auto controller = weak.lock()) controller->isTransitioningSizes_ = false;
        });
}

int64_t YBAbstractCollectionViewController::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section)
{
    return section == 0 ? static_cast<int64_t>(cities_.size()) : 0;
}

std::shared_ptr<UXCollectionViewCell> YBAbstractCollectionViewController::collectionViewCellForItemAtIndexPath(
    UXCollectionView& view, UXIndexPath indexPath)
{
    auto cell = kq::as<YBWeatherCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(kYBWeatherCollectionViewCellID, indexPath));
    if (!cell) return cell;
    // Set before the configuration, so the cell knows its arrangement when it receives its city.
    cell->setShouldStackView(shouldStackCityInCard_);
    configureCellAtIndexPath(cell, indexPath);
    // A reused cell may still carry a stagger offset from its earlier use, so it is reset to 0.
    if (cell->cityView()) cell->cityView()->setStaggerOffset(0);
    return cell;
}

std::shared_ptr<UXCollectionReusableView> YBAbstractCollectionViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UXCollectionView& view, const std::string& kind, UXIndexPath indexPath)
{
    if (kind != UXCollectionElementKindSectionFooter) return nullptr;
    // Remembered so that the footer can be recognised and released when it stops being displayed.
    // Other kinds of supplementary view get null.
    footerCell_ =
        view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, kYBWeatherCollectionViewFooterCellID, indexPath);
    return footerCell_;
}

void YBAbstractCollectionViewController::collectionViewDidEndDisplayingSupplementaryViewForElementOfKindAtIndexPath(
    UXCollectionView&, UXCollectionReusableView& supplementary, const std::string& kind, UXIndexPath)
{
    if (kind == UXCollectionElementKindSectionFooter || &supplementary == footerCell_.get()) footerCell_.reset();
}

std::shared_ptr<UXCollectionViewTransitionLayout> YBAbstractCollectionViewController::collectionViewTransitionLayoutForOldLayoutNewLayout(
    std::shared_ptr<UXCollectionViewLayout> oldLayout, std::shared_ptr<UXCollectionViewLayout> newLayout)
{
    return YBCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(std::move(oldLayout), std::move(newLayout));
}

// Without a delegate there is no preferred pivot item, and nullopt says so.
std::optional<UXIndexPath> YBAbstractCollectionViewController::_indexPathOfReferenceItemForLayoutTransition()
{
    auto delegate = transitionDelegate();
    return delegate ? delegate->transitionPivotIndexPathForCollectionViewController(*this) : std::nullopt;
}

