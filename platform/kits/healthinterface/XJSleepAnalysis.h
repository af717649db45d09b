#pragma once

// The sleep model: nights (sleep days) with their primary sleep period, and
// analyses of a list of nights (averages, consistency, efficiency). Built by
// tests from fields, or derived from stored sleep samples by one rule:
//
//  - a sample belongs to the night of its start (XJSleepStartDateForDate:
//    a night starts at 18:00 local time);
//  - a night's period runs from its earliest sample start to its latest
//    sample end; in bed is the sum of its in-bed samples, asleep the sum of
//    its asleep samples, awake the sum of its awake samples and the number of
//    awake samples its interruptions; the time to fall asleep is from the
//    first in-bed start to the first asleep start (0 without both);
//    efficiency is asleep over in bed (0 without time in bed);
//  - a night is consistent when its bedtime (seconds after its 18:00) lies
//    within an hour of the mean bedtime of the nights derived together;
//  - the period's time zone is the first sample's "XJMetadataKeyTimeZone"
//    metadata text, none without it; no intended bedtime is stored.
//
// An analysis averages asleep and in-bed time over all its nights, and
// efficiency over the nights with asleep time. Main thread or any, immutable.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/charts/XJChartCache.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXAttributedString.h"

class XJDisplayType;
class XJHealthStore;

inline constexpr const char XJMetadataKeyTimeZone[] = "XJMetadataKeyTimeZone";

struct XJSleepDateInterval {
    KQDate startDate;
    KQDate endDate;
};

class XJSleepPeriod : public KQObject {
    KQ_CLASS(XJSleepPeriod, KQObject)

public:
    struct Fields {
        KQDate startDate, endDate;
        double asleepDuration = 0, inBedDuration = 0, asleepDurationGoal = 0;
        std::optional<std::string> timeZoneName;
        double efficiency = 0;
        int64_t numberOfInterruptions = 0;
        double timeAwakeDuringIntendedSleepPeriod = 0, timeToFallAsleep = 0;
        int64_t intendedBedtimeType = 0;
        std::optional<XJSleepDateInterval> intendedBedtime;
        bool isConsistent = false;
        // The spans asleep, in order (a night with an awakening has two).
        std::vector<XJSleepDateInterval> asleepIntervals;
        bool startDateConformsToIntendedBedtime = false, endDateConformsToIntendedBedtime = false;
        double startDateOffsetFromIntendedBedtime = 0, endDateOffsetFromIntendedBedtime = 0;
    };
    static std::shared_ptr<const XJSleepPeriod> periodWithFields(Fields fields);

    const KQDate& startDate() const { return f_.startDate; }
    const KQDate& endDate() const { return f_.endDate; }
    const std::vector<XJSleepDateInterval>& asleepIntervals() const { return f_.asleepIntervals; }
    double asleepDuration() const { return f_.asleepDuration; }
    double inBedDuration() const { return f_.inBedDuration; }
    double asleepDurationGoal() const { return f_.asleepDurationGoal; }
    const std::optional<std::string>& timeZoneName() const { return f_.timeZoneName; }
    double efficiency() const { return f_.efficiency; }
    int64_t numberOfInterruptions() const { return f_.numberOfInterruptions; }
    double timeAwakeDuringIntendedSleepPeriod() const { return f_.timeAwakeDuringIntendedSleepPeriod; }
    double timeToFallAsleep() const { return f_.timeToFallAsleep; }
    int64_t intendedBedtimeType() const { return f_.intendedBedtimeType; }
    const std::optional<XJSleepDateInterval>& intendedBedtime() const { return f_.intendedBedtime; }
    bool isConsistent() const { return f_.isConsistent; }
    bool startDateConformsToIntendedBedtime() const { return f_.startDateConformsToIntendedBedtime; }
    bool endDateConformsToIntendedBedtime() const { return f_.endDateConformsToIntendedBedtime; }
    double startDateOffsetFromIntendedBedtime() const { return f_.startDateOffsetFromIntendedBedtime; }
    double endDateOffsetFromIntendedBedtime() const { return f_.endDateOffsetFromIntendedBedtime; }

protected:
    XJSleepPeriod() = default;

private:
    Fields f_;
};
using XJSleepPeriodRef = std::shared_ptr<const XJSleepPeriod>;

