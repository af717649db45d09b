/*
 * Keeps workout settings, unit preferences and display formatting on top of one process-wide State
 * guarded by a single mutex. Settings managers, unit managers and the free functions read or
 * change that state, so separate instances see the same metrics and units. Formatting managers ask
 * their unit manager for the user's unit, convert the value and build the text, and most of their
 * methods first log the call through record(). The KVUITesting functions set the state directly
 * and read the log back. The mutex isn't recursive, so code holding it must not call record() or
 * another method that locks.
 */
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHeartSettings.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

// The framework's fixed metric order (the workout settings numbering).
const std::vector<uint64_t> kAllMetrics{1, 2, 3, 4, 5, 7, 8, 9, 10, 14, 15, 16};
// Starting list for a type that has no entry yet. Each value also has to be in kAllMetrics,
// because setEnabledForMetricTypeDidChange ignores a metric outside that list and so could not
// switch it off.
const std::vector<uint64_t> kDefaultEnabled{1, 2, 3, 5};

using TypeKey = std::tuple<uint64_t, bool, int64_t>;

// Holds the preferences as unit strings and optionals, where an absent entry means "use the
// default" and not "no unit". Every field except the mutex is read and written with the mutex
// held.
struct State {
    std::mutex mutex;
    bool wheelchair = false;
    bool gleven = true;
    bool elevation = true;
    // May be empty: localizationKeyForEnergyBaseKey then returns no key, while the goal texts fall
    // back to "KCAL". It also picks the energy unit as long as energyUnit is unset.
    std::optional<std::string> energySuffix = std::string("KCAL");
    // Filled lazily by enabledList(), so a missing key stands for kDefaultEnabled and not for an
    // empty list. The order inside each vector is the user's order.
    std::map<TypeKey, std::vector<uint64_t>> enabled;
    std::map<KVUIDistanceType, std::string> distanceUnits;
    std::optional<std::string> energyUnit;
    std::optional<std::string> elevationUnit;
    // Grows with each record() call and is emptied only by clear().
    std::vector<KVUITesting::FormattingCall> calls;
    std::optional<uint32_t> seed;
    uint64_t seedGeneration = 0;  // each setting starts the sequence again
    int paceMigrations = 0;

    // Must run with the mutex held. The values repeat the member initializers above, so a changed
    // default has to be changed in both places. seedGeneration is left alone on purpose of its
    // use: a seed set after a reset still gets a number not handed out before, even if the seed
    // value is the same.
    void clear() {
        distanceUnits.clear();
        energyUnit.reset();
        elevationUnit.reset();
        calls.clear();
        seed.reset();
        wheelchair = false;
        gleven = true;
        elevation = true;
        energySuffix = std::string("KCAL");
        enabled.clear();
        paceMigrations = 0;
    }
};

// Built on first use, and the language makes that initialization thread-safe. The object is never
// deleted, so it stays usable while other static objects are being destroyed. The reset hook is
// added inside the initializer so that it is registered once, and only if the state is used at
// all.
State& state() {
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([] { KVUITesting::reset(); });
        return made;
    }();
    return *s;
}

// These three values are the identity of an activity type, both for isEqual() and for the enabled
// lists. Two separately created but equal types therefore share one list.
TypeKey keyOf(const KVUIWorkoutActivityType& type) {
    return {type.identifier(), type.isIndoor(), type.swimmingLocationType()};
}

// Callers hold the lock.
std::vector<uint64_t>& enabledList(State& s, const TypeKey& key) {
    // Inserts the defaults on a miss, so even a plain read can change the map and needs the lock.
    // The reference points into a map node: adding other keys leaves it valid, but clear()
    // doesn't, so it must not be kept after the lock is released.
    auto it = s.enabled.find(key);
    if (it == s.enabled.end()) it = s.enabled.emplace(key, kDefaultEnabled).first;
    return it->second;
}

bool contains(const std::vector<uint64_t>& list, uint64_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Plain row for the type tables below; makeTypes() turns each row into a shared object and keeps
// the row order.
struct NamedType {
    uint64_t identifier;
    bool indoor;
    KVUISwimmingLocationType location;
};

std::vector<std::shared_ptr<KVUIWorkoutActivityType>> makeTypes(const std::vector<NamedType>& list) {
    std::vector<std::shared_ptr<KVUIWorkoutActivityType>> out;
    for (const auto& t : list) out.push_back(KVUIWorkoutActivityType::initWithIdentifier(t.identifier, t.indoor, t.location));
    return out;
}

// Takes the lock itself, so callers must not hold it. The formatting methods call it before they
// ask the unit manager for anything, and the lock is free again by then.
void record(std::string name, std::vector<std::string> arguments) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back({std::move(name), std::move(arguments)});
}

// "%g" keeps six significant digits and drops trailing zeros: 5.0 gives "5", 26.2 gives "26.2" and
// 1234567 gives "1.23457e+06". The goal text uses it as well as the call log, so a change here
// shows up in both.
std::string num(double v) { return KQFormat("%g", v); }

// Stands in wherever distanceUnits has no entry. The setter compares against it too, so choosing
// the default unit explicitly doesn't count as a change.
std::string defaultDistanceUnit(KVUIDistanceType type) { return type == KVUIDistanceType::Swimming ? "yd" : "mi"; }

}  // namespace

// Reads seed and generation under one lock so that they belong together. A caller can compare the
// generation with the one it saw last to notice that the same seed was set again and that the
// sequence has to restart. No value means that no seed is set.
std::optional<std::pair<uint32_t, uint64_t>> kq_detail_KVUIRandomSeed() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.seed) return std::nullopt;
    return std::make_pair(*s.seed, s.seedGeneration);
}

