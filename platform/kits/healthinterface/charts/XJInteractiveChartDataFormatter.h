#pragma once

// Turns the chart points of a display type into the value texts of the
// chart's header and selection. A property bag until the chart pages need
// its texts: the display type, the unit controller and the two fonts, which
// callers set on the one formatter a type hands out. Main thread only.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXFont.h"

class XJDisplayType;
class XJUnitPreferenceController;

class XJInteractiveChartDataFormatter : public KQObject {
    KQ_CLASS(XJInteractiveChartDataFormatter, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartDataFormatter> init();
    std::shared_ptr<const XJDisplayType> displayType() const { return displayType_.lock(); }
    void setDisplayType(const std::shared_ptr<const XJDisplayType>& type) { displayType_ = type; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }
    void setUnitController(std::shared_ptr<XJUnitPreferenceController> units) { unitController_ = std::move(units); }
    const UXFontRef& majorFont() const { return majorFont_; }
    void setMajorFont(UXFontRef font) { majorFont_ = std::move(font); }
    const UXFontRef& minorFont() const { return minorFont_; }
    void setMinorFont(UXFontRef font) { minorFont_ = std::move(font); }

protected:
    XJInteractiveChartDataFormatter() = default;

private:
    // Weak: a type may hand out itself as its formatter's type.
    std::weak_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    UXFontRef majorFont_;
    UXFontRef minorFont_;
};
using XJInteractiveChartDataFormatterRef = std::shared_ptr<XJInteractiveChartDataFormatter>;
