#pragma once

// Property-list encoding shared by KQPlist and KQBundle (the bundle reads
// Bundle.plist and string tables, and sits below the plist module).

#include <optional>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// Base-domain code for a value that a property list cannot hold.
inline constexpr int64_t KQPropertyListWriteInvalidError = 3851;

// Text a property list can hold: UTF-8 without NUL (what writing asks of every string and key).
bool KQPlistCanHoldText(std::string_view text);

namespace kq::detail {

std::optional<KQData> encodePlist(const KQValue& value, bool binary, KQErrorRef* error);
// Nil plus KQPropertyListReadCorruptError on malformed input, on nesting
// deeper than the codec writes, and (with `binaryOnly`, for links between
// processes) on XML.
KQValue decodePlist(const KQData& data, KQErrorRef* error, bool* wasBinary = nullptr, bool binaryOnly = false);

}  // namespace kq::detail
