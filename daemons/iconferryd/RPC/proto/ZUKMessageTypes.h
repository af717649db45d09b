#pragma once

// The icon daemon's device-link service "com.orvane.private.meltra.iconferry":
// its message types, priority and timeouts, beside the records of
// ZUKPBMessages.proto.

#include <cstdint>

inline constexpr uint16_t ZUKResourceMessageType = 0;
inline constexpr uint16_t ZUKFullSyncMessageType = 2;
inline constexpr int64_t ZUKMessagePriority = 200;
inline constexpr double ZUKResourceResponseTimeout = 60;
inline constexpr double ZUKFullSyncTimeout = 120;
// The only kind of resource there is.
inline constexpr int32_t ZUKResourceTypeIcon = 1;
