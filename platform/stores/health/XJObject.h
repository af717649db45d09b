#pragma once

// The objects of the health store. Every object is immutable once made and
// equal to another by UUID alone. Samples span a start and an end date;
// quantity samples carry a quantity of their type's dimension, category
// samples one of their type's values, correlations a set of samples,
// workouts an activity with totals and events; the workout route and the
// heartbeat series are series samples. Activity summaries are days, not
// samples.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJSource.h"

inline constexpr const char XJMetadataKeyWasUserEntered[] = "XJWasUserEntered";
inline constexpr const char XJMetadataKeyIndoorWorkout[] = "XJIndoorWorkout";
inline constexpr const char XJMetadataKeySwimmingLocationType[] = "XJSwimmingLocationType";
inline constexpr const char XJMetadataKeyExternalUUID[] = "XJExternalUUID";
inline constexpr const char XJMetadataKeyWorkoutBrandName[] = "XJWorkoutBrandName";
// Swimming: the stroke style of a lap or segment event, the pool's lap length (a length quantity).
inline constexpr const char XJMetadataKeySwimmingStrokeStyle[] = "XJSwimmingStrokeStyle";
inline constexpr const char XJMetadataKeyLapLength[] = "XJLapLength";
// Yes on the flow sample that starts a menstrual cycle.
inline constexpr const char XJMetadataKeyMenstrualCycleStart[] = "XJMenstrualCycleStart";
inline constexpr const char XJPrivateMetadataKeyHeartRateEventMinMaxHeartRates[] = "_XJPrivateHeartRateEventMinMaxHeartRates";

// The source and the build of it that wrote an object: the version of the
// writing app or system ("10.2", empty when unknown) and the writing
// device's model ("VeskaWatch2,1", empty when unknown).
struct XJSourceRevision {
    XJSourceRef source;
    std::string productType;
    std::string version;
};

class XJObject : public KQObject {
    KQ_CLASS(XJObject, KQObject)

public:
    const KQUUID& UUID() const { return uuid_; }
    const XJSourceRef& source() const { return source_; }
    // Taken from the source as it is now.
    XJSourceRevision sourceRevision() const;
    const XJDeviceRef& device() const { return device_; }
    const KQDictionary& metadata() const { return metadata_; }
    virtual XJObjectTypeRef objectType() const { return nullptr; }
    // The value of a key path predicates and sorts read ("UUID", "startDate",
    // "endDate", "source", "device", "metadata.<key>", "value", "quantity", ...); nil when it has none.
    virtual KQValue valueForKey(const std::string& keyPath) const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

    // What every object is made with; a nil source is the calling process's.
    struct Common {
        XJDeviceRef device{};
        KQDictionary metadata{};
        XJSourceRef source{};
        std::optional<KQUUID> uuid{};
        // The source's version when it wrote the object.
        std::string sourceVersion{};
    };

protected:
    XJObject() = default;
    void setCommon(Common common);

private:
    KQUUID uuid_;
    XJSourceRef source_;
    std::string sourceVersion_;
    XJDeviceRef device_;
    KQDictionary metadata_;
};
using XJObjectRef = std::shared_ptr<const XJObject>;

class XJSample : public XJObject {
    KQ_CLASS(XJSample, XJObject)

public:
    const XJSampleTypeRef& sampleType() const { return type_; }
    XJObjectTypeRef objectType() const override { return type_; }
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    KQValue valueForKey(const std::string& keyPath) const override;
    // Whether a document comes with the sample (a clinical document's), which
    // its detail page can share.
    virtual bool hasAssociatedReport() const { return false; }

protected:
    XJSample() = default;
    void setSample(XJSampleTypeRef type, KQDate start, KQDate end, Common common);

private:
    XJSampleTypeRef type_;
    KQDate start_;
    KQDate end_;
};
using XJSampleRef = std::shared_ptr<const XJSample>;

class XJQuantitySample : public XJSample {
    KQ_CLASS(XJQuantitySample, XJSample)

public:
    static std::shared_ptr<const XJQuantitySample> quantitySampleWithTypeQuantityStartDateEndDate(
        const XJQuantityTypeRef& type, const XJQuantityRef& quantity, KQDate start, KQDate end, Common common = {});
    // A series sample: `quantity` sums `count` readings, which a quantity
    // series sample query reads one by one.
    static std::shared_ptr<const XJQuantitySample> quantitySampleWithTypeQuantityStartDateEndDateCount(
        const XJQuantityTypeRef& type, const XJQuantityRef& quantity, KQDate start, KQDate end, int64_t count, Common common = {});
    const XJQuantityRef& quantity() const { return quantity_; }
    XJQuantityTypeRef quantityType() const { return std::dynamic_pointer_cast<const XJQuantityType>(sampleType()); }
    // How many readings the quantity sums (a series sample has more than one).
    int64_t count() const { return count_; }
    KQValue valueForKey(const std::string& keyPath) const override;

protected:
    XJQuantitySample() = default;

private:
    XJQuantityRef quantity_;
    int64_t count_ = 1;
};
using XJQuantitySampleRef = std::shared_ptr<const XJQuantitySample>;

