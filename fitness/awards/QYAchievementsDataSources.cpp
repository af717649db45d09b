/*
 * Serves two nested collection views from one achievements provider: section 0 of the main view
 * hosts the strip's whole collection view, and later sections are grids of badges. The static
 * factories store the collaborators, then make each source its view's data source and delegate and
 * a delegate of the provider, and subscribe it to text-size changes. Provider updates and
 * text-size changes drop cached heights before asking the view to reload or lay out again, so
 * cells are measured with current data and font. The main source asks the strip's source how tall
 * its hosting row must be.
 */
#include "fitness/awards/QYAchievementsDataSources.h"

#include <algorithm>
#include <cmath>

#include "fitness/awards/QYAchievementsCollectionViewCell.h"
#include "fitness/awards/QYAchievementsSectionHeaderView.h"
#include "fitness/awards/QYRecentAndRelevantCollectionViewCell.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYAchievementsRecentAndRelevantDataSource)
KQ_REGISTER_CLASS(QYAchievementsDataSource)

namespace {

double screenScale() { return UXScreen::mainScreen()->scale(); }
double screenWidth() { return UXScreen::mainScreen()->bounds().width(); }
// Snaps a length to whole pixels: at scale 3, 207.87 points are 623.61 pixels, which round to 624
// and come back as 208 points.
double roundToScale(double v) { return std::round(v * screenScale()) / screenScale(); }
// Same pixel grid, but upward: at scale 3, 29.5 points are 88.5 pixels, which become 89, or about
// 29.67 points.
double ceilToScale(double v) { return std::ceil(v * screenScale()) / screenScale(); }

// Creates a fresh view through the class object instead of dequeuing one, so it needs no
// registration for the requested kind.
std::shared_ptr<UXCollectionReusableView> plainView() {
    return kq::as<UXCollectionReusableView>(UXCollectionReusableView::kqClass()->create());
}

// The class name doubles as the reuse identifier. It is read on the first call, not at load time,
// so it does not depend on the initialisation order of statics elsewhere. Registration and
// dequeuing both go through this function and so cannot drift apart.
const std::string& cellIdentifier() {
    static const std::string id = QYAchievementsCollectionViewCell::kqClass()->name();
    return id;
}
const std::string& headerIdentifier() {
    static const std::string id = QYAchievementsSectionHeaderView::kqClass()->name();
    return id;
}
const std::string& plainIdentifier() {
    static const std::string id = UXCollectionReusableView::kqClass()->name();
    return id;
}

}  // namespace

// ---- the strip

std::shared_ptr<QYAchievementsRecentAndRelevantDataSource>
QYAchievementsRecentAndRelevantDataSource::initWithDataProviderCollectionViewLocalizationProviderBadgeImageFactory(
    std::shared_ptr<QYAchievementsDataProvider> dataProvider, std::shared_ptr<UXCollectionView> collectionView,
    std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    // The constructor is protected, which rules out std::make_shared. The wiring below is done
    // here because the delegate setters and the weak pointer need an owning shared_ptr, which does
    // not exist while a constructor runs.
    auto source = std::shared_ptr<QYAchievementsRecentAndRelevantDataSource>(new QYAchievementsRecentAndRelevantDataSource());
    // The parameters are empty once moved from, so everything further down must use the source's
    // own fields.
    source->dataProvider_ = std::move(dataProvider);
    source->collectionView_ = std::move(collectionView);
    source->localizationProvider_ = std::move(localizationProvider);
    source->badgeImageFactory_ = std::move(badgeImageFactory);
    source->dataProvider_->setRecentAndRelevantSectionDelegate(source);
    auto& view = *source->collectionView_;
    view.setDataSource(source);
    view.setDelegate(source);
    // Spacing is set only when the view has a flow layout; with another layout this step is
    // skipped and the rest of the setup still holds.
    if (auto flow = kq::as<UXCollectionViewFlowLayout>(view.collectionViewLayout())) {
        flow->horizontal = true;
        flow->minimumInteritemSpacing = AchievementsInteritemSpacing();
        flow->minimumLineSpacing = AchievementsInteritemSpacing();
    }
    view.registerClassForCellWithReuseIdentifier(QYAchievementsCollectionViewCell::kqClass(), cellIdentifier());
    view.registerClassForSupplementaryViewOfKindWithReuseIdentifier(QYAchievementsSectionHeaderView::kqClass(), QYCollectionElementKindSectionHeader,
                                                                    headerIdentifier());
    view.registerClassForSupplementaryViewOfKindWithReuseIdentifier(UXCollectionReusableView::kqClass(), UXCollectionElementKindSectionFooter,
                                                                    plainIdentifier());
    // A second registration for both kinds under the empty identifier. It maps to the plain base
    // class, so an empty section gets a bare view with no title or key line.
    for (const char* kind : {QYCollectionElementKindSectionHeader, UXCollectionElementKindSectionFooter})
        view.registerClassForSupplementaryViewOfKindWithReuseIdentifier(UXCollectionReusableView::kqClass(), kind, QYAchievementsEmptyReuseIdentifier);
    // The subscription is handed a weak pointer, not a shared one, so that it is no owner of the
    // source; the destructor can then run and remove the observer.
    std::weak_ptr<QYAchievementsRecentAndRelevantDataSource> weak = source;
    source->observer_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementsRecentAndRelevantDataSource>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QYAchievementsRecentAndRelevantDataSource& s, const KQNotification&) { s.fontChanged(); });
    // Marks the height as unmeasured, so the first request after setup measures the provider's
    // current achievements.
    source->maxCellHeight_ = -1.0;
    return source;
}

