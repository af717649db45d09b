#pragma once

// Locale and language identifier services over ICU: components, canonical
// forms, likely subtags, parents up to "root", display names by context,
// default numbering systems and language preferences. Locale identifiers
// use "_" ("en_GB@calendar=japanese"), language identifiers "-" ("en-GB").
// Identifiers longer than kMaximumIdentifierLength and ICU failures count
// as not found: an empty answer.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class KQDisplayContext : int64_t { ListItem = 0, BeginningOfSentence = 1, Standalone = 2 };

class KQLocaleServices {
public:
    static constexpr size_t kMaximumIdentifierLength = 96;
    using Components = std::map<std::string, std::string>;

    // Keys KQLocaleLanguageCode, …, and the keywords under their names; empty when not found.
    static Components componentsFromLocaleIdentifier(const std::string& identifier);
    static std::string canonicalLocaleIdentifierFromComponents(const Components& components);
    static std::string canonicalLocaleIdentifierFromString(const std::string& text);
    static std::string canonicalLanguageIdentifierFromString(const std::string& text);
    // The locale with the language (and script) of `language`; its region and keywords stay.
    static std::string canonicalLocaleIdentifierWithNewLanguageIdentifier(const std::string& locale, const std::string& language);
    static std::string addLikelySubtagsForLocaleIdentifier(const std::string& identifier);
    // "root" above every language.
    static std::string parentLocaleIdentifierForIdentifier(const std::string& identifier);
    // The language (and script) without region: "pt-BR" gives "pt".
    static std::string baseLanguageIdentifierFromIdentifier(const std::string& identifier);
    static std::string languageIdentifierFromIdentifierWithRegion(const std::string& language, const std::string& region);
    static std::string defaultNumberingSystemForLocaleID(const std::string& locale);

    // No display language: the current locale's language.
    static std::optional<std::string> displayNameForLanguage(const std::string& language,
                                                             const std::optional<std::string>& displayLanguage,
                                                             KQDisplayContext context);
    static std::optional<std::string> displayNameForRegion(const std::string& region, const std::optional<std::string>& displayLanguage,
                                                           KQDisplayContext context, bool shortForm);
    static std::optional<std::string> displayNameForNumberingSystemWithIdentifier(const std::string& numberingSystem,
                                                                                  const std::string& locale);

    // The Chinese and Japanese languages the platform offers as a fallback.
    static std::vector<std::string> supportedCJLanguageIdentifiers();
    // Of `candidates`, the one serving the first preferred language that any serves (exact, else same base language).
    static std::optional<std::string> mostPreferredLanguageOfWithPreferredLanguages(const std::vector<std::string>& candidates,
                                                                                   const std::vector<std::string>& preferred,
                                                                                   int64_t usage, int64_t options);
    // Of `available`, those that best serve `preferences`, best first.
    static std::vector<std::string> preferredLocalizationsFromArrayForPreferences(const std::vector<std::string>& available,
                                                                                  const std::vector<std::string>& preferences);
};
