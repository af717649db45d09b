// The heart-rate chart: options, the one overlay on stack 0, its colours,
// the overlay keys and caches, and answering a context's points from cached
// blocks or once they arrive.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/QVProfile.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthContextColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXDeviceClass.h"

namespace {

// Builds on the shared chart fixture, whose SetUp makes the store and the profile. Heart rates
// saved through this class go into that same store, so a chart made from the profile can find
// them.
class QVInteractiveChartHeartRateTest : public QVInteractiveChartTest {
protected:
    // Each call makes a separate chart on the shared profile, with no initial x value. A test that
    // depends on the app-wide scope sets it before calling this, as the reference-line test does.
    QVInteractiveChartHeartRateViewControllerRef heartChart() {
        auto made = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
        layOut(*made, {375, 600});
        return made;
    }
    // Stores one sample per time, each beginning and ending at the same instant. The value is 70
    // throughout, so checks can tell samples apart by time alone. The idle run lets the work
    // queued by the save finish before a chart asks for the data.
    void saveHeartRates(const std::vector<double>& times) {
        auto heart = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
        std::vector<XJObjectRef> samples;
        for (double t : times)
            samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                heart, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 70), KQDate(t), KQDate(t)));
        store->saveObjectsWithCompletion(samples, nullptr);
        runUntilIdle();
    }
    // Two casts must succeed: the type has to be a wrapper with a series of its own, and that
    // series has to be a distribution. A type that is no such wrapper gives false too, so a false
    // answer does not by itself prove a reference line.
    static bool isDistribution(const XJDisplayTypeRef& type) {
        auto wrapped = kq::as<QVInteractiveChartDisplayType>(type);
        return wrapped && kq::as<XJHeartRateDistributionSeries>(wrapped->graphSeries());
    }
};

TEST_F(QVInteractiveChartHeartRateTest, OptionsHideTheCurrentValueOfferTheHourAndAFixedRangeDropsTheScopeControl) {
    // 0xC0 is 0x40 | 0x80: the first leaves out the current value, the second adds scope 4 to the
    // offered scopes.
    EXPECT_EQ(heartChart()->options(), 0xC0u);
    auto fixed = QVInteractiveChartHeartRateViewController::initWithFixedRangeProfileInitialXValue(
        QVTestDateRange(kNow - 3600, kNow), profile, {});
    // The fixed-range initialiser adds 0x20, the bit that hides the scope control: 0xC0 | 0x20 =
    // 0xE0.
    EXPECT_EQ(fixed->options(), 0xE0u);
    ASSERT_EQ(fixed->currentDisplayTypesForStackOffset(0).size(), 1u);
    EXPECT_EQ(fixed->currentDisplayTypesForStackOffset(0)[0]->displayTypeIdentifier(), QVHeartRateDisplayTypeIdentifier);
}

TEST_F(QVInteractiveChartHeartRateTest, OneOverlayAtATimeOnStackZeroAndContextZeroRemovesIt) {
    auto chart = heartChart();
    const auto red = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);
    // Context 2 gives a line, context 5 further down a distribution. The stack then holds the
    // heart-rate type plus the overlay, hence a size of 2.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(2, XJTimeScopeDay, {}, {}, red);
    ASSERT_EQ(chart->currentDisplayTypesForStackOffset(0).size(), 2u);
    EXPECT_FALSE(isDistribution(chart->overlayDisplayType())) << "a reference line";
    // Asked for while the first overlay is still shown. A size of 2 instead of 3 afterwards proves
    // that the new overlay took the old one's place.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(5, XJTimeScopeDay, {}, {}, red);
    const auto stack = chart->currentDisplayTypesForStackOffset(0);
    ASSERT_EQ(stack.size(), 2u);
    // The overlay comes after the heart-rate type, so it is found at index 1.
    EXPECT_TRUE(isDistribution(stack[1]));
    auto series = kq::as<XJHeartRateDistributionSeries>(kq::as<QVInteractiveChartDisplayType>(stack[1])->graphSeries());
    EXPECT_EQ(series->unselectedStrokeStyle->color(), red);
    EXPECT_EQ(series->minMaxValueStyle->textColor(), red);
    // No colour is needed to remove an overlay. Both the stack and the stored overlay have to be
    // cleared, so the two are checked separately.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(0, XJTimeScopeDay, {}, {}, nullptr);
    EXPECT_EQ(chart->currentDisplayTypesForStackOffset(0).size(), 1u);
    EXPECT_FALSE(chart->overlayDisplayType());
}

