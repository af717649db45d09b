/*
 * Checks how seconds become clock text and how touches on a scrubbing control become times. The
 * controller takes its start from the control's value, adds the horizontal movement as a share of
 * the control's width, multiplies by the duration and tells its delegate. A usable duration and a
 * width above zero must be set before tracking begins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/media/MDDetailScrubController.h"
#include "platform/media/MDTimeFormatter.h"

namespace {

TEST(MDTimeFormatterTest, StylesAndTimesThatAreNoCount)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Style 1 cuts off fractions, so 59.9 gives 0:59. Style 2 adds a minus sign and rounds up:
    // 59.1 becomes 60, shown as -1:00, and 3725.5 becomes 3726, shown as -1:02:06. Negative times
    // show as zero, values that are not finite or are too large show dashes, and an unknown style
    // such as 7 works like style 1.
    struct Case {
        int64_t style;
        double seconds;
        const char* text;
    } cases[] = {
        {1, 0, "0:00"},          {1, 59.9, "0:59"},     {2, 59.1, "-1:00"},   {1, 61, "1:01"},
        {1, 3600, "1:00:00"},    {2, 3725.5, "-1:02:06"}, {1, -3, "0:00"},     {2, -0.5, "-0:00"},
        {1, nan, "--:--"},       {2, inf, "--:--"},     {1, -inf, "--:--"},   {1, 1e300, "--:--"},
        {7, 5, "0:05"},
    };
    auto formatter = MDTimeFormatter::init();
    for (const auto& c : cases) {
        formatter->setStyle(c.style);
        EXPECT_EQ(formatter->stringFromSeconds(c.seconds), c.text) << c.style << " " << c.seconds;
    }
}

// With a range of 0 to 1 and a width of 100, one point of movement is one hundredth of the
// duration. The controller's reports do not change the value, so each new touch starts from 0.5.
struct Control : MDDetailScrubbingControl {
    double value_ = 0, width_ = 100;
    double value() const override { return value_; }
    double minimumValue() const override { return 0; }
    double maximumValue() const override { return 1; }
    double scrubbingWidth() const override { return width_; }
    GRRect thumbHitRect() const override { return {}; }
};

struct Listener : MDDetailScrubControllerDelegate {
    std::vector<float> values;
    void detailScrubControllerDidChangeValue(MDDetailScrubController&, float value) override { values.push_back(value); }
};

TEST(MDDetailScrubControllerTest, ReportsSecondsWithinTheDurationWhileTracking)
{
    auto control = std::make_shared<Control>();
    control->value_ = 0.5;
    auto listener = std::make_shared<Listener>();
    auto controller = MDDetailScrubController::initWithScrubbingControl(control);
    controller->setDelegate(listener);
    controller->setDetailedScrubbingEnabled(false);

    EXPECT_FALSE(controller->beginTrackingWithTouch({50, 10})) << "no duration, nothing to scrub";
    EXPECT_FALSE(controller->isTracking());
    EXPECT_FALSE(controller->continueTrackingWithTouch({60, 10}));
    // A duration that is not a number counts as having none.
    controller->setDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(controller->beginTrackingWithTouch({50, 10}));

    controller->setDuration(40);
    // Tracking starts at half of 40, so 20 seconds, with the finger at x = 50.
    ASSERT_TRUE(controller->beginTrackingWithTouch({50, 10}));
    EXPECT_TRUE(controller->isTracking());
    EXPECT_TRUE(controller->continueTrackingWithTouch({75, 10}));   // half way plus a quarter
    EXPECT_TRUE(controller->continueTrackingWithTouch({75, 200}));  // far below: full speed without detail
    // 450 points would add 180 seconds, so the result is held at 40; the opposite move is held at
    // 0.
    EXPECT_TRUE(controller->continueTrackingWithTouch({500, 10}));  // past the end
    EXPECT_TRUE(controller->continueTrackingWithTouch({-500, 10}));
    controller->endTrackingWithTouch({0, 0});
    EXPECT_FALSE(controller->isTracking());
    // The second 30 shows that an unchanged value is reported again, and ending the touch reports
    // nothing more.
    EXPECT_EQ(listener->values, (std::vector<float>{30, 30, 40, 0}));

    listener->values.clear();
    controller->setDetailedScrubbingEnabled(true);
    ASSERT_TRUE(controller->beginTrackingWithTouch({50, 10}));
    // 20 points are a fifth of the width, or 8 seconds. Half speed makes that 4, added to 20.
    controller->continueTrackingWithTouch({70, 100});  // 20 points at half speed
    // Cancelling reports no return to the starting value.
    controller->cancelTracking();
    EXPECT_FALSE(controller->isTracking());
    EXPECT_EQ(listener->values, (std::vector<float>{24}));

    // The width divides the movement, so zero has to be refused before tracking starts.
    control->width_ = 0;
    EXPECT_FALSE(controller->beginTrackingWithTouch({50, 10})) << "a control without width declines";
}

}  // namespace
