#pragma once

// Test face of the locale layer. The override is dropped by the test
// environment's reset, so every test starts with "en_US".

#include <string>

struct KQIntlTesting {
    static constexpr const char* kDefaultCurrentLocaleIdentifier = "en_US";

    static void setCurrentLocaleIdentifier(const std::string& identifier);
    static void resetCurrentLocale();
};
