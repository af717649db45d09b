// The stacked series experiment: its stacks and shared axis, the reference
// lines of its test series and the one-series graph view delegate.

#include <gtest/gtest.h>

#include <algorithm>

#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/Internal/QVStackedSeriesExperiment.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXGraphics.h"

namespace {

using QVStackedSeriesTest = QVInteractiveChartTest;

// Compares the components exactly, because equal colours may be separate objects. A missing colour
// equals nothing, not even another missing one, so a series that lost its colour fails the check.
bool sameColour(const UXColorRef& a, const UXColorRef& b) {
    return a && b && a->red() == b->red() && a->green() == b->green() && a->blue() == b->blue() && a->alpha() == b->alpha();
}

// Questions the experiment directly, as its graph view would, without drawing anything.
TEST_F(QVStackedSeriesTest, ThreeStacksShareOneAxisShownFiveTimesInTableOrder) {
    auto experiment = QVStackedSeriesExperiment::initWithProfile(profile);
    auto view = experiment->graphView();
    EXPECT_EQ(experiment->stackCountForGraphView(*view), 3);
    // Stack offsets count from 0, so 1 is the middle of the three stacks; the 2 before it is the
    // zoom.
    const auto middle = experiment->graphViewGraphSeriesForZoomStackOffset(*view, 2, 1);
    ASSERT_EQ(middle.size(), 1u);
    auto green = std::dynamic_pointer_cast<QVTestingLineSeries>(middle[0]);
    ASSERT_NE(green, nullptr);
    // The first stack's two series take offsets 15 and 25, which makes this one the third in
    // order, with 35.
    EXPECT_EQ(green->referenceLineOffset(), 35);
    EXPECT_TRUE(sameColour(green->presentationStyles().front()->strokeStyle()->color(), UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1)));
    EXPECT_TRUE(sameColour(std::dynamic_pointer_cast<QVTestingLineSeries>(experiment->series()[0][1])->presentationStyles().front()->strokeStyle()->color(),
                           UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1)))
        << "the plain blue";
    // Offset 3 is one past the last stack and must give an empty list.
    EXPECT_TRUE(experiment->graphViewGraphSeriesForZoomStackOffset(*view, 2, 3).empty());
    const auto axes = view->axesToShowSimultaneouslyForStackOffset(0);
    ASSERT_EQ(axes.size(), 5u);
    // One axis object is listed five times, not five equal axes, so whatever changes it changes it
    // for every entry.
    for (const auto& axis : axes) EXPECT_EQ(axis, axes[0]);
    EXPECT_FALSE(axes[0]->fitsDataAutomatically());
    const double offsets[] = {15, 25, 35, 45, 55};
    // The index runs on across the stacks and isn't reset for each, so the offsets grow by 10
    // through the whole table.
    size_t i = 0;
    for (const auto& stack : experiment->series())
        for (const auto& series : stack) EXPECT_EQ(std::dynamic_pointer_cast<QVTestingLineSeries>(series)->referenceLineOffset(), offsets[i++]);
    EXPECT_TRUE(sameColour(experiment->seriesSelectionLineColorForGraphView(*view), XJHealthKeyColor()));
}

// The screen that shows it gives the graph at least the height it asks for, however short the page.
TEST_F(QVStackedSeriesTest, TheShownGraphIsNeverShorterThanItsMinimumSize) {
    // One page is shorter than the 400 points the graph needs and one is taller. On the 300-point
    // page the graph has to extend beyond the page instead of shrinking to fit.
    for (const double pageHeight : {300.0, 700.0}) {
        auto page = QVChartExperimentsViewController::experimentChartNamedProfile("QVStackedSeriesExperiment", profile);
        layOut(*page, {375, pageHeight});
        ASSERT_EQ(page->childViewControllers().size(), 1u);
        auto experiment = kq::as<QVStackedSeriesExperiment>(page->childViewControllers()[0]);
        ASSERT_TRUE(experiment);
        EXPECT_GE(experiment->graphView()->frame().height(), 400) << pageHeight;
        EXPECT_GE(experiment->graphView()->frame().width(), 375) << pageHeight;
    }
}

