/*
 * Opens resource and code bundles by folder, finds their files and texts, and loads their shared
 * objects. bundleWithPath reads the manifest into info_, which the lookups and loading then work
 * from; loadAndReturnError alone opens code, and the class, symbol and principal-object calls go
 * through it. Two process-wide states sit behind this, each with its own lock: the main bundle,
 * language and device settings, and the table of loaded bundles. The shown code never holds both
 * locks at once, and new code should keep it that way. A format that comes from a string table is
 * parsed and matched against its arguments before it is filled.
 */
#include "platform/fs/KQBundle.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"

namespace {

// Never destroyed: worker threads still look up strings and resources while the exit handlers run.
struct BundleState {
    std::mutex mutex;
    std::shared_ptr<KQBundle> mainBundle;
    // Kept apart from the pointer because mainBundle() may have looked and found no folder: set
    // with a null pointer means "none", unset means "not looked up yet".
    bool mainBundleSet = false;
    std::vector<std::string> preferredLanguages{"en"};
    bool resetHookAdded = false;
    std::string modelKeySuffix = "PHONE";
};

BundleState& bundleState() {
    static BundleState& s = *new BundleState;
    return s;
}

// Loaded bundles by real path; kept for the life of the process, as their code is.
struct Loader {
    // Recursive because the static initialisers run inside dlopen on the thread that holds this
    // lock, and may come back through isLoaded, bundleWithPath or a second load. A plain mutex
    // would deadlock there.
    std::recursive_mutex mutex;  // held across dlopen: classes register into one owner at a time
    // Holds a strong reference, so the raw owner pointer that bundleForClass compares stays valid
    // for a loaded bundle.
    std::map<std::string, std::shared_ptr<KQBundle>> loaded;
};

Loader& loader() {
    static Loader* l = new Loader();
    return *l;
}

KQ_LOG_HANDLE(bundleLog, "com.kq.bundle", "loader")

std::string realPathOf(const std::string& path) {
    // With a null buffer realpath allocates the result, hence the free below. A path that cannot
    // be resolved is used as given, so the loader's table still has a key for it.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result(real);
    ::free(real);
    return result;
}

// A shared object named by a manifest: one plain file name inside the bundle.
bool isPlainFileName(const std::string& name) {
    // The NUL test matters because the name is later passed on through c_str(): "a.so" followed by
    // a NUL and more text would be checked as one name and opened as another.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A caller's resource name, type or localization: nothing that climbs or
// leads out of the folder it is looked up in.
bool staysInFolder(const std::string& part) {
    return part.find('/') == std::string::npos && part.find("..") == std::string::npos;
}

// The caller holds bundleState().mutex, which guards the flag. Every setter, and the first
// mainBundle(), calls this before it changes the state, so a changed state has its reset
// registered.
void addResetHookLocked() {
    if (bundleState().resetHookAdded) return;
    bundleState().resetHookAdded = true;
    kq::detail::addTestResetHook([] {
        std::lock_guard lock(bundleState().mutex);
        bundleState().mainBundle.reset();
        bundleState().mainBundleSet = false;
        bundleState().preferredLanguages = {"en"};
        bundleState().modelKeySuffix = "PHONE";
    });
}

// A file that cannot be read gives a nil value, not an error; callers that care test
// isDictionary().
KQValue readPlistFile(const std::string& path) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (!data) return {};
    return kq::detail::decodePlist(*data, nullptr);
}

std::string executableFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.find_last_of('/');
    // "/opt/app/run" gives "/opt/app". For "/run" the slash is at 0 and substr would give an empty
    // string, so the root is answered by name.
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace

// A folder written by an older layout keeps its property list under another
// name and its string tables in "<language>.<other suffix>" folders: both are
// moved to today's names once, so nothing stored is lost. Names are told
// apart by shape only.
namespace {

// Accepts two or three lower-case letters, then letters, digits, "-" or "_": "en", "en-GB" and
// "zh_Hans" pass, "assets" fails with six letters. "Base" needs its own test because of its
// capital.
bool looksLikeLanguage(const std::string& name) {
    if (name == "Base") return true;
    if (name.size() < 2) return false;
    size_t i = 0;
    while (i < name.size() && std::islower(static_cast<unsigned char>(name[i]))) ++i;
    if (i < 2 || i > 3) return false;
    for (; i < name.size(); ++i) {
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

bool holdsStringTables(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".strings") return true;
    return false;
}

void moveOlderLanguageFolders(const std::string& folder) {
    std::error_code ec;
    // Collected first and renamed afterwards, since what a directory iterator reports is
    // unspecified when entries change while it runs.
    std::vector<std::filesystem::path> older;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_directory(ec)) continue;
        const std::string name = entry.path().filename().string();
        const auto dot = name.rfind('.');
        if (dot == std::string::npos || name.substr(dot) == KQBundleLanguageFolderSuffix) continue;
        // Shape alone is not enough: "img.d" has a language-like stem too, so the folder must also
        // hold a ".strings" file before it is renamed.
        if (looksLikeLanguage(name.substr(0, dot)) && holdsStringTables(entry.path().string()))
            older.push_back(entry.path());
    }
    for (const auto& path : older) {
        const std::string name = path.filename().string();
        const auto target = path.parent_path() / (name.substr(0, name.rfind('.')) + KQBundleLanguageFolderSuffix);
        // A language folder already under today's name wins; the older one stays where it is,
        // unmerged.
        if (std::filesystem::exists(target, ec)) continue;
        std::filesystem::rename(path, target, ec);
        if (!ec)
            KQLogDefault(bundleLog(), "Moved the string tables of %{public}@ to %{public}@", path.string(),
                         target.string());
    }
}

}  // namespace

