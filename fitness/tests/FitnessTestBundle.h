#pragma once

// The fitness app's main bundle for tests: "Rorovuz.app" under the test's
// root, with the given strings tables of its English localization.

#include <filesystem>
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

// The app's own images (the files and the glyph table of its resources
// folder, beside the tables folder `tables`) copied into the bundle installed
// above, as the build copies them beside the app.
inline bool installFitnessImages(const std::string& root, const std::string& tables) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(tables).parent_path(), error)) {
        const auto extension = entry.path().extension();
        if (extension != ".png" && extension != ".plist") continue;
        if (!fs::copy_file(entry.path(), fs::path(root) / "Rorovuz.app" / entry.path().filename(), fs::copy_options::overwrite_existing, error))
            return false;
    }
    return !error;
}
