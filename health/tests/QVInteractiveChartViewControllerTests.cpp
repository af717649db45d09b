// The interactive chart: creation and options, the layout of its views, the
// header and the empty state, observers, the stacks and their series, time
// scopes and date navigation, visible-range changes, selection, the current
// value and the spoken descriptions.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

namespace {

// Writes down what a chart reports. Several recorders can share one journal, which then shows the
// order in which they were called, while contexts, zooms and the data count are kept per recorder.
// The journal belongs to the test and has to outlive the chart's calls; without one, only the
// configure calls go unrecorded.
struct Recorder : QVInteractiveChartViewObserver {
    std::string name;
    std::vector<std::string>* journal = nullptr;
    std::vector<int64_t> contexts;
    std::vector<std::pair<XJTimeScope, XJTimeScope>> zooms;
    int64_t newData = 0;
    void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>&, XJTimeScope, int64_t offset) override {
        // Recorder a asked about stack 0 writes a0, so one string tells both who was called and
        // for which stack.
        if (journal) journal->push_back(name + std::to_string(offset));
    }
    void didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef&, int64_t context) override { contexts.push_back(context); }
    void didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope from, XJTimeScope to, const XJValueRangeRef&) override {
        zooms.emplace_back(from, to);
    }
    void newDataArrivedWithValueRange(const XJValueRangeRef&) override { ++newData; }
};

// Allows a millionth of a point for rounding, far less than a pixel, so a view that is really out
// of place still fails.
bool same(const GRRect& a, const GRRect& b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 && std::abs(a.width() - b.width()) < 1e-6 &&
           std::abs(a.height() - b.height()) < 1e-6;
}
// Prints a frame as x,y widthxheight, so a failed comparison shows the numbers and not just false.
std::string str(const GRRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

class QVInteractiveChartViewControllerTest : public QVInteractiveChartTest {};

// Creation, options and observation

TEST_F(QVInteractiveChartViewControllerTest, TheThreeInitialisersAndTheFixedRangeWithoutTimeScopeControl) {
    auto a = type();
    auto b = type({.identifier = 901, .name = "Heart Rate", .category = 11, .objectType = "XJQuantityTypeIdentifierHeartRate",
                   .units = {"count/min"}});
    // The outer list holds the stacks and the inner ones the types on each, so this makes two
    // stacks of one type.
    auto stacked = QVInteractiveChartViewController::initWithStackedDisplayTypesProfileInitialXValueOptions({{a}, {b}}, profile, {}, 0x10);
    EXPECT_EQ(stacked->stackOffsetCount(), 2);
    EXPECT_EQ(stacked->currentDisplayTypesForStackOffset(1).front(), b);
    EXPECT_EQ(stacked->options(), 0x10u);

    // A flat list puts both types on a single stack: one offset, with two types at it.
    auto single = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions({a, b}, profile, KQValue(KQDate(kNow)), 0);
    EXPECT_EQ(single->stackOffsetCount(), 1);
    EXPECT_EQ(single->displayTypeStack().front().size(), 2u);
    EXPECT_TRUE(single->initialXValue().isDate());

    const auto range = QVTestDateRange(kNow - kDay, kNow);
    auto fixed = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptionsFixedRange({a}, profile, {}, 0xC0, range);
    // The caller passed 0xC0; the initialiser itself adds 0x20, the bit that hides the scope
    // control.
    EXPECT_EQ(fixed->options(), 0xC0u | 0x20u);
    EXPECT_EQ(fixed->fixedRange(), range);
    layOut(*fixed, {375, 600});
    EXPECT_TRUE(fixed->timeScopeControl()->isHidden());
    EXPECT_TRUE(fixed->currentTimeView()->disableControls()) << "disabled from the start";
    // The scope comes from the length of the range and not from the app-wide choice.
    EXPECT_EQ(zoomOf(*fixed), XJGraphZoomLevelConfiguration::timeScopeForDateRange(range));
    EXPECT_TRUE(fixed->prefersStatusBarHidden());
}

TEST_F(QVInteractiveChartViewControllerTest, OnlyADateAxisChartFollowsDateRangeUpdatesAndAReleasedOneHearsNothing) {
    auto lean = type();
    auto dated = chart({{lean}});
    // Same type and same profile as the dated chart, so the option alone accounts for any
    // difference between the two.
    auto scalar = chart({{lean}}, QVInteractiveChartOptionNoDateAxis);
    auto released = chart({{lean}});
    std::weak_ptr<QVInteractiveChartViewController> gone = released;
    released.reset();
    // The profile lives on, so an expired pointer proves that it does not keep the chart alive
    // through its date-range updates.
    EXPECT_TRUE(gone.expired());
    const int64_t before = dated->sampleDateRangeUpdateCount();
    auto heart = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                         heart, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), 60),
                                         KQDate(kNow - 60), KQDate(kNow - 60))},
                                     nullptr);
    // Delivers the date-range update while the released chart is already gone, so a registration
    // it had left behind would be called here.
    runUntilIdle();
    EXPECT_GT(dated->sampleDateRangeUpdateCount(), before);
    // Zero, and not merely unchanged: a chart without a date axis has not counted an update since
    // it was made either.
    EXPECT_EQ(scalar->sampleDateRangeUpdateCount(), 0);
    EXPECT_TRUE(kq::isKindOf<XJScalarGraphViewController>(scalar->primaryGraphViewController()));
    EXPECT_EQ(scalar->currentTimeView()->alpha(), 0) << "invisible but laid out";
    // The row keeps its 36 points although it is transparent, so the graph below starts where it
    // does in a dated chart.
    EXPECT_EQ(scalar->currentTimeView()->frame().height(), 36);
}

// Layout

TEST_F(QVInteractiveChartViewControllerTest, FramesFollowTheOptions) {
    // Frames are in the chart view's coordinates. An empty one stands for a view that is hidden in
    // that row, whose frame is not checked.
    struct Case {
        QVInteractiveChartOptions options;
        double width, height;
        GRRect control, dateRow, wrapper, currentValue;
        bool controlShown, currentValueShown;
    };
    const double W = 375, H = 600;
    // The layout's height for the current value, which its two lines (25 and 13 points, 2 above) fit in.
    const double V = 52;
    // Heights add up from the top: 32 for the header with 0x10, 42 for the scope control, 36 for
    // the date row, and the graph gets the rest, less 52 where the current value shows. With
    // options 0 the graph starts at 42 + 36 = 78 and is 600 - 78 - 52 = 470 high; 0x10 moves it
    // down to 110 and leaves 438. With 0x60 both the control and the current value are gone, so
    // the graph runs from 36 to the bottom.
    const std::vector<Case> table{
        {0, W, H, {12, 0, W - 24, 42}, {12, 42, W - 24, 36}, {0, 78, W, H - 78 - V}, {0, H - V, W, V}, true, true},
        {0x10, W, H, {12, 32, W - 24, 42}, {12, 74, W - 24, 36}, {0, 110, W, H - 110 - V}, {0, H - V, W, V}, true, true},
        {0x60, W, H, {}, {12, 0, W - 24, 36}, {0, 36, W, H - 36}, {}, false, false},
        {0x40, 320, 420, {12, 0, 296, 42}, {12, 42, 296, 36}, {0, 78, 320, 420 - 78}, {}, true, false},
    };
    for (const auto& c : table) {
        auto made = chart({{type()}}, c.options, {}, {c.width, c.height});
        SCOPED_TRACE(c.options);
        EXPECT_EQ(!made->timeScopeControl()->isHidden(), c.controlShown);
        if (c.controlShown) {
            EXPECT_TRUE(same(made->timeScopeControl()->frame(), c.control)) << str(made->timeScopeControl()->frame());
        }
        EXPECT_TRUE(same(made->currentTimeView()->frame(), c.dateRow)) << str(made->currentTimeView()->frame());
        EXPECT_TRUE(same(made->primaryGraphViewWrapper()->frame(), c.wrapper)) << str(made->primaryGraphViewWrapper()->frame());
        // Measured inside the wrapper, so the graph starts at the origin and fills it whatever the
        // wrapper's own position.
        EXPECT_TRUE(same(made->primaryGraphViewController()->view()->frame(), {0, 0, c.wrapper.width(), c.wrapper.height()}));
        EXPECT_EQ(!made->currentValueView()->isHidden(), c.currentValueShown);
        if (c.currentValueShown) {
            EXPECT_TRUE(same(made->currentValueView()->frame(), c.currentValue)) << str(made->currentValueView()->frame());
            auto value = made->currentValueView();
            // The labels are placed by the value view's own layout, so that has to run before
            // their frames are read.
            value->layoutIfNeeded();
            EXPECT_EQ(value->valueLabel()->frame().height(), QVInteractiveChartCurrentValueView::_fontForType(1)->lineHeight())
                << "the value line holds a text in the value font";
            EXPECT_EQ(value->valueLabel()->frame().minY(), 2);
            // The two lines touch, with no gap between them; the only space is the 2 points above
            // the first.
            EXPECT_EQ(value->secondaryLabel()->frame().minY(), value->valueLabel()->frame().maxY());
            EXPECT_EQ(value->secondaryLabel()->frame().height(), QVInteractiveChartCurrentValueView::_fontForType(3)->lineHeight());
            EXPECT_LE(value->secondaryLabel()->frame().maxY(), value->bounds().height()) << "both lines inside the header";
        }
        EXPECT_EQ(made->graphTopDividerView()->frame().y(), c.wrapper.minY());
        // The lower divider lies inside the wrapper, 25 points above its end. With options 0 the
        // wrapper ends at 78 + 470 = 548 and the divider is at 523.
        EXPECT_EQ(made->graphBottomDividerView()->frame().y(), c.wrapper.maxY() - 25);
        EXPECT_EQ(made->graphTopDividerView()->frame().height(), XJUIOnePixel());
        EXPECT_EQ(made->selectedSeriesLabel()->isHidden(), !(c.options & 0x10)) << "labels only with the header line";
    }
}

