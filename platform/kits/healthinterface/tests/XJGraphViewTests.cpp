// The graph view model: its three ranges and the actual range at layout, the
// zoom change told once, scripted scrolls, series reloads at the next layout,
// new data through the cache, counted autoscales with the scaling rules, and
// touch selection.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJChartingRuleSwitches.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXApplication.h"

namespace {

// Both are doubles, so products such as 2.5 * kDay keep their fraction.
constexpr double kHour = 3600, kDay = 86400;
constexpr double kStart = 9000 * kDay;  // a midnight, in seconds since the reference date

XJValueRangeRef dates(double low, double high) {
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(low)), KQValue(KQDate(high)));
}
// Ranges are compared by their description, so two separate objects with the same ends match, and
// a missing range shows as nil in a failure instead of being dereferenced.
std::string text(const XJValueRangeRef& r) { return r ? r->description() : "nil"; }

// Plays both parts of the delegate: it hands out the series placed in stacks and writes down what
// the graph tells. The two counters show how often the graph asked, and the events and contexts
// keep the order of arrival.
struct Recorder : XJGraphViewDelegate {
    std::vector<std::vector<XJGraphSeriesRef>> stacks;
    int stackCountCalls = 0, seriesCalls = 0;
    std::vector<std::string> events;
    std::vector<XJGraphViewChangeContext> contexts;
    XJValueRangeRef finishedAt;
    int64_t stackCountForGraphView(XJGraphView&) override { ++stackCountCalls; return int64_t(stacks.size()); }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) override {
        ++seriesCalls;
        // The offset is used as an index without a check, so the graph may ask only for offsets
        // below the count it was last given.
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
        // The end of a scroll goes into the same list as the range changes, so a test sees that it
        // comes after the last step, as in 1, 1, 1, 2.
        contexts.push_back(XJGraphViewChangeContextUserScrollEnded);
        finishedAt = range;
    }
    void graphViewDidUpdateSeriesNewDataArrived(XJGraphView&, const XJGraphSeriesRef& series, bool arrived) override {
        // Carries the series' title, so a test with several series can tell whose data came and
        // whether it was new.
        events.push_back(std::string(arrived ? "new data " : "data ") + series->title());
    }
    void graphViewDidTapYAxis(XJGraphView&) override { events.push_back("y axis"); }
    void graphViewSizeChanged(XJGraphView&) override { events.push_back("size"); }
    void graphViewDidBeginSelection(XJGraphView&) override { events.push_back("begin"); }
    void graphViewDidUpdateSelectedPoint(XJGraphView&, const std::vector<XJGraphViewPointSelectionContext>& c) override {
        // Records how many series have a selection, not how many points: a range over three points
        // of one series still reads as selected 1.
        events.push_back("selected " + std::to_string(c.size()));
    }
    void graphViewDidEndSelection(XJGraphView&) override { events.push_back("end"); }
};

// A store of points in memory. It calls the completion before returning, so any wait seen in the
// tests comes from the data source and the graph above it.
struct Points : XJDateRangeDataSourceDelegate {
    std::vector<XJChartPointRef> points;
    // Both ends are included, so a point exactly on a block's boundary is given out to a request
    // that ends there and to one that starts there.
    void chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope, Completion completion) override {
        std::vector<XJChartPointRef> found;
        for (const auto& p : points)
            if (auto x = p->xValueAsGenericType().dateValue(); x >= start && x <= end) found.push_back(p);
        completion(found, nullptr);
    }
};

// A point whose span runs `span` seconds from its x, as a statistic's does.
struct XJDaySpanPoint : XJChartPoint {
    XJDaySpanPoint(XJChartPointRef point, double span) : point(std::move(point)), span(span) {}
    XJChartPointRef point;
    double span;
    KQValue xValueAsGenericType() const override { return point->xValueAsGenericType(); }
    KQValue maxXValueAsGenericType() const override {
        // One second less than the span, so a day's point ends at its own last second and does not
        // touch the next day.
        return KQValue(point->xValueAsGenericType().dateValue().dateByAddingTimeInterval(span - 1));
    }
    KQValue yValue() const override { return point->yValue(); }
    std::shared_ptr<KQObject> userInfo() const override { return nullptr; }
};

// Gives each test a graph 240 points wide and 100 high on the day scale. With one day visible that
// is 10 points an hour, which is where the expected positions come from: 02:00 lies at x 20 and
// noon at 120.
class XJGraphViewTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The previous zoom is the week, so the first range that is set counts as a change of zoom
        // from 2 to 3.
        controller = XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(XJTimeScopeDay, XJTimeScopeWeek, 12);
        recorder = std::make_shared<Recorder>();
        controller->setGraphViewDelegateProxy(recorder);
        graph = controller->graphView();
        graph->setFrame({0, 0, 240, 100});
    }
    // Takes pairs of seconds and value and wraps them in a line series with a source of its own.
    // Where a test needs bars, it borrows only the data source of such a series.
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
        // Marks the view first, as layoutIfNeeded does nothing for a view that has no layout
        // pending.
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
    // Runs half a day past the end of the axis on purpose, so the range asked for and the range
    // actually visible differ below.
    const auto active = dates(kStart + 2.5 * kDay, kStart + 3.5 * kDay);
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    // The same ranges a second time must not tell the zoom change again.
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    EXPECT_EQ(text(graph->effectiveAxisRange()), text(axis));
    EXPECT_EQ(text(graph->effectiveVisibleRangeCadence()), text(cadence));
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(active));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"zoom 2>3 " + text(active)}) << "the zoom change is told once";

    EXPECT_EQ(graph->actualVisibleRange(), nullptr) << "not before layout";
    layout();
    // The range asked for, 2.5 to 3.5 days, is cut at the axis end, day 3.
    EXPECT_EQ(text(graph->actualVisibleRange()), text(dates(kStart + 2.5 * kDay, kStart + 3 * kDay))) << "within the axis range";
    auto transform = graph->xAxisTransform();
    ASSERT_TRUE(transform);
    // The transform spans the range that was asked for and not the cut one: 2.5 days is at 0, 3.5
    // at 240, and day 3 falls on 120 in the middle.
    EXPECT_DOUBLE_EQ(transform->screenXForX(kStart + 2.5 * kDay), 0);
    EXPECT_DOUBLE_EQ(transform->screenXForX(kStart + 3.5 * kDay), 240);
    EXPECT_DOUBLE_EQ(transform->xForScreenX(120), kStart + 3 * kDay);

    EXPECT_EQ(recorder->events.size(), 1u) << "the first layout is no size change";
    // With no width there is no scale from dates to points, so the transform and the visible range
    // must both be missing instead of holding a division by zero.
    graph->setFrame({0, 0, 0, 100});
    layout();
    EXPECT_EQ(recorder->events.back(), "size");
    EXPECT_EQ(graph->actualVisibleRange(), nullptr) << "no width, nothing visible";
    EXPECT_FALSE(graph->xAxisTransform());

    // Zoom and previous zoom are both the week here, so setting the ranges leaves nothing to tell.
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
    // The steps are offsets in seconds and add up to one and a half hours forward, the last one
    // going back. Three steps give three range changes and one end.
    XJGraphViewTesting::scrollBySteps(*graph, {kHour, kHour, -0.5 * kHour});
    EXPECT_EQ(recorder->contexts, (std::vector<XJGraphViewChangeContext>{1, 1, 1, 2}));
    EXPECT_EQ(text(recorder->finishedAt), text(dates(kStart + 1.5 * kHour, kStart + kDay + 1.5 * kHour)));
    EXPECT_EQ(text(graph->actualVisibleRange()), text(recorder->finishedAt));

    recorder->contexts.clear();
    // Five days would leave the axis. The range keeps its length of one day and stops at days 2 to
    // 3.
    XJGraphViewTesting::scrollBySteps(*graph, {5 * kDay});
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart + 2 * kDay, kStart + 3 * kDay))) << "stops at the axis end";

    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart, kStart + kDay), true);
    // One step and its end from the scroll, then a single 0 for the range set by code; being
    // animated does not add further entries.
    EXPECT_EQ(recorder->contexts, (std::vector<XJGraphViewChangeContext>{1, 2, 0}));

    graph->setDisableScrolling(true);
    XJGraphViewTesting::scrollBySteps(*graph, {kHour});
    // Still the three entries from before, so neither a range change nor an end of scrolling was
    // reported.
    EXPECT_EQ(recorder->contexts.size(), 3u) << "a disabled scroll tells nothing";
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart, kStart + kDay)));

    EXPECT_FALSE(graph->isScrollViewDecelerating());
    XJGraphViewTesting::setDecelerating(*graph, true);
    EXPECT_TRUE(graph->isScrollViewDecelerating());
}

