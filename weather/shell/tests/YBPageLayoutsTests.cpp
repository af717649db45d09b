/*
 * Checks the paging geometry and the page indicator on objects made directly, without launching
 * the app. A layout, indicator or controller is given sizes and a page count, and its computed
 * frames, offsets and indices are read back. The card layout has to be prepared between a pivot
 * change and the reading of frames. The layout direction, the preferences and the glyph cache are
 * shared state, so a value set in one test can matter to another.
 */
#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/shell/YBPageCollectionViewController.h"
#include "weather/shell/YBPageLayouts.h"

namespace {

class Items : public UXCollectionViewDataSource {
public:
    int64_t count = 5;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return count; }
    // Null is enough here, because the tests read frames, sizes and offsets from the layouts and
    // use no cell from this source.
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView&, UXIndexPath) override
    {
        return nullptr;
    }
};

class YBPageLayoutsTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The status bar's height is the 20 that appears in the card positions below.
        UXScreenTesting::configureMainScreen({375, 667}, 2);  // a 20-point status bar
    }
};

}  // namespace

TEST_F(YBPageLayoutsTests, APagedLayoutWithATargetLandsOnThatPage)
{
    auto layout = YBPagedFlowLayout::init();
    layout->itemSize = {375, 667};
    // Without a target the proposed offset comes back unchanged, although 300 is not a page start
    // and the velocity is not zero.
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffsetWithScrollingVelocity({300, 0}, {2, 0}), (GRPoint{300, 0}));
    layout->setTargetIndexPath(UXIndexPath{0, 2});
    // The target wins over both the proposed offset and the backward velocity: 2 × 375 = 750.
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffsetWithScrollingVelocity({300, 0}, {-2, 0}), (GRPoint{750, 0}));
    auto cell = YBWeatherCollectionViewCell::initWithFrame({750, 0, 375, 667});
    // The page starts exactly at the horizontal offset, so its pan is 0; the vertical 40 adds
    // nothing.
    EXPECT_EQ(layout->cityViewPanOffsetForCellIndexPathContentOffset(*cell, {0, 2}, {750, 40}), 0);

    // Installed, it places the pages side by side.
    auto items = std::make_shared<Items>();
    auto view = UXCollectionView::initWithFrame({0, 0, 375, 667});
    view->setDataSource(items);
    view->setCollectionViewLayout(layout);
    EXPECT_EQ(view->contentSize(), (GRSize{375 * 5, 667}));
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 3})->frame, (GRRect{1125, 0, 375, 667}));
}

TEST_F(YBPageLayoutsTests, TheIndicatorSpacesItsGlyphsByPageCountAndMeasuresThem)
{
    auto indicator = TabScrollIndicatorView::initWithFrame({});
    indicator->setNumberOfPages(16);
    // 16 is the largest page count that keeps the wide gap; from 17 the glyphs move closer
    // together.
    EXPECT_EQ(indicator->_indicatorSpacing(), 7);
    indicator->setNumberOfPages(17);
    EXPECT_EQ(indicator->_indicatorSpacing(), 5);
    indicator->setNumberOfPages(3);
    EXPECT_EQ(indicator->_modernBounds(), (GRRect{0, 0, 9, 9}));
    // The last glyph has no gap after it: 3 × 16 − 7 = 41. For no pages the same sum would give
    // −7, so that case has to return 0.
    EXPECT_EQ(indicator->minimumWidth(), 3 * (9 + 7) - 7);
    indicator->setNumberOfPages(0);
    EXPECT_EQ(indicator->minimumWidth(), 0);
}

TEST_F(YBPageLayoutsTests, TheLocationGlyphNeedsLocalWeatherAndEachGlyphIsMadeOnce)
{
    auto indicator = TabScrollIndicatorView::initWithFrame({});
    indicator->setNumberOfPages(3);
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(false);
    EXPECT_EQ(indicator->_pageIndicatorImageForPage(0), TabScrollIndicatorView::glyphImage("DivisionDots", false));
    // The same indicator is asked again, so the glyph has to follow the preference at the time of
    // the call.
    WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(true);
    EXPECT_EQ(indicator->_pageIndicatorImageForPage(0), TabScrollIndicatorView::glyphImage("Location", false));
    EXPECT_EQ(indicator->_pageIndicatorCurrentImageForPage(0), TabScrollIndicatorView::glyphImage("Location", true));
    EXPECT_NE(TabScrollIndicatorView::glyphImage("Location", true), TabScrollIndicatorView::glyphImage("Location", false));
    EXPECT_EQ(indicator->_pageIndicatorImageForPage(1), TabScrollIndicatorView::glyphImage("DivisionDots", false));
    // The count is exact, so it relies on the cache holding no other glyphs when the test begins.
    // Repeated requests add no entry.
    EXPECT_EQ(TabScrollIndicatorView::_glyphCacheCount(), 3u);  // DivisionDots, Location, Location-sel
    // Without image files the app draws its own glyphs; another name stays blank.
    for (const char* name : {"DivisionDots", "Location", "ProviderLogo"})
        EXPECT_FALSE(YBBundleImageNamed(name, {24, 24})->operations().empty()) << name;
    EXPECT_TRUE(YBBundleImageNamed("Nothing", {24, 24})->operations().empty());

    // A single page hides the control when it is told to.
    indicator->setHidesForSinglePage(true);
    // The flag takes effect when the page count is set, and a later count of 2 shows the control
    // again.
    indicator->setNumberOfPages(1);
    EXPECT_TRUE(indicator->isHidden());
    indicator->setNumberOfPages(2);
    EXPECT_FALSE(indicator->isHidden());
}

