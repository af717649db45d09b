// The container's structure and modes: the split view over the card list's
// navigation controller and the pages, the collapsed rule, display modes,
// showing pages and the card list, split view separation and the picker.

#include "platform/ui/UXResizableImage.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "weather/shell/tests/WeatherTestSupport.h"

class YBContainerModesTests : public WeatherTest {
protected:
    UXNavigationController& navigation() { return *container().cardNavigationController(); }
    std::shared_ptr<UXViewController> top() { return navigation().topViewController(); }
    UXSplitViewController& split() { return *container().splitViewController(); }
    void tablet(GRSize portrait) { UXScreenTesting::configureMainScreen(portrait, 2); }
    // What the toolkit is told when it asks from the top of the window.
    static UXInterfaceOrientationMask orientations(const std::shared_ptr<UXViewController>& controller)
    {
        return UXSupportedInterfaceOrientationsOfController(controller);
    }
    UXInterfaceOrientationMask windowOrientations()
    {
        return orientations(UXApplication::sharedApplication()->keyWindow()->rootViewController());
    }
};

TEST_F(YBContainerModesTests, APhoneCountsAsCollapsedWithTheCompactOverrideAndStartsOnThePage)
{
    seed(3, 1);
    launch();
    auto override = container().overrideTraitCollectionForChildViewController(container().splitViewController());
    ASSERT_TRUE(override.has_value());
    EXPECT_EQ(override->horizontalSizeClass, UXUserInterfaceSizeClass::Compact);
    EXPECT_TRUE(container()._splitViewIsCollapsed());
    EXPECT_EQ(split().preferredDisplayMode(), UXSplitViewControllerDisplayMode::Automatic);
    // Before the first appearance the page went onto the card list without animation.
    ASSERT_EQ(navigation().viewControllers().size(), 2u);
    EXPECT_EQ(top(), container().pageController());
    EXPECT_TRUE(navigation().isNavigationBarHidden());
    EXPECT_EQ(pages().activeCityIndex(), 1u);
    EXPECT_FALSE(container().isShowingCardList());
    EXPECT_EQ(windowOrientations(), UXInterfaceOrientationMask::Portrait);
    EXPECT_EQ(container().preferredStatusBarStyle(), 1);

    struct Case {
        GRSize size;
        bool phone;
    } cases[] = {{{896, 414}, true}, {{897, 414}, false}, {{375, 667}, true}};
    for (const auto& c : cases) EXPECT_EQ(container().isValidPhoneDeviceWithSize(c.size), c.phone) << c.size.width;
}

TEST_F(YBContainerModesTests, DisplayModesFollowTheCollapsedRuleAndTheLargeTablet)
{
    struct Case {
        GRSize portrait;
        UXDeviceOrientation orientation;
        UXSplitViewControllerDisplayMode mode;
    } cases[] = {
        {{768, 1024}, UXDeviceOrientation::Portrait, UXSplitViewControllerDisplayMode::Automatic},
        {{768, 1024}, UXDeviceOrientation::LandscapeLeft, UXSplitViewControllerDisplayMode::PrimaryHidden},
        {{1024, 1366}, UXDeviceOrientation::LandscapeLeft, UXSplitViewControllerDisplayMode::AllVisible},
    };
    for (const auto& c : cases) {
        tablet(c.portrait);
        UXTestDriver::rotate(c.orientation);
        seed(2);
        launch();
        EXPECT_EQ(split().preferredDisplayMode(), c.mode) << c.portrait.width << " " << int(c.orientation);
        EXPECT_EQ(windowOrientations(), UXInterfaceOrientationMask::All);
        UXTestDriver::rotate(UXDeviceOrientation::Portrait);
        runUntilIdle();
    }
    // The display-mode button moves between showing all and hiding the list.
    split().setPreferredDisplayMode(UXSplitViewControllerDisplayMode::PrimaryOverlay);
    EXPECT_EQ(container().targetDisplayModeForActionInSplitViewController(split()), UXSplitViewControllerDisplayMode::Automatic);
    split().setPreferredDisplayMode(UXSplitViewControllerDisplayMode::AllVisible);
    EXPECT_EQ(container().targetDisplayModeForActionInSplitViewController(split()), UXSplitViewControllerDisplayMode::PrimaryHidden);
    split().setPreferredDisplayMode(UXSplitViewControllerDisplayMode::PrimaryHidden);
    EXPECT_EQ(container().targetDisplayModeForActionInSplitViewController(split()), UXSplitViewControllerDisplayMode::AllVisible);
}

