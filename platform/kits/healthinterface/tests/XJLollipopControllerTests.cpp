// The lollipop asks for its data source to be brought up to date before it
// reads a column; the date selector row's taps reach its delegate only while
// its controls are on.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

// Shared log of Columns and Delegate, which lets a test check the order of calls across the two
// objects. Their callbacks write through it without a null check, so a test must point it at a
// live vector before the lollipop can call either of them. The tests that use it set it back to
// null at their end, since the vector is a local.
std::vector<std::string>* journal = nullptr;

// A source of one column that logs both kinds of read: asking for the count and fetching the view.
struct Columns : XJAnnotationViewDataSource {
    int64_t numberOfColumns() const override {
        journal->push_back("count");
        return 1;
    }
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t) override {
        journal->push_back("column");
        return UXView::initWithFrame({0, 0, 40, 20});
    }
};

// Logs the request to update the data source but changes nothing in it. The other answers are
// fixed values, so that the lollipop's geometry can be checked against them.
struct Delegate : XJLollipopDelegate {
    void updateAnnotationDataSourcePointContexts(XJAnnotationViewDataSource&, const std::vector<XJGraphViewPointSelectionContext>&) override {
        journal->push_back("update");
    }
    UXColorRef lollipopFieldColor() override { return UXColor::whiteColor(); }
    UXColorRef lollipopAnnotationColor() override { return UXColor::redColor(); }
    double lollipopExtensionLength() override { return 30; }
    std::optional<double> lollipopTrailingLimit() override { return trailingLimit; }
    // Empty unless a test sets it, which means the delegate names no limit for the annotation.
    std::optional<double> trailingLimit;
};

struct Taps : XJCurrentTimeViewDelegate {
    std::vector<std::string> taps;
    void currentTimeViewDidTapOnDateSelector(XJCurrentTimeView&) override { taps.push_back("selector"); }
    void currentTimeViewDidTapOnPreviousTimeButton(XJCurrentTimeView&) override { taps.push_back("previous"); }
    void currentTimeViewDidTapOnNextTimeButton(XJCurrentTimeView&) override { taps.push_back("next"); }
};

class XJLollipopControllerTest : public KQTestEnvironment {};

TEST_F(XJLollipopControllerTest, TheDataSourceIsUpdatedBeforeAnyColumnIsRead) {
    std::vector<std::string> calls;
    journal = &calls;
    auto parent = UXView::initWithFrame({0, 0, 320, 400});
    auto delegate = std::make_shared<Delegate>();
    auto lollipop = XJLollipopController::initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(std::make_shared<Columns>(), parent,
                                                                                                       true, delegate);
    // The x value is a date wrapped in a KQValue; the same 1000 seconds are read back through
    // firstLollipopDate() below.
    auto point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(1000)), KQValue(2.0), XJInteractiveChartSinglePointData::init());
    const std::vector<XJGraphViewPointSelectionContext> contexts{{nullptr, point, {100, 50}, 0}};
    EXPECT_TRUE(XJLollipopController::pointSelectionContextsHaveUserInfo(contexts));
    // A context without a point has no user info to offer, and asking about it must not fail.
    EXPECT_FALSE(XJLollipopController::pointSelectionContextsHaveUserInfo({{nullptr, nullptr, {}, 0}}));
    lollipop->updateWithPointContexts(contexts);
    EXPECT_TRUE(calls.empty()) << "hidden: nothing to update";
    // Becoming visible does a full round of its own: update, count, column. The update call that
    // follows does a second round, which is why the log holds the three entries twice.
    lollipop->setVisibleWithRectPointContextsAnimated({12, 40, 296, 36}, contexts, false);
    lollipop->updateWithPointContexts(contexts);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "count", "column", "update", "count", "column"}));
    EXPECT_EQ(lollipop->firstLollipopDate()->timeIntervalSinceReferenceDate(), 1000);
    // The height is the 30 that the delegate gives as lollipopExtensionLength().
    EXPECT_EQ(lollipop->lineView()->frame().height(), 30);
    EXPECT_EQ(lollipop->annotationView()->alpha(), 1);
    // Hiding without animation takes effect before the call returns, and the lollipop also gives
    // up the date it was showing.
    lollipop->setInvisibleAnimated(false);
    EXPECT_FALSE(lollipop->isVisible());
    EXPECT_FALSE(lollipop->firstLollipopDate());
    journal = nullptr;
}