TEST_F(XJGraphViewTest, ReloadSeriesAsksStacksAndSeriesAgainAtTheNextLayout) {
    XJGraphSeriesRef a = XJLineSeries::init(), b = XJBarSeries::init(), c = XJLineSeries::init();
    // Two stacks, the first with two series, so calls per stack and calls per series would give
    // different counts.
    recorder->stacks = {{a, b}, {c}};
    layout();
    EXPECT_EQ(recorder->stackCountCalls, 1);
    // One question for each stack, not for each of the three series.
    EXPECT_EQ(recorder->seriesCalls, 2);
    // The primary series is the first one of the first stack.
    EXPECT_EQ(graph->primarySeries(), a);
    EXPECT_EQ(graph->seriesForStackOffset(1), std::vector<XJGraphSeriesRef>{c});
    layout();
    EXPECT_EQ(recorder->stackCountCalls, 1) << "no reload asked";

    recorder->stacks = {{c}};
    graph->setNeedsReloadSeries();
    EXPECT_EQ(recorder->stackCountCalls, 1) << "not before the layout";
    // No setNeedsLayout comes before this, so the reload request itself has to mark the view for
    // layout.
    graph->layoutIfNeeded();
    EXPECT_EQ(recorder->stackCountCalls, 2);
    // One stack is left, so one question is added to the two from before.
    EXPECT_EQ(recorder->seriesCalls, 3);
    EXPECT_EQ(graph->stackCount(), 1);
    EXPECT_EQ(graph->primarySeries(), c);

    graph->removeSeries();
    EXPECT_EQ(graph->stackCount(), 0);
    EXPECT_EQ(graph->primarySeries(), nullptr);
    // An offset beyond the stacks gives an empty list, even when there are no stacks at all.
    EXPECT_TRUE(graph->seriesForStackOffset(5).empty());
}

TEST_F(XJGraphViewTest, NewDataAutoscaleAndSelectionOverTheVisiblePoints) {
    // The third point lies two days in, outside the visible first day, and its 200 would show at
    // once in a range that counted it.
    auto heart = seriesWithPoints("heart", {{kStart + 2 * kHour, 60}, {kStart + 12 * kHour, 80}, {kStart + 2 * kDay, 200}});
    auto steps = seriesWithPoints("steps", {{kStart + 6 * kHour, 1000}});
    steps->setAllowsSelection(false);
    recorder->stacks = {{heart, steps}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    // Drops the zoom change that setting the ranges has just told, so that only the data's events
    // are compared.
    recorder->events.clear();
    layout();
    // The store answers at once, yet the graph hears of the data only after the queue has run;
    // layout must not report it itself.
    EXPECT_TRUE(recorder->events.empty()) << "blocks are on their way";
    runUntilIdle();
    // The range's end is the next day's first instant, so that day's block comes too.
    const std::vector<std::string> arrivals = {"new data heart", "new data heart", "new data steps", "new data steps"};
    EXPECT_EQ(recorder->events, arrivals);

    graph->forceYAxisAutoScaleAnimated(true);
    // Counted once for the call, not once for each series.
    EXPECT_EQ(graph->autoscaleCount(), 1);
    EXPECT_EQ(text(heart->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(60.0), KQValue(80.0))))
        << "only the visible points count";
    // The visible values 60 and 80 have their middle at 70, and a minimum length of 100 puts 50 on
    // either side: 20 to 120.
    heart->setAxisScalingRule(XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(100));
    steps->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(
        XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(20000))));
    graph->forceYAxisAutoScaleAnimated(false);
    EXPECT_EQ(graph->autoscaleCount(), 2);
    EXPECT_EQ(text(heart->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(20.0), KQValue(120.0))));
    // The fixed rule's range stands although the only visible value is 1000.
    EXPECT_EQ(text(steps->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(20000))));

    std::vector<GRPoint> drawn;
    // The callback gets only the points inside the visible range, so two of the three are
    // collected.
    graph->enumerateVisibleCoordinatesForSeries(heart, [&](const XJChartPointRef&, GRPoint at) { drawn.push_back(at); });
    const GRRect plot = graph->plotRectForStackOffset(0);
    EXPECT_EQ(plot.size.height, 100 - XJGraphView::kXAxisHeight) << "the date axis's band under the plot";
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].x, 20) << "x over 240 points a day";
    EXPECT_EQ(drawn[1].x, 120);
    // On the range 20 to 120 the value 60 is 0.4 of the way up, and y grows downwards, so it lies
    // at 0.6 of the plot's height.
    EXPECT_NEAR(drawn[0].y, plot.size.height * (1 - 0.4), 1e-9) << "y over the plot from 20 to 120";
    EXPECT_NEAR(drawn[1].y, plot.size.height * (1 - 0.6), 1e-9);

    recorder->events.clear();
    // Screen x 100 is 20 points from the noon point at 120 and 80 points from the one at 20, so
    // the nearer one, with value 80, is selected.
    auto selected = XJGraphViewTesting::touchAtScreenX(*graph, 100);
    ASSERT_EQ(selected.size(), 1u) << "the steps series does not select";
    EXPECT_EQ(selected[0].selectedSeries, heart);
    EXPECT_EQ(selected[0].point->yValue().doubleValue(), 80);
    XJGraphViewTesting::endTouch(*graph);
    XJGraphViewTesting::tapYAxis(*graph);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "end", "y axis"}));
    graph->setDisableSelection(true);
    // With selection disabled the same touch finds nothing.
    EXPECT_TRUE(XJGraphViewTesting::touchAtScreenX(*graph, 100).empty());

    // Dropped caches are fetched again at the next layout and arrive as new data.
    recorder->events.clear();
    graph->invalidateDataSourceCaches();
    // Again without setNeedsLayout: dropping the caches must itself lead to a layout that fetches
    // the blocks anew.
    graph->layoutIfNeeded();
    runUntilIdle();
    EXPECT_EQ(recorder->events, arrivals);
}

