// The award grid and strip data sources over a provider fed by scripted
// deliveries: columns, widths and insets from the screen (375 points at
// scale 2), row heights matched across a row, caches, the strip's sizes and
// empty views, and selection.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementsCollectionViewCell.h"
#include "fitness/awards/QYAchievementsDataSources.h"
#include "fitness/awards/QYAchievementsSectionHeaderView.h"
#include "fitness/awards/QYRecentAndRelevantCollectionViewCell.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Counts back from cache index 9131, so daysAgo(1) asks for index 9130 and daysAgo(2) for 9129, a
// day earlier.
KQDateComponents daysAgo(int64_t n) { return AchievementDateComponentsForCacheIndex(9131 - n); }

// Both data sources share one provider, so a single delivery reaches the strip and the grid
// together. The strip exists on its own view and is also handed to the grid, which hosts it in its
// first row. Tests query the data sources directly, or go through the collection views where
// layout or selection matters.
class AchievementsDataSourcesTest : public KQTestEnvironment {
protected:
    // The order matters: the base environment comes first, then the time zone and clock that the
    // day arithmetic depends on. Fetching starts before any test body runs because deliver() needs
    // the provider's current query. The strip is built before the grid because the grid takes it
    // as an argument.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        advance(12 * 3600);
        provider = QYAchievementsDataProvider::initWithHealthStore(XJHealthStore::init());
        provider->startFetching();
        stripView = UXCollectionView::initWithFrame({0, 0, 375, 200});
        stripView->setCollectionViewLayout(UXCollectionViewFlowLayout::init());
        mainView = UXCollectionView::initWithFrame({0, 0, 375, 667});
        mainView->setCollectionViewLayout(UXCollectionViewFlowLayout::init());
        strip = QYAchievementsRecentAndRelevantDataSource::initWithDataProviderCollectionViewLocalizationProviderBadgeImageFactory(
            provider, stripView, loc, factory);
        grid = QYAchievementsDataSource::
            initWithDataProviderCollectionViewRecentAndRelevantCollectionViewRecentAndRelevantDataSourceLocalizationProviderBadgeImageFactory(
                provider, mainView, stripView, strip, loc, factory);
    }

    // Deliveries add to what the provider already holds: the row height test sends seven awards,
    // then one more, and finds eight. Running until idle lets the data sources hear of the change
    // before the caller checks anything.
    void deliver(std::vector<JEHAchievementRef> list) {
        JEHTesting::deliver(provider->currentQuery(), JEHQuery::Delivery::Updated, std::move(list));
        runUntilIdle();
    }

    // Measures through the cell's own static method, so expected heights follow the current fonts
    // and texts and no point value is written into the tests.
    double heightOf(const JEHAchievementRef& a, double width, bool large) {
        return QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(*a, width, large, *loc);
    }

    std::shared_ptr<QAUIAchievementLocalizationProvider> loc = QAUIAchievementLocalizationProvider::init();
    std::shared_ptr<QAUIBadgeImageFactory> factory = QAUIBadgeImageFactory::init();
    std::shared_ptr<QYAchievementsDataProvider> provider;
    std::shared_ptr<UXCollectionView> stripView, mainView;
    std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> strip;
    std::shared_ptr<QYAchievementsDataSource> grid;
};

