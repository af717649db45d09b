/*
 * Drives the city view through its scroll, tap, press, transition and size-change methods and
 * reads back frames, alphas and animation records. The fixture installs page and card trees with
 * fixed frames, so expected numbers can be worked out from its constants and options. A changed
 * offset can be read as soon as its animation starts, while completion steps wait for
 * runUntilIdle(), so the bounce tests check state on both sides of that call. Animation records
 * are reached through static calls, and the tests that count them clear them first.
 */
#include <gtest/gtest.h>

#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/HourlyScrollerBeltView.h"
#include "weather/citypage/YBWeatherCityView.h"

namespace {

// A page 375 × 812 whose under divider sits 200 points below the scroll view's top.
constexpr double kScrollTop = 300;
// Measured in the pinned container, which rests at y = 0. The belt hangs below this line, so its
// bottom meets the scroll view's top when the container sits at 300 − 250 − belt height.
constexpr double kOverDivider = 250;
// The distance over which the header collapses: an offset of y gives the fraction y / 200. SetUp
// places the under divider from it, at 300 + 200 = 500.
constexpr double kCollapse = 200;

// `page` and `card` are the test's own structs, whose parts are shared with the view. Moving a
// part is seen by the view at once, but adding one needs another _installPageTree call.
class YBWeatherCityViewMotionTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 812}, 2);
        view = YBWeatherCityView::initWithFrame({0, 0, 375, 812});
        auto options = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812},
                                                                        UXTraitCollection::forWindowSize({375, 812}));
        // At full collapse the header has risen by 40 points. Each fade is 1 − fraction × its
        // multiplier, so the temperature is gone at half the collapse and today's row at two
        // thirds.
        options->headerMaximumScrollOffset = 40;
        options->pageTemperatureFadeMultiplier = 2;
        options->pageDayInfoFadeMultiplier = 1.5;
        view->setLayoutOptions(options);
        view->setToolbarHeight(44);
        view->setSafeAreaLayoutFrame({10, 44, 365, 734});
        view->pageHeaderView()->setFrame({0, 0, 365, 150});
        view->pageCityName()->setFrame({100, 30, 160, 40});

        page.pageView = UXView::initWithFrame({0, 0, 375, 812});
        page.upperView = UXView::initWithFrame({10, 0, 365, 300});
        page.pinnedContainer = UXView::initWithFrame({10, 0, 365, 768});
        page.overDivider = UXView::initWithFrame({0, kOverDivider, 345, 1});
        page.underDivider = UXView::initWithFrame({0, kScrollTop + kCollapse, 345, 1});
        page.scrollView = UXScrollView::initWithFrame({10, kScrollTop, 365, 468});
        page.todayRow = YBDayForecastView::initWithFrameToday({0, 60, 345, 30}, true);
        view->_installPageTree(page);
        card.cardMaskView = UXView::initWithFrame({0, 0, 375, 120});
        card.cardView = UXView::initWithFrame({10, 0, 365, 120});
        view->_installCardTree(card);
    }
    // A condition text treatment over the header, as a page with condition 24 gets it.
    std::shared_ptr<UXView> treat()
    {
        // The file name carries the scale and height set for the main screen in SetUp, and the
        // root bounds are that screen in pixels: 375 × 2 = 750 and 812 × 2 = 1624. Keep them in
        // step when changing the screen. Callers check the returned view for null before using it.
        writeFile(std::string(kWeatherServicesBundlePath) + "/24_treatment@2x-812h." + kWeatherAnimationPackageExtension,
                  R"({"root": {"name": "Root", "bounds": [750, 1624], "sublayers": [
                      {"name": "Text_Effect_Layer", "bounds": [640, 300], "position": [375, 200]}]}})");
        view->updateTextTreatmentForConditionIndex(24);
        return view->textTreatmentView();
    }
    // Calls the delegate method by hand, so the tests do not rely on the scroll view to report the
    // new offset.
    void scrollTo(double y)
    {
        page.scrollView->setContentOffset({0, y});
        view->scrollViewDidScroll(*page.scrollView);
    }
    std::shared_ptr<YBWeatherCityView> view;
    YBWeatherCityView::PageTree page;
    YBWeatherCityView::CardTree card;
};

}  // namespace

