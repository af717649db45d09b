#pragma once
// JSON to and from KQValue. Objects become string-keyed dictionaries, numbers
// keep their kind (signed, unsigned above INT64_MAX, double), null becomes the
// null marker. Reading is bounded: deeper nesting or a longer input is refused
// with KQPropertyListReadCorruptError, as is malformed text.
#include <cstddef>
#include <optional>
#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

struct KQJSON {
    static constexpr size_t kDefaultMaxDepth = 64;
    static constexpr size_t kDefaultMaxBytes = 16u << 20;
    // Compact text (no spaces, keys in the dictionary's order). Nil and the
    // null marker write null; UUIDs write their text; dates, data, sets and
    // objects are refused with KQPropertyListWriteInvalidError.
    static std::optional<KQData> dataWithValue(const KQValue& value, KQErrorRef* error = nullptr);
    // Nil on failure.
    static KQValue valueWithData(const KQData& data, KQErrorRef* error = nullptr,
                                 size_t maxDepth = kDefaultMaxDepth, size_t maxBytes = kDefaultMaxBytes);
};
