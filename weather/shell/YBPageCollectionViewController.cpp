/*
 * Shows one weather page per city in a horizontally paged collection view, with a shared sky
 * background behind it and a toolbar in front. The state that ties it together is activeCity_, and
 * the scroll offset is converted to a page number and back so that either one can drive the other.
 * A drag settles into a new active city, while a tap or the page indicator slides the offset first
 * and activates the city afterwards. Nothing becomes active until the first layout pass has given
 * the pages a size; requests made earlier wait in initialActiveCityIndex_.
 */
#include "weather/shell/YBPageCollectionViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/weather/WeatherImages.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "weather/citypage/HourlyScrollerBeltView.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

namespace {

// Anything other than 3 and 4 counts as portrait, so an orientation value not foreseen here also
// takes the portrait path in viewDidLoad.
bool isPortraitStatusBar()
{
    const int64_t orientation = UXApplication::sharedApplication()->statusBarOrientation();
    return orientation != 3 && orientation != 4;
}

// White where the image has its shape, at `alpha`; the image itself when it has no pixels.
UXImageRef tinted(const UXImageRef& image, double alpha)
{
    return YBGlyphInWhiteAtAlpha(image, alpha);
}

// The button starts with an empty frame, and _reLayoutBottomToolbarWithFrame places it later.
// Images are tinted before they are flipped, and the flip happens only when the caller asks for
// mirroring and the interface runs right to left, so a logo can keep its orientation.
std::shared_ptr<YBTouchButton> makeToolbarButton(const UXImageRef& image, bool mirrored, const std::string& identifier)
{
    auto button = YBTouchButton::initWithFrame({});
    auto normal = tinted(image, 0.45), highlighted = tinted(image, 0.2);
    if (mirrored && UXIsRightToLeft()) {
        normal = UXImage::imageFlippedForRightToLeftLayoutDirection(normal);
        highlighted = UXImage::imageFlippedForRightToLeftLayoutDirection(highlighted);
    }
    button->setBackgroundImageForState(normal, UXControlState::Normal);
    button->setBackgroundImageForState(highlighted, UXControlState::Highlighted);
    button->setTouchSize({50, 100});
    button->setCharge(-0.5);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// Skipping a child that is already in place leaves the stacking set by orderSubviews untouched,
// which lets setupViews run again. A null child is ignored, so callers need not check for views
// that were suppressed.
void addUnlessSubview(UXView& parent, const std::shared_ptr<UXView>& child)
{
    if (child && child->superview().get() != &parent) parent.addSubview(child);
}

}  // namespace

// MARK: - Creation

std::shared_ptr<YBPageCollectionViewController> YBPageCollectionViewController::init()
{
    return initWithInitialActiveCityIndex(YBNotFoundIndex);
}

// The index is only remembered here. The first pass of viewWillLayoutSubviews turns it into an
// active city, because a city cannot be scrolled to before the pages have a size. YBNotFoundIndex
// means no initial choice.
std::shared_ptr<YBPageCollectionViewController> YBPageCollectionViewController::initWithInitialActiveCityIndex(uint64_t index)
{
    auto made = std::shared_ptr<YBPageCollectionViewController>(new YBPageCollectionViewController());
    made->initialLayout_ = setupNewPageLayout();
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->initialActiveCityIndex_ = index;
    made->_registerDebugObservers();
    return made;
}

std::shared_ptr<YBPagedFlowLayout> YBPageCollectionViewController::setupNewPageLayout()
{
    // Horizontal and without spacing, as a paged flow layout starts.
    return YBPagedFlowLayout::init();
}

YBPageCollectionViewController::~YBPageCollectionViewController() = default;

// Gives null both when the collection view is not loaded and when it uses some other kind of
// layout, so callers must check. Asking for the layout does not load the view.
std::shared_ptr<YBPagedFlowLayout> YBPageCollectionViewController::pageLayout()
{
    auto* view = collectionViewIfLoaded();
    return view ? kq::as<YBPagedFlowLayout>(view->collectionViewLayout()) : nullptr;
}

bool YBPageCollectionViewController::isRightToLeft() const { return UXIsRightToLeft(); }

GRRect YBPageCollectionViewController::safeAreaLayoutFrame() { return view()->safeAreaLayoutGuide()->layoutFrame(); }

// MARK: - Loading the view

void YBPageCollectionViewController::viewDidLoad()
{
    YBAbstractCollectionViewController::viewDidLoad();
    // With no parent and a portrait status bar, setupViews is not run from here, so the
    // background, the toolbar buttons and the indicator can still be null afterwards. That is why
    // the other methods test them before use.
    if (parentViewController() || !isPortraitStatusBar()) setupViews();
    resetAssetLoaderDelegate();
    configureCollectionView();
}

void YBPageCollectionViewController::configureCollectionView()
{
    YBAbstractCollectionViewController::configureCollectionView();
    auto* view = collectionViewIfLoaded();
    if (!view) return;
    view->setDelegate(pageSelf());
    view->setPagingEnabled(true);
    view->setAlwaysBounceHorizontal(true);
    view->setAlwaysBounceVertical(false);
    // This makes gestureRecognizerShouldBegin decide whether a page drag may start, which is how
    // an hourly belt keeps its own horizontal drags.
    view->panGestureRecognizer()->setDelegate(std::static_pointer_cast<UXGestureRecognizerDelegate>(pageSelf()));
}

// Can run more than once: each view is created only when it is missing or, for the background,
// when its size no longer fits, and is added only when it is not yet a subview. The appeared flag
// is cleared, so asset loading waits for the next viewDidAppear.
void YBPageCollectionViewController::setupViews()
{
    needsLoadingWeatherCondition_ = false;
    setHasViewAppeared(false);
    auto& root = *view();
    auto self = pageSelf();
    if (!pageSwitchRecognizer_) {
        // The recognizer is held by this controller and holds the action, so a strong capture
        // would keep the two alive in a cycle. The button and indicator actions below capture
        // weakly for the same reason.
        std::weak_ptr<YBPageCollectionViewController> weak = self;
        pageSwitchRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
            if (auto controller = weak.lock()) controller->switchPages(recognizer);
        });
        pageSwitchRecognizer_->setDelegate(std::static_pointer_cast<UXGestureRecognizerDelegate>(self));
        root.addGestureRecognizer(pageSwitchRecognizer_);
    }
    if (!background_ || background_->bounds() != root.bounds()) {
        if (background_) background_->removeFromSuperview();
        background_ = WeatherPageBackgroundView::initWithFrame(root.bounds());
        background_->setAutoresizingMask(static_cast<UXViewAutoresizing>(
            uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight)));
    }
    addUnlessSubview(root, background_);
    collectionView()->setPrefetchingEnabled(false);
    const bool suppress = WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground");
    const bool launchImage = UXApplication::shouldMakeUIForDefaultPNG();
    if (!suppress && !launchImage) setupTabScrollIndicatorView();
    // Both buttons are made together, so if either is missing the pair is replaced. With the
    // foreground suppressed they stay null, and the layout code then works without them.
    if (!suppress && (!infoButton_ || !logoButton_)) {
        infoButton_ = makeToolbarButton(UXImage::_toolkitImageNamed("UXButtonBarListIcon.png"), true, "InfoButton");
        // The size set here matters more than the position: _reLayoutBottomToolbarWithFrame later
        // moves the button but takes its width and height from the current frame.
        if (const auto& image = infoButton_->backgroundImageForState(UXControlState::Normal))
            infoButton_->setFrame({root.bounds().width() - 37, 559, image->size().width, image->size().height});
        infoButton_->addActionForControlEvents(
            [weak = std::weak_ptr<YBPageCollectionViewController>(self)](UXControl&) {
                if (auto controller = weak.lock()) controller->infoButtonPressed();
            },
            UXControlEvents::TouchUpInside);
        logoButton_ = makeToolbarButton(YBBundleImageNamed("ProviderLogo", {24, 24}), false, "ProviderLogoButton");
        logoButton_->addActionForControlEvents(
            [weak = std::weak_ptr<YBPageCollectionViewController>(self)](UXControl&) {
                if (auto controller = weak.lock()) controller->providerLogoButtonPressed();
            },
            UXControlEvents::TouchUpInside);
    }
    addUnlessSubview(root, infoButton_);
    addUnlessSubview(root, logoButton_);
    if (!suppress && !launchImage && !divider_) {
        divider_ = UXView::initWithFrame({});
        divider_->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, WeatherTextAlpha(1)));
    }
    addUnlessSubview(root, divider_);
    _setupDebugViews();
}