// Covers half, quarter and more than full collapse, then a pull past the top. The half-way numbers
// are 1 − 0.5 × 1.5 = 0.25 for today's row and −40 × 0.5 = −20 for the header.
TEST_F(YBWeatherCityViewMotionTests, ScrollingCollapsesAndFadesTheHeaderAndDocksThePinnedContainer)
{
    scrollTo(kCollapse / 2);
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 0);  // 1 − 0.5 × 2
    EXPECT_DOUBLE_EQ(page.todayRow->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(view->pageHeaderView()->frame().origin.y, -20);
    EXPECT_EQ(view->pageHeaderView()->frame().size, (GRSize{365, 150}));
    scrollTo(kCollapse / 4);
    // The container rises by the offset and grows by the same 50, so its bottom stays at 812 − 44
    // = 768.
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 0.5);
    // Scrolls with the content…
    EXPECT_EQ(page.pinnedContainer->frame(), (GRRect{10, -50, 365, 812 - 44 + 50}));

    // …until the belt's bottom reaches the scroll view's top; the name never leaves the header's top.
    auto treatment = treat();
    ASSERT_NE(treatment, nullptr);
    // With the name only 12 points below the header's top, the header may rise by 12 instead of
    // 40.
    view->pageCityName()->setFrame({100, 12, 160, 40});
    const GRSize treatmentSize = treatment->frame().size;
    view->setStaggerOffset(0.5);  // moved sideways: the collapse sets the whole frame
    scrollTo(kCollapse * 3);
    // The treatment follows the header, so it takes the same −12, and its x returns to 0 despite
    // the stagger.
    EXPECT_EQ(treatment->frame(), (GRRect{{0, -12}, treatmentSize}));
    const double docked = kScrollTop - kOverDivider - HourlyScrollerBeltView::height();
    EXPECT_DOUBLE_EQ(page.pinnedContainer->frame().origin.y, docked);
    EXPECT_DOUBLE_EQ(page.pinnedContainer->frame().size.height, 812 - 44 - docked);
    EXPECT_DOUBLE_EQ(view->pageHeaderView()->frame().origin.y, -12);
    EXPECT_DOUBLE_EQ(page.todayRow->alpha(), 0);  // views keep alphas within 0…1

    scrollTo(-30);  // pulled down past the top
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 1);
    EXPECT_DOUBLE_EQ(view->pageHeaderView()->frame().origin.y, 0);
}

// D is the under divider's y less the scroll view's top. It is the divisor of the collapse
// fraction, so zero or a negative value needs a case of its own: the fraction stays 0 whatever the
// offset.
TEST_F(YBWeatherCityViewMotionTests, NoRoomToCollapseLeavesTheHeaderExpanded)
{
    page.underDivider->setFrame({0, kScrollTop, 345, 1});  // D = 0
    scrollTo(50);
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 1);
    EXPECT_DOUBLE_EQ(view->pageHeaderView()->frame().origin.y, 0);
    page.underDivider->setFrame({0, kScrollTop - 10, 345, 1});  // D < 0
    scrollTo(50);
    EXPECT_DOUBLE_EQ(view->pageTemperature()->alpha(), 1);
}

// A target strictly between 0 and 200 becomes 200, even when it is only 1 point down. Targets at
// either end, beyond the collapse or above the top are kept. The value 1e-17 counts as zero, so
// rounding noise at rest does not collapse the header.
TEST_F(YBWeatherCityViewMotionTests, ADragEndingPartCollapsedSnapsToCollapsed)
{
    const std::pair<double, double> cases[] = {
        {1, kCollapse}, {kCollapse - 1, kCollapse}, {0, 0}, {kCollapse, kCollapse}, {kCollapse + 50, kCollapse + 50},
        {-20, -20}, {1e-17, 1e-17}};
    for (auto [target, expected] : cases) {
        GRPoint offset{0, target};
        // The offset is passed by reference and rewritten in place, which is how the view
        // redirects the end of the drag.
        view->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*page.scrollView, {0, 0}, offset);
        EXPECT_DOUBLE_EQ(offset.y, expected) << target;
    }
}

