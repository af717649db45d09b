#pragma once

// The music sync framework as the music panes see it: the sync settings
// (`ZYSyncDefaults`), the shared sync manager's progress, the media library's
// own interface (music present, playlist queries, change notifications), the
// media store's accounts and their authentication, and the watch's storage
// usage answer. Everything is in memory and scriptable through XNMediaTesting;
// change notifications go through the in-process notification centre on the
// thread that made the change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/watchsettings/JUSManager.h"

inline constexpr const char ZEKSyncManagerSyncStateDidChangeNotification[] = "ZEKSyncManagerSyncStateDidChangeNotification";
inline constexpr const char ZYSyncDefaultsSyncSettingsDidChangeNotification[] = "ZYSyncDefaultsSyncSettingsDidChangeNotification";
inline constexpr const char ZYSyncDefaultsMusicPinningSelectionsDidChangeNotification[] =
    "ZYSyncDefaultsMusicPinningSelectionsDidChangeNotification";
inline constexpr const char ZEKNotificationUserInfoKeyIsInProcessNotification[] = "ZEKNotificationUserInfoKeyIsInProcessNotification";
inline constexpr const char ZEKMusicRecommendationsDidUpdateNotification[] = "ZEKMusicRecommendationsDidUpdateNotification";
inline constexpr const char ZEKSubscriptionStatusDidChangeNotification[] = "ZEKSubscriptionStatusDidChangeNotification";
// The on-phone music database's notification that entities were added or removed.
inline constexpr const char MLXLibraryEntitiesAddedOrRemovedNotification[] = "MLXLibraryEntitiesAddedOrRemovedNotification";

// Media types of the library.
inline constexpr uint64_t XNMediaTypeMusic = 1;
inline constexpr uint64_t XNMediaTypeMusicAndMusicVideos = 2049;

// The sync manager's view of one sync.
struct ZEKSyncProgressInfo {
    int64_t syncState = 1;  // 1 synced; 2, 3 pending; 99 syncing with a known fraction
    float estimatedSyncProgress = 0;
    int64_t numberOfAssetItems = 0;
    int64_t numberOfAssetItemsSynced = 0;
    int64_t numberOfAssetItemsNeedingDownload = 0;
    std::string trackProgressText;
    // The band's text for a media type (8: music).
    std::string _trackProgressTextForMediaType(int64_t) const { return trackProgressText; }
};

class ZEKSyncManager : public KQObject {
    KQ_CLASS(ZEKSyncManager, KQObject)

public:
    static std::shared_ptr<ZEKSyncManager> sharedManager();
    ZEKSyncProgressInfo musicProgressInfo() const;
    // The sync session under way (nil when none).
    KQValue activeSyncSessionIdentifier() const;
    void beginReceivingSyncProgressUpdates();

protected:
    ZEKSyncManager() = default;
};

// A playlist of the phone's library as the media library's own queries give it.
class XNMediaPlaylist : public KQObject {
    KQ_CLASS(XNMediaPlaylist, KQObject)

public:
    static std::shared_ptr<XNMediaPlaylist> initWithNamePersistentID(std::string name, int64_t persistentID);
    const std::string& name() const { return name_; }
    int64_t persistentID() const { return persistentID_; }

protected:
    XNMediaPlaylist() = default;

private:
    std::string name_;
    int64_t persistentID_ = 0;
};
using XNMediaPlaylistRef = std::shared_ptr<XNMediaPlaylist>;

// The synced-music settings of the legacy sync.
class ZYSyncDefaults : public KQObject {
    KQ_CLASS(ZYSyncDefaults, KQObject)

public:
    static std::shared_ptr<ZYSyncDefaults> sharedDefaults();

