#pragma once

// The shared peripheral role: one platform peripheral manager while any
// component holds a KWPeripheralManager; every platform callback reaches
// every owner.

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVPeripheralManager.h"
#include "registry/bluetooth/KWResource.h"

class KWPeripheralManagerManager;

inline constexpr const char* KWPeripheralManagerErrorDomain = "com.orvane.tethra.radvelt.peripheralmanager";

// Owners that adopt RVPeripheralManagerDelegate hear the platform callbacks.
class KWPeripheralManager : public KWResource, public RVPeripheralManagerDelegate {
    KQ_CLASS(KWPeripheralManager, KWResource)

public:
    std::shared_ptr<KWPeripheralManagerManager> managerManager() const;
    // The shared platform object; none while the manager holds none. Check
    // `availability()` before use.
    std::shared_ptr<RVPeripheralManager> manager() const;

    void peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>& peripheral) override;
    void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                             const std::shared_ptr<RVService>& service,
                                             const KQErrorRef& error) override;
    void peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                const std::shared_ptr<RVATTRequest>& request) override;
    void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                  const std::vector<std::shared_ptr<RVATTRequest>>& requests) override;
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                   const KQErrorRef& error) override;
    void peripheralManagerIsReadyToUpdateSubscribers(const std::shared_ptr<RVPeripheralManager>& peripheral) override;
    void peripheralManagerCentralDidSubscribeToCharacteristic(
        const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
        const std::shared_ptr<RVCharacteristic>& characteristic) override;
    void peripheralManagerCentralDidUnsubscribeFromCharacteristic(
        const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
        const std::shared_ptr<RVCharacteristic>& characteristic) override;

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

class KWPeripheralManagerManager : public KWResourceManagerOf<KWPeripheralManager>, public RVPeripheralManagerDelegate {
    KQ_CLASS(KWPeripheralManagerManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWPeripheralManagerManager> init();
    static std::shared_ptr<KWPeripheralManagerManager> initWithQueue(KQQueueRef queue);

    std::shared_ptr<KWPeripheralManager> newManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    const std::shared_ptr<RVPeripheralManager>& manager() const { return manager_; }

    void peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>& peripheral) override;
    void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                             const std::shared_ptr<RVService>& service,
                                             const KQErrorRef& error) override;
    void peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                const std::shared_ptr<RVATTRequest>& request) override;
    void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                  const std::vector<std::shared_ptr<RVATTRequest>>& requests) override;
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                   const KQErrorRef& error) override;
    void peripheralManagerIsReadyToUpdateSubscribers(const std::shared_ptr<RVPeripheralManager>& peripheral) override;
    void peripheralManagerCentralDidSubscribeToCharacteristic(
        const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
        const std::shared_ptr<RVCharacteristic>& characteristic) override;
    void peripheralManagerCentralDidUnsubscribeFromCharacteristic(
        const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
        const std::shared_ptr<RVCharacteristic>& characteristic) override;

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;

private:
    std::shared_ptr<RVPeripheralManager> manager_;
};
