#pragma once

// The music sync framework's pinning manager: what the phone keeps on the
// watch: the workout playlist (the playlist the watch starts when a workout
// begins; its persistent identifier, or none), the sizes of the music added
// and nominated, and the music cache. The framework syncs the choices to the
// watch; here they are kept for the process and journalled (XNMediaTesting).

#include <cstdint>
#include <memory>
#include <optional>

#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/media/ZEKMusicSync.h"

class ZEKMediaPinningManager : public KQObject {
    KQ_CLASS(ZEKMediaPinningManager, KQObject)

public:
    static std::shared_ptr<ZEKMediaPinningManager> sharedManager();

    std::optional<int64_t> workoutPlaylistID() const;
    void setWorkoutPlaylistID(std::optional<int64_t> playlistID);

    // Bytes of the songs added to the watch, and of those nominated for it.
    int64_t addedSongsSize() const;
    uint64_t nominatedSongsSize() const;
    // Counted by the test face.
    void invalidateMusicCache();

    // Pinned playlists and albums (persistent identifiers), in pinning order.
    std::vector<int64_t> pinnedPlaylists() const;
    std::vector<int64_t> pinnedAlbums() const;
    bool isPlaylistPinned(int64_t persistentID) const;
    void pinPlaylist(int64_t persistentID);
    void unpinPlaylist(int64_t persistentID);
    bool isAlbumPinned(int64_t persistentID) const;
    void pinAlbum(int64_t persistentID);
    void unpinAlbum(int64_t persistentID);
    // Whether the group's music fits the watch's quota.
    bool isItemGroupWithinQuota(const ZEKMediaItemGroup& group) const;

protected:
    ZEKMediaPinningManager() = default;
};