    // 0 no music synced, 1 a playlist.
    int64_t assetSyncType() const;
    void setAssetSyncType(int64_t type);
    // The chosen playlist (name and persistent identifier); nil when none.
    XNMediaPlaylistRef assetSyncPlaylist() const;
    void setAssetSyncPlaylist(const XNMediaPlaylistRef& playlist);
    // 0 clears the playlist.
    void setAssetSyncPlaylistPersistentID(int64_t persistentID);
    // Megabytes (limit type 0) or songs (limit type 1).
    uint64_t assetSyncLimit() const;
    void setAssetSyncLimit(uint64_t limit);
    int64_t assetSyncLimitType() const;
    void setAssetSyncLimitType(int64_t type);
    std::optional<KQData> cachedRecommendationsData() const;

protected:
    ZYSyncDefaults() = default;
};

// The phone's media library.
class XNMediaLibrary : public KQObject {
    KQ_CLASS(XNMediaLibrary, KQObject)

public:
    static std::shared_ptr<XNMediaLibrary> defaultMediaLibrary();
    bool hasMediaOfType(uint64_t mediaType) const;
    // Counted: the library generates change notifications while begun more often than ended.
    void beginGeneratingLibraryChangeNotifications();
    void endGeneratingLibraryChangeNotifications();

protected:
    XNMediaLibrary() = default;
};

inline constexpr const char XNMediaPlaylistPropertyIsFolder[] = "isFolder";
inline constexpr const char XNMediaPlaylistPropertyIsGeneratedMix[] = "isGeneratedMix";
inline constexpr const char XNMediaPlaylistPropertyIsGeneratedPlaylist[] = "isGeneratedPlaylist";
inline constexpr const char XNMediaPlaylistPropertyIsHidden[] = "isHidden";
inline constexpr const char XNMediaPlaylistPropertyMediaType[] = "mediaType";
inline constexpr const char XNMediaPlaylistPropertyPersistentID[] = "playlistPersistentID";

class XNMediaPropertyPredicate : public KQObject {
    KQ_CLASS(XNMediaPropertyPredicate, KQObject)

public:
    // Comparison type 0: equal.
    static std::shared_ptr<XNMediaPropertyPredicate> predicateWithValueForPropertyComparisonType(KQValue value,
                                                                                               std::string property,
                                                                                               int64_t comparison = 0);
    const KQValue& value() const { return value_; }
    const std::string& property() const { return property_; }
    int64_t comparisonType() const { return comparison_; }

protected:
    XNMediaPropertyPredicate() = default;

private:
    KQValue value_;
    std::string property_;
    int64_t comparison_ = 0;
};

class XNMediaQuery : public KQObject {
    KQ_CLASS(XNMediaQuery, KQObject)

public:
    static std::shared_ptr<XNMediaQuery> playlistsQuery();
    void addFilterPredicate(const std::shared_ptr<XNMediaPropertyPredicate>& predicate);
    const std::vector<std::shared_ptr<XNMediaPropertyPredicate>>& filterPredicates() const { return filters_; }
    // The query's predicate on `property`; nil when it has none.
    std::shared_ptr<XNMediaPropertyPredicate> predicateForProperty(const std::string& property) const;
    // The library's playlists that match every filter, in library order.
    std::vector<XNMediaPlaylistRef> collections() const;

protected:
    XNMediaQuery() = default;

private:
    std::vector<std::shared_ptr<XNMediaPropertyPredicate>> filters_;
};

// The media store's accounts and sign-in.
struct SVAccount {
    std::string identifier;
};

class SVAccountStore {
public:
    static SVAccountStore& defaultStore();
    std::optional<SVAccount> activeAccount() const;
};

struct SVMutableAuthenticationContext {
    SVAccount account;
    bool accountNameEditable = true;
    int64_t promptStyle = 0;
};

class SVAuthenticateRequest : public KQObject {
    KQ_CLASS(SVAuthenticateRequest, KQObject)

public:
    using ResponseBlock = std::function<void(KQValue response, KQErrorRef error)>;
    static std::shared_ptr<SVAuthenticateRequest> initWithAuthenticationContext(SVMutableAuthenticationContext context);
    // Answers once, on the store's own queue.
    void startWithAuthenticateResponseBlock(ResponseBlock block);

protected:
    SVAuthenticateRequest() = default;

private:
    SVMutableAuthenticationContext context_;
};