// The answer is a path to try, not a promise that a file is there: with no candidate, or an
// ambiguous one, it is still "<folder>/Bundle.plist", and reading that gives nil.
std::string KQFolderManifestPath(const std::string& folder, const std::vector<std::string>& markers) {
    const std::string manifest = folder + "/" + KQBundleManifestName;
    std::error_code ec;
    if (std::filesystem::exists(manifest, ec)) return manifest;
    // An older layout's manifest: the folder's one other top-level property list.
    std::optional<std::filesystem::path> older;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".plist") continue;
        // With two candidates there is no telling which is the manifest, so neither is moved.
        if (older) return manifest;
        older = entry.path();
    }
    if (!older) return manifest;
    const KQValue contents = readPlistFile(older->string());
    const auto names = [&](const std::string& key) { return !contents.dictionaryValue().get(key).isNil(); };
    // The marker test keeps an unrelated property list, such as a resource of the folder, from
    // being renamed into the manifest. The dictionary check comes first, so the keys are looked up
    // only in a real dictionary.
    if (!contents.isDictionary() || std::none_of(markers.begin(), markers.end(), names)) return manifest;
    std::filesystem::rename(*older, manifest, ec);
    if (ec) return older->string();
    KQLogDefault(bundleLog(), "Moved the property list %{public}@ to %{public}@", older->string(), manifest);
    return manifest;
}

std::shared_ptr<KQBundle> KQBundle::bundleWithPath(const std::string& path) {
    bool isDirectory = false;
    auto fm = KQFileManager::defaultManager();
    if (!fm->fileExistsAtPath(path, &isDirectory) || !isDirectory) return nullptr;
    {
        Loader& l = loader();
        std::lock_guard lock(l.mutex);
        // Only loaded bundles are shared. Until one is loaded, each call for a folder makes a
        // separate object with its own info and string cache. The lookup uses the real path, so a
        // symbolic link finds the same loaded bundle.
        if (auto it = l.loaded.find(realPathOf(path)); it != l.loaded.end()) return it->second;
    }
    // The constructor is protected, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr from the start, because loading calls shared_from_this().
    std::shared_ptr<KQBundle> bundle(new KQBundle());
    bundle->path_ = path;
    while (bundle->path_.size() > 1 && bundle->path_.back() == '/') bundle->path_.pop_back();
    // Runs after the trailing slashes are trimmed, so "/a/b" and "/a/b/" use the same key here.
    // The older names are moved before anything is read from the folder.
    const std::string manifest = KQRoot::onceForPath(bundle->path_, [&] {
        moveOlderLanguageFolders(bundle->path_);
        return KQFolderManifestPath(bundle->path_, {KQBundleIdentifierKey, KQPrincipalClassKey, KQBundleExecutableKey,
                                                    KQBundleKindKey, KQDevelopmentRegionKey});
    });
    bundle->info_ = readPlistFile(manifest).dictionaryValue();
    return bundle;
}

