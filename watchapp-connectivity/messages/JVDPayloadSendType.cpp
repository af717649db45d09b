/*
 * Maps a payload type number to its log name through a fixed table, with UNKNOWN for the rest.
 */
#include "watchapp-connectivity/messages/JVDPayloadSendType.h"

#include <array>

std::string descriptionFromPayloadSendType(uint32_t type) {
    // Indexed by type minus 1; the empty entries have no name.
    static constexpr std::array<const char*, 17> names = {
        "Request", "Response", "ApplicationContext", "DaemonStarted", "DaemonsClientsInformation", nullptr, nullptr,
        nullptr, "UserInfoComplication", "FirstUnlockState", "FirstUnlockRequest", "FirstUnlockAck", nullptr, nullptr,
        "TwinSyncComplicationsStarted", "TwinSyncComplicationsStartedAck", "InstalledAppsUpdated",
    };
    // Zero is tested first because type - 1 would wrap; 6 is in range but finds a null entry.
    if (type == 0 || type > names.size() || !names[type - 1]) return "UNKNOWN";
    return names[type - 1];
}
