#pragma once

// The health data framework's own texts (its bundle's "Localizable"
// table), such as the sharing friend limit; an unknown key answers itself.

#include <string>

inline constexpr const char XJFrameworkBundlePath[] = "/System/Share/Frameworks/Wellcore.library";

std::string XJFrameworkLocalizedString(const std::string& key);
