#pragma once

// Queries of the health store, run by XJHealthStore::executeQuery and ended
// by stopQuery. Each query answers on a serial queue of its own, so a
// handler that blocks delays only its own query; a stopped query never
// answers again. Success always carries a list (possibly empty).
//
// Predicates are KQPredicate over the key paths below; the XJQuery
// constructors build them with bound values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQPredicate.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJObject.h"

inline constexpr const char XJPredicateKeyPathUUID[] = "UUID";
inline constexpr const char XJPredicateKeyPathStartDate[] = "startDate";
inline constexpr const char XJPredicateKeyPathEndDate[] = "endDate";
inline constexpr const char XJPredicateKeyPathSource[] = "source";
inline constexpr const char XJPredicateKeyPathDevice[] = "device";
inline constexpr const char XJPredicateKeyPathMetadata[] = "metadata";
inline constexpr const char XJPredicateKeyPathCategoryValue[] = "value";
inline constexpr const char XJPredicateKeyPathQuantity[] = "quantity";
inline constexpr const char XJPredicateKeyPathCount[] = "count";
inline constexpr const char XJPredicateKeyPathWorkoutActivityType[] = "workoutActivityType";
inline constexpr const char XJPredicateKeyPathWorkoutDuration[] = "duration";
// The UUID of the correlation / workout an object belongs to (nil: none); answered by the store.
inline constexpr const char XJPredicateKeyPathCorrelation[] = "correlation";
inline constexpr const char XJPredicateKeyPathWorkout[] = "workout";
// Activity summaries: year * 10000 + month * 100 + day.
inline constexpr const char XJPredicateKeyPathDateComponents[] = "dateComponents";

inline constexpr const char XJSampleSortIdentifierStartDate[] = "startDate";
inline constexpr const char XJSampleSortIdentifierEndDate[] = "endDate";

// No limit.
inline constexpr int64_t XJObjectQueryNoLimit = 0;

// Options of predicateForSamplesWithStartDate: bit 1 the sample starts at or
// after the start, bit 2 it ends at or before the end (else: it overlaps).
inline constexpr uint64_t XJQueryOptionStrictStartDate = 1;
inline constexpr uint64_t XJQueryOptionStrictEndDate = 2;

// Comparison operator types of the category and quantity predicates.
enum class XJPredicateOperatorType : int64_t {
    LessThan = 0, LessThanOrEqualTo = 1, GreaterThan = 2, GreaterThanOrEqualTo = 3, EqualTo = 4, NotEqualTo = 5
};

class XJHealthStore;
struct XJQueryRun;

class XJQuery : public KQObject {
    KQ_CLASS(XJQuery, KQObject)

public:
    const XJObjectTypeRef& objectType() const { return type_; }
    const KQOptionalPredicate& predicate() const { return predicate_; }
    // Whether stopQuery was called (or the query finished).
    bool isStopped() const;

    static KQPredicate predicateForSamplesWithStartDateEndDateOptions(std::optional<KQDate> start, std::optional<KQDate> end,
                                                                      uint64_t options);
    static KQPredicate predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(std::optional<KQDate> start,
                                                                                       std::optional<KQDate> end,
                                                                                       bool inclusiveEndDates, uint64_t options);
    static KQPredicate predicateForObjectWithUUID(const KQUUID& uuid);
    static KQPredicate predicateForObjectsWithUUIDs(const std::vector<KQUUID>& uuids);
    static KQPredicate predicateForObjectsFromSource(const XJSource& source);
    static KQPredicate predicateForObjectsFromSources(const std::vector<XJSourceRef>& sources);
    static KQPredicate predicateForObjectsFromDevices(const std::vector<XJDeviceRef>& devices);
    static KQPredicate predicateForObjectsWithMetadataKey(const std::string& key);
    static KQPredicate predicateForObjectsWithMetadataKeyAllowedValues(const std::string& key, const std::vector<KQValue>& values);
    static KQPredicate predicateForCategorySamplesWithOperatorTypeValue(XJPredicateOperatorType op, int64_t value);
    // The quantity compares in the sample type's canonical unit; the quantity's unit must fit the types queried.
    static KQPredicate predicateForQuantitySamplesWithOperatorTypeQuantity(XJPredicateOperatorType op, const XJQuantity& quantity,
                                                                           const XJUnit& canonicalUnit);
    static KQPredicate predicateForObjectsWithNoCorrelation();
    static KQPredicate predicateForObjectsFromWorkout(const XJWorkout& workout);
    static KQPredicate predicateForWorkoutsWithWorkoutActivityType(int64_t activityType);
    static KQPredicate predicateForActivitySummaryWithDateComponents(const XJDateComponents& components);
    static KQPredicate predicateForActivitySummariesBetweenStartDateComponentsEndDateComponents(const XJDateComponents& start,
                                                                                               const XJDateComponents& end);
    // Clinical records: diagnostic test results of a category text ("laboratory", "vital-signs"); records whose
    // sort date falls on the days from `start` (inclusive) to `end` (exclusive), in UTC as clinical dates are;
    // records from one clinical account.
    static KQPredicate predicateForDiagnosticTestResultCategory(const std::string& category);
    static KQPredicate predicateForRecordsWithSortDateFromStartDateComponentsEndDateComponents(const XJDateComponents& start,
                                                                                              const XJDateComponents& end);
    static KQPredicate predicateForRecordsFromClinicalAccountIdentifier(const KQUUID& account);

protected:
    XJQuery() = default;
    void setBase(XJObjectTypeRef type, KQOptionalPredicate predicate);
    friend class XJHealthStore;
    friend struct XJQueryRun;

