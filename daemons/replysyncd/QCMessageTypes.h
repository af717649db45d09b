#pragma once

// The device-link message types replysyncd sends (QCVeskaMessagesProto.proto).

#include <cstdint>

inline constexpr uint16_t QCSyncDeviceSaltMessageType = 0;
inline constexpr uint16_t QCRemoveDynamicDictionariesMessageType = 3;
