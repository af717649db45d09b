/*
 * Keeps a pendra set matched to the synced album and runs a callback when that set is replaced or
 * reports a change. The start method stores the hop and the callback, builds the first set and
 * installs two observers. Both observers do their work inside the hop, so replacing the set and
 * comparing senders with it happen on one queue. Starting does not run the callback itself.
 */
#include "faces/gallery/QELDSyncedAlbumFollower.h"

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/kits/faces/QELDefines.h"

PXAssetCollectionRef QELAlbumForDeviceUUID(const std::optional<KQUUID>&) {
    // The synced domain follows the active watch; the album is the one it names.
    return ZIVAPrefsSyncedAlbum();
}

PXAssetCollectionRef QELAlbumForAlbumIdentifier(const std::optional<std::string>& identifier) {
    // A missing identifier and a fetch without a first album both end at the synced album.
    if (identifier)
        if (auto album = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({*identifier}, nullptr)
                             ->at<PXAssetCollection>(0))
            return album;
    return ZIVAPrefsSyncedAlbum();
}

void QELDRemoveTemporaryFolder(const std::optional<std::string>& folder) {
    if (folder) qeld::removeLogged(*folder);
}

QELDSyncedAlbumFollower::~QELDSyncedAlbumFollower() {
    if (pendraObserver_) KQNotificationCenter::defaultCenter().removeObserver(pendraObserver_);
}

void QELDSyncedAlbumFollower::start(const QELDCollectionStoreRef& store, Hop hop, std::function<void()> sync,
                                    std::string ignored) {
    store_ = store;
    hop_ = std::move(hop);
    sync_ = std::move(sync);
    ignored_ = std::move(ignored);
    auto album = QELAlbumForDeviceUUID(store->deviceUUID());
    // The hop runs its block only while the worker (and so this follower) lives.
    albumPreferenceObserver_ =
        ZIVAPreference::syncedAlbumIdentifierPreference()->changeObserverInQueueWithBlock(KQQueue::main(), [this, hop = hop_] {
            hop([this] {
                // Tested inside the hop, so the pairing active when the block runs decides, not
                // the one at the time of the change.
                if (store_->deviceUUID() != QELDActivePairingID()) {
                    KQLogDefault(QELLoggingObjectForDomain(3), ignored_.c_str(), store_->description());
                    return;
                }
                KQValue identifier = ZIVAPreference::syncedAlbumIdentifierPreference()->value();
                // The set is replaced before the callback, which therefore sees the new album.
                pendra_ = ZIVAPendra::initWithAssetCollection(QELAlbumForAlbumIdentifier(
                    identifier.isString() ? std::optional<std::string>(identifier.stringValue()) : std::nullopt));
                sync_();
            });
        });
    pendra_ = ZIVAPendra::initWithAssetCollection(album);
    pendraObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZIVAPendraDidChangeNotification, nullptr, nullptr, [this, hop = hop_](const KQNotification& notification) {
            const KQObject* sender = notification.object;
            // The observer names no sender, so sets held elsewhere can arrive here. The address is
            // only compared, not dereferenced.
            hop([this, sender] {
                if (sender == pendra_.get()) sync_();
            });
        });
}
