#pragma once

// Made-up sample data for the internal chart experiments: the short text
// formats it is written in, its chart points and the sources that hand the
// points to a series block by block.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/GRGeometry.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataBlock.h"
#include "platform/kits/healthinterface/charts/XJHorizontalSingleLineSeries.h"

// "D[:H[:M[:S]]]": D days before today at H:M:S local time; a component that
// is not a number counts as 0, components past the fourth are ignored.
KQDate QVChartExperimentRelativeDate(const std::string& text);

struct QVChartExperimentsDoctorAppointment {
    KQDate date;
    std::string doctorName;
};

struct QVChartExperimentsDosage {
    KQDate startDate;
    KQDate endDate;
    // None when the dose was not a number.
    std::optional<double> doseInMilligrams;
};

class QVChartExperimentsChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(QVChartExperimentsChartPoint, KQObject)

public:
    static std::shared_ptr<QVChartExperimentsChartPoint> initWithXValueYValueUserInfo(KQDate x, KQValue y,
                                                                                     std::shared_ptr<KQObject> userInfo);
    const KQDate& xValue() const { return x_; }
    KQValue xValueAsGenericType() const override { return KQValue(x_); }
    KQValue yValue() const override { return y_; }
    std::shared_ptr<KQObject> userInfo() const override { return info_; }
    const std::shared_ptr<KQObject>& experimentInfo() const { return info_; }

protected:
    QVChartExperimentsChartPoint() = default;

private:
    KQDate x_;
    KQValue y_;
    std::shared_ptr<KQObject> info_;
};

class XJScalarChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJScalarChartPoint, KQObject)

public:
    static std::shared_ptr<XJScalarChartPoint> initWithPointUnitForY(GRPoint point, const std::string& unitForY);
    KQValue xValueAsGenericType() const override { return x_; }
    KQValue yValue() const override { return y_; }
    std::shared_ptr<KQObject> userInfo() const override { return info_; }
    const std::shared_ptr<XJInteractiveChartSinglePointData>& scalarPointInfo() const { return info_; }

protected:
    XJScalarChartPoint() = default;

private:
    KQValue x_, y_;
    std::shared_ptr<XJInteractiveChartSinglePointData> info_;
};

// Keeps the points whose x date lies in the block path's range, both ends included.
std::vector<XJChartPointRef> QVChartExperimentPointsInBlock(const std::vector<XJChartPointRef>& points,
                                                            const XJGraphSeriesBlockPath& path, XJTimeScope zoom);

// The date-based sources: they hold their points and hand out, per block,
// those whose x date lies in the block path's range, both ends included.
class QVChartExperimentsDatePointsSource : public XJGraphSeriesBlockDataSource {
    KQ_CLASS(QVChartExperimentsDatePointsSource, XJGraphSeriesBlockDataSource)

public:
    const std::vector<XJChartPointRef>& chartPoints() const { return points_; }
    XJGraphSeriesDataBlockRef cachedBlockForPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const override;

protected:
    QVChartExperimentsDatePointsSource() = default;
    std::vector<XJChartPointRef> points_;
};

class QVChartExperimentsSimpleDataSource : public QVChartExperimentsDatePointsSource {
    KQ_CLASS(QVChartExperimentsSimpleDataSource, QVChartExperimentsDatePointsSource)

public:
    static std::shared_ptr<QVChartExperimentsSimpleDataSource> initWithDosagesUnit(
        const std::vector<QVChartExperimentsDosage>& dosages, const std::string& unit);
    static std::shared_ptr<QVChartExperimentsSimpleDataSource> initWithSineData(double hourOffset);
    static std::vector<XJChartPointRef> _dosagesToChartPointsUnit(const std::vector<QVChartExperimentsDosage>& dosages,
                                                                  const std::string& unit);
    static std::vector<XJChartPointRef> _computeSineData(double hourOffset);

    void setChartPoints(std::vector<XJChartPointRef> points) { points_ = std::move(points); }

protected:
    QVChartExperimentsSimpleDataSource() = default;
};

class QVChartExperimentHorizontalSingleLineSource : public QVChartExperimentsDatePointsSource {
    KQ_CLASS(QVChartExperimentHorizontalSingleLineSource, QVChartExperimentsDatePointsSource)

public:
    static std::shared_ptr<QVChartExperimentHorizontalSingleLineSource> initWithAppointments(
        const std::vector<QVChartExperimentsDoctorAppointment>& appointments);
    static std::shared_ptr<QVChartExperimentHorizontalSingleLineSource> initWithHorizontalSingleLineChartPoints(
        std::vector<XJChartPointRef> points);
    static std::vector<XJChartPointRef> _appointmentsToChartPoints(const std::vector<QVChartExperimentsDoctorAppointment>& appointments);


protected:
    QVChartExperimentHorizontalSingleLineSource() = default;
};

class QVChartExperimentsLineSource : public QVChartExperimentsDatePointsSource {
    KQ_CLASS(QVChartExperimentsLineSource, QVChartExperimentsDatePointsSource)

public:
    // "relative date|value" items joined by ","; an item that is not exactly one such pair is skipped.
    static std::shared_ptr<QVChartExperimentsLineSource> initWithData(const std::string& text);
    static std::vector<XJChartPointRef> _chartPointsFromDataSpec(const std::string& text);


protected:
    QVChartExperimentsLineSource() = default;
};

// All points in one block at index 0; every other index is empty.
class XJScalarDataSource : public XJGraphSeriesBlockDataSource {
    KQ_CLASS(XJScalarDataSource, XJGraphSeriesBlockDataSource)

public:
    static std::shared_ptr<XJScalarDataSource> initWithValuePointsUnitForY(const std::vector<GRPoint>& points,
                                                                         const std::string& unitForY);
    static std::shared_ptr<XJScalarDataSource> initWithGRPointsCountUnitForY(const GRPoint* points, int64_t count,
                                                                           const std::string& unitForY);
    const XJGraphSeriesDataBlockRef& dataBlock() const { return block_; }

    // Index 0, resolution 2, whatever is asked.
    XJGraphSeriesBlockPath blockPathForXValueZoom(const KQValue& x, XJTimeScope zoom) const override;
    void blocksRequestedFromPathToPath(const XJGraphSeriesBlockPath&, const XJGraphSeriesBlockPath&) {}
    XJGraphSeriesDataBlockRef cachedBlockForPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const override;

protected:
    XJScalarDataSource() = default;

private:
    XJGraphSeriesDataBlockRef block_;
};

// The unit names the experiments' single-point data carry.
inline constexpr const char* QVChartExperimentsSineUnit = "m";
inline constexpr const char* QVChartExperimentsLineUnit = "s";
