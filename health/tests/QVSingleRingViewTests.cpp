// The single ring view: the ring per type with its colours and glyph, the
// no-ring value without a summary or for types outside 1 to 3.

#include <gtest/gtest.h>

#include "health/ViewControllers/Today/QVSingleRingView.h"
#include "platform/stores/health/XJActivitySummaryTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Builds a ring view for a type number, hands it an activity summary and reads back the ring that
// results. Types 1, 2 and 3 take the move, exercise and stand completions in that order. The ring
// starts without a value, is filled by a summary and is emptied again by a null one, while colours
// and glyph are checked before any summary arrives.
XJActivitySummaryRef summaryAt(double move, double exercise, double stand) {
    return XJActivitySummaryWithCompletions(move, exercise, stand);
}

class QVSingleRingViewTest : public KQTestEnvironment {};

TEST_F(QVSingleRingViewTest, EachTypeReadsItsOwnCompletionInItsOwnColours) {
    // Three different completions, so a ring that read its neighbour's value would fail.
    const auto summary = summaryAt(0.5, 0.25, 0.75);
    const struct {
        uint64_t type;
        double percentage;
        XJUIMetricColorsRef colors;
    } cases[] = {{1, 0.5, XJMetricColors::energyColors()},
                 {2, 0.25, XJMetricColors::briskColors()},
                 {3, 0.75, XJMetricColors::sedentaryColors()}};
    for (const auto& c : cases) {
        auto view = QVSingleRingView::initWithType(c.type);
        // Taken once and read again after each update, so the checks rely on the view changing
        // this group in place.
        const auto& group = view->ringView()->ringGroups().front();
        EXPECT_EQ(group->percentageOfRingAtIndex(0), XJRingPercentageValueNoRing);
        EXPECT_EQ(group->groupDiameter(), 29);
        EXPECT_EQ(group->thickness(), 5);
        EXPECT_EQ(group->rings()[0].topColor, c.colors->gradientLightColor());
        EXPECT_EQ(group->rings()[0].bottomColor, c.colors->gradientDarkColor());
        ASSERT_TRUE(view->imageView());
        EXPECT_EQ(view->imageView()->tintColor(), c.colors->nonGradientTextColor());
        EXPECT_TRUE(view->ringView()->isPaused());
        EXPECT_EQ(view->ringView()->numberOfRingsPerGroup(), 1);

        view->setActivitySummaryAnimated(summary, true);
        EXPECT_DOUBLE_EQ(group->percentageOfRingAtIndex(0), c.percentage) << c.type;
        EXPECT_TRUE(group->rings()[0].lastSetAnimated);
        // Even an animated change leaves the ring view paused.
        EXPECT_TRUE(view->ringView()->isPaused());
        // A nil summary empties the ring, animated or not.
        for (bool animated : {false, true}) {
            view->setActivitySummaryAnimated(nullptr, animated);
            EXPECT_EQ(group->percentageOfRingAtIndex(0), XJRingPercentageValueNoRing);
            EXPECT_EQ(group->rings()[0].lastSetAnimated, animated);
        }
    }
}

TEST_F(QVSingleRingViewTest, TypesOutsideOneToThreeShowNoRingAndNoGlyph) {
    // 0 and 4 are the nearest values on either side of the accepted range.
    for (uint64_t type : {0u, 4u}) {
        auto view = QVSingleRingView::initWithType(type);
        // Every completion is full, so falling back to one of them would show 1 instead of the
        // no-ring value.
        view->setActivitySummary(summaryAt(1, 1, 1));
        EXPECT_FALSE(view->imageView());
        EXPECT_EQ(view->ringView()->ringGroups().front()->percentageOfRingAtIndex(0), XJRingPercentageValueNoRing);
        EXPECT_FALSE(view->ringView()->ringGroups().front()->rings()[0].topColor);
        // The type is kept as given, not clamped into the range.
        EXPECT_EQ(view->type(), type);
    }
}

TEST_F(QVSingleRingViewTest, TheRingsFillTheViewWithTheGlyphCentred) {
    auto view = QVSingleRingView::initWithType(2);
    // Unequal sides reveal a swap of width and height: the centre must be 40 / 2 = 20 across and
    // 30 / 2 = 15 down.
    view->setFrame({{0, 0}, {40, 30}});
    view->layoutSubviews();
    EXPECT_EQ(view->ringView()->frame(), (GRRect{{0, 0}, {40, 30}}));
    EXPECT_EQ(view->imageView()->center(), (GRPoint{20, 15}));
}

}  // namespace
