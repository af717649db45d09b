#pragma once

// The system audio controller's per-app attribute that lets an app that is
// not in the foreground start audio playback for a short while. Recorded.

#include <string>
#include <vector>

class KQAudioController {
public:
    // False (and nothing recorded) for an empty bundle ID.
    static bool setAllowAppToInitiatePlaybackTemporarily(const std::string& bundleID);
};

class KQAudioControllerTesting {
public:
    // The bundle IDs given the attribute, in order.
    static std::vector<std::string> temporaryPlaybackApps();
    static void reset();
};
