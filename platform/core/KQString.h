#pragma once

// String helpers over UTF-8 std::string. Case helpers are ASCII-only on
// purpose: nothing here depends on the machine's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KQString {
    // Length in UTF-16 code units (what the platform's string length counts).
    static size_t utf16Length(std::string_view s);
    static bool isValidUTF8(std::string_view s);
    static bool isSevenBit(std::string_view s);

    // How logs and descriptions write a flag.
    static const char* yesNo(bool value) { return value ? "YES" : "NO"; }

    static bool hasPrefix(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
    static bool hasSuffix(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }
    static bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

    static std::string lowercase(std::string_view s);
    static std::string uppercase(std::string_view s);
    static bool equalsIgnoringCase(std::string_view a, std::string_view b);
    static std::string trimWhitespace(std::string_view s);

    // "a,,b" split on "," gives {"a", "", "b"}; an empty separator gives {s}.
    static std::vector<std::string> split(std::string_view s, std::string_view separator);
    static std::string join(const std::vector<std::string>& parts, std::string_view separator);
    static std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

    // 64-bit FNV-1a of the UTF-8 bytes; the same in every run and process.
    static uint64_t stringHash(std::string_view s);
    static uint64_t hash(std::string_view s) { return stringHash(s); }

    // The platform's reading of text as numbers: leading white space, an
    // optional sign, then leading digits; anything unreadable is 0. Integers
    // saturate at the type's limits.
    static int64_t integerValue(std::string_view s);
    static uint64_t unsignedValue(std::string_view s);
    static double doubleValue(std::string_view s);
    // True for a leading "Y", "y", "T", "t" or a non-zero digit (after space,
    // sign and zeros).
    static bool boolValue(std::string_view s);
    // The whole text as a decimal integer, or nullopt.
    static std::optional<int64_t> parseInteger(std::string_view s);

    // Byte-wise comparison in which runs of ASCII digits compare by their
    // value ("4.10" after "4.9"; "007" equal to "7"): -1, 0 or 1.
    static int compareNumeric(std::string_view a, std::string_view b);
};