TEST_F(AchievementsDataSourcesTest, ColumnsWidthsAndInsetsFollowTheTextSize) {
    EXPECT_EQ(AchievementsInteritemSpacing(), 13);
    EXPECT_EQ(grid->nCellsPerRow(), 3);
    // 99.75 points are 199.5 pixels, which land on 200 pixels, or 100 points.
    EXPECT_EQ(grid->mainSectionCellWidth(), 100);  // 0.266 × 375 = 99.75, at scale 2
    // Three cells and two gaps take 3 × 100 + 2 × 13 = 326 points. Half of the remaining 49 is
    // 24.5 on each side.
    EXPECT_EQ(grid->collectionViewLayoutInsetForSectionAtIndex(1), (UXEdgeInsets{0, 24.5, 12, 24.5}));
    // Section 0 holds the strip's host row, which spans the full 375 points, so it gets no inset.
    EXPECT_EQ(grid->collectionViewLayoutInsetForSectionAtIndex(0), UXEdgeInsets{});
    EXPECT_EQ(kq::as<UXCollectionViewFlowLayout>(mainView->collectionViewLayout())->minimumLineSpacing, 13);
    // SetUp only creates plain flow layouts and sets nothing on them, so the scrolling direction
    // checked here was set while the data sources were being built.
    EXPECT_TRUE(kq::as<UXCollectionViewFlowLayout>(stripView->collectionViewLayout())->horizontal);

    deliver({JEHTesting::makeAchievement({.uniqueName = "A"})});
    // Asked only for its side effect: the size of this one item enters the cache, so the text size
    // change below has something to drop.
    grid->collectionViewLayoutSizeForItemAtIndexPath(*mainView, *kq::as<UXCollectionViewFlowLayout>(mainView->collectionViewLayout()), {5, 0});
    EXPECT_EQ(grid->_cachedSizeCount(), 1u);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    // The category change must be processed before the new column count can be read.
    runUntilIdle();
    EXPECT_EQ(grid->nCellsPerRow(), 2);
    EXPECT_EQ(grid->mainSectionCellWidth(), 157.5);
    EXPECT_EQ(grid->horizontalInset(), 23.5);  // (375 − (315 + 13)) / 2
    // Sizes cached for three columns were measured at width 100 and would be wrong at 157.5, so
    // the text size change has to empty the cache.
    EXPECT_EQ(grid->_cachedSizeCount(), 0u);
}

TEST_F(AchievementsDataSourcesTest, RowHeightsMatchTheTallestOfTheRow) {
    std::vector<JEHAchievementRef> seven;
    // The display order equals the loop index, so item i of the section is award "A" followed by
    // i, and the row arithmetic below can use the indexes directly.
    for (int i = 0; i < 7; ++i) seven.push_back(JEHTesting::makeAchievement({.uniqueName = "A" + std::to_string(i), .displayOrder = uint64_t(i)}));
    // The award has no earned days, so its unachieved text is the one that counts. Two lines there
    // make item 4 alone taller than the rest.
    QAUITesting::setTexts("A4", {.title = "Tall", .achieved = std::nullopt, .unachieved = "Two\nlines"});
    deliver(seven);
    ASSERT_EQ(provider->numberOfItemsInSection(5), 7);
    auto& layout = *kq::as<UXCollectionViewFlowLayout>(mainView->collectionViewLayout());
    auto height = [&](int64_t item) { return grid->collectionViewLayoutSizeForItemAtIndexPath(*mainView, layout, {5, item}).height; };
    double shortH = heightOf(seven[0], 100, false), tallH = heightOf(seven[4], 100, false);
    // Without a real difference in height the row checks below would pass even if no matching took
    // place.
    ASSERT_GT(tallH, shortH);
    // At three to a row, item 4 falls in the second row (4 / 3 = 1), which spans items 3 to 5. The
    // first row and the lone item 6 keep the short height.
    for (int64_t i : {0, 1, 2, 6}) EXPECT_EQ(height(i), shortH) << i;
    for (int64_t i : {3, 4, 5}) EXPECT_EQ(height(i), tallH) << i;
    EXPECT_EQ(grid->collectionViewLayoutSizeForItemAtIndexPath(*mainView, layout, {5, 4}).width, 100);
    // One entry per item: asking again for item 4's width added nothing.
    EXPECT_EQ(grid->_cachedSizeCount(), 7u);
    // The layout puts three to a row across the grid's insets, 13 apart, rows the line spacing apart.
    mainView->reloadData();
    // Frames exist only after the layout has prepared, so this must come between the reload and
    // the first frame lookup.
    layout._prepareIfNeeded();
    auto frame = [&](int64_t item) { return layout.layoutAttributesForItemAtIndexPath({5, item})->frame; };
    EXPECT_EQ(frame(0).x(), 24.5);
    EXPECT_EQ(frame(2).y(), frame(0).y());
    // 24.5 + 226 = 250.5; with a width of 100 the cell ends at 350.5, which is the right inset's
    // edge checked below.
    EXPECT_EQ(frame(2).x(), 24.5 + 2 * (100 + 13));
    // Each new row starts at the left inset, one row height and one line spacing below the row
    // before. Offsets are taken from the previous row's y because the section header pushes the
    // first row down.
    EXPECT_EQ(frame(3).origin, GRPoint(24.5, frame(0).y() + shortH + 13));
    EXPECT_EQ(frame(6).origin, GRPoint(24.5, frame(3).y() + tallH + 13));
    EXPECT_EQ(frame(2).maxX(), 375 - 24.5);
    EXPECT_EQ(grid->collectionViewLayoutReferenceSizeForHeaderInSection(5), QYAchievementsSectionHeaderView::preferredSize());
    // Section 3 has no awards, so it takes no header space.
    EXPECT_EQ(grid->collectionViewLayoutReferenceSizeForHeaderInSection(3), GRSize{});
    // The eighth award joins item 6 in the third row. A height cached while item 6 stood alone
    // could no longer match its row, so a delivery clears the whole cache.
    deliver({JEHTesting::makeAchievement({.uniqueName = "A7", .displayOrder = 7})});
    EXPECT_EQ(grid->_cachedSizeCount(), 0u);
    // The test does not reload the view here; the delivery alone brings its count up to date.
    EXPECT_EQ(mainView->numberOfItemsInSection(5), 8);
}

