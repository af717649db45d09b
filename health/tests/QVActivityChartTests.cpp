// The activity chart: points of the summaries per activity value, the goal
// collator and its legend texts, the bars' draw order, the legend's pace while
// scrolling, the annotation's columns and texts, and the chart controller's
// stacks, axes, rings and annotation updates.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/AnnotationDataSource/QVActivitySummaryAnnotationViewDataSource.h"
#include "health/InteractiveCharts/QVActivityChartSeries.h"
#include "health/InteractiveCharts/QVInteractiveChartActivityController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/XJActivityChartColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"
#include "platform/kits/healthinterface/charts/XJHealthChartPoint.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

namespace {

// Checks the activity chart at each stage, from the points made out of stored summaries to the
// pixels of a painted window. A base fixture saves hand-built days into the store and makes point
// sources over one shared provider; one derived fixture adds a whole chart controller, another
// paints the chart and counts coloured pixels. Activity values 0, 1 and 2 are the move, exercise
// and stand bars, 3 and 4 the move and exercise goals. Saving and fetching finish on the run loop,
// so tests let it go idle before they read. The fixture's kNow is the midnight that begins 1
// January 2026.
constexpr double kHour = 3600;

XJQuantityRef q(const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); }

// A day of 2025-12 (day 32: 2026-01-01) with move, exercise and stand values and goals; a negative value is absent.
XJActivitySummaryRef day(int64_t dayOfDecember, double move, double moveGoal, double exercise = 10, double stand = 6, double standGoal = 12) {
    XJActivitySummary::Values v;
    v.dateComponents = dayOfDecember > 31 ? XJDateComponents{2026, 1, dayOfDecember - 31} : XJDateComponents{2025, 12, dayOfDecember};
    // Only move and its goal treat a negative as absent: the field stays null, which lets the
    // tests tell a missing value from a measured 0. Exercise and stand are set whatever is passed,
    // and the exercise goal is fixed at 30 minutes.
    if (move >= 0) v.activeEnergyBurned = q("kcal", move);
    if (moveGoal >= 0) v.activeEnergyBurnedGoal = q("kcal", moveGoal);
    v.orvaneExerciseTime = q("min", exercise);
    v.orvaneExerciseTimeGoal = q("min", 30);
    v.orvaneStandHours = q("count", stand);
    v.orvaneStandHoursGoal = q("count", standGoal);
    return XJActivitySummary::activitySummaryWithValues(v);
}

class QVActivityChartTest : public QVInteractiveChartTest {
protected:
    // Null until source() is first called, then shared by the later sources of the same test. The
    // first test sets hourly summaries on it directly, which works because earlier source() calls
    // have already made it.
    std::shared_ptr<XJActivitySummaryDataProvider> provider;

    // Copies the summaries into a vector of the base object type that the store's save takes. The
    // completion ignores its result, so a failed save shows up only as missing points later in the
    // test.
    void seed(const std::vector<XJActivitySummaryRef>& summaries) {
        std::vector<XJObjectRef> objects(summaries.begin(), summaries.end());
        store->saveObjectsWithCompletion(objects, [](bool, KQErrorRef) {});
        runUntilIdle();
    }
    // Makes a new point source for one activity value and lets the run loop go idle, so that the
    // provider's summaries have arrived before the caller asks for points and gets its answer at
    // once.
    std::shared_ptr<_ActivitySourceDelegate> source(int64_t activityValue) {
        if (!provider)
            provider = XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
                store, profile->dateCache(), profile->displayTypeController(), profile->unitController());
        auto made = _ActivitySourceDelegate::initWithDataProviderActivityValueProfile(provider, activityValue, profile);
        runUntilIdle();
        return made;
    }
    // Seven whole days: from the midnight that begins 26 December to the one that ends 1 January.
    static XJValueRangeRef week() { return QVTestDateRange(kNow - 6 * kDay, kNow + kDay); }
    // Wraps a summary and an activity value in the same user info type that the sources attach to
    // their points, so collator, series and controller can be fed without a query.
    static std::shared_ptr<KQObject> info(const XJActivitySummaryRef& summary, int64_t value) {
        return XJInteractiveChartActivityData::initWithActivitySummaryActivityValue(summary, value);
    }
};

