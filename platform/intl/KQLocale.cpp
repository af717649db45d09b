/*
 * Answers questions about a locale by handing its identifier to ICU, and holds the process-wide
 * choice of the current one. That choice is a mutex-guarded override with a fixed default;
 * KQLocale's setter goes through KQIntlTesting, which stores the identifier and then posts the
 * change notification. A change signalled by the system is turned into the same notification once
 * followSystemLocaleChanges has run. Preferred languages are kept by KQBundle instead.
 */
#include "platform/intl/KQLocale.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/uloc.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>

#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/intl/KQIntlTesting.h"

namespace kq::detail {
namespace {

std::mutex gCurrentMutex;
// Empty means the default identifier applies.
std::optional<std::string> gCurrentOverride;

// The first call registers the test reset hook, which is why the setter calls this too. The
// identifier is copied out under the lock, so callers hold no reference to the shared string.
std::string currentIdentifier()
{
    static std::once_flag hookAdded;
    std::call_once(hookAdded, [] { addTestResetHook([] { KQIntlTesting::resetCurrentLocale(); }); });
    std::lock_guard lock(gCurrentMutex);
    return gCurrentOverride.value_or(KQIntlTesting::kDefaultCurrentLocaleIdentifier);
}

// Gives UTF-8 text, empty if ICU fails. A separator can take several bytes, such as the no-break
// space French groups digits with, so it can't be treated as a single char.
std::string symbol(const std::string& identifier, icu::DecimalFormatSymbols::ENumberFormatSymbol which)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale::createFromName(identifier.c_str()), status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    symbols.getConstSymbol(which).toUTF8String(out);
    return out;
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

std::shared_ptr<KQLocale> KQLocale::localeWithIdentifier(const std::string& identifier)
{
    return std::shared_ptr<KQLocale>(new KQLocale(identifier));
}

// Makes a new object from the identifier as it stands now. Callers that keep one must ask again
// after the change notification.
std::shared_ptr<KQLocale> KQLocale::currentLocale() { return localeWithIdentifier(currentIdentifier()); }

std::vector<std::string> KQLocale::preferredLanguages() { return KQBundle::preferredLanguages(); }

std::string KQLocale::languageCode() const
{
    return icu::Locale::createFromName(identifier_.c_str()).getLanguage();
}

// An identifier without a country, such as "en", has an empty code here and counts as metric.
bool KQLocale::usesMetricSystem() const
{
    std::string country = countryCode();
    return country != "US" && country != "LR" && country != "MM";
}

std::string KQLocale::countryCode() const { return icu::Locale::createFromName(identifier_.c_str()).getCountry(); }

std::string KQLocale::decimalSeparator() const
{
    return symbol(identifier_, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

std::string KQLocale::groupingSeparator() const
{
    return symbol(identifier_, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

// Splits "zh_Hant_TW@calendar=roc" into language zh, script Hant, country TW and a "calendar"
// entry of roc. Empty parts get no entry, so a key that is present has a value.
std::map<std::string, std::string> KQLocale::componentsFromLocaleIdentifier(const std::string& identifier)
{
    std::map<std::string, std::string> components;
    icu::Locale locale = icu::Locale::createFromName(identifier.c_str());
    auto put = [&components](const char* key, const char* value) {
        if (value != nullptr && *value != '\0')
            components[key] = value;
    };
    put(KQLocaleLanguageCode, locale.getLanguage());
    put(KQLocaleScriptCode, locale.getScript());
    put(KQLocaleCountryCode, locale.getCountry());
    put(KQLocaleVariantCode, locale.getVariant());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> keywords(locale.createKeywords(status));
    // ICU gives null when the identifier has no keywords, so that isn't an error.
    if (U_SUCCESS(status) && keywords) {
        while (const char* keyword = keywords->next(nullptr, status)) {
            if (U_FAILURE(status))
                break;
            char value[ULOC_KEYWORDS_CAPACITY] = {};
            // A status of its own lets a value that can't be read, or doesn't fit the buffer, be
            // left out without ending the loop.
            UErrorCode valueStatus = U_ZERO_ERROR;
            locale.getKeywordValue(keyword, value, sizeof value, valueStatus);
            if (U_SUCCESS(valueStatus))
                put(keyword, value);
        }
    }
    return components;
}

// The reverse of the split above. Keys other than the four named ones are written as keywords, in
// the map's sorted order.
std::string KQLocale::localeIdentifierFromComponents(const std::map<std::string, std::string>& components)
{
    auto get = [&components](const char* key) {
        auto it = components.find(key);
        return it == components.end() ? std::string() : it->second;
    };
    std::string identifier = get(KQLocaleLanguageCode);
    for (const char* key : {KQLocaleScriptCode, KQLocaleCountryCode}) {
        std::string part = get(key);
        if (!part.empty())
            identifier += "_" + part;
    }
    std::string variant = get(KQLocaleVariantCode);
    // Without a country its place must stay, or the variant would be read as one: "en__POSIX", but
    // "en_US_POSIX".
    if (!variant.empty())
        identifier += (get(KQLocaleCountryCode).empty() ? "__" : "_") + variant;

    std::string keywords;
    for (const auto& [key, value] : components) {
        if (key == KQLocaleLanguageCode || key == KQLocaleScriptCode || key == KQLocaleCountryCode
            || key == KQLocaleVariantCode || value.empty())
            continue;
        // The first keyword follows "@" and later ones ";", as in
        // "@calendar=gregorian;numbers=latn".
        keywords += (keywords.empty() ? "@" : ";") + key + "=" + value;
    }
    return identifier + keywords;
}

// Can be called repeatedly: while the token is valid nothing more is registered. The mutex makes
// the check and the registration one step, so two threads can't both register.
void KQLocale::followSystemLocaleChanges()
{
    // Checked, not once-only: a test reset of the hub drops the registration.
    static std::mutex mutex;
    static int token = KQKelpra::kInvalidToken;
    std::lock_guard lock(mutex);
    if (KQKelpra::isValid(token)) return;
    token = KQKelpra::registerDispatch(KQCurrentLocaleChangedSystemNotification, KQQueue::main(), [](int) {
        KQNotificationCenter::defaultCenter().postNotificationName(KQCurrentLocaleDidChangeNotification);
    });
}

void KQLocale::setCurrentLocaleIdentifier(const std::string& identifier)
{
    // The test face's setter is the one store of the choice, and it posts the change.
    KQIntlTesting::setCurrentLocaleIdentifier(identifier);
}

void KQIntlTesting::setCurrentLocaleIdentifier(const std::string& identifier)
{
    currentIdentifier();  // registers the reset hook
    {
        // The lock ends with this block, before the post: an observer run by the post may ask for
        // the current locale, and this mutex can't be locked twice by one thread.
        std::lock_guard lock(gCurrentMutex);
        gCurrentOverride = identifier;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(KQCurrentLocaleDidChangeNotification);
}

void KQIntlTesting::setPreferredLanguages(std::vector<std::string> languages)
{
    KQBundle::setPreferredLanguages(std::move(languages));
    KQNotificationCenter::defaultCenter().postNotificationName(KQCurrentLocaleDidChangeNotification);
}

// Posts nothing, unlike the setters, so observers aren't told of the return to the default.
void KQIntlTesting::resetCurrentLocale()
{
    std::lock_guard lock(gCurrentMutex);
    gCurrentOverride.reset();
}

// Goes by the script, named or implied: "ar" is right to left, and so is "az_Arab", while "az" is
// not.
bool KQLocale::isRightToLeftLanguage(const std::string& language)
{
    return !language.empty() && uloc_isRightToLeft(language.c_str());
}

// Uses the same numbers as KQDateComponents, 1 for Sunday to 7 for Saturday, in ascending order:
// en_US gives 1 and 7, ar_EG 6 and 7. Saturday and Sunday also stand in when ICU has no calendar.
std::vector<int64_t> KQLocale::weekendDays() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale(identifier_.c_str()), status));
    std::vector<int64_t> days;
    if (U_FAILURE(status) || !calendar) return {1, 7};
    for (int day = UCAL_SUNDAY; day <= UCAL_SATURDAY; ++day) {
        // Kept per day, so a failure for one day doesn't drop those after it.
        UErrorCode dayStatus = U_ZERO_ERROR;
        // A weekend that starts or ends during the day still makes the day a weekend day.
        if (calendar->getDayOfWeekType(static_cast<UCalendarDaysOfWeek>(day), dayStatus) != UCAL_WEEKDAY && U_SUCCESS(dayStatus))
            days.push_back(day);
    }
    return days;
}

// Starts at Sunday whatever the locale's first weekday, so weekday w is at index w - 1 and a
// caller must rotate the list for display. Names can repeat, as T and S do in English, so they
// can't serve as keys.
std::vector<std::string> KQLocale::veryShortStandaloneWeekdaySymbols() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale(identifier_.c_str()), status);
    std::vector<std::string> names;
    if (U_FAILURE(status)) return {"S", "M", "T", "W", "T", "F", "S"};
    int32_t count = 0;
    const icu::UnicodeString* days = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    // ICU's list leaves index 0 empty and starts at Sunday.
    for (int32_t i = 1; i < count && names.size() < 7; ++i) {
        std::string name;
        days[i].toUTF8String(name);
        names.push_back(name);
    }
    return names;
}
