#pragma once

// Test face of the locale layer. The overrides are dropped by the test
// environment's reset, so every test starts with "en_US" (and, as the
// environment names it, in UTC).

#include <string>
#include <vector>

struct KQIntlTesting {
    static constexpr const char* kDefaultCurrentLocaleIdentifier = "en_US";

    // Both post KQCurrentLocaleDidChangeNotification, as a change in the
    // user's settings does.
    static void setCurrentLocaleIdentifier(const std::string& identifier);
    static void setPreferredLanguages(std::vector<std::string> languages);
    static void resetCurrentLocale();

    // The zone KQTimeZone::systemTimeZone answers until the next reset
    // (after which it is the machine's again).
    static void setSystemTimeZoneName(const std::string& name);
    static void resetSystemTimeZone();
};