void YBPageCollectionViewController::setupTabScrollIndicatorView()
{
    if (!indicator_) {
        indicator_ = TabScrollIndicatorView::initWithFrame({});
        // One page together with hiding for a single page keeps the indicator out of sight until
        // reloadIndicatorView sets the real city count.
        indicator_->setNumberOfPages(1);
        indicator_->setHidesForSinglePage(true);
        std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
        indicator_->addValueChangedAction([weak](UXPageControl& control) {
            if (auto controller = weak.lock()) controller->indicatorSelectionChanged(control);
        });
    }
    addUnlessSubview(*view(), indicator_);
}

// Builds a fresh indicator and carries the page count and current page over from the old one. The
// new view has an empty frame and sits on top of its siblings, so stacking and toolbar layout must
// both be redone afterwards.
void YBPageCollectionViewController::resetTabScrollIndicator()
{
    if (!indicator_) return;
    const int64_t page = indicator_->currentPage(), count = indicator_->numberOfPages();
    indicator_->removeFromSuperview();
    indicator_.reset();
    setupTabScrollIndicatorView();
    indicator_->setNumberOfPages(count);
    indicator_->setCurrentPage(page);
    orderSubviews();
    _reLayoutBottomToolbarWithFrame(view()->bounds());
}

void YBPageCollectionViewController::reloadIndicatorView(std::optional<UXIndexPath> indexPath)
{
    if (!indicator_) return;
    const int64_t count = int64_t(cities().size());
    if (indicator_->numberOfPages() != count) {
        indicator_->setNumberOfPages(count);
        // Its width is measured from the count.
        if (hasPerformedInitialLayout_) _relayoutIndicatorView();
    }
    if (count < 1) return;
    uint64_t page = indexPath ? uint64_t(indexPath->item()) : activeCityIndex();
    // With cities present but none active, the indicator shows the first page instead of receiving
    // the not-found value as a page number.
    indicator_->setCurrentPage(page == YBNotFoundIndex ? 0 : int64_t(page));
}

// MARK: - Layout

void YBPageCollectionViewController::viewWillLayoutSubviews()
{
    YBAbstractCollectionViewController::viewWillLayoutSubviews();
    auto& collection = *collectionView();
    const GRSize size = collection.bounds().size;
    auto layout = pageLayout();
    if (!hasPerformedInitialLayout_) {
        // Set before the work below because setActiveCityIndex, orderSubviews and
        // updateAndDisplayActiveCity all check this flag. Were it still false, setActiveCityIndex
        // would merely store the index again and no city would become active.
        hasPerformedInitialLayout_ = true;
        _tileWithFrame(view()->bounds());
        if (layout) {
            layout->itemSize = size;
            layout->invalidateLayout();
        }
        // A city that is already active wins over the remembered index. The remembered value is
        // cleared in either case, so it cannot be applied a second time.
        if (initialActiveCityIndex_ != YBNotFoundIndex && activeCityIndex() == YBNotFoundIndex)
            setActiveCityIndex(int64_t(initialActiveCityIndex_));
        initialActiveCityIndex_ = YBNotFoundIndex;
        _setScrollPointToActiveCity();
        auto delegate = transitionDelegate();
        reloadIndicatorView(delegate ? delegate->transitionPivotIndexPathForCollectionViewController(*this) : std::nullopt);
        orderSubviews();
    }
    // Handles a size change that comes without an animated transition. The first pass has just
    // made the item size equal to size, so this block is for later passes. During a size
    // transition animateTransitionToSize sets the item size instead, and doing it here as well
    // would interfere with the animation.
    if (layout && layout->itemSize != size && !isTransitioningSizes() && hasPerformedInitialLayout_) {
        UXView::performWithoutAnimation([&] {
            layout->itemSize = size;
            layout->invalidateLayout();
            _reLayoutBottomToolbarWithFrame(view()->bounds());
            // The new page size must be laid out before the offset is set, since the scroll point
            // is checked against the layout. Without the last step the old offset would fall
            // between pages: page 1 of 400-point pages sits at 400, but at 800 once pages are 800
            // wide.
            collection.layoutIfNeeded();
            updateAndDisplayActiveCity();
            _setScrollPointToActiveCity();
        });
    }
}

