#pragma once
// Test face of the media-remote service, the media-route controller, the
// cloud-availability controller and the two network observers.

#include <optional>
#include <string>
#include <vector>

#include "platform/media/KQMediaRemote.h"
#include "platform/media/KQMediaRoute.h"

struct KQNowPlayingSentCommand {
    uint32_t command = 0;
    KQDictionary options;
    int32_t originIdentifier = 0;
    std::string applicationIdentifier;
    uint32_t applicationOptions = 0;
};

class KQMediaRemoteTesting {
public:
    // Replaces the known origins (and skips the fixture).
    static void setOrigins(std::vector<KQNowPlayingOrigin> origins, std::optional<int32_t> activeOrigin = std::nullopt);
    // The origin's queue; the first item is the playing one. Posts nothing.
    static void setQueue(int32_t origin, std::vector<KQNowPlayingContentItemRef> items);
    static void setClient(int32_t origin, std::optional<KQNowPlayingClient> client);
    static void setPlaybackState(int32_t origin, uint32_t state);
    static void setSupportedCommands(int32_t origin, KQArray commands);
    static void setSystemMediaApplicationIdentifier(std::string identifier);
    // The next playback-queue request fails.
    static void failNextPlaybackQueueRequest();
    // Held requests answer only when released (in order).
    static void setHoldsPlaybackQueueRequests(bool hold);
    static size_t releaseHeldPlaybackQueueRequests();
    static std::vector<KQNowPlayingPlaybackQueueRequest> playbackQueueRequests();
    // What the next commands answer.
    static void setCommandResult(int32_t errorCode, KQArray statuses);
    static std::vector<KQNowPlayingSentCommand> sentCommands();
    // Posts a notification for the origin (with the changed items' identifiers).
    static void post(const std::string& name, int32_t origin, std::vector<std::string> updatedItems = {});

    static void setAvailableRoutes(std::vector<std::shared_ptr<KQNowPlayingRoute>> routes);
    static std::vector<int64_t> discoveryModeChanges();

    static void setCanShowCloudTracks(bool can);
    static void setNetworkType(KQStoreNetworkType type);
    static void setMusicCellularStreamingAllowed(bool allowed);
};
