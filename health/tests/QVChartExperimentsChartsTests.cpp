// The experiment charts: the appointment and dose text parsers, the appointments'
// restyling, the medication and goal-line series, the scalar bars' scaling
// rule and ranges, and the y axes scaled once the charts are laid out.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Internal/QVChartExperimentsCharts.h"
#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartAnnotationFormatter.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// Adds what the chart tests compare with: the date that a specification's "days:hour" stands for,
// a range as a pair of numbers, and the series behind a chart's display type.
class QVChartExperimentsChartsTest : public QVInteractiveChartTest {
protected:
    // Counts back in calendar days and then sets the hour, so 4 and 9 give nine o'clock on the day
    // four days ago, even across a clock change. Just year, month and day are taken from the
    // shifted date, which leaves minutes and seconds at zero.
    KQDate daysBackAt(int64_t days, int64_t hour) const {
        const auto calendar = KQGregorianCalendar::currentCalendar();
        auto c = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay,
                                              *calendar->dateByAddingUnit(KQCalendarUnitDay, -days, KQDate::now()));
        c.hour = hour;
        return *calendar->dateFromComponents(c);
    }
    // A missing range becomes -1 to -1, which none of the expected ranges equals, so it shows as a
    // failed comparison and not as a crash.
    static std::pair<double, double> ends(const XJValueRangeRef& range) {
        return range ? std::pair{range->minValue().doubleValue(), range->maxValue().doubleValue()} : std::pair{-1.0, -1.0};
    }
    // Looks in the first stack of display types. An index that is not there throws, while a
    // display type of another class gives null, which callers that dereference the result have to
    // rule out.
    static XJGraphSeriesRef seriesOf(const QVInteractiveChartViewController& chart, size_t index = 0) {
        auto type = kq::as<QVInteractiveChartDisplayType>(chart.displayTypeStack().at(0).at(index));
        return type ? type->graphSeries() : nullptr;
    }
};

TEST_F(QVChartExperimentsChartsTest, SpecificationsGiveOneObjectPerItemInOrderAndMissingPartsStayEmpty) {
    // A text reads "days back:hour|name", so "4:9|Dr. Amsel|room 2" is nine o'clock four days ago
    // with Dr. Amsel.
    const auto appointments = QVChartExperimentsDoctorAppointments::_parseSpecifications({"4:9|Dr. Amsel|room 2", "2:14", ""});
    ASSERT_EQ(appointments.size(), 3u);
    EXPECT_EQ(appointments[0].date, daysBackAt(4, 9));
    EXPECT_EQ(appointments[0].doctorName, "Dr. Amsel") << "parts past the name are ignored";
    EXPECT_EQ(appointments[1].date, daysBackAt(2, 14));
    EXPECT_EQ(appointments[1].doctorName, "") << "no \"|\": a date and no name";
    // An empty text is not skipped: days and hour both count as 0, which gives today at midnight
    // and keeps the results in step with the texts.
    EXPECT_EQ(appointments[2].date, daysBackAt(0, 0));

    // A dose text reads "start|end|milligrams", with both times as "days back:hour". The first
    // runs from 8 to 20 o'clock three days ago with 400.5 mg, and its fourth part is ignored.
    const auto dosages = QVChartExperimentsMedicationDosage::_parseDoseSpecifications({"3:8|3:20|400.5|x", "2:8|2:20", "1:8|1:20|lots"});
    ASSERT_EQ(dosages.size(), 3u);
    EXPECT_EQ(dosages[0].startDate, daysBackAt(3, 8));
    EXPECT_EQ(dosages[0].endDate, daysBackAt(3, 20));
    EXPECT_EQ(dosages[0].doseInMilligrams, 400.5);
    EXPECT_EQ(dosages[1].endDate, daysBackAt(2, 20));
    EXPECT_FALSE(dosages[1].doseInMilligrams) << "two parts: a dosage without a dose";
    EXPECT_FALSE(dosages[2].doseInMilligrams) << "not a number";

    // A dosage without a dose draws no value and shows none, rather than 0.
    const auto source = QVChartExperimentsSimpleDataSource::initWithDosagesUnit({dosages[1]}, "mg");
    // One dosage makes two chart points, one for its start and one for its end.
    ASSERT_EQ(source->chartPoints().size(), 2u);
    EXPECT_TRUE(source->chartPoints()[0]->yValue().isNil());
    // The value shown for a selected point travels in its user info, apart from the plotted y
    // value, so both have to be empty for a missing dose.
    auto info = kq::as<XJInteractiveChartSinglePointData>(source->chartPoints()[0]->userInfo());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->value().isNil());
}

