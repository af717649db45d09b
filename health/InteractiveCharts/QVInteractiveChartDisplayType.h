#pragma once

// A display type of the chart's own: a ready-made series with a fixed name,
// unit name and value formatter, charted unchanged at every time scope, for
// data no platform display type describes. Each instance takes its own
// identifier from 114 upward, so it never meets a platform type's.

#include <memory>
#include <string>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"

class QVInteractiveChartDisplayType : public XJDisplayType {
    KQ_CLASS(QVInteractiveChartDisplayType, XJDisplayType)

public:
    static std::shared_ptr<QVInteractiveChartDisplayType> initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
        XJGraphSeriesRef series, std::string displayName, std::string unitName,
        XJInteractiveChartDataFormatterRef valueFormatter, int64_t dataTypeCode);
    // Name, unit-name overrides and charting rules from the base type; the unit name is empty.
    static std::shared_ptr<QVInteractiveChartDisplayType> initWithGraphSeriesBaseDisplayTypeValueFormatterDataTypeCode(
        XJGraphSeriesRef series, const XJDisplayType& baseDisplayType, XJInteractiveChartDataFormatterRef valueFormatter,
        int64_t dataTypeCode);

    const UXColorRef& color() const { return colorOverride_; }
    void setColor(UXColorRef color) { colorOverride_ = std::move(color); }
    const XJGraphSeriesRef& graphSeries() const { return graphSeries_; }
    const std::string& specifiedDisplayName() const { return specifiedDisplayName_; }
    const std::string& specifiedUnitName() const { return specifiedUnitName_; }
    const XJInteractiveChartDataFormatterRef& specifiedValueFormatter() const { return specifiedValueFormatter_; }

    const std::string& displayName() const override { return specifiedDisplayName_; }
    std::string unitNameForValueUnitPreferenceController(double, const XJUnitPreferenceController&) const override {
        return specifiedUnitName_;
    }
    UXColorRef colorWithDisplayCategoryController(const XJDisplayCategoryController& categories) const override;
    // The one specified formatter for every scope.
    XJInteractiveChartDataFormatterRef xj_interactiveChartsFormatterForTimeScope(XJTimeScope) const override {
        return specifiedValueFormatter_;
    }
    std::string description() const override;

    static int64_t _internalDisplayTypeIdentifier();

protected:
    explicit QVInteractiveChartDisplayType(int64_t identifier) : XJDisplayType(identifier) {}

private:
    static std::shared_ptr<QVInteractiveChartDisplayType> _initWithGraphSeries(
        XJGraphSeriesRef series, std::string displayName, const KQValue& unitDisplayNameOverrides,
        std::shared_ptr<XJDisplayTypeChartingRules> chartingRules, std::string unitName,
        XJInteractiveChartDataFormatterRef valueFormatter, int64_t dataTypeCode);

    UXColorRef colorOverride_;
    XJGraphSeriesRef graphSeries_;
    std::string specifiedDisplayName_;
    std::string specifiedUnitName_;
    XJInteractiveChartDataFormatterRef specifiedValueFormatter_;
};
