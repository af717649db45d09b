#pragma once

// The health data framework's own texts (its bundle's "Localizable"
// table), such as the sharing friend limit; an unknown key answers itself.
// An older layout kept the bundle in another folder of System/Share: it moves
// here the first time a process reads the texts.

#include <string>

inline constexpr const char XJFrameworkBundlePath[] = "/System/Share/Libraries/Wellcore.library";

// The bundle's folder under the state root, the older layout's moved there first.
std::string XJFrameworkBundleFolderPath();

std::string XJFrameworkLocalizedString(const std::string& key);
