#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

KQ_REGISTER_CLASS(XJChartAxisDimension)

XJChartAxisDimensionRef XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(
    int64_t purpose, XJDisplayTypeRef displayType, std::shared_ptr<XJUnitPreferenceController> unitController) {
    auto dimension = std::shared_ptr<XJChartAxisDimension>(new XJChartAxisDimension());
    dimension->purpose_ = purpose;
    dimension->displayType_ = std::move(displayType);
    dimension->unitController_ = std::move(unitController);
    return dimension;
}

bool XJChartAxisDimension::writesDurations() const {
    if (!displayType_) return false;
    const int64_t id = displayType_->displayTypeIdentifier();
    return id == 58 || id == 90;
}

std::string XJChartAxisDimension::stringForValue(double value) const {
    if (writesDurations()) return XJDurationString(value);
    if (displayType_ && unitController_)
        if (auto unit = unitController_->unitForDisplayType(*displayType_))
            return XJFormattedValueWithUnit(*displayType_, value, *unit, *unitController_);
    return XJFormattedNumber(value, displayType_ ? displayType_->decimalPrecision() : 0);
}
