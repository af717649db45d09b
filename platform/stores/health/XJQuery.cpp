/*
 * Builds the query objects of the health store and the predicates that select their samples, and
 * looks up intervals in a statistics collection. The initialisers get a blank query from
 * makeQuery, give it a type and predicate through setBase and then fill in its own fields; none of
 * them runs the query. They write without a lock, as the new query is not yet shared, while the
 * setters that replace a handler later take the query's mutex. Predicates are plain comparisons on
 * key paths, joined with "and" where there are several.
 */
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJQuery)
KQ_REGISTER_CLASS(XJSampleQuery)
KQ_REGISTER_CLASS(XJAnchoredObjectQuery)
KQ_REGISTER_CLASS(XJDeletedObjectRecord)

std::shared_ptr<const XJDeletedObjectRecord> XJDeletedObjectRecord::recordWithDeletedObject(XJDeletedObject deleted) {
    // The record is filled while still mutable and goes out as a pointer to const.
    auto record = std::shared_ptr<XJDeletedObjectRecord>(new XJDeletedObjectRecord());
    record->deleted_ = std::move(deleted);
    return record;
}

// Identity is the deleted object's UUID alone; other differences between two records do not count.
bool XJDeletedObjectRecord::isEqual(const KQObject& other) const {
    auto* record = dynamic_cast<const XJDeletedObjectRecord*>(&other);
    return record && record->deleted_.UUID == deleted_.UUID;
}
KQ_REGISTER_CLASS(XJStatistics)
KQ_REGISTER_CLASS(XJStatisticsQuery)
KQ_REGISTER_CLASS(XJStatisticsCollection)
KQ_REGISTER_CLASS(XJStatisticsCollectionQuery)
KQ_REGISTER_CLASS(XJSampleCountQuery)
KQ_REGISTER_CLASS(XJCorrelationQuery)
KQ_REGISTER_CLASS(XJWorkoutRouteQuery)
KQ_REGISTER_CLASS(XJActivitySummaryQuery)
KQ_REGISTER_CLASS(_XJCurrentActivitySummaryQuery)
KQ_REGISTER_CLASS(XJSourceQuery)

namespace {

// The local subclass lets make_shared build a T whose default constructor is protected. The query
// comes back blank, so the calling initialiser has to set its fields.
template <class T>
std::shared_ptr<T> makeQuery() {
    struct Made : T {};
    return std::make_shared<Made>();
}

using Op = KQPredicate::Operator;

Op operatorFor(XJPredicateOperatorType type) {
    switch (type) {
        case XJPredicateOperatorType::LessThan: return Op::Less;
        case XJPredicateOperatorType::LessThanOrEqualTo: return Op::LessOrEqual;
        case XJPredicateOperatorType::GreaterThan: return Op::Greater;
        case XJPredicateOperatorType::GreaterThanOrEqualTo: return Op::GreaterOrEqual;
        case XJPredicateOperatorType::EqualTo: return Op::Equal;
        case XJPredicateOperatorType::NotEqualTo: return Op::NotEqual;
    }
    // Reached only by a value outside the enumerators, which is then treated as equality.
    return Op::Equal;
}

// A single condition is returned as it is, without an "and" around it. Callers pass at least one
// part.
KQPredicate all(const std::vector<KQPredicate>& parts) {
    if (parts.size() == 1) return parts[0];
    return KQPredicate::andPredicateWithSubpredicates(parts);
}

}  // namespace

// The type may be null: a count over an empty type list and _XJSampleTypeQuery both pass none, so
// readers of type_ must allow for it.
void XJQuery::setBase(XJObjectTypeRef type, KQOptionalPredicate predicate) {
    type_ = std::move(type);
    predicate_ = std::move(predicate);
}

KQPredicate XJQuery::predicateForSamplesWithStartDateEndDateOptions(std::optional<KQDate> start, std::optional<KQDate> end,
                                                                    uint64_t options) {
    // The short form leaves the end date out of the range.
    return predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(start, end, false, options);
}