// Puts the background at the back and brings the chrome forward one view at a time, so the last
// entry, the status bar shadow, ends up topmost. Views that currently belong to a transition cell
// instead of the root view are passed over.
void YBPageCollectionViewController::orderSubviews()
{
    if (!hasPerformedInitialLayout_) return;
    YBAbstractCollectionViewController::orderSubviews();
    auto& root = *view();
    if (background_ && background_->superview().get() == &root) root.insertSubviewAtIndex(background_, 0);
    for (const std::shared_ptr<UXView>& front :
         {std::static_pointer_cast<UXView>(indicator_), std::static_pointer_cast<UXView>(logoButton_),
          std::static_pointer_cast<UXView>(infoButton_), divider_, std::static_pointer_cast<UXView>(statusBarShadow())})
        if (front && front->superview().get() == &root) root.bringSubviewToFront(front);
}

void YBPageCollectionViewController::reloadData()
{
    YBAbstractCollectionViewController::reloadData();
}

void YBPageCollectionViewController::setCities(CityList list)
{
    YBAbstractCollectionViewController::setCities(std::move(list));
}

// Places the divider, both buttons and the indicator upwards from the bottom of the safe area. The
// indicator has to come last because it is fitted between the buttons' new frames.
void YBPageCollectionViewController::_reLayoutBottomToolbarWithFrame(GRRect frame)
{
    const double W = frame.width();
    auto& root = *view();
    const GRRect bounds = root.bounds();
    const double inset = YBWeatherCityViewLayoutOptions::initWithViewSize(bounds.size, traitCollection())->pageScrollViewInset;
    const GRRect safe = safeAreaLayoutFrame();
    const double bottom = safe.maxY(), safeX = safe.minX();
    if (divider_) divider_->setFrame({inset, bottom - 44, W - 2 * inset, WeatherHairline()});
    const bool landscape = bounds.width() > bounds.height();
    const bool rightToLeft = isRightToLeft();
    if (infoButton_) {
        const GRSize size = infoButton_->frame().size;
        // In portrait the margin is measured to the button's inner edge, in landscape to its outer
        // edge, hence the extra width term. Left to right with no insets and a width of 390,
        // portrait puts x at 390 - 37 = 353; right to left mirrors this, so the button's right
        // edge is at 37.
        const double margin = landscape ? 32 : 37;
        double x = rightToLeft ? inset + margin + safeX - size.width + (landscape ? size.width : 0)
                               : W - inset - margin - safeX - (landscape ? size.width : 0);
        infoButton_->setFrame({x, bottom - 29, size.width, size.height});
        infoButton_->setHidden(WeatherIsLargeTablet());
    }
    if (logoButton_) {
        const double margin = landscape ? 32 : 15;
        const double x = rightToLeft ? W - inset - margin - 24 - safeX : inset + margin + safeX;
        logoButton_->setFrame({x, bottom - 33.5, 24, 24});
    }
    _relayoutIndicatorView();
}

void YBPageCollectionViewController::_relayoutIndicatorView()
{
    if (!indicator_) return;
    const double w = indicator_->minimumWidth();
    const double W = view()->bounds().width();
    const double left = (logoButton_ ? logoButton_->frame().maxX() : 0) + 16;
    const double right = infoButton_ ? infoButton_->frame().minX() : W;
    double x = (W - w) / 2;
    // The indicator is centred in the view unless that would bring it too near the logo; then it
    // is centred in the gap between the buttons, less 16 points at each end. With a view width of
    // 320, a logo ending at 39, an info button starting at 283 and an indicator width of 212, the
    // centred x of 54 is below 55, so x becomes 55 + (267 - 55 - 212) / 2 = 55.
    if (x < left) x = left + (right - 16 - left - w) / 2;
    const double y = double(std::round(float(safeAreaLayoutFrame().maxY() - 36))) - 5;
    indicator_->setFrame({x, y, w, 36});
}

// MARK: - Pages, offsets and the active city

int32_t YBPageCollectionViewController::_documentForOffset(float offset)
{
    // Rounds to the nearest page: at width 400 an offset of 620 is 1.55 pages, giving page 2.
    // Right to left the count is mirrored, so with three cities an offset of 800 is page 0. The
    // result is not clamped, and pulling past the first page by more than half a width gives -1,
    // so callers check the range before indexing cities().
    const float width = isViewLoaded() ? float(view()->frame().width()) : 0.0f;
    // A view without width has only page 0.
    int32_t page = width > 0 ? int32_t(std::round(offset / width)) : 0;
    const int32_t count = int32_t(cities().size());
    if (isRightToLeft() && count >= 2) page = count - 1 - page;
    return page;
}

// The inverse of _documentForOffset for whole pages. Right to left with three cities and a width
// of 400, page 0 lies at 1200 - 0 - 400 = 800 and page 2 at 0.
float YBPageCollectionViewController::_offsetForDocument(int64_t page)
{
    const float width = isViewLoaded() ? float(view()->frame().width()) : 0.0f;
    if (isRightToLeft()) return width * float(cities().size()) - float(page) * width - width;
    return float(page) * width;
}

