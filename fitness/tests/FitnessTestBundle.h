#pragma once

// The fitness app's main bundle for tests: "Rorovuz.app" under the test's
// root, with the given strings tables of its English localization.

#include <map>
#include <string>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"

inline bool installFitnessTestBundle(const std::string& root, const std::map<std::string, KQDictionary>& tables) {
    const std::string app = root + "/Rorovuz.app";
    if (!KQFileManager::defaultManager()->createDirectoryAtPath(app + "/en.lang", true, {})) return false;
    if (!KQPlist::write(KQValue(KQDictionary{{KQBundleIdentifierKey, "com.orvane.rorovuz"}}), app + "/Bundle.plist")) return false;
    for (const auto& [table, strings] : tables)
        if (!KQPlist::write(KQValue(strings), app + "/en.lang/" + table + ".strings")) return false;
    KQBundle::setMainBundle(KQBundle::bundleWithPath(app));
    return true;
}
