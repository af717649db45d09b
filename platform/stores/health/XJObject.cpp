/*
 * Builds the health store's objects and answers the questions predicates, sorts and collections
 * ask of them. A sample or summary factory makes an empty object, fills the shared part through
 * setSample or setCommon, adds its own fields and returns a pointer to const. Key lookups start in
 * the most derived class that overrides valueForKey and fall back through the parents to XJObject,
 * which answers nil for a key it does not know. Equality and hash are defined in pairs over the
 * same identity: bundle identifier for sources, UUID for objects, and local identifier or
 * descriptive fields for devices.
 */
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJQuantity.h"

#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XJObject)
KQ_REGISTER_CLASS(XJSample)
KQ_REGISTER_CLASS(XJQuantitySample)
KQ_REGISTER_CLASS(XJCategorySample)
KQ_REGISTER_CLASS(XJCorrelation)
KQ_REGISTER_CLASS(XJWorkoutEvent)
KQ_REGISTER_CLASS(XJWorkout)
KQ_REGISTER_CLASS(XJWorkoutRoute)
KQ_REGISTER_CLASS(XJHeartbeatSeriesSample)
KQ_REGISTER_CLASS(XJActivitySummary)
KQ_REGISTER_CLASS(XJSource)
KQ_REGISTER_CLASS(XJDevice)

namespace {
// The classes keep their constructors protected, which std::make_shared cannot call. The local
// subclass can, and it adds nothing. The object's dynamic type is therefore Made rather than T, so
// type checks should use dynamic_cast, as the isEqual methods do, and not compare typeid.
template <class T>
std::shared_ptr<T> makeObject() {
    struct Made : T {};
    return std::make_shared<Made>();
}
}  // namespace

// ---- sources and devices

std::shared_ptr<XJSource> XJSource::initWithNameBundleIdentifierIsApplication(std::string name, std::string bundleIdentifier,
                                                                              bool isApplication) {
    auto source = std::shared_ptr<XJSource>(new XJSource());
    source->name_ = std::move(name);
    source->bundleIdentifier_ = std::move(bundleIdentifier);
    source->isApplication_ = isApplication;
    return source;
}

// Makes a new object on each call. Two results still compare equal, since sources are compared by
// bundle identifier alone.
std::shared_ptr<XJSource> XJSource::defaultSource() {
    auto source = initWithNameBundleIdentifierIsApplication("Phone", "com.orvane.health", false);
    source->name_ = "Phone";
    source->localDevice_ = true;
    return source;
}

// rfind with position 0 can only match at the start, so this is a prefix test that does not scan
// the rest of the string.
bool XJSource::_hasFirstPartyBundleID() const { return bundleIdentifier_.rfind(XJFirstPartyBundleIdentifierPrefix, 0) == 0; }

// The name and the other fields are ignored, so a renamed app remains the same source. hash reads
// the same single field and must change together with this.
bool XJSource::isEqual(const KQObject& other) const {
    auto* source = dynamic_cast<const XJSource*>(&other);
    return source && source->bundleIdentifier_ == bundleIdentifier_;
}

uint64_t XJSource::hash() const { return std::hash<std::string>()(bundleIdentifier_); }

std::shared_ptr<const XJDevice> XJDevice::initWithProperties(Properties properties) {
    auto device = std::shared_ptr<XJDevice>(new XJDevice());
    device->p_ = std::move(properties);
    return device;
}

// Joins with a space only when both parts are present; with one missing the other stands alone,
// and with both missing the result is empty.
std::string XJDevice::connectedGymDeviceFullName() const {
    if (p_.manufacturer.empty()) return p_.name;
    if (p_.name.empty()) return p_.manufacturer;
    return p_.manufacturer + " " + p_.name;
}

// A key other than these four gives an empty string, the same answer as a property that was not
// set.
std::string XJDevice::valueForProperty(const std::string& key) const {
    if (key == XJDevicePropertyKeyName) return p_.name;
    if (key == XJDevicePropertyKeyManufacturer) return p_.manufacturer;
    if (key == XJDevicePropertyKeyModel) return p_.model;
    if (key == XJDevicePropertyKeyLocalIdentifier) return p_.localIdentifier;
    return {};
}