// The app-wide scope, not the scope argument, decides markers, the flat end and the axis text.
TEST_F(QVInteractiveChartHeartRateTest, TheReferenceLineIsFilledWhenHighlightedOrSelectedAndItsRulesFollowTheAppScope) {
    // What one app-wide scope should lead to. Year has neither markers nor a flat end, so the
    // second flag cannot be worked out by negating the first.
    struct Case {
        XJTimeScope appScope;
        bool markers, flatEnd;
    };
    const auto red = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);
    const auto key = XJHealthKeyColor();
    for (const Case c : {Case{XJTimeScopeDay, false, true}, Case{XJTimeScopeHour, false, true}, Case{XJTimeScopeWeek, true, false},
                         Case{XJTimeScopeMonth, true, false}, Case{XJTimeScopeYear, false, false}}) {
        SCOPED_TRACE(c.appScope);
        profile->selectedTimeScopeController()->setSelectedTimeScope(c.appScope);
        auto chart = heartChart();
        // The argument is year on every turn. If it decided the look, all five turns would match
        // the year row, with no markers and no flat end.
        chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(1, XJTimeScopeYear, {}, {}, red);
        auto wrapped = kq::as<QVInteractiveChartDisplayType>(chart->overlayDisplayType());
        ASSERT_TRUE(wrapped);
        auto line = kq::as<XJLineSeries>(wrapped->graphSeries());
        ASSERT_TRUE(line);
        const auto& styles = line->presentationStyles();
        // Asserted because the next line indexes all three, and their order is what gives each
        // style its meaning.
        ASSERT_EQ(styles.size(), 3u) << "unselected, selected, highlighted";
        const auto &unselected = styles[0], &selected = styles[1], &highlighted = styles[2];
        EXPECT_EQ(unselected->strokeStyle()->color(), red);
        EXPECT_FALSE(unselected->fillStyle());
        EXPECT_EQ(highlighted->strokeStyle()->color(), red);
        // The glow is made from the line's own colour: red at 0.3 alpha, fading to fully
        // transparent.
        auto glow = kq::as<XJGradientFillStyle>(highlighted->fillStyle());
        ASSERT_TRUE(glow);
        EXPECT_DOUBLE_EQ(glow->firstColor()->alpha(), 0.3);
        EXPECT_DOUBLE_EQ(glow->firstColor()->red(), 1);
        EXPECT_DOUBLE_EQ(glow->secondColor()->alpha(), 0);
        // Selection swaps the red that was passed in for the key colour, in the stroke as well as
        // in the marker, and fills with the vitals gradient. The unselected and highlighted
        // strokes keep the red.
        EXPECT_EQ(selected->strokeStyle()->color(), key);
        auto vitals = kq::as<XJGradientFillStyle>(selected->fillStyle());
        ASSERT_TRUE(vitals);
        EXPECT_DOUBLE_EQ(vitals->firstColor()->green(), XJVitalsGradientTopColor()->green());
        EXPECT_DOUBLE_EQ(vitals->secondColor()->green(), XJVitalsGradientBottomColor()->green());
        ASSERT_TRUE(selected->pointMarker());
        EXPECT_EQ(selected->pointMarker()->color(), key);
        EXPECT_EQ(selected->pointMarker()->radius(), 4);

        // The selected style has its marker at every scope tried here, as asserted above. What
        // depends on the scope is the unselected style's marker and the line's own marker for a
        // selected point.
        EXPECT_EQ(bool(unselected->pointMarker()), c.markers);
        EXPECT_EQ(bool(line->selectedPointMarker()), c.markers);
        if (c.markers) {
            EXPECT_EQ(unselected->pointMarker()->color(), red);
            EXPECT_EQ(unselected->pointMarker()->style(), 1);
            // The highlighted marker takes the key colour although the highlighted stroke stays
            // red.
            EXPECT_EQ(highlighted->pointMarker()->color(), key);
        }
        EXPECT_EQ(line->extendsLastValueToEnd(), c.flatEnd);
        EXPECT_EQ(line->flatLastValue(), c.flatEnd);
        for (const auto& style : styles) {
            // All three styles carry axis text exactly when the end is flat. This is an assertion
            // because the lines below dereference the annotation style.
            ASSERT_EQ(bool(style->axisAnnotationStyle()), c.flatEnd);
            if (!c.flatEnd) continue;
            const auto& label = style->axisAnnotationStyle()->labelStyle();
            EXPECT_EQ(label->font()->pointSize(), 18);
            EXPECT_EQ(label->font()->weight(), UXFontWeight::Semibold);
            EXPECT_EQ(label->font()->fontDescriptor().familyName, "System Rounded");
            EXPECT_EQ(label->verticalAlignment(), 2);
            EXPECT_TRUE(label->textColor()->isEqual(*XJHealthAppTintColor())) << "the value in the app's key colour, whatever the line's";
            // 57.6 rounds to 58, where cutting off the fraction would give 57. The formatter
            // manages without a display type or a unit controller, both null here.
            EXPECT_EQ(style->axisAnnotationStyle()->numberFormatter()->stringFromNumberDisplayTypeUnitController(57.6, nullptr, nullptr), "58");
        }
    }
}

