#pragma once

// The registry client: what processes other than the registry daemon read
// of the registry, over the registry connection service.
//
// Every read asks the daemon synchronously (never call it on a queue the
// registry daemon's answers need). When the daemon cannot be reached the
// reads answer empty: no devices, no pairing identifier, switch index 0.
//
// waitForPairingStorePathPairingID runs its block before it returns, with
// the active watch's pairing data-store path and pairing identifier. While
// no active paired watch has a path it waits for registry changes, at most
// the "pairingStorePathWaitSeconds" preference of "com.orvane.VeskaRegistry"
// (default 30 s, on the uptime clock); after that, or when the registry
// cannot be reached, the block gets no path and no identifier.
//
// Loading this kit also names the active watch to the synced preference
// domains (QEJDomainAccessor's one-argument form).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDevice.h"

class VXDeviceCollection;

inline constexpr const char VXPairedDeviceRegistryPreferencesDomain[] = "com.orvane.VeskaRegistry";
inline constexpr const char VXPairingStorePathWaitSecondsKey[] = "pairingStorePathWaitSeconds";
inline constexpr double VXDefaultPairingStorePathWaitSeconds = 30.0;

class VXPairedDeviceRegistry : public KQObject {
    KQ_CLASS(VXPairedDeviceRegistry, KQObject)

public:
    using DeviceRef = std::shared_ptr<const VXDevice>;
    using PairingStorePathBlock =
        std::function<void(const std::optional<std::string>& pairingDataStorePath, const std::optional<KQUUID>& pairingID)>;

    static std::shared_ptr<VXPairedDeviceRegistry> sharedInstance();
    ~VXPairedDeviceRegistry() override;

    // Paired devices in registry order.
    std::vector<DeviceRef> getPairedDevices();
    // The active paired device, if any.
    DeviceRef getActivePairedDevice();
    DeviceRef deviceForPairingID(const KQUUID& pairingID);
    // The active paired device's pairing identifier.
    std::optional<KQUUID> pairingID();
    uint32_t switchIndex();

    void waitForPairingStorePathPairingID(const PairingStorePathBlock& block);
    // The path, or the pairing identifier's UUID string, of that wait.
    std::optional<std::string> waitForPairingStorePath();
    std::optional<std::string> waitForPairingIDString();

protected:
    VXPairedDeviceRegistry();

private:
    // Nullptr when the registry cannot be reached.
    std::shared_ptr<const VXDeviceCollection> fetchCollection();
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;  // connection_ only
    std::shared_ptr<KQQIPCConnection> connection_;
};