TEST_F(QVInteractiveChartViewControllerTest, AChartPushedAsAPageKeepsClearOfTheBarsButOneInAScrollViewDoesNotMove) {
    auto window = UXWindow::init();
    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Made directly and not through the fixture's helper, because its size and safe area have to
    // come from the navigation controller.
    auto page = QVInteractiveChartViewController::initWithStackedDisplayTypesProfileInitialXValueOptions({{type()}}, profile, {}, 0);
    navigation->pushViewControllerAnimated(page, false);
    window->layoutIfNeeded();
    // Lays the page out once more at the size the navigation gave it, so that the frames read
    // below reflect the insets it has by now.
    layOut(*page, page->view()->bounds().size);
    const UXEdgeInsets safe = page->view()->safeAreaInsets();
    // Asserted because with an inset of 0 the checks below would pass even for a chart that
    // ignored the safe area.
    ASSERT_GT(safe.top, 0) << "the bar lies over the page's top";
    EXPECT_EQ(page->timeScopeControl()->frame().y(), safe.top);
    EXPECT_EQ(page->currentValueView()->frame().maxY(), page->view()->bounds().height() - safe.bottom);

    // A row scrolled up under the bar: the table's insets keep it clear, and its content stays put.
    auto scroll = UXScrollView::initWithFrame(window->bounds());
    navigation->topViewController()->view()->addSubview(scroll);
    auto row = chart({{type()}});
    scroll->addSubview(row->view());
    row->view()->setFrame({0, -20, 375, 600});
    layOut(*row, {375, 600});
    EXPECT_EQ(row->timeScopeControl()->frame().y(), 0);
}

TEST_F(QVInteractiveChartViewControllerTest, HeaderBandGrowsInRowStepsAndNarrowViewsPlaceNothing) {
    // The side margins are 12 points each, which leaves 30 - 24 = 6 for the labels. The band keeps
    // its one row of 32 all the same.
    auto narrow = chart({{type()}}, 0x10, {}, {30, 600});
    EXPECT_EQ(narrow->bannerBottom(), 32);
    EXPECT_TRUE(same(narrow->selectedSeriesLabel()->frame(), {})) << "nothing placed";

    auto tall = chart({{type({.name = "Lean\nBody\nMass"})}}, 0x10);
    const double lines = tall->selectedSeriesLabel()->frame().height();
    // Three lines of 20-point text need more than one row of 32. Together with the next check this
    // says that the band grows by whole rows: 64, 96 and so on, not by the height of the text.
    EXPECT_GE(tall->bannerBottom(), 64) << lines;
    EXPECT_EQ(std::fmod(tall->bannerBottom(), 32), 0);
    // The rows have to cover the text at the full width, give or take a point.
    EXPECT_GT(tall->bannerBottom(), tall->selectedSeriesLabel()->sizeThatFits({375, 1e9}).height - 1);
    // The control follows the band, so whatever makes the header taller moves everything beneath
    // it down as well.
    EXPECT_EQ(tall->timeScopeControl()->frame().y(), tall->bannerBottom());

    // No line breaks of its own: the name wraps at 0.8 of the width, and its second line needs a second row.
    auto wrapped = chart({{type({.name = "Walking Heart Rate Average While Resting Quietly"})}}, 0x10);
    EXPECT_GE(wrapped->bannerBottom(), 64);
    // 0.8 * 375 = 300 points at most, which keeps room for the unit beside the name.
    EXPECT_LE(wrapped->selectedSeriesLabel()->frame().width(), 0.8 * 375);
    // At least two lines high, so the long name was wrapped and not cut off.
    EXPECT_GE(wrapped->selectedSeriesLabel()->frame().height(), 2 * wrapped->selectedSeriesLabel()->font()->lineHeight());

    auto wide = chart({{type()}}, 0x10);
    EXPECT_EQ(wide->bannerBottom(), 32);
    EXPECT_EQ(wide->selectedSeriesLabel()->frame().x(), 12);
    // The unit begins to the right of the name, with a point allowed for rounding, and ends at the
    // right margin, 375 - 12 = 363.
    EXPECT_GT(wide->selectedSeriesUnitLabel()->frame().x(), wide->selectedSeriesLabel()->frame().maxX() - 1);
    EXPECT_EQ(wide->selectedSeriesUnitLabel()->frame().maxX(), 375 - 12);
    for (const auto& label : {wide->selectedSeriesLabel(), wide->selectedSeriesUnitLabel()}) {
        EXPECT_EQ(label->font()->pointSize(), 20);
        EXPECT_EQ(label->font()->weight(), UXFontWeight::Bold) << "the name and the unit both bold";
    }
}

TEST_F(QVInteractiveChartViewControllerTest, RightToLeftSwapsTheGroupsAndTheDateLabelSharesTheUnitsPlace) {
    // The direction belongs to the whole application, so it is put back as soon as the chart has
    // been laid out. Otherwise the charts made further down, and later tests, would be mirrored
    // too.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto mirrored = chart({{type()}}, 0x10 | 0x8);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    EXPECT_EQ(mirrored->selectedSeriesUnitLabel()->frame().x(), 12) << "unit at the left";
    EXPECT_EQ(mirrored->selectedPointDateLabel()->frame().x(), 12) << "the date label shares the unit's place";
    EXPECT_EQ(mirrored->selectedSeriesLabel()->frame().maxX(), 375 - 12) << "name at the right";
    // The date and the unit lie on the same spot, so only one of them may be opaque. Until
    // something is selected, that is the unit.
    EXPECT_EQ(mirrored->selectedPointDateLabel()->alpha(), 0);
    EXPECT_EQ(mirrored->selectedSeriesUnitLabel()->alpha(), 1);

    auto plain = chart({{type()}}, 0x10 | 0x8);
    EXPECT_EQ(plain->selectedPointDateLabel()->frame().y(), plain->selectedSeriesUnitLabel()->frame().y());
    // Transparent but not hidden: selecting a series brings the date label in through its alpha.
    EXPECT_FALSE(plain->selectedPointDateLabel()->isHidden());
    auto withoutDate = chart({{type()}}, 0x10);
    // Either way of keeping the label out of sight is accepted, hidden or without a frame.
    EXPECT_TRUE(withoutDate->selectedPointDateLabel()->isHidden() || same(withoutDate->selectedPointDateLabel()->frame(), {}));
}

// Empty state and header texts

