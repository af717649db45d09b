// The paged city view in the launched app: first layout, toolbar, one-page
// moves, scrolling by finger, size changes and the viewed-city activity.

#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/log/KQLogTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXLayoutDirection.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"
#include "weather/shell/tests/WeatherTestSupport.h"

namespace {

// Drives the launched app with touches, rotation and lifecycle events, then reads the outcome from
// journals, trace points and recorded animations. Cities are seeded before launch(), so the first
// layout already has them; seed(3, 1) starts on index 1. Seeded identifiers count from "1", so the
// city at index 1 has identifier "2".
class YBPageCollectionViewControllerTests : public WeatherTest {
protected:
    void TearDown() override
    {
        // The layout direction is application-wide, so a test that ends right to left would mirror
        // the pages and taps of the next one. Restoring it here also covers a test that a failed
        // ASSERT leaves early.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        WeatherTest::TearDown();
    }

    UXCollectionView& collection() { return *pages().collectionView(); }
    const std::vector<std::string>& backgroundJournal() { return pages().conditionBackgroundView()->journal(); }
    // Returned by value, so a result saved in a test is a snapshot that later donations don't
    // extend. Call it again to see new entries.
    std::vector<std::string> activities() { return UXUserActivityStore::sharedStore()._journal(); }
    // Builds the journal line for an activity becoming current, and ended() the line for its
    // invalidation. Whole lines are compared, so a changed activity type breaks these
    // expectations.
    static std::string current(const std::string& id) { return "current com.orvane.weather.useractivity " + id; }
    static std::string ended(const std::string& id) { return "invalidate com.orvane.weather.useractivity " + id; }

    // A finger drag across the window, then long enough for the pages to settle.
    void drag(double fromX, double toX)
    {
        // The moves go through the middle to the end: drag(300, 100) touches 300, 200 and 100.
        // Left to right this goes forward a page, and drag(100, 300) goes back.
        UXTestDriver::touchDown({fromX, 300});
        UXTestDriver::touchMove({(fromX + toX) / 2, 300});
        UXTestDriver::touchMove({toX, 300});
        UXTestDriver::touchUp({toX, 300});
        advance(1);
    }
    // Keeps the codes in recorded order and drops the rest of each record, so a test can compare
    // the whole sequence with one vector. Clear the log after launch() first, or earlier trace
    // points are included.
    std::vector<uint32_t> traceCodes()
    {
        std::vector<uint32_t> codes;
        for (const auto& record : log().tracePoints()) codes.push_back(record.code);
        return codes;
    }
};

}  // namespace

TEST_F(YBPageCollectionViewControllerTests, AnIndexAskedForBeforeTheFirstLayoutAppliesAtItWithoutAnimation)
{
    seed(3);
    launch();
    // Puts the launched controller back to having no active city, so the index set next is held as
    // the initial one until a layout applies it.
    pages().prepareForReuse();
    pages().setActiveCityIndex(2);
    EXPECT_EQ(pages().activeCity(), nullptr);
    EXPECT_EQ(pages().initialActiveCityIndex(), 2u);
    // Cleared after the index is set, so a frame animation found below comes from the layout pass.
    UXAnimationTesting::clearRecords();
    pages().view()->setNeedsLayout();
    layOut();
    EXPECT_EQ(pages().activeCityIndex(), 2u);
    // Page 2 starts at 2 × 375 = 750.
    EXPECT_EQ(collection().contentOffset(), (GRPoint{750, 0}));
    EXPECT_TRUE(UXAnimationTesting::recordsChanging(collection(), "frame").empty());
    EXPECT_EQ(pages().tabScrollIndicatorView()->currentPage(), 2);

    pages().setActiveCityIndex(7);  // past the list: ignored
    EXPECT_EQ(pages().activeCityIndex(), 2u);
    // Unlike 7, which leaves index 2 in place, the not-found value is taken as a request for no
    // city and clears the selection.
    pages().setActiveCityIndex(int64_t(YBNotFoundIndex));  // none
    EXPECT_EQ(pages().activeCity(), nullptr);
    EXPECT_EQ(pages().activeCityIndex(), YBNotFoundIndex);
}