std::shared_ptr<KQBundle> KQBundle::mainBundle() {
    {
        std::lock_guard lock(bundleState().mutex);
        if (bundleState().mainBundleSet) return bundleState().mainBundle;
    }
    // Built with the state's lock released, because bundleWithPath takes the loader's lock and
    // reads files. Two threads may both get here, or setMainBundle may run meanwhile; the second
    // test of the flag keeps whichever was stored first, and all callers get that one.
    auto bundle = bundleWithPath(executableFolder());
    std::lock_guard lock(bundleState().mutex);
    addResetHookLocked();
    if (!bundleState().mainBundleSet) {
        bundleState().mainBundle = bundle;
        bundleState().mainBundleSet = true;
    }
    return bundleState().mainBundle;
}

void KQBundle::setMainBundle(std::shared_ptr<KQBundle> bundle) {
    std::lock_guard lock(bundleState().mutex);
    addResetHookLocked();
    bundleState().mainBundle = std::move(bundle);
    // Setting null clears the flag, so the next mainBundle() goes back to the executable's folder.
    bundleState().mainBundleSet = bundleState().mainBundle != nullptr;
}

void KQBundle::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(bundleState().mutex);
    addResetHookLocked();
    bundleState().preferredLanguages = std::move(languages);
}

std::vector<std::string> KQBundle::preferredLanguages() {
    std::lock_guard lock(bundleState().mutex);
    return bundleState().preferredLanguages;
}

std::string KQBundle::bundleIdentifier() const { return info_.get(KQBundleIdentifierKey).stringValue(); }

KQValue KQBundle::objectForInfoDictionaryKey(const std::string& key) const { return info_.get(key); }

std::optional<std::string> KQBundle::principalClassName() const {
    KQValue name = info_.get(KQPrincipalClassKey);
    if (!name.isString() || name.stringValue().empty()) return std::nullopt;
    return name.stringValue();
}

// Gives the search order without duplicates, each folder at its first place: preferred {"en",
// "de"} with region "en" gives "en.lang", "de.lang", "Base.lang". The languages are copied under
// the lock, so a later change does not disturb a lookup under way.
std::vector<std::string> KQBundle::languageFolders() const {
    std::vector<std::string> languages;
    {
        std::lock_guard lock(bundleState().mutex);
        languages = bundleState().preferredLanguages;
    }
    if (auto region = info_.get(KQDevelopmentRegionKey); region.isString()) languages.push_back(region.stringValue());
    languages.push_back("Base");
    std::vector<std::string> folders;
    for (const auto& language : languages) {
        std::string folder = language + KQBundleLanguageFolderSuffix;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

// A file at the top of the bundle hides localized ones of the same name. A "/" in the name is
// allowed, as pathForImageNamed passes names that lead into folders.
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
    // The folder list is part of the key, so after setPreferredLanguages the table is merged
    // afresh, while tables for earlier language lists stay cached.
    std::string cacheKey = table;
    for (const auto& f : folders) cacheKey += "\n" + f;
    std::lock_guard lock(tablesMutex_);
    auto it = tables_.find(cacheKey);
    if (it != tables_.end()) return it->second;
    // Earlier folders win; later ones only fill keys the earlier lack.
    KQDictionary merged;
    // Goes from the last folder to the first so that addEntries lets the earlier folder overwrite:
    // with "en.lang" before "Base.lang", Base is added first and the English text replaces it key
    // by key.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
        KQValue contents = readPlistFile(path_ + "/" + *f + "/" + table + ".strings");
        if (contents.isDictionary()) merged.addEntries(contents.dictionaryValue());
    }
    // The reference outlives the lock: map nodes do not move and no entry is erased. A table found
    // in no folder is cached as empty, so its files are not tried again by this object.
    return tables_.emplace(cacheKey, std::move(merged)).first->second;
}

namespace {

KQ_LOG_HANDLE(stringsLog, "com.kq.bundle", "strings")

// The keys whose absence was logged, by bundle and table: a shared instance,
// so once per process, and again in each test.
struct MissingTexts {
    std::mutex mutex;
    std::set<std::string> logged;
};

void logMissingText(const std::string& bundlePath, const std::string& table, const std::string& key) {
    auto missing = KQShared<MissingTexts>::get([] { return std::make_shared<MissingTexts>(); });
    {
        std::lock_guard lock(missing->mutex);
        // insert() tells whether the key is new, so test and record are one step under the lock;
        // the log line is written after the lock is released.
        if (!missing->logged.insert(bundlePath + "\n" + table + "\n" + key).second) return;
    }
    KQLogError(stringsLog(), "No text for the key %{public}@ in the table %{public}@ of %{public}@", key, table,
               bundlePath);
}

}  // namespace

