#include <cmath>
#include <map>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"

#include "fitness/workout-model/QYIconCache.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/workout-model/RingViewFactory.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/kits/healthinterface/XJUIConnectedGymIconUtilties.h"
#include "platform/core/KQFormat.h"
#include "platform/plist/KQJSON.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

// Without a numeric condition the answer is 44, which is also the code of a recorded condition 0,
// so the two look alike to the caller. 3200 marks a condition that is recorded but has no entry in
// its table.
constexpr int64_t kNoCondition = 44;
constexpr int64_t kUnknownCondition = 3200;
constexpr int64_t kFakeCondition = 34;

// The icon code of a condition; a day code with a night form is one higher than it.
struct Code {
    int64_t day;
    bool hasNight = false;
};

// The private and public keys number the same weather differently: 27 means code 6 here but code 0
// in the public table. A number must therefore be looked up in the table of the key it came from.
// Several conditions may share a code, as 15 and 16 share 14.
const std::map<int64_t, Code>& privateCodes() {
    static const std::map<int64_t, Code> codes = {
        {39, {0}},  {37, {1}},  {38, {2}},  {36, {3}},  {35, {4}},  {26, {5}},  {27, {6}},        {28, {7}},
        {23, {8}},  {29, {9}},  {24, {10}}, {31, {11}}, {17, {13}}, {15, {14}}, {16, {14}},       {19, {15}},
        {18, {16}}, {21, {17}}, {22, {18}}, {11, {19}}, {6, {20}},  {7, {21}},  {10, {22}},       {9, {23}},
        {8, {24}},  {13, {25}}, {5, {26}},  {4, {28, true}},        {3, {30, true}}, {1, {32, true}}, {2, {34, true}},
        {25, {35}}, {12, {36}}, {33, {37}}, {34, {38}}, {14, {41}}, {30, {41}}, {20, {42}},       {0, {44}},
        {32, {47}}};
    return codes;
}

// As in the private table, conditions 1 to 4 are the ones with a night form; a new entry without
// the flag shows the same code day and night.
const std::map<int64_t, Code>& publicCodes() {
    static const std::map<int64_t, Code> codes = {
        {27, {0}},  {25, {1}},  {26, {2}},  {24, {4}},  {18, {5}},  {19, {6}},  {20, {7}},  {15, {8}},
        {21, {9}},  {16, {10}}, {23, {11}}, {12, {16}}, {13, {17}}, {14, {18}}, {11, {19}}, {6, {20}},
        {7, {21}},  {10, {22}}, {9, {23}},  {8, {24}},  {5, {26}},  {4, {28, true}}, {3, {30, true}}, {1, {32, true}},
        {2, {34, true}}, {17, {35}}, {0, {44}}, {22, {45}}};
    return codes;
}

// A value of another type counts as absent, so a condition stored as text is passed over like a
// missing one.
std::optional<double> number(const XJWorkout& workout, const char* key) {
    KQValue value = workout.metadata().objectForKey(std::string(key));
    if (!value.isNumber()) return std::nullopt;
    return value.doubleValue();
}

}  // namespace

UXImageRef QYWorkoutFormattingManager::_ringImageForWorkoutContext(const XJWorkout& workout,
                                                                   const QYWorkoutDisplayContextRef& context) const {
    if (!context) return nullptr;
    int64_t goalType = kvui_goalType(workout);
    // Contexts are compared by pointer, which works because each is a single shared object. A
    // workout without a goal gets the plain gradient circle except in these two contexts, where
    // the ring is drawn. The last test may be the first request for the friend context, which has
    // to come from the main thread.
    if (goalType == 0 && context != QYWorkoutDisplayContext::_dayViewDisplayContext() &&
        context != QYWorkoutDisplayContext::_friendDetailDisplayContext())
        return KVUICircularWorkoutGradientImage(context->ringDiameter());
    return RingViewFactory::sharedFactory()->workoutRingWithPercentColorsDiameterThickness(
        kvui_completionFactor(workout), KVUIMetricColors::metricColorsForGoalType(goalType), context->ringDiameter(),
        context->ringThickness());
}