TEST_F(YBPageCollectionViewControllerTests, CellsMadeBeforeTheSizeIsKnownAreReported)
{
    seed(2);
    launch();
    // A normal launch must not log the warning, because there the size is known before a cell is
    // made.
    EXPECT_FALSE(log().contains("because we don't yet know our size"));
    // This controller has cities but has had no layout, so asking its collection view for a cell
    // makes one while the size is still unknown.
    auto page = YBPageCollectionViewController::init();
    page->setCities(container().cities());
    page->collectionView()->cellForItemAtIndexPath({0, 0});
    EXPECT_TRUE(log().contains("if this fails, we're creating cells that will probably never be shown, because we don't "
                               "yet know our size. That's a big performance problem."));
}

TEST_F(YBPageCollectionViewControllerTests, TheToolbarIsPlacedByDirectionAndOrientation)
{
    seed(3);
    launch();
    auto& page = pages();
    auto& root = *page.view();
    const GRSize list = page.infoButton()->frame().size;
    EXPECT_EQ(list, (GRSize{21, 15}));  // the toolkit's list icon
    struct Case {
        bool rightToLeft, landscape;
        // Both count from the inset edge that the flags choose. From the right, listX is added and
        // so is negative, while logoX is subtracted. In portrait the 21-point list button spans W
        // − inset − 37 to W − inset − 16 left to right, and inset + 16 to inset + 37 right to
        // left.
        double listX, logoX;  // from the inset
        bool listFromRight, logoFromRight;
    } cases[] = {
        {false, false, -37 - 21 + 21, 15, true, false},  // W − inset − 37
        {true, false, 37 - 21, 15 + 24, false, true},     // inset + 37 − w; W − inset − 15 − 24
        {false, true, -32 - 21, 32, true, false},         // W − inset − 32 − w
        {true, true, 32, 32 + 24, false, true},           // inset + 32 − w + w; W − inset − 32 − 24
    };
    for (const auto& c : cases) {
        // The direction and the root frame are both set before the relayout call, which places the
        // toolbar for the state it finds.
        UXSetApplicationLayoutDirection(c.rightToLeft ? UXUserInterfaceLayoutDirection::RightToLeft
                                                      : UXUserInterfaceLayoutDirection::LeftToRight);
        const GRSize size = c.landscape ? GRSize{667, 375} : GRSize{375, 667};
        root.setFrame({0, 0, size.width, size.height});
        page._reLayoutBottomToolbarWithFrame(root.bounds());
        // The inset is taken from the layout options for the same size and traits, so the
        // expectations test distances from it and don't depend on its value.
        const double inset = YBWeatherCityViewLayoutOptions::initWithViewSize(size, page.traitCollection())->pageScrollViewInset;
        const double bottom = root.safeAreaLayoutGuide()->layoutFrame().maxY();
        const double W = size.width;
        SCOPED_TRACE(std::string(c.rightToLeft ? "rtl" : "ltr") + (c.landscape ? " landscape" : " portrait"));
        EXPECT_EQ(page.bottomDivider()->frame(), (GRRect{inset, bottom - 44, W - 2 * inset, WeatherHairline()}));
        EXPECT_DOUBLE_EQ(page.infoButton()->frame().minX(), c.listFromRight ? W - inset + c.listX : inset + c.listX);
        // The buttons share a centre line: the 15-point list button starting at bottom − 29 and
        // the 24-point logo starting at bottom − 33.5 are both centred at bottom − 21.5.
        EXPECT_EQ(page.infoButton()->frame().minY(), bottom - 29);
        EXPECT_EQ(page.infoButton()->frame().size, list);
        EXPECT_DOUBLE_EQ(page.providerLogoButton()->frame().minX(), c.logoFromRight ? W - inset - c.logoX : inset + c.logoX);
        EXPECT_EQ(page.providerLogoButton()->frame().minY(), bottom - 33.5);
        EXPECT_FALSE(page.infoButton()->isHidden());
    }
}

