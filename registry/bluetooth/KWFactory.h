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
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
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
    std::shared_ptr<KWDiscoverer> newDiscovererWithDelegate(std::weak_ptr<KWDiscovererDelegate> delegate);
    // Owners adopting KWOOBKeyGeneratorDelegate hear key changes.
    std::shared_ptr<KWOOBKeyGenerator> newKeyGeneratorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::shared_ptr<KWPairingAgentManager>& agentManager() const { return agentManager_; }
    const std::shared_ptr<KWOOBKeyGeneratorManager>& keyGeneratorManager() const { return keyGeneratorManager_; }
    const std::shared_ptr<KWDiscovererManager>& discovererManager() const { return discovererManager_; }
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

    // Engine-wide settings, no queue check. The discovery settings are the
    // discoverer manager's; the factory keeps the advertising ones until the
    // advertiser manager exists.
    void setAdvertisingName(std::optional<std::string> name) { settings_.advertisingName = std::move(name); }
    const std::optional<std::string>& advertisingName() const { return settings_.advertisingName; }
    void setFastAdvertising(bool fast) { settings_.fastAdvertising = fast; }
    bool fastAdvertising() const { return settings_.fastAdvertising; }
    void setAdvertiserNotAvailableToPair(bool notAvailable) { settings_.advertiserNotAvailableToPair = notAvailable; }
    bool advertiserNotAvailableToPair() const { return settings_.advertiserNotAvailableToPair; }
    void setDontAdvertiseWithServiceUUID(bool dont) { settings_.dontAdvertiseWithServiceUUID = dont; }
    bool dontAdvertiseWithServiceUUID() const { return settings_.dontAdvertiseWithServiceUUID; }
    // Empty: no peer list.
    void setDiscovererDeviceUUIDs(std::vector<KQUUID> uuids) { discovererManager_->setDiscoverDeviceUUIDs(std::move(uuids)); }
    const std::vector<KQUUID>& discovererDeviceUUIDs() const { return discovererManager_->discoverDeviceUUIDs(); }
    void setDiscovererShouldScanForProximity(bool scan) { discovererManager_->setScanForProximity(scan); }
    bool discovererShouldScanForProximity() const { return discovererManager_->scanForProximity(); }

protected:
    KWFactory() = default;

private:
    void initBase();

    struct Settings {
        std::optional<std::string> advertisingName;
        bool fastAdvertising = false;
        bool advertiserNotAvailableToPair = false;
        bool dontAdvertiseWithServiceUUID = false;
    };

    std::shared_ptr<KWPairingAgentManager> agentManager_;
    std::shared_ptr<KWOOBKeyGeneratorManager> keyGeneratorManager_;
    std::shared_ptr<KWDiscovererManager> discovererManager_;
    std::shared_ptr<KWCentralManagerManager> centralManagerManager_;
    std::shared_ptr<KWPeripheralManagerManager> peripheralManagerManager_;
    std::shared_ptr<KWNullResourceManager> nullManager_;
    Settings settings_;
};