TEST_F(QVInteractiveChartViewControllerTest, EmptyStacksShowTheCentredTextsBetweenDividersUntilATypeIsCharted) {
    // One stack with no types on it, which is not the same as having no stacks: the graph exists
    // but is hidden.
    auto empty = chart({{}});
    auto graphView = empty->primaryGraphViewController()->view();
    EXPECT_TRUE(graphView->isHidden());
    EXPECT_FALSE(empty->graphTopDividerView()->isHidden());
    EXPECT_FALSE(empty->graphBottomDividerView()->isHidden());
    // The texts are made by the empty state itself, so their presence is asserted before they are
    // read.
    ASSERT_TRUE(empty->dashboardEmptyHeader());
    EXPECT_EQ(empty->dashboardEmptyHeader()->text(), "No Data");
    EXPECT_EQ(empty->dashboardEmptyDescription()->text(), "There is no data to show for this range.");
    // With nothing charted, changing the scope would have no effect, so the control takes no
    // touches until a type arrives.
    EXPECT_FALSE(empty->timeScopeControl()->isUserInteractionEnabled());
    // The middle between the upper edge of the top divider and the lower edge of the bottom one.
    // Header and description are centred there as one block, not each for itself.
    const double m = (empty->graphTopDividerView()->frame().minY() + empty->graphBottomDividerView()->frame().maxY()) / 2;
    const GRRect header = empty->dashboardEmptyHeader()->frame(), description = empty->dashboardEmptyDescription()->frame();
    EXPECT_NEAR((header.minY() + description.maxY()) / 2, m, 1.0) << "the block is centred between the dividers";
    EXPECT_NEAR(header.minX() + header.width() / 2, 375 / 2.0, 1.0);
    EXPECT_NEAR(description.minY() - header.maxY(), 12, 2.0);
    EXPECT_LE(description.width(), 380);
    // The x position is a whole point, which is why the centring checks above allow a difference
    // of 1.
    EXPECT_EQ(header.x(), std::floor(header.x()));

    // Adding an overlay to an empty stack is enough to end the empty state. The two texts are
    // hidden and not thrown away, so they can come back below.
    empty->addOverlayDisplayTypeStackOffset(type(), 0);
    EXPECT_FALSE(graphView->isHidden());
    EXPECT_TRUE(empty->graphTopDividerView()->isHidden());
    EXPECT_TRUE(empty->dashboardEmptyHeader()->isHidden());
    EXPECT_TRUE(empty->dashboardEmptyDescription()->isHidden());
    EXPECT_TRUE(empty->timeScopeControl()->isUserInteractionEnabled());

    // An empty list is a valid replacement and leads back to the empty state, as long as the stack
    // itself remains.
    empty->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange({}, 0, false);
    EXPECT_TRUE(graphView->isHidden()) << "emptied again";
    EXPECT_FALSE(empty->dashboardEmptyHeader()->isHidden());
}

TEST_F(QVInteractiveChartViewControllerTest, HeaderTextsNeedOneDistinctNameAndUnit) {
    auto first = type(), second = type({.identifier = 902});
    // Two separate types with different identifiers but the same name and unit. The header goes by
    // distinct texts and not by the number of types, so it can still name them.
    auto sameKind = chart({{first, second}}, 0x10);
    EXPECT_EQ(sameKind->selectedSeriesLabel()->text(), "Lean Body Mass");
    EXPECT_FALSE(sameKind->selectedSeriesUnitLabel()->text().value_or("").empty());
    // Category 6 is the default of a test row. The colours are compared by description because two
    // equal colours may be different objects.
    EXPECT_EQ(sameKind->selectedSeriesLabel()->textColor()->description(),
              XJDisplayCategoryController::sharedInstance()->categoryWithID(6)->seriesColor()->description());

    auto other = type({.identifier = 903, .name = "Heart Rate", .category = 11, .objectType = "XJQuantityTypeIdentifierHeartRate",
                       .units = {"count/min"}});
    // The types are on different stacks, so the check for one distinct name and unit covers the
    // whole chart and not one stack.
    auto mixed = chart({{first}, {other}}, 0x10);
    EXPECT_FALSE(mixed->selectedSeriesLabel()->text()) << "left unset";
    EXPECT_FALSE(mixed->selectedSeriesUnitLabel()->text());

    auto hidden = chart({{first}}, 0x10 | QVInteractiveChartOptionHideDisplayName);
    // An empty text, where the mixed chart above has no text at all. Code reading the label has to
    // cope with both.
    EXPECT_EQ(hidden->selectedSeriesLabel()->text(), "");
}

// Observers

TEST_F(QVInteractiveChartViewControllerTest, ObserversAreAddedOnceCalledInOrderAndGoneOnesAreDropped) {
    auto made = chart({{type()}});
    std::vector<std::string> journal;
    auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>(), c = std::make_shared<Recorder>();
    a->name = "a", b->name = "b", c->name = "c";
    a->journal = b->journal = c->journal = &journal;
    made->addChartViewObserver(a);
    made->addChartViewObserver(b);
    // Added a second time. The journal below has a0 once and still in front, so the repeat neither
    // doubles the call nor moves the observer back.
    made->addChartViewObserver(a);
    made->addChartViewObserver(c);
    auto graph = graphOf(*made);
    // When the graph asks for a stack's series, the chart first lets its observers configure the
    // types. Calling this directly gives one round of calls without a layout.
    made->graphViewGraphSeriesForZoomStackOffset(*graph, zoomOf(*made), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"a0", "b0", "c0"}));

    journal.clear();
    // Ends b without removing it. The chart holds its observers weakly, so an observer may simply
    // go away, and the chart does not prolong its life.
    b.reset();
    made->graphViewGraphSeriesForZoomStackOffset(*graph, zoomOf(*made), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"a0", "c0"})) << "a gone observer is skipped";
    // Registered already, and added again after the list has lost an entry. The last check shows
    // that c is still called once.
    made->addChartViewObserver(c);
    made->removeChartViewObserver(a);
    journal.clear();
    made->graphViewGraphSeriesForZoomStackOffset(*graph, zoomOf(*made), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"c0"}));
}

// Stacks and series

TEST_F(QVInteractiveChartViewControllerTest, SeriesExistForTheOfferedScopesOnly) {
    auto lean = type();
    // 0x80 adds scope 4 and 0x100 takes away the year, which leaves 4, 3, 2 and 1.
    auto made = chart({{lean}}, 0x80 | 0x100);
    const auto colour = XJDisplayCategoryController::sharedInstance()->categoryWithID(6)->seriesColor();
    // Collects the addresses, so a series shared by two scopes would make the set smaller than 4.
    std::set<const XJGraphSeries*> distinct;
    for (XJTimeScope scope : {4, 3, 2, 1}) {
        auto series = made->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, scope, 0);
        ASSERT_TRUE(series) << scope;
        distinct.insert(series.get());
    }
    EXPECT_EQ(distinct.size(), 4u) << "one series per scope";
    // Asking for a scope that is not offered gives null, so callers have to check the result.
    EXPECT_FALSE(made->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, XJTimeScopeYear, 0));
    auto configuration = made->_configurationForDisplayType(lean);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->tintColor()->description(), colour->description());
    // Scopes are listed from the highest number down to the year, and 0x80 puts 4 in front without
    // changing the rest.
    EXPECT_EQ(QVInteractiveChartViewController::_timeScopesWithOptions(0), (std::vector<XJTimeScope>{3, 2, 1, 0}));
    EXPECT_EQ(QVInteractiveChartViewController::_timeScopesWithOptions(0x80), (std::vector<XJTimeScope>{4, 3, 2, 1, 0}));

    // Chart style 0 at the year: the platform has no standard series there.
    auto partial = type({.identifier = 904, .styles = {0, 3, 3, 3, 3}});
    auto gaps = chart({{partial}});
    EXPECT_FALSE(gaps->graphSeriesForDisplayTypeTimeScopeStackOffset(partial, XJTimeScopeYear, 0));
    // The gap is limited to the year: the week, with style 3, has its series as usual.
    EXPECT_TRUE(gaps->graphSeriesForDisplayTypeTimeScopeStackOffset(partial, XJTimeScopeWeek, 0));
}

TEST_F(QVInteractiveChartViewControllerTest, ACustomTypeIsChartedWithItsOwnSeriesAtEveryScopeWithoutTint) {
    // This type brings its own series, so the chart has nothing to build for it.
    auto series = XJLineSeries::init();
    auto custom = QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
        series, "Made up", "units", XJInteractiveChartDataFormatter::init(), 0);
    auto made = chart({{custom}}, 0x80);
    // The very same object at all five scopes, unlike a registry type, which gets a separate
    // series for each. A change made to it at one scope therefore shows at the others.
    for (XJTimeScope scope : {4, 3, 2, 1, 0}) EXPECT_EQ(made->graphSeriesForDisplayTypeTimeScopeStackOffset(custom, scope, 0), series);
    // A registry type is tinted with its category's colour. Here the look is left to the series
    // that was handed in.
    EXPECT_FALSE(made->_configurationForDisplayType(custom)->tintColor());
}

TEST_F(QVInteractiveChartViewControllerTest, HorizontalSectionsCountStackedStylesOnly) {
    // Pairs of a chart style and the number of sections that one type of that style takes. Two
    // types are passed in below, so style 5 is expected to give 2 * 1 = 2 and style 8 gives 0.
    const std::vector<std::pair<int64_t, int64_t>> styles{{5, 1}, {6, 1}, {7, 1}, {9, 1}, {8, 0}, {1, 0}, {3, 0}};
    for (auto [style, expected] : styles) {
        // The style is repeated for all five scopes, so it makes no difference that the call asks
        // about scope 2.
        auto t = type({.styles = {style, style, style, style, style}});
        EXPECT_EQ(QVInteractiveChartViewController::_numHorizontalDisplayTypesForTimeScopeDisplayTypes(2, {t, t}), 2 * expected) << style;
    }
}