TEST_F(YBPageLayoutsTests, TheTransitionCardLayoutGivesThePivotTheWholeHeight)
{
    auto items = std::make_shared<Items>();
    auto view = UXCollectionView::initWithFrame({0, 0, 375, 667}, false);
    view->setDataSource(items);
    auto layout = YBTransitionCardLayout::init();
    view->setCollectionViewLayout(layout);
    layout->setPivotIndexPath(UXIndexPath{0, 0});
    layout->_prepareIfNeeded();
    EXPECT_EQ(layout->pivotHeight(), 667);
    // Card i normally starts at 84 × i + 20. The first card as pivot starts at 0 instead and fills
    // 667 points, so card 1 follows directly at 667.
    EXPECT_EQ(layout->frameForItem(0), (GRRect{0, 0, 375, 667}));
    // Later cards move down by 667 − 84 and up by the status bar's 20.
    EXPECT_EQ(layout->frameForItem(1), (GRRect{0, 84 + 20 + 583 - 20, 375, 84}));
    EXPECT_EQ(layout->collectionViewContentSize().height, 84 * 5 + 20 + 583);
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffset({0, 300}), (GRPoint{0, 0}));

    layout->setPivotIndexPath(UXIndexPath{0, 2});
    // After a pivot change the layout is invalidated and prepared again before frames are read, so
    // that they belong to the new pivot.
    layout->invalidateLayout();
    layout->_prepareIfNeeded();
    EXPECT_EQ(layout->frameForItem(1), (GRRect{0, 104, 375, 84}));
    // This pivot keeps its normal start of 188 and ends at 855, where card 3 begins, so the status
    // bar's 20 is not taken off here.
    EXPECT_EQ(layout->frameForItem(3), (GRRect{0, 84 * 3 + 20 + 583, 375, 84}));
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffset({0, 0}), (GRPoint{0, 84 * 2 + 20}));
    layout->setPivotIndexPath(std::nullopt);
    layout->invalidateLayout();
    layout->_prepareIfNeeded();
    EXPECT_EQ(layout->frameForItem(1), (GRRect{0, 104, 375, 84}));
}

TEST_F(YBPageLayoutsTests, PagesAndOffsetsMirrorRightToLeftAndRoundHalvesAway)
{
    auto pages = YBPageCollectionViewController::init();
    pages->view()->setFrame({0, 0, 375, 667});
    auto city = [](const char* name, double latitude, double longitude, bool local = false) {
        auto made = City::initWithNameLatitudeLongitude(name, latitude, longitude);
        made->setIsLocalWeatherCity(local);
        return made;
    };
    pages->setCities({city("Here", 38.72, -9.14, true), city("Porto", 41.15, -8.61), city("Lisbon", 38.72, -9.14)});
    struct Case {
        bool rtl;
        float offset;
        int32_t page;
    };
    // 187.5 / 375 is exactly a half and rounds to 1, while −187.5 gives −1, so the result is not
    // limited to existing pages. Right to left it is 3 − 1 − the rounded value, which makes offset
    // 0 page 2.
    for (const Case& c : {Case{false, 187.5f, 1}, Case{false, 187.4f, 0}, Case{false, -187.5f, -1}, Case{true, 0, 2},
                          Case{true, 750, 0}}) {
        UXSetApplicationLayoutDirection(c.rtl ? UXUserInterfaceLayoutDirection::RightToLeft
                                              : UXUserInterfaceLayoutDirection::LeftToRight);
        EXPECT_EQ(pages->_documentForOffset(c.offset), c.page) << c.rtl << " " << c.offset;
    }
    EXPECT_EQ(pages->_offsetForDocument(0), 750);  // right to left, page 0 at the far right
    pages->setCities({city("Alone", 1, 1)});
    EXPECT_EQ(pages->_documentForOffset(0), 0);  // one city: no mirroring
    EXPECT_EQ(pages->_offsetForDocument(0), 0);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);

    auto empty = YBPageCollectionViewController::init();
    empty->view()->setFrame({0, 0, 0, 667});
    EXPECT_EQ(empty->_documentForOffset(500), 0);  // no width, no division by it
}

TEST_F(YBPageLayoutsTests, TheSavedActiveCityFollowsALocationWithoutMovingThePages)
{
    auto pages = YBPageCollectionViewController::init();
    auto local = City::initWithNameLatitudeLongitude("Here", 38.72, -9.14);
    local->setIsLocalWeatherCity(true);
    // Lisbon lies 0.0001 degrees from the local city and still counts as a match, so the first
    // call has two candidates and its flag decides between them.
    pages->setCities({local, City::initWithNameLatitudeLongitude("Porto", 41.15, -8.61),
                      City::initWithNameLatitudeLongitude("Lisbon", 38.7201, -9.1399)});
    pages->setActiveCityIndex(1);
    auto preferences = WeatherPreferences::sharedPreferences();
    EXPECT_EQ(pages->setActiveCityWithCoordinateLocalCity({38.72, -9.14}, false), 2u);  // the saved city wins
    EXPECT_EQ(preferences->loadActiveCity(), 2);
    EXPECT_EQ(pages->setActiveCityWithCoordinateLocalCity({41.15, -8.61}, true), 0u);  // the local city
    // No city matches these coordinates, so the result falls back to index 0.
    EXPECT_EQ(pages->setActiveCityWithCoordinateLocalCity({10, 10}, false), 0u);
    pages->setCities({local});
    EXPECT_EQ(pages->setActiveCityWithCoordinateLocalCity({38.72, -9.14}, false), 0u);  // only the local city
    // The controller has had no layout, so the index requested above was not applied. The calls
    // return and save an index without making a page active.
    EXPECT_EQ(pages->activeCityIndex(), YBNotFoundIndex);
}
