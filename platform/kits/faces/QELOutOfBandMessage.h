#pragma once
// The face sync's out-of-band messages: a secure keyed archive holding an
// integer type under "com.orvane.veskatimekit.messageType" and a string
// under "com.orvane.veskatimekit.message".
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

enum QELOutOfBandMessageType : int64_t {
    QELOutOfBandMessageTypeLibraryValidation = 1,
    QELOutOfBandMessageTypePhotosMemoryViewed = 2,
    QELOutOfBandMessageTypeUpNextLogData = 3,
};

struct QELOutOfBandMessage {
    int64_t type = 0;
    std::string message;
    std::optional<KQData> archivedData() const;
    // None when no message string can be read; `error` says why.
    static std::optional<QELOutOfBandMessage> fromArchivedData(const KQData& data, std::string* error = nullptr);
};
