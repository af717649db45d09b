#pragma once

// The health interface components' own string table (English), for the
// keys the app's pages take from it; an unknown key answers itself.

#include <string>

std::string XJUILocalizedString(const std::string& key);
