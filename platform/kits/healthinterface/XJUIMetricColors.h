#pragma once

// The health interface's colour sets: a gradient pair (the category header's
// gradient) and the text colour shown without the gradient. The clinical
// record categories have one each; the colours are ours.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXColor.h"

class XJUIMetricColors : public KQObject {
    KQ_CLASS(XJUIMetricColors, KQObject)

public:
    static std::shared_ptr<const XJUIMetricColors> medicationsClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> labResultsClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> vitalsClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> conditionsClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> proceduresClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> immunizationsClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> allergiesClinicalColors();
    static std::shared_ptr<const XJUIMetricColors> unknownCategoryClinicalColors();
    // The activity rings: move, exercise and stand.
    static std::shared_ptr<const XJUIMetricColors> energyColors();
    static std::shared_ptr<const XJUIMetricColors> briskColors();
    static std::shared_ptr<const XJUIMetricColors> sedentaryColors();
    // A chart's context items: unselected, and selected for sleep.
    static std::shared_ptr<const XJUIMetricColors> defaultContextViewColors();
    static std::shared_ptr<const XJUIMetricColors> sleepColors();
    // A set from a gradient's top (light) and bottom (dark) colours.
    static std::shared_ptr<const XJUIMetricColors> metricColorsWithGradientTopColorBottomColor(UXColorRef top, UXColorRef bottom);

    const UXColorRef& gradientLightColor() const { return light_; }
    const UXColorRef& gradientDarkColor() const { return dark_; }
    const UXColorRef& nonGradientTextColor() const { return dark_; }

protected:
    XJUIMetricColors() = default;

private:
    static std::shared_ptr<const XJUIMetricColors> make(double r, double g, double b);
    UXColorRef light_, dark_;
};
using XJUIMetricColorsRef = std::shared_ptr<const XJUIMetricColors>;
using XJMetricColors = XJUIMetricColors;

// The health app's tint colour, for controls the app's pages carry (the login sheet's buttons among them).
UXColorRef XJHealthAppTintColor();
