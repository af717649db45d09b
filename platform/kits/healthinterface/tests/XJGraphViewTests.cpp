// The graph view model: its three ranges and the actual range at layout, the
// zoom change told once, scripted scrolls, series reloads at the next layout,
// new data through the cache, counted autoscales with the scaling rules, and
// touch selection.

#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXApplication.h"

namespace {

constexpr double kHour = 3600, kDay = 86400;
constexpr double kStart = 9000 * kDay;  // a midnight, in seconds since the reference date

XJValueRangeRef dates(double low, double high) {
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(low)), KQValue(KQDate(high)));
}
std::string text(const XJValueRangeRef& r) { return r ? r->description() : "nil"; }

struct Recorder : XJGraphViewDelegate {
    std::vector<std::vector<XJGraphSeriesRef>> stacks;
    int stackCountCalls = 0, seriesCalls = 0;
    std::vector<std::string> events;
    std::vector<XJGraphViewChangeContext> contexts;
    XJValueRangeRef finishedAt;
    int64_t stackCountForGraphView(XJGraphView&) override { ++stackCountCalls; return int64_t(stacks.size()); }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) override {
        ++seriesCalls;
        return stacks[size_t(offset)];
    }
    void graphViewDidUpdateFromDateZoomToDateZoomNewVisibleRange(XJGraphView&, XJTimeScope from, XJTimeScope to,
                                                                 const XJValueRangeRef& range) override {
        events.push_back("zoom " + std::to_string(from) + ">" + std::to_string(to) + " " + text(range));
    }
    void graphViewDidUpdateVisibleValueRangeChangeContext(XJGraphView&, const XJValueRangeRef&, XJGraphViewChangeContext c) override {
        contexts.push_back(c);
    }
    void graphViewDidFinishUserScrollingToValueRange(XJGraphView&, const XJValueRangeRef& range) override {
        contexts.push_back(XJGraphViewChangeContextUserScrollEnded);
        finishedAt = range;
    }
    void graphViewDidUpdateSeriesNewDataArrived(XJGraphView&, const XJGraphSeriesRef& series, bool arrived) override {
        events.push_back(std::string(arrived ? "new data " : "data ") + series->title());
    }
    void graphViewDidTapYAxis(XJGraphView&) override { events.push_back("y axis"); }
    void graphViewSizeChanged(XJGraphView&) override { events.push_back("size"); }
    void graphViewDidBeginSelection(XJGraphView&) override { events.push_back("begin"); }
    void graphViewDidUpdateSelectedPoint(XJGraphView&, const std::vector<XJGraphViewPointSelectionContext>& c) override {
        events.push_back("selected " + std::to_string(c.size()));
    }
    void graphViewDidEndSelection(XJGraphView&) override { events.push_back("end"); }
};

struct Points : XJDateRangeDataSourceDelegate {
    std::vector<XJChartPointRef> points;
    void chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope, Completion completion) override {
        std::vector<XJChartPointRef> found;
        for (const auto& p : points)
            if (auto x = p->xValueAsGenericType().dateValue(); x >= start && x <= end) found.push_back(p);
        completion(found, nullptr);
    }
};

class XJGraphViewTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        controller = XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(XJTimeScopeDay, XJTimeScopeWeek, 12);
        recorder = std::make_shared<Recorder>();
        controller->setGraphViewDelegateProxy(recorder);
        graph = controller->graphView();
        graph->setFrame({0, 0, 240, 100});
    }
    XJGraphSeriesRef seriesWithPoints(const std::string& title, const std::vector<std::pair<double, double>>& xy) {
        auto store = std::make_shared<Points>();
        for (auto [x, y] : xy)
            store->points.push_back(XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(x)), KQValue(y)));
        auto series = XJLineSeries::init();
        series->setTitle(title);
        series->setDataSource(XJDateRangeDataSource::initWithDelegate(store));
        return series;
    }
    void layout() {
        graph->setNeedsLayout();
        graph->layoutIfNeeded();
    }
    std::shared_ptr<XJDateGraphViewController> controller;
    std::shared_ptr<Recorder> recorder;
    XJGraphViewRef graph;
};

