#pragma once

// The system-state capture: daemons register a handler that answers a titled
// state record when the system gathers diagnostics. A record is laid out as
// a 32-bit type, a 32-bit data size, a decoder description (two 64-byte
// strings), a 64-byte title and then the data, zero-filled.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

// The record's data is a serialised property-list object.
inline constexpr uint32_t KQStateRecordTypePropertyList = 1;
inline constexpr size_t KQStateRecordHeaderSize = 200;
inline constexpr size_t KQStateRecordStringSize = 64;

struct KQStateRecord {
    uint32_t type = 0;
    std::string title;
    KQData data;
};

// The record's bytes: header and data, data size plus 200 bytes in all. The
// title is cut to 63 bytes so it stays terminated.
KQData KQStateRecordBytes(const KQStateRecord& record);
// The record read back from its bytes; none when they are too short or the
// size disagrees.
std::optional<KQStateRecord> KQStateRecordFromBytes(const KQData& bytes);

class KQSystemStateCapture {
public:
    // A handler answers a record's bytes, or none when it has nothing to say.
    using Handler = std::function<std::optional<KQData>()>;
    // The handler runs on `queue` for each capture. Answers a token (never 0).
    static uint64_t addStateHandler(KQQueueRef queue, Handler handler);
    static void removeStateHandler(uint64_t token);
};

class KQSystemStateCaptureTesting {
public:
    // Runs every handler on its queue (waiting for each; never call it on one
    // of those queues) and answers what they returned, in registration order.
    static std::vector<KQData> capture();
    static void reset();
};