bool XJDevice::isEqual(const KQObject& other) const {
    auto* device = dynamic_cast<const XJDevice*>(&other);
    if (!device) return false;
    // Once either device has a local identifier, the identifiers alone decide, so a device with
    // one never equals a device without. The descriptive fields count only when both lack it.
    if (!p_.localIdentifier.empty() || !device->p_.localIdentifier.empty()) return p_.localIdentifier == device->p_.localIdentifier;
    return p_.name == device->p_.name && p_.manufacturer == device->p_.manufacturer && p_.model == device->p_.model &&
           p_.hardwareVersion == device->p_.hardwareVersion && p_.softwareVersion == device->p_.softwareVersion;
}

// Follows isEqual: devices equal by identifier hash the identifier, and devices equal by
// description share a name. Devices that differ only in model collide here and are told apart by
// isEqual.
uint64_t XJDevice::hash() const { return std::hash<std::string>()(p_.localIdentifier.empty() ? p_.name : p_.localIdentifier); }

// ---- objects

void XJObject::setCommon(Common common) {
    // Without a given UUID the object gets a new identity, so two objects made from the same
    // values are not equal. Pass the UUID to rebuild an object that already exists.
    uuid_ = common.uuid ? *common.uuid : KQUUID::random();
    source_ = common.source ? std::move(common.source) : XJSource::defaultSource();
    device_ = std::move(common.device);
    metadata_ = std::move(common.metadata);
    sourceVersion_ = std::move(common.sourceVersion);
}

XJSourceRevision XJObject::sourceRevision() const {
    return {source_, source_ ? source_->_productType() : std::string(), sourceVersion_};
}

KQValue XJObject::valueForKey(const std::string& keyPath) const {
    if (keyPath == "UUID") return uuid_;
    if (keyPath == "source") return source_ ? KQValue(source_->bundleIdentifier()) : KQValue();
    // A device without a local identifier answers nil, as if there were no device.
    if (keyPath == "device") return device_ && !device_->localIdentifier().empty() ? KQValue(device_->localIdentifier()) : KQValue();
    // Answers false rather than nil when there is no source, so a predicate always has a boolean
    // to compare.
    if (keyPath == "sourceIsOrvaneWatch") return KQValue(source_ && source_->isOrvaneWatch());
    if (keyPath == "metadata") return metadata_;
    // 9 is the length of "metadata.": "metadata.XJLapLength" looks up "XJLapLength". The remainder
    // is used whole, so a dot inside a metadata key does not split it further.
    if (keyPath.rfind("metadata.", 0) == 0) return metadata_.get(keyPath.substr(9));
    if (keyPath == "type") return objectType() ? KQValue(objectType()->identifier()) : KQValue();
    return {};
}

bool XJObject::isEqual(const KQObject& other) const {
    auto* object = dynamic_cast<const XJObject*>(&other);
    return object && object->uuid_ == uuid_;
}

uint64_t XJObject::hash() const { return std::hash<std::string>()(uuid_.UUIDString()); }

// Sets the common part too, so a sample factory calls this alone and not setCommon as well; a
// second call without a UUID would draw a new one.
void XJSample::setSample(XJSampleTypeRef type, KQDate start, KQDate end, Common common) {
    type_ = std::move(type);
    start_ = start;
    end_ = end;
    setCommon(std::move(common));
}

KQValue XJSample::valueForKey(const std::string& keyPath) const {
    if (keyPath == "startDate") return start_;
    if (keyPath == "endDate") return end_;
    // End minus start. XJWorkout answers this key before it gets here, with a stored duration that
    // may be shorter.
    if (keyPath == "duration") return end_.timeIntervalSinceDate(start_);
    return XJObject::valueForKey(keyPath);
}

std::shared_ptr<const XJQuantitySample> XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
    const XJQuantityTypeRef& type, const XJQuantityRef& quantity, KQDate start, KQDate end, Common common) {
    // Null is the only sign of refusal, so callers must check the result before using it.
    if (!type || !quantity) return nullptr;
    auto sample = makeObject<XJQuantitySample>();
    sample->setSample(type, start, end, std::move(common));
    sample->quantity_ = quantity;
    return sample;
}