std::string KQBundle::localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                            const std::string& table) const {
    const std::string name = table.empty() ? std::string("Localizable") : table;
    KQValue text = stringTable(name).get(key);
    // An entry that is not a string counts as missing, while an empty string in the table is a
    // valid text and is returned.
    if (text.isString()) return text.stringValue();
    if (!key.empty()) logMissingText(path_, name, key);
    return value ? *value : key;
}

std::string KQBundle::localizedStringWithFormat(const std::string& key, const std::string& table,
                                               std::span<const KQFormatArg> args) const {
    // No fallback value is passed, so a missing key becomes the format itself and is checked like
    // any other: the key "Hello %@" still works with one argument, while "Hello" with one gives an
    // empty string.
    return KQStringWithValidatedFormat(localizedStringForKey(key, std::nullopt, table), args);
}

std::string KQStringWithValidatedFormat(std::string_view format, std::span<const KQFormatArg> args) {
    // The check must come before formatArgs, so that filling starts only when each conversion has
    // an argument of a kind it can read.
    if (!KQFormatMatchesArguments(format, args)) return {};
    return kq::detail::formatArgs(format, args);
}

namespace {
using ArgType = KQFormatArg::Type;

bool conversionTakes(char conversion, ArgType type) {
    switch (conversion) {
        case '@': return true;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c': case 'C':
            return type == ArgType::Int || type == ArgType::UInt || type == ArgType::Bool;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            return type == ArgType::Double;
        case 's': case 'S': return type == ArgType::CString || type == ArgType::String;
        case 'p': return type == ArgType::Pointer || type == ArgType::Object;
        default: return false;
    }
}
}  // namespace

// Walks the text once, reading each conversion in the order position, flags, width, precision,
// length, letter. "next" is the argument an unnumbered conversion reads: "%*d %@" gives {0,'*'},
// {1,'d'}, {2,'@'}.
std::optional<std::vector<KQFormatConversion>> KQFormatConversions(std::string_view fmt) {
    std::vector<KQFormatConversion> conversions;
    size_t next = 0;
    auto digits = [&](size_t& j) {
        size_t start = j;
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') ++j;
        return j > start;
    };
    // Skips a log-style annotation such as "{public}", accepted before or after the position. One
    // without a closing brace swallows the rest of the text.
    auto annotation = [&](size_t& j) {
        if (j < fmt.size() && fmt[j] == '{') {
            size_t close = fmt.find('}', j);
            j = close == std::string_view::npos ? fmt.size() : close + 1;
        }
    };
    for (size_t i = 0; i < fmt.size();) {
        size_t pct = fmt.find('%', i);
        if (pct == std::string_view::npos) break;
        size_t j = pct + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            i = j + 1;
            continue;
        }
        annotation(j);
        std::optional<size_t> position;
        // Digits may be a position or a width, and only a "$" after them tells. They are scanned
        // on a copy: "%2$@" moves j on and gives index 1, while "%5d" leaves j in place for the
        // width to be read below.
        size_t k = j;
        if (digits(k) && k < fmt.size() && fmt[k] == '$') {
            size_t n = std::strtoul(std::string(fmt.substr(j, k - j)).c_str(), nullptr, 10);
            if (n == 0) return std::nullopt;
            position = n - 1;
            j = k + 1;
        }
        annotation(j);
        while (j < fmt.size() && std::strchr("-+ #0'", fmt[j])) ++j;
        if (j < fmt.size() && fmt[j] == '*') {
            if (position) return std::nullopt;
            conversions.push_back({next++, '*'});
            ++j;
        } else {
            digits(j);
        }
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            if (j < fmt.size() && fmt[j] == '*') {
                if (position) return std::nullopt;
                conversions.push_back({next++, '*'});
                ++j;
            } else {
                digits(j);
            }
        }
        // The first match ends the search, so "hh" and "ll" must stand before "h" and "l";
        // otherwise the second letter would be taken for the conversion.
        for (const char* length : {"hh", "ll", "h", "l", "q", "L", "j", "z", "t"})
            if (fmt.substr(j).starts_with(length)) {
                j += std::strlen(length);
                break;
            }
        // An unknown letter or a "%" at the end of the text reads no argument of its own. The min
        // keeps i within the text when j is already at its end.
        if (j >= fmt.size() || !std::strchr("diouxXeEfFgGaAcCsSp@n", fmt[j])) {
            i = std::min(j + 1, fmt.size());
            continue;
        }
        if (fmt[j] == 'n') return std::nullopt;
        size_t index = position ? *position : next;
        // A numbered conversion moves the count as well: in "%2$@ %@" the first reads index 1 and
        // the second index 2.
        next = index + 1;
        conversions.push_back({index, fmt[j]});
        i = j + 1;
    }
    return conversions;
}