TEST_F(QVInteractiveChartViewControllerTest, OverlaysReloadAndAutoscaleEvenWhenNeverAdded) {
    auto lean = type();
    auto made = chart({{lean}});
    auto graph = graphOf(*made);
    const int64_t reloads = graph->_seriesReloadCount(), scales = graph->autoscaleCount();
    // This type was not on the stack. Removing it still counts as a change of overlays, but must
    // leave the types as they are.
    made->removeOverlayDisplayTypeStackOffset(type({.identifier = 905}), 0);
    layOut(*made, {375, 600});
    // One more, counting the removal and the layout pass together, so the pass does not reload a
    // second time.
    EXPECT_EQ(graph->_seriesReloadCount(), reloads + 1);
    EXPECT_EQ(graph->autoscaleCount(), scales + 1);
    EXPECT_EQ(made->currentDisplayTypesForStackOffset(0).size(), 1u);

    auto overlay = type({.identifier = 906});
    made->addOverlayDisplayTypeStackOffset(overlay, 0);
    EXPECT_EQ(made->currentDisplayTypesForStackOffset(0).size(), 2u);
    made->removeOverlayDisplayTypeStackOffset(overlay, 0);
    // Only the overlay goes; the type the chart was made with stays in its place.
    EXPECT_EQ(made->currentDisplayTypesForStackOffset(0), (std::vector<XJDisplayTypeRef>{lean}));
    // Replacing drops the lean type as well, where adding an overlay would have kept it.
    made->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange({overlay}, 0, true);
    EXPECT_EQ(made->currentDisplayTypesForStackOffset(0), (std::vector<XJDisplayTypeRef>{overlay}));
    // State 0 means that no series is selected; selecting one makes it 1.
    EXPECT_EQ(made->displayState(), 0);
}

TEST_F(QVInteractiveChartViewControllerTest, TheSecondStackIsServedOnlyByTheSecondManager) {
    auto top = type(), bottom = type({.identifier = 907});
    auto made = chart({{top}, {bottom}});
    auto graph = graphOf(*made);
    EXPECT_EQ(made->stackCountForGraphView(*graph), 2);
    // The graph asks per stack, and for offset 1 it must get the bottom type's series alone, or
    // the top one would be drawn twice.
    auto second = made->graphViewGraphSeriesForZoomStackOffset(*graph, zoomOf(*made), 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front(), made->graphSeriesForDisplayTypeTimeScopeStackOffset(bottom, zoomOf(*made), 1));
    // A type is looked up only on the stack that is named. The top type does have a series, but at
    // offset 0.
    EXPECT_FALSE(made->graphSeriesForDisplayTypeTimeScopeStackOffset(top, zoomOf(*made), 1));
    // Two stacks have offsets 0 and 1. An offset past the end is a programming error and throws;
    // it does not pass for an empty stack.
    EXPECT_THROW(made->currentDisplayTypesForStackOffset(2), KQException);
}

// Unit changes

struct UnitlessRule : XJAxisScalingRule, XJInteractiveChartsAxisScalingRule {
    // The chart has to ask this before it hands over a unit. The test checks that unit() stays
    // unset on a rule that answers false.
    bool respondsToSetUnit() const override { return false; }
    XJValueRangeRef yAxisRangeForDataRange(std::optional<std::pair<double, double>>, XJTimeScope) const override { return nullptr; }
};

struct CountingSource : XJGraphSeriesDataSource {
    // Counts the calls, so a test can tell one drop of the caches per notification from none or
    // several.
    int64_t invalidations = 0;
    void invalidateCache() override { ++invalidations; }
};

TEST_F(QVInteractiveChartViewControllerTest, AUnitChangeReachesOnlyRulesThatTakeAUnitAndAlwaysDropsCaches) {
    auto lean = type();
    auto flow = type({.identifier = 908, .name = "Menstruation", .category = 3, .objectType = "XJCategoryTypeIdentifierMenstrualFlow",
                      .kind = "category"});
    // Has the same object type as the lean type, since both use the default row. A change of that
    // type's unit therefore concerns this one too, and only its rule keeps the unit away.
    auto unitless = type({.identifier = 909});
    auto made = chart({{lean, flow, unitless}});
    const XJTimeScope scope = zoomOf(*made);
    auto leanRule = std::dynamic_pointer_cast<XJNumericMinimumRangeAxisScalingRule>(
        made->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, scope, 0)->axisScalingRule());
    ASSERT_TRUE(leanRule);
    // Cleared so that a unit found later must have come with the notification.
    leanRule->setUnit(nullptr);
    auto refusing = std::shared_ptr<UnitlessRule>(new UnitlessRule());
    made->graphSeriesForDisplayTypeTimeScopeStackOffset(unitless, scope, 0)->setAxisScalingRule(refusing);
    auto flowSeries = made->graphSeriesForDisplayTypeTimeScopeStackOffset(flow, scope, 0);
    // This rule is able to take a unit. If it stays without one, the reason is that the type it
    // belongs to is a category and not a quantity.
    auto flowRule = XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(5);
    flowSeries->setAxisScalingRule(flowRule);
    auto counting = std::make_shared<CountingSource>();
    // Stands in for the lean series' own source, so the chart's call to drop caches ends up in the
    // counter.
    made->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, scope, 0)->setDataSource(counting);
    layOut(*made, {375, 600});

    // Posts the app-wide notification with the changed types in an array under one key, then runs
    // the queued work, so that the effects can be checked right after the call.
    auto post = [&](std::vector<XJObjectTypeRef> types) {
        KQArray changed;
        for (const auto& t : types) changed.add(KQValue(std::const_pointer_cast<XJObjectType>(t)));
        KQNotificationCenter::defaultCenter().postNotificationName(XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr,
                                                                   KQDictionary{{XJUnitPreferenceControllerUnitPreferenceChangedKey, changed}});
        runUntilIdle();
    };
    // Finishes what the new sources and rules have set off, so that an autoscale counted from here
    // on belongs to the notification.
    runUntilIdle();
    const int64_t scales = graphOf(*made)->autoscaleCount();
    post({lean->objectType(), flow->objectType()});
    EXPECT_TRUE(leanRule->unit()) << "a quantity type's rule learns the unit";
    EXPECT_FALSE(refusing->unit()) << "a rule without setUnit is left alone";
    EXPECT_FALSE(flowRule->unit()) << "a category type's rules are left alone";
    // One notification drops the caches once, although it names two types that are both on the
    // chart.
    EXPECT_EQ(counting->invalidations, 1);
    EXPECT_GT(graphOf(*made)->autoscaleCount(), scales);

    leanRule->setUnit(nullptr);
    // Heart rate is not on this chart, so no rule may change, yet the count of dropped caches goes
    // from 1 to 2.
    post({XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate)});
    EXPECT_FALSE(leanRule->unit()) << "a type the chart does not show changes no rule";
    EXPECT_EQ(counting->invalidations, 2) << "caches still dropped";
}

// Time scopes

TEST_F(QVInteractiveChartViewControllerTest, DefaultScopeFollowsTheAppWideScopeWithinTheOfferedOnes) {
    struct Case {
        QVInteractiveChartOptions options;
        XJTimeScope appWide, expected;
    };
    // Two rows ask for a scope that is not offered. With 0x180 the offered ones are 4, 3, 2 and 1,
    // and asking for 0 gives 1; with 0 they are 3, 2, 1 and 0, and asking for 4 gives 0, not the
    // nearer 3. In both the result is the last one in the offered list. In the other rows the
    // app-wide scope is offered and is taken as it is.
    for (const auto& c : std::vector<Case>{{0x80, 2, 2}, {0x180, 0, 1}, {0, 4, 0}, {0x80, 4, 4}, {0, 3, 3}}) {
        // Set before the chart is made, because the chart takes its first scope from here.
        profile->selectedTimeScopeController()->setSelectedTimeScope(c.appWide);
        auto made = chart({{type()}}, c.options);
        EXPECT_EQ(zoomOf(*made), c.expected) << c.options << " " << c.appWide;
        EXPECT_EQ(made->timeScopeControl()->selectedTimeScope(), c.expected);
    }
    // The rule needs at least one scope to choose from. Failed assertions are turned into
    // exceptions here so that the empty list can be tested.
    setAssertionsThrow(true);
    EXPECT_THROW(QVInteractiveChartViewController::_timeScopeForTimeScopeAvailableTimeScopes(2, {}), KQException);
}