TEST_F(QVActivityChartTest, PointsPerActivityValueSkipEmptyStandBarsAndGoalsOfHours) {
    seed({day(30, 0, 300, 10, 0), day(31, 250, 300, 40, 5)});
    struct Case {
        int64_t value;
        XJTimeScope scope;
        std::vector<std::pair<double, double>> xAndMax;  // x from the first day's midnight, top
    };
    // The midnight that begins 30 December, the earlier of the two seeded days.
    const double first = kNow - 2 * kDay;
    // Bars sit in the middle of the span they cover, goal points at its start. A day's bar is
    // moved by 12 hours; at the year scale the offset is half of a 31-day month, 15.5 days, and
    // each day still gives a point of its own. The two days therefore differ by one kDay in every
    // row that has both.
    const Case cases[] = {
        {0, XJTimeScopeWeek, {{12 * kHour, 0}, {kDay + 12 * kHour, 250}}},  // a move bar of 0 is a bar, centred on its day
        {2, XJTimeScopeWeek, {{kDay + 12 * kHour, 5}}},                     // a stand bar of 0 hours is none
        {3, XJTimeScopeWeek, {{0, 300}, {kDay, 300}}},                      // goal points at the day's start
        {4, XJTimeScopeMonth, {{0, 30}, {kDay, 30}}},
        {1, XJTimeScopeYear, {{15.5 * kDay, 10}, {kDay + 15.5 * kDay, 40}}},  // half of December
    };
    for (const auto& c : cases) {
        const auto points = source(c.value)->dataForDateRangeTimeScope(week(), c.scope);
        ASSERT_EQ(points.size(), c.xAndMax.size()) << "value " << c.value;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i]->xValueAsGenericType().dateValue().timeIntervalSinceReferenceDate(), first + c.xAndMax[i].first)
                << "value " << c.value << " point " << i;
            EXPECT_EQ(points[i]->maxYValue().doubleValue(), c.xAndMax[i].second);
            // Values 0 to 2 are bars and reach down to 0. Values 3 and 4 are goal points, whose
            // lowest and highest y are the same.
            EXPECT_EQ(points[i]->minYValue().doubleValue(), c.value < 3 ? 0 : c.xAndMax[i].second) << "bars from 0, goals flat";
            auto data = kq::as<XJInteractiveChartActivityData>(points[i]->userInfo());
            ASSERT_TRUE(data);
            EXPECT_EQ(data->activityValue(), c.value);
        }
    }

    // This hour has a move value without a move goal, so its bar exists but reports no goal. It
    // also has a stand goal without stand hours, so the single stand point expected below can come
    // only from the goal. Hour 10 is drawn at 10.5 hours after midnight, the middle of the hour.
    XJActivitySummary::Values hour;
    hour.dateComponents = {2025, 12, 31};
    hour.activeEnergyBurned = q("kcal", 40);
    hour.orvaneStandHoursGoal = q("count", 1);
    provider->_setHourlyActivitySummaries({XJHourlyActivitySummary::hourlySummaryWithValuesHour(hour, 10)});
    const auto dayRange = QVTestDateRange(kNow - kDay, kNow);
    const auto bars = source(0)->dataForDateRangeTimeScope(dayRange, XJTimeScopeDay);
    ASSERT_EQ(bars.size(), 1u) << "an hour gives a bar";
    EXPECT_EQ(bars[0]->xValueAsGenericType().dateValue().timeIntervalSinceReferenceDate(), kNow - kDay + 10.5 * kHour);
    EXPECT_FALSE(kq::as<XJInteractiveChartActivityData>(bars[0]->userInfo())->hasGoal());
    EXPECT_EQ(source(2)->dataForDateRangeTimeScope(dayRange, XJTimeScopeDay).size(), 1u) << "an hour's stand reads its goal";
    EXPECT_TRUE(source(3)->dataForDateRangeTimeScope(dayRange, XJTimeScopeDay).empty()) << "no goal points of hours";
}

TEST_F(QVActivityChartTest, TheDayScaleBarsAreTheStoredSamplesOfEachHourAtTheirHours) {
    const double midnight = kNow - kDay;  // 2025-12-31
    // Hours are counted from the midnight of the 31st and may be fractions, which allows a sample
    // that crosses an hour's edge: 10.5 to 11.5 is 10:30 to 11:30.
    const auto quantity = [&](const char* type, const char* unit, double from, double to, double value) -> XJObjectRef {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(XJQuantityType::quantityTypeForIdentifier(type), q(unit, value),
                                                                                KQDate(midnight + from * kHour), KQDate(midnight + to * kHour));
    };
    const auto stand = [&](double hour, XJCategoryValueOrvaneStandHour value) -> XJObjectRef {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), int64_t(value),
            KQDate(midnight + hour * kHour), KQDate(midnight + (hour + 1) * kHour));
    };
    // The day's total of 230 equals the three energy samples saved next, 50 + 60 + 120, so the
    // summary and the samples describe the same day.
    seed({day(31, 230, 300)});
    store->saveObjectsWithCompletion({quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 8, 8.5, 50),
                                      quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 10.5, 11.5, 60),  // half in each hour
                                      quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 13, 14, 120),
                                      quantity(XJQuantityTypeIdentifierOrvaneExerciseTime, "min", 13.25, 13.75, 30),
                                      stand(8, XJCategoryValueOrvaneStandHour::Stood), stand(9, XJCategoryValueOrvaneStandHour::Idle)},
                                     [](bool, KQErrorRef) {});
    runUntilIdle();
    const auto dayRange = QVTestDateRange(midnight, kNow);
    // The 60 kcal from 10:30 to 11:30 are shared out by time, 30 to hour 10 and 30 to hour 11. The
    // exercise sample lies wholly within hour 13 and keeps its 30 minutes in one bar. A stood hour
    // counts as 1; hours with nothing get no bar.
    const struct { int64_t value; std::vector<std::pair<double, double>> hourAndTop; } cases[] = {
        {0, {{8, 50}, {10, 30}, {11, 30}, {13, 120}}},
        {1, {{13, 30}}},
        {2, {{8, 1}}},  // the idle hour stands no bar
    };
    for (const auto& c : cases) {
        const auto bars = source(c.value)->dataForDateRangeTimeScope(dayRange, XJTimeScopeDay);
        ASSERT_EQ(bars.size(), c.hourAndTop.size()) << "value " << c.value;
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i]->xValueAsGenericType().dateValue().timeIntervalSinceReferenceDate(),
                      midnight + (c.hourAndTop[i].first + 0.5) * kHour)
                << "value " << c.value << " bar " << i << ": in the middle of its hour";
            EXPECT_DOUBLE_EQ(bars[i]->maxYValue().doubleValue(), c.hourAndTop[i].second) << "value " << c.value << " bar " << i;
        }
    }
    // The same stored data gives one bar here and four at the day scale, so hourly samples must
    // not leak into the wider scopes.
    EXPECT_EQ(source(0)->dataForDateRangeTimeScope(week(), XJTimeScopeWeek).size(), 1u) << "the week keeps its day's bar";
    EXPECT_TRUE(source(3)->dataForDateRangeTimeScope(dayRange, XJTimeScopeDay).empty()) << "no goal points of hours";
}