TEST_F(XJGraphViewTest, RangesReadBackAndTheActualRangeIsSetAtLayout) {
    EXPECT_EQ(graph->xAxisDateZoom(), XJTimeScopeDay);
    EXPECT_EQ(graph->xAxisSpace(), 12);
    const auto axis = dates(kStart, kStart + 3 * kDay), cadence = dates(kStart + kDay, kStart + 2 * kDay);
    const auto active = dates(kStart + 2.5 * kDay, kStart + 3.5 * kDay);
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    EXPECT_EQ(text(graph->effectiveAxisRange()), text(axis));
    EXPECT_EQ(text(graph->effectiveVisibleRangeCadence()), text(cadence));
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(active));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"zoom 2>3 " + text(active)}) << "the zoom change is told once";

    EXPECT_EQ(graph->actualVisibleRange(), nullptr) << "not before layout";
    layout();
    EXPECT_EQ(text(graph->actualVisibleRange()), text(dates(kStart + 2.5 * kDay, kStart + 3 * kDay))) << "within the axis range";
    auto transform = graph->xAxisTransform();
    ASSERT_TRUE(transform);
    EXPECT_DOUBLE_EQ(transform->screenXForX(kStart + 2.5 * kDay), 0);
    EXPECT_DOUBLE_EQ(transform->screenXForX(kStart + 3.5 * kDay), 240);
    EXPECT_DOUBLE_EQ(transform->xForScreenX(120), kStart + 3 * kDay);

    EXPECT_EQ(recorder->events.size(), 1u) << "the first layout is no size change";
    graph->setFrame({0, 0, 0, 100});
    layout();
    EXPECT_EQ(recorder->events.back(), "size");
    EXPECT_EQ(graph->actualVisibleRange(), nullptr) << "no width, nothing visible";
    EXPECT_FALSE(graph->xAxisTransform());

    auto same = XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(XJTimeScopeWeek, XJTimeScopeWeek, 0);
    auto quiet = std::make_shared<Recorder>();
    same->setGraphViewDelegateProxy(quiet);
    same->graphView()->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    EXPECT_TRUE(quiet->events.empty()) << "no change of zoom, nothing told";
    EXPECT_EQ(XJScalarGraphViewController::initWithMinimumHeight(10)->minimumHeight(), 10);
}

TEST_F(XJGraphViewTest, ScriptedScrollGivesContextOnePerStepThenTwo) {
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    layout();
    XJGraphViewTesting::scrollBySteps(*graph, {kHour, kHour, -0.5 * kHour});
    EXPECT_EQ(recorder->contexts, (std::vector<XJGraphViewChangeContext>{1, 1, 1, 2}));
    EXPECT_EQ(text(recorder->finishedAt), text(dates(kStart + 1.5 * kHour, kStart + kDay + 1.5 * kHour)));
    EXPECT_EQ(text(graph->actualVisibleRange()), text(recorder->finishedAt));

    recorder->contexts.clear();
    XJGraphViewTesting::scrollBySteps(*graph, {5 * kDay});
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart + 2 * kDay, kStart + 3 * kDay))) << "stops at the axis end";

    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart, kStart + kDay), true);
    EXPECT_EQ(recorder->contexts, (std::vector<XJGraphViewChangeContext>{1, 2, 0}));

    graph->setDisableScrolling(true);
    XJGraphViewTesting::scrollBySteps(*graph, {kHour});
    EXPECT_EQ(recorder->contexts.size(), 3u) << "a disabled scroll tells nothing";
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart, kStart + kDay)));

    EXPECT_FALSE(graph->isScrollViewDecelerating());
    XJGraphViewTesting::setDecelerating(*graph, true);
    EXPECT_TRUE(graph->isScrollViewDecelerating());
}

