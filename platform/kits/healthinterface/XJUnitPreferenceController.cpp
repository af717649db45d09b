/*
 * Resolves which unit a display type is shown in and the text that names it. Choices sit in
 * preferred_, keyed by object type identifier. _fetch fills the map from the store,
 * updatePreferredUnitForDisplayType writes to it and to the store, and unitForDisplayType reads
 * it, falling back to the locale's default. The generation_ counters let a local choice win over a
 * fetch still in flight, and mutex_ guards both maps because store answers may come on another
 * thread. A posted notification makes the other controllers fetch the changed identifiers again.
 */
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"

#include <algorithm>

#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(XJUnitPreferenceController)

namespace {

constexpr int64_t kBloodPressure = 13;

// The singular is used for a value of exactly 1 and the plural for all others. A plain count has
// three empty texts, which callers must expect.
struct UnitNames {
    const char* shortName;
    const char* singular;
    const char* plural;
};

const std::map<std::string, UnitNames>& unitNames() {
    // Keyed by the unit's own string, which can differ from the short name shown: "km/hr" reads as
    // "km/h" and "mi/hr" as "mph". Built once, on first use.
    static const std::map<std::string, UnitNames> names{
        {"count", {"", "", ""}},
        {"count/min", {"/min", "per minute", "per minute"}},
        {"%", {"%", "percent", "percent"}},
        {"kg", {"kg", "kilogram", "kilograms"}},
        {"lb", {"lb", "pound", "pounds"}},
        {"st", {"st", "stone", "stone"}},
        {"g", {"g", "gram", "grams"}},
        {"mg", {"mg", "milligram", "milligrams"}},
        {"mcg", {"mcg", "microgram", "micrograms"}},
        {"m", {"m", "metre", "metres"}},
        {"cm", {"cm", "centimetre", "centimetres"}},
        {"km", {"km", "kilometre", "kilometres"}},
        {"ft", {"ft", "foot", "feet"}},
        {"in", {"in", "inch", "inches"}},
        {"mi", {"mi", "mile", "miles"}},
        {"yd", {"yd", "yard", "yards"}},
        {"kcal", {"kcal", "kilocalorie", "kilocalories"}},
        {"Cal", {"Cal", "calorie", "calories"}},
        {"kJ", {"kJ", "kilojoule", "kilojoules"}},
        {"mmHg", {"mmHg", "millimetre of mercury", "millimetres of mercury"}},
        {"degC", {"\u00B0C", "degree Celsius", "degrees Celsius"}},
        {"degF", {"\u00B0F", "degree Fahrenheit", "degrees Fahrenheit"}},
        {"mg/dL", {"mg/dL", "milligram per decilitre", "milligrams per decilitre"}},
        {"mL", {"mL", "millilitre", "millilitres"}},
        {"L", {"L", "litre", "litres"}},
        {"L/min", {"L/min", "litre per minute", "litres per minute"}},
        {"min", {"min", "minute", "minutes"}},
        {"ms", {"ms", "millisecond", "milliseconds"}},
        {"km/hr", {"km/h", "kilometre per hour", "kilometres per hour"}},
        {"mi/hr", {"mph", "mile per hour", "miles per hour"}},
        {"mL/(kg*min)", {"mL/kg\u00B7min", "millilitre per kilogram per minute", "millilitres per kilogram per minute"}},
    };
    return names;
}

// Counts per minute of the heart are beats.
bool isHeartBeatType(int64_t id) { return id == 6 || id == 95 || id == 97; }

std::string preferenceKey(const std::string& typeIdentifier) {
    return std::string(XJUnitPreferenceDaemonPreferenceKeyPrefix) + typeIdentifier;
}

}  // namespace

