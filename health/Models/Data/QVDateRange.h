#pragma once

// An immutable pair of dates with an inclusive membership test. A range
// made with its end before its start holds no date.

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"

class QVDateRange : public KQObject {
    KQ_CLASS(QVDateRange, KQObject)

public:
    // Stored as given; no order check.
    static std::shared_ptr<QVDateRange> dateRangeWithStartDateEndDate(KQDate start, KQDate end);
    // Periods 0 to 8: day, week, month, 3 months, then 6 months, 1, 2, 5 and
    // 10 years counted back from now. Another period asserts.
    static std::shared_ptr<QVDateRange> dateRangeWithTimePeriodAnchorDate(int64_t period, const KQDate& anchor);
    // The same two ranges, by their initialisers' names.
    static std::shared_ptr<QVDateRange> initWithStartDateEndDate(KQDate start, KQDate end);
    static std::shared_ptr<QVDateRange> initWithTimePeriodAnchorDate(int64_t period, const KQDate& anchor);

    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    bool dateInRange(const KQDate& date) const;
    std::string description() const override;

protected:
    QVDateRange() = default;

private:
    KQDate start_, end_;
};
using QVDateRangeRef = std::shared_ptr<QVDateRange>;
