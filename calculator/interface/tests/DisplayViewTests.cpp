/*
 * Builds display views on their own, with no controller or window, and checks their geometry,
 * fonts, text and animations. Frames and baselines are settled by layout, so the helper lays out
 * each view before returning it, and tests lay out again after changing something that moves the
 * labels. Screen size, orientation and text size are global and are set before the view that
 * should reflect them is built. One parameterised test runs once per device class, while the
 * others share the plain fixture. Animations are checked through a log of records, not by watching
 * frames.
 */
#include <gtest/gtest.h>

#include "calculator/interface/CalculatorAppearance.h"
#include "calculator/interface/DisplayView.h"
#include "calculator/interface/tests/RectNear.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

class DisplayViewTests : public KQTestEnvironment {
protected:
    // The default value is a single digit, so that it fits at full size and the device tests can
    // expect a scale factor of exactly 1.
    std::shared_ptr<DisplayView> makeDisplay(GRSize size, CalculationViewStyle style, const char* value = "7")
    {
        auto display = DisplayView::initWithFrame({{0, 0}, size});
        display->setStyle(style);
        display->setOperand(Operand(value));
        display->layoutIfNeeded();
        return display;
    }
    static double baselineInset(const DisplayView& d)
    {
        const auto& label = *d.valueLabel();
        // Distance from the view's bottom edge up to the text baseline. In a view 300 high, a
        // label at y 180 with its baseline 88 down gives 300 - 268 = 32.
        return d.bounds().height() - (label.frame().y() + label.firstBaseline());
    }
    static double rightPadding(const DisplayView& d) { return d.bounds().width() - d.valueLabel()->frame().maxX(); }
};

// Per device class: paddings, baseline insets and fonts.
struct DisplayDeviceCase {
    // Becomes part of the test's name, so it must be unique among the rows and made of characters
    // that googletest accepts there.
    const char* name;
    GRSize screen;
    // The portrait padding, large inset and large font are checked with a Large view before
    // turning; the landscape padding and compact font with a Compact view afterwards.
    double portraitPadding, landscapePadding, largeInset, largeFont, compactFont;
};

class DisplayViewDeviceTests : public DisplayViewTests, public ::testing::WithParamInterface<DisplayDeviceCase> {};

TEST_P(DisplayViewDeviceTests, PaddingsBaselinesAndFontsFollowTheDeviceClass)
{
    const DisplayDeviceCase& k = GetParam();
    // Comes before the view is built, because the expected paddings and fonts belong to this
    // screen and not to the view's own size.
    UXScreenTesting::configureMainScreen(k.screen, 2);
    auto large = makeDisplay({k.screen.width, 300}, CalculationViewStyle::Large);
    // The label's frame starts at a measured text width: it reads back a rounding step from the padding.
    EXPECT_NEAR(rightPadding(*large), k.portraitPadding, 1e-9);
    EXPECT_DOUBLE_EQ(baselineInset(*large), k.largeInset);
    // A number that fits is drawn at its full size, not a rounding step smaller.
    EXPECT_EQ(large->valueLabel()->actualScaleFactor(), 1);
    EXPECT_EQ(large->valueLabel()->font()->pointSize(), k.largeFont);
    EXPECT_EQ(large->valueLabel()->font()->weight(), UXFontWeight::Thin);
    EXPECT_EQ(large->valueLabel()->font()->fontDescriptor().grade, 2);

    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    // After the turn the screen's height serves as the view's width: a 375 by 667 screen gives a
    // view 667 by 71.5.
    auto compact = makeDisplay({k.screen.height, 71.5}, CalculationViewStyle::Compact);
    EXPECT_NEAR(rightPadding(*compact), k.landscapePadding, 1e-9);
    EXPECT_DOUBLE_EQ(baselineInset(*compact), 14);
    EXPECT_EQ(compact->valueLabel()->actualScaleFactor(), 1);
    EXPECT_EQ(compact->valueLabel()->font()->pointSize(), k.compactFont);
    EXPECT_EQ(compact->valueLabel()->font()->weight(), UXFontWeight::Light);

    // Regular keeps whatever font the label has.
    auto before = compact->valueLabel()->font();
    compact->setStyle(CalculationViewStyle::Regular);
    EXPECT_EQ(compact->valueLabel()->font(), before);
    compact->layoutIfNeeded();
    // The baseline inset must survive the change to Regular as well, even after a fresh layout.
    EXPECT_DOUBLE_EQ(baselineInset(*compact), 14);
}

