/*
 * Exercises the city cell that shows a weather card in the list or a full page, depending on the
 * mode it is bound with. The fixture makes one laid-out cell and a city, and tests bind the two
 * and then swipe, scroll, reuse or take the cell apart. Results are read from the views
 * themselves, so a skipped rebind shows up as an old name on the card. Several inputs are
 * process-wide, among them the unit, layout direction, main bundle and graphics quality, so the
 * order of setting them and binding matters.
 */
#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCollectionViewCell.h"
#include "weather/shell/YBWeatherCardView.h"

namespace {

struct FakeLayoutDelegate : YBWeatherCollectionViewCellLayoutDelegate {
    uint64_t mode = 0;
    int configured = 0;
    void configureCellWithLayoutAttributes(YBWeatherCollectionViewCell&, const UXLayoutAttributesRef&) override
    {
        ++configured;
    }
    uint64_t transitionMode() override { return mode; }
};

class YBWeatherCollectionViewCellTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The 568-point height is the divisor in the parallax expectations below.
        UXScreenTesting::configureMainScreen({375, 568}, 2);
        WeatherSetUserTemperatureUnit(kWeatherUnitCelsius);
        cell = YBWeatherCollectionViewCell::initWithFrame({0, 100, 375, 84});
        cell->setIsActiveCell(true);
        cell->layoutIfNeeded();
        city = City::initWithNameLatitudeLongitude("Lisbon", 38.7, -9.1);
        city->setLocationID("lisbon");
        city->setTemperature(21);
        city->setConditionCode(30);
        city->setUpdateTime(KQDate::now());
    }
    void TearDown() override
    {
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        // Clears the bundle that the title test installs, so that later lookups go to the app's
        // own strings again.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Reads the name from the card and not from the city, which is how the tests tell whether a
    // bind reached the views.
    std::string cardName() const { return cell->cityView()->cardView()->cityName(); }
    std::shared_ptr<YBWeatherCollectionViewCell> cell;
    std::shared_ptr<City> city;
};

}  // namespace

TEST_F(YBWeatherCollectionViewCellTests, ARepeatedBindOnlyChecksItselfUntilSomethingAsksForARefresh)
{
    cell->setCityAndMode(city, 1);
    EXPECT_EQ(cardName(), "Lisbon");
    EXPECT_EQ(city->_updateObserverCount(), 1u);
    city->setName("Porto");
    cell->setCityAndMode(city, 1);
    // The same city in the same mode is taken as already shown, so the new name stays off the card
    // until a refresh is asked for.
    EXPECT_EQ(cardName(), "Lisbon");  // nothing rebound

    KQLogCapture capture;
    // Taking the background away behind the cell's back makes the next repeated bind report it.
    // The bind still compares what it shows with what it should show, even when it rebinds
    // nothing.
    cell->setBackground(nullptr);
    cell->setCityAndMode(city, 1);
    EXPECT_TRUE(capture.containsLine("we need a background when in card mode and displaying a city, so something might "
                                     "have cleared it out without updating the city"));
    EXPECT_FALSE(capture.contains("out of sync"));

    struct Refresh {
        const char* what;
        std::function<void()> ask;
    };
    int n = 0;
    // Each trigger gets a new name, so a bind that was wrongly skipped would leave the previous
    // one on the card. The unit case works because the fixture chose Celsius, which makes
    // Fahrenheit a real change.
    for (const Refresh& r : {Refresh{"units", [&] { WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit); }},
                             Refresh{"stacking", [&] { cell->setShouldStackView(true); }},
                             Refresh{"reuse", [&] { cell->prepareForReuse(); }}}) {
        const std::string name = "City " + std::to_string(++n);
        city->setName(name);
        r.ask();
        cell->setCityAndMode(city, 1);
        EXPECT_EQ(cardName(), name) << r.what;
        // The bind must also use up the refresh request; a flag left set would make later binds do
        // the full work again.
        EXPECT_FALSE(cell->needsUIUpdateAfterReuse()) << r.what;
    }
}