    XJObjectTypeRef type_;
    KQOptionalPredicate predicate_;
    // Set by executeQuery.
    std::shared_ptr<XJQueryRun> run_;
    mutable std::mutex mutex_;
};
using XJQueryRef = std::shared_ptr<XJQuery>;

// AND of both; the other alone when one is nil; nil when both are.
KQOptionalPredicate XJUIPredicateMatchingPredicates(const KQOptionalPredicate& a, const KQOptionalPredicate& b);

class XJSampleQuery : public XJQuery {
    KQ_CLASS(XJSampleQuery, XJQuery)

public:
    using ResultsHandler = std::function<void(const std::shared_ptr<XJSampleQuery>& query,
                                              std::optional<std::vector<XJSampleRef>> results, KQErrorRef error)>;
    static std::shared_ptr<XJSampleQuery> initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJObjectTypeRef type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
        ResultsHandler handler);
    int64_t limit() const { return limit_; }
    const std::vector<KQSortDescriptor>& sortDescriptors() const { return sort_; }

protected:
    XJSampleQuery() = default;
    friend class XJHealthStore;
    int64_t limit_ = 0;
    std::vector<KQSortDescriptor> sort_;
    ResultsHandler handler_;
};

// An opaque position in the store's change history.
struct XJQueryAnchor {
    int64_t value = 0;
    static XJQueryAnchor anchorFromValue(int64_t value) { return {value}; }
    friend bool operator==(const XJQueryAnchor&, const XJQueryAnchor&) = default;
};

// A deleted object as an anchored query reports it.
struct XJDeletedObject {
    KQUUID UUID;
    KQDictionary metadata;
};

// A deleted object as an object, for lists that travel in values
// (notification user info).
class XJDeletedObjectRecord : public KQObject {
    KQ_CLASS(XJDeletedObjectRecord, KQObject)

public:
    static std::shared_ptr<const XJDeletedObjectRecord> recordWithDeletedObject(XJDeletedObject deleted);
    const KQUUID& UUID() const { return deleted_.UUID; }
    const KQDictionary& metadata() const { return deleted_.metadata; }
    bool isEqual(const KQObject& other) const override;

protected:
    XJDeletedObjectRecord() = default;

private:
    XJDeletedObject deleted_;
};

class XJAnchoredObjectQuery : public XJQuery {
    KQ_CLASS(XJAnchoredObjectQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJAnchoredObjectQuery>& query,
                                       std::optional<std::vector<XJSampleRef>> samples,
                                       std::optional<std::vector<XJDeletedObject>> deletedObjects,
                                       std::optional<XJQueryAnchor> newAnchor, KQErrorRef error)>;
    // No anchor: from the beginning. Limit 0: everything.
    static std::shared_ptr<XJAnchoredObjectQuery> initWithTypePredicateAnchorLimitResultsHandler(XJObjectTypeRef type,
                                                                                                KQOptionalPredicate predicate,
                                                                                                std::optional<XJQueryAnchor> anchor,
                                                                                                int64_t limit, Handler handler);
    // With an update handler the query keeps running and reports each later change.
    void setUpdateHandler(Handler handler);

protected:
    XJAnchoredObjectQuery() = default;
    friend class XJHealthStore;
    friend struct XJQueryRun;
    std::optional<XJQueryAnchor> anchor_;
    int64_t limit_ = 0;
    Handler handler_, update_;
};

// Statistics options: 2 average, 4 minimum, 8 maximum, 16 sum.
inline constexpr uint64_t XJStatisticsOptionDiscreteAverage = 2;
inline constexpr uint64_t XJStatisticsOptionDiscreteMin = 4;
inline constexpr uint64_t XJStatisticsOptionDiscreteMax = 8;
inline constexpr uint64_t XJStatisticsOptionCumulativeSum = 16;

