#pragma once

// Property lists, XML and binary, to and from KQValue. Bool, signed and
// unsigned integers (unsigned above INT64_MAX too), doubles, UTF-8 strings,
// data, dates, arrays and string-keyed dictionaries round-trip; other kinds
// are refused with KQPropertyListWriteInvalidError. Integers come back
// signed unless they only fit unsigned.

#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"

enum class KQPlistFormat { XML, Binary };

struct KQPlist {
    static std::optional<KQData> dataFromValue(const KQValue& value, KQPlistFormat format, KQErrorRef* error = nullptr);
    // Nil plus KQPropertyListReadCorruptError on malformed input.
    static KQValue valueFromData(const KQData& data, KQErrorRef* error = nullptr, KQPlistFormat* detected = nullptr);

    // A missing file gives nil and KQFileNoSuchFileError.
    static KQValue read(const std::string& path, KQErrorRef* error = nullptr, KQPlistFormat* detected = nullptr);
    // Atomic replace through KQFileManager; the protection class is recorded
    // when given.
    static bool write(const KQValue& value, const std::string& path, KQPlistFormat format = KQPlistFormat::Binary,
                      std::optional<KQFileProtection> protection = std::nullopt, KQErrorRef* error = nullptr);
};