TEST_F(XJGraphViewTest, ReloadSeriesAsksStacksAndSeriesAgainAtTheNextLayout) {
    XJGraphSeriesRef a = XJLineSeries::init(), b = XJBarSeries::init(), c = XJLineSeries::init();
    recorder->stacks = {{a, b}, {c}};
    layout();
    EXPECT_EQ(recorder->stackCountCalls, 1);
    EXPECT_EQ(recorder->seriesCalls, 2);
    EXPECT_EQ(graph->primarySeries(), a);
    EXPECT_EQ(graph->seriesForStackOffset(1), std::vector<XJGraphSeriesRef>{c});
    layout();
    EXPECT_EQ(recorder->stackCountCalls, 1) << "no reload asked";

    recorder->stacks = {{c}};
    graph->setNeedsReloadSeries();
    EXPECT_EQ(recorder->stackCountCalls, 1) << "not before the layout";
    graph->layoutIfNeeded();
    EXPECT_EQ(recorder->stackCountCalls, 2);
    EXPECT_EQ(recorder->seriesCalls, 3);
    EXPECT_EQ(graph->stackCount(), 1);
    EXPECT_EQ(graph->primarySeries(), c);

    graph->removeSeries();
    EXPECT_EQ(graph->stackCount(), 0);
    EXPECT_EQ(graph->primarySeries(), nullptr);
    EXPECT_TRUE(graph->seriesForStackOffset(5).empty());
}

TEST_F(XJGraphViewTest, NewDataAutoscaleAndSelectionOverTheVisiblePoints) {
    auto heart = seriesWithPoints("heart", {{kStart + 2 * kHour, 60}, {kStart + 12 * kHour, 80}, {kStart + 2 * kDay, 200}});
    auto steps = seriesWithPoints("steps", {{kStart + 6 * kHour, 1000}});
    steps->setAllowsSelection(false);
    recorder->stacks = {{heart, steps}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    recorder->events.clear();
    layout();
    EXPECT_TRUE(recorder->events.empty()) << "blocks are on their way";
    runUntilIdle();
    // The range's end is the next day's first instant, so that day's block comes too.
    const std::vector<std::string> arrivals = {"new data heart", "new data heart", "new data steps", "new data steps"};
    EXPECT_EQ(recorder->events, arrivals);

    graph->forceYAxisAutoScaleAnimated(true);
    EXPECT_EQ(graph->autoscaleCount(), 1);
    EXPECT_EQ(text(heart->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(60.0), KQValue(80.0))))
        << "only the visible points count";
    heart->setAxisScalingRule(XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(100));
    steps->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(
        XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(20000))));
    graph->forceYAxisAutoScaleAnimated(false);
    EXPECT_EQ(graph->autoscaleCount(), 2);
    EXPECT_EQ(text(heart->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(20.0), KQValue(120.0))));
    EXPECT_EQ(text(steps->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(20000))));

    std::vector<GRPoint> drawn;
    graph->enumerateVisibleCoordinatesForSeries(heart, [&](const XJChartPointRef&, GRPoint at) { drawn.push_back(at); });
    EXPECT_EQ(drawn, (std::vector<GRPoint>{{20, 60}, {120, 40}})) << "x over 240 points a day, y over 100 points from 20 to 120";

    recorder->events.clear();
    auto selected = XJGraphViewTesting::touchAtScreenX(*graph, 100);
    ASSERT_EQ(selected.size(), 1u) << "the steps series does not select";
    EXPECT_EQ(selected[0].selectedSeries, heart);
    EXPECT_EQ(selected[0].point->yValue().doubleValue(), 80);
    XJGraphViewTesting::endTouch(*graph);
    XJGraphViewTesting::tapYAxis(*graph);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "end", "y axis"}));
    graph->setDisableSelection(true);
    EXPECT_TRUE(XJGraphViewTesting::touchAtScreenX(*graph, 100).empty());

    // Dropped caches are fetched again at the next layout and arrive as new data.
    recorder->events.clear();
    graph->invalidateDataSourceCaches();
    graph->layoutIfNeeded();
    runUntilIdle();
    EXPECT_EQ(recorder->events, arrivals);
}

