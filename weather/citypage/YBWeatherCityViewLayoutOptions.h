#pragma once

// The size-dependent metrics of a city page: one of ten fixed sets, chosen
// from the page's size and vertical size class. Objects of one set compare
// equal, so a holder lays out again only for a different set.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXLayoutConstraint.h"

class YBWeatherCityViewLayoutOptions : public KQObject {
    KQ_CLASS(YBWeatherCityViewLayoutOptions, KQObject)

public:
    static std::shared_ptr<YBWeatherCityViewLayoutOptions> initWithViewSize(GRSize size,
                                                                            const UXTraitCollection& traits);
    // The set for a size and vertical size class (0-9).
    static int64_t setForViewSize(GRSize size, const UXTraitCollection& traits);

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override { return uint64_t(uid); }

    // 0: one column; 1: two columns with a vertical divider.
    int64_t columnConfiguration = 0;
    // 0: centred header; 1: side header.
    int64_t basicInfoConfiguration = 0;
    int64_t detailInfoConfiguration = 0;
    double pageScrollViewInset = 0;
    double edgePadding = 0;
    double pageFontSize = 0;
    double pageDegreeFontSize = 0;
    double conditionBaselineOffset = 0;
    double pageBaselineOffset = 0;
    double pageCityNameFontSize = 0;
    double conditionBaseline = 0;
    double temperatureFontSize = 0;
    double pageScrollViewOriginY = 0;
    double headerMaximumScrollOffset = 0;
    double pageTemperatureFadeMultiplier = 0;
    double pageDayInfoFadeMultiplier = 0;
    double dayForecastLandscapeWidth = 0;
    double verticalDividerLateralPadding = 0;
    double verticalDividerToHorizontalDividerPadding = 0;
    double topToFirstBaselinePadding = 0;
    double lastBaselineToBottomPadding = 0;
    double interGroupPadding = 0;
    double temperatureBaselineToFirstDayBaseline = 0;
    double pageCityNameBaselineY = 0;
    double temperatureBaselineOffset = 0;
    // Identity of the set: the only field equality and hashing read.
    int64_t uid = 0;

protected:
    YBWeatherCityViewLayoutOptions() = default;

private:
    void configure(int64_t set);
};
