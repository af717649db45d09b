/*
 * Answers which languages the assistant and dictation support, and keeps the user's assistant
 * settings. The two sides have separate stores: support data lives in one process-wide State,
 * loaded from a plist on first use and reached under its lock through Locked, while settings go
 * through the shared preferences. The testing functions at the end change that State directly, and
 * reset() clears both sides.
 */
#include "platform/kits/assistant/KQAssistant.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

namespace {

struct State {
    std::mutex lock;
    bool seeded = false;
    std::set<std::string> phone;
    std::map<std::string, std::string> watch;  // language -> minimum version
    std::set<std::string> dictation;
    std::string current;
    bool restricted = false;
};

// Returns the state neither locked nor seeded, so other code should go through Locked.
State& rawState() {
    static State s;
    return s;
}

// What the phone's assistant services support, from the state file on first use.
void seedLocked(State& s) {
    if (s.seeded) return;
    // Set before reading, so the file is read once even if it yields nothing; reset() clears the
    // flag again.
    s.seeded = true;
    const KQDictionary d = KQPlist::read(KQRoot::resolve(KQAssistantStatePath)).dictionaryValue();
    for (const KQValue& v : d.get("PhoneLanguages").arrayValue())
        if (v.isString()) s.phone.insert(v.stringValue());
    // A pair is kept only when both the language and its minimum version are strings.
    for (const auto& [language, version] : d.get("WatchLanguages").dictionaryValue())
        if (language.isString() && version.isString()) s.watch[language.stringValue()] = version.stringValue();
    for (const KQValue& v : d.get("DictationLanguages").arrayValue())
        if (v.isString()) s.dictation.insert(v.stringValue());
    if (d.get("CurrentLanguage").isString()) s.current = d.get("CurrentLanguage").stringValue();
    s.restricted = d.get("Restricted").boolValue();
}

// The state under its lock, seeded.
struct Locked {
    // Members are initialized in order, so the lock is held before the constructor body seeds the
    // state, and it is released when the object goes out of scope. The mutex is not recursive:
    // making a second Locked while one is alive on the same thread would deadlock.
    std::lock_guard<std::mutex> guard{rawState().lock};
    State& s = rawState();
    Locked() { seedLocked(s); }
};

// Splits a version at its dots into numbers, so "10.4.1" gives 10, 4, 1. A part that does not
// start with a number, or is too large for int, becomes 0, and an empty string gives no parts.
std::vector<int> versionParts(const std::string& version) {
    std::vector<int> parts;
    std::stringstream in(version);
    std::string part;
    while (std::getline(in, part, '.')) {
        try {
            parts.push_back(std::stoi(part));
        } catch (...) {
            parts.push_back(0);
        }
    }
    return parts;
}

constexpr const char Domain[] = "com.orvane.assistant.support";
constexpr const char AssistantEnabledKey[] = "Assistant Enabled";
constexpr const char LanguageKey[] = "Session Language";
constexpr const char DictationEnabledKey[] = "Dictation Enabled";

KQValue stored(const char* key) { return KQPreferences::sharedInstance()->valueForKey(Domain, key); }
void store(const char* key, const KQValue& value) { KQPreferences::sharedInstance()->setValueForKey(Domain, key, value); }

// Callers may pass a null error when they do not want the text.
void setError(std::string* error, const std::string& language) {
    if (error) *error = "language not supported: " + language;
}

}  // namespace

const char* const KQAssistantStatePath = "/etc/assistant.plist";

KQAssistantPreferences& KQAssistantPreferences::sharedPreferences() {
    static KQAssistantPreferences preferences;
    return preferences;
}

bool KQAssistantPreferences::assistantIsEnabled() const { return stored(AssistantEnabledKey).boolValue(); }
void KQAssistantPreferences::setAssistantIsEnabled(bool enabled) { store(AssistantEnabledKey, KQValue(enabled)); }
std::string KQAssistantPreferences::languageCode() const {
    const KQValue value = stored(LanguageKey);
    return value.isString() ? value.stringValue() : std::string();
}
void KQAssistantPreferences::setLanguageCode(const std::string& language) { store(LanguageKey, KQValue(language)); }
bool KQAssistantPreferences::dictationIsEnabled() const { return stored(DictationEnabledKey).boolValue(); }
void KQAssistantPreferences::setDictationIsEnabled(bool enabled) { store(DictationEnabledKey, KQValue(enabled)); }
// Counts its calls as well as synchronizing the domain; KQAssistantTestingReset() sets the count
// back to 0.
void KQAssistantPreferences::synchronize() {
    KQPreferences::sharedInstance()->synchronize(Domain);
    ++synchronizations_;
}

