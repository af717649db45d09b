#pragma once

// The x axes of the workout heart-rate charts: clock times with the
// average heart rate as one sub-label, and the recovery axis with the end
// time, minute marks and each recovery minute's heart rate.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kits/fitnessinterface/KVUIChart.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJObject.h"

class QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor : public KVUIChartTimeAxisDescriptor {
    KQ_CLASS(QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor, KVUIChartTimeAxisDescriptor)

public:
    static std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor> init();

    void setSubAxisSpacing(KQDateComponents spacing) override;
    // Drops the cached label only; the base keeps its own.
    void invalidateCaches() override;
    const std::optional<double>& averageHeartRate() const { return averageHeartRate_; }
    void setAverageHeartRate(std::optional<double> beatsPerMinute);
    // One label at the minimum value: the average, or an empty text.
    std::vector<KVUIChartAxisLabel> axisSubLabels() const override;
    bool hasCachedAverageHeartRateLabel() const { return averageHeartRateLabel_.has_value(); }

protected:
    QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor() = default;

private:
    KVUIChartAxisLabel _createAverageHeartRateLabel() const;

    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    std::optional<double> averageHeartRate_;
    mutable std::optional<KVUIChartAxisLabel> averageHeartRateLabel_;
};

class QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor : public KVUIChartTimeAxisDescriptor {
    KQ_CLASS(QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor, KVUIChartTimeAxisDescriptor)

public:
    static std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor> init();

    // Grouped by minute after the end, which is the descriptor's minimum value.
    void setRecoveryHeartRateSamples(const std::vector<XJQuantitySampleRef>& samples);
    const std::map<int64_t, XJQuantitySampleRef>& recoveryHeartRateSamplesByMinute() const { return byMinute_; }
    void setAxisSpacing(KQDateComponents spacing) override;
    void setSubAxisSpacing(KQDateComponents spacing) override;
    void invalidateCaches() override;
    // Empty while there is no minimum value.
    std::vector<KVUIChartAxisLabel> axisLabels() const override;
    std::vector<KVUIChartAxisLabel> axisSubLabels() const override;
    bool hasCachedLabels() const { return cachedLabels_.has_value(); }
    bool hasCachedSubLabels() const { return cachedSubLabels_.has_value(); }

protected:
    QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor() = default;

private:
    std::optional<std::vector<KVUIChartAxisLabel>> _labelsForHeartRateRecovery() const;
    std::optional<std::vector<KVUIChartAxisLabel>> _subLabelsForHeartRateRecovery() const;
    double minuteValue(int64_t minute) const;

    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    std::map<int64_t, XJQuantitySampleRef> byMinute_;
    mutable std::optional<std::vector<KVUIChartAxisLabel>> cachedLabels_, cachedSubLabels_;
};
