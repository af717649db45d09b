#pragma once

// The legacy photos protocol's message ids and the id-7 file's metadata keys
// (the records are ZIVALegacyRecords.proto). UUIDs are 16 raw bytes; dates
// whole milliseconds since 2001-01-01 UTC, rounded half away from zero.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"

enum ZIVALegacyMessageID : uint16_t {
    ZIVALegacySyncMessageID = 1,
    ZIVALegacyAssetMessageID = 2,
    ZIVALegacySyncNeededMessageID = 3,
    ZIVALegacySyncFinishedMessageID = 4,
    ZIVALegacyDiskPressureMessageID = 5,
    ZIVALegacyGlimraVideoMessageID = 6,
    ZIVALegacyGlimraVideoFileMessageID = 7,
};

// The id-7 file's metadata keys.
inline constexpr const char ZIVALegacyVideoUUIDKey[] = "uuid";
inline constexpr const char ZIVALegacyVideoStillDisplayTimeKey[] = "sdt";
inline constexpr const char ZIVALegacyVideoDurationKey[] = "vd";