TEST_F(YBWeatherCityViewMotionTests, TapsStepTheConditionByHalfOrBounceAPageAtRest)
{
    std::vector<std::string> posted;
    for (const char* name : {kYBDebugNextFlintaCondition, kYBDebugPreviousFlintaCondition})
        KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [&](const KQNotification& n) { posted.push_back(n.name); });

    // The last accepted y is 812 − 75 = 737; one point lower, the gesture is refused.
    EXPECT_TRUE(view->gestureShouldBeginAtLocation({100, 812 - 75}));
    EXPECT_FALSE(view->gestureShouldBeginAtLocation({100, 812 - 74}));

    // Content that fits: no bounce, the tap steps by side.
    page.scrollView->setContentSize({365, 400});
    view->tappedCityAtLocation({300, 100});
    view->tappedCityAtLocation({100, 100});
    // Lower half, even of a page that could bounce.
    page.scrollView->setContentSize({365, 900});
    // x = 187.5 is exactly the middle and counts as the right side. y = 500 is below the view's
    // middle at 406.
    view->tappedCityAtLocation({187.5, 500});
    EXPECT_EQ(posted, (std::vector<std::string>{"NextFlintaCondition", "PreviousFlintaCondition", "NextFlintaCondition"}));
    EXPECT_FALSE(view->isBouncing());

    // A scrolled page does not bounce either.
    page.scrollView->setContentOffset({0, 5});
    view->tappedCityAtLocation({100, 100});
    EXPECT_EQ(posted.size(), 4u);
    EXPECT_FALSE(view->isBouncing());
}

// A tap bounces only in the upper half of a page that can scroll and rests at its top. The pull is
// one animation and the return is a second, started when the first completes, so the record count
// shows which stage has been reached.
TEST_F(YBWeatherCityViewMotionTests, ABouncePullsDownAndReturnsOnceUnlessDragged)
{
    page.scrollView->setContentSize({365, 900});
    UXAnimationTesting::clearRecords();
    view->tappedCityAtLocation({100, 100});
    EXPECT_TRUE(view->isBouncing());
    EXPECT_EQ(page.scrollView->contentOffset(), (GRPoint{0, 30}));
    // Ignored while the flag is set, so the count stays at 1.
    view->bounceScrollView();  // a second one waits for the first
    ASSERT_EQ(UXAnimationTesting::records().size(), 1u);
    runUntilIdle();
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].duration, 0.8);
    EXPECT_EQ(records[0].springDamping, 0.6);
    EXPECT_EQ(records[0].springVelocity, 0);
    EXPECT_EQ(records[1].duration, 0.3);
    EXPECT_EQ(records[1].delay, 0.2);
    // Without this option, touches on the content would be ignored while it animates back.
    EXPECT_TRUE(UXHasOption(records[1].options, UXViewAnimationOptions::AllowUserInteraction));
    EXPECT_EQ(page.scrollView->contentOffset(), (GRPoint{0, 0}));
    EXPECT_FALSE(view->isBouncing());

    // A finger on the content at the end of the pull: no return animation.
    page.scrollView->_setDragging(true);
    view->bounceScrollView();
    runUntilIdle();
    // Just the pull was added, 2 + 1 = 3, and the bouncing flag is still cleared, so later bounces
    // are not blocked.
    EXPECT_EQ(UXAnimationTesting::records().size(), 3u);
    EXPECT_FALSE(view->isBouncing());
}

