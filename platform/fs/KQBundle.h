#pragma once

// A bundle: a folder holding "Bundle.plist" (a dictionary) and its resources,
// with string tables in "<language>.lang/<table>.strings" (each a property
// list dictionary, XML or binary).
//
// A loadable bundle "<Name>.bundle/" also holds its shared object, named by
// KQBundleExecutableKey (a plain file name inside the bundle), and says which
// host loads it under KQBundleKindKey. Loading opens the shared object once
// (RTLD_NOW | RTLD_LOCAL) and never closes it; the classes its static
// initialisers register belong to the bundle, and names resolve in the
// bundle first, then in the platform. Every failure is a KQError of
// KQBundleErrorDomain with its path, loader text, symbol or class, and one
// error line in the log; nothing crashes.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The property list every bundle carries, and the suffix of its language folders.
inline constexpr const char* KQBundleManifestName = "Bundle.plist";
inline constexpr const char* KQBundleLanguageFolderSuffix = ".lang";

// Where a folder's manifest is: "<folder>/Bundle.plist". A folder written by an
// older layout keeps it under another name: its one other top-level property
// list, when that holds one of `markers`, is moved there first (and read where
// it is when the move fails).
std::string KQFolderManifestPath(const std::string& folder, const std::vector<std::string>& markers);

// Bundle.plist keys this layer reads.
inline constexpr const char* KQBundleIdentifierKey = "KQBundleIdentifier";
inline constexpr const char* KQPrincipalClassKey = "KQPrincipalClass";
inline constexpr const char* KQDevelopmentRegionKey = "KQDevelopmentRegion";
inline constexpr const char* KQBundleExecutableKey = "KQBundleExecutable";
inline constexpr const char* KQBundleKindKey = "KQBundleKind";
// What the companion app's settings tree reads of a pane bundle.
inline constexpr const char* KQBundleDisplayNameKey = "BundleDisplayName";
inline constexpr const char* XKTRequiredWatchCapabilitiesKey = "XKTRequiredWatchCapabilities";
inline constexpr const char* XKTForbiddenWatchCapabilitiesKey = "XKTForbiddenWatchCapabilities";
inline constexpr const char* XTDataSourceClassKey = "XTDataSourceClass";

// Whether `format`'s conversions take exactly `args`: every argument read
// once or more, none past the end, each by a conversion of its kind ("%@"
// takes any; integers, floating point, C strings and pointers their own).
// "%n" never matches.
bool KQFormatMatchesArguments(std::string_view format, std::span<const KQFormatArg> args);
// The arguments `format`'s conversions read, in order: the argument's index
// and the conversion's letter ('*' for a width or precision read from an
// argument). None when the format is unusable ("%n", "%0$@", a "*" in a
// positional conversion).
struct KQFormatConversion {
    size_t index;
    char conversion;
};
std::optional<std::vector<KQFormatConversion>> KQFormatConversions(std::string_view format);
// `format` filled with `args` when it matches them, else empty.
std::string KQStringWithValidatedFormat(std::string_view format, std::span<const KQFormatArg> args);
template <class... Args>
std::string KQStringWithValidatedFormat(std::string_view format, const Args&... args) {
    const KQFormatArg packed[] = {KQFormatArg(args)..., KQFormatArg(0)};
    return KQStringWithValidatedFormat(format, std::span<const KQFormatArg>(packed, sizeof...(Args)));
}

// Host kinds (KQBundleKindKey values).
inline constexpr const char* KQBundleKindPane = "pane";
inline constexpr const char* KQBundleKindUsage = "usage";
inline constexpr const char* KQBundleKindAccounts = "accounts";

inline constexpr const char* KQBundleErrorDomain = "com.kq.bundle";
enum KQBundleErrorCode : int64_t {
    KQBundleErrorNoBundle = 1,
    KQBundleErrorBadManifest = 2,
    KQBundleErrorLoader = 3,
    KQBundleErrorMissingSymbol = 4,
    KQBundleErrorUnknownClass = 5,
    KQBundleErrorWrongKind = 6,
};
// Detail keys of those errors (besides KQFilePathErrorKey).
inline constexpr const char* KQBundleLoaderTextErrorKey = "KQBundleLoaderText";
inline constexpr const char* KQBundleSymbolErrorKey = "KQBundleSymbol";
inline constexpr const char* KQBundleClassErrorKey = "KQBundleClass";
inline constexpr const char* KQBundleKindErrorKey = "KQBundleKind";