TEST_F(XJLollipopControllerTest, ADraggedRangeIsSummedUpByTheTypesStyleNamedInWordsAndSpannedByABand) {
    // Steps chart as bars at every scope: a range of three days shows their total.
    auto steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(15);
    ASSERT_TRUE(steps);
    std::vector<XJChartPointRef> days;
    std::vector<std::shared_ptr<KQObject>> infos;
    // Builds three consecutive days with the values 1000, 2000 and 3000. The value goes both into
    // the point and into its user info, because the summing below is also done from the infos
    // alone, without the points.
    for (int i = 0; i < 3; ++i) {
        auto info = XJInteractiveChartSinglePointData::init();
        info->setValue(1000.0 * (i + 1));
        info->setUnit("count");
        infos.push_back(info);
        days.push_back(XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(86400.0 * (9000 + i))), KQValue(1000.0 * (i + 1)), info));
    }
    // The range carries its main point and location first, then the list of points it covers and
    // the left and right ends of its span, 100 and 200.
    XJGraphViewPointSelectionContext range{nullptr, days[2], {150, 50}, 0, days, 100, 200};
    EXPECT_EQ(XJPointSelectionContextUserInfo(range).size(), 3u) << "every point's user info";
    auto source = XJInteractiveChartAnnotationViewDataSource::initWithSelectedRangeFormatterMetricColors(XJSelectedRangeFormatter::init(),
                                                                                                          std::nullopt);
    source->updateWithSelectionContextDisplayTypeTimeScope(range, steps, XJTimeScopeWeek);
    // Two columns are expected for a range: the value at index 0 and the dates at index 1.
    ASSERT_EQ(source->numberOfColumns(), 2);
    auto value = std::dynamic_pointer_cast<UXLabel>(source->viewForColumnAtIndex(0));
    auto dates = std::dynamic_pointer_cast<UXLabel>(source->viewForColumnAtIndex(1));
    ASSERT_TRUE(value && dates);
    // 1000 + 2000 + 3000 gives 6000, written without decimals.
    EXPECT_EQ(value->attributedText()->string(), "TOTAL " + XJFormattedNumber(6000, 0)) << "the label names the kind in words";
    EXPECT_EQ(dates->text(), XJDayPrecisionDateIntervalString(KQDate(86400.0 * 9000), KQDate(86400.0 * 9002))) << "days at week scope";
    // Same range and same source with another scope: the text of the dates column must be made
    // anew on update, not kept from the first call.
    source->updateWithSelectionContextDisplayTypeTimeScope(range, steps, XJTimeScopeDay);
    EXPECT_EQ(std::dynamic_pointer_cast<UXLabel>(source->viewForColumnAtIndex(1))->text(),
              XJHourPrecisionDateIntervalString(KQDate(86400.0 * 9000), KQDate(86400.0 * 9002)))
        << "hours at day scope";
    // Puts the source back to week scope. The Delegate used further down only logs its update
    // call, so the lollipop shows what this call leaves in the source.
    source->updateWithSelectionContextDisplayTypeTimeScope(range, steps, XJTimeScopeWeek);

    // The chart formatter's selection text of the same data.
    auto formatter = steps->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeWeek);
    EXPECT_EQ(formatter->timeScope(), XJTimeScopeWeek);
    // Three infos are folded into one label, whose prefix names how they were combined. The prefix
    // is kept apart from the attributed string, which holds just the number and its unit.
    const auto several = formatter->formattedSelectedRangeLabelDataWithChartData(infos);
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0]->prefixText(), std::optional<std::string>("TOTAL"));
    EXPECT_EQ(several[0]->attributedString()->string(), XJFormattedNumber(6000, 0) + " count");
    // A single info has nothing to combine, so its own value of 2000 is shown and the prefix is
    // absent.
    const auto one = formatter->formattedSelectedRangeLabelDataWithChartData({infos[1]});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(one[0]->prefixText());
    EXPECT_EQ(one[0]->attributedString()->string(), XJFormattedNumber(2000, 0) + " count");
    // Weight charts as ranges at week scope: its span gives the range.
    auto weight = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(4);
    auto weights = weight->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeWeek);
    // The infos are still the step counts from above. The prefix differs because the display
    // type's chart style decides it, not the data.
    EXPECT_EQ(weights->formattedSelectedRangeLabelDataWithChartData(infos)[0]->prefixText(), std::optional<std::string>("RANGE"));

    // The lollipop marks the range with a band over its span.
    auto parent = UXView::initWithFrame({0, 0, 320, 400});
    auto delegate = std::make_shared<Delegate>();
    std::vector<std::string> calls;
    // Needed even though the source here is not a Columns: the Delegate logs its update call as
    // soon as the lollipop is shown.
    journal = &calls;
    auto lollipop = XJLollipopController::initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(source, parent, true, delegate);
    lollipop->setVisibleWithRectPointContextsAnimated({12, 40, 296, 36}, {range}, false);
    // The band starts at the span's left end and is 200 - 100 = 100 wide; the point's own location
    // at 150 does not set it.
    EXPECT_EQ(lollipop->lineView()->frame().x(), 100);
    EXPECT_EQ(lollipop->lineView()->frame().width(), 100);
    // An alpha below 1 lets the chart show through the band.
    EXPECT_LT(lollipop->lineView()->alpha(), 1);
    // Near the parent's edge the annotation stays inside it, its line still over the range.
    XJGraphViewPointSelectionContext atEdge{nullptr, days[2], {310, 50}, 0, days, 280, 320};
    lollipop->setVisibleWithRectPointContextsAnimated({12, 40, 296, 36}, {atEdge}, false);
    // Held as a copy, so its width can still be compared after the lollipop has been laid out
    // again.
    const GRRect annotation = lollipop->annotationView()->frame();
    // Gives the next check its meaning: anything wider than 20 and centred on 310 would reach past
    // 320 unless it were moved.
    EXPECT_GT(annotation.width(), 20);
    EXPECT_LE(annotation.maxX(), 320) << "not cut by the parent's trailing edge";
    EXPECT_GE(annotation.minX(), 0);
    EXPECT_EQ(lollipop->lineView()->frame().x(), 280);
    // Nor over the column the chart writes its axis labels in, when the delegate names where that starts.
    delegate->trailingLimit = 276;
    lollipop->setVisibleWithRectPointContextsAnimated({12, 40, 296, 36}, {atEdge}, false);
    EXPECT_EQ(lollipop->annotationView()->frame().maxX(), 276);
    // An unchanged width shows that the annotation was shifted to meet the limit, not narrowed.
    EXPECT_EQ(lollipop->annotationView()->frame().width(), annotation.width());
    // The value's column leaves a gap before the dates' column.
    const auto columns = lollipop->annotationView()->subviews();
    ASSERT_GE(columns.size(), 1u);
    // The first subview is taken to be the value's label; the cast gives null if another kind of
    // view comes first.
    auto valueColumn = kq::as<UXLabel>(columns.front().get());
    ASSERT_TRUE(valueColumn);
    // sizeThatFits with a generous width of 1000 gives the text's natural width. The column must
    // be at least 8 wider, or the value would run up against the dates.
    EXPECT_GE(columns.front()->frame().width(), valueColumn->sizeThatFits({1000, 56}).width + 8);
    journal = nullptr;
}

