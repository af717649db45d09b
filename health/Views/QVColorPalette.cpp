/*
 * Turns a palette's source colours into screen colours in three layers. The role methods at the
 * end pick a source colour or a shade. The underscore-named shades keep their result in a slot
 * through cached, and the mixing helpers they call end in UXColorWithAlpha, blend or both. Slots
 * are never cleared, so the four source colours have to be in place before the first shade is
 * asked for, which the factory ensures by filling them before it returns the palette.
 */
#include "health/Views/QVColorPalette.h"

#include <atomic>

#include "platform/core/KQException.h"
#include "platform/ui/UXColorGrey.h"
#include "platform/ui/UXColorWithAlpha.h"

KQ_REGISTER_CLASS(QVColorPalette)

namespace {

// Shared by all palettes because blend is static and has no instance to count on. It is atomic, so
// counting itself needs no lock.
std::atomic<uint64_t> composites{0};

}  // namespace

std::shared_ptr<QVColorPalette> QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(
    UXColorRef base, UXColorRef tint, UXColorRef secondary, UXColorRef text) {
    return initWithBaseColorTintColorSecondaryColorTextColor(std::move(base), std::move(tint), std::move(secondary),
                                                             std::move(text));
}

std::shared_ptr<QVColorPalette> QVColorPalette::initWithBaseColorTintColorSecondaryColorTextColor(
    UXColorRef base, UXColorRef tint, UXColorRef secondary, UXColorRef text) {
    // The constructor is protected, so std::make_shared could not reach it; new inside a member
    // can.
    auto made = std::shared_ptr<QVColorPalette>(new QVColorPalette());
    made->baseColor_ = std::move(base);
    made->tintColor_ = std::move(tint);
    made->secondaryColor_ = std::move(secondary);
    made->textColor_ = std::move(text);
    double white = 0, alpha = 0;
    // Tested once here, since the base never changes later. A nil base, or one whose white value
    // cannot be read, leaves the flag false. The limit is strict: white 0.95 counts as very light,
    // 0.9 does not.
    if (made->baseColor_ && UXColorGetWhiteAlpha(*made->baseColor_, &white, &alpha))
        made->baseColorIsVeryLight_ = white > 0.9;
    return made;
}

std::shared_ptr<QVColorPalette> QVColorPalette::init() {
    KQ_RAISE(KQInvalidArgumentException, "Use designated initializer");
}

// Both fills go to the same pixel, so their order decides the result: the second is mixed with
// what the first left. Only the red, green and blue of top are read; its own alpha has no effect.
// Black below with white on top at alpha 0.2 in Normal mode gives byte 51, read back as 51 / 255 =
// 0.2.
UXColorRef QVColorPalette::blend(const UXColorRef& bottom, const UXColorRef& top, GRBlendMode mode, double alpha) {
    auto context = GRPixelContext::create(1, 1);
    // Returning before the counter means a failed mix is not counted. The nil result travels up
    // through fill and overlay, which pass their inputs on unchecked.
    if (!context || !bottom || !top) return nullptr;
    ++composites;
    context->fill(bottom->red(), bottom->green(), bottom->blue(), bottom->alpha(), GRBlendMode::Normal);
    context->fill(top->red(), top->green(), top->blue(), alpha, mode);
    const GRPixel pixel = context->pixelAt(0, 0);
    // The division is done in float and then widened, so components carry float precision: byte 51
    // gives about 0.200000003, not the double 0.2. Compare blended colours with a tolerance.
    auto component = [](uint8_t byte) { return static_cast<double>(static_cast<float>(byte) / 255.0f); };
    return UXColor::colorWithRedGreenBlueAlpha(component(pixel.red), component(pixel.green), component(pixel.blue),
                                               component(pixel.alpha));
}

uint64_t QVColorPalette::_compositeCount() { return composites.load(); }

// At 1 or more nothing is composited and the colour keeps its own alpha, which a following blend
// ignores anyway.
UXColorRef QVColorPalette::fill(const UXColorRef& base, const UXColorRef& color, double fillOpacity) {
    return fillOpacity < 1 ? blend(base, color, GRBlendMode::Normal, fillOpacity) : color;
}

// Costs two composites when fillOpacity is below 1 and one otherwise. The base is used twice:
// first to thin the colour, then as the backdrop of the Overlay mode.
UXColorRef QVColorPalette::overlay(const UXColorRef& base, const UXColorRef& color, double fillOpacity) {
    return blend(base, fill(base, color, fillOpacity), GRBlendMode::Overlay, 1);
}

UXColorRef QVColorPalette::tintWithAlpha(double alpha) const { return UXColorWithAlpha(tintColor_, alpha); }

