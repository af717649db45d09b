/*
 * Exercises the footer under the city list as a user meets it: the °C / °F switch, the add button
 * and the provider's logo. The fixture sets the screen and the unit before building a new 375 ×
 * 150 footer, so a test starts in Fahrenheit. Tests then send taps or run a layout pass, and read
 * back frames, the shared unit preference, a counting delegate or the list of opened URLs. The
 * last test leaves the footer aside and checks image tinting byte by byte.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherImages.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "weather/citypage/YBWeatherCollectionFooterViewCell.h"

namespace {

struct Picker : YBWeatherCollectionFooterViewCellDelegate {
    int shown = 0;
    void animateShowingLocationPicker() override { ++shown; }
};

class YBWeatherCollectionFooterViewCellTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // Set before the footer exists, so that the switch comes up with °F selected, which the
        // first test takes as its starting point.
        WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit);
        footer = YBWeatherCollectionFooterViewCell::initWithFrame({0, 0, 375, 150});
    }
    void TearDown() override
    {
        // Two tests turn the application right to left. The direction belongs to the application
        // and not to the footer, so it is put back here for the tests that follow.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        KQTestEnvironment::TearDown();
    }
    // The text of the label in white.
    std::string white() const
    {
        auto text = footer->unitControl()->unitLabel()->attributedText();
        std::string out;
        // Runs without a foreground colour are skipped before the comparison, which would
        // otherwise dereference null.
        for (const auto& run : text->runs())
            if (run.attributes.foregroundColor && run.attributes.foregroundColor->isEqual(*UXColor::whiteColor()))
                out += text->substringWithRange(run.range);
        return out;
    }
    std::shared_ptr<YBWeatherCollectionFooterViewCell> footer;
};

}  // namespace

TEST_F(YBWeatherCollectionFooterViewCellTests, TheUnitSwitchShowsTheCurrentUnitInWhiteAndTapsAskForTheOther)
{
    EXPECT_EQ(footer->unitControl()->unitLabel()->text(), "\u00B0C / \u00B0F");
    EXPECT_EQ(white(), "\u00B0F");
    footer->unitControl()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitCelsius);
    EXPECT_EQ(white(), "\u00B0C");
    footer->unitControl()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitFahrenheit);
    // A tap from the Fahrenheit state (0) or from this state chooses Celsius; a tap from Celsius
    // goes back to Fahrenheit.
    footer->unitControl()->setSelectedState(2);  // neither
    EXPECT_EQ(white(), "");
    footer->unitControl()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitCelsius);
    // Another writer's change reaches the switch too.
    WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit);
    EXPECT_EQ(footer->unitControl()->selectedState(), 0);
}

TEST_F(YBWeatherCollectionFooterViewCellTests, ThePreferredHeightFollowsTheTextSizeAtEveryCall)
{
    EXPECT_DOUBLE_EQ(YBWeatherCollectionFooterViewCell::preferredHeight(), 50 + 54);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // The 50-point row grows with the text, 50 × 26 / 20 = 65, while the 54 points below it stay
    // fixed: 119 in all. The switch must report the same 65, or it would no longer fill its row.
    EXPECT_DOUBLE_EQ(YBWeatherCollectionFooterViewCell::preferredHeight(), 50.0 * 26 / 20 + 54);
    EXPECT_EQ(footer->unitControl()->sizeThatFits({}).height, 65);
}

TEST_F(YBWeatherCollectionFooterViewCellTests, ControlsSitAtTheLeadingAndTrailingSidesInEitherDirection)
{
    footer->layoutIfNeeded();
    const GRRect unit = footer->unitControl()->frame();
    const GRRect add = footer->addButton()->frame();
    EXPECT_EQ(unit.origin, (GRPoint{0, 0}));
    EXPECT_EQ(unit.size.width, footer->unitControl()->unitLabel()->sizeThatFits({}).width + 32);
    // The 22-point button ends 16 points before the right edge, at x = 375 − 16 − 22 = 337, and
    // shares the switch's vertical centre.
    EXPECT_EQ(add, (GRRect{375 - 16 - 22, unit.midY() - 11, 22, 22}));
    // Touches count in 60 × 60 around the 22-point button.
    EXPECT_TRUE(footer->addButton()->pointInsideWithEvent({-15, -15}, nullptr));
    // The 60-point target reaches (60 − 22) / 2 = 19 points past the button on each side, so −15
    // is inside and −20 is outside. The y of 11 is the button's middle, which leaves x as the sole
    // reason for the miss.
    EXPECT_FALSE(footer->addButton()->pointInsideWithEvent({-20, 11}, nullptr));
    // The logo (the drawn 24-point mark: no artwork here) stands 54 points above the bottom, centred.
    EXPECT_EQ(footer->providerLogoButton()->frame(), (GRRect{175, 150 - 54, 24, 24}));

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // Asks for a new pass explicitly, so the check does not rest on the direction change marking
    // the layout stale by itself.
    footer->setNeedsLayout();
    footer->layoutIfNeeded();
    EXPECT_EQ(footer->unitControl()->frame().maxX(), 375);
    EXPECT_EQ(footer->addButton()->frame().origin.x, 16);
}

TEST_F(YBWeatherCollectionFooterViewCellTests, TheControlsAreMeasuredFromTheSafeAreaNotTheBounds)
{
    // A notched phone on its side: 44 points at each side and 21 at the bottom, where the footer stands.
    UXScreenTesting::configureMainScreen({375, 812}, 3);
    auto window = UXWindow::initWithFrame({0, 0, 812, 375});
    // The frame ends at 225 + 150 = 375, the window's bottom edge, so the bottom inset applies to
    // the footer. The insets are asserted before any frame because the expected numbers below are
    // built from them.
    footer->setFrame({0, 375 - 150, 812, 150});
    window->addSubview(footer);
    ASSERT_EQ(footer->safeAreaInsets(), (UXEdgeInsets{0, 44, 21, 44}));
    footer->layoutIfNeeded();
    const double safeWidth = 812 - 44 - 44;
    EXPECT_EQ(footer->unitControl()->frame().origin, (GRPoint{44, 0}));
    EXPECT_EQ(footer->addButton()->frame().origin.x, safeWidth - 16 - 22);
    EXPECT_EQ(footer->providerLogoButton()->frame(), (GRRect{std::floor((safeWidth - 24) / 2), 150 - 21 - 54, 24, 24}));

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    footer->setNeedsLayout();
    footer->layoutIfNeeded();
    // Mirrored, the switch ends at 812 − 44 = 768 and the add button starts at 44 + 16 = 60.
    EXPECT_EQ(footer->unitControl()->frame().maxX(), 812 - 44);
    EXPECT_EQ(footer->addButton()->frame().origin.x, 44 + 16);
}

TEST_F(YBWeatherCollectionFooterViewCellTests, TheAddButtonAsksForThePickerAndTheLogoOpensTheProviderPage)
{
    // The test keeps its own reference to the picker, so the delegate is alive during the tap
    // however the cell holds it.
    auto picker = std::make_shared<Picker>();
    footer->setDelegate(picker);
    footer->addButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(picker->shown, 1);
    EXPECT_EQ(footer->providerLogoButton()->accessibilityIdentifier(), "LogoButton");
    footer->providerLogoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    ASSERT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(UXApplicationTesting::openedURLs().front().rfind("https://", 0), 0u);
    // A plain http address is refused: the call returns false and the list of opened URLs keeps
    // its single entry.
    EXPECT_FALSE(WeatherOpenAttributionURL(*KQURL::URLWithString("http://weather.orvane.example/attribution")));
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
}

TEST_F(YBWeatherCollectionFooterViewCellTests, SourceInRecolouringTintsOnlyCoveredPixels)
{
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = 2;
    bitmap->height = 1;
    bitmap->pixels = {0, 0, 0, 255, /* transparent: */ 0, 0, 0, 0};  // opaque black, then nothing
    auto mask = UXImage::imageWithBitmap(bitmap);
    // Source-in keeps the mask's alpha and takes the colour from the tint. Alpha 255 gives full
    // red; alpha 0 gives four zero bytes, since premultiplied colour vanishes with its alpha.
    auto tinted = WeatherImageRecoloredSourceIn(mask, UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1));
    ASSERT_NE(tinted, nullptr);
    const auto& px = tinted->bitmap()->pixels;
    // Native byte order of premultiplied ARGB on a little-endian machine: B, G, R, A.
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ((std::vector<uint8_t>(px.begin() + 4, px.end())), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(tinted->size(), mask->size());
}