class XJStatistics : public KQObject {
    KQ_CLASS(XJStatistics, KQObject)

public:
    const XJQuantityTypeRef& quantityType() const { return type_; }
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    // None when not asked for, or when the interval has no samples.
    const XJQuantityRef& averageQuantity() const { return average_; }
    const XJQuantityRef& minimumQuantity() const { return minimum_; }
    const XJQuantityRef& maximumQuantity() const { return maximum_; }
    const XJQuantityRef& sumQuantity() const { return sum_; }
    size_t sampleCount() const { return count_; }

protected:
    XJStatistics() = default;
    friend struct XJStatisticsMaker;
    XJQuantityTypeRef type_;
    KQDate start_, end_;
    XJQuantityRef average_, minimum_, maximum_, sum_;
    size_t count_ = 0;
};
using XJStatisticsRef = std::shared_ptr<const XJStatistics>;

class XJStatisticsQuery : public XJQuery {
    KQ_CLASS(XJStatisticsQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJStatisticsQuery>& query, XJStatisticsRef statistics,
                                       KQErrorRef error)>;
    static std::shared_ptr<XJStatisticsQuery> initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
        XJQuantityTypeRef type, KQOptionalPredicate predicate, uint64_t options, Handler handler);
    uint64_t options() const { return options_; }

protected:
    XJStatisticsQuery() = default;
    friend class XJHealthStore;
    uint64_t options_ = 0;
    Handler handler_;
};

// Interval components: whole days (of the current calendar and zone) or, with days 0, seconds.
struct XJDateInterval {
    int64_t days = 1;
    double seconds = 0;
};

// Statistics per interval; only intervals with samples are kept.
class XJStatisticsCollection : public KQObject {
    KQ_CLASS(XJStatisticsCollection, KQObject)

public:
    const std::vector<XJStatisticsRef>& statistics() const { return statistics_; }
    // The interval that holds `date` (none without samples).
    XJStatisticsRef statisticsForDate(const KQDate& date) const;
    void enumerateStatisticsFromDateToDateWithBlock(const KQDate& from, const KQDate& to,
                                                    const std::function<void(const XJStatisticsRef&, bool& stop)>& block) const;

protected:
    XJStatisticsCollection() = default;
    friend class XJHealthStore;
    friend struct XJStatisticsMaker;
    std::vector<XJStatisticsRef> statistics_;
};
using XJStatisticsCollectionRef = std::shared_ptr<const XJStatisticsCollection>;

class XJStatisticsCollectionQuery : public XJQuery {
    KQ_CLASS(XJStatisticsCollectionQuery, XJQuery)

public:
    using InitialHandler = std::function<void(const std::shared_ptr<XJStatisticsCollectionQuery>& query,
                                              XJStatisticsCollectionRef collection, KQErrorRef error)>;
    using UpdateHandler = std::function<void(const std::shared_ptr<XJStatisticsCollectionQuery>& query, XJStatisticsRef statistics,
                                             XJStatisticsCollectionRef collection, KQErrorRef error)>;
    static std::shared_ptr<XJStatisticsCollectionQuery> initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        XJQuantityTypeRef type, KQOptionalPredicate predicate, uint64_t options, KQDate anchorDate, XJDateInterval interval);
    void setInitialResultsHandler(InitialHandler handler);
    void setStatisticsUpdateHandler(UpdateHandler handler);

protected:
    XJStatisticsCollectionQuery() = default;
    friend class XJHealthStore;
    uint64_t options_ = 0;
    KQDate anchor_;
    XJDateInterval interval_;
    InitialHandler initial_;
    UpdateHandler update_;
};

class XJSampleCountQuery : public XJQuery {
    KQ_CLASS(XJSampleCountQuery, XJQuery)

public:
    // Counts by type identifier; every asked type is present, 0 included.
    using Handler = std::function<void(const std::shared_ptr<XJSampleCountQuery>& query,
                                       std::optional<std::map<std::string, int64_t>> counts, KQErrorRef error)>;
    static std::shared_ptr<XJSampleCountQuery> initWithSampleTypesPredicateCompletion(std::vector<XJObjectTypeRef> types,
                                                                                      KQOptionalPredicate predicate,
                                                                                      Handler handler);
    static std::shared_ptr<XJSampleCountQuery> initWithSampleTypePredicateCompletion(XJObjectTypeRef type,
                                                                                     KQOptionalPredicate predicate,
                                                                                     Handler handler);
    const std::vector<XJObjectTypeRef>& sampleTypes() const { return types_; }

protected:
    XJSampleCountQuery() = default;
    friend class XJHealthStore;
    std::vector<XJObjectTypeRef> types_;
    Handler handler_;
};