// Mode 2 fades from page to card and mode 3 from card to page. In mode 2 the treatment follows 1 −
// 4p and the page 1 − 1.3p, so p = 0.25 gives 0 and 0.675. In mode 3 the card follows 1 − 4p,
// while the page and treatment fit (p − 0.2) / 0.8: 0.0625 at p = 0.25, and 0 at p = 0.1. Results
// outside 0…1 end at the nearer limit.
TEST_F(YBWeatherCityViewMotionTests, TheTransitionCrossFadesPageAndCardByMode)
{
    auto treatment = treat();
    ASSERT_NE(treatment, nullptr);
    struct Case {
        int64_t mode;
        double progress, treatment, page, card;
    };
    const Case cases[] = {{2, 0.25, 0, 0.675, 0}, {2, 1.0, 0, 0, 1}, {2, 0, 1, 1, 0}, {2, 0.125, 0.5, 0.8375, 0},
                          {3, 0.25, 0.0625, 0.0625, 0}, {3, 1.0, 1, 1, 0}, {3, 0.1, 0, 0, 0.6}};
    for (const auto& c : cases) {
        view->setMode(c.mode);
        // The mode must be set first, because the alphas are worked out when the progress arrives.
        view->setTransitionProgress(c.progress);
        EXPECT_NEAR(treatment->alpha(), c.treatment, 1e-6) << c.mode << " " << c.progress;
        EXPECT_NEAR(page.pageView->alpha(), c.page, 1e-6) << c.mode << " " << c.progress;
        EXPECT_NEAR(card.cardView->alpha(), c.card, 1e-6) << c.mode << " " << c.progress;
        EXPECT_EQ(view->transitionProgress(), c.progress);
    }
    // Other modes only store it.
    for (int64_t mode : {0, 1, 4}) {
        view->setMode(mode);
        // An arbitrary alpha that none of the fades would give at 0.5, so an unwanted write would
        // show.
        page.pageView->setAlpha(0.3);
        view->setTransitionProgress(0.5);
        EXPECT_EQ(view->transitionProgress(), 0.5);
        EXPECT_EQ(page.pageView->alpha(), 0.3);
    }
}

// Stagger moves views against its sign, by 75 points per unit for the upper view and treatment and
// 32 for the page. Shifts start from the resting x and do not add up, so 0 brings the upper view
// back to 10. Rounding goes down, not toward zero, hence −38 from −37.5.
TEST_F(YBWeatherCityViewMotionTests, StaggerPanAndTextMarginMoveTheirViews)
{
    auto treatment = treat();
    ASSERT_NE(treatment, nullptr);
    view->setStaggerOffset(0.5);
    EXPECT_EQ(page.upperView->frame(), (GRRect{10 - 38, 0, 365, 300}));  // ⌊−37.5⌋
    EXPECT_EQ(treatment->frame().origin.x, 10 - 38);
    EXPECT_EQ(page.pageView->frame().origin.x, -16);
    view->setStaggerOffset(-0.1);
    EXPECT_EQ(page.upperView->frame().origin.x, 10 + 7);  // ⌊7.5⌋
    EXPECT_EQ(page.pageView->frame().origin.x, 3);        // ⌊3.2⌋
    view->setStaggerOffset(0);
    EXPECT_EQ(page.upperView->frame().origin.x, 10);

    view->setTextTopMargin(20);
    EXPECT_EQ(card.cardMaskView->frame(), (GRRect{0, 20, 375, 120}));
    // The pan adds to the margin on the mask, 20 + 15 = 35, and moves the card by the same 15 the
    // other way.
    view->setPanOffset(15);
    EXPECT_EQ(card.cardMaskView->frame(), (GRRect{0, 35, 375, 120}));
    EXPECT_EQ(card.cardView->frame(), (GRRect{10, -15, 365, 120}));
    EXPECT_EQ(view->panOffset(), 15);
    // The same margin again leaves the mask where the pan put it.
    view->setTextTopMargin(20);
    EXPECT_EQ(card.cardMaskView->frame().origin.y, 35);
    // A margin that does change places the mask from the margin alone and drops the pan: 0, not
    // 15.
    view->setTextTopMargin(0);
    EXPECT_EQ(card.cardMaskView->frame().origin.y, 0);
}

