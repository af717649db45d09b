#pragma once

// The entries of a day's activity chart series, as the fitness model's chart
// query returns them: one quantity per chart bin (move or exercise), one
// stand state per hour, and the day's workouts. Archivable, so a day's
// chart data can be kept whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJSource.h"

// The value of one bin [startDate, endDate).
class _XJActivityStatisticsQuantityInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(_XJActivityStatisticsQuantityInfo, KQObject)

public:
    static std::shared_ptr<_XJActivityStatisticsQuantityInfo> initWithStartDateEndDateQuantity(KQDate startDate, KQDate endDate,
                                                                                               XJQuantityRef quantity);
    static std::shared_ptr<_XJActivityStatisticsQuantityInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    // Never none: a bin without samples holds 0 of its unit.
    const XJQuantityRef& quantityValue() const { return quantity_; }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    _XJActivityStatisticsQuantityInfo() = default;

private:
    KQDate start_;
    KQDate end_;
    XJQuantityRef quantity_;
};

// One hour of the stand series: state 0 stood, 1 idle, others unknown.
class _XJActivityStatisticsStandHourInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(_XJActivityStatisticsStandHourInfo, KQObject)

public:
    static constexpr int64_t StateStood = 0;
    static constexpr int64_t StateIdle = 1;

    // The time stamp is seconds since the reference date (2001-01-01 UTC).
    static std::shared_ptr<_XJActivityStatisticsStandHourInfo> initWithTimeStampState(double timeStamp, int64_t state);
    static std::shared_ptr<_XJActivityStatisticsStandHourInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    double timeStamp() const { return timeStamp_; }
    int64_t state() const { return state_; }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    _XJActivityStatisticsStandHourInfo() = default;

private:
    double timeStamp_ = 0;
    int64_t state_ = 0;
};

// A workout of the day, for the chart markers.
class _XJActivityStatisticsWorkoutInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(_XJActivityStatisticsWorkoutInfo, KQObject)

public:
    static std::shared_ptr<_XJActivityStatisticsWorkoutInfo> initWithStartDateEndDateSource(KQDate startDate, KQDate endDate,
                                                                                             XJSourceRef source);
    static std::shared_ptr<_XJActivityStatisticsWorkoutInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    // None when the writer is unknown.
    const XJSourceRef& source() const { return source_; }
    // The source's name, none without a source or with an empty name.
    std::optional<std::string> sourceName() const;
    // Recorded by the paired watch.
    bool isFromPairedWatch() const { return source_ && source_->_isOrvaneWatch(); }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    _XJActivityStatisticsWorkoutInfo() = default;

private:
    KQDate start_;
    KQDate end_;
    XJSourceRef source_;
};
