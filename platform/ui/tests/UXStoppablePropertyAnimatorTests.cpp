// Stoppable property animators: the blocks run as one spring animation, the
// completions run once at the end, and a stop without finishing drops them.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXStoppablePropertyAnimator.h"

namespace {

class StoppablePropertyAnimatorTest : public KQTestEnvironment {};

TEST_F(StoppablePropertyAnimatorTest, RunsItsBlocksAsOneSpringAnimationAndCompletesOnceAtTheEnd) {
    auto view = UXView::initWithFrame({0, 0, 10, 10});
    std::vector<UXViewAnimatingPosition> ends;
    UXAnimationTesting::clearRecords();
    auto animator = UXStoppablePropertyAnimator::initWithDurationDampingRatioAnimations(0.25, 1.0, [&] { view->setAlpha(0.5); });
    animator->addCompletion([&](UXViewAnimatingPosition at) { ends.push_back(at); });
    animator->startAnimation();
    animator->startAnimation();  // already running: nothing more
    // The view holds its final value as soon as the animation starts; the time that follows
    // matters for the running state and the completions.
    EXPECT_EQ(view->alpha(), 0.5);
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ((std::tuple{records[0].duration, records[0].springDamping}), (std::tuple{0.25, std::optional{1.0}}));
    EXPECT_TRUE(animator->isRunning());
    // The duration is 0.25, so 0.1 falls inside it and the further 0.3 ends at 0.4, past the end.
    advance(0.1);
    EXPECT_TRUE(ends.empty());
    advance(0.3);
    EXPECT_FALSE(animator->isRunning());
    EXPECT_EQ(ends, std::vector{UXViewAnimatingPosition::End});
}

TEST_F(StoppablePropertyAnimatorTest, StoppingDropsOrRunsTheCompletions) {
    struct Case {
        // True drops the completions when the animator is stopped; false runs them.
        bool withoutFinishing;
        size_t completions;
    };
    for (const auto& c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.withoutFinishing);
        size_t ran = 0;
        // Built without an animation block, since this test counts completions alone.
        auto animator = UXStoppablePropertyAnimator::initWithDurationDampingRatioAnimations(0.25, 1.0, {});
        animator->addCompletion([&](UXViewAnimatingPosition) { ++ran; });
        animator->startAnimation();
        advance(0.1);
        animator->stopAnimation(c.withoutFinishing);
        // Goes well past the original 0.25, so a dropped completion that still arrived late, or
        // one that ran a second time, would change the count.
        advance(0.5);
        EXPECT_FALSE(animator->isRunning());
        EXPECT_EQ(ran, c.completions);
    }
}

}  // namespace
