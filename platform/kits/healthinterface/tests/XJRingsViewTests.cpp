// Ring groups as the month calendar drives them: placement values, per-ring
// opacity, and property animations that set their value at once and
// complete only once their duration has passed on the clock.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using RingGroupTest = KQTestEnvironment;

TEST_F(RingGroupTest, AnimationsSetTheirValueAtOnceAndCompleteAfterTheirDuration) {
    auto group = XJRingGroupController::initWithNumberOfRings(3);
    EXPECT_EQ(group->scale(), 1);
    EXPECT_EQ(group->opacityOfRingAtIndex(1), 1);
    // The value comes first and the ring's index second; both are numbers, so swapped arguments
    // would still compile.
    group->setOpacityOfRingAtIndex(0.4, 1);
    group->setOpacityOfRingAtIndex(0.4, 3);  // outside the rings: ignored
    EXPECT_EQ(group->opacityOfRingAtIndex(1), 0.4);
    // Reading an index outside the rings gives 1, so the ignored write leaves no trace.
    EXPECT_EQ(group->opacityOfRingAtIndex(3), 1);

    std::vector<double> finishedAt;
    auto center = XJGRPointPropertyAnimation::init();
    center->setDuration(0.5);
    center->setToValue({3, 4});
    // Each completion records its own duration, or -1 when it did not finish, so the list shows
    // both the order of the completions and their outcome.
    center->setCompletion([&](bool finished) { finishedAt.push_back(finished ? 0.5 : -1); });
    group->addAnimationForPropertyType(center, XJRingGroupProperty::Center);
    auto opacity = XJFloatPropertyAnimation::init();
    opacity->setDuration(0.2);
    opacity->setToValue(0.7);
    opacity->setCompletion([&](bool finished) { finishedAt.push_back(finished ? 0.2 : -1); });
    // Opacity on the group reaches its rings: the 0.7 also replaces the 0.4 set on ring 1 above.
    group->addAnimationForPropertyType(opacity, XJRingGroupProperty::Opacity);
    auto one = XJFloatPropertyAnimation::init();
    one->setToValue(0.1);
    // Added after the group's animation, so ring 2 ends at 0.1 while the other two stay at 0.7.
    group->addOpacityAnimationForRingAtIndex(one, 2);

    // The values are read before the clock has moved, so they must be in place as soon as an
    // animation is added.
    EXPECT_EQ(group->center(), (GRPoint{3, 4}));
    EXPECT_EQ(group->opacityOfRingAtIndex(0), 0.7);
    EXPECT_EQ(group->opacityOfRingAtIndex(1), 0.7);
    EXPECT_EQ(group->opacityOfRingAtIndex(2), 0.1);
    ASSERT_EQ(group->addedAnimations().size(), 3u);
    EXPECT_EQ(group->addedAnimations()[2].ring, 2);

    // The clock stands at 0.1, then 0.25, then 0.55. The second step passes the duration of 0.2
    // and the third that of 0.5, so the animation added later completes first.
    advance(0.1);
    EXPECT_TRUE(finishedAt.empty());
    advance(0.15);
    EXPECT_EQ(finishedAt, (std::vector<double>{0.2}));
    advance(0.3);
    EXPECT_EQ(finishedAt, (std::vector<double>{0.2, 0.5}));
}

}  // namespace

TEST_F(RingGroupTest, ADisplayPassDrawsEachRingsTrackAndItsShareFromTheTop) {
    auto group = XJRingGroupController::initWithNumberOfRings(2);
    group->setGroupDiameter(40);
    group->setThickness(5);
    group->setTopColorBottomColorOfRingAtIndex(UXColor::redColor(), UXColor::redColor(), 0);
    group->setTopColorBottomColorOfRingAtIndex(UXColor::whiteColor(), UXColor::whiteColor(), 1);
    group->setPercentageOfRingAtIndexAnimated(0.25, 0, false);  // the second ring has no value
    auto view = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup({group}, 2);
    view->setFrame({0, 0, 40, 40});
    view->setNeedsDisplay();
    // Draws at once because the view was marked just before; the operations can then be read from
    // its contents.
    view->displayIfNeeded();
    ASSERT_TRUE(view->contents());
    const auto& ops = view->contents()->operations();
    // In drawing order: the outer ring's track, its share, the inner ring's track. The checks
    // below rely on these indexes.
    ASSERT_EQ(ops.size(), 3u) << "two tracks, one share";
    for (const auto& op : ops) {
        EXPECT_EQ(op.kind, UXDrawOperation::Kind::StrokeShape);
        EXPECT_EQ(op.lineWidth, 5);
        EXPECT_EQ(op.lineCap, UXLineCap::Round);
    }
    const auto& share = ops[1].shape.elements();
    EXPECT_NEAR(share.front().point.x, 20, 1e-9) << "from the top";
    // A diameter of 40 gives a radius of 20, and a stroke 5 thick is centred 2.5 inside it, at
    // 17.5.
    EXPECT_NEAR(share.front().point.y, 20 - 17.5, 1e-9) << "the outer ring's middle";
    // 0.25 of a turn clockwise from the top ends at the right, at (37.5, 20).
    EXPECT_NEAR(share.back().point.x, 20 + 17.5, 1e-9) << "a quarter, clockwise";
    EXPECT_NEAR(share.back().point.y, 20, 1e-9);
    // One thickness further in: 17.5 - 5 = 12.5, so the two strokes meet at radius 15.
    EXPECT_NEAR(ops[2].shape.elements().front().point.y, 20 - 12.5, 1e-9) << "the inner track";
}