TEST_F(QVInteractiveChartViewControllerTest, AFixedRangePinsEveryRangeToTheScopeCentredOnItsMiddle) {
    // Exactly one day long, with its middle at 2.5 days before now, the centre of the ranges
    // expected below.
    const auto range = QVTestDateRange(kNow - 3 * kDay, kNow - 2 * kDay);
    auto made = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptionsFixedRange({type()}, profile, {}, 0, range);
    layOut(*made, {375, 600});
    const XJTimeScope scope = zoomOf(*made);
    EXPECT_EQ(scope, XJTimeScopeDay);
    auto graph = graphOf(*made);
    // A range that fills the scope's width gets a twentieth to spare at each end, so its end points show whole.
    const double c = std::max(XJGraphZoomLevelConfiguration::configurationForZoomLevel(scope)->canonicalSize(), 1.1 * kDay);
    const auto expected = QVTestDateRange(kNow - 2.5 * kDay - c / 2, kNow - 2.5 * kDay + c / 2);
    // The axis, the cadence range and the active range are all the same, which leaves nothing to
    // scroll to.
    EXPECT_TRUE(graph->effectiveAxisRange()->isEqual(*expected));
    EXPECT_TRUE(graph->effectiveVisibleRangeCadence()->isEqual(*expected));
    EXPECT_TRUE(graph->effectiveVisibleRangeActive()->isEqual(*expected));
    // The width may differ from the scope's own, as worked out above, so the graph must not derive
    // its content width from the scope.
    EXPECT_FALSE(graph->contentWidthFromTimeScope());
}

TEST_F(QVInteractiveChartViewControllerTest, ScopeChangesZoomAndFadeOverAQuarterSecond) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto made = chart({{type()}});
    // The scale that the old graph ends at and the one that the new graph starts from, for a
    // change to the given scope.
    struct Case {
        XJTimeScope to;
        double oldEnd, newStart;
    };
    // From week to day the picture seems to come closer: the old graph grows to 1.1 while it fades
    // and the new one starts at 0.9. The way back to the week uses the same numbers the other way
    // round.
    for (const auto& c : std::vector<Case>{{XJTimeScopeDay, 1.1, 0.9}, {XJTimeScopeWeek, 0.9, 1.1}}) {
        // Fetched before the change, since the chart gets a new graph controller and the old view
        // could not be reached through it afterwards.
        auto oldView = made->primaryGraphViewController()->view();
        // Forgets earlier animations, so the single record expected below belongs to this change.
        UXAnimationTesting::clearRecords();
        made->selectTimeScope(c.to);
        auto newView = made->primaryGraphViewController()->view();
        ASSERT_NE(oldView, newView);
        auto records = UXAnimationTesting::recordsChanging(*newView, "transform");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records.front().duration, 0.25);
        // The transform's a is the horizontal scale.
        EXPECT_EQ(std::get<GRAffineTransform>(records.front().changeOf(*newView, "transform")->from).a, c.newStart);
        EXPECT_EQ(std::get<GRAffineTransform>(records.front().changeOf(*oldView, "transform")->to).a, c.oldEnd);
        EXPECT_EQ(std::get<double>(records.front().changeOf(*oldView, "alpha")->to), 0);
        // The old view stays in place while it fades, and is taken out by the work that runs when
        // the animation is over.
        runUntilIdle();
        EXPECT_FALSE(oldView->superview()) << "the old graph leaves once the change ends";
        EXPECT_EQ(profile->selectedTimeScopeController()->selectedTimeScope(), c.to);
    }
}

TEST_F(QVInteractiveChartViewControllerTest, ChoosingTheShownScopeStoresItAndReplacesNothing) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto made = chart({{type()}});
    auto before = made->primaryGraphViewController();
    // Moves the app-wide scope away while this chart goes on showing the week, so that the two
    // differ.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeMonth);
    made->timeScopeControl()->setSelectedTimeScope(XJTimeScopeWeek);
    // Setting the control's value is not enough; the chart acts on the event, which here stands
    // for the user's tap.
    made->timeScopeControl()->sendActionsForControlEvents(UXControlEvents::ValueChanged);
    EXPECT_EQ(made->primaryGraphViewController(), before);
    // Without storing it, the app-wide scope would stay at month although the user has just chosen
    // week.
    EXPECT_EQ(profile->selectedTimeScopeController()->selectedTimeScope(), XJTimeScopeWeek);
}

TEST_F(QVInteractiveChartViewControllerTest, TheAnchorOfAScopeChange) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto lean = type();
    lean->range = QVTestDateRange(kNow - 100 * kDay, kNow);
    const auto& calendar = *profile->dateCache()->calendar();
    // Works out the day range expected around a date with the profile's own calendar, so each case
    // below only has to name its anchor.
    auto dayOf = [&](const KQDate& at) {
        return XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScopeDay, at, 3, nullptr, calendar,
                                                                            calendar.firstWeekday(), 0);
    };
    // Showing the current week: no anchor, so the day of now.
    auto current = chart({{lean}});
    current->selectTimeScope(XJTimeScopeDay);
    EXPECT_TRUE(graphOf(*current)->effectiveVisibleRangeCadence()->isEqual(*dayOf(KQDate::now())));

    // Showing an older week: its middle.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    // Made after the scope was put back to week, because the change to day above was stored
    // app-wide and the new chart would open at it.
    auto older = chart({{lean}});
    KQDate start, end;
    ASSERT_TRUE(XJValueRangeDates(graphOf(*older)->effectiveVisibleRangeCadence(), start, end));
    older->currentTimeViewDidTapOnPreviousTimeButton(*older->currentTimeView());
    older->currentTimeViewDidTapOnPreviousTimeButton(*older->currentTimeView());
    KQDate twoBackStart, twoBackEnd;
    ASSERT_TRUE(XJValueRangeDates(graphOf(*older)->effectiveVisibleRangeCadence(), twoBackStart, twoBackEnd));
    EXPECT_EQ(start.timeIntervalSinceDate(twoBackStart), 14 * kDay) << "each step moves one week";
    // From here on the two dates are the ends of the week two steps back, whose middle is the
    // anchor.
    start = twoBackStart, end = twoBackEnd;
    older->selectTimeScope(XJTimeScopeDay);
    EXPECT_TRUE(graphOf(*older)->effectiveVisibleRangeCadence()->isEqual(*dayOf(XJUIMidDate(start, end))));

    // A point selected: the lollipop's first date.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto selected = chart({{lean}});
    // 40 days back is far outside the week on screen, so a day found there can only come from the
    // selected point, neither from the visible range nor from now.
    const KQDate touched(kNow - 40 * kDay);
    // The user info is needed: a point without it does not bring up the lollipop, and there would
    // be no date to anchor on.
    auto point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(touched), KQValue(3.0), XJInteractiveChartSinglePointData::init());
    selected->graphViewDidUpdateSelectedPoint(*graphOf(*selected), {{nullptr, point, {10, 10}, 0}});
    ASSERT_TRUE(selected->lollipopController()->isVisible());
    selected->selectTimeScope(XJTimeScopeDay);
    EXPECT_TRUE(graphOf(*selected)->effectiveVisibleRangeCadence()->isEqual(*dayOf(touched)))
        << graphOf(*selected)->effectiveVisibleRangeCadence()->description() << " vs " << dayOf(touched)->description();
}

// Following the data

