#pragma once

// Test face of the media library and the music sync framework: the
// library's playlists, a failure to answer with, the requests made, and the
// workout playlist choices handed to the sync framework. Reset between tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/stores/media/ZEKMusicSync.h"

struct XNTestPlaylist {
    std::string name;
    int64_t persistentID = 0;
    KQDate addedDate;
    std::string curator;
};

struct XNRequestRecord {
    std::string itemKind;                 // the kind's description
    std::vector<std::string> properties;
    std::vector<std::pair<std::string, bool>> sort;  // property, ascending
    std::vector<int64_t> allowedIdentifiers;          // none: every item
};

namespace XNMediaTesting {
void setPlaylists(std::vector<XNTestPlaylist> playlists);
// The next answers carry this error (and still the results, unless `withResults` is false).
void setError(KQErrorRef error, bool withResults = false);
std::vector<XNRequestRecord> requests();
// Sets the workout playlist as if chosen elsewhere (not journalled).
void setWorkoutPlaylistID(std::optional<int64_t> playlistID);
// Every setWorkoutPlaylistID the framework was handed, in order.
std::vector<std::optional<int64_t>> workoutPlaylistChoices();
void reset();

// The music sync framework and the library's own interface (ZEKMusicSync.h).
struct LibraryPlaylist {
    std::string name;
    int64_t persistentID = 0;
    bool folder = false;
    bool generatedMix = false;
    bool generatedPlaylist = false;
    bool hidden = false;
    uint64_t mediaType = 2049;
};
void setLibraryPlaylists(std::vector<LibraryPlaylist> playlists);
void setHasMusic(bool hasMusic);
// Begins minus ends of the library's change notifications.
int64_t libraryNotificationDepth();
// Posts the sync-state notification (on the calling thread).
void setSyncProgress(const ZEKSyncProgressInfo& info);
void setActiveSyncSessionIdentifier(KQValue identifier);
int64_t beginSyncProgressUpdatesCount();
void setSongSizes(int64_t added, uint64_t nominated);
int64_t invalidateMusicCacheCount();
// The stored sync settings, without the change notification.
void setSyncSettings(int64_t type, std::optional<XNTestPlaylist> playlist, uint64_t limit, int64_t limitType);
void setActiveAccount(std::optional<std::string> identifier);
// Authentications asked for, with their contexts; the answers come on the store's queue.
std::vector<SVMutableAuthenticationContext> authenticationRequests();
// The watch's usage answer (nil: none); usage requests counted.
void setUsage(std::optional<KQDictionary> usage);
int64_t usageRequestCount();
// The watch's accounts answer (nil and no error: no accounts), or an error; requests counted.
void setAccountsInfo(std::optional<KQDictionary> info, KQErrorRef error = nullptr);
int64_t accountsInfoRequestCount();

// The synced-music list's side.
void setRecommendations(std::vector<ZEKMusicRecommendationRef> recommendations);
// Every persisted selection: the titles and flags handed over, per call.
std::vector<std::vector<std::pair<std::string, bool>>> persistedSelections();
void setSubscriptionStatus(int64_t status);
void setCachedRecommendationsData(std::optional<KQData> data);
// Playlists and albums over the quota (by persistent identifier).
void setOverQuota(std::vector<int64_t> persistentIDs);
void setPinned(std::vector<int64_t> playlists, std::vector<int64_t> albums);
// The library's albums for model requests (the playlists are those of setPlaylists,
// which also name the database's containers).
struct LibraryAlbum {
    std::string title;
    int64_t persistentID = 0;
    std::string artist;
};
void setAlbums(std::vector<LibraryAlbum> albums);
int64_t accountSendCount();
}  // namespace XNMediaTesting
