#pragma once
// The phone's media-remote service: for every media origin (the phone
// itself and the devices it proxies), the now-playing queue of content
// items with their now-playing info and artwork, the now-playing client, the
// application playback state and the supported commands; playback-queue
// requests by range or item identifiers; commands sent to applications; and
// the seven now-playing notifications, each with the origin it concerns
// under KQRMOriginUserInfoKey (the origin's unique identifier).
//
// State comes from the test face (KQMediaRemoteTesting.h) or, for a daemon
// run, once from the fixture "/etc/media-remote.plist" under the state root:
//   {"Origins": [{"UniqueIdentifier": int, "DisplayName": str, "Local": bool,
//                 "DeviceInfo": dict, "Active": bool}],
//    "NowPlaying": {"<unique identifier>": {
//        "Items": [{"Identifier": str, "Info": dict of KQRMNowPlayingInfo* keys,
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
inline constexpr const char* KQRMNowPlayingInfoTitle = "KQRMNowPlayingInfoTitle";
inline constexpr const char* KQRMNowPlayingInfoArtist = "KQRMNowPlayingInfoArtist";
inline constexpr const char* KQRMNowPlayingInfoArtworkData = "KQRMNowPlayingInfoArtworkData";
inline constexpr const char* KQRMNowPlayingInfoDuration = "KQRMNowPlayingInfoDuration";
inline constexpr const char* KQRMNowPlayingInfoElapsedTime = "KQRMNowPlayingInfoElapsedTime";
inline constexpr const char* KQRMNowPlayingInfoTimestamp = "KQRMNowPlayingInfoTimestamp";  // a date
inline constexpr const char* KQRMNowPlayingInfoPlaybackRate = "KQRMNowPlayingInfoPlaybackRate";
inline constexpr const char* KQRMNowPlayingInfoIsMusicApp = "KQRMNowPlayingInfoIsMusicApp";

// Notifications (posted on the default centre, object nil).
inline constexpr const char* KQRMPlaybackQueueChangedNotification = "KQRMNowPlayingPlaybackQueueChangedNotification";
inline constexpr const char* KQRMContentItemsChangedNotification = "KQRMPlaybackQueueContentItemsChangedNotification";
inline constexpr const char* KQRMContentItemArtworkChangedNotification = "KQRMContentItemArtworkChangedNotification";
inline constexpr const char* KQRMSupportedCommandsChangedNotification = "KQRMSupportedCommandsChangedNotification";
inline constexpr const char* KQRMApplicationPlaybackStateChangedNotification =
    "KQRMNowPlayingApplicationPlaybackStateChangedNotification";
inline constexpr const char* KQRMApplicationChangedNotification = "KQRMNowPlayingApplicationChangedNotification";
inline constexpr const char* KQRMApplicationIsPlayingChangedNotification =
    "KQRMNowPlayingApplicationIsPlayingChangedNotification";
// Details: the origin's unique identifier (integer); for item changes, an array
// of the changed items' identifiers.
inline constexpr const char* KQRMOriginUserInfoKey = "KQRMOriginUserInfoKey";
inline constexpr const char* KQRMUpdatedContentItemsUserInfoKey = "KQRMUpdatedContentItemsUserInfoKey";

// Command option keys.
inline constexpr const char* KQRMCommandOptionSendOptionsNumber = "KQRMCommandOptionSendOptionsNumber";
inline constexpr const char* KQRMCommandOptionDestinationAppIdentifier = "KQRMCommandOptionDestinationAppIdentifier";
// Application option bit: launch the application when it does not run.
inline constexpr uint32_t KQRMApplicationOptionLaunch = 1u << 0;

inline constexpr const char* KQRMErrorDomain = "KQRMErrorDomain";
enum KQRMErrorCode : int64_t { KQRMErrorNoSuchOrigin = 1, KQRMErrorRequestFailed = 2 };

// Command send results.
enum KQRMSendError : int32_t { KQRMSendErrorNone = 0, KQRMSendErrorNoApplication = 2, KQRMSendErrorTimedOut = 5 };

// A media origin as the service knows it.
struct KQRMOrigin {
    int32_t uniqueIdentifier = 0;
    std::string displayName;
    bool isLocal = false;
    KQDictionary deviceInfo;
    bool operator==(const KQRMOrigin& other) const { return uniqueIdentifier == other.uniqueIdentifier; }
};

class KQRMContentItem;
using KQRMContentItemRef = std::shared_ptr<KQRMContentItem>;

class KQRMContentItem {
public:
    static KQRMContentItemRef create(std::string identifier, KQDictionary info = {},
                                     std::optional<KQData> artwork = std::nullopt);
    KQRMContentItemRef copy() const { return std::make_shared<KQRMContentItem>(*this); }

