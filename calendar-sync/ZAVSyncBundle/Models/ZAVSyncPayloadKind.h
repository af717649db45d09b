#pragma once

// What the calendar sync records (ZAVPBMessages.proto) stand on beside the
// protobuf runtime.

#include <algorithm>
#include <cstdint>

// The sync payload a receiver takes from an envelope, in the order it looks.
enum class ZAVSyncPayloadKind : uint8_t {
    None,
    Source,
    Calendar,
    ICS,
    Deletion,
    Validation,
};