TEST_F(AchievementsDataSourcesTest, StripWithoutAndWithRecentAwards) {
    double headerHeight = QYAchievementsSectionHeaderView::preferredSize().height;
    EXPECT_EQ(strip->collectionViewLayoutInsetForSectionAtIndex(0), UXEdgeInsets{});
    EXPECT_EQ(strip->collectionViewLayoutInsetForSectionAtIndex(1), (UXEdgeInsets{0, 10, 0, 10}));
    EXPECT_EQ(strip->collectionViewLayoutReferenceSizeForHeaderInSection(0), GRSize{});
    // With nothing to show, the height is still the header plus 17 points, with no cell height in
    // between.
    EXPECT_EQ(strip->preferredCollectionViewHeight(), headerHeight + 17);
    for (const char* kind : {QYCollectionElementKindSectionHeader, UXCollectionElementKindSectionFooter})
        EXPECT_EQ(strip->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*stripView, kind, {0, 0})->reuseIdentifier(),
                  std::string(kind) + "\nEMPTY");  // the toolkit's pool key: kind and identifier
    EXPECT_EQ(provider->numberOfItemsInSection(0), 0);

    // B is earned, so its achieved text is the one measured. Two lines make it the candidate for
    // the tallest cell.
    QAUITesting::setTexts("B", {.title = "Best", .achieved = "Two\nlines", .unachieved = std::nullopt});
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(1)}});
    auto b = JEHTesting::makeAchievement({.uniqueName = "B", .earnedDays = {daysAgo(2)}});
    deliver({a, b});
    // -1 marks the height as not yet measured. The delivery does not measure; the first request
    // for the preferred height below does, and stores the result.
    EXPECT_EQ(strip->_cachedMaxCellHeight(), -1.0);
    double width = QYAchievementsRecentAndRelevantDataSource::cellWidth();
    EXPECT_EQ(width, 200);  // 0.533 × 375 = 199.875, at scale 2
    // The strip's cells use the large insets, so the expected heights must be measured with them
    // too.
    double tallest = std::max(heightOf(a, width, true), heightOf(b, width, true));
    EXPECT_EQ(strip->preferredCollectionViewHeight(), headerHeight + tallest + 17);
    EXPECT_EQ(strip->_cachedMaxCellHeight(), tallest);
    auto& layout = *kq::as<UXCollectionViewFlowLayout>(stripView->collectionViewLayout());
    // Every cell in the strip shares the tallest height, whichever of the two awards needs it.
    EXPECT_EQ(strip->collectionViewLayoutSizeForItemAtIndexPath(*stripView, layout, {0, 1}), (GRSize{200, tallest}));
    EXPECT_EQ(strip->collectionViewLayoutInsetForSectionAtIndex(0), (UXEdgeInsets{0, 10, 0, 29}));
    // The header takes one point of width in the horizontal flow. The strip's own layout later
    // widens it over the badge and moves the cells back by that point.
    EXPECT_EQ(strip->collectionViewLayoutReferenceSizeForHeaderInSection(0), (GRSize{1, headerHeight}));
    EXPECT_EQ(strip->collectionViewLayoutReferenceSizeForFooterInSection(0), GRSize{});
    auto header = kq::as<QYAchievementsSectionHeaderView>(
        strip->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*stripView, QYCollectionElementKindSectionHeader, {0, 0}));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->hidesKeyLine());
    EXPECT_EQ(header->leadingPadding(), 16);
    EXPECT_EQ(header->label()->text(), "Recent");
    EXPECT_NE(strip->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*stripView, UXCollectionElementKindSectionFooter, {0, 0})
                  ->reuseIdentifier(),
              std::string(UXCollectionElementKindSectionFooter) + "\nEMPTY");
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraLarge);
    runUntilIdle();
    // A new text size changes the measured heights, so the stored one goes back to the unmeasured
    // mark.
    EXPECT_EQ(strip->_cachedMaxCellHeight(), -1.0);

    // The main view's first row hosts the strip at its preferred height.
    EXPECT_EQ(provider->numberOfItemsInSection(0), 1);
    auto& mainLayout = *kq::as<UXCollectionViewFlowLayout>(mainView->collectionViewLayout());
    // Two awards still make one host row, as wide as the main view. Its height is measured afresh
    // here, since the text size change discarded the old one.
    EXPECT_EQ(grid->collectionViewLayoutSizeForItemAtIndexPath(*mainView, mainLayout, {0, 0}), (GRSize{375, strip->preferredCollectionViewHeight()}));
    EXPECT_EQ(grid->collectionViewLayoutReferenceSizeForHeaderInSection(0), GRSize{});
}

