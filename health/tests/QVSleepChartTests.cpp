// The sleep room's data source (contexts, display types, series styles,
// point user infos, the one chart cache) and the sleep chart (options, the
// x-axis switch, the annotation, the selected-range text).

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVSleepChartViewController.h"
#include "health/Models/Data/QVSleepDetailDataSources.h"
#include "health/Models/Data/QVSleepRoomDataSource.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "health/tests/QVSleepTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"
#include "platform/ui/UXColorHSBA.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

namespace {

// Checks how recorded nights become chart points, axis ranges, texts and views. Some tests save
// sleep samples and fetch them through the shared chart cache, others build nights or point infos
// directly and pass them to the data source, the chart or the formatter. Durations are in seconds,
// and positions on the bedtime axis are seconds after 18:00. Store fetches finish only once the
// pending work has run, and chart frames are valid only after a layout pass, so both steps come
// before the checks that depend on them.
constexpr double kHour = 3600;

// Adds shortcuts for the room data source, its series and hand-made sleep data. Each call to
// source() gives a new room, so a test that compares state over time must hold on to one.
class QVSleepChartTest : public QVInteractiveChartTest {
protected:
    QVSleepRoomDataSourceRef source() { return QVSleepRoomDataSource::initWithProfile(profile); }
    // Looks only at the first display type. Gives null when that type is not an interactive one or
    // its series is not a sleep series; an empty list throws from at().
    static std::shared_ptr<XJSleepSeries> seriesOf(const std::vector<XJDisplayTypeRef>& types) {
        auto type = std::dynamic_pointer_cast<const QVInteractiveChartDisplayType>(types.at(0));
        return type ? std::dynamic_pointer_cast<XJSleepSeries>(type->graphSeries()) : nullptr;
    }
    // Gives null for a fill that is not a gradient, so callers that dereference the result also
    // rely on the fill being one.
    static UXColorRef firstColor(const XJFillStyleRef& fill) {
        auto gradient = std::dynamic_pointer_cast<XJGradientFillStyle>(fill);
        return gradient ? gradient->firstColor() : nullptr;
    }
    // Saves and waits for the completion. The callback holds a reference to the local flag, so the
    // pending work must run before this returns. A failed assertion here leaves only this helper;
    // the calling test goes on.
    void save(std::vector<XJObjectRef> objects) {
        bool saved = false;
        store->saveObjectsWithCompletion(std::move(objects), [&](bool ok, KQErrorRef) { saved = ok; });
        runUntilIdle();
        ASSERT_TRUE(saved);
    }
    static XJObjectRef sleep(XJCategoryValueSleepAnalysis value, double start, double end) {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis), int64_t(value), KQDate(start), KQDate(end));
    }
    // Titles and values are passed separately from the night's seconds, so they may be empty or
    // disagree with it. The date is kNow whatever the night.
    static std::shared_ptr<KQObject> pointInfo(std::vector<std::string> titles, std::vector<std::string> values, double asleep, double inBed) {
        auto info = XJSleepChartPointUserInfo::init();
        std::vector<UXAttributedStringRef> attributed;
        for (auto& value : values) attributed.push_back(UXAttributedString::initWithString(value));
        info->setTitles(std::move(titles));
        info->setValues(std::move(attributed));
        info->setSleepDay(QVTestNight(asleep, inBed));
        info->setDate(KQDate(kNow));
        return info;
    }
};

