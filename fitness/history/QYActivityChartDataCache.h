#pragma once

// One day's chart series and active minutes, and the app-wide cache of them
// by calendar day, so a day screen made again shows its charts before its
// own queries answer. Records are changed in place after a read: readers and
// writers keep to the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQCache.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJActivityStatistics.h"

using QYQuantityInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsQuantityInfo>>;
using QYStandHourInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsStandHourInfo>>;
using QYWorkoutInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsWorkoutInfo>>;

class QYActivityChartData : public KQObject, public KQSecureCoding {
    KQ_CLASS(QYActivityChartData, KQObject)

public:
    // No series, 0 active minutes.
    static std::shared_ptr<QYActivityChartData> init();
    static std::shared_ptr<QYActivityChartData> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Each series is absent until set.
    const std::optional<QYQuantityInfoArray>& moveData() const { return moveData_; }
    void setMoveData(std::optional<QYQuantityInfoArray> data) { moveData_ = std::move(data); }
    const std::optional<QYQuantityInfoArray>& exerciseData() const { return exerciseData_; }
    void setExerciseData(std::optional<QYQuantityInfoArray> data) { exerciseData_ = std::move(data); }
    const std::optional<QYStandHourInfoArray>& standData() const { return standData_; }
    void setStandData(std::optional<QYStandHourInfoArray> data) { standData_ = std::move(data); }
    const std::optional<QYWorkoutInfoArray>& workoutData() const { return workoutData_; }
    void setWorkoutData(std::optional<QYWorkoutInfoArray> data) { workoutData_ = std::move(data); }
    int64_t numberOfActiveMinutes() const { return numberOfActiveMinutes_; }
    void setNumberOfActiveMinutes(int64_t minutes) { numberOfActiveMinutes_ = minutes; }

    bool isEqual(const KQObject& other) const override;

protected:
    QYActivityChartData() = default;

private:
    std::optional<QYQuantityInfoArray> moveData_;
    std::optional<QYQuantityInfoArray> exerciseData_;
    std::optional<QYStandHourInfoArray> standData_;
    std::optional<QYWorkoutInfoArray> workoutData_;
    int64_t numberOfActiveMinutes_ = 0;
};
using QYActivityChartDataRef = std::shared_ptr<QYActivityChartData>;

class QYActivityChartDataCache : public KQObject {
    KQ_CLASS(QYActivityChartDataCache, KQObject)

public:
    static std::shared_ptr<QYActivityChartDataCache> init();

    // Exactly the year, month and day of the start of the date's day.
    KQDateComponents dateComponentsForDate(const KQDate& date) const;
    // Replaces any record under the key.
    void cacheChartDataForDateComponents(QYActivityChartDataRef data, const KQDateComponents& components);
    // None for a day never stored (or dropped under memory pressure).
    QYActivityChartDataRef chartDataForDateComponents(const KQDateComponents& components);

    // What the system's memory-pressure warning does.
    void _purgeForMemoryPressure() { cache_.purgeForMemoryPressure(); }

protected:
    QYActivityChartDataCache() = default;

private:
    // The day key's three fields, which alone make two keys equal.
    using DayKey = std::tuple<int64_t, int64_t, int64_t>;
    static DayKey dayKey(const KQDateComponents& components);

    KQCache<DayKey, QYActivityChartDataRef> cache_;
    std::shared_ptr<KQGregorianCalendar> calendar_;
};