TEST_F(AchievementsDataSourcesTest, TapsReachTheHandlerWithTheBadgeRectangle) {
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(1)}});
    deliver({a});
    std::vector<std::string> taps;
    GRRect rect;
    std::shared_ptr<UXView> space;
    // One handler serves both data sources, so taps from the strip and the grid collect in the
    // same list in order.
    auto handler = [&](const JEHAchievementRef& tapped, GRRect badge, const std::shared_ptr<UXView>& view, const std::shared_ptr<UXCollectionViewCell>&) {
        taps.push_back(tapped->achievementTemplate()->uniqueName());
        rect = badge;
        space = view;
    };
    strip->setAchievementTappedHandler(handler);
    grid->setAchievementTappedHandler(handler);
    // Taps as the collection views deliver them: the strip's host row is never selected itself.
    EXPECT_FALSE(mainView->_selectItem({0, 0}));
    EXPECT_TRUE(taps.empty());

    auto cell = kq::as<QYAchievementsCollectionViewCell>(stripView->cellForItemAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->preferredWidth(), 200);
    EXPECT_TRUE(cell->appliesLargeCellInset());
    // The frame is set by hand and laid out at once so that the badge rectangle is known: 10
    // points in on each side of 200 leaves a width of 180.
    cell->setFrame({0, 0, 200, 280});
    cell->layoutSubviews();
    EXPECT_TRUE(stripView->_selectItem({0, 0}));
    EXPECT_EQ(taps, std::vector<std::string>{"A"});
    EXPECT_EQ(rect, (GRRect{10, 10, 180, 180}));
    // The rectangle is only meaningful together with this view, whose coordinates it uses.
    EXPECT_EQ(space, cell->contentView());

    // The same earned award also sits in the grid's section 5, so this second tap adds another
    // "A".
    EXPECT_TRUE(mainView->_selectItem({5, 0}));
    EXPECT_EQ(taps, (std::vector<std::string>{"A", "A"}));
    auto host = mainView->cellForItemAtIndexPath({0, 0});
    EXPECT_NE(kq::as<QYRecentAndRelevantCollectionViewCell>(host), nullptr);
}

}  // namespace

