#pragma once
// The phone's media-remote service: for every media origin (the phone
// itself and the devices it proxies), the now-playing queue of content
// items with their now-playing info and artwork, the now-playing client, the
// application playback state and the supported commands; playback-queue
// requests by range or item identifiers; commands sent to applications; and
// the seven now-playing notifications, each with the origin it concerns
// under KQNowPlayingOriginUserInfoKey (the origin's unique identifier).
//
// State comes from the test face (KQMediaRemoteTesting.h) or, for a daemon
// run, once from the fixture "/etc/media-remote.plist" under the state root:
//   {"Origins": [{"UniqueIdentifier": int, "DisplayName": str, "Local": bool,
//                 "DeviceInfo": dict, "Active": bool}],
//    "NowPlaying": {"<unique identifier>": {
//        "Items": [{"Identifier": str, "Info": dict of KQNowPlayingInfo* keys,
//                   "Artwork": data}],
//        "Client": {"BundleIdentifier": str, "DisplayName": str, "ProcessIdentifier": int},
//        "PlaybackState": int, "SupportedCommands": [dict]}}}
// A missing or unreadable fixture leaves only a local origin with nothing playing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

// Now-playing info keys.
inline constexpr const char* KQNowPlayingInfoTitle = "KQNowPlayingInfoTitle";
inline constexpr const char* KQNowPlayingInfoArtist = "KQNowPlayingInfoArtist";
inline constexpr const char* KQNowPlayingInfoArtworkData = "KQNowPlayingInfoArtworkData";
inline constexpr const char* KQNowPlayingInfoDuration = "KQNowPlayingInfoDuration";
inline constexpr const char* KQNowPlayingInfoElapsedTime = "KQNowPlayingInfoElapsedTime";
inline constexpr const char* KQNowPlayingInfoTimestamp = "KQNowPlayingInfoTimestamp";  // a date
inline constexpr const char* KQNowPlayingInfoPlaybackRate = "KQNowPlayingInfoPlaybackRate";
inline constexpr const char* KQNowPlayingInfoIsMusicApp = "KQNowPlayingInfoIsMusicApp";

// Notifications (posted on the default centre, object nil).
inline constexpr const char* KQNowPlayingPlaybackQueueChangedNotification = "KQNowPlayingPlaybackQueueChangedNotification";
inline constexpr const char* KQNowPlayingContentItemsChangedNotification = "KQNowPlayingPlaybackQueueContentItemsChangedNotification";
inline constexpr const char* KQNowPlayingContentItemArtworkChangedNotification = "KQNowPlayingContentItemArtworkChangedNotification";
inline constexpr const char* KQNowPlayingSupportedCommandsChangedNotification = "KQNowPlayingSupportedCommandsChangedNotification";
inline constexpr const char* KQNowPlayingApplicationPlaybackStateChangedNotification =
    "KQNowPlayingApplicationPlaybackStateChangedNotification";
inline constexpr const char* KQNowPlayingApplicationChangedNotification = "KQNowPlayingApplicationChangedNotification";
inline constexpr const char* KQNowPlayingApplicationIsPlayingChangedNotification =
    "KQNowPlayingApplicationIsPlayingChangedNotification";
// Details: the origin's unique identifier (integer); for item changes, an array
// of the changed items' identifiers.
inline constexpr const char* KQNowPlayingOriginUserInfoKey = "KQNowPlayingOriginUserInfoKey";
inline constexpr const char* KQNowPlayingUpdatedContentItemsUserInfoKey = "KQNowPlayingUpdatedContentItemsUserInfoKey";

// Command option keys.
inline constexpr const char* KQNowPlayingCommandOptionSendOptionsNumber = "KQNowPlayingCommandOptionSendOptionsNumber";
inline constexpr const char* KQNowPlayingCommandOptionDestinationAppIdentifier = "KQNowPlayingCommandOptionDestinationAppIdentifier";
// Application option bit: launch the application when it does not run.
inline constexpr uint32_t KQNowPlayingApplicationOptionLaunch = 1u << 0;

inline constexpr const char* KQNowPlayingErrorDomain = "KQNowPlayingErrorDomain";
enum KQNowPlayingErrorCode : int64_t { KQNowPlayingErrorNoSuchOrigin = 1, KQNowPlayingErrorRequestFailed = 2 };

// Command send results.
enum KQNowPlayingSendError : int32_t { KQNowPlayingSendErrorNone = 0, KQNowPlayingSendErrorNoApplication = 2, KQNowPlayingSendErrorTimedOut = 5 };

// A media origin as the service knows it.
struct KQNowPlayingOrigin {
    int32_t uniqueIdentifier = 0;
    std::string displayName;
    bool isLocal = false;
    KQDictionary deviceInfo;
    bool operator==(const KQNowPlayingOrigin& other) const { return uniqueIdentifier == other.uniqueIdentifier; }
};

class KQNowPlayingContentItem;
using KQNowPlayingContentItemRef = std::shared_ptr<KQNowPlayingContentItem>;