TEST_F(QVActivityChartTest, CollatorCountsDaysThatReachTheirGoalAndWritesThePerScopeLegend) {
    // A day is counted when it has a value, and counted as reaching its goal when the goal is
    // above 0 and the value is at least as large. Day 5 is judged on 45 minutes against the fixed
    // 30, not on its move value; day 6 on 12 stand hours of 12.
    const struct { XJActivitySummaryRef summary; int64_t value; bool counted, exceeding; } cases[] = {
        {day(1, 300, 300), 0, true, true},   // equal counts as met
        {day(2, 0, 300), 0, true, false},
        {day(3, 100, 0), 0, true, false},    // a goal of 0 never
        {day(4, -1, 300), 0, false, false},  // no value: not counted
        {day(5, 50, 30, 45), 1, true, true},
        {day(6, 1, 1, 1, 12, 12), 2, true, true},
        {day(7, 400, 300), 3, false, false},  // goal lines are ignored
    };
    for (const auto& c : cases) {
        // A new collator for each case, because its counts add up over calls; this way each
        // expectation is 0 or 1.
        auto collator = _GoalDetailCollator::init();
        collator->processCoordinateUserInfo(info(c.summary, c.value));
        EXPECT_EQ(collator->entryCount(), c.counted ? 1 : 0) << "day " << c.summary->dateComponents().day;
        EXPECT_EQ(collator->entriesExceedingGoal(), c.exceeding ? 1 : 0) << "day " << c.summary->dateComponents().day;
    }
    auto collator = _GoalDetailCollator::init();
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, XJTimeScopeWeek), "") << "nothing counted";
    // Days 10 to 14 burn 400 of 300 and days 15 and 16 only 100, which gives 5 of 7. The null user
    // info that follows must leave both counts as they are.
    for (int64_t i = 0; i < 7; ++i) collator->processCoordinateUserInfo(info(day(10 + i, i < 5 ? 400 : 100, 300), 0));
    collator->processCoordinateUserInfo(nullptr);
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, XJTimeScopeWeek), "5 of 7 days over goal");
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, XJTimeScopeMonth), "5 of 7 days over goal");
    // Two different kinds of nothing: the year and day scopes give an empty string, while scope 6
    // gives no value. The checks keep the two apart.
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, XJTimeScopeYear), "");
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, XJTimeScopeDay), "");
    EXPECT_EQ(collator->detailStringWithProfileTimeScope(*profile, 6), std::nullopt);
    // 250.4 is written as 250. A missing value, or an activity value that is a goal line such as
    // 4, gives an empty text.
    EXPECT_EQ(collator->activitySummaryDetailStringWithActivitySummaryProfileActivityValue(day(1, 250.4, 300), *profile, 0),
              "250/300 kcal");
    EXPECT_EQ(collator->activitySummaryDetailStringWithActivitySummaryProfileActivityValue(day(1, -1, 300), *profile, 0), "");
    EXPECT_EQ(collator->activitySummaryDetailStringWithActivitySummaryProfileActivityValue(day(1, 1, 300), *profile, 4), "");
}

// Stands in for the chart controller behind a bar series. The scope is fixed at the day, and the
// summary is null until a test sets it; the legend test does so before it asks for the day's text.
struct Delegate : QVActivityBarSeriesDelegate {
    XJActivitySummaryRef summary;
    XJTimeScope graphSeriesTimeScope() override { return XJTimeScopeDay; }
    XJActivitySummaryRef activitySummaryForCurrentRange() override { return summary; }
};