int64_t QYWorkoutFormattingManager::weatherConditionForWorkout(const XJWorkout& workout) const {
    if (fakeData_) return kFakeCondition;
    bool day = workoutWasInDayTime(workout);
    const std::map<int64_t, Code>* table = nullptr;
    // The private key wins. The public one is read just when the private one holds no number; a
    // private number with no entry in the table gives 3200 and is not tried again as a public one.
    std::optional<double> condition = number(workout, _XJPrivateMetadataKeyWeatherCondition);
    if (condition) {
        table = &privateCodes();
    } else if ((condition = number(workout, XJMetadataKeyWeatherCondition))) {
        table = &publicCodes();
    } else {
        return kNoCondition;
    }
    // Without this test the cast below would cut 4.9 to 4 and pass it off as condition 4. NaN ends
    // here too, being unequal to itself.
    if (*condition != std::trunc(*condition)) return kUnknownCondition;
    auto found = table->find(int64_t(*condition));
    if (found == table->end()) return kUnknownCondition;
    const Code& code = found->second;
    // Condition 4 has day code 28, so at night it gives 27. Condition 0 has no night form and
    // stays 44.
    return code.hasNight && !day ? code.day - 1 : code.day;
}

XJQuantityRef QYWorkoutFormattingManager::weatherTemperatureForWorkout(const XJWorkout& workout) const {
    if (fakeData_) return XJQuantity::quantityWithUnitDoubleValue(XJUnit::degreeFahrenheitUnit(), 72);
    return kvui_metadataQuantity(workout, XJMetadataKeyWeatherTemperature);
}

XJQuantityRef QYWorkoutFormattingManager::weatherHumidityForWorkout(const XJWorkout& workout) const {
    // The percent unit counts in fractions: 0.23 is 23 %.
    if (fakeData_) return XJQuantity::quantityWithUnitDoubleValue(XJUnit::percentUnit(), 0.23);
    return kvui_metadataQuantity(workout, XJMetadataKeyWeatherHumidity);
}

std::shared_ptr<KQTimeZone> QYWorkoutFormattingManager::timeZoneForWorkout(const XJWorkout& workout) const {
    if (fakeData_) return KQTimeZone::systemTimeZone();
    KQValue name = workout.metadata().objectForKey(std::string(XJMetadataKeyTimeZone));
    // A missing, non-text or empty name gives null, which workoutWasInDayTime passes on to the
    // calendar as it is.
    if (!name.isString() || name.stringValue().empty()) return nullptr;
    return KQTimeZone::timeZoneWithName(name.stringValue());
}

// The recorded flag decides if there is one; otherwise the hour of the start does, in the
// workout's time zone. Both ends are included and minutes are ignored: 6:00 and 18:59 are day,
// 5:59 and 19:00 are night. A workout begun at 18:50 counts as day however long it lasts.
bool QYWorkoutFormattingManager::workoutWasInDayTime(const XJWorkout& workout) const {
    KQValue flag = workout.metadata().objectForKey(std::string(_XJPrivateMetadataKeyWorkoutDaytime));
    if (flag.isNumber()) return flag.boolValue();
    auto calendar = KQGregorianCalendar::calendarWithTimeZone(timeZoneForWorkout(workout));
    auto hour = calendar->componentsFromDate(KQCalendarUnitHour, workout.startDate()).hour;
    return hour && *hour >= 6 && *hour <= 18;
}

std::shared_ptr<KQLocation> QYWorkoutFormattingManager::locationForWorkout(const XJWorkout& workout) const {
    auto latitude = number(workout, _XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude);
    auto longitude = number(workout, _XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude);
    if (!latitude || !longitude) return nullptr;
    // The date is the moment of this call, not that of the workout, so two calls give locations
    // with different dates.
    return KQLocation::initWithCoordinate({*latitude, *longitude}, 0, 0, 0, KQDate::now());
}