QYAchievementsRecentAndRelevantDataSource::~QYAchievementsRecentAndRelevantDataSource() {
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
}

double QYAchievementsRecentAndRelevantDataSource::cellWidth() {
    // On a 390-point screen at scale 3: 0.533 * 390 = 207.87, snapped to 208. The static keeps
    // that first value for the life of the process, even if the screen bounds change.
    static const double width = roundToScale(0.533 * screenWidth());
    return width;
}

// Larger or smaller text changes the measured heights but not the data, so the layout is
// invalidated without reloading the cells.
void QYAchievementsRecentAndRelevantDataSource::fontChanged() {
    maxCellHeight_ = -1.0;
    if (const auto& layout = collectionView_->collectionViewLayout()) layout->invalidateLayout();
}

// New data can bring a taller or shorter tallest cell, so the cached height is dropped before the
// reload asks for sizes again.
void QYAchievementsRecentAndRelevantDataSource::achievementsDataProviderDidUpdate(QYAchievementsDataProvider&) {
    maxCellHeight_ = -1.0;
    collectionView_->reloadData();
}

// Measures every strip achievement once and keeps the maximum, which gives all strip cells one
// height. Later calls return the cached value until fontChanged() or a provider update makes it
// negative again.
double QYAchievementsRecentAndRelevantDataSource::maxCellHeight() {
    // Zero counts as a measured result: with no achievements the loops leave 0, which is cached
    // like any other height.
    if (maxCellHeight_ >= 0) return maxCellHeight_;
    double tallest = 0;
    for (int64_t s = 0; s < dataProvider_->numberOfRecentAndRelevantSections(); ++s)
        for (int64_t i = 0; i < dataProvider_->numberOfItemsInRecentAndRelevantSection(s); ++i) {
            auto a = dataProvider_->recentAndRelevantAchievementAtIndexPath({s, i});
            if (!a) continue;
            // The width and the large-inset flag must match what
            // collectionViewCellForItemAtIndexPath sets on the cells; otherwise the reserved
            // height belongs to a differently laid out cell.
            tallest = std::max(tallest, QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(
                                            *a, cellWidth(), true, *localizationProvider_));
        }
    maxCellHeight_ = tallest;
    return maxCellHeight_;
}

// Header, tallest cell and a fixed 17 points: with a header of 50 and a tallest cell of 180 this
// gives 247. Calling it may trigger the full measurement in maxCellHeight().
double QYAchievementsRecentAndRelevantDataSource::preferredCollectionViewHeight() {
    return QYAchievementsSectionHeaderView::preferredSize().height + maxCellHeight() + 17;
}

int64_t QYAchievementsRecentAndRelevantDataSource::numberOfSectionsInCollectionView(UXCollectionView&) {
    return dataProvider_->numberOfRecentAndRelevantSections();
}

int64_t QYAchievementsRecentAndRelevantDataSource::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section) {
    return dataProvider_->numberOfItemsInRecentAndRelevantSection(section);
}