class KQBundle : public KQObject {
    KQ_CLASS(KQBundle, KQObject)

public:
    // nil when path is not a directory. A bundle without Bundle.plist has an
    // empty info dictionary.
    // A bundle already loaded from that folder is that same object.
    static std::shared_ptr<KQBundle> bundleWithPath(const std::string& path);
    // The bundle `entryName` (a directory entry or a row's name, so joined
    // confined) inside `folder`, loaded and checked to be of `kind` (any kind
    // when empty). nil with the error otherwise.
    static std::shared_ptr<KQBundle> loadedBundleInFolder(const std::string& folder, const std::string& entryName,
                                                          const std::string& kind, KQErrorRef* error = nullptr);
    // The bundle at `path`, loaded and of `kind` (any when empty).
    static std::shared_ptr<KQBundle> loadedBundleAtPath(const std::string& path, const std::string& kind,
                                                        KQErrorRef* error = nullptr);
    // The bundle whose load registered `cls`; the main bundle for platform classes.
    static std::shared_ptr<KQBundle> bundleForClass(const KQClass* cls);
    // A loaded bundle (or the main bundle) with that identifier.
    static std::shared_ptr<KQBundle> bundleWithIdentifier(const std::string& identifier);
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
    // Empty when Bundle.plist names none.
    std::string bundleIdentifier() const;
    KQValue objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> principalClassName() const;
    // The host kind; empty when Bundle.plist names none.
    std::string kind() const;
    // "<bundle>/<executable>"; none when the manifest names no valid one.
    std::optional<std::string> executablePath() const;
    const std::string& resourcePath() const { return path_; }

    // Opens the shared object (once). False with the error when the manifest
    // is bad or the loader refuses it; a failed load is retried on the next call.
    bool loadAndReturnError(KQErrorRef* error = nullptr);
    bool load() { return loadAndReturnError(nullptr); }
    // load, after checking the manifest's kind.
    bool loadOfKind(const std::string& kind, KQErrorRef* error = nullptr);
    bool isLoaded() const;

    // Loads first. The class named by KQPrincipalClassKey, resolved in the bundle.
    const KQClass* principalClass(KQErrorRef* error = nullptr);
    // A new instance of the principal class, made through the registry (a
    // class cluster's factory may answer one of its subclasses).
    std::shared_ptr<KQObject> makePrincipalObject(KQErrorRef* error = nullptr);
    // Loads first. The bundle's own class of that name, else the platform's.
    // A bundle whose manifest names no executable (the main bundle) loads
    // nothing and answers the platform's.
    const KQClass* classNamed(const std::string& name, KQErrorRef* error = nullptr);
    // Loads first. An exported C entry of the shared object.
    void* symbolNamed(const std::string& name, KQErrorRef* error = nullptr);

    // "<bundle>/<name>.<type>", else the first language folder that has it.
    // type may be empty, or name may already carry the extension.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The names of the bundle's "<name>.lang" folders, sorted.
    std::vector<std::string> localizations() const;
    // Of `localizations`, those that best serve `preferences`, best first: for the first
    // preference that any of them matches, the exact name, then the others of its language
    // ("en" and "en-GB" share one). Empty when none matches.
    static std::vector<std::string> preferredLocalizationsFromArrayForPreferences(
        const std::vector<std::string>& localizations, const std::vector<std::string>& preferences);
    // "<bundle>/<localization>.lang/<name>.<type>" when that file exists.
    std::optional<std::string> pathForResourceOfTypeForLocalization(const std::string& name, const std::string& type,
                                                                     const std::string& localization) const;
    // The dictionary of a property-list file; none when it does not read as one.
    static std::optional<KQDictionary> dictionaryWithContentsOfFile(const std::string& path);

    // The text for key in table ("Localizable" when empty). A key the table
    // lacks gives the value the caller passed (an empty one too), or the key
    // itself when it passed none; it is logged once per key and table.
    std::string localizedStringForKey(const std::string& key, const std::optional<std::string>& value = std::nullopt,
                                      const std::string& table = {}) const;
    // The text for key in table used as a format for `args`. A table is
    // outside input: when its specifiers do not take exactly these arguments
    // (count, and the kind each conversion reads), the answer is empty.
    std::string localizedStringWithFormat(const std::string& key, const std::string& table,
                                          std::span<const KQFormatArg> args) const;
    template <class... Args>
    std::string localizedStringWithFormat(const std::string& key, const std::string& table, const Args&... args) const {
        const KQFormatArg packed[] = {KQFormatArg(args)..., KQFormatArg(0)};
        return localizedStringWithFormat(key, table, std::span<const KQFormatArg>(packed, sizeof...(Args)));
    }

    // The device model's variant of a text key: "<key>_<suffix>", the suffix
    // naming the kind of device this runs on ("PHONE" unless set).
    static std::string modelSpecificLocalizedStringKeyForKey(const std::string& key);
    static void setDeviceModelKeySuffix(std::string suffix);

    // An image resource by name: "<name>@<scale>x.png", then the other of
    // "<name>@2x.png" and "<name>@3x.png", then "<name>.png" (or
    // the name as given when it has an extension), in `bundle`, else in the
    // main bundle; a name may lead into the bundle's folders ("DeviceAssets/Case").
    // Names with "..", a leading "/" or an empty folder are refused.
    static std::optional<std::string> pathForImageNamed(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                        int scale = 2);

protected:
    KQBundle() = default;

private:
    bool fail(KQErrorRef* error, KQBundleErrorCode code, KQDictionary details, const std::string& what) const;
    const KQDictionary& stringTable(const std::string& table) const;
    std::vector<std::string> languageFolders() const;

    std::string path_;
    KQDictionary info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, KQDictionary> tables_;
    void* handle_ = nullptr;  // guarded by the loader's lock; never closed
};
