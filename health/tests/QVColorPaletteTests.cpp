// Palette colours against a reference of the PDF blend formulas (ISO
// 32000-1, 11.3.5) composited in one 8-bit premultiplied pixel, over a table
// of bases, tints and secondary colours; the caches and the simple rules.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "health/Internal/QVInternalShowcases.h"
#include "health/Views/QVColorPalette.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Compares palette colours with a separate model computed in doubles. The function reference
// composites one colour over another at the precision of an 8-bit pixel, and fillRef, overlayRef
// and alphaRef chain it in the steps a palette colour is expected to take. The same inputs go to
// the palette as UXColor objects, and expectNear compares the results component by component. The
// caching tests read a counter on the palette class before and after a call and use the
// difference, so earlier tests do not disturb them.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
};

// Rounds to the nearest of the 255 steps, as the finished pixel is stored: 0.5 becomes 127.5 and
// is kept as 128/255.
double quantize(double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255) / 255; }
// A fill colour reaches the pixel as 16 bits a component, cut to its high byte.
double quantizeSource(double v) {
    // Cutting the low byte can land one step below rounding: 0.12 becomes 7864 of 65535, whose
    // high byte is 30, while quantize would give 31. Using quantize for the inputs would shift
    // such values.
    return static_cast<double>(static_cast<int>(std::round(std::clamp(v, 0.0, 1.0) * 65535)) >> 8) / 255;
}