TEST_F(QVInteractiveChartViewControllerTest, TheFirstUpdateKeepsTheInitialDateAndLaterOnesJumpToRecentData) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto lean = type();
    // The data ended 150 days ago. The initial date below lies 20 days after its start, so it
    // falls inside the data but far from its recent end.
    lean->range = QVTestDateRange(kNow - 200 * kDay, kNow - 150 * kDay);
    const KQDate initial(kNow - 180 * kDay);
    auto made = chart({{lean}}, 0, KQValue(initial));
    // Both ends count as inside. A visible range that does not hold two dates gives false.
    auto contains = [&](const KQDate& date) {
        KQDate start, end;
        return XJValueRangeDates(graphOf(*made)->effectiveVisibleRangeCadence(), start, end) && date.timeIntervalSinceDate(start) >= 0 &&
               date.timeIntervalSinceDate(end) <= 0;
    };
    EXPECT_TRUE(contains(initial));
    auto& dates = *profile->sampleTypeDateRangeController();
    // Date ranges may already have arrived while the chart was being built. Setting the count back
    // makes the next call the first update again.
    made->setSampleDateRangeUpdateCount(0);
    made->sampleTypeDateRangeControllerDidUpdateDateRanges(dates, {});
    EXPECT_TRUE(contains(initial)) << "the first update opens at the initial date";

    // Later: the visible week still overlaps the data, so the place is kept.
    made->sampleTypeDateRangeControllerDidUpdateDateRanges(dates, {});
    EXPECT_TRUE(contains(initial));
    EXPECT_TRUE(contains(initial));

    // The data moves away from what is shown: jump to its most recent end, not after now.
    lean->range = QVTestDateRange(kNow - 20 * kDay, kNow + 10 * kDay);
    auto future = type({.identifier = 910});
    future->range = QVTestDateRange(kNow - 30 * kDay, kNow - 25 * kDay);
    // Replaced without resetting the date range, so the chart still shows the week around 180 days
    // ago, which does not overlap data from 30 to 25 days ago.
    made->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange({future}, 0, false);
    made->sampleTypeDateRangeControllerDidUpdateDateRanges(dates, {});
    // 25 days ago is where the new data ends, so the jump goes to its latest part and not to its
    // start.
    EXPECT_TRUE(contains(KQDate(kNow - 25 * kDay)));
    KQDate axisStart, axisEnd;
    ASSERT_TRUE(XJValueRangeDates(graphOf(*made)->effectiveAxisRange(), axisStart, axisEnd));
    // The axis reaches today although the data stopped 25 days earlier, so the user can still
    // scroll up to now.
    EXPECT_GE(axisEnd.timeIntervalSinceDate(KQDate::now()), 0) << "today belongs to the axis from the second update on";
}

// Date selector row

TEST_F(QVInteractiveChartViewControllerTest, SteppingMovesOneCadenceRangeAndTheRowEnablesWhatIsReachable) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto lean = type();
    // Data reaches back 60 days, so there are earlier weeks to step to but nothing after the
    // current one.
    lean->range = QVTestDateRange(kNow - 60 * kDay, kNow);
    auto made = chart({{lean}});
    auto graph = graphOf(*made);
    auto row = made->currentTimeView();
    // Called directly, so the row is brought up to date with the graph before its buttons are
    // checked.
    made->_setDateSelectorToVisibleRange();
    EXPECT_TRUE(row->previousTimeButtonAcceptsTaps());
    EXPECT_FALSE(row->nextTimeButtonAcceptsTaps()) << "nothing later than this week";
    EXPECT_FALSE(row->currentTimeString().empty());

    KQDate s, e;
    ASSERT_TRUE(XJValueRangeDates(graph->effectiveVisibleRangeCadence(), s, e));
    made->currentTimeViewDidTapOnPreviousTimeButton(*row);
    KQDate ps, pe;
    ASSERT_TRUE(XJValueRangeDates(graph->effectiveVisibleRangeActive(), ps, pe));
    // The week before ends at the very moment where the shown one starts, so stepping neither
    // skips time nor shows any twice.
    EXPECT_EQ(pe.timeIntervalSinceReferenceDate(), s.timeIntervalSinceReferenceDate()) << "the week before";
    // A step keeps the length of the range and moves it as a whole.
    EXPECT_EQ(pe.timeIntervalSinceDate(ps), e.timeIntervalSinceDate(s));

    // The axis holds nothing earlier: previous off. The whole axis visible: the row is off.
    const auto cadence = graph->effectiveVisibleRangeCadence();
    // The axis starts exactly where the visible week does and goes on 30 days past now, so only
    // the way forward is open.
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(
        XJValueRange::valueRangeWithMinValueMaxValue(cadence->minValue(), KQValue(KQDate(kNow + 30 * kDay))), cadence, cadence);
    made->_setDateSelectorToVisibleRange();
    EXPECT_FALSE(row->previousTimeButton()->isEnabled());
    EXPECT_TRUE(row->nextTimeButton()->isEnabled());
    // Now the axis is no longer than what is shown. With neither direction open the whole row is
    // switched off, the button in the middle included.
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(cadence, cadence, cadence);
    made->_setDateSelectorToVisibleRange();
    EXPECT_TRUE(row->disableControls());
    EXPECT_FALSE(row->currentTimeButton()->isEnabled());
}

TEST_F(QVInteractiveChartViewControllerTest, TheYAxisTapScrollsToNowAndTheMonthViewJumpsAndDismisses) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeDay);
    auto lean = type();
    lean->range = QVTestDateRange(kNow - 60 * kDay, kNow);
    auto window = UXWindow::init();
    // Opens 30 days back, so the tap has to move the chart for the check to pass.
    auto made = chart({{lean}}, 0, KQValue(KQDate(kNow - 30 * kDay)));
    // The month view is presented from the chart, so the chart is put into a window first.
    window->setRootViewController(made);
    auto graph = graphOf(*made);
    XJGraphViewTesting::tapYAxis(*graph);
    KQDate s, e;
    ASSERT_TRUE(XJValueRangeDates(graph->effectiveVisibleRangeActive(), s, e));
    // The active range must contain now, with one second allowed at its end.
    EXPECT_LE(s.timeIntervalSinceReferenceDate(), kNow);
    EXPECT_GE(e.timeIntervalSinceReferenceDate(), kNow - 1);

    KQDate cs, ce;
    // Read before the tap, since the month view has to open at the start of this range.
    ASSERT_TRUE(XJValueRangeDates(graph->effectiveVisibleRangeCadence(), cs, ce));
    made->currentTimeViewDidTapOnDateSelector(*made->currentTimeView());
    // The presentation finishes in queued work, so the presented controller is looked up only
    // after an idle run.
    runUntilIdle();
    auto navigation = kq::as<XJNavigationController>(made->presentedViewController());
    ASSERT_TRUE(navigation);
    auto month = kq::as<QVInteractiveChartsMonthViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(month);
    EXPECT_EQ(month->sampleType(), lean->sampleType());
    EXPECT_EQ(month->currentDate().timeIntervalSinceReferenceDate(), cs.timeIntervalSinceReferenceDate()) << "opened at the cadence start";
    EXPECT_EQ(month->sampleColor()->description(), made->calendarDaySamplePresentColor()->description());
    // The chart has several base classes, and a pointer to each can have a different address. The
    // cast picks the delegate part, so that like is compared with like.
    EXPECT_EQ(month->delegate().get(), static_cast<QVTodayMonthViewControllerDelegate*>(made.get()));

    const KQDate chosen(kNow - 10 * kDay);
    // The call the month view makes when a day is picked. It has two effects: the graph moves so
    // that the day is visible, and the month view is dismissed.
    made->monthViewControllerDidSelectDate(*month, chosen);
    runUntilIdle();
    ASSERT_TRUE(XJValueRangeDates(graph->effectiveVisibleRangeActive(), s, e));
    EXPECT_LE(s.timeIntervalSinceDate(chosen), 0);
    EXPECT_GE(e.timeIntervalSinceDate(chosen), 0);
    EXPECT_FALSE(made->presentedViewController());
}

// Visible-range changes

TEST_F(QVInteractiveChartViewControllerTest, UserScrollsAreThrottledButTheLastSkippedOneIsHandledWhenTheWindowEnds) {
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto lean = type();
    // 400 days of data, so five steps of a day back do not run into the start of the axis, where a
    // scroll might be cut short.
    lean->range = QVTestDateRange(kNow - 400 * kDay, kNow);
    auto made = chart({{lean}});
    auto recorder = std::make_shared<Recorder>();
    made->addChartViewObserver(recorder);
    auto graph = graphOf(*made);
    auto row = made->currentTimeView();
    // Formats whatever range is active when it is called, so the same helper serves for the first
    // step and for the end.
    auto rangeText = [&] { return made->stringForValueRangeTimeScope(graph->effectiveVisibleRangeActive(), XJTimeScopeWeek).value(); };

    made->graphViewDidUpdateVisibleValueRangeChangeContext(*graph, graph->effectiveVisibleRangeActive(), 0);
    EXPECT_TRUE(recorder->contexts.empty()) << "context 0 is ignored";

    // Five steps 0.1 s apart: the first is handled, the rest fall in its window.
    for (int i = 0; i < 5; ++i) {
        // A negative distance scrolls towards earlier dates, here by one day each time.
        graph->_scrollActiveRangeBy(-kDay, XJGraphViewChangeContextUserScrolling);
        // Only the first step is compared straight away. The following ones leave the row behind
        // the graph until the window is over.
        if (i == 0) {
            EXPECT_EQ(row->currentTimeString(), rangeText());
        }
        advance(0.1);
    }
    // Context 1 five times, one for each step. The throttle holds back the chart's own row and not
    // the calls to observers.
    EXPECT_EQ(recorder->contexts, (std::vector<int64_t>(5, 1))) << "observers hear every change";
    // Together with the five waits in the loop this is 0.6 seconds after the first step, enough
    // for the window to close and the skipped range to be handled.
    advance(0.1);
    EXPECT_FALSE(made->_hasPendingThrottledVisibleRangeChange());
    EXPECT_EQ(row->currentTimeString(), rangeText()) << "the last range is shown once the window ends";
}

