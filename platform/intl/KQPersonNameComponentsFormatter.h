#pragma once

// The phone's person-name preferences: how names are ordered and shortened.
// They live in the phone's preferences domain KQPersonNameDefaultNamePreferencesDomain
// (the same domain name the watch keeps its copy under); a change is announced
// with the system-wide notification KQPersonNamePreferencesDidChangeNotification.
// Domain, keys, notification and defaults are values of ours.
//
// Older watches keep these preferences in a legacy form: the version-0 keys
// above map to version 2, the people-picker keys (see mappedPreferencesForPreferencesFromTo).

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"

inline constexpr const char KQPersonNameDefaultNamePreferencesDomain[] = "com.kq.personnames";
inline constexpr const char KQPersonNameDefaultDisplayNameOrderKey[] = "NameDisplayOrder";
inline constexpr const char KQPersonNameDefaultShortNameEnabledKey[] = "ShortNameEnabled";
inline constexpr const char KQPersonNameDefaultShortNameFormatKey[] = "ShortNameFormat";
inline constexpr const char KQPersonNameDefaultShouldPreferNicknamesKey[] = "ShouldPreferNicknames";
inline constexpr const char KQPersonNamePreferencesDidChangeNotification[] = "com.kq.personnames.changed";

// Display orders: 1 given name first, 2 family name first.
// Short-name formats: 1 initial and last, 2 first and initial, 3 first only, 4 last only.
class KQPersonNameComponentsFormatter {
public:
    // The phone's values, read afresh; absent or invalid ones give 1, true, 1 and true.
    static int64_t _defaultDisplayNameOrder();
    static bool _shortNameIsEnabled();
    static int64_t _defaultShortNameFormat();
    static bool _shouldPreferNicknames();
    // The name in the phone's display order, the parts joined by a space (an empty part left out).
    static std::string localizedStringFromGivenNameFamilyName(const std::string& givenName, const std::string& familyName);
};

// Legacy keys of version 2 (integers).
inline constexpr const char KQPersonNameLegacyDisplayOrderKey[] = "personNameOrdering";
inline constexpr const char KQPersonNameLegacyShortNameEnabledKey[] = "personShortNameFormatEnabled";
inline constexpr const char KQPersonNameLegacyShortNameFormatKey[] = "personShortNameFormat";
inline constexpr const char KQPersonNameLegacyPreferNicknamesKey[] = "personShortNamePreferNicknames";

class KQPersonNameComponentsFormatterPreferences {
public:
    // From version 0 to 2: display order 1 → 0 and 2 → 1, a format 1–4 → 0–3,
    // the two flags → 1 or 0; entries of other keys or values are dropped.
    // From 2 to 0 the inverse. Any other pair of versions answers the dictionary as it is.
    static KQDictionary mappedPreferencesForPreferencesFromTo(const KQDictionary& preferences, int64_t from, int64_t to);
};
