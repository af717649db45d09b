#pragma once

// Marks on one horizontal line: each point is a mark at its x; a point
// grouped to the previous one is joined to it by the line.

#include <memory>

#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

class XJHorizontalSingleLineChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJHorizontalSingleLineChartPoint, KQObject)

public:
    static std::shared_ptr<XJHorizontalSingleLineChartPoint> initWithXValueYValueGroupToPreviousMarkStyleUserInfo(
        KQValue x, KQValue y, bool groupToPrevious, int64_t markStyle, std::shared_ptr<KQObject> userInfo);
    KQValue xValueAsGenericType() const override { return x_; }
    KQValue yValue() const override { return y_; }
    std::shared_ptr<KQObject> userInfo() const override { return userInfo_; }
    bool groupToPrevious() const { return groupToPrevious_; }
    int64_t markStyle() const { return markStyle_; }

protected:
    XJHorizontalSingleLineChartPoint() = default;

private:
    KQValue x_, y_;
    bool groupToPrevious_ = false;
    int64_t markStyle_ = 0;
    std::shared_ptr<KQObject> userInfo_;
};

class XJHorizontalSingleLineSeries : public XJGraphSeries {
    KQ_CLASS(XJHorizontalSingleLineSeries, XJGraphSeries)

public:
    static std::shared_ptr<XJHorizontalSingleLineSeries> init();
    const UXColorRef& lineColor() const { return lineColor_; }
    void setLineColor(UXColorRef color) { lineColor_ = std::move(color); }
    // The line at the middle of the axis rectangle, marks 6 points wide.
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJHorizontalSingleLineSeries() = default;

private:
    UXColorRef lineColor_;
};