std::shared_ptr<KQBundle> KVUIBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(KVUIBundlePath)); }

std::shared_ptr<KQBundle> KVUIAssetsBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(KVUIAssetsBundlePath)); }

std::shared_ptr<KVUIWorkoutActivityType> KVUIWorkoutActivityType::initWithIdentifier(uint64_t identifier, bool indoor,
                                                                                     KVUISwimmingLocationType location) {
    auto type = std::shared_ptr<KVUIWorkoutActivityType>(new KVUIWorkoutActivityType());
    type->identifier_ = identifier;
    type->indoor_ = indoor;
    type->location_ = location;
    return type;
}

// The order of the inserts is the order of the returned list, which is why the wheelchair checks
// are spread out and not gathered in one block. Without a wheelchair the list has 15 types; with
// one, outdoor and indoor walking and running and the hiking entry drop out, which leaves 10. The
// wheelchair paces are not added here but come from wheelchairActivityTypes().
std::vector<std::shared_ptr<KVUIWorkoutActivityType>> KVUIWorkoutActivityType::supportedActivityTypesWithIsWheelchairUser(
    bool wheelchair) {
    using namespace KVUIActivityIdentifier;
    constexpr auto none = KVUISwimmingLocationType::Unknown;
    std::vector<NamedType> list;
    if (!wheelchair) list.insert(list.end(), {{Walking, false, none}, {Running, false, none}});
    list.insert(list.end(), {{Cycling, false, none}, {Elliptical, true, none}, {Rowing, true, none},
                             {StairClimbing, true, none}, {HighIntensityIntervalTraining, false, none}});
    if (!wheelchair) list.push_back({Hiking, false, none});
    // Swimming appears twice with the same identifier, and only the location tells the entries
    // apart. Since the location is part of keyOf(), pool and open water have separate metric
    // lists.
    list.insert(list.end(), {{Yoga, false, none}, {Swimming, false, KVUISwimmingLocationType::Pool},
                             {Swimming, false, KVUISwimmingLocationType::OpenWater}});
    if (!wheelchair) list.insert(list.end(), {{Walking, true, none}, {Running, true, none}});
    list.insert(list.end(), {{Cycling, true, none}, {Other, false, none}});
    return makeTypes(list);
}

// Four entries: the two paces outdoors, then the same two indoors.
std::vector<std::shared_ptr<KVUIWorkoutActivityType>> KVUIWorkoutActivityType::wheelchairActivityTypes() {
    using namespace KVUIActivityIdentifier;
    constexpr auto none = KVUISwimmingLocationType::Unknown;
    return makeTypes({{WheelchairWalkPace, false, none}, {WheelchairRunPace, false, none},
                      {WheelchairWalkPace, true, none}, {WheelchairRunPace, true, none}});
}

bool KVUIWorkoutActivityType::isEqual(const KQObject& other) const {
    // The cast yields null for an object of another class, which then compares as unequal.
    auto* type = dynamic_cast<const KVUIWorkoutActivityType*>(&other);
    return type && keyOf(*type) == keyOf(*this);
}

std::string KVUIWorkoutActivityType::description() const {
    return KQFormat("<KVUIWorkoutActivityType %llu%s location %lld>", static_cast<unsigned long long>(identifier_),
                    indoor_ ? " indoor" : "", static_cast<long long>(location_));
}

// Builds a key such as "ACTIVITY_<identifier>_INDOOR" and looks it up in the bundle's
// "Localizable" table. With no bundle the key itself is returned, so the caller still gets a
// non-empty text.
std::string KVUILocalizedNameForActivityType(uint64_t identifier, int64_t swimmingLocationType, bool indoor) {
    std::string key = "ACTIVITY_" + std::to_string(identifier);
    // Swimming is told apart by location and the indoor flag is ignored for it. A location that is
    // neither pool nor open water gets no suffix.
    if (identifier == KVUIActivityIdentifier::Swimming) {
        if (swimmingLocationType == int64_t(KVUISwimmingLocationType::Pool)) key += "_POOL";
        else if (swimmingLocationType == int64_t(KVUISwimmingLocationType::OpenWater)) key += "_OPEN_WATER";
    } else if (indoor) {
        key += "_INDOOR";
    }
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

// The manager keeps only the type. Its lists live in the shared state, so managers made for equal
// types see each other's changes at once.
std::shared_ptr<KVUIWorkoutSettingsManager> KVUIWorkoutSettingsManager::initWithWorkoutActivityType(
    const std::shared_ptr<KVUIWorkoutActivityType>& type) {
    auto manager = std::shared_ptr<KVUIWorkoutSettingsManager>(new KVUIWorkoutSettingsManager());
    // A null type becomes an outdoor Other type, so the methods below can dereference type_
    // without a check.
    manager->type_ = type ? type : KVUIWorkoutActivityType::initWithIdentifier(KVUIActivityIdentifier::Other);
    return manager;
}

// Returns a copy made under the lock, in the user's order; later changes don't reach it.
std::vector<uint64_t> KVUIWorkoutSettingsManager::orderedEnabledMetrics() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return enabledList(s, keyOf(*type_));
}

// The complement of the enabled list, in the fixed order of kAllMetrics and not in the order in
// which metrics were switched off. With the defaults 1, 2, 3, 5 it gives 4, 7, 8, 9, 10, 14, 15,
// 16.
std::vector<uint64_t> KVUIWorkoutSettingsManager::orderedDisabledMetrics() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto& enabled = enabledList(s, keyOf(*type_));
    std::vector<uint64_t> out;
    for (uint64_t metric : kAllMetrics)
        if (!contains(enabled, metric)) out.push_back(metric);
    return out;
}