// The hold splits the bounce in two: Began starts the pull, Ended starts the return. In between,
// finishing the pull must not start the return, and Changed must add nothing. No content size is
// set, unlike in the tap tests, and the pull still runs.
TEST_F(YBWeatherCityViewMotionTests, ALongPressAtRestHoldsThePullUntilTheFingerLifts)
{
    UXAnimationTesting::clearRecords();
    view->longPressedOnCityWithState(UXGestureRecognizerState::Began);
    EXPECT_TRUE(view->isBouncing());
    EXPECT_EQ(page.scrollView->contentOffset(), (GRPoint{0, 30}));
    runUntilIdle();
    EXPECT_TRUE(view->isBouncing());  // no return while held
    view->longPressedOnCityWithState(UXGestureRecognizerState::Changed);
    EXPECT_EQ(UXAnimationTesting::records().size(), 1u);
    view->longPressedOnCityWithState(UXGestureRecognizerState::Ended);
    // The flag stays set until the return animation completes, not just until the finger lifts.
    EXPECT_TRUE(view->isBouncing());
    runUntilIdle();
    EXPECT_FALSE(view->isBouncing());
    EXPECT_EQ(page.scrollView->contentOffset(), (GRPoint{0, 0}));
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].springDamping, 0.6);
    EXPECT_EQ(records[1].duration, 0.3);
    // A tap waits 0.2 before returning; a lifted finger returns at once.
    EXPECT_EQ(records[1].delay, 0);

    // Scrolled: no pull.
    page.scrollView->setContentOffset({0, 40});
    view->longPressedOnCityWithState(UXGestureRecognizerState::Began);
    EXPECT_FALSE(view->isBouncing());
    EXPECT_EQ(page.scrollView->contentOffset(), (GRPoint{0, 40}));
    // Lifted while dragging: cleared at once, no return.
    page.scrollView->setContentOffset({0, 0});
    view->longPressedOnCityWithState(UXGestureRecognizerState::Began);
    page.scrollView->_setDragging(true);
    view->longPressedOnCityWithState(UXGestureRecognizerState::Ended);
    EXPECT_FALSE(view->isBouncing());
    // The third record is the new pull, so lifting during a drag added none.
    EXPECT_EQ(UXAnimationTesting::records().size(), 3u);
}

// A size change has three stages that must run in order. The first swaps the header labels for
// snapshots, the second installs the new options, lays out and moves the snapshots to where the
// labels landed, and the third removes the snapshots and puts the labels back.
TEST_F(YBWeatherCityViewMotionTests, ASizeChangeAnimatesSnapshotsOfTheHeaderLabels)
{
    view->pageCityName()->setText("Lisbon");
    view->pageTemperature()->setText("21°");
    view->pageTemperature()->setFrame({120, 80, 100, 60});
    auto details = YBCityDetailsView::initWithFrame({20, 600, 300, 200});
    view->setDetailsView(details);
    // The row ends at x = 30 + 150 = 180 and starts at y = 400, which is where the details block
    // has to appear.
    page.dayRows = {YBDayForecastView::initWithFrameToday({30, 400, 150, 30}, false)};
    view->_installPageTree(page);
    auto from = view->layoutOptions();
    from->columnConfiguration = 0;
    from->pageFontSize = 80;
    auto to = YBWeatherCityViewLayoutOptions::initWithViewSize({812, 375}, UXTraitCollection::forWindowSize({812, 375}));
    to->columnConfiguration = 1;
    to->pageFontSize = 60;

    view->willTransitionToSizeLayoutOptions({812, 375}, to);
    auto name = view->pageCityNameSnapshotView();
    auto temperature = view->pageTemperatureSnapshotView();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(name->superview(), view->pageHeaderView());
    EXPECT_EQ(view->pageCityName()->superview(), nullptr);
    EXPECT_EQ(temperature->frame(), (GRRect{120, 80, 100, 60}));
    EXPECT_EQ(details->frame(), (GRRect{180, 400, 300, 200}));  // beside the first row at once

    view->animateTransitionToSizeLayoutOptions({812, 375}, to);
    EXPECT_EQ(view->layoutOptions(), to);
    // The scale is the ratio of the two page font sizes, 60 / 80.
    EXPECT_EQ(temperature->transform(), GRAffineTransform::scale(0.75, 0.75));
    // Where the new layout put the labels.
    const GRRect label = view->pageCityName()->frame();
    // Shows that the new layout placed the label; comparing against an empty frame would prove
    // little.
    EXPECT_NE(label, (GRRect{}));
    // Centres are compared because scaling about the centre changes the snapshot's frame but not
    // its centre.
    EXPECT_EQ(temperature->center(), view->pageTemperature()->center());
    // One column to two: the name is bottom-aligned with its label.
    EXPECT_EQ(name->frame().origin.x, label.origin.x);
    EXPECT_EQ(name->frame().maxY(), label.maxY());

    view->didTransitionToSize({812, 375});
    EXPECT_EQ(view->pageCityNameSnapshotView(), nullptr);
    // The local pointer keeps the snapshot alive after the view has let go of it, so its removal
    // can still be checked.
    EXPECT_EQ(name->superview(), nullptr);
    EXPECT_EQ(view->pageCityName()->superview(), view->pageHeaderView());
    EXPECT_EQ(view->pageTemperature()->superview(), view->pageHeaderView());
    EXPECT_FALSE(details->isHidden());
}