TEST_F(YBContainerModesTests, SeparatingKeepsTheActiveCityAndAChangeOfSizeClassRebuilds)
{
    tablet({768, 1024});
    seed(3, 2);
    launch();
    ASSERT_TRUE(split().isCollapsed());
    auto before = app_->containerViewController();
    auto oldPages = before->pageController();
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    // The split view separated on the new size class: new pages at the old index beside the list.
    EXPECT_FALSE(before->splitViewController()->isCollapsed());
    ASSERT_NE(before->pageController(), oldPages);
    EXPECT_EQ(before->pageController()->activeCityIndex(), 2u);
    EXPECT_EQ(before->splitViewController()->viewControllers().size(), 2u);
    EXPECT_EQ(before->cardNavigationController()->topViewController(), before->cardController());
    // At the end of the size change the application builds a new container.
    runUntilIdle();
    EXPECT_NE(app_->containerViewController(), before);
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    runUntilIdle();
}

TEST_F(YBContainerModesTests, ShowingPagesAndTheListSetsIndicesAndRunsCompletions)
{
    seed(3);
    launch();
    int completions = 0;
    auto count = [&] { ++completions; };
    // The page already shown: only the index moves, the completion runs at once.
    container().showPageForCityAtIndexAnimatedCompletion(2, true, count);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pages().activeCityIndex(), 2u);
    EXPECT_EQ(navigation().viewControllers().size(), 2u);

    // Collapsed, with the page on top: the list comes back by a pop; its completion waits for it.
    container().showCardListFromCityAtIndexAnimatedCompletion(2, true, count);
    EXPECT_EQ(container().transitionManager()->transitionMode(), 1u);
    EXPECT_EQ(container().transitionManager()->pivotCityIndex(), 2);
    advance(1);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(container().isShowingCardList());
    EXPECT_EQ(container().preferences()->readDefaultValueForKey(kShowingCardListKey), KQValue(int64_t{1}));

    // The not-found index passes on: the pages end without an active city.
    container().showPageForCityAtIndexAnimatedCompletion(YBNotFoundIndex, false, count);
    EXPECT_EQ(container().transitionManager()->pivotCityIndex(), YBNotFoundIndex);
    advance(1);
    layOut();
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(top(), container().pageController());
    EXPECT_EQ(pages().activeCity(), nullptr);
    EXPECT_EQ(container().preferences()->readDefaultValueForKey(kShowingCardListKey), KQValue(int64_t{0}));

    // A card tap opens its page.
    container().showCardListFromCityAtIndexAnimatedCompletion(0, false, {});
    runUntilIdle();
    EXPECT_TRUE(container().isShowingCardList());
    container().cardCollectionViewControllerShowCityAtIndex(*container().cardController(), 1);
    advance(1);
    layOut();
    EXPECT_EQ(top(), container().pageController());
    EXPECT_EQ(pages().activeCityIndex(), 1u);
}