TEST_F(XJGraphViewTest, AFingerDraggedAcrossPointsSelectsTheRangeBetweenAndItsEndEndsIt) {
    // Points at 20, 60, 120 and 180 screen points (240 points a day).
    auto bars = seriesWithPoints("bars", {{kStart + 2 * kHour, 5}, {kStart + 6 * kHour, 7}, {kStart + 12 * kHour, 9}, {kStart + 18 * kHour, 3}});
    // A single series keeps each selection list at one entry, so what varies below is the range
    // inside that entry.
    recorder->stacks = {{bars}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    layout();
    runUntilIdle();
    recorder->events.clear();
    // Reduces a selection to its values, which differ for the four points and so tell which ones
    // were taken and in what order.
    auto yValues = [](const XJGraphViewPointSelectionContext& c) {
        std::vector<double> out;
        for (const auto& p : c.rangePoints) out.push_back(p->yValue().doubleValue());
        return out;
    };
    // The point at 60 is the nearest to 58. It stays the start of the range for the drags that
    // follow, until the touch ends.
    auto one = XJGraphViewTesting::touchAtScreenX(*graph, 58);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(one[0].isRange());
    // The value 7 belongs to 06:00, the second point.
    EXPECT_EQ(one[0].point->yValue().doubleValue(), 7);
    // The finger's position, the values expected between the first point and the finger, and the
    // two edges of the band on the screen.
    struct Case {
        double to;
        std::vector<double> range;
        double start, end;
    };
    // The band drawn across the plot under the series: its left edge and width, none without a range.
    auto band = [&]() -> std::optional<std::pair<double, double>> {
        // Draws what is pending before looking, since the band exists only in the recorded drawing
        // of the view.
        graph->displayIfNeeded();
        if (!graph->contents()) return std::nullopt;
        for (const auto& op : graph->contents()->operations()) {
            // The operations are searched for a filled path in the selection's colour; red and
            // alpha are enough to tell it from what else this graph draws.
            if (op.kind != UXDrawOperation::Kind::FillPath || !op.color || !op.path) continue;
            const auto c = XJGraphViewSelectedRangeColor();
            if (op.color->red() != c->red() || op.color->alpha() != c->alpha()) continue;
            const GRRect box = op.path->bounds();
            return std::pair{box.x(), box.width()};
        }
        return std::nullopt;
    };
    // The band reaches half the narrowest gap between points (40 here) past its end points, so their bars lie in it whole.
    for (const auto& c : {Case{170, {7, 9, 3}, 40, 200}, Case{10, {5, 7}, 0, 80}, Case{64, {}, 60, 60}}) {
        // With half a gap of 20, a drag to 170 takes the points at 60 to 180 and gives a band from
        // 40 to 200. A drag to 10 takes those at 20 and 60, from 0 to 80. At 64 the nearest point
        // is still the first one, so there is no range.
        SCOPED_TRACE(c.to);
        auto moved = XJGraphViewTesting::dragToScreenX(*graph, c.to);
        ASSERT_EQ(moved.size(), 1u);
        // A drag to the left of the first point also gives the values in rising x, 5 before 7,
        // although the finger went the other way.
        EXPECT_EQ(yValues(moved[0]), c.range) << "every point from the first touched to the finger, in x order";
        if (!c.range.empty()) {
            EXPECT_EQ(moved[0].rangeStartScreenX, c.start);
            EXPECT_EQ(moved[0].rangeEndScreenX, c.end);
            // The selection's point on the screen is the middle of the band: 120 for a band from
            // 40 to 200.
            EXPECT_EQ(moved[0].screenPoint.x, (c.start + c.end) / 2);
            EXPECT_EQ(band(), (std::pair{c.start, c.end - c.start}));
        } else {
            EXPECT_FALSE(band()) << "a single point is marked by the lollipop's line alone";
        }
    }
    // Makes a range again after the single point of the last case, so there is a band for the end
    // of the touch to remove.
    XJGraphViewTesting::dragToScreenX(*graph, 170);
    ASSERT_TRUE(band());
    XJGraphViewTesting::endTouch(*graph);
    EXPECT_FALSE(band()) << "the end of the touch takes the band away";
    // The second end finds no selection left and must stay silent; the list below therefore closes
    // with one end.
    XJGraphViewTesting::endTouch(*graph);
    // One touch and four drags make five selections between the begin and the end.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "selected 1", "selected 1", "selected 1", "selected 1", "end"}))
        << "an end without a selection tells nothing";
    EXPECT_TRUE(XJGraphViewTesting::dragToScreenX(*graph, 100).empty()) << "no move without a touch";

    // A real finger in a window does the same.
    auto window = UXWindow::initWithFrame({0, 0, 240, 100});
    window->addSubview(graph);
    window->makeKeyAndVisible();
    recorder->events.clear();
    // The points at 20 and 120 are hit exactly. Lifting the finger where it already is adds no
    // further selection, so the press and the move give two.
    UXTestDriver::touchDown({20, 50});
    UXTestDriver::touchMove({120, 50});
    UXTestDriver::touchUp({120, 50});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "selected 1", "selected 1", "end"}));
}

TEST_F(XJGraphViewTest, RangeChangesRescalesAndFirstDataMoveOnTheVirtualClock) {
    // The visible values are 40 and 80, so the autoscaled range puts the first on the bottom and
    // the second at the top.
    auto line = seriesWithPoints("line", {{kStart + 6 * kHour, 40}, {kStart + 18 * kHour, 80}});
    recorder->stacks = {{line}};
    auto window = UXWindow::initWithFrame({0, 0, 240, 100});
    // The graph is put in a window here. In the test of autoscaling without one, the coordinates
    // read right after the call are already the final ones.
    window->addSubview(graph);
    window->makeKeyAndVisible();
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay));
    layout();
    // The first points rise from the plot's bottom.
    runUntilIdle();
    // Not animated as a rescale, yet the first appearance of the points still moves.
    graph->forceYAxisAutoScaleAnimated(false);
    EXPECT_TRUE(graph->isAnimating());
    // Reads the positions in a rectangle of the full 100 points, without the date axis's band, so
    // a y is simply 100 minus the percentage of the range.
    auto ys = [&] {
        std::vector<double> out;
        for (const auto& c : graph->coordinatesForSeriesInRectScale(line, {0, 0, 240, 100}, 1)) out.push_back(c.screenPoint.y);
        return out;
    };
    // Both points start on the bottom, whatever their value.
    EXPECT_EQ(ys(), (std::vector<double>{100, 100}));
    advance(XJGraphView::kAnimationDuration / 2);
    // The point of 40 belongs on the bottom and stays there; the one of 80 has done half of its
    // way from 100 to 0.
    EXPECT_EQ(ys(), (std::vector<double>{100, 50})) << "half way";
    // Goes past the end by half a duration, and the positions must rest on the final ones instead
    // of overshooting.
    advance(XJGraphView::kAnimationDuration);
    EXPECT_EQ(ys(), (std::vector<double>{100, 0}));
    EXPECT_FALSE(graph->isAnimating());

    // A rescale moves from the old range to the new one.
    line->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(
        XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(160))));
    graph->forceYAxisAutoScaleAnimated(true);
    EXPECT_EQ(ys(), (std::vector<double>{100, 0})) << "still the old range";
    advance(XJGraphView::kAnimationDuration);
    // On the range 0 to 160 the value 40 is a quarter of the way up and 80 is half way, hence 75
    // and 50.
    EXPECT_EQ(ys(), (std::vector<double>{75, 50}));

    // An animated range change draws its way from the old range; the state is the new one at once.
    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart + kDay, kStart + 2 * kDay), true);
    EXPECT_EQ(text(graph->effectiveVisibleRangeActive()), text(dates(kStart + kDay, kStart + 2 * kDay)));
    // The drawing still starts from the old day while the range read back above is already the new
    // one, so code that needs the final state must read the range and not the transform.
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart), 0);
    advance(XJGraphView::kAnimationDuration / 2);
    // The left edge has moved by half of the one-day distance, so the easing must pass through one
    // half at half time.
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart + kDay / 2), 0) << "half way there, eased";
    advance(XJGraphView::kAnimationDuration);
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart + kDay), 0);
    graph->setEffectiveVisibleRangeActiveAnimated(dates(kStart, kStart + kDay), false);
    EXPECT_DOUBLE_EQ(graph->xAxisTransform()->screenXForX(kStart), 0) << "not animated: at once";
}

