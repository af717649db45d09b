#pragma once

// The latest state of one data type as a page summarises it: the type code
// (the store's integer code; 100 the activity summary), a value (a quantity,
// an activity summary or none) and the latest sample date (the distant past
// for a type without samples), with the calendar that dates it. Immutable;
// equal when code, value and date are.

#include <cstdint>
#include <memory>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"

class _XJSummary : public KQObject {
    KQ_CLASS(_XJSummary, KQObject)

public:
    // A nil calendar is the current one.
    static std::shared_ptr<const _XJSummary> initWithTypeCodeValueSampleDateUsingCalendar(
        int64_t typeCode, std::shared_ptr<const KQObject> value, KQDate sampleDate,
        std::shared_ptr<KQGregorianCalendar> calendar);
    int64_t typeCode() const { return typeCode_; }
    const std::shared_ptr<const KQObject>& value() const { return value_; }
    const KQDate& latestSampleDate() const { return sampleDate_; }
    const std::shared_ptr<KQGregorianCalendar>& calendar() const { return calendar_; }
    // The sample date's year, month and day in the summary's calendar.
    KQDateComponents dateComponentsForCalendar(const KQGregorianCalendar& calendar) const;

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    _XJSummary() = default;

private:
    int64_t typeCode_ = -1;
    std::shared_ptr<const KQObject> value_;
    KQDate sampleDate_;
    std::shared_ptr<KQGregorianCalendar> calendar_;
};
using XJSummaryRef = std::shared_ptr<const _XJSummary>;