KQPredicate XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(std::optional<KQDate> start,
                                                                                     std::optional<KQDate> end,
                                                                                     bool inclusiveEndDates, uint64_t options) {
    // Without options a sample matches when it overlaps the window, so the start is tested against
    // the sample's end date and the end against its start date. A sample from 23:50 to 00:10
    // therefore matches both the day before and the day after midnight. The strict start option
    // tests the sample's own start date and removes it from the later day; the strict end option
    // tests its own end date and removes it from the earlier one.
    std::vector<KQPredicate> parts;
    if (start)
        parts.push_back(options & XJQueryOptionStrictStartDate
                            ? KQPredicate::comparison(XJPredicateKeyPathStartDate, Op::GreaterOrEqual, *start)
                            : KQPredicate::comparison(XJPredicateKeyPathEndDate, Op::GreaterOrEqual, *start));
    if (end) {
        // Decides only the boundary itself: an instantaneous sample at exactly the end date
        // matches with inclusive end dates and is left out otherwise.
        Op before = inclusiveEndDates ? Op::LessOrEqual : Op::Less;
        parts.push_back(options & XJQueryOptionStrictEndDate ? KQPredicate::comparison(XJPredicateKeyPathEndDate, before, *end)
                                                             : KQPredicate::comparison(XJPredicateKeyPathStartDate, before, *end));
    }
    // Neither date: every sample (an end date always follows the distant past).
    if (parts.empty()) parts.push_back(KQPredicate::comparison(XJPredicateKeyPathEndDate, Op::GreaterOrEqual, KQDate::distantPast()));
    // The fallback above keeps the list from being empty, as the helper requires.
    return all(parts);
}

KQPredicate XJQuery::predicateForObjectWithUUID(const KQUUID& uuid) {
    return KQPredicate::comparison(XJPredicateKeyPathUUID, Op::Equal, uuid);
}

KQPredicate XJQuery::predicateForObjectsWithUUIDs(const std::vector<KQUUID>& uuids) {
    KQArray values;
    // The list is not checked for duplicates or emptiness; with no UUIDs the predicate still
    // stands, with an empty list to match against.
    for (const auto& uuid : uuids) values.add(uuid);
    return KQPredicate::comparison(XJPredicateKeyPathUUID, Op::In, values);
}

// Sources are matched by bundle identifier, so two source objects with the same identifier select
// the same samples whatever else differs.
KQPredicate XJQuery::predicateForObjectsFromSource(const XJSource& source) {
    return KQPredicate::comparison(XJPredicateKeyPathSource, Op::Equal, source.bundleIdentifier());
}

KQPredicate XJQuery::predicateForObjectsFromSources(const std::vector<XJSourceRef>& sources) {
    KQArray values;
    // Null sources are skipped. If none remain, the condition stays with an empty list; it is not
    // dropped, which would widen the query to all sources.
    for (const auto& source : sources)
        if (source) values.add(source->bundleIdentifier());
    return KQPredicate::comparison(XJPredicateKeyPathSource, Op::In, values);
}

KQPredicate XJQuery::predicateForObjectsFromDevices(const std::vector<XJDeviceRef>& devices) {
    // Works like the source list, with a device's local identifier as the value compared; null
    // devices are skipped.
    KQArray values;
    for (const auto& device : devices)
        if (device) values.add(device->localIdentifier());
    return KQPredicate::comparison(XJPredicateKeyPathDevice, Op::In, values);
}

KQPredicate XJQuery::predicateForObjectsWithMetadataKey(const std::string& key) {
    // Tests for presence: the empty KQValue stands for no value, so "not equal" asks for the key
    // to hold something, whatever it is. The key is appended to the metadata key path after a dot.
    return KQPredicate::comparison(std::string(XJPredicateKeyPathMetadata) + "." + key, Op::NotEqual, KQValue());
}

