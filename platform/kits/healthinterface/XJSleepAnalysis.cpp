/*
 * Turns stored sleep samples into nights, and nights into averages and chart points. Samples are
 * grouped by the evening they belong to, each group is summed into a period, and a second pass
 * marks the nights near the mean bedtime. The resulting days can be folded into an analysis, or
 * wrapped by the data source as chart points for the range asked. A fetch moves from the caller to
 * the query's results handler and then to the main queue, where the grouping and the user info
 * block run. Periods, days and points are handed out as pointers to const, so they can be shared.
 */
#include "platform/kits/healthinterface/XJSleepAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJSleepDates.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJSleepPeriod)
KQ_REGISTER_CLASS(XJSleepDay)
KQ_REGISTER_CLASS(XJSleepAnalysis)
KQ_REGISTER_CLASS(XJSleepChartPointUserInfo)
KQ_REGISTER_CLASS(XJSleepAnalysisDataSourceContext)
KQ_REGISTER_CLASS(XJSleepChartPoint)
KQ_REGISTER_CLASS(XJSleepAnalysisDataSource)

namespace {
// Seconds allowed on either side of the mean bedtime, the limit itself included.
constexpr double kConsistencyWindow = 3600;
// Seconds, for widening the sample query; a chart point's day span goes by the calendar instead.
constexpr double kDay = 86400;
}  // namespace

// Stores the fields as given: nothing is checked or derived here, so the efficiency and the
// consistency flag must already be worked out.
XJSleepPeriodRef XJSleepPeriod::periodWithFields(Fields fields) {
    std::shared_ptr<XJSleepPeriod> period(new XJSleepPeriod());
    period->f_ = std::move(fields);
    return period;
}

XJSleepDayRef XJSleepDay::dayWithPrimarySleepPeriodEndDate(XJSleepPeriodRef period, KQDate endDate) {
    std::shared_ptr<XJSleepDay> day(new XJSleepDay());
    day->period_ = std::move(period);
    day->endDate_ = endDate;
    return day;
}

// Built on the first call and shared by all later callers, which is fine because it is const.
XJSleepAnalysisRef XJSleepAnalysis::emptyAnalysis() {
    static const XJSleepAnalysisRef empty = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays({});
    return empty;
}

XJSleepAnalysisRef XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(const std::vector<XJSleepDayRef>& days) {
    std::shared_ptr<XJSleepAnalysis> analysis(new XJSleepAnalysis());
    // Null days are dropped here, so they don't count in the averages and the loop below can
    // dereference freely.
    for (const auto& day : days)
        if (day) analysis->days_.push_back(day);
    double asleep = 0, inBed = 0, efficiency = 0;
    int64_t withAsleep = 0;
    for (const auto& day : analysis->days_) {
        asleep += day->asleepDuration();
        inBed += day->inBedDuration();
        // In-bed-only nights lower the asleep average but not the efficiency. With one night of 8
        // h asleep in 10 h and one of 6 h in bed only, the averages are 4 h asleep, 8 h in bed and
        // efficiency 0.8.
        if (day->asleepDuration() > 0) {
            ++withAsleep;
            if (const auto& period = day->primarySleepPeriod()) efficiency += period->efficiency();
        }
        if (day->primarySleepPeriod() && day->primarySleepPeriod()->isConsistent()) ++analysis->consistencyCount_;
    }
    const double count = double(analysis->days_.size());
    if (count > 0) {
        analysis->averageAsleep_ = asleep / count;
        analysis->averageInBed_ = inBed / count;
    }
    analysis->containsAsleep_ = withAsleep > 0;
    if (withAsleep > 0) analysis->averageEfficiency_ = efficiency / double(withAsleep);
    return analysis;
}

