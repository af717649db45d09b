/*
 * Lets the phone act as a peripheral: the app builds a manager through the factory, gives it
 * services and advertises, and what centrals then do comes back through the delegate. The radio
 * reads and changes the manager's protected state directly, under its own lock, so that state can
 * change without a call on the manager, as when the role loses power.
 */
#pragma once

// The peripheral role: the phone publishes services and advertises; centrals
// read, write and subscribe.

#include <memory>
#include <vector>

#include "platform/bluetooth/RVManager.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/core/KQError.h"

class RVPeripheralManager;

// Each callback has an empty body, so a delegate overrides just the ones it needs.
class RVPeripheralManagerDelegate {
public:
    virtual ~RVPeripheralManagerDelegate() = default;
    virtual void peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>&) {}
    virtual void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>&,
                                                     const std::shared_ptr<RVService>&, const KQErrorRef&) {}
    virtual void peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>&,
                                                        const std::shared_ptr<RVATTRequest>&) {}
    // The radio's postRequest passes a vector holding a single request, but a delegate should
    // still loop over it, as the signature allows more.
    virtual void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>&,
                                                          const std::vector<std::shared_ptr<RVATTRequest>>&) {}
    virtual void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                           const KQErrorRef&) {}
    virtual void peripheralManagerIsReadyToUpdateSubscribers(const std::shared_ptr<RVPeripheralManager>&) {}
    virtual void peripheralManagerCentralDidSubscribeToCharacteristic(const std::shared_ptr<RVPeripheralManager>&,
                                                                      const std::shared_ptr<RVCentral>&,
                                                                      const std::shared_ptr<RVCharacteristic>&) {}
    virtual void peripheralManagerCentralDidUnsubscribeFromCharacteristic(const std::shared_ptr<RVPeripheralManager>&,
                                                                          const std::shared_ptr<RVCentral>&,
                                                                          const std::shared_ptr<RVCharacteristic>&) {}
};

class RVPeripheralManager : public RVManager {
    KQ_CLASS(RVPeripheralManager, RVManager)

public:
    // A null queue means the main queue. Options are recorded only.
    static std::shared_ptr<RVPeripheralManager> initWithDelegateQueueOptions(
        std::weak_ptr<RVPeripheralManagerDelegate> delegate, KQQueueRef queue, KQDictionary options = {});
    ~RVPeripheralManager() override;

    // The result may be empty or expired, so callers lock it and test for null before a call, as
    // the radio does when it reports a state.
    std::weak_ptr<RVPeripheralManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<RVPeripheralManagerDelegate> delegate);

    void addService(const std::shared_ptr<RVMutableService>& service);
    void removeAllServices();

    // Keys: local name, service UUIDs, advertising interval. A second start
    // while advertising answers RVErrorAlreadyAdvertising.
    void startAdvertising(const KQDictionary& advertisementData);
    void stopAdvertising();
    bool isAdvertising() const;

    // Answers a read or write request once; a later answer is ignored.
    void respondToRequestWithResult(const std::shared_ptr<RVATTRequest>& request, int64_t result);

protected:
    RVPeripheralManager(KQQueueRef queue, KQDictionary options);

    // The radio fills and clears the fields below without going through the public methods.
    friend struct kq::detail::RVRadio;
    // Guarded by the radio lock.
    std::weak_ptr<RVPeripheralManagerDelegate> delegate_;
    // The radio looks up a published characteristic in this list alone, and empties it when the
    // peripheral role stops being powered on; services have to be added again after that.
    std::vector<std::shared_ptr<RVMutableService>> services_;  // confirmed
    bool advertising_ = false;
    // Holds meaning only while advertising_ is true; both are reset together when the role is
    // lost.
    KQDictionary advertisementData_;
};
