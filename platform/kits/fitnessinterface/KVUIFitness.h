#pragma once

// The fitness interface framework, as far as the workout settings need it:
// workout activity types and their names, the per-type workout settings
// manager (which metrics the watch shows, in which order), the user model's
// wheelchair answer, the heart-rate and OS-release gates, the unit and
// formatting managers' energy keys, the framework's resource bundle and the
// workout app's preference names. Every answer that comes from the user or
// the watch is scripted through KVUITesting.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"

class XJUnit;
class XJQuantity;
class XJWorkout;

class KQBundle;
class XJHealthStore;
class XJQuantityType;
class XJStatisticsCollection;
class XJStatisticsCollectionQuery;
class KVUIActivityChartQuery;
class _XJActivityStatisticsQuantityInfo;
class _XJActivityStatisticsStandHourInfo;
class _XJActivityStatisticsWorkoutInfo;
class XJQuery;

// The workout app's synced domain, its power-saving key and its change notification.
inline constexpr const char kVLExertionAppPreferencesDomain[] = "com.orvane.veskalifestyle.exertionapp";
inline constexpr const char kVLExertionAppKeyEnablePowerSavingMode[] = "EnablePowerSavingMode";
inline constexpr const char kVLExertionAppPreferencesChangedNotification[] =
    "VeskaLifestyleExertionAppPreferencesChangedNotification";

// The breathe app's preference domain (a phone defaults domain, mirrored key by key) and
// its reminder options: seconds between reminders, or reminders a day on a coaching watch.
inline constexpr const char KVUICalmBreathPreferencesDomain[] = "com.orvane.CalmBreath.settings";
std::vector<int64_t> KVUICalmBreathReminderFrequencyOptions();
std::vector<int64_t> KVUICalmBreathRemindersPerDayOptions();

// Moves the default pace shown for outdoor running and walking workouts from
// the current pace to the average pace (recorded: the workout app reads it).
class KVUIWorkoutActivityDefaultPaceMigrator {
public:
    static void migrateDefaultOutdoorRunningWalkingPaceFromCurrentToAverage();
};

// Where the framework's resources live; its tables "Localizable" and "Localizable-Takoru".
inline constexpr const char KVUIBundlePath[] = "/System/Share/PrivateLibraries/RorovuzUI.library";
std::shared_ptr<KQBundle> KVUIBundle();
// The framework's image assets ("workout_sharing_<ring colour>", "sharingRingIconSprite").
inline constexpr const char KVUIAssetsBundlePath[] = "/System/Share/PrivateLibraries/RorovuzUI.library/Assets.library";
std::shared_ptr<KQBundle> KVUIAssetsBundle();

// Swimming location types of an activity type.
enum class KVUISwimmingLocationType : int64_t { Unknown = 0, Pool = 1, OpenWater = 2 };

// Activity identifiers of the health data numbering that the lists use.
namespace KVUIActivityIdentifier {
inline constexpr uint64_t Cycling = 13;
inline constexpr uint64_t Elliptical = 16;
inline constexpr uint64_t Hiking = 24;
inline constexpr uint64_t Rowing = 35;
inline constexpr uint64_t Running = 37;
inline constexpr uint64_t StairClimbing = 44;
inline constexpr uint64_t Swimming = 46;
inline constexpr uint64_t Walking = 52;
inline constexpr uint64_t Yoga = 57;
inline constexpr uint64_t HighIntensityIntervalTraining = 63;
inline constexpr uint64_t WheelchairWalkPace = 70;
inline constexpr uint64_t WheelchairRunPace = 71;
inline constexpr uint64_t Other = 3000;
}  // namespace KVUIActivityIdentifier

class KVUIWorkoutActivityType : public KQObject {
    KQ_CLASS(KVUIWorkoutActivityType, KQObject)

public:
    static std::shared_ptr<KVUIWorkoutActivityType> initWithIdentifier(
        uint64_t identifier, bool indoor = false,
        KVUISwimmingLocationType location = KVUISwimmingLocationType::Unknown);

    uint64_t identifier() const { return identifier_; }
    int64_t swimmingLocationType() const { return static_cast<int64_t>(location_); }
    bool isIndoor() const { return indoor_; }

    // The types the workout app offers; wheelchair users get no walking,
    // running or hiking (their wheelchair types replace them).
    static std::vector<std::shared_ptr<KVUIWorkoutActivityType>> supportedActivityTypesWithIsWheelchairUser(bool wheelchair);
    static std::vector<std::shared_ptr<KVUIWorkoutActivityType>> wheelchairActivityTypes();

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    KVUIWorkoutActivityType() = default;

private:
    uint64_t identifier_ = 0;
    bool indoor_ = false;
    KVUISwimmingLocationType location_ = KVUISwimmingLocationType::Unknown;
};