// The sample types that hold at least one sample matching the predicate,
// each once, in the order their first match was stored; the types are the
// shared type objects, so they compare by identity with a display type's.
class _XJSampleTypeQuery : public XJQuery {
    KQ_CLASS(_XJSampleTypeQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<_XJSampleTypeQuery>& query,
                                       std::optional<std::vector<XJSampleTypeRef>> sampleTypes, KQErrorRef error)>;
    static std::shared_ptr<_XJSampleTypeQuery> initWithPredicateResultsHandler(KQOptionalPredicate predicate, Handler handler);

protected:
    _XJSampleTypeQuery() = default;
    friend class XJHealthStore;
    Handler handler_;
};

class XJCorrelationQuery : public XJQuery {
    KQ_CLASS(XJCorrelationQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJCorrelationQuery>& query,
                                       std::optional<std::vector<XJCorrelationRef>> correlations, KQErrorRef error)>;
    // A correlation matches when it matches `predicate` and, for each entry, one of its members of that type matches it.
    static std::shared_ptr<XJCorrelationQuery> initWithTypePredicateSamplePredicatesCompletion(
        XJCorrelationTypeRef type, KQOptionalPredicate predicate, std::map<std::string, KQPredicate> samplePredicates,
        Handler handler);

protected:
    XJCorrelationQuery() = default;
    friend class XJHealthStore;
    std::map<std::string, KQPredicate> samplePredicates_;
    Handler handler_;
};

// The locations of a route in batches; the last call has done set.
class XJWorkoutRouteQuery : public XJQuery {
    KQ_CLASS(XJWorkoutRouteQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJWorkoutRouteQuery>& query,
                                       std::optional<std::vector<XJRouteLocation>> locations, bool done, KQErrorRef error)>;
    static inline constexpr size_t kBatchSize = 100;
    static std::shared_ptr<XJWorkoutRouteQuery> initWithRouteDataHandler(XJWorkoutRouteRef route, Handler handler);

protected:
    XJWorkoutRouteQuery() = default;
    friend class XJHealthStore;
    XJWorkoutRouteRef route_;
    Handler handler_;
};

class XJActivitySummaryQuery : public XJQuery {
    KQ_CLASS(XJActivitySummaryQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJActivitySummaryQuery>& query,
                                       std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef error)>;
    static std::shared_ptr<XJActivitySummaryQuery> initWithPredicateResultsHandler(KQOptionalPredicate predicate, Handler handler);
    void setUpdateHandler(Handler handler);
    // Kept as asked; the store's summaries carry no private properties or
    // statistics apart from what they hold.
    bool shouldIncludeActivitySummaryPrivateProperties() const { return privateProperties_; }
    void setShouldIncludeActivitySummaryPrivateProperties(bool include) { privateProperties_ = include; }
    bool shouldIncludeActivitySummaryStatistics() const { return statistics_; }
    void setShouldIncludeActivitySummaryStatistics(bool include) { statistics_ = include; }

protected:
    XJActivitySummaryQuery() = default;
    friend class XJHealthStore;
    Handler handler_, update_;
    bool privateProperties_ = false;
    bool statistics_ = true;
};

// Today's activity summary, live: the handler gets the summary of the day
// the query was made for (none while the store holds none) at once and
// again on every change of the stored summaries, until the query is stopped.
class _XJCurrentActivitySummaryQuery : public XJActivitySummaryQuery {
    KQ_CLASS(_XJCurrentActivitySummaryQuery, XJActivitySummaryQuery)

public:
    using UpdateHandler = std::function<void(const std::shared_ptr<_XJCurrentActivitySummaryQuery>& query,
                                             XJActivitySummaryRef summary, KQErrorRef error)>;
    static std::shared_ptr<_XJCurrentActivitySummaryQuery> initWithUpdateHandler(UpdateHandler handler);

protected:
    _XJCurrentActivitySummaryQuery() = default;
};

class XJSourceQuery : public XJQuery {
    KQ_CLASS(XJSourceQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJSourceQuery>& query, std::optional<std::vector<XJSourceRef>> sources,
                                       KQErrorRef error)>;
    static std::shared_ptr<XJSourceQuery> initWithSampleTypeSamplePredicateCompletionHandler(XJObjectTypeRef type,
                                                                                             KQOptionalPredicate predicate,
                                                                                             Handler handler);

protected:
    XJSourceQuery() = default;
    friend class XJHealthStore;
    Handler handler_;
};
