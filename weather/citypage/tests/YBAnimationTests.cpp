/*
 * Checks the spring curve and the animation that plays it. The curve is evaluated directly against
 * known points, then the animation is run by advancing the test clock, while a recording delegate
 * collects each progress value and a completion block collects how it ended. An animation stops
 * either when its duration has passed or when its progress reaches 1.
 */
#include "weather/citypage/YBAnimation.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"

namespace {

class Recorder : public YBAnimationDelegate {
public:
    void animationDidUpdateProgress(YBAnimation&, double progress) override { progresses.push_back(progress); }
    std::vector<double> progresses;
};

class YBAnimationTests : public KQTestEnvironment {};

}  // namespace

TEST_F(YBAnimationTests, TheSpringRisesWithoutOvershoot)
{
    auto animation = YBAnimation::initWithTarget(nullptr);
    EXPECT_NEAR(animation->w0, 18.2574185835, 1e-9);
    EXPECT_NEAR(animation->zeta, 4.5643546459, 1e-9);
    // With B equal to w0 the expected values fit 1 - (1 + w0 * t) * e^(-w0 * t). At t = 0.05, w0 *
    // t is 0.913 and the result is 0.2322.
    EXPECT_EQ(animation->B, animation->w0);
    const std::pair<float, float> cases[] = {{0, 0}, {0.05f, 0.2322f}, {0.1f, 0.5447f}, {0.5f, 0.9989f}, {2, 1}};
    for (auto [t, value] : cases) EXPECT_NEAR(animation->eval(t), value, 1e-4) << t;
    float previous = -1;
    for (float t = 0; t <= 1; t += 0.01f) {
        float value = animation->eval(t);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1.0f);
        previous = value;
    }
}

TEST_F(YBAnimationTests, TheAnimatorDrivesItFrameByFrameAndOneStopsIt)
{
    auto recorder = std::make_shared<Recorder>();
    auto animation = YBAnimation::initWithTarget(nullptr);
    animation->setYb_delegate(recorder);
    animation->animationDuration = 0.5;
    animation->setDuration(0.5);
    std::vector<bool> completions;
    animation->setCompletion([&](bool finished) { completions.push_back(finished); });
    animation->startAnimation();
    advance(0.25);
    ASSERT_FALSE(recorder->progresses.empty());
    EXPECT_TRUE(animation->isRunning());
    EXPECT_TRUE(std::is_sorted(recorder->progresses.begin(), recorder->progresses.end()));
    advance(0.3);
    EXPECT_FALSE(animation->isRunning());
    // The last progress is the curve at 0.5 seconds, 0.9989, and not exactly 1. The curve is fed
    // seconds and not a share of the duration.
    EXPECT_NEAR(recorder->progresses.back(), 0.9989, 1e-4);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_EQ(UXAnimator::sharedAnimator().runningCount(), 0u);

    // A progress of 1 or more stops it at once.
    auto again = YBAnimation::initWithTarget(nullptr);
    // Ten seconds, so that the duration can't be what ends this run.
    again->setDuration(10);
    again->startAnimation();
    again->setProgress(1.0f);
    EXPECT_FALSE(again->isRunning());
}
