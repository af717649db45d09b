#include "fitness/workouts/QYWorkoutDetailHeartRateChartAxisDescriptors.h"

#include "fitness/shell/XJQuantity+QYAdditions.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/stores/health/XJWorkoutRecoveryHeartRate.h"

KQ_REGISTER_CLASS(QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor)
KQ_REGISTER_CLASS(QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor)

using namespace qy::detail;

std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor> QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::init() {
    auto axis = std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor>(new QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor());
    axis->formattingManager_ = KVUIFormattingManager::initWithUnitManager(nullptr);
    return axis;
}

void QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::setSubAxisSpacing(KQDateComponents spacing) {
    KVUIChartTimeAxisDescriptor::setSubAxisSpacing(std::move(spacing));
    averageHeartRateLabel_.reset();
}

void QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::invalidateCaches() { averageHeartRateLabel_.reset(); }

void QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::setAverageHeartRate(std::optional<double> beatsPerMinute) {
    averageHeartRate_ = beatsPerMinute;
    averageHeartRateLabel_.reset();
}

std::vector<KVUIChartAxisLabel> QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::axisSubLabels() const {
    if (!averageHeartRateLabel_) averageHeartRateLabel_ = _createAverageHeartRateLabel();
    return {*averageHeartRateLabel_};
}

KVUIChartAxisLabel QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::_createAverageHeartRateLabel() const {
    KVUIChartAxisLabel label{minValue(), "", style().highlightedSubLabelColor};
    if (hasMinValue() && averageHeartRate_)
        label.text = formatAppString("BPM_AVG", formattingManager_->beatsPerMinuteStringWithBeatsPerMinute(*averageHeartRate_));
    return label;
}

std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor>
QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::init() {
    auto axis = std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor>(
        new QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor());
    axis->formattingManager_ = KVUIFormattingManager::initWithUnitManager(nullptr);
    return axis;
}

void QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::setRecoveryHeartRateSamples(const std::vector<XJQuantitySampleRef>& samples) {
    byMinute_ = _XJWorkoutRecoveryHeartRateQueryUtility::perMinuteWorkoutRecoveryHeartRateFromHeartRatesWorkoutEndDate(samples,
                                                                                                                    KQDate(minValue()));
    cachedSubLabels_.reset();
}

void QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::setAxisSpacing(KQDateComponents spacing) {
    KVUIChartTimeAxisDescriptor::setAxisSpacing(std::move(spacing));
    cachedLabels_.reset();
}

void QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::setSubAxisSpacing(KQDateComponents spacing) {
    KVUIChartTimeAxisDescriptor::setSubAxisSpacing(std::move(spacing));
    cachedSubLabels_.reset();
}

void QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::invalidateCaches() {
    KVUIChartTimeAxisDescriptor::invalidateCaches();
    cachedLabels_.reset();
    cachedSubLabels_.reset();
}

std::vector<KVUIChartAxisLabel> QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::axisLabels() const {
    if (!cachedLabels_) cachedLabels_ = _labelsForHeartRateRecovery();
    return cachedLabels_.value_or(std::vector<KVUIChartAxisLabel>{});
}

std::vector<KVUIChartAxisLabel> QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::axisSubLabels() const {
    if (!cachedSubLabels_) cachedSubLabels_ = _subLabelsForHeartRateRecovery();
    return cachedSubLabels_.value_or(std::vector<KVUIChartAxisLabel>{});
}

double QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::minuteValue(int64_t minute) const {
    KQDate date(minValue());
    auto calendar = KQGregorianCalendar::currentCalendar();
    for (int64_t i = 0; i < minute; ++i) date = calendar->dateByAddingUnit(KQCalendarUnitMinute, 1, date).value_or(date.dateByAddingTimeInterval(60));
    return date.timeIntervalSinceReferenceDate();
}

std::optional<std::vector<KVUIChartAxisLabel>> QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::_labelsForHeartRateRecovery() const {
    if (!hasMinValue()) return std::nullopt;
    const auto& color = style().highlightedLabelColor;
    std::vector<KVUIChartAxisLabel> labels{
        {minValue(), _stringFromDateWithTimeIntervalTextStyleForceAMPM(KQDate(minValue()), 0, 2, true), color}};
    for (int64_t i = 1; i < kXJWorkoutHeartRateRecoveryIntervalInMinutes; ++i)
        labels.push_back({minuteValue(i), formatAppString("MINUTES_SHORT_DESCRIPTION", (long long)i), color});
    return labels;
}

std::optional<std::vector<KVUIChartAxisLabel>> QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::_subLabelsForHeartRateRecovery() const {
    if (!hasMinValue()) return std::nullopt;
    std::vector<KVUIChartAxisLabel> labels;
    for (int64_t i = 0; i < kXJWorkoutHeartRateRecoveryIntervalInMinutes; ++i) {
        auto found = byMinute_.find(i);
        std::string text;
        // A minute without a reading gets the manager's text for no value.
        if (found != byMinute_.end() && found->second->quantity())
            text = formattingManager_->heartRateStringWithBeatsPerMinute(qy_beatsPerMinute(*found->second->quantity()));
        labels.push_back({minuteValue(i), text, style().highlightedSubLabelColor});
    }
    return labels;
}
