/*
 * Makes chart points from experiment data and serves them to the graph in blocks. Relative date
 * texts are resolved against the current time when they are parsed, so the resulting points hold
 * fixed dates and do not move as time passes. Sources with dated points keep the full list and
 * filter it for each requested block path and zoom. The scalar source has numbers for x instead,
 * so it bypasses the date filter and keeps one ready block that answers for index 0. Points also
 * carry a user info object with what the chart's formatter shows for them.
 */
#include "health/Internal/QVChartExperimentsData.h"

#include <cmath>
#include <numbers>

#include "health/Models/Data/QVDateRange.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQNumberFormatter.h"

KQ_REGISTER_CLASS(QVChartExperimentsChartPoint)
KQ_REGISTER_CLASS(XJScalarChartPoint)
KQ_REGISTER_CLASS(QVChartExperimentsSimpleDataSource)
KQ_REGISTER_CLASS(QVChartExperimentHorizontalSingleLineSource)
KQ_REGISTER_CLASS(QVChartExperimentsLineSource)
KQ_REGISTER_CLASS(XJScalarDataSource)

namespace {

// The datum repeats the point's y value with its unit and is marked as a single value, not a
// range. A caller without a real value has to replace it afterwards, as the dosage code does.
std::shared_ptr<XJInteractiveChartSinglePointData> singlePointData(double value, const std::string& unit) {
    auto data = XJInteractiveChartSinglePointData::init();
    data->setValue(KQValue(value));
    data->setUnit(unit);
    data->setRepresentsRange(false);
    return data;
}

}  // namespace

// The text is "days:hours:minutes:seconds", counted back in days and then set to that time of day.
// "2:13" is two days ago at 13:00:00, and "0:5" is today at 05:00:00. A negative day count would
// lead into the future.
KQDate QVChartExperimentRelativeDate(const std::string& text) {
    const auto formatter = KQNumberFormatter::init();
    int64_t parts[4] = {0, 0, 0, 0};
    const auto components = KQString::split(text, ":");
    // Missing fields stay 0, as do fields that are not numbers; fractions are cut off and fields
    // past the fourth are ignored.
    for (size_t i = 0; i < components.size() && i < 4; ++i)
        parts[i] = int64_t(formatter->numberFromString(components[i]).value_or(0));
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate now = KQDate::now();
    // The calendar steps back by days, not by multiples of 86400 seconds, so a day of 23 or 25
    // hours at a clock change does not shift the result to another date.
    const KQDate day = calendar->dateByAddingUnit(KQCalendarUnitDay, -parts[0], now).value_or(now);
    // Reading just year, month and day drops the present time of day, which the parsed fields then
    // replace. If the calendar cannot form the date, the result is the day still at the present
    // time.
    auto c = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, day);
    c.hour = parts[1];
    c.minute = parts[2];
    c.second = parts[3];
    return calendar->dateFromComponents(c).value_or(day);
}

std::shared_ptr<QVChartExperimentsChartPoint> QVChartExperimentsChartPoint::initWithXValueYValueUserInfo(
    KQDate x, KQValue y, std::shared_ptr<KQObject> userInfo) {
    auto point = std::shared_ptr<QVChartExperimentsChartPoint>(new QVChartExperimentsChartPoint());
    point->x_ = x;
    point->y_ = std::move(y);
    point->info_ = std::move(userInfo);
    return point;
}

std::shared_ptr<XJScalarChartPoint> XJScalarChartPoint::initWithPointUnitForY(GRPoint p, const std::string& unitForY) {
    auto point = std::shared_ptr<XJScalarChartPoint>(new XJScalarChartPoint());
    // The x value stays a plain number. QVChartExperimentPointsInBlock keeps dates alone and would
    // drop such a point, which is why XJScalarDataSource serves its points without that filter.
    point->x_ = KQValue(double(p.x));
    point->y_ = KQValue(double(p.y));
    point->info_ = singlePointData(p.y, unitForY);
    return point;
}

std::vector<XJChartPointRef> QVChartExperimentPointsInBlock(const std::vector<XJChartPointRef>& points,
                                                            const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    // The block's limits depend on both the path and the zoom, so the same path covers other dates
    // at another zoom. Points keep their order in the list, and whether a point exactly on a limit
    // belongs to the block is decided by dateInRange.
    const auto range =
        QVDateRange::dateRangeWithStartDateEndDate(XJGraphSeriesDataBlockPathMinimumX(path, zoom), XJGraphSeriesDataBlockPathMaximumX(path, zoom));
    std::vector<XJChartPointRef> kept;
    for (const auto& point : points) {
        const KQValue x = point->xValueAsGenericType();
        if (x.isDate() && range->dateInRange(x.dateValue())) kept.push_back(point);
    }
    return kept;
}

