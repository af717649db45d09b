#pragma once
// The phone's media-remote service: for every media origin (the phone
// itself and the devices it proxies), the now-playing queue of content
// items with their now-playing info and artwork, the now-playing client, the
// application playback state and the supported commands; playback-queue
// requests by range or item identifiers; commands sent to applications; and
// the seven now-playing notifications, each with the origin it concerns
// under KQMROriginUserInfoKey (the origin's unique identifier).
//
// State comes from the test face (KQMediaRemoteTesting.h) or, for a daemon
// run, once from the fixture "/etc/media-remote.plist" under the state root:
//   {"Origins": [{"UniqueIdentifier": int, "DisplayName": str, "Local": bool,
//                 "DeviceInfo": dict, "Active": bool}],
//    "NowPlaying": {"<unique identifier>": {
//        "Items": [{"Identifier": str, "Info": dict of KQMRNowPlayingInfo* keys,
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
inline constexpr const char* KQMRNowPlayingInfoTitle = "KQMRNowPlayingInfoTitle";
inline constexpr const char* KQMRNowPlayingInfoArtist = "KQMRNowPlayingInfoArtist";
inline constexpr const char* KQMRNowPlayingInfoArtworkData = "KQMRNowPlayingInfoArtworkData";
inline constexpr const char* KQMRNowPlayingInfoDuration = "KQMRNowPlayingInfoDuration";
inline constexpr const char* KQMRNowPlayingInfoElapsedTime = "KQMRNowPlayingInfoElapsedTime";
inline constexpr const char* KQMRNowPlayingInfoTimestamp = "KQMRNowPlayingInfoTimestamp";  // a date
inline constexpr const char* KQMRNowPlayingInfoPlaybackRate = "KQMRNowPlayingInfoPlaybackRate";
inline constexpr const char* KQMRNowPlayingInfoIsMusicApp = "KQMRNowPlayingInfoIsMusicApp";

// Notifications (posted on the default centre, object nil).
inline constexpr const char* KQMRPlaybackQueueChangedNotification = "KQMRNowPlayingPlaybackQueueChangedNotification";
inline constexpr const char* KQMRContentItemsChangedNotification = "KQMRPlaybackQueueContentItemsChangedNotification";
inline constexpr const char* KQMRContentItemArtworkChangedNotification = "KQMRContentItemArtworkChangedNotification";
inline constexpr const char* KQMRSupportedCommandsChangedNotification = "KQMRSupportedCommandsChangedNotification";
inline constexpr const char* KQMRApplicationPlaybackStateChangedNotification =
    "KQMRNowPlayingApplicationPlaybackStateChangedNotification";
inline constexpr const char* KQMRApplicationChangedNotification = "KQMRNowPlayingApplicationChangedNotification";
inline constexpr const char* KQMRApplicationIsPlayingChangedNotification =
    "KQMRNowPlayingApplicationIsPlayingChangedNotification";
// Details: the origin's unique identifier (integer); for item changes, an array
// of the changed items' identifiers.
inline constexpr const char* KQMROriginUserInfoKey = "KQMROriginUserInfoKey";
inline constexpr const char* KQMRUpdatedContentItemsUserInfoKey = "KQMRUpdatedContentItemsUserInfoKey";

// Command option keys.
inline constexpr const char* KQMRCommandOptionSendOptionsNumber = "KQMRCommandOptionSendOptionsNumber";
inline constexpr const char* KQMRCommandOptionDestinationAppIdentifier = "KQMRCommandOptionDestinationAppIdentifier";
// Application option bit: launch the application when it does not run.
inline constexpr uint32_t KQMRApplicationOptionLaunch = 1u << 0;

inline constexpr const char* KQMRErrorDomain = "KQMRErrorDomain";
enum KQMRErrorCode : int64_t { KQMRErrorNoSuchOrigin = 1, KQMRErrorRequestFailed = 2 };

// Command send results.
enum KQMRSendError : int32_t { KQMRSendErrorNone = 0, KQMRSendErrorNoApplication = 2, KQMRSendErrorTimedOut = 5 };

// A media origin as the service knows it.
struct KQMROrigin {
    int32_t uniqueIdentifier = 0;
    std::string displayName;
    bool isLocal = false;
    KQDictionary deviceInfo;
    bool operator==(const KQMROrigin& other) const { return uniqueIdentifier == other.uniqueIdentifier; }
};

class KQMRContentItem;
using KQMRContentItemRef = std::shared_ptr<KQMRContentItem>;

class KQMRContentItem {
public:
    static KQMRContentItemRef create(std::string identifier, KQDictionary info = {},
                                     std::optional<KQData> artwork = std::nullopt);
    KQMRContentItemRef copy() const { return std::make_shared<KQMRContentItem>(*this); }