TEST_F(QVInteractiveChartHeartRateTest, WithoutAHeartRateBaseNoOverlayButTheColourStillChanges) {
    auto chart = heartChart();
    // Puts a lean body mass type in the place of the heart rate, so a heart-rate overlay has
    // nothing to lie over.
    chart->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange({type()}, 0, false);
    const auto blue = UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1);
    // Context 5 does give an overlay over a heart-rate base, as the overlay test shows, so its
    // absence here is due to the base and not to the context.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(5, XJTimeScopeDay, {}, {}, blue);
    EXPECT_FALSE(chart->overlayDisplayType());
    EXPECT_EQ(chart->currentDisplayTypesForStackOffset(0).size(), 1u);
    EXPECT_EQ(chart->currentOverlayColor(), blue);
    EXPECT_EQ(chart->lollipopAnnotationColor(), blue);
}

TEST_F(QVInteractiveChartHeartRateTest, TheKeyColourStandsInForAMissingOverlayColour) {
    auto chart = heartChart();
    // No overlay has been asked for yet, so no overlay colour is set and both colours fall back.
    EXPECT_EQ(chart->lollipopAnnotationColor(), XJHealthKeyColor());
    EXPECT_EQ(chart->seriesSelectionLineColorForGraphView(*graphOf(*chart)), XJHealthKeyColor());
}

TEST_F(QVInteractiveChartHeartRateTest, OverlayKeysAreEqualByBothFieldsAndHashByTheirXor) {
    using Key = _QVInteractiveChartHeartRateOverlayKey;
    EXPECT_TRUE(Key::initWithContextTypeTimeScope(4, 3)->isEqual(*Key::initWithContextTypeTimeScope(4, 3)));
    EXPECT_EQ(Key::initWithContextTypeTimeScope(4, 3)->hash(), Key::initWithContextTypeTimeScope(4, 3)->hash());
    EXPECT_FALSE(Key::initWithContextTypeTimeScope(4, 3)->isEqual(*Key::initWithContextTypeTimeScope(3, 4)));
    // 4 ^ 3 and 3 ^ 4 are both 7, so swapped fields share a hash. Equality has to compare the
    // fields themselves, or a lookup would mix up the two caches.
    EXPECT_EQ(Key::initWithContextTypeTimeScope(4, 3)->hash(), Key::initWithContextTypeTimeScope(3, 4)->hash());
    // An object of another class is simply unequal.
    EXPECT_FALSE(Key::initWithContextTypeTimeScope(4, 3)->isEqual(*XJGraphSeries::init()));
    EXPECT_TRUE(Key::initWithContextTypeTimeScope(4, 3)->copy()->isEqual(*Key::initWithContextTypeTimeScope(4, 3)));
}

