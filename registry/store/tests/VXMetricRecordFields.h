/*
 * Lists the field numbers in a record's encoding by reading tags and skipping their values, so
 * tests can check presence and order.
 */
#pragma once

#include "platform/proto/WPCodable.h"

#include <cstdint>
#include <vector>

// Field numbers that a record's encoding carries, in order.
inline std::vector<uint32_t> encodedFieldNumbers(const WPCodable& record) {
    WPDataReader reader(record.data());
    std::vector<uint32_t> numbers;
    while (reader.hasMoreData() && !reader.hasError()) {
        uint64_t tag = reader.readVarint();
        // Tag 0x10 gives field 2 with wire type 0.
        numbers.push_back(static_cast<uint32_t>(tag >> 3));
        reader.skip(static_cast<uint8_t>(tag & 7));
    }
    return numbers;
}