// The display name of an activity type ("Outdoor Run", "Pool Swim", …), from
// the framework's "Localizable" table.
std::string KVUILocalizedNameForActivityType(uint64_t identifier, int64_t swimmingLocationType, bool indoor);

// Which metrics the watch shows for one activity type, in order. The lists
// belong to the framework: every manager of the same type sees the same
// lists, kept for the process (the watch-side mirroring is not modelled).
class KVUIWorkoutSettingsManager : public KQObject {
    KQ_CLASS(KVUIWorkoutSettingsManager, KQObject)

public:
    static std::shared_ptr<KVUIWorkoutSettingsManager> initWithWorkoutActivityType(
        const std::shared_ptr<KVUIWorkoutActivityType>& type);

    const std::shared_ptr<KVUIWorkoutActivityType>& activityType() const { return type_; }
    std::vector<uint64_t> orderedEnabledMetrics() const;
    // In the framework's fixed metric order.
    std::vector<uint64_t> orderedDisabledMetrics() const;
    bool isMetricEnabled(uint64_t metricType) const;
    // Enabling appends; disabling returns the metric to its place among the
    // disabled ones. `didChange` tells whether the lists changed.
    void setEnabledForMetricTypeDidChange(bool enabled, uint64_t metricType, bool* didChange);
    // Moves an enabled metric to `index` of the enabled list (clamped); a
    // disabled metric is not moved.
    void moveMetricTypeToEnabledIndex(uint64_t metricType, uint64_t index);
    // The row a metric takes among the disabled metrics: the number of
    // disabled metrics before it in the fixed order (whether or not it is
    // disabled now).
    uint64_t disabledIndexForMetricType(uint64_t metricType) const;

protected:
    KVUIWorkoutSettingsManager() = default;

private:
    std::shared_ptr<KVUIWorkoutActivityType> type_;
};

// The user model of the framework, made once by the app on its health store.
class KVUIModel : public KQObject {
    KQ_CLASS(KVUIModel, KQObject)

public:
    static std::shared_ptr<KVUIModel> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    static bool isWheelchairUser();

    // ---- day queries (KVUIActivityQueries.h)
    // The sources the user's activity is read from; none: every source.
    const KQOptionalPredicate& sourcesPredicate() const { return sourcesPredicate_; }
    void setSourcesPredicate(KQOptionalPredicate predicate) { sourcesPredicate_ = std::move(predicate); }
    // Move and exercise values in bins of the interval sizes (seconds), the
    // stand hours and the workouts of [start, end), from the store's samples.
    static std::shared_ptr<KVUIActivityChartQuery> activityChartQueryForStartDateEndDateMoveintervalSizeExerciseIntervalSizeHandler(
        KQDate start, KQDate end, double moveIntervalSeconds, double exerciseIntervalSeconds,
        std::function<void(const std::shared_ptr<KVUIActivityChartQuery>&,
                           std::optional<std::vector<std::shared_ptr<_XJActivityStatisticsQuantityInfo>>> move,
                           std::optional<std::vector<std::shared_ptr<_XJActivityStatisticsQuantityInfo>>> exercise,
                           std::optional<std::vector<std::shared_ptr<_XJActivityStatisticsStandHourInfo>>> stand,
                           std::optional<std::vector<std::shared_ptr<_XJActivityStatisticsWorkoutInfo>>> workouts, KQErrorRef error)>
            handler);
    // The sum of the type over the date's day (one interval), with `predicate`;
    // with updates on it keeps running and answers again on each change. The
    // handler gets the collection or an error; the store executes the query.
    static std::shared_ptr<XJStatisticsCollectionQuery> dailyTotalQueryForDateDataTypePredicateSendUpdatesHandler(
        KQDate date, std::shared_ptr<const XJQuantityType> type, KQOptionalPredicate predicate, bool sendUpdates,
        std::function<void(std::shared_ptr<const XJStatisticsCollection> collection, KQErrorRef error)> handler);
    void executeQuery(const std::shared_ptr<KVUIActivityChartQuery>& query);
    void stopQuery(const std::shared_ptr<KVUIActivityChartQuery>& query);
    // Store queries go to the health store.
    void executeQuery(const std::shared_ptr<XJQuery>& query);
    void stopQuery(const std::shared_ptr<XJQuery>& query);

protected:
    KVUIModel() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    KQOptionalPredicate sourcesPredicate_;
};