class XJCategorySample : public XJSample {
    KQ_CLASS(XJCategorySample, XJSample)

public:
    static std::shared_ptr<const XJCategorySample> categorySampleWithTypeValueStartDateEndDate(const XJCategoryTypeRef& type,
                                                                                              int64_t value, KQDate start,
                                                                                              KQDate end, Common common = {});
    int64_t value() const { return value_; }
    XJCategoryTypeRef categoryType() const { return std::dynamic_pointer_cast<const XJCategoryType>(sampleType()); }
    KQValue valueForKey(const std::string& keyPath) const override;

protected:
    XJCategorySample() = default;

private:
    int64_t value_ = 0;
};
using XJCategorySampleRef = std::shared_ptr<const XJCategorySample>;

class XJCorrelation : public XJSample {
    KQ_CLASS(XJCorrelation, XJSample)

public:
    static std::shared_ptr<const XJCorrelation> correlationWithTypeStartDateEndDateObjects(const XJCorrelationTypeRef& type,
                                                                                          KQDate start, KQDate end,
                                                                                          std::vector<XJSampleRef> objects,
                                                                                          Common common = {});
    const std::vector<XJSampleRef>& objects() const { return objects_; }
    std::vector<XJSampleRef> objectsForType(const XJObjectType& type) const;
    XJCorrelationTypeRef correlationType() const { return std::dynamic_pointer_cast<const XJCorrelationType>(sampleType()); }

protected:
    XJCorrelation() = default;

private:
    std::vector<XJSampleRef> objects_;
};
using XJCorrelationRef = std::shared_ptr<const XJCorrelation>;

enum class XJWorkoutEventType : int64_t { Pause = 1, Resume = 2, Lap = 3, Marker = 4, MotionPaused = 5, MotionResumed = 6, Segment = 7 };

class XJWorkoutEvent : public KQObject {
    KQ_CLASS(XJWorkoutEvent, KQObject)

public:
    static std::shared_ptr<const XJWorkoutEvent> workoutEventWithTypeStartEnd(XJWorkoutEventType type, KQDate start, KQDate end,
                                                                              KQDictionary metadata = {});
    XJWorkoutEventType type() const { return type_; }
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    const KQDictionary& metadata() const { return metadata_; }

protected:
    XJWorkoutEvent() = default;

private:
    XJWorkoutEventType type_ = XJWorkoutEventType::Marker;
    KQDate start_, end_;
    KQDictionary metadata_;
};
using XJWorkoutEventRef = std::shared_ptr<const XJWorkoutEvent>;

// A workout's totals (XJWorkout::Totals); outside the class so that its
// member initializers are known where the class defaults it.
struct XJWorkoutTotals {
    XJQuantityRef totalEnergyBurned{};
    XJQuantityRef totalDistance{};
    XJQuantityRef totalSwimmingStrokeCount{};
    std::optional<double> duration{};  // none: end minus start
    XJQuantityRef totalBasalEnergyBurned{};
    XJQuantityRef totalFlightsClimbed{};  // a count; none when not measured
};

class XJWorkout : public XJSample {
    KQ_CLASS(XJWorkout, XJSample)

public:
    using Totals = XJWorkoutTotals;
    static std::shared_ptr<const XJWorkout> workoutWithActivityTypeStartDateEndDate(int64_t activityType, KQDate start, KQDate end,
                                                                                    std::vector<XJWorkoutEventRef> events = {},
                                                                                    Totals totals = {}, Common common = {});
    int64_t workoutActivityType() const { return activityType_; }
    double duration() const { return duration_; }
    const XJQuantityRef& totalEnergyBurned() const { return totals_.totalEnergyBurned; }
    const XJQuantityRef& totalDistance() const { return totals_.totalDistance; }
    const XJQuantityRef& totalSwimmingStrokeCount() const { return totals_.totalSwimmingStrokeCount; }
    const XJQuantityRef& _totalBasalEnergyBurned() const { return totals_.totalBasalEnergyBurned; }
    // The basal energy a reader worked out later; main thread, like its readers.
    void _setTotalBasalEnergyBurned(XJQuantityRef basal) const { totals_.totalBasalEnergyBurned = std::move(basal); }
    const XJQuantityRef& totalFlightsClimbed() const { return totals_.totalFlightsClimbed; }
    const std::vector<XJWorkoutEventRef>& workoutEvents() const { return events_; }
    // The spans between pauses (pause 1 / resume 2 and the motion pair 5 / 6),
    // oldest first; a paused workout that never resumes ends at the pause.
    void _enumerateActiveTimePeriods(const std::function<void(const KQDate& start, const KQDate& end)>& block) const;
    KQValue valueForKey(const std::string& keyPath) const override;

