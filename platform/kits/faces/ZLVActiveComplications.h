#pragma once

// The complication framework's list of the watch apps that have a
// complication on the active watch's faces, and the system-wide
// notification posted when it changes. The list itself is the face store's;
// until that store publishes it here, the list is what the test face sets
// (empty otherwise).

#include <string>
#include <vector>

inline constexpr const char ZLVActiveComplicationsFromActiveWatchChangedNotification[] =
    "ZLVActiveComplicationsFromActiveWatchChangedNotification";

// Watch-app bundle IDs, in the order the faces name them.
std::vector<std::string> ZLVActiveComplicationsFromActivePairedDevice();

namespace ZLVActiveComplicationsTesting {
// Replaces the list and posts the change notification.
void setActiveComplications(std::vector<std::string> bundleIDs);
void reset();
}  // namespace ZLVActiveComplicationsTesting