    const std::string& identifier() const { return identifier_; }
    const KQDictionary& nowPlayingInfo() const { return info_; }
    void setNowPlayingInfo(KQDictionary info) { info_ = std::move(info); }
    void setNowPlayingInfoEntry(const std::string& key, KQValue value) { info_.set(key, std::move(value)); }
    const std::optional<KQData>& artworkData() const { return artwork_; }
    void setArtworkData(std::optional<KQData> data) { artwork_ = std::move(data); }
    // Entries and artwork of `other` that it holds replace ours.
    void merge(const KQMRContentItem& other);
    // "<identifier> title - artist"
    std::string minimalReadableDescription() const;

    KQMRContentItem(std::string identifier, KQDictionary info, std::optional<KQData> artwork)
        : identifier_(std::move(identifier)), info_(std::move(info)), artwork_(std::move(artwork)) {}

private:
    std::string identifier_;
    KQDictionary info_;
    std::optional<KQData> artwork_;
};

struct KQMRNowPlayingClient {
    std::string bundleIdentifier;
    std::string displayName;
    int32_t processIdentifier = 0;
};

struct KQMRPlayerPath {
    KQMROrigin origin;
    std::optional<KQMRNowPlayingClient> client;
};

class KQMRPlaybackQueue {
public:
    std::vector<KQMRContentItemRef> items;
    KQMRPlayerPath resolvedPlayerPath;

    KQMRContentItemRef contentItemAtOffset(size_t offset) const {
        return offset < items.size() ? items[offset] : nullptr;
    }
    KQMRContentItemRef contentItemForIdentifier(const std::string& identifier) const;
};
using KQMRPlaybackQueueRef = std::shared_ptr<const KQMRPlaybackQueue>;

struct KQMRPlaybackQueueRequest {
    // A range of the queue from the playing item, or the items of these identifiers.
    size_t location = 0;
    size_t length = 0;
    std::vector<std::string> identifiers;
    bool byIdentifiers = false;
    // The items the asker holds: their info is sent again only when it changed (recorded).
    std::vector<std::string> currentStateIdentifiers;
    bool includeMetadata = false;
    double artworkWidth = 0, artworkHeight = 0;  // 0: no artwork

    static KQMRPlaybackQueueRequest range(size_t location, size_t length) {
        KQMRPlaybackQueueRequest r;
        r.location = location;
        r.length = length;
        return r;
    }
    static KQMRPlaybackQueueRequest forIdentifiers(std::vector<std::string> identifiers) {
        KQMRPlaybackQueueRequest r;
        r.identifiers = std::move(identifiers);
        r.byIdentifiers = true;
        return r;
    }
};

class KQMediaRemote {
public:
    using QueueCompletion = std::function<void(KQMRPlaybackQueueRef queue, KQErrorRef error)>;
    using CommandCompletion = std::function<void(int32_t errorCode, const KQArray& handlerReturnStatuses)>;

    static std::shared_ptr<KQMediaRemote> sharedInstance();

    // The origins the service knows, local first.
    std::vector<KQMROrigin> origins();
    KQMROrigin localOrigin();
    std::optional<KQMROrigin> activeOrigin();

    // Recorded; observers of the default centre pick their own queue.
    void registerForNowPlayingNotificationsOnQueue(const KQQueueRef& queue);
    void setWantsSupportedCommandsNotifications(bool wants);

    // Answers on `queue`. Artwork is scaled to fit the request's size.
    void requestPlaybackQueueForPlayerPath(const KQMRPlayerPath& path, const KQMRPlaybackQueueRequest& request,
                                           KQQueueRef queue, QueueCompletion completion);
    // The whole queue of the origin, as it is now (item copies, metadata, no artwork).
    std::vector<KQMRContentItemRef> playbackQueueItemsForOrigin(const KQMROrigin& origin);

    std::string localDeviceSystemMediaApplicationIdentifier();

    void getSupportedCommandsForOrigin(const KQMROrigin& origin, KQQueueRef queue, std::function<void(KQArray)> done);
    void getApplicationPlaybackStateForOrigin(const KQMROrigin& origin, KQQueueRef queue,
                                              std::function<void(uint32_t)> done);
    void getNowPlayingClientForOrigin(const KQMROrigin& origin, KQQueueRef queue,
                                      std::function<void(std::optional<KQMRNowPlayingClient>)> done);
    // "Playing", "Paused", "Stopped", "Interrupted" or "Unknown (n)".
    static std::string playbackStateDescription(uint32_t state);

    // The completion runs on `replyQueue`, or on the service's own queue when none is given.
    void sendCommandToApplication(uint32_t command, const KQDictionary& options, const KQMROrigin& origin,
                                  const std::string& applicationIdentifier, uint32_t applicationOptions,
                                  KQQueueRef replyQueue, CommandCompletion completion);

    struct State;
    std::shared_ptr<State> state_;

protected:
    KQMediaRemote();
};