TEST_F(XJGraphViewTest, AFingerDraggedAcrossPointsSelectsTheRangeBetweenAndItsEndEndsIt) {
    // Points at 20, 60, 120 and 180 screen points (240 points a day).
    auto bars = seriesWithPoints("bars", {{kStart + 2 * kHour, 5}, {kStart + 6 * kHour, 7}, {kStart + 12 * kHour, 9}, {kStart + 18 * kHour, 3}});
    recorder->stacks = {{bars}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    layout();
    runUntilIdle();
    recorder->events.clear();
    auto yValues = [](const XJGraphViewPointSelectionContext& c) {
        std::vector<double> out;
        for (const auto& p : c.rangePoints) out.push_back(p->yValue().doubleValue());
        return out;
    };
    auto one = XJGraphViewTesting::touchAtScreenX(*graph, 58);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(one[0].isRange());
    EXPECT_EQ(one[0].point->yValue().doubleValue(), 7);
    struct Case {
        double to;
        std::vector<double> range;
        double start, end;
    };
    // The band drawn across the plot under the series: its left edge and width, none without a range.
    auto band = [&]() -> std::optional<std::pair<double, double>> {
        graph->displayIfNeeded();
        if (!graph->contents()) return std::nullopt;
        for (const auto& op : graph->contents()->operations()) {
            if (op.kind != UXDrawOperation::Kind::FillPath || !op.color || !op.path) continue;
            const auto c = XJGraphViewSelectedRangeColor();
            if (op.color->red() != c->red() || op.color->alpha() != c->alpha()) continue;
            const GRRect box = op.path->bounds();
            return std::pair{box.x(), box.width()};
        }
        return std::nullopt;
    };
    for (const auto& c : {Case{170, {7, 9, 3}, 60, 180}, Case{10, {5, 7}, 20, 60}, Case{64, {}, 60, 60}}) {
        SCOPED_TRACE(c.to);
        auto moved = XJGraphViewTesting::dragToScreenX(*graph, c.to);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(yValues(moved[0]), c.range) << "every point from the first touched to the finger, in x order";
        if (!c.range.empty()) {
            EXPECT_EQ(moved[0].rangeStartScreenX, c.start);
            EXPECT_EQ(moved[0].rangeEndScreenX, c.end);
            EXPECT_EQ(moved[0].screenPoint.x, (c.start + c.end) / 2);
            EXPECT_EQ(band(), (std::pair{c.start, c.end - c.start}));
        } else {
            EXPECT_FALSE(band()) << "a single point is marked by the lollipop's line alone";
        }
    }
    XJGraphViewTesting::dragToScreenX(*graph, 170);
    ASSERT_TRUE(band());
    XJGraphViewTesting::endTouch(*graph);
    EXPECT_FALSE(band()) << "the end of the touch takes the band away";
    XJGraphViewTesting::endTouch(*graph);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "selected 1", "selected 1", "selected 1", "selected 1", "end"}))
        << "an end without a selection tells nothing";
    EXPECT_TRUE(XJGraphViewTesting::dragToScreenX(*graph, 100).empty()) << "no move without a touch";

    // A real finger in a window does the same.
    auto window = UXWindow::initWithFrame({0, 0, 240, 100});
    window->addSubview(graph);
    window->makeKeyAndVisible();
    recorder->events.clear();
    UXTestDriver::touchDown({20, 50});
    UXTestDriver::touchMove({120, 50});
    UXTestDriver::touchUp({120, 50});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "selected 1", "end"}));
}

