#pragma once

// The client of the registry service's migration operations: asks the
// registry daemon to move a watch from another phone to this one. The
// completion runs once, on a queue of the client, with the daemon's error, or
// with the connection's error when the registry cannot be reached.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDevice.h"

class VXMigrator : public KQObject {
    KQ_CLASS(VXMigrator, KQObject)

public:
    using Completion = std::function<void(KQErrorRef error)>;

    static std::shared_ptr<VXMigrator> sharedMigrator();

    // A device without a pairing identifier is refused at once (pairing error 3).
    void beginMigrationWithDeviceWithCompletion(const std::shared_ptr<const VXDevice>& device, Completion completion);
    // The watches the user consented to move here (VXDevicePropertyMigrationConsent
    // YES) that are not paired to this phone, archived ones included, in registry
    // order; read from the registry (empty when it cannot be reached).
    std::vector<std::shared_ptr<const VXDevice>> migratableDevices();

protected:
    VXMigrator() = default;
};

// A connection to the registry service that speaks its pairing operations.
std::shared_ptr<KQQIPCConnection> VXPairingServiceConnection();
