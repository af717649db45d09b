/*
 * Drives the behaviour that the card list inherits from its abstract base, with no window: the
 * views get their frames by hand, and layout runs only where a test asks for it. The fixture
 * supplies a fresh card list on a 375 by 667 screen, and a second, minimal subclass reaches the
 * base's own fallback for the display mode. Cities go in through setCities, which also decides the
 * stacking; reloadData and a layout pass must follow before there are cells or a footer to look
 * up. Cells are then bound by index path, either by the list or by a direct call to its configure
 * methods.
 */
#include <gtest/gtest.h>

#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/shell/YBCardLayouts.h"
#include "weather/shell/YBCardCollectionViewController.h"

namespace {

// A presentation that leaves the mode to the base.
class Plain : public YBAbstractCollectionViewController {
public:
    static std::shared_ptr<Plain> make()
    {
        // Construction takes two steps: the object first, then the base's initialiser, called here
        // with neither a layout name nor a bundle.
        auto made = std::shared_ptr<Plain>(new Plain());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return made;
    }

protected:
    // The one override here; weatherModeForCellAtIndexPath is left alone so that the base's
    // version answers.
    bool horizontal() const override { return false; }
};

// Each call makes a new record, so two calls with "Oslo" give equal contents but different
// objects. The lookup by city below relies on that.
std::shared_ptr<City> city(const std::string& name)
{
    auto made = City::initWithNameLatitudeLongitude(name, 1, 2);
    made->setLocationID(name);
    made->setTemperature(20);
    made->setConditionCode(30);
    return made;
}

class YBAbstractCollectionViewControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        cards = YBCardCollectionViewController::init();
        // Nothing lays the list out in a window, so both the view and its collection view need a
        // size before cells can be placed.
        cards->view()->setFrame({0, 0, 375, 667});
        cards->collectionView()->setFrame({0, 0, 375, 667});
    }
    std::shared_ptr<YBCardCollectionViewController> cards;
};

}  // namespace

TEST_F(YBAbstractCollectionViewControllerTests, CardsStackOnlyForAccessibilitySizesAndALongName)
{
    auto app = UXApplication::sharedApplication();
    cards->setCities({});
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    cards->setCities({});
    EXPECT_FALSE(cards->shouldStackCityInCard());  // an empty list never stacks
    cards->setCities({city("Rome"), city("Oslo")});
    // The text size alone is not enough: short names still fit beside the temperature. One long
    // name stacks the whole list.
    EXPECT_FALSE(cards->shouldStackCityInCard());
    cards->setCities({city("Rome"), city("Llanfairpwllgwyngyll-on-the-Strait")});
    EXPECT_TRUE(cards->shouldStackCityInCard());
    // Decided in setCities only.
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    EXPECT_TRUE(cards->shouldStackCityInCard());
    // This answer follows the current text size at once, while the one above keeps what the last
    // setCities decided.
    EXPECT_FALSE(cards->shouldStackViewInCardLayout());
    // Handing over the same cities is enough to decide again, now with the smaller size.
    cards->setCities(cards->cities());
    EXPECT_FALSE(cards->shouldStackCityInCard());
}

TEST_F(YBAbstractCollectionViewControllerTests, TheWideTemperatureIsMeasuredOnce)
{
    WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit);
    // The size is static and outlives a change of unit, so the second call must return the first
    // one's value, while the formatter does switch to Celsius.
    const GRSize first = YBAbstractCollectionViewController::temperatureStringSize();
    EXPECT_GT(first.width, 0);
    WeatherSetUserTemperatureUnit(kWeatherUnitCelsius);
    EXPECT_EQ(YBAbstractCollectionViewController::temperatureStringSize(), first);
    EXPECT_EQ(YBAbstractCollectionViewController::temperatureFormatter().outputUnit, kWeatherUnitCelsius);
}