UXColorRef QVColorPalette::tintTextColorWithAlpha(double alpha) const { return UXColorWithAlpha(textColor_, alpha); }

// The two opacities act at different stages. fillOpacity thins the tint before the ColorDodge mix
// and so changes the hue that comes out; alpha is applied to the finished colour and lets whatever
// is drawn behind it show through. The Overlay, SoftLight and ColorBurn variants below follow the
// same pattern.
UXColorRef QVColorPalette::tintLinearDodgeWithFillOpacityAlpha(double fillOpacity, double alpha) const {
    return UXColorWithAlpha(blend(baseColor_, fill(baseColor_, tintColor_, fillOpacity), GRBlendMode::ColorDodge, 1), alpha);
}

UXColorRef QVColorPalette::tintOverlayWithFillOpacityAlpha(double fillOpacity, double alpha) const {
    return UXColorWithAlpha(overlay(baseColor_, tintColor_, fillOpacity), alpha);
}

UXColorRef QVColorPalette::tintSoftLightWithFillOpacityAlpha(double fillOpacity, double alpha) const {
    return UXColorWithAlpha(blend(baseColor_, fill(baseColor_, tintColor_, fillOpacity), GRBlendMode::SoftLight, 1), alpha);
}

UXColorRef QVColorPalette::secondaryColorOverlayWithFillOpacityAlpha(double fillOpacity, double alpha) const {
    return UXColorWithAlpha(overlay(baseColor_, secondaryColor_, fillOpacity), alpha);
}

UXColorRef QVColorPalette::secondaryColorBurnWithFillOpacityAlpha(double fillOpacity, double alpha) const {
    return UXColorWithAlpha(blend(baseColor_, fill(baseColor_, secondaryColor_, fillOpacity), GRBlendMode::ColorBurn, 1),
                     alpha);
}

// Returns a reference into the palette itself, so it must not outlive the palette. A nil result is
// not remembered: the slot stays empty and make runs again on the next call.
const UXColorRef& QVColorPalette::cached(UXColorRef& slot, const std::function<UXColorRef()>& make) {
    if (!slot) slot = make();
    return slot;
}

const UXColorRef& QVColorPalette::_tint_20() { return cached(tint_20_, [this] { return tintWithAlpha(0.2); }); }
const UXColorRef& QVColorPalette::_tint_50() { return cached(tint_50_, [this] { return tintWithAlpha(0.5); }); }
const UXColorRef& QVColorPalette::_tintLinearDodgeAdd_4() {
    return cached(tintLinearDodgeAdd_4_, [this] { return tintLinearDodgeWithFillOpacityAlpha(1, 0.04); });
}
const UXColorRef& QVColorPalette::_tintLinearDodgeAdd_10() {
    return cached(tintLinearDodgeAdd_10_, [this] { return tintLinearDodgeWithFillOpacityAlpha(1, 0.1); });
}
const UXColorRef& QVColorPalette::_tintOverlay_20() {
    return cached(tintOverlay_20_, [this] { return tintOverlayWithFillOpacityAlpha(1, 0.2); });
}
const UXColorRef& QVColorPalette::_tintOverlay_50() {
    return cached(tintOverlay_50_, [this] { return tintOverlayWithFillOpacityAlpha(1, 0.5); });
}
const UXColorRef& QVColorPalette::_tintOverlay_80() {
    return cached(tintOverlay_80_, [this] { return tintOverlayWithFillOpacityAlpha(1, 0.8); });
}
const UXColorRef& QVColorPalette::_tintOverlay_100() {
    return cached(tintOverlay_100_, [this] { return tintOverlayWithFillOpacityAlpha(1, 1); });
}
// The number in the name is the fill opacity here, and the result has alpha 1. In the tint overlay
// shades above, the number is the final alpha instead.
const UXColorRef& QVColorPalette::_tintSoftLight_10() {
    return cached(tintSoftLight_10_, [this] { return tintSoftLightWithFillOpacityAlpha(0.1, 1); });
}
const UXColorRef& QVColorPalette::_secondaryColorBurn_5() {
    return cached(secondaryColorBurn_5_, [this] { return secondaryColorBurnWithFillOpacityAlpha(0.05, 1); });
}
const UXColorRef& QVColorPalette::_secondaryColorBurn_20() {
    return cached(secondaryColorBurn_20_, [this] { return secondaryColorBurnWithFillOpacityAlpha(0.2, 1); });
}
// Mixes of the base with the overlaid secondary colour.
const UXColorRef& QVColorPalette::_secondaryOverlay_20() {
    // The 0.2 is spent inside the mix rather than left as transparency: one part overlaid
    // secondary to four parts base. Over an opaque base the shade is therefore opaque and looks
    // the same on any background.
    return cached(secondaryOverlay_20_, [this] {
        return blend(baseColor_, secondaryColorOverlayWithFillOpacityAlpha(1, 1), GRBlendMode::Normal, 0.2);
    });
}
const UXColorRef& QVColorPalette::_secondaryOverlay_30() {
    return cached(secondaryOverlay_30_, [this] {
        return blend(baseColor_, secondaryColorOverlayWithFillOpacityAlpha(1, 1), GRBlendMode::Normal, 0.3);
    });
}
const UXColorRef& QVColorPalette::_secondaryOverlay_40() {
    return cached(secondaryOverlay_40_, [this] {
        return blend(baseColor_, secondaryColorOverlayWithFillOpacityAlpha(1, 1), GRBlendMode::Normal, 0.4);
    });
}
const UXColorRef& QVColorPalette::_secondaryOverlay_70() {
    return cached(secondaryOverlay_70_, [this] {
        // Calling overlay directly gives the same input as the helper used by the three shades
        // above, because blend replaces the alpha of its top colour.
        return blend(baseColor_, overlay(baseColor_, secondaryColor_, 1), GRBlendMode::Normal, 0.7);
    });
}

