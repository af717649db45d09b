#pragma once

// The numbered payload types that travel beside each protobuf on the device
// link; the names are the ones the daemon logs.

#include <cstdint>
#include <string>

enum class JVDPayloadSendType : uint32_t {
    Request = 1,
    Response = 2,
    ApplicationContext = 3,
    DaemonStarted = 4,
    DaemonsClientsInformation = 5,
    UserInfoComplication = 9,
    FirstUnlockState = 10,
    FirstUnlockRequest = 11,
    FirstUnlockAck = 12,
    TwinSyncComplicationsStarted = 15,
    TwinSyncComplicationsStartedAck = 16,
    InstalledAppsUpdated = 17,
};

// "UNKNOWN" for 0, the unnamed numbers and anything above 17.
std::string descriptionFromPayloadSendType(uint32_t type);
inline std::string descriptionFromPayloadSendType(JVDPayloadSendType type) {
    return descriptionFromPayloadSendType(static_cast<uint32_t>(type));
}