TEST_F(QVSleepChartTest, ContextsGiveTheirSeriesFillOrdersAndOneSharedCache) {
    auto room = source();
    EXPECT_EQ(room->selectedContext(), 1u);
    EXPECT_FALSE(room->displayTypesForContext(3)) << "no display types outside 0 to 2";
    auto duration = seriesOf(*room->displayTypesForContext(0));
    auto consistency = seriesOf(*room->displayTypesForContext(1));
    auto efficiency = seriesOf(*room->displayTypesForContext(2));
    ASSERT_TRUE(kq::as<XJSleepDurationSeries>(duration) && kq::as<XJSleepPeriodSeries>(consistency) && kq::as<XJSleepDurationSeries>(efficiency));
    const auto asleepTop = QVSleepRoomDataSource::_asleepGradientColors()[0], inBedTop = QVSleepRoomDataSource::_inbedGradientColors()[0];
    // Both duration-style series put asleep at index 0 and in bed at index 1, the reverse of the
    // bedtime series below.
    for (const auto& series : {duration, efficiency}) {
        EXPECT_TRUE(firstColor(series->defaultFillStyles().at(0))->isEqual(*asleepTop));
        EXPECT_TRUE(firstColor(series->defaultFillStyles().at(1))->isEqual(*inBedTop));
    }
    EXPECT_TRUE(firstColor(consistency->defaultFillStyles().at(0))->isEqual(*inBedTop)) << "the bedtime series lists in bed first";
    EXPECT_EQ(consistency->chartType(), 1);
    // Destination-in keeps what is already drawn only where the stroke has coverage, so the stroke
    // works as a mask and adds no colour of its own.
    EXPECT_EQ(kq::as<XJBlendedStrokeStyle>(consistency->strokeStyle())->blendMode(), UXBlendMode::DestinationIn);
    EXPECT_EQ(duration->titleLegendEntries().at(0)->title(), "In Bed");

    auto first = room->durationDisplayType(), second = room->durationDisplayType();
    // Display types are built anew on each call, but the two checks below show that their series
    // still share one cache, also across contexts. Separate caches would have to be filled and
    // emptied one by one.
    EXPECT_NE(first[0], second[0]);
    auto cacheOf = [](const std::shared_ptr<XJSleepSeries>& series) {
        return std::dynamic_pointer_cast<XJCacheBackedChartSeriesDataSource>(series->dataSource())->chartCache();
    };
    EXPECT_EQ(cacheOf(seriesOf(first)), cacheOf(seriesOf(second)));
    EXPECT_EQ(cacheOf(seriesOf(first)), cacheOf(consistency));

    // Selecting returns the selection that is in force afterwards: 3 is refused and the initial 1
    // stays, then 2 is accepted.
    EXPECT_EQ(room->selectContextAtIndex(3), 1u) << "an index out of range keeps the selection";
    EXPECT_EQ(room->selectContextAtIndex(2), 2u);
}

TEST_F(QVSleepChartTest, APalerFillHasHalfTheSaturationWithHueBrightnessAndAlphaKept) {
    // Hue 30 degrees, full saturation and brightness.
    auto paler = QVSleepRoomDataSource::_lessSaturatedColorWithColor(UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 0.8));
    // Saturation goes from 1 to 0.5 at brightness 1. The lowest channel becomes 1 - 0.5 = 0.5, and
    // green, halfway between lowest and highest, becomes 0.75.
    EXPECT_NEAR(paler->red(), 1, 1e-9);
    EXPECT_NEAR(paler->green(), 0.75, 1e-9);
    EXPECT_NEAR(paler->blue(), 0.5, 1e-9);
    EXPECT_NEAR(paler->alpha(), 0.8, 1e-9);
    auto grey = QVSleepRoomDataSource::_lessSaturatedColorWithColor(UXColor::colorWithWhiteAlpha(0.4, 1));
    EXPECT_NEAR(grey->red(), 0.4, 1e-9) << "no saturation stays none";
    // A pattern colour has no hue, saturation or brightness to read, so the result is a plain
    // transparent colour and the pattern is not carried over.
    auto pattern = QVSleepRoomDataSource::_lessSaturatedColorWithColor(
        UXColor::colorWithPatternImage(UXVerticalGradientImage({1, 1}, nullptr, nullptr)));
    EXPECT_NEAR(pattern->alpha(), 0, 1e-9) << "a colour without components starts from all 0";
    EXPECT_FALSE(pattern->patternImage());
    // The highlighted fill must be the paler version of the default fill at the same index, so
    // changing one means changing the other.
    auto series = seriesOf(source()->durationDisplayType());
    EXPECT_TRUE(firstColor(series->highlightedFillStyles()[0])
                    ->isEqual(*QVSleepRoomDataSource::_lessSaturatedColorWithColor(firstColor(series->defaultFillStyles()[0]))));
}