// Drawn, each wave fills its stack's height by its own points, ends in one cap and
// keeps inside its stack; the shared axis writes its labels once a stack.
TEST_F(QVStackedSeriesTest, EachWaveIsScaledToItsPointsCappedOnceAndKeptInItsStack) {
    auto experiment = QVStackedSeriesExperiment::initWithProfile(profile);
    auto view = experiment->graphView();
    // The view needs its size and layout before it is displayed, since the clips and label
    // positions read below depend on both.
    view->setFrame({0, 0, 375, 600});
    view->layoutIfNeeded();
    view->setNeedsDisplay();
    view->displayIfNeeded();
    for (const auto& series : view->allSeries()) {
        ASSERT_TRUE(series->yAxisRange()) << "scaled when first drawn, though nothing asked";
        // Together the three checks hold each range between 19.8 and 40 wide: it must contain the
        // wave from -9.9 to 9.9 without flattening it in a much larger range.
        EXPECT_LE(series->yAxisRange()->minValue().doubleValue(), -9.9);
        EXPECT_GE(series->yAxisRange()->maxValue().doubleValue(), 9.9);
        EXPECT_LE(series->yAxisRange()->maxValue().doubleValue() - series->yAxisRange()->minValue().doubleValue(), 40) << "and close to them";
    }
    int markers = 0;
    std::vector<std::string> labels;
    for (const auto& op : view->contents()->operations()) {
        if (op.kind == UXDrawOperation::Kind::FillShape) ++markers;
        // Text counts as an axis label when it starts inside the label column, the last yAxisWidth
        // points of the 375-point width.
        if (op.kind == UXDrawOperation::Kind::DrawText && op.rect.origin.x >= 375 - view->yAxisWidth()) labels.push_back(op.text->string());
        for (const auto& clip : op.clips)
            for (const auto& element : clip.path.elements())
                if (element.kind == UXGraphicsPath::ElementKind::Rect) {
                    // Only rectangular clips are measured. The small allowance absorbs rounding
                    // when the edge lies exactly on the border of the label column.
                    EXPECT_LE(element.rect.maxX(), 375 - view->yAxisWidth() + 1e-9) << "drawn left of the labels";
                }
    }
    EXPECT_EQ(markers, 5) << "one end cap a wave, not a dot at each of its hours";
    // The axis is listed five times but must be labelled once for each stack; drawing it once for
    // each listing would give 5.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "0"), 3) << "the axis's middle line labelled in each of the three stacks";
}

TEST_F(QVStackedSeriesTest, ReferenceLinesRunTheOffsetInWithTicksOutsideInTheColourAtDrawingTime) {
    struct Case {
        std::optional<double> offset;  // none: as made
        double top, left;
    };
    // The first case leaves the offset unset and expects the built-in 10; the second sets 0, which
    // has to be honoured as a value and not taken for "unset".
    for (const Case& c : {Case{std::nullopt, 10, 10}, Case{0, 0, 0}}) {
        auto series = QVTestingLineSeries::init();
        if (c.offset) series->setReferenceLineOffset(*c.offset);
        QVChartExperimentApplyLineStyle(*series, UXColor::redColor(), UXColor::redColor(), 2, false, false);
        // The style was built in red, so blue strokes prove that the lines read the colour when
        // drawn and keep no copy from earlier.
        series->presentationStyles().front()->strokeStyle()->setColor(UXColor::systemBlueColor());  // restyled after building
        UXGraphicsContext context({200, 100}, false, 1);
        // No points are passed, so the reference lines are the only strokes expected. The axis
        // rectangle runs from x 20 to 120 and from y 30 to 80.
        series->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect({}, 0, {}, context, {{20, 30}, {100, 50}});
        std::vector<UXGraphicsPath> strokes;
        for (const auto& op : context.operations())
            if (op.kind == UXDrawOperation::Kind::StrokeShape) {
                EXPECT_TRUE(sameColour(op.color, UXColor::systemBlueColor()));
                strokes.push_back(op.shape);
            }
        ASSERT_EQ(strokes.size(), 2u);
        const auto& across = strokes[0].elements();
        ASSERT_EQ(across.size(), 4u);
        EXPECT_EQ(across[0].point.x, 25);
        // With the default offset the line lies at y 40 and its tick starts at 35. With offset 0
        // the line lies on the rectangle's top edge at 30 and the tick starts outside it at 25.
        EXPECT_EQ(across[0].point.y, 30 + c.top - 5) << "the tick reaches 5 points past the line";
        EXPECT_EQ(across[2].point.x, 120);
        EXPECT_EQ(across[2].point.y, 30 + c.top);
        const auto& down = strokes[1].elements();
        ASSERT_EQ(down.size(), 4u);
        // The upright line is inset in the same way: at x 30 by default, running to the bottom
        // edge at 80, with its tick at x 35.
        EXPECT_EQ(down[1].point.x, 20 + c.left);
        EXPECT_EQ(down[2].point.y, 80);
        EXPECT_EQ(down[3].point.x, 20 + c.left + 5);
    }
}

TEST_F(QVStackedSeriesTest, TheScalarDelegateAnswersOneStackWithItsSeriesAtEveryZoom) {
    auto series = XJLineSeries::init();
    auto delegate = XJScalarGraphSeriesDelegate::initWithGraphSeries(series);
    // The experiment is made only to supply a graph view for the calls; the delegate under test
    // answers from its own series.
    auto experiment = QVStackedSeriesExperiment::initWithProfile(profile);
    auto view = experiment->graphView();
    EXPECT_EQ(delegate->stackCountForGraphView(*view), 1);
    for (XJTimeScope zoom : {0, 3, 6})
        EXPECT_EQ(delegate->graphViewGraphSeriesForZoomStackOffset(*view, zoom, 4), std::vector<XJGraphSeriesRef>{series});
    EXPECT_TRUE(sameColour(delegate->seriesSelectionLineColorForGraphView(*view), XJHealthKeyColor()));
}

}  // namespace
