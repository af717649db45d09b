#pragma once

// What an app asks of the system while it launches and nothing here carries
// out: the audio session's category, and the retry of watch-app
// installations left pending for a paired watch. Both are recorded.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/KQError.h"

// Audio session categories and the mix-with-others option (1).
inline constexpr const char KQAudioSessionCategoryPlayback[] = "KQAudioSessionCategoryPlayback";
inline constexpr uint64_t KQAudioSessionCategoryOptionMixWithOthers = 1;

class KQAudioSession {
public:
    // Always succeeds here; the category and options are kept.
    static bool setCategoryWithOptions(const std::string& category, uint64_t options, KQErrorRef* error = nullptr);
    static std::string category();
    static uint64_t categoryOptions();
};

class KQWatchAppInstallation {
public:
    static void retryPendingAppInstallationsForPairedDevice(const std::string& pairingID);
    // The pairing IDs asked for, in order.
    static std::vector<std::string> retriedPairingIDs();
};