TEST_F(YBWeatherCollectionViewCellTests, EachModeSetsUpTheBackground)
{
    auto lent = WeatherConditionBackgroundView::initWithFrame({});
    cell->useBackgroundView(lent);
    EXPECT_EQ(lent->superview(), cell->contentView());
    // In mode 0 the lent background is kept but made fully transparent, without the multi-city
    // look. Mode 1 below shows it at alpha 1 with that look, and mode 3 drops the look again.
    cell->setCityAndMode(city, 0);
    EXPECT_DOUBLE_EQ(lent->alpha(), 0);
    EXPECT_FALSE(lent->condition()->usesMultiCityLook());

    auto fresh = YBWeatherCollectionViewCell::initWithFrame({0, 0, 375, 84});
    EXPECT_EQ(fresh->background(), nullptr);  // made at the first card bind
    fresh->setCityAndMode(city, 1);
    ASSERT_NE(fresh->background(), nullptr);
    EXPECT_TRUE(fresh->background()->condition()->usesMultiCityLook());
    EXPECT_DOUBLE_EQ(fresh->background()->alpha(), 1);
    EXPECT_EQ(fresh->background()->city(), city);
    // The last subview is drawn on top, so a background made late must still end up beneath the
    // city view.
    EXPECT_EQ(fresh->contentView()->subviews().back(), fresh->cityView());

    fresh->setCityAndMode(city, 3);
    EXPECT_FALSE(fresh->background()->condition()->usesMultiCityLook());
    // Giving the background away detaches it from the content view and clears the cell's
    // reference, so two cells never hold the same view.
    auto given = fresh->relinquishBackground();
    EXPECT_EQ(given->superview(), nullptr);
    EXPECT_EQ(fresh->background(), nullptr);
}

TEST_F(YBWeatherCollectionViewCellTests, SwipingRevealsTheDeleteButtonUpToItsWidth)
{
    cell->setCityAndMode(city, 1);
    // A phone with a 44-point right-hand inset.
    cell->cityView()->setSafeAreaLayoutFrame({0, 0, 331, 84});
    // Fixes the position that later offsets are measured from; the swipes below are distances from
    // this start and do not add up.
    cell->beginTracking();
    // Left to right, the card opens to the left only, so a rightward swipe neither moves it nor
    // creates the button.
    cell->swipeByOffset(40);
    EXPECT_EQ(cell->deleteButton(), nullptr);
    EXPECT_EQ(cell->cityView()->frame().origin.x, 0);

    cell->swipeByOffset(-10);
    ASSERT_NE(cell->deleteButton(), nullptr);
    EXPECT_TRUE(cell->deleteButton()->backgroundColor()->isEqual(*UXColor::systemRedColor()));
    // The huge width, about the largest a float can hold, asks for the title's natural size with
    // no limit.
    const double fitting = cell->deleteButton()->sizeThatFits({3.4028234663852886e38, 84}).width;
    // The 44-point inset (375 − 331) is added to the button so that its title can stay clear of
    // the screen's unsafe edge.
    EXPECT_DOUBLE_EQ(cell->buttonWidth(), fitting + 44);
    EXPECT_FALSE(cell->isShowingDeleteUI());
    cell->swipeByOffset(-1000);
    // However far the finger goes, the card stops at the button's width, and the button fills
    // exactly the gap that opens. The delete UI counts as shown at that full width, not at the 10
    // points tried before.
    EXPECT_EQ(cell->cityView()->frame().origin.x, -cell->buttonWidth());
    EXPECT_EQ(cell->deleteButton()->frame(), (GRRect{375 - cell->buttonWidth(), 0, cell->buttonWidth(), 84}));
    EXPECT_TRUE(cell->isShowingDeleteUI());

    cell->showDeleteUIAnimated(false, true);
    // Closing is animated, and the button leaves its superview by the end of it, so the checks
    // wait for the queued work.
    runUntilIdle();
    EXPECT_EQ(cell->cityView()->frame().origin.x, 0);
    EXPECT_EQ(cell->deleteButton()->superview(), nullptr);
    EXPECT_FALSE(cell->isShowingDeleteUI());
}

TEST_F(YBWeatherCollectionViewCellTests, TheDeleteButtonTitleIsTheAppsTextAndEmptyWhereTheTableLacksIt)
{
    // A valid table with a different key in it: the lookup finds the file but not the title. The
    // result must be empty text and not the key's name.
    writeFile("lacking/en.lang/Localizable.strings", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>VALIDATING_CITY</key><string>Checking City…</string></dict></plist>)");
    struct Case {
        const char* bundle;  // none: the app's own, beside the executable
        const char* title;
    } cases[] = {{nullptr, "Delete"}, {"lacking", ""}};
    for (const auto& c : cases) {
        // Installed before the cell is built and swiped, since the button and its title are made
        // at the first opening swipe.
        KQBundle::setMainBundle(c.bundle ? KQBundle::bundleWithPath(root() + "/" + c.bundle) : nullptr);
        auto fresh = YBWeatherCollectionViewCell::initWithFrame({0, 0, 375, 84});
        fresh->setCityAndMode(city, 1);
        fresh->beginTracking();
        fresh->swipeByOffset(-10);
        ASSERT_NE(fresh->deleteButton(), nullptr);
        EXPECT_EQ(fresh->deleteButton()->titleLabel()->text(), std::string(c.title)) << (c.bundle ? c.bundle : "app");
    }
}