bool KQAssistantConnection::assistantIsSupportedForLanguageCode(const std::string& language, std::string* error) {
    Locked locked;
    // The code must match an entry exactly: with only "en" listed, "en-US" is not supported.
    const bool ok = locked.s.phone.count(language) > 0;
    if (!ok) setError(error, language);
    return ok;
}

bool KQAssistantConnection::vokraIsSupportedForLanguageCode(const std::string& language, const std::string&,
                                                            const std::string& productVersion, std::string* error) {
    Locked locked;
    auto found = locked.s.watch.find(language);
    // Parts compare as numbers from the left, so "10.0" meets a minimum of "9.4" because 10 > 9,
    // where comparing text would put "10.0" first. An empty product version is refused before any
    // comparison.
    const bool ok = found != locked.s.watch.end() && !productVersion.empty() &&
                    versionParts(productVersion) >= versionParts(found->second);
    if (!ok) setError(error, language);
    return ok;
}

std::string KQAssistantConnection::currentLanguageCode() {
    Locked locked;
    // The returned string is copied before the lock is released, so a later change to the state
    // cannot affect it.
    return locked.s.current;
}

// Reports the user's setting alone; whether a language can be dictated is a separate question,
// answered from the seeded state.
bool KQDictationConnection::dictationIsEnabled() {
    return KQAssistantPreferences::sharedPreferences().dictationIsEnabled();
}

bool KQDictationConnection::dictationIsSupportedForLanguageCode(const std::string& language, std::string* error) {
    Locked locked;
    const bool ok = locked.s.dictation.count(language) > 0;
    if (!ok) setError(error, language);
    return ok;
}

bool KQAssistantIsRestricted() {
    Locked locked;
    return locked.s.restricted;
}

std::optional<std::string> KQAssistantLanguageIdentifierForLocale(const std::string& localeIdentifier) {
    if (localeIdentifier.empty()) return std::nullopt;
    // Cuts the locale's keywords off at '@', or keeps the whole string when there is none, and
    // then turns underscores into hyphens: "en_US@calendar=gregorian" becomes "en-US".
    std::string language = localeIdentifier.substr(0, localeIdentifier.find('@'));
    for (char& c : language)
        if (c == '_') c = '-';
    return language;
}

// Clears the stored settings and the synchronize count but leaves the language support state
// alone.
void KQAssistantTestingReset() {
    for (const char* key : {AssistantEnabledKey, LanguageKey, DictationEnabledKey}) store(key, KQValue());
    KQAssistantPreferences::sharedPreferences().synchronizations_ = 0;
}

namespace KQAssistantTesting {
void reset() {
    // Taking the lock may itself load the file, so the clearing below has to come after it.
    Locked locked;
    locked.s.phone.clear();
    locked.s.watch.clear();
    locked.s.dictation.clear();
    locked.s.current.clear();
    locked.s.restricted = false;
    // The file is read again on the next use (a test's root has none).
    locked.s.seeded = false;
    // Called with the lock still held, which works because it touches preferences and the counter
    // and takes no Locked of its own.
    KQAssistantTestingReset();
}
void setPhoneLanguageSupported(const std::string& language, bool supported) {
    Locked locked;
    // The casts give both branches type void, since insert() and erase() return different types.
    supported ? (void)locked.s.phone.insert(language) : (void)locked.s.phone.erase(language);
}
void setWatchLanguageSupported(const std::string& language, const std::string& minimumVersion) {
    Locked locked;
    // Replaces an earlier minimum for the same language.
    locked.s.watch[language] = minimumVersion;
}
void setDictationLanguageSupported(const std::string& language, bool supported) {
    Locked locked;
    // Locked has already seeded the set, so an erased language is not brought back by a later
    // first use reading the file.
    supported ? (void)locked.s.dictation.insert(language) : (void)locked.s.dictation.erase(language);
}
void setCurrentLanguageCode(const std::string& language) {
    Locked locked;
    locked.s.current = language;
}
void setRestricted(bool restricted) {
    Locked locked;
    // Seeding assigns this flag outright, so setting it after the seeding in Locked is what makes
    // the new value last.
    locked.s.restricted = restricted;
}
}  // namespace KQAssistantTesting
