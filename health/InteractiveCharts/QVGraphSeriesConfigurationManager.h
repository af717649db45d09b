#pragma once

// Which graph series shows which display type at which time scope, for one
// stack of an interactive chart, grouped by zoom level. Scopes that share a
// level (week and every unknown scope) share one set of configurations.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXColor.h"

class QVGraphSeriesConfiguration : public KQObject {
    KQ_CLASS(QVGraphSeriesConfiguration, KQObject)

public:
    static std::shared_ptr<QVGraphSeriesConfiguration> init();
    const XJGraphSeriesRef& graphSeries() const { return graphSeries_; }
    void setGraphSeries(XJGraphSeriesRef series) { graphSeries_ = std::move(series); }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    void setDisplayType(XJDisplayTypeRef type) { displayType_ = std::move(type); }
    // Unset for custom series.
    const UXColorRef& tintColor() const { return tintColor_; }
    void setTintColor(UXColorRef color) { tintColor_ = std::move(color); }

protected:
    QVGraphSeriesConfiguration() = default;

private:
    XJGraphSeriesRef graphSeries_;
    XJDisplayTypeRef displayType_;
    UXColorRef tintColor_;
};
using QVGraphSeriesConfigurationRef = std::shared_ptr<QVGraphSeriesConfiguration>;

class _QVGraphSeriesZoomLevelConfigurationManager : public KQObject {
    KQ_CLASS(_QVGraphSeriesZoomLevelConfigurationManager, KQObject)

public:
    static std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager> init();

    // Replaces the entry of the display type's identifier; the series is appended
    // and its UUID entry added whatever was there before.
    void addConfiguration(const QVGraphSeriesConfigurationRef& configuration);
    void removeConfigurationForDisplayType(const XJDisplayType& displayType);
    void reset();
    QVGraphSeriesConfigurationRef configurationForDisplayType(const XJDisplayType& displayType) const;
    QVGraphSeriesConfigurationRef configurationForGraphSeries(const XJGraphSeries& series) const;
    // In the order the identifiers were first stored.
    std::vector<XJDisplayTypeRef> allDisplayTypes() const;
    // A copy, so a caller walking it never sees the level change under it.
    std::vector<XJGraphSeriesRef> allGraphSeries() const { return graphSeriesInOrderAdded_; }

protected:
    _QVGraphSeriesZoomLevelConfigurationManager() = default;

private:
    std::map<int64_t, QVGraphSeriesConfigurationRef> displayTypeIdentifierToConfiguration_;
    std::vector<int64_t> identifierOrder_;
    std::map<KQUUID, QVGraphSeriesConfigurationRef> graphSeriesUUIDToConfiguration_;
    std::vector<XJGraphSeriesRef> graphSeriesInOrderAdded_;
};

class QVGraphSeriesConfigurationManager : public KQObject {
    KQ_CLASS(QVGraphSeriesConfigurationManager, KQObject)

public:
    static std::shared_ptr<QVGraphSeriesConfigurationManager> init();

    void addConfigurationZoom(const QVGraphSeriesConfigurationRef& configuration, XJTimeScope zoom);
    void removeConfigurationsForDisplayType(const XJDisplayType& displayType);
    // Empties every level; the levels stay.
    void reset();
    QVGraphSeriesConfigurationRef configurationForDisplayTypeZoom(const XJDisplayType& displayType, XJTimeScope zoom) const;
    QVGraphSeriesConfigurationRef configurationForGraphSeriesZoom(const XJGraphSeries& series, XJTimeScope zoom) const;
    // Nil for a level never used; empty for one that was reset.
    std::optional<std::vector<XJDisplayTypeRef>> allDisplayTypesForZoom(XJTimeScope zoom) const;
    std::optional<std::vector<XJGraphSeriesRef>> allGraphSeriesForZoom(XJTimeScope zoom) const;
    // Year, month, week, day, hour; each display type once, at its first level.
    std::vector<XJDisplayTypeRef> allDisplayTypes() const;

    // Scope 5 raises "Invalid zoom level provided"; an unknown scope is the week's level.
    static int64_t _zoomLevelForGraphZoom(XJTimeScope zoom);
    std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager> _configurationManagerForZoom(XJTimeScope zoom) const;

protected:
    QVGraphSeriesConfigurationManager() = default;

private:
    std::map<int64_t, std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager>> zoomLevelConfigurationManagers_;
};