TEST_F(YBPageCollectionViewControllerTests, TheIndicatorIsCentredOrPlacedBetweenTheButtons)
{
    seed(3);
    launch();
    auto& page = pages();
    auto indicator = page.tabScrollIndicatorView();
    const double bottom = page.view()->safeAreaLayoutGuide()->layoutFrame().maxY();
    // Three glyphs measure 3 × (9 + 7) − 7 = 41 points, so the centred indicator starts at 167.
    // Its vertical position is rounded before the 5 points are taken off.
    EXPECT_EQ(indicator->frame(), (GRRect{(375 - 41) / 2.0, std::round(bottom - 36) - 5, 41, 36}));
    EXPECT_FALSE(indicator->isHidden());

    // Ten glyphs (153 wide) on a 320-point view between a logo ending at 100 and a list button at 300.
    page.view()->setFrame({0, 0, 320, 667});
    // The button frames are set by hand and the indicator is laid out by a direct call, so the
    // result follows from these numbers and not from the toolbar layout.
    page.providerLogoButton()->setFrame({76, 600, 24, 24});
    page.infoButton()->setFrame({300, 600, 21, 15});
    indicator->setNumberOfPages(10);
    page._relayoutIndicatorView();
    // Centred in the view, the indicator would start at (320 − 153) / 2 = 83.5 and cover the logo.
    // Instead it is centred between the buttons with 16 points kept free beside each: 116 to 284
    // is 168 points, which leaves 7.5 at either end and a start of 123.5.
    EXPECT_EQ(indicator->frame().minX(), 116 + (284 - 116 - 153) / 2.0);
}

TEST_F(YBPageCollectionViewControllerTests, TheListButtonIsHiddenOnTheLargeTablet)
{
    // Set before launch, so the first layout already sees this screen size.
    UXScreenTesting::configureMainScreen({1024, 1366}, 2);
    seed(2);
    launch();
    EXPECT_TRUE(pages().infoButton()->isHidden());
}

TEST_F(YBPageCollectionViewControllerTests, TheChromeFadesWithTheTransitionProgress)
{
    seed(2);
    launch();
    // Mode 1 fades the chrome out and mode 2 fades it in. The values fit 1 − 4p for mode 1, which
    // reaches 0 a quarter of the way, and (p − 0.2) / 0.8 for mode 2: at 0.5 that is 0.3 / 0.8 =
    // 0.375. Results below 0 become 0.
    struct Case {
        double progress;
        uint64_t mode;
        float alpha;
    } cases[] = {{0, 1, 1}, {0.1, 1, 0.6f}, {0.5, 1, 0}, {0.9, 1, 0}, {0, 2, 0}, {0.5, 2, 0.375f}, {1, 2, 1}};
    for (const auto& c : cases) {
        pages().setChromeAlphaWithProgressTransitionMode(c.progress, c.mode);
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (const std::shared_ptr<UXView>& view :
             {std::static_pointer_cast<UXView>(pages().tabScrollIndicatorView()),
              std::static_pointer_cast<UXView>(pages().providerLogoButton()),
              std::static_pointer_cast<UXView>(pages().infoButton()), pages().bottomDivider()})
            EXPECT_FLOAT_EQ(float(view->alpha()), c.alpha) << c.progress << " mode " << c.mode;
    }
}

TEST_F(YBPageCollectionViewControllerTests, OneCityHidesTheIndicatorAndTheToolbarTapMovesNothing)
{
    seed(1);
    launch();
    EXPECT_TRUE(pages().tabScrollIndicatorView()->isHidden());
    UXAnimationTesting::clearRecords();
    // The point is in the right half of the strip, where a tap goes forward when there are more
    // cities. With one city it must not even start an animation.
    UXTestDriver::tap({250, 650});
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    EXPECT_TRUE(UXAnimationTesting::records().empty());
}

TEST_F(YBPageCollectionViewControllerTests, SlidesMoveOnePageInTwoStagesAndStopAtTheEnds)
{
    seed(3);
    launch();
    UXAnimationTesting::clearRecords();
    // true slides toward the previous page and false toward the next. With no page on that side
    // the call starts no animation.
    pages()._animateSlideLeft(true);  // before the first page
    EXPECT_TRUE(UXAnimationTesting::records().empty());

    pages()._animateSlideLeft(false);
    // Read before the run loop runs: the offset already holds the first stage's target,
    // floor(206.25) = 206. The second stage goes on from there to 375.
    EXPECT_EQ(collection().contentOffset(), (GRPoint{std::floor(0 + 375 * 0.55), 0}));  // the first stage
    runUntilIdle();
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].duration, 0.15);
    EXPECT_EQ(records[0].options, UXViewAnimationOptions::CurveEaseIn);
    EXPECT_EQ(records[1].duration, 0.15);
    EXPECT_EQ(records[1].options, UXViewAnimationOptions::CurveEaseOut);
    EXPECT_EQ(collection().contentOffset(), (GRPoint{375, 0}));
    EXPECT_EQ(pages().activeCityIndex(), 1u);

    // Index 2 is the last of three, so a forward slide has nowhere to go. The records are cleared
    // again because the slide above left two.
    pages().setActiveCityIndex(2);
    UXAnimationTesting::clearRecords();
    pages()._animateSlideLeft(false);  // past the last page
    EXPECT_TRUE(UXAnimationTesting::records().empty());
}

