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
#include "registry/bluetooth/KWAdvertiser.h"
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
    // Owners adopting KWAdvertiserDelegate hear the centrals.
    std::shared_ptr<KWAdvertiser> newAdvertiserWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::shared_ptr<KWPairingAgentManager>& agentManager() const { return agentManager_; }
    const std::shared_ptr<KWOOBKeyGeneratorManager>& keyGeneratorManager() const { return keyGeneratorManager_; }
    const std::shared_ptr<KWAdvertiserManager>& advertiserManager() const { return advertiserManager_; }
    void setAdvertiserManager(std::shared_ptr<KWAdvertiserManager> manager) { advertiserManager_ = std::move(manager); }
    const std::shared_ptr<KWDiscovererManager>& discovererManager() const { return discovererManager_; }
    void setDiscovererManager(std::shared_ptr<KWDiscovererManager> manager) { discovererManager_ = std::move(manager); }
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

    // Engine-wide settings, no queue check; the advertising ones are the
    // advertiser manager's, the discovery ones the discoverer manager's.
    void setAdvertisingName(std::optional<std::string> name) { advertiserManager_->setName(std::move(name)); }
    const std::optional<std::string>& advertisingName() const { return advertiserManager_->name(); }
    void setFastAdvertising(bool fast) { advertiserManager_->setFastAdvertising(fast); }
    bool fastAdvertising() const { return advertiserManager_->fastAdvertising(); }
    void setAdvertiserNotAvailableToPair(bool notAvailable) { advertiserManager_->setNotAvailableToPair(notAvailable); }
    bool advertiserNotAvailableToPair() const { return advertiserManager_->notAvailableToPair(); }
    void setDontAdvertiseWithServiceUUID(bool dont) { advertiserManager_->setDontAdvertiseWithServiceUUID(dont); }
    bool dontAdvertiseWithServiceUUID() const { return advertiserManager_->dontAdvertiseWithServiceUUID(); }
    void addAdvertisedCharacteristic(const KQUUID& uuid, bool encryptionRequired, KWAdvertiserReadHandler readHandler,
                                     KWAdvertiserWriteHandler writeHandler) {
        advertiserManager_->addCharacteristic(uuid, encryptionRequired, std::move(readHandler), std::move(writeHandler));
    }
    void removeAdvertisedCharacteristic(const KQUUID& uuid) { advertiserManager_->removeCharacteristic(uuid); }
    // Empty: no peer list.
    void setDiscovererDeviceUUIDs(std::vector<KQUUID> uuids) { discovererManager_->setDiscoverDeviceUUIDs(std::move(uuids)); }
    const std::vector<KQUUID>& discovererDeviceUUIDs() const { return discovererManager_->discoverDeviceUUIDs(); }
    void setDiscovererShouldScanForProximity(bool scan) { discovererManager_->setScanForProximity(scan); }
    bool discovererShouldScanForProximity() const { return discovererManager_->scanForProximity(); }

protected:
    KWFactory() = default;

private:
    void initBase();

    std::shared_ptr<KWPairingAgentManager> agentManager_;
    std::shared_ptr<KWOOBKeyGeneratorManager> keyGeneratorManager_;
    std::shared_ptr<KWAdvertiserManager> advertiserManager_;
    std::shared_ptr<KWDiscovererManager> discovererManager_;
    std::shared_ptr<KWCentralManagerManager> centralManagerManager_;
    std::shared_ptr<KWPeripheralManagerManager> peripheralManagerManager_;
    std::shared_ptr<KWNullResourceManager> nullManager_;
};