TEST_F(QVSleepChartTest, TheBedtimeAxisShowsAtLeastFourHoursWithinZeroToTwentyFiveHours) {
    const auto axis = seriesOf(source()->consistencyDisplayType())->yAxis();
    EXPECT_EQ(axis->maximumLabelCount(), 8);
    ASSERT_TRUE(axis->labelDimension());
    EXPECT_EQ(axis->labelDimension()->displayType()->displayTypeIdentifier(), 58);
    const auto durationAxis = seriesOf(source()->durationDisplayType())->yAxis();
    ASSERT_TRUE(durationAxis->labelDimension());
    EXPECT_EQ(durationAxis->labelDimension()->displayType()->displayTypeIdentifier(), 90);
    EXPECT_EQ(durationAxis->labelDimension()->stringForValue(5400), "1 hr 30 min") << "the duration axis writes time spans";
    // 5400 seconds is an hour and a half, which on this axis is a position: 18:00 plus 1:30 gives
    // 7:30 PM. The escape in the text is a narrow no-break space, so an ordinary space would not
    // match.
    EXPECT_EQ(axis->labelDimension()->stringForValue(5400), "7:30\u202fPM") << "the bedtime axis the time of night, from 18:00";
    // Eight hours after 18:00 passes midnight and lands on 2 AM.
    EXPECT_EQ(axis->labelDimension()->stringForValue(8 * kHour), "2\u202fAM") << "a whole hour without its minutes";
    auto rule = kq::as<XJNumericMinimumRangeAxisScalingRule>(seriesOf(source()->consistencyDisplayType())->axisScalingRule());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->portraitPrettyNumberRule(), 3);
    // The data spans a single hour, so the rule has to widen the range to at least 14400 seconds,
    // which is four hours.
    auto narrow = rule->yAxisRangeForDataRange(std::pair<double, double>{5 * kHour, 6 * kHour}, XJTimeScopeWeek);
    EXPECT_GE(narrow->maxValue().doubleValue() - narrow->minValue().doubleValue(), 14400);
    // The data runs past both ends, from -1 to 30 hours, and is held within 0 and 90000 seconds,
    // which is 25 hours.
    auto wide = rule->yAxisRangeForDataRange(std::pair<double, double>{-kHour, 30 * kHour}, XJTimeScopeWeek);
    EXPECT_GE(wide->minValue().doubleValue(), 0);
    EXPECT_LE(wide->maxValue().doubleValue(), 90000);
    // Nights in bed from 10 PM to 6:30 AM: whole hours with one to spare, so no bar stands on the floor.
    auto nights = rule->yAxisRangeForDataRange(std::pair<double, double>{4 * kHour, 12.5 * kHour}, XJTimeScopeWeek);
    // The earliest bedtime is 4 hours after 18:00, already a whole hour, and one less gives 3. The
    // latest rise at 12.5 rounds up to 13, and one more gives 14.
    EXPECT_EQ(nights->minValue().doubleValue(), 3 * kHour) << "9 PM";
    EXPECT_EQ(nights->maxValue().doubleValue(), 14 * kHour) << "8 AM";
}

TEST_F(QVSleepChartTest, ContextItemsByScopeAndAnalysis) {
    using S = QVSleepRoomDataSource;
    // Nothing asleep and eight hours in bed: with no sleep to average, the duration item falls
    // back to time in bed and its title says so.
    const auto inBedOnly = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays({QVTestNight(0, 8 * kHour)});
    auto duration = S::sleepContextItemForContextTypeTimeScopeSleepAnalysis(0, XJTimeScopeWeek, inBedOnly);
    EXPECT_EQ(duration->title(), "Average Time in Bed");
    EXPECT_EQ(duration->attributedValue()->string(), "8h");
    // A single day has nothing to average, so the title loses that word.
    EXPECT_EQ(S::sleepContextItemForContextTypeTimeScopeSleepAnalysis(0, XJTimeScopeDay, inBedOnly)->title(),
              "Time in Bed");
    // Without nights the consistency item still has a text for each scope: a word for one day, a
    // count for a week.
    const auto empty = XJSleepAnalysis::emptyAnalysis();
    EXPECT_EQ(S::sleepContextItemForContextTypeTimeScopeSleepAnalysis(1, XJTimeScopeDay, empty)->value(),
              std::optional<std::string>("Irregular"));
    EXPECT_EQ(S::sleepContextItemForContextTypeTimeScopeSleepAnalysis(1, XJTimeScopeWeek, empty)->value(), std::optional<std::string>("0 of 0"));
    auto efficiency = S::sleepContextItemForContextTypeTimeScopeSleepAnalysis(2, XJTimeScopeMonth, inBedOnly);
    // Time in bed without time asleep gives a placeholder, not a percentage of zero.
    EXPECT_EQ(efficiency->value(), std::optional<std::string>("--"));
    EXPECT_FALSE(efficiency->unit()) << "efficiency sets no unit";
    const auto items = S::contextItemsForTimeScopeSleepAnalysis(XJTimeScopeWeek, empty);
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) EXPECT_TRUE(item->infoHidden());
}