bool KVUIWorkoutSettingsManager::isMetricEnabled(uint64_t metricType) const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return contains(enabledList(s, keyOf(*type_)), metricType);
}

void KVUIWorkoutSettingsManager::setEnabledForMetricTypeDidChange(bool enabled, uint64_t metricType, bool* didChange) {
    bool changed = false;
    // A metric outside the fixed list is ignored and reported as unchanged. This keeps values out
    // of the enabled list that orderedDisabledMetrics() could never show again once they were
    // switched off.
    if (contains(kAllMetrics, metricType)) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        auto& list = enabledList(s, keyOf(*type_));
        bool now = contains(list, metricType);
        if (enabled && !now) {
            // A newly enabled metric goes to the end: enabling 4 on 1, 2, 3, 5 gives 1, 2, 3, 5,
            // 4. The check for presence before it keeps duplicates out.
            list.push_back(metricType);
            changed = true;
        } else if (!enabled && now) {
            list.erase(std::find(list.begin(), list.end(), metricType));
            changed = true;
        }
    }
    // Written in every case, also for an unknown metric, so the caller needn't set the flag
    // beforehand. A null pointer means the caller doesn't want the answer.
    if (didChange) *didChange = changed;
}

void KVUIWorkoutSettingsManager::moveMetricTypeToEnabledIndex(uint64_t metricType, uint64_t index) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto& list = enabledList(s, keyOf(*type_));
    auto it = std::find(list.begin(), list.end(), metricType);
    // Only enabled metrics can be moved; one that is disabled or unknown leaves the list as it is.
    if (it == list.end()) return;
    list.erase(it);
    // The index refers to the list after the removal. Moving 1 to index 2 in 1, 2, 3, 5 first
    // leaves 2, 3, 5 and then gives 2, 3, 1, 5. An index past the end is cut to the size, so the
    // metric lands last.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(index, list.size())), metricType);
}

// Counts the disabled metrics that come before this one in the fixed order, which matches its
// position in orderedDisabledMetrics(). With the defaults, metric 7 gets 1, because only 4 is
// disabled before it. An enabled metric gets the place it would take if it were switched off, and
// an unknown one gets the number of disabled metrics.
uint64_t KVUIWorkoutSettingsManager::disabledIndexForMetricType(uint64_t metricType) const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto& enabled = enabledList(s, keyOf(*type_));
    uint64_t index = 0;
    for (uint64_t metric : kAllMetrics) {
        if (metric == metricType) break;
        if (!contains(enabled, metric)) ++index;
    }
    return index;
}

std::shared_ptr<KVUIModel> KVUIModel::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto model = std::shared_ptr<KVUIModel>(new KVUIModel());
    model->store_ = std::move(store);
    return model;
}

std::string KVUILocalizedNameForIndoorAgnosticActivityType(uint64_t identifier) {
    auto bundle = KVUIBundle();
    std::string key = "ACTIVITY_AGNOSTIC_" + std::to_string(identifier);
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

// Stroke names come from the table "Localizable-Wispel" and not from "Localizable" like the
// activity names. Without a bundle the key is returned.
std::string KVUILocalizedNameForStrokeStyle(int64_t strokeStyle) {
    auto bundle = KVUIBundle();
    std::string key = "STROKE_STYLE_" + std::to_string(strokeStyle);
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable-Wispel") : key;
}

// The answer comes from the shared state and doesn't depend on the store a model was made with.
bool KVUIModel::isWheelchairUser() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.wheelchair;
}

// This flag belongs to the heart settings and not to State, so State::clear() doesn't touch it.
bool KVUIIsHeartRateEnabled() { return XJHeartSettingsUtilities::isHeartRateEnabled(); }

bool KVUIDeviceMeetsMinimumOSVersionGleven() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.gleven;
}

bool KVUIDeviceSupportsElevationGain() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.elevation;
}

KQ_REGISTER_CLASS(KVUIWorkoutDefaultMetricsProvider)

std::shared_ptr<KVUIWorkoutDefaultMetricsProvider>
KVUIWorkoutDefaultMetricsProvider::initWithMetricsVersionActivityTypeDeviceSupportsElevationMetrics(
    int64_t metricsVersion, const std::shared_ptr<KVUIWorkoutActivityType>& activityType, bool deviceSupportsElevationMetrics) {
    // The activity type and the elevation flag are used only for this log entry; the provider
    // itself keeps just the version.
    record("initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:",
           {std::to_string(metricsVersion), activityType ? activityType->description() : "(null)",
            deviceSupportsElevationMetrics ? "1" : "0"});
    auto provider = std::shared_ptr<KVUIWorkoutDefaultMetricsProvider>(new KVUIWorkoutDefaultMetricsProvider());
    provider->version_ = metricsVersion;
    return provider;
}

bool KVUIWorkoutDefaultMetricsProvider::isMetricTypeSupportedIsMachineWorkoutActivityType(
    uint64_t metricType, bool isMachineWorkout, const std::shared_ptr<KVUIWorkoutActivityType>& activityType) const {
    record("isMetricTypeSupported:isMachineWorkout:activityType:",
           {std::to_string(metricType), isMachineWorkout ? "1" : "0", activityType ? activityType->description() : "(null)"});
    // The log entry above is made even when the answer is no. A null type and every metric other
    // than 1 and 8 are turned down here, so the switch below decides by activity alone.
    if (!activityType || (metricType != 1 && metricType != 8)) return false;
    using namespace KVUIActivityIdentifier;
    switch (activityType->identifier()) {
    case Walking:
    case Running:
    case Hiking:
    case WheelchairWalkPace:
    case WheelchairRunPace:
    case Swimming: return true;
    // Indoors a bike measures no distance of its own.
    case Cycling: return !activityType->isIndoor() || (isMachineWorkout && version_ >= 2);
    case Elliptical:
    case Rowing:
    // These three count only as a machine workout, and only from metrics version 2 on. For
    // example, rowing with version 1 gives false even when isMachineWorkout is set.
    case StairClimbing: return isMachineWorkout && version_ >= 2;
    default: return false;
    }
}