XJGraphSeriesDataBlockRef QVChartExperimentsDatePointsSource::cachedBlockForPathZoom(const XJGraphSeriesBlockPath& path,
                                                                                  XJTimeScope zoom) const {
    // The block is built anew on each call, not cached here, and a path with no points in it gets
    // a block made from an empty list. The cost grows with the whole list, since every point is
    // tested.
    return XJGraphSeriesDataBlock::initWithChartPoints(QVChartExperimentPointsInBlock(points_, path, zoom));
}

std::shared_ptr<QVChartExperimentsSimpleDataSource> QVChartExperimentsSimpleDataSource::initWithDosagesUnit(
    const std::vector<QVChartExperimentsDosage>& dosages, const std::string& unit) {
    auto source = std::shared_ptr<QVChartExperimentsSimpleDataSource>(new QVChartExperimentsSimpleDataSource());
    source->points_ = _dosagesToChartPointsUnit(dosages, unit);
    return source;
}

std::shared_ptr<QVChartExperimentsSimpleDataSource> QVChartExperimentsSimpleDataSource::initWithSineData(double hourOffset) {
    auto source = std::shared_ptr<QVChartExperimentsSimpleDataSource>(new QVChartExperimentsSimpleDataSource());
    source->points_ = _computeSineData(hourOffset);
    return source;
}

std::vector<XJChartPointRef> QVChartExperimentsSimpleDataSource::_dosagesToChartPointsUnit(
    const std::vector<QVChartExperimentsDosage>& dosages, const std::string& unit) {
    // Each dosage gives two points of equal height, which draw a level stretch: 20 mg from day A
    // to day B becomes (A, 20) and (B, 20). Both hold the same info object, so changing it through
    // one point changes the other. Dosages are not sorted.
    std::vector<XJChartPointRef> points;
    for (const auto& dosage : dosages) {
        // Without a dose neither the points nor their shared datum carry a value: nothing is drawn or shown as 0.
        const KQValue dose = dosage.doseInMilligrams ? KQValue(*dosage.doseInMilligrams) : KQValue();
        auto info = singlePointData(dosage.doseInMilligrams.value_or(0), unit);
        info->setValue(dose);
        points.push_back(QVChartExperimentsChartPoint::initWithXValueYValueUserInfo(dosage.startDate, dose, info));
        points.push_back(QVChartExperimentsChartPoint::initWithXValueYValueUserInfo(dosage.endDate, dose, info));
    }
    return points;
}

std::vector<XJChartPointRef> QVChartExperimentsSimpleDataSource::_computeSineData(double hourOffset) {
    // 28 * 24 gives 672 hourly points, the last one 671 hours after the first. The period is 48
    // hours and the height 10, so y is 0 at hour 0, 10 at hour 12, 0 at hour 24 and -10 at hour
    // 36.
    constexpr int kHours = 28 * 24;
    constexpr double kPeriod = 48 * 3600;
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate today = calendar->startOfDayForDate(KQDate::now());
    // The offset moves the dates and not the phase: the curve starts at 0 wherever t0 lies, so two
    // sources with offsets 0 and 12 are a quarter period apart.
    const KQDate t0 = calendar->dateByAddingUnit(KQCalendarUnitDay, -28, today).value_or(today).dateByAddingTimeInterval(hourOffset * 3600);
    std::vector<XJChartPointRef> points;
    points.reserve(kHours);
    for (int k = 0; k < kHours; ++k) {
        const double elapsed = k * 3600.0;
        const double y = 10 * std::sin(2 * std::numbers::pi * elapsed / kPeriod);
        points.push_back(QVChartExperimentsChartPoint::initWithXValueYValueUserInfo(t0.dateByAddingTimeInterval(elapsed), KQValue(y),
                                                                                    singlePointData(y, QVChartExperimentsSineUnit)));
    }
    return points;
}

std::shared_ptr<QVChartExperimentHorizontalSingleLineSource> QVChartExperimentHorizontalSingleLineSource::initWithAppointments(
    const std::vector<QVChartExperimentsDoctorAppointment>& appointments) {
    return initWithHorizontalSingleLineChartPoints(_appointmentsToChartPoints(appointments));
}

