#pragma once

// Locales by identifier ("de_DE", "ar_EG@numbers=latn"), over ICU. The
// current locale never comes from the machine: it is "en_US" unless the
// test face sets another one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

// Posted on the default notification centre when the current locale or the
// preferred-language list changes.
inline constexpr const char* KQCurrentLocaleDidChangeNotification = "KQCurrentLocaleDidChangeNotification";
// The system-wide announcement that the user's locale changed (name ours);
// a process that follows it (KQLocale::followSystemLocaleChanges) posts
// KQCurrentLocaleDidChangeNotification on each.
inline constexpr const char* KQCurrentLocaleChangedSystemNotification = "com.kq.intl.currentlocalechanged";

// Component keys; keywords such as "numbers" or "calendar" use their own name.
inline constexpr const char* KQLocaleLanguageCode = "language";
inline constexpr const char* KQLocaleScriptCode = "script";
inline constexpr const char* KQLocaleCountryCode = "country";
inline constexpr const char* KQLocaleVariantCode = "variant";

class KQLocale : public KQObject {
    KQ_CLASS(KQLocale, KQObject)

public:
    static std::shared_ptr<KQLocale> localeWithIdentifier(const std::string& identifier);
    static std::shared_ptr<KQLocale> currentLocale();
    // The user chose another locale: makes it current and posts the change.
    static void setCurrentLocaleIdentifier(const std::string& identifier);
    // The user's preferred languages, most preferred first: the same list the
    // bundles look their string tables up in.
    static std::vector<std::string> preferredLanguages();
    // From now on, in this process (registered once, on the main queue).
    static void followSystemLocaleChanges();

    const std::string& localeIdentifier() const { return identifier_; }
    std::string languageCode() const;
    std::string countryCode() const;
    // False only for the countries that measure in feet and miles (US, LR, MM).
    bool usesMetricSystem() const;
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    // Whether a language (code or locale identifier) is written right to left.
    static bool isRightToLeftLanguage(const std::string& language);
    // Whether calendars in this locale read right to left (its language's direction).
    bool isRightToLeftCalendarLocale() const { return isRightToLeftLanguage(identifier_); }
    // The locale's weekend as weekday numbers (1 = Sunday), in weekday order.
    std::vector<int64_t> weekendDays() const;
    // Very short stand-alone weekday names ("M", "T"), index 0 Sunday.
    std::vector<std::string> veryShortStandaloneWeekdaySymbols() const;

    // Empty components are left out; keywords appear under their own key.
    static std::map<std::string, std::string> componentsFromLocaleIdentifier(const std::string& identifier);
    static std::string localeIdentifierFromComponents(const std::map<std::string, std::string>& components);

    std::string description() const override { return identifier_; }

protected:
    explicit KQLocale(std::string identifier) : identifier_(std::move(identifier)) {}

private:
    std::string identifier_;
};