std::shared_ptr<XJUnitPreferenceController> XJUnitPreferenceController::initWithHealthStore(
    const std::shared_ptr<XJHealthStore>& store) {
    // The store must be set before _fetch, which does nothing without one. _fetch also calls
    // shared_from_this, so it has to run after the shared_ptr exists and can't move into the
    // constructor.
    auto controller = std::shared_ptr<XJUnitPreferenceController>(new XJUnitPreferenceController());
    controller->store_ = store;
    std::vector<std::string> identifiers;
    // A type with a single unit leaves nothing to choose, so no preference is read for it.
    for (const auto& type : XJDisplayTypeController::sharedInstance()->allDisplayTypes())
        if (type->availableUnits().size() > 1 && type->objectType()) identifiers.push_back(type->objectType()->identifier());
    // The two pressure parts are added by identifier because a choice made for blood pressure is
    // stored under each of them as well.
    for (const char* part : {XJQuantityTypeIdentifierBloodPressureSystolic, XJQuantityTypeIdentifierBloodPressureDiastolic})
        identifiers.push_back(part);
    controller->_fetch(identifiers);
    // Another controller's change reaches this one through the store.
    std::weak_ptr<XJUnitPreferenceController> weak = controller;
    // Only compared with the sender, never dereferenced, so it may outlive the controller. The
    // weak pointer does the real access; a strong one held by the notification centre would keep
    // the destructor, and so removeObserver, from running.
    const KQObject* self = controller.get();
    controller->observer_ = KQNotificationCenter::defaultCenter().addObserverForName(
        XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, nullptr,
        [weak, self](const KQNotification& note) {
            auto strong = weak.lock();
            // A change posted by this controller is already in preferred_, so fetching it again
            // would gain nothing.
            if (!strong || note.object == self) return;
            std::vector<std::string> changed;
            for (const KQValue& value : note.userInfo.get(XJUnitPreferenceControllerUnitPreferenceChangedKey).arrayValue())
                if (auto type = std::dynamic_pointer_cast<XJObjectType>(value.objectValue())) changed.push_back(type->identifier());
            strong->_fetch(changed);
        });
    return controller;
}

XJUnitPreferenceController::~XJUnitPreferenceController() { KQNotificationCenter::defaultCenter().removeObserver(observer_); }

void XJUnitPreferenceController::_fetch(const std::vector<std::string>& identifiers) {
    // Without a store the controller still works: it answers defaults, and choices last as long as
    // the controller does.
    if (!store_) return;
    std::weak_ptr<XJUnitPreferenceController> weak =
        std::static_pointer_cast<XJUnitPreferenceController>(shared_from_this());
    for (const auto& identifier : identifiers) {
        uint64_t generation;
        {
            // The lock ends before the store is called, since mutex_ is not recursive and the
            // completion takes it too. An identifier seen for the first time starts at generation
            // 0.
            std::lock_guard lock(mutex_);
            generation = generation_[identifier];
        }
        store_->fetchDaemonPreferenceForKeyCompletion(preferenceKey(identifier), [weak, identifier, generation](KQValue value, KQErrorRef error) {
            auto strong = weak.lock();
            if (!strong) return;
            // A failed fetch leaves the entry as it was, so an earlier choice survives.
            if (error) {
                KQLogError(XJLogDefault(), "Unit preferences: fetching %{public}@ failed: %@", identifier, error->description());
                return;
            }
            std::lock_guard lock(strong->mutex_);
            // A choice made here after the fetch was asked for is newer than its answer.
            if (strong->generation_[identifier] != generation) return;
            // A missing value, one that is not a string, or text that does not parse as a unit
            // removes the entry, and the type returns to its default.
            if (value.isString() && XJUnit::unitFromString(value.stringValue())) strong->preferred_[identifier] = value.stringValue();
            else strong->preferred_.erase(identifier);
        });
    }
}

std::vector<XJObjectTypeRef> XJUnitPreferenceController::_objectTypesOfDisplayType(const XJDisplayType& type) const {
    std::vector<XJObjectTypeRef> types;
    // The display type's own object type comes first, if it has one. Blood pressure adds its
    // systolic and diastolic types, so one choice covers them all.
    if (type.objectType()) types.push_back(type.objectType());
    if (type.displayTypeIdentifier() == kBloodPressure)
        for (const char* part : {XJQuantityTypeIdentifierBloodPressureSystolic, XJQuantityTypeIdentifierBloodPressureDiastolic})
            types.push_back(XJObjectType::typeForIdentifier(part));
    return types;
}

XJUnitRef XJUnitPreferenceController::defaultUnitForDisplayType(const XJDisplayType& type) const {
    return KQLocale::currentLocale()->usesMetricSystem() ? type.metricUnit() : type.nonMetricUnit();
}

XJUnitRef XJUnitPreferenceController::unitForDisplayType(const XJDisplayType& type) const {
    // A type that offers no units shows none, so even the locale default is skipped.
    if (type.availableUnits().empty()) return nullptr;
    if (type.objectType()) {
        std::lock_guard lock(mutex_);
        // A stored unit counts only while the type still offers it; otherwise the default below
        // applies. The unit returned is the type's own instance, matched by its string.
        if (auto found = preferred_.find(type.objectType()->identifier()); found != preferred_.end())
            for (const auto& unit : type.availableUnits())
                if (unit->unitString() == found->second) return unit;
    }
    return defaultUnitForDisplayType(type);
}

