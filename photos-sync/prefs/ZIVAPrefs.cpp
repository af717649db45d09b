/*
 * Reads and writes the photo sync settings and tells other processes about each change. Synced
 * keys go through one shared accessor bound to the active watch, while local keys go straight to
 * KQPreferences. In both cases a write stores the value, synchronizes the domain and then posts
 * the key's notification, in that order. Observers wrap a notification token and cancel it when
 * destroyed. The functions at the end turn stored values into usable answers, with a default for a
 * key that is unset or of the wrong type, and one of them also clears a stale album identifier.
 */
#include "photos-sync/prefs/ZIVAPrefs.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXSharedDomainAccessor.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/photos/PXFetch.h"
#include "photos-sync/support/ZIVALogging.h"

KQ_REGISTER_CLASS(ZIVANotificationObserver)
KQ_REGISTER_CLASS(ZIVAPreference)
KQ_REGISTER_CLASS(ZIVAGlobalPreference)

const char ZIVAPrefsDomain[] = "com.orvane.veskaphotos";
// These strings name stored data and system-wide notifications that other processes use too.
// Changing one would leave existing values unread or cut off observers still listening for the old
// name.
const char ZIVAPrefsSyncedAlbumIdentifierKey[] = "SyncAlbum";
const char ZIVAPrefsSyncedPhotosLimitKey[] = "SyncCount";
const char ZIVAPrefsDiskPressureMissingPhotoCountKey[] = "DiskPressureCount";
const char ZIVAPrefsSyncedAlbumIdentifierChangedNotificationName[] = "com.orvane.veskaphotos.prefs.syncedalbum";
const char ZIVAPrefsSyncedPhotosLimitChangedNotificationName[] = "com.orvane.veskaphotos.prefs.photoslimit";
const char ZIVAPrefsDiskPressureMissingPhotoCountChangedNotificationName[] = "com.orvane.veskaphotos.prefs.diskpressure";
const char ZIVAGlobalPrefsDomain[] = "com.orvane.zivacompaniond";
const char ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetKey[] = "PhotosFaceMemoryKeyAsset";
const char ZIVAGlobalPrefsPhotosFaceMemoryHistoryListKey[] = "PhotosFaceMemoryHistoryList";
const char ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetChangedNotificationName[] =
    "com.orvane.veskaphotos.prefs.photosfacememorykeyasset";
const char ZIVAGlobalPrefsPhotosFaceMemoryHistoryListChangedNotificationName[] =
    "com.orvane.veskaphotos.prefs.photosfacememoryhistorylist";

// ---- the shared accessor

namespace {

// The per-process accessor of the synced domain on "zivaDomainAccessorQueue".
struct ZIVASharedDomain : VXSharedDomainAccessor {
    // The two listed notifications make the holder drop its accessor. Without them, reads and
    // writes after a watch switch would keep going to the previous watch's domain.
    ZIVASharedDomain()
        : VXSharedDomainAccessor(ZIVAPrefsDomain, "zivaDomainAccessorQueue",
                                 {VXPairedDeviceRegistryDeviceDidUnpairNotification, VXPairedDeviceRegistryDeviceDidBecomeInactive},
                                 // A first pairing posts neither drop: nil is not cached, so the next use binds it.
                                 false) {}
};

}  // namespace

// Null when no watch is active, so each caller checks. Callers ask again on every use instead of
// keeping the pointer, because the accessor is replaced when the active watch changes.
std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor_ziva_sharedDomain() {
    return KQShared<ZIVASharedDomain>::get([] { return std::make_shared<ZIVASharedDomain>(); })->accessor();
}

// ---- observers

std::shared_ptr<ZIVANotificationObserver> ZIVANotificationObserver::notificationObserverWithNotificationNameQueueBlock(
    const std::string& name, KQQueueRef queue, std::function<void()> block) {
    // An empty block is accepted: the registration is still made and its notifications do nothing.
    int token = KQKelpra::registerDispatch(name, std::move(queue), [block = std::move(block)](int) {
        if (block) block();
    });
    // Registration reports only a token, so the log carries the fixed Failed status. No observer
    // is built, which leaves nothing to cancel later.
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(veskaphotos_log_zizazi(), "Falied to register observer for notification: %@ with status: %u", name,
                   static_cast<unsigned>(KQKelpraStatus::Failed));
        return nullptr;
    }
    return initWithNotificationToken(token);
}

// The observer takes over the token and cancels it on destruction, so a token must belong to one
// observer only.
std::shared_ptr<ZIVANotificationObserver> ZIVANotificationObserver::initWithNotificationToken(int token) {
    auto observer = std::shared_ptr<ZIVANotificationObserver>(new ZIVANotificationObserver());
    observer->notificationToken_ = token;
    return observer;
}