class XJAxisScalingRuleTest : public KQTestEnvironment {};

TEST_F(XJAxisScalingRuleTest, MinimumRangeWidensAboutTheMiddleWithinBounds) {
    // The shortest range is 10, and 4 for the hour scope, which has an entry of its own.
    auto rule = XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(10, {{XJTimeScopeHour, 4}});
    // A missing data range stands for no visible values; the rule must still give a range for the
    // axis then.
    const struct { std::optional<std::pair<double, double>> data; XJTimeScope zoom; double low, high; } cases[] = {
        {std::pair{50.0, 52.0}, XJTimeScopeDay, 46, 56},
        {std::pair{1.0, 3.0}, XJTimeScopeDay, 0, 10},     // not below 0 for data that is not negative
        {std::pair{-3.0, -1.0}, XJTimeScopeDay, -7, 3},
        {std::pair{0.0, 40.0}, XJTimeScopeDay, 0, 40},    // long enough already
        {std::pair{50.0, 52.0}, XJTimeScopeHour, 49, 53}, // the scope's own minimum
        {std::nullopt, XJTimeScopeDay, 0, 10},
    };
    for (const auto& c : cases) {
        // 50 to 52 has its middle at 51 and becomes 46 to 56. 1 to 3 would become -3 to 7 and is
        // moved up to 0 to 10, keeping its length, while -3 to -1 may cross zero and becomes -7 to
        // 3.
        auto range = rule->yAxisRangeForDataRange(c.data, c.zoom);
        EXPECT_EQ(range->minValue().doubleValue(), c.low);
        EXPECT_EQ(range->maxValue().doubleValue(), c.high);
    }
    rule->setAxisBounds(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(90000)));
    // Widened about 89999 the range would reach 90004; the bound cuts it at 90000.
    EXPECT_EQ(rule->yAxisRangeForDataRange(std::pair{89999.0, 89999.0}, XJTimeScopeDay)->maxValue().doubleValue(), 90000);
    // A fixed rule without a range is enough here, as only its class matters to the cast below.
    XJAxisScalingRuleRef fixed = XJNumericFixedAxisScalingRule::ruleWithFixedRange(nullptr);
    for (const XJAxisScalingRuleRef& any : {XJAxisScalingRuleRef(rule), fixed})
        if (auto unitRule = std::dynamic_pointer_cast<XJInteractiveChartsAxisScalingRule>(any)) unitRule->setUnit(XJUnit::unitFromString("lb"));
    EXPECT_EQ(rule->unit()->unitString(), "lb") << "only the minimum-range rule takes a unit";
    // The cast gives null for the fixed rule, which is why the loop above has to test it before
    // setting the unit.
    EXPECT_FALSE(std::dynamic_pointer_cast<XJInteractiveChartsAxisScalingRule>(fixed));
}

}  // namespace

namespace {

// Builds a type from a dictionary alone, with an identifier in the 900s that lies outside the
// registry. The style is set for all five time scopes, so the scope a caller passes does not
// change the outcome, and one decimal is kept.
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
    // Takes over the source of a line series made by the helper, so the bars get their points
    // without a store built by hand.
    bars->setDataSource(barSource->dataSource());
    auto fill = XJGradientFillStyle::init();
    fill->setFirstColor(UXColor::whiteColor());
    std::static_pointer_cast<XJBarSeries>(bars)->setUnselectedFillStyle(fill);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(XJStrokeStyle::init());
    style->strokeStyle()->setLineWidth(3);
    std::static_pointer_cast<XJLineSeries>(line)->setPresentationStyles({style});
    // Has points but no presentation style, so it shows that a series without a style leaves no
    // operation behind.
    auto plain = seriesWithPoints("plain", {{kStart + 6 * kHour, 1}});
    recorder->stacks = {{bars, line, plain}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    // The ranges are set by hand after the data has come, so the expected heights do not depend on
    // autoscaling.
    bars->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    line->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(4)));

    UXGraphicsContext context({240, 100}, false, 2);
    graph->drawSeriesInContext(context);
    const auto& ops = context.operations();
    // Stops the test on another count, because the operations are indexed below.
    ASSERT_EQ(ops.size(), 2u) << "the bars' fill through their clip, the line's stroke; the plain series draws nothing";
    // A gradient is recorded as an image seen through the clip, unlike a solid fill, which other
    // tests find as a filled path.
    EXPECT_EQ(ops[0].kind, UXDrawOperation::Kind::DrawImage);
    ASSERT_EQ(ops[0].clips.size(), 2u) << "the stack's rectangle, then the bars";
    // The stack's rectangle has to come first in the clip list, as it also holds back bars that
    // would reach out of the stack.
    EXPECT_EQ(ops[0].clips[0].path.elements()[0].rect, graph->stackRectForStackOffset(0)) << "a series never draws outside its stack";
    const auto& bars0 = ops[0].clips[1].path.elements();
    ASSERT_EQ(bars0.size(), 2u) << "both bars in one path";
    const double bottom = graph->plotRectForStackOffset(0).size.height;
    // The first bar's value is 50 on a range of 0 to 100, so its top is at half the height and it
    // is half the plot high.
    EXPECT_NEAR(bars0[0].rect.origin.y, bottom / 2, 1e-6);
    EXPECT_NEAR(bars0[0].rect.size.height, bottom / 2, 1e-6) << "a point of one value stands on the axis bottom";
    EXPECT_NEAR(bars0[0].rect.size.width, 8, 1e-6) << "an hour's share of 240 (a day at the day scale) less a fifth between bars";
    EXPECT_EQ(ops[1].kind, UXDrawOperation::Kind::StrokeShape);
    EXPECT_EQ(ops[1].lineWidth, 3);
    // One element for the start and one for each of the two segments; three separate strokes would
    // have failed the count above.
    EXPECT_EQ(ops[1].shape.elements().size(), 3u) << "one line through the three points";
}

TEST_F(XJGraphViewTest, SelectedRangeColumnsFollowTheChartStyle) {
    // Only 60 and 81 are visible; the 200 two days in would change the total, the range and the
    // average alike.
    auto heart = seriesWithPoints("heart", {{kStart + 2 * kHour, 60}, {kStart + 12 * kHour, 81}, {kStart + 2 * kDay, 200}});
    auto single = seriesWithPoints("single", {{kStart + 3 * kHour, 5.25}});
    auto none = seriesWithPoints("none", {});
    // Three series in two stacks, one of them empty, so the columns have to follow the series and
    // not the stacks.
    recorder->stacks = {{heart}, {none, single}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 3 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    auto formatter = XJSelectedRangeFormatter::init();
    auto major = UXFont::systemFontOfSizeWeight(25, UXFontWeight::Semibold), minor = UXFont::systemFontOfSizeWeight(13, UXFontWeight::Bold);
    // From 60 and 81 come the total 141, the range 60 to 81 and the average 70.5, the last one
    // showing the single decimal of the type made above.
    const struct { int64_t style; std::string prefix, value; } cases[] = {
        {1, "TOTAL", "141"}, {2, "RANGE", "60\u201381"}, {3, "AVG", "70.5"},
    };
    for (const auto& c : cases) {
        auto columns = formatter->selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(*graph, major, minor,
                                                                                                           typeWithStyle(c.style), 3, 1);
        // Stops here when the count differs, as both columns are read by index.
        ASSERT_EQ(columns.size(), 2u) << "a series without visible points has no column";
        EXPECT_EQ(columns[0]->prefixText().value_or(""), c.prefix);
        EXPECT_EQ(columns[0]->attributedString()->string(), c.value);
        // The number at the start of the text has the major font.
        EXPECT_EQ(columns[0]->attributedString()->attributesAtIndex(0).font, major);
    }
    auto plain = formatter->selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(*graph, major, minor, typeWithStyle(3), 3, 1);
    EXPECT_FALSE(plain[1]->prefixText()) << "one point is shown as it is";
    // The value 5.25 is written with one decimal, and without AVG in front, although the style is
    // the averaging one.
    EXPECT_EQ(plain[1]->attributedString()->string(), "5.3");
}

}  // namespace