TEST_F(QVSleepChartTest, ChartedNightsCarryInBedBeforeAsleepAndAnUpdateEmptiesTheCacheOnlyOnceItExists) {
    using V = XJCategoryValueSleepAnalysis;
    // Offsets from 18:00 keep the samples readable: +4 hours is 10 PM and +12 hours is 6 AM.
    const double night = kNow - 6 * kHour;  // 2025-12-31 18:00
    // The later night has both kinds of sample. The night before has in bed only, from 10 PM to 6
    // AM, to show what a point looks like without sleep.
    save({sleep(V::InBed, night + 4 * kHour, night + 12 * kHour), sleep(V::Asleep, night + 5 * kHour, night + 11 * kHour),
          sleep(V::InBed, night - 20 * kHour, night - 12 * kHour)});
    auto room = source();
    room->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(*profile->updateController(), nullptr, {}, {});
    // Must be asked before chartCache() below, which is what brings the cache into being.
    EXPECT_FALSE(room->_hasChartCache()) << "an update before the cache exists makes none";

    auto cache = room->chartCache();
    std::vector<XJChartPointRef> points;
    // The later night is fetched first, so points[0] is the night with both kinds and points[1]
    // the one with in bed only.
    for (double end : {night + 12 * kHour, night - 12 * kHour}) {
        // This data source serves only to work out which block holds the night's end; the points
        // come from the shared cache.
        const auto path = XJGraphSeriesDataSource::init()->blockPathForXValueZoom(KQValue(KQDate(end)), XJTimeScopeWeek);
        cache->fetchBlockPathZoom(path, XJTimeScopeWeek);
        // The fetch completes in pending work, so the block is there only after this runs.
        runUntilIdle();
        ASSERT_TRUE(cache->hasBlockPathZoom(path, XJTimeScopeWeek));
        for (auto& point : cache->pointsForBlockPathZoom(path, XJTimeScopeWeek)) points.push_back(point);
    }
    ASSERT_EQ(points.size(), 2u);
    auto both = kq::as<XJSleepChartPointUserInfo>(points[0]->userInfo());
    auto inBed = kq::as<XJSleepChartPointUserInfo>(points[1]->userInfo());
    ASSERT_TRUE(both && inBed);
    EXPECT_EQ(both->titles(), (std::vector<std::string>{"TIME IN BED", "TIME ASLEEP"}));
    // In bed runs from +4 to +12 hours, which is 8, and asleep from +5 to +11, which is 6.
    EXPECT_EQ(both->values().at(0)->string(), "8h");
    EXPECT_EQ(both->values().at(1)->string(), "6h");
    // The point is dated by the end of the night, not by its start or by midnight.
    EXPECT_EQ(both->date(), std::optional<KQDate>(KQDate(night + 12 * kHour)));
    // Without asleep samples the second title and value are left out, not shown as zero. Titles
    // and values stay equal in number.
    EXPECT_EQ(inBed->titles(), std::vector<std::string>{"TIME IN BED"});
    EXPECT_EQ(inBed->values().size(), 1u);

    const auto path = XJGraphSeriesDataSource::init()->blockPathForXValueZoom(KQValue(KQDate(night + 12 * kHour)), XJTimeScopeWeek);
    // The same call as before the cache existed now empties it. The block checked here was present
    // after its fetch above, so its absence comes from the update.
    room->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(*profile->updateController(), nullptr, {}, {});
    EXPECT_FALSE(cache->hasBlockPathZoom(path, XJTimeScopeWeek));
}