// The size stays 375 × 812, so the font size is what changes. The label's centre depends on the
// size of its text, so the 60-point font has to be set before the snapshot is centred, or the
// snapshot would aim at the 80-point layout.
TEST_F(YBWeatherCityViewMotionTests, ASizeChangeSetsTheTemperatureInTheNewSizeBeforeCentringItsSnapshot)
{
    auto city = City::initWithNameLatitudeLongitude("Lisbon", 38.7, -9.1);
    city->setLocationID("Lisbon-id");
    city->setTimeZone("Europe/Lisbon");
    city->setTemperature(21);
    city->setUpdateTime(KQDate::now());
    view->setCity(city);
    view->layoutOptions()->pageFontSize = 80;
    view->updateUI();
    view->layoutIfNeeded();
    // Reads the font from the attributed text, where the temperature's size is set.
    auto pointSize = [&] { return view->pageTemperature()->attributedText()->attributesAtIndex(0).font->pointSize(); };
    ASSERT_EQ(pointSize(), 80);
    auto to = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812}, UXTraitCollection::forWindowSize({375, 812}));
    to->pageFontSize = 60;

    view->willTransitionToSizeLayoutOptions({375, 812}, to);
    view->animateTransitionToSizeLayoutOptions({375, 812}, to);
    EXPECT_EQ(pointSize(), 60);
    ASSERT_NE(view->pageTemperatureSnapshotView(), nullptr);
    EXPECT_EQ(view->pageTemperatureSnapshotView()->center(), view->pageTemperature()->center());
    view->didTransitionToSize({375, 812});
}

// Going from one column to two aligns the bottoms instead; starting from two columns, the centres
// must match whether the new layout has two (1) or one (0).
TEST_F(YBWeatherCityViewMotionTests, FromTwoColumnsTheNameSnapshotFollowsTheLabelsCentre)
{
    view->pageCityName()->setText("Lisbon");
    for (int64_t columns : {1, 0}) {
        auto from = YBWeatherCityViewLayoutOptions::initWithViewSize({812, 375},
                                                                     UXTraitCollection::forWindowSize({812, 375}));
        from->columnConfiguration = 1;
        view->setLayoutOptions(from);
        auto to = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812},
                                                                   UXTraitCollection::forWindowSize({375, 812}));
        to->columnConfiguration = columns;
        view->pageCityName()->setFrame({10, 10, 100, 30});
        view->willTransitionToSizeLayoutOptions({375, 812}, to);
        view->animateTransitionToSizeLayoutOptions({375, 812}, to);
        ASSERT_NE(view->pageCityNameSnapshotView(), nullptr);
        // The old frame's centre is 10 + 100 / 2 = 60 and 10 + 30 / 2 = 25. If the label had not
        // moved, the next check could pass without the snapshot moving.
        EXPECT_NE(view->pageCityName()->center(), (GRPoint{60, 25})) << columns;  // laid out anew
        EXPECT_EQ(view->pageCityNameSnapshotView()->center(), view->pageCityName()->center()) << columns;
        // Puts the labels back in the header, so the second round starts from the same state.
        view->didTransitionToSize({375, 812});
    }
}
