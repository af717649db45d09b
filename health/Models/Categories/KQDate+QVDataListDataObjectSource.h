#pragma once

// The list rows that stand for a date (a day of statistics) or for a time
// interval, as list objects: dates and intervals are values here, so each is
// boxed in a small object. Like statistics rows they have no source and no
// device; a date's start is the date itself.

#include <memory>
#include <optional>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"

class QVDataListDate : public KQObject {
    KQ_CLASS(QVDataListDate, KQObject)
public:
    static std::shared_ptr<const QVDataListDate> dateWithDate(KQDate date);
    const KQDate& date() const { return date_; }
    const KQDate& startDate() const { return date_; }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QVDataListDate() = default;

private:
    KQDate date_;
};

// From a start to an end no earlier than it.
class QVDataListDateInterval : public KQObject {
    KQ_CLASS(QVDataListDateInterval, KQObject)
public:
    // Nil when the end is before the start.
    static std::shared_ptr<const QVDataListDateInterval> intervalWithStartDateEndDate(KQDate start, KQDate end);
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    double duration() const { return end_.timeIntervalSinceReferenceDate() - start_.timeIntervalSinceReferenceDate(); }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QVDataListDateInterval() = default;

private:
    KQDate start_, end_;
};

// The start and end of any list object: a sample's or a statistics row's, a
// boxed date itself, an interval's; none for others.
std::optional<KQDate> qv_startDateForDataObject(const KQObject* object);
std::optional<KQDate> qv_endDateForDataObject(const KQObject* object);
