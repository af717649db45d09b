#pragma once

// The search interface's preferences as the health framework names them: the
// set of bundle identifiers whose search and suggestions are switched off,
// kept by the search service in that service's own preference domain (for
// the current user, any host), and the notification that tells the system
// the domain changed.

#include <cstdint>
#include <set>
#include <string>

inline constexpr const char XJSearchInterfacePreferencesDomain[] = "com.orvane.scoutraui";
inline constexpr const char XJSearchInterfaceDisabledBundlesKey[] = "DisabledBundles";
inline constexpr const char XJSearchInterfacePreferencesChangedNotification[] = "com.orvane.scoutraui.prefschanged";

class XJSearchService {
public:
    // The disabled set as stored now (`kind` 1: search and suggestions); only
    // the string members of a stored list count.
    static std::set<std::string> disabledBundlesSet(int64_t kind = 1);
    // Adds or removes one bundle identifier under the domain's lock (other
    // apps' entries, also a concurrent writer's, stay), writes the set as a
    // list of strings, synchronises the domain and posts the notification.
    static bool setBundleDisabled(const std::string& bundleIdentifier, bool disabled);
};
