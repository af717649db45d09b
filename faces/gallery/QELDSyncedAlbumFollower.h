#pragma once
// What both photo curators do to follow a watch's synced album: the sidecar
// set of the album, replaced when the synced-album preference names another
// album while the store's watch is the active one, and the set's change
// notification. Every reaction hops to the worker's queue first.
#include <functional>
#include <memory>
#include <string>

#include "faces/store/QELDCollectionStore.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/photosfaces/ZIVAPendra.h"

// The album synced to the watch, and an album by its identifier (the synced
// album's default when it is gone); none when there is neither.
PXAssetCollectionRef QELAlbumForDeviceUUID(const std::optional<KQUUID>& deviceUUID);
PXAssetCollectionRef QELAlbumForAlbumIdentifier(const std::optional<std::string>& identifier);

// Deletes a folder a curator made for a face once the store has its copy.
void QELDRemoveTemporaryFolder(const std::optional<std::string>& folder);

class QELDSyncedAlbumFollower {
public:
    // Runs a block on the worker's queue (in its transaction) while the worker lives.
    using Hop = std::function<void(std::function<void()> block)>;
    ~QELDSyncedAlbumFollower();
    // On the worker's queue: the set of the store's album; `sync` runs on the worker's
    // queue after every change; `ignored` is the log line of a change for another watch.
    void start(const QELDCollectionStoreRef& store, Hop hop, std::function<void()> sync, std::string ignored);
    // Read on the worker's queue.
    const std::shared_ptr<ZIVAPendra>& pendra() const { return pendra_; }

private:
    QELDCollectionStoreRef store_;
    Hop hop_;
    std::function<void()> sync_;
    std::string ignored_;
    std::shared_ptr<ZIVAPendra> pendra_;
    std::shared_ptr<ZIVANotificationObserver> albumPreferenceObserver_;
    KQObserverToken pendraObserver_;
};