TEST_F(QVActivityChartTest, BarsDrawMissedThenMetThenSelectedEachStrokeBeforeFill) {
    auto delegate = std::make_shared<Delegate>();
    auto bars = _ActivityBarSeries::initWithProfileActivityBarDelegate(profile, delegate);
    // Each state gets its own shade as first colour, so the recorded operations show which group
    // of bars was painted.
    auto fill = [](double white) { return XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColor::colorWithWhiteAlpha(white, 1), nullptr); };
    auto met = fill(0.1), missed = fill(0.2), selected = fill(0.3);
    bars->setUnselectedFillStyle(met);
    bars->setMissedGoalUnselectedFillStyle(missed);
    bars->setSelectedFillStyle(selected);
    // DestinationIn multiplies what is already painted by the alpha of the new colour. With alpha
    // 0 the stroke clears a band around each bar, so it has to come before the fill: drawn
    // afterwards it would eat into the bar's own edge.
    auto outline = XJStrokeStyle::init();
    outline->setColor(UXColor::colorWithWhiteAlpha(1, 0));
    outline->setLineWidth(3);
    outline->setBlendMode(int64_t(UXBlendMode::DestinationIn));
    bars->setUnselectedStrokeStyle(outline);
    bars->setCornerRadii({1.5, 1.5});
    // Places a move bar directly in drawing coordinates, from its top down to a base at y 100. The
    // chart point's own x and y of 1 are fillers; what matters about it is the user info, from
    // which the series tells met from missed.
    auto point = [&](double x, const XJActivitySummaryRef& summary, int64_t index, double top) {
        auto p = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(x), KQValue(1), info(summary, 0));
        return XJGraphSeriesCoordinate{p, {x, top}, {x, 100}, {x, top}, index};
    };
    const std::vector<XJGraphSeriesCoordinate> coordinates = {
        point(20, day(1, 300, 300), 0, 40),   // met
        point(60, day(2, 100, 300), 1, 80),   // missed
        point(100, day(3, 100, 300), 2, 80),  // missed and selected: selected
        point(140, day(4, 0, 300), 3, 100),   // a bar of 0 (missed): drawn, height 0
        point(900, day(5, 300, 300), 4, 40),  // far outside the axis
    };
    // Both ends of the range count, so {2, 2} selects just the bar with index 2. That bar also
    // missed its goal, which shows that selection takes precedence over the goal state.
    bars->setSelectedPathRange(XJGraphSeriesPathRange{2, 2});
    UXGraphicsContext context({200, 100}, false, 2);
    bars->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(coordinates, 5, {}, context, {0, 0, 200, 100});
    const auto& ops = context.operations();
    // Three groups, each with one stroke and one fill. The counts below, 2 missed, 1 met and 1
    // selected, add up to four of the five bars: the one at x 900 would have made the met group 2.
    ASSERT_EQ(ops.size(), 6u);
    const struct { std::shared_ptr<XJGradientFillStyle> fill; size_t bars; } order[] = {{missed, 2}, {met, 1}, {selected, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const auto& stroke = ops[2 * i];
        const auto& image = ops[2 * i + 1];
        EXPECT_EQ(stroke.kind, UXDrawOperation::Kind::StrokeShape) << i;
        EXPECT_EQ(stroke.blendMode, int64_t(UXBlendMode::DestinationIn));
        EXPECT_EQ(stroke.shape.elements().size(), order[i].bars) << i;
        ASSERT_EQ(image.kind, UXDrawOperation::Kind::DrawImage) << "the fill after the stroke";
        ASSERT_EQ(image.clips.size(), 1u);
        // The fill is an image clipped to the very path that was stroked, so the outline and the
        // bar cannot drift apart. The image's first operation carries the gradient's first colour.
        EXPECT_EQ(image.clips[0].path, stroke.shape);
        EXPECT_TRUE(image.image->operations()[0].color->isEqual(*order[i].fill->firstColor())) << i;
    }
    const auto& top = ops[0].shape.elements()[0];
    EXPECT_EQ(top.kind, UXGraphicsPath::ElementKind::RoundedRect);
    EXPECT_EQ(top.corners, uint32_t(UXRectCornerTopLeft | UXRectCornerTopRight));
    // 200 points over 5 visible bars is 40 each, less 8 for the gap, which leaves a width of 32.
    EXPECT_EQ(top.rect.size.width, 200.0 / 5 - 8) << "the bar's share less the gap between bars (more than the stroke)";
    EXPECT_EQ(ops[0].shape.elements()[1].rect.size.height, 0) << "the bar of 0 (missed) is drawn at height 0";

    // Without a selection and with one met bar, the missed and selected paths are empty. Only the
    // met group's stroke and fill remain, hence two operations.
    bars->setSelectedPathRange(std::nullopt);
    UXGraphicsContext none({200, 100}, false, 2);
    bars->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect({coordinates[0]}, 1, {}, none, {0, 0, 200, 100});
    EXPECT_EQ(none.operations().size(), 2u) << "empty paths draw nothing";
}