TEST_F(XJGraphViewTest, DisplayPassDrawsEachStacksAxesThenItsSeriesIntoTheViewsRecord) {
    auto bars = seriesWithPoints("bars", {{kStart + 6 * kHour, 50}});
    // Serves as the source of points for the line below; it is not itself put in a stack.
    auto goal = seriesWithPoints("goal", {{kStart + 6 * kHour, 80}});
    auto counted = XJNumericAxis::init(), zero = XJNumericAxis::init();
    for (const auto& axis : {counted, zero}) {
        axis->setAxisStyle(XJAxisStyle::init());
        axis->axisStyle()->setGridLineStyle(XJStrokeStyle::init());
    }
    // An axis of this kind has one label, with the given text, and one grid line, whatever range
    // its series has.
    zero->setZeroOnly(true);
    zero->setZeroLabel("0 KCAL");
    bars->setYAxis(counted);
    goal->setYAxis(zero);
    auto line = XJLineSeries::init();
    line->setDataSource(goal->dataSource());
    line->setYAxis(zero);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(XJStrokeStyle::init());
    auto annotation = XJAxisAnnotationStyle::init();
    // This style is what makes the line write its value, 80, in the column of axis labels.
    style->setAxisAnnotationStyle(annotation);
    line->setPresentationStyles({style});
    // There is a single point at 06:00, so without this there would be no segment to draw.
    line->setExtendsLastValueToEnd(true);
    recorder->stacks = {{bars}, {line}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    // On 0 to 100 the counted axis labels 0, 50 and 100, and the goal of 80 lies a fifth below the
    // top.
    bars->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    line->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    graph->setNeedsDisplay();
    graph->displayIfNeeded();
    ASSERT_TRUE(graph->contents());

    // The label column at the trailing edge, as wide as its widest text and its padding.
    const double column = graph->yAxisWidth();
    const auto font = UXFont::systemFontOfSize(11);
    // The zero label is the widest text of the two axes, so it alone sets the column for both
    // stacks.
    EXPECT_EQ(column, std::ceil(font->widthOfText("0 KCAL") + 8));
    const double plotEnd = 240 - column;
    std::vector<std::string> yTexts, xTexts;
    double lastX = -1;
    int grid = 0;
    // Points into the view's recorded drawing, so it may be used only until the view draws again
    // further down.
    const UXDrawOperation* goalLine = nullptr;
    for (const auto& op : graph->contents()->operations()) {
        // The text's left edge decides: from the end of the plot on it is a value label, before
        // that a date label.
        if (op.kind == UXDrawOperation::Kind::DrawText && op.rect.origin.x >= plotEnd) {
            yTexts.push_back(op.text->string());
            EXPECT_LE(op.rect.maxX(), 240) << op.text->string();
        } else if (op.kind == UXDrawOperation::Kind::DrawText) {
            xTexts.push_back(op.text->string());
            EXPECT_GE(op.rect.origin.y, 100 - XJGraphView::kXAxisHeight) << "x labels in the band under the stacks";
            EXPECT_GE(op.rect.origin.x, 0);
            EXPECT_LE(op.rect.maxX(), plotEnd + 1) << "inside the plot's width";
            EXPECT_GT(op.rect.origin.x, lastX) << "left to right";
            lastX = op.rect.origin.x;
        }
        // A stroke of two elements is one straight segment; shapes with more parts are passed
        // over.
        if (op.kind != UXDrawOperation::Kind::StrokeShape || op.shape.elements().size() != 2) continue;
        const GRPoint a = op.shape.elements()[0].point, b = op.shape.elements()[1].point;
        // A grid line runs the whole width from 0, while the goal line starts at its point at
        // 06:00, right of 0, which is how the two are told apart.
        if (a.y == b.y && a.x == 0 && b.x == plotEnd) ++grid;
        if (a.y == b.y && a.x > 0) goalLine = &op;
    }
    // The order is that of drawing: the first stack's axis, then the second stack's axis, then
    // what the line of the second stack adds.
    EXPECT_EQ(yTexts, (std::vector<std::string>{"0", "50", "100", "0 KCAL", "80"}))
        << "three labels, the zero-only axis's one, then the goal the line writes on the axis";
    EXPECT_EQ(xTexts, (std::vector<std::string>{"12\u202fAM", "6\u202fAM", "12\u202fPM", "6\u202fPM"})) << "the day's date axis";
    // Fewer lines would mean that an axis lost its grid, and more that the zero-only axis drew one
    // for a label it does not have.
    EXPECT_EQ(grid, 4) << "the counted axis's three lines and the zero-only axis's one, across the plot";
    ASSERT_TRUE(goalLine) << "the goal line drawn flat to the end";
    EXPECT_EQ(goalLine->shape.elements()[1].point.x, plotEnd);
    const GRRect second = graph->plotRectForStackOffset(1);
    // 80 of 100 is a fifth of the plot's height down from its top, measured from the second
    // stack's own origin.
    EXPECT_NEAR(goalLine->shape.elements()[0].point.y, second.origin.y + second.size.height * 0.2, 0.5) << "in the second stack, at 80 of 100";

    // Without its x axis the stacks take the band back and no date is written.
    graph->setDisableXAxis(true);
    EXPECT_FALSE(graph->showsXAxis());
    // The last stack now reaches down to the view's full height of 100.
    EXPECT_EQ(graph->stackRectForStackOffset(1).maxY(), 100);
    graph->setNeedsDisplay();
    graph->displayIfNeeded();
    for (const auto& op : graph->contents()->operations()) {
        if (op.kind == UXDrawOperation::Kind::DrawText) {
            // With the date axis gone, any text still drawn has to belong to the column of value
            // labels.
            EXPECT_GE(op.rect.origin.x, plotEnd) << op.text->string();
        }
    }
}

// A value a line writes on the axis takes the place of the axis labels it would cover, so neither is drawn over
// the other.
TEST_F(XJGraphViewTest, AValueWrittenOnTheAxisTakesThePlaceOfTheLabelsItWouldCover) {
    // The value 52 is chosen close to the axis's own label at 50: two hundredths of a plot under
    // 100 points high is less than 2 points, too little for two lines of text.
    auto reference = seriesWithPoints("reference", {{kStart + 6 * kHour, 52}});
    auto line = XJLineSeries::init();
    line->setDataSource(reference->dataSource());
    auto axis = XJNumericAxis::init();
    axis->setAxisStyle(XJAxisStyle::init());
    line->setYAxis(axis);
    auto style = XJLineSeriesPresentationStyle::init();
    style->setStrokeStyle(XJStrokeStyle::init());
    auto annotation = XJAxisAnnotationStyle::init();
    // Writes the value without decimals, so the text is the 52 compared below.
    annotation->setNumberFormatter(XJIntegerChartNumberFormatter());
    style->setAxisAnnotationStyle(annotation);
    line->setPresentationStyles({style});
    recorder->stacks = {{line}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    line->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(100)));
    graph->setNeedsDisplay();
    graph->displayIfNeeded();
    ASSERT_TRUE(graph->contents());
    const double plotEnd = 240 - graph->yAxisWidth();
    std::vector<std::string> column;
    for (const auto& op : graph->contents()->operations())
        if (op.kind == UXDrawOperation::Kind::DrawText && op.rect.origin.x >= plotEnd) column.push_back(op.text->string());
    // The labels 0 and 100 keep their places, the one at 50 is left out, and the line's value
    // comes last because it is drawn after the axis.
    EXPECT_EQ(column, (std::vector<std::string>{"0", "100", "52"})) << "50 lies under the line's 52";
}