    const std::string& identifier() const { return identifier_; }
    const KQDictionary& nowPlayingInfo() const { return info_; }
    void setNowPlayingInfo(KQDictionary info) { info_ = std::move(info); }
    void setNowPlayingInfoEntry(const std::string& key, KQValue value) { info_.set(key, std::move(value)); }
    const std::optional<KQData>& artworkData() const { return artwork_; }
    void setArtworkData(std::optional<KQData> data) { artwork_ = std::move(data); }
    // Entries and artwork of `other` that it holds replace ours.
    void merge(const KQRMContentItem& other);
    // "<identifier> title - artist"
    std::string minimalReadableDescription() const;

    KQRMContentItem(std::string identifier, KQDictionary info, std::optional<KQData> artwork)
        : identifier_(std::move(identifier)), info_(std::move(info)), artwork_(std::move(artwork)) {}

private:
    std::string identifier_;
    KQDictionary info_;
    std::optional<KQData> artwork_;
};

struct KQRMNowPlayingClient {
    std::string bundleIdentifier;
    std::string displayName;
    int32_t processIdentifier = 0;
};

struct KQRMPlayerPath {
    KQRMOrigin origin;
    std::optional<KQRMNowPlayingClient> client;
};

class KQRMPlaybackQueue {
public:
    std::vector<KQRMContentItemRef> items;
    KQRMPlayerPath resolvedPlayerPath;

    KQRMContentItemRef contentItemAtOffset(size_t offset) const {
        return offset < items.size() ? items[offset] : nullptr;
    }
    KQRMContentItemRef contentItemForIdentifier(const std::string& identifier) const;
};
using KQRMPlaybackQueueRef = std::shared_ptr<const KQRMPlaybackQueue>;

struct KQRMPlaybackQueueRequest {
    // A range of the queue from the playing item, or the items of these identifiers.
    size_t location = 0;
    size_t length = 0;
    std::vector<std::string> identifiers;
    bool byIdentifiers = false;
    // The items the asker holds: their info is sent again only when it changed (recorded).
    std::vector<std::string> currentStateIdentifiers;
    bool includeMetadata = false;
    double artworkWidth = 0, artworkHeight = 0;  // 0: no artwork

    static KQRMPlaybackQueueRequest range(size_t location, size_t length) {
        KQRMPlaybackQueueRequest r;
        r.location = location;
        r.length = length;
        return r;
    }
    static KQRMPlaybackQueueRequest forIdentifiers(std::vector<std::string> identifiers) {
        KQRMPlaybackQueueRequest r;
        r.identifiers = std::move(identifiers);
        r.byIdentifiers = true;
        return r;
    }
};

class KQMediaRemote {
public:
    using QueueCompletion = std::function<void(KQRMPlaybackQueueRef queue, KQErrorRef error)>;
    using CommandCompletion = std::function<void(int32_t errorCode, const KQArray& handlerReturnStatuses)>;

    static std::shared_ptr<KQMediaRemote> sharedInstance();

    // The origins the service knows, local first.
    std::vector<KQRMOrigin> origins();
    KQRMOrigin localOrigin();
    std::optional<KQRMOrigin> activeOrigin();

    // Recorded; observers of the default centre pick their own queue.
    void registerForNowPlayingNotificationsOnQueue(const KQQueueRef& queue);
    void setWantsSupportedCommandsNotifications(bool wants);

    // Answers on `queue`. Artwork is scaled to fit the request's size.
    void requestPlaybackQueueForPlayerPath(const KQRMPlayerPath& path, const KQRMPlaybackQueueRequest& request,
                                           KQQueueRef queue, QueueCompletion completion);
    // The whole queue of the origin, as it is now (item copies, metadata, no artwork).
    std::vector<KQRMContentItemRef> playbackQueueItemsForOrigin(const KQRMOrigin& origin);

    std::string localDeviceSystemMediaApplicationIdentifier();

    void getSupportedCommandsForOrigin(const KQRMOrigin& origin, KQQueueRef queue, std::function<void(KQArray)> done);
    void getApplicationPlaybackStateForOrigin(const KQRMOrigin& origin, KQQueueRef queue,
                                              std::function<void(uint32_t)> done);
    void getNowPlayingClientForOrigin(const KQRMOrigin& origin, KQQueueRef queue,
                                      std::function<void(std::optional<KQRMNowPlayingClient>)> done);
    // "Playing", "Paused", "Stopped", "Interrupted" or "Unknown (n)".
    static std::string playbackStateDescription(uint32_t state);

    // The completion runs on `replyQueue`, or on the service's own queue when none is given.
    void sendCommandToApplication(uint32_t command, const KQDictionary& options, const KQRMOrigin& origin,
                                  const std::string& applicationIdentifier, uint32_t applicationOptions,
                                  KQQueueRef replyQueue, CommandCompletion completion);

    struct State;
    std::shared_ptr<State> state_;

protected:
    KQMediaRemote();
};
