/*
 * Measures, checks, splits, compares and reads text byte by byte, without consulting the locale.
 * The integer readers share readSign, which moves the index past white space and one sign; they
 * then take the leading digits and ignore what follows, while parseInteger demands that the whole
 * text be used. Case changes touch ASCII letters, so the bytes of multi-byte UTF-8 characters pass
 * through unchanged. UTF-16 lengths rest on KQUTF8CharacterAt, whereas isValidUTF8 decodes on its
 * own and also turns down overlong forms and surrogates.
 */
#include "platform/core/KQString.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/KQUTF8.h"

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Skips white space and reads an optional sign; returns true for '-'.
bool readSign(std::string_view s, size_t& i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    return negative;
}
}  // namespace

// Counts two units, a surrogate pair, for a character from U+10000 up and one for the rest, so
// U+1F600 takes 4 bytes and 2 units. A malformed byte counts as one unit, and since a step takes
// at least one byte the loop ends on any input.
size_t KQString::utf16Length(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        const KQUTF8Character c = KQUTF8CharacterAt(s, i);
        units += c.value >= 0x10000 ? 2 : 1;
        i += c.bytes;
    }
    return units;
}

bool KQString::isValidUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this test also keeps the reads
        // below in range.
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Smallest code point for each length, indexed by len, so overlong forms fail: C0 80
        // decodes to 0, which is below 0x80.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool KQString::isSevenBit(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string KQString::lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string KQString::uppercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool KQString::equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Lowercasing keeps the length, so different sizes settle the answer before any copy is made.
    return a.size() == b.size() && lowercase(a) == lowercase(b);
}

std::string KQString::trimWhitespace(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Empty pieces are kept: "a," split on "," gives {"a", ""}, and an empty text gives one empty
// part.
std::vector<std::string> KQString::split(std::string_view s, std::string_view separator) {
    if (separator.empty()) return {std::string(s)};
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string KQString::join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

// Goes on after each match and never searches the inserted text: "aa" replaced by "b" in "aaa"
// gives "ba".
std::string KQString::replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match without moving start, and the loop would not end.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t start = 0;
    for (size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(s.substr(start, at - start));
        out.append(to);
    }
    out.append(s.substr(start));
    return out;
}

uint64_t KQString::stringHash(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : s) {
        // Where char is signed, a byte from 0x80 up would be sign-extended without the cast and
        // disturb the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

int64_t KQString::integerValue(std::string_view s) {
    size_t i = 0;
    bool negative = readSign(s, i);
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        auto digit = static_cast<uint64_t>(s[i] - '0');
        // Tested before multiplying, since the product could wrap. The flag stays set, so a later
        // digit that happens to fit can't undo the saturation.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            overflow = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (overflow || magnitude > max + 1) return std::numeric_limits<int64_t>::min();
        // The negative range reaches one further than the positive. 2^63 is valid here but can't
        // be made by negating an int64_t, so the minimum is returned directly.
        return magnitude == max + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    if (overflow || magnitude > max) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

uint64_t KQString::unsignedValue(std::string_view s) {
    size_t i = 0;
    bool negative = readSign(s, i);
    uint64_t magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        auto digit = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
        magnitude = magnitude * 10 + digit;
    }
    // A minus sign wraps modulo 2^64, so "-1" gives 18446744073709551615. Text that is too large
    // has already returned the maximum, whatever its sign.
    return negative ? 0 - magnitude : magnitude;
}

double KQString::doubleValue(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    double value = 0;
    // from_chars skips no white space and takes no '+', so both are handled above. It stops at the
    // first character that doesn't fit: "1.5x" gives 1.5.
    auto result = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0;
    }
    if (std::isnan(value)) return 0;  // "nan" is not a number the platform reads
    return negative ? -value : value;
}

bool KQString::boolValue(std::string_view s) {
    size_t i = 0;
    readSign(s, i);
    while (i < s.size() && s[i] == '0') ++i;
    // Nothing but zeros means false. "007" reaches the 7 and is true, while "0.5" stops at the '.'
    // and is false.
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<int64_t> KQString::parseInteger(std::string_view s) {
    int64_t value = 0;
    const char* begin = s.data();
    if (!s.empty() && s[0] == '+') ++begin;
    auto result = std::from_chars(begin, s.data() + s.size(), value);
    // "12x" stops before the 'x' and gives nullopt, as does a number beyond the int64_t range.
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

int KQString::compareNumeric(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the runs without converting, so any length works.
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Leading zeros are dropped but the last digit stays, so "000" becomes "0".
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // With the zeros gone the longer run is the larger number, and runs of equal length
            // compare as text. In "4.10" and "4.9" the runs 10 and 9 differ in length, so the
            // first is greater.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // Equal so far, so the text with bytes left sorts after the other.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
