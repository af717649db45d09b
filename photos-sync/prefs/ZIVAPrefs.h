#pragma once

// The photos sync preferences, carried by the photos daemon and by the photos
// settings pane alike (the pane exports the constants and functions marked
// KQ_BUNDLE_EXPORT).
//
// The synced domain "com.orvane.veskaphotos" of the active watch (the album
// to sync, how many photos, how many the watch could not store) is reached
// through one shared accessor; the daemon's local domain
// "com.orvane.zivacompaniond" holds the photos-face memory state. Every write
// posts the key's system-wide change notification.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQBundleExport.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/stores/photos/PXObject.h"

KQ_BUNDLE_EXPORT extern const char ZIVAPrefsDomain[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsSyncedAlbumIdentifierKey[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsSyncedPhotosLimitKey[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsDiskPressureMissingPhotoCountKey[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsSyncedAlbumIdentifierChangedNotificationName[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsSyncedPhotosLimitChangedNotificationName[];
KQ_BUNDLE_EXPORT extern const char ZIVAPrefsDiskPressureMissingPhotoCountChangedNotificationName[];
KQ_BUNDLE_EXPORT extern const char ZIVAGlobalPrefsDomain[];
KQ_BUNDLE_EXPORT extern const char ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetKey[];
KQ_BUNDLE_EXPORT extern const char ZIVAGlobalPrefsPhotosFaceMemoryHistoryListKey[];
KQ_BUNDLE_EXPORT extern const char ZIVAGlobalPrefsPhotosFaceMemoryKeyAssetChangedNotificationName[];
KQ_BUNDLE_EXPORT extern const char ZIVAGlobalPrefsPhotosFaceMemoryHistoryListChangedNotificationName[];

// One registration for a system-wide notification; releasing it cancels it.
class ZIVANotificationObserver : public KQObject {
    KQ_CLASS(ZIVANotificationObserver, KQObject)

public:
    // Nil (with an error line) when the registration fails.
    static std::shared_ptr<ZIVANotificationObserver> notificationObserverWithNotificationNameQueueBlock(
        const std::string& name, KQQueueRef queue, std::function<void()> block);
    static std::shared_ptr<ZIVANotificationObserver> initWithNotificationToken(int token);
    ~ZIVANotificationObserver() override;
    int notificationToken() const { return notificationToken_; }
    void setNotificationToken(int token) { notificationToken_ = token; }

protected:
    ZIVANotificationObserver() = default;

private:
    int notificationToken_ = -1;
};

class ZIVAPreferenceAccessor {
public:
    virtual ~ZIVAPreferenceAccessor() = default;
    virtual KQValue value() = 0;
    virtual void setValue(const KQValue& value) = 0;
    virtual void removeValue() = 0;
    virtual std::shared_ptr<ZIVANotificationObserver> changeObserverInQueueWithBlock(KQQueueRef queue,
                                                                                     std::function<void()> block) = 0;
};

// One key of the synced domain.
class ZIVAPreference : public KQObject, public ZIVAPreferenceAccessor {
    KQ_CLASS(ZIVAPreference, KQObject)

public:
    static std::shared_ptr<ZIVAPreference> syncedAlbumIdentifierPreference();
    static std::shared_ptr<ZIVAPreference> syncedPhotosLimitPreference();
    static std::shared_ptr<ZIVAPreference> diskPressureMissingPhotoCountPreference();
    static std::shared_ptr<ZIVAPreference> initWithPreferenceKeyNotificationName(std::string key, std::string notificationName);

    // What the shared accessor holds now (no synchronize first); nil when absent.
    KQValue value() override;
    // Stores, synchronizes and posts the change notification: the whole write.
    void setValue(const KQValue& value) override;
    void removeValue() override;
    void _synchronizeAndNotifyObservers();
    // Each notification synchronizes the shared accessor, then runs the block on `queue`.
    std::shared_ptr<ZIVANotificationObserver> changeObserverInQueueWithBlock(KQQueueRef queue,
                                                                             std::function<void()> block) override;

    const std::string& preferenceKey() const { return _preferenceKey; }
    const std::string& notificationName() const { return _notificationName; }

protected:
    ZIVAPreference() = default;

private:
    std::string _preferenceKey;
    std::string _notificationName;
};

// One key of the daemon's local domain: only strings and arrays are stored.
class ZIVAGlobalPreference : public KQObject, public ZIVAPreferenceAccessor {
    KQ_CLASS(ZIVAGlobalPreference, KQObject)

public:
    static std::shared_ptr<ZIVAGlobalPreference> photosFaceMemoryKeyAssetPreference();
    static std::shared_ptr<ZIVAGlobalPreference> photosFaceMemoryHistoryListPreference();
    static std::shared_ptr<ZIVAGlobalPreference> initWithPreferenceKeyNotificationName(std::string key,
                                                                                      std::string notificationName);

    KQValue value() override;
    void setValue(const KQValue& value) override;
    void removeValue() override;
    void _synchronizeAndNotifyObservers();
    std::shared_ptr<ZIVANotificationObserver> changeObserverInQueueWithBlock(KQQueueRef queue,
                                                                             std::function<void()> block) override;

    const std::string& preferenceKey() const { return _preferenceKey; }

protected:
    ZIVAGlobalPreference() = default;

private:
    std::string _preferenceKey;
    std::string _notificationName;
};

// The one accessor of the synced domain, for the watch active when it was
// made; dropped when a watch unpairs or stops being the active one.
std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor_ziva_sharedDomain();

// The stored album identifier, else the favourites smart album's; none when both are missing.
KQ_BUNDLE_EXPORT std::optional<std::string> ZIVAPrefsIdentifierForSyncedAlbum();
// The synced album; a stored album that is gone is forgotten and the favourites used.
KQ_BUNDLE_EXPORT PXAssetCollectionRef ZIVAPrefsSyncedAlbum();
// "SyncCount", 100 when unset.
KQ_BUNDLE_EXPORT uint64_t ZIVAPrefsSyncCount();
// "DiskPressureCount", 0 when unset.
KQ_BUNDLE_EXPORT uint64_t ZIVAPrefsDiskPressureMissingImageCount();
