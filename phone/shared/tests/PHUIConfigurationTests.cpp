/*
 * Tests the screen size class and the layout numbers chosen from it, the image path lookup, the
 * preferred fonts, the centred square and the cycling label. Tests that depend on the screen set
 * it through the fixture, which also clears the remembered size class. Images and fonts are
 * checked through the operations and descriptors they record, not through pixels. The label tests
 * move a test clock with `advance`, so the timings are exact and nothing waits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "phone/shared/PHUIConfiguration.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class ConfigurationTest : public PhoneTest {
protected:
    // The size class is worked out once and remembered. Without the reset a second screen in the
    // same test would still get the first one's class.
    void screen(GRSize portrait, double scale) {
        PHUIConfiguration::_resetScreenSize();
        UXScreenTesting::configureMainScreen(portrait, scale);
    }
    size_t logged(const std::string& text) {
        size_t n = 0;
        // The comparison gives 0 or 1, so this counts matching lines, not the number of matches
        // within a line.
        for (const auto& line : log().texts()) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(ConfigurationTest, TheSizeClassComesFromTheModesLongerSide) {
    // Each row pairs the longer side in pixels with its class. Several classes have more than one
    // length, such as 1136 and 2272. Lengths that are not listed, such as 1920 and 0, fall to
    // class 0, which is also the class of 1136.
    const std::vector<std::pair<int64_t, uint64_t>> table = {
        {1136, 0}, {2272, 0}, {1334, 1}, {2001, 1}, {1024, 2}, {2048, 2}, {2224, 3}, {1624, 4},
        {2436, 4}, {1792, 5}, {2688, 5}, {2208, 6}, {2732, 7}, {2388, 8}, {1920, 0}, {0, 0}};
    for (const auto& [pixels, size] : table) EXPECT_EQ(PHUIConfiguration::screenSizeForLongerSide(pixels), size) << pixels;

    screen({375, 667}, 2);  // 750 x 1334
    EXPECT_EQ(PHUIConfiguration::screenSize(), 1u);
    EXPECT_EQ(PHUIConfiguration::screenSize(), 1u);
    // The class was asked for twice above, so a single line shows that the second answer came from
    // memory.
    EXPECT_EQ(logged("Determined screen size to be 1"), 1u);
    screen({414, 896}, 3);  // 1242 x 2688
    EXPECT_EQ(PHUIConfiguration::screenSize(), 5u);
    screen({360, 640}, 3);  // 1080 x 1920, not listed
    EXPECT_EQ(PHUIConfiguration::screenSize(), 0u);
}

TEST_F(ConfigurationTest, TheAnswersOfASizeClass) {
    // 568 points at scale 2 make 1136 pixels, hence class 0.
    screen({320, 568}, 2);  // class 0
    EXPECT_EQ(PHUIConfiguration::dialerLCDFontSizeInCall(), 30.5);
    EXPECT_EQ(PHUIConfiguration::dialerLCDLabelFontSizeInCall(), 10);
    EXPECT_EQ(PHUIConfiguration::yOffsetForParticipantsView(), 98.5);
    EXPECT_EQ(PHUIConfiguration::pipStatusBarPadding(), 1u);
    EXPECT_TRUE(PHUIConfiguration::preferShorterStrings());
    EXPECT_TRUE(PHUIConfiguration::shouldUseFullScreenPeoplePicker());

    screen({375, 667}, 2);  // class 1
    EXPECT_EQ(PHUIConfiguration::dialerLCDFontSizeInCall(), 38.5);
    EXPECT_EQ(PHUIConfiguration::dialerLCDLabelFontSizeInCall(), 18);
    // Two answers are compared rather than a number: in this class the participants view sits
    // level with the dialer's LCD view, while class 0 has a value of its own, 98.5.
    EXPECT_EQ(PHUIConfiguration::yOffsetForParticipantsView(), PHUIConfiguration::yOffsetForDialerLCDView());
    EXPECT_EQ(PHUIConfiguration::pipStatusBarPadding(), 2u);

    // 736 points at scale 3 make 2208 pixels, hence class 6.
    screen({414, 736}, 3);  // class 6
    // This is the float 43.3 widened to double. EXPECT_EQ compares exactly, so a plain 43.3 would
    // fail here.
    EXPECT_EQ(PHUIConfiguration::dialerLCDFontSize(), 43.29999923706055);
    EXPECT_EQ(PHUIConfiguration::dialerLCDLabelFontSize(), 15);
    EXPECT_EQ(PHUIConfiguration::contentViewSizeForOcutel(), 1u);
    EXPECT_EQ(PHUIConfiguration::topOffsetForOcutelUIInLandscapeMode(), -40);
    EXPECT_EQ(PHUIConfiguration::bottomOffsetForOcutelUIInLandscapeMode(), 25);
    EXPECT_EQ(PHUIConfiguration::voicemailLayoutSpacing(), 3u);

    screen({375, 812}, 3);  // 2436: class 4
    EXPECT_EQ(PHUIConfiguration::pipRadius(), 17);
    EXPECT_EQ(PHUIConfiguration::pipPartialHomeOffset(), 2.5);
    EXPECT_EQ(PHUIConfiguration::pipStatusBarPadding(), 5u);
    EXPECT_EQ(PHUIConfiguration::inCallControlAlignment(), 1u);
    EXPECT_EQ(PHUIConfiguration::yOffsetForDialerLCDView(), 168.5);
    EXPECT_FALSE(PHUIConfiguration::canAutoRotateInCallUIForOcutel());

    // 1366 points at scale 2 make 2732 pixels, hence class 7.
    screen({1024, 1366}, 2);  // class 7, a tablet
    EXPECT_EQ(PHUIConfiguration::pipWidth(), 184);
    EXPECT_EQ(PHUIConfiguration::pipWallInset(), 54);
    EXPECT_EQ(PHUIConfiguration::tableViewCellVerticalSpacing(), 2u);
    // The offset may be negative; in class 4 above the same answer is 168.5.
    EXPECT_EQ(PHUIConfiguration::yOffsetForDialerLCDView(), -61);
    EXPECT_TRUE(PHUIConfiguration::canAutoRotateInCallUIForOcutel());
    EXPECT_FALSE(PHUIConfiguration::canRotateInCallUIOverlayForOcutel());
}

TEST_F(ConfigurationTest, ImagePathsTryTheScaleSuffixFirst) {
    std::string folder = KQBundle::mainBundle()->bundlePath();
    for (const char* file : {"Glyph@2x.png", "Glyph.png", "Plain.png", "Only@2x@2x.png", "Only@2x.png"})
        std::ofstream(folder + "/" + file) << "x";
    screen({375, 667}, 2);
    EXPECT_EQ(UXImageCallwrightAdditions::phPathForImageNamed("Glyph"), folder + "/Glyph@2x.png");
    EXPECT_EQ(UXImageCallwrightAdditions::phPathForImageNamed("Plain"), folder + "/Plain.png");
    EXPECT_EQ(UXImageCallwrightAdditions::phPathForImageNamed("Only@2x"), folder + "/Only@2x.png")
        << "a name with the suffix is looked up as itself";
    EXPECT_FALSE(UXImageCallwrightAdditions::phPathForImageNamed("Missing"));
    // "../Glyph" is refused for its separator as well as its dots, "sub/Glyph" for the separator
    // alone and ".." for the dots alone, so each rule is tried by itself.
    for (const char* refused : {"../Glyph", "sub/Glyph", ".."}) EXPECT_FALSE(UXImageCallwrightAdditions::phPathForImageNamed(refused));
    screen({320, 480}, 1);
    EXPECT_EQ(UXImageCallwrightAdditions::phPathForImageNamed("Glyph"), folder + "/Glyph.png");
}

TEST_F(ConfigurationTest, PreferredFontsAddTheirTraitsWithOptionsOne) {
    // The numbers are the trait bits expected in the descriptor: 1 for italic, 2 for bold, 0x8000
    // for tight leading and 0 for none.
    const std::vector<std::pair<UXFontRef, uint32_t>> fonts = {
        {UXFontCallwrightAdditions::phPreferredFontForTextStyle(UXFontTextStyleBody), 0},
        {UXFontCallwrightAdditions::phPreferredBoldFontForTextStyle(UXFontTextStyleBody), 2},
        {UXFontCallwrightAdditions::phPreferredItalicFontForTextStyle(UXFontTextStyleBody), 1},
        {UXFontCallwrightAdditions::phPreferredTightLeadingFontForTextStyle(UXFontTextStyleBody), 0x8000},
        {UXFontRingset::preferredCaption1BoldFont(), 2},
    };
    for (const auto& [font, traits] : fonts) {
        EXPECT_EQ(font->fontDescriptor().symbolicTraits, traits);
        EXPECT_EQ(font->fontDescriptor().options, 1u);
    }
    EXPECT_EQ(fonts[0].first->pointSize(), 17) << "size 0 keeps the style's size";
    EXPECT_EQ(UXFontRingset::preferredCaption1BoldFont()->pointSize(), 12);
    EXPECT_EQ(UXFontRingset::preferredSubheadline1Font()->fontDescriptor().textStyle, UXFontTextStyleSubheadline1);
    auto thin = UXFontCallwrightAdditions::_thinSystemFontWithDialerCharacteristicsOfSize(36);
    EXPECT_EQ(thin->weight(), UXFontWeight::Thin);
    // The feature is added by making a second font at size 0, so the 36 here shows that the size
    // survives that step.
    EXPECT_EQ(thin->pointSize(), 36);
    EXPECT_EQ(thin->features(), (std::vector<UXFontFeature>{{33, 0}}));
}

TEST_F(ConfigurationTest, TheCentreSquareSitsOnTheLongerAxis) {
    // The images hold no operations; only their size matters to the crop.
    auto image = [](double w, double h) { return UXImage::imageWithOperations({w, h}, 1, false, {}); };
    // The rows give width, height and the expected shift. For 100 by 60 the side is 60 and (100 -
    // 60) / 2 = 20, so the image is drawn at x = -20. An image already square is not shifted.
    for (const auto& [w, h, dx, dy] : std::vector<std::tuple<double, double, double, double>>{
             {100, 60, -20, 0}, {60, 100, 0, -20}, {50, 50, 0, 0}}) {
        auto square = UXImageRingset::centerSquareImage(image(w, h));
        ASSERT_TRUE(square);
        EXPECT_EQ(square->size().width, std::min(w, h));
        EXPECT_EQ(square->size().height, std::min(w, h));
        // Cropping records a single draw of the source image, and the origin of its rect is the
        // shift to check. ASSERT guards the indexing below.
        ASSERT_EQ(square->operations().size(), 1u);
        EXPECT_EQ(square->operations()[0].rect.origin.x, dx) << w << "x" << h;
        EXPECT_EQ(square->operations()[0].rect.origin.y, dy) << w << "x" << h;
    }
}

}  // namespace

#include "phone/shared/PHTextCycleLabel.h"
#include "platform/ui/UXLayer.h"

namespace {

class TextCycleLabelTest : public PhoneTest {};

TEST_F(TextCycleLabelTest, CyclesEveryTwoAndAHalfSecondsWithAFadeUntilTextComesFromOutside) {
    auto label = PHTextCycleLabel::initWithFrame({0, 0, 100, 20});
    label->startCyclingStrings();
    EXPECT_FALSE(label->isCycling()) << "nothing without strings";
    label->setCycleStrings({"Mobile", "Home", "Work"});
    label->startCyclingStrings();
    EXPECT_EQ(label->text(), std::optional<std::string>("Mobile"));
    // Just short of the 2.5-second period, so the first string must still show; the 0.1 below
    // completes it.
    advance(2.4);
    EXPECT_EQ(label->text(), std::optional<std::string>("Mobile"));
    // The first string appears without a fade; a transition is added only when one string gives
    // way to another.
    EXPECT_FALSE(label->layer()->transitionForKey(PHTextCycleLabelTransitionKey));
    advance(0.1);
    EXPECT_EQ(label->text(), std::optional<std::string>("Home"));
    auto fade = label->layer()->transitionForKey(PHTextCycleLabelTransitionKey);
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->type, "fade");
    // The float 0.7 widened to double, compared exactly.
    EXPECT_EQ(fade->duration, 0.699999988079071);
    EXPECT_EQ(fade->timingFunction, "easeInEaseOut");
    // Five seconds are two more periods: Home to Work, then Work to Mobile.
    advance(5);
    EXPECT_EQ(label->text(), std::optional<std::string>("Mobile")) << "wraps round";
    // Three changes so far, to Home, Work and Mobile, with one transition each; the first showing
    // of Mobile adds none.
    EXPECT_EQ(label->layer()->_addedTransitions(), 3);

    label->setText(std::string("Fixed"));
    EXPECT_FALSE(label->isCycling());
    EXPECT_EQ(label->currentCycleStringIndex(), 0);
    // Four periods long, so a timer still running would have replaced the text.
    advance(10);
    EXPECT_EQ(label->text(), std::optional<std::string>("Fixed"));

    // A caller holding it as a plain label sets text from outside too.
    label->startCyclingStrings();
    advance(2.5);
    // The index must have moved off 0 first, or the check for 0 at the end would prove nothing.
    ASSERT_EQ(label->currentCycleStringIndex(), 1);
    UXLabel& plain = *label;
    // Called through the base type: stopping the cycle must not depend on the caller knowing the
    // label's real class.
    plain.setText(std::string("Plain"));
    advance(5);
    EXPECT_EQ(label->text(), std::optional<std::string>("Plain"));
    EXPECT_FALSE(label->isCycling());
    EXPECT_EQ(label->currentCycleStringIndex(), 0);
}

}  // namespace