// Jumps without animation and keeps the vertical offset. It does nothing when no city is active,
// which leaves the current scroll position alone.
void YBPageCollectionViewController::_setScrollPointToActiveCity()
{
    const uint64_t active = activeCityIndex();
    if (active == YBNotFoundIndex) return;
    auto& collection = *collectionView();
    GRPoint point{cities().empty() ? 0.0 : double(_offsetForDocument(int64_t(active))), collection.contentOffset().y};
    if (auto layout = pageLayout()) point = layout->targetContentOffsetForProposedContentOffset(point);
    collection.setContentOffsetAnimated(point, false);
}

// The index is looked up from the city object each time and not stored, so it follows the city
// when the list is reordered. The result is YBNotFoundIndex when the lookup fails, and callers
// must test for that before using it in arithmetic.
uint64_t YBPageCollectionViewController::activeCityIndex() const
{
    return uint64_t(YBIndexOfCity(cities(), activeCity_));
}

// The central step for changing the active city. It moves automatic updates from the old city to
// the new one, refreshes indicator and background, scrolls if asked, and starts or postpones asset
// loading. Callers that react to a scroll pass false for shouldScroll, since the offset is already
// where the user put it.
void YBPageCollectionViewController::setActiveCityShouldScroll(const std::shared_ptr<City>& city, bool shouldScroll)
{
    const uint64_t index = uint64_t(YBIndexOfCity(cities(), city));
    // Before the first layout only the index is kept, and viewWillLayoutSubviews applies it later.
    // A null city is not held back, so clearing the active city takes effect at once.
    if (city && !hasPerformedInitialLayout_) {
        initialActiveCityIndex_ = index;
        return;
    }
    // Repeating the current city is skipped only if its page is also the one on screen. If the
    // offset has drifted to another page, the rest runs so that the scroll position can be
    // corrected.
    if (city && city == activeCity_ && isViewLoaded() &&
        int64_t(index) == _documentForOffset(float(collectionView()->contentOffset().x)))
        return;
    // Switching the old city off has to come before switching the new one on. When both are the
    // same object, the reverse order would leave the active city without automatic updates.
    if (activeCity_) activeCity_->setAutoUpdate(false);
    activeCity_ = city;
    if (city) {
        city->setAutoUpdate(true);
        if (!pageControlUsed_ && indicator_ && index != YBNotFoundIndex) indicator_->setCurrentPage(int64_t(index));
        updateAndDisplayActiveCity();
        if (shouldScroll) _setScrollPointToActiveCity();
    }
    // While the view is not on screen the load is only noted, and viewDidAppear starts it and
    // clears the flag.
    if (hasViewAppeared()) WeatherAssetLoader::sharedLoader().beginLoading();
    else needsLoadingWeatherCondition_ = true;
    donateUserActionWithCity(city);
}

void YBPageCollectionViewController::setActiveCityIndex(int64_t index)
{
    if (uint64_t(index) == YBNotFoundIndex || index < 0) {
        setActiveCity(nullptr);
        return;
    }
    // The index is stored without a range check because the cities may not have been set yet. The
    // first layout pass sends it through this method again, where an index past the end of the
    // list is ignored.
    if (!hasPerformedInitialLayout_) {
        initialActiveCityIndex_ = uint64_t(index);
        return;
    }
    if (index < int64_t(cities().size())) setActiveCity(cities()[size_t(index)]);
}

// Picks the city that contains the coordinate and saves its index in the preferences; it does not
// change activeCity_. A request for the local city, or a coordinate that matches nothing, gives
// index 0.
uint64_t YBPageCollectionViewController::setActiveCityWithCoordinateLocalCity(KQLocationCoordinate2D coordinate,
                                                                             bool localCity)
{
    uint64_t result = 0;
    if (!localCity) {
        for (size_t i = 0; i < cities().size(); ++i) {
            const auto& city = cities()[i];
            if (!city->containsLatitudeLongitude(coordinate.latitude, coordinate.longitude)) continue;
            result = i;
            // The local weather city is only a provisional match. If it matches at index 0 and an
            // ordinary city matches at index 3, the result is 3; with no ordinary match it stays
            // 0.
            if (!city->isLocalWeatherCity()) break;
        }
    }
    WeatherPreferences::sharedPreferences()->setActiveCity(int32_t(result));
    return result;
}

// Does nothing before the first layout or without an active city, so it can be called at any
// stage. The indicator is refreshed from the active city here, even when setActiveCityShouldScroll
// left it alone because the page control was in use.
void YBPageCollectionViewController::updateAndDisplayActiveCity()
{
    if (!activeCity_ || !hasPerformedInitialLayout_) return;
    activeCity_->update();
    reflowConditions();
    reloadIndicatorView(std::nullopt);
}

void YBPageCollectionViewController::reflowConditions()
{
    if (conditionLabel_ && conditionLabel_->superview() == viewIfLoaded()) view()->bringSubviewToFront(conditionLabel_);
    const uint64_t active = activeCityIndex();
    if (active != YBNotFoundIndex && background_) background_->setCitiesActiveCityIndex(cities(), active);
}

void YBPageCollectionViewController::didUpdateWeather()
{
    if (background_) background_->updateConditionsAboutCityIndex(activeCityIndex());
}

void YBPageCollectionViewController::updateExtendedWeatherOnVisibleCells()
{
    auto* collection = collectionViewIfLoaded();
    if (!collection) return;
    for (const auto& cell : collection->visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->cityView()) {
            weather->cityView()->updateExtendedWeather();
            weather->cityView()->setNeedsLayout();
        }
}

// MARK: - Scrolling