std::vector<XJSleepDayRef> XJSleepAnalysisUtilities::sleepDaysFromSamples(const std::vector<XJSampleRef>& samples) {
    struct Night {
        KQDate nightStart;
        std::vector<std::shared_ptr<const XJCategorySample>> samples;
    };
    // Keyed by the night's start in seconds, so the walk below goes from oldest to newest and the
    // returned days keep that order.
    std::map<double, Night> nights;
    const auto sleepType = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    for (const auto& sample : samples) {
        auto category = std::dynamic_pointer_cast<const XJCategorySample>(sample);
        // The cast gives null for a null sample as well as for another kind of sample, so both are
        // skipped.
        if (!category || !category->sampleType() || !sleepType || !category->sampleType()->isEqual(*sleepType)) continue;
        const KQDate start = XJSleepStartDateForDate(category->startDate());
        // A night is created by its first sample and is therefore never empty, which the front()
        // calls below rely on.
        auto& night = nights[start.timeIntervalSinceReferenceDate()];
        night.nightStart = start;
        night.samples.push_back(category);
    }
    std::vector<XJSleepPeriod::Fields> periods;
    std::vector<double> bedtimes;
    for (auto& [key, night] : nights) {
        // The first in-bed and asleep starts, the order of the asleep intervals and the period's
        // start all depend on this order.
        std::sort(night.samples.begin(), night.samples.end(),
                  [](const auto& a, const auto& b) { return a->startDate() < b->startDate(); });
        XJSleepPeriod::Fields f;
        f.startDate = night.samples.front()->startDate();
        f.endDate = night.samples.front()->endDate();
        std::optional<KQDate> firstInBed, firstAsleep;
        for (const auto& sample : night.samples) {
            // A sample that ends before it starts counts as 0 rather than shortening the sum.
            const double length = std::max(0.0, sample->endDate().timeIntervalSinceDate(sample->startDate()));
            // The last sample to start need not be the last to end: in bed 22:00 to 07:00 with
            // asleep 23:00 to 06:00 must end at 07:00.
            f.endDate = std::max(f.endDate, sample->endDate());
            switch (XJCategoryValueSleepAnalysis(sample->value())) {
                case XJCategoryValueSleepAnalysis::InBed:
                    f.inBedDuration += length;
                    if (!firstInBed) firstInBed = sample->startDate();
                    break;
                case XJCategoryValueSleepAnalysis::Asleep:
                    f.asleepDuration += length;
                    f.asleepIntervals.push_back({sample->startDate(), sample->endDate()});
                    if (!firstAsleep) firstAsleep = sample->startDate();
                    break;
                case XJCategoryValueSleepAnalysis::Awake:
                    f.timeAwakeDuringIntendedSleepPeriod += length;
                    ++f.numberOfInterruptions;
                    break;
            }
        }
        // In bed at 22:00 and asleep at 22:20 gives 1200; asleep before the first in-bed start
        // gives 0.
        if (firstInBed && firstAsleep) f.timeToFallAsleep = std::max(0.0, firstAsleep->timeIntervalSinceDate(*firstInBed));
        f.efficiency = f.inBedDuration > 0 ? f.asleepDuration / f.inBedDuration : 0;
        const KQValue zone = night.samples.front()->metadata().get(XJMetadataKeyTimeZone);
        if (zone.isString()) f.timeZoneName = zone.stringValue();
        // Measured from the night's earliest sample of whatever value; a 22:30 start is 16200.
        bedtimes.push_back(f.startDate.timeIntervalSinceDate(night.nightStart));
        periods.push_back(std::move(f));
    }
    double mean = 0;
    for (double bedtime : bedtimes) mean += bedtime;
    if (!bedtimes.empty()) mean /= double(bedtimes.size());
    std::vector<XJSleepDayRef> days;
    for (size_t i = 0; i < periods.size(); ++i) {
        // Needs the mean of all the nights, hence the second loop. Bedtimes of 22:00, 23:00 and
        // 01:30 are 14400, 18000 and 27000 with mean 19800, so just the 23:00 night is consistent.
        // A lone night equals its own mean and is consistent.
        periods[i].isConsistent = std::fabs(bedtimes[i] - mean) <= kConsistencyWindow;
        // Copied first, because the period is moved from in the next statement and the order in
        // which arguments are evaluated is not fixed.
        const KQDate end = periods[i].endDate;
        days.push_back(XJSleepDay::dayWithPrimarySleepPeriodEndDate(XJSleepPeriod::periodWithFields(std::move(periods[i])), end));
    }
    return days;
}

XJSleepChartPointUserInfoRef XJSleepChartPointUserInfo::init() {
    return XJSleepChartPointUserInfoRef(new XJSleepChartPointUserInfo());
}

XJSleepAnalysisDataSourceContextRef XJSleepAnalysisDataSourceContext::sleepAnalysisDataSourceContextWithChartType(int64_t chartType) {
    std::shared_ptr<XJSleepAnalysisDataSourceContext> context(new XJSleepAnalysisDataSourceContext());
    context->chartType_ = chartType;
    return context;
}