TEST_F(QVChartExperimentsChartsTest, AppointmentsRestyleOnlyTheirSeriesAndNameTheDoctorInTheHeader) {
    auto chart = QVChartExperimentsDoctorAppointments::initWithSpecificationsProfileColor({"1:9|Dr. Amsel", "0:8|Dr. Brandt"}, profile,
                                                                                       UXColor::systemGreenColor());
    const auto series = chart->appointmentSeries();
    ASSERT_TRUE(series);
    // The chart draws the very object that the accessor returns, so restyling that series is
    // enough to change what is shown.
    EXPECT_EQ(seriesOf(*chart), series);
    EXPECT_TRUE(series->connectsPoints());
    EXPECT_EQ(series->lineWidth(), 5);
    EXPECT_EQ(series->selectedLineWidth(), 10);
    EXPECT_EQ(series->markRadius(), 5);
    const auto type = chart->displayTypeStack()[0][0];
    EXPECT_EQ(type->displayName(), "Doctor Appointments");
    EXPECT_EQ(chart->options(), 0);
    layOut(*chart, {375, 600});
    EXPECT_FALSE(chart->currentTimeView()->currentTimeString().empty()) << "the week shown, between the arrows, before any data";

    // Another chart of the same kind keeps its own colour.
    auto other = QVChartExperimentsDoctorAppointments::initWithAppointmentsProfileColor({}, profile, UXColor::systemOrangeColor());
    // The colour changes after the second chart exists, so a style shared between the two would
    // show up in the other's series.
    chart->setColor(UXColor::systemBlueColor());
    EXPECT_TRUE(UXColorEqual(series->baseColor(), UXColor::systemBlueColor()));
    EXPECT_EQ(chart->appointmentSeries(), series) << "the existing series, restyled";
    EXPECT_TRUE(UXColorEqual(other->appointmentSeries()->baseColor(), UXColor::systemOrangeColor()));

    auto formatter = kq::as<XJInteractiveChartAnnotationFormatter>(type->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeWeek));
    ASSERT_TRUE(formatter);
    const auto points = kq::as<QVChartExperimentHorizontalSingleLineSource>(series->dataSource())->chartPoints();
    ASSERT_EQ(points.size(), 2u);
    // A plain value is mixed in with an appointment's data to show that the formatter passes over
    // entries that are no annotations.
    auto single = XJInteractiveChartSinglePointData::init();
    single->setValue(KQValue(3.0));
    // The second point belongs to the second text, so the one label that comes back has to read
    // "Dr. Brandt".
    const auto items = formatter->formattedSelectedRangeLabelDataWithChartData({points[1]->userInfo(), single});
    ASSERT_EQ(items.size(), 1u) << "annotations only";
    EXPECT_EQ(items[0]->attributedString()->string(), "Dr. Brandt");
}