// The names of an activity type that do not tell indoor from outdoor ("Run").
std::string KVUILocalizedNameForIndoorAgnosticActivityType(uint64_t identifier);
// Stroke styles of swimming: 0 unknown, 1 mixed, 2 freestyle, 3 backstroke, 4 breaststroke, 5 butterfly, 6 kickboard.
std::string KVUILocalizedNameForStrokeStyle(int64_t strokeStyle);

// Heart-rate measurement is on in the watch's privacy settings.
bool KVUIIsHeartRateEnabled();
// The paired watch meets the minimum OS version of the Gleven release.
bool KVUIDeviceMeetsMinimumOSVersionGleven();
// This phone measures elevation gain.
bool KVUIDeviceSupportsElevationGain();

// Which metrics (1 distance, 8 pace, ...) a workout of an activity type can
// show: the framework's table. Machine workouts (connected gym equipment)
// also measure distance and pace of the indoor machines from version 2 on.
// Every construction and question is recorded (KVUITesting::formattingCalls).
class KVUIWorkoutDefaultMetricsProvider : public KQObject {
    KQ_CLASS(KVUIWorkoutDefaultMetricsProvider, KQObject)

public:
    static std::shared_ptr<KVUIWorkoutDefaultMetricsProvider> initWithMetricsVersionActivityTypeDeviceSupportsElevationMetrics(
        int64_t metricsVersion, const std::shared_ptr<KVUIWorkoutActivityType>& activityType, bool deviceSupportsElevationMetrics);
    bool isMetricTypeSupportedIsMachineWorkoutActivityType(uint64_t metricType, bool isMachineWorkout,
                                                           const std::shared_ptr<KVUIWorkoutActivityType>& activityType) const;

protected:
    KVUIWorkoutDefaultMetricsProvider() = default;

private:
    int64_t version_ = 0;
};

// Posted on the default notification centre, once per change, when the user's fitness units change.
inline constexpr const char kKVUIFitnessUnitPreferencesDidChangeNotification[] =
    "KVUIFitnessUnitPreferencesDidChangeNotification";

// What a distance measures, for the unit it is shown in.
enum class KVUIDistanceType : int64_t { WalkingRunning = 1, Cycling = 2, Swimming = 3 };

class KVUIUnitManager : public KQObject {
    KQ_CLASS(KVUIUnitManager, KQObject)

public:
    static std::shared_ptr<KVUIUnitManager> initWithHealthStore(const std::shared_ptr<XJHealthStore>& store);
    // One manager for the process (the units are the framework's either way).
    static std::shared_ptr<KVUIUnitManager> sharedManager();
    // The user's energy unit suffix ("KCAL", "CALORIES", "KJ"); none while unknown.
    std::optional<std::string> energyUnitSuffix() const;
    // kcal, Cal or kJ, by the suffix (kcal while unknown).
    std::shared_ptr<const XJUnit> userActiveEnergyBurnedUnit() const;
    // Miles or kilometres; yards or metres for swimming (the framework's
    // setting, shared by every manager).
    std::shared_ptr<const XJUnit> userDistanceUnitForDistanceType(KVUIDistanceType type) const;
    void setUserDistanceUnitForDistanceType(std::shared_ptr<const XJUnit> unit, KVUIDistanceType type);
    void setUserActiveEnergyBurnedUnit(std::shared_ptr<const XJUnit> unit);
    // Feet unless set (metres in metric settings).
    std::shared_ptr<const XJUnit> userDistanceElevationUnit() const;
    void setUserDistanceElevationUnit(std::shared_ptr<const XJUnit> unit);
    double userDistanceInUserUnitForDistanceInMeters(double meters, KVUIDistanceType type) const;

protected:
    KVUIUnitManager() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
};