TEST_F(QVSleepChartTest, TheDetailViewOfAnEmptyAnalysisIsTheBlankSummary) {
    // The value range is null and the analysis holds no nights, yet the view is still built in
    // full.
    auto view = QVSleepRoomDataSource::detailViewForContextTypeValueRangeSleepAnalysis(2, nullptr, XJSleepAnalysis::emptyAnalysis());
    auto outer = kq::as<UXStackView>(view->subviews().at(0));
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->arrangedSubviews().size(), 4u) << "main, spacer, from, to";
    auto mainHeader = kq::as<UXLabel>(kq::as<UXStackView>(outer->arrangedSubviews()[0])->arrangedSubviews()[0]);
    EXPECT_EQ(mainHeader->text(), "Time in Bed");
    // The last row holds a stack whose second label is the detail text; the indices follow that
    // nesting and change with the layout.
    auto toDetail = kq::as<UXLabel>(kq::as<UXStackView>(kq::as<UXStackView>(outer->arrangedSubviews()[3])->arrangedSubviews()[0])->arrangedSubviews()[1]);
    EXPECT_EQ(toDetail->text(), "No Data");
}

// ---- the chart

TEST_F(QVSleepChartTest, TheDaysSummaryTakesTheHeadersPlaceAndTheNightsDayChartStandsUnderIt) {
    auto chart = QVSleepChartViewController::initWithDisplayTypesProfileInitialXValueOptions(source()->durationDisplayType(), profile,
                                                                                            KQValue(KQDate(kNow)), 0);
    layOut(*chart, {375, 600});
    // A copy taken before the summary is shown, used to measure the growth and later to prove that
    // the frame is restored.
    const GRRect wrapper = chart->primaryGraphViewWrapper()->frame();
    EXPECT_FALSE(chart->currentValueView()->isHidden());
    auto summary = UXView::initWithFrame({});
    chart->showDetailView(summary, {QVTestNight(7.25 * kHour, 8.5 * kHour, kNow)});
    // Showing the summary changes the arrangement, so a new layout pass is needed before frames
    // are read.
    layOut(*chart, {375, 600});
    EXPECT_TRUE(chart->currentValueView()->isHidden()) << "the summary says what the header would";
    // The hidden header's height goes to the graph wrapper, so the wrapper grows by exactly that
    // amount.
    EXPECT_EQ(chart->primaryGraphViewWrapper()->frame().height(), wrapper.height() + QVInteractiveChartCurrentValueView::kHeight);
    ASSERT_TRUE(chart->nightTimelineView());
    EXPECT_EQ(summary->frame().minY(), 0);
    // The wrapper is filled without a gap: the summary starts at 0, the day chart starts where the
    // summary ends, and it ends at the wrapper's lower edge.
    EXPECT_EQ(chart->nightTimelineView()->frame().minY(), summary->frame().maxY()) << "the day chart under the summary";
    EXPECT_EQ(chart->nightTimelineView()->frame().maxY(), chart->primaryGraphViewWrapper()->bounds().height());
    // A null view takes away the summary and the day chart together and gives the header its place
    // back.
    chart->showDetailView(nullptr);
    layOut(*chart, {375, 600});
    EXPECT_FALSE(chart->currentValueView()->isHidden());
    EXPECT_EQ(chart->primaryGraphViewWrapper()->frame(), wrapper);
    EXPECT_FALSE(chart->nightTimelineView());
}

TEST_F(QVSleepChartTest, TheChartDropsYearAndTilingSetsDayScopeTypeOneAndSendsTheAxisSwitchOnlyOnChange) {
    auto chart = QVSleepChartViewController::initWithDisplayTypesProfileInitialXValueOptions(source()->consistencyDisplayType(), profile,
                                                                                            KQValue(KQDate(kNow)), 0x1);
    // The caller's 0x1 is kept and the chart adds 0x100 and 0x200 to it, giving 0x301.
    EXPECT_EQ(chart->options(), 0x301u);
    layOut(*chart, {375, 600});
    auto graphController = kq::as<XJDateGraphViewController>(chart->primaryGraphViewController());
    ASSERT_TRUE(graphController);
    EXPECT_EQ(graphController->dayScopeType(), 1);
    EXPECT_TRUE(chart->lollipopAnnotationColor()->isEqual(*xj_sleepKeyColor()));

    auto graph = graphController->graphView();
    graph->setDisableScrolling(true);  // what the chart must not touch while its value stays
    // The switch is already off, so this must do nothing. Passing the value on regardless would
    // clear the scrolling flag that was just set by hand.
    chart->setDisableXAxisAndInteraction(false);
    EXPECT_TRUE(graph->disableScrolling());
    chart->setDisableXAxisAndInteraction(true);
    // One switch drives three flags on the graph and one on its controller; switching back clears
    // the graph's three.
    EXPECT_TRUE(graph->disableXAxis() && graph->disableSelection() && graph->disableScrolling() && graphController->disableXAxis());
    chart->setDisableXAxisAndInteraction(false);
    EXPECT_FALSE(graph->disableXAxis() || graph->disableSelection() || graph->disableScrolling());
}