TEST_F(QVActivityChartTest, LegendUpdatesAtMostEveryFifthOfASecondWhileScrollingAndLogsAFailedQuery) {
    seed({day(31, 400, 300), day(30, 100, 300)});
    auto delegate = std::make_shared<Delegate>();
    auto bars = _ActivityBarSeries::initWithProfileActivityBarDelegate(profile, delegate);
    bars->setActivityDisplayTypeIdentifier(QVActivityDisplayTypeIdentifierForActivityValue(0));
    bars->setDataSource(XJDateRangeDataSource::initWithDelegate(source(0)));
    // Gives "none" when the legend has no detail entry, so an absent entry cannot be mistaken for
    // one with an empty title.
    auto detail = [&] { return bars->detailLegendEntries().empty() ? std::string("none") : bars->detailLegendEntries()[0]->title(); };
    // The first request finds no points yet and starts fetching them; after the run loop has gone
    // idle, the second one writes the legend from them. Of the two seeded days only the 31st, 400
    // of 300, reaches its goal.
    bars->updateLegendsForTimeScopeRange(XJTimeScopeWeek, week());
    runUntilIdle();
    bars->updateLegendsForTimeScopeRange(XJTimeScopeWeek, week());
    EXPECT_EQ(detail(), "1 of 2 days over goal");
    EXPECT_TRUE(bars->detailLegendEntries()[0]->color()->isEqual(*xj_activityLegendLabelColor()));

    bars->_setDrawingDuringScrolling(true);
    const double last = bars->lastLegendUpdateTime();
    advance(0.1);
    bars->updateLegendsForTimeScopeRange(XJTimeScopeYear, week());
    EXPECT_EQ(detail(), "1 of 2 days over goal") << "within 0.2 s while scrolling: nothing";
    EXPECT_EQ(bars->lastLegendUpdateTime(), last);
    // 0.1 + 0.15 = 0.25 seconds since the last real update, which is past the limit of 0.2. This
    // works only because the skipped request left the update time alone; had it moved the time,
    // just 0.15 seconds would have passed.
    advance(0.15);
    bars->updateLegendsForTimeScopeRange(XJTimeScopeYear, week());
    EXPECT_EQ(detail(), "none") << "the year has no detail";
    bars->_setDrawingDuringScrolling(false);
    // At the day scale the text is the value and goal of the delegate's current summary, not a
    // count of days, so the summary has to be set before the request.
    delegate->summary = day(31, 400, 300);
    bars->updateLegendsForTimeScopeRange(XJTimeScopeDay, week());  // fetches the day scale's points
    runUntilIdle();
    bars->updateLegendsForTimeScopeRange(XJTimeScopeDay, week());
    EXPECT_EQ(detail(), "400/300 kcal") << "outside scrolling every request updates; a day without hours still reads its total";

    // Without a data source the points cannot be fetched, which drives the series into its failure
    // path.
    bars->setDataSource(nullptr);
    bars->updateLegendsForTimeScopeRange(XJTimeScopeWeek, week());
    EXPECT_EQ(detail(), "400/300 kcal") << "a failed query leaves the legend";
    bool logged = false;
    // The message is looked up in the full text, while the public text must show the error only as
    // <private>. If several lines match, the last one decides.
    for (const auto& line : log().lines())
        if (line.fullText.rfind("Unable to determine points for chart legend update: ", 0) == 0) logged = line.publicText.find("<private>") != std::string::npos;
    EXPECT_TRUE(logged) << "the error, private";
}

