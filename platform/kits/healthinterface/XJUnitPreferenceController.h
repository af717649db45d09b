#pragma once

// The unit each display type shows its values in: the user's choice, kept in
// the health store's daemon preferences (one key per object type, so two
// writers never lose each other's choices), else the locale's default (the
// first unit the registry offers in a metric locale, its non-metric one
// elsewhere). A new controller reads the stored choices from the store; until
// they arrive it answers the defaults. Main thread, except the store's answers.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/kits/healthinterface/XJDisplayType.h"

// Posted (default centre, object the controller) once per change; the key's
// value is the array of object types (XJObjectType objects) whose unit changed.
inline constexpr const char XJUnitPreferenceControllerUnitPreferencesDidChangeNotification[] =
    "XJUnitPreferenceControllerUnitPreferencesDidChangeNotification";
inline constexpr const char XJUnitPreferenceControllerUnitPreferenceChangedKey[] =
    "XJUnitPreferenceControllerUnitPreferenceChangedKey";
// Daemon preference key of an object type's unit: this prefix and the type's identifier.
inline constexpr const char XJUnitPreferenceDaemonPreferenceKeyPrefix[] = "XJUnitPreference.";

class XJUnitPreferenceController : public KQObject {
    KQ_CLASS(XJUnitPreferenceController, KQObject)

public:
    static std::shared_ptr<XJUnitPreferenceController> initWithHealthStore(const std::shared_ptr<XJHealthStore>& store);
    ~XJUnitPreferenceController() override;

    // Nil for a display type that shows no unit.
    XJUnitRef unitForDisplayType(const XJDisplayType& type) const;
    XJUnitRef unitForDisplayType(const XJDisplayTypeRef& type) const { return type ? unitForDisplayType(*type) : nullptr; }
    const std::vector<XJUnitRef>& availableUnitsForDisplayType(const XJDisplayType& type) const {
        return type.availableUnits();
    }
    XJUnitRef defaultUnitForDisplayType(const XJDisplayType& type) const;
    // False, changing nothing, for a unit the type does not offer. Posts only
    // when the unit shown changes.
    bool updatePreferredUnitForDisplayType(const XJUnitRef& unit, const XJDisplayType& type);

    // "kg", "BPM"; empty for a plain count.
    std::string localizedDisplayNameForUnit(const XJUnit& unit, const XJDisplayType& type) const;
    // "kilograms", "beats per minute" (plural; "1 kilogram" takes the singular).
    std::string localizedLongDisplayNameForUnit(const XJUnit& unit, const XJDisplayType& type, double value) const;
    // The plural long name of the type's unit; the type's display name when it shows no unit.
    std::string localizedLongDisplayNameForDisplayType(const XJDisplayType& type) const;
    // The short name of the type's unit ("kg"); the type's short name when it shows no unit or its unit has no symbol.
    std::string localizedDisplayNameForDisplayType(const XJDisplayType& type) const;

    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }

protected:
    XJUnitPreferenceController() = default;

private:
    void _fetch(const std::vector<std::string>& identifiers);
    std::vector<XJObjectTypeRef> _objectTypesOfDisplayType(const XJDisplayType& type) const;

    std::shared_ptr<XJHealthStore> store_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> preferred_;  // object type identifier → unit text
    std::map<std::string, uint64_t> generation_;    // local choices per identifier
    KQObserverToken observer_;
};

// The units a display type may be shown in, each once, in the registry's order.
inline std::vector<XJUnitRef> XJUnitPreferenceControllerAvailableUnitsForDisplayType(const XJDisplayType& type) {
    std::vector<XJUnitRef> units;
    for (const auto& unit : type.availableUnits()) {
        bool seen = false;
        for (const auto& kept : units) seen = seen || kept->isEqual(*unit);
        if (!seen) units.push_back(unit);
    }
    return units;
}
