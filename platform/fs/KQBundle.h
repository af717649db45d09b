#pragma once

// A bundle: a folder holding "Info.plist" (a dictionary) and its resources,
// with string tables in "<language>.lproj/<table>.strings" (each a property
// list dictionary, XML or binary).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Info.plist keys this layer reads.
inline constexpr const char* KQBundleIdentifierKey = "KQBundleIdentifier";
inline constexpr const char* KQPrincipalClassKey = "KQPrincipalClass";
inline constexpr const char* KQDevelopmentRegionKey = "KQDevelopmentRegion";

class KQBundle : public KQObject {
    KQ_CLASS(KQBundle, KQObject)

public:
    // nil when path is not a directory. A bundle without Info.plist has an
    // empty info dictionary.
    static std::shared_ptr<KQBundle> bundleWithPath(const std::string& path);
    // The bundle set for this process (tests set it); otherwise the folder of
    // the running executable.
    static std::shared_ptr<KQBundle> mainBundle();
    static void setMainBundle(std::shared_ptr<KQBundle> bundle);

    // Languages looked up first, in order (default {"en"}); then the bundle's
    // development region, then "Base". Never taken from the machine's locale.
    static void setPreferredLanguages(std::vector<std::string> languages);
    // The user's preferred-language list; the locale layer reads it from here.
    static std::vector<std::string> preferredLanguages();

    const std::string& bundlePath() const { return path_; }
    const KQDictionary& infoDictionary() const { return info_; }
    // Empty when Info.plist names none.
    std::string bundleIdentifier() const;
    KQValue objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> principalClassName() const;

    // "<bundle>/<name>.<type>", else the first language folder that has it.
    // type may be empty, or name may already carry the extension.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The names of the bundle's "<name>.lproj" folders, sorted.
    std::vector<std::string> localizations() const;
    // Of `localizations`, those that best serve `preferences`, best first: for the first
    // preference that any of them matches, the exact name, then the others of its language
    // ("en" and "en-GB" share one). Empty when none matches.
    static std::vector<std::string> preferredLocalizationsFromArrayForPreferences(
        const std::vector<std::string>& localizations, const std::vector<std::string>& preferences);
    // "<bundle>/<localization>.lproj/<name>.<type>" when that file exists.
    std::optional<std::string> pathForResourceOfTypeForLocalization(const std::string& name, const std::string& type,
                                                                     const std::string& localization) const;
    // The dictionary of a property-list file; none when it does not read as one.
    static std::optional<KQDictionary> dictionaryWithContentsOfFile(const std::string& path);

    // The text for key in table ("Localizable" when empty). A missing key gives
    // value, or the key itself when value is empty.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table = {}) const;

protected:
    KQBundle() = default;

private:
    const KQDictionary& stringTable(const std::string& table) const;
    std::vector<std::string> languageFolders() const;

    std::string path_;
    KQDictionary info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, KQDictionary> tables_;
};