TEST_F(XJGraphViewTest, AxisLabelsFollowTheScaledRangeAndBarsWithoutAFillAreStrokes) {
    auto bars = XJBarSeries::init();
    // Neither value lies on a whole step of the axis, so a range taken straight from the data
    // would be seen at once.
    bars->setDataSource(seriesWithPoints("bars", {{kStart + 6 * kHour, 91500}, {kStart + 7 * kHour, 40000}})->dataSource());
    auto stroke = XJStrokeStyle::init();
    stroke->setColor(UXColor::systemBlueColor());
    stroke->setLineWidth(7);
    stroke->setLineCap(1);
    bars->setUnselectedStrokeStyle(stroke);
    auto axis = XJNumericAxis::init();
    // An upper limit and not a wish: the scale below gets by with three labels.
    axis->setMaximumLabelCount(4);
    bars->setYAxis(axis);
    recorder->stacks = {{bars}};
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 2 * kDay), dates(kStart, kStart + kDay), dates(kStart, kStart + kDay - 1));
    layout();
    runUntilIdle();
    graph->forceYAxisAutoScaleAnimated(false);
    // With steps of 50,000 the lower end goes down from 40,000 to 0 and the upper one goes up from
    // 91,500 to 100,000.
    EXPECT_EQ(text(bars->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(100000.0))))
        << "widened from the data (40,000 to 91,500) to whole steps, so its top line is labelled";
    std::vector<std::string> labels;
    for (const auto& [value, label] : XJGraphView::labelsForAxisRange(*axis, 0, 100000)) labels.push_back(label);
    // The labels carry a thousands separator, and the top one sits on the range's upper end.
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "50,000", "100,000"}));
    auto fixed = XJNumericFixedAxisScalingRule::ruleWithFixedRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(118)));
    bars->setAxisScalingRule(fixed);
    graph->forceYAxisAutoScaleAnimated(false);
    // 118 is no whole step, yet a range from a fixed rule is not rounded up.
    EXPECT_EQ(text(bars->yAxisRange()), text(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0), KQValue(118)))) << "a fixed range stays";
    // Taking the rule away and scaling again brings back 0 to 100,000, which the heights checked
    // below are based on.
    bars->setAxisScalingRule(nullptr);
    graph->forceYAxisAutoScaleAnimated(false);

    UXGraphicsContext context({240, 100}, false, 2);
    graph->drawSeriesInContext(context);
    // Holds pointers into the context's list, so the context must outlive them and must not be
    // drawn into again.
    std::vector<const UXDrawOperation*> strokes;
    for (const auto& op : context.operations())
        if (op.kind == UXDrawOperation::Kind::StrokeShape) strokes.push_back(&op);
    ASSERT_EQ(strokes.size(), 2u) << "one stroke a bar, nothing filled";
    const GRRect plot = graph->plotRectForStackOffset(0);
    const auto& first = strokes[0]->shape.elements();
    EXPECT_EQ(strokes[0]->lineWidth, 7);
    // The cap was given as 1 in the stroke style and has to arrive as the round one.
    EXPECT_EQ(strokes[0]->lineCap, UXLineCap::Round);
    EXPECT_EQ(first[0].point.x, first[1].point.x) << "upright";
    // A round cap reaches half the line width, 3.5 of 7, past each end, so the line is pulled in
    // by that much. The larger y is the lower end, whichever of the two points comes first.
    EXPECT_NEAR(std::max(first[0].point.y, first[1].point.y), plot.maxY() - 3.5, 0.5) << "from the base, the cap kept inside";
    // 91,500 of 100,000 is 0.915 of the plot's height; the line ends 3.5 below that, so the cap's
    // tip touches the value.
    EXPECT_NEAR(std::min(first[0].point.y, first[1].point.y), plot.maxY() - plot.size.height * 0.915 + 3.5, 0.5) << "to the value";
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
    // The same number of seconds means different things by type: for sleep 28800 is eight hours
    // after 18:00, thus 2 AM, and 16200 is four and a half hours, thus 10:30 PM, while for 90 it
    // is a length of time.
    const struct { int64_t type; double value; std::string text; } cases[] = {
        {90, 5400, XJDurationString(5400)},   // mindful minutes: seconds of a span
        {58, 28800, "2\u202fAM"},             // sleep analysis: seconds after the night's 18:00
        {58, 16200, "10:30\u202fPM"},
        {8, 250, "250 kcal"},                  // a quantity: number and unit
        {75, 3, "3"},                          // a category without a unit: the number
    };
    for (const auto& c : cases) {
        auto dimension = XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(0, types->displayTypeWithIdentifier(c.type), units);
        EXPECT_EQ(dimension->stringForValue(c.value), c.text) << c.type;
    }
    // Without a type and without unit preferences the bare number is still written.
    EXPECT_EQ(XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(0, nullptr, nullptr)->stringForValue(2), "2");
    auto durations = XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(0, types->displayTypeWithIdentifier(90), units);
    // A zero has no unit of its own, so the step decides: steps of four hours give hours, steps of
    // 900 seconds give minutes.
    EXPECT_EQ(durations->stringForAxisValueStep(0, 4 * 3600), "0 hr") << "an axis's zero in its step's unit";
    EXPECT_EQ(durations->stringForAxisValueStep(0, 900), "0 min");
    // With the step's unit being hours, 14400 seconds read as 4 hr.
    EXPECT_EQ(durations->stringForAxisValueStep(14400, 14400), "4 hr");
}

#include "platform/testing/KQPictureCheck.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"