bool KQFormatMatchesArguments(std::string_view fmt, std::span<const KQFormatArg> args) {
    const auto conversions = KQFormatConversions(fmt);
    if (!conversions) return false;
    // Records which arguments were read, since a repeat is fine but a gap is not: "%1$@ %1$@"
    // matches one argument and fails for two. With no arguments, a text without conversions
    // matches.
    std::vector<bool> used(args.size(), false);
    for (const auto& [index, conversion] : *conversions) {
        // A "*" width or precision reads an integer.
        if (index >= args.size() || !conversionTakes(conversion == '*' ? 'd' : conversion, args[index].type()))
            return false;
        used[index] = true;
    }
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

std::vector<std::string> KQBundle::localizations() const {
    std::vector<std::string> names;
    auto entries = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(path_, nullptr);
    if (!entries) return names;
    const std::string suffix = KQBundleLanguageFolderSuffix;
    for (const auto& entry : *entries)
        if (entry.size() > suffix.size() && entry.ends_with(suffix))
            names.push_back(entry.substr(0, entry.size() - suffix.size()));
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// "en" of "en-GB" and "en_GB".
std::string languageOf(const std::string& code) { return code.substr(0, code.find_first_of("-_")); }
}  // namespace

// Only the first preference with a match counts; later ones are not added. From {"en", "en-GB",
// "de"} with preferences {"fr", "en-GB"}, "fr" finds nothing and "en-GB" gives {"en-GB", "en"}.
// The others of a language keep their order in the input.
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

// Unlike pathForResource this looks in the one folder asked for, with no fallback to the top level
// or another language.
std::optional<std::string> KQBundle::pathForResourceOfTypeForLocalization(const std::string& name,
                                                                          const std::string& type,
                                                                          const std::string& localization) const {
    // Names come from callers: none may leave the bundle.
    for (const std::string* part : {&name, &type, &localization})
        if (!staysInFolder(*part)) return std::nullopt;
    if (name.empty() || localization.empty()) return std::nullopt;
    std::string path = path_ + "/" + localization + KQBundleLanguageFolderSuffix + "/" + (type.empty() ? name : name + "." + type);
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return std::nullopt;
    return path;
}

std::optional<KQDictionary> KQBundle::dictionaryWithContentsOfFile(const std::string& path) {
    KQValue contents = readPlistFile(path);
    if (!contents.isDictionary()) return std::nullopt;
    return contents.dictionaryValue();
}

// Loading

std::string KQBundle::kind() const { return info_.get(KQBundleKindKey).stringValue(); }

std::optional<std::string> KQBundle::executablePath() const {
    KQValue name = info_.get(KQBundleExecutableKey);
    if (!name.isString() || !isPlainFileName(name.stringValue())) return std::nullopt;
    return path_ + "/" + name.stringValue();
}

// Logs even when the caller passes no error pointer. It returns false so that a bool method can
// end with it; those that return a pointer ignore that and return null themselves.
bool KQBundle::fail(KQErrorRef* error, KQBundleErrorCode code, KQDictionary details, const std::string& what) const {
    details.set(KQFilePathErrorKey, path_);
    KQLogError(bundleLog(), "Bundle %{public}@: %{public}@", path_, what);
    if (error) *error = KQError::make(KQBundleErrorDomain, code, std::move(details));
    return false;
}

// Waits while another thread is loading. Asked from a static initialiser of the bundle being
// loaded, it still says false, as handle_ is set only after dlopen returns.
bool KQBundle::isLoaded() const {
    std::lock_guard lock(loader().mutex);
    return handle_ != nullptr;
}

bool KQBundle::loadOfKind(const std::string& kind, KQErrorRef* error) {
    // Checked before the load, so no initialiser of a bundle of the wrong kind runs.
    if (!kind.empty() && this->kind() != kind)
        return fail(error, KQBundleErrorWrongKind, {{KQBundleKindErrorKey, this->kind()}},
                    "is of kind \"" + this->kind() + "\", not \"" + kind + "\"");
    return loadAndReturnError(error);
}

bool KQBundle::loadAndReturnError(KQErrorRef* error) {
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    if (handle_) return true;
    if (info_.empty()) return fail(error, KQBundleErrorBadManifest, {}, "no readable " + std::string(KQBundleManifestName));
    auto executable = executablePath();
    if (!executable)
        return fail(error, KQBundleErrorBadManifest, {}, "the manifest names no plain executable file name");
    std::string real = realPathOf(path_);
    // One folder has one owning object. If two were made before either was loaded, the second to
    // load fails here; bundleWithPath then returns the loaded one.
    if (auto it = l.loaded.find(real); it != l.loaded.end() && it->second.get() != this)
        return fail(error, KQBundleErrorLoader, {}, "already loaded as another bundle object");
    void* handle = nullptr;
    {
        // Covers just the dlopen, in which the static initialisers register their classes, so
        // those classes get this bundle as owner. The dlerror call after it clears any older text,
        // so that a message read below belongs to this dlopen.
        kq::detail::ClassOwnerScope scope(this, *executable);
        ::dlerror();
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at
        // its first call. RTLD_LOCAL keeps the exports out of the global lookup, so two bundles
        // may use the same entry names.
        handle = ::dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle) {
        const char* text = ::dlerror();
        std::string loaderText = text ? text : "unknown loader error";
        return fail(error, KQBundleErrorLoader, {{KQBundleLoaderTextErrorKey, loaderText}}, loaderText);
    }
    handle_ = handle;
    // Recorded only on success, under the same real-path key that bundleWithPath looks up; a
    // failure leaves nothing behind that would block another try.
    l.loaded[real] = std::static_pointer_cast<KQBundle>(shared_from_this());
    return true;
}

const KQClass* KQBundle::classNamed(const std::string& name, KQErrorRef* error) {
    // A bundle without code of its own (the main bundle, a resource bundle) answers the platform's classes.
    bool hasCode = !info_.get(KQBundleExecutableKey).isNil();
    if (hasCode && !loadAndReturnError(error)) return nullptr;
    const KQClass* cls = KQClass::namedInOwner(name, this);
    if (!cls) fail(error, KQBundleErrorUnknownClass, {{KQBundleClassErrorKey, name}}, "no class " + name);
    return cls;
}

const KQClass* KQBundle::principalClass(KQErrorRef* error) {
    auto name = principalClassName();
    if (!name) {
        fail(error, KQBundleErrorBadManifest, {}, "the manifest names no principal class");
        return nullptr;
    }
    return classNamed(*name, error);
}

std::shared_ptr<KQObject> KQBundle::makePrincipalObject(KQErrorRef* error) {
    const KQClass* cls = principalClass(error);
    if (!cls) return nullptr;
    auto object = cls->create();
    if (!object) fail(error, KQBundleErrorUnknownClass, {{KQBundleClassErrorKey, cls->name()}}, "cannot make " + cls->name());
    return object;
}

void* KQBundle::symbolNamed(const std::string& name, KQErrorRef* error) {
    if (!loadAndReturnError(error)) return nullptr;
    void* symbol = nullptr;
    {
        std::lock_guard lock(loader().mutex);
        ::dlerror();
        // handle_ is set by now and is never cleared, so letting go of the lock after the load
        // does no harm. The address stays usable because the object is never closed. A symbol
        // whose value is null is reported as missing.
        symbol = ::dlsym(handle_, name.c_str());
    }
    if (!symbol) fail(error, KQBundleErrorMissingSymbol, {{KQBundleSymbolErrorKey, name}}, "no symbol " + name);
    return symbol;
}

std::shared_ptr<KQBundle> KQBundle::loadedBundleAtPath(const std::string& path, const std::string& kind,
                                                       KQErrorRef* error) {
    auto bundle = bundleWithPath(path);
    if (!bundle) {
        // There is no bundle object to call fail() on, so the log line and the error are made
        // here.
        KQLogError(bundleLog(), "Bundle %{public}@: no such bundle", path);
        if (error) *error = KQError::make(KQBundleErrorDomain, KQBundleErrorNoBundle, {{KQFilePathErrorKey, path}});
        return nullptr;
    }
    if (!bundle->loadOfKind(kind, error)) return nullptr;
    return bundle;
}

std::shared_ptr<KQBundle> KQBundle::loadedBundleInFolder(const std::string& folder, const std::string& entryName,
                                                         const std::string& kind, KQErrorRef* error) {
    KQErrorRef joinError;
    // The entry name is joined through joinConfined, and its refusal is kept as the underlying
    // error; the plain concatenation below only fills the error's path.
    auto path = KQRoot::joinConfined(folder, entryName, &joinError);
    if (!path) {
        KQLogError(bundleLog(), "Bundle %{public}@ in %{public}@: refused name", entryName, folder);
        if (error)
            *error = KQError::make(KQBundleErrorDomain, KQBundleErrorNoBundle,
                                   {{KQFilePathErrorKey, folder + "/" + entryName}, {KQUnderlyingErrorKey, joinError}});
        return nullptr;
    }
    return loadedBundleAtPath(*path, kind, error);
}

std::shared_ptr<KQBundle> KQBundle::bundleForClass(const KQClass* cls) {
    if (!cls) return nullptr;
    if (const KQObject* owner = cls->owner()) {
        Loader& l = loader();
        std::lock_guard lock(l.mutex);
        // Matched by address. An owner still inside its dlopen is not in the table yet, so a call
        // from its initialisers gets the main bundle. The lock is released before mainBundle() is
        // called.
        for (const auto& [path, bundle] : l.loaded)
            if (bundle.get() == owner) return bundle;
    }
    return mainBundle();
}

std::shared_ptr<KQBundle> KQBundle::bundleWithIdentifier(const std::string& identifier) {
    // A bundle without an identifier reports an empty one, so an empty request would match the
    // first of those. When loaded bundles share an identifier, the one whose real path sorts first
    // is returned.
    if (identifier.empty()) return nullptr;
    {
        Loader& l = loader();
        std::lock_guard lock(l.mutex);
        for (const auto& [path, bundle] : l.loaded)
            if (bundle->bundleIdentifier() == identifier) return bundle;
    }
    auto main = mainBundle();
    return main && main->bundleIdentifier() == identifier ? main : nullptr;
}

std::string KQBundle::modelSpecificLocalizedStringKeyForKey(const std::string& key) {
    std::lock_guard lock(bundleState().mutex);
    return key + "_" + bundleState().modelKeySuffix;
}

void KQBundle::setDeviceModelKeySuffix(std::string suffix) {
    std::lock_guard lock(bundleState().mutex);
    addResetHookLocked();
    // An empty suffix restores the default, so the key "TITLE" becomes "TITLE_PHONE" and never
    // "TITLE_".
    bundleState().modelKeySuffix = suffix.empty() ? std::string("PHONE") : std::move(suffix);
}

std::optional<std::string> KQBundle::pathForImageNamed(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                       int scale) {
    // A folder of the bundle may hold it ("DeviceAssets/Screen-Location"); nothing may climb out of it.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos || name.find("//") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> candidates;
    const size_t leaf = name.rfind('/');
    if (name.find('.', leaf == std::string::npos ? 0 : leaf) != std::string::npos) {
        candidates.push_back(name);
    } else {
        // The screen's scale first, then the other scales images ship at, then the plain name.
        if (scale > 1) candidates.push_back(name + "@" + std::to_string(scale) + "x.png");
        for (int other : {2, 3})
            if (other != scale) candidates.push_back(name + "@" + std::to_string(other) + "x.png");
        candidates.push_back(name + ".png");
    }
    // Tries all candidates in the given bundle before the main one, so its image at another scale
    // beats an exact match in the main bundle. A null bundle is skipped.
    for (const auto& where : {bundle, mainBundle()}) {
        if (!where) continue;
        for (const auto& file : candidates)
            if (auto path = where->pathForResource(file, {})) return path;
    }
    return std::nullopt;
}
