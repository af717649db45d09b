#pragma once

// The texts every workout screen shows, styled for a display context: type,
// date, time range, duration, distance (also by stroke style), pool length,
// elevation, energies, heart rate, cadence, flights, steps, power, pace or
// speed and laps; and which of those values a workout has. The numbers and
// units come from the fitness interface's formatter; this class picks the
// calls, joins value and unit, and applies fonts and colours. A nil result
// means the caller shows nothing for the value.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/location/KQLocation.h"
#include "platform/ui/UXGraphics.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXAttributedString.h"

class QYWorkoutFormattingManager : public KQObject {
    KQ_CLASS(QYWorkoutFormattingManager, KQObject)

public:
    static std::shared_ptr<QYWorkoutFormattingManager> initWithTrevanelFormattingManagerHealthStore(
        std::shared_ptr<KVUIFormattingManager> formatting, std::shared_ptr<XJHealthStore> store);

    const std::shared_ptr<KVUIFormattingManager>& formattingManager() const { return formatting_; }
    void setFormattingManager(std::shared_ptr<KVUIFormattingManager> formatting) { formatting_ = std::move(formatting); }
    const std::shared_ptr<KVUIFormattingManager>& trevanelFormattingManager() const { return formatting_; }
    const std::shared_ptr<QYWorkoutDataCalculator>& dataCalculator() const { return calculator_; }
    void setDataCalculator(std::shared_ptr<QYWorkoutDataCalculator> calculator) { calculator_ = std::move(calculator); }
    bool shouldFakeData() const { return fakeData_; }
    void setShouldFakeData(bool fake) { fakeData_ = fake; }

    // From the fitness interface's table of metrics by activity type; a new
    // provider per call.
    bool workoutSupportsDistance(const XJWorkout& workout) const;
    bool workoutSupportsPace(const XJWorkout& workout) const;
    // Present under the key, a quantity, and not zero.
    bool nonZeroMetadataExistsInWorkoutWithKey(const XJWorkout& workout, const std::string& key) const;
    bool workoutHasElevationData(const XJWorkout& workout) const;
    bool workoutHasAveragePower(const XJWorkout& workout) const;
    bool workoutHasStepCount(const XJWorkout& workout) const;
    bool workoutHasAverageCadence(const XJWorkout& workout) const;
    // A zero count counts.
    bool workoutHasFlightsClimbed(const XJWorkout& workout) const;

    // The day view's goal sentence, or the list's date, type and goal; nil for other contexts.
    UXAttributedStringRef formattedDescriptionForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    // The goal sentence; on the detail screen the completion or the open goal.
    UXAttributedStringRef formattedGoalForWorkoutContext(const XJWorkout& workout, const std::string& context) const;

    UXAttributedStringRef formattedDateForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedTypeForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedSwimmingStrokeTypeForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    // One line per stroke style, smallest distance first; empty for none.
    UXAttributedStringRef formattedDistanceByStrokeStyleIsPoolSwimContext(const std::map<int64_t, XJQuantityRef>& distances,
                                                                         bool isPoolSwim, const std::string& context) const;
    UXAttributedStringRef formattedTimeRangeForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    // "––" below 1 beat per minute.
    UXAttributedStringRef formattedHeartRateContext(double beatsPerMinute, const std::string& context) const;
    UXAttributedStringRef formattedEnergyBurnContext(const XJQuantityRef& energy, const std::string& context) const;
    UXAttributedStringRef formattedActiveEnergyForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedBasalEnergyForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedTotalEnergyForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedFlightsClimbedForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedDurationForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedDistanceForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedPoolLengthForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    // A zero elevation is still formatted.
    UXAttributedStringRef formattedElevationGainForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedAverageCadenceForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedStepCountForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedAveragePowerForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedPaceOrSpeedForWorkoutContext(const XJWorkout& workout, const std::string& context) const;
    UXAttributedStringRef formattedLapCountForWorkoutContext(const XJWorkout& workout, const std::string& context) const;

    // ---- ring icon, weather and place