// A week of bars as a person sees it: the bars in their days' slots, the
// weekdays under them, the value labels beside them, nothing outside the view.
TEST_F(XJGraphViewTest, APictureShowsBarsInTheirSlotsWithBothAxesInsideTheView) {
    // At a scale of 1 a point is one pixel, so positions in the layout can be used directly as
    // places in the bitmap.
    UXScreenTesting::configureMainScreen({320, 480}, 1);
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    window->setBackgroundColor(UXColor::whiteColor());
    auto week = XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(XJTimeScopeWeek, XJTimeScopeWeek, 0);
    week->setGraphViewDelegateProxy(recorder);
    auto view = week->graphView();
    // Leaves 100 points free above the view and 180 below it, where the checks look for stray
    // drawing.
    view->setFrame({0, 100, 320, 200});
    window->addSubview(view);
    // A value a day, each spanning its day (as statistics do), so each bar stands in the middle of its slot.
    auto store = std::make_shared<Points>();
    // Only three of the seven days get a value, so the fourth day can show that an empty slot
    // stays empty.
    for (int day = 0; day < 3; ++day) {
        auto point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kStart + day * kDay)), KQValue(6000.0 + 2000 * day));
        // The wrapper gives the point the length of its day; the bar is then expected at the
        // middle of that day and not at its midnight.
        store->points.push_back(std::make_shared<XJDaySpanPoint>(point, kDay));
    }
    auto bars = XJBarSeries::init();
    bars->setDataSource(XJDateRangeDataSource::initWithDelegate(store));
    auto fill = XJSolidFillStyle::init();
    // Pure red for the bars and black for the labels, so a pixel's colour tells which of the two
    // was drawn there.
    fill->setColor(UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1));
    bars->setUnselectedFillStyle(fill);
    auto axis = XJNumericAxis::init();
    auto style = XJAxisStyle::init();
    auto labels = XJAxisLabelStyle::init();
    labels->setTextColor(UXColor::blackColor());
    style->setLabelStyle(labels);
    axis->setAxisStyle(style);
    bars->setYAxis(axis);
    recorder->stacks = {{bars}};
    view->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        dates(kStart, kStart + 7 * kDay), dates(kStart, kStart + 7 * kDay), dates(kStart, kStart + 7 * kDay));
    view->layoutIfNeeded();
    runUntilIdle();
    view->forceYAxisAutoScaleAnimated(false);
    // The first points rise into place on the virtual clock.
    advance(1);
    // Settles the layout after the animation has ended, so the picture shows the bars at their
    // final height.
    view->layoutIfNeeded();
    const auto picture = UXViewPictureImage(*window);
    const KQBitmap& bitmap = *picture->bitmap();
    // Four bytes a pixel with blue first, so the red part is the third one. The place must lie
    // inside the bitmap, as nothing checks it.
    auto red = [&](int x, int y) {
        const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
        return p[2] > 200 && p[1] < 60 && p[0] < 60;
    };

    EXPECT_EQ(KQInkPixels(bitmap, {0, 0, 320, 100}), 0) << "nothing above the view";
    EXPECT_EQ(KQInkPixels(bitmap, {0, 300, 320, 180}), 0) << "nothing below it";
    // The label column takes its width from the plot, and the seven days share what is left.
    const double column = view->yAxisWidth(), slot = (320 - column) / 7;
    ASSERT_GT(column, 0);
    EXPECT_GT(KQInkPixels(bitmap, {320 - column, 100, column, 200 - XJGraphView::kXAxisHeight}), 20) << "the value labels in their column";
    EXPECT_GT(KQInkPixels(bitmap, {0, 300 - XJGraphView::kXAxisHeight, 320 - column, XJGraphView::kXAxisHeight}), 40) << "the weekdays";
    // Two pixels above the plot's bottom, moved down by the view's own 100, where even the
    // shortest bar has its colour.
    const int base = int(100 + view->plotRectForStackOffset(0).maxY()) - 2;
    for (int day = 0; day < 3; ++day) {
        const int middle = int(slot * (day + 0.5));
        EXPECT_TRUE(red(middle, base)) << "day " << day << "'s bar in the middle of its slot";
        // One pixel in from the slot's left edge has to be free, otherwise the bars of
        // neighbouring days would run together.
        EXPECT_FALSE(red(int(slot * day) + 1, base)) << "day " << day << "'s bar leaves its slot's edge free";
    }
    // 3.5 slots is the middle of the fourth day.
    EXPECT_FALSE(red(int(slot * 3.5), base)) << "no bar on a day without a value";
    // Walks through the whole column pixel by pixel and stops at the first red one, which keeps a
    // failure to a single message.
    for (int x = int(320 - column); x < 320; ++x) ASSERT_FALSE(red(x, base)) << "no bar under the labels, at " << x;
    UXReleasePictureCaches();
}

#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"

// The context strip: one tile an item, side by side, the title over the value;
// a finger on a tile selects it, one swiped across scrolls the row, and an
// info button tells the delegate.
class XJDisplayTypeContextViewTest : public KQTestEnvironment {};

TEST_F(XJDisplayTypeContextViewTest, TilesAreTappedTheRowSwipesAndInfoButtonsTellTheDelegate) {
    // Keeps taps on tiles and on info buttons in separate lists, so that one taken for the other
    // is noticed.
    struct Delegate : XJDisplayTypeContextViewDelegate {
        std::vector<int64_t> selected, info;
        void displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView&, int64_t index) override { selected.push_back(index); }
        void contextViewDidTapOnInfoButtonAtIndex(XJDisplayTypeContextView&, int64_t index) override { info.push_back(index); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto window = UXWindow::initWithFrame({0, 0, 320, 200});
    auto strip = XJDisplayTypeContextView::init();
    strip->setFrame({0, 100, 320, XJDisplayTypeContextView::kRowHeight});
    strip->setDelegate(delegate);
    window->addSubview(strip);
    window->makeKeyAndVisible();
    // An item is one text whose lines are the title, the value and, if present, the dates. The
    // flags beside it say which items get an info button; the fourth has none.
    strip->setItems({"Heart Rate\n59–151 BPM\nJan 2, 2024, 12:00 AM – Jan 3, 2024, 12:00 AM", "Resting\n58", "Walking\n96", "Workout\n92–151", "Breathe\n59–68"},
                    {true, true, true, false, true});
    // The tiles get their frames here, and without them the checks below would compare empty
    // rectangles.
    window->layoutIfNeeded();
    const auto& tiles = strip->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    for (size_t i = 1; i < tiles.size(); ++i)
        EXPECT_GE(tiles[i]->frame().minX(), tiles[i - 1]->frame().maxX() + XJDisplayTypeContextView::kTileSpacing - 1e-9) << "no overlap at " << i;
    EXPECT_EQ(tiles[0]->frame().minX(), XJDisplayTypeContextView::kMargin);
    // Collects the labels in the order of the tile's subviews, which is also the order that the
    // position checks below rely on.
    const auto texts = [](const std::shared_ptr<UXButton>& tile) {
        std::vector<std::string> found;
        for (const auto& view : tile->subviews())
            if (auto label = kq::as<UXLabel>(view)) found.push_back(label->text().value_or(""));
        return found;
    };
    EXPECT_EQ(texts(tiles[0]), (std::vector<std::string>{"Heart Rate", "59–151 BPM", "Jan 2, 2024, 12:00 AM – Jan 3, 2024, 12:00 AM"}));
    // The third label exists even without a date line and is then empty, so its index stays valid
    // for any of these tiles.
    EXPECT_EQ(texts(tiles[1]), (std::vector<std::string>{"Resting", "58", ""})) << "the date line is optional";
    EXPECT_LT(tiles[0]->subviews()[0]->frame().maxY(), tiles[0]->subviews()[1]->frame().minY() + 1e-9) << "the title above the value";
    EXPECT_LT(tiles[0]->subviews()[1]->frame().maxY(), tiles[0]->subviews()[2]->frame().minY() + 1e-9) << "the value above the date";
    EXPECT_LE(tiles[0]->subviews()[2]->frame().maxY(), tiles[0]->frame().height()) << "the date inside its tile";
    const auto date = kq::as<UXLabel>(tiles[0]->subviews()[2]);
    // The label must be at least as wide as its text needs, so the long date line decides how wide
    // the first tile is.
    EXPECT_GE(date->frame().width(), date->sizeThatFits({0, 0}).width) << "a long date line shows whole";
    // The list keeps an empty place for such an item, so an index means the same item in both
    // lists.
    EXPECT_EQ(strip->infoButtons()[3], nullptr) << "an item without info has no button";
    ASSERT_NE(strip->infoButtons()[1], nullptr);

    // Worked out anew at each use, because scrolling moves the tiles in the window while their
    // frames in the row stay the same.
    const auto inWindow = [&](const std::shared_ptr<UXView>& view) { return view->superview()->convertRectToView(view->frame(), window.get()); };
    // Aims at the tile's lower left corner, 10 points in from both edges; the info button is
    // tapped on its own further down.
    UXTestDriver::tap({inWindow(tiles[1]).minX() + 10, inWindow(tiles[1]).maxY() - 10});
    EXPECT_EQ(strip->selectedIndex(), 1);
    EXPECT_EQ(delegate->selected, (std::vector<int64_t>{1}));
    window->layoutIfNeeded();
    EXPECT_NE(tiles[1]->backgroundColor()->isEqual(*tiles[0]->backgroundColor()), true) << "the tapped tile is shaded";

    const GRRect info = inWindow(strip->infoButtons()[1]);
    UXTestDriver::tap({info.midX(), info.midY()});
    // The tap on the button is told with the index of its item.
    EXPECT_EQ(delegate->info, (std::vector<int64_t>{1}));

    // Swipes to the left bring the last tiles into the strip; the row stops at its end.
    for (int swipe = 0; swipe < 2; ++swipe) {
        // Goes 280 points to the left in two moves, well beyond a tap, so the row has to scroll
        // and not select.
        UXTestDriver::touchDown({300, 130});
        UXTestDriver::touchMove({150, 130});
        UXTestDriver::touchMove({20, 130});
        UXTestDriver::touchUp({20, 130});
        // Waits until the row has come to rest, so the next touch and the frames read later do not
        // meet a moving strip.
        runUntilQuiet();
    }
    window->layoutIfNeeded();
    EXPECT_GT(strip->contentOffset().x, 0) << "the row scrolled";
    // After two swipes the last tile's right edge lies within the strip's 320 points, so it can be
    // tapped at its middle.
    EXPECT_LE(inWindow(tiles[4]).maxX(), 320 + 1e-9) << "the last tile shows";
    UXTestDriver::tap({inWindow(tiles[4]).midX(), inWindow(tiles[4]).maxY() - 10});
    EXPECT_EQ(strip->selectedIndex(), 4);

    // The row stands at its far end at this point, so the first tile can only come into sight if
    // the selection scrolls.
    strip->selectItemAtIndex(0);
    window->layoutIfNeeded();
    EXPECT_GE(inWindow(tiles[0]).minX(), 0) << "a selection from code scrolls its tile back into sight";

    // A selection that asks for no scroll leaves the strip where it is; one that asks for the centre centres it.
    strip->setContentOffset({0, 0});
    // Position 0 asks for no scroll, so the selection and the offset are checked apart.
    strip->selectItemAtIndexScrollPosition(4, 0);
    window->layoutIfNeeded();
    EXPECT_EQ(strip->contentOffset().x, 0);
    EXPECT_EQ(strip->selectedIndex(), 4);
    strip->selectItemAtIndexScrollPosition(2, 16);
    window->layoutIfNeeded();
    // The offset that puts the tile's middle on the strip's middle, kept within what the row can
    // scroll. The inner maximum keeps the upper limit at 0 or more for a row narrower than the
    // strip, as clamp needs its limits in order.
    const double centred = std::clamp(tiles[2]->frame().midX() - strip->bounds().width() / 2, 0.0,
                                      std::max(0.0, strip->contentSize().width - strip->bounds().width()));
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, centred);
}