std::shared_ptr<const XJQuantitySample> XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDateCount(
    const XJQuantityTypeRef& type, const XJQuantityRef& quantity, KQDate start, KQDate end, int64_t count, Common common) {
    // A series must sum at least one reading, so a count of 0 or less is refused along with a
    // missing type or quantity.
    if (!type || !quantity || count < 1) return nullptr;
    auto sample = makeObject<XJQuantitySample>();
    sample->setSample(type, start, end, std::move(common));
    sample->quantity_ = quantity;
    sample->count_ = count;
    return sample;
}

KQValue XJQuantitySample::valueForKey(const std::string& keyPath) const {
    // In the type's canonical unit; a foreign unit (refused at save) answers nil.
    if (keyPath == "quantity") {
        auto type = quantityType();
        // quantity_ is used without a null check because both factories refuse a missing quantity.
        if (!type || !type->canonicalUnit() || !quantity_->isCompatibleWithUnit(*type->canonicalUnit())) return {};
        return quantity_->doubleValueForUnit(*type->canonicalUnit());
    }
    if (keyPath == "count") return count_;
    return XJSample::valueForKey(keyPath);
}

std::shared_ptr<const XJCategorySample> XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
    const XJCategoryTypeRef& type, int64_t value, KQDate start, KQDate end, Common common) {
    if (!type) return nullptr;
    auto sample = makeObject<XJCategorySample>();
    sample->setSample(type, start, end, std::move(common));
    sample->value_ = value;
    return sample;
}

KQValue XJCategorySample::valueForKey(const std::string& keyPath) const {
    if (keyPath == "value") return value_;
    return XJSample::valueForKey(keyPath);
}

std::shared_ptr<const XJCorrelation> XJCorrelation::correlationWithTypeStartDateEndDateObjects(const XJCorrelationTypeRef& type,
                                                                                              KQDate start, KQDate end,
                                                                                              std::vector<XJSampleRef> objects,
                                                                                              Common common) {
    if (!type) return nullptr;
    auto correlation = makeObject<XJCorrelation>();
    correlation->setSample(type, start, end, std::move(common));
    correlation->objects_ = std::move(objects);
    return correlation;
}

// Keeps the order in which the objects were given and returns an empty list when none match. The
// objects and their types must not be null, as both are dereferenced; the samples themselves are
// shared, not copied.
std::vector<XJSampleRef> XJCorrelation::objectsForType(const XJObjectType& type) const {
    std::vector<XJSampleRef> out;
    for (const auto& object : objects_)
        if (object->sampleType()->isEqual(type)) out.push_back(object);
    return out;
}

std::shared_ptr<const XJWorkoutEvent> XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType type, KQDate start,
                                                                                  KQDate end, KQDictionary metadata) {
    // An event is not an XJObject and has no UUID or source, so there is no common part to set.
    auto event = makeObject<XJWorkoutEvent>();
    event->type_ = type;
    event->start_ = start;
    event->end_ = end;
    event->metadata_ = std::move(metadata);
    return event;
}

std::shared_ptr<const XJWorkout> XJWorkout::workoutWithActivityTypeStartDateEndDate(int64_t activityType, KQDate start, KQDate end,
                                                                                  std::vector<XJWorkoutEventRef> events,
                                                                                  Totals totals, Common common) {
    auto workout = makeObject<XJWorkout>();
    workout->setSample(XJWorkoutType::workoutType(), start, end, std::move(common));
    workout->activityType_ = activityType;
    // A given total wins over the span: for a workout spanning 3600 with a total of 3000, the
    // duration is 3000; without a total it is 3600. This must be read before totals is moved on
    // the next line.
    workout->duration_ = totals.duration ? *totals.duration : end.timeIntervalSinceDate(start);
    workout->totals_ = std::move(totals);
    workout->events_ = std::move(events);
    return workout;
}

KQValue XJWorkout::valueForKey(const std::string& keyPath) const {
    if (keyPath == "workoutActivityType") return activityType_;
    // Hides the XJSample answer, so predicates and sorts see the same value as duration().
    if (keyPath == "duration") return duration_;
    return XJSample::valueForKey(keyPath);
}