std::shared_ptr<KVUIUnitManager> KVUIUnitManager::initWithHealthStore(const std::shared_ptr<XJHealthStore>& store) {
    auto units = std::shared_ptr<KVUIUnitManager>(new KVUIUnitManager());
    units->store_ = store;
    return units;
}

std::optional<std::string> KVUIUnitManager::energyUnitSuffix() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.energySuffix;
}

// Three steps in order of rank: a unit set explicitly wins, then the suffix decides, and any other
// or missing suffix gives kilocalories. Comparing an empty optional with a string is simply false,
// so no separate check is needed.
std::shared_ptr<const XJUnit> KVUIUnitManager::userActiveEnergyBurnedUnit() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.energyUnit) return XJUnit::unitFromString(*s.energyUnit);
    if (s.energySuffix == "KJ") return XJUnit::unitFromString("kJ");
    if (s.energySuffix == "CALORIES") return XJUnit::largeCalorieUnit();
    return XJUnit::kilocalorieUnit();
}

// Looks the unit up on each call, so a changed preference takes effect in the next formatted text
// without telling the formatting managers.
std::shared_ptr<const XJUnit> KVUIUnitManager::userDistanceUnitForDistanceType(KVUIDistanceType type) const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto found = s.distanceUnits.find(type);
    return XJUnit::unitFromString(found != s.distanceUnits.end() ? found->second : defaultDistanceUnit(type));
}

void KVUIUnitManager::setUserDistanceUnitForDistanceType(std::shared_ptr<const XJUnit> unit, KVUIDistanceType type) {
    if (!unit) return;
    // Filled inside the locked block and used after it. The notification has to go out with the
    // lock released, because an observer that asks for a unit right away would otherwise block on
    // the same mutex.
    bool changed;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        auto found = s.distanceUnits.find(type);
        // Compares with the unit in effect, default included. Setting "mi" for walking while
        // nothing is stored saves the choice but posts nothing, since no displayed value changes.
        std::string before = found != s.distanceUnits.end() ? found->second : defaultDistanceUnit(type);
        changed = before != unit->unitString();
        s.distanceUnits[type] = unit->unitString();
    }
    if (changed) KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification, this);
}

std::shared_ptr<const XJUnit> KVUIUnitManager::userDistanceElevationUnit() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return XJUnit::unitFromString(s.elevationUnit.value_or("ft"));
}

void KVUIUnitManager::setUserDistanceElevationUnit(std::shared_ptr<const XJUnit> unit) {
    if (!unit) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.elevationUnit = unit->unitString();
}

void KVUIUnitManager::setUserActiveEnergyBurnedUnit(std::shared_ptr<const XJUnit> unit) {
    if (!unit) return;
    // Must be read before the block below, since the getter takes the same lock and the new value
    // would overwrite the old one. It also covers a unit derived from the suffix, so that choosing
    // the unit already in effect posts nothing.
    auto before = userActiveEnergyBurnedUnit();
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.energyUnit = unit->unitString();
    }
    if (before->unitString() != unit->unitString())
        KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification, this);
}

// Converts with the unit in effect at the time of the call: with miles set, 1609.344 m gives 1.
// The pace and stroke methods build on this value, so they follow the user's unit too.
double KVUIUnitManager::userDistanceInUserUnitForDistanceInMeters(double meters, KVUIDistanceType type) const {
    return XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), meters)->doubleValueForUnit(*userDistanceUnitForDistanceType(type));
}

std::shared_ptr<KVUIFormattingManager> KVUIFormattingManager::initWithUnitManager(
    const std::shared_ptr<KVUIUnitManager>& units) {
    auto formatting = std::shared_ptr<KVUIFormattingManager>(new KVUIFormattingManager());
    // With no unit manager given, a new one without a health store is used. It reads the same
    // shared preferences, so the texts come out the same, and the methods below can use units_
    // without a check.
    formatting->units_ = units ? units : KVUIUnitManager::initWithHealthStore(nullptr);
    return formatting;
}

// Joins base key and suffix with an underscore: "GOAL" with the suffix KCAL gives "GOAL_KCAL". An
// empty base key or a missing suffix gives no key at all, not half of one.
std::optional<std::string> KVUIFormattingManager::localizationKeyForEnergyBaseKey(const std::string& baseKey) const {
    auto suffix = units_ ? units_->energyUnitSuffix() : std::nullopt;
    if (!suffix || baseKey.empty()) return std::nullopt;
    return baseKey + "_" + *suffix;
}