KQPredicate XJQuery::predicateForObjectsWithMetadataKeyAllowedValues(const std::string& key, const std::vector<KQValue>& values) {
    KQArray allowed;
    for (const auto& value : values) allowed.add(value);
    // The same key path as the presence test, but the value must be one of those listed.
    return KQPredicate::comparison(std::string(XJPredicateKeyPathMetadata) + "." + key, Op::In, allowed);
}

KQPredicate XJQuery::predicateForCategorySamplesWithOperatorTypeValue(XJPredicateOperatorType op, int64_t value) {
    return KQPredicate::comparison(XJPredicateKeyPathCategoryValue, operatorFor(op), value);
}

// The predicate carries a bare number, so the quantity is converted first and the samples must be
// compared in that same canonical unit. For 6 ft and a canonical unit of "m" the number is 6 *
// 0.3048 = 1.8288. A quantity of other dimensions raises KQInvalidArgumentException here, before
// any query exists.
KQPredicate XJQuery::predicateForQuantitySamplesWithOperatorTypeQuantity(XJPredicateOperatorType op, const XJQuantity& quantity,
                                                                         const XJUnit& canonicalUnit) {
    return KQPredicate::comparison(XJPredicateKeyPathQuantity, operatorFor(op), quantity.doubleValueForUnit(canonicalUnit));
}

KQPredicate XJQuery::predicateForObjectsWithNoCorrelation() {
    // The reverse of the metadata test: equality with the empty KQValue asks for samples whose
    // correlation is not set.
    return KQPredicate::comparison(XJPredicateKeyPathCorrelation, Op::Equal, KQValue());
}

KQPredicate XJQuery::predicateForObjectsFromWorkout(const XJWorkout& workout) {
    // The workout is referred to by its UUID, so the predicate does not keep the workout object.
    return KQPredicate::comparison(XJPredicateKeyPathWorkout, Op::Equal, workout.UUID());
}

KQPredicate XJQuery::predicateForWorkoutsWithWorkoutActivityType(int64_t activityType) {
    return KQPredicate::comparison(XJPredicateKeyPathWorkoutActivityType, Op::Equal, activityType);
}

KQPredicate XJQuery::predicateForActivitySummaryWithDateComponents(const XJDateComponents& components) {
    // Days are compared through the key made by XJDateComponentsKey, so this must use the same key
    // as the range predicate.
    return KQPredicate::comparison(XJPredicateKeyPathDateComponents, Op::Equal, XJDateComponentsKey(components));
}

KQPredicate XJQuery::predicateForActivitySummariesBetweenStartDateComponentsEndDateComponents(const XJDateComponents& start,
                                                                                             const XJDateComponents& end) {
    // Both end days are included, so the same day as start and end selects that one day. The range
    // test relies on keys sorting in date order.
    return all({KQPredicate::comparison(XJPredicateKeyPathDateComponents, Op::GreaterOrEqual, XJDateComponentsKey(start)),
                KQPredicate::comparison(XJPredicateKeyPathDateComponents, Op::LessOrEqual, XJDateComponentsKey(end))});
}

// No predicate means no restriction, so a missing side gives way to the other, and two missing
// sides give none.
KQOptionalPredicate XJUIPredicateMatchingPredicates(const KQOptionalPredicate& a, const KQOptionalPredicate& b) {
    if (!a) return b;
    if (!b) return a;
    return KQPredicate::andPredicateWithSubpredicates({*a, *b});
}

std::shared_ptr<XJSampleQuery> XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
    XJObjectTypeRef type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
    ResultsHandler handler) {
    auto query = makeQuery<XJSampleQuery>();
    query->setBase(std::move(type), std::move(predicate));
    query->limit_ = limit;
    query->sort_ = std::move(sortDescriptors);
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJAnchoredObjectQuery> XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
    XJObjectTypeRef type, KQOptionalPredicate predicate, std::optional<XJQueryAnchor> anchor, int64_t limit, Handler handler) {
    auto query = makeQuery<XJAnchoredObjectQuery>();
    query->setBase(std::move(type), std::move(predicate));
    // A missing anchor is stored as missing, not replaced by a default one.
    query->anchor_ = anchor;
    query->limit_ = limit;
    query->handler_ = std::move(handler);
    return query;
}

