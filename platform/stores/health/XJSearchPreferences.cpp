/*
 * Reads and edits the stored list of disabled bundle identifiers through the shared preferences
 * object. Both entry points turn the stored value into a sorted set of strings first, so
 * duplicates and entries of other types drop out.
 */
#include "platform/stores/health/XJSearchPreferences.h"

#include "platform/core/KQValue.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"

namespace {

std::set<std::string> stringsOf(const KQValue& value) {
    std::set<std::string> out;
    // A missing or wrongly typed value counts as an empty set, so the first bundle disabled starts
    // a new list.
    if (!value.isArray()) return out;
    const auto& list = value.arrayValue();
    for (size_t i = 0; i < list.count(); ++i)
        if (list.get(i).isString()) out.insert(list.get(i).stringValue());
    return out;
}

}  // namespace

std::set<std::string> XJSearchService::disabledBundlesSet(int64_t) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->synchronize(XJSearchInterfacePreferencesDomain);
    return stringsOf(prefs->valueForKey(XJSearchInterfacePreferencesDomain, XJSearchInterfaceDisabledBundlesKey));
}

bool XJSearchService::setBundleDisabled(const std::string& bundleIdentifier, bool disabled) {
    auto prefs = KQPreferences::sharedInstance();
    const bool written = prefs->updateValueForKey(XJSearchInterfacePreferencesDomain, XJSearchInterfaceDisabledBundlesKey,
                                                  [&](const KQValue& current) {
                                                      // The set is rebuilt from the value handed to the
                                                      // updater, not from an earlier read, which could be
                                                      // stale. With "b" and "a" stored, disabling "c"
                                                      // writes "a", "b", "c"; enabling an absent
                                                      // identifier leaves the members as they are.
                                                      auto set = stringsOf(current);
                                                      if (disabled) set.insert(bundleIdentifier);
                                                      else set.erase(bundleIdentifier);
                                                      KQArray list;
                                                      for (const auto& entry : set) list.add(entry);
                                                      return KQValue(list);
                                                  });
    prefs->synchronize(XJSearchInterfacePreferencesDomain);
    // Posted after the synchronise, so a listener that reads the domain again on this signal finds
    // the new list.
    KQKelpra::post(XJSearchInterfacePreferencesChangedNotification);
    return written;
}
