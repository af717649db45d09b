#pragma once

// Property-list encoding shared by KQPlist and KQBundle (the bundle reads
// Bundle.plist and string tables, and sits below the plist module).

#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// Base-domain code for a value that a property list cannot hold.
inline constexpr int64_t KQPropertyListWriteInvalidError = 3851;

namespace kq::detail {

std::optional<KQData> encodePlist(const KQValue& value, bool binary, KQErrorRef* error);
// Nil plus KQPropertyListReadCorruptError on malformed input, on nesting
// deeper than the codec writes, and (with `binaryOnly`, for links between
// processes) on XML.
KQValue decodePlist(const KQData& data, KQErrorRef* error, bool* wasBinary = nullptr, bool binaryOnly = false);

}  // namespace kq::detail