UXColorRef QVColorPalette::glyphColor() { return tintColor_; }
UXColorRef QVColorPalette::headerTitleColor() { return textOrTint(); }
UXColorRef QVColorPalette::headerUnitsColor() { return _tintOverlay_50(); }
UXColorRef QVColorPalette::headerValueColor() { return tintColor_; }
UXColorRef QVColorPalette::highlightedStatsColor() { return tintColor_; }
UXColorRef QVColorPalette::unhighlightedStatsColor() { return _tint_50(); }
UXColorRef QVColorPalette::currentStateChartGutterColor() { return _secondaryOverlay_30(); }
// The backdrop is the gutter shade, not the base colour, so the range is tinted to match the
// gutter. The tint is first laid over the gutter at 0.8, then overlaid on it, which takes two
// composites.
UXColorRef QVColorPalette::currentStateChartTargetRangeColor() {
    return overlay(currentStateChartGutterColor(), tintColor_, 0.8);
}
UXColorRef QVColorPalette::currentStateChartPointColor() { return tintColor_; }
UXColorRef QVColorPalette::currentStateChartLabelColor() { return _tintOverlay_50(); }
UXColorRef QVColorPalette::timePeriodSelectedTextColor() { return tintColor_; }
UXColorRef QVColorPalette::timePeriodUnselectedTextColor() { return _tint_50(); }
UXColorRef QVColorPalette::timePeriodSelectedPillColor() { return _secondaryOverlay_20(); }
UXColorRef QVColorPalette::chartUnhighlightedLabelColor() { return _tintOverlay_50(); }
UXColorRef QVColorPalette::chartHighlightedLabelColor() { return _tintOverlay_80(); }
UXColorRef QVColorPalette::shareButtonTintColor() { return textOrTint(); }
UXColorRef QVColorPalette::infoButtonTintColor() { return textOrTint(); }
UXColorRef QVColorPalette::lastUpdatedColor() {
    // Overlay barely darkens a near-white base: with base 0.95 and tint 0.2 a component becomes 1
    // - 2 * 0.05 * 0.8 = 0.92. The fixed grey keeps the text readable there.
    return baseColorIsVeryLight_ ? UXColor::colorWithWhiteAlpha(0.6, 1) : _tintOverlay_50();
}
// White would vanish on a very light base, so the text colour takes over above the 0.9 limit.
UXColorRef QVColorPalette::doneButtonTintColor() { return baseColorIsVeryLight_ ? textColor_ : UXColor::whiteColor(); }
UXColorRef QVColorPalette::dividerPrimaryColor() { return _secondaryColorBurn_20(); }
UXColorRef QVColorPalette::dividerAccentColor() { return _tintLinearDodgeAdd_10(); }
UXColorRef QVColorPalette::bloodPressureChartDefaultArrowColor() { return tintColor_; }
UXColorRef QVColorPalette::bloodPressureChartDefaultTopColor() { return _tintOverlay_50(); }
UXColorRef QVColorPalette::bloodPressureBackgroundFillColor() { return UXColorWithAlpha(_tintOverlay_20(), 0.05); }
UXColorRef QVColorPalette::bloodPressureBackgroundTextColor() { return _secondaryColorBurn_20(); }
UXColorRef QVColorPalette::pieChartDefaultColor() { return _secondaryOverlay_40(); }
UXColorRef QVColorPalette::radioSelectorPillColor() { return currentStateChartGutterColor(); }
UXColorRef QVColorPalette::radioSelectorHighlightedTitleColor() { return tintColor_; }
UXColorRef QVColorPalette::radioSelectorUnhighlightedTitleColor() { return _tint_50(); }