#include "platform/kits/healthinterface/XJSleepAnalysis.h"
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"

// A night's time period: the bar spans the night in bed at its times of night, and the spans asleep lie over it
// at their own times (an awakening between them leaves the in-bed colour showing).
TEST_F(XJGraphViewTest, ATimePeriodNightDrawsInBedAtItsTimesWithTheSpansAsleepOverIt) {
    // Times of night are counted in seconds from 18:00, so 10 PM is hour 4 and 6:30 is hour 12.5.
    const double evening = kStart + 18 * kHour;
    XJSleepPeriod::Fields night;
    night.startDate = KQDate(evening + 4 * kHour);  // 22:00
    night.endDate = KQDate(evening + 12.5 * kHour);  // 06:30
    // The durations agree with the times: 4 to 12.5 is 8.5 hours in bed, and the two spans of 3.5
    // and 3.75 hours make 7.25 asleep.
    night.inBedDuration = 8.5 * kHour;
    night.asleepDuration = 7.25 * kHour;
    // Between the spans, from hour 8 to 8.25, lie fifteen minutes awake.
    night.asleepIntervals = {{KQDate(evening + 4.5 * kHour), KQDate(evening + 8 * kHour)},
                             {KQDate(evening + 8.25 * kHour), KQDate(evening + 12 * kHour)}};
    auto day = XJSleepDay::dayWithPrimarySleepPeriodEndDate(XJSleepPeriod::periodWithFields(night), night.endDate);
    auto point = XJSleepChartPoint::pointWithSleepDayNightStartUserInfo(day, KQDate(evening), nullptr);
    auto series = XJSleepPeriodSeries::init();
    series->setContext(XJSleepAnalysisDataSourceContext::sleepAnalysisDataSourceContextWithChartType(1));
    const auto solid = [](UXColorRef color) {
        auto fill = XJSolidFillStyle::init();
        fill->setColor(std::move(color));
        return std::static_pointer_cast<XJFillStyle>(fill);
    };
    const auto inBed = UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1), asleep = UXColor::colorWithRedGreenBlueAlpha(1, 1, 0, 1);
    // The order has a meaning: the first style fills the time in bed, the second the time asleep.
    series->setDefaultFillStyles({solid(inBed), solid(asleep)});
    // 9 PM to 8 AM over 220 points: 20 points an hour.
    series->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(3 * kHour), KQValue(14 * kHour)));
    UXGraphicsContext context({100, 220}, false, 1);
    // The coordinate is made by hand and gives only the bar's middle at x 50; the heights have to
    // come from the times in the point.
    series->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect({{point, {50, 0}, {}, {}, 0}}, 1, {}, context,
                                                                               {0, 0, 100, 220});
    // Each filled path is kept as its bounds and whether it has the asleep colour, in the order of
    // drawing.
    std::vector<std::pair<GRRect, bool>> fills;
    for (const auto& op : context.operations())
        if (op.kind == UXDrawOperation::Kind::FillPath && op.path) fills.push_back({op.path->bounds(), op.color->isEqual(*asleep)});
    // The expected position, worked out apart from the series: hour 3 is at the bottom, 220, and
    // an hour takes 20 points, so hour 12.5 is at 30 and hour 4 at 200.
    const auto y = [](double hoursAfterEvening) { return 220 - (hoursAfterEvening - 3) * 20; };
    ASSERT_EQ(fills.size(), 3u);
    // Must be drawn before the spans asleep, or it would cover them.
    EXPECT_FALSE(fills[0].second) << "in bed first";
    EXPECT_NEAR(fills[0].first.minY(), y(12.5), 1e-9) << "up to 6:30";
    EXPECT_NEAR(fills[0].first.maxY(), y(4), 1e-9) << "from 10 PM, above the floor at 9 PM";
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(fills[i].second) << i;
    EXPECT_NEAR(fills[1].first.maxY(), y(4.5), 1e-9) << "asleep from 10:30";
    // The first span ends at y 120 and the second begins at 115, so 5 points of the in-bed colour
    // stay visible for the time awake.
    EXPECT_NEAR(fills[1].first.minY(), y(8), 1e-9) << "to 2:00";
    EXPECT_NEAR(fills[2].first.maxY(), y(8.25), 1e-9) << "then from 2:15";
    EXPECT_NEAR(fills[2].first.minY(), y(12), 1e-9) << "to 6:00";
}