TEST_F(QVChartExperimentsChartsTest, AppointmentMarksTakeTheRadiusAndJoinsThickenAtASelectedPoint) {
    auto chart = QVChartExperimentsDoctorAppointments::initWithAppointmentsProfileColor({}, profile, UXColor::systemGreenColor());
    const auto series = chart->appointmentSeries();
    std::vector<XJGraphSeriesCoordinate> coordinates;
    // The three points lie at x = 20, 60 and 100. The flag i > 0 joins the second and third to the
    // one before, so at most two joins can be drawn.
    for (int i = 0; i < 3; ++i)
        coordinates.push_back({XJHorizontalSingleLineChartPoint::initWithXValueYValueGroupToPreviousMarkStyleUserInfo(
                                   KQValue(double(i)), KQValue(int64_t(0)), i > 0, 1, nullptr),
                               {20.0 + 40 * i, 0}, {}, {}, i});
    const struct {
        bool connects;
        std::optional<XJGraphSeriesPathRange> selected;
        // One width per join, in drawing order. Selecting point 2 alone widens the join that leads
        // to it, from 5 to 10, and leaves the first at 5. With joins turned off the list is empty,
        // even though a selection is set.
        std::vector<double> joinWidths;
    } cases[] = {
        {true, std::nullopt, {5, 5}},
        {true, XJGraphSeriesPathRange{2, 2}, {5, 10}},
        {false, XJGraphSeriesPathRange{0, 2}, {}},
    };
    for (const auto& c : cases) {
        series->setConnectsPoints(c.connects);
        series->setSelectedPathRange(c.selected);
        // A fresh context per case keeps the operations of the case before out of the counts.
        UXGraphicsContext context({200, 100}, false, 1);
        series->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(coordinates, 3, {}, context, {{0, 0}, {200, 100}});
        std::vector<double> joins;
        int marks = 0;
        for (const auto& op : context.operations()) {
            // Joins are told from marks by the kind of operation: a join is a stroked line, a mark
            // a filled path.
            if (op.kind == UXDrawOperation::Kind::StrokeLine) joins.push_back(op.lineWidth);
            if (op.kind == UXDrawOperation::Kind::FillPath && op.path) {
                ++marks;
                EXPECT_EQ(op.path->bounds().size.width, 10) << "radius 5";
                // The coordinates' own y is 0, but marks are centred in the 100-point-high
                // rectangle: 50 less the radius of 5 puts their top at 45.
                EXPECT_EQ(op.path->bounds().origin.y, 45) << "on the middle line";
            }
        }
        // The count holds in the unconnected case too, so turning joins off does not remove marks.
        EXPECT_EQ(marks, 3);
        EXPECT_EQ(joins, c.joinWidths);
    }
}

TEST_F(QVChartExperimentsChartsTest, TheMedicationSeriesKeepsItsColourAndReadsMilligrams) {
    auto chart = QVChartExperimentsMedicationDosage::initMedicationNameSpecificationsProfileColor("Sample Medication", {"1:8|1:20|400"}, profile,
                                                                                                 UXColor::systemOrangeColor());
    // The colour given to the initialiser goes to the series alone and leaves the chart's own
    // property empty.
    EXPECT_FALSE(chart->color()) << "the initialiser does not set it";
    const auto type = chart->displayTypeStack()[0][0];
    EXPECT_EQ(type->displayName(), "Sample Medication");
    auto series = kq::as<XJLineSeries>(seriesOf(*chart));
    ASSERT_TRUE(series);
    // The stroke is read anew at each call, so the check after the colour change sees the series
    // as it is then and not an earlier copy.
    const auto stroke = [&] { return series->presentationStyles().front()->strokeStyle()->color(); };
    EXPECT_TRUE(UXColorEqual(stroke(), UXColor::systemOrangeColor()));
    EXPECT_TRUE(series->presentationStyles().front()->lineEndCap()) << "end cap";
    EXPECT_FALSE(series->presentationStyles().front()->pointMarker()) << "a marker at the end only";
    EXPECT_FALSE(series->presentationStyles().front()->axisAnnotationStyle());
    chart->setColor(UXColor::systemBlueColor());
    EXPECT_TRUE(UXColorEqual(stroke(), UXColor::systemOrangeColor())) << "the colour property has no effect on the series";
    auto source = kq::as<QVChartExperimentsSimpleDataSource>(series->dataSource());
    ASSERT_TRUE(source);
    ASSERT_EQ(source->chartPoints().size(), 2u);
    EXPECT_EQ(kq::as<XJInteractiveChartSinglePointData>(source->chartPoints()[0]->userInfo())->unit(), "mg");
}