TEST_F(QVActivityChartTest, AnnotationColumnsPerScopeValueTextsAndAccessibility) {
    auto annotation = QVActivitySummaryAnnotationViewDataSource::initWithProfileActivitySummary(profile, day(31, 300, 300, 12, 6));
    // Where the rings are shown they take index 1 and push the value columns along, making 5
    // columns instead of 4. Value columns are stack views and the rings are not, which is how the
    // loop tells them apart. Indexes outside 0 to columns - 1 give no view.
    const struct { XJTimeScope scope; int64_t columns; bool rings; } scopes[] = {
        {XJTimeScopeYear, 4, false}, {XJTimeScopeMonth, 5, true}, {XJTimeScopeWeek, 5, true}, {XJTimeScopeDay, 4, false}, {XJTimeScopeHour, 5, true}};
    for (const auto& c : scopes) {
        annotation->setTimeScope(c.scope);
        EXPECT_EQ(annotation->numberOfColumns(), c.columns) << c.scope;
        EXPECT_EQ(bool(kq::as<UXStackView>(annotation->viewForColumnAtIndex(1))), !c.rings) << "the rings second at " << c.scope;
        EXPECT_TRUE(annotation->viewForColumnAtIndex(c.columns - 1)) << c.scope;
        EXPECT_FALSE(annotation->viewForColumnAtIndex(c.columns)) << c.scope;
        EXPECT_FALSE(annotation->viewForColumnAtIndex(-1));
    }
    annotation->setTimeScope(XJTimeScopeDay);
    EXPECT_FALSE(annotation->viewForColumnAtIndex(4)) << "index 4 at the day scale";
    // A value column: a small rounded title over a large rounded value, the day's unit small, bold and rounded.
    auto move = kq::as<UXStackView>(annotation->viewForColumnAtIndex(1));
    ASSERT_TRUE(move);
    ASSERT_EQ(move->arrangedSubviews().size(), 2u);
    // Expects a label: for a view of another kind the cast gives null and reading the font would
    // crash the test.
    const auto fontOf = [](const std::shared_ptr<UXView>& view) { return kq::as<UXLabel>(view)->font(); };
    const struct { UXFontRef font; double size; UXFontWeight weight; } fonts[] = {
        {fontOf(move->arrangedSubviews()[0]), 10, UXFontWeight::Regular},
        {fontOf(move->arrangedSubviews()[1]), 19, UXFontWeight::Regular},
    };
    for (const auto& f : fonts) {
        ASSERT_TRUE(f.font);
        EXPECT_EQ(f.font->fontDescriptor().familyName, "System Rounded") << f.size;
        EXPECT_EQ(f.font->pointSize(), f.size);
        EXPECT_EQ(f.font->weight(), f.weight) << f.size;
    }
    const auto valueAndUnit = QVActivitySummaryAnnotationViewDataSource::_valueUnitAttributedStringWithValueStringUnitString("300", "kcal");
    // Index 0 is the first digit of the value. Index 4 lies within the unit whether or not a space
    // follows the three digits.
    for (const auto& [at, size, weight] : {std::tuple{size_t(0), 19.0, UXFontWeight::Regular}, std::tuple{size_t(4), 10.0, UXFontWeight::Bold}}) {
        const auto font = valueAndUnit->attributesAtIndex(at).font;
        ASSERT_TRUE(font) << at;
        EXPECT_EQ(font->fontDescriptor().familyName, "System Rounded") << at;
        EXPECT_EQ(font->pointSize(), size) << at;
        EXPECT_EQ(font->weight(), weight) << at;
    }
    // Title and value alternate for the three activities. At the day scale each value carries its
    // goal and unit; at the week scale, checked next, it is the bare number.
    EXPECT_EQ(annotation->descriptionsForActivitySummary(),
              (std::vector<std::string>{"Move", "300/300KCAL", "Exercise", "12/30MIN", "Stand", "6/12HR"}));
    annotation->setTimeScope(XJTimeScopeWeek);
    EXPECT_EQ(annotation->descriptionsForActivitySummary()[1], "300");

    using Source = QVActivitySummaryAnnotationViewDataSource;
    // A percentage needs a value, a goal above 0 and a ratio that is more than vanishingly small.
    // 150 of 300 gives 50%, whereas 1e-320 lies below the smallest normal double and is treated
    // like 0.
    const struct { XJQuantityRef value, goal; std::string text; } percents[] = {
        {q("kcal", 300), q("kcal", 300), "100%"}, {q("kcal", 150), q("kcal", 300), "50%"},  {q("kcal", 0), q("kcal", 300), "No Data"},
        {q("kcal", 300), q("kcal", 0), "No Data"}, {nullptr, q("kcal", 300), "No Data"},    {q("kcal", 1e-320), q("kcal", 1), "No Data"},
    };
    for (const auto& c : percents) EXPECT_EQ(Source::_percentStringWithQuantityGoalQuantity(c.value, c.goal), c.text);
    annotation->setTimeScope(XJTimeScopeYear);
    annotation->setActivitySummary(nullptr);
    EXPECT_EQ(annotation->descriptionsForActivitySummary()[1], "No Data") << "no summary";
}

// Adds a full chart controller to the fixture. The store is seeded before the chart is made, so
// its first queries already find the two days; layout and an idle run loop then bring those points
// into the series. On the 30th both move and stand are 0, which the ring test uses for its empty
// case.
class QVActivityChartControllerTest : public QVActivityChartTest {
protected:
    std::shared_ptr<QVInteractiveChartActivityController> chart;
    void SetUp() override {
        QVActivityChartTest::SetUp();
        seed({day(30, 0, 300, 10, 0), day(31, 350, 300, 40, 8)});
        chart = QVInteractiveChartActivityController::initWithProfileInitialXValue(profile, KQValue(KQDate(kNow - kDay)));
        layOut(*chart, {375, 600});
        runUntilIdle();
    }
    // Relies on the bars being the first series of a stack, with the goal line second. The result
    // is null if the first series is of another kind, so callers check it before use.
    std::shared_ptr<_ActivityBarSeries> barsOfStack(int64_t offset) {
        return kq::as<_ActivityBarSeries>(graphOf(*chart)->seriesForStackOffset(offset).front());
    }
};