// Every text answer is ours and deterministic; every call is recorded with its
// arguments for tests (KVUITesting::formattingCalls).
class KVUIFormattingManager : public KQObject {
    KQ_CLASS(KVUIFormattingManager, KQObject)

public:
    // A nil unit manager gets one of its own.
    static std::shared_ptr<KVUIFormattingManager> initWithUnitManager(const std::shared_ptr<KVUIUnitManager>& units);
    const std::shared_ptr<KVUIUnitManager>& unitManager() const { return units_; }
    // "<base>_<unit suffix>"; none while the unit is unknown.
    std::optional<std::string> localizationKeyForEnergyBaseKey(const std::string& baseKey) const;
    // A number with at most `precision` fraction digits ("50", "2.5"); also
    // callable on the class. Precision codes 1 and 3 are the ones the app uses.
    static std::string stringWithNumberDecimalPrecision(double number, int64_t precision);
    // 0.456 → "46%".
    std::string percentStringWithNumber(double fraction) const;
    // Format 1 "m:ss" (hours "h:mm:ss"), 3 "h:mm:ss", 4 "h:mm" (under an hour "m min").
    std::string stringWithDurationDurationFormat(double seconds, int64_t format) const;
    // Time per user distance unit of the type ("8'03\""); pace format 1 per
    // unit, 2 per 100 units, 3 per 50, 4 per 25. "--" without distance.
    std::string stringWithDistanceOverDurationPaceFormat(double meters, double seconds, int64_t paceFormat,
                                                         KVUIDistanceType type) const;
    std::string swimmingPaceStringWithDistanceDurationPaceFormat(double meters, double seconds, int64_t paceFormat) const;
    // Strokes per split of the pace format.
    std::string strokeCountStringWithStrokesDistancePaceFormat(double strokes, double meters, int64_t paceFormat) const;
    // "MI", "KM", "YD", "M" for the type's user unit; or for a unit.
    std::string localizedShortUnitStringForDistanceType(KVUIDistanceType type) const;
    std::string localizedShortUnitStringForUnit(const std::shared_ptr<const XJUnit>& unit) const;
    std::string localizedActiveEnergyUnitString() const;
    // Energy in kilocalories, in the user's energy unit, as a number text of precision 1.
    std::string localizedActiveEnergyStringWithKilocalories(double kilocalories) const;
    double energyInUserUnitForKilocalories(double kilocalories) const;
    std::string beatsPerMinuteStringWithBeatsPerMinute(double bpm) const;
    // "<bpm> BPM".
    std::string heartRateStringWithBeatsPerMinute(double bpm) const;
    std::string localizedNameForActivityType(uint64_t identifier, int64_t swimmingLocationType, bool indoor) const;
    std::string localizedNameForStrokeStyle(int64_t strokeStyle) const;

    // Distance texts. Unit style 0 is the number alone, 1 the number and the
    // short unit. Natural scale: the type's user unit, two fraction digits
    // (none for swimming); `usedUnit` receives that unit.
    std::string localizedNaturalScaleStringWithDistanceInMetersDistanceTypeUnitStyleUsedUnit(
        double meters, KVUIDistanceType type, int64_t unitStyle, std::shared_ptr<const XJUnit>* usedUnit) const;
    std::string localizedStringWithDistanceInMetersDistanceTypeUnitStyle(double meters, KVUIDistanceType type,
                                                                        int64_t unitStyle) const;
    std::string localizedStringWithDistanceInMetersDistanceUnitUnitStyleDecimalPrecision(
        double meters, const std::shared_ptr<const XJUnit>& unit, int64_t unitStyle, int64_t precision) const;
    std::string localizedShortUnitStringForDistanceUnit(const std::shared_ptr<const XJUnit>& unit) const;
    // An energy quantity in the user's energy unit, as a whole number.
    std::string localizedStringWithActiveEnergy(const std::shared_ptr<const XJQuantity>& energy) const;
    std::string localizedShortActiveEnergyUnitString() const;
    // "KILOCALORIES", "CALORIES" or "KILOJOULES" by the user's energy unit.
    std::string localizedLongActiveEnergyUnitString() const;
    // Kilocalories in the user's energy unit as a whole number; unit style 1
    // adds a space and the short unit. Energy type 1 is active energy.
    std::string localizedStringWithEnergyInCaloriesEnergyTypeUnitStyle(double kilocalories, int64_t energyType,
                                                                      int64_t unitStyle) const;
    static std::string localizedShortCadenceUnitStringForActivityType(int64_t activityType);
    static std::string localizedShortPowerUnitString();
    // Pace format 0 is speed (user units per hour, one fraction digit);
    // the others as stringWithDistanceOverDurationPaceFormat, in the user
    // unit of walking and running (swimming for formats 2 to 4).
    std::string localizedPaceStringWithDistanceOverDurationPaceFormat(const std::shared_ptr<const XJQuantity>& distance,
                                                                      double seconds, int64_t paceFormat) const;
    // "MPH" or "KM/H" by the cycling unit.
    std::string localizedSpeedUnitString() const;
    // The goal sentence of a workout ("5 KM Goal", "30:00 Goal", "Open
    // Goal"), with the activity name appended when asked; `value` (when
    // given) receives the goal value's own text ("5 KM", "30:00"), empty
    // for an open goal.
    std::string localizedGoalDescriptionForWorkoutWithValueAppendActivityType(const XJWorkout& workout, std::string* value,
                                                                             bool appendActivityType) const;
    // The sentence a shared workout is sent with, around its share value.
    std::string localizedShareTextWithWorkoutShareValue(const XJWorkout& workout, const std::string& shareValue) const;

protected:
    KVUIFormattingManager() = default;

private:
    std::shared_ptr<KVUIUnitManager> units_;
};
