#pragma once

// Chart points: what a series data source hands its series. A point has an
// x (a date or a number), possibly spread over a range, one or more y values
// and an optional user info object the selection and annotations read.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// What a point carries for annotations and the spoken description.
class XJGraphSeriesBlockCoordinateInfo {
public:
    virtual ~XJGraphSeriesBlockCoordinateInfo() = default;
};
// A point's user info is chart data when it carries this.
using XJGraphSeriesChartData = XJGraphSeriesBlockCoordinateInfo;

class XJChartPoint {
public:
    virtual ~XJChartPoint() = default;
    virtual KQValue xValueAsGenericType() const = 0;
    virtual KQValue minXValueAsGenericType() const { return xValueAsGenericType(); }
    virtual KQValue maxXValueAsGenericType() const { return xValueAsGenericType(); }
    virtual KQValue yValue() const = 0;
    virtual KQValue yValueForKey(const std::string&) const { return yValue(); }
    virtual KQValue minYValue() const { return yValue(); }
    virtual KQValue maxYValue() const { return yValue(); }
    virtual std::vector<KQValue> allYValues() const { return {yValue()}; }
    virtual std::shared_ptr<KQObject> userInfo() const { return nullptr; }
};
using XJChartPointRef = std::shared_ptr<const XJChartPoint>;

// Seconds since the reference date for a date, else the number.
double XJChartPointCoordinate(const KQValue& x);
// Where a chart draws the point: the middle of its span (its x without one),
// so an hour's or a day's bar stands over its hour or day.
double XJChartPointPlacement(const XJChartPoint& point);

class XJNumericChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJNumericChartPoint, KQObject)

public:
    static std::shared_ptr<XJNumericChartPoint> initWithXValueYValueUserInfo(KQValue x, KQValue y,
                                                                            std::shared_ptr<KQObject> userInfo = nullptr);
    KQValue xValueAsGenericType() const override { return x_; }
    KQValue yValue() const override { return y_; }
    std::shared_ptr<KQObject> userInfo() const override { return userInfo_; }

protected:
    XJNumericChartPoint() = default;

private:
    KQValue x_, y_;
    std::shared_ptr<KQObject> userInfo_;
};

// A point's value with its unit name, as the selection shows one value; a
// range flag marks values that stand for a span (a bar from min to max).
class XJInteractiveChartSinglePointData : public KQObject, public XJGraphSeriesBlockCoordinateInfo {
    KQ_CLASS(XJInteractiveChartSinglePointData, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartSinglePointData> init();
    const KQValue& value() const { return value_; }
    void setValue(KQValue value) { value_ = std::move(value); }
    const std::string& unit() const { return unit_; }
    void setUnit(std::string unit) { unit_ = std::move(unit); }
    bool representsRange() const { return representsRange_; }
    void setRepresentsRange(bool flag) { representsRange_ = flag; }
    // The span's ends where known (a range flag without them stands at the value).
    double low() const { return low_.value_or(value_.isNil() ? 0 : value_.doubleValue()); }
    double high() const { return high_.value_or(value_.isNil() ? 0 : value_.doubleValue()); }
    void setRangeLowHigh(double low, double high) {
        representsRange_ = true;
        low_ = low;
        high_ = high;
    }

protected:
    XJInteractiveChartSinglePointData() = default;

private:
    KQValue value_;
    std::string unit_;
    bool representsRange_ = false;
    std::optional<double> low_, high_;
};

// What the point annotation shows: a title, value lines and the point's date.
class XJInteractiveChartAnnotationData : public KQObject, public XJGraphSeriesBlockCoordinateInfo {
    KQ_CLASS(XJInteractiveChartAnnotationData, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartAnnotationData> init();
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::string>& valueLines() const { return valueLines_; }
    void setValueLines(std::vector<std::string> lines) { valueLines_ = std::move(lines); }
    const KQValue& date() const { return date_; }
    void setDate(KQValue date) { date_ = std::move(date); }

protected:
    XJInteractiveChartAnnotationData() = default;

private:
    std::string title_;
    std::vector<std::string> valueLines_;
    KQValue date_;
};