TEST_F(QVSleepChartTest, TheAnnotationShowsTheLastSleepPointAndNeverReadsPastItsTitles) {
    auto chart = QVSleepChartViewController::initWithDisplayTypesProfileInitialXValueOptions(source()->durationDisplayType(), profile, {}, 0);
    auto annotation = chart->annotationViewDataSource();
    // The chart hands out the data source it already holds. A second one would not receive the
    // selection updates made below.
    EXPECT_EQ(chart->makeAnnotationDataSource(), annotation);
    auto info = pointInfo({"TIME IN BED", "TIME ASLEEP"}, {"8h", "7h"}, 7 * kHour, 8 * kHour);
    XJGraphViewPointSelectionContext context;
    context.point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow)), KQValue(1.0), info);
    chart->updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(context, nullptr, XJTimeScopeWeek);
    EXPECT_EQ(annotation->numberOfColumnsForAnnotationView(), 3) << "date, in bed, asleep";
    // Column 0 is the date, so column 1 is the first title and value. The value is the second
    // label in its stack.
    auto body = kq::as<UXLabel>(kq::as<UXStackView>(annotation->columnViewForColumnAtIndex(1))->arrangedSubviews()[1]);
    EXPECT_EQ(body->text(), "8h");
    // Valid indices are 0 to 2, so 3 is the first one past the end and gives no view.
    EXPECT_EQ(annotation->columnViewForColumnAtIndex(3), nullptr);

    // A point with user info of another kind is ignored, so the last sleep point stays on show.
    XJGraphViewPointSelectionContext other;
    other.point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow)), KQValue(1.0), XJInteractiveChartSinglePointData::init());
    chart->updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(other, nullptr, XJTimeScopeWeek);
    EXPECT_EQ(annotation->sleepChartPointUserInfo(), info) << "another kind of user info leaves the annotation";

    // The info claims 5 columns but holds two titles and two values. The count stays at 3, the
    // date plus two, and a column inside the claimed number but past the data gives null.
    kq::as<XJSleepChartPointUserInfo>(info)->setNumberOfColumns(5);
    EXPECT_EQ(annotation->numberOfColumnsForAnnotationView(), 3) << "bounded by the titles and values held";
    EXPECT_EQ(annotation->columnViewForColumnAtIndex(4), nullptr);
}

TEST_F(QVSleepChartTest, TheSelectedRangeTextIsTheDurationForOneNightAndAnAverageForSeveral) {
    auto formatter = QVSleepAnalysisInteractiveChartDataFormatter::init();
    formatter->setMajorFont(UXFont::systemFontOfSize(30));
    formatter->setMinorFont(UXFont::systemFontOfSize(12));
    // One night gives its plain duration. Two nights asleep 7 and 5 hours average (7 + 5) / 2 = 6.
    // With nothing asleep on either night the text turns to time in bed, (8 + 6) / 2 = 7.
    struct Case {
        std::vector<std::pair<double, double>> nights;  // asleep, in bed
        const char* text;
    } cases[] = {
        {{{7 * kHour, 8 * kHour}}, "7 hr"},
        {{{7 * kHour, 8 * kHour}, {5 * kHour, 6 * kHour}}, "6 hr average asleep"},
        {{{0, 8 * kHour}, {0, 6 * kHour}}, "7 hr average in bed"},
    };
    for (const auto& c : cases) {
        // The list opens with user info that carries no night. Counting it would turn the single
        // night into an average and lower the other results.
        std::vector<std::shared_ptr<KQObject>> data{XJInteractiveChartSinglePointData::init()};
        // Titles and values are left empty, so the text can only come from the night itself.
        for (auto [asleep, inBed] : c.nights) data.push_back(pointInfo({}, {}, asleep, inBed));
        const auto items = formatter->formattedSelectedRangeLabelDataWithChartData(data);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->attributedString()->string(), c.text);
    }
}

}  // namespace
