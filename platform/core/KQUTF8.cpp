/*
 * Decodes one UTF-8 character from its lead byte and the continuation bytes after it.
 */
#include "platform/core/KQUTF8.h"

KQUTF8Character KQUTF8CharacterAt(std::string_view s, size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return {lead, 1};
    const size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
    if (extra == 0 || at + extra >= s.size()) return {0xFFFD, 1};
    // The mask keeps the lead byte's payload: E2 82 AC starts as 2, grows to 0x82 and ends as
    // 0x20AC.
    auto value = static_cast<char32_t>(lead & (0x3F >> extra));
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, extra + 1};
}
