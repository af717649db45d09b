#include "platform/kits/fitnessinterface/KVUIFitness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"

namespace {

// The framework's fixed metric order (the workout settings numbering).
const std::vector<uint64_t> kAllMetrics{1, 2, 3, 4, 5, 7, 8, 9, 10, 14, 15, 16};
const std::vector<uint64_t> kDefaultEnabled{1, 2, 3, 5};

using TypeKey = std::tuple<uint64_t, bool, int64_t>;

struct State {
    std::mutex mutex;
    bool wheelchair = false;
    bool heartRate = true;
    bool gleven = true;
    std::optional<std::string> energySuffix = std::string("KCAL");
    std::map<TypeKey, std::vector<uint64_t>> enabled;

    void clear() {
        wheelchair = false;
        heartRate = true;
        gleven = true;
        energySuffix = std::string("KCAL");
        enabled.clear();
    }
};

State& state() {
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([] { KVUITesting::reset(); });
        return made;
    }();
    return *s;
}

TypeKey keyOf(const KVUIWorkoutActivityType& type) {
    return {type.identifier(), type.isIndoor(), type.swimmingLocationType()};
}

// Callers hold the lock.
std::vector<uint64_t>& enabledList(State& s, const TypeKey& key) {
    auto it = s.enabled.find(key);
    if (it == s.enabled.end()) it = s.enabled.emplace(key, kDefaultEnabled).first;
    return it->second;
}

bool contains(const std::vector<uint64_t>& list, uint64_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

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

}  // namespace

std::shared_ptr<KQBundle> KVUIBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(KVUIBundlePath)); }

std::shared_ptr<KVUIWorkoutActivityType> KVUIWorkoutActivityType::initWithIdentifier(uint64_t identifier, bool indoor,
                                                                                     KVUISwimmingLocationType location) {
    auto type = std::shared_ptr<KVUIWorkoutActivityType>(new KVUIWorkoutActivityType());
    type->identifier_ = identifier;
    type->indoor_ = indoor;
    type->location_ = location;
    return type;
}

std::vector<std::shared_ptr<KVUIWorkoutActivityType>> KVUIWorkoutActivityType::supportedActivityTypesWithIsWheelchairUser(
    bool wheelchair) {
    using namespace KVUIActivityIdentifier;
    constexpr auto none = KVUISwimmingLocationType::Unknown;
    std::vector<NamedType> list;
    if (!wheelchair) list.insert(list.end(), {{Walking, false, none}, {Running, false, none}});
    list.insert(list.end(), {{Cycling, false, none}, {Elliptical, true, none}, {Rowing, true, none},
                             {StairClimbing, true, none}, {HighIntensityIntervalTraining, false, none}});
    if (!wheelchair) list.push_back({Hiking, false, none});
    list.insert(list.end(), {{Yoga, false, none}, {Swimming, false, KVUISwimmingLocationType::Pool},
                             {Swimming, false, KVUISwimmingLocationType::OpenWater}});
    if (!wheelchair) list.insert(list.end(), {{Walking, true, none}, {Running, true, none}});
    list.insert(list.end(), {{Cycling, true, none}, {Other, false, none}});
    return makeTypes(list);
}

std::vector<std::shared_ptr<KVUIWorkoutActivityType>> KVUIWorkoutActivityType::wheelchairActivityTypes() {
    using namespace KVUIActivityIdentifier;
    constexpr auto none = KVUISwimmingLocationType::Unknown;
    return makeTypes({{WheelchairWalkPace, false, none}, {WheelchairRunPace, false, none},
                      {WheelchairWalkPace, true, none}, {WheelchairRunPace, true, none}});
}

bool KVUIWorkoutActivityType::isEqual(const KQObject& other) const {
    auto* type = dynamic_cast<const KVUIWorkoutActivityType*>(&other);
    return type && keyOf(*type) == keyOf(*this);
}

std::string KVUIWorkoutActivityType::description() const {
    return KQFormat("<KVUIWorkoutActivityType %llu%s location %lld>", static_cast<unsigned long long>(identifier_),
                    indoor_ ? " indoor" : "", static_cast<long long>(location_));
}