TEST_F(XJGraphViewTest, RangeChangesRescalesAndFirstDataMoveOnTheVirtualClock) {
    auto line = seriesWithPoints("line", {{kStart + 6 * kHour, 40}, {kStart + 18 * kHour, 80}});
    recorder->stacks = {{line}};
    auto window = UXWindow::initWithFrame({0, 0, 240, 100});
    window->addSubview(graph);
    window->makeKeyAndVisible();
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    layout();
    // The first points rise from the plot's bottom.
    runUntilIdle();
    graph->forceYAxisAutoScaleAnimated(false);
    EXPECT_TRUE(graph->isAnimating());
    auto ys = [&] {
        std::vector<double> out;
        for (const auto& c : graph->coordinatesForSeriesInRectScale(line, {0, 0, 240, 100}, 1)) out.push_back(c.screenPoint.y);
        return out;
    };
    EXPECT_EQ(ys(), (std::vector<double>{100, 100}));
    advance(XJGraphView::kAnimationDuration / 2);
    EXPECT_EQ(ys(), (std::vector<double>{100, 50})) << "half way";
    advance(XJGraphView::kAnimationDuration);
    EXPECT_EQ(ys(), (std::vector<double>{100, 0}));
    EXPECT_FALSE(graph->isAnimating());

    // A rescale moves from the old range to the new one.
    line->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(
        XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(160))));
    graph->forceYAxisAutoScaleAnimated(true);
    EXPECT_EQ(ys(), (std::vector<double>{100, 0})) << "still the old range";
    advance(XJGraphView::kAnimationDuration);
    EXPECT_EQ(ys(), (std::vector<double>{75, 50}));

    // An animated range change draws its way from the old range; the state is the new one at once.
    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart + kDay, kStart + 2 * kDay), true);
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart + kDay, kStart + 2 * kDay)));
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart), 0);
    advance(XJGraphView::kAnimationDuration / 2);
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart + kDay / 2), 0) << "half way there, eased";
    advance(XJGraphView::kAnimationDuration);
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart + kDay), 0);
    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart, kStart + kDay), false);
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart), 0) << "not animated: at once";
}

class XJAxisScalingRuleTest : public KQTestEnvironment {};

TEST_F(XJAxisScalingRuleTest, MinimumRangeWidensAboutTheMiddleWithinBounds) {
    auto rule = XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(10, {{XJTimeScopeHour, 4}});
    const struct { std::optional<std::pair<double, double>> data; XJTimeScope zoom; double low, high; } cases[] = {
        {std::pair{50.0, 52.0}, XJTimeScopeDay, 46, 56},
        {std::pair{1.0, 3.0}, XJTimeScopeDay, 0, 10},     // not below 0 for data that is not negative
        {std::pair{-3.0, -1.0}, XJTimeScopeDay, -7, 3},
        {std::pair{0.0, 40.0}, XJTimeScopeDay, 0, 40},    // long enough already
        {std::pair{50.0, 52.0}, XJTimeScopeHour, 49, 53}, // the scope's own minimum
        {std::nullopt, XJTimeScopeDay, 0, 10},
    };
    for (const auto& c : cases) {
        auto range = rule->yAxisRangeForDataRange(c.data, c.zoom);
        EXPECT_EQ(range->minValue().doubleValue(), c.low);
        EXPECT_EQ(range->maxValue().doubleValue(), c.high);
    }
    rule->setAxisBounds(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(90000)));
    EXPECT_EQ(rule->yAxisRangeForDataRange(std::pair{89999.0, 89999.0}, XJTimeScopeDay)->maxValue().doubleValue(), 90000);
    XJAxisScalingRuleRef fixed = XJNumericFixedAxisScalingRule::ruleWithFixedRange(nullptr);
    for (const XJAxisScalingRuleRef& any : {XJAxisScalingRuleRef(rule), fixed})
        if (auto unitRule = std::dynamic_pointer_cast<XJInteractiveChartsAxisScalingRule>(any)) unitRule->setUnit(XJUnit::unitFromString("lb"));
    EXPECT_EQ(rule->unit()->unitString(), "lb") << "only the minimum-range rule takes a unit";
    EXPECT_FALSE(std::dynamic_pointer_cast<XJInteractiveChartsAxisScalingRule>(fixed));
}

}  // namespace