// The last two rows share a width of 414 and differ only in height, 736 against 896. Their
// landscape padding (26 and 30) and compact font (48 and 51) differ, so width alone cannot pick
// the device class.
INSTANTIATE_TEST_SUITE_P(Devices, DisplayViewDeviceTests,
                         ::testing::Values(DisplayDeviceCase{"compact", {320, 568}, 18, 26, 20, 88, 48},
                                           DisplayDeviceCase{"normal", {375, 667}, 26, 26, 32, 93, 48},
                                           DisplayDeviceCase{"wide", {414, 736}, 34, 26, 32, 93, 48},
                                           DisplayDeviceCase{"plusSize", {414, 896}, 34, 30, 32, 93, 51}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayViewTests, AModeTextEvenEmptyKeepsTheResultClearOfTheModeLabel)
{
    auto display = makeDisplay({375, 300}, CalculationViewStyle::Large, "123456789");
    EXPECT_DOUBLE_EQ(display->valueLabel()->frame().x(), 26);  // the whole available width
    // The empty string is a case of its own: it must reserve room just as "Rad" does.
    for (const char* mode : {"Rad", ""}) {
        SCOPED_TRACE(mode);
        display->setModeLabelText(std::string(mode));
        display->layoutIfNeeded();
        // The number now starts 26 points after the mode label's right edge. Nine digits no longer
        // fit in what is left, hence the scale factor below 1.
        EXPECT_DOUBLE_EQ(display->valueLabel()->frame().x(), display->modeLabel()->frame().maxX() + 26);
        EXPECT_LT(display->valueLabel()->actualScaleFactor(), 1);
        // Both baselines line up.
        EXPECT_DOUBLE_EQ(display->modeLabel()->frame().y() + display->modeLabel()->firstBaseline(),
                         display->valueLabel()->frame().y() + display->valueLabel()->lastLineBaseline());
    }
    // The mode text was "" until here, so getting the full width back shows that only an absent
    // text frees the room.
    display->setModeLabelText(std::nullopt);
    display->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(display->valueLabel()->frame().x(), 26);
}

TEST_F(DisplayViewTests, TextFollowsOperandDigitsAndLaunchImageMode)
{
    auto display = DisplayView::initWithFrame({0, 0, 375, 300});
    display->layoutIfNeeded();
    EXPECT_EQ(display->valueLabel()->text(), std::nullopt);
    display->setOperand(Operand("1234567.891"));
    // No digit limit has been set yet, so all ten digits show.
    EXPECT_EQ(display->valueLabel()->text(), "1,234,567.891");
    // Changing the limit must reformat the text at once, with no new operand and no layout.
    display->setMaximumResultDigits(9);
    EXPECT_EQ(display->valueLabel()->text(), "1,234,567.89");
    display->setOperand(std::nullopt);
    EXPECT_EQ(display->valueLabel()->text(), std::nullopt);

    // The flag is not turned off again in this test, so this stays the last step. The text was
    // already absent, and giving an operand must now leave it so.
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    display->setOperand(Operand("5"));
    EXPECT_EQ(display->valueLabel()->text(), std::nullopt);
}

TEST_F(DisplayViewTests, AccessibilityTextSizesGiveTheLargeFont)
{
    auto app = UXApplication::sharedApplication();
    for (const auto& category : UXContentSizeCategories()) {
        app->_setPreferredContentSizeCategory(category);
        // A new view is made for each category, so this covers the font chosen when the view is
        // built.
        auto display = makeDisplay({375, 300}, CalculationViewStyle::Large);
        // Ordinary text sizes do not scale the number: it stays at 93 until the category is an
        // accessibility one, then jumps to 140.
        EXPECT_EQ(display->valueLabel()->font()->pointSize(),
                  UXContentSizeCategoryIsAccessibilityCategory(category) ? 140 : 93)
            << category;
    }
}

TEST_F(DisplayViewTests, LandscapeIsTheDeviceOrTheStatusBarWhenLyingFaceUp)
{
    auto display = DisplayView::initWithFrame({0, 0, 375, 300});
    struct Step {
        UXDeviceOrientation orientation;
        bool landscape;
    };
    // The order matters, because lying face up depends on what came before: false after Portrait,
    // true after LandscapeLeft. FaceDown gives false even though the step before it counted as
    // landscape.
    const Step steps[] = {
        {UXDeviceOrientation::Portrait, false},     {UXDeviceOrientation::FaceUp, false},
        {UXDeviceOrientation::LandscapeLeft, true}, {UXDeviceOrientation::FaceUp, true},
        {UXDeviceOrientation::FaceDown, false},     {UXDeviceOrientation::LandscapeRight, true},
    };
    for (const auto& s : steps) {
        UXTestDriver::rotate(s.orientation);
        EXPECT_EQ(display->isLandscape(), s.landscape) << static_cast<int>(s.orientation);
    }
}

TEST_F(DisplayViewTests, FlashGoesOutAndBackEvenWhenInterrupted)
{
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt);
        UXAnimationTesting::clearRecords();
        auto display = makeDisplay({375, 300}, CalculationViewStyle::Large);
        display->flashValue();
        // Cuts the fade-out short before any time has passed. The way back must still run, or the
        // number would stay invisible.
        if (interrupt) display->valueLabel()->removeAllAnimations();
        runUntilIdle();
        auto records = UXAnimationTesting::recordsChanging(*display->valueLabel(), "alpha");
        // One record for the fade to 0 and one for the return to 1, whether or not the first was
        // allowed to finish.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].duration, 0.1);
        EXPECT_EQ(std::get<double>(records[0].changeOf(*display->valueLabel(), "alpha")->to), 0);
        EXPECT_EQ(records[0].finished, !interrupt);
        EXPECT_EQ(records[1].duration, 0.1);
        EXPECT_EQ(std::get<double>(records[1].changeOf(*display->valueLabel(), "alpha")->to), 1);
        EXPECT_EQ(display->valueLabel()->alpha(), 1);
    }
}