TEST_F(QVInteractiveChartHeartRateTest, OneHistogramCachePerContextAndScope) {
    auto chart = heartChart();
    // Taken first because only the growth matters, not how many caches a new chart starts with.
    const size_t before = chart->overlayChartCacheCount();
    auto first = chart->_overlayChartCacheForContextTypeTimeScope(5, XJTimeScopeDay);
    EXPECT_EQ(chart->_overlayChartCacheForContextTypeTimeScope(5, XJTimeScopeDay), first);
    // Another pair makes a second cache, so the three calls add two. The scope is year plus 5: the
    // lookup takes the number as part of the key as it stands.
    EXPECT_NE(chart->_overlayChartCacheForContextTypeTimeScope(3, XJTimeScopeYear + 5), first);
    EXPECT_EQ(chart->overlayChartCacheCount(), before + 2);
    // Contexts 3 to 6 each have a style of their own and the others listed give 0. Since 3 maps to
    // 2 and 4 to 1, the style cannot be computed by subtracting a constant.
    const struct { XJHeartRateContext context; int64_t style; } styles[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 1}, {5, 3}, {6, 4}, {7, 0}};
    for (const auto& s : styles) EXPECT_EQ(QVInteractiveChartHeartRateViewController::_dataSourceContextStyleForType(s.context), s.style) << s.context;
}

TEST_F(QVInteractiveChartHeartRateTest, RequestsWaitForTheirBlocksThenDeliverOnceAndLaterOnesComeFromCache) {
    const double nine = kNow - 15 * 3600;  // 09:00 the day before
    // Samples at 08:59, 09:00, 09:30, 10:00 and 10:01, so the range asked for below, 09:00 to
    // 10:00, has one sample before it and one after it.
    saveHeartRates({nine - 60, nine, nine + 1800, nine + 3600, nine + 3660});
    auto chart = heartChart();
    std::vector<std::vector<XJChartPointRef>> deliveries;
    // Each answer adds one vector, so the size of the list shows a missing answer as well as a
    // repeated one.
    const auto handler = [&](std::vector<XJChartPointRef> points, bool success, KQErrorRef error) {
        EXPECT_TRUE(success);
        EXPECT_FALSE(error);
        deliveries.push_back(std::move(points));
    };
    chart->cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(0, XJTimeScopeDay, KQDate(nine), KQDate(nine + 3600), handler);
    EXPECT_TRUE(deliveries.empty()) << "blocks not loaded yet";
    // The unanswered request is held by one waiting controller, which leaves the list once the
    // answer has been given.
    EXPECT_EQ(chart->cachedDataControllersWaitingForData().size(), 1u);
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    // The day scope charts an hour a point: the hours the dates meet, both ends included, nothing outside.
    ASSERT_EQ(deliveries[0].size(), 2u);
    // Five samples become two points, for the hours beginning at 09:00 and 10:00. The 08:59 sample
    // belongs to the hour from 08:00 and is left out.
    EXPECT_EQ(deliveries[0].front()->xValueAsGenericType().dateValue(), KQDate(nine));
    EXPECT_EQ(deliveries[0].back()->xValueAsGenericType().dateValue(), KQDate(nine + 3600));
    EXPECT_TRUE(chart->cachedDataControllersWaitingForData().empty());
    // The same range through the other entry point. No idle run separates the call from the check,
    // so the answer has to come before the call returns.
    chart->dataForHeartRateContextDateIntervalTimeScopeResultsHandler(0, KQDate(nine), KQDate(nine + 3600), XJTimeScopeDay, handler);
    ASSERT_EQ(deliveries.size(), 2u) << "answered at once from the loaded blocks";
    EXPECT_EQ(deliveries[1].size(), 2u);
    EXPECT_TRUE(chart->cachedDataControllersWaitingForData().empty());
    // Dates inside an hour get that hour, begun before them.
    chart->dataForHeartRateContextDateIntervalTimeScopeResultsHandler(0, KQDate(nine + 1800), KQDate(nine + 3000), XJTimeScopeDay, handler);
    ASSERT_EQ(deliveries.size(), 3u);
    // 09:30 to 09:50 lies inside the hour that begins at 09:00. Comparing only the point's start
    // with the asked start would drop it and return nothing.
    ASSERT_EQ(deliveries[2].size(), 1u);
    EXPECT_EQ(deliveries[2][0]->xValueAsGenericType().dateValue(), KQDate(nine));
    // Runs any queued work once more, to show that an answer from the cache is not followed by a
    // second one.
    runUntilIdle();
    EXPECT_EQ(deliveries.size(), 3u);
}