std::shared_ptr<const XJWorkoutRoute> XJWorkoutRoute::workoutRouteWithLocations(std::vector<XJRouteLocation> locations,
                                                                              Common common) {
    auto route = makeObject<XJWorkoutRoute>();
    // The span comes from the first and last points, not from a search for the earliest and
    // latest, so locations must arrive oldest first. An empty route starts and ends at the present
    // moment. Both dates must be taken before the vector is moved.
    KQDate start = locations.empty() ? KQDate::now() : locations.front().timestamp;
    KQDate end = locations.empty() ? start : locations.back().timestamp;
    route->setSample(XJSeriesType::workoutRouteType(), start, end, std::move(common));
    route->locations_ = std::move(locations);
    return route;
}

std::shared_ptr<const XJHeartbeatSeriesSample> XJHeartbeatSeriesSample::heartbeatSeriesWithStartDateBeats(
    KQDate start, std::vector<XJHeartbeat> beats, Common common) {
    auto series = makeObject<XJHeartbeatSeriesSample>();
    // Beats carry offsets from the start, so the last one gives the end: offsets 0, 0.8 and 1.7
    // end the series 1.7 after start. With no beats, the end equals the start.
    KQDate end = beats.empty() ? start : start.dateByAddingTimeInterval(beats.back().timeSinceSeriesStart);
    series->setSample(XJSeriesType::heartbeatSeriesType(), start, end, std::move(common));
    series->beats_ = std::move(beats);
    return series;
}

// 5 March 2024 becomes 20240305. Month and day each fit in two digits, so comparing keys compares
// dates even across a year's end: 20231231 is less than 20240101.
int64_t XJDateComponentsKey(const XJDateComponents& c) { return c.year * 10000 + c.month * 100 + c.day; }

std::shared_ptr<const XJActivitySummary> XJActivitySummary::activitySummaryWithValues(Values values, Common common) {
    auto summary = makeObject<XJActivitySummary>();
    // A summary has no sample type, start or end, so it takes only the common part.
    summary->setCommon(std::move(common));
    summary->values_ = std::move(values);
    return summary;
}

KQValue XJActivitySummary::valueForKey(const std::string& keyPath) const {
    if (keyPath == "dateComponents") return XJDateComponentsKey(values_.dateComponents);
    return XJObject::valueForKey(keyPath);
}

namespace {
// Value and goal in the goal's unit; a missing, zero or mismatched goal gives 0.
double completion(const XJQuantityRef& value, const XJQuantityRef& goal) {
    // The checks run left to right, each protecting the next: the goal must exist before its unit
    // is read, and the unit before it is dereferenced. The conversions below rely on the
    // compatibility test.
    if (!value || !goal || !goal->unit() || !value->isCompatibleWithUnit(*goal->unit())) return 0;
    double wanted = goal->doubleValueForUnit(*goal->unit());
    // The fraction is not capped: 400 of 500 gives 0.8 and 600 of 500 gives 1.2. Callers that need
    // at most 1 must limit it themselves.
    return wanted > 0 ? value->doubleValueForUnit(*goal->unit()) / wanted : 0;
}
}  // namespace

double XJActivitySummary::_activeEnergyCompletionPercentage() const {
    return completion(values_.activeEnergyBurned, values_.activeEnergyBurnedGoal);
}

double XJActivitySummary::_exerciseTimeCompletionPercentage() const {
    return completion(values_.orvaneExerciseTime, values_.orvaneExerciseTimeGoal);
}

double XJActivitySummary::_standHoursCompletionPercentage() const {
    return completion(values_.orvaneStandHours, values_.orvaneStandHoursGoal);
}

// Copies just the year, month and day into the type the index function takes. The "dateComponents"
// key does not use this index; it is answered by XJDateComponentsKey.
int64_t XJActivitySummary::_activitySummaryIndex() const {
    KQDateComponents day;
    day.year = values_.dateComponents.year;
    day.month = values_.dateComponents.month;
    day.day = values_.dateComponents.day;
    return _XJCacheIndexFromDateComponents(day);
}
