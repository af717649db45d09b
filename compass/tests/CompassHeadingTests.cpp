/*
 * Checks the heading worked out from a magnetic field and a gravity vector, over a spread of
 * device attitudes and over readings that hold no answer. KQMotionTesting turns pitch, roll and
 * yaw into a matching pair of vectors for CompassHeadingFromFieldAndGravity. The result carries a
 * success flag beside the heading, so the tests check the flag before they compare the number.
 */
#include <cmath>

#include "compass/CompassHeading.h"
#include "platform/motion/KQMotionTesting.h"
#include "platform/testing/KQTestEnvironment.h"

class CompassHeadingTests : public KQTestEnvironment {};

TEST_F(CompassHeadingTests, ScreenUpUprightAndScreenDownDevicesGiveTheirHeading)
{
    struct Case {
        double pitch, roll, yaw;
    } cases[] = {
        {0, 0, 0}, {0, 0, 90}, {0, 0, 200}, {0, 0, 359},  // flat, screen up
        {90, 0, 45}, {60, 0, 300},                         // upright and tilted
        {180, 0, 0}, {180, 0, 120},                        // screen down: the top points back
    };
    for (const auto& c : cases) {
        auto sample = KQMotionTesting::sampleFromAngles(c.pitch, c.roll, c.yaw);
        auto result = CompassHeadingFromFieldAndGravity(sample->magneticField().field, sample->gravity());
        ASSERT_TRUE(result.succeeded) << c.pitch << " " << c.yaw;
        // A yaw of 120 with the screen down is expected as 300; the sum needs no wrapping because
        // the error below ignores whole turns.
        double expected = c.pitch == 180 ? c.yaw + 180 : c.yaw;
        // The remainder lies between -180 and 180, so a heading of 359.999 against 0 counts as
        // 0.001 off and not as 359.999.
        double error = std::fabs(std::remainder(result.heading - expected, 360.0));
        EXPECT_LT(error, 0.01) << c.pitch << " " << c.roll << " " << c.yaw << " gave " << result.heading;
        EXPECT_GE(result.heading, 0);
        EXPECT_LT(result.heading, 360);
    }
}

TEST_F(CompassHeadingTests, OnlyTheFieldsHorizontalPartCountsWhenFlat)
{
    // Gravity runs along z here, so the field's z is its vertical part and must drop out: -40 and
    // -5 give the same heading as long as y stays 20.
    auto a = CompassHeadingFromFieldAndGravity({0, 20, -40}, {0, 0, -1});
    auto b = CompassHeadingFromFieldAndGravity({0, 20, -5}, {0, 0, -1});
    ASSERT_TRUE(a.succeeded && b.succeeded);
    EXPECT_FLOAT_EQ(a.heading, b.heading);
}

TEST_F(CompassHeadingTests, HeadingsAreBroughtIntoOneTurn)
{
    EXPECT_EQ(CompassNormalizedHeading(-90), 270);
    EXPECT_EQ(CompassNormalizedHeading(-360), 0);
    EXPECT_EQ(CompassNormalizedHeading(360), 0);
    EXPECT_EQ(CompassNormalizedHeading(725), 5);
}

TEST_F(CompassHeadingTests, DegenerateReadingsFail)
{
    EXPECT_FALSE(CompassHeadingFromFieldAndGravity({0, 0, 0}, {0, -1, 0}).succeeded);     // no field
    EXPECT_FALSE(CompassHeadingFromFieldAndGravity({0, 20, -30}, {0, 0, 0}).succeeded);   // no gravity
    // Parallel vectors leave no horizontal part of the field to take a direction from.
    EXPECT_FALSE(CompassHeadingFromFieldAndGravity({0, 0, -30}, {0, 0, -1}).succeeded);   // field along gravity
    EXPECT_FALSE(CompassHeadingFromFieldAndGravity({0, 0, 0}, {0, 0, 1}).succeeded);      // screen down, no field
}
