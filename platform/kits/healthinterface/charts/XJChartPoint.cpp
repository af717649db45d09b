/*
 * Reduces a point's x, whether date or number, to one double so that both kinds can be compared
 * and placed alike, and creates the point and user info objects. Placement puts both ends of the
 * span through that conversion before it takes the middle. The factories call new directly because
 * std::make_shared can't reach the protected constructors.
 */
#include "platform/kits/healthinterface/charts/XJChartPoint.h"

KQ_REGISTER_CLASS(XJNumericChartPoint)
KQ_REGISTER_CLASS(XJInteractiveChartSinglePointData)
KQ_REGISTER_CLASS(XJInteractiveChartAnnotationData)

double XJChartPointCoordinate(const KQValue& x) {
    return x.isDate() ? x.dateValue().timeIntervalSinceReferenceDate() : x.doubleValue();
}

double XJChartPointPlacement(const XJChartPoint& point) {
    const double low = XJChartPointCoordinate(point.minXValueAsGenericType()), high = XJChartPointCoordinate(point.maxXValueAsGenericType());
    // A span from 3600 to 7200 is placed at 3600 + 3600 / 2 = 5400. Equal ends, which the base
    // class gives by default, and reversed ends fall back to the point's own x.
    return high > low ? low + (high - low) / 2 : XJChartPointCoordinate(point.xValueAsGenericType());
}

std::shared_ptr<XJNumericChartPoint> XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue x, KQValue y,
                                                                                      std::shared_ptr<KQObject> userInfo) {
    auto point = std::shared_ptr<XJNumericChartPoint>(new XJNumericChartPoint());
    point->x_ = std::move(x);
    point->y_ = std::move(y);
    point->userInfo_ = std::move(userInfo);
    return point;
}

std::shared_ptr<XJInteractiveChartSinglePointData> XJInteractiveChartSinglePointData::init() {
    return std::shared_ptr<XJInteractiveChartSinglePointData>(new XJInteractiveChartSinglePointData());
}

std::shared_ptr<XJInteractiveChartAnnotationData> XJInteractiveChartAnnotationData::init() {
    return std::shared_ptr<XJInteractiveChartAnnotationData>(new XJInteractiveChartAnnotationData());
}
