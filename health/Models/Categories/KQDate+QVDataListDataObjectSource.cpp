/*
 * Boxes dates and time intervals as objects, so that they can stand in a list beside samples and
 * statistics. The factories fill a new object and hand it out as a pointer to const, and equality
 * compares the boxed dates, not the objects' identity. The two functions at the end find an
 * object's start or end by trying the four known kinds in turn.
 */
#include "health/Models/Categories/KQDate+QVDataListDataObjectSource.h"

#include "platform/core/KQFormat.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVDataListDate)
KQ_REGISTER_CLASS(QVDataListDateInterval)

std::shared_ptr<const QVDataListDate> QVDataListDate::dateWithDate(KQDate date) {
    // The constructor is protected, so std::make_shared could not call it; a member function can
    // use new.
    auto made = std::shared_ptr<QVDataListDate>(new QVDataListDate());
    made->date_ = date;
    return made;
}

bool QVDataListDate::isEqual(const KQObject& other) const {
    auto* date = dynamic_cast<const QVDataListDate*>(&other);
    // The cast gives null for an object of another class, which therefore compares unequal.
    return date && date->date_ == date_;
}

std::string QVDataListDate::description() const { return KQFormat("<QVDataListDate %@>", date_.timeIntervalSinceReferenceDate()); }

std::shared_ptr<const QVDataListDateInterval> QVDataListDateInterval::intervalWithStartDateEndDate(KQDate start, KQDate end) {
    // Equal dates pass: 100 to 100 makes an interval of duration 0, while 100 to 99 gives null.
    if (end < start) return nullptr;
    auto made = std::shared_ptr<QVDataListDateInterval>(new QVDataListDateInterval());
    made->start_ = start;
    made->end_ = end;
    return made;
}

bool QVDataListDateInterval::isEqual(const KQObject& other) const {
    auto* interval = dynamic_cast<const QVDataListDateInterval*>(&other);
    return interval && interval->start_ == start_ && interval->end_ == end_;
}

std::string QVDataListDateInterval::description() const {
    return KQFormat("<QVDataListDateInterval %@ to %@>", start_.timeIntervalSinceReferenceDate(), end_.timeIntervalSinceReferenceDate());
}

// A null object fails each cast and so ends as none.
std::optional<KQDate> qv_startDateForDataObject(const KQObject* object) {
    if (auto* sample = dynamic_cast<const XJSample*>(object)) return sample->startDate();
    if (auto* statistics = dynamic_cast<const XJStatistics*>(object)) return statistics->startDate();
    if (auto* date = dynamic_cast<const QVDataListDate*>(object)) return date->startDate();
    if (auto* interval = dynamic_cast<const QVDataListDateInterval*>(object)) return interval->startDate();
    return std::nullopt;
}

std::optional<KQDate> qv_endDateForDataObject(const KQObject* object) {
    if (auto* sample = dynamic_cast<const XJSample*>(object)) return sample->endDate();
    if (auto* statistics = dynamic_cast<const XJStatistics*>(object)) return statistics->endDate();
    // A boxed date is a single moment, so its end equals its start.
    if (auto* date = dynamic_cast<const QVDataListDate*>(object)) return date->date();
    if (auto* interval = dynamic_cast<const QVDataListDateInterval*>(object)) return interval->endDate();
    return std::nullopt;
}
