#include "platform/kits/assistant/KQAssistant.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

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

void setError(std::string* error, const std::string& language) {
    if (error) *error = "language not supported: " + language;
}

}  // namespace

KQAssistantPreferences& KQAssistantPreferences::sharedPreferences() {
    static KQAssistantPreferences preferences;
    return preferences;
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

namespace KQAssistantTesting {
void reset() {
    std::lock_guard guard(state().lock);
    state().phone.clear();
    state().watch.clear();
    state().dictation.clear();
    state().current.clear();
    state().restricted = false;
    KQAssistantPreferences::sharedPreferences() = KQAssistantPreferences();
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
