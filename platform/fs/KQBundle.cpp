#include "platform/fs/KQBundle.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"

namespace {

std::mutex gBundleMutex;
std::shared_ptr<KQBundle> gMainBundle;
bool gMainBundleSet = false;
std::vector<std::string> gPreferredLanguages{"en"};
bool gResetHookAdded = false;

void addResetHookLocked() {
    if (gResetHookAdded) return;
    gResetHookAdded = true;
    kq::detail::addTestResetHook([] {
        std::lock_guard lock(gBundleMutex);
        gMainBundle.reset();
        gMainBundleSet = false;
        gPreferredLanguages = {"en"};
    });
}

KQValue readPlistFile(const std::string& path) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (!data) return {};
    return kq::detail::decodePlist(*data, nullptr);
}

std::string executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace

std::shared_ptr<KQBundle> KQBundle::bundleWithPath(const std::string& path) {
    bool isDirectory = false;
    auto fm = KQFileManager::defaultManager();
    if (!fm->fileExistsAtPath(path, &isDirectory) || !isDirectory) return nullptr;
    std::shared_ptr<KQBundle> bundle(new KQBundle());
    bundle->path_ = path;
    while (bundle->path_.size() > 1 && bundle->path_.back() == '/') bundle->path_.pop_back();
    bundle->info_ = readPlistFile(bundle->path_ + "/Info.plist").dictionaryValue();
    return bundle;
}

std::shared_ptr<KQBundle> KQBundle::mainBundle() {
    {
        std::lock_guard lock(gBundleMutex);
        if (gMainBundleSet) return gMainBundle;
    }
    auto bundle = bundleWithPath(executableFolder());
    std::lock_guard lock(gBundleMutex);
    addResetHookLocked();
    if (!gMainBundleSet) {
        gMainBundle = bundle;
        gMainBundleSet = true;
    }
    return gMainBundle;
}

void KQBundle::setMainBundle(std::shared_ptr<KQBundle> bundle) {
    std::lock_guard lock(gBundleMutex);
    addResetHookLocked();
    gMainBundle = std::move(bundle);
    gMainBundleSet = gMainBundle != nullptr;
}

void KQBundle::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(gBundleMutex);
    addResetHookLocked();
    gPreferredLanguages = std::move(languages);
}

std::vector<std::string> KQBundle::preferredLanguages() {
    std::lock_guard lock(gBundleMutex);
    return gPreferredLanguages;
}

std::string KQBundle::bundleIdentifier() const { return info_.get(KQBundleIdentifierKey).stringValue(); }

KQValue KQBundle::objectForInfoDictionaryKey(const std::string& key) const { return info_.get(key); }

std::optional<std::string> KQBundle::principalClassName() const {
    KQValue name = info_.get(KQPrincipalClassKey);
    if (!name.isString() || name.stringValue().empty()) return std::nullopt;
    return name.stringValue();
}

std::vector<std::string> KQBundle::languageFolders() const {
    std::vector<std::string> languages;
    {
        std::lock_guard lock(gBundleMutex);
        languages = gPreferredLanguages;
    }
    if (auto region = info_.get(KQDevelopmentRegionKey); region.isString()) languages.push_back(region.stringValue());
    languages.push_back("Base");
    std::vector<std::string> folders;
    for (const auto& language : languages) {
        std::string folder = language + ".lproj";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::optional<std::string> KQBundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    std::string file = type.empty() ? name : name + "." + type;
    auto fm = KQFileManager::defaultManager();
    std::string direct = path_ + "/" + file;
    if (fm->fileExistsAtPath(direct)) return direct;
    for (const auto& folder : languageFolders()) {
        std::string localized = path_ + "/" + folder + "/" + file;
        if (fm->fileExistsAtPath(localized)) return localized;
    }
    return std::nullopt;
}

const KQDictionary& KQBundle::stringTable(const std::string& table) const {
    auto folders = languageFolders();
    std::string cacheKey = table;
    for (const auto& f : folders) cacheKey += "\n" + f;
    std::lock_guard lock(tablesMutex_);
    auto it = tables_.find(cacheKey);
    if (it != tables_.end()) return it->second;
    // Earlier folders win; later ones only fill keys the earlier lack.
    KQDictionary merged;
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
        KQValue contents = readPlistFile(path_ + "/" + *f + "/" + table + ".strings");
        if (contents.isDictionary()) merged.addEntries(contents.dictionaryValue());
    }
    return tables_.emplace(cacheKey, std::move(merged)).first->second;
}

std::string KQBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    KQValue text = stringTable(table.empty() ? std::string("Localizable") : table).get(key);
    if (text.isString()) return text.stringValue();
    return value.empty() ? key : value;
}

std::vector<std::string> KQBundle::localizations() const {
    std::vector<std::string> names;
    auto entries = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(path_, nullptr);
    if (!entries) return names;
    const std::string suffix = ".lproj";
    for (const auto& entry : *entries)
        if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(entry.substr(0, entry.size() - suffix.size()));
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// "en" of "en-GB" and "en_GB".
std::string languageOf(const std::string& code) { return code.substr(0, code.find_first_of("-_")); }
}  // namespace

std::vector<std::string> KQBundle::preferredLocalizationsFromArrayForPreferences(
    const std::vector<std::string>& localizations, const std::vector<std::string>& preferences) {
    for (const auto& preference : preferences) {
        std::vector<std::string> matches;
        for (const auto& localization : localizations)
            if (localization == preference) matches.push_back(localization);
        for (const auto& localization : localizations)
            if (localization != preference && languageOf(localization) == languageOf(preference))
                matches.push_back(localization);
        if (!matches.empty()) return matches;
    }
    return {};
}

std::optional<std::string> KQBundle::pathForResourceOfTypeForLocalization(const std::string& name,
                                                                          const std::string& type,
                                                                          const std::string& localization) const {
    // Names come from callers: none may leave the bundle.
    for (const std::string* part : {&name, &type, &localization})
        if (part->find('/') != std::string::npos || part->find("..") != std::string::npos) return std::nullopt;
    if (name.empty() || localization.empty()) return std::nullopt;
    std::string path = path_ + "/" + localization + ".lproj/" + (type.empty() ? name : name + "." + type);
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return std::nullopt;
    return path;
}

std::optional<KQDictionary> KQBundle::dictionaryWithContentsOfFile(const std::string& path) {
    KQValue contents = readPlistFile(path);
    if (!contents.isDictionary()) return std::nullopt;
    return contents.dictionaryValue();
}
