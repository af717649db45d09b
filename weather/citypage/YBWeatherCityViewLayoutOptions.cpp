/*
 * Turns a page size and its vertical size class into one of ten fixed sets of layout metrics. The
 * factory asks setForViewSize for an index, and configure copies that row of a constant table into
 * the new object's fields. The index is kept as the object's identity, so two objects compare
 * equal exactly when their indices match, whatever their fields hold.
 */
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXScreen.h"

std::shared_ptr<YBWeatherCityViewLayoutOptions> YBWeatherCityViewLayoutOptions::initWithViewSize(
    GRSize size, const UXTraitCollection& traits)
{
    auto options = std::shared_ptr<YBWeatherCityViewLayoutOptions>(new YBWeatherCityViewLayoutOptions());
    options->configure(setForViewSize(size, traits));
    return options;
}

// The first match wins, so the height limits must stay in ascending order. A 375 by 812 page gives
// 7, and turned on its side with a compact height it gives 9. Portrait pages taller than 896 fall
// through to the width tests: 768 by 1024 gives 5 and 1024 by 1366 gives 6. A square counts as
// landscape.
int64_t YBWeatherCityViewLayoutOptions::setForViewSize(GRSize size, const UXTraitCollection& traits)
{
    const double w = size.width, h = size.height;
    const bool portrait = h > w;
    const bool compact = traits.verticalSizeClass == UXUserInterfaceSizeClass::Compact;
    if (portrait && h <= 480) return 0;
    if (portrait && h <= 568) return 1;
    if (portrait && h <= 667) return 2;
    if (portrait && h <= 736) return 3;
    if (portrait && h <= 812) return 7;
    if (portrait && h <= 896) return 8;
    if (w <= 736 && compact) return 4;
    if (w <= 896 && compact) return 9;
    if (w < 1024) return 5;
    return 6;
}

bool YBWeatherCityViewLayoutOptions::isEqual(const KQObject& other) const
{
    if (&other == this) return true;
    auto* options = dynamic_cast<const YBWeatherCityViewLayoutOptions*>(&other);
    // Sets 4 and 9 hold the same metrics but differ in uid, so moving between them still counts as
    // a change.
    return options && options->uid == uid;
}

namespace {

// One row per set, the fields in declaration order from `columnConfiguration`
// to `temperatureBaselineOffset`.
struct MetricSet {
    // The table rows fill these fields by position. A field added or moved here needs the same
    // change in all ten rows, or the values after it shift silently into the wrong metric.
    int64_t column, basicInfo, detailInfo;
    double inset, edgePadding, pageFont, pageDegreeFont, conditionBaselineOffset, pageBaselineOffset, cityNameFont,
        conditionBaseline, temperatureFont, originY, headerScroll, temperatureFade, dayInfoFade, dayForecastWidth,
        dividerPadding, dividerToDivider, temperatureToFirstDay, cityNameBaselineY, temperatureBaselineOffset;
};

// Set 6's day-forecast width and divider padding are derived from its inset and padding.
constexpr MetricSet kSets[10] = {
    {0, 0, 0, 0, 20, 90, 33, 0, 31, 30, 70, 80, 100, 0, 3, 4, 0, 53, 0, 40, 66, 90},
    {0, 0, 0, 0, 20, 90, 46, 0, 36, 30, 100, 100, 100, 30, 2.2, 2.2, 0, 53, 0, 61, 91, 90},
    {0, 0, 0, 0, 20, 90, 45, 0, 36, 30, 129, 100, 125, 4, 2.2, 3, 0, 53, 0, 52, 82, 90},
    {0, 0, 0, 0, 20, 100, 60, 0, 53, 42, 161, 100, 151, 27, 2.2, 3, 0, 53, 0, 82, 109, 100},
    {1, 1, 1, 0, 32, 62, 25, 40, 34, 37, 40, 60, 90, 0, 0, 10, 316, 32, 12, 43, 0, 0},
    {0, 0, 0, 0, 20, 138, 60, 0, 53, 42, 161, 138, 151, 60, 2.2, 10, 0, 53, 0, 0, 0, 0},
    {1, 0, 0, 30, 20, 138, 60, 0, 53, 42, 121, 138, 131, 60, 0, 0, 0, 0, 12, 0, 0, 0},
    {0, 0, 0, 0, 20, 100, 45, 0, 36, 30, 129, 100, 125, 64, 2.2, 3, 0, 53, 0, 97, 141, 100},
    {0, 0, 0, 0, 20, 100, 45, 0, 36, 30, 129, 100, 125, 64, 2.2, 3, 0, 53, 0, 110, 151, 100},
    {1, 1, 1, 0, 32, 62, 25, 40, 34, 37, 40, 60, 90, 0, 0, 10, 316, 32, 12, 43, 0, 0},
};

}  // namespace

void YBWeatherCityViewLayoutOptions::configure(int64_t set)
{
    // The index is not checked, so it must lie between 0 and 9, which is the range setForViewSize
    // returns.
    const MetricSet& m = kSets[set];
    uid = set;
    columnConfiguration = m.column;
    basicInfoConfiguration = m.basicInfo;
    detailInfoConfiguration = m.detailInfo;
    pageScrollViewInset = m.inset;
    edgePadding = m.edgePadding;
    pageFontSize = m.pageFont;
    pageDegreeFontSize = m.pageDegreeFont;
    conditionBaselineOffset = m.conditionBaselineOffset;
    pageBaselineOffset = m.pageBaselineOffset;
    pageCityNameFontSize = m.cityNameFont;
    conditionBaseline = m.conditionBaseline;
    temperatureFontSize = m.temperatureFont;
    pageScrollViewOriginY = m.originY;
    headerMaximumScrollOffset = m.headerScroll;
    pageTemperatureFadeMultiplier = m.temperatureFade;
    pageDayInfoFadeMultiplier = m.dayInfoFade;
    dayForecastLandscapeWidth = m.dayForecastWidth;
    verticalDividerLateralPadding = m.dividerPadding;
    verticalDividerToHorizontalDividerPadding = m.dividerToDivider;
    temperatureBaselineToFirstDayBaseline = m.temperatureToFirstDay;
    pageCityNameBaselineY = m.cityNameBaselineY;
    temperatureBaselineOffset = m.temperatureBaselineOffset;
    // Runs after the copy because it reads the inset and padding just stored, and it replaces the
    // zeros in the row. Inset 30 and padding 20 give a width of 512 - 60 = 452 and a lateral
    // padding of 50.
    if (set == 6) {
        dayForecastLandscapeWidth = YBRoundToPixel(512 - 2 * pageScrollViewInset, UXScreen::mainScreen()->scale());
        verticalDividerLateralPadding = edgePadding + pageScrollViewInset;
    }
}