void XJAnchoredObjectQuery::setUpdateHandler(Handler handler) {
    // The handler may be replaced after the query has been handed out, so the write is guarded,
    // unlike those in the initialiser.
    std::lock_guard lock(mutex_);
    update_ = std::move(handler);
}

std::shared_ptr<XJStatisticsQuery> XJStatisticsQuery::initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
    XJQuantityTypeRef type, KQOptionalPredicate predicate, uint64_t options, Handler handler) {
    auto query = makeQuery<XJStatisticsQuery>();
    query->setBase(std::move(type), std::move(predicate));
    query->options_ = options;
    query->handler_ = std::move(handler);
    return query;
}

XJStatisticsRef XJStatisticsCollection::statisticsForDate(const KQDate& date) const {
    // Intervals are half-open: with hourly ones, 11:00 belongs to 11:00-12:00 and not to
    // 10:00-11:00. The first match in stored order wins, and a date that no interval covers gives
    // null.
    for (const auto& statistics : statistics_)
        if (!(date < statistics->startDate()) && date < statistics->endDate()) return statistics;
    return nullptr;
}

void XJStatisticsCollection::enumerateStatisticsFromDateToDateWithBlock(
    const KQDate& from, const KQDate& to, const std::function<void(const XJStatisticsRef&, bool&)>& block) const {
    bool stop = false;
    for (const auto& statistics : statistics_) {
        // Keeps the intervals that overlap the range, even partly: from 10:30 to 12:00, hourly
        // intervals give 10:00-11:00 and 11:00-12:00, but not 12:00-13:00. Skipping with continue
        // means the loop does not depend on the intervals being sorted.
        if (statistics->endDate() <= from || !(statistics->startDate() < to)) continue;
        block(statistics, stop);
        // The block ends the walk by setting its second argument, which is read after each call,
        // so the interval that set it has already been delivered.
        if (stop) return;
    }
}

std::shared_ptr<XJStatisticsCollectionQuery>
XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
    XJQuantityTypeRef type, KQOptionalPredicate predicate, uint64_t options, KQDate anchorDate, XJDateInterval interval) {
    // No handler is taken here; results reach the caller only through the two handlers set
    // separately below.
    auto query = makeQuery<XJStatisticsCollectionQuery>();
    query->setBase(std::move(type), std::move(predicate));
    query->options_ = options;
    query->anchor_ = anchorDate;
    query->interval_ = interval;
    return query;
}

void XJStatisticsCollectionQuery::setInitialResultsHandler(InitialHandler handler) {
    std::lock_guard lock(mutex_);
    initial_ = std::move(handler);
}

void XJStatisticsCollectionQuery::setStatisticsUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(mutex_);
    update_ = std::move(handler);
}

