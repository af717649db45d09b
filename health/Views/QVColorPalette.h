#pragma once

// The named colours of a chart or header screen, derived from four chosen
// colours (base, tint, secondary, text) by compositing the tint or the
// secondary colour over the base in one pixel with a blend mode, as a
// designer layers them. Derived colours are computed on first use and kept;
// a palette never changes after creation. The composite reads the stored
// premultiplied bytes as the colour's components, which is exact for the
// opaque bases palettes are made with. Main thread (the caches take no lock).

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/graphics/GRPixelContext.h"
#include "platform/ui/UXColor.h"

class QVColorPalette : public KQObject {
    KQ_CLASS(QVColorPalette, KQObject)

public:
    static std::shared_ptr<QVColorPalette> paletteWithBaseColorTintColorSecondaryColorTextColor(UXColorRef base,
                                                                                              UXColorRef tint,
                                                                                              UXColorRef secondary,
                                                                                              UXColorRef text);
    static std::shared_ptr<QVColorPalette> initWithBaseColorTintColorSecondaryColorTextColor(UXColorRef base,
                                                                                           UXColorRef tint,
                                                                                           UXColorRef secondary,
                                                                                           UXColorRef text);
    // Raises KQInvalidArgumentException "Use designated initializer".
    static std::shared_ptr<QVColorPalette> init();

    const UXColorRef& baseColor() const { return baseColor_; }
    const UXColorRef& tintColor() const { return tintColor_; }
    const UXColorRef& secondaryColor() const { return secondaryColor_; }
    const UXColorRef& textColor() const { return textColor_; }
    bool baseColorIsVeryLight() const { return baseColorIsVeryLight_; }

    // One pixel: `bottom` filled normally, then `top` with its alpha replaced by `alpha` under `mode`.
    static UXColorRef blend(const UXColorRef& bottom, const UXColorRef& top, GRBlendMode mode, double alpha);
    // `color` laid over `base` at `fillOpacity` when below 1; `color` itself otherwise.
    static UXColorRef fill(const UXColorRef& base, const UXColorRef& color, double fillOpacity);
    static UXColorRef overlay(const UXColorRef& base, const UXColorRef& color, double fillOpacity);
    // How many one-pixel composites were made in this process (for tests and benchmarks).
    static uint64_t _compositeCount();

    UXColorRef tintWithAlpha(double alpha) const;
    UXColorRef tintTextColorWithAlpha(double alpha) const;
    UXColorRef tintLinearDodgeWithFillOpacityAlpha(double fillOpacity, double alpha) const;
    UXColorRef tintOverlayWithFillOpacityAlpha(double fillOpacity, double alpha) const;
    UXColorRef tintSoftLightWithFillOpacityAlpha(double fillOpacity, double alpha) const;
    UXColorRef secondaryColorOverlayWithFillOpacityAlpha(double fillOpacity, double alpha) const;
    UXColorRef secondaryColorBurnWithFillOpacityAlpha(double fillOpacity, double alpha) const;

    const UXColorRef& _tint_20();
    const UXColorRef& _tint_50();
    const UXColorRef& _tintLinearDodgeAdd_4();
    const UXColorRef& _tintOverlay_20();
    const UXColorRef& _tintOverlay_50();
    const UXColorRef& _tintOverlay_80();
    const UXColorRef& _tintOverlay_100();
    const UXColorRef& _tintLinearDodgeAdd_10();
    const UXColorRef& _tintSoftLight_10();
    const UXColorRef& _secondaryColorBurn_5();
    const UXColorRef& _secondaryColorBurn_20();
    const UXColorRef& _secondaryOverlay_20();
    const UXColorRef& _secondaryOverlay_30();
    const UXColorRef& _secondaryOverlay_40();
    const UXColorRef& _secondaryOverlay_70();

    UXColorRef glyphColor();
    UXColorRef headerTitleColor();
    UXColorRef headerUnitsColor();
    UXColorRef headerValueColor();
    UXColorRef highlightedStatsColor();
    UXColorRef unhighlightedStatsColor();
    UXColorRef currentStateChartGutterColor();
    // Recomputed on every call, over the cached gutter colour.
    UXColorRef currentStateChartTargetRangeColor();
    UXColorRef currentStateChartPointColor();
    UXColorRef currentStateChartLabelColor();
    UXColorRef timePeriodSelectedTextColor();
    UXColorRef timePeriodUnselectedTextColor();
    UXColorRef timePeriodSelectedPillColor();
    UXColorRef chartUnhighlightedLabelColor();
    UXColorRef chartHighlightedLabelColor();
    UXColorRef shareButtonTintColor();
    UXColorRef infoButtonTintColor();
    UXColorRef lastUpdatedColor();
    UXColorRef doneButtonTintColor();
    UXColorRef dividerPrimaryColor();
    UXColorRef dividerAccentColor();
    UXColorRef bloodPressureChartDefaultArrowColor();
    UXColorRef bloodPressureChartDefaultTopColor();
    UXColorRef bloodPressureBackgroundFillColor();
    UXColorRef bloodPressureBackgroundTextColor();
    UXColorRef pieChartDefaultColor();
    UXColorRef radioSelectorPillColor();
    UXColorRef radioSelectorHighlightedTitleColor();
    UXColorRef radioSelectorUnhighlightedTitleColor();

protected:
    QVColorPalette() = default;

private:
    const UXColorRef& cached(UXColorRef& slot, const std::function<UXColorRef()>& make);
    UXColorRef textOrTint() const { return textColor_ ? textColor_ : tintColor_; }

    UXColorRef tint_20_, tint_50_, tintLinearDodgeAdd_4_, tintOverlay_20_, tintOverlay_50_, tintOverlay_80_,
        tintOverlay_100_, tintLinearDodgeAdd_10_, tintSoftLight_10_, secondaryColorBurn_5_, secondaryColorBurn_20_,
        secondaryOverlay_20_, secondaryOverlay_30_, secondaryOverlay_40_, secondaryOverlay_70_;
    bool baseColorIsVeryLight_ = false;
    UXColorRef baseColor_, tintColor_, secondaryColor_, textColor_;
};