TEST_F(QVActivityChartControllerTest, StacksAxesAndTheGoalText) {
    EXPECT_EQ(chart->options(), QVInteractiveChartOptionNoCurrentValue);
    const auto& stacks = chart->displayTypeStack();
    ASSERT_EQ(stacks.size(), 3u);
    const std::string titles[] = {"Move", "Exercise", "Stand"};
    const std::string zeros[] = {"0 kcal", "0 min", ""};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(stacks[i].size(), 2u);
        auto barsType = kq::as<QVInteractiveChartDisplayType>(stacks[i][0]), goalType = kq::as<QVInteractiveChartDisplayType>(stacks[i][1]);
        ASSERT_TRUE(barsType && goalType);
        EXPECT_TRUE(kq::as<_ActivityBarSeries>(barsType->graphSeries())) << "bars first";
        auto goal = kq::as<XJLineSeries>(goalType->graphSeries());
        ASSERT_TRUE(goal) << "then the goal line";
        ASSERT_EQ(goal->presentationStyles().size(), 3u);
        // Style 0 is the unselected look of the goal line and style 1 the chosen one; they differ
        // in dash style, and the chosen one takes the key colour.
        const auto& chosen = goal->presentationStyles()[1]->strokeStyle();
        EXPECT_TRUE(UXColorEqual(chosen->color(), XJHealthKeyColor())) << "a chosen goal line in the key colour";
        EXPECT_EQ(chosen->dashStyle(), 2);
        EXPECT_EQ(goal->presentationStyles()[0]->strokeStyle()->dashStyle(), 1);
        EXPECT_EQ(barsType->displayName(), titles[i]);
        const auto& axis = barsType->graphSeries()->yAxis();
        // Compares the axis objects themselves: bars and goal line must share one scale, or a bar
        // could seem to reach a goal it missed.
        EXPECT_EQ(axis, goalType->graphSeries()->yAxis()) << "one axis per stack";
        EXPECT_TRUE(axis->zeroOnly());
        EXPECT_EQ(axis->bottomLabelPadding(), i == 2 ? 5 : 0) << "only the stand axis";
        EXPECT_EQ(axis->maximumLabelCount(), 20);
        if (i < 2) { EXPECT_EQ(axis->zeroLabel(), zeros[i]); }
    }
    for (int64_t offset = 0; offset < 3; ++offset)
        EXPECT_EQ(graphOf(*chart)->axesToShowSimultaneouslyForStackOffset(offset).size(), 2u) << "bars and goal line share the axis";
    // Inputs out of range fall back instead of failing. The stacks end at offset 2, so 3 gives an
    // empty zero label, and the unknown activity value 9 gives code 3 and the title "None".
    EXPECT_EQ(QVInteractiveChartActivityController::_zeroStringForStackOffsetProfile(3, *profile), "");
    EXPECT_EQ(QVActivityDataTypeCodeForActivityValue(9), 3);
    EXPECT_EQ(QVActivityTitleForActivityValue(9, *profile), "None");
    EXPECT_EQ(_ActivityGoalLineAnnotationFormatter::init()->stringFromNumberDisplayTypeUnitController(300, nullptr, nullptr),
              "Goal 300");
}

TEST_F(QVActivityChartControllerTest, RingsOnlyAtTheDayScaleForTheDayBeforeAnEndAtMidnight) {
    auto bars = barsOfStack(0);
    ASSERT_TRUE(bars);
    // The range ends exactly at the midnight that begins 1 January. Taking the day of the end
    // itself would look for a summary of 1 January, which is not seeded, and leave the ring empty.
    const auto range = QVTestDateRange(kNow - kDay, kNow);  // ends at midnight: the 31st
    EXPECT_EQ(chart->accessoryViewSizeForSeries(*bars), (GRSize{29, 29}));
    EXPECT_EQ(chart->accessoryViewSizeForSeries(*graphOf(*chart)->seriesForStackOffset(0)[1]), (GRSize{}));
    auto ring = kq::as<QVSingleRingView>(chart->seriesAccessoryViewForDateRangeTimeScope(*bars, range, XJTimeScopeDay));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->type(), 1u);
    ASSERT_TRUE(ring->activitySummary());
    EXPECT_EQ(ring->activitySummary()->dateComponents(), (XJDateComponents{2025, 12, 31}));
    EXPECT_EQ(chart->seriesAccessoryViewForDateRangeTimeScope(*bars, range, XJTimeScopeDay), ring) << "reused while at the day scale";
    // Asking at a wider scope gives no view and also drops the ring kept for the series, which is
    // why the next request at the day scale makes a new one.
    for (XJTimeScope scope : {XJTimeScopeWeek, XJTimeScopeMonth, XJTimeScopeYear})
        EXPECT_FALSE(chart->seriesAccessoryViewForDateRangeTimeScope(*bars, range, scope));
    EXPECT_FALSE(chart->yAxisAccessoryViewForGraphSeries(*bars)) << "no view removes the entry";
    // The old ring is still held by this test, so its address cannot be reused and comparing the
    // two pointers does show a new object.
    auto again = chart->seriesAccessoryViewForDateRangeTimeScope(*bars, range, XJTimeScopeDay);
    EXPECT_TRUE(again && again != ring) << "a new ring on returning to the day";
    // This range is the 30th, whose move value is 0. The ring view itself is still made; only its
    // summary is missing.
    auto empty = kq::as<QVSingleRingView>(chart->seriesAccessoryViewForDateRangeTimeScope(*bars, QVTestDateRange(kNow - 2 * kDay, kNow - kDay),
                                                                                          XJTimeScopeDay));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->activitySummary()) << "a move of 0 leaves the ring empty";
}

