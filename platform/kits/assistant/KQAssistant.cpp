#include "platform/kits/assistant/KQAssistant.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/prefs/KQPreferences.h"

namespace {

struct State {
    std::mutex lock;
    std::set<std::string> phone;
    std::map<std::string, std::string> watch;  // language -> minimum version
    std::set<std::string> dictation;
    std::string current;
    bool restricted = false;
};

State& state() {
    static State s;
    return s;
}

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

void setError(std::string* error, const std::string& language) {
    if (error) *error = "language not supported: " + language;
}

}  // namespace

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
void KQAssistantPreferences::synchronize() {
    KQPreferences::sharedInstance()->synchronize(Domain);
    ++synchronizations_;
}

bool KQAssistantConnection::assistantIsSupportedForLanguageCode(const std::string& language, std::string* error) {
    std::lock_guard guard(state().lock);
    const bool ok = state().phone.count(language) > 0;
    if (!ok) setError(error, language);
    return ok;
}

bool KQAssistantConnection::vokraIsSupportedForLanguageCode(const std::string& language, const std::string&,
                                                            const std::string& productVersion, std::string* error) {
    std::lock_guard guard(state().lock);
    auto found = state().watch.find(language);
    const bool ok = found != state().watch.end() && !productVersion.empty() &&
                    versionParts(productVersion) >= versionParts(found->second);
    if (!ok) setError(error, language);
    return ok;
}

std::string KQAssistantConnection::currentLanguageCode() {
    std::lock_guard guard(state().lock);
    return state().current;
}

bool KQDictationConnection::dictationIsEnabled() {
    return KQAssistantPreferences::sharedPreferences().dictationIsEnabled();
}

bool KQDictationConnection::dictationIsSupportedForLanguageCode(const std::string& language, std::string* error) {
    std::lock_guard guard(state().lock);
    const bool ok = state().dictation.count(language) > 0;
    if (!ok) setError(error, language);
    return ok;
}

bool KQAssistantIsRestricted() {
    std::lock_guard guard(state().lock);
    return state().restricted;
}

std::optional<std::string> KQAssistantLanguageIdentifierForLocale(const std::string& localeIdentifier) {
    if (localeIdentifier.empty()) return std::nullopt;
    std::string language = localeIdentifier.substr(0, localeIdentifier.find('@'));
    for (char& c : language)
        if (c == '_') c = '-';
    return language;
}

void KQAssistantTestingReset() {
    for (const char* key : {AssistantEnabledKey, LanguageKey, DictationEnabledKey}) store(key, KQValue());
    KQAssistantPreferences::sharedPreferences().synchronizations_ = 0;
}

namespace KQAssistantTesting {
void reset() {
    std::lock_guard guard(state().lock);
    state().phone.clear();
    state().watch.clear();
    state().dictation.clear();
    state().current.clear();
    state().restricted = false;
    KQAssistantTestingReset();
}
void setPhoneLanguageSupported(const std::string& language, bool supported) {
    std::lock_guard guard(state().lock);
    supported ? (void)state().phone.insert(language) : (void)state().phone.erase(language);
}
void setWatchLanguageSupported(const std::string& language, const std::string& minimumVersion) {
    std::lock_guard guard(state().lock);
    state().watch[language] = minimumVersion;
}
void setDictationLanguageSupported(const std::string& language, bool supported) {
    std::lock_guard guard(state().lock);
    supported ? (void)state().dictation.insert(language) : (void)state().dictation.erase(language);
}
void setCurrentLanguageCode(const std::string& language) {
    std::lock_guard guard(state().lock);
    state().current = language;
}
void setRestricted(bool restricted) {
    std::lock_guard guard(state().lock);
    state().restricted = restricted;
}
}  // namespace KQAssistantTesting