#include "fitness/awards/QYRecentAndRelevantAchievementsCollectionViewFlowLayout.h"
#include "platform/ui/UXCollectionViewLayout.h"

namespace {

// Transforms are checked first on hand-made attributes, one kind at a time, and then through a
// real layout pass.
TEST_F(AchievementsDataSourcesTest, StripLayoutMovesTitlesAboveTheBadges) {
    auto layout = QYRecentAndRelevantAchievementsCollectionViewFlowLayout::init();
    stripView->setCollectionViewLayout(layout);
    auto cellAt = [](GRRect frame) {
        auto a = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({0, 0});
        a->frame = frame;
        return a;
    };
    auto supplementary = [](const char* kind, GRRect frame) {
        auto a = UXCollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(kind, {0, 0});
        a->frame = frame;
        return a;
    };
    // Empty section: zero header and footer.
    EXPECT_EQ(layout->_transformAttributes(supplementary(QYCollectionElementKindSectionHeader, {0, 0, 1, 50}))->frame, (GRRect{0, 0, 0, 0}));
    // The results depend on whether the section has awards, so these checks must run before the
    // delivery below.
    EXPECT_EQ(layout->_transformAttributes(supplementary(UXCollectionElementKindSectionFooter, {300, 0, 0, 200}))->frame, (GRRect{0, 0, 0, 0}));

    deliver({JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(1)}})});
    double h = QYAchievementsSectionHeaderView::preferredSize().height;
    // x = 11 is the section's left inset of 10 plus the header's one point. The move takes that
    // point back and lowers the cell by the header height.
    auto original = cellAt({11, 0, 200, 250});
    auto moved = layout->_transformAttributes(original);
    EXPECT_EQ(moved->frame, (GRRect{10, h, 200, 250}));
    EXPECT_EQ(original->frame, (GRRect{11, 0, 200, 250}));  // a copy moves
    // The header grows from one point to 200, the width of a strip cell, so the title fits above
    // the first badge.
    EXPECT_EQ(layout->_transformAttributes(supplementary(QYCollectionElementKindSectionHeader, {10, 0, 1, h}))->frame, (GRRect{10, 0, 200, h}));
    // The footer becomes a line one pixel wide, 16 points short at both ends: 200 − 2 × 16 = 168.
    // Its x gives back the header's point just as the cells do.
    EXPECT_EQ(layout->_transformAttributes(supplementary(UXCollectionElementKindSectionFooter, {300, 0, 0, 200}))->frame,
              (GRRect{299, 16, QYAchievementsOnePixel(), 168}));
    // Kinds the layout does not know pass through unchanged.
    EXPECT_EQ(layout->_transformAttributes(supplementary("other", {1, 2, 3, 4}))->frame, (GRRect{1, 2, 3, 4}));

    stripView->reloadData();
    layout->invalidateLayout();
    layout->_prepareIfNeeded();
    // The badge and the section's title, which the layout asks the strip for.
    auto items = layout->layoutAttributesForElementsInRect({-1000, -1000, 5000, 5000});
    ASSERT_EQ(items.size(), 2u);
    // The order of the returned attributes is not relied on; the category tells the cell from the
    // header.
    auto cell = items[0]->representedElementCategory() == UXCollectionElementCategory::Cell ? items[0] : items[1];
    auto header = cell == items[0] ? items[1] : items[0];
    EXPECT_EQ(cell->frame.y(), h);
    // Asking for one item must give the same moved frame as asking for a rectangle.
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 0})->frame, cell->frame);
    EXPECT_EQ(header->representedElementKind(), QYCollectionElementKindSectionHeader);
    EXPECT_EQ(header->frame.height(), h);
}

}  // namespace
