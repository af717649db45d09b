#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kits/registry/VXDeviceProperties.h"

// True when the device history keeps the property in plain form; every other
// property goes to the secure property store.
bool VXIsHistoryDeviceProperty(std::string_view propertyName);

// Allowed-class sets of the keyed archive name classes by their class names;
// value kinds without a class object of their own use these names.
inline constexpr const char VXPropertyClassUUID[] = "KQUUID";
inline constexpr const char VXPropertyClassNumber[] = "KQNumber";
inline constexpr const char VXPropertyClassString[] = "KQString";
inline constexpr const char VXPropertyClassDictionary[] = "KQDictionary";
inline constexpr const char VXPropertyClassDate[] = "KQDate";
inline constexpr const char VXPropertyClassSet[] = "KQSet";
inline constexpr const char VXPropertyClassError[] = "KQError";
inline constexpr const char VXPropertyClassData[] = "KQData";
inline constexpr const char VXPropertyClassBoxedValue[] = "KQBoxedValue";
inline constexpr const char VXPropertyClassArray[] = "KQArray";
inline constexpr const char VXPropertyClassNull[] = "KQNull";

using VXClassNameSet = std::set<std::string, std::less<>>;

// Without extra classes, the one shared set of property-value classes; with
// them (even none), a new set of the shared classes and the extra ones.
std::shared_ptr<const VXClassNameSet> VXClassesForPropertiesWithArray(
    const std::optional<std::vector<std::string>>& extraClasses = std::nullopt);
