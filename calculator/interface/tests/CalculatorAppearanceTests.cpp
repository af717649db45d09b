/*
 * Checks the device class flags against screen sizes, and the measured place of a label's text
 * inside its frame. A flag keeps its first reading, so each screen size runs as a separate
 * parameterized test, and the screen must be configured before any flag is asked for. The text
 * tests use round font metrics, which lets the expected rectangles be worked out by hand.
 */
#include <gtest/gtest.h>

#include "calculator/interface/CalculatorAppearance.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

struct DeviceCase {
    GRSize reference;
    bool compact;
    bool wide;
    bool plusSize;
};

class DeviceClassTests : public KQTestEnvironment, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceClassTests, FlagsFollowTheStrictThresholds)
{
    const DeviceCase& c = GetParam();
    UXScreenTesting::configureMainScreen(c.reference, 2);
    EXPECT_EQ(isCompactDevice(), c.compact);
    EXPECT_EQ(isWideDevice(), c.wide);
    EXPECT_EQ(isPlusSizeDevice(), c.plusSize);
}

// The sizes sit on both sides of the limits: a width of 375 is not wide but 376 is, and a height
// of 812 is not plus size but 813 is. The last case is plus size without being wide, so the two
// flags are independent.
INSTANTIATE_TEST_SUITE_P(Thresholds, DeviceClassTests,
                         ::testing::Values(DeviceCase{{320, 568}, true, false, false},
                                           DeviceCase{{375, 569}, false, false, false},
                                           DeviceCase{{375, 812}, false, false, false},
                                           DeviceCase{{376, 667}, false, true, false},
                                           DeviceCase{{414, 896}, false, true, true},
                                           DeviceCase{{375, 813}, false, false, true}));

class CalculatorAppearanceTests : public KQTestEnvironment {
protected:
    // 32 points: ascender 30, descender -8.
    std::shared_ptr<UXLabel> label(GRRect frame, UXTextAlignment alignment, std::optional<std::string> text)
    {
        auto l = UXLabel::initWithFrame(frame);
        l->setFont(UXFont::systemFontOfSize(32));
        l->setTextAlignment(alignment);
        l->setText(std::move(text));
        return l;
    }
};

TEST_F(CalculatorAppearanceTests, FlagsAreReadOnceAndSurviveRotation)
{
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    ASSERT_TRUE(isCompactDevice());
    ASSERT_FALSE(isWideDevice());
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeRight);
    // The new screen would turn both flags around if they were read again.
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    EXPECT_TRUE(isCompactDevice());
    EXPECT_FALSE(isWideDevice());
    // Not read before the change, so this one sees the new screen.
    EXPECT_TRUE(isPlusSizeDevice());
}

TEST_F(CalculatorAppearanceTests, TextBoundsFollowTheAlignment)
{
    const std::string text(10, '=');
    const GRFloat w = UXFont::systemFontOfSize(32)->widthOfText(text);
    // The text must leave spare room, or the centred and right-aligned positions would coincide
    // with the left one.
    ASSERT_LT(w, 300);
    struct Case {
        UXTextAlignment alignment;
        GRFloat x;
    } cases[] = {{UXTextAlignment::Left, 0},    {UXTextAlignment::Center, (300 - w) / 2}, {UXTextAlignment::Right, 300 - w},
                 {UXTextAlignment::Natural, 0}, {UXTextAlignment::Justified, 0}};
    for (const Case& c : cases) {
        auto l = label({10, 20, 300, 40}, c.alignment, text);
        // line 38 high centred in 40: baseline 1 + 30
        EXPECT_EQ(effectiveTextBounds(*l), (GRRect{c.x, 1, w, 38})) << static_cast<int>(c.alignment);
        // The frame is the bounds moved by the label's origin of 10, 20, so the top goes from 1 to
        // 21.
        EXPECT_EQ(effectiveTextFrame(*l), (GRRect{c.x + 10, 21, w, 38}));
    }
    // A text that fills its label exactly starts at its leading edge whatever the alignment.
    EXPECT_EQ(effectiveTextBounds(*label({0, 0, w, 40}, UXTextAlignment::Right, text)).x(), 0);
}

TEST_F(CalculatorAppearanceTests, EmptyTextHasNoWidthButTheFontsHeight)
{
    for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // A missing text and an empty one must measure alike: width 0, but still 30 plus 8 points
        // high, with (40 - 38) / 2 = 1 above.
        EXPECT_EQ(effectiveTextBounds(*label({0, 0, 300, 40}, UXTextAlignment::Left, text)), (GRRect{0, 1, 0, 38}));
        // With no width, the centre is simply 300 / 2 = 150.
        EXPECT_EQ(effectiveTextBounds(*label({0, 0, 300, 40}, UXTextAlignment::Center, text)), (GRRect{150, 1, 0, 38}));
    }
}

TEST_F(CalculatorAppearanceTests, ShrunkTextMeasuresWithTheSmallerFont)
{
    const std::string text(10, '=');
    // Half as wide as the text at 32 points: it shrinks to 16.
    const GRFloat half = UXFont::systemFontOfSize(32)->widthOfText(text) / 2;
    auto l = label({0, 0, half, 40}, UXTextAlignment::Center, text);
    l->setAdjustsFontSizeToFitWidth(true);
    // The values below all rest on this scale of 0.5, so the test stops here if it differs.
    ASSERT_DOUBLE_EQ(l->actualScaleFactor(), 0.5);
    EXPECT_DOUBLE_EQ(scaledFont(*l)->pointSize(), 16);
    // Shrinking gives a separate font; the label's own stays at 32.
    EXPECT_EQ(l->font()->pointSize(), 32);
    // 16 points: ascender 15, line 19, centred in 40: baseline 10.5 + 15
    GRRect bounds = effectiveTextBounds(*l);
    // Half the 32-point width and the 16-point width may differ by a rounding error, so the
    // position is only near zero.
    EXPECT_NEAR(bounds.x(), 0, 1e-9);
    // The smaller line leaves more room: (40 - 19) / 2 = 10.5.
    EXPECT_DOUBLE_EQ(bounds.y(), 10.5);
    EXPECT_DOUBLE_EQ(bounds.width(), UXFont::systemFontOfSize(16)->widthOfText(text));
    EXPECT_DOUBLE_EQ(bounds.height(), 19);
}
