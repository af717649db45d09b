/*
 * Reads the person-name preferences, joins a name in the preferred order and translates preference
 * dictionaries between versions 0 and 2. Each getter goes through phoneValue, which synchronizes
 * the domain before reading, so nothing is cached between calls. The version mapping touches no
 * stored preferences: it builds a new dictionary from the one passed in.
 */
#include "platform/intl/KQPersonNameComponentsFormatter.h"

#include "platform/prefs/KQPreferences.h"

namespace {

KQValue phoneValue(const char* key) {
    auto preferences = KQPreferences::sharedInstance();
    // Synchronizing before each read lets a change made elsewhere show up in the next call.
    preferences->synchronize(KQPersonNameDefaultNamePreferencesDomain);
    return preferences->valueForKey(KQPersonNameDefaultNamePreferencesDomain, key);
}

int64_t integerOr(const char* key, int64_t fallback) {
    KQValue value = phoneValue(key);
    // A stored boolean is refused here, so that true is not taken for order or format 1.
    return value.isNumber() && !value.isBool() ? value.integerValue() : fallback;
}

bool boolOr(const char* key, bool fallback) {
    KQValue value = phoneValue(key);
    // Any number will do for a flag, so a stored integer 0 or 1 works as well as a boolean.
    return value.isNumber() ? value.boolValue() : fallback;
}

}  // namespace

int64_t KQPersonNameComponentsFormatter::_defaultDisplayNameOrder() { return integerOr(KQPersonNameDefaultDisplayNameOrderKey, 1); }
bool KQPersonNameComponentsFormatter::_shortNameIsEnabled() { return boolOr(KQPersonNameDefaultShortNameEnabledKey, true); }
int64_t KQPersonNameComponentsFormatter::_defaultShortNameFormat() { return integerOr(KQPersonNameDefaultShortNameFormatKey, 1); }
bool KQPersonNameComponentsFormatter::_shouldPreferNicknames() { return boolOr(KQPersonNameDefaultShouldPreferNicknamesKey, true); }

namespace {

// The inverse of the 0 -> 2 mapping below.
KQDictionary legacyToCurrent(const KQDictionary& preferences) {
    KQDictionary mapped;
    for (const auto& [key, value] : preferences) {
        // Entries with a key that is not a string or a value that is not a number are left out
        // before the value is read as an integer.
        if (!key.isString() || !value.isNumber()) continue;
        const std::string& name = key.stringValue();
        int64_t n = value.integerValue();
        // The range is tested together with the name, so a legacy order of 2 matches no branch and
        // is dropped, not clamped. Orders 0 and 1 become 1 and 2.
        if (name == KQPersonNameLegacyDisplayOrderKey && (n == 0 || n == 1))
            mapped.set(KQPersonNameDefaultDisplayNameOrderKey, n + 1);
        else if (name == KQPersonNameLegacyShortNameFormatKey && n >= 0 && n <= 3)
            mapped.set(KQPersonNameDefaultShortNameFormatKey, n + 1);
        else if (name == KQPersonNameLegacyShortNameEnabledKey)
            mapped.set(KQPersonNameDefaultShortNameEnabledKey, value.boolValue());
        else if (name == KQPersonNameLegacyPreferNicknamesKey)
            mapped.set(KQPersonNameDefaultShouldPreferNicknamesKey, value.boolValue());
    }
    return mapped;
}

}  // namespace

// For example, from 0 to 2 a display order of 2 with short names enabled becomes a legacy order of
// 1 and a legacy flag of 1. The two directions must be changed together, or a dictionary sent
// through both would not come back the same.
KQDictionary KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(const KQDictionary& preferences,
                                                                                              int64_t from, int64_t to) {
    if (from == 2 && to == 0) return legacyToCurrent(preferences);
    // An unsupported pair, or two equal versions, returns here before any filtering, so unknown
    // keys survive in that case only.
    if (from != 0 || to != 2) return preferences;
    KQDictionary mapped;
    for (const auto& [key, value] : preferences) {
        if (!key.isString() || !value.isNumber()) continue;
        const std::string& name = key.stringValue();
        // The shift by one happens only inside the checked range: formats 1 to 4 become 0 to 3,
        // and a format of 5 is dropped. Flags are written as integers in this direction and as
        // booleans in the other.
        int64_t n = value.integerValue();
        if (name == KQPersonNameDefaultDisplayNameOrderKey && (n == 1 || n == 2))
            mapped.set(KQPersonNameLegacyDisplayOrderKey, n - 1);
        else if (name == KQPersonNameDefaultShortNameFormatKey && n >= 1 && n <= 4)
            mapped.set(KQPersonNameLegacyShortNameFormatKey, n - 1);
        else if (name == KQPersonNameDefaultShortNameEnabledKey)
            mapped.set(KQPersonNameLegacyShortNameEnabledKey, int64_t(value.boolValue() ? 1 : 0));
        else if (name == KQPersonNameDefaultShouldPreferNicknamesKey)
            mapped.set(KQPersonNameLegacyPreferNicknamesKey, int64_t(value.boolValue() ? 1 : 0));
    }
    return mapped;
}

std::string KQPersonNameComponentsFormatter::localizedStringFromGivenNameFamilyName(const std::string& givenName,
                                                                                  const std::string& familyName) {
    // Only 2 puts the family name first; any other stored number gives the given name first.
    const bool givenFirst = _defaultDisplayNameOrder() != 2;
    const std::string& first = givenFirst ? givenName : familyName;
    const std::string& second = givenFirst ? familyName : givenName;
    // The space is added only between two non-empty parts, so a single name has none at its ends
    // and two empty parts give an empty text.
    if (first.empty()) return second;
    return second.empty() ? first : first + " " + second;
}