TEST_F(YBPageCollectionViewControllerTests, TapsInTheToolbarStripMovePagesAndTapsAboveItDoNot)
{
    seed(3);
    launch();
    UXTestDriver::tap({250, 600});  // in the bottom 75 points of the collection view, above the strip
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    // The halves meet at 187.5. The x values 250 and 60 also miss the three-page indicator, which
    // spans 167 to 208 and answers taps itself.
    UXTestDriver::tap({250, 650});  // right half of the strip: forward
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 1u);
    UXTestDriver::tap({60, 650});  // left half: back
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 0u);

    // The direction changes while the app runs, so it has to be read when the tap arrives. Right
    // to left, page n lies at (3 − 1 − n) × 375, which puts page 1 at 375 and page 2 at 0.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    pages().setActiveCityIndex(1);
    UXTestDriver::tap({60, 650});  // right to left the left half moves forward
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 2u);
    EXPECT_EQ(collection().contentOffset(), (GRPoint{0, 0}));  // page 2 lies at the far left
}

TEST_F(YBPageCollectionViewControllerTests, TheIndicatorMovesThePageAndTheBackgroundWithIt)
{
    seed(3);
    launch();
    auto indicator = pages().tabScrollIndicatorView();
    // Two points inside the right edge is well past the first glyph, so the tap asks for the next
    // page.
    UXTestDriver::tap({indicator->frame().maxX() - 2, indicator->frame().midY()});
    EXPECT_TRUE(pages().pageControlUsed());
    runUntilIdle();
    EXPECT_EQ(pages().activeCityIndex(), 1u);
    // Searched for and not indexed, because the journal still holds entries from launch. The line
    // shows that the background was given the new index together with a duration for its own move.
    EXPECT_NE(std::find(backgroundJournal().begin(), backgroundJournal().end(), "cities 3 active 1 duration 0.3"),
              backgroundJournal().end());
}

TEST_F(YBPageCollectionViewControllerTests, ADragSettlesOnTheNextPageWithTraceAndBackgroundOffsets)
{
    seed(3);
    launch();
    // The log and the journal are cleared after launch, so the exact trace sequence and the first
    // journal entry checked below belong to this drag.
    log().clear();
    pages().conditionBackgroundView()->_clearJournal();
    UXTestDriver::touchDown({300, 300});
    UXTestDriver::touchMove({200, 300});
    // The list button waits while the pages move.
    pages().infoButtonPressed();
    UXTestDriver::touchMove({100, 300});
    UXTestDriver::touchUp({100, 300});
    // The finger is up but the pages are still settling, so this press must not open the list
    // either.
    pages().infoButtonPressed();
    EXPECT_FALSE(container().isShowingCardList());
    advance(1);
    EXPECT_EQ(pages().activeCityIndex(), 1u);
    EXPECT_EQ(collection().contentOffset(), (GRPoint{375, 0}));
    EXPECT_EQ(pages().tabScrollIndicatorView()->currentPage(), 1);
    // Two moves and the settling still give a single pair of trace points.
    EXPECT_EQ(traceCodes(), (std::vector<uint32_t>{kYBTraceScrollBegan, kYBTraceScrollEnded}));
    const auto& journal = backgroundJournal();
    ASSERT_FALSE(journal.empty());
    // The background offset is a fraction of the page width: the first move covers 100 of 375
    // points, about 0.267, with nothing deducted for recognising the drag. KQValue formats the
    // expected number so that its digits match the journal's.
    EXPECT_EQ(journal.front(), "offset " + KQValue(100.0 / 375).description());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "ended"), journal.end());
    // The pages are at rest now, so the same press opens the list. This shows that the movement
    // was what held it back before.
    pages().infoButtonPressed();
    advance(1);
    EXPECT_TRUE(container().isShowingCardList());
}

