/*
 * Follows the paired-device registry and holds the path of the active watch's cache directory.
 * Building the shared listener subscribes it to four registry notifications; each ends in
 * _updateDirectory, which asks the registry afresh, creates the folder, stores the path under
 * _lock and posts if it changed. The free functions at the end read that path through the shared
 * listener, so a first call to them may also build it.
 */
#include "photos-sync/support/ZIVAPairingListener.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "photos-sync/support/ZIVALogging.h"

KQ_REGISTER_CLASS(ZIVAPairingListener)

std::shared_ptr<ZIVAPairingListener> ZIVAPairingListener::sharedListener() {
    return KQShared<ZIVAPairingListener>::get([] {
        // init comes after the shared_ptr exists because it calls shared_from_this.
        auto listener = std::shared_ptr<ZIVAPairingListener>(new ZIVAPairingListener());
        listener->init();
        return listener;
    });
}

void ZIVAPairingListener::init() {
    _registry = VXPairedDeviceRegistry::sharedInstance();
    // A strong pointer in the blocks would keep the listener from reaching the destructor that
    // removes them.
    std::weak_ptr<ZIVAPairingListener> weak = std::static_pointer_cast<ZIVAPairingListener>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {VXPairedDeviceRegistryDeviceDidPairNotification, VXPairedDeviceRegistryDeviceDidUnpairNotification,
                             VXPairedDeviceRegistryDeviceDidBecomeInactive, VXPairedDeviceRegistryDeviceDidBecomeActive})
        tokens_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto listener = weak.lock()) listener->_registryChanged(n);
        }));
    // Runs after the observers are in place, so a change in between is not missed.
    _updateDirectory();
}

ZIVAPairingListener::~ZIVAPairingListener() {
    for (const auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::optional<std::string> ZIVAPairingListener::currentCacheDir() const {
    std::lock_guard lock(_lock);
    return _cacheDir;
}

void ZIVAPairingListener::_registryChanged(const KQNotification&) {
    ZIVA_TRACE("-[ZIVAPairingListener _registryChanged:]");
    _updateDirectory();
}

void ZIVAPairingListener::_updateDirectory() {
    std::optional<std::string> base;
    if (_registry->getActivePairedDevice()) {
        // The block writes to a local, so it has to run before this call returns.
        _registry->waitForPairingStorePathPairingID(
            [&base](const std::optional<std::string>& path, const std::optional<KQUUID>&) { base = path; });
    }
    // Also taken when a watch is active but its store path is missing.
    if (!base) {
        KQLogError(veskaphotos_log_sync(), "Could not find paired device");
        base = KQUserCachesDirectory();
    }
    std::string directory = *base + "/" + ZIVACacheDirectoryName;
    KQErrorRef error;
    if (!KQFileManager::defaultManager()->createDirectoryAtPath(directory, true, {}, &error))
        KQLogError(veskaphotos_log_sync(), "Error creating cache dir: %@", error ? error->description() : std::string());
    bool changed;
    {
        std::lock_guard lock(_lock);
        // The first path is no change, since _cacheDir is still empty; A to A is none either, A to
        // B is one.
        changed = _cacheDir && *_cacheDir != directory;
        _cacheDir = directory;
    }
    KQLogDefault(veskaphotos_log_sync(), "cacheDir is now %@", directory);
    // Posted outside the lock: an observer may call currentCacheDir, which takes the same
    // non-recursive mutex.
    if (changed) KQNotificationCenter::defaultCenter().postNotificationName(ZIVASyncCacheDirectoryChangedNotification);
}

std::string ZIVASyncCacheDirectory() { return ZIVAPairingListener::sharedListener()->currentCacheDir().value_or(""); }

std::string ZIVALastSyncFilePath() { return ZIVASyncCacheDirectory() + "/lastsync"; }