TEST_F(YBContainerModesTests, ThePickerComesAfterTheListAndLeavesWithItsCompletion)
{
    seed(2);
    launch();
    int completions = 0;
    container().hideLocationPickerAnimatedCompletion(true, [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(completions, 0);  // no picker: no completion

    container().showLocationPickerAnimated(true);
    EXPECT_FALSE(container().isShowingCityPicker());  // the list first
    advance(1);
    EXPECT_TRUE(container().isShowingCardList());
    ASSERT_TRUE(container().isShowingCityPicker());
    auto pickerNavigation = container().cityPickerNavigationController();
    EXPECT_EQ(container().presentedViewController(), pickerNavigation);
    EXPECT_EQ(pickerNavigation->modalPresentationStyle(), 17);
    EXPECT_EQ(pickerNavigation->navigationBar()->barStyle(), 1);
    EXPECT_TRUE(pickerNavigation->navigationBar()->tintColor()->isEqual(*UXColor::whiteColor()));
    EXPECT_EQ(orientations(pickerNavigation), UXInterfaceOrientationMask::Portrait) << "the picker answers for its stack";
    container().showLocationPickerAnimated(true);  // one picker at a time
    runUntilIdle();
    EXPECT_EQ(container().cityPickerNavigationController(), pickerNavigation);

    container().cityPickerViewControllerHideLocationPickerAnimatedCompletion(true, [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(container().isShowingCityPicker());
    EXPECT_EQ(container().presentedViewController(), nullptr);
}

TEST_F(YBContainerModesTests, AFullListOpensNoPickerAndARegularWidthGetsAFormSheet)
{
    seed(static_cast<int>(kMaxAllowedCitiesCount));
    launch();
    container().showLocationPickerAnimated(false);
    runUntilIdle();
    EXPECT_FALSE(container().isShowingCityPicker());
    EXPECT_FALSE(container().isShowingCardList());

    tablet({1024, 1366});
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    seed(1);
    launch();
    container().showLocationPickerAnimated(false);
    runUntilIdle();
    ASSERT_TRUE(container().isShowingCityPicker());
    EXPECT_EQ(container().cityPickerNavigationController()->modalPresentationStyle(), 2);
    EXPECT_EQ(orientations(container().cityPickerNavigationController()), UXInterfaceOrientationMask::All);
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    runUntilIdle();
}

TEST_F(YBContainerModesTests, PinchesStartOnlyCollapsedAndByTheirDirection)
{
    seed(3, 1);
    launch();
    auto& manager = *container().transitionManager();
    auto still = UXPinchGestureRecognizer::initWithAction(nullptr);
    // No velocity: yes, and nothing starts.
    EXPECT_TRUE(container().collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(manager, 1, *still));
    EXPECT_EQ(manager.transitionMode(), 0u);
    EXPECT_EQ(top(), container().pageController());

    // Pinching in on a page closes it into the list around that city (the first scale sets the direction).
    ASSERT_TRUE(UXTestDriver::pinch({187, 300}, {0.9, 0.6, 0.3}));
    advance(1);
    layOut();
    EXPECT_TRUE(container().isShowingCardList());
    EXPECT_EQ(manager.transitionMode(), 0u);
    // Spreading on the list opens the page again.
    ASSERT_TRUE(UXTestDriver::pinch({187, 200}, {1.1, 1.8, 2.8}));
    advance(1);
    layOut();
    EXPECT_EQ(top(), container().pageController());
}

TEST_F(YBContainerModesTests, ASeparatedSplitViewRefusesPinches)
{
    tablet({1024, 1366});
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    seed(2);
    launch();
    ASSERT_FALSE(split().isCollapsed());
    auto still = UXPinchGestureRecognizer::initWithAction(nullptr);
    EXPECT_FALSE(container().collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(
        *container().transitionManager(), 0, *still));
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    runUntilIdle();
}

TEST_F(YBContainerModesTests, TheListOpenedFromAPageShowsItsCardsOnItsDarkBackground)
{
    seed(3, 2);
    launch();
    container().showCardListFromCityAtIndexAnimatedCompletion(2, false, {});
    advance(1);
    layOut();
    ASSERT_TRUE(container().isShowingCardList());
    auto& cards = *container().cardController();
    auto& list = *cards.collectionView();
    // The shared view rests where the card layout puts it, not at the third page's offset.
    EXPECT_EQ(list.contentOffset().x, 0);
    // No automatic inset: the first card reaches under the status bar.
    EXPECT_EQ(list.contentInsetAdjustmentBehavior(), UXScrollViewContentInsetAdjustmentBehavior::Never);
    auto first = kq::as<YBWeatherCollectionViewCell>(list.cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(first && first->background());
    EXPECT_EQ(first->frame().origin.y, 0);
    // Its sky is a screen tall, so the parallax never uncovers the list behind it.
    ASSERT_TRUE(first->background()->condition());
    EXPECT_EQ(first->background()->condition()->frame().size, (GRSize{375, 667}));
    // The list's own background stands for the list's window style; the status-bar shadow is drawn.
    EXPECT_TRUE(cards.view()->backgroundColor() && cards.view()->backgroundColor()->isEqual(*UXColor::blackColor()));
    ASSERT_TRUE(cards.statusBarShadow());
    EXPECT_GT(cards.statusBarShadow()->frame().size.height, 0);
    auto shadow = kq::as<UXResizableImage>(cards.statusBarShadow()->image());
    ASSERT_TRUE(shadow) << "stretched across the bar";
    EXPECT_EQ(shadow->capInsets(), (UXEdgeInsets{0, 1, 0, 0}));
    // Neither the card list nor the pages show scroll indicators.
    for (UXCollectionView* view : {&list, pages().collectionView().get()}) {
        EXPECT_FALSE(view->showsHorizontalScrollIndicator());
        EXPECT_FALSE(view->showsVerticalScrollIndicator());
    }
}
