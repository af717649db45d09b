#pragma once

// Turns the chart points of a display type into the value texts of the
// chart's header and selection: the display type, the unit controller and the
// two fonts, which callers set on the one formatter a type hands out, and the
// texts of chart data. Main thread only.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/stores/health/XJHealthApp.h"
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
    // The time scope the formatter serves (week unless set): its chart style
    // decides how several data are summed up.
    XJTimeScope timeScope() const { return timeScope_; }
    void setTimeScope(XJTimeScope scope) { timeScope_ = scope; }
    // The selection's text. One single-point datum: the value in the major
    // font with the type's decimals, then its unit in the minor font, with the
    // "RANGE" prefix and its low–high when it stands for a span. Several (a range of points
    // selected): one item summing them up as the header does
    // (XJSelectedRangeDataForValues: "TOTAL", "RANGE" or "AVG"). Other data
    // give nothing.
    virtual std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const;

protected:
    XJInteractiveChartDataFormatter() = default;

private:
    // Weak: a type may hand out itself as its formatter's type.
    std::weak_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    UXFontRef majorFont_;
    UXFontRef minorFont_;
    XJTimeScope timeScope_ = XJTimeScopeWeek;
};
using XJInteractiveChartDataFormatterRef = std::shared_ptr<XJInteractiveChartDataFormatter>;
