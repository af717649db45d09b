#pragma once

// A chart point of stored health data: a quantity type's value over a span
// (its start, end and the lowest and highest quantities), read in a unit for a
// display type. x is the start; y the highest quantity, the lowest the
// point's minimum. Options are the platform's bits, kept.

#include <memory>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuantity.h"

struct XJQuantityTypeDataSourceValue {
    std::shared_ptr<const XJQuantityType> quantityType;  // none for data of no quantity type (stand hours)
    KQDate startDate;
    KQDate endDate;
    XJQuantityRef minQuantity;
    XJQuantityRef maxQuantity;
};

class XJHealthChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJHealthChartPoint, KQObject)

public:
    static std::shared_ptr<XJHealthChartPoint> initWithDataSourceValueOptionsUnitDisplayType(XJQuantityTypeDataSourceValue value,
                                                                                           int64_t options, XJUnitRef unit,
                                                                                           XJDisplayTypeRef displayType);
    const XJQuantityTypeDataSourceValue& dataSourceValue() const { return value_; }
    int64_t options() const { return options_; }
    const XJUnitRef& unit() const { return unit_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }

    KQValue xValueAsGenericType() const override { return KQValue(value_.startDate); }
    KQValue minXValueAsGenericType() const override { return KQValue(value_.startDate); }
    KQValue maxXValueAsGenericType() const override { return KQValue(value_.endDate); }
    KQValue yValue() const override { return maxYValue(); }
    // In the point's unit (the quantity's own without one); nil without a quantity.
    KQValue minYValue() const override { return _read(value_.minQuantity); }
    KQValue maxYValue() const override { return _read(value_.maxQuantity); }
    std::vector<KQValue> allYValues() const override { return {minYValue(), maxYValue()}; }
    std::shared_ptr<KQObject> userInfo() const override { return userInfo_; }
    void setUserInfo(std::shared_ptr<KQObject> info) { userInfo_ = std::move(info); }

protected:
    XJHealthChartPoint() = default;

private:
    KQValue _read(const XJQuantityRef& quantity) const;
    XJQuantityTypeDataSourceValue value_;
    int64_t options_ = 0;
    XJUnitRef unit_;
    XJDisplayTypeRef displayType_;
    std::shared_ptr<KQObject> userInfo_;
};
using XJHealthChartPointRef = std::shared_ptr<XJHealthChartPoint>;
