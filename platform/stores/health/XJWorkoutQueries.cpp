#include "platform/stores/health/XJWorkoutQueries.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/KQShared.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJHealthDatabaseInternal.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

KQ_REGISTER_CLASS(XJQuantitySeriesSampleQuery)
KQ_REGISTER_CLASS(_XJWorkoutRecoveryHeartRateQueryUtility)

namespace {

template <class T>
std::shared_ptr<T> make() {
    struct Made : T {};
    return std::make_shared<Made>();
}

struct Script {
    std::mutex mutex;
    std::map<KQUUID, XJQuantitySeriesAnswer> series;
    std::optional<XJBasalRateAnswer> basal;
    std::vector<std::pair<KQDate, bool>> basalRequests;
};

Script& script() {
    static Script* made = [] {
        auto* s = new Script();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->series.clear();
            s->basal.reset();
            s->basalRequests.clear();
        });
        return s;
    }();
    return *made;
}

bool isPause(XJWorkoutEventType type) { return type == XJWorkoutEventType::Pause || type == XJWorkoutEventType::MotionPaused; }
bool isResume(XJWorkoutEventType type) { return type == XJWorkoutEventType::Resume || type == XJWorkoutEventType::MotionResumed; }

// The active spans of [from, to] given the pause and resume events, in date order.
std::vector<std::pair<KQDate, KQDate>> activeSpans(const KQDate& from, const KQDate& to, std::vector<XJWorkoutEventRef> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const XJWorkoutEventRef& a, const XJWorkoutEventRef& b) { return a->startDate() < b->startDate(); });
    std::vector<std::pair<KQDate, KQDate>> spans;
    // A flag beside the date, not an optional: GCC 12 at -O2 takes the optional's date for unset.
    bool running = true;
    KQDate runningSince = from;
    for (const auto& event : events) {
        if (!event) continue;
        KQDate at = std::clamp(event->startDate(), from, to);
        if (isPause(event->type()) && running) {
            if (runningSince < at) spans.emplace_back(runningSince, at);
            running = false;
        } else if (isResume(event->type()) && !running) {
            running = true;
            runningSince = at;
        }
    }
    if (running && runningSince < to) spans.emplace_back(runningSince, to);
    return spans;
}

}  // namespace

std::optional<XJQuantitySeriesAnswer> xj::internal::quantitySeriesAnswer(const KQUUID& seriesSample) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    auto found = s.series.find(seriesSample);
    if (found == s.series.end()) return std::nullopt;
    return found->second;
}

void XJHealthStoreTesting::setQuantitySeriesAnswer(const KQUUID& seriesSample, XJQuantitySeriesAnswer answer) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.series[seriesSample] = std::move(answer);
}

void XJHealthStoreTesting::setBasalRateAnswer(std::optional<XJBasalRateAnswer> answer) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.basal = std::move(answer);
}

std::vector<std::pair<KQDate, bool>> XJHealthStoreTesting::basalRateRequests() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.basalRequests;
}

void XJWorkout::_enumerateActiveTimePeriods(const std::function<void(const KQDate&, const KQDate&)>& block) const {
    for (const auto& [start, end] : activeSpans(startDate(), endDate(), workoutEvents())) block(start, end);
}

void _XJEnumerateActiveWorkoutIntervals(const KQDate& from, const KQDate& to, const std::vector<XJWorkoutEventRef>& events,
                                        const std::function<void(const KQDate&, const KQDate&)>& block) {
    if (!(from < to)) return;
    for (const auto& [start, end] : activeSpans(from, to, events)) block(start, end);
}

