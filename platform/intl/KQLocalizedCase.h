#pragma once

// Case mapping by the rules of a locale (ICU), for texts shown to the user.

#include <string>
#include <string_view>

class KQLocale;

// `locale` null means the current locale.
std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale = nullptr);
