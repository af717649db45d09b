/*
 * Makes pairs of a light and a dark colour, either from one base colour or from two given ones.
 * The named sets are function-level statics: each is made on its first call, and later calls
 * return the same object.
 */
#include "platform/kits/healthinterface/XJUIMetricColors.h"

#include <algorithm>

KQ_REGISTER_CLASS(XJUIMetricColors)

std::shared_ptr<const XJUIMetricColors> XJUIMetricColors::make(double r, double g, double b) {
    // The constructor is protected, so make_shared cannot build the class itself; a local subclass
    // can be built and reaches that constructor.
    struct Made : XJUIMetricColors {};
    auto colors = std::make_shared<Made>();
    // Each channel is raised by 0.18 and capped at 1: the sleep base 0.31, 0.73, 0.85 gives a
    // light colour of 0.49, 0.91, 1.
    auto lighter = [](double c) { return std::min(1.0, c + 0.18); };
    colors->light_ = UXColor::colorWithRedGreenBlueAlpha(lighter(r), lighter(g), lighter(b), 1);
    colors->dark_ = UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1);
    return colors;
}

std::shared_ptr<const XJUIMetricColors> XJUIMetricColors::metricColorsWithGradientTopColorBottomColor(UXColorRef top, UXColorRef bottom) {
    struct Made : XJUIMetricColors {};
    auto colors = std::make_shared<Made>();
    // Both colours are kept as given, with no lightening. The bottom one also serves as the text
    // colour.
    colors->light_ = std::move(top);
    colors->dark_ = std::move(bottom);
    return colors;
}

// One set per category, made once and shared.
#define XJ_CLINICAL_COLORS(name, r, g, b)                                      \
    std::shared_ptr<const XJUIMetricColors> XJUIMetricColors::name() {          \
        static const auto colors = make(r, g, b);                               \
        return colors;                                                          \
    }

// The three numbers are the dark end of the gradient, and so the text colour too; the light end
// follows from them.
XJ_CLINICAL_COLORS(medicationsClinicalColors, 0.35, 0.34, 0.84)
XJ_CLINICAL_COLORS(labResultsClinicalColors, 0.20, 0.55, 0.85)
XJ_CLINICAL_COLORS(vitalsClinicalColors, 0.90, 0.30, 0.36)
XJ_CLINICAL_COLORS(conditionsClinicalColors, 0.95, 0.55, 0.15)
XJ_CLINICAL_COLORS(proceduresClinicalColors, 0.20, 0.65, 0.45)
XJ_CLINICAL_COLORS(immunizationsClinicalColors, 0.10, 0.60, 0.70)
XJ_CLINICAL_COLORS(allergiesClinicalColors, 0.80, 0.45, 0.20)
XJ_CLINICAL_COLORS(unknownCategoryClinicalColors, 0.50, 0.50, 0.55)
XJ_CLINICAL_COLORS(energyColors, 0.98, 0.07, 0.31)
XJ_CLINICAL_COLORS(briskColors, 0.65, 1.0, 0.0)
XJ_CLINICAL_COLORS(sedentaryColors, 0.0, 0.96, 0.92)
XJ_CLINICAL_COLORS(defaultContextViewColors, 0.56, 0.56, 0.58)
XJ_CLINICAL_COLORS(sleepColors, 0.31, 0.73, 0.85)
#undef XJ_CLINICAL_COLORS

UXColorRef XJHealthAppTintColor() {
    static const UXColorRef tint = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.18, 0.33, 1);
    return tint;
}