void YBPageCollectionViewController::scrollViewWillBeginDragging(UXView&)
{
    // The drag has caught pages that were still gliding. The earlier scroll is finished first, so
    // the page nearest the current offset becomes active and the background ends its old movement
    // before the new one is measured.
    if (collectionView()->isDecelerating()) {
        _updateScrollerViews();
        if (background_) background_->setScrollEnded();
        KQTracePoint(kYBTraceScrollEnded, 0, 0, 0, 0);
    } else {
        KQTracePoint(kYBTraceScrollBegan, 0, 0, 0, 0);
    }
    pageControlUsed_ = false;
}

void YBPageCollectionViewController::scrollViewDidScroll(UXView&)
{
    if (!hasViewAppeared()) return;
    YBAbstractCollectionViewController::scrollViewDidScroll();
    const uint64_t active = activeCityIndex();
    // While the page control drives the move, its own animation already takes the background to
    // the new city, so the offset must not steer the background too. List transitions are left out
    // as well, and without an active city there is no page to measure from.
    if (pageControlUsed_ || cities().empty() || transitionMode() != 0 || active == YBNotFoundIndex) return;
    auto& collection = *collectionView();
    const double delta = double(float(collection.contentOffset().x) - _offsetForDocument(int64_t(active)));
    // A fast run of swipes can pass a whole page before scrolling ends. At width 400 with page 1
    // active, an offset of 820 is 420 away, beyond the limit of 416, so the page under the offset
    // becomes active at once. The 16 extra points keep a landing on the neighbouring page from
    // triggering this.
    if (!isTransitioningSizes() && std::fabs(delta) > view()->frame().width() + 16) _updateScrollerViews();
    if (collection.panGestureRecognizer()->state() == UXGestureRecognizerState::Cancelled) {
        if (background_) {
            background_->setScrollOffset(0);
            background_->setScrollEnded();
        }
        KQTracePoint(kYBTraceScrollEnded, 0, 0, 0, 0);
        return;
    }
    if (collection.isDragging() || collection.isDecelerating()) {
        const double width = view()->bounds().width();
        // The background receives the distance as a fraction of a page: at width 400, with the
        // active page at 400, an offset of 500 gives 0.25.
        if (background_ && width > 0) background_->setScrollOffset(delta / width);
        // Loading is stopped while pages move; setActiveCityShouldScroll starts it again when it
        // takes a new city on a visible page.
        WeatherAssetLoader::sharedLoader().cancelLoading();
    }
}

void YBPageCollectionViewController::scrollViewDidEndDraggingWillDecelerate(UXView&, bool decelerate)
{
    // When the pages keep gliding, the page they will stop on is not settled yet, and
    // scrollViewDidEndDecelerating does this work instead.
    if (decelerate) return;
    _updateScrollerViews();
    updateExtendedWeatherOnVisibleCells();
}

void YBPageCollectionViewController::scrollViewDidEndDecelerating(UXView&)
{
    pageControlUsed_ = false;
    _updateScrollerViewsLater();
    if (background_) background_->setScrollEnded();
    updateExtendedWeatherOnVisibleCells();
    donateUserActionWithCity(activeCity_);
    KQTracePoint(kYBTraceScrollEnded, 0, 0, 0, 0);
}

void YBPageCollectionViewController::scrollViewDidEndScrollingAnimation(UXView&)
{
    pageControlUsed_ = false;
    updateExtendedWeatherOnVisibleCells();
}

// Makes the city under the current offset the active one. The offset is already the user's choice,
// so no scroll is requested; correcting it here would pull the pages away from a finger that is
// still moving them.
void YBPageCollectionViewController::_updateScrollerViews()
{
    auto& collection = *collectionView();
    const GRSize content = collection.contentSize();
    // Before any content is laid out the offset says nothing about the user's choice, and reading
    // it could make the wrong city active.
    if (content.width == 0 && content.height == 0) return;
    const int32_t page = _documentForOffset(float(collection.contentOffset().x));
    if (page >= 0 && page < int32_t(cities().size())) setActiveCityShouldScroll(cities()[size_t(page)], false);
    if (debugLabel_) _updateDebugDisplay();
}

// Runs on a later turn of the main queue, after the scroll callback has returned. The weak pointer
// lets the controller go away in the meantime.
void YBPageCollectionViewController::_updateScrollerViewsLater()
{
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    KQQueue::main()->async([weak] {
        if (auto controller = weak.lock()) controller->_updateScrollerViews();
    });
}

// MARK: - One-page moves

bool YBPageCollectionViewController::gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const
{
    // Answers for two recognizers: the collection view's own pan, which drags pages, and the tap
    // that switches pages. Any other recognizer is allowed to begin.
    auto* collection = collectionViewIfLoaded();
    if (collection && recognizer.view().get() == collection && dynamic_cast<const UXPanGestureRecognizer*>(&recognizer)) {
        // A finger on an hourly belt with more hours than it shows moves the belt, not the pages.
        auto hit = const_cast<UXCollectionView*>(collection)->hitTestWithEvent(recognizer.locationInView(collection), nullptr);
        // The touch may land on a view deep inside the belt, so the search climbs from the hit
        // view to the collection view. A belt whose hours all fit has nothing to scroll and leaves
        // the drag to the pages.
        for (auto view = hit; view && view.get() != collection; view = view->superview())
            if (auto belt = kq::as<HourlyScrollerBeltView>(view); belt && belt->contentSize().width > belt->bounds().width())
                return false;
        return true;
    }
    if (&recognizer != pageSwitchRecognizer_.get()) return true;
    if (!collection) return false;
    // In the collection view's own coordinates, whose origin moves with the scroll.
    const double y = recognizer.locationInView(collection).y - collection->bounds().minY();
    // Taps are accepted only in the bottom 75 points, for example below 725 in a view 800 high, so
    // the rest of the page keeps its own taps. switchPages then narrows this to the bottom 44
    // points.
    return y > collection->frame().height() - 75;
}