std::string KVUIFormattingManager::stringWithNumberDecimalPrecision(double number, int64_t precision) {
    record("stringWithNumber:decimalPrecision:", {num(number), std::to_string(precision)});
    double scale = std::pow(10.0, static_cast<double>(std::max<int64_t>(precision, 0)));
    double rounded = std::round(number * scale) / scale;
    std::string text = KQFormat("%.*f", static_cast<int>(std::max<int64_t>(precision, 0)), rounded);
    // Trailing zeros go only when there is a decimal point, or 100 with precision 0 would shrink
    // to "1". With precision 2, 2.50 becomes "2.5", and 3.00 first loses its zeros and then the
    // bare point.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

namespace {
// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and never "0:60". Negative values
// count as 0. 3725 gives "1:02:05", and 125 gives "2:05", or "0:02:05" when hours are forced.
std::string clockText(double seconds, bool alwaysHours) {
    auto total = int64_t(std::llround(std::max(0.0, seconds)));
    int64_t h = total / 3600, m = (total / 60) % 60, sec = total % 60;
    if (h > 0 || alwaysHours) return KQFormat("%lld:%02lld:%02lld", (long long)h, (long long)m, (long long)sec);
    return KQFormat("%lld:%02lld", (long long)m, (long long)sec);
}

// Gives the number of distance units in one split; callers divide a distance by it to get the
// number of splits. Formats not listed give 1, which means a pace per single mile, kilometre or
// other user unit.
double splitLength(int64_t paceFormat) {
    switch (paceFormat) {
    case 2: return 100;
    case 3: return 50;
    case 4: return 25;
    // The swim pace formats are split lengths themselves.
    case 100: return 100;
    case 50: return 50;
    case 25: return 25;
    default: return 1;
    }
}
}  // namespace

std::string KVUIFormattingManager::localizedGoalDescriptionForWorkoutWithValueAppendActivityType(const XJWorkout& workout,
                                                                                                std::string* value,
                                                                                                bool appendActivityType) const {
    record("localizedGoalDescriptionForWorkout:withValue:appendActivityType:", {appendActivityType ? "1" : "0"});
    auto goal = kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutGoal);
    // Gives 0 for a missing goal or unit, or for a goal that doesn't fit the unit, so a conversion
    // between unlike units is never tried.
    auto in = [&](const std::shared_ptr<const XJUnit>& unit) {
        return goal && unit && goal->isCompatibleWithUnit(*unit) ? goal->doubleValueForUnit(*unit) : 0.0;
    };
    std::string part;
    // Without a goal quantity the type isn't asked for and the goal is treated as open. Types
    // other than 1 to 3 also leave part empty and end up as an open goal.
    switch (goal ? kvui_goalType(workout) : 0) {
    case 1: {
        auto unit = units_->userDistanceUnitForDistanceType(KVUIDistanceType::WalkingRunning);
        std::string symbol = unit ? unit->unitString() : "m";
        std::transform(symbol.begin(), symbol.end(), symbol.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        // Goal distances are rounded to one decimal, and num() drops a zero after the point: 3.107
        // with miles gives "3.1 MI" and 5.0 gives "5 MI". The achieved distance further down keeps
        // two decimals.
        part = KQFormat("%@ %@", num(std::round(in(unit) * 10) / 10), symbol);
        break;
    }
    case 2: part = clockText(in(XJUnit::secondUnit()), false); break;
    case 3:
        part = KQFormat("%lld %@", (long long)std::llround(in(units_->userActiveEnergyBurnedUnit())),
                        units_->energyUnitSuffix().value_or("KCAL"));
        break;
    default: break;
    }
    // An open goal tells what the workout did: its distance, else its active energy.
    std::string achieved;
    if (part.empty()) {
        auto unit = units_->userDistanceUnitForDistanceType(KVUIDistanceType::WalkingRunning);
        const auto& distance = workout.totalDistance();
        const auto& energy = workout.totalEnergyBurned();
        const auto kcal = units_->userActiveEnergyBurnedUnit();
        // The test for more than 0 lets a workout with a recorded but empty distance go on to its
        // energy instead of showing "0 MI".
        if (distance && unit && distance->isCompatibleWithUnit(*unit) && distance->doubleValueForUnit(*unit) > 0) {
            std::string symbol = unit->unitString();
            std::transform(symbol.begin(), symbol.end(), symbol.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            achieved = KQFormat("%@ %@", num(std::round(distance->doubleValueForUnit(*unit) * 100) / 100), symbol);
        } else if (energy && kcal && energy->isCompatibleWithUnit(*kcal) && energy->doubleValueForUnit(*kcal) > 0) {
            achieved = KQFormat("%lld %@", (long long)std::llround(energy->doubleValueForUnit(*kcal)),
                                units_->energyUnitSuffix().value_or("KCAL"));
        }
    }
    // The value carries the bare amount without " Goal". It is an empty string when there is
    // neither a goal nor a distance or energy to show, in which case the sentence reads "Open
    // Goal".
    if (value) *value = part.empty() ? achieved : part;
    std::string sentence = !part.empty() ? part + " Goal" : !achieved.empty() ? achieved : std::string("Open Goal");
    if (appendActivityType)
        sentence += ' ' + KVUILocalizedNameForActivityType(uint64_t(workout.workoutActivityType()), kvui_swimmingLocationType(workout),
                                                           kvui_isIndoor(workout));
    return sentence;
}

std::string KVUIFormattingManager::localizedShareTextWithWorkoutShareValue(const XJWorkout& workout, const std::string& shareValue) const {
    record("localizedShareTextWithWorkout:shareValue:", {std::to_string(workout.workoutActivityType()), shareValue});
    return KQFormat("I finished a %@ workout: %@.", KVUILocalizedNameForIndoorAgnosticActivityType(uint64_t(workout.workoutActivityType())),
                    shareValue);
}

// Takes a fraction, not a percentage, and rounds to whole percent: 0.456 gives "46%". Values above
// 1 aren't capped, so 1.2 gives "120%".
std::string KVUIFormattingManager::percentStringWithNumber(double fraction) const {
    record("percentStringWithNumber:", {num(fraction)});
    return KQFormat("%lld%%", (long long)std::llround(fraction * 100));
}

std::string KVUIFormattingManager::stringWithDurationDurationFormat(double seconds, int64_t format) const {
    record("stringWithDuration:durationFormat:", {num(seconds), std::to_string(format)});
    // Format 3 always shows hours, format 4 shows no seconds, and every other format falls through
    // to the plain clock text.
    if (format == 3) return clockText(seconds, true);
    if (format == 4) {
        auto total = int64_t(std::llround(std::max(0.0, seconds)));
        // The limit is checked on the rounded total, so 3599.6 already counts as an hour and gives
        // "1:00". Minutes are cut off, not rounded: 2759 gives "45 min" and 5430 gives "1:30".
        if (total < 3600) return KQFormat("%lld min", (long long)(total / 60));
        return KQFormat("%lld:%02lld", (long long)(total / 3600), (long long)((total / 60) % 60));
    }
    return clockText(seconds, false);
}

std::string KVUIFormattingManager::stringWithDistanceOverDurationPaceFormat(double meters, double seconds, int64_t paceFormat,
                                                                           KVUIDistanceType type) const {
    record("paceStringWithDistance:overDuration:paceFormat:distanceType:",
           {num(meters), num(seconds), std::to_string(paceFormat), std::to_string(int64_t(type))});
    double distance = units_->userDistanceInUserUnitForDistanceInMeters(meters, type) / splitLength(paceFormat);
    // Written as "not greater than" so that NaN is caught along with zero and negative values. It
    // also keeps the division below from dividing by zero.
    if (!(distance > 0) || !(seconds > 0)) return "--";
    // Seconds per split, rounded before the split into minutes so that the seconds part stays
    // below 60. 3 miles in 1500 s give 500, shown as 8'20".
    auto per = int64_t(std::llround(seconds / distance));
    return KQFormat("%lld'%02lld\"", (long long)(per / 60), (long long)(per % 60));
}

std::string KVUIFormattingManager::swimmingPaceStringWithDistanceDurationPaceFormat(double meters, double seconds,
                                                                                   int64_t paceFormat) const {
    record("swimmingPaceStringWithDistance:duration:paceFormat:", {num(meters), num(seconds), std::to_string(paceFormat)});
    double distance = units_->userDistanceInUserUnitForDistanceInMeters(meters, KVUIDistanceType::Swimming) / splitLength(paceFormat);
    if (!(distance > 0) || !(seconds > 0)) return "--";
    // Same calculation as the pace above, but for the swimming unit and shown as a clock. 1000
    // yards in 1200 s with format 2 are ten splits of 100, so the text is "2:00".
    return clockText(seconds / distance, false);
}

// Average strokes per split, not the total. 400 strokes over 1000 yards with format 4 are spread
// over 40 splits of 25, which gives "10". Without a distance there is nothing to divide by and the
// text is "--".
std::string KVUIFormattingManager::strokeCountStringWithStrokesDistancePaceFormat(double strokes, double meters,
                                                                                 int64_t paceFormat) const {
    record("strokeCountStringWithStrokes:distance:paceFormat:", {num(strokes), num(meters), std::to_string(paceFormat)});
    double distance = units_->userDistanceInUserUnitForDistanceInMeters(meters, KVUIDistanceType::Swimming) / splitLength(paceFormat);
    if (!(distance > 0)) return "--";
    return KQFormat("%lld", (long long)std::llround(strokes / distance));
}

std::string KVUIFormattingManager::localizedShortUnitStringForUnit(const std::shared_ptr<const XJUnit>& unit) const {
    record("localizedShortUnitStringForUnit:", {unit ? unit->unitString() : "(null)"});
    if (!unit) return "";
    std::string text = unit->unitString();
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Logged under the name of the method it calls, with the unit already resolved; it makes no entry
// of its own. The active energy variant below does the same.
std::string KVUIFormattingManager::localizedShortUnitStringForDistanceType(KVUIDistanceType type) const {
    return localizedShortUnitStringForUnit(units_->userDistanceUnitForDistanceType(type));
}

std::string KVUIFormattingManager::localizedActiveEnergyUnitString() const {
    return localizedShortUnitStringForUnit(units_->userActiveEnergyBurnedUnit());
}

// Makes no log entry, so the two energy texts that use it only show the entries of their own path.
double KVUIFormattingManager::energyInUserUnitForKilocalories(double kilocalories) const {
    return XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kilocalories)
        ->doubleValueForUnit(*units_->userActiveEnergyBurnedUnit());
}

std::string KVUIFormattingManager::localizedActiveEnergyStringWithKilocalories(double kilocalories) const {
    // The log shows the converted number here, not the kilocalories passed in, because only the
    // inner method records.
    return stringWithNumberDecimalPrecision(energyInUserUnitForKilocalories(kilocalories), 1);
}

std::string KVUIFormattingManager::beatsPerMinuteStringWithBeatsPerMinute(double bpm) const {
    record("beatsPerMinuteStringWithBeatsPerMinute:", {num(bpm)});
    return KQFormat("%lld", (long long)std::llround(bpm));
}

std::string KVUIFormattingManager::heartRateStringWithBeatsPerMinute(double bpm) const {
    // The inner call does both the rounding and the logging, so one call to this method leaves one
    // entry, under the name of the method without the unit.
    return beatsPerMinuteStringWithBeatsPerMinute(bpm) + " BPM";
}

std::string KVUIFormattingManager::localizedNameForActivityType(uint64_t identifier, int64_t swimmingLocationType, bool indoor) const {
    record("localizedNameForActivityType:", {std::to_string(identifier), std::to_string(swimmingLocationType), indoor ? "1" : "0"});
    return KVUILocalizedNameForActivityType(identifier, swimmingLocationType, indoor);
}

std::string KVUIFormattingManager::localizedNameForStrokeStyle(int64_t strokeStyle) const {
    record("localizedNameForStrokeStyle:", {std::to_string(strokeStyle)});
    return KVUILocalizedNameForStrokeStyle(strokeStyle);
}

namespace {
std::string distanceNumber(double meters, const XJUnit& unit, int64_t precision) {
    double value = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), meters)->doubleValueForUnit(unit);
    // Keeps trailing zeros, unlike stringWithNumberDecimalPrecision: 3 with precision 2 stays
    // "3.00". The clamp limits the output to between 0 and 6 decimals whatever the caller passes.
    return KQFormat("%.*f", static_cast<int>(std::clamp<int64_t>(precision, 0, 6)), value);
}
std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

std::string KVUIFormattingManager::localizedNaturalScaleStringWithDistanceInMetersDistanceTypeUnitStyleUsedUnit(
    double meters, KVUIDistanceType type, int64_t unitStyle, std::shared_ptr<const XJUnit>* usedUnit) const {
    record("localizedNaturalScaleStringWithDistanceInMeters:distanceType:unitStyle:usedUnit:",
           {num(meters), std::to_string(int64_t(type)), std::to_string(unitStyle)});
    auto unit = units_->userDistanceUnitForDistanceType(type);
    // The caller gets the very unit the number was converted with, so a label built separately
    // can't differ from it if the preference changes in between.
    if (usedUnit) *usedUnit = unit;
    // Swim distances are shown as whole units and the others with two decimals.
    std::string text = distanceNumber(meters, *unit, type == KVUIDistanceType::Swimming ? 0 : 2);
    // Only style 1 adds the unit; any other style gives the bare number for callers that show the
    // unit elsewhere.
    return unitStyle == 1 ? text + " " + upper(unit->unitString()) : text;
}

std::string KVUIFormattingManager::localizedStringWithDistanceInMetersDistanceTypeUnitStyle(double meters, KVUIDistanceType type,
                                                                                          int64_t unitStyle) const {
    record("localizedStringWithDistanceInMeters:distanceType:unitStyle:", {num(meters), std::to_string(int64_t(type)), std::to_string(unitStyle)});
    auto unit = units_->userDistanceUnitForDistanceType(type);
    std::string text = distanceNumber(meters, *unit, type == KVUIDistanceType::Swimming ? 0 : 2);
    return unitStyle == 1 ? text + " " + upper(unit->unitString()) : text;
}

std::string KVUIFormattingManager::localizedStringWithDistanceInMetersDistanceUnitUnitStyleDecimalPrecision(
    double meters, const std::shared_ptr<const XJUnit>& unit, int64_t unitStyle, int64_t precision) const {
    record("localizedStringWithDistanceInMeters:distanceUnit:unitStyle:decimalPrecision:",
           {num(meters), unit ? unit->unitString() : "(null)", std::to_string(unitStyle), std::to_string(precision)});
    // Checked after logging, so a call with no unit still leaves an entry, with "(null)" as its
    // unit, and returns an empty text.
    if (!unit) return "";
    // Precision codes count fraction digits from 1 (1 is none).
    std::string text = distanceNumber(meters, *unit, std::max<int64_t>(precision - 1, 0));
    return unitStyle == 1 ? text + " " + upper(unit->unitString()) : text;
}

std::string KVUIFormattingManager::localizedShortUnitStringForDistanceUnit(const std::shared_ptr<const XJUnit>& unit) const {
    record("localizedShortUnitStringForDistanceUnit:", {unit ? unit->unitString() : "(null)"});
    return unit ? upper(unit->unitString()) : "";
}

std::string KVUIFormattingManager::localizedStringWithActiveEnergy(const std::shared_ptr<const XJQuantity>& energy) const {
    // The log holds kilocalories whatever the user's unit is, while the returned text is converted
    // to that unit.
    record("localizedStringWithActiveEnergy:", {energy ? num(energy->doubleValueForUnit(*XJUnit::kilocalorieUnit())) : "(null)"});
    if (!energy) return "--";
    return KQFormat("%lld", (long long)std::llround(energy->doubleValueForUnit(*units_->userActiveEnergyBurnedUnit())));
}

std::string KVUIFormattingManager::localizedShortActiveEnergyUnitString() const {
    record("localizedShortActiveEnergyUnitString", {});
    return upper(units_->userActiveEnergyBurnedUnit()->unitString());
}

std::string KVUIFormattingManager::localizedLongActiveEnergyUnitString() const {
    record("localizedLongActiveEnergyUnitString", {});
    // Compares unit strings exactly, upper and lower case included; every unit other than "kJ" and
    // "Cal" is named kilocalories.
    const std::string unit = units_->userActiveEnergyBurnedUnit()->unitString();
    if (unit == "kJ") return "KILOJOULES";
    return unit == "Cal" ? "CALORIES" : "KILOCALORIES";
}

std::string KVUIFormattingManager::localizedStringWithEnergyInCaloriesEnergyTypeUnitStyle(double kilocalories,
                                                                                          int64_t energyType,
                                                                                          int64_t unitStyle) const {
    record("localizedStringWithEnergyInCalories:energyType:unitStyle:",
           {num(kilocalories), std::to_string(energyType), std::to_string(unitStyle)});
    std::string text = KQFormat("%lld", (long long)std::llround(energyInUserUnitForKilocalories(kilocalories)));
    // The unit is asked for a second time here, after the conversion, and each lookup takes the
    // lock on its own.
    return unitStyle == 1 ? text + " " + upper(units_->userActiveEnergyBurnedUnit()->unitString()) : text;
}

std::string KVUIFormattingManager::localizedShortCadenceUnitStringForActivityType(int64_t activityType) {
    record("localizedShortCadenceUnitStringForActivityType:", {std::to_string(activityType)});
    return activityType == int64_t(KVUIActivityIdentifier::Cycling) ? "RPM" : "SPM";
}

std::string KVUIFormattingManager::localizedShortPowerUnitString() {
    record("localizedShortPowerUnitString", {});
    return "W";
}

std::string KVUIFormattingManager::localizedPaceStringWithDistanceOverDurationPaceFormat(
    const std::shared_ptr<const XJQuantity>& distance, double seconds, int64_t paceFormat) const {
    // A missing distance, or one that isn't a length, counts as 0 and so ends as "--" in both
    // branches below.
    double meters = distance && distance->isCompatibleWithUnit(*XJUnit::meterUnit()) ? distance->doubleValueForUnit(*XJUnit::meterUnit()) : 0;
    record("localizedPaceStringWithDistance:overDuration:paceFormat:", {num(meters), num(seconds), std::to_string(paceFormat)});
    // Format 0 is a speed and not a pace: units per hour in the cycling unit, with one decimal. 20
    // miles in 4800 s give "15.0".
    if (paceFormat == 0) {
        double perHour = units_->userDistanceInUserUnitForDistanceInMeters(meters, KVUIDistanceType::Cycling) / (seconds / 3600);
        // Comes after the division, which is floating point, so zero seconds gives infinity or NaN
        // and doesn't trap. Such a result is dropped here.
        if (!(meters > 0) || !(seconds > 0)) return "--";
        return KQFormat("%.1f", perHour);
    }
    // From 2 on the formats are swim splits and take the swimming unit; 1 is a pace per walking or
    // running unit. The unit must match the split, because splitLength() counts in that unit.
    auto type = paceFormat >= 2 ? KVUIDistanceType::Swimming : KVUIDistanceType::WalkingRunning;
    double distanceInUnits = units_->userDistanceInUserUnitForDistanceInMeters(meters, type) / splitLength(paceFormat);
    if (!(distanceInUnits > 0) || !(seconds > 0)) return "--";
    auto per = int64_t(std::llround(seconds / distanceInUnits));
    return KQFormat("%lld'%02lld\"", (long long)(per / 60), (long long)(per % 60));
}

std::string KVUIFormattingManager::localizedSpeedUnitString() const {
    record("localizedSpeedUnitString", {});
    // Uses the cycling unit, as the speed in localizedPaceStringWithDistanceOverDurationPaceFormat
    // does, so number and label agree. Every unit other than "mi" is labelled KM/H.
    return units_->userDistanceUnitForDistanceType(KVUIDistanceType::Cycling)->unitString() == "mi" ? "MPH" : "KM/H";
}

std::vector<int64_t> KVUICalmBreathReminderFrequencyOptions() { return {0, 3600, 7200, 10800, 14400, 18000, 21600}; }
std::vector<int64_t> KVUICalmBreathRemindersPerDayOptions() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

void KVUIWorkoutActivityDefaultPaceMigrator::migrateDefaultOutdoorRunningWalkingPaceFromCurrentToAverage() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Only counts the call, for defaultPaceMigrationCount() to read back; no pace is changed here.
    ++s.paceMigrations;
}

