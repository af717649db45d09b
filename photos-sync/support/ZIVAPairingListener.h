#pragma once

// Keeps the photos daemon's sync cache directory, a per-watch folder,
// current as watches pair, unpair and become active or inactive, and posts
// ZIVASyncCacheDirectoryChangedNotification (in process) on a real change.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/notify/KQNotificationCenter.h"

class VXPairedDeviceRegistry;

inline constexpr const char ZIVASyncCacheDirectoryChangedNotification[] = "ZIVASyncCacheDirectoryChangedNotification";
inline constexpr const char ZIVACacheDirectoryName[] = "com.orvane.VeskaPhotos";

class ZIVAPairingListener : public KQObject {
    KQ_CLASS(ZIVAPairingListener, KQObject)

public:
    static std::shared_ptr<ZIVAPairingListener> sharedListener();
    ~ZIVAPairingListener() override;

    std::optional<std::string> currentCacheDir() const;
    void _registryChanged(const KQNotification& notification);
    void _updateDirectory();

protected:
    ZIVAPairingListener() = default;

private:
    void init();

    mutable std::mutex _lock;
    std::shared_ptr<VXPairedDeviceRegistry> _registry;
    std::optional<std::string> _cacheDir;
    std::vector<KQObserverToken> tokens_;
};

// The shared listener's directory, and "lastsync" in it.
std::string ZIVASyncCacheDirectory();
std::string ZIVALastSyncFilePath();