// Spreads the points of a bundled JSON file evenly over the workout's time. A missing, unreadable,
// wrongly shaped or empty file gives an empty route.
std::vector<std::shared_ptr<KQLocation>> QYWorkoutFormattingManager::fakeLocationDataForWorkout(const XJWorkout& workout) const {
    std::vector<std::shared_ptr<KQLocation>> route;
    auto bundle = KQBundle::mainBundle();
    auto path = bundle ? bundle->pathForResource("CityRunFakedLocationCoordinates", "json") : std::nullopt;
    if (!path) return route;
    auto data = KQFileManager::defaultManager()->contentsAtPath(*path);
    if (!data) return route;
    KQValue parsed = KQJSON::valueWithData(*data);
    if (!parsed.isArray()) return route;
    KQArray points = parsed.arrayValue();
    if (points.empty()) return route;
    // The empty list has been turned away above, so the divisor is at least 1. A workout of 600 s
    // with 100 points gets one each 6 s; the last falls at 594 s, not at the end.
    double interval = workout.endDate().timeIntervalSinceDate(workout.startDate()) / double(points.count());
    for (size_t i = 0; i < points.count(); ++i) {
        KQValue point = points[i];
        if (!point.isArray()) continue;
        KQArray numbers = point.arrayValue();
        // The first and last elements are taken as latitude and longitude, with anything between
        // them ignored. A skipped point leaves a gap and does not shift the rest, because times
        // come from the index: at 6 s a step, point 3 stays at 18 s even if point 2 is dropped.
        if (numbers.empty() || !numbers[0].isNumber() || !numbers.lastObject().isNumber()) continue;
        route.push_back(KQLocation::initWithCoordinate({numbers[0].doubleValue(), numbers.lastObject().doubleValue()}, 0, 0, 0,
                                                       workout.startDate().dateByAddingTimeInterval(double(i) * interval)));
    }
    return route;
}

bool QYWorkoutFormattingManager::hasConnectedGymVendorIconForWorkout(const XJWorkout& workout) const {
    return XJUIConnectedGymIconUtilties::iconForConnectedGymDevicePreferredIconWidth(
               workout.device(), QYWorkoutDisplayContext::_workoutDetailDisplayContext()->rigwellIconWidth()) != nullptr;
}

UXImageRef QYWorkoutFormattingManager::shareImageForWorkout(const XJWorkout& workout) const { return WorkoutShareImage(workout); }

std::string QYWorkoutFormattingManager::shareTextForWorkout(const XJWorkout& workout) const {
    std::string value;
    // A workout that supports distance shares it with the unit in capitals, such as "5.00 KM" from
    // "5.00" and "km"; others share their duration.
    if (workoutSupportsDistance(workout)) {
        std::string distance, unit;
        _formattedDistanceStringForWorkoutDistanceStringUnitString(workout, &distance, &unit);
        value = KQFormat("%@ %@", distance, KQLocalizedUppercaseString(unit));
    } else {
        value = formatting_->stringWithDurationDurationFormat(workout.duration(), 4);
    }
    return formatting_->localizedShareTextWithWorkoutShareValue(workout, value);
}

void QYWorkoutFormattingManager::_fetchRingImageForWorkoutContextCompletion(const XJWorkout& workout,
                                                                            const QYWorkoutDisplayContextRef& context,
                                                                            const IconCompletion& completion) const {
    if (completion) completion(_ringImageForWorkoutContext(workout, context));
}

void QYWorkoutFormattingManager::_fetchIconForConnectedGymWorkoutContextCompletion(const XJWorkout& workout,
                                                                                   const std::string& name,
                                                                                   const IconCompletion& completion) const {
    if (!completion) return;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    auto icon = XJUIConnectedGymIconUtilties::iconForConnectedGymDevicePreferredIconWidth(workout.device(), context->rigwellIconWidth());
    // With no vendor icon the workout's own ring is drawn in the same context, so a gym workout
    // still gets an answer.
    if (icon) completion(icon);
    else _fetchRingImageForWorkoutContextCompletion(workout, context, completion);
}