TEST_F(YBWeatherCollectionViewCellTests, RightToLeftTheCardSlidesRightOverAButtonOnTheLeft)
{
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    cell->setCityAndMode(city, 1);
    cell->cityView()->setSafeAreaLayoutFrame({0, 0, 375, 84});
    cell->beginTracking();
    cell->swipeByOffset(-30);
    EXPECT_EQ(cell->deleteButton(), nullptr);
    // Right to left everything mirrors: the card moves right, stops at the button's width, and the
    // button sits at x = 0.
    cell->swipeByOffset(1000);
    ASSERT_NE(cell->deleteButton(), nullptr);
    const double width = cell->buttonWidth();
    EXPECT_EQ(cell->cityView()->frame().origin.x, width);
    EXPECT_EQ(cell->deleteButton()->frame(), (GRRect{0, 0, width, 84}));
    EXPECT_TRUE(cell->isShowingDeleteUI());
    // Had offsets added up, the card would still be fully open; measured from the start it is one
    // point short.
    cell->swipeByOffset(width - 1);  // from the same start: not fully open
    EXPECT_FALSE(cell->isShowingDeleteUI());
}

TEST_F(YBWeatherCollectionViewCellTests, ParallaxMovesTheBackgroundWithinItsRange)
{
    // The card at y = 100 scrolled by 20 stands 80 points down the screen, and twice that over the
    // height gives 160 / 568, about 0.28.
    EXPECT_NEAR(YBWeatherCellParallaxOffset({0, 100, 375, 84}, 20), 160.0 / 568, 1e-12);
    cell->setCityAndMode(city, 1);
    auto background = cell->background();
    struct Case {
        double offset;
        int64_t quality;
        double y;
    };
    // The offset is held between 0 and 1 and scaled by −80: 0.5 gives −40, 1.5 stops at −80 and
    // −0.2 stops at 0. With a quality answer of 0 the full offset moves the background by −150
    // instead.
    for (const Case& c : {Case{0.5, 100, -40}, Case{1.5, 100, -80}, Case{-0.2, 100, 0}, Case{1.0, 0, -150}}) {
        KQDeviceTesting::setAnswer("WeatherGraphicsQuality", KQValue(c.quality));
        // The quality is remembered after it is read, so without this the new answer would not
        // take effect.
        WeatherClearGraphicsQualityCache();
        cell->setParallaxOffsetIsTransitionOffset(c.offset, false);
        EXPECT_DOUBLE_EQ(background->frame().origin.y, c.y) << c.offset << " " << c.quality;
    }
    // Scrolling the list feeds it.
    KQDeviceTesting::setAnswer("WeatherGraphicsQuality", KQValue(int64_t(100)));
    WeatherClearGraphicsQualityCache();
    cell->setContentOffsetCityViewPanOffset({0, 20}, 7);
    EXPECT_DOUBLE_EQ(background->frame().origin.y, -80 * 160.0 / 568);
    EXPECT_DOUBLE_EQ(cell->cityView()->panOffset(), 7);
}

