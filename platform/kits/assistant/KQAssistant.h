#pragma once

// The phone's voice assistant and dictation services: the shared preferences
// the user's choices go to, the support questions per language (phone side,
// and watch side per system name and version), and the restriction test.
// What is supported is the device's: the state file below, read on first use,
// or the test face. A phone without these services answers NO to every question.

#include <optional>
#include <string>

// {"PhoneLanguages": [language], "WatchLanguages": {language: minimum watch version},
//  "DictationLanguages": [language], "CurrentLanguage": language, "Restricted": bool} (ours).
extern const char* const KQAssistantStatePath;  // "/etc/assistant.plist"

// Kept in the preferences domain "com.orvane.assistant.support" (ours), so a
// choice outlives the process.
class KQAssistantPreferences {
public:
    static KQAssistantPreferences& sharedPreferences();

    bool assistantIsEnabled() const;
    void setAssistantIsEnabled(bool enabled);
    std::string languageCode() const;
    void setLanguageCode(const std::string& language);
    bool dictationIsEnabled() const;
    void setDictationIsEnabled(bool enabled);
    // Stores the changes at once; counted so callers can be checked.
    void synchronize();
    int synchronizations() const { return synchronizations_; }

private:
    friend void KQAssistantTestingReset();
    int synchronizations_ = 0;
};

class KQAssistantConnection {
public:
    static bool assistantIsSupportedForLanguageCode(const std::string& language, std::string* error);
    static bool vokraIsSupportedForLanguageCode(const std::string& language, const std::string& productName,
                                                const std::string& productVersion, std::string* error);
    static std::string currentLanguageCode();
};

class KQDictationConnection {
public:
    static bool dictationIsEnabled();
    static bool dictationIsSupportedForLanguageCode(const std::string& language, std::string* error);
};

// The assistant is restricted on this phone.
bool KQAssistantIsRestricted();

// "en_US" -> "en-US"; nullopt for an empty locale identifier.
std::optional<std::string> KQAssistantLanguageIdentifierForLocale(const std::string& localeIdentifier);

namespace KQAssistantTesting {
void reset();
void setPhoneLanguageSupported(const std::string& language, bool supported);
// The watch side supports `language` from `minimumVersion` on (a dotted version).
void setWatchLanguageSupported(const std::string& language, const std::string& minimumVersion);
void setDictationLanguageSupported(const std::string& language, bool supported);
void setCurrentLanguageCode(const std::string& language);
void setRestricted(bool restricted);
}  // namespace KQAssistantTesting