TEST_F(QVInteractiveChartViewControllerTest, ABurstOfScrollEndsAutoscalesOnceAndNeverWithTheNoAutoscaleOption) {
    for (QVInteractiveChartOptions options : {QVInteractiveChartOptions(0), QVInteractiveChartOptionNoAutomaticAutoscale}) {
        auto made = chart({{type()}}, options);
        auto recorder = std::make_shared<Recorder>();
        made->addChartViewObserver(recorder);
        auto graph = graphOf(*made);
        runUntilIdle();
        const int64_t before = graph->autoscaleCount();
        // Three ends 0.1 seconds apart, each of them putting the autoscale off again. When the
        // loop is over, 0.1 of the 0.2 seconds since the last end have passed.
        for (int i = 0; i < 3; ++i) {
            made->graphViewDidFinishUserScrollingToValueRange(*graph, graph->effectiveVisibleRangeActive());
            advance(0.1);
        }
        // Observers get the end of a scroll as context 2, once for each end, with either option;
        // only the autoscale is gathered into one.
        EXPECT_EQ(recorder->contexts, (std::vector<int64_t>(3, 2)));
        EXPECT_EQ(graph->autoscaleCount(), before) << "none before 0.2 s after the last";
        // 0.1 + 0.25 = 0.35 seconds after the last end, past the 0.2 the autoscale waits for.
        advance(0.25);
        // One autoscale for three ends, or none at all with the option.
        EXPECT_EQ(graph->autoscaleCount(), before + (options ? 0 : 1)) << options;
        EXPECT_EQ(made->delayedAutoscaleRequestCount(), 0);
        EXPECT_EQ(made->delayedAutoscaleActualCount(), 0);
        // Called directly, without the delay. The option stops this way as well, so the count
        // stays where it was; without the option it reaches before + 2.
        made->_automaticAutoScale();
        EXPECT_EQ(graph->autoscaleCount(), before + (options ? 0 : 2));
    }
}

TEST_F(QVInteractiveChartViewControllerTest, NewDataAutoscalesAndTellsObserversWithTheActiveRange) {
    auto made = chart({{type()}});
    auto recorder = std::make_shared<Recorder>();
    made->addChartViewObserver(recorder);
    auto graph = graphOf(*made);
    const int64_t before = graph->autoscaleCount();
    // The last argument says whether new data arrived. With false, nothing is passed on to
    // observers.
    made->graphViewDidUpdateSeriesNewDataArrived(*graph, nullptr, false);
    EXPECT_EQ(recorder->newData, 0);
    made->graphViewDidUpdateSeriesNewDataArrived(*graph, nullptr, true);
    EXPECT_EQ(recorder->newData, 1);
    // One autoscale after two calls, so the call without new data did not scale either.
    EXPECT_EQ(graph->autoscaleCount(), before + 1);
    made->selectTimeScope(XJTimeScopeDay);
    EXPECT_FALSE(recorder->zooms.empty()) << "the new date graph reports the zoom change";
}

// A second chart of a type reads the blocks the first one fetched: no new data
// arrives, so only its own first layout can scale its y axis.
TEST_F(QVInteractiveChartViewControllerTest, AChartOverCachedBlocksScalesItsYAxisOnceLaidOut) {
    auto lean = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierLeanBodyMass);
    // The date is worked out from the value: 60 kg lies (60 - 59) / 10 = 0.1 day before now and 70
    // kg lies 1.1 days before it.
    std::vector<XJObjectRef> samples;
    // A day apart: the week scope charts a point a day.
    for (double value : {60.0, 70.0})
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            lean, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), value), KQDate(kNow - (value - 59) / 10 * kDay),
            KQDate(kNow - (value - 59) / 10 * kDay)));
    store->saveObjectsWithCompletion(samples, nullptr);
    runUntilIdle();
    // Makes a new type and a new chart each time, on the same profile. What the first chart
    // fetched is therefore there for the later ones.
    auto opened = [&](QVInteractiveChartOptions options) {
        auto charted = type();
        charted->range = QVTestDateRange(kNow - kDay, kNow);
        auto made = chart({{charted}}, options, KQValue(KQDate(kNow)));
        runUntilIdle();
        return made;
    };
    auto first = opened(0);
    // Asserted first, because the charts below show something only if this one has fetched the
    // blocks.
    ASSERT_TRUE(graphOf(*first)->primarySeries()->yAxisRange()) << "the fetch's new data scaled the first chart";
    for (QVInteractiveChartOptions options : {QVInteractiveChartOptions(0), QVInteractiveChartOptionNoAutomaticAutoscale}) {
        auto again = opened(options);
        auto graph = graphOf(*again);
        const GRRect plot = graph->plotRectForStackOffset(0);
        // A set, so points at the same height count once. Its size tells whether the axis was
        // scaled.
        std::set<double> heights;
        for (const auto& coordinate : graph->coordinatesForSeriesInRectScale(graph->primarySeries(), plot, 1)) {
            heights.insert(coordinate.screenPoint.y);
            EXPECT_TRUE(coordinate.screenPoint.y >= plot.y() && coordinate.screenPoint.y <= plot.y() + plot.height())
                << coordinate.screenPoint.y << " outside the plot " << str(plot);
        }
        // On a scaled axis 60 and 70 kg get two heights. With automatic scaling off the axis stays
        // unscaled and both points share one.
        EXPECT_EQ(heights.size(), options ? 1u : 2u) << "points placed by value, not on the middle line; option " << options;
    }
}

// Selection

TEST_F(QVInteractiveChartViewControllerTest, OnlyContextsWithUserInfoShowOrMoveTheLollipop) {
    auto made = chart({{type()}});
    auto graph = graphOf(*made);
    auto lollipop = made->lollipopController();
    // A point without user info, the kind that the chart must pass over both when it would show
    // the lollipop and when it would move it.
    auto bare = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow - kDay)), KQValue(1.0));
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, bare, {5, 5}, 0}});
    EXPECT_FALSE(lollipop->isVisible());

    auto first = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow - kDay)), KQValue(1.0),
                                                                   XJInteractiveChartSinglePointData::init());
    auto second = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow - 2 * kDay)), KQValue(2.0),
                                                                    XJInteractiveChartSinglePointData::init());
    EXPECT_EQ(made->currentTimeView()->alpha(), 1);
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, first, {5, 5}, 0}});
    EXPECT_TRUE(lollipop->isVisible());
    EXPECT_EQ(made->currentTimeView()->alpha(), 0) << "the annotation takes the date row's place";
    EXPECT_EQ(lollipop->firstLollipopDate()->timeIntervalSinceReferenceDate(), kNow - kDay);
    // Sent while the lollipop is up. It neither moves the lollipop nor takes it away, so the first
    // date stays.
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, bare, {9, 9}, 0}});
    EXPECT_EQ(lollipop->firstLollipopDate()->timeIntervalSinceReferenceDate(), kNow - kDay) << "not moved";
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, second, {9, 9}, 0}});
    EXPECT_EQ(lollipop->firstLollipopDate()->timeIntervalSinceReferenceDate(), kNow - 2 * kDay);
    auto standard = std::dynamic_pointer_cast<XJInteractiveChartAnnotationViewDataSource>(made->annotationDataSource());
    ASSERT_TRUE(standard);
    // Four points were sent and two had user info. The bare ones do not reach the data source, so
    // the count is 2.
    EXPECT_EQ(standard->updateCount(), 2) << "the data source is updated before every show and move";
    made->graphViewDidEndSelection(*graph);
    EXPECT_FALSE(lollipop->isVisible());
    EXPECT_EQ(made->currentTimeView()->alpha(), 1) << "and gives it back";
    made->graphViewDidUpdateLegendViewsWithTopLegendFrame(*graph, {0, 4, 100, 20});
    // The length reaches the lower edge of the top legend: its y of 4 plus its height of 20.
    EXPECT_EQ(made->lollipopExtensionLength(), 24);
    // The annotation ends where the graph's value labels start.
    const GRRect graphFrame = graph->convertRectToView(graph->bounds(), made->view().get());
    // Asserted because with no width for the axis the limit would equal the graph's edge and the
    // check below would say little.
    ASSERT_GT(graph->yAxisWidth(), 0);
    EXPECT_EQ(made->lollipopTrailingLimit(), std::optional<double>(graphFrame.maxX() - graph->yAxisWidth()));
}