TEST_F(QVActivityChartControllerTest, SelectionTakesOnlyActivityDataAndDescribesIt) {
    auto bars = barsOfStack(0);
    // Built by hand in place of a touch on the graph. The selection handler is passed no display
    // type, so what it shows has to come from the point's user info.
    XJGraphViewPointSelectionContext context;
    context.selectedSeries = bars;
    context.point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(1), KQValue(1), info(day(31, 350, 300), 0));
    chart->updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(context, nullptr, XJTimeScopeWeek);
    ASSERT_TRUE(chart->activityAnnotationDataSource()->activitySummary());
    EXPECT_EQ(chart->activityAnnotationDataSource()->timeScope(), zoomOf(*chart));
    context.point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(1), KQValue(1), XJInteractiveChartSinglePointData::init());
    // The 9 is a marker: an update that touched the annotation would replace it with the chart's
    // zoom, as checked just above.
    chart->activityAnnotationDataSource()->setTimeScope(9);
    chart->updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(context, nullptr, XJTimeScopeWeek);
    EXPECT_EQ(chart->activityAnnotationDataSource()->timeScope(), 9) << "other user info leaves the annotation";
    EXPECT_EQ(chart->descriptionForChartDataTimeScope(info(day(31, 350, 300), 0), XJTimeScopeWeek).size(), 6u);
    EXPECT_TRUE(chart->descriptionForChartDataTimeScope(XJInteractiveChartSinglePointData::init(), XJTimeScopeWeek).empty());
    // The controller hands out the one data source it keeps, so later selection updates reach the
    // annotation that uses it.
    EXPECT_EQ(chart->makeAnnotationDataSource(), chart->activityAnnotationDataSource());
    EXPECT_TRUE(chart->lollipopAnnotationColor()->isEqual(*UXColor::blackColor()));
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

// Paints a chart into a window, writes the window as a PNG, reads it back and counts the pixels in
// the bars' colours. Each call builds its own chart and window, so a call after seeding does not
// reuse what an earlier one fetched. Failures return -1 and not 0, because 0 is the expected
// answer for an empty store and a failed picture must not pass for it.
class QVActivityChartPictureTest : public QVActivityChartTest {
protected:
    // The count of pixels inside the graph view's frame near one of the bars' fill colours.
    int barPixels() {
        auto chart = QVInteractiveChartActivityController::initWithProfileInitialXValue(profile, KQValue(KQDate(kNow - kDay)));
        auto window = UXWindow::initWithFrame({0, 0, 375, 667});
        window->setBackgroundColor(UXColor::whiteColor());
        chart->view()->setFrame({0, 0, 375, 600});
        window->addSubview(chart->view());
        // The first layout and idle run let the chart fetch its points; the second pass lays it
        // out again with what has arrived.
        layOut(*chart, {375, 600});
        runUntilIdle();
        layOut(*chart, {375, 600});
        runUntilIdle();
        auto graph = graphOf(*chart);
        if (!graph) return -1;
        // A series' first points rise into place over the chart's animation.
        advance(XJGraphView::kAnimationDuration);
        graph->setNeedsLayout();
        graph->layoutIfNeeded();
        // The picture shows the whole window, so the graph's bounds are converted to window
        // coordinates. They are then compared with pixel positions directly, which takes one pixel
        // per point.
        const GRRect frame = graph->convertRectToView(graph->bounds(), window.get());
        const std::string path = root() + "/chart.png";
        std::string error;
        if (!UXWriteWindowPNG(*window, path, error)) return -1;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = UXImage::imageWithDataScale(data, 1);
        if (!image || !image->bitmap()) return -1;
        const auto& bitmap = *image->bitmap();
        // The gradients' bottoms: the legends and goal lines are in the tops' colours.
        const std::vector<UXColorRef> fills = {xj_activityMoveGoalMetGradientBottomColor(), xj_activityExerciseGoalMetGradientBottomColor(),
                                               xj_activityStandGoalMetGradientBottomColor()};
        int found = 0;
        // Also bounded by the bitmap's size, so a graph frame reaching beyond the picture does not
        // lead to reads past the pixel data.
        for (int y = int(frame.minY()); y < int(frame.maxY()) && y < int(bitmap.height); ++y)
            for (int x = int(frame.minX()); x < int(frame.maxX()) && x < int(bitmap.width); ++x) {
                // Rows follow one another with four bytes a pixel, in blue, green, red order as
                // the comparisons below show. In a bitmap 375 wide, pixel (10, 2) starts at byte
                // (2 * 375 + 10) * 4 = 3040.
                const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
                // Every channel must lie within 40 of the fill, which leaves room for the
                // gradient: a channel of 0.5 is 127.5 and accepts 88 to 167. The loop stops at the
                // first match, so a pixel close to two fills counts once.
                for (const auto& fill : fills)
                    if (std::abs(p[2] - fill->red() * 255) < 40 && std::abs(p[1] - fill->green() * 255) < 40 &&
                        std::abs(p[0] - fill->blue() * 255) < 40) {
                        ++found;
                        break;
                    }
            }
        return found;
    }
};

TEST_F(QVActivityChartPictureTest, ASeededChartPaintsItsBarFillsInsideTheGraphAndAnEmptyStoreNone) {
    // Runs before seeding, while the store is still empty. The 0 also shows that the chart's other
    // parts paint nothing near these colours, so the pixels counted after seeding can be put down
    // to the bars.
    EXPECT_EQ(barPixels(), 0) << "an empty store";
    // The search knows only the colours of bars that met their goals, so each day reaches all
    // three: the lowest values are 380 of 300 kcal, 32 of 30 minutes and 12 of 12 hours.
    seed({day(28, 420, 300, 35, 12), day(29, 500, 300, 40, 13), day(30, 380, 300, 32, 12), day(31, 450, 300, 45, 12)});
    EXPECT_GT(barPixels(), 100) << "the bars' fills";
}

}  // namespace