    // The goal ring at the context's size; an open goal is the gradient
    // circle except in the day view and a friend's list.
    UXImageRef _ringImageForWorkoutContext(const XJWorkout& workout, const QYWorkoutDisplayContextRef& context) const;
    // Both answer before they return: the ring image, and the equipment
    // maker's icon at the context's gym icon width (the ring without one).
    using IconCompletion = std::function<void(UXImageRef icon)>;
    void _fetchRingImageForWorkoutContextCompletion(const XJWorkout& workout, const QYWorkoutDisplayContextRef& context,
                                                    const IconCompletion& completion) const;
    void _fetchIconForConnectedGymWorkoutContextCompletion(const XJWorkout& workout, const std::string& context,
                                                           const IconCompletion& completion) const;
    // The icon beside a workout: the gym equipment maker's (at once), the goal
    // ring for the health app's own watch workouts (at once), else the icon
    // cache's answer for the health app (its phone workouts) or the recording
    // app (its watch icon for watch workouts, its phone icon otherwise).
    void fetchIconImageForWorkoutContextCompletion(const XJWorkout& workout, const std::string& context,
                                                   IconCompletion completion) const;
    void _fetchIconForFirstPartyWorkoutContextCompletion(const XJWorkout& workout, const std::string& context,
                                                         IconCompletion completion) const;
    void _fetchIconForThirdPartyWorkoutContextCompletion(const XJWorkout& workout, const std::string& context,
                                                         IconCompletion completion) const;
    void _fetchWatchIconForWorkoutContextCompletion(const XJWorkout& workout, const QYWorkoutDisplayContextRef& context,
                                                    IconCompletion completion) const;
    void _fetchPhoneIconForWorkoutContextCompletion(const XJWorkout& workout, const QYWorkoutDisplayContextRef& context,
                                                    IconCompletion completion) const;
    // The weather icon code: 44 without a condition, 3200 for a code outside
    // its scale; conditions with a day and a night form take the day by
    // workoutWasInDayTime.
    int64_t weatherConditionForWorkout(const XJWorkout& workout) const;
    XJQuantityRef weatherTemperatureForWorkout(const XJWorkout& workout) const;
    XJQuantityRef weatherHumidityForWorkout(const XJWorkout& workout) const;
    // Nil for a missing or unknown zone name.
    std::shared_ptr<KQTimeZone> timeZoneForWorkout(const XJWorkout& workout) const;
    // The daytime flag, else a start hour of 6 to 18 in the workout's zone.
    bool workoutWasInDayTime(const XJWorkout& workout) const;
    // Needs both coordinates.
    std::shared_ptr<KQLocation> locationForWorkout(const XJWorkout& workout) const;
    // The demonstration route of the app's coordinate file, spread evenly
    // over the workout; empty when the file is missing or unreadable.
    std::vector<std::shared_ptr<KQLocation>> fakeLocationDataForWorkout(const XJWorkout& workout) const;

    // ---- gym icon and share values

    // The equipment maker has an icon at the detail screen's gym icon width.
    bool hasConnectedGymVendorIconForWorkout(const XJWorkout& workout) const;
    UXImageRef shareImageForWorkout(const XJWorkout& workout) const;
    // The share sentence around the distance and upper-case unit, or the
    // duration where the workout has no distance.
    std::string shareTextForWorkout(const XJWorkout& workout) const;

    // The distance text and its unit text, also for the share text.
    void _formattedDistanceStringForWorkoutDistanceStringUnitString(const XJWorkout& workout, std::string* distance,
                                                                   std::string* unit) const;
    UXAttributedStringRef _formattedDateForDetailWithWorkout(const XJWorkout& workout) const;
    UXAttributedStringRef _formattedDateForListViewWithWorkout(const XJWorkout& workout) const;
    UXAttributedStringRef _formattedDescriptionForDayViewWithWorkout(const XJWorkout& workout) const;
    UXAttributedStringRef _formattedDescriptionForListViewWithWorkout(const XJWorkout& workout) const;
    UXAttributedStringRef _formattedGoalForDetailViewWithWorkout(const XJWorkout& workout) const;

protected:
    QYWorkoutFormattingManager() = default;

private:
    std::shared_ptr<KVUIFormattingManager> formatting_;
    std::shared_ptr<QYWorkoutDataCalculator> calculator_;
    bool fakeData_ = false;
};