TEST_F(QVInteractiveChartViewControllerTest, OneTypeLendsItsColourAndTwoFallBackToTheKeyColour) {
    auto lean = type();
    auto one = chart({{lean}});
    const auto colour = XJDisplayCategoryController::sharedInstance()->categoryWithID(6)->seriesColor()->description();
    EXPECT_EQ(one->seriesSelectionLineColorForGraphView(*graphOf(*one))->description(), colour);
    EXPECT_EQ(one->lollipopAnnotationColor()->description(), colour);
    EXPECT_EQ(one->lollipopFieldColor()->description(), UXColor::whiteColor()->description());
    auto two = chart({{lean}, {type({.identifier = 911})}});
    // Two types give no selection colour at all, even though both belong to the same category.
    // Only the annotation has the key colour to fall back on.
    EXPECT_FALSE(two->seriesSelectionLineColorForGraphView(*graphOf(*two)));
    EXPECT_EQ(two->lollipopAnnotationColor()->description(), XJHealthKeyColor()->description());
}

TEST_F(QVInteractiveChartViewControllerTest, SelectingASeriesSwapsTheDateAndUnitLabelsWithTheDateLabelOption) {
    auto lean = type();
    // 0x10 gives the header line with its labels and 0x8 adds the date label. The swap needs both.
    auto made = chart({{lean}}, 0x10 | 0x8);
    auto series = made->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, zoomOf(*made), 0);
    UXAnimationTesting::clearRecords();
    made->_setSelectedGraphSeriesAnimated(series, true);
    // State 1 means that a series is selected; ending the selection further down brings back 0.
    EXPECT_EQ(made->displayState(), 1);
    EXPECT_TRUE(made->_inPointSelectionMode());
    // The alpha has its final value at once, even with the animation still to run, so it can be
    // checked without waiting.
    EXPECT_EQ(made->selectedPointDateLabel()->alpha(), 1);
    EXPECT_EQ(made->selectedSeriesUnitLabel()->alpha(), 0);
    auto records = UXAnimationTesting::recordsChanging(*made->selectedPointDateLabel(), "alpha");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().duration, 0.25);
    // A null series ends the selection. Without animation the labels change back directly.
    made->_setSelectedGraphSeriesAnimated(nullptr, false);
    EXPECT_EQ(made->displayState(), 0);
    EXPECT_EQ(made->selectedPointDateLabel()->alpha(), 0);
    EXPECT_EQ(made->selectedSeriesUnitLabel()->alpha(), 1);

    auto without = chart({{lean}}, 0x10);
    without->_setSelectedGraphSeriesAnimated(without->graphSeriesForDisplayTypeTimeScopeStackOffset(lean, zoomOf(*without), 0), false);
    EXPECT_EQ(without->selectedSeriesUnitLabel()->alpha(), 1) << "no swap without the option";
}

// Current value

TEST_F(QVInteractiveChartViewControllerTest, TheCurrentValueWaitsForTheDateRangesBeforeShowingNoData) {
    // A profile of its own, because the fixture's SetUp has already run the queued work that makes
    // the date ranges known.
    auto fresh = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    auto flow = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(80);
    auto lean = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(5);
    auto made = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions({lean}, fresh, {}, 0);
    layOut(*made, {375, 600});
    EXPECT_FALSE(made->currentValueViewDataSource()->shouldUseLastRecordedDate());
    // False means not known to be empty. Answering true before the ranges are in would show No
    // Data for a type that may have some.
    EXPECT_FALSE(made->_primaryDisplayTypeHasNoData()) << "ranges not known yet";
    made->_updateCurrentValueViewWithVisibleRange();
    EXPECT_TRUE(made->currentValueView()->deferredNoDataTimer()) << "a deferred reload, not the no-data status";
    // Lets the date ranges arrive. The same question then gives the opposite answer, since this
    // store holds nothing.
    runUntilIdle();
    EXPECT_TRUE(made->_primaryDisplayTypeHasNoData()) << "known to have nothing stored";
    made->_updateCurrentValueViewWithVisibleRange();
    EXPECT_EQ(made->currentValueView()->valueLabel()->text().value_or(""), "No Data");

    auto cycle = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions({flow}, fresh, {}, 0);
    layOut(*cycle, {375, 600});
    // This type goes by the date last recorded, unlike the type above, and the chart itself
    // formats the range for it.
    EXPECT_TRUE(cycle->currentValueViewDataSource()->shouldUseLastRecordedDate());
    EXPECT_EQ(cycle->currentValueViewDataSource()->valueRangeFormatter().get(),
              static_cast<QVCurrentValueViewDataSourceValueRangeFormatter*>(cycle.get()));
}

// Spoken descriptions

TEST_F(QVInteractiveChartViewControllerTest, RangeClausesReplaceTheFirstSeparatorOnly) {
    const std::string sep = XJAnnotationRangeSeparator;
    // Pairs of a text and how it should be spoken. A text without the separator stays as it is,
    // and of two separators the second is kept. An ordinary hyphen between spaces is not the
    // separator, so 1 - 2 does not change.
    const std::vector<std::pair<std::string, std::string>> table{
        {"9:00 AM", "9:00 AM"},
        {"9:00" + sep + "10:00", "9:00 to 10:00"},
        {"1" + sep + "2" + sep + "3", "1 to 2" + sep + "3"},
        {"1 - 2", "1 - 2"},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(QVInteractiveChartViewController::replaceRangeClause(text), expected) << text;
}

TEST_F(QVInteractiveChartViewControllerTest, VisiblePointsAreSpokenOnlyWithChartDataAndValues) {
    // Claims to have each block cached and gives the same points for all of them, so the graph has
    // its data at once and nothing needs to be requested.
    struct Points : XJGraphSeriesDataSource {
        std::vector<XJChartPointRef> points;
        bool hasCachedDataForBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) const override { return true; }
        std::vector<XJChartPointRef> cachedPointsForBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) const override {
            return points;
        }
        void requestBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) override {}
    };
    auto lean = type();
    lean->range = QVTestDateRange(kNow - 10 * kDay, kNow);
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto made = chart({{lean}});
    auto graph = graphOf(*made);
    auto source = std::make_shared<Points>();
    KQDate s, e;
    // The points are placed from the start of the visible range, which therefore has to hold
    // dates.
    ASSERT_TRUE(XJValueRangeDates(graph->actualVisibleRange(), s, e));
    auto valued = XJInteractiveChartSinglePointData::init();
    valued->setValue(KQValue(72.0));
    valued->setUnit("kg");
    auto empty = XJInteractiveChartSinglePointData::init();
    // Three points, at 1, 2 and 2.5 hours into the visible range: one whose data has a value and a
    // unit, one whose data is empty, and one whose user info is not chart data at all.
    source->points = {XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(s.dateByAddingTimeInterval(3600)), KQValue(72.0), valued),
                      XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(s.dateByAddingTimeInterval(7200)), KQValue(1.0), empty),
                      XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(s.dateByAddingTimeInterval(9000)), KQValue(1.0),
                                                                        XJStrokeStyle::init())};
    // The swap comes after the chart was laid out, so the descriptions below are made from these
    // points and not from the store, which has none for this type.
    graph->primarySeries()->setDataSource(source);
    const auto spoken = made->descriptionForVisiblePoints();
    ASSERT_EQ(spoken.size(), 1u) << "no user info, or no values: left out";
    EXPECT_EQ(spoken.front()->values(), (std::vector<std::string>{"72 kg"}));
    EXPECT_FALSE(spoken.front()->horizontalTimeCoordinate().empty());
    EXPECT_GT(spoken.front()->horizontalScreenCoordinate(), 0);

    auto numbers = XJGraphView::initWithFrame({0, 0, 100, 100});
    // The kind of description depends on what the visible range holds. Numbers here mean that x is
    // spoken as a number, rounded to six significant digits: 1.23456789 becomes 1.23457.
    numbers->setActiveVisibleRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(10.0)));
    EXPECT_EQ(made->descriptionForXCoordinateGraphView(1.23456789, *numbers), XJSignificantDigitsNumberString(1.23456789));
    EXPECT_EQ(XJSignificantDigitsNumberString(1.23456789), "1.23457");
    auto neither = XJGraphView::initWithFrame({0, 0, 100, 100});
    // Texts are neither dates nor numbers, so there is no way to describe the position and the
    // result is an empty string.
    neither->setActiveVisibleRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue("a"), KQValue("b")));
    EXPECT_EQ(made->descriptionForXCoordinateGraphView(1, *neither), "");
}

}  // namespace