TEST_F(QVChartExperimentsChartsTest, ScalarBarsKeepTheDefaultRuleWithoutAMinimumAndShowTheRequestedRanges) {
    const auto range = [](double low, double high) { return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(low), KQValue(high)); };
    // The bars at 1, 2 and 3 sit inside an axis from 0 to 4, and the visible range is narrower
    // than the axis, so the two ranges can be told apart in the checks below. Just the minimum y
    // range differs between the charts.
    const auto make = [&](XJValueRangeRef minimum) {
        return QVChartExperimentsScalarBarChart::initWithTitleUnitForYAxisDataAxisRangeVisibleRangeMinimumYAxisRangeColorProfile(
            "Bars", "count", {{1, 3}, {2, 7}, {3, 5}}, range(0, 4), range(1, 3), std::move(minimum), UXColor::systemBlueColor(), profile);
    };
    auto plain = make(nullptr);
    EXPECT_EQ(seriesOf(*plain)->axisScalingRule(), XJBarSeries::init()->axisScalingRule()) << "the series' default rule";
    auto bounded = make(range(0, 10));
    ASSERT_TRUE(seriesOf(*bounded)->axisScalingRule());
    // Data from 3 to 7 lies within the requested minimum of 0 to 10, so the axis takes the minimum
    // whole instead of closing in on the data.
    EXPECT_EQ(ends(seriesOf(*bounded)->axisScalingRule()->yAxisRangeForDataRange(std::pair{3.0, 7.0}, 2)), std::pair(0.0, 10.0));

    auto bars = kq::as<XJBarSeries>(seriesOf(*plain));
    ASSERT_TRUE(bars);
    EXPECT_NEAR(bars->unselectedStrokeStyle()->color()->alpha(), 0.8, 1e-9);
    EXPECT_EQ(bars->unselectedStrokeStyle()->lineCap(), 1);
    EXPECT_GT(bars->selectedStrokeStyle()->lineWidth(), bars->unselectedStrokeStyle()->lineWidth());
    // A numeric axis has no dates: no time scopes to choose, no current value over dates.
    EXPECT_EQ(plain->options(), QVInteractiveChartOptionNoDateAxis | QVInteractiveChartOptionNoTimeScopeControl | QVInteractiveChartOptionNoCurrentValue)
        << "no header line";

    // The graph's effective ranges and the hidden controls are read after a layout, when the chart
    // has its size.
    layOut(*plain, {375, 600});
    EXPECT_TRUE(plain->timeScopeControl()->isHidden());
    EXPECT_TRUE(plain->currentValueView()->isHidden());
    EXPECT_EQ(plain->selectedSeriesLabel()->text(), "Bars");
    const auto view = graphOf(*plain);
    // The axis is the requested 0 to 4, not the 1 to 3 that the bars cover.
    EXPECT_EQ(ends(view->effectiveAxisRange()), std::pair(0.0, 4.0));
    EXPECT_EQ(ends(view->effectiveVisibleRangeCadence()), std::pair(1.0, 3.0));
    EXPECT_EQ(ends(view->effectiveVisibleRangeActive()), std::pair(1.0, 3.0));
}