// A distribution's bar is drawn over its own time: an hour at day scope, a minute at hour scope.
TEST_F(QVInteractiveChartHeartRateTest, HistogramBarsStandInTheMiddleOfTheTimeTheyCover) {
    const double nine = kNow - 15 * 3600;
    // Both times, 09:01 and 09:30, fall within the mindful session from 09:00 to 10:00 that is
    // stored next.
    saveHeartRates({nine + 60, nine + 1800});
    const auto mindful = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMindfulSession);
    store->saveObjectsWithCompletion({XJCategorySample::categorySampleWithTypeValueStartDateEndDate(mindful, 0, KQDate(nine), KQDate(nine + 3600))},
                                     nullptr);
    runUntilIdle();
    auto chart = heartChart();
    // One chart serves both scopes. Caches are kept per context and scope, so the hour request is
    // not answered from the day's blocks.
    for (const auto& [scope, bar] : {std::pair{XJTimeScopeDay, 3600.0}, std::pair{XJTimeScopeHour, 60.0}}) {
        std::vector<XJChartPointRef> points;
        chart->cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(
            4, scope, KQDate(nine), KQDate(nine + 3600), [&](std::vector<XJChartPointRef> found, bool, KQErrorRef) { points = std::move(found); });
        // Has to run within the same turn, because the handler writes through a reference to this
        // turn's local vector.
        runUntilIdle();
        ASSERT_FALSE(points.empty()) << "scope " << scope;
        for (const auto& point : points) {
            const double start = point->xValueAsGenericType().dateValue().timeIntervalSinceReferenceDate();
            // A bar counts as one second shorter than its hour or minute, so the day's middle is
            // (3600 - 1) / 2 = 1799.5 seconds after the start and the hour's is (60 - 1) / 2 =
            // 29.5.
            EXPECT_DOUBLE_EQ(XJChartPointPlacement(*point), start + (bar - 1) / 2) << "scope " << scope;
        }
    }
}

TEST_F(QVInteractiveChartHeartRateTest, TheMinimumChartHeightFollowsTheScreenClass) {
    auto chart = heartChart();
    const struct { bool small, medium; double height; } cases[] = {{true, false, 280}, {false, true, 390}, {false, false, 420}};
    for (const auto& c : cases) {
        // Both flags are set on each turn, so nothing carries over from the row before, and the
        // last row leaves both false. The chart already exists by then, so it has to look up the
        // height at each call.
        UXDeviceClassTesting::setHas4InchScreen(c.small);
        UXDeviceClassTesting::setHas4Point7InchScreen(c.medium);
        EXPECT_EQ(chart->minimumHeightForChart(), c.height);
    }
}

}  // namespace
