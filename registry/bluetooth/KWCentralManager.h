#pragma once

// The shared central role: one platform central manager while any component
// holds a KWCentralManager; every platform callback reaches every owner.

#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/RVCentralManager.h"
#include "registry/bluetooth/KWResource.h"

class KWCentralManagerManager;

inline constexpr const char* KWCentralManagerErrorDomain = "com.orvane.tethra.radvelt.centralmanager";

// Owners that adopt RVCentralManagerDelegate hear the platform callbacks.
class KWCentralManager : public KWResource, public RVCentralManagerDelegate {
    KQ_CLASS(KWCentralManager, KWResource)

public:
    std::shared_ptr<KWCentralManagerManager> managerManager() const;
    // The shared platform object; none while the manager holds none. Check
    // `availability()` before use.
    std::shared_ptr<RVCentralManager> manager() const;

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) override;
    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void centralManagerDidUpdatePeripheralConnectionState(const std::shared_ptr<RVCentralManager>&,
                                                          const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                       const std::shared_ptr<RVPeripheral>&,
                                                       const KQErrorRef&) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>&,
                                                                  const KQDictionary& advertisementData,
                                                                  int64_t RSSI) override;

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

class KWCentralManagerManager : public KWResourceManagerOf<KWCentralManager>, public RVCentralManagerDelegate {
    KQ_CLASS(KWCentralManagerManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWCentralManagerManager> init();
    static std::shared_ptr<KWCentralManagerManager> initWithQueue(KQQueueRef queue);

    std::shared_ptr<KWCentralManager> newManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    const std::shared_ptr<RVCentralManager>& manager() const { return manager_; }

    static std::optional<std::string> stringForRVPeripheralState(int64_t state);

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) override;
    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void centralManagerDidUpdatePeripheralConnectionState(const std::shared_ptr<RVCentralManager>&,
                                                          const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                       const std::shared_ptr<RVPeripheral>&,
                                                       const KQErrorRef&) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>&,
                                                                  const KQDictionary& advertisementData,
                                                                  int64_t RSSI) override;

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;

private:
    std::shared_ptr<RVCentralManager> manager_;
};