namespace KVUITesting {

int defaultPaceMigrationCount() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.paceMigrations;
}

void setWheelchairUser(bool wheelchair) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.wheelchair = wheelchair;
}

// Goes to the health store's test settings and not to State, so reset() here doesn't undo it
// through State::clear().
void setHeartRateEnabled(bool enabled) { XJHealthStoreTesting::setWatchHeartRateEnabled(enabled); }

void setMeetsMinimumOSVersionGleven(bool meets) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.gleven = meets;
}

void setDeviceSupportsElevationGain(bool supports) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.elevation = supports;
}

// Passing no value clears the suffix. It also changes the energy unit as long as none was set
// explicitly: "KJ" switches to kilojoules.
void setEnergyUnitSuffix(std::optional<std::string> suffix) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.energySuffix = std::move(suffix);
}

void setEnabledMetrics(uint64_t identifier, bool indoor, std::vector<uint64_t> enabled) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Replaces the whole list, keeps the given order and doesn't compare it with kAllMetrics. The
    // location in the key is fixed at 0, so a type with another swimming location keeps its own
    // list.
    s.enabled[{identifier, indoor, 0}] = std::move(enabled);
}

std::vector<uint64_t> allMetrics() { return kAllMetrics; }

std::vector<FormattingCall> formattingCalls() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so a caller can go through it while further calls are being logged.
    return s.calls;
}

void setRandomSeed(uint32_t seed) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.seed = seed;
    // Counts up even when the seed stays the same, since that is how a repeated setting can be
    // told from no setting.
    ++s.seedGeneration;
}
std::vector<uint64_t> defaultEnabledMetrics() { return kDefaultEnabled; }

// Also run by the hook that state() registers. The inner block releases the lock before the
// activity queries are reset, so that their code never runs while this mutex is held.
void reset() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.clear();
    }
    KVUIActivityQueriesTesting::reset();
}

}  // namespace KVUITesting

KQ_REGISTER_CLASS(KVUIWorkoutActivityType)
KQ_REGISTER_CLASS(KVUIWorkoutSettingsManager)
KQ_REGISTER_CLASS(KVUIUnitManager)
KQ_REGISTER_CLASS(KVUIFormattingManager)
KQ_REGISTER_CLASS(KVUIModel)
