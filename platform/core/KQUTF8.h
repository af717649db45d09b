#pragma once

// One step through UTF-8 text. Lengths in UTF-16 units, byte and unit
// offsets, and the decoding styled text and text layout do all step with
// this, so they agree on any text, well formed or not.

#include <cstddef>
#include <string_view>

struct KQUTF8Character {
    char32_t value;
    size_t bytes;
};

// The character that starts at byte `at` (below the size) and the bytes it
// takes. A byte that starts no whole sequence reads as U+FFFD and takes one.
KQUTF8Character KQUTF8CharacterAt(std::string_view s, size_t at);