TEST_F(YBPageCollectionViewControllerTests, ALongDragPastAPageAndAWidthReevaluatesTheActivePage)
{
    seed(3);
    launch();
    UXTestDriver::touchDown({370, 300});
    UXTestDriver::touchMove({200, 300});
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    UXTestDriver::touchMove({-100, 300});  // 470 points: more than 375 + 16
    // Checked with the finger still down: at 170 points the index was still 0, and past 375 + 16 =
    // 391 it changes without waiting for the touch to end.
    EXPECT_EQ(pages().activeCityIndex(), 1u);
    UXTestDriver::touchUp({-100, 300});
    advance(1);
}

TEST_F(YBPageCollectionViewControllerTests, ACancelledDragResetsTheBackgroundOffset)
{
    seed(3);
    launch();
    log().clear();
    UXTestDriver::touchDown({300, 300});
    UXTestDriver::touchMove({150, 300});
    // Cleared after the move, so the reset and the end caused by the cancel are the first two
    // entries.
    pages().conditionBackgroundView()->_clearJournal();
    UXTestDriver::touchCancel();
    runUntilIdle();
    EXPECT_EQ(pages().conditionBackgroundView()->scrollOffset(), 0);
    const auto& journal = backgroundJournal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "offset 0");
    EXPECT_EQ(journal[1], "ended");
    // A cancelled touch closes the trace just as a lifted one does, so began and ended stay
    // paired.
    EXPECT_EQ(traceCodes(), (std::vector<uint32_t>{kYBTraceScrollBegan, kYBTraceScrollEnded}));
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    EXPECT_EQ(collection().contentOffset(), (GRPoint{0, 0}));
}

TEST_F(YBPageCollectionViewControllerTests, ASizeChangeParksThePagesBehindAStandAloneCell)
{
    seed(3, 1);
    launch();
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    // These checks come before the run loop runs, while the size change is under way. The cell
    // stands in for the page at index 1, and the collection view is kept, hidden, as
    // transitionView.
    ASSERT_NE(pages().transitionCell(), nullptr);
    EXPECT_EQ(pages().transitionCell()->city(), container().cities()[1]);
    EXPECT_EQ(pages().transitionView(), pages().collectionView());
    EXPECT_TRUE(collection().isHidden());
    EXPECT_EQ(pages().transitionCell()->extraViews().size(), 4u);
    runUntilIdle();
    EXPECT_EQ(pages().transitionCell(), nullptr);
    EXPECT_EQ(pages().transitionView(), nullptr);
    EXPECT_FALSE(collection().isHidden());
    // The indicator has to be in the controller's own view once the stand-alone cell is gone; left
    // inside the cell it would disappear with it.
    EXPECT_EQ(pages().tabScrollIndicatorView()->superview(), pages().view());
    EXPECT_EQ(pages().pageLayout()->itemSize, (GRSize{667, 375}));
    // At the new width page 1 starts at 667. The old offset of 375 would stop between two pages,
    // so it has to change along with the item size.
    EXPECT_EQ(collection().contentOffset(), (GRPoint{667, 0}));
    const auto& journal = backgroundJournal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "did transition to 667x375"), journal.end());
}

TEST_F(YBPageCollectionViewControllerTests, TheLogoOpensTheProviderPageOfTheShownCity)
{
    seed(2, 1);
    launch();
    pages().providerLogoButtonPressed();
    // The second seeded city has identifier 2, so the address follows the shown page and not the
    // first city.
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{"https://weather.orvane.example/v1/city?id=2"}));
}

// MARK: - The viewed-city activity

TEST_F(YBPageCollectionViewControllerTests, EachSettleEndsTheOtherCitysActivityBeforeDonating)
{
    seed(3);
    launch();
    // Launching donates the shown city without any gesture.
    EXPECT_EQ(activities(), (std::vector<std::string>{current("1")}));
    drag(300, 100);
    drag(100, 300);
    EXPECT_EQ(activities(), (std::vector<std::string>{current("1"), ended("1"), current("2"), ended("2"), current("1")}));
    // Donating the city that is already current adds no entry, neither an end nor a second
    // donation.
    pages().donateUserActionWithCity(pages().activeCity());  // already current
    runUntilIdle();
    EXPECT_EQ(activities().size(), 5u);

    // Resigning stops it; becoming active donates it anew.
    UXTestDriver::enterBackground();
    runUntilIdle();
    EXPECT_EQ(activities().back(), ended("1"));
    // A repeat donation of this city was ignored above, yet it must go through on return, so the
    // remembered city is cleared along with its activity.
    EXPECT_EQ(pages().previousActiveCity(), nullptr);
    UXTestDriver::enterForeground();
    runUntilIdle();
    EXPECT_EQ(activities().back(), current("1"));
}