    // The private watch flag readers set after delivery; not stored.
    void _setIsWatchWorkout(bool watch) const { watch_.store(watch, std::memory_order_relaxed); }
    bool _isWatchWorkout() const { return watch_.load(std::memory_order_relaxed); }

protected:
    XJWorkout() = default;

private:
    int64_t activityType_ = 0;
    double duration_ = 0;
    mutable Totals totals_;
    std::vector<XJWorkoutEventRef> events_;
    mutable std::atomic<bool> watch_{false};
};
using XJWorkoutRef = std::shared_ptr<const XJWorkout>;

// One point of a workout route: where and when, how far the position and
// the altitude may be off (metres), the heading (degrees from north) and the
// speed (metres a second); a negative course or speed is unknown.
struct XJRouteLocation {
    double latitude = 0, longitude = 0, altitude = 0;
    KQDate timestamp;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
    double course = -1, speed = -1;
};

class XJWorkoutRoute : public XJSample {
    KQ_CLASS(XJWorkoutRoute, XJSample)

public:
    static std::shared_ptr<const XJWorkoutRoute> workoutRouteWithLocations(std::vector<XJRouteLocation> locations,
                                                                          Common common = {});
    const std::vector<XJRouteLocation>& locations() const { return locations_; }
    size_t count() const { return locations_.size(); }

protected:
    XJWorkoutRoute() = default;

private:
    std::vector<XJRouteLocation> locations_;
};
using XJWorkoutRouteRef = std::shared_ptr<const XJWorkoutRoute>;

struct XJHeartbeat {
    double timeSinceSeriesStart = 0;
    bool precededByGap = false;
};

class XJHeartbeatSeriesSample : public XJSample {
    KQ_CLASS(XJHeartbeatSeriesSample, XJSample)

public:
    static std::shared_ptr<const XJHeartbeatSeriesSample> heartbeatSeriesWithStartDateBeats(KQDate start,
                                                                                           std::vector<XJHeartbeat> beats,
                                                                                           Common common = {});
    const std::vector<XJHeartbeat>& beats() const { return beats_; }
    size_t count() const { return beats_.size(); }

protected:
    XJHeartbeatSeriesSample() = default;

private:
    std::vector<XJHeartbeat> beats_;
};

class XJActivitySummary : public XJObject {
    KQ_CLASS(XJActivitySummary, XJObject)

public:
    struct Values {
        XJDateComponents dateComponents;
        XJQuantityRef activeEnergyBurned, activeEnergyBurnedGoal;
        XJQuantityRef orvaneExerciseTime, orvaneExerciseTimeGoal;
        XJQuantityRef orvaneStandHours, orvaneStandHoursGoal;
        // When the day's summary was first made; none when the store does not say.
        std::optional<KQDate> creationDate;
        // 0 unknown, 1 not a wheelchair user, 2 a wheelchair user.
        int64_t wheelchairUse = 0;
        // The day's counts of the private statistics; none when not kept.
        XJQuantityRef stepCount, pushCount, distanceWalkingRunning, flightsClimbed;
    };
    static std::shared_ptr<const XJActivitySummary> activitySummaryWithValues(Values values, Common common = {});
    // A summary of no day with no values and no goals.
    static std::shared_ptr<const XJActivitySummary> init() { return activitySummaryWithValues({}); }
    const Values& values() const { return values_; }
    const XJDateComponents& dateComponents() const { return values_.dateComponents; }
    // How much of each goal is reached, as a fraction (1.0 the whole goal; 0 without a goal).
    double _activeEnergyCompletionPercentage() const;
    double _exerciseTimeCompletionPercentage() const;
    double _standHoursCompletionPercentage() const;
    // The day's activity cache index (_XJCacheIndexFromDateComponents).
    int64_t _activitySummaryIndex() const;
    XJObjectTypeRef objectType() const override { return XJActivitySummaryType::activitySummaryType(); }
    // "dateComponents" answers year * 10000 + month * 100 + day, so days order.
    KQValue valueForKey(const std::string& keyPath) const override;

protected:
    XJActivitySummary() = default;

private:
    Values values_;
};
using XJActivitySummaryRef = std::shared_ptr<const XJActivitySummary>;

int64_t XJDateComponentsKey(const XJDateComponents& components);

// Reports each active interval of a workout's `events` that lies between
// `from` and `to`, cut to them, oldest first.
void _XJEnumerateActiveWorkoutIntervals(const KQDate& from, const KQDate& to, const std::vector<XJWorkoutEventRef>& events,
                                        const std::function<void(const KQDate& start, const KQDate& end)>& block);