namespace {

XJDisplayTypeRef typeWithStyle(int64_t style) {
    KQDictionary row{{XJDisplayTypeLookupKeyDisplayTypeIdentifier, KQValue(int64_t(900 + style))},
                     {XJDisplayTypeLookupKeyDisplayName, KQValue("Test")},
                     {XJDisplayTypeLookupKeyKind, KQValue("none")},
                     {XJDisplayTypeLookupKeyDecimalPrecision, KQValue(int64_t(1))},
                     {XJDisplayTypeLookupKeyChartRules,
                      KQValue(XJDisplayTypeChartingRules::rulesWithStylesDecimalPrecision({style, style, style, style, style}, 1))}};
    return XJDisplayType::initFromDictionary(row);
}

TEST_F(XJGraphViewTest, SeriesDrawTheirVisibleCoordinatesIntoARecordingContext) {
    auto bars = std::static_pointer_cast<XJGraphSeries>(XJBarSeries::init());
    auto line = seriesWithPoints("line", {{kStart + 6 * kHour, 1}, {kStart + 12 * kHour, 2}, {kStart + 18 * kHour, 3}});
    auto barSource = seriesWithPoints("bars", {{kStart + 6 * kHour, 50}, {kStart + 18 * kHour, 100}});
    bars->setDataSource(barSource->dataSource());
    auto fill = XJGradientFillStyle::init();
    fill->setFirstColor(UXColor::whiteColor());
    std::static_pointer_cast<XJBarSeries>(bars)->setUnselectedFillStyle(fill);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(XJStrokeStyle::init());
    style->strokeStyle()->setLineWidth(3);
    std::static_pointer_cast<XJLineSeries>(line)->setPresentationStyles({style});
    auto plain = seriesWithPoints("plain", {{kStart + 6 * kHour, 1}});
    recorder->stacks = {{bars, line, plain}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    bars->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    line->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(4)));

    UXGraphicsContext context({240, 100}, false, 2);
    graph->drawSeriesInContext(context);
    const auto& ops = context.operations();
    ASSERT_EQ(ops.size(), 2u) << "the bars' fill through their clip, the line's stroke; the plain series draws nothing";
    EXPECT_EQ(ops[0].kind, UXDrawOperation::Kind::DrawImage);
    ASSERT_EQ(ops[0].clips.size(), 1u);
    const auto& bars0 = ops[0].clips[0].path.elements();
    ASSERT_EQ(bars0.size(), 2u) << "both bars in one path";
    EXPECT_NEAR(bars0[0].rect.origin.y, 50, 1e-6);
    EXPECT_NEAR(bars0[0].rect.size.height, 50, 1e-6) << "a point of one value stands on the axis bottom";
    EXPECT_NEAR(bars0[0].rect.size.width, 10, 1e-6) << "an hour's share of 240 (a day at the day scale), without spacing";
    EXPECT_EQ(ops[1].kind, UXDrawOperation::Kind::StrokeShape);
    EXPECT_EQ(ops[1].lineWidth, 3);
    EXPECT_EQ(ops[1].shape.elements().size(), 3u) << "one line through the three points";
}

TEST_F(XJGraphViewTest, SelectedRangeColumnsFollowTheChartStyle) {
    auto heart = seriesWithPoints("heart", {{kStart + 2 * kHour, 60}, {kStart + 12 * kHour, 81}, {kStart + 2 * kDay, 200}});
    auto single = seriesWithPoints("single", {{kStart + 3 * kHour, 5.25}});
    auto none = seriesWithPoints("none", {});
    recorder->stacks = {{heart}, {none, single}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    auto formatter = XJSelectedRangeFormatter::init();
    auto major = UXFont::systemFontOfSizeWeight(25, UXFontWeight::Semibold), minor = UXFont::systemFontOfSizeWeight(13, UXFontWeight::Bold);
    const struct { int64_t style; std::string prefix, value; } cases[] = {
        {1, "TOTAL", "141"}, {2, "RANGE", "60\u201381"}, {3, "AVG", "70.5"},
    };
    for (const auto& c : cases) {
        auto columns = formatter->selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(*graph, major, minor,
                                                                                                           typeWithStyle(c.style), 3, 1);
        ASSERT_EQ(columns.size(), 2u) << "a series without visible points has no column";
        EXPECT_EQ(columns[0]->prefixText().value_or(""), c.prefix);
        EXPECT_EQ(columns[0]->attributedString()->string(), c.value);
        EXPECT_EQ(columns[0]->attributedString()->attributesAtIndex(0).font, major);
    }
    auto plain = formatter->selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(*graph, major, minor, typeWithStyle(3), 3, 1);
    EXPECT_FALSE(plain[1]->prefixText()) << "one point is shown as it is";
    EXPECT_EQ(plain[1]->attributedString()->string(), "5.3");
}

}  // namespace

