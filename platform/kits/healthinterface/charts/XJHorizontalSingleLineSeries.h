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
    // The colour of the marks and the joining line; nothing is drawn without one.
    const UXColorRef& baseColor() const { return baseColor_; }
    void setBaseColor(UXColorRef color) { baseColor_ = std::move(color); }
    // Whether a point grouped to the previous one is joined to it.
    bool connectsPoints() const { return connectsPoints_; }
    void setConnectsPoints(bool connects) { connectsPoints_ = connects; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    // The width of a joining line that ends at a selected point.
    double selectedLineWidth() const { return selectedLineWidth_; }
    void setSelectedLineWidth(double width) { selectedLineWidth_ = width; }
    double markRadius() const { return markRadius_; }
    void setMarkRadius(double radius) { markRadius_ = radius; }
    // The line at the middle of the axis rectangle, a square mark of the radius at each point.
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJHorizontalSingleLineSeries() = default;

private:
    UXColorRef baseColor_;
    bool connectsPoints_ = true;
    double lineWidth_ = 2;
    double selectedLineWidth_ = 2;
    double markRadius_ = 3;
};