void YBPageCollectionViewController::switchPages(UXGestureRecognizer& recognizer)
{
    auto& root = *view();
    const GRPoint point = recognizer.locationInView(&root);
    if (point.y <= root.bounds().height() - 44) return;
    const bool rightHalf = point.x >= root.bounds().width() / 2;
    // The halves follow the reading direction: a tap on the right half goes to the next city left
    // to right, but to the previous one right to left.
    const bool forward = isRightToLeft() ? !rightHalf : rightHalf;
    _animateSlideLeft(!forward);
}

void YBPageCollectionViewController::indicatorSelectionChanged(UXPageControl& control)
{
    const int64_t page = control.currentPage();
    const uint64_t active = activeCityIndex();
    if (page < 0 || page >= int64_t(cities().size()) || !activeCity_ || uint64_t(page) == active) return;
    // From here scrollViewDidScroll leaves the background alone and setActiveCityShouldScroll
    // leaves the indicator alone, so the slide cannot undo what the control shows. The next drag,
    // the end of a glide or the end of a scroll animation clears the flag.
    pageControlUsed_ = true;
    auto background = background_;
    CityList list = cities();
    UXView::animateWithDuration(0.3, [background, list, page] {
        // The duration of 0.3 seconds equals the two 0.15-second halves of _animateSlideLeft, so
        // sky and pages arrive together. The block works on copies of the background pointer and
        // the city list and does not need the controller.
        if (background) background->setCitiesActiveCityIndexAnimationDuration(list, uint64_t(page), 0.3);
    });
    _animateSlideLeft(uint64_t(page) < active);
}

// Moves one page towards a lower index for left and a higher one otherwise, whatever the reading
// direction; _offsetForDocument turns that into the right screen movement. The city becomes active
// only after both halves of the animation.
void YBPageCollectionViewController::_animateSlideLeft(bool left)
{
    slides_.push_back(left);
    const uint64_t active = activeCityIndex();
    // The first city has no page before it and the last none after it. Testing for not-found first
    // also keeps the additions and subtractions on the unsigned index from wrapping round.
    if (active == YBNotFoundIndex || (active == 0 && left) || (active + 1 >= cities().size() && !left)) return;
    const uint64_t target = left ? active - 1 : active + 1;
    auto collection = collectionView();
    const float targetX = _offsetForDocument(int64_t(target));
    const GRPoint current = collection->contentOffset();
    const double y = current.y;
    if (current.x == double(targetX) && current.y == y) return;
    // The city itself is kept, not its index, so a change to the list during the animation cannot
    // activate a different one. If another slide starts meanwhile, the completion that runs first
    // takes nextCity_, and a later one finds null and only refreshes the cells.
    nextCity_ = cities()[size_t(target)];
    const float x = float(current.x);
    // The first half eases in over 55 percent of the way and the second eases out over the rest.
    // From 400 to 800 the first stop is 400 + 220 = 620.
    const double firstX = double(std::floor(x + (targetX - x) * 0.55f));
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    UXView::animateWithDurationDelayOptions(
        0.15, 0, UXViewAnimationOptions::CurveEaseIn,
        [collection, firstX, y] { collection->setContentOffsetAnimated({firstX, y}, false); },
        [weak, collection, targetX, y](bool) {
            UXView::animateWithDurationDelayOptions(
                0.15, 0, UXViewAnimationOptions::CurveEaseOut,
                [collection, targetX, y] { collection->setContentOffsetAnimated({double(targetX), y}, false); },
                [weak](bool) {
                    auto self = weak.lock();
                    if (!self) return;
                    if (auto next = std::move(self->nextCity_)) {
                        self->nextCity_.reset();
                        self->setActiveCity(next);
                    }
                    self->updateExtendedWeatherOnVisibleCells();
                });
        });
}

void YBPageCollectionViewController::infoButtonPressed()
{
    auto* collection = collectionViewIfLoaded();
    // A press during a drag or glide is ignored, since the active city may still change and the
    // list would open from the wrong one.
    if (collection && (collection->isDragging() || collection->isDecelerating())) return;
    cityViewPressedInfoButton();
}

void YBPageCollectionViewController::cityViewPressedInfoButton()
{
    // The pan is reset before the delegate is told, so the city page is back at its resting
    // position when the list is opened from it. The index handed over can be YBNotFoundIndex if no
    // city is active.
    _resetActiveCityPanOffset();
    if (auto delegate = delegate_.lock()) delegate->pageCollectionViewControllerShowCardListFromCityAtIndex(*this, activeCityIndex());
}

void YBPageCollectionViewController::providerLogoButtonPressed()
{
    if (WeatherInternalPreferences::isInternalInstall() && WeatherInternalPreferences::boolForKey("EasyConditionToggling")) {
        // A debug key then: the sky goes back to the city's sun, and a picture of the key condition is kept.
        auto page = conditionBackgroundView();
        if (auto dynamic = page ? page->background() : nullptr) {
            dynamic->setSunHeightOverride(std::nullopt);
            dynamic->saveImageForKeyCondition();
        }
        return;
    }
    // The page comes from the scroll offset, not from activeCity_, so the link belongs to the city
    // on screen even if the active city has not caught up yet.
    const int32_t page = _documentForOffset(float(collectionView()->contentOffset().x));
    if (page < 0 || page >= int32_t(cities().size())) return;
    WeatherOpenAttributionURL(WeatherProviderURLForCity(*cities()[size_t(page)]));
}

// MARK: - Cells

std::shared_ptr<UXCollectionViewCell> YBPageCollectionViewController::collectionViewCellForItemAtIndexPath(
    UXCollectionView& view, UXIndexPath indexPath)
{
    auto layout = pageLayout();
    // This only logs. The cell is still created, but at a size that the first layout pass is
    // likely to replace.
    if (!hasPerformedInitialLayout_ || (layout && (layout->itemSize.width <= 50 || layout->itemSize.height <= 50)))
        KQLogDefault(YBLogForCategory(0),
                     "if this fails, we're creating cells that will probably never be shown, because we don't yet "
                     "know our size. That's a big performance problem.");
    auto cell = YBAbstractCollectionViewController::collectionViewCellForItemAtIndexPath(view, indexPath);
    if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->cityView()) {
        const GRRect safe = safeAreaLayoutFrame();
        // The toolbar takes 44 points above the safe area plus everything below it. With the view
        // ending at 844 and the safe area at 810, the height is 34 + 44 = 78.
        weather->cityView()->setToolbarHeight(this->view()->frame().maxY() - safe.maxY() + 44);
        weather->cityView()->setSafeAreaLayoutFrame(safe);
    }
    return cell;
}