std::shared_ptr<XJQuantitySeriesSampleQuery> XJQuantitySeriesSampleQuery::initWithSampleQuantityHandler(XJQuantitySampleRef sample,
                                                                                                       Handler handler) {
    auto query = make<XJQuantitySeriesSampleQuery>();
    query->setBase(sample ? sample->quantityType() : nullptr, std::nullopt);
    query->sample_ = std::move(sample);
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<_XJWorkoutRecoveryHeartRateQueryUtility> _XJWorkoutRecoveryHeartRateQueryUtility::initWithHealthStoreWorkoutResultsHandler(
    std::shared_ptr<XJHealthStore> store, XJWorkoutRef workout, Handler handler) {
    auto utility = make<_XJWorkoutRecoveryHeartRateQueryUtility>();
    utility->store_ = std::move(store);
    utility->workout_ = std::move(workout);
    utility->handler_ = std::move(handler);
    return utility;
}

void _XJWorkoutRecoveryHeartRateQueryUtility::execute() {
    std::weak_ptr<_XJWorkoutRecoveryHeartRateQueryUtility> weak =
        std::static_pointer_cast<_XJWorkoutRecoveryHeartRateQueryUtility>(shared_from_this());
    {
        std::lock_guard lock(mutex_);
        if (query_ || stopped_ || !store_ || !workout_) return;
        const KQDate end = workout_->endDate();
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateOptions(end, end.dateByAddingTimeInterval(kRecoverySeconds),
                                                                                XJQueryOptionStrictStartDate);
        query_ = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), predicate, XJObjectQueryNoLimit,
            {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}},
            [weak](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
                auto self = weak.lock();
                if (!self) return;
                Handler handler;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->stopped_) return;
                    handler = self->handler_;
                }
                if (!handler) return;
                if (!results) return handler(std::nullopt, error);
                std::vector<XJQuantitySampleRef> samples;
                for (const auto& sample : *results)
                    if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) samples.push_back(quantity);
                handler(samples, nullptr);
            });
    }
    store_->executeQuery(query_);
}

void _XJWorkoutRecoveryHeartRateQueryUtility::stop() {
    XJQueryRef query;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        query = query_;
    }
    if (query && store_) store_->stopQuery(query);
}

bool _XJWorkoutRecoveryHeartRateQueryUtility::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void XJHealthStore::_calculateBMRForDateUseEndOfDayCompletion(
    const KQDate& date, bool useEndOfDay, std::function<void(std::optional<double>, KQErrorRef)> completion) {
    std::optional<XJBasalRateAnswer> scripted;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        s.basalRequests.emplace_back(date, useEndOfDay);
        scripted = s.basal;
    }
    auto self = std::static_pointer_cast<XJHealthStore>(shared_from_this());
    queue()->async([self, date, useEndOfDay, scripted, completion = std::move(completion)] {
        if (!completion) return;
        if (scripted) return completion(scripted->kilocaloriesPerSecond, scripted->error);
        KQErrorRef error;
        auto mass = self->_bodyMassCharacteristicQuantityWithError(&error);
        if (!mass) {
            if (!error)
                error = KQError::make(XJErrorDomain, XJErrorCodeNoData, KQDictionary{{KQLocalizedDescriptionKey, std::string("No body mass")}});
            return completion(std::nullopt, error);
        }
        auto calendar = KQGregorianCalendar::currentCalendar();
        KQDate on = useEndOfDay ? calendar->startOfDayForDate(date).dateByAddingTimeInterval(86400 - 1) : date;
        double kilograms = mass->doubleValueForUnit(*XJUnit::gramUnitWithMetricPrefixKilo());
        auto height = self->_heightCharacteristicQuantityWithError(nullptr);
        double centimetres = height ? height->doubleValueForUnit(*XJUnit::meterUnitWithMetricPrefixCenti()) : 170;
        double years = 35;
        if (auto birth = self->dateOfBirthComponentsWithError(nullptr)) {
            auto today = XJDateOfBirthComponentsFromDate(on);
            years = double(today.year - birth->year) - ((today.month * 100 + today.day) < (birth->month * 100 + birth->day) ? 1 : 0);
        }
        // Mifflin and St Jeor's estimate (sex 1 female, 2 male); an unknown sex takes the middle.
        double offset = -78;
        if (auto sex = self->biologicalSexWithError(nullptr)) offset = sex->biologicalSex() == 1 ? -161 : sex->biologicalSex() == 2 ? 5 : -78;
        double perDay = std::max(0.0, 10 * kilograms + 6.25 * centimetres - 5 * years + offset);
        completion(perDay / 86400.0, nullptr);
    });
}
