#pragma once

// The variants of a text key that a random pick chooses among: the key
// followed by a number, with or without an underscore between ("CHEER_1",
// "ACCEPT_ACTION_2"). A longer key that only begins with it ("ACCEPT_ACTION_HIDING")
// is a text of its own, never one of them.

#include <algorithm>
#include <cctype>
#include <string_view>

inline bool KQIsNumberedVariantOfKey(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return false;
    std::string_view rest = key.substr(prefix.size());
    if (rest.starts_with('_')) rest.remove_prefix(1);
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}