TEST_F(XJLollipopControllerTest, DateRowTapsReachTheDelegateOnlyWhileTheirControlsAreOn) {
    auto row = XJCurrentTimeView::initWithWideHorizontalMargin(false);
    auto taps = std::make_shared<Taps>();
    row->setDelegate(taps);
    row->setCurrentTimeString("Dec 2025");
    EXPECT_EQ(row->currentTimeButton()->titleForState(UXControlState::Normal), "Dec 2025");
    // Tapped in the order previous, current, next. The middle button holds the time text and
    // reports as "selector".
    for (const auto& button : {row->previousTimeButton(), row->currentTimeButton(), row->nextTimeButton()})
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->taps, (std::vector<std::string>{"previous", "selector", "next"}));
    // Two ways to silence a button: switching off one button, then switching off the row's
    // controls as a whole. Neither tap may add to the three already recorded.
    row->nextTimeButton()->setEnabled(false);
    row->nextTimeButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    row->setDisableControls(true);
    row->previousTimeButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->taps.size(), 3u);
    EXPECT_FALSE(row->previousTimeButtonAcceptsTaps());

    auto sized = XJMinimumSizeView::initWithFrame({0, 0, 320, 100});
    // The minimum is a floor, not a fixed height: a proposal of 100 is raised to 420, while one of
    // 500 is kept.
    sized->setMinimumHeight(420);
    EXPECT_EQ(sized->sizeThatFits({320, 100}).height, 420);
    EXPECT_EQ(sized->sizeThatFits({320, 500}).height, 500);
}

}  // namespace