namespace {

constexpr const char kHealthAppBundleID[] = "com.orvane.Rivora";

void fetchPhoneIcon(const std::string& bundleID, const QYWorkoutDisplayContextRef& context,
                    QYWorkoutFormattingManager::IconCompletion completion) {
    auto parameters = QYPhoneIconParameters::init();
    parameters->setBundleID(bundleID);
    parameters->setPreferredBazaroIconWidth(context->appIconWidth());
    parameters->setAppIconFormat(2);
    // The lambda holds its own copy of the completion, which must outlive this call. The error is
    // dropped, so the caller learns of a failure just through the icon it gets. The completion is
    // called without a test; the public entry point has already turned away an empty one.
    QYIconCache::fetchPhoneIconWithParametersCompletion(parameters, [completion](UXImageRef icon, KQErrorRef) { completion(icon); });
}

std::string sourceBundleID(const XJWorkout& workout) {
    const auto& source = workout.sourceRevision().source;
    return source ? source->bundleIdentifier() : std::string();
}

}  // namespace

void QYWorkoutFormattingManager::fetchIconImageForWorkoutContextCompletion(const XJWorkout& workout, const std::string& context,
                                                                           IconCompletion completion) const {
    if (!completion) return;
    // The gym test comes first, so a gym workout gets the vendor icon even if its source is
    // first-party.
    if (kvui_isConnectedGymWorkout(workout)) return _fetchIconForConnectedGymWorkoutContextCompletion(workout, context, completion);
    const auto& source = workout.sourceRevision().source;
    // A workout without a source falls through to the third-party path, where its bundle ID is
    // empty.
    if (source && source->_hasFirstPartyBundleID())
        return _fetchIconForFirstPartyWorkoutContextCompletion(workout, context, std::move(completion));
    _fetchIconForThirdPartyWorkoutContextCompletion(workout, context, std::move(completion));
}

void QYWorkoutFormattingManager::_fetchIconForFirstPartyWorkoutContextCompletion(const XJWorkout& workout, const std::string& name,
                                                                                 IconCompletion completion) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    const auto& source = workout.sourceRevision().source;
    // Either sign of a watch is enough for a drawn ring. Other first-party workouts get the icon
    // of the fixed bundle ID above, not that of their own source.
    if ((source && source->_isOrvaneWatch()) || workout._isWatchWorkout())
        return _fetchRingImageForWorkoutContextCompletion(workout, context, completion);
    fetchPhoneIcon(kHealthAppBundleID, context, std::move(completion));
}

void QYWorkoutFormattingManager::_fetchIconForThirdPartyWorkoutContextCompletion(const XJWorkout& workout, const std::string& name,
                                                                                 IconCompletion completion) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    if (workout._isWatchWorkout()) _fetchWatchIconForWorkoutContextCompletion(workout, context, std::move(completion));
    else _fetchPhoneIconForWorkoutContextCompletion(workout, context, std::move(completion));
}

void QYWorkoutFormattingManager::_fetchWatchIconForWorkoutContextCompletion(const XJWorkout& workout,
                                                                            const QYWorkoutDisplayContextRef& context,
                                                                            IconCompletion completion) const {
    auto parameters = QYWatchIconParameters::init();
    parameters->setBundleID(sourceBundleID(workout));
    // appIconWidth is already in pixels, so it is passed on without another scaling.
    parameters->setPreferredBazaroIconWidth(context->appIconWidth());
    parameters->setIconVariant2x(50);
    parameters->setIconVariant3x(50);
    QYIconCache::fetchWatchIconWithParametersCompletion(parameters, [completion](UXImageRef icon, KQErrorRef) { completion(icon); });
}

void QYWorkoutFormattingManager::_fetchPhoneIconForWorkoutContextCompletion(const XJWorkout& workout,
                                                                            const QYWorkoutDisplayContextRef& context,
                                                                            IconCompletion completion) const {
    // Uses the source's own bundle ID, unlike the first-party path, which passes the fixed one to
    // the same helper.
    fetchPhoneIcon(sourceBundleID(workout), context, std::move(completion));
}