ZIVANotificationObserver::~ZIVANotificationObserver() {
    // Cancelling here ties the registration to the object's lifetime: a caller that discards the
    // returned observer stops getting callbacks at once.
    if (notificationToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(notificationToken_);
}

// ---- synced keys

std::shared_ptr<ZIVAPreference> ZIVAPreference::syncedAlbumIdentifierPreference() {
    return initWithPreferenceKeyNotificationName(ZIVAPrefsSyncedAlbumIdentifierKey, ZIVAPrefsSyncedAlbumIdentifierChangedNotificationName);
}

std::shared_ptr<ZIVAPreference> ZIVAPreference::syncedPhotosLimitPreference() {
    return initWithPreferenceKeyNotificationName(ZIVAPrefsSyncedPhotosLimitKey, ZIVAPrefsSyncedPhotosLimitChangedNotificationName);
}

std::shared_ptr<ZIVAPreference> ZIVAPreference::diskPressureMissingPhotoCountPreference() {
    return initWithPreferenceKeyNotificationName(ZIVAPrefsDiskPressureMissingPhotoCountKey,
                                                 ZIVAPrefsDiskPressureMissingPhotoCountChangedNotificationName);
}

// The object holds just the key and the notification name, never a value. Separate instances for
// the same key are therefore interchangeable, and the factories can make a new one per call.
std::shared_ptr<ZIVAPreference> ZIVAPreference::initWithPreferenceKeyNotificationName(std::string key, std::string notificationName) {
    auto preference = std::shared_ptr<ZIVAPreference>(new ZIVAPreference());
    preference->_preferenceKey = std::move(key);
    preference->_notificationName = std::move(notificationName);
    return preference;
}

// With no active watch there is no accessor: reads answer nil and writes have nowhere to go.
KQValue ZIVAPreference::value() {
    auto accessor = QEJDomainAccessor_ziva_sharedDomain();
    return accessor ? accessor->objectForKey(_preferenceKey) : KQValue();
}

// Any value type is passed on, and the old value is not compared: writing 500 twice posts twice.
// The notification goes out even when there is no accessor to store into.
void ZIVAPreference::setValue(const KQValue& value) {
    if (auto accessor = QEJDomainAccessor_ziva_sharedDomain()) accessor->setObjectForKey(value, _preferenceKey);
    _synchronizeAndNotifyObservers();
}

// Removing a key that was never set still posts, so observers must cope with a notification that
// brings no change.
void ZIVAPreference::removeValue() {
    if (auto accessor = QEJDomainAccessor_ziva_sharedDomain()) accessor->removeObjectForKey(_preferenceKey);
    _synchronizeAndNotifyObservers();
}

void ZIVAPreference::_synchronizeAndNotifyObservers() {
    // Synchronizing has to come before the post. An observer in another process reads as soon as
    // it is notified, and with the order reversed it could still find the old value.
    if (auto accessor = QEJDomainAccessor_ziva_sharedDomain()) accessor->synchronize();
    KQKelpra::post(_notificationName);
}

std::shared_ptr<ZIVANotificationObserver> ZIVAPreference::changeObserverInQueueWithBlock(KQQueueRef queue,
                                                                                         std::function<void()> block) {
    return ZIVANotificationObserver::notificationObserverWithNotificationNameQueueBlock(
        _notificationName, std::move(queue), [block = std::move(block)] {
            // The shared accessor caches, so without this synchronize the block would read the
            // value from before another process's write. The accessor is looked up per
            // notification to follow a watch switch, and the lambda does not capture `this`, so
            // the preference object may go away while the observer lives.
            if (auto accessor = QEJDomainAccessor_ziva_sharedDomain()) accessor->synchronize();
            if (block) block();
        });
}

// ---- local keys

std::shared_ptr<ZIVAGlobalPreference> ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference() {
    return initWithPreferenceKeyNotificationName(ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetKey,
                                                 ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetChangedNotificationName);
}

std::shared_ptr<ZIVAGlobalPreference> ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference() {
    return initWithPreferenceKeyNotificationName(ZIVAGlobalPrefsPhotosFaceMemoryHistoryListKey,
                                                 ZIVAGlobalPrefsPhotosFaceMemoryHistoryListChangedNotificationName);
}

std::shared_ptr<ZIVAGlobalPreference> ZIVAGlobalPreference::initWithPreferenceKeyNotificationName(std::string key,
                                                                                                  std::string notificationName) {
    auto preference = std::shared_ptr<ZIVAGlobalPreference>(new ZIVAGlobalPreference());
    preference->_preferenceKey = std::move(key);
    preference->_notificationName = std::move(notificationName);
    return preference;
}

// No accessor is involved, so local keys can be read and written with no active watch.
KQValue ZIVAGlobalPreference::value() { return KQPreferences::sharedInstance()->valueForKey(ZIVAGlobalPrefsDomain, _preferenceKey); }

void ZIVAGlobalPreference::setValue(const KQValue& value) {
    // Nil is refused as well, so clearing a key takes removeValue(). The early return skips the
    // store and the notification; only the log shows the attempt.
    if (!value.isString() && !value.isArray()) {
        KQLogError(veskaphotos_log_sync(), "ZIVAGlobalPreference(%@): value is not a supported type: %@", _preferenceKey,
                   value.description());
        return;
    }
    KQPreferences::sharedInstance()->setValueForKey(ZIVAGlobalPrefsDomain, _preferenceKey, value);
    _synchronizeAndNotifyObservers();
}

void ZIVAGlobalPreference::removeValue() {
    KQPreferences::sharedInstance()->removeValueForKey(ZIVAGlobalPrefsDomain, _preferenceKey);
    _synchronizeAndNotifyObservers();
}

void ZIVAGlobalPreference::_synchronizeAndNotifyObservers() {
    // A failed synchronize is logged and the notification is posted all the same.
    if (!KQPreferences::sharedInstance()->synchronize(ZIVAGlobalPrefsDomain))
        KQLogError(veskaphotos_log_sync(), "ZIVAGlobalPreference(%@): synchronize failed", _preferenceKey);
    KQKelpra::post(_notificationName);
}

std::shared_ptr<ZIVANotificationObserver> ZIVAGlobalPreference::changeObserverInQueueWithBlock(KQQueueRef queue,
                                                                                               std::function<void()> block) {
    // The block is passed on as it is; no synchronize runs ahead of it as it does for the synced
    // keys.
    return ZIVANotificationObserver::notificationObserverWithNotificationNameQueueBlock(_notificationName, std::move(queue),
                                                                                       std::move(block));
}

// ---- functions

namespace {

// None when the library has no favourites album, which callers must treat as "nothing to sync".
std::optional<std::string> favoritesIdentifier() {
    auto favorites = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(
        PXAssetCollectionType::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, nullptr);
    if (auto first = favorites->firstObject()) return first->localIdentifier();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ZIVAPrefsIdentifierForSyncedAlbum() {
    KQValue stored = ZIVAPreference::syncedAlbumIdentifierPreference()->value();
    // A stored value that is not a string counts as unset and leads to the favourites. The
    // identifier is not checked against the library here; ZIVAPrefsSyncedAlbum() does that.
    if (stored.isString()) return stored.stringValue();
    return favoritesIdentifier();
}

// Looks like a read but can write: when the identifier matches no album, the stored key is removed
// and its notification posted. Observers of that key, including those in this process, are then
// called.
PXAssetCollectionRef ZIVAPrefsSyncedAlbum() {
    auto identifier = ZIVAPrefsIdentifierForSyncedAlbum();
    if (!identifier) return nullptr;
    auto found = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({*identifier}, nullptr);
    if (auto album = found->at<PXAssetCollection>(0)) return album;
    KQLogDefault(veskaphotos_log_sync(), "synced album is missing");
    ZIVAPreference::syncedAlbumIdentifierPreference()->removeValue();
    // Once more, now with the favourites default; a missing default ends here.
    auto fallback = favoritesIdentifier();
    // The fallback is looked up directly instead of by calling this function again, so the result
    // does not depend on the removal having taken effect and there is no recursion.
    if (!fallback) return nullptr;
    return PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({*fallback}, nullptr)->at<PXAssetCollection>(0);
}

namespace {

// Only an absent or non-numeric value gives the fallback. A stored 0 is a number and is returned
// as 0.
uint64_t unsignedValue(const std::shared_ptr<ZIVAPreference>& preference, uint64_t fallback) {
    KQValue stored = preference->value();
    return stored.isNumber() ? static_cast<uint64_t>(stored.integerValue()) : fallback;
}

}  // namespace

// The default is applied on reading and never written back, so an unset key stays unset.
uint64_t ZIVAPrefsSyncCount() { return unsignedValue(ZIVAPreference::syncedPhotosLimitPreference(), 100); }

uint64_t ZIVAPrefsDiskPressureMissingImageCount() {
    return unsignedValue(ZIVAPreference::diskPressureMissingPhotoCountPreference(), 0);
}
