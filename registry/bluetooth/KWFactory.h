#pragma once

// The Bluetooth engine's one entry point: it fixes the engine queue once,
// owns one manager per shared role and hands out the role resources, and
// carries the engine-wide advertising and discovery settings.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWPeripheralManager.h"
#include "registry/bluetooth/KWResource.h"

class KWFactory : public KQObject {
    KQ_CLASS(KWFactory, KQObject)

public:
    // The engine queue; none before the first sharedFactoryWithQueue.
    static KQQueueRef queue();
    // The first call keeps `queue` as the engine queue and builds the factory
    // (it must run on that queue); later calls ignore their argument.
    static std::shared_ptr<KWFactory> sharedFactoryWithQueue(KQQueueRef queue);
    // None before the first sharedFactoryWithQueue.
    static std::shared_ptr<KWFactory> sharedFactory();

    // Only logs: the platform's Bluetooth daemon is not restarted.
    void killBluetoothDaemon();
    // Reach only processes the platform's process table lists (those started
    // under this state root). Nothing calls them; a caller would also have to
    // match the expected user and executable.
    static bool killProcessNamed(const std::string& name);
    static bool signalProcessNamedWithSignal(const std::string& name, int signal);

    // Each must be called on the engine queue.
    std::shared_ptr<KWCentralManager> newCentralManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    std::shared_ptr<KWPeripheralManager> newPeripheralManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    std::shared_ptr<KWResource> newNullResourceWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::shared_ptr<KWPairingAgentManager>& agentManager() const { return agentManager_; }
    const std::shared_ptr<KWCentralManagerManager>& centralManagerManager() const { return centralManagerManager_; }
    void setCentralManagerManager(std::shared_ptr<KWCentralManagerManager> manager) {
        centralManagerManager_ = std::move(manager);
    }
    const std::shared_ptr<KWPeripheralManagerManager>& peripheralManagerManager() const {
        return peripheralManagerManager_;
    }
    void setPeripheralManagerManager(std::shared_ptr<KWPeripheralManagerManager> manager) {
        peripheralManagerManager_ = std::move(manager);
    }
    const std::shared_ptr<KWNullResourceManager>& nullManager() const { return nullManager_; }
    void setNullManager(std::shared_ptr<KWNullResourceManager> manager) { nullManager_ = std::move(manager); }

    // Engine-wide settings, no queue check. Until the advertiser and
    // discoverer managers exist the factory keeps them; those managers take
    // them over and apply them.
    void setAdvertisingName(std::optional<std::string> name) { settings_.advertisingName = std::move(name); }
    const std::optional<std::string>& advertisingName() const { return settings_.advertisingName; }
    void setFastAdvertising(bool fast) { settings_.fastAdvertising = fast; }
    bool fastAdvertising() const { return settings_.fastAdvertising; }
    void setAdvertiserNotAvailableToPair(bool notAvailable) { settings_.advertiserNotAvailableToPair = notAvailable; }
    bool advertiserNotAvailableToPair() const { return settings_.advertiserNotAvailableToPair; }
    void setDontAdvertiseWithServiceUUID(bool dont) { settings_.dontAdvertiseWithServiceUUID = dont; }
    bool dontAdvertiseWithServiceUUID() const { return settings_.dontAdvertiseWithServiceUUID; }
    void setDiscovererDeviceUUIDs(std::vector<KQUUID> uuids) { settings_.discovererDeviceUUIDs = std::move(uuids); }
    const std::vector<KQUUID>& discovererDeviceUUIDs() const { return settings_.discovererDeviceUUIDs; }
    void setDiscovererShouldScanForProximity(bool scan) { settings_.discovererShouldScanForProximity = scan; }
    bool discovererShouldScanForProximity() const { return settings_.discovererShouldScanForProximity; }

protected:
    KWFactory() = default;

private:
    void initBase();

    struct Settings {
        std::optional<std::string> advertisingName;
        bool fastAdvertising = false;
        bool advertiserNotAvailableToPair = false;
        bool dontAdvertiseWithServiceUUID = false;
        std::vector<KQUUID> discovererDeviceUUIDs;
        bool discovererShouldScanForProximity = false;
    };

    std::shared_ptr<KWPairingAgentManager> agentManager_;
    std::shared_ptr<KWCentralManagerManager> centralManagerManager_;
    std::shared_ptr<KWPeripheralManagerManager> peripheralManagerManager_;
    std::shared_ptr<KWNullResourceManager> nullManager_;
    Settings settings_;
};