TEST_F(YBAbstractCollectionViewControllerTests, CellsFollowTheCitiesAndOnlyNewOptionsMarkThem)
{
    cards->setCities({city("Rome"), city("Oslo")});
    cards->reloadData();
    cards->collectionView()->layoutIfNeeded();
    auto cell = cards->weatherCellForItemAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->mode(), 1);
    EXPECT_EQ(cell->city(), cards->cities()[1]);
    // Item 1 starts where the 104 point first card ends, and is 84 points tall.
    EXPECT_EQ(cell->frame(), (GRRect{0, 104, 375, 84}));  // from the card layout
    EXPECT_EQ(cards->visibleCellForCity(cards->cities()[1]), cell);
    EXPECT_EQ(cards->visibleCellForCity(city("Oslo")), nullptr);  // the record, not an equal one

    auto attributes = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({0, 1});
    cards->configureCellWithLayoutAttributes(*cell, attributes);
    EXPECT_FALSE(cell->needsUIUpdateAfterReuse());
    cards->view()->setFrame({0, 0, 667, 375});  // another metric set
    cards->configureCellWithLayoutAttributes(*cell, attributes);
    EXPECT_FALSE(cell->needsUIUpdateAfterReuse());  // bound again at once
    // Options made afresh for the same size and traits carry the same uid, so comparing uids shows
    // which metrics the cell was bound with.
    EXPECT_EQ(cell->cityView()->layoutOptions()->uid,
              YBWeatherCityViewLayoutOptions::initWithViewSize({667, 375}, cards->traitCollection())->uid);

    // Beyond the cities: ignored, never indexed.
    auto stray = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({0, 7});
    // Item 7 of a list of two: the cell has to keep Oslo rather than read past the end of the
    // cities.
    cards->configureCellWithLayoutAttributes(*cell, stray);
    cards->configureCellAtIndexPath(cell, {0, 7});
    EXPECT_EQ(cell->city(), cards->cities()[1]);
}

TEST_F(YBAbstractCollectionViewControllerTests, ANewCellKeepsItsPanOffsetDuringASizeChange)
{
    cards->setCities({city("Rome"), city("Oslo"), city("Kyiv")});
    cards->reloadData();
    cards->collectionView()->setContentOffsetAnimated({0, 30}, false);
    auto cell = YBWeatherCollectionViewCell::initWithFrame(
        std::static_pointer_cast<YBCardLayout>(cards->collectionView()->collectionViewLayout())->frameForItem(0));
    cards->configureCellAtIndexPath(cell, {0, 0});
    // The first card starts at 0, so its pan offset equals the scroll offset.
    EXPECT_EQ(cell->cityView()->panOffset(), 30);
    cards->collectionView()->setContentOffsetAnimated({0, 50}, false);
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(cards->view(), 0.3);
    cards->viewWillTransitionToSizeWithTransitionCoordinator({667, 375}, coordinator);
    ASSERT_TRUE(cards->isTransitioningSizes());
    // The offset is 50 by now, but binding during the size change must leave the 30 that the cell
    // already had.
    cards->configureCellAtIndexPath(cell, {0, 0});
    EXPECT_EQ(cell->cityView()->panOffset(), 30);
    // The qualified name calls the base's version without virtual dispatch. The call only has to
    // run through during the transition.
    cards->YBAbstractCollectionViewController::scrollViewDidScroll();  // scrolling still moves the visible cells
}

TEST_F(YBAbstractCollectionViewControllerTests, AnUnchosenModeIsLoggedAndShowsAPage)
{
    auto plain = Plain::make();
    plain->setCities({city("Rome")});
    // Capturing starts before the call, because the line is logged while the mode is being asked
    // for.
    KQLogCapture capture;
    auto cell = YBWeatherCollectionViewCell::initWithFrame({0, 0, 375, 667});
    EXPECT_EQ(plain->weatherModeForCellAtIndexPath(*cell, {0, 0}), 0);
    EXPECT_TRUE(capture.containsLine("weatherModeForCell:atIndexPath: to be implemented by subclass"));
    EXPECT_EQ(plain->transitionMode(), 0u);
    EXPECT_TRUE(plain->canStartTransitionToMode(1));
}

TEST_F(YBAbstractCollectionViewControllerTests, AFooterScrolledOutOfViewIsForgotten)
{
    std::vector<std::shared_ptr<City>> many;
    // Twelve cards take 104 + 11 · 84 = 1028 points, more than the 667 on screen, so the footer is
    // out of view at offset 0 and in view at the end.
    for (int i = 0; i < 12; ++i) many.push_back(city("City " + std::to_string(i)));
    cards->setCities(many);
    auto layout = std::static_pointer_cast<YBCardLayout>(cards->collectionView()->collectionViewLayout());
    layout->setFooterReferenceSize({375, 100});
    cards->reloadData();
    auto& view = *cards->collectionView();
    view.setContentOffsetAnimated({0, view.contentSize().height - 667}, false);
    view.layoutIfNeeded();
    EXPECT_NE(cards->footerCell(), nullptr);
    view.setContentOffsetAnimated({0, 0}, false);
    view.layoutIfNeeded();
    EXPECT_EQ(cards->footerCell(), nullptr);
}
