/*
 * Keeps a span's quantities as they were given and converts them each time a y value is read, so
 * nothing is converted when the point is made. Both the minimum and maximum go through _read,
 * which picks the unit.
 */
#include "platform/kits/healthinterface/charts/XJHealthChartPoint.h"

KQ_REGISTER_CLASS(XJHealthChartPoint)

std::shared_ptr<XJHealthChartPoint> XJHealthChartPoint::initWithDataSourceValueOptionsUnitDisplayType(XJQuantityTypeDataSourceValue value,
                                                                                                     int64_t options, XJUnitRef unit,
                                                                                                     XJDisplayTypeRef displayType) {
    auto point = std::shared_ptr<XJHealthChartPoint>(new XJHealthChartPoint());
    point->value_ = std::move(value);
    point->options_ = options;
    point->unit_ = std::move(unit);
    point->displayType_ = std::move(displayType);
    return point;
}

KQValue XJHealthChartPoint::_read(const XJQuantityRef& quantity) const {
    // A missing quantity reads as an empty value rather than 0, so a gap is not mistaken for a
    // measurement.
    if (!quantity) return {};
    // A unit of another dimension cannot read the quantity: its own unit does.
    if (unit_ && quantity->isCompatibleWithUnit(*unit_)) return KQValue(quantity->doubleValueForUnit(*unit_));
    // Also reached when the point has no unit; a length read with a mass unit, for example, comes
    // back in the length's own unit.
    return KQValue(quantity->doubleValueForUnit(*quantity->unit()));
}