// Chooses how a page is drawn during a transition, with the pivot being the page the delegate
// names as the centre of it. In transition mode 1 the pivot gets 2 and its neighbours 1; in mode 2
// the pivot gets 3 and the others 0. Outside these modes, every page gets 0.
int64_t YBPageCollectionViewController::weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell&, UXIndexPath indexPath)
{
    const uint64_t mode = transitionMode();
    if (mode == 0) return 0;
    auto delegate = transitionDelegate();
    auto pivot = delegate ? delegate->transitionPivotIndexPathForCollectionViewController(*this) : std::nullopt;
    const bool isPivot = pivot && pivot->item() == indexPath.item();
    if (mode == 1) return isPivot ? 2 : 1;
    if (mode == 2) return isPivot ? 3 : 0;
    return 0;
}

void YBPageCollectionViewController::_resetActiveCityPanOffset()
{
    const uint64_t active = activeCityIndex();
    if (active == YBNotFoundIndex || !collectionViewIfLoaded()) return;
    if (auto cell = weatherCellForItemAtIndexPath({0, int64_t(active)}); cell && cell->cityView()) cell->cityView()->setPanOffset(0);
}

// MARK: - Page / list transition hooks

void YBPageCollectionViewController::setChromeAlphaWithProgressTransitionMode(double progress, uint64_t mode)
{
    // In mode 1 the chrome fades early and is gone at a progress of 0.25: progress 0.1 gives 0.6.
    // In the other modes it stays hidden until 0.2 and is full at 1: progress 0.6 gives 0.5.
    // Values below zero are clamped on the next line.
    const double alpha = mode == 1 ? 1 - 4 * progress : 1.25 * progress - 0.25;
    const float clamped = std::max(0.0f, float(alpha));
    for (const std::shared_ptr<UXView>& view :
         {std::static_pointer_cast<UXView>(indicator_), std::static_pointer_cast<UXView>(logoButton_),
          std::static_pointer_cast<UXView>(infoButton_), divider_})
        if (view) view->setAlpha(clamped);
}

void YBPageCollectionViewController::addExtraViewsToCellAtIndexPathTransitionMode(YBWeatherCollectionViewCell& cell,
                                                                                 UXIndexPath indexPath, uint64_t mode)
{
    std::shared_ptr<WeatherConditionBackgroundView> condition;
    // In mode 1 the sky for this city is taken out of the shared background and handed to the cell
    // below, so the same view moves along with the cell during the transition.
    if (mode == 1 && background_) condition = background_->relinquishConditionViewForCityAtIndex(uint64_t(indexPath.item()));
    else if (mode != 1) condition = cell.relinquishBackground();
    if (!WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground"))
        cell.setExtraViews({divider_, indicator_, logoButton_, infoButton_});
    if (mode == 1 && condition) cell.useBackgroundView(condition);
}

// Returns the chrome from the cell to the root view. The cell's list is emptied first so that it
// no longer claims views that are about to get a new parent. The indicator is then laid out again,
// because its frame depends on the root view and the buttons.
void YBPageCollectionViewController::removeExtraViewsFromCell(YBWeatherCollectionViewCell& cell)
{
    cell.setExtraViews({});
    auto& root = *view();
    for (const std::shared_ptr<UXView>& view :
         {divider_, std::static_pointer_cast<UXView>(indicator_), std::static_pointer_cast<UXView>(logoButton_),
          std::static_pointer_cast<UXView>(infoButton_)})
        if (view) root.addSubview(view);
    _relayoutIndicatorView();
}

// Ends the loan made in addExtraViewsToCellAtIndexPathTransitionMode by giving the condition view
// back to the shared background. Without a cell a null view is passed on together with the active
// index.
void YBPageCollectionViewController::putBackConditionViewFromCell(YBWeatherCollectionViewCell* cell)
{
    auto condition = cell ? cell->relinquishBackground() : nullptr;
    if (background_) background_->useConditionViewActiveCityIndex(condition, activeCityIndex());
}

void YBPageCollectionViewController::updateBackground()
{
    // The city under the scroll offset is used, which during a scroll can differ from the active
    // city.
    const int32_t page = _documentForOffset(float(collectionView()->contentOffset().x));
    if (page >= 0 && page < int32_t(cities().size()) && background_ && background_->background())
        background_->background()->setCityAnimated(cities()[size_t(page)], false);
    if (debugLabel_) _updateDebugDisplay();
}

void YBPageCollectionViewController::resetAssetLoaderDelegate()
{
    WeatherAssetLoader::sharedLoader().setDelegate(std::static_pointer_cast<WeatherAssetLoaderDelegate>(pageSelf()));
}

// Returns the controller to its state before the first layout, so a new active city is once more
// only remembered until the next pass. Automatic updates are stopped before the pointer is
// dropped, as the city object may live on elsewhere and would go on updating.
void YBPageCollectionViewController::prepareForReuse()
{
    YBAbstractCollectionViewController::prepareForReuse();
    hasPerformedInitialLayout_ = false;
    if (activeCity_) activeCity_->setAutoUpdate(false);
    activeCity_.reset();
    initialActiveCityIndex_ = YBNotFoundIndex;
    // The first-layout work runs again at the next layout pass.
    if (isViewLoaded()) view()->setNeedsLayout();
}

// MARK: - Size transitions

void YBPageCollectionViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                                       const UXTransitionCoordinatorRef& coordinator)
{
    YBAbstractCollectionViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    auto window = view()->window();
    // With no coordinator there is nothing to animate along with, and when the window already has
    // the target size there is nothing to change. A plain size change is then picked up by
    // viewWillLayoutSubviews.
    if (!coordinator || (window && window->bounds().size == size)) return;
    willTransitionToSize(size);
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    coordinator->animateAlongsideTransitionCompletion(
        [weak, size](const UXViewControllerTransitionCoordinator&) {
            if (auto controller = weak.lock()) controller->animateTransitionToSize(size);
        },
        [weak, size](const UXViewControllerTransitionCoordinator&) {
            if (auto controller = weak.lock()) controller->didTransitionToSize(size);
        });
}

