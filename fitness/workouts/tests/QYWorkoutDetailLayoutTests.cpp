// The detail rows' columns on narrow and wide screens, and the separator's
// four constraints.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXView.h"

namespace {

// Adds nothing to the environment. The layout functions take no screen argument, so a test has to
// configure the main screen before it calls them.
class WorkoutDetailLayoutTest : public KQTestEnvironment {};

TEST_F(WorkoutDetailLayoutTest, ColumnsByScreenWidth) {
    struct Case {
        double width;
        bool wide;
        double second;
        std::array<double, 4> segments;
        std::array<double, 3> splits;
    };
    // The pair 320 and 321 pins the border between narrow and wide. On wide screens the first
    // split column is 15 plus a tenth of the width, and the third mirrors it around 168: at 375
    // that is 15 + 37.5 = 52.5 and 168 + 115.5 = 283.5. The narrow columns are fixed numbers
    // outside this pattern.
    const Case cases[] = {
        {320, false, 152, {15, 57, 80, 80}, {51, 152, 241}},
        {321, true, 168, {15, 80, 72, 84}, {47.1, 168, 288.9}},
        {375, true, 168, {15, 80, 72, 84}, {52.5, 168, 283.5}},
        {414, true, 168, {15, 80, 72, 84}, {56.4, 168, 279.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        UXScreenTesting::configureMainScreen({c.width, 800}, 2);
        EXPECT_EQ(WorkoutDetailIsWideScreen(), c.wide);
        EXPECT_EQ(WorkoutDetailLeadingMargin(), 15);
        EXPECT_EQ(WorkoutDetailSecondColumnOffset(), c.second);
        EXPECT_EQ(WorkoutDetailSegmentColumnOffsets(), c.segments);
        auto splits = WorkoutDetailSplitColumnOffsets();
        // Values such as 47.1 have no exact binary form, so the splits are compared within a
        // tolerance while the whole-number offsets are compared exactly.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(splits[i], c.splits[i], 1e-9) << i;
    }
}

TEST_F(WorkoutDetailLayoutTest, SeparatorConstraintsInOrderWithOnePixelHeight) {
    // At scale 3 one pixel is a third of a point, which is the separator height expected below.
    UXScreenTesting::configureMainScreen({375, 667}, 3);
    auto container = UXView::initWithFrame({});
    auto separator = UXView::initWithFrame({});
    for (bool top : {true, false}) {
        SCOPED_TRACE(top);
        auto constraints = WorkoutDetailSeparatorConstraints(*separator, *container, top, 4);
        // Stops here on a wrong count, because the loop below indexes four constraints.
        ASSERT_EQ(constraints.size(), 4u);
        struct Expected {
            UXLayoutAttribute first;
            std::optional<UXLayoutAttribute> second;
            double constant;
        };
        // The flag picks which edge both views share. The inset is a positive 4 at either edge, so
        // it isn't negated for the bottom.
        UXLayoutAttribute edge = top ? UXLayoutAttribute::Top : UXLayoutAttribute::Bottom;
        const Expected expected[] = {
            {UXLayoutAttribute::Leading, UXLayoutAttribute::Leading, 15},
            {edge, edge, 4},
            {UXLayoutAttribute::Trailing, UXLayoutAttribute::Trailing, 0},
            {UXLayoutAttribute::Height, std::nullopt, 1.0 / 3},
        };
        for (int i = 0; i < 4; ++i) {
            const auto& c = *constraints[i];
            EXPECT_EQ(c.firstAnchor().item(), separator) << i;
            EXPECT_EQ(c.firstAnchor().attribute(), expected[i].first) << i;
            // The height is a plain constant with no second anchor, so its presence is compared
            // before anything is read from it.
            EXPECT_EQ(c.secondAnchor().has_value(), expected[i].second.has_value()) << i;
            if (c.secondAnchor()) {
                EXPECT_EQ(c.secondAnchor()->item(), container) << i;
                EXPECT_EQ(c.secondAnchor()->attribute(), *expected[i].second) << i;
            }
            EXPECT_DOUBLE_EQ(c.constant(), expected[i].constant) << i;
            // The constraints come back inactive; switching them on is left to the caller.
            EXPECT_FALSE(c.isActive()) << i;
        }
    }
}

}  // namespace
