// Where charts are put: the context chart's height and layout, the chart
// table cell, and the health-record chart with its record annotation.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/Views/QVHISpecContainerView.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class QVChartHostsTest : public QVInteractiveChartTest {};

TEST_F(QVChartHostsTest, TheContextChartIsAsTallAsTheChartAndTheStripAndPinsBoth) {
    auto chartController = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions({type()}, profile, {}, 0);
    auto context = QVContextChartViewController::initWithInteractiveChartViewController(chartController);
    EXPECT_EQ(context->preferredHeight(), 420) << "an empty strip has no height";
    context->contextView()->setItems({"All", "Resting"});
    // The two items add one row to the height. The context chart has not been laid out yet, so the
    // height follows from the items and not from a frame.
    EXPECT_EQ(context->preferredHeight(), 420 + XJDisplayTypeContextView::kRowHeight);
    layOut(*context, {375, 600});
    EXPECT_EQ(chartController->parentViewController(), context);
    ASSERT_EQ(context->view()->subviews().size(), 2u);
    EXPECT_EQ(context->view()->subviews()[0], chartController->view());
    EXPECT_EQ(context->view()->subviews()[1], context->contextView());
    // Left on, this setting would turn each view's frame into constraints of its own, which could
    // conflict with those that pin the chart and the strip.
    EXPECT_FALSE(chartController->view()->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(context->contextView()->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(context->view()->constraints().empty()) << "pinned by constraints";
}

TEST_F(QVChartHostsTest, TheChartCellStoresItsModesAndIgnoresSourcesAndScopes) {
    auto cell = QVInteractiveChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                              QVInteractiveChartTableViewCell::defaultReuseIdentifier());
    EXPECT_EQ(cell->reuseIdentifier(), "QVInteractiveChartTableViewCell");
    auto hosted = UXView::initWithFrame({0, 0, 10, 10});
    cell->setHostedView(hosted);
    cell->setDisplayMode(3);
    cell->setMarginMode(2);
    // The scope and the null sources are accepted and leave the modes and the hosted view as they
    // were.
    cell->setTimeScope(XJTimeScopeDay);
    cell->setPrimaryValueSourceSecondaryValueSourceChartSource(nullptr, nullptr, nullptr);
    EXPECT_EQ(cell->displayMode(), 3u);
    EXPECT_EQ(cell->marginMode(), 2u);
    EXPECT_EQ(cell->hostedView(), hosted);
    // Tests for any depth, so the cell is free to put the view inside its content view instead of
    // directly in itself.
    EXPECT_TRUE(hosted->isDescendantOfView(*cell));
    auto next = UXView::initWithFrame({});
    cell->setHostedView(next);
    // The test still holds the old view, so replacing it does not destroy it; the cell has to take
    // it out of the view tree itself.
    EXPECT_FALSE(hosted->superview()) << "the previous view leaves the cell";
}

TEST_F(QVChartHostsTest, TheRecordChartHasATallerDateRowAndOneRecordAnnotationThatOnlyRecordDataChanges) {
    auto made = QVInteractiveChartMedicalRecordController::initWithDisplayTypesProfileInitialXValueOptions({type()}, profile, {}, 0);
    layOut(*made, {375, 600});
    EXPECT_EQ(made->dateSelectorHeight(), 50);
    EXPECT_EQ(made->currentTimeView()->frame().height(), 50);
    // The graph starts below the date row, so the row's 50 points of height must be counted in its
    // position: 42 + 50 = 92. A change to the height of the row has to move the graph as well.
    EXPECT_EQ(made->primaryGraphViewWrapper()->frame().y(), 42 + 50);
    auto source = made->annotationViewDataSource();
    EXPECT_EQ(made->annotationDataSource(), source) << "the chart's annotation is the record annotation";
    // Getting the same object each time matters because the annotation keeps state: a value set
    // through one call must be visible through the next.
    EXPECT_EQ(made->annotationViewDataSource(), source) << "made once";
    EXPECT_EQ(source->numberOfColumns(), 2);
    EXPECT_EQ(source->viewForColumnAtIndex(0), source->dateColumn());
    // Index 7 is past the two columns but still gives the reference range view and not null.
    EXPECT_EQ(source->viewForColumnAtIndex(7), source->referenceRangeView());

    auto graph = graphOf(*made);
    auto single = XJInteractiveChartSinglePointData::init();
    auto other = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow - kDay)), KQValue(1.0), single);
    // No series is passed with the point, here or below, so whether the annotation changes depends
    // on the point's user info alone.
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, other, {3, 3}, 0}});
    EXPECT_FALSE(source->valueInRange()) << "other user info changes nothing";

    // The value 7.5 lies above the range from 4.0 to 6.0, which is what the direction checked
    // below reports.
    auto value = XJInspectableValueInRange::valueInRange(7.5, 4.0, 6.0, "mg", KQDate(kNow - kDay));
    auto record = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(kNow - kDay)), KQValue(7.5),
                                                                    XJInteractiveChartMedicalRecordData::initWithValueInRange(value));
    // Selecting the point passes its value object on to the annotation and to the reference range
    // view, and fills in the date label.
    made->graphViewDidUpdateSelectedPoint(*graph, {{nullptr, record, {3, 3}, 0}});
    EXPECT_EQ(source->valueInRange(), value);
    EXPECT_TRUE(source->upperDateLabel()->text());
    EXPECT_EQ(source->referenceRangeView()->referenceRange(), value);
    EXPECT_EQ(source->referenceRangeView()->valueDirection(), 2) << "above its range";

    auto heart = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6);
    // The colours are compared by their descriptions. The expected one is the type's own colour,
    // found through the profile's category controller.
    EXPECT_EQ(made->_colorForDisplayType(heart)->description(),
              heart->colorWithDisplayCategoryController(*profile->displayCategoryController())->description());
}

}  // namespace