void YBPageCollectionViewController::willTransitionToSize(GRSize size)
{
    createTransitionCellForOldViewSize(view()->bounds().size);
    // The collection view waits behind the stand-alone cell until the new size is in place.
    transitionView_ = collectionView();
    transitionView_->setHidden(true);
    if (transitionCell_)
        transitionCell_->willTransitionToSizeLayoutOptions(size, YBWeatherCityViewLayoutOptions::initWithViewSize(size, traitCollection()));
}

void YBPageCollectionViewController::createTransitionCellForOldViewSize(GRSize size)
{
    const uint64_t active = activeCityIndex();
    if (active == YBNotFoundIndex) return;
    auto cell = YBWeatherCollectionViewCell::initWithFrame({0, 0, size.width, size.height});
    if (cell->cityView()) cell->cityView()->setSafeAreaLayoutFrame(safeAreaLayoutFrame());
    configureCellAtIndexPath(cell, {0, int64_t(active)});
    // The cell takes the toolbar views for the length of the transition. discardTransitionCell
    // must give them back to the root view.
    if (!WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground"))
        cell->setExtraViews({divider_, indicator_, logoButton_, infoButton_});
    if (cell->cityView()) cell->cityView()->updateExtendedWeather();
    cell->layoutIfNeeded();
    cell->setAutoresizingMask(static_cast<UXViewAutoresizing>(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                              uint64_t(UXViewAutoresizing::FlexibleHeight)));
    view()->addSubview(cell);
    transitionCell_ = cell;
}

void YBPageCollectionViewController::animateTransitionToSize(GRSize size)
{
    // The toolbar is laid out for the coming size, passed in as a frame at the origin. This runs
    // inside the coordinator's animation, so the new positions are animated.
    _reLayoutBottomToolbarWithFrame({0, 0, size.width, size.height});
    if (auto layout = pageLayout()) {
        layout->itemSize = size;
        layout->invalidateLayout();
    }
    auto options = YBWeatherCityViewLayoutOptions::initWithViewSize(size, traitCollection());
    if (transitionCell_) {
        if (transitionCell_->cityView()) transitionCell_->cityView()->setSafeAreaLayoutFrame(safeAreaLayoutFrame());
        transitionCell_->animateTransitionToSizeLayoutOptions(size, options);
    }
    if (background_) background_->animateTransitionToSize(size);
}

void YBPageCollectionViewController::discardTransitionCell()
{
    if (!transitionCell_) return;
    // The toolbar views must return to the root view before the cell is removed; otherwise they
    // would leave the screen with it.
    removeExtraViewsFromCell(*transitionCell_);
    transitionCell_->removeFromSuperview();
    transitionCell_.reset();
}

void YBPageCollectionViewController::didTransitionToSize(GRSize size)
{
    discardTransitionCell();
    if (transitionView_) transitionView_->setHidden(false);
    transitionView_.reset();
    if (background_) background_->didTransitionToSize(size);
    if (auto* collection = collectionViewIfLoaded())
        for (const auto& cell : collection->visibleCells())
            if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->cityView()) {
                weather->cityView()->setStaggerOffset(0);
                weather->cityView()->updateUI();
            }
    updateAndDisplayActiveCity();
    _setScrollPointToActiveCity();
    orderSubviews();
}

// MARK: - Appearing

void YBPageCollectionViewController::viewDidAppear(bool animated)
{
    YBAbstractCollectionViewController::viewDidAppear(animated);
    // Must be set before the loading check at the end, and it also lets scrollViewDidScroll start
    // reacting to offsets.
    setHasViewAppeared(true);
    if (background_) background_->setHasViewAppeared(true);
    // A finished transition leaves an end mode of 0 or more for the visible cells. It is applied
    // once and then reset to -1, so the next appearance takes the ordinary branch and only
    // refreshes the background and the extended weather.
    if (updateIsNeeded() && endMode() >= 0) {
        auto& collection = *collectionView();
        for (const auto& cell : collection.visibleCells())
            if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->city())
                weather->setCityAndMode(weather->city(), endMode());
        setUpdateIsNeeded(false);
        setEndMode(-1);
    } else {
        const uint64_t active = activeCityIndex();
        if (active != YBNotFoundIndex && background_) background_->updateConditionIfNeededWithCitiesActiveCityIndex(cities(), active);
        updateExtendedWeatherOnVisibleCells();
    }
    executeDonationExecutions();
    // Picks up the load that setActiveCityShouldScroll put off while the view was not showing.
    // Clearing the flag keeps the next appearance from loading again without a reason.
    if (needsLoadingWeatherCondition_) {
        WeatherAssetLoader::sharedLoader().beginLoading();
        needsLoadingWeatherCondition_ = false;
    }
}

void YBPageCollectionViewController::viewDidDisappear(bool animated)
{
    YBAbstractCollectionViewController::viewDidDisappear(animated);
    // From here on scroll callbacks are ignored and a change of active city only notes that
    // loading is needed, until the view appears again.
    setHasViewAppeared(false);
    if (background_) background_->setHasViewAppeared(false);
    if (isViewLoaded()) stopDonateCity(previousActiveCity());
}

KQ_REGISTER_CLASS(YBPageCollectionViewController)