TEST_F(QVChartExperimentsChartsTest, GoalLinesShareOneAxisShownSideBySideAndEndFlat) {
    auto chart = QVChartExperimentsGoalLineController::initWithProfile(profile);
    ASSERT_EQ(chart->displayTypeStack()[0].size(), 2u);
    EXPECT_EQ(chart->displayTypeStack()[0][0]->displayName(), "First");
    EXPECT_EQ(chart->displayTypeStack()[0][1]->displayName(), "Second");
    auto first = kq::as<XJLineSeries>(seriesOf(*chart, 0)), second = kq::as<XJLineSeries>(seriesOf(*chart, 1));
    ASSERT_TRUE(first && second);
    // Both lines hold the same axis object, so equal values lie at equal heights and a change to
    // its scale reaches both.
    EXPECT_EQ(first->yAxis(), second->yAxis());
    for (const auto& line : {first, second}) {
        EXPECT_TRUE(line->flatLastValue());
        EXPECT_TRUE(line->extendsLastValueToEnd()) << "the flat end drawn to the axis end";
    }
    EXPECT_TRUE(first->presentationStyles().front()->axisAnnotationStyle());
    EXPECT_FALSE(first->presentationStyles().front()->lineEndCap()) << "no end cap";
    EXPECT_TRUE(UXColorEqual(second->presentationStyles().front()->strokeStyle()->color(), UXColor::redColor()));
    EXPECT_EQ(kq::as<QVChartExperimentsLineSource>(first->dataSource())->chartPoints().size(), 6u);
    for (const auto& line : {first, second}) EXPECT_TRUE(line->titleLegendEntries().empty()) << "no legend of their own";

    layOut(*chart, {375, 600});
    const auto axes = graphOf(*chart)->axesToShowSimultaneouslyForStackOffset(0);
    // Although the axis is shared, the list has two entries: it takes one per series and does not
    // merge duplicates.
    ASSERT_EQ(axes.size(), 2u) << "the observer collected both series' axes";
    EXPECT_EQ(axes[0], first->yAxis());
}

TEST_F(QVChartExperimentsChartsTest, EveryExperimentChartOpensByNameAndScalesItsYAxisOnceLaidOut) {
    for (const char* name : {"QVChartExperimentsDoctorAppointments", "QVChartExperimentsMedicationDosage", "QVChartExperimentsScalarBarChart",
                             "QVChartExperimentsGoalLineController", "QVChartExperimentsTachogram"}) {
        // The class is found by its name as text, so renaming a class without its lookup breaks
        // this at run time, not when compiling. The cast gives null for a controller that is no
        // interactive chart.
        auto chart = kq::as<QVInteractiveChartViewController>(QVChartExperimentsViewController::experimentChartNamedProfile(name, profile));
        ASSERT_TRUE(chart) << name;
        EXPECT_EQ(chart->className(), name);
        layOut(*chart, {375, 600});
        // Creating a chart is not enough: the range is expected after the layout, and the points
        // need it to be placed by their values.
        EXPECT_TRUE(seriesOf(*chart)->yAxisRange()) << name << ": points placed by value, not on the middle line";
    }
    // The class that does the lookup is no experiment chart itself, so its own name has to give
    // nothing although the class exists.
    EXPECT_FALSE(QVChartExperimentsViewController::experimentChartNamedProfile("QVChartExperimentsViewController", profile));
}

TEST_F(QVChartExperimentsChartsTest, TheStackedSeriesPageKeepsItsGraphAndItsAxesClearOfTheBars) {
    auto window = UXWindow::init();
    // The page is pushed in a navigation controller inside a visible window because its bars are
    // what give the page safe area insets to keep clear of.
    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto page = QVChartExperimentsViewController::experimentChartNamedProfile("QVStackedSeriesExperiment", profile);
    ASSERT_TRUE(page);
    navigation->pushViewControllerAnimated(page, false);
    // The window is laid out first, which settles the page's size and insets; the page's own
    // layout then places the graph by them.
    window->layoutIfNeeded();
    page->view()->layoutIfNeeded();
    ASSERT_EQ(page->childViewControllers().size(), 1u);
    auto graph = kq::as<XJGraphViewController>(page->childViewControllers().front());
    ASSERT_TRUE(graph) << "the graph controller inside the page";
    const UXEdgeInsets safe = page->view()->safeAreaInsets();
    // With a top inset of 0 the next check would also pass for a graph that ignores the bars, so a
    // real inset is required first.
    ASSERT_GT(safe.top, 0);
    EXPECT_EQ(graph->graphView()->frame().minY(), safe.top);
    // The graph ends at the safe area's lower edge: on a page 800 points high with a bottom inset
    // of 34, at 766.
    EXPECT_EQ(graph->graphView()->frame().maxY(), page->view()->bounds().height() - safe.bottom);
}

}  // namespace
