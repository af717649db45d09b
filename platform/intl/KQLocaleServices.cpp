/*
 * Answers questions about locale and language identifiers by parsing each into an ICU locale and
 * reading its parts back. Identifiers pass a length check and then a hyphen-to-underscore step, so
 * both spellings reach ICU alike, while KQLocale splits and joins the component maps. Canonical
 * locale forms come from one round trip through ICU and such a map, which several other methods
 * reuse for their results. The display-name methods treat a name equal to the code asked for as no
 * name.
 */
#include "platform/intl/KQLocaleServices.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/uloc.h>

#include <memory>

#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"

namespace {

// Counts bytes, with the limit itself allowed: 96 pass, 97 do not.
bool usable(const std::string& identifier) {
    return !identifier.empty() && identifier.size() <= KQLocaleServices::kMaximumIdentifierLength;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string get(const KQLocaleServices::Components& c, const char* key) {
    auto it = c.find(key);
    return it == c.end() ? std::string() : it->second;
}

// "en-GB" and "en_GB" alike, as an ICU locale; keywords kept.
icu::Locale localeOf(const std::string& identifier) {
    std::string name = identifier;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    // ICU also settles letter case while parsing, so "en-gb" comes out named "en_GB".
    return icu::Locale::createFromName(name.c_str());
}

// Joins language, script and country only; variant and keywords drop out, so
// "zh_Hant_TW@calendar=roc" gives "zh-Hant-TW". ICU returns an empty string, not null, for an
// absent part, which is why the first character can be tested.
std::string languageTagOf(const icu::Locale& locale) {
    std::string tag = locale.getLanguage();
    if (*locale.getScript()) tag += std::string("-") + locale.getScript();
    if (*locale.getCountry()) tag += std::string("-") + locale.getCountry();
    return tag;
}

std::string displayLanguageOrCurrent(const std::optional<std::string>& displayLanguage) {
    // An empty or overlong display language counts as none given.
    return displayLanguage && usable(*displayLanguage) ? *displayLanguage : KQLocale::currentLocale()->localeIdentifier();
}

UDisplayContext capitalization(KQDisplayContext context) {
    switch (context) {
        case KQDisplayContext::BeginningOfSentence: return UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE;
        case KQDisplayContext::Standalone: return UDISPCTX_CAPITALIZATION_FOR_STANDALONE;
        // Breaks out to the shared return, so a value outside the enumerators also gets the list
        // form.
        case KQDisplayContext::ListItem: break;
    }
    return UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU;
}

// Null when ICU cannot create the names, which callers test for. The 2 is the length of contexts
// and must change with it.
std::unique_ptr<icu::LocaleDisplayNames> namesIn(const std::string& displayLanguage, KQDisplayContext context, bool shortForm) {
    UDisplayContext contexts[] = {capitalization(context), shortForm ? UDISPCTX_LENGTH_SHORT : UDISPCTX_LENGTH_FULL};
    return std::unique_ptr<icu::LocaleDisplayNames>(icu::LocaleDisplayNames::createInstance(localeOf(displayLanguage), contexts, 2));
}

}  // namespace

KQLocaleServices::Components KQLocaleServices::componentsFromLocaleIdentifier(const std::string& identifier) {
    if (!usable(identifier)) return {};
    return KQLocale::componentsFromLocaleIdentifier(localeOf(identifier).getName());
}

std::string KQLocaleServices::canonicalLocaleIdentifierFromComponents(const Components& components) {
    // The joined string meets the same length limit as a caller's text, so components that join to
    // more than 96 bytes give an empty answer.
    return canonicalLocaleIdentifierFromString(KQLocale::localeIdentifierFromComponents(components));
}

std::string KQLocaleServices::canonicalLocaleIdentifierFromString(const std::string& text) {
    if (!usable(text)) return {};
    icu::Locale locale = localeOf(text);
    if (locale.isBogus()) return {};
    return KQLocale::localeIdentifierFromComponents(KQLocale::componentsFromLocaleIdentifier(locale.getName()));
}

std::string KQLocaleServices::canonicalLanguageIdentifierFromString(const std::string& text) {
    if (!usable(text)) return {};
    icu::Locale locale = localeOf(text);
    return locale.isBogus() ? std::string() : languageTagOf(locale);
}

std::string KQLocaleServices::canonicalLocaleIdentifierWithNewLanguageIdentifier(const std::string& locale, const std::string& language) {
    Components components = componentsFromLocaleIdentifier(locale);
    const Components lang = componentsFromLocaleIdentifier(language);
    // Without a usable locale or a new language there is nothing to swap, so the locale comes back
    // merely canonicalised, or empty if it was itself unusable.
    if (components.empty() || get(lang, KQLocaleLanguageCode).empty()) return canonicalLocaleIdentifierFromString(locale);
    components[KQLocaleLanguageCode] = get(lang, KQLocaleLanguageCode);
    // The old script leaves with the old language: "zh_Hant_TW" with "en" becomes "en_TW", not
    // "en_Hant_TW".
    if (auto script = get(lang, KQLocaleScriptCode); !script.empty()) components[KQLocaleScriptCode] = script;
    else components.erase(KQLocaleScriptCode);
    return canonicalLocaleIdentifierFromComponents(components);
}

// Fills in the script and region a short identifier implies: "zh_TW" becomes "zh_Hant_TW". If ICU
// fails, the input is still returned in canonical form.
std::string KQLocaleServices::addLikelySubtagsForLocaleIdentifier(const std::string& identifier) {
    if (!usable(identifier)) return {};
    icu::Locale locale = localeOf(identifier);
    UErrorCode status = U_ZERO_ERROR;
    locale.addLikelySubtags(status);
    if (U_FAILURE(status)) return canonicalLocaleIdentifierFromString(identifier);
    return canonicalLocaleIdentifierFromString(locale.getName());
}

std::string KQLocaleServices::parentLocaleIdentifierForIdentifier(const std::string& identifier) {
    if (!usable(identifier) || identifier == "root") return "root";
    char parent[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // The base name leaves keywords out, so "en_GB@calendar=japanese" is cut to "en". A bare
    // language has an empty parent, which the next test turns into "root".
    uloc_getParent(localeOf(identifier).getBaseName(), parent, sizeof parent, &status);
    if (U_FAILURE(status) || !*parent || std::string(parent) == "root") return "root";
    return parent;
}

// Reads only a script that is written and infers none: "zh-TW" gives "zh", "zh-Hant-TW" gives
// "zh-Hant". A caller that needs the implied script adds likely subtags first.
std::string KQLocaleServices::baseLanguageIdentifierFromIdentifier(const std::string& identifier) {
    if (!usable(identifier)) return {};
    icu::Locale locale = localeOf(identifier);
    std::string base = locale.getLanguage();
    if (base.empty()) return {};
    if (*locale.getScript()) base += std::string("-") + locale.getScript();
    return base;
}

std::string KQLocaleServices::languageIdentifierFromIdentifierWithRegion(const std::string& language, const std::string& region) {
    const std::string base = baseLanguageIdentifierFromIdentifier(language);
    if (base.empty()) return {};
    // Region codes are two letters or three digits, so a longer one is ignored and the base stands
    // alone. The region is appended as given: "pt-BR" with "PT" gives "pt-PT".
    return region.empty() || region.size() > 3 ? base : base + "-" + region;
}

std::string KQLocaleServices::defaultNumberingSystemForLocaleID(const std::string& locale) {
    if (!usable(locale)) return {};
    UErrorCode status = U_ZERO_ERROR;
    // The base name drops a "numbers" keyword, so "ar_EG@numbers=latn" still answers "arab", the
    // locale's default and not the system it requests.
    std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(icu::Locale(localeOf(locale).getBaseName()), status));
    return U_SUCCESS(status) && system ? std::string(system->getName()) : std::string();
}

std::optional<std::string> KQLocaleServices::displayNameForLanguage(const std::string& language,
                                                                    const std::optional<std::string>& displayLanguage,
                                                                    KQDisplayContext context) {
    if (!usable(language)) return std::nullopt;
    auto names = namesIn(displayLanguageOrCurrent(displayLanguage), context, false);
    if (!names) return std::nullopt;
    icu::UnicodeString out;
    names->localeDisplayName(localeOf(language), out);
    // Compared below with both the caller's spelling and ICU's, since an unknown code can come
    // back in either.
    const std::string name = utf8(out);
    // ICU answers the code itself when it knows no name.
    if (name.empty() || name == language || name == localeOf(language).getName()) return std::nullopt;
    return name;
}

std::optional<std::string> KQLocaleServices::displayNameForRegion(const std::string& region, const std::optional<std::string>& displayLanguage,
                                                                  KQDisplayContext context, bool shortForm) {
    if (!usable(region)) return std::nullopt;
    auto names = namesIn(displayLanguageOrCurrent(displayLanguage), context, shortForm);
    if (!names) return std::nullopt;
    icu::UnicodeString out;
    names->regionDisplayName(region.c_str(), out);
    const std::string name = utf8(out);
    if (name.empty() || name == region) return std::nullopt;
    return name;
}

std::optional<std::string> KQLocaleServices::displayNameForNumberingSystemWithIdentifier(const std::string& numberingSystem,
                                                                                         const std::string& locale) {
    if (!usable(numberingSystem) || !usable(locale)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256] = {};
    // ICU names a keyword's value as part of a locale, so the code is wrapped in an undetermined
    // one: "arab" is asked for as "und@numbers=arab".
    const int32_t length = uloc_getDisplayKeywordValue(("und@numbers=" + numberingSystem).c_str(), "numbers",
                                                       localeOf(locale).getName(), buffer, 256, &status);
    // A warning: no name is known and the code itself came back.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 || length > 256) return std::nullopt;
    const std::string name = utf8(icu::UnicodeString(buffer, length));
    if (name.empty() || name == numberingSystem) return std::nullopt;
    return name;
}

std::vector<std::string> KQLocaleServices::supportedCJLanguageIdentifiers() {
    return {"zh-Hans", "zh-Hant", "zh-HK", "ja", "yue-Hans", "yue-Hant"};
}

std::optional<std::string> KQLocaleServices::mostPreferredLanguageOfWithPreferredLanguages(const std::vector<std::string>& candidates,
                                                                                          const std::vector<std::string>& preferred,
                                                                                          int64_t, int64_t) {
    // Both passes run for one preferred language before the next is tried, so a base match for the
    // first beats an exact match for the second: candidates "en-GB" and "fr" with preferences
    // "en-US", "fr" give "en-GB". The winner is returned in the candidate's own spelling.
    for (const auto& p : preferred) {
        const std::string wanted = canonicalLanguageIdentifierFromString(p);
        if (wanted.empty()) continue;
        for (const auto& c : candidates)
            if (canonicalLanguageIdentifierFromString(c) == wanted) return c;
        // Likely subtags come first so that implied scripts are compared: "zh-TW" and "zh-HK" both
        // reduce to "zh-Hant" and match, while "zh-CN" reduces to "zh-Hans" and does not.
        const std::string base = baseLanguageIdentifierFromIdentifier(addLikelySubtagsForLocaleIdentifier(wanted));
        for (const auto& c : candidates)
            if (baseLanguageIdentifierFromIdentifier(addLikelySubtagsForLocaleIdentifier(c)) == base) return c;
    }
    return std::nullopt;
}

std::vector<std::string> KQLocaleServices::preferredLocalizationsFromArrayForPreferences(const std::vector<std::string>& available,
                                                                                         const std::vector<std::string>& preferences) {
    return KQBundle::preferredLocalizationsFromArrayForPreferences(available, preferences);
}