std::shared_ptr<XJSampleCountQuery> XJSampleCountQuery::initWithSampleTypesPredicateCompletion(std::vector<XJObjectTypeRef> types,
                                                                                              KQOptionalPredicate predicate,
                                                                                              Handler handler) {
    auto query = makeQuery<XJSampleCountQuery>();
    // The first type doubles as the base type, or null for an empty list. This has to come before
    // the next line, which moves the list away.
    query->setBase(types.empty() ? nullptr : types.front(), std::move(predicate));
    query->types_ = std::move(types);
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJSampleCountQuery> XJSampleCountQuery::initWithSampleTypePredicateCompletion(XJObjectTypeRef type,
                                                                                             KQOptionalPredicate predicate,
                                                                                             Handler handler) {
    // A single type becomes a list of one, so types_ is filled the same way for both initialisers.
    return initWithSampleTypesPredicateCompletion({std::move(type)}, std::move(predicate), std::move(handler));
}

std::shared_ptr<_XJSampleTypeQuery> _XJSampleTypeQuery::initWithPredicateResultsHandler(KQOptionalPredicate predicate, Handler handler) {
    auto query = makeQuery<_XJSampleTypeQuery>();
    // This query is not bound to one sample type, so the base type is null and the predicate alone
    // narrows it.
    query->setBase(nullptr, std::move(predicate));
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJCorrelationQuery> XJCorrelationQuery::initWithTypePredicateSamplePredicatesCompletion(
    XJCorrelationTypeRef type, KQOptionalPredicate predicate, std::map<std::string, KQPredicate> samplePredicates, Handler handler) {
    auto query = makeQuery<XJCorrelationQuery>();
    query->setBase(std::move(type), std::move(predicate));
    // Kept apart from the base predicate: these are held per string key.
    query->samplePredicates_ = std::move(samplePredicates);
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJWorkoutRouteQuery> XJWorkoutRouteQuery::initWithRouteDataHandler(XJWorkoutRouteRef route, Handler handler) {
    auto query = makeQuery<XJWorkoutRouteQuery>();
    // The type is fixed and there is no predicate, because the route object itself says which data
    // is wanted.
    query->setBase(XJSeriesType::workoutRouteType(), std::nullopt);
    query->route_ = std::move(route);
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJActivitySummaryQuery> XJActivitySummaryQuery::initWithPredicateResultsHandler(KQOptionalPredicate predicate,
                                                                                               Handler handler) {
    auto query = makeQuery<XJActivitySummaryQuery>();
    // The type is fixed, as summaries have just one; the caller chooses the days through the
    // predicate.
    query->setBase(XJActivitySummaryType::activitySummaryType(), std::move(predicate));
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<_XJCurrentActivitySummaryQuery> _XJCurrentActivitySummaryQuery::initWithUpdateHandler(UpdateHandler handler) {
    auto query = makeQuery<_XJCurrentActivitySummaryQuery>();
    // The day is read once, when the query is made, and becomes part of its predicate.
    const XJDateComponents today = XJDateOfBirthComponentsFromDate(KQDate::now());
    query->setBase(XJActivitySummaryType::activitySummaryType(), predicateForActivitySummaryWithDateComponents(today));
    // Adapts the list handler of the base query to a handler for one summary. The query arrives as
    // an argument and is not captured, since a captured reference would make the query keep itself
    // alive.
    Handler each = [handler](const std::shared_ptr<XJActivitySummaryQuery>& q,
                             std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef error) {
        // A null caller handler is checked inside, because the wrapper itself is never null.
        if (!handler) return;
        // The downcast holds because this wrapper is installed only on the query made above. The
        // last summary is passed on, or null when the list is missing or empty, and the error goes
        // along unchanged.
        handler(std::static_pointer_cast<_XJCurrentActivitySummaryQuery>(q),
                summaries && !summaries->empty() ? summaries->back() : nullptr, error);
    };
    // One wrapper serves both the first answer and later updates, so the caller sees the same form
    // for both.
    query->handler_ = each;
    query->update_ = each;
    return query;
}

void XJActivitySummaryQuery::setUpdateHandler(Handler handler) {
    // Guards the replacement of the wrapper or handler already in update_.
    std::lock_guard lock(mutex_);
    update_ = std::move(handler);
}

std::shared_ptr<XJSourceQuery> XJSourceQuery::initWithSampleTypeSamplePredicateCompletionHandler(XJObjectTypeRef type,
                                                                                                KQOptionalPredicate predicate,
                                                                                                Handler handler) {
    auto query = makeQuery<XJSourceQuery>();
    query->setBase(std::move(type), std::move(predicate));
    query->handler_ = std::move(handler);
    return query;
}
