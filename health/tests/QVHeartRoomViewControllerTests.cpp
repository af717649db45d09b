// The heart room: context items and their texts, the preferred display type,
// latest-query-wins, overlays on selection, info buttons and which stored
// ranges start a query.

#include <gtest/gtest.h>

#include <cmath>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "health/QVUserActivityManager.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Rooms/QVHeartRateSession.h"
#include "health/ViewControllers/Rooms/QVHeartRoomViewController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// Wraps a plain number as a quantity in counts per minute, the unit in which the tests store
// samples and state the bounds of results.
XJQuantityRef bpm(double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), value); }

// Either bound may be null, which gives statistics that exist but lack that bound. That differs
// from a result whose statistics pointer is itself null, a case ValueTextsAndInfoButtonRules
// builds by hand. The start date is fixed at 1000, so results made here differ just in context and
// bounds.
XJHeartRateDisplayTypeContextResultRef result(XJHeartRateContext context, XJQuantityRef minimum, XJQuantityRef maximum) {
    return XJHeartRateDisplayTypeContextResult::initWithContextStatistics(
        context, XJHeartRateContextStatistics::initWithMinimumMaximumStartDate(std::move(minimum), std::move(maximum), KQDate(1000)));
}

class QVHeartRoomTest : public QVInteractiveChartTest {
protected:
    // 54,000 seconds before kNow, so samples stored at this time lie in the past. Tests place
    // their samples on it and their visible ranges around it, such as an hour to either side.
    const double nine = kNow - 15 * 3600;

    // Takes pairs of time in seconds and beats per minute. Each sample starts and ends at the same
    // instant. The queue is drained before returning, so a test can open a page straight
    // afterwards and expect the samples to be stored; the null completion means a failed save
    // would show up later, as missing values.
    void saveHeartRates(std::vector<std::pair<double, double>> samples) {
        std::vector<XJObjectRef> objects;
        for (auto [t, value] : samples)
            objects.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), bpm(value), KQDate(t), KQDate(t)));
        store->saveObjectsWithCompletion(objects, nullptr);
        runUntilIdle();
    }
    // Opens a page inside a navigation controller and lets its first work finish. The preferred
    // type has to be set before layout, so that it is already in place when the first query's
    // results arrive. Calling this twice in one test gives a second, independent page and replaces
    // the navigation controller of the first.
    QVHeartRoomViewControllerRef room(XJDisplayTypeRef preferred = nullptr) {
        auto made = QVHeartRoomViewController::initWithProfileDisplayDate(profile, std::nullopt);
        if (preferred) made->setPreferredSelectedDisplayType(preferred);
        navigation = UXNavigationController::initWithRootViewController(made);
        layOut(*made, {375, 800});
        runUntilIdle();
        return made;
    }
    // Calls the page's zoom callback directly, as if the chart had reported it. The scope is
    // passed as both the old and the new one, so the visible range, in seconds, is the part that
    // tells the page which interval to query.
    void zoomTo(QVHeartRoomViewController& page, XJTimeScope scope, double start, double end) {
        page.didUpdateFromDateZoomToDateZoomNewVisibleRange(scope, scope, QVTestDateRange(start, end));
    }
    // Kept in the fixture so that the controller outlives room() and tests can look at its stack.
    // It belongs to the page opened last.
    std::shared_ptr<UXNavigationController> navigation;
};

// Type 6 maps to context 0, and so do 99 and 103, which have no context of their own. Contexts 3
// and 4 do not appear because they stand for sessions, whose titles come from localized strings
// and not from a display type.
TEST_F(QVHeartRoomTest, DisplayTypesMapToTheirHeartRateContexts) {
    const struct { int64_t identifier; XJHeartRateContext context; } cases[] = {{95, 1}, {97, 2}, {101, 5}, {105, 6}, {6, 0}, {99, 0}, {103, 0}};
    for (const auto& c : cases) {
        auto type = profile->displayTypeController()->displayTypeWithIdentifier(c.identifier);
        // The mapping takes a reference, so a missing type has to end the test before the pointer
        // is dereferenced.
        ASSERT_TRUE(type) << c.identifier;
        EXPECT_EQ(qv_heartRateDisplayTypeContext(*type), c.context) << c.identifier;
    }
}

