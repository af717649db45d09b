/*
 * Sizes and distances here are in points and follow the main screen, so results differ between
 * devices and none is cached. The label factory and the two colour functions meet in
 * WeatherTextColor, which takes its opacity from WeatherTextAlpha. The font helpers derive a new
 * font through its descriptor and leave the given one alone.
 */
#include "platform/kits/weather/WeatherUI.h"

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXScreen.h"

std::shared_ptr<UXLabel> WeatherLabelMake()
{
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setOpaque(false);
    label->setTextColor(WeatherTextColor(0));
    return label;
}

double WeatherTextAlpha(int which) { return which == 1 ? 0.6 : 1.0; }

UXColorRef WeatherTextColor(int which) { return UXColor::colorWithWhiteAlpha(1, WeatherTextAlpha(which)); }

UXColorRef WeatherPrecipitationColor() { return UXColor::colorWithRedGreenBlueAlpha(0.59, 0.8, 1.0, 1.0); }

// At a scale of 2 this is 0.5 points.
double WeatherHairline() { return 1.0 / UXScreen::mainScreen()->scale(); }

double WeatherFirstBaselineOffsetFromTop(const UXLabel& label) { return label.firstBaseline(); }

void WeatherSetFrameOnBaseline(UXLabel& label, GRRect frame)
{
    // The size must be set before the baseline is read, since firstBaseline() depends on it. A
    // baseline wanted at 100 with 15 points above it puts the top at 85.
    label.setFrame(GRRect(frame.x(), 0, frame.width(), frame.height()));
    double y = YBRoundToPixel(frame.y() - label.firstBaseline(), UXScreen::mainScreen()->scale());
    label.setFrame(GRRect(frame.x(), y, frame.width(), frame.height()));
}

bool WeatherIsShortDevice() { return UXScreen::mainScreen()->referenceBounds().height() <= 568; }

bool WeatherIsLargeTablet() { return UXScreen::mainScreen()->referenceBounds().height() >= 1366; }

UXFontRef WeatherBoldFont(const UXFontRef& font)
{
    UXFontDescriptor descriptor = font->fontDescriptor();
    descriptor.weight = UXFontWeight::Bold;
    return UXFont::fontWithDescriptorSize(descriptor, font->pointSize());
}

UXFontRef WeatherMonospacedDigitsFont(const UXFontRef& font)
{
    return UXFont::fontWithDescriptorSize(font->fontDescriptor().fontDescriptorByAddingFeature({6, 0}), 0);
}

// Exactly 736 is not tall; heights from 569 to 736 are neither short nor tall.
bool WeatherIsTallDevice() { return UXScreen::mainScreen()->referenceBounds().height() > 736; }