TEST_F(XJGraphViewTest, DisplayPassDrawsEachStacksAxesThenItsSeriesIntoTheViewsRecord) {
    auto bars = seriesWithPoints("bars", {{kStart + 6 * kHour, 50}});
    auto goal = seriesWithPoints("goal", {{kStart + 6 * kHour, 80}});
    auto counted = XJNumericAxis::init(), zero = XJNumericAxis::init();
    for (const auto& axis : {counted, zero}) {
        axis->setAxisStyle(XJAxisStyle::init());
        axis->axisStyle()->setGridLineStyle(XJStrokeStyle::init());
    }
    zero->setZeroOnly(true);
    zero->setZeroLabel("0 KCAL");
    bars->setYAxis(counted);
    goal->setYAxis(zero);
    auto line = XJLineSeries::init();
    line->setDataSource(goal->dataSource());
    line->setYAxis(zero);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(XJStrokeStyle::init());
    line->setPresentationStyles({style});
    line->setExtendsLastValueToEnd(true);
    recorder->stacks = {{bars}, {line}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    bars->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    line->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    graph->setNeedsDisplay();
    graph->displayIfNeeded();
    ASSERT_TRUE(graph->contents());
    std::vector<std::string> texts;
    int grid = 0;
    const UXDrawOperation* goalLine = nullptr;
    for (const auto& op : graph->contents()->operations()) {
        if (op.kind == UXDrawOperation::Kind::DrawText) texts.push_back(op.text->string());
        if (op.kind == UXDrawOperation::Kind::StrokeShape && op.shape.elements().size() == 2 && op.shape.elements()[0].point.x == 0) ++grid;
        if (op.kind == UXDrawOperation::Kind::StrokeShape && op.shape.elements().size() == 2 && op.shape.elements()[0].point.x > 0) goalLine = &op;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "50", "100", "0 KCAL"})) << "three labels, then the zero-only axis's one";
    EXPECT_EQ(grid, 4);
    ASSERT_TRUE(goalLine) << "the goal line drawn flat to the end";
    EXPECT_EQ(goalLine->shape.elements()[1].point.x, 240);
    EXPECT_EQ(goalLine->shape.elements()[1].point.y, goalLine->shape.elements()[0].point.y);
    EXPECT_NEAR(goalLine->shape.elements()[0].point.y, 50 + 50 * 0.2, 0.5) << "in the second stack's half, at 80 of 100";
}

#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"
#include "platform/stores/health/XJHealthStore.h"

TEST_F(XJGraphViewTest, AxisLabelDimensionsWriteDurationsForTimeSpansAndUnitsOtherwise) {
    auto units = XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init());
    runUntilIdle();
    auto types = XJDisplayTypeController::sharedInstance();
    const struct { int64_t type; double value; std::string text; } cases[] = {
        {90, 5400, XJDurationString(5400)},   // mindful minutes: seconds of a span
        {58, 28800, XJDurationString(28800)},  // sleep
        {8, 250, "250 kcal"},                  // a quantity: number and unit
        {75, 3, "3"},                          // a category without a unit: the number
    };
    for (const auto& c : cases) {
        auto dimension = XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(0, types->displayTypeWithIdentifier(c.type), units);
        EXPECT_EQ(dimension->stringForValue(c.value), c.text) << c.type;
    }
    EXPECT_EQ(XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(0, nullptr, nullptr)->stringForValue(2), "2");
}