std::string KVUILocalizedNameForActivityType(uint64_t identifier, int64_t swimmingLocationType, bool indoor) {
    std::string key = "ACTIVITY_" + std::to_string(identifier);
    if (identifier == KVUIActivityIdentifier::Swimming) {
        if (swimmingLocationType == int64_t(KVUISwimmingLocationType::Pool)) key += "_POOL";
        else if (swimmingLocationType == int64_t(KVUISwimmingLocationType::OpenWater)) key += "_OPEN_WATER";
    } else if (indoor) {
        key += "_INDOOR";
    }
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

std::shared_ptr<KVUIWorkoutSettingsManager> KVUIWorkoutSettingsManager::initWithWorkoutActivityType(
    const std::shared_ptr<KVUIWorkoutActivityType>& type) {
    auto manager = std::shared_ptr<KVUIWorkoutSettingsManager>(new KVUIWorkoutSettingsManager());
    manager->type_ = type ? type : KVUIWorkoutActivityType::initWithIdentifier(KVUIActivityIdentifier::Other);
    return manager;
}

std::vector<uint64_t> KVUIWorkoutSettingsManager::orderedEnabledMetrics() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return enabledList(s, keyOf(*type_));
}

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
    if (contains(kAllMetrics, metricType)) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        auto& list = enabledList(s, keyOf(*type_));
        bool now = contains(list, metricType);
        if (enabled && !now) {
            list.push_back(metricType);
            changed = true;
        } else if (!enabled && now) {
            list.erase(std::find(list.begin(), list.end(), metricType));
            changed = true;
        }
    }
    if (didChange) *didChange = changed;
}

void KVUIWorkoutSettingsManager::moveMetricTypeToEnabledIndex(uint64_t metricType, uint64_t index) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto& list = enabledList(s, keyOf(*type_));
    auto it = std::find(list.begin(), list.end(), metricType);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(index, list.size())), metricType);
}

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

bool KVUIModel::isWheelchairUser() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.wheelchair;
}

bool KVUIIsHeartRateEnabled() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.heartRate;
}

bool KVUIDeviceMeetsMinimumOSVersionGleven() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.gleven;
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

std::shared_ptr<KVUIFormattingManager> KVUIFormattingManager::initWithUnitManager(
    const std::shared_ptr<KVUIUnitManager>& units) {
    auto formatting = std::shared_ptr<KVUIFormattingManager>(new KVUIFormattingManager());
    formatting->units_ = units;
    return formatting;
}

std::optional<std::string> KVUIFormattingManager::localizationKeyForEnergyBaseKey(const std::string& baseKey) const {
    auto suffix = units_ ? units_->energyUnitSuffix() : std::nullopt;
    if (!suffix || baseKey.empty()) return std::nullopt;
    return baseKey + "_" + *suffix;
}

std::string KVUIFormattingManager::stringWithNumberDecimalPrecision(double number, int64_t precision) const {
    double scale = std::pow(10.0, static_cast<double>(std::max<int64_t>(precision, 0)));
    double rounded = std::round(number * scale) / scale;
    std::string text = KQFormat("%.*f", static_cast<int>(std::max<int64_t>(precision, 0)), rounded);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::vector<int64_t> KVUICalmBreathReminderFrequencyOptions() { return {0, 3600, 7200, 10800, 14400, 18000, 21600}; }
std::vector<int64_t> KVUICalmBreathRemindersPerDayOptions() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

namespace KVUITesting {

void setWheelchairUser(bool wheelchair) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.wheelchair = wheelchair;
}

void setHeartRateEnabled(bool enabled) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.heartRate = enabled;
}

void setMeetsMinimumOSVersionGleven(bool meets) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.gleven = meets;
}

void setEnergyUnitSuffix(std::optional<std::string> suffix) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.energySuffix = std::move(suffix);
}

void setEnabledMetrics(uint64_t identifier, bool indoor, std::vector<uint64_t> enabled) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.enabled[{identifier, indoor, 0}] = std::move(enabled);
}

std::vector<uint64_t> allMetrics() { return kAllMetrics; }
std::vector<uint64_t> defaultEnabledMetrics() { return kDefaultEnabled; }

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.clear();
}

}  // namespace KVUITesting

KQ_REGISTER_CLASS(KVUIWorkoutActivityType)
KQ_REGISTER_CLASS(KVUIWorkoutSettingsManager)
KQ_REGISTER_CLASS(KVUIUnitManager)
KQ_REGISTER_CLASS(KVUIFormattingManager)