bool XJUnitPreferenceController::updatePreferredUnitForDisplayType(const XJUnitRef& unit, const XJDisplayType& type) {
    // Stays null when the unit is null or not offered, and the method then returns false before
    // touching any state.
    XJUnitRef offered;
    for (const auto& candidate : type.availableUnits())
        if (unit && candidate->isEqual(*unit)) offered = candidate;
    if (!offered) return false;
    // Must be worked out before preferred_ is written, or the new choice would be compared with
    // itself. With kg shown by default, choosing lb gives true; choosing kg gives false, yet kg is
    // still stored and then holds if the locale changes. unitForDisplayType takes mutex_ itself,
    // so the lock can't be held here.
    const bool changes = !unitForDisplayType(type)->isEqual(*offered);
    KQArray changed;
    for (const auto& objectType : _objectTypesOfDisplayType(type)) {
        {
            // The choice and its generation change under one lock. If a fetch noted generation 0
            // and the user then picks a unit, the counter becomes 1 and the late answer for 0 is
            // dropped.
            std::lock_guard lock(mutex_);
            preferred_[objectType->identifier()] = offered->unitString();
            ++generation_[objectType->identifier()];
        }
        if (store_) {
            const std::string identifier = objectType->identifier();
            // The completion captures just the identifier, so it does not need the controller to
            // be alive. A failed save is logged, and the choice stays in force in memory.
            store_->setDaemonPreferenceValueForKeyCompletion(
                KQValue(offered->unitString()), preferenceKey(identifier), [identifier](bool, KQErrorRef error) {
                    if (error)
                        KQLogError(XJLogDefault(), "Unit preferences: saving %{public}@ failed: %@", identifier,
                                   error->description());
                });
        }
        changed.add(KQValue(std::const_pointer_cast<XJObjectType>(objectType)));
    }
    // Posted once for all the object types and with mutex_ free, so an observer may call
    // unitForDisplayType straight away.
    if (changes)
        KQNotificationCenter::defaultCenter().postNotificationName(
            XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, this,
            KQDictionary{{XJUnitPreferenceControllerUnitPreferenceChangedKey, changed}});
    return true;
}

std::string XJUnitPreferenceController::localizedDisplayNameForUnit(const XJUnit& unit, const XJDisplayType& type) const {
    // "count/min" is not named from the table here: its text depends on what is counted, so the
    // display type decides between beats and breaths.
    if (unit.unitString() == "count/min") {
        if (isHeartBeatType(type.displayTypeIdentifier())) return "BPM";
        return "breaths/min";
    }
    auto found = unitNames().find(unit.unitString());
    // A unit missing from the table is shown by its own unit string.
    return found == unitNames().end() ? unit.unitString() : found->second.shortName;
}

std::string XJUnitPreferenceController::localizedLongDisplayNameForUnit(const XJUnit& unit, const XJDisplayType& type,
                                                                        double value) const {
    if (unit.unitString() == "count/min")
        return isHeartBeatType(type.displayTypeIdentifier()) ? "beats per minute" : "breaths per minute";
    auto found = unitNames().find(unit.unitString());
    if (found == unitNames().end()) return unit.unitString();
    // Exactly 1 gives "kilogram"; 0, 0.5 and 1.5 give "kilograms".
    return value == 1 ? found->second.singular : found->second.plural;
}

std::string XJUnitPreferenceController::localizedDisplayNameForDisplayType(const XJDisplayType& type) const {
    XJUnitRef unit = unitForDisplayType(type);
    std::string name = unit ? localizedDisplayNameForUnit(*unit, type) : std::string();
    // The name is empty both when there is no unit and when the unit is a plain count, so one test
    // covers both cases.
    return name.empty() ? type.shortDisplayName() : name;
}

std::string XJUnitPreferenceController::localizedLongDisplayNameForDisplayType(const XJDisplayType& type) const {
    XJUnitRef unit = unitForDisplayType(type);
    // The 2 stands for any value other than 1 and selects the plural.
    if (unit) return localizedLongDisplayNameForUnit(*unit, type, 2);
    // A type made in code may name itself by a key of the interface's table (the route list's "WORKOUT_ROUTE").
    const std::string& name = type.displayName();
    // "WORKOUT_ROUTE" passes as a key and is looked up, while "Heart Rate" has lowercase letters
    // and a space and is returned as it is. The empty check is needed because all_of is true for
    // an empty string.
    const bool key = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
    return key ? XJHealthInterfaceLocalizedString(name) : name;
}