TEST_F(YBWeatherCollectionViewCellTests, TransitionOffsetsAndPageStaggerFollowTheirBoundaries)
{
    auto delegate = std::make_shared<FakeLayoutDelegate>();
    delegate->mode = 1;
    cell->setLayoutDelegate(delegate);
    cell->setCityAndMode(city, 2);
    cell->useBackgroundView(WeatherConditionBackgroundView::initWithFrame({0, 0, 375, 84}));
    // At both ends of a transition its offsets are ignored and the background stays at 0. Strictly
    // between them, 0.5 moves it to −40 as usual.
    for (double progress : {0.0, 1.0}) {
        cell->setTransitionProgress(progress);
        cell->setParallaxOffsetIsTransitionOffset(0.5, true);
        EXPECT_EQ(cell->background()->frame().origin.y, 0) << progress;
    }
    cell->setTransitionProgress(0.5);
    cell->setParallaxOffsetIsTransitionOffset(0.5, true);
    EXPECT_EQ(cell->background()->frame().origin.y, -40);

    auto page = YBWeatherCollectionViewCell::initWithFrame({375, 0, 375, 568});
    page->setCityAndMode(city, 0);
    const auto upper = page->cityView()->pageTree().upperView;
    // The page starts at x = 375, so this scroll is 187.5 points into it, half its width: −37.5,
    // floored to −38.
    page->setContentOffsetCityViewPanOffset({375 + 187.5, 0}, 0);
    EXPECT_EQ(upper->frame().origin.x, -38);  // half a page: floor(0.5 × −75)
    page->setContentOffsetCityViewPanOffset({375, 0}, 0);
    EXPECT_EQ(upper->frame().origin.x, 0);
    // The y of 10 is the only difference from the half-page scroll above, so an upper view still
    // at 0 shows that the whole update was dropped.
    page->setContentOffsetCityViewPanOffset({375 + 187.5, 10}, 0);  // scrolled vertically: ignored
    EXPECT_EQ(upper->frame().origin.x, 0);
}

TEST_F(YBWeatherCollectionViewCellTests, PerformanceTestBindsCycleThroughTheConditions)
{
    UXApplication::sharedApplication()->_setLaunchedToTest(true);
    std::vector<int64_t> codes;
    // Twelve codes are followed by a thirteenth bind to show the wrap back to 3. The cells are new
    // each time, so the cycle continues across cells, and it overrides the city's own code 30.
    for (int i = 0; i < 13; ++i) {
        auto card = YBWeatherCollectionViewCell::initWithFrame({0, 0, 375, 84});
        card->setCityAndMode(city, 1);
        codes.push_back(card->background()->condition()->condition());
    }
    UXApplication::sharedApplication()->_setLaunchedToTest(false);
    EXPECT_EQ(codes, (std::vector<int64_t>{3, 4, 19, 20, 25, 26, 28, 30, 34, 36, 39, 43, 3}));
}

TEST_F(YBWeatherCollectionViewCellTests, ExtraViewsReplaceEachOtherAndLendTheBottomDivider)
{
    cell->setCityAndMode(city, 0);
    auto divider = UXView::initWithFrame({0, 500, 375, 1});
    auto other = UXView::initWithFrame({});
    cell->setExtraViews({divider, other});
    // The first view in the list becomes the bottom divider. A new list first takes the old views
    // out, and an empty one leaves no divider.
    EXPECT_EQ(cell->cityView()->bottomDivider(), divider);
    EXPECT_EQ(other->superview(), cell->cityView());
    auto next = UXView::initWithFrame({});
    cell->setExtraViews({next});
    EXPECT_EQ(divider->superview(), nullptr);
    EXPECT_EQ(cell->cityView()->bottomDivider(), next);
    cell->setExtraViews({});
    EXPECT_EQ(next->superview(), nullptr);
    EXPECT_EQ(cell->cityView()->bottomDivider(), nullptr);
}

TEST_F(YBWeatherCollectionViewCellTests, TheDeleteButtonAndTheFloatingCardKeepTheirParts)
{
    auto button = YBDeleteConfirmationButton::initWithFrame({});
    button->titleLabel()->setText("Delete");
    GRSize label = button->titleLabel()->sizeThatFits({200, 84});
    // The button adds 30 points to the title's width and nothing to its height.
    EXPECT_EQ(button->sizeThatFits({200, 84}), (GRSize{label.width + 30, label.height}));

    auto floating = YBPlaceholderCell::initWithFrame({0, 0, 375, 84});
    auto cityView = cell->relinquishCityView();
    EXPECT_EQ(cell->cityView(), nullptr);
    floating->setCityView(cityView);
    auto background = WeatherConditionBackgroundView::initWithFrame({0, 0, 375, 84});
    floating->setBackgroundView(background);
    // The background was added after the city view, yet it must lie at the back.
    EXPECT_EQ(floating->subviews().front(), background);
    EXPECT_EQ(floating->subviews().back(), cityView);
    // The floating card holds its offset to the same range: 2 counts as 1, which gives −80.
    floating->setParallaxOffset(2);
    EXPECT_EQ(background->frame().origin.y, -80);
    cell->useCityView(cityView);
    EXPECT_EQ(cell->cityView(), cityView);
    EXPECT_EQ(cityView->superview(), cell->contentView());
}
