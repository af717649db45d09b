// Key-frame animations: each frame's relative timing and changes are
// journalled beside the whole animation's, and a frame outside a key-frame
// animation applies like any change.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"

namespace {

class KeyframeAnimationTest : public KQTestEnvironment {};

TEST_F(KeyframeAnimationTest, FramesKeepTheirTimingAndChangesAndTheWholeCompletes) {
    auto a = UXView::initWithFrame({0, 0, 10, 10});
    auto b = UXView::initWithFrame({0, 0, 10, 10});
    std::optional<bool> finished;
    // Records outlive an animation, so the list is emptied first; otherwise the count of one below
    // could include earlier ones.
    UXAnimationTesting::clearRecords();
    UXView::animateKeyframesWithDurationDelayOptions(
        0.5, 0.1, UXViewAnimationOptions::LayoutSubviews,
        [&] {
            // The two frames cover 0 to 0.4 and 0.6 to 1 of the whole, with a gap between them.
            // Both change a's alpha, so the second has to start from what the first left.
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 0.4, [&] { a->setAlpha(0); });
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0.6, 0.4, [&] {
                a->setAlpha(0.5);
                b->setTransform(GRAffineTransform::scale(2, 2));
            });
        },
        [&](bool done) { finished = done; });
    EXPECT_EQ(a->alpha(), 0.5);  // the end state at once
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_TRUE(r.isKeyframeAnimation);
    EXPECT_EQ((std::tuple{r.duration, r.delay}), (std::tuple{0.5, 0.1}));
    EXPECT_TRUE(UXHasOption(r.options, UXViewAnimationOptions::LayoutSubviews));
    ASSERT_EQ(r.keyframes.size(), 2u);
    EXPECT_EQ((std::pair{r.keyframes[1].relativeStartTime, r.keyframes[1].relativeDuration}), (std::pair{0.6, 0.4}));
    EXPECT_EQ(std::get<double>(r.keyframes[0].changeOf(*a, "alpha")->to), 0);
    // The first frame took alpha from 1 to 0, so the second goes from 0 to 0.5, not from 1.
    EXPECT_EQ(std::get<double>(r.keyframes[1].changeOf(*a, "alpha")->from), 0);
    EXPECT_FALSE(r.keyframes[0].changeOf(*b, "transform"));
    ASSERT_TRUE(r.keyframes[1].changeOf(*b, "transform"));
    // The whole animation holds each property's first and last value.
    EXPECT_EQ(std::get<double>(r.changeOf(*a, "alpha")->from), 1);
    EXPECT_EQ(std::get<double>(r.changeOf(*a, "alpha")->to), 0.5);
    // The values are set at once, but the completion waits for the run loop.
    runUntilIdle();
    EXPECT_EQ(finished, true);

    // With no animation around it, the frame's block simply runs: b changes and nothing is
    // recorded.
    UXAnimationTesting::clearRecords();
    UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 1, [&] { b->setAlpha(0.25); });
    EXPECT_EQ(b->alpha(), 0.25);
    EXPECT_TRUE(UXAnimationTesting::records().empty());
    // Inside a plain animation the block's change joins that animation's own changes, so there is
    // one record, it lists alpha, and its key-frame list stays empty.
    UXView::animateWithDuration(0.3, [&] { UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 1, [&] { b->setAlpha(1); }); });
    ASSERT_EQ(UXAnimationTesting::records().size(), 1u);
    EXPECT_TRUE(UXAnimationTesting::records()[0].keyframes.empty());
    EXPECT_TRUE(UXAnimationTesting::records()[0].changeOf(*b, "alpha"));
}

}  // namespace