class KQNowPlayingContentItem {
public:
    static KQNowPlayingContentItemRef create(std::string identifier, KQDictionary info = {},
                                     std::optional<KQData> artwork = std::nullopt);
    KQNowPlayingContentItemRef copy() const { return std::make_shared<KQNowPlayingContentItem>(*this); }

    const std::string& identifier() const { return identifier_; }
    const KQDictionary& nowPlayingInfo() const { return info_; }
    void setNowPlayingInfo(KQDictionary info) { info_ = std::move(info); }
    void setNowPlayingInfoEntry(const std::string& key, KQValue value) { info_.set(key, std::move(value)); }
    const std::optional<KQData>& artworkData() const { return artwork_; }
    void setArtworkData(std::optional<KQData> data) { artwork_ = std::move(data); }
    // Entries and artwork of `other` that it holds replace ours.
    void merge(const KQNowPlayingContentItem& other);
    // "<identifier> title - artist"
    std::string minimalReadableDescription() const;

    KQNowPlayingContentItem(std::string identifier, KQDictionary info, std::optional<KQData> artwork)
        : identifier_(std::move(identifier)), info_(std::move(info)), artwork_(std::move(artwork)) {}

private:
    std::string identifier_;
    KQDictionary info_;
    std::optional<KQData> artwork_;
};

struct KQNowPlayingClient {
    std::string bundleIdentifier;
    std::string displayName;
    int32_t processIdentifier = 0;
};

struct KQNowPlayingPlayerPath {
    KQNowPlayingOrigin origin;
    std::optional<KQNowPlayingClient> client;
};

class KQNowPlayingPlaybackQueue {
public:
    std::vector<KQNowPlayingContentItemRef> items;
    KQNowPlayingPlayerPath resolvedPlayerPath;

    KQNowPlayingContentItemRef contentItemAtOffset(size_t offset) const {
        return offset < items.size() ? items[offset] : nullptr;
    }
    KQNowPlayingContentItemRef contentItemForIdentifier(const std::string& identifier) const;
};
using KQNowPlayingPlaybackQueueRef = std::shared_ptr<const KQNowPlayingPlaybackQueue>;

struct KQNowPlayingPlaybackQueueRequest {
    // A range of the queue from the playing item, or the items of these identifiers.
    size_t location = 0;
    size_t length = 0;
    std::vector<std::string> identifiers;
    bool byIdentifiers = false;
    // The items the asker holds: their info is sent again only when it changed (recorded).
    std::vector<std::string> currentStateIdentifiers;
    bool includeMetadata = false;
    double artworkWidth = 0, artworkHeight = 0;  // 0: no artwork

    static KQNowPlayingPlaybackQueueRequest range(size_t location, size_t length) {
        KQNowPlayingPlaybackQueueRequest r;
        r.location = location;
        r.length = length;
        return r;
    }
    static KQNowPlayingPlaybackQueueRequest forIdentifiers(std::vector<std::string> identifiers) {
        KQNowPlayingPlaybackQueueRequest r;
        r.identifiers = std::move(identifiers);
        r.byIdentifiers = true;
        return r;
    }
};

class KQMediaRemote {
public:
    using QueueCompletion = std::function<void(KQNowPlayingPlaybackQueueRef queue, KQErrorRef error)>;
    using CommandCompletion = std::function<void(int32_t errorCode, const KQArray& handlerReturnStatuses)>;

    static std::shared_ptr<KQMediaRemote> sharedInstance();

    // The origins the service knows, local first.
    std::vector<KQNowPlayingOrigin> origins();
    KQNowPlayingOrigin localOrigin();
    std::optional<KQNowPlayingOrigin> activeOrigin();

    // Recorded; observers of the default centre pick their own queue.
    void registerForNowPlayingNotificationsOnQueue(const KQQueueRef& queue);
    void setWantsSupportedCommandsNotifications(bool wants);

    // Answers on `queue`. Artwork is scaled to fit the request's size.
    void requestPlaybackQueueForPlayerPath(const KQNowPlayingPlayerPath& path, const KQNowPlayingPlaybackQueueRequest& request,
                                           KQQueueRef queue, QueueCompletion completion);
    // The whole queue of the origin, as it is now (item copies, metadata, no artwork).
    std::vector<KQNowPlayingContentItemRef> playbackQueueItemsForOrigin(const KQNowPlayingOrigin& origin);

    std::string localDeviceSystemMediaApplicationIdentifier();

    void getSupportedCommandsForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue, std::function<void(KQArray)> done);
    void getApplicationPlaybackStateForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue,
                                              std::function<void(uint32_t)> done);
    void getNowPlayingClientForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue,
                                      std::function<void(std::optional<KQNowPlayingClient>)> done);
    // "Playing", "Paused", "Stopped", "Interrupted" or "Unknown (n)".
    static std::string playbackStateDescription(uint32_t state);

    // The completion runs on `replyQueue`, or on the service's own queue when none is given.
    void sendCommandToApplication(uint32_t command, const KQDictionary& options, const KQNowPlayingOrigin& origin,
                                  const std::string& applicationIdentifier, uint32_t applicationOptions,
                                  KQQueueRef replyQueue, CommandCompletion completion);

    struct State;
    std::shared_ptr<State> state_;

protected:
    KQMediaRemote();
};