std::shared_ptr<UXCollectionViewCell> QYAchievementsRecentAndRelevantDataSource::collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                                                                   UXIndexPath indexPath) {
    auto cell = kq::as<QYAchievementsCollectionViewCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(cellIdentifier(), indexPath));
    cell->setPreferredWidth(cellWidth());
    cell->setAppliesLargeCellInset(true);
    if (auto a = dataProvider_->recentAndRelevantAchievementAtIndexPath(indexPath))
        cell->configureWithAchievementBadgeImageFactoryLocProvider(a, badgeImageFactory_, localizationProvider_);
    return cell;
}

std::shared_ptr<UXCollectionReusableView> QYAchievementsRecentAndRelevantDataSource::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) {
    bool header = kind == QYCollectionElementKindSectionHeader, footer = kind == UXCollectionElementKindSectionFooter;
    // Kinds other than header and footer have no registration here, so they bypass the reuse
    // queue.
    if (!header && !footer) return plainView();
    // Checked before the footer and header branches, so an empty section never reaches the code
    // that sets a title.
    if (dataProvider_->numberOfItemsInRecentAndRelevantSection(indexPath.section) == 0)
        return view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, QYAchievementsEmptyReuseIdentifier, indexPath);
    if (footer) return view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, plainIdentifier(), indexPath);
    // The cast result is used unchecked, so headerIdentifier() must stay registered to
    // QYAchievementsSectionHeaderView for this kind.
    auto headerView = kq::as<QYAchievementsSectionHeaderView>(
        view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, headerIdentifier(), indexPath));
    headerView->setHidesKeyLine(true);
    headerView->setLeadingPadding(16);
    headerView->configureWithSectionName(dataProvider_->headerStringForSectionIsRecentAndRelevant(indexPath.section, true));
    return headerView;
}

GRSize QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&,
                                                                                            UXIndexPath) {
    return {cellWidth(), maxCellHeight()};
}

// Section 0 ends with 29 instead of 10 when it has items, which widens the gap to whatever
// follows. When it is empty it takes no room at all, while later sections keep 10 on both sides
// even without items.
UXEdgeInsets QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutInsetForSectionAtIndex(int64_t section) {
    if (section != 0) return {0, 10, 0, 10};
    if (dataProvider_->numberOfItemsInRecentAndRelevantSection(section) == 0) return {};
    return {0, 10, 0, 29};
}

double QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(int64_t) const {
    return AchievementsInteritemSpacing();
}

double QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(int64_t) const {
    return AchievementsInteritemSpacing();
}

GRSize QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutReferenceSizeForHeaderInSection(int64_t section) {
    if (dataProvider_->numberOfItemsInRecentAndRelevantSection(section) == 0) return {};
    // Only the height comes from preferredSize(); its width is the full screen, which would push
    // the first badge far along a horizontally scrolling strip.
    return {1, QYAchievementsSectionHeaderView::preferredSize().height};
}

GRSize QYAchievementsRecentAndRelevantDataSource::collectionViewLayoutReferenceSizeForFooterInSection(int64_t) const { return {}; }

void QYAchievementsRecentAndRelevantDataSource::collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) {
    auto cell = kq::as<QYAchievementsCollectionViewCell>(view.cellForItemAtIndexPath(indexPath));
    // Without a handler, or when the view has no badge cell at this path, the tap is dropped,
    // since the handler's arguments are read from the cell.
    if (!achievementTappedHandler_ || !cell) return;
    achievementTappedHandler_(dataProvider_->recentAndRelevantAchievementAtIndexPath(indexPath), cell->badgeRect(), cell->contentView(), cell);
}

// ---- the main view