class XJSleepDay : public KQObject {
    KQ_CLASS(XJSleepDay, KQObject)

public:
    // The day's durations are its period's; without a period they are 0 and
    // the day ends at `endDate`.
    static std::shared_ptr<const XJSleepDay> dayWithPrimarySleepPeriodEndDate(XJSleepPeriodRef period, KQDate endDate);
    double asleepDuration() const { return period_ ? period_->asleepDuration() : 0; }
    double inBedDuration() const { return period_ ? period_->inBedDuration() : 0; }
    const XJSleepPeriodRef& primarySleepPeriod() const { return period_; }
    const KQDate& endDate() const { return endDate_; }

protected:
    XJSleepDay() = default;

private:
    XJSleepPeriodRef period_;
    KQDate endDate_;
};
using XJSleepDayRef = std::shared_ptr<const XJSleepDay>;

class XJSleepAnalysis : public KQObject {
    KQ_CLASS(XJSleepAnalysis, KQObject)

public:
    // No nights, every figure 0.
    static std::shared_ptr<const XJSleepAnalysis> emptyAnalysis();
    const std::vector<XJSleepDayRef>& sleepDays() const { return days_; }
    double averageTimeAsleep() const { return averageAsleep_; }
    double averageTimeInBed() const { return averageInBed_; }
    double averageEfficiency() const { return averageEfficiency_; }
    int64_t consistencyCount() const { return consistencyCount_; }
    bool containsAsleepSamples() const { return containsAsleep_; }

protected:
    XJSleepAnalysis() = default;
    friend class XJSleepAnalysisUtilities;

private:
    std::vector<XJSleepDayRef> days_;
    double averageAsleep_ = 0, averageInBed_ = 0, averageEfficiency_ = 0;
    int64_t consistencyCount_ = 0;
    bool containsAsleep_ = false;
};
using XJSleepAnalysisRef = std::shared_ptr<const XJSleepAnalysis>;

class XJSleepAnalysisUtilities {
public:
    static XJSleepAnalysisRef sleepAnalysisForSleepDays(const std::vector<XJSleepDayRef>& days);
    // The nights of the samples by the rule above, oldest first; samples of
    // other types are skipped.
    static std::vector<XJSleepDayRef> sleepDaysFromSamples(const std::vector<XJSampleRef>& samples);
};

// What a charted night carries for the annotation and the day detail view.
class XJSleepChartPointUserInfo : public KQObject, public XJGraphSeriesChartData {
    KQ_CLASS(XJSleepChartPointUserInfo, KQObject)

public:
    static std::shared_ptr<XJSleepChartPointUserInfo> init();
    const std::optional<KQDate>& date() const { return date_; }
    void setDate(std::optional<KQDate> date) { date_ = std::move(date); }
    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> titles) { titles_ = std::move(titles); }
    const std::vector<UXAttributedStringRef>& values() const { return values_; }
    void setValues(std::vector<UXAttributedStringRef> values) { values_ = std::move(values); }
    const XJSleepDayRef& sleepDay() const { return sleepDay_; }
    void setSleepDay(XJSleepDayRef day) { sleepDay_ = std::move(day); }
    // The titles' count unless set.
    int64_t numberOfColumns() const { return numberOfColumns_ ? *numberOfColumns_ : int64_t(titles_.size()); }
    void setNumberOfColumns(std::optional<int64_t> count) { numberOfColumns_ = count; }

protected:
    XJSleepChartPointUserInfo() = default;