TEST_F(YBPageCollectionViewControllerTests, TheActivityCarriesTheCityAndTheLocalCityItsMarker)
{
    seed(2, 1);
    launch();
    auto activity = UXUserActivityStore::sharedStore().currentActivity();
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->activityType, "com.orvane.weather.useractivity");
    EXPECT_EQ(activity->title, (UXDeferredLocalizedString{"Show weather in %@", {"B"}}));
    // The coordinates travel in userInfo but are not among the required keys.
    EXPECT_EQ(activity->requiredUserInfoKeys, (std::set<std::string>{kWeatherUserActivityCityNameKey, kWeatherUserActivityDestinationViewKey}));
    EXPECT_TRUE(activity->eligibleForSearch);
    EXPECT_TRUE(activity->eligibleForPrediction);
    EXPECT_EQ(activity->persistentIdentifier, "2");
    // The coordinates are stored as text, not as numbers.
    EXPECT_EQ(activity->userInfo,
              (KQDictionary{{KQValue(kWeatherUserActivityCityNameKey), KQValue("B")},
                            {KQValue(kWeatherUserActivityDestinationViewKey), KQValue(kWeatherUserActivityCityDetailValue)},
                            {KQValue(kWeatherUserActivityCityLongitudeKey), KQValue("21")},
                            {KQValue(kWeatherUserActivityCityLatitudeKey), KQValue("11")}}));
    EXPECT_EQ(pages().donatingActivity(), activity);

    // Both coordinates are exact in binary, so their text form has no rounding digits: −0.125 is
    // expected back as "-0.125".
    auto local = City::initWithNameLatitudeLongitude("Here", 51.5, -0.125);
    local->setIsLocalWeatherCity(true);
    local->setLocationID("local-1");
    pages().donateUserActionWithCity(local);
    runUntilIdle();
    activity = UXUserActivityStore::sharedStore().currentActivity();
    ASSERT_NE(activity, nullptr);
    // Neither "Here" nor "local-1" is used: the marker replaces both the name and the identifier,
    // so the donation isn't tied to one place.
    EXPECT_EQ(activity->persistentIdentifier, kWeatherLocalCityMarker);
    EXPECT_EQ(activity->userInfo.get(KQValue(kWeatherUserActivityCityNameKey)), KQValue(kWeatherLocalCityMarker));
    EXPECT_EQ(activity->userInfo.get(KQValue(kWeatherUserActivityCityLongitudeKey)), KQValue("-0.125"));
    EXPECT_EQ(activity->title, (UXDeferredLocalizedString{"Show weather in my current location", {}}));
    // Both titles are translated later from the app's own table: each format has its entry there.
    for (const char* format : {"Show weather in my current location", "Show weather in %@"})
        EXPECT_EQ(KQBundle::mainBundle()->localizedStringForKey(format, std::string("(none)"), activity->title.table), format);
}

TEST_F(YBPageCollectionViewControllerTests, ACityWithoutIdentifierIsNeverDonatedOrDeleted)
{
    seed(2);
    launch();
    const auto before = activities();
    // Each of the two cities lacks one thing: this one has an identifier but an empty name, the
    // next a name but no identifier.
    auto nameless = City::initWithNameLatitudeLongitude("", 1, 2);
    nameless->setLocationID("9");
    auto unnamed = City::initWithNameLatitudeLongitude("Nowhere", 1, 2);  // no identifier
    pages().donateUserActionWithCity(nameless);  // a named city is never donated without its name
    pages().donateUserActionWithCity(unnamed);
    pages().deleteDonationOfCity(unnamed);
    runUntilIdle();
    // Each donation ends the current activity first; nothing new becomes current and nothing is deleted.
    for (size_t i = before.size(); i < activities().size(); ++i) EXPECT_EQ(activities()[i], ended("1"));
    EXPECT_EQ(UXUserActivityStore::sharedStore().currentActivity(), nullptr);
}