// Takes the backdrop cb and the source cs as plain channel values from 0 to 1, not multiplied by
// alpha; the caller divides the alpha out first.
double blendFunction(GRBlendMode mode, double cb, double cs) {
    auto screen = [](double b, double s) { return b + s - b * s; };
    switch (mode) {
    case GRBlendMode::Normal: return cs;
    case GRBlendMode::Overlay:  // HardLight(Cs, Cb)
        // The backdrop chooses the branch: dark ones multiply and light ones screen. With a source
        // of 0.6, a backdrop of 0.25 gives 0.6 * 0.5 = 0.3, and one of 0.75 gives 0.6 + 0.5 - 0.3
        // = 0.8.
        return cb <= 0.5 ? cs * 2 * cb : screen(cs, 2 * cb - 1);
    // A source of 1 would divide by zero, so it gives 1 directly. Otherwise the backdrop is
    // brightened and capped: 0.3 under 0.4 gives 0.3 / 0.6 = 0.5.
    case GRBlendMode::ColorDodge: return cs < 1 ? std::min(1.0, cb / (1 - cs)) : 1;
    // Mirrors the dodge, with the zero divisor at a source of 0. A backdrop of 0.8 under 0.5 gives
    // 1 - 0.2 / 0.5 = 0.6.
    case GRBlendMode::ColorBurn: return cs > 0 ? 1 - std::min(1.0, (1 - cb) / cs) : 0;
    case GRBlendMode::SoftLight: {
        // A source of exactly 0.5 makes the factor zero and leaves the backdrop as it is; darker
        // sources pull it down, lighter ones raise it towards d.
        if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The two curves meet at 0.25, where both give 0.5, so there is no jump at the switch.
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    }
    return cs;
}

// One pixel: the bottom filled over nothing, then the top at `alpha` composited
// with the general formula; the stored premultiplied bytes read as the colour.
RGBA reference(const RGBA& bottom, const RGBA& top, GRBlendMode mode, double alpha) {
    // The strength of the top colour comes from the alpha argument alone; its own alpha is not
    // read. The bottom uses its own.
    const double da = quantizeSource(bottom.a);
    const double d[3] = {quantizeSource(bottom.r * bottom.a), quantizeSource(bottom.g * bottom.a),
                         quantizeSource(bottom.b * bottom.a)};
    const double sa = quantizeSource(alpha);
    const double s[3] = {quantizeSource(top.r * alpha), quantizeSource(top.g * alpha), quantizeSource(top.b * alpha)};
    double out[3];
    for (int i = 0; i < 3; ++i) {
        // Divides the alpha out again because the blend formulas need plain channels. A fully
        // transparent side counts as 0 instead of dividing by zero.
        const double cb = da > 0 ? d[i] / da : 0, cs = sa > 0 ? s[i] / sa : 0;
        // The terms are the bottom showing through, the top where there is no bottom, and the
        // blend where both lie. Over an opaque bottom the middle term vanishes: white under black
        // at 0.2 in Normal mode gives 0.8, stored as 204/255.
        out[i] = quantize((1 - sa) * d[i] + (1 - da) * s[i] + sa * da * blendFunction(mode, cb, cs));
    }
    // Over an opaque bottom the alpha is 1 whatever the top's strength, so the premultiplied
    // channels can then be read as the colour itself.
    return {out[0], out[1], out[2], quantize(sa + da - sa * da)};
}
// From 1 upwards the colour is returned untouched, without a pass through the pixel and its
// rounding.
RGBA fillRef(const RGBA& base, const RGBA& c, double f) { return f < 1 ? reference(base, c, GRBlendMode::Normal, f) : c; }
RGBA overlayRef(const RGBA& base, const RGBA& c, double f) {
    // Uses the base twice: the colour is first mixed into it at strength f, and that mix is then
    // overlaid on the base at full strength.
    return reference(base, fillRef(base, c, f), GRBlendMode::Overlay, 1);
}
// Replaces the alpha and leaves the channels alone, because the final alpha of a palette colour is
// set after blending and takes no part in it.
RGBA alphaRef(RGBA c, double a) {
    c.a = a;
    return c;
}

RGBA of(const UXColorRef& c) { return {c->red(), c->green(), c->blue(), c->alpha()}; }
UXColorRef make(const RGBA& c) { return UXColor::colorWithRedGreenBlueAlpha(c.r, c.g, c.b, c.a); }

void expectNear(const UXColorRef& actual, const RGBA& expected, const std::string& what) {
    // The assertion leaves just this helper when the colour is null, so the remaining cases of the
    // table still run.
    ASSERT_TRUE(actual) << what;
    // One step of the 8-bit pixel, plus the single-precision division of the read.
    const double tolerance = 1.0 / 255 + 1e-6;
    EXPECT_NEAR(actual->red(), expected.r, tolerance) << what;
    EXPECT_NEAR(actual->green(), expected.g, tolerance) << what;
    EXPECT_NEAR(actual->blue(), expected.b, tolerance) << what;
    EXPECT_NEAR(actual->alpha(), expected.a, tolerance) << what;
}

// Opaque bases (what palettes are made with), light and dark, and saturated
// tints and secondaries. The table keeps off the one point where the 2008
// text and the later edition of the dodge and burn rules differ (a backdrop
// channel of exactly 0 under a dodge source of 1, or of 1 under a burn source of 0).
const RGBA kBases[] = {{1, 1, 1, 1}, {0.96, 0.94, 0.9, 1}, {0.12, 0.14, 0.2, 1}, {0.5, 0.3, 0.7, 1}};
const RGBA kTints[] = {{1, 0.18, 0.33, 1}, {0.2, 0.6, 0.95, 1}, {0.55, 0.55, 0.1, 1}};
const RGBA kSecondaries[] = {{0.98, 0.4, 0.1, 1}, {0.3, 0.8, 0.5, 1}};

class QVColorPaletteTest : public KQTestEnvironment {};

TEST_F(QVColorPaletteTest, EveryDerivedColourMatchesTheBlendFormulas) {
    // Four bases, three tints and two secondaries make 24 palettes. Each combination needs its own
    // palette, since a palette keeps the colours it has derived.
    for (const RGBA& base : kBases)
        for (const RGBA& tint : kTints)
            for (const RGBA& secondary : kSecondaries) {
                const RGBA text{0.1, 0.1, 0.1, 1};
                auto palette = QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(
                    make(base), make(tint), make(secondary), make(text));
                // Several colours below start from this overlay and are then mixed into the base
                // at their own strength; the gutter is that mix at 0.3.
                const RGBA sOverlay = overlayRef(base, secondary, 1);
                const RGBA gutter = reference(base, sOverlay, GRBlendMode::Normal, 0.3);
                // Each entry holds the palette's colour first and the reference second, under a
                // name used in failure messages. Of the two numbers given to the palette's
                // methods, the first is the fill strength before blending and the second the alpha
                // set on the result, so "tintOverlay 0.6" blends at 0.6 and ends with alpha 0.9.
                const std::vector<std::pair<std::string, std::pair<UXColorRef, RGBA>>> cases = {
                    {"tintWithAlpha", {palette->tintWithAlpha(0.3), alphaRef(tint, 0.3)}},
                    {"tintTextColorWithAlpha", {palette->tintTextColorWithAlpha(0.7), alphaRef(text, 0.7)}},
                    {"linearDodge 1", {palette->tintLinearDodgeWithFillOpacityAlpha(1, 0.5),
                                       alphaRef(reference(base, tint, GRBlendMode::ColorDodge, 1), 0.5)}},
                    {"linearDodge 0.4", {palette->tintLinearDodgeWithFillOpacityAlpha(0.4, 1),
                                         reference(base, fillRef(base, tint, 0.4), GRBlendMode::ColorDodge, 1)}},
                    {"tintOverlay 0.6", {palette->tintOverlayWithFillOpacityAlpha(0.6, 0.9),
                                         alphaRef(overlayRef(base, tint, 0.6), 0.9)}},
                    {"tintSoftLight 0.1", {palette->tintSoftLightWithFillOpacityAlpha(0.1, 1),
                                           reference(base, fillRef(base, tint, 0.1), GRBlendMode::SoftLight, 1)}},
                    {"tintSoftLight 1", {palette->tintSoftLightWithFillOpacityAlpha(1, 1),
                                         reference(base, tint, GRBlendMode::SoftLight, 1)}},
                    {"secondaryOverlay 0.5", {palette->secondaryColorOverlayWithFillOpacityAlpha(0.5, 1),
                                              overlayRef(base, secondary, 0.5)}},
                    {"secondaryBurn 0.2", {palette->secondaryColorBurnWithFillOpacityAlpha(0.2, 1),
                                           reference(base, fillRef(base, secondary, 0.2), GRBlendMode::ColorBurn, 1)}},
                    {"_tint_20", {palette->_tint_20(), alphaRef(tint, 0.2)}},
                    {"_tintLinearDodgeAdd_4",
                     {palette->_tintLinearDodgeAdd_4(), alphaRef(reference(base, tint, GRBlendMode::ColorDodge, 1), 0.04)}},
                    {"_tintOverlay_100", {palette->_tintOverlay_100(), overlayRef(base, tint, 1)}},
                    {"_tintSoftLight_10", {palette->_tintSoftLight_10(),
                                           reference(base, fillRef(base, tint, 0.1), GRBlendMode::SoftLight, 1)}},
                    {"_secondaryColorBurn_5", {palette->_secondaryColorBurn_5(),
                                               reference(base, fillRef(base, secondary, 0.05), GRBlendMode::ColorBurn, 1)}},
                    {"_secondaryOverlay_70", {palette->_secondaryOverlay_70(),
                                              reference(base, sOverlay, GRBlendMode::Normal, 0.7)}},
                    {"headerUnitsColor", {palette->headerUnitsColor(), alphaRef(overlayRef(base, tint, 1), 0.5)}},
                    {"unhighlightedStatsColor", {palette->unhighlightedStatsColor(), alphaRef(tint, 0.5)}},
                    {"currentStateChartGutterColor", {palette->currentStateChartGutterColor(), gutter}},
                    {"currentStateChartTargetRangeColor",
                     {palette->currentStateChartTargetRangeColor(), overlayRef(gutter, tint, 0.8)}},
                    {"timePeriodSelectedPillColor",
                     {palette->timePeriodSelectedPillColor(), reference(base, sOverlay, GRBlendMode::Normal, 0.2)}},
                    {"chartHighlightedLabelColor", {palette->chartHighlightedLabelColor(), alphaRef(overlayRef(base, tint, 1), 0.8)}},
                    {"dividerPrimaryColor", {palette->dividerPrimaryColor(),
                                             reference(base, fillRef(base, secondary, 0.2), GRBlendMode::ColorBurn, 1)}},
                    {"dividerAccentColor",
                     {palette->dividerAccentColor(), alphaRef(reference(base, tint, GRBlendMode::ColorDodge, 1), 0.1)}},
                    {"bloodPressureBackgroundFillColor",
                     {palette->bloodPressureBackgroundFillColor(), alphaRef(overlayRef(base, tint, 1), 0.05)}},
                    {"pieChartDefaultColor", {palette->pieChartDefaultColor(), reference(base, sOverlay, GRBlendMode::Normal, 0.4)}},
                    {"radioSelectorPillColor", {palette->radioSelectorPillColor(), gutter}},
                };
                for (const auto& [name, pair] : cases) expectNear(pair.first, pair.second, name);
            }
}

TEST_F(QVColorPaletteTest, NamedColoursThatAreTheChosenOnesOrTheirSimpleRules) {
    auto tint = UXColor::colorWithRedGreenBlueAlpha(1, 0.2, 0.3, 1);
    auto text = UXColor::colorWithRedGreenBlueAlpha(0.1, 0.1, 0.1, 1);
    auto secondary = UXColor::colorWithRedGreenBlueAlpha(0.9, 0.4, 0.1, 1);
    struct Case {
        UXColorRef base;
        UXColorRef text;
        bool veryLight;
    } cases[] = {
        {UXColor::whiteColor(), text, true},
        {UXColor::colorWithWhiteAlpha(0.9, 1), text, false},
        {UXColor::colorWithWhiteAlpha(0.95, 1), nullptr, true},
        // Not made as a grey: never very light, even with equal components.
        {UXColor::colorWithRedGreenBlueAlpha(1, 1, 1, 1), nullptr, false},
    };
    // The table holds the limit for very light between the greys 0.9 and 0.95, and pairs light
    // bases with and without a text colour, because the done button depends on both.
    for (const auto& c : cases) {
        auto palette = QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(c.base, tint, secondary, c.text);
        EXPECT_EQ(palette->baseColorIsVeryLight(), c.veryLight);
        // Titles and the share and info buttons fall back to the tint when no text colour was
        // given. These checks compare references, so the palette must hand back the very object it
        // was made with, not an equal copy.
        const UXColorRef textOrTint = c.text ? c.text : tint;
        for (const auto& named : {palette->headerTitleColor(), palette->shareButtonTintColor(), palette->infoButtonTintColor()})
            EXPECT_EQ(named, textOrTint);
        for (const auto& named : {palette->glyphColor(), palette->headerValueColor(), palette->highlightedStatsColor(),
                                  palette->currentStateChartPointColor(), palette->timePeriodSelectedTextColor(),
                                  palette->bloodPressureChartDefaultArrowColor(), palette->radioSelectorHighlightedTitleColor()})
            EXPECT_EQ(named, tint);
        if (c.veryLight) {
            EXPECT_TRUE(UXColorEqual(palette->lastUpdatedColor(), UXColor::colorWithWhiteAlpha(0.6, 1)));
            EXPECT_EQ(palette->doneButtonTintColor(), c.text);  // nil without a text colour
        } else {
            // On a darker base this is the cached overlay object itself, so the reference
            // comparison holds only while that cache is in use.
            EXPECT_EQ(palette->lastUpdatedColor(), palette->_tintOverlay_50());
            EXPECT_TRUE(UXColorEqual(palette->doneButtonTintColor(), UXColor::whiteColor()));
        }
        // There is no fallback to the tint here: without a text colour the result is null, which
        // callers have to expect.
        EXPECT_EQ(palette->tintTextColorWithAlpha(0.5) != nullptr, c.text != nullptr);
    }
}

TEST_F(QVColorPaletteTest, AFillOpacityOfOneOrMoreSkipsTheFill) {
    auto base = UXColor::colorWithRedGreenBlueAlpha(0.2, 0.3, 0.4, 1);
    auto tint = UXColor::colorWithRedGreenBlueAlpha(0.9, 0.1, 0.5, 1);
    // Includes a value above 1, so the shortcut has to be a range check and not a test for exactly
    // 1.
    for (double f : {1.0, 1.5}) {
        const uint64_t before = QVColorPalette::_compositeCount();
        EXPECT_EQ(QVColorPalette::fill(base, tint, f), tint);
        EXPECT_EQ(QVColorPalette::_compositeCount(), before);
    }
    const uint64_t before = QVColorPalette::_compositeCount();
    // At 0.999 the strength is 65469 of 65535, whose high byte is already 255, so the pixel ends
    // up with the tint. The composite is made all the same, because the shortcut looks at the
    // number given and not at the rounded one.
    expectNear(QVColorPalette::fill(base, tint, 0.999), reference(of(base), of(tint), GRBlendMode::Normal, 0.999), "0.999");
    EXPECT_EQ(QVColorPalette::_compositeCount(), before + 1);
}

TEST_F(QVColorPaletteTest, CachedColoursAreCompositedOnceAndTheTargetRangeOnEveryCall) {
    auto palette = QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(
        UXColor::whiteColor(), UXColor::colorWithRedGreenBlueAlpha(1, 0.2, 0.3, 1),
        UXColor::colorWithRedGreenBlueAlpha(0.9, 0.4, 0.1, 1), nullptr);
    using Getter = std::function<UXColorRef()>;
    // The number is the count of composites for the first call: 0 where only the alpha changes, 1
    // for a blend at full fill, 2 where a partial fill or an overlay has to be made first. The
    // secondary overlays cost 2 each although they share a first step, so that step is not kept
    // between them.
    const std::vector<std::pair<Getter, uint64_t>> cached = {
        {[&] { return palette->_tintLinearDodgeAdd_4(); }, 1}, {[&] { return palette->_tintLinearDodgeAdd_10(); }, 1},
        {[&] { return palette->_tintOverlay_20(); }, 1},       {[&] { return palette->_tintOverlay_50(); }, 1},
        {[&] { return palette->_tintOverlay_80(); }, 1},       {[&] { return palette->_tintOverlay_100(); }, 1},
        {[&] { return palette->_tintSoftLight_10(); }, 2},     {[&] { return palette->_secondaryColorBurn_5(); }, 2},
        {[&] { return palette->_secondaryColorBurn_20(); }, 2}, {[&] { return palette->_secondaryOverlay_20(); }, 2},
        {[&] { return palette->_secondaryOverlay_30(); }, 2},  {[&] { return palette->_secondaryOverlay_40(); }, 2},
        {[&] { return palette->_secondaryOverlay_70(); }, 2},  {[&] { return palette->_tint_20(); }, 0},
        {[&] { return palette->_tint_50(); }, 0},
    };
    for (const auto& [get, cost] : cached) {
        uint64_t before = QVColorPalette::_compositeCount();
        auto first = get();
        EXPECT_EQ(QVColorPalette::_compositeCount() - before, cost);
        before = QVColorPalette::_compositeCount();
        // The second call must return the same object and leave the counter still, which together
        // show that the colour was kept and not made again.
        EXPECT_EQ(get(), first);
        EXPECT_EQ(QVColorPalette::_compositeCount(), before);
    }
    // One call before counting, so that whatever is kept from a first use is already there. Each
    // later call then costs two composites: the tint filled into the gutter at 0.8, and that mix
    // overlaid on the gutter.
    palette->currentStateChartTargetRangeColor();
    for (int i = 0; i < 2; ++i) {
        const uint64_t before = QVColorPalette::_compositeCount();
        palette->currentStateChartTargetRangeColor();
        EXPECT_EQ(QVColorPalette::_compositeCount() - before, 2u);
    }
}

// The showcase writes each swatch's colour beside it, so a white swatch on the white page still says what it is.
TEST_F(QVColorPaletteTest, TheShowcaseNamesEachSwatchsColour) {
    // The channels are given as whole steps of 255 so that the hex digits are exact: 250 is FA, 90
    // is 5A and 20 is 14.
    EXPECT_EQ(QVColorPaletteSwatchesView::swatchText("tint", UXColor::colorWithRedGreenBlueAlpha(250.0 / 255, 90.0 / 255, 20.0 / 255, 1)),
              "tint  #FA5A14");
    // An alpha below 1 is added as a percentage, which the opaque swatch above does not show; a
    // null colour reads as "none" instead of being read from.
    EXPECT_EQ(QVColorPaletteSwatchesView::swatchText("divider accent", UXColor::colorWithWhiteAlpha(1, 0.1)), "divider accent  #FFFFFF 10%");
    EXPECT_EQ(QVColorPaletteSwatchesView::swatchText("gutter", nullptr), "gutter  none");
}

TEST_F(QVColorPaletteTest, PlainInitRaises) {
    try {
        QVColorPalette::init();
        ADD_FAILURE() << "no exception";
    } catch (const KQException& e) {
        // The name and the reason are checked separately, so a different exception of the same
        // class would still fail the test.
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "Use designated initializer");
    }
}

}  // namespace