std::shared_ptr<QYAchievementsDataSource>
QYAchievementsDataSource::initWithDataProviderCollectionViewRecentAndRelevantCollectionViewRecentAndRelevantDataSourceLocalizationProviderBadgeImageFactory(
    std::shared_ptr<QYAchievementsDataProvider> dataProvider, std::shared_ptr<UXCollectionView> collectionView,
    std::shared_ptr<UXCollectionView> recentAndRelevantCollectionView,
    std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> recentAndRelevantDataSource,
    std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    auto source = std::shared_ptr<QYAchievementsDataSource>(new QYAchievementsDataSource());
    source->dataProvider_ = std::move(dataProvider);
    source->collectionView_ = std::move(collectionView);
    source->recentAndRelevantCollectionView_ = std::move(recentAndRelevantCollectionView);
    source->recentAndRelevantDataSource_ = std::move(recentAndRelevantDataSource);
    source->locProvider_ = std::move(localizationProvider);
    source->badgeImageFactory_ = std::move(badgeImageFactory);
    // The provider has separate delegate slots for the main sections and the strip, so this does
    // not displace the strip's source.
    source->dataProvider_->setMainSectionDelegate(source);
    auto& view = *source->collectionView_;
    view.setDelegate(source);
    view.setDataSource(source);
    view.registerClassForCellWithReuseIdentifier(QYRecentAndRelevantCollectionViewCell::kqClass(),
                                                 QYRecentAndRelevantCollectionViewCell::kqClass()->name());
    view.registerClassForCellWithReuseIdentifier(QYAchievementsCollectionViewCell::kqClass(), cellIdentifier());
    view.registerClassForSupplementaryViewOfKindWithReuseIdentifier(QYAchievementsSectionHeaderView::kqClass(), QYCollectionElementKindSectionHeader,
                                                                    headerIdentifier());
    if (auto flow = kq::as<UXCollectionViewFlowLayout>(view.collectionViewLayout())) flow->minimumLineSpacing = 13;
    std::weak_ptr<QYAchievementsDataSource> weak = source;
    source->observer_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementsDataSource>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QYAchievementsDataSource& s, const KQNotification&) { s.textSizeDidChange(); });
    // Must come after collectionView_ is stored, because it reloads that view. It also gives the
    // cell width its first real value; until then the width is 0.
    source->textSizeDidChange();
    return source;
}

QYAchievementsDataSource::~QYAchievementsDataSource() { KQNotificationCenter::defaultCenter().removeObserver(observer_); }

// Chooses the grid for the current text size. On a 390-point screen at scale 3, ordinary sizes
// give three cells of 103.67 points (0.266 * 390 = 103.74, snapped), and accessibility sizes give
// two of 163.67 (0.42 * 390 = 163.8, snapped).
void QYAchievementsDataSource::textSizeDidChange() {
    bool accessibility = UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
    nCellsPerRow_ = accessibility ? 2 : 3;
    mainSectionCellWidth_ = roundToScale(screenWidth() * (accessibility ? 0.42 : 0.266));
    // Cached sizes hold the old width, the old row grouping and heights in the old font, so all of
    // them go before the reload.
    cellSizeForIndexPath_.clear();
    collectionView_->reloadData();
}

void QYAchievementsDataSource::achievementsDataProviderDidUpdate(QYAchievementsDataProvider&) {
    // Index paths may now point at other achievements, so sizes stored under them no longer apply.
    cellSizeForIndexPath_.clear();
    collectionView_->reloadData();
}

// A row of n cells has n - 1 gaps between them; what remains of the screen width is split over the
// two sides. The result follows textSizeDidChange(), which sets both the count and the width.
double QYAchievementsDataSource::horizontalInset() const {
    double n = double(nCellsPerRow_);
    return ceilToScale((screenWidth() - (mainSectionCellWidth_ * n + (n - 1) * AchievementsInteritemSpacing())) / 2);
}

int64_t QYAchievementsDataSource::numberOfSectionsInCollectionView(UXCollectionView&) { return dataProvider_->numberOfSections(); }

int64_t QYAchievementsDataSource::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section) {
    return dataProvider_->numberOfItemsInSection(section);
}

std::shared_ptr<UXCollectionViewCell> QYAchievementsDataSource::collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) {
    if (indexPath.section == 0) {
        auto host = kq::as<QYRecentAndRelevantCollectionViewCell>(
            view.dequeueReusableCellWithReuseIdentifierForIndexPath(QYRecentAndRelevantCollectionViewCell::kqClass()->name(), indexPath));
        // Every host cell is given the same strip view, so the strip's own state stays with that
        // view and not with the reusable cell.
        host->setCollectionView(recentAndRelevantCollectionView_);
        return host;
    }
    auto cell = kq::as<QYAchievementsCollectionViewCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(cellIdentifier(), indexPath));
    cell->setPreferredWidth(mainSectionCellWidth_);
    if (auto a = dataProvider_->achievementAtIndexPath(indexPath))
        cell->configureWithAchievementBadgeImageFactoryLocProvider(a, badgeImageFactory_, locProvider_);
    return cell;
}