std::shared_ptr<QVChartExperimentHorizontalSingleLineSource>
QVChartExperimentHorizontalSingleLineSource::initWithHorizontalSingleLineChartPoints(std::vector<XJChartPointRef> points) {
    auto source = std::shared_ptr<QVChartExperimentHorizontalSingleLineSource>(new QVChartExperimentHorizontalSingleLineSource());
    source->points_ = std::move(points);
    return source;
}

std::vector<XJChartPointRef> QVChartExperimentHorizontalSingleLineSource::_appointmentsToChartPoints(
    const std::vector<QVChartExperimentsDoctorAppointment>& appointments) {
    // All marks get y 0, so they lie on one line, and the doctor's name travels as the
    // annotation's title. The grouping flag is false for the first point and true for those after
    // it: three appointments give false, true, true, joining them into one group.
    std::vector<XJChartPointRef> points;
    for (const auto& appointment : appointments) {
        auto annotation = XJInteractiveChartAnnotationData::init();
        annotation->setTitle(appointment.doctorName);
        points.push_back(XJHorizontalSingleLineChartPoint::initWithXValueYValueGroupToPreviousMarkStyleUserInfo(
            KQValue(appointment.date), KQValue(int64_t(0)), !points.empty(), 1, annotation));
    }
    return points;
}

std::shared_ptr<QVChartExperimentsLineSource> QVChartExperimentsLineSource::initWithData(const std::string& text) {
    auto source = std::shared_ptr<QVChartExperimentsLineSource>(new QVChartExperimentsLineSource());
    source->points_ = _chartPointsFromDataSpec(text);
    return source;
}

std::vector<XJChartPointRef> QVChartExperimentsLineSource::_chartPointsFromDataSpec(const std::string& text) {
    const auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    std::vector<XJChartPointRef> points;
    // "15|38.5,4|35.6" gives 38.5 fifteen days ago and 35.6 four days ago, both at midnight. The
    // comma always separates items, so "3|1,200" is read as a point of value 1 and a lone "200",
    // which is skipped for lack of a "|".
    for (const auto& item : KQString::split(text, ",")) {
        const auto pair = KQString::split(item, "|");
        if (pair.size() != 2) continue;
        // No number is no point: a made-up 0 would draw a value nobody wrote.
        const auto number = formatter->numberFromString(pair[1]);
        if (!number) continue;
        const double value = *number;
        points.push_back(XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(QVChartExperimentRelativeDate(pair[0])), KQValue(value),
                                                                           singlePointData(value, QVChartExperimentsLineUnit)));
    }
    return points;
}

std::shared_ptr<XJScalarDataSource> XJScalarDataSource::initWithValuePointsUnitForY(const std::vector<GRPoint>& points,
                                                                                   const std::string& unitForY) {
    return initWithGRPointsCountUnitForY(points.data(), int64_t(points.size()), unitForY);
}

std::shared_ptr<XJScalarDataSource> XJScalarDataSource::initWithGRPointsCountUnitForY(const GRPoint* points, int64_t count,
                                                                                     const std::string& unitForY) {
    auto source = std::shared_ptr<XJScalarDataSource>(new XJScalarDataSource());
    std::vector<XJChartPointRef> made;
    // Every point is converted here, so the caller's array is not needed after the call. The count
    // must not exceed the array's length; a null array or a count of 0 or less leaves the block
    // empty.
    for (int64_t i = 0; points && i < count; ++i) made.push_back(XJScalarChartPoint::initWithPointUnitForY(points[i], unitForY));
    source->block_ = XJGraphSeriesDataBlock::initWithChartPoints(std::move(made));
    return source;
}

XJGraphSeriesBlockPath XJScalarDataSource::blockPathForXValueZoom(const KQValue&, XJTimeScope) const {
    // Every x value and zoom maps to the same path, so the whole data set is one block. The index
    // 0 has to match the test in cachedBlockForPathZoom.
    return XJGraphSeriesBlockPath{0, 2};
}

XJGraphSeriesDataBlockRef XJScalarDataSource::cachedBlockForPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope) const {
    // Other indices get an empty block, so a graph that asks for neighbouring blocks does not draw
    // the same points again.
    return path.index == 0 ? block_ : XJGraphSeriesDataBlock::initWithChartPoints({});
}