// A suggestion of the music sync framework, with the user's switch.
class ZEKMusicRecommendation : public KQObject {
    KQ_CLASS(ZEKMusicRecommendation, KQObject)

public:
    static std::shared_ptr<ZEKMusicRecommendation> initWithTitleSubtitle(std::string title, std::string subtitle,
                                                                         bool selected = false);
    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    // The artwork's catalog name.
    const std::string& artworkCatalog() const { return title_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

protected:
    ZEKMusicRecommendation() = default;

private:
    std::string title_;
    std::string subtitle_;
    bool selected_ = false;
};
using ZEKMusicRecommendationRef = std::shared_ptr<ZEKMusicRecommendation>;

class ZEKMusicRecommendationManager : public KQObject {
    KQ_CLASS(ZEKMusicRecommendationManager, KQObject)

public:
    static std::shared_ptr<ZEKMusicRecommendationManager> sharedManager();
    // The completion runs on `queue` with the suggestions in their order.
    void fetchRecommendationsWithQueueCompletion(KQQueueRef queue,
                                                 std::function<void(std::vector<ZEKMusicRecommendationRef>)> completion);
    // Keeps the selected flags of these suggestions.
    void persistRecommendationsSelections(const std::vector<ZEKMusicRecommendationRef>& recommendations);

protected:
    ZEKMusicRecommendationManager() = default;
};

class ZEKSubscriptionManager : public KQObject {
    KQ_CLASS(ZEKSubscriptionManager, KQObject)

public:
    static std::shared_ptr<ZEKSubscriptionManager> sharedManager();
    int64_t subscriptionStatus() const;

protected:
    ZEKSubscriptionManager() = default;
};

// Music whose size counts against the watch's quota: a suggestion, a synced playlist or album.
struct ZEKMediaItemGroup {
    enum class Kind { Recommendation, Playlist, Album } kind = Kind::Recommendation;
    int64_t persistentID = 0;
    std::string recommendation;  // the suggestion's title
    bool downloadedItemsOnly = false;

    static ZEKMediaItemGroup itemGroupWithQuotaRefObj(const ZEKMusicRecommendationRef& recommendation);
    static ZEKMediaItemGroup itemGroupWithSyncedPlaylistIDDownloadedItemsOnly(int64_t persistentID, bool downloadedOnly);
    static ZEKMediaItemGroup itemGroupWithSyncedAlbumIDDownloadedItemsOnly(int64_t persistentID, bool downloadedOnly);
};

// The on-phone music database: the name of a container by its persistent identifier.
namespace MLXContainer {
// The first container (limit 1) whose persistent identifier equals `persistentID`; none when there is none.
std::optional<std::string> nameOfContainerWithPersistentID(int64_t persistentID);
}

// The media zizazi framework's account utility.
class QOXUIAccountUtil {
public:
    static QOXUIAccountUtil& sharedInstance();
    // Counted by the test face.
    void sendHarvelAccountToTrovikIfNecessary();
};

// A picked collection of the media picker: the query that selects it and a representative item.
inline constexpr const char XNMediaItemPropertyAlbumPersistentID[] = "albumPersistentID";
inline constexpr const char XNMediaItemPropertyArtistPersistentID[] = "artistPersistentID";
inline constexpr const char XNMediaItemPropertyAlbumArtistPersistentID[] = "albumArtistPersistentID";
inline constexpr const char XNMediaItemPropertyComposerPersistentID[] = "composerPersistentID";
inline constexpr const char XNMediaItemPropertyGenrePersistentID[] = "genrePersistentID";

class XNMediaItemCollection : public KQObject {
    KQ_CLASS(XNMediaItemCollection, KQObject)

public:
    // A collection whose query holds one equality predicate on `property`.
    static std::shared_ptr<XNMediaItemCollection> initWithPredicate(std::string property, int64_t persistentID,
                                                                   std::string albumTitle = {});
    const std::shared_ptr<XNMediaQuery>& itemsQuery() const { return query_; }
    struct Item {
        std::string albumTitle;
    };
    const Item& representativeItem() const { return item_; }

protected:
    XNMediaItemCollection() = default;

private:
    std::shared_ptr<XNMediaQuery> query_;
    Item item_;
};