private:
    std::optional<KQDate> date_;
    std::vector<std::string> titles_;
    std::vector<UXAttributedStringRef> values_;
    XJSleepDayRef sleepDay_;
    std::optional<int64_t> numberOfColumns_;
};
using XJSleepChartPointUserInfoRef = std::shared_ptr<XJSleepChartPointUserInfo>;

// Which figure a sleep series charts: 0 duration, 1 the daily time period
// (bedtime consistency), 2 efficiency.
class XJSleepAnalysisDataSourceContext : public KQObject {
    KQ_CLASS(XJSleepAnalysisDataSourceContext, KQObject)

public:
    static std::shared_ptr<const XJSleepAnalysisDataSourceContext> sleepAnalysisDataSourceContextWithChartType(int64_t chartType);
    int64_t chartType() const { return chartType_; }

protected:
    XJSleepAnalysisDataSourceContext() = default;

private:
    int64_t chartType_ = 0;
};
using XJSleepAnalysisDataSourceContextRef = std::shared_ptr<const XJSleepAnalysisDataSourceContext>;

// One charted night: x is the night's end, its span the calendar day it ends
// in (so its bar stands in that day's slot), the y values are read per chart
// type (duration: asleep when any, else in bed; time period: seconds after
// the night's 18:00 from start to end; efficiency: the fraction).
class XJSleepChartPoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJSleepChartPoint, KQObject)

public:
    static std::shared_ptr<const XJSleepChartPoint> pointWithSleepDayNightStartUserInfo(XJSleepDayRef day, KQDate nightStart,
                                                                                       std::shared_ptr<KQObject> userInfo);
    const XJSleepDayRef& sleepDay() const { return day_; }
    // The evening the night's times of day count from.
    const KQDate& nightStart() const { return nightStart_; }
    KQValue xValueAsGenericType() const override { return KQValue(day_->endDate()); }
    KQValue minXValueAsGenericType() const override { return KQValue(dayStart_); }
    KQValue maxXValueAsGenericType() const override { return KQValue(dayEnd_); }
    // Duration.
    KQValue yValue() const override;
    // The figure of a chart type, as its low and high ends.
    double minYValueForChartType(int64_t chartType) const;
    double maxYValueForChartType(int64_t chartType) const;
    std::shared_ptr<KQObject> userInfo() const override { return userInfo_; }

protected:
    XJSleepChartPoint() = default;

private:
    XJSleepDayRef day_;
    KQDate nightStart_, dayStart_, dayEnd_;
    std::shared_ptr<KQObject> userInfo_;
};

// Fills a chart cache with the nights of the stored sleep samples.
class XJSleepAnalysisDataSource : public KQObject, public XJChartCacheDataSource {
    KQ_CLASS(XJSleepAnalysisDataSource, KQObject)

public:
    // Called for every charted night; the series context is nil, since one
    // cache serves every chart type.
    using UserInfoCreationBlock = std::function<XJSleepChartPointUserInfoRef(
        const XJSleepDayRef&, const XJSleepPeriodRef&, const XJSleepAnalysisDataSourceContextRef&)>;
    static std::shared_ptr<XJSleepAnalysisDataSource> initWithDisplayTypeHealthStore(std::shared_ptr<const XJDisplayType> displayType,
                                                                                   std::shared_ptr<XJHealthStore> healthStore);
    void setUserInfoCreationBlock(UserInfoCreationBlock block) { block_ = std::move(block); }
    const std::shared_ptr<const XJDisplayType>& displayType() const { return displayType_; }
    // One sample query of the nights ending in [minX, maxX]; the points are
    // the nights, whatever the zoom. A failed query answers its error.
    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) override;
    // Store queries run so far (for tests and the benchmark).
    int64_t fetchCount() const { return fetchCount_; }

protected:
    XJSleepAnalysisDataSource() = default;

private:
    std::shared_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<XJHealthStore> store_;
    UserInfoCreationBlock block_;
    int64_t fetchCount_ = 0;
};
using XJSleepAnalysisDataSourceRef = std::shared_ptr<XJSleepAnalysisDataSource>;