TEST_F(YBPageCollectionViewControllerTests, DonationsWaitForAWindowAndForTheViewToAppear)
{
    seed(2);
    launch();
    const auto cities = container().cities();
    // Launching has already donated the first city; the reset gives the second controller an empty
    // journal.
    UXUserActivityStore::sharedStore()._reset();
    auto page = YBPageCollectionViewController::init();
    page->setCities(cities);
    page->loadViewIfNeeded();
    page->donateUserActionWithCity(cities[0]);  // not in a window
    // A donation made outside a window is dropped and not kept for later, so the count stays at 0.
    EXPECT_EQ(page->_heldBackDonations(), 0u);

    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->addSubview(page->view());
    page->donateUserActionWithCity(cities[0]);
    page->deleteDonationOfCity(cities[1]);
    runUntilIdle();
    // In a window but before viewDidAppear, the work is held back. Two calls leave a count of
    // three, so it isn't one per call.
    EXPECT_EQ(page->_heldBackDonations(), 3u);
    EXPECT_TRUE(activities().empty());
    // Appearing releases the held work in order, so the donation comes before the deletion.
    page->viewDidAppear(false);
    runUntilIdle();
    EXPECT_EQ(page->_heldBackDonations(), 0u);
    EXPECT_EQ(activities(), (std::vector<std::string>{current("1"), "delete 2"}));
}

TEST_F(YBPageCollectionViewControllerTests, DeletingTheShownCityEndsThenDeletesItsActivity)
{
    seed(3, 1);
    launch();
    log().clear();
    container().deleteCity(container().cities()[1]);
    runUntilIdle();
    const auto journal = activities();
    // The size is asserted first because it is unsigned, and subtracting 3 from a shorter journal
    // would wrap round. Entries are counted from the end because those from launch come first.
    ASSERT_GE(journal.size(), 3u);
    // The order matters: the activity is ended, then its donation is deleted, and last the city
    // that takes the free place is donated.
    EXPECT_EQ(journal[journal.size() - 3], ended("2"));
    EXPECT_EQ(journal[journal.size() - 2], "delete 2");
    EXPECT_EQ(journal.back(), current("3"));  // the city moving in
    EXPECT_TRUE(log().containsLine("Deleted donation for city: B, is local city = 0"));
    EXPECT_EQ(pages().donatingQueue()->label(), "com.orvane.weather.YBPageCollectionViewContoller.donatingQueue");
}

TEST_F(YBPageCollectionViewControllerTests, AFingerOnTheHourlyBeltScrollsTheBeltAndLeavesThePage)
{
    seed(2);
    std::vector<WeatherHourlyForecast> hours;
    // Builds hours "0000" to "2300", enough to make the belt wider than its bounds. The answer is
    // set before launch, so the first request for city "1" already gets it.
    for (int h = 0; h < 24; ++h) hours.push_back({KQFormat("%02d00", h), 10.0 + h, 30, 0});
    WeatherServicesTesting::setAnswer("1", {20, 30, true, hours});
    launch();
    advance(1);
    auto cell = kq::as<YBWeatherCollectionViewCell>(collection().cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->cityView());
    const auto& belt = cell->cityView()->pageTree().hourlyBelt;
    ASSERT_TRUE(belt);
    layOut();
    // Without content wider than its bounds the belt could not scroll, and the drag below would
    // prove nothing.
    ASSERT_GT(belt->contentSize().width, belt->bounds().width());
    // Touches are given in window coordinates, which a null target view converts to. The middle of
    // the belt is then hit wherever the layout puts it.
    const GRRect onScreen = belt->convertRectToView(belt->bounds(), nullptr);
    const double y = onScreen.midY();
    UXTestDriver::touchDown({300, y});
    UXTestDriver::touchMove({250, y});
    UXTestDriver::touchMove({150, y});
    UXTestDriver::touchUp({150, y});
    advance(1);
    EXPECT_GT(belt->contentOffset().x, 0);
    EXPECT_EQ(pages().activeCityIndex(), 0u);
    // Above the belt the same drag pages.
    UXTestDriver::touchDown({300, 100});
    UXTestDriver::touchMove({250, 100});
    UXTestDriver::touchMove({150, 100});
    UXTestDriver::touchUp({150, 100});
    advance(1);
    // 150 of 375 points is less than half a page, yet the drag ends on the next one, so rounding
    // to the nearest page doesn't by itself decide where a finger drag lands.
    EXPECT_EQ(pages().activeCityIndex(), 1u);
}