// A tile names its context by the display type's short name, or by the platform's texts for sessions.
TEST_F(QVHeartRoomTest, ADisplayDateSetBeforeTheViewLoadsIsWhereTheChartOpens) {
    // Built by hand and not through room(), which lays the page out before returning and would
    // leave no moment to set the date first. The initializer gets no date, so the chart's initial
    // value can come just from the setter.
    auto made = QVHeartRoomViewController::initWithProfileDisplayDate(profile, std::nullopt);
    made->setDisplayDate(KQDate(5000));
    navigation = UXNavigationController::initWithRootViewController(made);
    layOut(*made, {375, 800});
    runUntilIdle();
    ASSERT_TRUE(made->heartChart());
    EXPECT_EQ(made->heartChart()->initialXValue(), KQValue(KQDate(5000)));
}

// Contexts 0 to 6 each have a title. Context 7 is one past the last and must give no title at all,
// not an empty one.
TEST_F(QVHeartRoomTest, ContextTitlesAreTheShortNamesOfTheirDisplayTypes) {
    auto page = room();
    const auto name = [&](int64_t identifier) { return profile->displayTypeController()->displayTypeWithIdentifier(identifier); };
    EXPECT_EQ(name(95)->shortDisplayName(), "Resting");
    EXPECT_EQ(name(6)->shortDisplayName(), name(6)->displayName()) << "a row without a short name keeps its name";
    const struct { XJHeartRateContext context; std::optional<std::string> title; } cases[] = {
        {0, name(6)->shortDisplayName()}, {1, name(95)->shortDisplayName()}, {2, name(97)->shortDisplayName()},
        {3, XJHealthInterfaceLocalizedString("WORKOUT_SINGULAR")}, {4, XJHealthInterfaceLocalizedString("BREATHE")},
        {5, name(101)->shortDisplayName()}, {6, name(105)->shortDisplayName()}, {7, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(page->titleForDisplayTypeContextResult(*result(c.context, nullptr, nullptr)), c.title) << c.context;
}

TEST_F(QVHeartRoomTest, ValueTextsAndInfoButtonRules) {
    auto page = room();
    // Equal bounds collapse into one number, so 58 and 58 read "58", while 58 and 120 go through
    // the range format. With the minimum missing, the maximum stands alone. Without either bound
    // the placeholder text appears.
    const struct { XJQuantityRef minimum, maximum; std::string expected; } values[] = {
        {bpm(58), bpm(58), "58"},
        {bpm(58), bpm(120), KQFormat(QVLocalizedString("HEART_RATE_RANGE"), "58", "120")},
        {nullptr, bpm(90), "90"},
        {nullptr, nullptr, QVLocalizedString("HEART_RATE_NO_VALUE")},
    };
    for (const auto& v : values) EXPECT_EQ(page->valueForDisplayTypeContextResult(*result(0, v.minimum, v.maximum)), v.expected);
    EXPECT_EQ(page->valueForDisplayTypeContextResult(*XJHeartRateDisplayTypeContextResult::initWithContextStatistics(0, nullptr)),
              QVLocalizedString("HEART_RATE_NO_VALUE"));
    // Contexts 3 and 4, the sessions, show their button when two things hold: the scope is short
    // enough and there is a range. Year and Month hide it even with 60 to 90 present, Day shows it
    // with that range, and Day or Week without one hides it. Contexts 1 and 5 keep their button
    // even with no range.
    const struct { XJTimeScope scope; XJHeartRateContext context; bool withRange; bool hidden; } infos[] = {
        {XJTimeScopeYear, 3, true, true},   {XJTimeScopeMonth, 4, true, true}, {XJTimeScopeDay, 3, true, false},
        {XJTimeScopeDay, 3, false, true},   {XJTimeScopeWeek, 4, false, true}, {XJTimeScopeYear, 1, false, false},
        {XJTimeScopeDay, 5, false, false},
    };
    for (const auto& i : infos) {
        auto r = i.withRange ? result(i.context, bpm(60), bpm(90)) : result(i.context, nullptr, nullptr);
        EXPECT_EQ(QVHeartRoomViewController::infoButtonHiddenForTimeScopeContextResult(i.scope, *r), i.hidden)
            << i.scope << " " << i.context;
    }
}

TEST_F(QVHeartRoomTest, TheChartRowShowsOnlyWhenAChartedHeartRateTypeHasSamples) {
    EXPECT_FALSE(room()->_shouldShowChartSection());
    saveHeartRates({{nine, 70}});
    // Asks a newly opened page, so the answer does not depend on the first page noticing the save.
    EXPECT_TRUE(room()->_shouldShowChartSection());
}

// The preference can be applied once results exist, so the test zooms and drains the queue before
// looking at the selection. Type 97 maps to context 2, hence index 2. Clearing the preference
// afterwards leaves a later query nothing to reapply over another selection.
TEST_F(QVHeartRoomTest, APreferredTypeSelectsItsContextAfterTheFirstQueryThenIsCleared) {
    saveHeartRates({{nine, 70}});
    auto walking = profile->displayTypeController()->displayTypeWithIdentifier(97);
    auto page = room(walking);
    // The seven items are there before the zoom, one for each of contexts 0 to 6, so an index and
    // a context number are interchangeable in these tests.
    ASSERT_EQ(page->heartRateContextItems().size(), 7u);
    zoomTo(*page, XJTimeScopeDay, nine - 3600, nine + 3600);
    runUntilIdle();
    EXPECT_EQ(page->currentSelectedContextIndex(), 2);
    EXPECT_TRUE(page->heartChart()->overlayDisplayType()) << "the walking-average line";
    EXPECT_FALSE(page->preferredSelectedDisplayType());

    // Type 6 leads to context 0, the chart's own heart-rate series, so selecting it must add no
    // overlay.
    auto plain = room(profile->displayTypeController()->displayTypeWithIdentifier(6));
    zoomTo(*plain, XJTimeScopeDay, nine - 3600, nine + 3600);
    runUntilIdle();
    EXPECT_EQ(plain->currentSelectedContextIndex(), 0);
    EXPECT_FALSE(plain->heartChart()->overlayDisplayType());
}

TEST_F(QVHeartRoomTest, OnlyTheLatestQueryIsAppliedWhileBothCompletionsRun) {
    saveHeartRates({{nine, 70}, {nine + 60, 90}});
    auto page = room();
    int completions = 0;
    // Both fetches are issued before the queue runs, so this one is already out of date when
    // results are delivered. Its completion must still be called, since a caller may be waiting on
    // it, but its 70 to 90 range must not reach the items. The counter is captured by reference,
    // which holds because the queue is drained inside the test.
    page->fetchContextItemsIfNeededWithDateIntervalCompletion(KQDate(nine - 3600), KQDate(nine + 3600), [&] { ++completions; });
    // The day before: a point of the chart's scope may span the whole day of the readings.
    page->fetchContextItemsIfNeededWithDateIntervalCompletion(KQDate(nine - 86400 - 7200), KQDate(nine - 86400 - 3600), [&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(completions, 2);
    ASSERT_FALSE(page->heartRateContextResults().empty());
    EXPECT_EQ(page->heartRateContextItems()[0]->value(), QVLocalizedString("HEART_RATE_NO_VALUE")) << "the empty, newer interval";
    // Repeats the interval of the superseded fetch. Getting 70 to 90 now shows that the samples
    // were readable all along and that the newer query was what kept them out. It also shows that
    // a null completion is accepted.
    page->fetchContextItemsIfNeededWithDateIntervalCompletion(KQDate(nine - 3600), KQDate(nine + 3600), nullptr);
    runUntilIdle();
    EXPECT_EQ(page->heartRateContextItems()[0]->value(), KQFormat(QVLocalizedString("HEART_RATE_RANGE"), "70", "90"));
}

TEST_F(QVHeartRoomTest, SelectingTheSelectedItemAgainRedrawsNothing) {
    saveHeartRates({{nine, 70}});
    auto page = room();
    // A separate strip passed as the sender, since the test calls the page's delegate method
    // itself.
    auto view = XJDisplayTypeContextView::init();
    page->displayTypeContextViewDidSelectItemAtIndex(*view, 5);
    const auto overlay = page->heartChart()->overlayDisplayType();
    ASSERT_TRUE(overlay);
    page->displayTypeContextViewDidSelectItemAtIndex(*view, 5);
    // Compares object identity: an overlay that was rebuilt with equal content would still fail
    // here.
    EXPECT_EQ(page->heartChart()->overlayDisplayType(), overlay);
    // Index 40 lies far beyond the seven items, so the update has to check the index before using
    // it and leave the current overlay in place.
    page->setCurrentSelectedContextIndex(40);
    page->updateChartForCurrentlySelectedOverlay();  // out of range: nothing
    EXPECT_EQ(page->heartChart()->overlayDisplayType(), overlay);
}

// A tile is as wide as its title needs to show whole on its two lines, and the tiles stand side by side.
TEST_F(QVHeartRoomTest, EachContextTileShowsItsWholeTitleOnTwoLines) {
    auto view = XJDisplayTypeContextView::init();
    // Each item is one string with its title before the line break and its value after it, the
    // same form the page builds for its strip.
    view->setItems({"Heart Rate\n64", "High Heart Rate Notifications\n--", "Low Heart Rate Notifications\n--", "Breathe\n59–68"},
                   {true, true, true, true});
    view->setFrame({0, 0, 375, XJDisplayTypeContextView::kRowHeight});
    view->layoutSubviews();
    // Starts at the strip's left edge and then follows each tile's right edge. A tile that begins
    // before it would overlap its neighbour or stick out on the left.
    double lastEnd = 0;
    for (const auto& tile : view->subviews()) {
        // Relies on the title label being the first subview of the tile; the cast gives null if
        // another kind of view is put in front of it.
        auto title = std::dynamic_pointer_cast<UXLabel>(tile->subviews().front());
        ASSERT_TRUE(title);
        SCOPED_TRACE(title->text().value_or(""));
        ASSERT_EQ(title->numberOfLines(), 2);
        title->setNumberOfLines(0);  // every line the text wraps to at the label's width
        // With the line limit lifted, a title that wraps to three lines measures about three line
        // heights and fails. The extra 0.5 absorbs rounding in the text measurement.
        EXPECT_LE(title->sizeThatFits({title->frame().width(), 0}).height, 2 * title->font()->lineHeight() + 0.5) << "two lines at most";
        EXPECT_LE(title->sizeThatFits({title->frame().width(), 0}).height, title->frame().height());
        // Puts back the limit that was lifted for measuring.
        title->setNumberOfLines(2);
        EXPECT_GE(tile->frame().minX(), lastEnd);
        lastEnd = tile->frame().maxX();
    }
}

TEST_F(QVHeartRoomTest, OnlyStoredRangesOfContextTypesStartAQuery) {
    auto page = room();
    auto controller = profile->sampleTypeDateRangeController();
    // The unrelated type goes first because the check is for a missing query utility; once a query
    // has created one, this case could no longer be told apart. It also shows that opening the
    // page on an empty store leaves no utility behind.
    page->sampleTypeDateRangeControllerDidUpdateDateRanges(*controller, {{"XJQuantityTypeIdentifierStepCount", QVTestDateRange(0, 1)}});
    runUntilIdle();
    EXPECT_FALSE(page->heartRateQueryUtility());
    page->sampleTypeDateRangeControllerDidUpdateDateRanges(*controller, {{XJCategoryTypeIdentifierMindfulSession, QVTestDateRange(0, 1)}});
    runUntilIdle();
    EXPECT_TRUE(page->heartRateQueryUtility());
}

TEST_F(QVHeartRoomTest, InfoButtonsOpenTheSessionListOrTheDisplayTypePage) {
    saveHeartRates({{nine, 70}});
    profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
    auto page = room();
    // Sets the results directly, in context order, so that index equals context. Context 4 gets a
    // range because a session without one has its info button hidden.
    page->setHeartRateContextResults({result(0, bpm(60), bpm(80)), result(1, bpm(50), bpm(55)), result(2, nullptr, nullptr),
                                      result(3, nullptr, nullptr), result(4, bpm(60), bpm(70)), result(5, nullptr, nullptr),
                                      result(6, nullptr, nullptr)});
    page->contextViewDidTapOnInfoButtonAtIndex(4);
    auto list = kq::as<QVHeartRateSessionListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sessionType(), QVHeartRateSessionTypeBreathe);
    EXPECT_EQ(list->navigationItem()->title(), page->heartRateContextItems()[4]->dateText().value_or(""));
    // Tapping an info button also selects its item, besides opening the page.
    EXPECT_EQ(page->currentSelectedContextIndex(), 4);
    // Popped without animation so that the room is on top again before the next tap.
    navigation->popToRootViewControllerAnimated(false);
    page->contextViewDidTapOnInfoButtonAtIndex(1);
    EXPECT_NE(navigation->topViewController(), page) << "the resting heart-rate page";
    navigation->popToRootViewControllerAnimated(false);
    const auto depth = navigation->viewControllers().size();
    // Index 9 is outside the seven items. Neither the stack depth nor the selection left by the
    // previous tap, index 1, may change.
    page->contextViewDidTapOnInfoButtonAtIndex(9);
    EXPECT_EQ(navigation->viewControllers().size(), depth);
    EXPECT_EQ(page->currentSelectedContextIndex(), 1) << "an index outside the items changes nothing";
}

TEST_F(QVHeartRoomTest, ATappedTileSelectsItsContextAndItsInfoButtonOpensItsPage) {
    saveHeartRates({{nine, 70}});
    profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
    auto page = room();
    zoomTo(*page, XJTimeScopeDay, nine - 3600, nine + 3600);
    runUntilIdle();
    auto context = kq::as<QVContextChartViewController>(page->contextChartViewController());
    ASSERT_TRUE(context);
    const auto& strip = context->contextView();
    // Stops the test on a short strip, because the lines below index tiles, items and info buttons
    // up to position 6.
    ASSERT_EQ(strip->tiles().size(), 7u);
    EXPECT_EQ(strip->delegate().get(), page.get());
    // The all-heart-rate tile: its title, its range with the unit, and the interval it covers.
    const auto& all = page->heartRateContextItems()[0];
    ASSERT_TRUE(all->value() && all->dateText());
    EXPECT_EQ(strip->items()[0], all->title() + "\n" + XJValueAndUnitString(*all->value(), "BPM") + "\n" + *all->dateText());
    // Sends the touch event to the tile itself, so the whole path is covered: the tile's action,
    // the strip, its delegate and the page's selection. The strip's own index must then agree with
    // the page's.
    strip->tiles()[1]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(page->currentSelectedContextIndex(), 1);
    EXPECT_EQ(strip->selectedIndex(), 1) << "the tile tapped is the one shaded";
    EXPECT_TRUE(page->heartChart()->overlayDisplayType()) << "the resting line";

    // Each context but the workouts and breathe sessions without statistics has an info button.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(strip->infoButtons()[i] != nullptr, !page->heartRateContextItems()[i]->infoHidden()) << i;
    ASSERT_TRUE(strip->infoButtons()[1]);
    strip->infoButtons()[1]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_NE(navigation->topViewController(), page) << "the resting heart-rate page";
}

TEST_F(QVHeartRoomTest, TheDayChartShowsTheDaysHeartRatesOnAnAxisThatFitsThem) {
    // Set before the page is opened, so the chart starts in the day scope and no zoom is needed.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeDay);
    // Rounds kNow down to a whole multiple of kDay. With kNow at 10.4 days this gives 10.0, and
    // the samples then fall 3, 4.5 and 5 hours later.
    const double dayStart = kNow - std::fmod(kNow, kDay);
    // The highest value sits in the middle and the lowest at the end, so an axis fitted to the
    // first or last reading alone would not pass.
    saveHeartRates({{dayStart + 3 * 3600, 62}, {dayStart + 4 * 3600 + 1800, 151}, {dayStart + 5 * 3600, 59}});
    auto page = room();
    // As its row shows it.
    layOut(*page->heartChart(), {375, 390});
    runUntilIdle();
    auto graph = graphOf(*page->heartChart());
    ASSERT_TRUE(graph);
    const auto heart = page->heartChart()->graphSeriesForDisplayTypeTimeScopeStackOffset(
        profile->displayTypeController()->displayTypeWithIdentifier(6), XJTimeScopeDay, 0);
    ASSERT_TRUE(heart);
    EXPECT_FALSE(graph->visibleChartPointsForSeries(heart).empty());
    // At once: the axis's first range, of no points, is no place for it to move from.
    const auto range = graph->presentedYAxisRangeForSeries(heart);
    ASSERT_TRUE(range);
    // The bounds are one-sided. A padded axis such as 40 to 160 passes, while one from 60 to 151
    // would cut off the reading of 59.
    EXPECT_LE(range->minValue().doubleValue(), 59);
    EXPECT_GE(range->maxValue().doubleValue(), 151);
}

}  // namespace