TEST_F(DisplayViewTests, ASizeTransitionMovesAStillPictureOfTheTextOnly)
{
    auto display = makeDisplay({375, 300}, CalculationViewStyle::Large, "42");
    // Taken before the transition starts, as the reference for where the picture must first lie
    // and which place it must later leave.
    GRRect before = display->effectiveValueFrame();
    display->prepareForSizeTransition();
    auto snapshot = std::dynamic_pointer_cast<UXImageView>(display->resizeSnapshot());
    ASSERT_TRUE(snapshot && snapshot->image());
    EXPECT_TRUE(display->valueLabel()->isHidden());
    EXPECT_TRUE(RectNear(snapshot->frame(), before));
    EXPECT_EQ(snapshot->image()->size(), before.size);
    const auto& ops = snapshot->image()->operations();
    // A single text drawing operation means the picture holds the number and no background.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, UXDrawOperation::Kind::DrawText);

    UXAnimationTesting::clearRecords();
    UXView::animateWithDuration(0.4, [&] {
        display->setStyle(CalculationViewStyle::Compact);
        // The size announced here is the one the frame takes on in the next call, so the picture
        // can be compared with the final layout below.
        display->animateTransitionToSize({667, 71.5});
        display->setFrame({0, 0, 667, 71.5});
    });
    // Style, target size and frame all change inside the block, yet the label's own frame may be
    // animated just once.
    EXPECT_EQ(UXAnimationTesting::recordsChanging(*display->valueLabel(), "frame").size(), 1u);
    EXPECT_TRUE(RectNear(snapshot->frame(), display->effectiveValueFrame()));
    EXPECT_FALSE(RectNear(snapshot->frame(), before));
    display->completeSizeTransition();
    EXPECT_FALSE(display->valueLabel()->isHidden());
    EXPECT_EQ(display->resizeSnapshot(), nullptr);
    // The local pointer outlives the view's own reference, which makes it possible to check that
    // the picture was also taken off the screen.
    EXPECT_EQ(snapshot->superview(), nullptr);
}