std::shared_ptr<UXCollectionReusableView> QYAchievementsDataSource::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) {
    // The section header is the one supplementary kind registered for this view; others get an
    // unregistered plain view.
    if (kind != QYCollectionElementKindSectionHeader) return plainView();
    auto header = kq::as<QYAchievementsSectionHeaderView>(
        view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, headerIdentifier(), indexPath));
    header->configureWithSectionName(dataProvider_->headerStringForSectionIsRecentAndRelevant(indexPath.section, false));
    header->setLeadingPadding(16);
    return header;
}

// Lists the other item indexes in i's row, assuming rows fill in index order. With three per row,
// item 4 has row start 3 and yields {3, 5}; with two per row, item 4 yields {5}. Indexes past the
// section's end can appear, so the caller must filter them. Only the counts 2 and 3 are handled.
std::vector<int64_t> QYAchievementsDataSource::rowSiblings(int64_t i) const {
    int64_t r = (i / nCellsPerRow_) * nCellsPerRow_;
    if (nCellsPerRow_ == 2) return i == r ? std::vector<int64_t>{i + 1} : std::vector<int64_t>{i - 1};
    if (i == r) return {i + 1, i + 2};
    if (i == r + 1) return {i - 1, i + 1};
    return {i - 2, i - 1};
}

// Gives every cell in a row the height of its tallest member, so neighbours line up: heights of
// 120, 150 and 135 all become 150. Each item works this out for itself, then stores the result
// under its own path.
GRSize QYAchievementsDataSource::collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&, UXIndexPath path) {
    // Returned before the cache is consulted and never stored, so a change in the strip's height
    // shows at the next size request without clearing anything here.
    if (path.section == 0) return {collectionView_->frame().width(), recentAndRelevantDataSource_->preferredCollectionViewHeight()};
    if (auto cached = cellSizeForIndexPath_.find(path); cached != cellSizeForIndexPath_.end()) return cached->second;
    int64_t count = dataProvider_->numberOfItemsInSection(path.section);
    auto heightOf = [&](int64_t item) {
        auto a = dataProvider_->achievementAtIndexPath({path.section, item});
        // Measured without large insets, matching grid cells, on which that flag is not set. A
        // missing achievement counts as 0 and so cannot raise the row's height.
        return a ? QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(
                       *a, mainSectionCellWidth_, false, *locProvider_)
                 : 0.0;
    };
    double height = heightOf(path.item());
    for (int64_t sibling : rowSiblings(path.item()))
        if (sibling >= 0 && sibling < count) height = std::max(height, heightOf(sibling));
    GRSize size{mainSectionCellWidth_, height};
    cellSizeForIndexPath_[path] = size;
    return size;
}

UXEdgeInsets QYAchievementsDataSource::collectionViewLayoutInsetForSectionAtIndex(int64_t section) const {
    // The strip's row is as wide as the view's frame, so side insets would leave it too little
    // room.
    if (section == 0) return {};
    double inset = horizontalInset();
    return {0, inset, 12, inset};
}

GRSize QYAchievementsDataSource::collectionViewLayoutReferenceSizeForHeaderInSection(int64_t section) const {
    // The strip draws its own header inside section 0, and its height is already part of that row;
    // a header here would add a second one.
    if (section == 0 || dataProvider_->numberOfItemsInSection(section) == 0) return {};
    return QYAchievementsSectionHeaderView::preferredSize();
}

void QYAchievementsDataSource::collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) {
    // Repeats the section 0 refusal for callers that reach this method directly; taps on strip
    // badges go through the strip's own source and handler.
    if (!collectionViewShouldSelectItemAtIndexPath(indexPath)) return;
    auto cell = kq::as<QYAchievementsCollectionViewCell>(view.cellForItemAtIndexPath(indexPath));
    if (!achievementTappedHandler_ || !cell) return;
    achievementTappedHandler_(dataProvider_->achievementAtIndexPath(indexPath), cell->badgeRect(), cell->contentView(), cell);
}
