/*
 * Checks the helpers that snap lengths to the pixel grid of the main screen and draw into an
 * image, along with a few shared constants. Rounding uses the screen's scale, which is read once
 * and then kept, so a test configures the screen before its first call to a helper. The rounding
 * cases mix scales 2 and 3 and therefore rely on the test environment to start each one anew.
 */
#include <gtest/gtest.h>

#include "calculator/interface/CalculatorGeometry.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

struct RoundingCase {
    double scale;
    double x;
    double floor;
    double ceil;
};

// GoogleTest finds this overload by argument type and uses it to name the case in its messages
// instead of dumping raw bytes.
void PrintTo(const RoundingCase& c, std::ostream* os) { *os << "scale " << c.scale << " x " << c.x; }

class PixelGridRoundingTests : public KQTestEnvironment, public ::testing::WithParamInterface<RoundingCase> {};

TEST_P(PixelGridRoundingTests, RoundsToTheGridOfTheScreenScale)
{
    const RoundingCase& c = GetParam();
    UXScreenTesting::configureMainScreen({375, 667}, c.scale);
    EXPECT_EQ(floorToScreenScale(c.x), c.floor) << "x " << c.x << " scale " << c.scale;
    EXPECT_EQ(ceilToScreenScale(c.x), c.ceil) << "x " << c.x << " scale " << c.scale;
}

// The value is multiplied by the scale, rounded and divided again: 1.74 at scale 2 is 3.48, giving
// 3 / 2 = 1.5 and 4 / 2 = 2. Negative values round by direction and not toward zero: -1.26 becomes
// -2.52, giving -1.5 and -1. Values on the grid must come back unchanged from both functions.
INSTANTIATE_TEST_SUITE_P(Cases, PixelGridRoundingTests,
                         ::testing::Values(RoundingCase{2, 1.74, 1.5, 2.0}, RoundingCase{2, 1.26, 1.0, 1.5},
                                           RoundingCase{2, -1.26, -1.5, -1.0}, RoundingCase{3, 0.5, 1.0 / 3, 2.0 / 3},
                                           RoundingCase{3, -0.5, -2.0 / 3, -1.0 / 3},
                                           // already on the grid
                                           RoundingCase{2, 1.5, 1.5, 1.5}, RoundingCase{2, -2.5, -2.5, -2.5},
                                           RoundingCase{2, 0, 0, 0}, RoundingCase{3, 2.0 / 3, 2.0 / 3, 2.0 / 3},
                                           RoundingCase{3, 7, 7, 7}));

class CalculatorGeometryTests : public KQTestEnvironment {};

TEST_F(CalculatorGeometryTests, ScreenScaleIsReadOnce)
{
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    // This first call makes the scale of 2 stick; the new screen below no longer changes it.
    EXPECT_EQ(floorToScreenScale(1.74), 1.5);
    UXScreenTesting::configureMainScreen({375, 667}, 3);
    EXPECT_EQ(screenScale(), 2);
    EXPECT_EQ(floorToScreenScale(1.74), 1.5);  // 5/3 had the scale been read again
}

TEST_F(CalculatorGeometryTests, DrawsIntoAFreshImageOrGivesNone)
{
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    GRSize seen{};
    // The actions run before the function returns, so the size caught by reference can be checked
    // straight afterwards.
    auto image = drawInGraphicsContextWithSizeOpaqueDrawActions({30, 20}, false, [&](UXGraphicsContext& context) {
        seen = context.size();
        UXBezierPath::bezierPathWithRect({0, 0, 30, 20}).fill();
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(seen, (GRSize{30, 20}));
    // The image takes its scale from the screen, while the size seen by the actions stays in
    // points.
    EXPECT_EQ(image->scale(), 3);
    EXPECT_FALSE(image->isOpaque());
    EXPECT_EQ(image->operations().size(), 1u);
    // The drawing context must be gone again afterwards, or later drawing would land in this
    // image.
    EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);

    bool called = false;
    // A width of zero is enough to give no image, and the actions are then not run at all.
    EXPECT_EQ(drawInGraphicsContextWithSizeOpaqueDrawActions({0, 20}, true, [&](UXGraphicsContext&) { called = true; }),
              nullptr);
    EXPECT_FALSE(called);
}

TEST_F(CalculatorGeometryTests, ModuleConstants)
{
    // The integration tests' session script spells this string out, so both places have to change
    // together.
    EXPECT_STREQ(kCopyResultShortcutItemType, "com.orvane.calculator.copy-result");
    EXPECT_EQ(kDefaultMaximumResultDigits, 38);
    EXPECT_STREQ(kDisplayValueKey, "DisplayValue");
    EXPECT_STREQ(kMemoryValueKey, "MemoryValue");
    EXPECT_STREQ(kTrigonometricModeKey, "TrigonometricModeKey");
}