// The day must not be null, since its end date picks the calendar day. Night start and user info
// are kept as given, and the user info may be null.
std::shared_ptr<const XJSleepChartPoint> XJSleepChartPoint::pointWithSleepDayNightStartUserInfo(XJSleepDayRef day, KQDate nightStart,
                                                                                                std::shared_ptr<KQObject> userInfo) {
    std::shared_ptr<XJSleepChartPoint> point(new XJSleepChartPoint());
    point->day_ = std::move(day);
    point->nightStart_ = nightStart;
    point->userInfo_ = std::move(userInfo);
    // The day's last instant ends the span, so the next day's slot is not the night's too.
    const auto calendar = KQGregorianCalendar::currentCalendar();
    point->dayStart_ = calendar->startOfDayForDate(point->day_->endDate());
    // Adding a calendar day keeps the span right when a clock change makes the day 23 or 25 hours
    // long; the fixed 86400 is just the fallback. A night ending at 07:00 on the 5th spans
    // 00:00:00 to 23:59:59 of the 5th.
    point->dayEnd_ = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, point->dayStart_).value_or(point->dayStart_.dateByAddingTimeInterval(86400))
                         .dateByAddingTimeInterval(-1);
    return point;
}

KQValue XJSleepChartPoint::yValue() const { return KQValue(maxYValueForChartType(0)); }

// Just the time period chart has a raised low end; the other figures start from 0. A night from
// 22:30 to 06:30 runs from 16200 here to 45000 in maxYValueForChartType.
double XJSleepChartPoint::minYValueForChartType(int64_t chartType) const {
    if (chartType == 1 && day_->primarySleepPeriod())
        return day_->primarySleepPeriod()->startDate().timeIntervalSinceDate(nightStart_);
    return 0;
}

double XJSleepChartPoint::maxYValueForChartType(int64_t chartType) const {
    const auto& period = day_->primarySleepPeriod();
    switch (chartType) {
        case 1: return period ? period->endDate().timeIntervalSinceDate(nightStart_) : 0;
        case 2: return period ? period->efficiency() : 0;
        // Unknown chart types also land here and read as a duration.
        default: return day_->asleepDuration() > 0 ? day_->asleepDuration() : day_->inBedDuration();
    }
}

// The user info block starts unset; points fetched without one carry a null user info.
XJSleepAnalysisDataSourceRef XJSleepAnalysisDataSource::initWithDisplayTypeHealthStore(std::shared_ptr<const XJDisplayType> displayType,
                                                                                      std::shared_ptr<XJHealthStore> healthStore) {
    XJSleepAnalysisDataSourceRef source(new XJSleepAnalysisDataSource());
    source->displayType_ = std::move(displayType);
    source->store_ = std::move(healthStore);
    return source;
}

// The completion's thread depends on the outcome: without a store it runs at once on the caller's,
// a failed query answers from the results handler, and nights arrive on the main queue.
void XJSleepAnalysisDataSource::fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope, Completion completion) {
    ++fetchCount_;
    if (!store_) {
        completion({}, nullptr);
        return;
    }
    // A night ends at most a day and a quarter after it starts: its samples start from then on.
    const auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateOptions(
        KQDate(minX - 1.25 * kDay), KQDate(maxX), XJQueryOptionStrictStartDate);
    // Held weakly so that a pending query does not keep the source alive. If the source has gone,
    // the completion still gets its nights, without user infos.
    std::weak_ptr<XJSleepAnalysisDataSource> weak = std::static_pointer_cast<XJSleepAnalysisDataSource>(shared_from_this());
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis), predicate, XJObjectQueryNoLimit, {},
        [weak, minX, maxX, completion](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results,
                                       KQErrorRef error) {
            if (!results) {
                completion({}, error);
                return;
            }
            // The user infos are made on the main queue, where their maker lives.
            KQQueue::main()->async([weak, minX, maxX, completion, samples = std::move(*results)] {
                auto self = weak.lock();
                std::vector<XJChartPointRef> points;
                // Bedtimes are averaged over all the nights fetched, including those the range
                // check then drops, so a night's consistency can vary with the range asked.
                for (const auto& day : XJSleepAnalysisUtilities::sleepDaysFromSamples(samples)) {
                    const double x = day->endDate().timeIntervalSinceReferenceDate();
                    // The query reaches back before minX, so nights that ended too early turn up
                    // and are dropped here.
                    if (x < minX || x > maxX) continue;
                    std::shared_ptr<KQObject> info;
                    // The block is read when the results arrive, so one set after the fetch began
                    // is still used.
                    if (self && self->block_) info = self->block_(day, day->primarySleepPeriod(), nullptr);
                    // The period can be dereferenced because sleepDaysFromSamples gives each day
                    // one. Its start is the earliest sample's, so this finds the same evening the
                    // samples were grouped under.
                    const KQDate nightStart = XJSleepStartDateForDate(day->primarySleepPeriod()->startDate());
                    points.push_back(XJSleepChartPoint::pointWithSleepDayNightStartUserInfo(day, nightStart, std::move(info)));
                }
                completion(std::move(points), nullptr);
            });
        });
    store_->executeQuery(query);
}
